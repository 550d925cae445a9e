// The session on real databases: SQLite through its ODBC driver and the PostgreSQL cluster of
// the test run. Connect and its failures, statements, bound single-value queries, transactions
// and cancel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/session/sqlca.h"
#include "support/databases.h"

using test_support::raw_connection;

namespace {

// The leading comma joins this to the closing quote of ConnectString in set_odbc.
// CommitOnDisconnect='NO' is what the tests rely on when a disconnect has to drop pending changes.
const QString fixed_parameters =
    ",CommitOnDisconnect='NO',DisableBind=1,DelimitIdentifier='yes',MixedCase=1";

// Fills the session as the connection window does for the ODBC method.
void set_odbc(transaction& t, const QString& dsn, const QString& id = "",
              const QString& pass = "") {
    t.DBMS = "ODBC";
    // The values go in unescaped. With the password a',b;c}d the text reads
    // PWD=a',b;c}d',CommitOnDisconnect=..., so the session must tell the quote inside the password
    // from the one that closes ConnectString.
    t.DBParm = "ConnectString='DSN=" + dsn + ";UID=" + id + ";PWD=" + pass + "'" + fixed_parameters;
    t.AutoCommit = false;
}

// A PostgreSQL role that logs in with a password (the cluster trusts everyone else), and a
// database it may use.
struct password_role {
    QString name;
    QString password;
};
// Creates the role, puts a rule for it at the top of the server's access file and has the server
// reload. The test process must be able to read and write that file. Since the function returns a
// value it cannot use ASSERT; a file problem is recorded with ADD_FAILURE and the role comes back
// without its rule.
password_role make_password_role(const test_support::test_database& db, const QString& password) {
    // Roles belong to the whole cluster, not to one database, so the process id keeps test
    // processes apart. A second call in the same process would ask for a name that exists.
    password_role role{"kavot_pw_" + QString::number(getpid()), password};
    raw_connection admin(db.connect_string());
    QString quoted = password;
    // Doubling keeps a quote inside the SQL literal: a',b;c}d becomes a'',b;c}d.
    quoted.replace("'", "''");
    admin.exec("CREATE ROLE " + role.name + " LOGIN PASSWORD '" + quoted + "'");
    admin.exec("GRANT ALL ON SCHEMA public TO " + role.name);
    const QStringList hba = admin.rows("SHOW hba_file");
    if (hba.isEmpty()) {
        ADD_FAILURE() << "no hba_file";
        return role;
    }
    QFile file(hba.first());
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << hba.first().toStdString();
        return role;
    }
    // The old rules must be in memory before the file is reopened, because Truncate empties it.
    const QByteArray old = file.readAll();
    file.close();
    // "local" covers connections through the Unix socket, and "all" covers every database.
    const QByteArray line = "local all " + role.name.toUtf8() + " scram-sha-256\n";
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot write " << hba.first().toStdString();
        return role;
    }
    file.write(line + old);  // first matching line wins: only this role needs a password
    file.close();
    // Reload after the close: until then the text may still sit in QFile's buffer and the server
    // would read an incomplete file.
    admin.rows("SELECT pg_reload_conf()");
    return role;
}

class SessionTest : public ::testing::Test {
  protected:
    void TearDown() override { session.disconnect(); }
    transaction session;
};

TEST_F(SessionTest, SqliteStatementsAndBoundSingleValues) {
    const auto db = test_support::make_sqlite_database();
    // SQLite has no login, so a user and password in the connect string must not hinder the
    // connect.
    set_odbc(session, db.dsn, "(UserID)", "secret");
    session.connect();
    ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
    EXPECT_TRUE(session.is_connected());
    // The value comes back without its quotes: 'yes' in DBParm is read as yes.
    EXPECT_EQ(session.connect_parameter("DelimitIdentifier"), "yes");

    session.execute_immediate("CREATE TABLE emp (id INTEGER PRIMARY KEY, name VARCHAR(20))");
    EXPECT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
    session.execute_immediate("INSERT INTO emp VALUES (1, '髙橋'), (2, '佐藤'), (3, '鈴木')");
    EXPECT_EQ(session.SQLCode, 0);
    EXPECT_EQ(session.SQLNRows, 3);
    session.execute_immediate("UPDATE emp SET name = 'x' WHERE id > 99");
    EXPECT_EQ(session.SQLCode, 0);  // no row changed is no error
    EXPECT_EQ(session.SQLNRows, 0);
    // The streaming driver carries out a WITH … INSERT only while it is stepped through.
    session.execute_immediate(
        "WITH v(id, name) AS (SELECT 4, '田中') INSERT INTO emp SELECT id, name FROM v");
    EXPECT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();

    QVariant value = -5;
    // The argument is the text "4" while id is an INTEGER. A count of 1 also proves that the WITH
    // statement above stored its row.
    session.select_value("SELECT COUNT(*) FROM emp WHERE id = ?", {"4"}, value);
    EXPECT_EQ(value.toLongLong(), 1);
    // Two markers take their arguments in order: 髙橋 matches row 1 and "3" matches row 3, hence 2.
    session.select_value("SELECT COUNT(*) FROM emp WHERE name = ? OR id = ?", {"髙橋", "3"}, value);
    EXPECT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
    EXPECT_EQ(value.toLongLong(), 2);
    session.select_value("SELECT name FROM emp WHERE id = ?", {"2"}, value);
    EXPECT_EQ(value.toString(), "佐藤");

    // The 7 is a marker. Neither a query without a row (100) nor a failed one (-1) may touch the
    // caller's variable.
    value = 7;
    session.select_value("SELECT name FROM emp WHERE id = ?", {"42"}, value);
    EXPECT_EQ(session.SQLCode, 100);
    EXPECT_EQ(value.toInt(), 7);
    session.select_value("SELECT COUNT(*) FROM no_such_table", {}, value);
    EXPECT_EQ(session.SQLCode, -1);
    EXPECT_TRUE(session.SQLErrText.contains("no_such_table")) << session.SQLErrText.toStdString();
    EXPECT_EQ(value.toInt(), 7);

    // Texts come back as the database holds them: a leading U+FEFF or U+FFFE is a character,
    // not a byte-order mark, and a surrogate pair across the driver's pieces stays one.
    session.select_value("SELECT char(65279) || 'abc'", {}, value);
    EXPECT_EQ(value.toString(), QString(QChar(0xFEFF)) + "abc");
    session.select_value("SELECT char(65534) || 'abc'", {}, value);
    EXPECT_EQ(value.toString(), QString(QChar(0xFFFE)) + "abc");
    // printf makes 1000 x, each replaced by a, b and a surrogate pair, 4000 UTF-16 units in all.
    // Pairs start at units 2, 6, 10 and so on, so a piece of 1023 units, for example, would end
    // between the halves of the pair at 1022.
    session.select_value("SELECT replace(printf('%.1000c', 'x'), 'x', 'ab' || char(134071))", {},
                         value);
    EXPECT_EQ(value.toString(), (QStringLiteral("ab") + QString::fromUtf8("𠮷")).repeated(1000));
}

TEST_F(SessionTest, SyntaxErrorIsReportedAndTheSessionGoesOn) {
    for (const auto& db :
         {test_support::make_sqlite_database(), test_support::make_pg_database()}) {
        set_odbc(session, db.dsn);
        session.connect();
        ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
        session.execute_immediate("SELEC 1");
        EXPECT_EQ(session.SQLCode, -1);
        EXPECT_TRUE(session.SQLErrText.contains("syntax error"))
            << session.SQLErrText.toStdString();
        // An error text starts with the five-character SQLSTATE and a space, whichever database
        // sent it.
        EXPECT_TRUE(session.SQLErrText.contains(QRegularExpression("^[0-9A-Z]{5} ")))
            << session.SQLErrText.toStdString();
        QVariant one;
        // The next statement must work without a rollback by the caller, and its success empties
        // the old error text.
        session.select_value("SELECT 1", {}, one);
        EXPECT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
        EXPECT_EQ(one.toInt(), 1);
        EXPECT_TRUE(session.SQLErrText.isEmpty());
        session.disconnect();
    }
}

TEST_F(SessionTest, ConnectWhileConnectedAnswersMinusOneAndKeepsTheConnection) {
    const auto db = test_support::make_sqlite_database();
    set_odbc(session, db.dsn);
    session.connect();
    ASSERT_EQ(session.SQLCode, 0);
    session.connect();
    EXPECT_EQ(session.SQLCode, -1);
    EXPECT_TRUE(session.is_connected());
    // A working statement shows that the refused connect left the first connection in place.
    session.execute_immediate("CREATE TABLE t (a INTEGER)");
    EXPECT_EQ(session.SQLCode, 0);
    session.disconnect();
    EXPECT_FALSE(session.is_connected());
    session.connect();
    EXPECT_EQ(session.SQLCode, 0);
}

TEST_F(SessionTest, OperationsWithoutConnection) {
    session.disconnect();
    EXPECT_EQ(session.SQLCode, 0);  // always allowed
    session.commit();
    EXPECT_EQ(session.SQLCode, -1);
    session.execute_immediate("SELECT 1");
    EXPECT_EQ(session.SQLCode, -1);
    EXPECT_FALSE(session.SQLErrText.isEmpty());
    // Cancel answers through its return value, unlike the calls above, which set SQLCode.
    EXPECT_EQ(session.cancel(), -1);
}

TEST_F(SessionTest, ConnectFailuresGiveMinusOneAndADatabaseText) {
    // An absolute path as server name makes the PostgreSQL client look for a socket in that
    // directory. It is empty, so the connect fails without any network. The directory has to last
    // until the rows have run.
    QTemporaryDir no_server;
    test_support::add_dsn("kavot_down_" + QString::number(getpid()),
                          {"Driver=PostgreSQL Unicode", "Servername=" + no_server.path(),
                           "Port=5439", "Database=postgres", "Username=postgres"});
    struct row {
        const char* what;
        QString dbms;
        QString dbparm;
        QString expected_text;
    };
    // The first two rows expect a SQLSTATE, IM002 from the driver manager and 08001 from the
    // driver. The other three expect the text to name the setting or product at fault. "broken
    // DBParm" lacks its closing quote and carries a password, which the error must not repeat.
    const row rows[] = {
        {"unknown DSN", "ODBC", "ConnectString='DSN=kavot_no_such_dsn;UID=;PWD='", "IM002"},
        {"server down", "ODBC",
         "ConnectString='DSN=kavot_down_" + QString::number(getpid()) + ";UID=;PWD='", "08001"},
        {"no connect string", "ODBC", fixed_parameters, "ConnectString"},
        {"broken DBParm", "ODBC", "ConnectString='DSN=x;UID=;PWD=secret", "DBParm"},
        {"unknown product", "XYZ", fixed_parameters, "XYZ"},
    };
    for (const row& r : rows) {
        session.DBMS = r.dbms;
        session.DBParm = r.dbparm;
        session.connect();
        EXPECT_EQ(session.SQLCode, -1) << r.what;
        EXPECT_TRUE(session.SQLErrText.contains(r.expected_text))
            << r.what << ": " << session.SQLErrText.toStdString();
        EXPECT_FALSE(session.SQLErrText.contains("secret")) << r.what;
        EXPECT_FALSE(session.is_connected()) << r.what;
    }
}

TEST_F(SessionTest, ClientProductsWithoutTheirDriverSayWhichIsMissing) {
    struct row {
        QString product;
        const char* setting;
        QString named;
    };
    const row rows[] = {{"MSS", "KAVOT_MSS_DRIVER", "Not Installed SQL Server Driver"},
                        {"O84", "KAVOT_O84_DRIVER", "Oracle Not Installed"}};
    for (const row& r : rows) {
        // The variable names a driver that is not installed, so the outcome does not depend on
        // which drivers the machine has. It must be set before the connect and is removed right
        // after it, so that no later test inherits it.
        setenv(r.setting, r.named.toUtf8().constData(), 1);
        session.DBMS = r.product;
        session.ServerName = "db.example";
        session.Database = "sales";
        session.LogId = "scott";
        // The semicolon would split a connect string. The check below looks for "tiger", so the
        // part before it must not leak either.
        session.LogPass = "tiger;x";
        session.DBParm = fixed_parameters;
        session.connect();
        unsetenv(r.setting);
        EXPECT_EQ(session.SQLCode, -1);
        EXPECT_TRUE(session.SQLErrText.contains(r.named)) << session.SQLErrText.toStdString();
        EXPECT_FALSE(session.SQLErrText.contains("tiger"));
        EXPECT_FALSE(session.is_connected());
    }
}

TEST_F(SessionTest, PostgresWrongPasswordAndAPasswordWithSeparators) {
    const auto db = test_support::make_pg_database();
    // A quote, a comma, a semicolon and a brace: none may end the value early.
    const password_role role = make_password_role(db, "a',b;c}d");
    set_odbc(session, db.dsn, role.name, "wrong");
    session.connect();
    EXPECT_EQ(session.SQLCode, -1);
    EXPECT_TRUE(session.SQLErrText.contains("password authentication failed"))
        << session.SQLErrText.toStdString();
    EXPECT_FALSE(session.is_connected());

    set_odbc(session, db.dsn, role.name, role.password);
    session.connect();
    ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
    QVariant user;
    // The cluster trusts other roles without a password, so the test asks the server who is logged
    // in rather than relying on the successful connect.
    session.select_value("SELECT current_user", {}, user);
    EXPECT_EQ(user.toString(), role.name);
}

TEST_F(SessionTest, PostgresChangesStayPendingUntilCommit) {
    const auto db = test_support::make_pg_database();
    // A second connection sees committed rows only, which makes it the judge of what the session
    // has really committed.
    raw_connection check(db.connect_string());
    check.exec("CREATE TABLE t (id INTEGER PRIMARY KEY)");

    set_odbc(session, db.dsn);
    session.connect();
    ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
    session.execute_immediate("INSERT INTO t VALUES (1)");
    EXPECT_EQ(session.SQLNRows, 1);
    session.disconnect();  // never commits
    EXPECT_TRUE(check.rows("SELECT id FROM t").isEmpty());

    // The session's fields outlive a disconnect, so connect can use them again.
    session.connect();
    session.execute_immediate("INSERT INTO t VALUES (2)");
    EXPECT_TRUE(check.rows("SELECT id FROM t").isEmpty());
    session.commit();
    EXPECT_EQ(session.SQLCode, 0);
    EXPECT_EQ(check.rows("SELECT id FROM t"), QStringList{"2"});

    session.execute_immediate("DELETE FROM t");
    session.rollback();
    EXPECT_EQ(check.rows("SELECT id FROM t"), QStringList{"2"});

    // Other parts replace DBParm by "Async=1": the disconnect still follows the connect's text.
    session.execute_immediate("INSERT INTO t VALUES (3)");
    // The new text no longer holds CommitOnDisconnect. Row 3 must still be rolled back, leaving
    // row 2 alone.
    session.DBParm = "Async=1";
    session.disconnect();
    EXPECT_EQ(check.rows("SELECT id FROM t"), QStringList{"2"});
}

TEST_F(SessionTest, PostgresLongQueryIsCancelledFromAnotherThread) {
    const auto db = test_support::make_pg_database();
    set_odbc(session, db.dsn);
    session.connect();
    ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
    // Set after the connect, because it replaces the connect string; async() follows the current
    // text.
    session.DBParm = "Async=1";
    EXPECT_TRUE(session.async());

    // Until the join the worker owns the session, and this thread calls nothing on it but
    // cancel().
    std::thread worker([&] { session.execute_immediate("SELECT pg_sleep(30)"); });
    // Cancel only once the server runs the statement; earlier it would have nothing to stop.
    raw_connection watch(db.connect_string());
    // (The driver may wrap the statement in a cursor declaration, so match on the call.)
    const QString running =
        "SELECT COUNT(*) FROM pg_stat_activity WHERE state = 'active' "
        "AND query LIKE '%pg_sleep(30)%' AND pid <> pg_backend_pid()";
    // The wait is bounded: 1000 rounds of 20 ms are about 20 seconds plus the queries, against a
    // statement that sleeps for 30. The pid condition leaves out the watching query, whose own
    // text contains the pattern.
    for (int i = 0; i < 1000 && watch.rows(running) != QStringList{"1"}; ++i) {
        QThread::msleep(20);
    }
    EXPECT_EQ(session.cancel(), 0);
    // The worker's statement writes SQLCode and SQLErrText, so they may be read only after the
    // join.
    worker.join();
    EXPECT_EQ(session.SQLCode, -1);
    EXPECT_TRUE(session.SQLErrText.contains("57014")) << session.SQLErrText.toStdString();

    // set_async writes its choice back into DBParm, where async() finds it.
    session.set_async(false);
    EXPECT_FALSE(session.async());
    EXPECT_EQ(session.DBParm, "Async=0");
    QVariant value;
    // The same connection answers after the cancel, with no rollback or reconnect by the caller.
    session.select_value("SELECT 40 + 2", {}, value);
    EXPECT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
    EXPECT_EQ(value.toInt(), 42);
}

TEST_F(SessionTest, TheProgramHasOneSession) {
    // Equal addresses show that sqlca() hands out one object and not a copy for each call. The
    // fixtures use sessions of their own, so this one is still unconnected.
    EXPECT_EQ(&sqlca(), &sqlca());
    EXPECT_FALSE(sqlca().is_connected());
}

}  // namespace
