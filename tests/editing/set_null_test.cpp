// SETNULL: the grid's current cell becomes NULL from the menu or its key, also in a text column
// (where emptying a cell stores an empty text), and the commit writes NULL. Off, or with
// READONLY, the item is not there and the key does nothing.
#include <QAction>
#include <QLabel>

#include "editing/grid_commit.h"
#include "shell/m_menu.h"
#include "worksheet/run_fixture.h"

namespace {

using test_support::raw_connection;

class set_null : public run_test, public ::testing::WithParamInterface<path_case> {
  protected:
    // t(id, name, amount) with three rows, and a column of an expression, in the grid.
    void start(const QStringList& settings) {
        reload_with(settings);
        db = GetParam().make();
        raw_connection setup(db.connect_string());
        setup.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20), amount INTEGER)");
        setup.exec("INSERT INTO t VALUES (1, 'a', 10)");
        setup.exec("INSERT INTO t VALUES (2, 'b', 20)");
        setup.exec("INSERT INTO t VALUES (3, 'c', 30)");
        connect_as(kavot::dbms_other, db, GetParam().native);
        type_and_run("SELECT id, name, amount, id * 2 AS twice FROM t ORDER BY id");
        ASSERT_EQ(grid()->row_count(), 3);
    }
    void go_to(long row, int column) {
        grid()->set_row(row);
        grid()->set_column(column);
    }
    void press_set_null() {
        QTest::keyClick(grid(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    }
    void commit_grid() { grid_commit(*page(), sqlca()).run(true); }
    QStringList read_back() {
        return raw_connection(db.connect_string())
            .rows("SELECT id, name, amount FROM t ORDER BY id");
    }
    QAction* item() const { return window->menu().item("m_set_null"); }

    test_support::test_database db;
};

TEST_P(set_null, on_a_text_cell_and_a_number_become_null_and_are_committed_so) {
    start({"READONLY=NO", "SETNULL=YES"});
    ASSERT_TRUE(item()->isVisible());
    EXPECT_EQ(item()->text(), "NULLにする \tCtrl+Shift+N");

    go_to(1, 2);
    press_set_null();
    EXPECT_TRUE(grid()->is_item_null(1, 2));
    go_to(2, 3);
    item()->trigger();
    EXPECT_TRUE(grid()->is_item_null(2, 3));
    // An edit under way does not come back over the NULL.
    go_to(3, 2);
    grid()->set_text("zzz");
    press_set_null();
    EXPECT_TRUE(grid()->is_item_null(3, 2));
    EXPECT_EQ(grid()->accept_text(), 1);
    EXPECT_TRUE(grid()->is_item_null(3, 2));

    commit_grid();
    EXPECT_EQ(read_back(), (QStringList{"1|<null>|10", "2|b|<null>", "3|<null>|30"}));
}

TEST_P(set_null, on_a_cell_that_cannot_be_edited_stays_and_the_status_line_says_why) {
    start({"READONLY=NO", "SETNULL=YES"});
    go_to(1, 4);
    press_set_null();
    EXPECT_FALSE(grid()->is_item_null(1, 4));
    EXPECT_EQ(grid()->modified_count(), 0);
    EXPECT_NE(status(), " 1/3");
    EXPECT_TRUE(status().startsWith(" 1/3 ")) << status().toStdString();
}

TEST_P(set_null, off_an_emptied_text_cell_keeps_an_empty_text_and_the_key_does_nothing) {
    start({"READONLY=NO"});
    EXPECT_FALSE(item()->isVisible());
    go_to(1, 2);
    press_set_null();
    EXPECT_FALSE(grid()->is_item_null(1, 2));
    grid()->set_text("");
    ASSERT_EQ(grid()->accept_text(), 1);
    commit_grid();
    EXPECT_EQ(read_back(), (QStringList{"1||10", "2|b|20", "3|c|30"}));
}

TEST_P(set_null, read_only_hides_the_item_even_with_the_key_on) {
    start({"SETNULL=YES"});
    EXPECT_FALSE(item()->isVisible());
    go_to(1, 2);
    press_set_null();
    EXPECT_FALSE(grid()->is_item_null(1, 2));
}

INSTANTIATE_TEST_SUITE_P(paths, set_null, every_path(), path_name);

}  // namespace
