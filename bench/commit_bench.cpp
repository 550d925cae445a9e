// Two commits of the grid, each against a baseline that does the same work, measured in the
// same run, interleaved, after a warm-up round; min and median of each and their ratios.
//
// 1. The commit of 10,000 changed rows on PostgreSQL: the whole commit of the commit window
//    (statement generation, the update hooks, execution, COMMIT) against executing the same
//    10,000 statement texts in a plain loop on the session followed by COMMIT (target: at most
//    1.2). Rows: KAVOT_BENCH_ROWS (default 10,000); rounds: KAVOT_BENCH_ROUNDS (default 7).
// 2. The CSV import of rows into an empty grid plus its commit, on PostgreSQL and on SQLite,
//    against the databases' own clients loading the same file (psql's \copy … from, target at
//    most 3 on the native path; sqlite3's .import, target at most 2), and on the ODBC path the
//    commit alone against a loop of one prepared INSERT with its values bound as parameters
//    through the same driver and COMMIT (target: at most 1.2). Rows: KAVOT_BENCH_IMPORT_ROWS
//    (default 100,000; the figure is 1,000,000); rounds: KAVOT_BENCH_IMPORT_ROUNDS
//    (default 3). KAVOT_BENCH_IMPORT_ROWS=0 leaves it out; KAVOT_BENCH_IMPORT_DATABASES=postgresql
//    or sqlite runs it on that database alone.
//
// KAVOT_BENCH_NATIVE=1 runs both on the native paths (libpq, SQLite's library). It starts its
// own PostgreSQL cluster (tests/support/pg_cluster.sh). On a busy machine the median of the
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
#include "platform/session/odbc_diag.h"
#include "platform/session/sqlca.h"
#include "platform/ui/ui.h"
#include "shell/w_main.h"
#include "worksheet/u_tabpage.h"

#ifndef KAVOT_SOURCE_DIR
#error KAVOT_SOURCE_DIR must name the source tree
#endif

using bench::env_number;
using bench::median;
using bench::samples;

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

// ---- the import's commit ------------------------------------------------------------------

const QString import_columns = QStringLiteral("id, amount, ratio, name, born, note");

// The CSV file of the import: ASCII alone, so that the grid (cp932), psql and sqlite3 read the
// same characters without an encoding of their own. No header line.
QVector<QStringList> import_rows(long rows) {
    QVector<QStringList> all;
    all.reserve(rows);
    for (long i = 1; i <= rows; ++i) {
        all << QStringList{QString::number(i),
                           QString::number(i % 100000) + "." + QString::number(10 + i % 90),
                           QString::number(double(i) / 7, 'g', 10),
                           "name " + QString::number(i % 1000),
                           "2024-01-" + QString::number(10 + i % 19),
                           "note " + QString::number(i)};
    }
    return all;
}

bool write_csv(const QString& path, const QVector<QStringList>& rows) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray text;
    for (const QStringList& fields : rows) {
        text += fields.join(',').toLatin1() + '\n';
    }
    return file.write(text) == text.size();
}

// The grid of the page emptied: the table's rows deleted and retrieved again (none), so that
// the import fills a grid that knows its update table.
bool empty_grid(w_main& window, u_tabpage& page, transaction& session) {
    if (!must(session, "DELETE FROM imp")) {
        return false;
    }
    session.commit();
    window.wf_act_sql_exec("SELECT " + import_columns + " FROM imp ORDER BY id");
    return page.dw_1->row_count() == 0;
}

struct import_commit_seconds {
    double import = -1, commit = -1;
};

import_commit_seconds import_and_commit(w_main& window, u_tabpage& page, transaction& session,
                                        long rows) {
    import_commit_seconds seconds;
    if (!empty_grid(window, page, session)) {
        std::fprintf(stderr, "the grid was not emptied: %s\n", qPrintable(page.uf_get_msg()));
        return seconds;
    }
    page.mle_1->clear();
    QElapsedTimer clock;
    clock.start();
    window.wf_act_imp_csv(false);
    const double imported = clock.nsecsElapsed() / 1e9;
    if (page.dw_1->row_count() != rows) {
        std::fprintf(stderr, "CSV: %ld rows imported\n", page.dw_1->row_count());
        return seconds;
    }
    seconds.import = imported;
    seconds.commit = whole_commit(page, session);
    return seconds;
}

// The database's own client loading the file into the emptied table; seconds, negative on
// failure.
double client_load(const QString& program, const QStringList& args, transaction& session) {
    if (!must(session, "DELETE FROM imp")) {
        return -1;
    }
    session.commit();
    QElapsedTimer clock;
    clock.start();
    if (!run(program, args)) {
        return -1;
    }
    return clock.nsecsElapsed() / 1e9;
}

// One prepared INSERT through the session's ODBC driver, its values bound as texts row by row,
// then COMMIT; seconds, negative on failure.
double prepared_loop(transaction& session, const QVector<QStringList>& rows, bool sqlite) {
    if (!must(session, "DELETE FROM imp")) {
        return -1;
    }
    session.commit();
    if (sqlite && !must(session, "BEGIN")) {  // its driver runs in autocommit
        return -1;
    }
    QElapsedTimer clock;
    clock.start();
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, session.hdbc(), &stmt);
    auto text = odbc::wide("INSERT INTO imp (" + import_columns + ") VALUES (?, ?, ?, ?, ?, ?)");
    bool ok = SQL_SUCCEEDED(SQLPrepareW(stmt, text.data(), SQL_NTS));
    std::vector<std::vector<SQLWCHAR>> values(6);
    std::vector<SQLLEN> lengths(6);
    for (const QStringList& fields : rows) {
        for (int i = 0; ok && i < 6; ++i) {
            values[i] = odbc::wide(fields[i]);
            lengths[i] = SQLLEN(fields[i].size() * qsizetype(sizeof(SQLWCHAR)));
            ok = SQL_SUCCEEDED(SQLBindParameter(stmt, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT,
                                                SQL_C_WCHAR, SQL_WVARCHAR,
                                                SQLULEN(std::max<qsizetype>(fields[i].size(), 1)),
                                                0, values[i].data(), lengths[i], &lengths[i]));
        }
        ok = ok && SQL_SUCCEEDED(SQLExecute(stmt));
        if (!ok) {
            break;
        }
    }
    if (!ok) {
        std::fprintf(stderr, "prepared loop: %s\n",
                     qPrintable(odbc::diagnostics(SQL_HANDLE_STMT, stmt)));
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    session.commit();
    return ok && session.SQLCode == 0 ? clock.nsecsElapsed() / 1e9 : -1;
}

// The import's commit on the connected session's database against its client (and, on ODBC,
// against the prepared loop); false when a step failed.
bool compare_import(w_main& window, transaction& session, bool sqlite, const QString& csv_path,
                    const QStringList& client_args, long rows, long rounds) {
    u_tabpage& page = *window.wf_get_tabpage();
    const QVector<QStringList> values = import_rows(rows);
    if (!write_csv(csv_path, values)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(csv_path));
        return false;
    }
    ui::set_file_dialog_handler([csv_path](const ui::file_dialog_request&) {
        ui::file_dialog_result chosen;
        chosen.accepted = true;
        chosen.path = csv_path;
        return chosen;
    });
    const QString client = sqlite ? QStringLiteral("sqlite3") : QStringLiteral("psql");
    const bool native = session.native() != nullptr;
    samples imports, commits, wholes, loads, loops, whole_ratios, commit_ratios;
    for (long round = 0; round <= rounds; ++round) {  // round 0 warms up
        import_commit_seconds grid;
        double load = -1;
        double loop = 0;
        const auto baselines = [&] {
            load = client_load(client, client_args, session);
            loop = native ? 0 : prepared_loop(session, values, sqlite);
        };
        if (round % 2 == 0) {
            baselines();
            grid = import_and_commit(window, page, session, rows);
        } else {
            grid = import_and_commit(window, page, session, rows);
            baselines();
        }
        if (grid.import < 0 || grid.commit < 0 || load < 0 || loop < 0) {
            return false;
        }
        if (round > 0) {
            imports.add(grid.import);
            commits.add(grid.commit);
            wholes.add(grid.import + grid.commit);
            loads.add(load);
            whole_ratios.add((grid.import + grid.commit) / load);
            if (!native) {
                loops.add(loop);
                commit_ratios.add(grid.commit / loop);
            }
        }
    }
    std::printf(
        "\nCSV import of %ld rows into an empty grid + commit on %s through %s, %ld rounds "
        "after a warm-up\n",
        rows, sqlite ? "SQLite" : "PostgreSQL", qPrintable(session.path_name()), rounds);
    std::printf("import              min %.2f s  median %.2f s\n", imports.min(), imports.median());
    std::printf("commit              min %.2f s  median %.2f s  (rounds:", commits.min(),
                commits.median());
    for (const double seconds : commits.values) {
        std::printf(" %.2f", seconds);
    }
    std::printf(")\n");
    std::printf("%-19s min %.2f s  median %.2f s\n",
                sqlite ? "sqlite3 .import" : "psql \\copy from", loads.min(), loads.median());
    std::printf(
        "ratio import + commit / %s: of the minima %.2f, median of the rounds' ratios "
        "%.2f (target <= %s on the native path)\n",
        qPrintable(client), wholes.min() / loads.min(), whole_ratios.median(), sqlite ? "2" : "3");
    if (!native) {
        std::printf("prepared loop       min %.2f s  median %.2f s\n", loops.min(), loops.median());
        std::printf(
            "ratio commit / prepared loop: of the minima %.2f, median of the rounds' "
            "ratios %.2f (target <= 1.2)\n",
            commits.min() / loops.min(), commit_ratios.median());
    }
    return true;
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
                          "Database=postgres\nUsername=postgres\nUID=postgres\n"
                          "[bench_sqlite]\nDriver=SQLite3\nDatabase=%3\nStepAPI=1\n")
                      .arg(pg_dir, port, dir + "/bench.db")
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

    if (qEnvironmentVariable("KAVOT_BENCH_IMPORT_ROWS") == QLatin1String("0")) {
        session.disconnect();
        QDir(dir).removeRecursively();
        return 0;
    }
    const long import_rows = env_number("KAVOT_BENCH_IMPORT_ROWS", 100000);
    const long import_rounds = env_number("KAVOT_BENCH_IMPORT_ROUNDS", 3);
    const QString csv_path = dir + "/import.csv";
    const QString table = QStringLiteral(
        "CREATE TABLE imp (id INTEGER PRIMARY KEY, amount NUMERIC(12,2), ratio %1, "
        "name VARCHAR(40), born DATE, note VARCHAR(40))");
    if (!must(session, table.arg("DOUBLE PRECISION"))) {
        return 1;
    }
    session.commit();
    const QString copy =
        "\\copy imp (" + import_columns + ") from '" + csv_path + "' with (format csv)";
    // KAVOT_BENCH_IMPORT_DATABASES: postgresql or sqlite for one of them alone.
    const QString databases = qEnvironmentVariable("KAVOT_BENCH_IMPORT_DATABASES");
    if (databases != QLatin1String("sqlite") &&
        !compare_import(
            window, session, false, csv_path,
            {"-X", "-q", "-h", pg_dir, "-p", port, "-U", "postgres", "-d", "postgres", "-c", copy},
            import_rows, import_rounds)) {
        return 1;
    }
    session.disconnect();
    if (databases == QLatin1String("postgresql")) {
        QDir(dir).removeRecursively();
        return 0;
    }
    session.DBParm = "ConnectString='DSN=bench_sqlite;'";
    session.connect();
    window.setWindowTitle("ＫＡＶＯＴ - bench_sqlite に接続");
    if (session.SQLCode != 0 || !must(session, table.arg("REAL"))) {
        std::fprintf(stderr, "SQLite: %s\n", qPrintable(session.SQLErrText));
        return 1;
    }
    session.commit();
    if (!compare_import(window, session, true, csv_path,
                        {"-csv", dir + "/bench.db", ".import " + csv_path + " imp"}, import_rows,
                        import_rounds)) {
        return 1;
    }
    session.disconnect();
    QDir(dir).removeRecursively();
    return 0;
}
