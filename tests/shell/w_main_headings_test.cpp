// Row selection, the column headings with their two menu options, the heading texts lent to
// exports, and the tab switch that brings a page's headings up to date, on grids built by F5.
#include <QAction>

#include "app/constants.h"
#include "shell/m_menu.h"
#include "worksheet/run_fixture.h"

namespace {

using test_support::raw_connection;

class selection_headings : public run_test {
  protected:
    // Ten rows r = 1..10 on SQLite.
    void ten_rows() {
        db = test_support::make_sqlite_database();
        {
            raw_connection setup(db.connect_string());
            setup.exec("CREATE TABLE t (r INTEGER PRIMARY KEY)");
            for (int r = 1; r <= 10; ++r) {
                setup.exec(QStringLiteral("INSERT INTO t VALUES (%1)").arg(r));
            }
        }
        connect_as(kavot::dbms_other, db);
        type_and_run("SELECT r FROM t ORDER BY r");
        ASSERT_EQ(grid()->row_count(), 10);
    }
    QList<long> selected() const {
        QList<long> rows;
        for (long r = grid()->get_selected_row(0); r > 0; r = grid()->get_selected_row(r)) {
            rows << r;
        }
        return rows;
    }
    void trigger(const char* item) { window->menu().item(QString::fromUtf8(item))->trigger(); }

    test_support::test_database db;
};

TEST_F(selection_headings, menu_items_toggle_the_current_row_and_select_or_clear_all) {
    ten_rows();
    grid()->set_row(3);
    trigger("m_現在行選択解除");
    EXPECT_EQ(selected(), QList<long>{3});
    trigger("m_現在行選択解除");
    EXPECT_EQ(selected(), QList<long>{});
    trigger("m_全行選択");
    EXPECT_EQ(selected().size(), 10);
    trigger("m_全行解除");
    EXPECT_EQ(selected(), QList<long>{});

    type_and_run("SELECT r FROM t WHERE r > 99");  // no rows: nothing to toggle
    trigger("m_現在行選択解除");
    EXPECT_EQ(selected(), QList<long>{});
}

TEST_F(selection_headings, a_range_extends_from_the_topmost_selected_row) {
    ten_rows();
    const struct {
        QList<long> before;
        long current;
        long clicked;
        QList<long> after;
    } cases[] = {
        {{5}, 1, 2, {2, 3, 4, 5}}, {{2, 8}, 1, 5, {2, 3, 4, 5, 8}},
        {{4}, 1, 4, {}},           // the only selected row toggles off
        {{}, 3, 6, {3, 4, 5, 6}},  // no selection: from the current row
        {{}, 6, 6, {6}},           // the current row itself toggles on
        {{7}, 1, 9, {7, 8, 9}},
    };
    for (const auto& c : cases) {
        grid()->select_row(0, false);
        for (long r : c.before) {
            grid()->select_row(r, true);
        }
        grid()->set_row(c.current);
        window->wf_dw_select_rows(c.clicked);
        EXPECT_EQ(selected(), c.after) << c.clicked;
    }
}

TEST_F(selection_headings, headings_follow_the_numbering_and_upper_case_options) {
    auto pg = test_support::make_pg_database();
    {
        raw_connection setup(pg.connect_string());
        setup.exec("CREATE TABLE emp (empno int PRIMARY KEY, ename varchar(10))");
        setup.exec("INSERT INTO emp VALUES (7839, 'KING')");
    }
    connect_as(kavot::dbms_other, pg);
    type_and_run(
        "SELECT e.ename, count(*), 1 AS \" x y\", e.empno FROM emp e GROUP BY e.ename, "
        "e.empno");
    EXPECT_EQ(headings_of(grid()), (QStringList{"ename", "count", "_x_y", "empno"}));
    EXPECT_EQ(grid()->column_dbname(1), "emp.ename");
    EXPECT_EQ(grid()->column_dbname(2), "count");  // a computed column keeps its label
    EXPECT_EQ(grid()->column_dbname(3), "_x_y");

    const struct {
        const char* item;
        QStringList headings;
    } steps[] = {
        {"m_upper", {"ENAME", "COUNT", "_X_Y", "EMPNO"}},
        {"m_order", {"1)ENAME", "2)COUNT", "3)_X_Y", "4)EMPNO"}},
        {"m_upper", {"1)ename", "2)count", "3)_x_y", "4)empno"}},
        {"m_order", {"ename", "count", "_x_y", "empno"}},
        {"m_order", {"1)ename", "2)count", "3)_x_y", "4)empno"}},
    };
    for (const auto& step : steps) {
        trigger(step.item);
        EXPECT_EQ(headings_of(grid()), step.headings) << step.item;
        EXPECT_EQ(page()->iv_is_column_order, window->wf_is_column_order_checked());
        EXPECT_EQ(page()->iv_is_column_upper, window->wf_is_column_upper_checked());
    }
    EXPECT_EQ(grid()->column_dbname(2), "count");  // nothing piled up

    // Exports lend the heading texts as database names and give the names back.
    window->wf_set_column_dbname(1);
    EXPECT_EQ(grid()->column_dbname(1), "1)ename");
    EXPECT_EQ(grid()->column_dbname(4), "4)empno");
    window->wf_set_column_dbname(0);
    EXPECT_EQ(grid()->column_dbname(1), "emp.ename");
    EXPECT_EQ(grid()->column_dbname(4), "emp.empno");
    EXPECT_TRUE(window->iv_save_dbname.isEmpty());
}

TEST_F(selection_headings, a_page_gets_the_current_options_once_when_it_is_selected) {
    ten_rows();
    ASSERT_EQ(headings_of(grid()), QStringList{"r"});
    window->wf_tab_show("right");
    trigger("m_order");  // page 2 has no grid: nothing to make
    window->wf_tab_show("left");
    EXPECT_EQ(headings_of(grid()), QStringList{"1)r"});
    EXPECT_TRUE(page()->iv_is_column_order);

    // With the same options, switching back and forth leaves the headings alone.
    grid()->set_heading_text(1, "mine");
    window->wf_tab_show("right");
    window->wf_tab_show("left");
    EXPECT_EQ(headings_of(grid()), QStringList{"mine"});
}

TEST_F(selection_headings, without_a_grid_the_commands_do_nothing) {
    for (const char* item : {"m_現在行選択解除", "m_全行選択", "m_全行解除", "m_order",
                             "m_copy_column_name", "m_sql_filter"}) {
        trigger(item);
    }
    window->wf_set_column_dbname(1);
    EXPECT_TRUE(window->iv_save_dbname.isEmpty());
    EXPECT_EQ(page()->uf_get_sql(), window->iv_ini.iv_ini_defsql);
    EXPECT_FALSE(window->wf_exist_table("", "anything"));  // "その他" never finds a table
}

}  // namespace
