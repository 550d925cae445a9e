// Esc during a run of statements, and statements that wait for a lock: the window stays alive
// (its timers run, the status line says what it waits for), Esc ends the run before its next
// statement and cancels the one that waits, and the log tells how far the run came. What ran
// stays uncommitted, for the user's COMMIT or ROLLBACK.
#include <QTimer>
#include <functional>

#include "app/constants.h"
#include "support/databases.h"
#include "worksheet/run_fixture.h"

namespace {

using test_support::raw_connection;
using test_support::scripted_boxes;

const QString waiting_status = QStringLiteral("データベースの応答を待っています (ESC:中止)");

class script_stop : public run_test {
  protected:
    // Presses Esc on the window, once, the first time `ready` answers true on a timer pass.
    // The status line seen then is kept in status_at_esc.
    void esc_when(std::function<bool()> ready) {
        no_esc();
        QObject::connect(&ticker_, &QTimer::timeout, [this, ready = std::move(ready)] {
            if (!status_at_esc.isNull() || !ready()) {
                return;
            }
            status_at_esc = status();
            QTest::keyClick(window.get(), Qt::Key_Escape);
        });
        ticker_.start(5);
    }
    void no_esc() {
        ticker_.stop();
        ticker_.disconnect();
        status_at_esc = QString();
    }
    void TearDown() override {
        no_esc();
        run_test::TearDown();
    }

    static QString ran_lines(int count, const QString& line) {
        QString lines;
        for (int i = 0; i < count; ++i) {
            lines += line + "\r\n";
        }
        return lines;
    }

    QString status_at_esc;

  private:
    QTimer ticker_;
};

TEST_F(script_stop, esc_ends_a_long_script_between_statements_and_keeps_what_ran_uncommitted) {
    const auto db = test_support::make_sqlite_database();
    raw_connection other(db.connect_string());
    other.exec("CREATE TABLE t (a INTEGER)");
    window->iv_ini.iv_ini_readonly = "NO";
    connect_as(kavot::dbms_other, db);
    QString script;
    for (int i = 1; i <= 5000; ++i) {
        script += QStringLiteral("INSERT INTO t VALUES (%1);\r\n").arg(i);
    }
    esc_when([this] { return log().count("\r\n") >= 3; });
    scripted_boxes boxes;  // a stop by the user shows no box
    type_and_run(script);
    EXPECT_TRUE(boxes.shown().empty());

    // Every statement before the stop ran whole; the log counts them, the table holds them.
    const QStringList lines = log().split("\r\n", Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 4);
    const int ran = int(lines.size()) - 1;
    EXPECT_LT(ran, 5000);
    EXPECT_EQ(log(), ran_lines(ran, "INSERT...完了 1件") +
                         QStringLiteral("(実行中止: %1件 実行済み)\r\n").arg(ran));
    EXPECT_TRUE(sqlca().is_connected());
    EXPECT_TRUE(sqlca().has_uncommitted_work());
    EXPECT_EQ(other.rows("SELECT count(*) FROM t"), QStringList{"0"});
    type_and_run("COMMIT");
    EXPECT_EQ(other.rows("SELECT count(*), max(a) FROM t"),
              QStringList{QString::number(ran) + "|" + QString::number(ran)});
}

// The server holds the run's UPDATE on a row another session has locked: the window's timers
// run meanwhile, the status line says the database is awaited, and Esc cancels the UPDATE.
TEST_F(script_stop, esc_cancels_a_statement_waiting_for_a_lock_and_nothing_after_it_is_sent) {
    const auto db = test_support::make_pg_database();
    {
        raw_connection setup(db.connect_string());
        setup.exec("CREATE TABLE t (a int)");
        setup.exec("CREATE TABLE locked (id int, v text)");
        setup.exec("INSERT INTO locked VALUES (1, 'old')");
    }
    raw_connection locker(db.connect_string(), false);
    locker.exec("UPDATE locked SET v = 'theirs' WHERE id = 1");
    raw_connection watcher(db.connect_string());
    window->iv_ini.iv_ini_readonly = "NO";
    connect_as(kavot::dbms_other, db);
    page()->st_1->setText("before");
    esc_when([&] {
        return status() == waiting_status && watcher.rows(lock_waits_query) == QStringList{"1"};
    });
    scripted_boxes boxes;
    // Without the window alive the UPDATE would wait for the lock until lock_timeout.
    type_and_run(
        "SET lock_timeout = '60s';\r\nINSERT INTO t VALUES (1);\r\n"
        "UPDATE locked SET v = 'mine' WHERE id = 1;\r\nINSERT INTO t VALUES (2)");
    EXPECT_EQ(status_at_esc, waiting_status);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(log(),
              "SET...完了\r\nINSERT...完了 1件\r\nUPDATE...キャンセル\r\n"
              "(実行中止: 2件 実行済み)\r\n");
    EXPECT_EQ(status(), "before");
    EXPECT_TRUE(sqlca().is_connected());
    EXPECT_TRUE(sqlca().has_uncommitted_work());

    locker.rollback();
    type_and_run("COMMIT");
    raw_connection check(db.connect_string());
    EXPECT_EQ(check.rows("SELECT a FROM t"), QStringList{"1"});
    EXPECT_EQ(check.rows("SELECT v FROM locked"), QStringList{"old"});
}

// An SQLite file locked by another connection: a statement waits for the DSN's Timeout with the
// window alive. Esc stops the run there (the driver ends the wait at its timeout); without Esc
// the lock is reported once and the run goes on. The connection stays either way.
TEST_F(script_stop, a_statement_waiting_for_a_locked_sqlite_file_leaves_the_window_alive) {
    const char* const inserts = "INSERT INTO t VALUES (1);\r\nINSERT INTO t VALUES (2)";
    const char* const query = "SELECT a FROM t";
    const struct {
        const char* name;
        const char* script;
        bool esc;
        const char* log;
        std::size_t boxes;
    } cases[] = {
        {"INSERT, Esc", inserts, true, "INSERT...キャンセル\r\n(実行中止: 0件 実行済み)\r\n", 0},
        {"INSERT, no Esc", inserts, false, "INSERT...エラー\r\nINSERT...エラー\r\n", 2},
        // Describing the query reads the file too.
        {"SELECT, Esc", query, true, "SELECT実行中…\r\nキャンセル\r\n(実行中止: 0件 実行済み)\r\n",
         0},
        {"SELECT, no Esc", query, false, "SELECT実行中…\r\nSELECTエラー\r\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = test_support::make_sqlite_database();
        {
            raw_connection setup(db.connect_string());
            setup.exec("CREATE TABLE t (a INTEGER)");
        }
        db.dsn += "_short";
        test_support::add_dsn(db.dsn, {"Driver=SQLite3", "Database=" + db.name, "Timeout=1500"});
        raw_connection locker(db.connect_string());
        locker.exec("BEGIN EXCLUSIVE");
        window->iv_ini.iv_ini_readonly = "NO";
        connect_as(kavot::dbms_other, db);
        no_esc();
        QString status_seen;
        QTimer looker;
        QObject::connect(&looker, &QTimer::timeout, [&] {
            if (status() == waiting_status) {
                status_seen = status();
            }
        });
        looker.start(5);
        if (c.esc) {
            esc_when([this] { return status() == waiting_status; });
        }
        page()->mle_1->clear();
        scripted_boxes boxes({1, 1});
        type_and_run(c.script);
        looker.stop();
        EXPECT_EQ(status_seen, waiting_status);
        EXPECT_EQ(log(), c.log);
        ASSERT_EQ(boxes.shown().size(), c.boxes);
        for (const auto& box : boxes.shown()) {
            EXPECT_TRUE(box.text.contains("locked")) << box.text.toStdString();
        }
        EXPECT_TRUE(sqlca().is_connected());
        EXPECT_FALSE(window->windowTitle().endsWith(" - 未接続"));

        locker.exec("COMMIT");
        type_and_run("INSERT INTO t VALUES (3)");
        EXPECT_TRUE(log().endsWith("INSERT...完了 1件\r\n")) << log().toStdString();
        type_and_run("COMMIT");
        EXPECT_EQ(locker.rows("SELECT a FROM t"), QStringList{"3"});
        sqlca().disconnect();
    }
}

}  // namespace
