#include "grid/core/grid_save.h"

#include "grid/core/grid_save_workbook.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// ---- CSV and tab text ---------------------------------------------------------------------

QChar separator_of(save_format format) {
    return format == save_format::csv ? QLatin1Char(',') : QLatin1Char('\t');
}

bool needs_quotes(QStringView text, save_format format) {
    if (format == save_format::csv) {
        if (text.isEmpty()) {
            return true;  // "" is an empty text; an empty field is NULL
        }
        for (const QChar ch : text) {
            // A TAB too: the CSV import deletes the TABs of an unquoted value.
            if (ch == u',' || ch == u'"' || ch == u'\t' || ch == u'\r' || ch == u'\n') {
                return true;
            }
        }
        return false;
    }
    if (text.startsWith(u'"')) {
        return true;
    }
    for (const QChar ch : text) {
        if (ch == u'\t' || ch == u'\r' || ch == u'\n') {
            return true;
        }
    }
    return false;
}

void append_quoted(QString& line, QStringView text, save_format format) {
    if (!needs_quotes(text, format)) {
        line += text;
        return;
    }
    line += u'"';
    for (const QChar ch : text) {
        if (ch == u'"') {
            line += u'"';
        }
        line += ch;
    }
    line += u'"';
}

void append_heading_line(QString& line, const QStringList& headings, save_format format) {
    for (qsizetype i = 0; i < headings.size(); ++i) {
        if (i > 0) {
            line += separator_of(format);
        }
        append_quoted(line, headings[i], format);
    }
}

void append_row(QString& line, const grid_storage& rows, long row, save_format format) {
    const QChar separator = separator_of(format);
    for (int c = 1; c <= rows.column_count(); ++c) {
        if (c > 1) {
            line += separator;
        }
        append_text_field(line, rows.value(row, c), format);
    }
}

bool write_delimited(const grid_storage& rows, const QStringList& headings, bool with_heading,
                     save_format format, const QString& path, save_report& report,
                     const save_options& options) {
    textfile::line_writer writer;
    if (!writer.open(path)) {
        report.error = writer.error();
        return false;
    }
    QString line;
    bool written = true;
    if (with_heading) {
        append_heading_line(line, headings, format);
        written = writer.write_line(line);
    }
    progress_clock progress(options);
    const long count = rows.row_count();
    for (long r = 1; r <= count && written; ++r) {
        line.resize(0);  // keeps the capacity for the next row
        append_row(line, rows, r, format);
        written = writer.write_line(line);
        report.rows = r;
        progress.rows_written(r);
    }
    const bool ok = writer.close() && written;
    if (!ok) {
        report.error = writer.error();
        return false;
    }
    // The text-file layer counts lines; the data rows follow the heading line.
    report.losses = writer.report();
    if (with_heading) {
        for (qsizetype& line_number : report.losses.lost_lines) {
            line_number -= 1;
        }
    }
    return true;
}

}  // namespace

QString quote_field(QStringView text, save_format format) {
    QString quoted;
    append_quoted(quoted, text, format);
    return quoted;
}

void append_text_field(QString& line, const grid_value& value, save_format format) {
    if (value.null) {
        return;
    }
    // A text is read where it is kept; only the typed forms need a text made.
    if (stored_as_text(value.kind) || value.kept_as_text) {
        append_quoted(line, value.text, format);
    } else {
        append_quoted(line, exact_text(value), format);
    }
}

QString text_field(const grid_value& value, save_format format) {
    QString field;
    append_text_field(field, value, format);
    return field;
}

namespace {

// Runs `write` on a thread of its own, the library's last stretch and the move into place too
// (seconds for a large file); this thread only hears of its progress, so that its window can be
// painted all along. The rows are only read meanwhile.
bool write_on_worker(const std::function<bool(const save_options&)>& write, save_report& report,
                     const save_options& options) {
    std::atomic<long> rows_written{0};
    save_options writer_options = options;
    writer_options.progress_millis = 1;
    writer_options.progress = [&rows_written](long n) {
        rows_written.store(n, std::memory_order_relaxed);
    };
    // The writer's end is an atomic beside the condition (ThreadSanitizer of this toolchain does
    // not see the lock taken again inside a timed wait); the report is read after the join.
    std::mutex mutex;
    std::condition_variable ended;
    std::atomic<bool> done{false};
    bool ok = false;
    std::thread writer([&] {
        ok = write(writer_options);
        const std::lock_guard lock(mutex);
        done.store(true);
        ended.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        const auto interval = std::chrono::milliseconds(std::max(options.progress_millis, 1));
        while (!ended.wait_for(lock, interval, [&] { return done.load(); })) {
            if (options.progress) {
                lock.unlock();
                options.progress(rows_written.load(std::memory_order_relaxed));
                lock.lock();
            }
        }
    }
    writer.join();
    if (ok && options.progress) {
        options.progress(report.rows);
    }
    return ok;
}

}  // namespace

bool save_rows(const grid_storage& rows, const QStringList& headings, bool with_heading,
               save_format format, const QString& path, save_report& report,
               const save_options& options) {
    report = {};
    report.file = path;
    if (format == save_format::clipboard) {
        report.error = QStringLiteral("クリップボードはファイルではありません");
        return false;
    }
    return write_on_worker(
        [&](const save_options& writer_options) {
            if (format == save_format::excel) {
                const workbook_part part{
                    QString(), {}, &rows, with_heading ? headings : QStringList()};
                return write_workbook({part}, path, report, writer_options);
            }
            return write_delimited(rows, headings, with_heading, format, path, report,
                                   writer_options);
        },
        report, options);
}

bool save_workbook(const std::vector<workbook_part>& parts, const QString& path,
                   save_report& report, const save_options& options) {
    report = {};
    report.file = path;
    return write_on_worker(
        [&](const save_options& writer_options) {
            return write_workbook(parts, path, report, writer_options);
        },
        report, options);
}

QString rows_text(const grid_storage& rows, const QStringList& headings, bool with_heading,
                  const save_options& options) {
    QString text;
    progress_clock progress(options);
    if (with_heading) {
        append_heading_line(text, headings, save_format::text);
        text += QStringLiteral("\r\n");
    }
    for (long r = 1; r <= rows.row_count(); ++r) {
        append_row(text, rows, r, save_format::text);
        text += QStringLiteral("\r\n");
        progress.rows_written(r);
    }
    return text;
}
