// The database server goes away under a connected main window (a PostgreSQL server of the
// test's own, stopped as an administrator stops it): the first failure is reported with the
// driver's words, the title says the program is not connected, and the next F5 says so.
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <thread>

#include "app/constants.h"
#include "editing/w_commit.h"
#include "support/databases.h"
#include "worksheet/run_fixture.h"

namespace {

using test_support::scripted_boxes;

class lost_connection : public run_test {
  protected:
    // A private server with t(a), connected as "その他" and editable.
    test_support::test_database connect_to_own_server(test_support::private_pg_cluster& cluster) {
        const auto db = cluster.make_database();
        test_support::raw_connection setup(db.connect_string());
        setup.exec("CREATE TABLE t (a int)");
        connect_as(kavot::dbms_other, db);
        window->iv_ini.iv_ini_readonly = "NO";
        return db;
    }
    // F11 and OK in the commit window.
    void commit_with_f11() {
        bool opened = false;
        QTimer::singleShot(0, [&opened] {
            auto* w = qobject_cast<w_commit*>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            opened = true;
            w->cb_ok->click();
        });
        window->wf_open_win("commit");  // F11
        EXPECT_TRUE(opened);
    }
    bool title_says_not_connected() const { return window->windowTitle().endsWith(" - 未接続"); }

    // F5 once more: refused before anything is sent.
    void expect_f5_refused() {
        scripted_boxes boxes({1});
        type_and_run("SELECT 1 AS a");
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, "エラー");
        EXPECT_EQ(boxes.shown()[0].text, "データベースに未接続です");
    }
};

TEST_F(lost_connection, a_server_gone_while_idle_is_told_once_and_the_title_follows) {
    const struct {
        const char* script;
        const char* box_title;
        const char* box_text_start;
    } cases[] = {
        // The server's own words for the statement that found it gone; the run ends there.
        {"INSERT INTO t VALUES (2);\r\nINSERT INTO t VALUES (3);\r\nSELECT * FROM t", "エラー:-1",
         "57P01 FATAL: terminating connection due to administrator command"},
        // Describing a query the driver loses the server's words, but knows the connection
        // is dead.
        {"SELECT * FROM t", "エラー",
         "SELECT文を実行できませんでした。\r\nデータベースとの接続が切れました。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        test_support::private_pg_cluster cluster;
        connect_to_own_server(cluster);
        type_and_run("INSERT INTO t VALUES (1)");  // waits for COMMIT
        ASSERT_TRUE(log().endsWith("INSERT...完了 1件\r\n")) << log().toStdString();

        cluster.stop();
        {
            scripted_boxes boxes({1});
            type_and_run(c.script);
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].title, c.box_title);
            EXPECT_TRUE(boxes.shown()[0].text.startsWith(c.box_text_start))
                << boxes.shown()[0].text.toStdString();
        }
        EXPECT_TRUE(title_says_not_connected()) << window->windowTitle().toStdString();
        EXPECT_FALSE(window->wf_is_connect());
        expect_f5_refused();
        // What waited for COMMIT is gone with the server: closing has nothing to ask.
        EXPECT_FALSE(sqlca().has_uncommitted_work());
    }
}

// The server crashes and comes back while the workbench is idle after a transaction ended: the
// driver has nothing open on the server that would tell it, so the next statement fails with
// a general error. The connection is asked whether it lives, and it does not.
TEST_F(lost_connection, a_crash_after_a_commit_is_noticed_by_the_next_statement) {
    const auto f11_commit = [this] { commit_with_f11(); };
    const struct {
        const char* name;
        std::function<void()> end_transaction;
        const char* next;
    } cases[] = {
        {"F5 COMMIT, then a query", [this] { type_and_run("COMMIT"); }, "SELECT * FROM t"},
        {"F5 COMMIT, then an INSERT", [this] { type_and_run("COMMIT"); },
         "INSERT INTO t VALUES (9)"},
        {"F5 ROLLBACK, then a query", [this] { type_and_run("ROLLBACK"); }, "SELECT * FROM t"},
        {"F11 commit, then a query", f11_commit, "SELECT * FROM t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::private_pg_cluster cluster;
        connect_to_own_server(cluster);
        type_and_run("INSERT INTO t VALUES (1)");
        c.end_transaction();
        ASSERT_FALSE(title_says_not_connected());

        cluster.crash_and_restart();
        {
            scripted_boxes boxes({1, 1, 1});
            type_and_run(c.next);
            EXPECT_EQ(boxes.shown().size(), 1u);  // the driver's words, once
        }
        EXPECT_TRUE(title_says_not_connected()) << window->windowTitle().toStdString();
        expect_f5_refused();
    }
}

// The server goes away while a grid's edits wait for F11: the statement that finds it gone
// reports the driver's words, once, and no later step of the commit adds a message of its own.
TEST_F(lost_connection, an_f11_commit_that_finds_the_server_gone_tells_the_drivers_words_once) {
    const struct {
        const char* name;
        std::function<void(test_support::private_pg_cluster&)> lose;
        QStringList words;  // one of them in the box
    } cases[] = {
        // A prepared statement's execute begins with psqlODBC's own SAVEPOINT, which is what
        // finds the server gone: the driver then names that instead of the server's words.
        {"stopped",
         [](auto& cluster) { cluster.stop(); },
         {"57P01 FATAL: terminating connection due to administrator command",
          "データベースとの接続が切れました。\nHY000 internal SAVEPOINT failed"}},
        {"crashed and restarted",
         [](auto& cluster) { cluster.crash_and_restart(); },
         {"57P01 server closed the connection unexpectedly",
          "57P01 internal SAVEPOINT failed;\nserver closed the connection unexpectedly"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::private_pg_cluster cluster;
        const auto db = connect_to_own_server(cluster);
        {
            test_support::raw_connection setup(db.connect_string());
            setup.exec("CREATE TABLE k (id int PRIMARY KEY, v text)");
            setup.exec("INSERT INTO k VALUES (1, 'a'), (2, 'b')");
        }
        type_and_run("SELECT id, v FROM k ORDER BY id");
        ASSERT_EQ(grid()->row_count(), 2);
        ASSERT_EQ(grid()->set_item(1, 2, QStringLiteral("A")), 1);
        ASSERT_EQ(grid()->set_item(2, 2, QStringLiteral("B")), 1);
        c.lose(cluster);
        page()->mle_1->clear();
        {
            scripted_boxes boxes({1, 1, 1});
            commit_with_f11();
            ASSERT_EQ(boxes.shown().size(), 1u);
            const QString text = boxes.shown()[0].text;
            EXPECT_TRUE(std::any_of(c.words.begin(), c.words.end(), [&](const QString& w) {
                return text.contains(w);
            })) << text.toStdString();
            EXPECT_FALSE(text.contains("データベースに接続されていません")) << text.toStdString();
        }
        EXPECT_TRUE(log().startsWith("COMMIT...エラー\r\n")) << log().toStdString();
        EXPECT_EQ(grid()->modified_count(), 2);
        QApplication::processEvents();  // the loss is told from the sending thread
        EXPECT_TRUE(title_says_not_connected()) << window->windowTitle().toStdString();
        grid()->reset_update();  // the next case builds its grid without a question
    }
}

// A statement's own fault on a live connection is only that: the session stays connected.
TEST_F(lost_connection, a_statements_own_error_leaves_the_connection_standing) {
    test_support::private_pg_cluster cluster;
    connect_to_own_server(cluster);
    type_and_run("COMMIT");
    for (const char* wrong : {"INSERT INTO nosuch VALUES (1)", "INSERT INTO t VALUES ('x')",
                              "SELEC 1", "SELECT * FROM nosuch"}) {
        SCOPED_TRACE(wrong);
        scripted_boxes boxes({1});
        type_and_run(wrong);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_FALSE(boxes.shown()[0].text.contains("データベースとの接続が切れました。"))
            << boxes.shown()[0].text.toStdString();
        EXPECT_FALSE(title_says_not_connected());
        type_and_run("ROLLBACK");
    }
    type_and_run("SELECT * FROM t");
    EXPECT_EQ(log(), "0件 表示されました\r\n");
}

TEST_F(lost_connection, a_server_gone_during_a_retrieve_ends_it_with_the_servers_words) {
    for (const char* async : {"YES", "NO"}) {
        SCOPED_TRACE(async);
        test_support::private_pg_cluster cluster;
        const auto db = connect_to_own_server(cluster);
        window->iv_ini.iv_ini_async = async;
        // The server works five minutes on row 20,001 and is stopped while it does: the rows
        // before it have reached the driver (it reads 10,000 a time), the fetch waits.
        std::thread stopper([&] {
            {
                test_support::raw_connection watch(db.connect_string());
                for (int i = 0;
                     i < 3000 && watch.rows("SELECT count(*) FROM pg_stat_activity "
                                            "WHERE wait_event = 'PgSleep'") != QStringList{"1"};
                     ++i) {
                    QThread::msleep(20);
                }
            }
            cluster.stop();
        });
        scripted_boxes boxes({1});
        type_and_run(
            "SELECT g, CASE WHEN g = 20001 THEN pg_sleep(300)::text END AS late "
            "FROM generate_series(1, 30000) g");
        stopper.join();
        EXPECT_FALSE(grid()->is_retrieving());
        EXPECT_EQ(grid()->row_count(), 20000);  // the rows read so far stay
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, "データベースエラー");
        EXPECT_TRUE(boxes.shown()[0].text.contains(
            "57P01 FATAL: terminating connection due to administrator command"))
            << boxes.shown()[0].text.toStdString();
        // The count is not taken for the whole result.
        EXPECT_EQ(log(),
                  "20000件 表示されました\r\n(読込未完：データベースとの接続が切れました)\r\n");
        EXPECT_EQ(status(), " 1/20000 読込未完");
        EXPECT_TRUE(title_says_not_connected()) << window->windowTitle().toStdString();
        expect_f5_refused();
    }
}

// The database ends a retrieve with an error of the statement's own after some rows: the log
// says the result is not whole, and why; the connection stays.
TEST_F(lost_connection, a_retrieve_ended_by_an_error_says_its_rows_are_not_all) {
    connect_as(kavot::dbms_other, test_support::make_pg_database());
    for (const char* async : {"YES", "NO"}) {
        SCOPED_TRACE(async);
        window->iv_ini.iv_ini_async = async;
        scripted_boxes boxes({1});
        type_and_run("SELECT g, 1 / (20001 - g) AS q FROM generate_series(1, 30000) g");
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(grid()->row_count(), 20000);
        EXPECT_EQ(log(), "20000件 表示されました\r\n(読込未完：22012 ERROR: division by zero)\r\n");
        EXPECT_EQ(status(), " 1/20000 読込未完");
        EXPECT_FALSE(title_says_not_connected());
        // A whole result says nothing more.
        type_and_run("SELECT 1 AS a");
        EXPECT_EQ(log(), "1件 表示されました\r\n");
        EXPECT_EQ(status(), " 1/1");
    }
}

}  // namespace
