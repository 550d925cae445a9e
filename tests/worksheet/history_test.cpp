// HISTORY: the statements the worksheets run are kept with their connection, outcome and rows
// (never the password), listed newest first in the history window, filtered as the user types,
// and put back into the worksheet with Enter or a double-click. Off, nothing is kept.
#include <QAction>
#include <QLineEdit>
#include <QTableView>

#include "shell/m_menu.h"
#include "shell/w_history.h"
#include "worksheet/run_fixture.h"
#include "worksheet/statement_history.h"

namespace {

using test_support::scripted_boxes;

class history_run : public run_test {
  protected:
    void SetUp() override {
        saved_state_home_ = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", state_.path().toLocal8Bit());
        run_test::SetUp();
    }
    void TearDown() override {
        run_test::TearDown();
        qputenv("XDG_STATE_HOME", saved_state_home_);
    }

    // Connects as a user connects, with a password typed into the connection window.
    void connect_with_password(const test_support::test_database& db) {
        window->wf_open_win("connect");
        window->connect_window()->findChild<QLineEdit*>("sle_pass")->setText(password);
        connect_as(kavot::dbms_other, db);
    }

    std::vector<history_entry> kept() {
        window->history()->flush();
        return window->history()->newest();
    }

    static constexpr const char* password = "kakushi-pw-42";
    QTemporaryDir state_;

  private:
    QByteArray saved_state_home_;
};

class history_on : public history_run, public ::testing::WithParamInterface<database_case> {};

TEST_P(history_on, a_password_a_statement_sets_is_kept_hidden) {
    reload_with({"READONLY=NO", "HISTORY=YES"});
    const test_support::test_database db = GetParam().make();
    connect_with_password(db);
    scripted_boxes boxes({1});
    // Fails on both databases (no such role; no such statement), and is kept all the same.
    type_and_run("ALTER ROLE kavot_no_such_role PASSWORD 'hunter2-secret';");
    const std::vector<history_entry> entries = kept();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].sql, "ALTER ROLE kavot_no_such_role PASSWORD '********'");
    EXPECT_EQ(entries[0].outcome, "エラー");
    QFile file(statement_history_path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("hunter2-secret"));
}

TEST_P(history_on, keeps_each_statement_and_the_window_puts_one_back) {
    reload_with({"READONLY=NO", "HISTORY=YES"});
    const test_support::test_database db = GetParam().make();
    connect_with_password(db);
    scripted_boxes boxes({1});
    type_and_run(
        "CREATE TABLE h (a INTEGER);\r\nINSERT INTO h VALUES (1);\r\nINSERT INTO h VALUES (2);\r\n"
        "UPDATE h SET a = a + 1;\r\nINSERT INTO nowhere VALUES (1);\r\nSELECT a\r\nFROM h;");

    const std::vector<history_entry> entries = kept();
    ASSERT_EQ(entries.size(), 6u);
    const QStringList expected_sql = {"SELECT a\r\nFROM h",       "INSERT INTO nowhere VALUES (1)",
                                      "UPDATE h SET a = a + 1",   "INSERT INTO h VALUES (2)",
                                      "INSERT INTO h VALUES (1)", "CREATE TABLE h (a INTEGER)"};
    const QStringList expected_outcome = {"完了", "エラー", "完了", "完了", "完了", "完了"};
    const long expected_rows[] = {2, -1, 2, 1, 1, -1};
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].sql, expected_sql[int(i)]);
        EXPECT_EQ(entries[i].outcome, expected_outcome[int(i)]);
        EXPECT_EQ(entries[i].rows, expected_rows[i]);
        EXPECT_EQ(entries[i].data_source, db.dsn);
        EXPECT_EQ(entries[i].user, "postgres");
        EXPECT_GE(entries[i].duration_ms, 0);
    }
    EXPECT_TRUE(entries[1].error_text.contains("nowhere", Qt::CaseInsensitive))
        << entries[1].error_text.toStdString();

    // The password is nowhere in the file.
    QFile file(statement_history_path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(password));

    // The window lists them newest first; the filter keeps the entries with every word.
    window->menu().item("m_history")->trigger();
    w_history* w = window->history_window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->lv_history->model()->rowCount(), 6);
    QTest::keyClicks(w->sle_filter, "insert");
    EXPECT_EQ(w->lv_history->model()->rowCount(), 3);
    w->sle_filter->setText("insert 完了");
    EXPECT_EQ(w->lv_history->model()->rowCount(), 2);
    w->sle_filter->setText("エラー");
    ASSERT_EQ(w->lv_history->model()->rowCount(), 1);

    // Enter puts the statement into the worksheet at the caret.
    page()->uf_set_sql("-- before\r\n");
    QTextCursor caret = page()->mle_sql->textCursor();
    caret.movePosition(QTextCursor::End);
    page()->mle_sql->setTextCursor(caret);
    QTest::keyClick(w->sle_filter, Qt::Key_Return);
    EXPECT_EQ(page()->uf_get_sql(), "-- before\r\nINSERT INTO nowhere VALUES (1)");

    // A statement run while the window is open joins it at the top.
    w->sle_filter->clear();
    type_and_run("DELETE FROM h;");
    EXPECT_EQ(w->lv_history->model()->index(0, 6).data().toString(), "DELETE FROM h");
    // A double-click puts it back as well.
    page()->uf_set_sql(QString());
    const QModelIndex top = w->lv_history->model()->index(0, 6);
    w->lv_history->setCurrentIndex(top);
    emit w->lv_history->doubleClicked(top);
    EXPECT_EQ(page()->uf_get_sql(), "DELETE FROM h");
}

INSTANTIATE_TEST_SUITE_P(databases, history_on, both_databases(), database_name);

TEST_F(history_run, off_keeps_nothing_and_shows_no_menu_item) {
    reload_with({"READONLY=NO"});
    connect_with_password(test_support::make_sqlite_database());
    type_and_run("CREATE TABLE h (a INTEGER);\r\nSELECT * FROM h;");
    EXPECT_EQ(window->history(), nullptr);
    EXPECT_FALSE(window->menu().item("m_history")->isVisible());
    window->open_history_window();
    EXPECT_EQ(window->history_window(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(statement_history_path()));
}

// A query the user stops and one that fails on the database are kept with that outcome; the
// key's number bounds the file.
TEST_F(history_run, a_number_bounds_the_entries_and_a_failed_query_is_kept) {
    reload_with({"READONLY=NO", "HISTORY=3"});
    connect_with_password(test_support::make_pg_database());
    scripted_boxes boxes({1});
    for (int i = 1; i <= 4; ++i) {
        type_and_run(QStringLiteral("SELECT %1;").arg(i));
    }
    type_and_run("SELECT * FROM nowhere;");
    const std::vector<history_entry> entries = kept();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].sql, "SELECT * FROM nowhere");
    EXPECT_EQ(entries[0].outcome, "エラー");
    EXPECT_TRUE(entries[0].error_text.contains("nowhere"));
    EXPECT_EQ(entries[1].sql, "SELECT 4");
    EXPECT_EQ(entries[1].rows, 1);
    EXPECT_EQ(entries[2].sql, "SELECT 3");
}

// A damaged file is set aside at start-up and worksheet 1's log names the new name.
TEST_F(history_run, a_damaged_file_is_set_aside_and_worksheet_one_says_so) {
    QDir().mkpath(QFileInfo(statement_history_path()).path());
    QFile file(statement_history_path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("not a database").repeated(200));
    file.close();
    reload_with({"HISTORY=YES"});
    ASSERT_NE(window->history(), nullptr);
    const QString aside = window->history()->set_aside_as();
    ASSERT_FALSE(aside.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(aside));
    EXPECT_TRUE(window->wf_get_tabpage(1)->uf_get_msg().contains(
        "SQL履歴のファイルが壊れているため、読み込まずに別名で残しました: " + aside));
}

}  // namespace
