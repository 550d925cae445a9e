// Import of 1,000,000 rows x 10 columns (numbers, decimals, dates, date-times, times, ASCII and
// Japanese texts) from cp932 files into the grid of the main window's worksheet:
//  - the tab text import (the grid's ImportFile) against a plain loop that reads the same file
//    through the text-file layer and cuts every line into its fields (target: at most 2x);
//  - the CSV import command against the same plain loop over the CSV file (target: at most 3x);
//  - the longest pause of the window's event loop during the CSV import (target: under 50 ms),
//    seen by a 1 ms timer.
// Rounds are interleaved after a warm-up; min and median are printed, and the ratio of the mins
// with the median of the rounds' own ratios.
// Rows: KAVOT_BENCH_ROWS (default 1M); rounds: KAVOT_BENCH_ROUNDS (default 5: on a shared machine
// the min of fewer rounds still carries much of its noise).

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "grid/view/datawindow.h"
#include "platform/textfile/textfile.h"
#include "platform/ui/ui.h"
#include "shell/kavotapp.h"
#include "shell/w_main.h"
#include "worksheet/u_tabpage.h"

using bench::env_number;
using bench::samples;

namespace {

grid_description bench_description() {
    struct column_spec {
        const char* name;
        const char* type;
        value_kind kind;
        int size;
    } specs[] = {
        {"id", "long", value_kind::integer, 10},
        {"amount", "decimal(2)", value_kind::decimal, 12},
        {"ratio", "number", value_kind::real, 15},
        {"code", "char(10)", value_kind::text, 10},
        {"name", "char(20)", value_kind::text, 20},
        {"born", "date", value_kind::date, 10},
        {"seen", "datetime", value_kind::datetime, 26},
        {"at_time", "time", value_kind::time, 8},
        {"count", "long", value_kind::integer, 10},
        {"note", "char(40)", value_kind::text, 40},
    };
    grid_description d;
    d.select = "SELECT * FROM b";
    for (const column_spec& s : specs) {
        grid_column c;
        c.name = c.dbname = c.base_column = s.name;
        c.type = s.type;
        c.kind = s.kind;
        c.size = s.size;
        c.width = 400;
        c.tab_order = 10 * (int(d.columns.size()) + 1);
        d.columns << c;
        grid_heading h;
        h.name = QString(s.name) + "_t";
        h.text = s.name;
        h.width = 400;
        d.headings << h;
    }
    d.lay_out();
    return d;
}

// The same rows as tab text and as CSV, cp932, CR LF.
bool write_files(const QString& tab_path, const QString& csv_path, long rows) {
    textfile::line_writer tab, csv;
    if (!tab.open(tab_path) || !csv.open(csv_path)) {
        return false;
    }
    for (long i = 1; i <= rows; ++i) {
        const QStringList fields{QString::number(i),
                                 QString::number(i % 100000) + "." + QString::number(i % 100),
                                 QString::number(double(i) / 7, 'g', 10),
                                 "C" + QString::number(i % 1000),
                                 i % 2 ? QStringLiteral("日本語ﾃｷｽﾄ") : QStringLiteral("name"),
                                 "2024/01/" + QString::number(1 + i % 28),
                                 "2024/02/03 04:05:" + QString::number(10 + i % 50),
                                 "12:34:" + QString::number(10 + i % 50),
                                 QString::number(i % 7),
                                 "note " + QString::number(i)};
        tab.write_line(fields.join('\t'));
        csv.write_line(fields.join(','));
    }
    return tab.close() && csv.close();
}

// The baseline: every line read through the text-file layer and cut into its fields.
double plain_loop_seconds(const QString& path, QChar separator, long& fields_seen) {
    QElapsedTimer clock;
    clock.start();
    textfile::line_reader file;
    file.open(path);
    QString line;
    std::vector<QStringView> fields;
    fields_seen = 0;
    while (file.read_line(line) == 1) {
        fields.clear();
        qsizetype start = 0;
        for (;;) {
            const qsizetype at = line.indexOf(separator, start);
            fields.push_back(QStringView(line).mid(start, (at < 0 ? line.size() : at) - start));
            if (at < 0) {
                break;
            }
            start = at + 1;
        }
        fields_seen += long(fields.size());
    }
    return double(clock.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::answer_message_boxes();
    const long rows = env_number("KAVOT_BENCH_ROWS", 1000000);
    const long rounds = env_number("KAVOT_BENCH_ROUNDS", 5);
    QTemporaryDir dir;
    const QString tab_path = dir.filePath("rows.txt");
    const QString csv_path = dir.filePath("rows.csv");
    if (!write_files(tab_path, csv_path, rows)) {
        std::fprintf(stderr, "could not write the files\n");
        return 1;
    }
    ui::set_file_dialog_handler([&csv_path](const ui::file_dialog_request&) {
        ui::file_dialog_result chosen;
        chosen.accepted = true;
        chosen.path = csv_path;
        return chosen;
    });

    kavotapp::install_font_substitutes();
    w_main window;
    window.iv_is_opened = true;
    window.show();
    u_tabpage* page = window.wf_get_tabpage();
    const grid_description description = bench_description();

    // Each round's import against the plain loop right before it: the machine's load drifts
    // less between two neighbours than across the run.
    samples tab_base, tab_import, csv_base, csv_import, pauses, tab_ratios, csv_ratios;
    for (long round = 0; round <= rounds; ++round) {  // round 0 warms up
        long fields = 0;
        const double base_tab = plain_loop_seconds(tab_path, '\t', fields);
        page->dw_1->create(description);
        QElapsedTimer clock;
        clock.start();
        const long imported = page->dw_1->import_file(tab_path, 1);
        const double tab_seconds = double(clock.nsecsElapsed()) / 1e9;
        if (imported != rows || fields != rows * 10) {
            std::fprintf(stderr, "tab text: %ld rows imported, %ld fields read: %s\n", imported,
                         fields, qPrintable(page->dw_1->import_failure().text()));
            return 1;
        }

        const double base_csv = plain_loop_seconds(csv_path, ',', fields);
        page->dw_1->create(description);
        QElapsedTimer since_tick;
        qint64 longest_pause = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longest_pause = std::max(longest_pause, since_tick.restart()); });
        ticker.start();
        since_tick.start();
        clock.restart();
        window.wf_act_imp_csv(false);
        const double csv_seconds = double(clock.nsecsElapsed()) / 1e9;
        longest_pause = std::max(longest_pause, since_tick.elapsed());
        ticker.stop();
        if (page->dw_1->row_count() != rows) {
            std::fprintf(stderr, "CSV: %ld rows imported\n", page->dw_1->row_count());
            return 1;
        }
        page->dw_1->reset_update();
        page->uf_set_msg(QString());
        if (round == 0) {
            continue;
        }
        tab_base.add(base_tab);
        tab_import.add(tab_seconds);
        csv_base.add(base_csv);
        csv_import.add(csv_seconds);
        tab_ratios.add(tab_seconds / base_tab);
        csv_ratios.add(csv_seconds / base_csv);
        pauses.add(double(longest_pause));
    }
    std::printf("%ld rows x 10 columns, %ld rounds\n", rows, rounds);
    std::printf("plain loop, tab text   min %.2f s  median %.2f s\n", tab_base.min(),
                tab_base.median());
    std::printf(
        "tab text import        min %.2f s  median %.2f s  ratio %.2f, per round median %.2f "
        "(target <= 2)\n",
        tab_import.min(), tab_import.median(), tab_import.min() / tab_base.min(),
        tab_ratios.median());
    std::printf("plain loop, CSV        min %.2f s  median %.2f s\n", csv_base.min(),
                csv_base.median());
    std::printf(
        "CSV import             min %.2f s  median %.2f s  ratio %.2f, per round median %.2f "
        "(target <= 3)\n",
        csv_import.min(), csv_import.median(), csv_import.min() / csv_base.min(),
        csv_ratios.median());
    std::printf(
        "longest event-loop pause during the CSV import  min %.0f ms  median %.0f ms "
        "(target < 50)\n",
        pauses.min(), pauses.median());
    return 0;
}
