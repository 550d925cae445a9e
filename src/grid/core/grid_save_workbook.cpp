#include "grid/core/grid_save_workbook.h"

#include <xlsxwriter.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/textfile/file_replacement.h"

namespace {

// The escape of "_" in a workbook's texts.
const QString escaped_underscore = QStringLiteral("_x005F_");

// A decimal text ("-12.340") whose value a double and a spreadsheet keep exactly (at most 15
// significant digits); `scale` gets its digits after the point.
bool fits_double(QStringView text, int& scale) {
    int digits = 0;          // significant digits so far, trailing zeros included
    int trailing_zeros = 0;  // zeros at the end of those
    scale = 0;
    bool point = false;
    for (const QChar ch : text) {
        if (ch == u'.') {
            point = true;
        } else if (ch >= u'0' && ch <= u'9') {
            scale += point ? 1 : 0;
            if (ch == u'0') {
                if (digits > 0) {
                    ++digits;
                    ++trailing_zeros;
                }
            } else {
                ++digits;
                trailing_zeros = 0;
            }
        } else if (ch != u'-' && ch != u'+') {
            return false;
        }
    }
    return digits - trailing_zeros <= 15;
}

// Days from the spreadsheet's day 0. Its calendar counts a 29 February 1900 that never was, so
// the days before March 1900 are one less; it starts on 1 January 1900 and ends with the year
// 9999.
std::optional<double> serial_day(QDate date) {
    if (!date.isValid() || date < QDate(1900, 1, 1) || date > QDate(9999, 12, 31)) {
        return std::nullopt;
    }
    const qint64 days = QDate(1899, 12, 30).daysTo(date);
    return double(date < QDate(1900, 3, 1) ? days - 1 : days);
}

// "HH:mm:ss" with an optional fraction of any length: the part of the day, and whether a fraction
// was given. False when it is not such a text.
bool day_part(QStringView text, double& part, bool& has_fraction) {
    if (text.size() < 8 || text[2] != u':' || text[5] != u':') {
        return false;
    }
    auto two = [&](qsizetype at, int& value) {
        if (!text[at].isDigit() || !text[at + 1].isDigit()) {
            return false;
        }
        value = (text[at].unicode() - u'0') * 10 + (text[at + 1].unicode() - u'0');
        return true;
    };
    int h = 0, m = 0, s = 0;
    if (!two(0, h) || !two(3, m) || !two(6, s) || h > 23 || m > 59 || s > 59) {
        return false;
    }
    double seconds = h * 3600.0 + m * 60.0 + s;
    has_fraction = false;
    if (text.size() > 8) {
        if (text[8] != u'.' || text.size() == 9) {
            return false;
        }
        double scale = 0.1;
        for (qsizetype i = 9; i < text.size(); ++i, scale /= 10) {
            if (!text[i].isDigit()) {
                return false;
            }
            seconds += (text[i].unicode() - u'0') * scale;
        }
        has_fraction = true;
    }
    part = seconds / 86400.0;
    return true;
}

// "yyyy/MM/dd HH:mm:ss[.f]": the serial date and time; nothing when it is not a spreadsheet date.
std::optional<double> serial_datetime(QStringView text, bool& has_fraction) {
    if (text.size() < 19 || text[10] != u' ') {
        return std::nullopt;
    }
    int year = 0, month = 0, day_of_month = 0;
    for (qsizetype i = 0; i < 10; ++i) {
        const char16_t ch = text[i].unicode();
        if (i == 4 || i == 7) {
            if (ch != u'/') {
                return std::nullopt;
            }
            continue;
        }
        if (ch < u'0' || ch > u'9') {
            return std::nullopt;
        }
        int& part = i < 4 ? year : i < 7 ? month : day_of_month;
        part = part * 10 + (ch - u'0');
    }
    const std::optional<double> day = serial_day(QDate(year, month, day_of_month));
    double part = 0;
    if (!day || !day_part(text.sliced(11), part, has_fraction)) {
        return std::nullopt;
    }
    return *day + part;
}

// The cause of a failed close, when the library's last failed call left one the user can act on.
QString close_failure(lxw_error error, int error_number) {
    switch (error_number) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
        case EIO:
        case EACCES:
        case EROFS:
            return textfile::failure_cause(error_number);
        default:
            return QStringLiteral("Excelファイルを書き終えられません（%1）")
                .arg(QString::fromUtf8(lxw_strerror(error)));
    }
}

class workbook_writer {
  public:
    explicit workbook_writer(save_report& report) : report_(report) {}
    ~workbook_writer() {
        if (book_ != nullptr) {
            lxw_workbook_free(book_);  // only after a failure: nothing more is written
        }
    }

    // The parts' sheets into `file`, their rows counted on from report.rows.
    bool write(const QString& file, const std::vector<workbook_part>& parts,
               const save_options& options);

  private:
    bool open(const QString& file, const std::vector<workbook_part>& parts);
    bool write_part(const workbook_part& part, long sheet_rows, progress_clock& progress);
    // A sheet of its own name (the part's, then numbered for the sheets that continue it), with
    // the part's lines and heading line; null when the library could not make one.
    lxw_worksheet* add_sheet(const workbook_part& part, int continuation);
    // The one place a grid value becomes a workbook cell.
    void write_cell(lxw_worksheet* sheet, lxw_row_t r, lxw_col_t c, long row, int column);
    void write_text(lxw_worksheet* sheet, lxw_row_t r, lxw_col_t c, const QString& text, long row);
    lxw_format* number_format(int scale);
    lxw_format* new_format(const char* code);
    void note_lost(QChar ch, long row);
    QString escaped_text(const QString& value, long row);
    // False (with the reason) once the library could not write its temporary file: it does not
    // say so itself, and would make a workbook with rows missing.
    bool temporary_written(lxw_worksheet* sheet);

    const grid_storage* rows_ = nullptr;  // of the part being written
    save_report& report_;
    lxw_workbook* book_ = nullptr;
    QByteArray temp_folder_;  // the library keeps a pointer to it
    QByteArray utf8_;
    QStringEncoder to_utf8_{QStringEncoder::Utf8};
    std::vector<lxw_format*> number_formats_;  // by digits after the point
    lxw_format* date_format_ = nullptr;
    lxw_format* datetime_format_ = nullptr;
    lxw_format* datetime_fraction_format_ = nullptr;
    lxw_format* time_format_ = nullptr;
    lxw_format* time_fraction_format_ = nullptr;
};

bool workbook_writer::open(const QString& file, const std::vector<workbook_part>& parts) {
    temp_folder_ = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = temp_folder_.data();
    // Past 4 GB the container needs the 64-bit zip form; estimated generously from the values.
    double estimate = 0;
    for (const workbook_part& part : parts) {
        estimate += double(part.rows->row_count()) * part.rows->column_count() * 40 +
                    double(part.rows->bytes()) * 2;
    }
    options.use_zip64 = estimate > 3.5e9 ? LXW_TRUE : LXW_FALSE;
    book_ = workbook_new_opt(QFile::encodeName(file).constData(), &options);
    if (book_ == nullptr) {
        report_.error = QStringLiteral("Excelファイルを作成できません");
        return false;
    }
    date_format_ = new_format("yyyy/mm/dd");
    datetime_format_ = new_format("yyyy/mm/dd hh:mm:ss");
    datetime_fraction_format_ = new_format("yyyy/mm/dd hh:mm:ss.000");
    time_format_ = new_format("hh:mm:ss");
    time_fraction_format_ = new_format("hh:mm:ss.000");
    return true;
}

lxw_format* workbook_writer::new_format(const char* code) {
    lxw_format* format = workbook_add_format(book_);
    format_set_num_format(format, code);
    return format;
}

lxw_format* workbook_writer::number_format(int scale) {
    if (scale >= int(number_formats_.size())) {
        number_formats_.resize(std::size_t(scale) + 1, nullptr);
    }
    lxw_format*& format = number_formats_[std::size_t(scale)];
    if (format == nullptr) {
        const QByteArray code = scale == 0 ? QByteArray("0") : "0." + QByteArray(scale, '0');
        format = new_format(code.constData());
    }
    return format;
}

bool workbook_writer::temporary_written(lxw_worksheet* sheet) {
    FILE* temporary = sheet->optimize_tmpfile;
    if (temporary != nullptr && (std::fflush(temporary) != 0 || std::ferror(temporary) != 0)) {
        report_.error = QStringLiteral("一時フォルダ %1 の作業ファイルに書き込めません（%2）")
                            .arg(QDir::tempPath(), textfile::failure_cause(errno));
        return false;
    }
    return true;
}

lxw_worksheet* workbook_writer::add_sheet(const workbook_part& part, int continuation) {
    QByteArray name;
    if (!part.name.isEmpty()) {
        const QString numbered =
            continuation == 0 ? part.name
                              : QStringLiteral("%1 (%2)").arg(part.name).arg(continuation + 1);
        name = numbered.toUtf8();
    }
    lxw_worksheet* sheet =
        workbook_add_worksheet(book_, name.isEmpty() ? nullptr : name.constData());
    if (sheet == nullptr) {
        report_.error =
            QStringLiteral("一時フォルダ %1 に作業ファイルを作成できません").arg(QDir::tempPath());
        return nullptr;
    }
    ++report_.sheets;
    lxw_row_t r = 0;
    for (const QString& line : part.lines) {
        if (!line.isEmpty()) {
            write_text(sheet, r, 0, line, 0);
        }
        ++r;
    }
    for (qsizetype c = 0; c < part.headings.size(); ++c) {
        write_text(sheet, r, lxw_col_t(c), part.headings[c], 0);
    }
    return sheet;
}

void workbook_writer::note_lost(QChar ch, long row) {
    textfile::file_report& losses = report_.losses;
    ++losses.lost;
    if (losses.lost_chars.size() < 64 && !losses.lost_chars.contains(ch)) {
        losses.lost_chars += ch;
    }
    if (losses.lost_lines.size() < textfile::file_report::listed_lines &&
        (losses.lost_lines.isEmpty() || losses.lost_lines.last() != row)) {
        losses.lost_lines.append(row);
    }
}

QString workbook_writer::escaped_text(const QString& value, long row) {
    QString text = value;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        if (ch == u'_' && i + 6 < text.size() && text.at(i + 1) == u'x' && text.at(i + 6) == u'_' &&
            std::all_of(text.cbegin() + i + 2, text.cbegin() + i + 6,
                        [](QChar h) { return isxdigit(h.unicode() < 128 ? h.unicode() : 0); })) {
            text.insert(i + 1, escaped_underscore.mid(1));
            i += escaped_underscore.size() - 1;
        } else if (QChar::isHighSurrogate(ch) && i + 1 < text.size() &&
                   QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
        } else if (ch == 0 || ch == 0xFFFE || ch == 0xFFFF || QChar::isSurrogate(ch)) {
            note_lost(text.at(i), row);
            text[i] = QChar::ReplacementCharacter;
        }
    }
    return text;
}

void workbook_writer::write_text(lxw_worksheet* sheet, lxw_row_t r, lxw_col_t c,
                                 const QString& value, long row) {
    // What the file's XML cannot hold becomes U+FFFD; a text that looks like the file's own
    // escape of a character ("_x0041_") gets its "_" escaped, so that it reads back as written.
    // Most texts need neither: they are read, not copied.
    auto needs_care = [](QChar ch) {
        const char16_t u = ch.unicode();
        return u == u'_' || u == 0 || u >= 0xFFFE || QChar::isSurrogate(u);
    };
    QString text = value;
    if (std::any_of(value.begin(), value.end(), needs_care)) {
        text = escaped_text(value, row);
    }
    if (text.size() > workbook_cell_chars) {
        qsizetype end = workbook_cell_chars;
        if (text.at(end - 1).isHighSurrogate()) {
            --end;  // a character is not split in two
        }
        // Nor an escape: its rest would read back as other characters.
        const qsizetype escape = text.lastIndexOf(escaped_underscore, end - 1);
        if (escape >= 0 && escape + escaped_underscore.size() > end) {
            end = escape;
        }
        text.truncate(end);
        ++report_.cut_texts;
    }
    utf8_.resize(to_utf8_.requiredSpace(text.size()) + 1);
    char* end = to_utf8_.appendToBuffer(utf8_.data(), text);
    *end = '\0';
    worksheet_write_string(sheet, r, c, utf8_.constData(), nullptr);
}

void workbook_writer::write_cell(lxw_worksheet* sheet, lxw_row_t r, lxw_col_t c, long row,
                                 int column) {
    if (rows_->is_null(row, column)) {
        return;  // an empty cell
    }
    switch (rows_->kind(column)) {
        case value_kind::text:
        case value_kind::binary:  // its hex form: a number would drop the leading zeros
            break;
        case value_kind::integer: {
            const qlonglong v = rows_->item(row, column).toLongLong();
            int scale = 0;
            if ((v > -1000000000000000LL && v < 1000000000000000LL) ||
                fits_double(QString::number(v), scale)) {
                worksheet_write_number(sheet, r, c, double(v), number_format(0));
                return;
            }
            break;
        }
        case value_kind::real: {
            // The number the grid shows, not a REAL widened with digits it never had.
            const double v = shown_real(rows_->item(row, column).toDouble(), rows_->single(column));
            if (std::isfinite(v)) {
                worksheet_write_number(sheet, r, c, v, nullptr);
                return;
            }
            break;
        }
        case value_kind::decimal: {
            const QString text = rows_->item(row, column).toString();
            int scale = 0;
            if (fits_double(text, scale)) {
                worksheet_write_number(sheet, r, c, text.toDouble(), number_format(scale));
                return;
            }
            break;
        }
        case value_kind::date:
            if (const auto day = serial_day(rows_->item(row, column).toDate())) {
                worksheet_write_number(sheet, r, c, *day, date_format_);
                return;
            }
            break;
        case value_kind::datetime: {
            bool fraction = false;
            // The text keeps the microseconds.
            if (const auto serial = serial_datetime(rows_->item_text(row, column), fraction)) {
                worksheet_write_number(sheet, r, c, *serial,
                                       fraction ? datetime_fraction_format_ : datetime_format_);
                return;
            }
            break;
        }
        case value_kind::time: {
            bool fraction = false;
            double part = 0;
            if (day_part(rows_->item_text(row, column), part, fraction)) {
                worksheet_write_number(sheet, r, c, part,
                                       fraction ? time_fraction_format_ : time_format_);
                return;
            }
            break;
        }
    }
    // A text, and every value the workbook cannot hold as a number or date: as displayed.
    write_text(sheet, r, c, rows_->item_text(row, column), row);
}

bool workbook_writer::write_part(const workbook_part& part, long sheet_rows,
                                 progress_clock& progress) {
    rows_ = part.rows;
    const long first_row = long(part.lines.size()) + (part.headings.isEmpty() ? 0 : 1);
    // Every sheet holds at least one row beside the part's own lines.
    sheet_rows = std::clamp<long>(sheet_rows, std::max(2L, first_row + 1), LXW_ROW_MAX);
    int continuation = 0;
    lxw_worksheet* sheet = add_sheet(part, continuation);
    lxw_row_t at = lxw_row_t(first_row);
    const long count = rows_->row_count();
    const long rows_before = report_.rows;
    for (long row = 1; row <= count && sheet != nullptr; ++row) {
        if (at >= lxw_row_t(sheet_rows)) {
            if (!temporary_written(sheet)) {
                return false;
            }
            sheet = add_sheet(part, ++continuation);
            at = lxw_row_t(first_row);
            if (sheet == nullptr) {
                break;
            }
        }
        for (int c = 1; c <= rows_->column_count(); ++c) {
            write_cell(sheet, at, lxw_col_t(c - 1), row, c);
        }
        ++at;
        report_.rows = rows_before + row;
        progress.rows_written(report_.rows);
        if (row % 65536 == 0 && !temporary_written(sheet)) {
            return false;  // a full disk ends the export early
        }
    }
    return sheet != nullptr && temporary_written(sheet);
}

bool workbook_writer::write(const QString& file, const std::vector<workbook_part>& parts,
                            const save_options& options) {
    for (const workbook_part& part : parts) {
        if (part.rows->column_count() > LXW_COL_MAX) {
            report_.error =
                QStringLiteral("Excelの1シートに入る列の数 %1 を超えています").arg(LXW_COL_MAX);
            return false;
        }
    }
    if (!open(file, parts)) {
        return false;
    }
    progress_clock progress(options);
    for (const workbook_part& part : parts) {
        if (!write_part(part, options.sheet_rows, progress)) {
            return false;
        }
    }
    errno = 0;
    const lxw_error closed = workbook_close(book_);
    const int cause = errno;
    book_ = nullptr;
    if (closed != LXW_NO_ERROR) {
        report_.error = close_failure(closed, cause);
        return false;
    }
    return true;
}

}  // namespace

bool write_workbook(const std::vector<workbook_part>& parts, const QString& path,
                    save_report& report, const save_options& options) {
    // Written beside the file and moved into its place when complete (as the text files are).
    textfile::file_replacement file;
    if (!file.open(path)) {
        report.error = file.error();
        return false;
    }
    bool ok = workbook_writer(report).write(file.temporary_path(), parts, options);
    if (ok && !file.commit()) {
        report.error = file.error();
        ok = false;
    }
    if (!ok) {
        report.rows = 0;
        report.sheets = 0;
    }
    return ok;
}
