// The statement cutter over a 20 MB script of mixed statements, comments and quoted texts,
// against a plain scan of the same text for CR LF, both measured in this run.
#include <chrono>
#include <cstdio>

#include <QString>

#include "worksheet/statement_cutter.h"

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

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    const QString script = make_script(20 * 1024 * 1024);
    const double mb = double(script.size()) * sizeof(QChar) / 1e6;
    double best_scan = 1e9, best_cut = 1e9, best_pg = 1e9;
    qsizetype crlf = 0, statements = 0, breaths = 0;

    for (int round = 0; round < 5; ++round) {
        auto start = std::chrono::steady_clock::now();
        const QChar* d = script.constData();
        qsizetype n = 0;
        for (qsizetype i = 0; i + 1 < script.size(); ++i) {
            if (d[i] == u'\r' && d[i + 1] == u'\n')
                ++n;
        }
        best_scan = std::min(best_scan, seconds_since(start));
        crlf = n;

        // The executor cuts a script it has just built, a string of its own.
        QString rest = script;
        rest.detach();
        start = std::chrono::steady_clock::now();
        qsizetype count = 0, breathed = 0;
        while (!rest.isEmpty()) {
            if (!wf_get_a_sql(rest, [&] { ++breathed; }).isEmpty())
                ++count;
        }
        best_cut = std::min(best_cut, seconds_since(start));
        statements = count;
        breaths = breathed;

        // The same script by PostgreSQL's rules (dollar quotes and statement words looked at).
        rest = script;
        rest.detach();
        start = std::chrono::steady_clock::now();
        while (!rest.isEmpty())
            wf_get_a_sql(rest, cut_options{sql_dialect::postgresql}, [] {});
        best_pg = std::min(best_pg, seconds_since(start));
    }

    std::printf("cutter_bench: %.1f MB script (UTF-16), %lld lines, %lld statements\n", mb,
                static_cast<long long>(crlf), static_cast<long long>(statements));
    std::printf("  plain CR LF scan: %8.1f MB/s\n", mb / best_scan);
    std::printf("  statement cutter: %8.1f MB/s (breathed %lld times)\n", mb / best_cut,
                static_cast<long long>(breaths));
    std::printf("  ratio cutter / scan: %.2f (target <= 10)\n", best_cut / best_scan);
    std::printf("  by PostgreSQL's rules: %8.1f MB/s, ratio to the scan %.2f\n", mb / best_pg,
                best_pg / best_scan);
    return 0;
}
