#include "grid/core/grid_import.h"

#include <QFileInfo>

#include "platform/textfile/textfile.h"

namespace grid_import {

namespace {

constexpr qsizetype shown_field_chars = 40;  // a long refused value is shortened in the log

QString shown(const QString& field) {
    return field.size() <= shown_field_chars ? field : field.left(shown_field_chars) + "…";
}

}  // namespace

QString failure::text() const {
    const QString at = QString::number(line) + QStringLiteral("行目");
    switch (code) {
        case refused_value:
            return at + QStringLiteral(" %1列目: 「%2」は列の型に合いません")
                            .arg(column)
                            .arg(shown(field));
        case unclosed_quote:
            return at + QStringLiteral(": 二重引用符で囲んだ値が正しく閉じていません");
        case not_cp932:
            return at + QStringLiteral(": cp932 の文字でないバイトがあります");
        case cannot_open:
            return QStringLiteral("ファイルを開くことができません");
        case bad_extension:
            return QStringLiteral("拡張子が TXT のファイルを選んで下さい");
        case cannot_add:
            return QStringLiteral("データウィンドウに行を追加できません");
        default:
            return {};
    }
}

namespace {

char16_t separator_of(quoting mode) {
    return mode == quoting::csv ? u',' : u'\t';
}

bool only_spaces(QStringView line) {
    for (const QChar ch : line) {
        if (ch != u' ') {
            return false;
        }
    }
    return true;
}

}  // namespace

record_reader::record_reader(const QString& text, quoting mode)
    : text_(&text), mode_(mode), separator_(separator_of(mode)) {}

record_reader::record_reader(textfile::line_reader& file, quoting mode)
    : file_(&file), mode_(mode), separator_(separator_of(mode)) {}

int record_reader::fail(long code, long line) {
    failure_ = failure{};
    failure_.code = code;
    failure_.line = line;
    return int(code);
}

int record_reader::next_line(QStringView& line, const char*& line_end) {
    if (file_ != nullptr) {
        const int got = file_->read_line(file_line_);
        if (got < 0) {
            return fail(cannot_open, lines_ + 1);
        }
        if (got == 0) {
            return 0;
        }
        ++lines_;
        // Undecodable bytes would land as replacement characters, a UTF-8 file's text as other
        // characters: the line is refused instead.
        if (!file_->line_is_cp932()) {
            return fail(not_cp932, lines_);
        }
        line_end = file_->line_end();
        line = file_line_;
        line_has_tab_ = mode_ == quoting::csv && find_char(line, 0, u'\t') >= 0;
        return 1;
    }
    const QString& text = *text_;
    if (text_pos_ >= text.size()) {
        return 0;
    }
    const qsizetype lf = text.indexOf(QLatin1Char('\n'), text_pos_);
    qsizetype end = lf < 0 ? text.size() : lf;
    line_end = lf < 0 ? "" : "\n";
    if (lf >= 0 && end > text_pos_ && text[end - 1] == QLatin1Char('\r')) {
        --end;
        line_end = "\r\n";
    }
    line = QStringView(text).mid(text_pos_, end - text_pos_);
    text_pos_ = lf < 0 ? text.size() : lf + 1;
    ++lines_;
    line_has_tab_ = mode_ == quoting::csv && find_char(line, 0, u'\t') >= 0;
    return 1;
}

void record_reader::keep_fields(std::vector<QStringView>& fields) {
    if (file_ == nullptr) {
        return;  // the text stays as it is: its fields stay valid
    }
    const QChar* begin = file_line_.constData();
    const QChar* end = begin + file_line_.size();
    for (QStringView& field : fields) {
        if (field.data() >= begin && field.data() < end) {
            kept_.push_back(field.toString());
            field = kept_.back();
        }
    }
}

QStringView record_reader::plain_field(QStringView field) {
    if (!line_has_tab_ || find_char(field, 0, u'\t') < 0) {
        return field;
    }
    QString without_tabs = field.toString();
    without_tabs.remove(QLatin1Char('\t'));
    kept_.push_back(std::move(without_tabs));
    return kept_.back();
}

int record_reader::next(std::vector<QStringView>& fields) {
    fields.clear();
    kept_.clear();
    empty_texts_.clear();
    const char* line_end = "";
    QStringView line;
    const int got = next_line(line, line_end);
    if (got <= 0) {
        return got;
    }
    record_line_ = lines_;
    blank_ = mode_ == quoting::csv ? only_spaces(line) : line.isEmpty();
    const QChar quote = QLatin1Char('"');
    qsizetype pos = 0;
    for (;;) {  // one field a pass
        if (pos >= line.size() || line[pos] != quote) {
            const qsizetype next_separator = find_char(line, pos, separator_);
            if (next_separator < 0) {
                fields.push_back(plain_field(line.mid(pos)));
                return 1;
            }
            fields.push_back(plain_field(line.mid(pos, next_separator - pos)));
            pos = next_separator + 1;
            continue;
        }
        // A quoted field: up to the quote that is not doubled, across line ends.
        QString value;
        ++pos;
        for (;;) {
            const qsizetype q = find_char(line, pos, u'"');
            if (q < 0) {
                value += line.mid(pos);
                value += QLatin1String(line_end);
                keep_fields(fields);
                const int more = *line_end == '\0' ? 0 : next_line(line, line_end);
                if (more < 0) {
                    return more;
                }
                if (more == 0) {
                    return fail(unclosed_quote, record_line_);
                }
                pos = 0;
                continue;
            }
            value += line.mid(pos, q - pos);
            if (q + 1 < line.size() && line[q + 1] == quote) {
                value += quote;
                pos = q + 2;
                continue;
            }
            pos = q + 1;
            break;
        }
        if (value.isEmpty() && mode_ == quoting::csv) {
            empty_texts_.push_back(fields.size());
        }
        kept_.push_back(std::move(value));
        fields.push_back(kept_.back());
        if (pos >= line.size()) {
            return 1;
        }
        if (line[pos] != separator_) {
            return fail(unclosed_quote, record_line_);
        }
        ++pos;
    }
}

void record_pipeline::batch::clear() {
    text.clear();
    fields.clear();
    ends.clear();
    lines.clear();
    blanks.clear();
    last = 1;
    failed = {};
}

record_pipeline::record_pipeline(record_reader& reader) : reader_(reader) {
    empty_.resize(batches_in_flight);
    thread_ = std::thread([this] { read_batches(); });
}

record_pipeline::~record_pipeline() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void record_pipeline::read_batches() {
    std::vector<QStringView> fields;
    for (;;) {
        batch b;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !empty_.empty(); });
            if (stopping_) {
                return;
            }
            b = std::move(empty_.back());
            empty_.pop_back();
        }
        b.clear();
        while (b.lines.size() < batch_records) {
            b.last = reader_.next(fields);
            if (b.last != 1) {
                b.failed = reader_.failed();
                break;
            }
            for (const QStringView field : fields) {
                b.fields.emplace_back(b.text.size(), std::size_t(field.size()));
                b.text.insert(b.text.end(), field.utf16(), field.utf16() + field.size());
            }
            b.ends.push_back(b.fields.size());
            b.lines.push_back(reader_.line());
            b.blanks.push_back(reader_.blank());
        }
        const bool finished = b.last != 1;
        {
            const std::lock_guard lock(mutex_);
            full_.push_back(std::move(b));
        }
        changed_.notify_all();
        if (finished) {
            return;
        }
    }
}

int record_pipeline::next(std::vector<QStringView>& fields) {
    fields.clear();
    while (!have_batch_ || record_ == current_.lines.size()) {
        if (have_batch_ && current_.last != 1) {
            return current_.last;  // the end, or what stopped the reading, after its records
        }
        std::unique_lock lock(mutex_);
        if (have_batch_) {
            empty_.push_back(std::move(current_));
            changed_.notify_all();
        }
        changed_.wait(lock, [this] { return !full_.empty(); });
        current_ = std::move(full_.front());
        full_.pop_front();
        have_batch_ = true;
        record_ = 0;
    }
    const std::size_t begin = record_ == 0 ? 0 : current_.ends[record_ - 1];
    for (std::size_t f = begin; f < current_.ends[record_]; ++f) {
        const auto [start, length] = current_.fields[f];
        fields.emplace_back(current_.text.data() + start, qsizetype(length));
    }
    line_ = current_.lines[record_];
    blank_ = current_.blanks[record_];
    ++record_;
    return 1;
}

bool readable_extension(const QString& path) {
    return QFileInfo(path).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0;
}

}  // namespace grid_import
