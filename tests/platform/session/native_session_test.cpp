// The session on both paths: each case runs through the ODBC driver and through the database's
// own library (the NATIVE setting), on real SQLite and the run's PostgreSQL cluster, and must
// give the same fields. The native choice reads the data source's own entry.
#include <gtest/gtest.h>

#include <QThread>
#include <thread>

#include "platform/session/native_connection.h"
#include "platform/session/sqlca.h"
#include "support/databases.h"

using test_support::raw_connection;

namespace {

// Runs four shared checks over every pair of database and path, then three more that look only at
// the native side. The fixture makes a database and connects one transaction to it; a test then
// runs statements and reads the outcome from the session's fields. Later calls change those
// fields, so a check has to stand right after the call it is about. Where commits matter, a
// separate raw connection looks at the same database from outside the session's transaction. The
// last three tests set up their own server or data source entries, since they stop a server or
// need particular lines in an entry.
struct path_case {
    bool pg;
    bool native;
};

// The names become part of the test names, so they must differ between cases and hold only
// letters, digits and underscores: {true, false} gives "postgres_odbc".
std::string case_name(const ::testing::TestParamInfo<path_case>& info) {
    return std::string(info.param.pg ? "postgres" : "sqlite") +
           (info.param.native ? "_native" : "_odbc");
}

class session_paths : public ::testing::TestWithParam<path_case> {
  protected:
    // The database has to exist before connect(), which builds its connect string from db.dsn. A
    // failed ASSERT inside connect() leaves only that helper, but gtest then skips the test body
    // because SetUp had a fatal failure.
    void SetUp() override {
        db =
            GetParam().pg ? test_support::make_pg_database() : test_support::make_sqlite_database();
        connect(session, GetParam().native);
    }
    // Also runs after a test that has already disconnected, so a second disconnect must do no
    // harm.
    void TearDown() override { session.disconnect(); }

    void connect(transaction& t, bool native) {
        t.DBMS = "ODBC";
        // UID and PWD are given but empty, which leaves the login to the data source's entry.
        t.DBParm = "ConnectString='DSN=" + db.dsn + ";UID=;PWD='" + ",CommitOnDisconnect='NO'";
        t.AutoCommit = false;
        // Must come before connect(), which is where the path is taken.
        t.set_native_paths(native);
        t.connect();
        ASSERT_EQ(t.SQLCode, 0) << t.SQLErrText.toStdString();
    }
    bool pg() const { return GetParam().pg; }

    test_support::test_database db;
    transaction session;
};

TEST_P(session_paths, the_connection_takes_the_chosen_path) {
    // The path is asked first and the database second: {true, true} gives "libpq", {false, true}
    // "SQLite", and both ODBC cases "ODBC".
    const QString expected = !GetParam().native ? "ODBC" : pg() ? "libpq" : "SQLite";
    EXPECT_EQ(session.path_name(), expected);
    EXPECT_EQ(session.native() != nullptr, GetParam().native);
    session.disconnect();
    EXPECT_EQ(session.path_name(), "");
    EXPECT_FALSE(session.is_connected());
}

TEST_P(session_paths, statements_counts_bound_values_and_failures_fill_the_same_fields) {
    session.execute_immediate("CREATE TABLE emp (id INTEGER PRIMARY KEY, name VARCHAR(20))");
    ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
    // The later cases count on these rows: two names outside ASCII, to show that text survives
    // both ways, and one NULL.
    session.execute_immediate("INSERT INTO emp VALUES (1, '髙橋'), (2, '佐藤'), (3, NULL)");
    EXPECT_EQ(session.SQLCode, 0);
    EXPECT_EQ(session.SQLNRows, 3);
    // A change that matches no row is a success with a count of 0; code 100 is expected only from
    // a select that finds nothing.
    session.execute_immediate("UPDATE emp SET name = 'x' WHERE id > 99");
    EXPECT_EQ(session.SQLCode, 0);
    EXPECT_EQ(session.SQLNRows, 0);

    // `code` is the SQLCode expected after the select, and `expected` what the variable then
    // holds. 100 means that no row was found.
    struct value_case {
        const char* sql;
        QVector<QString> inputs;
        long code;
        QVariant expected;
    };
    // In the first case the name matches row 1 and the ID row 2, so the count is 2. In the last
    // one the question mark inside the quotes is text and must not take the bound value: only the
    // second one is a marker.
    const value_case cases[] = {
        {"SELECT COUNT(*) FROM emp WHERE name = ? OR id = ?", {"髙橋", "2"}, 0, qlonglong(2)},
        {"SELECT name FROM emp WHERE id = ?", {"2"}, 0, QString("佐藤")},
        {"SELECT name FROM emp WHERE id = ?", {"3"}, 0, QVariant()},
        {"SELECT name FROM emp WHERE id = ?", {"42"}, 100, QVariant(7)},  // keeps its value
        {"SELECT 'a?b' || name FROM emp WHERE id = ?", {"1"}, 0, QString("a?b髙橋")},
    };
    for (const value_case& c : cases) {
        // Starting at 7 tells the outcomes apart: a NULL column must replace it with an empty
        // variant, while a select without a row must leave the 7 alone.
        QVariant value = 7;
        session.select_value(c.sql, c.inputs, value);
        EXPECT_EQ(session.SQLCode, c.code) << c.sql << " " << session.SQLErrText.toStdString();
        EXPECT_EQ(value, c.expected) << c.sql;
    }

    // Key 1 is taken by the first insert, so the primary key refuses this row.
    session.execute_immediate("INSERT INTO emp VALUES (1, 'again')");
    EXPECT_EQ(session.SQLCode, -1);
    EXPECT_FALSE(session.SQLState.isEmpty());
    EXPECT_TRUE(session.SQLErrText.startsWith(session.SQLState + " "))
        << session.SQLErrText.toStdString();
    // 23505 is PostgreSQL's state for a unique violation. For SQLite the test asks only that some
    // state is set. The rollback also takes back the table emp, which was never committed; nothing
    // below needs it.
    if (pg()) {
        EXPECT_EQ(session.SQLState, "23505");
        session.rollback();  // the failure ended PostgreSQL's transaction
    }
    session.execute_immediate("SELECT * FROM no_such_table");
    EXPECT_EQ(session.SQLCode, -1);
    EXPECT_TRUE(session.SQLErrText.contains("no_such_table")) << session.SQLErrText.toStdString();
    // A statement the database refuses is an ordinary error and must not be taken for a broken
    // connection.
    EXPECT_FALSE(session.connection_lost());
    EXPECT_TRUE(session.is_connected());
}

TEST_P(session_paths, changes_wait_for_commit_and_rollback_undoes_them) {
    // The table is made on the other connection, so it is there for both and outlives the
    // session's rollback.
    raw_connection other(db.connect_string());
    other.exec("CREATE TABLE t (n INTEGER)");
    session.execute_immediate("INSERT INTO t VALUES (1)");
    ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
    EXPECT_TRUE(session.has_uncommitted_work());
    if (pg()) {  // SQLite's other connection would wait for the writer's lock
        EXPECT_EQ(other.rows("SELECT COUNT(*) FROM t"), QStringList{"0"});
    }
    session.rollback();
    EXPECT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
    EXPECT_FALSE(session.has_uncommitted_work());
    session.execute_immediate("INSERT INTO t VALUES (2)");
    session.commit();
    EXPECT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
    // Only the 2 is there: the 1 was rolled back before it was inserted.
    EXPECT_EQ(other.rows("SELECT n FROM t"), QStringList{"2"});
    // The user's own BEGIN and COMMIT are the transaction's.
    session.execute_immediate("BEGIN");
    session.execute_immediate("INSERT INTO t VALUES (3)");
    session.execute_immediate("COMMIT");
    EXPECT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
    EXPECT_FALSE(session.has_uncommitted_work());
    // Two rows, the 2 from before and the 3 that the typed COMMIT has just made visible.
    EXPECT_EQ(other.rows("SELECT COUNT(*) FROM t"), QStringList{"2"});
}

TEST_P(session_paths, a_long_statement_is_cancelled_from_another_thread) {
    if (!pg() && !GetParam().native) {
        GTEST_SKIP() << "the SQLite ODBC driver's cancel cannot interrupt a running statement";
    }
    // The SQLite query counts without end, so only the cancel can finish it. The PostgreSQL one
    // would end by itself after 30 seconds, with success, and fail the check of SQLCode.
    const QString slow = pg() ? "SELECT pg_sleep(30)"
                              : "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c)"
                                " SELECT COUNT(*) FROM c";
    // Tries up to 200 times with 20 ms between, about 4 seconds, and stops at the first cancel()
    // that returns 0. The main thread is meanwhile held inside execute_immediate on the same
    // session.
    std::thread stopper([this] {
        // Until the statement runs, a cancel has nothing to reach.
        for (int i = 0; i < 200 && session.cancel() != 0; ++i) {
            QThread::msleep(20);
        }
    });
    session.execute_immediate(slow);
    // A std::thread that is still joinable when destroyed ends the program, and the join also
    // makes sure that no cancel is left to hit the statements below.
    stopper.join();
    EXPECT_EQ(session.SQLCode, -1);
    // 57014 is PostgreSQL's state for a cancelled query.
    if (pg()) {
        EXPECT_EQ(session.SQLState, "57014");
        session.rollback();
    }
    EXPECT_TRUE(session.is_connected());
    QVariant value;
    // The cancel ends one statement, not the session: the next query must run and give its value.
    session.select_value("SELECT 1 + 1", {}, value);
    EXPECT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
    EXPECT_EQ(value.toLongLong(), 2);
}

INSTANTIATE_TEST_SUITE_P(paths, session_paths,
                         ::testing::Values(path_case{false, false}, path_case{false, true},
                                           path_case{true, false}, path_case{true, true}),
                         case_name);

TEST(native_session, a_server_shutdown_is_a_lost_connection) {
    // A cluster of its own, because stopping the shared one would take the server away from the
    // other tests.
    test_support::private_pg_cluster cluster;
    const auto db = cluster.make_database();
    transaction session;
    session.DBMS = "ODBC";
    session.DBParm = "ConnectString='DSN=" + db.dsn + ";UID=;PWD='";
    session.set_native_paths(true);
    session.connect();
    ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
    cluster.stop();
    // The server went away after a good connect, so it is this statement that finds the connection
    // dead.
    session.execute_immediate("SELECT 1");
    EXPECT_EQ(session.SQLCode, -1);
    EXPECT_TRUE(session.connection_lost()) << session.SQLErrText.toStdString();
    EXPECT_FALSE(session.is_connected());
    // Disconnecting a session whose server is gone still has to end with code 0.
    session.disconnect();
    EXPECT_EQ(session.SQLCode, 0);
}

TEST(native_session, the_choice_reads_the_data_source_entry_and_leaves_other_drivers_on_odbc) {
    const auto pg = test_support::make_pg_database();
    const auto sqlite = test_support::make_sqlite_database();
    // This entry is never connected to; it only has to name a driver that has no native path here.
    test_support::add_dsn("kavot_native_tds", {"Driver=FreeTDS", "Server=nowhere"});
    test_support::add_pg_dsn(pg, "kavot_native_ssl", {"SSLmode=disable", "Password=fromentry"});

    // The braces keep the semicolon inside the password: {p;w} must arrive as p;w and not end at
    // the p.
    const auto target = session::native_target_of("DSN={" + pg.dsn + "};UID=typed;PWD={p;w}");
    ASSERT_TRUE(target);
    EXPECT_EQ(target->library, session::native_library::libpq);
    const auto value_of = [](const session::native_target& t, const QString& key) {
        const qsizetype i = t.keywords.indexOf(key);
        return i < 0 ? QString("<none>") : t.values[i];
    };
    EXPECT_EQ(value_of(*target, "host"), test_support::pg_cluster().dir);
    EXPECT_EQ(value_of(*target, "port"), test_support::pg_cluster().port);
    EXPECT_EQ(value_of(*target, "dbname"), pg.name);
    EXPECT_EQ(value_of(*target, "user"), "typed");  // the window's ID over the entry's
    EXPECT_EQ(value_of(*target, "password"), "p;w");

    // An empty UID or PWD counts as not given, so the entry's own user and password are used.
    // Compare the typed ones above, which win over the entry.
    const auto entry_password = session::native_target_of("DSN=kavot_native_ssl;UID=;PWD=");
    ASSERT_TRUE(entry_password);
    EXPECT_EQ(value_of(*entry_password, "user"), "postgres");
    EXPECT_EQ(value_of(*entry_password, "password"), "fromentry");
    EXPECT_EQ(value_of(*entry_password, "sslmode"), "disable");

    const auto file = session::native_target_of("DSN=" + sqlite.dsn);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->library, session::native_library::sqlite);
    EXPECT_EQ(file->database, sqlite.name);
    EXPECT_EQ(file->busy_millis, 5000);

    // No target means the session stays on ODBC: for another driver, for a connect string that
    // names a driver and no data source, and for a data source that does not exist.
    EXPECT_FALSE(session::native_target_of("DSN=kavot_native_tds"));
    EXPECT_FALSE(session::native_target_of("DRIVER={SQLite3};Database=" + sqlite.name));
    EXPECT_FALSE(session::native_target_of("DSN=no_such_source"));
}

TEST(native_session, a_refused_native_login_says_why_without_the_password) {
    const auto pg = test_support::make_pg_database();
    QStringList lines;
    // Keeps the lines that lead to the running server and drops the database, so that the login
    // reaches the server and fails there over the name added below.
    for (const QString& line : pg.server_lines) {
        if (!line.startsWith("Database=")) {
            lines << line;
        }
    }
    test_support::add_dsn("kavot_native_nodb", lines << "Database=no_such_database_here");
    transaction session;
    session.DBMS = "ODBC";
    // The password is in the connect string so that the check below can show that it does not turn
    // up in the error text.
    session.DBParm = "ConnectString='DSN=kavot_native_nodb;UID=;PWD=s3cret'";
    session.set_native_paths(true);
    session.connect();
    EXPECT_LT(session.SQLCode, 0);
    EXPECT_TRUE(session.SQLErrText.contains("no_such_database_here"))
        << session.SQLErrText.toStdString();
    EXPECT_FALSE(session.SQLErrText.contains("s3cret"));
    EXPECT_FALSE(session.is_connected());
    EXPECT_EQ(session.path_name(), "");
}

}  // namespace
