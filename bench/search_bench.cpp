// The data search over 1,000,000 rows x 10 columns of a grid's storage, for texts found
// nowhere, against plain loops that search the same values held as ready texts (one buffer,
// no conversion): one with the same comparison, one with Qt's case-insensitive contains.
// The same searches with widths and kana folded (the window's check box) against the same
// plain loop. Also, with the window's event loop breathing as in the search window: how long a stop
// takes to end the search, and the longest pause of the event loop during a search. Every figure is
// measured in this run; rounds are interleaved and repeated. Rows: KAVOT_BENCH_ROWS.

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "grid/core/grid_storage.h"
#include "platform/ui/ui.h"
#include "search/grid_search.h"

namespace {

long rows_wanted() {
    bool ok = false;
    const long n = qEnvironmentVariable("KAVOT_BENCH_ROWS").toLong(&ok);
    return ok && n > 0 ? n : 1000000;
}

const QVector<value_kind> kinds = {value_kind::integer, value_kind::text, value_kind::text,
                                   value_kind::text,    value_kind::real, value_kind::date,
                                   value_kind::decimal, value_kind::text, value_kind::integer,
                                   value_kind::text};

void put_string(grid_storage& s, int col0, std::uint32_t index, const QString& text) {
    s.put_text(col0, index, reinterpret_cast<const char16_t*>(text.utf16()),
               std::size_t(text.size()));
}

// Numbers, dates, decimals, ASCII and Japanese texts, and nulls in two columns.
grid_storage make_storage(long rows) {
    grid_storage s(kinds);
    const std::int64_t day0 = QDate(2000, 1, 1).toJulianDay();
    for (long done = 0; done < rows;) {
        const auto n = std::uint32_t(std::min<long>(rows - done, 65536));
        const std::uint32_t first = s.add_rows(n);
        for (std::uint32_t k = 0; k < n; ++k) {
            const long r = done + k + 1;
            const std::uint32_t i = first + k;
            s.put_integer(0, i, r);
            put_string(s, 1, i, QStringLiteral("C%1").arg(r, 7, 10, QLatin1Char('0')));
            put_string(s, 2, i, QStringLiteral("社員%1号").arg(r % 5000));
            put_string(s, 3, i, QStringLiteral("alpha beta %1").arg(r % 977));
            s.put_real(4, i, double(r) * 1.25);
            s.put_days(5, i, day0 + r % 9000);
            const QByteArray decimal = QByteArray::number(r % 100000) + ".50";
            s.put_decimal(6, i, decimal.constData(), std::size_t(decimal.size()));
            put_string(s, 7, i, QStringLiteral("東京都千代田区丸の内%1丁目").arg(r % 9 + 1));
            if (r % 7 == 0) {
                s.put_null(8, i);
            } else {
                s.put_integer(8, i, r % 1000);
            }
            if (r % 3 == 0) {
                s.put_null(9, i);
            } else {
                put_string(s, 9, i, QStringLiteral("comment %1 ok").arg(r));
            }
        }
        done += n;
    }
    return s;
}

// The same values as ready texts in one buffer: the cells of every row in order.
struct ready_texts {
    std::vector<char16_t> buffer;
    std::vector<std::pair<std::size_t, std::size_t>> cells;  // start, length (nulls left out)

    explicit ready_texts(const grid_storage& s) {
        cells.reserve(std::size_t(s.row_count()) * std::size_t(s.column_count()));
        for (long r = 1; r <= s.row_count(); ++r) {
            for (int c = 1; c <= s.column_count(); ++c) {
                if (s.is_null(r, c)) {
                    continue;
                }
                const QString text = s.item_text(r, c);
                cells.emplace_back(buffer.size(), std::size_t(text.size()));
                buffer.insert(buffer.end(), text.utf16(), text.utf16() + text.size());
            }
        }
    }
    QStringView at(std::size_t k) const {
        return QStringView(buffer.data() + cells[k].first, qsizetype(cells[k].second));
    }
};

double millis_since(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

std::vector<int> all_columns(const grid_storage& s) {
    std::vector<int> columns;
    for (int c = 1; c <= s.column_count(); ++c) {
        columns.push_back(c);
    }
    return columns;
}

// One search over the whole storage without breathing; milliseconds. Aborts on a hit.
double time_search(const grid_storage& s, const text_matcher& matcher) {
    const data_search search(s, matcher, all_columns(s), false);
    const bool stop = false;
    int within = 1;
    QElapsedTimer clock;
    clock.start();
    const data_search_result result = search.run(1, within, stop, {});
    const double ms = millis_since(clock);
    if (result.end != data_search_result::none) {
        std::fprintf(stderr, "search_bench: the text was found\n");
        std::exit(1);
    }
    return ms;
}

template <typename match>
double time_plain_loop(const ready_texts& texts, match&& matches) {
    QElapsedTimer clock;
    clock.start();
    for (std::size_t k = 0; k < texts.cells.size(); ++k) {
        if (matches(texts.at(k))) {
            std::fprintf(stderr, "search_bench: the text was found\n");
            std::exit(1);
        }
    }
    return millis_since(clock);
}

// The search as the window runs it: breathing on the event loop, stoppable. Returns the
// milliseconds from the click on 中止 (at `stop_after_ms`; 0 = never) to the end of the search,
// and the longest pause of the event loop while it ran.
struct breathing_run {
    double stop_to_end_ms = 0;
    double longest_pause_ms = 0;
    bool stopped = false;
};

breathing_run run_breathing(const grid_storage& s, const text_matcher& matcher, int stop_after_ms) {
    breathing_run out;
    const data_search search(s, matcher, all_columns(s), false);
    bool stop = false;
    int within = 1;
    QElapsedTimer clock;
    double last_tick = 0;
    // A timer that fires at every pass of the event loop: the gaps between its ticks are the
    // pauses the search imposes on the window.
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double now = millis_since(clock);
        out.longest_pause_ms = std::max(out.longest_pause_ms, now - last_tick);
        last_tick = now;
    });
    // The click on 中止 at its time; the window sees it at its next breath.
    QTimer stopper;
    stopper.setSingleShot(true);
    stopper.setTimerType(Qt::PreciseTimer);
    QObject::connect(&stopper, &QTimer::timeout, [&] { stop = true; });
    clock.start();
    ticker.start();
    if (stop_after_ms > 0) {
        stopper.start(stop_after_ms);
    }
    const data_search_result result = search.run(1, within, stop, ui::process_pending_events);
    const double end = millis_since(clock);
    out.longest_pause_ms = std::max(out.longest_pause_ms, end - last_tick);
    out.stopped = result.end == data_search_result::stopped;
    if (out.stopped) {
        out.stop_to_end_ms = end - stop_after_ms;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long rows = rows_wanted();
    QElapsedTimer clock;
    clock.start();
    const grid_storage storage = make_storage(rows);
    const ready_texts texts(storage);
    std::printf("search_bench: %ld rows x %d columns (%zu cells not null), built in %.0f ms\n",
                rows, storage.column_count(), texts.cells.size(), millis_since(clock));

    // The folding table is made at the first folded search, on the window's thread.
    clock.restart();
    const text_matcher first_folding(QStringLiteral("x"), false, true);
    std::printf("search_bench: the table of folded characters made in %.1f ms\n",
                millis_since(clock));

    const struct {
        const char* what;
        QString find;
    } cases[] = {
        {"letters found nowhere", QStringLiteral("zzqx")},
        {"digits found nowhere", QStringLiteral("99999999")},
        {"Japanese found nowhere", QStringLiteral("大阪府")},
    };
    const int rounds = 5;
    for (const auto& c : cases) {
        const text_matcher matcher(c.find, false);
        const text_matcher folding(c.find, false, true);  // the window's widths-and-kana box
        const QString upper = c.find.toUpper();
        bench::samples search_ms, same_rule_ms, qt_ms, folded_ms;
        time_search(storage, matcher);  // warm-up
        time_search(storage, folding);
        for (int round = 0; round < rounds; ++round) {
            same_rule_ms.add(
                time_plain_loop(texts, [&](QStringView t) { return matcher.matches(t); }));
            search_ms.add(time_search(storage, matcher));
            folded_ms.add(time_search(storage, folding));
            qt_ms.add(time_plain_loop(
                texts, [&](QStringView t) { return t.contains(c.find, Qt::CaseInsensitive); }));
        }
        std::printf("\n  %s (\"%s\", case ignored), %d rounds, min / median ms:\n", c.what,
                    c.find.toUtf8().constData(), rounds);
        std::printf("    search over the storage:           %8.1f / %8.1f\n", search_ms.min(),
                    search_ms.median());
        std::printf("    plain loop, same comparison:       %8.1f / %8.1f\n", same_rule_ms.min(),
                    same_rule_ms.median());
        std::printf("    plain loop, Qt contains (no case): %8.1f / %8.1f\n", qt_ms.min(),
                    qt_ms.median());
        std::printf(
            "    ratio search / plain same comparison: min %.2f, median %.2f (target <= 2)\n",
            search_ms.min() / same_rule_ms.min(), search_ms.median() / same_rule_ms.median());
        std::printf("    ratio search / plain Qt contains:     min %.2f, median %.2f\n",
                    search_ms.min() / qt_ms.min(), search_ms.median() / qt_ms.median());
        std::printf("    search, widths and kana folded:    %8.1f / %8.1f\n", folded_ms.min(),
                    folded_ms.median());
        std::printf(
            "    ratio folded search / plain same comparison: min %.2f, median %.2f "
            "(target <= 2)\n",
            folded_ms.min() / same_rule_ms.min(), folded_ms.median() / same_rule_ms.median());
    }

    const text_matcher digits(QStringLiteral("99999999"), false);
    bench::samples stop_ms, pause_ms;
    for (int round = 0; round < rounds; ++round) {
        const breathing_run stopped = run_breathing(storage, digits, 60 + 37 * round);
        if (stopped.stopped) {
            stop_ms.add(stopped.stop_to_end_ms);
        }
        pause_ms.add(run_breathing(storage, digits, 0).longest_pause_ms);
    }
    std::printf("\n  breathing on the event loop (\"99999999\"), %d rounds:\n", rounds);
    if (!stop_ms.values.empty()) {
        std::printf(
            "    stop to end of search ms:   min %.2f, median %.2f, max %.2f (target <= 100)\n",
            stop_ms.min(), stop_ms.median(), stop_ms.max());
    } else {
        std::printf("    stop to end of search: the search ended before the stop\n");
    }
    std::printf("    longest event-loop pause ms: min %.2f, median %.2f, max %.2f (target < 50)\n",
                pause_ms.min(), pause_ms.median(), pause_ms.max());
    return 0;
}
