// Table editing in the real main window on SQLite and PostgreSQL: read again, insert, delete,
// roll back, and the commit window sending the grid's changes through the update hooks, read
// back over a second connection; the failing row, the retry without quotes, a row changed
// elsewhere, a failed COMMIT and a lost connection.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/constants.h"
#include "editing/grid_commit.h"
#include "editing/w_commit.h"
#include "platform/ui/ui.h"
#include "shell/m_menu.h"
#include "worksheet/run_fixture.h"

namespace {

using test_support::raw_connection;
using test_support::scripted_boxes;

class table_editing : public run_test {
  protected:
    void SetUp() override {
        run_test::SetUp();
        reload_with({"READONLY=NO"});
    }

    // EMP on SQLite as the sample database has it, shown with SELECT * FROM EMP.
    void sqlite_emp() {
        db = test_support::make_sqlite_database();
        {
            raw_connection setup(db.connect_string());
            setup.exec(
                "CREATE TABLE EMP (EMPNO INTEGER NOT NULL PRIMARY KEY, ENAME VARCHAR(10), "
                "HIREDATE DATE, SAL DECIMAL(7,2), COMM DECIMAL(7,2))");
            setup.exec("INSERT INTO EMP VALUES (7369, 'SMITH', '1980-12-17', 800, NULL)");
            setup.exec("INSERT INTO EMP VALUES (7499, 'ALLEN', '1981-02-20', 1600, 300)");
            setup.exec("INSERT INTO EMP VALUES (7521, 'WARD', '1981-02-22', 1250, 500)");
        }
        connect_as(kavot::dbms_other, db);
        type_and_run("SELECT * FROM EMP ORDER BY EMPNO");
        ASSERT_EQ(grid()->row_count(), 3);
    }

    // t(id, name NOT NULL, amount NUMERIC(38,10), at TIMESTAMP) on PostgreSQL, three rows.
    void pg_t() {
        db = test_support::make_pg_database();
        {
            raw_connection setup(db.connect_string());
            setup.exec(
                "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, "
                "amount NUMERIC(38,10), at TIMESTAMP)");
            setup.exec("INSERT INTO t VALUES (1, 'a', 1, '2024-01-01 00:00:00')");
            setup.exec("INSERT INTO t VALUES (2, 'b', 2, NULL)");
            setup.exec("INSERT INTO t VALUES (3, 'c', 3, NULL)");
        }
        connect_as(kavot::dbms_other, db);
        type_and_run("SELECT id, name, amount, at FROM t ORDER BY id");
        ASSERT_EQ(grid()->row_count(), 3);
    }

    // Types a value into a cell and leaves it, as the user does. An emptied number or date is
    // refused as typed and set to null by the worksheet instead.
    void edit(long row, int column, const QString& text) {
        grid()->set_row(row);
        grid()->set_column(column);
        grid()->set_text(text);
        const int accepted = grid()->accept_text();
        if (!text.isEmpty()) {
            ASSERT_EQ(accepted, 1) << text.toStdString();
        }
    }

    // F11, then in the commit window: the check box as given, then OK.
    void commit(bool send_grid = true) {
        bool opened = false;
        QTimer::singleShot(0, [&opened, send_grid] {
            auto* w = qobject_cast<w_commit*>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            opened = true;
            EXPECT_TRUE(w->cbx_1->isChecked());
            w->cbx_1->setChecked(send_grid);
            w->cb_ok->click();
        });
        trigger("m_commit");
        EXPECT_TRUE(opened);
    }

    void trigger(const char* item) { window->menu().item(QString::fromUtf8(item))->trigger(); }
    QStringList read_back(const QString& sql) {
        return raw_connection(db.connect_string()).rows(sql);
    }
    static QString counts(int updated, int inserted, int deleted) {
        return QString(" > ﾃﾞｰﾀｳｨﾝﾄﾞｳ\r\n > UPDATE %1\r\n > INSERT %2\r\n > DELETE %3\r\n")
            .arg(updated)
            .arg(inserted)
            .arg(deleted);
    }

    // Runs `act` once, on a timer pass, when the server shows a session of the test database
    // waiting for a lock; the answer tells whether it ran.
    const bool& when_a_lock_is_awaited(std::function<void()> act) {
        lock_watcher_ = std::make_unique<raw_connection>(db.connect_string());
        lock_ticker_.stop();
        lock_ticker_.disconnect();
        lock_acted_ = false;
        QObject::connect(&lock_ticker_, &QTimer::timeout, [this, act = std::move(act)] {
            if (!lock_acted_ && lock_watcher_->rows(lock_waits_query) == QStringList{"1"}) {
                lock_acted_ = true;
                lock_ticker_.stop();
                act();
            }
        });
        lock_ticker_.start(10);
        return lock_acted_;
    }

    test_support::test_database db;

  private:
    QTimer lock_ticker_;
    std::unique_ptr<raw_connection> lock_watcher_;
    bool lock_acted_ = false;
};

TEST_F(table_editing, an_edited_cell_committed_with_f11_and_ok_is_seen_by_a_new_connection) {
    sqlite_emp();
    edit(2, 2, "ALLEN'S");
    edit(2, 3, "1999/12/31");
    edit(2, 4, "1234.5");
    edit(1, 5, "");  // stays null
    edit(3, 2, "ﾜｰﾄﾞ 和田");
    page()->mle_1->clear();
    commit();
    EXPECT_EQ(log(), "COMMIT...完了\r\n" + counts(2, 0, 0));
    EXPECT_EQ(grid()->modified_count(), 0);
    EXPECT_EQ(read_back("SELECT EMPNO, ENAME, HIREDATE, SAL, COMM FROM EMP ORDER BY EMPNO"),
              QStringList({"7369|SMITH|1980-12-17|800|<null>", "7499|ALLEN'S|1999-12-31|1234.5|300",
                           "7521|ﾜｰﾄﾞ 和田|1981-02-22|1250|500"}));
}

// The sample database of the run folder, built by its own script: every column type of
// ALLTYPES given a value in the row of nulls, and the other way round.
TEST_F(table_editing, every_column_type_of_the_sample_database_is_committed_as_typed) {
    db = test_support::make_sqlite_database();
    const QString script =
        QFileInfo(QStringLiteral(__FILE__)).dir().filePath("../../data/make_sample_db.sh");
    QProcess make;
    make.start("bash", {script, db.name});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    connect_as(kavot::dbms_other, db);
    type_and_run("SELECT * FROM ALLTYPES ORDER BY ID");
    ASSERT_EQ(grid()->row_count(), 4);
    // Columns 2 to 9: INT_COL, DEC_COL, REAL_COL, TEXT_COL, VARCHAR_COL, CHAR_COL, DATE_COL,
    // DATETIME_COL.
    const QStringList typed = {"-12",       "0.25", "1.5e-7",     "it's ①",
                               "ＡＢＣ ｶﾅ", "q'q",  "2000/02/29", "2000/02/29 01:02:03"};
    for (int c = 2; c <= 9; ++c) {
        edit(3, c, typed[c - 2]);
    }
    for (int c = 2; c <= 9; ++c) {
        edit(1, c, "");
    }
    page()->mle_1->clear();
    commit();
    EXPECT_EQ(log(), "COMMIT...完了\r\n" + counts(2, 0, 0));
    EXPECT_EQ(read_back("SELECT INT_COL, DEC_COL, REAL_COL, TEXT_COL, VARCHAR_COL, CHAR_COL, "
                        "DATE_COL, DATETIME_COL FROM ALLTYPES WHERE ID IN (1, 3) ORDER BY ID")
                  .join("\n"),
              // Emptied texts are empty texts; every other type becomes null (DEC_COL is a
              // decimal by its declared type, though sqliteodbc reports a character type).
              "<null>|<null>|<null>||||<null>|<null>\n"
              "-12|0.25|1.5e-07|it's ①|ＡＢＣ ｶﾅ|q'q|2000-02-29|2000-02-29 01:02:03");
}

TEST_F(table_editing, insert_delete_and_a_changed_key_are_committed_and_counted) {
    pg_t();
    edit(1, 2, "山田 ｸﾗｲｱﾝﾄ①");
    edit(1, 3, "1234567890123456789012345678.0123456789");
    edit(1, 4, "2024/02/29 23:59:59.000123");
    edit(2, 1, "20");  // the key, updated in place
    edit(2, 3, "");    // an emptied decimal becomes null
    grid()->set_row(3);
    window->wf_act_table_insert();
    EXPECT_EQ(grid()->get_row(), 4);
    edit(4, 1, "4");
    edit(4, 2, "it's c:\\tmp");
    grid()->set_row(3);
    scripted_boxes boxes({1});
    window->wf_act_table_delete();  // the current row 3
    page()->mle_1->clear();
    commit();
    EXPECT_EQ(log(), "COMMIT...完了\r\n" + counts(2, 1, 1));
    EXPECT_EQ(read_back("SELECT id, name, amount, at FROM t ORDER BY id").join("\n"),
              QStringList({"1|山田 ｸﾗｲｱﾝﾄ①|1234567890123456789012345678.0123456789|"
                           "2024-02-29 23:59:59.000123",
                           "4|it's c:\\tmp|<null>|<null>", "20|b|<null>|<null>"})
                  .join("\n"));
}

TEST_F(table_editing, a_failing_row_leaves_the_first_counted_and_nothing_committed) {
    pg_t();
    edit(1, 2, "A");
    edit(2, 1, "3");  // the key of row 3: refused also without quotes
    edit(3, 2, "C");
    page()->mle_1->clear();
    scripted_boxes boxes({1});
    commit();
    ASSERT_EQ(boxes.shown().size(), 1u);  // the grid's own message, once
    EXPECT_TRUE(boxes.shown()[0].text.startsWith("SQLDBCode = "));
    EXPECT_EQ(log(), "COMMIT...エラー\r\n" + counts(1, 0, 0) + "(要ROLLBACK)\r\n");
    EXPECT_EQ(grid()->modified_count(), 3);
    EXPECT_EQ(read_back("SELECT id, name FROM t ORDER BY id").join(","), "1|a,2|b,3|c");
}

TEST_F(table_editing, a_value_refused_at_commit_keeps_the_focus_and_counts_nothing) {
    sqlite_emp();
    edit(1, 2, "FIRST");
    commit();
    grid()->set_row(2);
    grid()->set_column(1);
    grid()->set_text("not a number");  // still in the cell's editor
    page()->mle_1->clear();
    scripted_boxes boxes({1});
    commit();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "入力エラー");
    EXPECT_EQ(log(), "COMMIT...エラー\r\n" + counts(0, 0, 0) + "(要ROLLBACK)\r\n");
    EXPECT_EQ(read_back("SELECT ENAME FROM EMP ORDER BY EMPNO").join(","), "FIRST,ALLEN,WARD");
}

TEST_F(table_editing, a_statement_failing_on_its_quoted_table_name_succeeds_without_quotes) {
    // No primary key: the grid takes its first columns as the key and the table as written
    // after FROM, whose case the quotes keep.
    db = test_support::make_pg_database();
    {
        raw_connection setup(db.connect_string());
        setup.exec("CREATE TABLE nokey (a INTEGER, b VARCHAR(10))");
        setup.exec("INSERT INTO nokey VALUES (1, 'one')");
        setup.exec("INSERT INTO nokey VALUES (2, 'two')");
    }
    connect_as(kavot::dbms_other, db);
    type_and_run("SELECT a, b FROM NoKey ORDER BY a");
    ASSERT_EQ(grid()->row_count(), 2);
    ASSERT_EQ(grid()->update_table(), "NoKey");
    edit(2, 2, "TWO");
    page()->mle_1->clear();
    commit();
    EXPECT_EQ(log(), "COMMIT...完了\r\n" + counts(1, 0, 0));
    EXPECT_EQ(read_back("SELECT a, b FROM nokey ORDER BY a").join(","), "1|one,2|TWO");
}

TEST_F(table_editing, a_row_changed_by_another_connection_is_not_counted_as_updated) {
    pg_t();
    raw_connection("DSN=" + db.dsn + ";").exec("UPDATE t SET name = 'elsewhere' WHERE id = 2");
    // The grid's key still finds row 2; one whose key changed elsewhere does not.
    raw_connection("DSN=" + db.dsn + ";").exec("UPDATE t SET id = 30 WHERE id = 3");
    edit(2, 2, "B");
    edit(3, 2, "C");
    page()->mle_1->clear();
    scripted_boxes boxes({1});
    commit();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].text.contains("更新する行がデータベースにありません"));
    EXPECT_EQ(log(), "COMMIT...エラー\r\n" + counts(1, 0, 0) + "(要ROLLBACK)\r\n");
    EXPECT_EQ(read_back("SELECT id, name FROM t ORDER BY id").join(","), "1|a,2|elsewhere,30|c");
}

TEST_F(table_editing, two_equal_rows_without_a_key_are_not_both_changed_by_one_edit) {
    db = test_support::make_sqlite_database();
    {
        raw_connection setup(db.connect_string());
        setup.exec("CREATE TABLE twice (a INTEGER, b VARCHAR(10))");
        setup.exec("INSERT INTO twice VALUES (1, 'same')");
        setup.exec("INSERT INTO twice VALUES (1, 'same')");
    }
    connect_as(kavot::dbms_other, db);
    type_and_run("SELECT a, b FROM twice");
    edit(1, 2, "changed");
    page()->mle_1->clear();
    scripted_boxes boxes({1, 1});
    commit();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].text.contains("2 行が更新の対象になりました"));
    EXPECT_EQ(log(), "COMMIT...エラー\r\n" + counts(0, 0, 0) + "(要ROLLBACK)\r\n");
    commit(false);  // a COMMIT now writes nothing of the refused statement
    EXPECT_EQ(read_back("SELECT a, b FROM twice").join(","), "1|same,1|same");
}

TEST_F(table_editing, a_failure_other_than_a_missing_name_is_not_retried_on_another_table) {
    // Without its quotes "Emp" reads as emp, and "emp copy" as emp with the alias copy.
    db = test_support::make_pg_database();
    {
        raw_connection setup(db.connect_string());
        setup.exec("CREATE TABLE emp (id INTEGER PRIMARY KEY, sal INTEGER)");
        setup.exec("INSERT INTO emp VALUES (1, 1)");
        for (const char* table : {"\"Emp\"", "\"emp copy\""}) {
            setup.exec(QString("CREATE TABLE %1 (id INTEGER PRIMARY KEY, sal INTEGER "
                               "CHECK (sal < 100))")
                           .arg(table));
            setup.exec(QString("INSERT INTO %1 VALUES (1, 1)").arg(table));
        }
    }
    connect_as(kavot::dbms_other, db);
    for (const char* table : {"\"Emp\"", "\"emp copy\""}) {
        SCOPED_TRACE(table);
        {
            // The change of the first round is dropped.
            scripted_boxes discard(std::deque<int>(grid()->modified_count() > 0 ? 1 : 0, 1));
            type_and_run(QString("SELECT id, sal FROM %1").arg(table));
        }
        ASSERT_EQ(grid()->row_count(), 1);
        edit(1, 2, "500");
        page()->mle_1->clear();
        scripted_boxes boxes({1, 1});
        commit();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_TRUE(boxes.shown()[0].text.contains("23514")) << boxes.shown()[0].text.toStdString();
        EXPECT_EQ(log(), "COMMIT...エラー\r\n" + counts(0, 0, 0) + "(要ROLLBACK)\r\n");
        scripted_boxes yes({1});
        trigger("m_rollback");
    }
    EXPECT_EQ(read_back("SELECT sal FROM emp"), QStringList{"1"});
}

TEST_F(table_editing, a_failing_row_is_sent_once) {
    // A trigger counts every attempt in a sequence, which no rollback takes back.
    db = test_support::make_pg_database();
    {
        raw_connection setup(db.connect_string());
        setup.exec("CREATE SEQUENCE attempts");
        setup.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v VARCHAR(10))");
        setup.exec("INSERT INTO t VALUES (1, 'a')");
        setup.exec(
            "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
            "$$BEGIN PERFORM nextval('attempts'); RAISE EXCEPTION 'refused'; END$$");
        setup.exec("CREATE TRIGGER r BEFORE UPDATE ON t FOR EACH ROW EXECUTE FUNCTION refuse()");
    }
    connect_as(kavot::dbms_other, db);
    type_and_run("SELECT id, v FROM t");
    edit(1, 2, "b");
    page()->mle_1->clear();
    scripted_boxes boxes({1, 1});
    commit();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].text.contains("refused")) << boxes.shown()[0].text.toStdString();
    EXPECT_EQ(log(), "COMMIT...エラー\r\n" + counts(0, 0, 0) + "(要ROLLBACK)\r\n");
    EXPECT_EQ(read_back("SELECT last_value FROM attempts"), QStringList{"1"});
}

TEST_F(table_editing, a_key_is_matched_by_its_exact_name_where_the_database_keeps_case) {
    // The key is id; "ID" is another column whose value two rows share.
    db = test_support::make_pg_database();
    {
        raw_connection setup(db.connect_string());
        setup.exec(R"(CREATE TABLE k ("ID" INTEGER, id INTEGER PRIMARY KEY, v VARCHAR(10)))");
        setup.exec("INSERT INTO k VALUES (1, 1, 'x')");
        setup.exec("INSERT INTO k VALUES (1, 2, 'y')");
    }
    connect_as(kavot::dbms_other, db);
    type_and_run(R"(SELECT "ID", v FROM k ORDER BY id)");
    ASSERT_EQ(grid()->row_count(), 2);
    edit(1, 2, "changed");
    page()->mle_1->clear();
    scripted_boxes boxes;  // any box fails the test
    commit();
    EXPECT_EQ(log(), "COMMIT...完了\r\n" + counts(1, 0, 0));
    EXPECT_EQ(read_back("SELECT id, v FROM k ORDER BY id").join(","), "1|changed,2|y");
}

TEST_F(table_editing, a_commit_waiting_for_a_locked_row_shows_its_progress_and_esc_stops_it) {
    pg_t();
    raw_connection locker(db.connect_string(), false);
    locker.exec("UPDATE t SET name = 'locked' WHERE id = 2");  // holds row 2 until it ends
    edit(1, 2, "A");
    edit(2, 2, "B");
    edit(3, 2, "C");
    page()->mle_1->clear();
    // While the commit waits, the window's timers run: once the status line shows the first
    // row sent and the server shows the session waiting for the lock, Esc.
    raw_connection watcher(db.connect_string());
    QString status_seen;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!status_seen.isEmpty()) {
            return;
        }
        const QStringList waiting = watcher.rows(lock_waits_query);
        if (waiting == QStringList{"1"} && page()->st_1->text() == "1") {
            status_seen = page()->st_1->text();
            QTest::keyClick(window.get(), Qt::Key_Escape);
        }
    });
    ticker.start(20);
    const QString status_before = page()->st_1->text();
    scripted_boxes boxes;  // a stop by the user shows no message
    commit();
    ticker.stop();
    EXPECT_EQ(status_seen, "1");
    EXPECT_EQ(page()->st_1->text(), status_before);
    EXPECT_EQ(log(), "COMMIT...キャンセル\r\n" + counts(1, 0, 0) + "(要ROLLBACK)\r\n");
    EXPECT_EQ(grid()->modified_count(), 3);
    locker.rollback();
    EXPECT_EQ(read_back("SELECT id, name FROM t ORDER BY id").join(","), "1|a,2|b,3|c");
    scripted_boxes yes({1});
    trigger("m_rollback");
}

// The COMMIT of F11 on SQLite waits while another connection reads the file: the window's
// timers run meanwhile and the status line says the database is awaited; the reader's end lets
// the COMMIT through.
TEST_F(table_editing, a_commit_waiting_for_a_reader_of_the_sqlite_file_leaves_the_window_alive) {
    sqlite_emp();
    edit(1, 2, "JONES");
    raw_connection reader(db.connect_string());
    reader.exec("BEGIN");
    ASSERT_EQ(reader.rows("SELECT count(*) FROM EMP"), QStringList{"3"});  // holds its read
    const QString waiting = QStringLiteral("データベースの応答を待っています");
    bool reader_ended = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!reader_ended && page()->st_1->text() == waiting) {
            reader_ended = true;
            reader.exec("COMMIT");
        }
    });
    ticker.start(5);
    page()->st_1->setText("before");
    page()->mle_1->clear();
    commit();
    ticker.stop();
    EXPECT_TRUE(reader_ended);
    EXPECT_EQ(log(), "COMMIT...完了\r\n" + counts(1, 0, 0));
    EXPECT_EQ(page()->st_1->text(), "before");
    EXPECT_EQ(grid()->modified_count(), 0);
    EXPECT_EQ(read_back("SELECT ENAME FROM EMP ORDER BY EMPNO").join(","), "JONES,ALLEN,WARD");
}

// A new row's key is held by another session's uncommitted INSERT: the grid's INSERT waits
// for it. Whichever way that session ends, the counts are what the database reported.
TEST_F(table_editing, a_row_waiting_for_another_sessions_key_is_counted_as_the_database_says) {
    const struct {
        const char* other_ends;
        const char* log_end;
        const char* rows;
        std::size_t boxes;
    } cases[] = {
        {"ROLLBACK", "COMMIT...完了\r\n", "1|A,2|b,3|C,4|mine", 0},
        {"COMMIT", "COMMIT...エラー\r\n", "1|a,2|b,3|c,4|theirs", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.other_ends);
        pg_t();
        edit(1, 2, "A");
        edit(3, 2, "C");
        grid()->set_row(3);
        window->wf_act_table_insert();
        edit(4, 1, "4");
        edit(4, 2, "mine");
        raw_connection other(db.connect_string(), false);
        other.exec("INSERT INTO t (id, name) VALUES (4, 'theirs')");
        const bool& ended = when_a_lock_is_awaited([&] { other.exec(c.other_ends); });
        page()->mle_1->clear();
        scripted_boxes boxes({1});
        commit();
        EXPECT_TRUE(ended);
        EXPECT_EQ(boxes.shown().size(), c.boxes);
        const bool inserted = c.boxes == 0;
        EXPECT_EQ(log(), c.log_end + counts(2, inserted ? 1 : 0, 0) +
                             (inserted ? "" : "(要ROLLBACK)\r\n"));
        if (!inserted) {
            scripted_boxes yes({1});
            trigger("m_rollback");
            grid()->reset_update();
        }
        EXPECT_EQ(read_back("SELECT id, name FROM t ORDER BY id").join(","), c.rows);
        sqlca().disconnect();
    }
}

// The window is closed while the commit waits: the close is not taken then (the statements
// are on their way), and the window, its connection and the grid's changes stay.
TEST_F(table_editing, closing_the_window_while_a_commit_waits_leaves_it_open) {
    pg_t();
    raw_connection locker(db.connect_string(), false);
    locker.exec("UPDATE t SET name = 'locked' WHERE id = 1");
    edit(1, 2, "A");
    const bool& closed = when_a_lock_is_awaited([this] {
        window->close();
        QTest::keyClick(window.get(), Qt::Key_Escape);
    });
    page()->mle_1->clear();
    scripted_boxes boxes;
    commit();
    ASSERT_TRUE(closed);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(sqlca().is_connected());
    EXPECT_EQ(log(), "COMMIT...キャンセル\r\n" + counts(0, 0, 0) + "(要ROLLBACK)\r\n");
    EXPECT_EQ(grid()->modified_count(), 1);
    locker.rollback();
    scripted_boxes yes({1});
    trigger("m_rollback");
}

TEST_F(table_editing, a_failed_commit_says_so_and_the_grid_keeps_its_changes) {
    db = test_support::make_pg_database();
    {
        raw_connection setup(db.connect_string());
        setup.exec(
            "CREATE TABLE c (id INTEGER PRIMARY KEY, parent INTEGER REFERENCES c (id) "
            "DEFERRABLE INITIALLY DEFERRED)");
        setup.exec("INSERT INTO c VALUES (1, NULL)");
    }
    connect_as(kavot::dbms_other, db);
    type_and_run("SELECT id, parent FROM c");
    edit(1, 2, "99");  // no such parent: refused only at COMMIT
    page()->mle_1->clear();
    commit();
    const QStringList lines = log().split("\r\n");
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "COMMIT...エラー");
    EXPECT_TRUE(lines[1].contains("foreign key") || lines[1].contains("外部キー"))
        << lines[1].toStdString();
    EXPECT_EQ(grid()->modified_count(), 1);
    EXPECT_EQ(read_back("SELECT id, parent FROM c").join(","), "1|<null>");
}

TEST_F(table_editing, a_lost_connection_fails_the_update_and_keeps_the_changes) {
    pg_t();
    edit(1, 2, "A");
    raw_connection("DSN=" + db.dsn + ";")
        .rows(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
            "current_database() AND pid <> pg_backend_pid()");
    page()->mle_1->clear();
    scripted_boxes boxes({1});
    commit();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_FALSE(boxes.shown()[0].text.isEmpty());
    EXPECT_EQ(log(), "COMMIT...エラー\r\n" + counts(0, 0, 0) + "(要ROLLBACK)\r\n");
    EXPECT_EQ(grid()->modified_count(), 1);
    EXPECT_EQ(read_back("SELECT name FROM t WHERE id = 1"), QStringList{"a"});
}

TEST_F(table_editing, a_join_grid_fails_cleanly_and_commits_nothing) {
    sqlite_emp();
    type_and_run(
        "SELECT E.EMPNO, E.ENAME, F.ENAME AS OTHER FROM EMP E, EMP F "
        "WHERE E.EMPNO = F.EMPNO ORDER BY E.EMPNO");
    ASSERT_EQ(grid()->row_count(), 3);
    edit(1, 3, "X");
    page()->mle_1->clear();
    scripted_boxes boxes({1});
    commit();
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(log().startsWith("COMMIT...エラー\r\n")) << log().toStdString();
    EXPECT_TRUE(log().endsWith("(要ROLLBACK)\r\n"));
    EXPECT_EQ(read_back("SELECT ENAME FROM EMP ORDER BY EMPNO").join(","), "SMITH,ALLEN,WARD");
}

TEST_F(table_editing, commit_without_the_grid_commits_the_session_and_keeps_the_grid_changes) {
    sqlite_emp();
    sqlca().execute_immediate("INSERT INTO EMP (EMPNO, ENAME) VALUES (1, 'RUN')");
    edit(1, 2, "NOT SENT");
    page()->mle_1->clear();
    commit(false);
    EXPECT_EQ(log(), "COMMIT...完了\r\n");
    EXPECT_EQ(read_back("SELECT ENAME FROM EMP ORDER BY EMPNO").join(","), "RUN,SMITH,ALLEN,WARD");
    // Reading again asks before the unsent change is dropped.
    scripted_boxes boxes({2});
    trigger("m_retrieve");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "確認");
    EXPECT_EQ(grid()->get_item_text(1, 2), "NOT SENT");
}

TEST_F(table_editing, rollback_asks_and_keeps_the_grid_as_it_is) {
    sqlite_emp();
    sqlca().execute_immediate("DELETE FROM EMP WHERE EMPNO = 7369");
    edit(1, 2, "KEPT");
    page()->mle_1->clear();
    {
        scripted_boxes boxes({2});
        trigger("m_rollback");
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, "ROLLBACK");
        EXPECT_EQ(boxes.shown()[0].text, "ROLLBACKします。\r\nよろしいですか？");
        EXPECT_EQ(boxes.shown()[0].icon, ui::icon::question);
        EXPECT_EQ(log(), "");
    }
    scripted_boxes boxes({1});
    trigger("m_rollback");
    EXPECT_EQ(log(), "ROLLBACK...完了\r\n");
    EXPECT_EQ(grid()->get_item_text(1, 2), "KEPT");
    EXPECT_EQ(grid()->modified_count(), 1);
    sqlca().commit();
    EXPECT_EQ(read_back("SELECT COUNT(*) FROM EMP"), QStringList{"3"});
}

TEST_F(table_editing, without_a_connection_rollback_and_commit_do_nothing) {
    scripted_boxes boxes;  // any box fails the test
    trigger("m_rollback");
    trigger("m_commit");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(log(), "");
}

TEST_F(table_editing, read_again_and_rollback_refuse_during_a_retrieve) {
    start_long_retrieve();
    scripted_boxes boxes({1, 1});
    trigger("m_retrieve");
    trigger("m_rollback");
    stop_retrieve();
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].text, "データベースから読込中です");
}

TEST_F(table_editing, read_again_replaces_the_rows_and_logs_their_number) {
    for (const char* async : {"YES", "NO"}) {
        SCOPED_TRACE(async);
        sqlite_emp();
        window->iv_ini.iv_ini_async = async;
        sqlca().commit();  // SQLite: the read lock of the retrieve ends
        raw_connection(db.connect_string()).exec("INSERT INTO EMP (EMPNO) VALUES (9999)");
        trigger("m_retrieve");
        wait_for_retrieve();
        EXPECT_EQ(grid()->row_count(), 4);
        EXPECT_EQ(log(), "4件 表示されました\r\n");
        EXPECT_FALSE(window->is_in_retrieve());
        sqlca().disconnect();
    }
}

TEST_F(table_editing, insert_puts_an_empty_row_after_the_current_one) {
    sqlite_emp();
    const struct {
        long current;
        long at;
    } cases[] = {{1, 2}, {4, 5}};  // after the last row: appended
    for (const auto& c : cases) {
        page()->mle_1->clear();
        grid()->set_row(c.current);
        trigger("m_insert");
        EXPECT_EQ(grid()->get_row(), c.at);
        EXPECT_TRUE(grid()->is_item_null(c.at, 1));
        EXPECT_EQ(log(), "INSERT しました\r\n");
    }
    type_and_run("SELECT * FROM EMP WHERE EMPNO < 0");
    ASSERT_EQ(grid()->row_count(), 0);
    trigger("m_insert");
    EXPECT_EQ(grid()->row_count(), 1);
    EXPECT_EQ(grid()->get_row(), 1);
}

TEST_F(table_editing, delete_asks_about_the_selected_rows_and_removes_exactly_those) {
    db = test_support::make_sqlite_database();
    {
        raw_connection setup(db.connect_string());
        setup.exec("CREATE TABLE r (n INTEGER PRIMARY KEY)");
        for (int n = 1; n <= 8; ++n) {
            setup.exec(QString("INSERT INTO r VALUES (%1)").arg(n));
        }
    }
    connect_as(kavot::dbms_other, db);
    type_and_run("SELECT n FROM r ORDER BY n");
    for (long r : {2, 5, 7}) {
        grid()->select_row(r, true);
    }
    {
        scripted_boxes boxes({2});
        trigger("m_delete");
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, "DELETE");
        EXPECT_EQ(boxes.shown()[0].text, "3件 削除します。\r\nよろしいですか？");
        EXPECT_EQ(grid()->row_count(), 8);
        EXPECT_TRUE(grid()->is_selected(5));
    }
    page()->mle_1->clear();
    scripted_boxes boxes({1});
    trigger("m_delete");
    EXPECT_EQ(rows_of(grid()).join(","), "1,3,4,6,8");
    EXPECT_EQ(log(), "3件 DELETE しました\r\n");
    EXPECT_EQ(grid()->deleted_count(), 3);
    page()->mle_1->clear();
    commit();
    EXPECT_EQ(log(), "COMMIT...完了\r\n" + counts(0, 0, 3));
    EXPECT_EQ(read_back("SELECT n FROM r ORDER BY n").join(","), "1,3,4,6,8");
}

TEST_F(table_editing, delete_without_a_selection_highlights_the_current_row_while_asking) {
    sqlite_emp();
    grid()->set_row(2);
    for (int answer : {2, 1}) {
        bool highlighted = false;
        auto previous = ui::set_message_box_handler([&](const ui::message_box_request& r) {
            highlighted =
                grid()->is_selected(2) && r.text == "1件 削除します。\r\nよろしいですか？";
            return answer;
        });
        page()->mle_1->clear();
        trigger("m_delete");
        ui::set_message_box_handler(previous);
        EXPECT_TRUE(highlighted);
        EXPECT_EQ(grid()->get_selected_row(0), 0);  // no highlight afterwards
        EXPECT_EQ(grid()->row_count(), answer == 1 ? 2 : 3);
        EXPECT_EQ(log(), answer == 1 ? "1件 DELETE しました\r\n" : "");
    }
    EXPECT_EQ(status(), " 2/2");
}

TEST_F(table_editing, the_commit_window_as_drawn) {
    for (int opening = 0; opening < 2; ++opening) {
        w_commit w(window.get(), nullptr);
        w.show();
        EXPECT_EQ(w.windowTitle(), "COMMIT");
        EXPECT_EQ(w.size(), QSize(836 / 4, 423 / 4));
        EXPECT_EQ(w.st_1->text(), "COMMITします!");
        EXPECT_EQ(w.st_1->font().pointSize(), 11);
        EXPECT_EQ(w.cb_ok->text(), "OK");
        EXPECT_TRUE(w.cb_ok->isDefault());
        EXPECT_EQ(w.cb_ok->geometry(), QRect(156 / 4, 114 / 4, 244 / 4, 82 / 4));
        EXPECT_EQ(w.cb_cancel->text(), "ｷｬﾝｾﾙ");
        EXPECT_EQ(w.cb_cancel->font().pointSize(), 10);
        EXPECT_EQ(w.cbx_1->text(), "ﾃﾞｰﾀｳｨﾝﾄﾞｳをCOMMITする");
        EXPECT_EQ(w.cbx_1->font().pointSize(), 9);
        EXPECT_EQ(w.cbx_1->font().family(), QFont("ＭＳ ゴシック").family());
        EXPECT_EQ(w.gb_1->title(), "");
        EXPECT_TRUE(w.cbx_1->isChecked());  // at every opening
        EXPECT_EQ(w.cb_cancel->accessibleName(), "ｷｬﾝｾﾙ");
        EXPECT_EQ(w.cb_ok->nextInFocusChain(), w.cb_cancel);
        EXPECT_EQ(w.cb_cancel->nextInFocusChain(), w.cbx_1);
        w.cbx_1->setChecked(false);
        QTest::keyClick(&w, Qt::Key_Escape);  // not bound to ｷｬﾝｾﾙ
        EXPECT_TRUE(w.isVisible());
        w.cb_cancel->click();
        EXPECT_FALSE(w.isVisible());
    }
}

TEST_F(table_editing, enter_in_the_commit_window_is_ok_and_cancel_sends_nothing) {
    sqlite_emp();
    edit(1, 2, "X");
    QTimer::singleShot(0, [] {
        auto* w = qobject_cast<w_commit*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        w->cb_cancel->click();
    });
    page()->mle_1->clear();
    trigger("m_commit");
    EXPECT_EQ(log(), "");
    EXPECT_EQ(grid()->modified_count(), 1);
    QTimer::singleShot(0,
                       [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
    trigger("m_commit");
    EXPECT_EQ(log(), "COMMIT...完了\r\n" + counts(1, 0, 0));
}

TEST_F(table_editing, the_keys_work_while_a_cell_is_being_edited) {
    sqlite_emp();
    grid()->set_row(1);
    grid()->set_column(2);
    grid()->set_focus();
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(qobject_cast<QLineEdit*>(editor), nullptr);
    QTest::keyClick(editor, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(grid()->row_count(), 4);
    scripted_boxes boxes({1});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(grid()->row_count(), 3);
    EXPECT_EQ(boxes.shown().size(), 1u);
    // Ctrl+F5 reads again (it does not run the editor's SQL as F5 does).
    page()->uf_set_sql("SELECT EMPNO FROM EMP");
    grid()->set_focus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5, Qt::ControlModifier);
    wait_for_retrieve();
    EXPECT_EQ(grid()->column_count(), 5);
    EXPECT_EQ(log(), "3件 表示されました\r\n");
}

// Tables whose cells the update cannot write as shown: generated columns, a join, columns of
// no known table. Each on SQLite and PostgreSQL.
class table_sources : public table_editing, public ::testing::WithParamInterface<path_case> {
  protected:
    bool pg() const { return GetParam().postgres; }
    // A fresh database of the parameter's kind, set up by `statements`, connected.
    void database(const QStringList& statements) {
        db = pg() ? test_support::make_pg_database() : test_support::make_sqlite_database();
        {
            raw_connection setup(db.connect_string());
            for (const QString& sql : statements) {
                setup.exec(sql);
            }
        }
        connect_as(kavot::dbms_other, db, GetParam().native);
    }
    // Moves to a cell as the user does: the grid opens its editor when the cell takes one.
    bool editor_opens(long row, int column) {
        grid()->set_row(row);
        grid()->set_column(column);
        return grid()->cell_editor() != nullptr;
    }
};

TEST_P(table_sources, generated_columns_are_computed_by_the_table_and_cannot_be_edited) {
    database(
        {"CREATE TABLE g (id INTEGER PRIMARY KEY, a INTEGER, "
         "twice INTEGER GENERATED ALWAYS AS (a * 2) STORED, " +
             QString(pg() ? "no INTEGER GENERATED ALWAYS AS IDENTITY)"
                          : "no INTEGER AS (a + 100))"),
         "INSERT INTO g (id, a) VALUES (1, 10)"});
    type_and_run("SELECT id, a, twice, no FROM g ORDER BY id");
    ASSERT_EQ(grid()->row_count(), 1);
    const QString first_no = pg() ? "1" : "110";
    EXPECT_EQ(grid()->get_item_text(1, 4), first_no);
    for (const int column : {3, 4}) {
        EXPECT_FALSE(editor_opens(1, column)) << column;
        EXPECT_EQ(status(), " 1/1 生成列のため編集できません") << column;
    }
    // Neither a typed digit nor a column paste reaches a generated cell.
    grid()->set_focus();
    QTest::keyClicks(QApplication::focusWidget(), "5");
    ui::set_clipboard_text("7\r\n");
    trigger("m_cur_col_paste");
    EXPECT_EQ(grid()->get_item_text(1, 4), first_no);
    EXPECT_EQ(grid()->modified_count(), 0);
    EXPECT_EQ(status(), " 1/1 生成列のため編集できません");
    EXPECT_TRUE(editor_opens(1, 2));
    EXPECT_EQ(status(), " 1/1");
    edit(1, 2, "20");
    // A copy brings every column's value, the generated ones too.
    ASSERT_EQ(grid()->import_string("2\t30\t999\t999\r\n"), 1);
    page()->mle_1->clear();
    commit();
    EXPECT_EQ(log(), "COMMIT...完了\r\n" + counts(1, 1, 0));
    EXPECT_EQ(read_back("SELECT id, a, twice, no FROM g ORDER BY id"),
              pg() ? QStringList({"1|20|40|1", "2|30|60|2"})
                   : QStringList({"1|20|40|120", "2|30|60|130"}));
}

TEST_P(table_sources, a_join_updates_the_table_after_from_by_its_own_columns_alone) {
    database({"CREATE TABLE album (albumid INTEGER PRIMARY KEY, title VARCHAR(20))",
              "CREATE TABLE track (trackid INTEGER PRIMARY KEY, name VARCHAR(20), "
              "albumid INTEGER)",
              "INSERT INTO album VALUES (1, 'Balls')", "INSERT INTO track VALUES (1, 'Fast', 1)",
              "INSERT INTO track VALUES (2, 'Slow', 1)"});
    type_and_run(
        "SELECT t.trackid, t.name, a.title, t.trackid * 2 AS twice FROM track t "
        "JOIN album a ON a.albumid = t.albumid ORDER BY t.trackid");
    ASSERT_EQ(grid()->row_count(), 2);
    EXPECT_FALSE(editor_opens(2, 3));
    EXPECT_EQ(status(), " 2/2 別のテーブル album の列のため編集できません");
    EXPECT_FALSE(editor_opens(2, 4));
    EXPECT_EQ(status(), " 2/2 式の列のため編集できません");
    edit(2, 2, "Slower");
    edit(1, 1, "10");  // the key, updated in place
    page()->mle_1->clear();
    commit();
    EXPECT_EQ(log(), "COMMIT...完了\r\n" + counts(2, 0, 0));
    EXPECT_EQ(read_back("SELECT trackid, name FROM track ORDER BY trackid"),
              QStringList({"2|Slower", "10|Fast"}));
    EXPECT_EQ(read_back("SELECT title FROM album"), QStringList{"Balls"});
}

// Tables "T" and t in one join, and no key: only t's own columns find the row of t, so the
// edit cannot land in another row of t by the value of "T".id.
TEST_F(table_editing, a_join_of_tables_named_apart_by_case_takes_only_the_table_named_in_from) {
    db = test_support::make_pg_database();
    {
        raw_connection setup(db.connect_string());
        setup.exec("CREATE TABLE t (id INTEGER, v VARCHAR(10))");
        setup.exec("CREATE TABLE \"T\" (id INTEGER)");
        setup.exec("INSERT INTO t VALUES (1, 'a'), (2, 'a')");
        setup.exec("INSERT INTO \"T\" VALUES (2)");
    }
    connect_as(kavot::dbms_other, db);
    type_and_run("SELECT \"T\".id, t.v FROM t, \"T\" WHERE t.id = 1");
    ASSERT_EQ(grid()->row_count(), 1);
    EXPECT_FALSE(grid()->column_key(1));
    EXPECT_FALSE(grid()->column_update(1));
    scripted_boxes boxes({1, 1, 1, 1});
    edit(1, 2, "z");
    commit();
    // The row cannot be told from t's other row by t's own columns: refused, nothing changed.
    EXPECT_EQ(read_back("SELECT id, v FROM t ORDER BY id"), QStringList({"1|a", "2|a"}));
}

TEST_P(table_sources, columns_of_no_known_table_are_said_so_at_the_first_edit) {
    database({"CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))",
              "INSERT INTO t VALUES (1, 'a')", "CREATE VIEW v AS SELECT id, name FROM t"});
    struct item {
        const char* sql;
        bool told;     // the first edit is told that no column's table is known
        bool commits;  // an edited name reaches t
    };
    // Expressions have no table. PostgreSQL's driver names the view, not the table under it;
    // SQLite's names t, whose key is shown: the grid updates t itself.
    const std::vector<item> items{{"SELECT id, name FROM v", pg(), true},
                                  {"SELECT id + 0 AS n, upper(name) AS u FROM t", true, false}};
    for (const item& it : items) {
        SCOPED_TRACE(it.sql);
        type_and_run(it.sql);
        ASSERT_EQ(grid()->row_count(), 1);
        const QString table = QString(it.sql).section(' ', -1);
        const QString shown = "1件 表示されました\r\n";
        const QString note = it.told ? "(列の元のテーブルが分かりません：" + table +
                                           " を先頭の列をキーにして更新します)\r\n"
                                     : QString();
        EXPECT_EQ(log(), shown);
        EXPECT_TRUE(editor_opens(1, 2));
        EXPECT_EQ(log(), shown + note);
        EXPECT_TRUE(editor_opens(1, 1));
        EXPECT_EQ(log(), shown + note) << "said once";
        if (it.commits) {
            edit(1, 2, "B");
            page()->mle_1->clear();
            commit();
            EXPECT_EQ(log(), "COMMIT...完了\r\n" + counts(1, 0, 0));
            EXPECT_EQ(read_back("SELECT id, name FROM t"), QStringList{"1|B"});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(paths, table_sources, every_path(), path_name);

}  // namespace
