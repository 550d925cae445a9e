// TXGUARD: while the session holds uncommitted work the title and the status line say
// "未COMMIT" and the tab of the worksheet that sent it is marked, until COMMIT or ROLLBACK; an
// UPDATE or DELETE without a WHERE of its own asks first (default No). Off, neither.
#include <QLabel>
#include <QTabWidget>

#include "worksheet/run_fixture.h"

namespace {

using test_support::raw_connection;
using test_support::scripted_boxes;

const QString every_row_question =
    QStringLiteral("WHERE句がありません。全行が対象になります。実行しますか？");

class txguard : public run_test, public ::testing::WithParamInterface<database_case> {
  protected:
    void start(const QStringList& settings) {
        reload_with(settings);
        db = GetParam().make();
        raw_connection other(db.connect_string());
        other.exec("CREATE TABLE t (a INTEGER, b VARCHAR(10))");
        other.exec("INSERT INTO t VALUES (1, 'x')");
        other.exec("INSERT INTO t VALUES (2, 'y')");
        connect_as(kavot::dbms_other, db);
        connected_title = window->windowTitle();
    }
    // The rows as the session sees them, uncommitted work included.
    QStringList rows_seen() {
        type_and_run("SELECT a, b FROM t ORDER BY a;");
        return rows_of(grid());
    }
    QString tab_text(int position) const { return window->tab_1->tabText(position - 1); }

    test_support::test_database db;
    QString connected_title;
};

TEST_P(txguard, on_the_open_transaction_shows_until_commit_or_rollback) {
    start({"READONLY=NO", "TXGUARD=YES"});
    ASSERT_NE(window->transaction_label(), nullptr);
    EXPECT_EQ(window->transaction_label()->text(), "");

    window->tab_1->setCurrentIndex(2);  // worksheet 3 sends the work
    type_and_run("UPDATE t SET b = 'z' WHERE a = 1;");
    EXPECT_EQ(window->windowTitle(), connected_title + " - 未COMMIT");
    EXPECT_EQ(window->transaction_label()->text(), "未COMMIT");
    EXPECT_EQ(tab_text(3), "3*");
    EXPECT_EQ(tab_text(1), "1");
    EXPECT_TRUE(window->wf_is_connect());

    window->tab_1->setCurrentIndex(4);  // a COMMIT from another worksheet ends it
    type_and_run("COMMIT;");
    EXPECT_EQ(window->windowTitle(), connected_title);
    EXPECT_EQ(window->transaction_label()->text(), "");
    EXPECT_EQ(tab_text(3), "3");

    type_and_run("INSERT INTO t VALUES (3, 'w');");
    EXPECT_EQ(tab_text(5), "5*");
    type_and_run("ROLLBACK;");
    EXPECT_EQ(window->windowTitle(), connected_title);
    EXPECT_EQ(tab_text(5), "5");
    EXPECT_EQ(rows_seen(), (QStringList{"1|z", "2|y"}));
}

TEST_P(txguard, on_a_change_of_every_row_asks_first_and_no_keeps_the_rows) {
    start({"READONLY=NO", "TXGUARD=YES"});
    {
        scripted_boxes boxes({2});  // No
        type_and_run("DELETE FROM t;\r\nINSERT INTO t VALUES (9, 'n');");
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, every_row_question);
        EXPECT_EQ(boxes.shown()[0].buttons, ui::buttons::yes_no);
        EXPECT_EQ(boxes.shown()[0].default_button, 2);
        EXPECT_EQ(log(), "DELETE...キャンセル\r\n");  // the rest of the script does not run
    }
    EXPECT_EQ(rows_seen(), (QStringList{"1|x", "2|y"}));
    {
        // A WHERE in a subquery, a comment or a text is none of the statement's own.
        scripted_boxes boxes({1, 1});
        type_and_run(
            "UPDATE t SET b = (SELECT max(b) FROM t WHERE a < 0);\r\n"
            "UPDATE t SET b = 'WHERE' -- WHERE a = 1\r\n;\r\n"
            "UPDATE t SET a = a + 10 WHERE a IN (SELECT a FROM t WHERE a > 1);");
        EXPECT_EQ(boxes.shown().size(), 2u);
    }
    EXPECT_EQ(rows_seen(), (QStringList{"1|WHERE", "12|WHERE"}));
}

TEST_P(txguard, off_nothing_is_shown_and_nothing_asked) {
    start({"READONLY=NO"});
    scripted_boxes boxes;
    type_and_run("DELETE FROM t;");
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(sqlca().has_uncommitted_work());
    QTest::qWait(300);  // longer than the state's look-up interval
    EXPECT_EQ(window->windowTitle(), connected_title);
    EXPECT_EQ(tab_text(1), "1");
    EXPECT_EQ(window->transaction_label(), nullptr);
    EXPECT_EQ(rows_seen(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(databases, txguard, both_databases(), database_name);

}  // namespace
