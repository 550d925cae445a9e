// The session on SQLite keeps its promise (nothing is committed by itself; COMMIT and ROLLBACK
// end the transaction; a disconnect rolls back) while a query streams its rows instead of the
// driver reading the whole result at execute.
#include <gtest/gtest.h>

#include <QFile>

#include "platform/session/odbc_diag.h"
#include "platform/session/sqlca.h"
#include "support/databases.h"

namespace {

using test_support::raw_connection;

void connect_to(transaction& session, const test_support::test_database& db) {
    session.DBMS = "ODBC";
    session.DBParm = "ConnectString='DSN=" + db.dsn +
                     ";UID=;PWD=',CommitOnDisconnect='NO',DisableBind=1,"
                     "DelimitIdentifier='yes',MixedCase=1";
    session.AutoCommit = false;
    session.connect();
    ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
}

// The resident memory of this process in kB.
long resident_kb() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

class SqliteTransactions : public ::testing::Test {
  protected:
    void SetUp() override {
        db = test_support::make_sqlite_database();
        other = std::make_unique<raw_connection>(db.connect_string());
        other->exec("CREATE TABLE t (a INTEGER)");
    }
    void TearDown() override { session.disconnect(); }
    QStringList seen_by_another() { return other->rows("SELECT a FROM t ORDER BY a"); }
    long count_in_session() {
        QVariant n;
        session.select_value("SELECT COUNT(*) FROM t", {}, n);
        return n.toLongLong();
    }

    test_support::test_database db;
    std::unique_ptr<raw_connection> other;
    transaction session;
};

TEST_F(SqliteTransactions, AnotherConnectionSeesOnlyWhatIsCommitted) {
    connect_to(session, db);
    session.execute_immediate("INSERT INTO t VALUES (1)");
    ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
    EXPECT_TRUE(seen_by_another().isEmpty());
    EXPECT_EQ(count_in_session(), 1);  // the session sees its own change
    session.commit();
    ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
    EXPECT_EQ(seen_by_another(), QStringList{"1"});

    // After a COMMIT the next change waits again.
    session.execute_immediate("INSERT INTO t VALUES (2)");
    EXPECT_EQ(seen_by_another(), QStringList{"1"});
    session.rollback();
    ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
    EXPECT_EQ(count_in_session(), 1);
    EXPECT_EQ(seen_by_another(), QStringList{"1"});

    // A COMMIT typed as a statement ends the transaction too; the next change waits again.
    session.execute_immediate("INSERT INTO t VALUES (3)");
    session.execute_immediate("END");
    ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
    EXPECT_EQ(seen_by_another(), (QStringList{"1", "3"}));
    EXPECT_FALSE(session.has_uncommitted_work());
    session.execute_immediate("INSERT INTO t VALUES (4)");
    EXPECT_EQ(seen_by_another(), (QStringList{"1", "3"}));
    session.commit();
    ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
    EXPECT_EQ(seen_by_another(), (QStringList{"1", "3", "4"}));

    // A BEGIN of the user's opens the transaction the session would have opened.
    session.execute_immediate("BEGIN IMMEDIATE");
    ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
    session.execute_immediate("DELETE FROM t");
    session.rollback();
    EXPECT_EQ(seen_by_another(), (QStringList{"1", "3", "4"}));

    session.execute_immediate("DELETE FROM t");
    session.disconnect();  // never commits
    EXPECT_EQ(seen_by_another(), (QStringList{"1", "3", "4"}));
}

// 1,000,000 rows of about 50 bytes: a driver that read them all at execute would hold several
// times that; streaming, the execute reads nothing yet. Also inside a transaction the session
// opened with a change.
TEST_F(SqliteTransactions, AQueryStreamsInsideTheTransaction) {
    other->exec("CREATE TABLE big (id INTEGER, label VARCHAR(40))");
    other->exec(
        "INSERT INTO big WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
        "WHERE x < 1000000) SELECT x, printf('%040d', x) FROM c");
    ASSERT_EQ(other->rows("SELECT COUNT(*) FROM big"), QStringList{"1000000"});
    connect_to(session, db);
    session.execute_immediate("INSERT INTO t VALUES (1)");
    ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();

    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, session.hdbc(), &stmt)));
    const long before = resident_kb();
    auto text = odbc::wide("SELECT id, label FROM big ORDER BY id");
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirectW(stmt, text.data(), SQL_NTS)))
        << odbc::diagnostics(SQL_HANDLE_STMT, stmt).toStdString();
    const long growth_kb = resident_kb() - before;
    EXPECT_LT(growth_kb, 20 * 1024) << "the execute read the result: " << growth_kb << " kB";
    ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(stmt)));
    SQLINTEGER first = 0;
    SQLGetData(stmt, 1, SQL_C_SLONG, &first, 0, nullptr);
    EXPECT_EQ(first, 1);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);

    EXPECT_TRUE(seen_by_another().isEmpty());  // the change still waits
    session.commit();
    EXPECT_EQ(seen_by_another(), QStringList{"1"});
}

}  // namespace
