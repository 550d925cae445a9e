// Export of a grid of 1,000,000 rows and 10 columns, every figure measured in this run:
//  - CSV: the grid's save-as against a plain loop writing the same bytes with one buffered write
//    (target: at most 1.5);
//  - xlsx: the grid's save-as against a bare libxlsxwriter loop writing the same cells (target:
//    at most 1.2);
//  - the peak memory growth of each file export against the grid's value bytes (target: under
//    10 %);
//  - the longest pause of the event loop while the main window exports its grid to an xlsx
//    file (KAVOT_BENCH_ROWS rows) and to a CSV file over an old one (KAVOT_BENCH_CSV_ROWS rows,
//    default 4M), each round after its baseline (the plain writer of the same bytes), with the
//    export's time against the baseline's (target: pause under 50 ms);
//  - the longest pause of the event loop while the main window copies 100,000 selected rows to
//    the clipboard (target: under 50 ms).
// Rows: KAVOT_BENCH_ROWS (default 1M); rounds: KAVOT_BENCH_ROUNDS (default 3), the two sides
// interleaved; min and median printed.

#include <malloc.h>
#include <xlsxwriter.h>

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "bench_support.h"
#include "grid/core/grid_save.h"
#include "grid/view/datawindow.h"
#include "platform/textfile/cp932.h"
#include "platform/ui/ui.h"
#include "shell/w_main.h"
#include "worksheet/u_tabpage.h"

using bench::env_number;
using bench::peak_meter;
using bench::status_kb;

namespace {

// ---- the grid -------------------------------------------------------------------------------

const QVector<value_kind> kinds = {value_kind::integer, value_kind::text,    value_kind::real,
                                   value_kind::decimal, value_kind::date,    value_kind::datetime,
                                   value_kind::text,    value_kind::integer, value_kind::real,
                                   value_kind::text};

// Builds the grid that both sides of a comparison read. Each value is computed from the row number
// i alone, so a given row count gives the same cells on every run. The put calls count columns
// from 0 and take storage rows from `first` on, while the readers below (item_text, item, is_null,
// kind) count both rows and columns from 1.
grid_storage make_grid(long rows) {
    grid_storage s(kinds);
    const std::uint32_t first = s.add_rows(std::uint32_t(rows));
    const std::int64_t base_day = QDate(2020, 1, 1).toJulianDay();
    // Date-times are stored as microseconds since 1970-01-01: 2024-06-01 is day 19875, times
    // 86,400,000,000 microseconds a day. The LL constant keeps the product in 64 bits.
    const std::int64_t base_micros = QDate(1970, 1, 1).daysTo(QDate(2024, 6, 1)) * 86400000000LL;
    for (long i = 0; i < rows; ++i) {
        const auto at = std::uint32_t(first + i);
        const QString name = QStringLiteral("name%1").arg(i);
        // Japanese text, so that the CP932 encoder and the UTF-8 conversion have multi-byte
        // characters to work on, not just ASCII.
        const QString note = QStringLiteral("社員%1番 東京都").arg(i % 9973);
        // Padded with zeros to four digits: row i = 7 gives C0007, and i = 1234 gives C0234.
        const QString code = QStringLiteral("C%1").arg(i % 1000, 4, 10, QLatin1Char('0'));
        // The fraction runs from 10 to 99, so it has two digits in every row: i = 123 gives 123.43
        // (123 % 90 = 33, plus 10). That fits the 0.00 format of the bare xlsx writer.
        const QByteArray amount =
            QByteArray::number(i % 100000) + "." + QByteArray::number(10 + i % 90);
        s.put_integer(0, at, i + 1);
        s.put_text(1, at, reinterpret_cast<const char16_t*>(name.utf16()),
                   std::size_t(name.size()));
        s.put_real(2, at, double(i) * 0.25);
        s.put_decimal(3, at, amount.constData(), std::size_t(amount.size()));
        // The dates walk through 3650 days from 2020-01-01 and then start again, so the last one
        // is 2029-12-28 however many rows there are.
        s.put_days(4, at, base_day + i % 3650);
        // Whole seconds within the single day 2024-06-01; after 86,400 rows the times repeat.
        s.put_micros(5, at, base_micros + std::int64_t(i % 86400) * 1000000);
        s.put_text(6, at, reinterpret_cast<const char16_t*>(note.utf16()),
                   std::size_t(note.size()));
        // Rows i = 0, 7, 14 and so on have a null in this column, so the exports also meet empty
        // cells.
        i % 7 == 0 ? s.put_null(7, at) : s.put_integer(7, at, i * 37 % 1000003);
        // Most of these fractions do not end in binary or decimal (1/3, 1/7), unlike the quarters
        // of column 2, so turning them into text costs more digits. The + 1 keeps the first row
        // from dividing by zero.
        s.put_real(8, at, 1.0 / double(i + 1));
        s.put_text(9, at, reinterpret_cast<const char16_t*>(code.utf16()),
                   std::size_t(code.size()));
    }
    return s;
}

// ---- memory -----------------------------------------------------------------------------------

// ---- baselines ------------------------------------------------------------------------------

// The same bytes as the CSV export of these rows (none needs quotes), written at once.
bool plain_csv(const grid_storage& rows, const QString& path) {
    // The whole file is gathered here before anything is written. That is what makes this a
    // baseline of one buffered write, and also why its memory use is kept out of the peak figures.
    QByteArray out;
    QString line;
    for (long r = 1; r <= rows.row_count(); ++r) {
        // resize(0) empties the line but keeps its buffer for the next row, so the baseline does
        // not pay for a new allocation per row.
        line.resize(0);
        for (int c = 1; c <= rows.column_count(); ++c) {
            if (c > 1) {
                line += QLatin1Char(',');
            }
            line += rows.item_text(r, c);
        }
        line += QStringLiteral("\r\n");
        // Relies on the encoder appending to `out`: the buffer is never cleared between rows, and
        // the single write after the loop takes all of it.
        textfile::encode_cp932(line, out);
    }
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    const bool ok = f != nullptr && std::fwrite(out.constData(), 1, std::size_t(out.size()), f) ==
                                        std::size_t(out.size());
    // fclose stands before `ok` so that the file is closed even after a short write. Its own
    // result counts too, because buffered bytes may reach the disk, and fail, only at the close.
    // With no file opened, the first test ends the expression.
    return f != nullptr && std::fclose(f) == 0 && ok;
}

// The same cells as the xlsx export: numbers, decimals with their format, dates, texts.
bool bare_xlsx(const grid_storage& rows, const QString& path) {
    // options.tmpdir is a bare pointer into this buffer, so the bytes need a named owner that
    // outlives the calls using the options.
    QByteArray tmp = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    // In this mode libxlsxwriter keeps only the current row in memory and flushes it once a later
    // row is begun. Cells must therefore be written in rising row order, as the loops below do;
    // swapping the loops would lose cells.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmp.data();
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    // The formats belong to the workbook and are freed with it. They are made once, ahead of the
    // loop, and shared by all cells of a kind.
    auto format = [&](const char* code) {
        lxw_format* f = workbook_add_format(book);
        format_set_num_format(f, code);
        return f;
    };
    lxw_format* integer = format("0");
    lxw_format* two = format("0.00");
    lxw_format* date = format("yyyy/mm/dd");
    lxw_format* datetime = format("yyyy/mm/dd hh:mm:ss");
    // Day zero of the spreadsheet's date numbers, right for dates from 1900-03-01 on. A date
    // becomes its distance in days from here: 2020-01-01 gives 43831.
    const std::int64_t day0 = QDate(1899, 12, 30).toJulianDay();
    for (long r = 1; r <= rows.row_count(); ++r) {
        const lxw_row_t row = lxw_row_t(r - 1);
        for (int c = 1; c <= rows.column_count(); ++c) {
            const lxw_col_t col = lxw_col_t(c - 1);
            // A null gets no cell at all, rather than a zero or an empty text.
            if (rows.is_null(r, c)) {
                continue;
            }
            const QVariant v = rows.item(r, c);
            switch (rows.kind(c)) {
                case value_kind::integer:
                    worksheet_write_number(sheet, row, col, double(v.toLongLong()), integer);
                    break;
                case value_kind::real:
                    worksheet_write_number(sheet, row, col, v.toDouble(), nullptr);
                    break;
                case value_kind::decimal:
                    worksheet_write_number(sheet, row, col, v.toString().toDouble(), two);
                    break;
                case value_kind::date:
                    worksheet_write_number(sheet, row, col, double(v.toDate().toJulianDay() - day0),
                                           date);
                    break;
                case value_kind::datetime: {
                    const QDateTime dt = v.toDateTime();
                    // Whole days plus the part of the day gone by, out of 86,400,000 ms: noon on
                    // 2024-06-01 is 45444.5.
                    worksheet_write_number(sheet, row, col,
                                           double(dt.date().toJulianDay() - day0) +
                                               dt.time().msecsSinceStartOfDay() / 86400000.0,
                                           datetime);
                    break;
                }
                default:
                    worksheet_write_string(sheet, row, col, v.toString().toUtf8().constData(),
                                           nullptr);
                    break;
            }
        }
    }
    // Closing is what assembles the xlsx file from the sheet's data, so it belongs inside the
    // timed work. It also frees the book, its sheet and its formats, none of which may be used
    // afterwards.
    return workbook_close(book) == LXW_NO_ERROR;
}

// ---- figures ---------------------------------------------------------------------------------

double seconds_of(const std::function<bool()>& work) {
    QElapsedTimer clock;
    clock.start();
    // A failed run ends the program with status 1, so its time never gets among the samples.
    if (!work()) {
        std::fprintf(stderr, "a run failed\n");
        std::exit(1);
    }
    return double(clock.nsecsElapsed()) / 1e9;
}

void print_pair(const char* what, const bench::samples& baseline, const bench::samples& ours,
                double target) {
    std::printf("%s: baseline min %.2f s median %.2f s; export min %.2f s median %.2f s\n", what,
                baseline.min(), baseline.median(), ours.min(), ours.median());
    std::printf("%s ratio (median): %.3f (min): %.3f  target <= %.1f\n", what,
                ours.median() / baseline.median(), ours.min() / baseline.min(), target);
}

// Times the export functions directly on a grid in memory, with no window or event loop involved.
// Each round runs baseline and export one after the other, so that a slow spell of the machine
// falls on both sides.
void compare_speed_and_memory(long rows, int rounds) {
    QTemporaryDir folder;
    std::printf("grid of %ld rows x %d columns: building\n", rows, int(kinds.size()));
    const grid_storage grid = make_grid(rows);
    const double value_bytes = double(grid.bytes());
    std::printf("value bytes %.1f MB\n", value_bytes / 1e6);
    QStringList headings;
    for (int c = 1; c <= grid.column_count(); ++c) {
        headings << QStringLiteral("c%1").arg(c);
    }
    auto export_as = [&](save_format format, const QString& path) {
        save_report report;
        return save_rows(grid, headings, false, format, path, report);
    };

    // Warm-up, and the check that the two CSV sides write the same bytes.
    plain_csv(grid, folder.filePath("plain.csv"));
    export_as(save_format::csv, folder.filePath("ours.csv"));
    {
        QFile a(folder.filePath("plain.csv")), b(folder.filePath("ours.csv"));
        a.open(QIODevice::ReadOnly);
        b.open(QIODevice::ReadOnly);
        // The speed ratio means something only if both sides produce the same bytes. A difference
        // is printed as NO, and the run goes on.
        std::printf("CSV bytes identical: %s (%lld bytes)\n",
                    a.readAll() == b.readAll() ? "yes" : "NO", (long long)a.size());
    }
    bench::samples csv_plain, csv_ours, xlsx_bare, xlsx_ours;
    // The largest growth over all rounds is kept, not a median, since the target is a limit on the
    // peak.
    double csv_peak = 0, xlsx_peak = 0;
    for (int round = 0; round < rounds; ++round) {
        csv_plain.add(seconds_of([&] { return plain_csv(grid, folder.filePath("plain.csv")); }));
        {
            // The block limits the meter's life to this one export. The baseline before it holds a
            // whole file in memory and must stay outside.
            const peak_meter meter;
            csv_ours.add(seconds_of(
                [&] { return export_as(save_format::csv, folder.filePath("ours.csv")); }));
            csv_peak = std::max(csv_peak, meter.growth_bytes());
        }
        xlsx_bare.add(seconds_of([&] { return bare_xlsx(grid, folder.filePath("bare.xlsx")); }));
        {
            const peak_meter meter;
            xlsx_ours.add(seconds_of(
                [&] { return export_as(save_format::excel, folder.filePath("ours.xlsx")); }));
            xlsx_peak = std::max(xlsx_peak, meter.growth_bytes());
        }
        std::printf("round %d done\n", round + 1);
        // Shows the progress at once even when the output goes to a pipe or a file, where it would
        // otherwise sit in the buffer.
        std::fflush(stdout);
    }
    print_pair("CSV", csv_plain, csv_ours, 1.5);
    print_pair("xlsx", xlsx_bare, xlsx_ours, 1.2);
    std::printf(
        "peak memory growth: CSV %.1f MB (%.2f %% of the values), xlsx %.1f MB (%.2f %%)  "
        "target < 10 %%\n",
        csv_peak / 1e6, 100 * csv_peak / value_bytes, xlsx_peak / 1e6,
        100 * xlsx_peak / value_bytes);
}

// The longest gap between the ticks of a 1 ms timer while `work` runs from the event loop.
double longest_pause_of(const std::function<void()>& work) {
    QElapsedTimer since_tick;
    double longest_ms = 0;
    QTimer ticker;
    ticker.setInterval(1);
    // The timer can tick only when events are handled. Work that blocks for 80 ms therefore shows
    // a gap of about 80 ms, while work that lets events through every 10 ms shows about 10. The
    // timer's own 1 ms interval is part of each gap.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest_ms = std::max(longest_ms, double(since_tick.nsecsElapsed()) / 1e6);
        since_tick.restart();
    });
    QEventLoop loop;
    // The first 20 ms let the ticker get going before the work starts. The quit is scheduled only
    // after the work returns, and its 20 ms give the delayed tick time to arrive; quitting at once
    // could lose the gap at the end of the work.
    QTimer::singleShot(20, [&] {
        work();
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
    });
    // Must be started before the loop runs, because the first tick already reads it.
    since_tick.start();
    ticker.start();
    loop.exec();
    ticker.stop();
    return longest_ms;
}

// Describes the window's grid with the same kinds in the same order as make_grid, named c1 to c10
// with headings c1_t to c10_t. Both window measurements fill their rows by column position, so the
// order here has to match `kinds`.
grid_description description_of_kinds() {
    grid_description d;
    for (int c = 0; c < kinds.size(); ++c) {
        grid_column column;
        column.name = column.dbname = QStringLiteral("c%1").arg(c + 1);
        column.kind = kinds[c];
        d.columns << column;
        d.headings << grid_heading{column.name + "_t", column.name, 0, 0, 16777215, {}};
    }
    return d;
}

// The main window's file export of `rows` rows (the save dialog answered with the file, an old
// file of that name in place), each round after its baseline.
void measure_file_export_pause(save_format format, long rows, int rounds) {
    const bool excel = format == save_format::excel;
    const char* name = excel ? "xlsx" : "CSV";
    QTemporaryDir folder;
    const QString target = folder.filePath(excel ? "window.xlsx" : "window.csv");
    w_main window;
    u_tabpage* page = window.wf_get_tabpage();
    datawindow* dw = page->dw_1;
    {
        // The source grid lives only in this block: once its rows are in the window it is freed,
        // and the rounds run with one copy of the data.
        const grid_storage values = make_grid(rows);
        dw->create(description_of_kinds());
        page->uf_set_ds_syntaxfromsql(dw->plain_description());
        std::vector<QString> texts(std::size_t(values.column_count()));
        // Views into `texts`, which owns the characters. Each view is taken again right after its
        // string is replaced, since the assignment can change the buffer, and the strings are
        // reused for the next row.
        std::vector<QStringView> fields(texts.size());
        for (long r = 1; r <= values.row_count(); ++r) {
            for (int c = 1; c <= values.column_count(); ++c) {
                texts[std::size_t(c - 1)] = values.item_text(r, c);
                fields[std::size_t(c - 1)] = texts[std::size_t(c - 1)];
            }
            dw->document().hold_import_row(fields, {});
        }
        // Announced once, after the last row, instead of once for each of the possibly millions of
        // rows.
        dw->document().announce_held_rows();
    }
    window.iv_is_opened = true;
    window.show();
    bench::answer_message_boxes();
    ui::set_file_dialog_handler([&](const ui::file_dialog_request&) {
        ui::file_dialog_result chosen;
        chosen.accepted = true;
        chosen.path = target;
        return chosen;
    });
    // A reference to the window's own storage, so the baseline writes the very cells that the
    // window exports.
    const grid_storage& stored = dw->storage();
    const QString baseline_file = folder.filePath(excel ? "baseline.xlsx" : "baseline.csv");
    bench::samples pauses, export_seconds, baseline_seconds;
    for (int round = 0; round < rounds; ++round) {
        baseline_seconds.add(seconds_of([&] {
            return excel ? bare_xlsx(stored, baseline_file) : plain_csv(stored, baseline_file);
        }));
        double seconds = 0;
        // The time is taken inside the work, so the 20 ms waits before and after it count towards
        // neither the export's seconds nor its ratio.
        pauses.add(longest_pause_of([&] {
            seconds = seconds_of([&] {
                window.wf_act_exp_file(excel ? "excel_head_off" : "csv_head_off");
                return QFileInfo(target).size() > 0;
            });
        }));
        export_seconds.add(seconds);
    }
    // The handler refers to the local `target`, so it must be taken out before this function
    // returns.
    ui::set_file_dialog_handler({});
    std::printf(
        "%s export of %ld rows from the window: longest event-loop pause min %.1f ms median "
        "%.1f ms  target < 50 ms\n",
        name, dw->row_count(), pauses.min(), pauses.median());
    print_pair(excel ? "xlsx from the window" : "CSV from the window", baseline_seconds,
               export_seconds, excel ? 1.2 : 1.5);
    std::fflush(stdout);
}

// The main window copies every selected row of its grid; a 1 ms timer notes the longest gap.
void measure_selected_copy_pause(long rows) {
    // Every message box is answered with 1, so none waits for a user during the run.
    ui::set_message_box_handler([](const ui::message_box_request&) { return 1; });
    w_main window;
    u_tabpage* page = window.wf_get_tabpage();
    datawindow* dw = page->dw_1;
    dw->create(description_of_kinds());
    page->uf_set_ds_syntaxfromsql(dw->plain_description());
    dw->set_redraw(false);
    // One value per column in the order of `kinds`, the decimal given as text. Every row gets the
    // same ten, and a column added to `kinds` needs an entry here as well.
    const QVariant values[] = {qlonglong(1),
                               QStringLiteral("name"),
                               2.5,
                               QStringLiteral("12.34"),
                               QDate(2024, 1, 2),
                               QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC),
                               QStringLiteral("社員 東京都"),
                               qlonglong(7),
                               0.125,
                               QStringLiteral("C0001")};
    for (long r = 1; r <= rows; ++r) {
        // Row 0 means adding at the end: the new row is then addressed as r, the running count.
        dw->insert_row(0);
        for (int c = 1; c <= dw->column_count(); ++c) {
            dw->set_item(r, c, values[c - 1]);
        }
    }
    dw->set_redraw(true);
    // Row 0 here stands for all rows.
    dw->select_row(0, true);
    window.show();

    QElapsedTimer copy_clock;
    double copy_seconds = 0;
    const double longest_ms = longest_pause_of([&] {
        copy_clock.start();
        window.wf_act_exp_clip_selected(false);
        copy_seconds = double(copy_clock.nsecsElapsed()) / 1e9;
    });
    // No value contains CR LF, so this counts the copied lines, to be compared with the row count
    // printed beside it. It runs after the measurement and adds nothing to it.
    const long lines = long(ui::clipboard_text().count(QStringLiteral("\r\n")));
    std::printf(
        "selected-rows copy of %ld rows: %.2f s, %ld lines on the clipboard, longest "
        "event-loop pause %.1f ms  target < 50 ms\n",
        rows, copy_seconds, lines, longest_ms);
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the QApplication, which picks its platform plugin when constructed. A
    // platform already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const long rows = env_number("KAVOT_BENCH_ROWS", 1000000);
    const int rounds = int(env_number("KAVOT_BENCH_ROUNDS", 3));
    compare_speed_and_memory(rows, rounds);
    measure_file_export_pause(save_format::excel, rows, rounds);
    // The default follows the other row count: KAVOT_BENCH_ROWS=200000 alone gives 800,000 rows
    // here.
    measure_file_export_pause(save_format::csv, env_number("KAVOT_BENCH_CSV_ROWS", 4 * rows),
                              rounds);
    // At most 100,000 rows, and fewer when a smaller run is asked for.
    measure_selected_copy_pause(std::min(rows, 100000L));
    return 0;
}
