// A run of several statements on SQLite: it stays on the page it started on while the user
// switches pages, and closing the window ends it before its next statement.
#include <QTimer>

#include "support/scripted_ui.h"
#include "worksheet/run_fixture.h"

namespace {

using test_support::raw_connection;
using test_support::scripted_boxes;

class sql_run_test : public run_test {
  protected:
    // t(a, b) of two rows, connected as "その他" and editable.
    test_support::test_database connect_to_t() {
        auto db = test_support::make_sqlite_database();
        raw_connection setup(db.connect_string());
        setup.exec("CREATE TABLE t (a INTEGER PRIMARY KEY, b VARCHAR(10))");
        setup.exec("INSERT INTO t VALUES (1, 'one')");
        setup.exec("INSERT INTO t VALUES (2, 'two')");
        window->iv_ini.iv_ini_readonly = "NO";
        connect_as(kavot::dbms_other, db);
        return db;
    }
    // Runs the script on the selected page while the user selects the page to the right as
    // soon as the run lets events through (after its first statement).
    void run_switching_pages(const QString& script) {
        QTimer::singleShot(0, window.get(), [this] { window->wf_tab_show("right"); });
        type_and_run(script);
    }
};

TEST_F(sql_run_test, every_step_works_on_the_page_the_run_started_on) {
    connect_to_t();
    u_tabpage* first = page();
    run_switching_pages("UPDATE t SET b = 'new';\r\nSELECT b FROM t ORDER BY a");
    u_tabpage* second = page();
    ASSERT_NE(second, first);
    EXPECT_EQ(first->uf_get_msg(), "2件 表示されました\r\n");
    EXPECT_EQ(rows_of(first->dw_1), (QStringList{"new", "new"}));
    EXPECT_EQ(headings_of(first->dw_1), QStringList{"b"});
    EXPECT_EQ(first->uf_get_sql_source(), "SELECT b FROM t ORDER BY a");
    EXPECT_EQ(first->uf_get_tabtextcolor(), kavot::colors().color_tabtext_02);
    EXPECT_FALSE(second->dw_1->has_description());
    EXPECT_EQ(second->uf_get_msg(), "");
}

TEST_F(sql_run_test, unsaved_edits_are_asked_for_on_the_run_s_own_page) {
    connect_to_t();
    u_tabpage* first = page();
    type_and_run("SELECT a, b FROM t ORDER BY a");
    ASSERT_EQ(first->dw_1->set_item(1, 2, QStringLiteral("edited")), 1);
    scripted_boxes boxes({2});  // No: keep the edited grid
    run_switching_pages("UPDATE t SET b = 'new' WHERE a = 2;\r\nSELECT b FROM t");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "確認");
    EXPECT_EQ(first->dw_1->get_item_text(1, 2), "edited");
    EXPECT_EQ(first->dw_1->column_count(), 2);
    EXPECT_FALSE(page()->dw_1->has_description());
}

TEST_F(sql_run_test, closing_the_window_ends_the_run_before_its_next_statement) {
    const auto db = connect_to_t();
    QString script;
    for (int i = 3; i < 300; ++i) {
        script += QStringLiteral("INSERT INTO t VALUES (%1, 'x');\r\n").arg(i);
    }
    QTimer::singleShot(0, window.get(), [this] { window->close(); });
    // The first INSERT is pending: the close asks before it rolls back. Any other box (an
    // error of a statement run after the close) fails the test.
    test_support::scripted_boxes boxes({1});
    type_and_run(script);  // returns when the run has ended
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "終了");
    EXPECT_FALSE(sqlca().is_connected());
    EXPECT_EQ(log(), "INSERT...完了 1件\r\n");
    raw_connection check(db.connect_string());
    EXPECT_EQ(check.rows("SELECT count(*) FROM t"), QStringList{"2"});  // rolled back at the close
}

}  // namespace
