// The whole road of a query: F5 in the main window on a query of 1,000,000 rows until the log
// says "件 表示されました", against the bare grid retrieve of the same query (describe, create,
// retrieve) measured in the same run, synchronously and asynchronously. Prints the ratio of
// each pair (target: at most 1.1).
//
// It makes its own SQLite file (5 columns) with the sqlite3 client and its own odbc.ini.
// Rows: KAVOT_BENCH_ROWS (default 1M); best of KAVOT_BENCH_ROUNDS rounds (default 3).

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "bench_support.h"
#include "grid/view/datawindow.h"
#include "platform/session/sqlca.h"
#include "platform/ui/ui.h"
#include "shell/kavotapp.h"
#include "shell/w_main.h"
#include "worksheet/u_tabpage.h"

using bench::env_number;

namespace {

const QString query = QStringLiteral("SELECT id, name, amount, day, note FROM b");

bool make_database(const QString& path, long rows) {
    const QString script = QStringLiteral(
                               "CREATE TABLE b (id INTEGER PRIMARY KEY, name VARCHAR(20), "
                               "amount REAL, day DATE, note VARCHAR(40));\n"
                               "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s "
                               "WHERE i < %1)\n"
                               "INSERT INTO b SELECT i, 'name ' || i, i * 1.25, "
                               "date('2000-01-01', '+' || (i % 9000) || ' days'), "
                               "CASE WHEN i % 7 = 0 THEN NULL ELSE 'note of row ' || i END "
                               "FROM s;\n")
                               .arg(rows);
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {path});
    if (!sqlite.waitForStarted()) {
        return false;
    }
    sqlite.write(script.toUtf8());
    sqlite.closeWriteChannel();
    return sqlite.waitForFinished(-1) && sqlite.exitCode() == 0;
}

void wait_until(const std::function<bool()>& done) {
    while (!done()) {
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
}

// Describe, create, bind and retrieve on a plain grid until its end notification.
double bare_retrieve(bool async, long* rows) {
    transaction& session = sqlca();
    session.set_async(async);
    datawindow dw;
    QElapsedTimer clock;
    clock.start();
    QString error;
    dw.create(describe_select(session, query, QString(), error));
    dw.set_transaction(&session);
    bool ended = false;
    QObject::connect(&dw, &datawindow::retrieve_end, [&](long n) {
        *rows = n;
        ended = true;
    });
    dw.retrieve();
    wait_until([&] { return ended; });
    const double seconds = clock.nsecsElapsed() / 1e9;
    session.set_async(false);
    return seconds;
}

// The editor text run as F5 runs it, until the log shows the end line.
double f5_road(w_main& window, bool async, long* rows) {
    window.iv_ini.iv_ini_async = async ? "YES" : "NO";
    u_tabpage* page = window.wf_get_tabpage();
    page->uf_set_sql(query);
    page->mle_1->clear();
    QElapsedTimer clock;
    clock.start();
    window.wf_act_sql_exec();
    wait_until([&] { return page->uf_get_msg().contains(QStringLiteral("件 表示されました")); });
    const double seconds = clock.nsecsElapsed() / 1e9;
    *rows = page->dw_1->row_count();
    sqlca().set_async(false);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("odbc.ini");
    qputenv("ODBCINI", ini.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::answer_message_boxes();

    const long rows = env_number("KAVOT_BENCH_ROWS", 1000000);
    const long rounds = env_number("KAVOT_BENCH_ROUNDS", 3);
    const QString path = dir.filePath("bench.db");
    if (!make_database(path, rows)) {
        std::fprintf(stderr, "could not make the SQLite database with sqlite3\n");
        return 1;
    }
    QFile odbc(ini);
    odbc.open(QIODevice::WriteOnly);
    odbc.write(QStringLiteral("[kavot_bench]\nDriver=SQLite3\nDatabase=%1\nStepAPI=1\n")
                   .arg(path)
                   .toUtf8());
    odbc.close();

    kavotapp::install_font_substitutes();
    w_main window;
    window.iv_is_opened = true;
    window.show();
    transaction& session = sqlca();
    session.DBMS = "ODBC";
    session.AutoCommit = false;
    session.DBParm = "ConnectString='DSN=kavot_bench;'";
    session.connect();
    if (session.SQLCode != 0) {
        std::fprintf(stderr, "connect failed: %s\n", qPrintable(session.SQLErrText));
        return 1;
    }
    window.setWindowTitle("ＫＡＶＯＴ - kavot_bench に接続");

    std::printf("query: %s (%ld rows, SQLite, best of %ld)\n", qPrintable(query), rows, rounds);
    for (const bool async : {false, true}) {
        double bare = 1e9;
        double road = 1e9;
        long bare_rows = 0;
        long road_rows = 0;
        for (long i = 0; i < rounds; ++i) {
            bare = std::min(bare, bare_retrieve(async, &bare_rows));
            road = std::min(road, f5_road(window, async, &road_rows));
        }
        if (bare_rows != rows || road_rows != rows) {
            std::fprintf(stderr, "rows: bare %ld, F5 %ld, wanted %ld\n", bare_rows, road_rows,
                         rows);
            return 1;
        }
        std::printf(
            "%-5s bare grid retrieve %.3f s, F5 to \"件 表示されました\" %.3f s, "
            "ratio %.3f (target <= 1.1)\n",
            async ? "async" : "sync", bare, road, road / bare);
    }
    session.disconnect();
    return 0;
}
