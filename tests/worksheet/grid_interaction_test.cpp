// The worksheet's handling of its grid, driven with real mouse clicks and keys on a grid that
// F5 built: element list, column marks with Ctrl, Shift and Alt, the border, double click and
// right button, text into the editor with the clipboard untouched, cell conditions, arrow keys,
// the status line and emptied cells becoming null.
#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

#include "app/constants.h"
#include "platform/ui/ui.h"
#include "shell/m_menu.h"
#include "support/dictionary_fixture.h"
#include "worksheet/run_fixture.h"

namespace {

using test_support::raw_connection;

class grid_interaction : public run_test {
  protected:
    // t(a, b, c, d, e) with two rows on SQLite, shown in the grid: types long, char(10), long,
    // date, number.
    void five_columns() {
        db = test_support::make_sqlite_database();
        {
            raw_connection setup(db.connect_string());
            setup.exec(
                "CREATE TABLE t (a INTEGER PRIMARY KEY, b VARCHAR(10), c INTEGER, d DATE, "
                "e REAL)");
            setup.exec("INSERT INTO t VALUES (1, 'one', 10, '2024-01-31', 1.5)");
            setup.exec("INSERT INTO t VALUES (2, NULL, NULL, NULL, NULL)");
        }
        window->iv_ini.iv_ini_readonly = "NO";
        connect_as(kavot::dbms_other, db);
        type_and_run("SELECT a, b, c, d, e FROM t ORDER BY a");
        ASSERT_EQ(grid()->column_count(), 5);
        ASSERT_EQ(grid()->row_count(), 2);
    }

    QTableView* pane() const { return grid()->findChild<QTableView*>("pane_1"); }
    QHeaderView* header() const { return pane()->horizontalHeader(); }

    // A click on the heading of column k, `offset` pixels right of its left border (-1: middle).
    void click_heading(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, int offset = -1) {
        const int left = header()->sectionViewportPosition(k - 1);
        const int x = offset < 0 ? left + header()->sectionSize(k - 1) / 2 : left + offset;
        QTest::mouseClick(header()->viewport(), Qt::LeftButton, mods,
                          QPoint(x, header()->height() / 2));
    }
    QPoint cell_point(long row, int column) const {
        return pane()->visualRect(pane()->model()->index(int(row - 1), column - 1)).center();
    }
    void click_cell(long row, int column, Qt::KeyboardModifiers mods) {
        QTest::mouseClick(pane()->viewport(), Qt::LeftButton, mods, cell_point(row, column));
    }

    QList<int> marked() const {
        QList<int> out;
        for (int i = 1; i <= grid()->column_count(); ++i) {
            if (page()->uf_is_marked_column(i)) {
                out << i;
                EXPECT_EQ(grid()->cell_background(1, i), kavot::colors().color_row_mark) << i;
            } else {
                EXPECT_EQ(grid()->heading_background(i), kavot::colors().color_column_def) << i;
                EXPECT_EQ(grid()->cell_background(1, i), kavot::colors().color_row_def) << i;
            }
        }
        return out;
    }

    // The editor's text after inserting at its end; the clipboard must be left as it was.
    QString editor_after(const std::function<void()>& insert) {
        page()->uf_set_sql("WHERE ");
        page()->mle_sql->moveCursor(QTextCursor::End);
        ui::set_clipboard_text("kept on the clipboard");
        insert();
        EXPECT_EQ(ui::clipboard_text(), "kept on the clipboard");
        return page()->uf_get_sql();
    }

    test_support::test_database db;
};

TEST_F(grid_interaction, element_list_puts_heading_labels_first_and_keeps_older_entries) {
    five_columns();
    const QStringList names = grid()->objects().split('\t');
    ASSERT_EQ(names.size(), 10);
    for (int i = 1; i <= 9; ++i) {
        EXPECT_EQ(page()->uf_get_dwobj_objs(i), names[i - 1]);
    }
    EXPECT_EQ(page()->uf_get_dwobj_objs(10), "");  // the last element is not taken
    EXPECT_EQ(page()->uf_get_dwobj_objs(0), "");
    EXPECT_EQ(page()->uf_get_column_num(names[1]), 2);
    EXPECT_EQ(page()->uf_get_column_num("nosuch"), 0);
    EXPECT_EQ(grid()->description().heading_number(names[4]), 5);

    type_and_run("SELECT b FROM t");
    EXPECT_EQ(page()->uf_get_dwobj_objs(1), grid()->objects().split('\t')[0]);
    EXPECT_EQ(page()->uf_get_dwobj_objs(2), names[1]);  // left from the longer list
}

TEST_F(grid_interaction, heading_clicks_mark_columns_by_modifier) {
    five_columns();
    const struct {
        const char* what;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> clicks;
        QList<int> marked;
    } cases[] = {
        {"plain click marks one column", {{3, Qt::NoModifier}}, {3}},
        {"a second plain click clears", {{3, Qt::NoModifier}, {3, Qt::NoModifier}}, {}},
        {"a plain click moves the mark", {{1, Qt::NoModifier}, {4, Qt::NoModifier}}, {4}},
        {"ctrl toggles", {{2, Qt::NoModifier}, {4, Qt::ControlModifier}}, {2, 4}},
        {"ctrl untoggles",
         {{2, Qt::NoModifier}, {4, Qt::ControlModifier}, {2, Qt::ControlModifier}},
         {4}},
        {"shift right of the first mark",
         {{2, Qt::NoModifier}, {5, Qt::ShiftModifier}},
         {2, 3, 4, 5}},
        {"shift left of the first mark", {{4, Qt::NoModifier}, {2, Qt::ShiftModifier}}, {2, 3, 4}},
        {"shift without marks", {{3, Qt::ShiftModifier}}, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        page()->uf_set_dwcolor(0, "both", 0);
        for (const auto& [k, mods] : c.clicks) {
            click_heading(k, mods);
        }
        EXPECT_EQ(marked(), c.marked);
        EXPECT_EQ(grid()->get_column(), c.clicks.back().first);
    }
    EXPECT_EQ(page()->uf_get_color_column_min(), 3);
}

TEST_F(grid_interaction, a_click_on_a_column_border_leaves_the_marks_to_the_resize) {
    five_columns();
    page()->uf_set_dwcolor(0, "both", 0);
    // x of column 2 in units against the pixel border: within 4 units counts as the border.
    const int border = header()->sectionViewportPosition(1);
    EXPECT_TRUE(page()->uf_is_border_clicked(border, 2));
    EXPECT_FALSE(page()->uf_is_border_clicked(border + 2, 2));
    click_heading(2, Qt::NoModifier, 0);
    EXPECT_EQ(marked(), QList<int>{});
    click_heading(2, Qt::NoModifier, 2);
    EXPECT_EQ(marked(), QList<int>{2});
}

TEST_F(grid_interaction, heading_names_go_into_the_editor_without_their_numbers) {
    five_columns();
    EXPECT_EQ(editor_after([&] { click_heading(2, Qt::AltModifier); }), "WHERE b");
    window->menu().item("m_order")->trigger();  // numbered headings "2)b"
    ASSERT_EQ(grid()->heading_text(2), "2)b");
    EXPECT_EQ(editor_after([&] { click_heading(2, Qt::AltModifier); }), "WHERE b");
    EXPECT_EQ(editor_after([&] {
                  QTest::mouseClick(header()->viewport(), Qt::RightButton, Qt::NoModifier,
                                    QPoint(header()->sectionViewportPosition(2) + 5, 5));
              }),
              "WHERE c");
    EXPECT_EQ(QApplication::focusWidget(), page()->mle_sql);
    // The menu's "現在列名" takes the current column; a selection in the editor is replaced.
    grid()->set_column(4);
    page()->uf_set_sql("SELECT x FROM t");
    QTextCursor selection = page()->mle_sql->textCursor();
    selection.setPosition(7);
    selection.setPosition(8, QTextCursor::KeepAnchor);
    page()->mle_sql->setTextCursor(selection);
    window->menu().item("m_copy_column_name")->trigger();
    EXPECT_EQ(page()->uf_get_sql(), "SELECT d FROM t");
}

TEST_F(grid_interaction, double_clicks_copy_a_name_or_clear_marks_and_selection) {
    five_columns();
    const QString heading_2 = page()->uf_get_dwobj_objs(2);
    page()->uf_set_dwcolor(0, "both", 0);
    EXPECT_EQ(editor_after([&] { page()->ue_doubleclicked(40, 0, heading_2, Qt::NoModifier); }),
              "WHERE b");
    EXPECT_EQ(marked(), QList<int>{2});  // the click handling ran once more

    grid()->select_row(1, true);
    page()->ue_doubleclicked(10, 1, grid()->column_name(3), Qt::NoModifier);
    EXPECT_EQ(marked(), QList<int>{});
    EXPECT_FALSE(grid()->is_selected(1));
}

TEST_F(grid_interaction, cell_clicks_select_rows_or_insert_conditions) {
    five_columns();
    click_cell(1, 1, Qt::ControlModifier);
    EXPECT_TRUE(grid()->is_selected(1));
    click_cell(1, 1, Qt::ControlModifier);
    EXPECT_FALSE(grid()->is_selected(1));
    grid()->set_row(1);
    click_cell(2, 1, Qt::ShiftModifier);
    EXPECT_TRUE(grid()->is_selected(1) && grid()->is_selected(2));

    const struct {
        long row;
        int column;
        const char* text;
    } cases[] = {
        {1, 1, "WHERE a = 1"},
        {1, 2, "WHERE b = 'one'"},
        {1, 4, "WHERE d = '2024-01-31'"},  // a date without Oracle: the product's literal
        {1, 5, "WHERE e = 1.5"},
        {2, 2, "WHERE b IS NULL"},
        {2, 5, "WHERE e IS NULL"},
    };
    for (const auto& c : cases) {
        const QString got = editor_after([&] { click_cell(c.row, c.column, Qt::AltModifier); });
        EXPECT_EQ(got, c.text);
    }
    grid()->set_row(1);
    grid()->set_column(3);
    EXPECT_EQ(editor_after([&] { window->menu().item("m_sql_filter")->trigger(); }),
              "WHERE c = 10");
}

TEST_F(grid_interaction, a_date_condition_on_oracle_reads_the_value_with_to_date) {
    auto pg = test_support::make_pg_database();
    {
        raw_connection setup(pg.connect_string());
        test_support::create_emp_dept(setup);
        test_support::load_oracle_dictionary(setup);
    }
    connect_as(kavot::dbms_oracle, pg);
    type_and_run("SELECT ename, hiredate FROM emp WHERE empno = 7839");
    ASSERT_EQ(grid()->row_count(), 1);
    EXPECT_EQ(editor_after([&] { page()->uf_sql_filter(1, 2); }),
              "WHERE hiredate = TO_DATE('1981/11/17 00:00:00','YYYY/MM/DD HH24:MI:SS')");
    EXPECT_EQ(editor_after([&] { page()->uf_sql_filter(1, 9); }), "WHERE ");  // no column 9
}

// After F5 the first cell has the focus but no open editor: it shows like its column until
// the user types into it.
TEST_F(grid_interaction, the_first_cell_waits_for_the_user_to_edit_it) {
    five_columns();
    EXPECT_EQ(grid()->get_row(), 1);
    EXPECT_EQ(grid()->cell_editor(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), pane());
    EXPECT_TRUE(Qt::Alignment(pane()->model()->index(0, 0).data(Qt::TextAlignmentRole).toInt()) &
                Qt::AlignRight);
    QTest::keyClick(pane(), Qt::Key_3);
    auto* edit = qobject_cast<QLineEdit*>(grid()->cell_editor());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(edit->text(), "3");
    QTest::keyClick(edit, Qt::Key_Return);  // stored, and the next row's cell is edited
    EXPECT_EQ(grid()->get_item_text(1, 1), "3");
    EXPECT_EQ(grid()->get_row(), 2);
    EXPECT_NE(grid()->cell_editor(), nullptr);
}

// NULLTEXT: NULL cells show the marker, an empty text does not; a cell condition still sees
// the NULL, and without the key the marker goes on the next reload.
TEST_F(grid_interaction, null_cells_show_the_settings_marker_but_conditions_see_the_null) {
    reload_with({"NULLTEXT=(null)"});
    five_columns();
    for (int i = 1; i <= w_main::page_count; ++i) {
        EXPECT_EQ(window->wf_get_tabpage(i)->dw_1->null_marker(), "(null)") << i;
    }
    EXPECT_EQ(pane()->model()->index(1, 1).data().toString(), "(null)");
    EXPECT_EQ(pane()->model()->index(0, 1).data().toString(), "one");
    EXPECT_EQ(editor_after([&] { click_cell(2, 2, Qt::AltModifier); }), "WHERE b IS NULL");
    EXPECT_EQ(editor_after([&] { click_cell(2, 3, Qt::AltModifier); }), "WHERE c IS NULL");

    reload_with({"ID=x"});
    EXPECT_EQ(grid()->null_marker(), "");
    EXPECT_EQ(pane()->model()->index(1, 1).data().toString(), "");
}

TEST_F(grid_interaction, keys_move_the_caret_and_the_cell_at_the_ends_of_the_text) {
    five_columns();
    grid()->set_row(1);
    grid()->set_column(2);
    grid()->set_focus();
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->text(), "one");

    edit->setCursorPosition(0);
    QTest::keyClick(edit, Qt::Key_F2);
    EXPECT_EQ(grid()->selected_start(), 4);  // after the last character

    edit->setCursorPosition(1);
    QTest::keyClick(edit, Qt::Key_Right);  // inside the text: the caret moves, not the cell
    QApplication::processEvents();
    EXPECT_EQ(grid()->get_column(), 2);
    edit->setCursorPosition(3);
    QTest::keyClick(edit, Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_EQ(grid()->get_column(), 3);

    auto* third = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(third, nullptr);
    third->setCursorPosition(0);
    // Two presses before the first move arrives: one move.
    QTest::keyClick(third, Qt::Key_Left);
    QTest::keyClick(third, Qt::Key_Left);
    QApplication::processEvents();
    EXPECT_EQ(grid()->get_column(), 2);
    EXPECT_FALSE(page()->iv_is_dw_focus_changing);

    grid()->set_row(2);
    EXPECT_EQ(status(), " 2/2");
}

TEST_F(grid_interaction, esc_in_the_grid_stops_its_retrieve) {
    auto pg = test_support::make_pg_database();
    connect_as(kavot::dbms_other, pg);
    page()->uf_set_sql("SELECT g FROM generate_series(1, 3000000) g");
    window->wf_act_sql_exec();
    ASSERT_TRUE(window->is_in_retrieve());
    pane()->setFocus();
    QTest::keyClick(pane(), Qt::Key_Escape);
    EXPECT_TRUE(page()->iv_is_in_dbcancel);
    wait_for_retrieve();
    EXPECT_TRUE(log().endsWith("件 表示されました\r\n(読込中止)\r\n"));
}

TEST_F(grid_interaction, emptied_number_date_and_decimal_cells_become_null) {
    five_columns();
    const struct {
        int column;
        bool null_after;
    } cases[] = {{1, true}, {3, true}, {4, true}, {5, true}, {2, false}};
    for (const auto& c : cases) {
        grid()->set_row(1);
        grid()->set_column(c.column);
        grid()->set_text("");
        grid()->accept_text();  // any message box would fail the test
        EXPECT_EQ(grid()->is_item_null(1, c.column), c.null_after) << c.column;
    }
    EXPECT_EQ(grid()->get_item_text(1, 2), "");  // the text column keeps its empty text
    // Anything else that does not fit stays the grid's to report.
    test_support::scripted_boxes boxes({1});
    grid()->set_column(3);
    grid()->set_text("abc");
    EXPECT_EQ(grid()->accept_text(), -1);
    EXPECT_EQ(boxes.shown().size(), 1u);
    grid()->set_text("7");
    EXPECT_EQ(grid()->accept_text(), 1);
}

}  // namespace

namespace {

TEST_F(grid_interaction, an_emptied_decimal_cell_becomes_null_too) {
    auto pg = test_support::make_pg_database();
    {
        raw_connection setup(pg.connect_string());
        setup.exec("CREATE TABLE pay (id int PRIMARY KEY, sal numeric(7,2))");
        setup.exec("INSERT INTO pay VALUES (1, 800.50)");
    }
    connect_as(kavot::dbms_other, pg);
    type_and_run("SELECT id, sal FROM pay");
    ASSERT_TRUE(grid()->column_type(2).startsWith("decimal"));
    grid()->set_row(1);
    grid()->set_column(2);
    grid()->set_text("");
    grid()->accept_text();
    EXPECT_TRUE(grid()->is_item_null(1, 2));
}

}  // namespace
