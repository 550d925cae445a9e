// "結果の比較" in the real main window on SQLite results: the rows only in one result and the
// changed cells painted in both grids and counted in both logs, the marks gone with an edit or
// a new retrieve, the worksheet it is compared with, and the key: off, there is no command.
#include <QAction>
#include <QTabWidget>

#include "shell/m_menu.h"
#include "worksheet/run_fixture.h"

namespace {

using test_support::scripted_boxes;

// Both tables hold three rows chosen to meet every outcome: id 1 is equal in both, id 2 differs in
// name alone, id 3 is in a only and id 4 in b only. The expected patterns and counts below all
// follow from these rows.
class result_comparison_test : public run_test {
  protected:
    void SetUp() override {
        run_test::SetUp();
        // Switched on for the whole fixture; the last test reloads other settings to take it away
        // again.
        reload_with({"COMPARE=YES"});
        db = test_support::make_sqlite_database();
        test_support::raw_connection setup(db.connect_string());
        setup.exec("CREATE TABLE a (id INTEGER PRIMARY KEY, name VARCHAR(20), amount INTEGER)");
        setup.exec("CREATE TABLE b (id INTEGER PRIMARY KEY, name VARCHAR(20), amount INTEGER)");
        for (const char* row : {"1, 'same', 10", "2, 'old', 20", "3, 'gone', 30"}) {
            setup.exec(QString("INSERT INTO a VALUES (%1)").arg(row));
        }
        for (const char* row : {"1, 'same', 10", "2, 'new', 20", "4, 'added', 40"}) {
            setup.exec(QString("INSERT INTO b VALUES (%1)").arg(row));
        }
        connect_as(kavot::dbms_other, db);
    }
    // Worksheets count from 1 here, as wf_get_tabpage does, while QTabWidget counts from 0. The
    // page stays selected afterwards, so a comparison called next starts from it.
    void run_on_page(int number, const QString& sql) {
        window->tab_1->setCurrentIndex(number - 1);
        type_and_run(sql);
    }
    datawindow* grid_of(int number) const { return window->wf_get_tabpage(number)->dw_1; }
    // Each row's painted backgrounds: "o" a row only here, "c" a changed cell, "." neither.
    static QStringList painted(const datawindow* dw) {
        // One string for a row, one letter for a column: id 2 with equal id, different name and
        // equal amount reads ".c.", and a row without a partner reads "ooo".
        QStringList rows;
        for (long r = 1; r <= dw->row_count(); ++r) {
            QString cells;
            for (int c = 1; c <= dw->column_count(); ++c) {
                const grid_color color = dw->painted_background(r, c);
                cells += color == datawindow::compare_only_color      ? 'o'
                         : color == datawindow::compare_changed_color ? 'c'
                                                                      : '.';
            }
            rows << cells;
        }
        return rows;
    }
    QAction* command() const { return window->menu().item("m_compare"); }

    // A member, so that the database object outlives SetUp and lasts through the test body.
    test_support::test_database db;
};

TEST_F(result_comparison_test, differences_are_painted_in_both_grids_and_counted_in_both_logs) {
    run_on_page(1, "SELECT id, name, amount FROM a ORDER BY id");
    run_on_page(2, "SELECT id, name, amount FROM b ORDER BY id");
    // The second run left page 2 selected. Going back makes worksheet 1 the one that compares, so
    // its log names worksheet 2 as the other.
    window->tab_1->setCurrentIndex(0);
    ASSERT_TRUE(command()->isVisible());
    command()->trigger();

    // Rows are paired by the key, not by position: the third rows are id 3 and id 4, so both are
    // "ooo" instead of showing changed cells.
    EXPECT_EQ(painted(grid_of(1)), (QStringList{"...", ".c.", "ooo"}));
    EXPECT_EQ(painted(grid_of(2)), (QStringList{"...", ".c.", "ooo"}));
    EXPECT_EQ(grid_of(1)->get_item_text(2, 2), "old");  // the values stay
    const QString mine = window->wf_get_tabpage(1)->uf_get_msg();
    // The three rows of a add up as 1 only here, 1 changed and 1 equal; the changed row counts one
    // cell, since just the name differs.
    EXPECT_TRUE(
        mine.contains("結果の比較: ワークシート2と（キー: id）\r\n"
                      " > このワークシートのみ 1行\r\n"
                      " > ワークシート2のみ 1行\r\n"
                      " > 値の違う行 1行（1セル）\r\n"
                      " > 一致 1行\r\n"))
        << mine.toStdString();
    const QString theirs = window->wf_get_tabpage(2)->uf_get_msg();
    EXPECT_TRUE(
        theirs.contains("結果の比較: ワークシート1と（キー: id）\r\n"
                        " > このワークシートのみ 1行\r\n"
                        " > ワークシート1のみ 1行\r\n"))
        << theirs.toStdString();

    // An edit takes its grid's marks away, the other's stay; a new retrieve takes them too.
    ASSERT_EQ(grid_of(1)->set_item(1, 3, 11), 1);
    EXPECT_EQ(painted(grid_of(1)), (QStringList{"...", "...", "..."}));
    EXPECT_EQ(painted(grid_of(2)), (QStringList{"...", ".c.", "ooo"}));
    window->tab_1->setCurrentIndex(1);
    window->wf_act_table_retrieve();
    wait_for_retrieve();
    EXPECT_EQ(painted(grid_of(2)), (QStringList{"...", "...", "..."}));
}

// Worksheets 2 and 5 alone have results, so the way from 5 leads round past the empty first page.
TEST_F(result_comparison_test,
       the_next_worksheet_with_a_result_to_the_right_is_compared_round_to_the_first) {
    run_on_page(2, "SELECT id, name, amount FROM a ORDER BY id");
    run_on_page(5, "SELECT id, name FROM b ORDER BY id");
    window->wf_act_compare();  // from 5 round to 2
    EXPECT_TRUE(window->wf_get_tabpage(5)->uf_get_msg().contains(
        "結果の比較: ワークシート2と（キー: id）\r\n"));
    // amount is in worksheet 2's result but not in this one, so it is left out of the comparison
    // and reported; id 2 still shows its changed name as ".c".
    EXPECT_TRUE(window->wf_get_tabpage(5)->uf_get_msg().contains(" > 比較しない列: amount"));
    EXPECT_EQ(painted(grid_of(5)), (QStringList{"..", ".c", "oo"}));
}

TEST_F(result_comparison_test, alone_with_its_result_the_worksheet_says_so) {
    run_on_page(1, "SELECT id FROM a");
    // Two answers for the two refusals below; the list of shown boxes keeps growing, so the second
    // one is at index 1.
    scripted_boxes boxes({1, 1});
    window->wf_act_compare();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "比較する結果のあるワークシートがほかにありません。");
    EXPECT_EQ(painted(grid_of(1)), (QStringList{".", ".", "."}));

    run_on_page(2, "SELECT 1 AS one");  // an expression: no column of a table named id
    window->tab_1->setCurrentIndex(0);
    window->wf_act_compare();
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].text, "ワークシート2の結果と同じ名前の列がありません。");
}

TEST_F(result_comparison_test, with_the_key_off_there_is_no_command) {
    run_on_page(1, "SELECT id, name, amount FROM a ORDER BY id");
    run_on_page(2, "SELECT id, name, amount FROM b ORDER BY id");
    // The first settings do not mention COMPARE at all, which shows that the command is off by
    // default as well as with NO.
    for (const QStringList& settings : {QStringList{"ID=x"}, QStringList{"COMPARE=NO"}}) {
        reload_with(settings);
        EXPECT_FALSE(command()->isVisible());
        // Called directly, past the hidden menu item: the function itself must do nothing when the
        // setting is off.
        window->wf_act_compare();
        EXPECT_EQ(painted(grid_of(2)), (QStringList{"...", "...", "..."}));
        EXPECT_FALSE(window->wf_get_tabpage(2)->uf_get_msg().contains("結果の比較"));
    }
}

}  // namespace
