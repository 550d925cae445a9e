// The statement cutter over a 20 MB script of mixed statements, comments and quoted texts, and
// over one statement of 20 MB, against a plain scan of the same text for CR LF, all measured in
// this run (warm-up, then in turns, KAVOT_BENCH_ROUNDS rounds, default 5; min and median), by
// the plain rules and by each database's (CUT_BY_DBMS). The
// cutter lets the window breathe as a run does, through the real event pass, and the longest
// wait between two passes is printed.
#include <QApplication>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "platform/ui/ui.h"
#include "worksheet/statement_cutter.h"

using bench::samples;

namespace {

QString make_script(qsizetype chars) {
    static const char16_t* const blocks[] = {
        u"SELECT EMPNO, ENAME, 'a;b -- c' AS X -- the employees\r\n"
        u"  FROM EMP\r\n\tWHERE SAL > 1000;\r\n",
        u"/* a block comment\r\n   over two lines */ UPDATE 社員 SET 備考 = '髙橋㈱ ①～'\r\n"
        u" WHERE 社員番号 = 7;\r\n",
        u"// a line comment\r\n\r\nINSERT INTO DEPT VALUES (50, \"ＡＢＣ\", 'x/*y*/z');\r\n",
        u"DELETE FROM T WHERE A = 3-1 /* inline */ AND B = 'q' ; -- rest\r\n",
    };
    QString text;
    text.reserve(chars + 256);
    for (int i = 0; text.size() < chars; ++i)
        text += QString::fromUtf16(blocks[i % 4]);
    return text;
}

// One statement of `chars` characters over many lines (a long INSERT, as a generated script
// has): only inside such a statement does the cutter stop to let the window breathe.
QString make_long_statement(qsizetype chars) {
    QString text = QStringLiteral("INSERT INTO 社員 (番号, 氏名, 備考) VALUES\r\n");
    text.reserve(chars + 256);
    for (int i = 1; text.size() < chars; ++i)
        text += QStringLiteral("  (%1, '髙橋 %1', 'a;b -- c /* d */'),\r\n").arg(i);
    text += QStringLiteral("  (0, 'end', '');\r\n");
    return text;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int rounds_wanted() {
    bool ok = false;
    const int n = qEnvironmentVariable("KAVOT_BENCH_ROUNDS").toInt(&ok);
    return ok && n >= 3 ? n : 5;
}

// The plain scan for CR LF: the baseline.
double scan_seconds(const QString& text, qsizetype& crlf) {
    const auto start = std::chrono::steady_clock::now();
    const QChar* d = text.constData();
    qsizetype n = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (d[i] == u'\r' && d[i + 1] == u'\n')
            ++n;
    }
    crlf = n;
    return seconds_since(start);
}

struct cut_result {
    double seconds = 0;
    qsizetype statements = 0;
    qsizetype breaths = 0;
    double longest_gap_ms = 0;  // the longest stretch the window waited for an event pass
};

// Cuts all of `text` as a run does, a string of its own, letting pending events through the
// way the run does (a posted event stands for the window's work: it is handled at each
// breath). The run also lets events through between two statements, so the window's longest
// wait is the longest stretch inside one cut without a breath.
cut_result cut(const QString& text, sql_dialect dialect = sql_dialect::standard) {
    QString rest = text;
    rest.detach();
    cut_result out;
    QObject receiver;
    using clock = std::chrono::steady_clock;
    clock::time_point last;
    const auto note_gap = [&] {
        const auto now = clock::now();
        out.longest_gap_ms = std::max(
            out.longest_gap_ms, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    };
    const auto breathe = [&] {
        QMetaObject::invokeMethod(
            &receiver, [] {}, Qt::QueuedConnection);
        ui::process_pending_events();
        note_gap();
        ++out.breaths;
    };
    const auto start = clock::now();
    while (!rest.isEmpty()) {
        last = clock::now();
        if (!wf_get_a_sql(rest, cut_options{dialect}, breathe).isEmpty())
            ++out.statements;
        note_gap();
    }
    out.seconds = seconds_since(start);
    return out;
}

// Each database's rules (CUT_BY_DBMS), measured on the same text as the plain ones.
const struct {
    const char* name;
    sql_dialect dialect;
} database_rules[] = {
    {"PostgreSQL", sql_dialect::postgresql},
    {"Oracle", sql_dialect::oracle},
    {"SQLite", sql_dialect::sqlite},
    {"SQL Server", sql_dialect::sqlserver},
};
constexpr int rules_count = int(std::size(database_rules));

// One text: warm-up, then the scan, the plain cutter and each database's rules in turns (the
// order changing every round).
void measure(const char* name, const QString& text) {
    const double mb = double(text.size()) * sizeof(QChar) / 1e6;
    qsizetype crlf = 0;
    samples scan, cutting, gaps;
    samples by_rules[rules_count];
    cut_result last;
    scan_seconds(text, crlf);
    cut(text);
    constexpr int turns = 2 + rules_count;
    for (int round = 0; round < rounds_wanted(); ++round) {
        for (int turn = 0; turn < turns; ++turn) {
            const int which = (turn + round) % turns;
            if (which == 0) {
                scan.add(scan_seconds(text, crlf));
            } else if (which == 1) {
                last = cut(text);
                cutting.add(last.seconds);
                gaps.add(last.longest_gap_ms);
            } else {
                const int rules = which - 2;
                const cut_result by = cut(text, database_rules[rules].dialect);
                by_rules[rules].add(by.seconds);
                gaps.add(by.longest_gap_ms);
            }
        }
    }
    std::printf("%s: %.1f MB (UTF-16), %lld lines, %lld statements, %d rounds\n", name, mb,
                static_cast<long long>(crlf), static_cast<long long>(last.statements),
                int(scan.values.size()));
    std::printf("  plain CR LF scan   min %8.1f MB/s  median %8.1f MB/s\n", mb / scan.min(),
                mb / scan.median());
    std::printf("  statement cutter   min %8.1f MB/s  median %8.1f MB/s (breathed %lld times)\n",
                mb / cutting.min(), mb / cutting.median(), static_cast<long long>(last.breaths));
    std::printf("  cutter / scan      min %8.2f       median %8.2f       (target <= 10)\n",
                cutting.min() / scan.min(), cutting.median() / scan.median());
    std::printf(
        "  longest wait for an event pass (all rules): min %.1f ms, median %.1f ms, "
        "max %.1f ms (target < 50)\n",
        gaps.min(), gaps.median(), gaps.max());
    double slowest_min = 0, slowest_median = 0;
    for (int r = 0; r < rules_count; ++r) {
        const double by_min = by_rules[r].min() / scan.min();
        const double by_median = by_rules[r].median() / scan.median();
        std::printf("  %-10s rules / scan  min %8.2f       median %8.2f\n", database_rules[r].name,
                    by_min, by_median);
        slowest_min = std::max(slowest_min, by_min);
        slowest_median = std::max(slowest_median, by_median);
    }
    std::printf("  slowest rules / scan  min %8.2f       median %8.2f       (target <= 10)\n",
                slowest_min, slowest_median);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    std::printf("cutter_bench\n");
    measure("many statements", make_script(20 * 1024 * 1024));
    measure("one statement of many lines (the window breathes)",
            make_long_statement(20 * 1024 * 1024));
    return 0;
}
