// The commit of 10,000 changed rows on PostgreSQL: the whole commit of the commit window
// (statement generation, the update hooks, execution, COMMIT) against executing the same
// 10,000 statement texts in a plain loop on the session followed by COMMIT, measured in the
// same run, interleaved, after a warm-up round. Prints min and median of each and the ratio
// (target: at most 1.2). KAVOT_BENCH_NATIVE=1 runs it on the native path (libpq).
//
// It starts its own PostgreSQL cluster (tests/support/pg_cluster.sh). Rows: KAVOT_BENCH_ROWS
// (default 10,000); rounds: KAVOT_BENCH_ROUNDS (default 7). On a busy machine the median of the
// rounds' own ratios (both runs of a round close together in time) is the steadiest figure.

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "editing/grid_commit.h"
#include "grid/core/grid_rows.h"
#include "grid/core/grid_update.h"
#include "grid/view/datawindow.h"
#include "platform/session/sqlca.h"
#include "platform/ui/ui.h"
#include "shell/w_main.h"
#include "worksheet/u_tabpage.h"

#ifndef KAVOT_SOURCE_DIR
#error KAVOT_SOURCE_DIR must name the source tree
#endif

using bench::env_number;
using bench::median;

namespace {

bool run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    if (p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed:\n%s%s\n", qPrintable(program),
                     p.readAllStandardOutput().constData(), p.readAllStandardError().constData());
    }
    return p.exitCode() == 0;
}

// Stops the benchmark's own cluster however the run ends.
struct cluster_guard {
    QString script, dir, port;
    ~cluster_guard() { run("bash", {script, "stop", dir, port}); }
};

bool must(transaction& session, const QString& sql) {
    session.execute_immediate(sql);
    if (session.SQLCode != 0) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(session.SQLErrText));
    }
    return session.SQLCode == 0;
}

// Gives every row new values for this round: a text and an exact decimal.
void change_rows(datawindow& dw, long round) {
    for (long r = 1; r <= dw.row_count(); ++r) {
        dw.set_item(r, 2, QString("round %1 row %2 ｸﾗｲｱﾝﾄ").arg(round).arg(r));
        dw.set_item(r, 3, QString("%1.%2").arg(r).arg(round % 100, 2, 10, QChar('0')));
    }
}

// The texts the grid's update will send for its changed rows.
QStringList statement_texts(const datawindow& dw, transaction& session) {
    const grid_update_writer writer(dw.description(), session_product(session));
    QStringList texts;
    for (row_cursor row(dw.storage()); row.next();) {
        for (const grid_statement& s : writer.for_row(row)) {
            texts << s.sql;
        }
    }
    return texts;
}

// Seconds; negative when a statement failed.
double plain_loop(transaction& session, const QStringList& texts) {
    QElapsedTimer clock;
    clock.start();
    for (const QString& sql : texts) {
        session.execute_immediate(sql);
        if (session.SQLCode != 0 || session.SQLNRows != 1) {
            std::fprintf(stderr, "plain loop: %s\n", qPrintable(session.SQLErrText));
            return -1;
        }
    }
    session.commit();
    return clock.nsecsElapsed() / 1e9;
}

double whole_commit(u_tabpage& page, transaction& session) {
    page.mle_1->clear();
    QElapsedTimer clock;
    clock.start();
    grid_commit(page, session).run(true);
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (!page.uf_get_msg().startsWith(QStringLiteral("COMMIT...完了"))) {
        std::fprintf(stderr, "commit failed: %s\n", qPrintable(page.uf_get_msg()));
        return -1;
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::answer_message_boxes();
    const long rows = env_number("KAVOT_BENCH_ROWS", 10000);
    const long rounds = env_number("KAVOT_BENCH_ROUNDS", 7);

    const QString dir = QDir::tempPath() + "/kavot-commit-bench-" + QString::number(getpid());
    QDir().mkpath(dir);
    const QString pg_dir = "/tmp/kavot-commit-pg-" + QString::number(getpid());
    const QString port = QString::number(5500 + getpid() % 400);  // apart from the tests' 5439
    const QString cluster = QStringLiteral(KAVOT_SOURCE_DIR) + "/tests/support/pg_cluster.sh";
    if (!run("bash", {cluster, "start", pg_dir, port})) {
        return 1;
    }
    const cluster_guard stop_at_end{cluster, pg_dir, port};
    {
        QFile ini(dir + "/odbc.ini");
        ini.open(QIODevice::WriteOnly);
        ini.write(QString("[bench_pg]\nDriver=PostgreSQL Unicode\nServername=%1\nPort=%2\n"
                          "Database=postgres\nUsername=postgres\nUID=postgres\n")
                      .arg(pg_dir, port)
                      .toUtf8());
        qputenv("ODBCINI", (dir + "/odbc.ini").toLocal8Bit());
    }

    w_main window;  // the worksheet's grid handlers reach the main window
    window.iv_is_opened = true;
    window.iv_ini.iv_ini_async = QStringLiteral("NO");
    window.setWindowTitle("ＫＡＶＯＴ - bench_pg に接続");  // the title holds the connection state
    transaction& session = sqlca();
    session.DBMS = "ODBC";
    session.AutoCommit = false;
    session.DBParm = "ConnectString='DSN=bench_pg;'";
    session.set_native_paths(qEnvironmentVariable("KAVOT_BENCH_NATIVE") == QLatin1String("1"));
    session.connect();
    if (session.SQLCode != 0) {
        std::fprintf(stderr, "connect failed: %s\n", qPrintable(session.SQLErrText));
        return 1;
    }
    if (!must(session,
              "CREATE TABLE c (id INTEGER PRIMARY KEY, name VARCHAR(60), amount "
              "NUMERIC(12,2), at TIMESTAMP)") ||
        !must(session, QString("INSERT INTO c SELECT i, 'name ' || i, i, TIMESTAMP '2000-01-01' "
                               "+ i * INTERVAL '1 second' FROM generate_series(1, %1) i")
                           .arg(rows))) {
        return 1;
    }
    session.commit();
    u_tabpage& page = *window.wf_get_tabpage();
    window.wf_act_sql_exec(QStringLiteral("SELECT id, name, amount, at FROM c ORDER BY id"));
    if (page.dw_1->row_count() != rows) {
        std::fprintf(stderr, "the grid shows %ld rows, wanted %ld\n", page.dw_1->row_count(), rows);
        return 1;
    }

    std::vector<double> plain;
    std::vector<double> whole;
    std::vector<double> generation_seconds;           // the statement texts alone, for the record
    std::vector<double> paired;                       // whole / plain of each round
    for (long round = 0; round <= rounds; ++round) {  // round 0 warms up
        change_rows(*page.dw_1, round);
        QElapsedTimer generation;
        generation.start();
        const QStringList texts = statement_texts(*page.dw_1, session);
        generation_seconds.push_back(generation.nsecsElapsed() / 1e9);
        if (texts.size() != rows) {
            std::fprintf(stderr, "%lld statements, wanted %ld\n", qlonglong(texts.size()), rows);
            return 1;
        }
        // Both send the same texts: the key finds each row whatever the other one wrote.
        double p = 0;
        double w = 0;
        if (round % 2 == 0) {
            p = plain_loop(session, texts);
            w = whole_commit(page, session);
        } else {
            w = whole_commit(page, session);
            p = plain_loop(session, texts);
        }
        if (p < 0 || w < 0) {
            return 1;
        }
        if (round > 0) {
            plain.push_back(p);
            whole.push_back(w);
            paired.push_back(w / p);
        }
    }
    const double plain_min = *std::min_element(plain.begin(), plain.end());
    const double whole_min = *std::min_element(whole.begin(), whole.end());
    std::printf("commit of %ld changed rows on PostgreSQL through %s, %ld rounds after a warm-up\n",
                rows, qPrintable(session.path_name()), rounds);
    std::printf("plain loop of the statement texts + COMMIT: min %.3f s, median %.3f s\n",
                plain_min, median(plain));
    std::printf("whole commit (generation, hooks, execution, COMMIT): min %.3f s, median %.3f s\n",
                whole_min, median(whole));
    std::printf("(generating the texts alone: median %.3f s)\n", median(generation_seconds));
    std::printf(
        "ratio whole / plain: of the minima %.3f, of the medians %.3f, median of the "
        "rounds' ratios %.3f (target <= 1.2)\n",
        whole_min / plain_min, median(whole) / median(plain), median(paired));

    session.disconnect();
    QDir(dir).removeRecursively();
    return 0;
}
