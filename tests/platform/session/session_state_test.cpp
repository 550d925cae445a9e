// What the session knows of its connection: whether changes wait for COMMIT or ROLLBACK, and
// that a connection the server has ended is lost (a PostgreSQL server of the test's own is
// stopped for that).
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/session/odbc_diag.h"
#include "platform/session/sqlca.h"
#include "support/databases.h"

namespace {

// Each test fills its session through this helper. ASSERT_EQ needs a function returning void and
// ends only this helper, so a test runs on after a failed connect with the failure recorded.
void connect_to(transaction& session, const test_support::test_database& db,
                bool autocommit = false) {
    session.DBMS = "ODBC";
    session.DBParm = "ConnectString='DSN=" + db.dsn +
                     ";UID=;PWD=',CommitOnDisconnect='NO',DisableBind=1,"
                     "DelimitIdentifier='yes',MixedCase=1";
    session.AutoCommit = autocommit;
    session.connect();
    ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
}

class SessionState : public ::testing::Test {
  protected:
    // Runs after a failed ASSERT too, and a session that is already disconnected accepts it.
    void TearDown() override { session.disconnect(); }
    transaction session;
};

TEST_F(SessionState, UncommittedWorkIsKnownUntilCommitOrRollback) {
    for (const auto& db :
         {test_support::make_sqlite_database(), test_support::make_pg_database()}) {
        SCOPED_TRACE(db.dsn.toStdString());
        {
            // The inner block ends the setup connection before the session connects, so the two
            // are not open side by side.
            test_support::raw_connection setup(db.connect_string());
            setup.exec("CREATE TABLE t (a INTEGER)");
        }
        connect_to(session, db);
        EXPECT_FALSE(session.has_uncommitted_work());
        QVariant count;
        session.select_value("SELECT COUNT(*) FROM t", {}, count);  // a query changes nothing
        // The first pass of the loop below inserts on this same connection with no rollback
        // between, so the failed statement must also leave the session usable on both databases.
        session.execute_immediate("INSERT INTO no_such_table VALUES (1)");
        ASSERT_EQ(session.SQLCode, -1);
        EXPECT_FALSE(session.has_uncommitted_work());

        // Pointers to members let one body check three ways to end a transaction. Disconnect
        // stands last because the AutoCommit connect after the loop needs a session without a
        // connection.
        const struct {
            void (transaction::*end)();
            const char* what;
        } ends[] = {{&transaction::commit, "commit"},
                    {&transaction::rollback, "rollback"},
                    {&transaction::disconnect, "disconnect"}};
        for (const auto& e : ends) {
            SCOPED_TRACE(e.what);
            // A connect on a connected session answers -1, so this reconnects only where a pass
            // has dropped the connection.
            if (!session.is_connected()) {
                connect_to(session, db);
            }
            session.execute_immediate("INSERT INTO t VALUES (1)");
            ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
            EXPECT_TRUE(session.has_uncommitted_work());
            (session.*e.end)();
            EXPECT_FALSE(session.has_uncommitted_work());
        }

        connect_to(session, db, true);  // with AutoCommit nothing waits
        session.execute_immediate("INSERT INTO t VALUES (2)");
        ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
        EXPECT_FALSE(session.has_uncommitted_work());
        // The next database's connect_to would fail on a session still connected to this one.
        session.disconnect();
    }
}

TEST_F(SessionState, AConnectionTheServerEndedIsLost) {
    // Stopping the shared cluster would break the other tests that use it.
    test_support::private_pg_cluster cluster;
    const auto db = cluster.make_database();
    {
        test_support::raw_connection setup(db.connect_string());
        setup.exec("CREATE TABLE t (a INTEGER)");
    }
    connect_to(session, db);
    // The spy has to listen before the server stops, or the signal would be missed.
    QSignalSpy lost(&session.events(), &session_events::connection_lost);
    session.execute_immediate("INSERT INTO t VALUES (1)");
    // The open INSERT gives the loss something to drop; without it the later check for no
    // uncommitted work would prove nothing.
    ASSERT_TRUE(session.has_uncommitted_work());

    cluster.stop();
    // This statement meets the ended connection, and the session's state is checked only after it.
    session.execute_immediate("INSERT INTO t VALUES (2)");
    EXPECT_EQ(session.SQLCode, -1);
    // The server's own words: an administrator ended the session.
    EXPECT_TRUE(session.SQLErrText.startsWith("57P01 ")) << session.SQLErrText.toStdString();
    EXPECT_TRUE(session.connection_lost());
    EXPECT_FALSE(session.is_connected());
    EXPECT_FALSE(session.has_uncommitted_work());  // gone with the connection
    EXPECT_EQ(lost.count(), 1);

    // Nothing more is tried on it, and it is told once.
    session.execute_immediate("INSERT INTO t VALUES (3)");
    EXPECT_EQ(session.SQLErrText, "データベースに接続されていません。");
    session.commit();
    EXPECT_EQ(session.SQLCode, -1);
    EXPECT_EQ(lost.count(), 1);

    // Disconnect succeeds although the server is gone, and it clears the lost state.
    session.disconnect();
    EXPECT_EQ(session.SQLCode, 0);
    EXPECT_FALSE(session.connection_lost());
}

TEST_F(SessionState, AConnectAfterALossNeedsNoDisconnect) {
    test_support::private_pg_cluster cluster;
    connect_to(session, cluster.make_database());
    cluster.stop();
    // The statement is here to make the session notice the stop; its result does not matter.
    session.execute_immediate("SELECT 1");
    ASSERT_TRUE(session.connection_lost());
    connect_to(session, test_support::make_pg_database());  // the lost connection is freed
    EXPECT_FALSE(session.connection_lost());
    QVariant one;
    session.select_value("SELECT 1", {}, one);
    EXPECT_EQ(one.toInt(), 1);
}

// The class alone, the first two characters, cannot decide: 57P01 is a loss while 57014, also
// class 57, leaves the connection usable.
TEST(ConnectionLossStates, ConnectionExceptionsAndServerShutdowns) {
    const struct {
        const char* state;
        bool lost;
    } cases[] = {
        {"08S01", true},  {"08003", true},  {"08006", true},  {"57P01", true},
        {"57P02", true},  {"57P05", true},  {"57014", false},  // a cancelled statement
        {"HY000", false}, {"42P01", false}, {"40001", false}, {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(odbc::is_connection_loss_state(c.state), c.lost) << c.state;
    }
}

}  // namespace
