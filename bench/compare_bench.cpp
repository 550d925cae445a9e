// The comparison of two results of 1,000,000 rows and 5 columns each (the second in another
// order, 0.5 % of the rows only in one or the other, 1 % with a changed cell), every figure
// measured in this run:
//  - the comparison (rows matched by the primary key, cells compared by value, the marks of
//    both sides made) against a plain hash join of the same rows on the same key, comparing
//    the same cells, marking nothing (target: finished in seconds; the ratio printed);
//  - the longest pause of the event loop while the main window compares two worksheets holding
//    those rows (target: under 50 ms).
// Rows: KAVOT_BENCH_ROWS (default 1M); rounds: KAVOT_BENCH_ROUNDS (default 3), after a warm-up
// round, the two sides interleaved; min and median printed.

#include <QApplication>
#include <QDate>
#include <QTabWidget>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "bench_support.h"
#include "grid/core/grid_compare.h"
#include "grid/core/grid_document.h"
#include "grid/core/grid_storage.h"
#include "grid/view/datawindow.h"
#include "shell/m_menu.h"
#include "shell/w_main.h"
#include "worksheet/u_tabpage.h"

using bench::env_number;
using bench::longest_pause_of;

namespace {

const QVector<value_kind> kinds = {value_kind::integer, value_kind::text, value_kind::decimal,
                                   value_kind::date, value_kind::integer};

grid_description description() {
    grid_description d;
    const char* names[] = {"id", "name", "amount", "day", "qty"};
    for (int c = 0; c < kinds.size(); ++c) {
        grid_column column;
        column.name = QString::fromLatin1(names[c]);
        column.dbname = "t." + column.name;
        column.kind = kinds[c];
        column.key = c == 0;
        d.columns << column;
        d.headings << grid_heading{column.name + "_h", column.name, 0, 0, 16777215, {}};
    }
    d.update_table = QStringLiteral("t");
    d.key_is_primary = true;
    return d;
}

struct row_values {
    std::int64_t id;
    QString name;
    QByteArray amount;
    std::int64_t day;
    std::int64_t qty;
};

// Row `i` of a side: `changed` alters its name.
row_values values_of(std::int64_t id, bool changed) {
    return {id, QStringLiteral("name%1%2").arg(id).arg(changed ? "*" : ""),
            QByteArray::number(id % 100000) + "." + QByteArray::number(10 + id % 90),
            QDate(2020, 1, 1).toJulianDay() + id % 3650, id * 37 % 1000003};
}

void put(grid_storage& s, std::uint32_t at, const row_values& v) {
    s.put_integer(0, at, v.id);
    s.put_text(1, at, reinterpret_cast<const char16_t*>(v.name.utf16()),
               std::size_t(v.name.size()));
    s.put_decimal(2, at, v.amount.constData(), std::size_t(v.amount.size()));
    s.put_days(3, at, v.day);
    s.put_integer(4, at, v.qty);
}

// Left: ids 1..rows in order. Right: every 200th id missing, as many new ids after the last,
// every 100th row's name changed, in an order of its own (a stride through the ids).
grid_storage make_side(long rows, bool right) {
    grid_storage s(kinds);
    const std::uint32_t first = s.add_rows(std::uint32_t(rows));
    const long stride = 7919;  // a prime: i * stride mod rows visits every row once
    for (long i = 0; i < rows; ++i) {
        const long at = right ? (i * stride) % rows : i;
        std::int64_t id = at + 1;
        if (right && id % 200 == 0) {
            id += rows;  // a row only on this side; its left twin is only on the other
        }
        put(s, first + std::uint32_t(i), values_of(id, right && id % 100 == 50));
    }
    return s;
}

// The baseline: the same rows joined on the id through a standard hash map, the same cells
// compared by their stored fields; counts only.
compare_counts plain_hash_join(const grid_storage& left, const grid_storage& right) {
    compare_counts counts;
    std::unordered_map<std::int64_t, long> by_id;
    by_id.reserve(std::size_t(right.row_count()));
    for (long r = 1; r <= right.row_count(); ++r) {
        by_id.emplace(right.value(r, 1).number, r);
    }
    std::vector<bool> taken(std::size_t(right.row_count()), false);
    auto same = [](const grid_value& a, const grid_value& b) {
        return a.null == b.null && a.number == b.number && a.scale == b.scale && a.text == b.text;
    };
    for (long l = 1; l <= left.row_count(); ++l) {
        const auto found = by_id.find(left.value(l, 1).number);
        if (found == by_id.end()) {
            ++counts.only_left;
            continue;
        }
        taken[std::size_t(found->second - 1)] = true;
        bool changed = false;
        for (int c = 2; c <= left.column_count(); ++c) {
            if (!same(left.value(l, c), right.value(found->second, c))) {
                ++counts.cells;
                changed = true;
            }
        }
        ++(changed ? counts.changed : counts.same);
    }
    for (const bool t : taken) {
        counts.only_right += t ? 0 : 1;
    }
    return counts;
}

double seconds_of(const std::function<void()>& work) {
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e9;
}

void print_counts(const char* what, const compare_counts& c) {
    std::printf("%s: only left %ld, only right %ld, changed %ld (%ld cells), same %ld\n", what,
                c.only_left, c.only_right, c.changed, c.cells, c.same);
}

void compare_speed(const grid_storage& left, const grid_storage& right, int rounds) {
    const grid_description d = description();
    const std::vector<compare_column> columns = compare_columns(d, d, nullptr);
    bench::samples ours, baseline;
    compare_counts ours_counts, baseline_counts;
    for (int round = 0; round <= rounds; ++round) {  // round 0 warms up
        const double b = seconds_of([&] { baseline_counts = plain_hash_join(left, right); });
        const double o = seconds_of([&] {
            result_compare comparison(left, right, columns);
            comparison.run();
            ours_counts = comparison.counts();
        });
        if (round > 0) {
            baseline.add(b);
            ours.add(o);
        }
    }
    print_counts("comparison", ours_counts);
    print_counts("plain hash join", baseline_counts);
    std::printf(
        "compare of %ld x %ld rows: plain hash join min %.2f s median %.2f s; comparison min "
        "%.2f s median %.2f s\n",
        left.row_count(), right.row_count(), baseline.min(), baseline.median(), ours.min(),
        ours.median());
    std::printf("comparison ratio (median): %.2f (min): %.2f  target: seconds for 1M rows\n",
                ours.median() / baseline.median(), ours.min() / baseline.min());
    std::fflush(stdout);
}

// Puts the rows into a worksheet's grid as an import does.
void fill_page(u_tabpage* page, const grid_storage& values) {
    page->dw_1->create(description());
    page->uf_set_ds_syntaxfromsql(page->dw_1->plain_description());
    std::vector<QString> texts(std::size_t(values.column_count()));
    std::vector<QStringView> fields(texts.size());
    for (long r = 1; r <= values.row_count(); ++r) {
        for (int c = 1; c <= values.column_count(); ++c) {
            texts[std::size_t(c - 1)] = values.item_text(r, c);
            fields[std::size_t(c - 1)] = texts[std::size_t(c - 1)];
        }
        page->dw_1->document().hold_import_row(fields, {});
    }
    page->dw_1->document().announce_held_rows();
    page->dw_1->reset_update();
}

void measure_window_pause(const grid_storage& left, const grid_storage& right, int rounds) {
    w_main window;
    window.iv_ini.iv_ini_compare = QStringLiteral("YES");
    fill_page(window.wf_get_tabpage(1), left);
    fill_page(window.wf_get_tabpage(2), right);
    window.iv_is_opened = true;
    window.show();
    window.tab_1->setCurrentIndex(0);
    bench::answer_message_boxes();
    bench::samples pauses, seconds;
    for (int round = 0; round < rounds; ++round) {
        double s = 0;
        pauses.add(longest_pause_of([&] { s = seconds_of([&] { window.wf_act_compare(); }); }));
        seconds.add(s);
    }
    const compare_marks& marks = window.wf_get_tabpage(2)->dw_1->shown_compare_marks();
    std::printf("window: the other grid marks %s\n", marks.empty() ? "nothing" : "its rows");
    std::printf(
        "compare from the window: min %.2f s median %.2f s; longest event-loop pause min %.1f "
        "ms median %.1f ms  target < 50 ms\n",
        seconds.min(), seconds.median(), pauses.min(), pauses.median());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const long rows = env_number("KAVOT_BENCH_ROWS", 1000000);
    const int rounds = int(env_number("KAVOT_BENCH_ROUNDS", 3));
    std::printf("two results of %ld rows x %d columns: building\n", rows, int(kinds.size()));
    const grid_storage left = make_side(rows, false);
    const grid_storage right = make_side(rows, true);
    compare_speed(left, right, rounds);
    measure_window_pause(left, right, rounds);
    return 0;
}
