// The data search window on grids that F5 built from real SQLite and PostgreSQL queries: its
// controls, opening by key, menu and toolbar, the hits with every option, the colours painted
// and restored exactly, its message boxes, stop and close during a search, the split grid, and
// what tab switches, heading clicks and new grids do to the search.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include "app/constants.h"
#include "editing/w_clear.h"
#include "platform/units/layout_units.h"
#include "search/w_find.h"
#include "shell/m_menu.h"
#include "worksheet/run_fixture.h"

namespace {

using test_support::raw_connection;
using test_support::scripted_boxes;

// Where a search step ended: a hit (row, column; row 0 for a heading) or the box it showed.
struct step {
    long row = 0;
    int column = 0;
    QString box;  // "title/text"; empty for a hit, "-" for neither
    bool operator==(const step&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of step. A
// failed comparison of step lists then prints readable positions and boxes.
void PrintTo(const step& s, std::ostream* os) {
    *os << "(" << s.row << "," << s.column << " " << s.box.toStdString() << ")";
}

step hit(long row, int column) {
    return {row, column, {}};
}
// Title and text go in one string joined by "/", the same form that press() builds from the box it
// saw.
step box(const char* title_and_text) {
    return {0, 0, QString::fromUtf8(title_and_text)};
}
// The notice for both endings: no hit at all, and no further hit after the last one.
const step ended = box("検索終了/検索が終わりました");

// Colours of every heading and column, with the row rule, to compare before and after.
struct colors {
    // One entry for each column, in column order. The row rule is compared too, so paint left on a
    // single cell shows up even when headings and column colours are back to what they were.
    QList<long> headings, bodies, rule_rows, rule_colors;
    bool operator==(const colors&) const = default;
};

colors colors_of(const datawindow* dw) {
    colors c;
    for (int i = 1; i <= dw->column_count(); ++i) {
        c.headings << dw->heading_background(i);
        c.bodies << dw->column_background(i);
        // The description's columns are indexed from 0, the grid's own calls from 1.
        c.rule_rows << dw->description().columns[i - 1].row_rule.row;
        c.rule_colors << dw->description().columns[i - 1].row_rule.color;
    }
    return c;
}

// Base of all the search tests. search() sets a text and presses the button, press() goes on from
// where the last step ended; both need the window opened by open() first, since they fetch it from
// the main window.
class find_window : public run_test {
  protected:
    // t(a, b, c): seven rows on SQLite, shown in the grid.
    //   1: 1, xAbz, -    2: 2, ab, AB    3: null, null, null    4: 4, -, -
    //   5: 5, ab5, -     6: 6, -, -      7: 7, -, ab7
    void seven_rows() {
        db = test_support::make_sqlite_database();
        {
            // The inner block destroys the setup connection before the window connects to the same
            // database.
            raw_connection setup(db.connect_string());
            setup.exec("CREATE TABLE t (a INTEGER, b VARCHAR(20), c VARCHAR(20))");
            setup.exec(
                "INSERT INTO t VALUES (1, 'xAbz', '-'), (2, 'ab', 'AB'), (NULL, NULL, NULL), "
                "(4, '-', '-'), (5, 'ab5', '-'), (6, '-', '-'), (7, '-', 'ab7')");
        }
        connect_as(kavot::dbms_other, db);
        // Ordering by rowid keeps the order of insertion, so the row numbers in the expected hits
        // hold even for the row whose a is null.
        type_and_run("SELECT a, b, c FROM t ORDER BY rowid");
        ASSERT_EQ(grid()->row_count(), 7);
    }

    w_find* open() {
        window->wf_open_win("find");
        w_find* f = window->find_window();
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions cannot be used in a
        // function that returns a value.
        EXPECT_NE(f, nullptr);
        return f;
    }

    // Presses 検索 with this text and reports where the step ended.
    step search(const QString& text) {
        w_find* f = window->find_window();
        // A changed text puts the start back to the first cell, so this begins a new search, while
        // a bare press() continues the old one.
        f->sle_find->setText(text);
        return press();
    }
    step press() {
        w_find* f = window->find_window();
        // One scripted answer is enough: a step either hits or shows a single box.
        scripted_boxes boxes({1});
        const long before_row = f->iv_found_row;
        f->cb_search->click();
        // click() returns when the search is over, so every step also checks that the button, the
        // text field and the title have left their searching state.
        EXPECT_EQ(f->cb_search->text(), "検索");
        EXPECT_TRUE(f->sle_find->isEnabled());
        EXPECT_NE(f->windowTitle(), "検索中です…");
        if (!boxes.shown().empty()) {
            EXPECT_EQ(boxes.shown().size(), 1u);
            return {0, 0, boxes.shown()[0].title + "/" + boxes.shown()[0].text};
        }
        boxes.answer(1);  // not used: keeps the scripted box count honest
        // Columns count from 1, so 0 means no hit. With no box either, the step ended silently and
        // is reported as "-" with the row from before it.
        if (f->iv_found_column == 0) {
            return {before_row, 0, "-"};
        }
        // A heading hit has row 0 and makes no claim about the current row, so the current cell is
        // compared for data hits only.
        if (f->iv_found_row > 0) {
            // A data hit is the current cell.
            EXPECT_EQ(grid()->get_row(), f->iv_found_row);
            EXPECT_EQ(grid()->get_column(), f->iv_found_column);
        }
        return hit(f->iv_found_row, f->iv_found_column);
    }

    // The start is where the next step begins to look. After a hit in row 2, column 2 it stands at
    // row 2, column 3, so the same cell is not reported twice.
    void expect_start(long row, int column, int mark) {
        w_find* f = window->find_window();
        EXPECT_EQ(f->iv_start_row, row);
        EXPECT_EQ(f->iv_start_column, column);
        EXPECT_EQ(f->iv_start_mark, mark);
    }

    QTableView* pane(const char* name = "pane_1") const {
        return grid()->findChild<QTableView*>(name);
    }

    test_support::test_database db;
};

TEST_F(find_window, opens_only_on_a_result_and_shows_its_controls) {
    {
        // Before any query there is no result: the request shows a notice and creates no window.
        // The block ends the box script before the window is opened for real.
        scripted_boxes boxes({1});
        window->wf_open_win("find");
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, "ＫＡＶＯＴ");
        EXPECT_EQ(boxes.shown()[0].text, "データウィンドウがありません");
        EXPECT_EQ(window->find_window(), nullptr);
    }
    seven_rows();
    // Sent to the SQL editor, so the key must work while the user is typing a statement, not just
    // from the grid.
    QTest::keyClick(page()->mle_sql, Qt::Key_F, Qt::ControlModifier);
    w_find* f = window->find_window();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->objectName(), "w_find");
    EXPECT_EQ(f->windowTitle(), "データ検索");
    EXPECT_EQ(f->parentWidget(), window.get());
    // Four units make one pixel here and the fraction is dropped: 960 / 4 = 240 and 562 / 4 =
    // 140.5, which gives 140.
    EXPECT_EQ(f->size(), QSize(240, 140));  // 960 x 562 units

    // Expected geometry in layout units, measured from the window's corner. An empty text means
    // that no accessible name is checked.
    const struct {
        QWidget* control;
        const char* name;
        QRect units;
        const char* text;
    } controls[] = {
        {f->gb_1, "gb_1", {24, 4, 892, 121}, ""},
        {f->rb_data, "rb_data", {52, 39, 400, 71}, "データ検索"},
        {f->rb_column_name, "rb_column_name", {492, 39, 400, 71}, "列名検索"},
        {f->cbx_only_row, "cbx_only_row", {56, 139, 476, 57}, "選択行のみ検索"},
        {f->cbx_only_col, "cbx_only_col", {56, 199, 476, 57}, "色付列のみ検索"},
        {f->cbx_up_low, "cbx_up_low", {56, 260, 700, 57}, "大文字小文字を区別する"},
        {f->sle_find, "sle_find", {24, 341, 660, 82}, ""},
        {f->cb_search, "cb_search", {712, 338, 200, 89}, "検索"},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.control->objectName(), c.name);
        EXPECT_EQ(f->findChild<QWidget*>(c.name), c.control);
        // Mapped to the window, so the position holds whatever widget the control is a child of.
        const QPoint at = c.control->mapTo(f, QPoint(0, 0));
        // Integer division, as for the window size: sle_find at y 341 with height 82 is expected
        // at pixel 85 with height 20.
        EXPECT_EQ(QRect(at, c.control->size()), QRect(c.units.x() / 4, c.units.y() / 4,
                                                      c.units.width() / 4, c.units.height() / 4));
        if (*c.text) {
            EXPECT_EQ(c.control->accessibleName(), QString::fromUtf8(c.text));
        }
        EXPECT_EQ(c.control->font().family(), "ＭＳ ゴシック");
        EXPECT_EQ(c.control->font().pointSize(), 10);
    }
    EXPECT_TRUE(f->rb_data->isChecked());
    EXPECT_FALSE(f->rb_column_name->isChecked());
    for (QCheckBox* box : {f->cbx_only_row, f->cbx_only_col, f->cbx_up_low}) {
        EXPECT_FALSE(box->isChecked());
    }
    EXPECT_TRUE(f->sle_find->text().isEmpty());
    EXPECT_TRUE(f->cb_search->isDefault());
    expect_start(1, 1, 1);
    EXPECT_EQ(f->iv_found_column, 0);
    EXPECT_FALSE(f->iv_is_in_search || f->iv_is_search_stop);

    // Tab order: text, button, the radio group, the three check boxes.
    QList<QWidget*> order{f->sle_find};
    // The focus chain is a ring, so the walk ends when it is back at the text field. Widgets that
    // Tab does not stop at are left out.
    for (QWidget* w = f->sle_find->nextInFocusChain(); w != f->sle_find;
         w = w->nextInFocusChain()) {
        if (w->focusPolicy() & Qt::TabFocus) {
            order << w;
        }
    }
    EXPECT_EQ(order, (QList<QWidget*>{f->sle_find, f->cb_search, f->rb_data, f->rb_column_name,
                                      f->cbx_only_row, f->cbx_only_col, f->cbx_up_low}));

    // Enter in the text searches, as the default button.
    f->sle_find->setText("ab");
    {
        // No answers are scripted, because a hit shows no box.
        scripted_boxes boxes;
        QTest::keyClick(f->sle_find, Qt::Key_Return);
        EXPECT_EQ(f->iv_found_row, 1);
    }

    // Enter on a check box searches too.
    f->cbx_up_low->setFocus();
    {
        scripted_boxes boxes;
        // Return must search and leave the tick alone: the hit moves on from row 1 to row 2 and
        // the box stays unchecked.
        QTest::keyClick(f->cbx_up_low, Qt::Key_Return);
        EXPECT_EQ(f->iv_found_row, 2);
        EXPECT_FALSE(f->cbx_up_low->isChecked());
    }

    // Ctrl+F from the grid, the menu item and the toolbar button show the same window again.
    f->hide();
    // QApplication::focusWidget() depends on the active window, so the main window is activated
    // before the grid takes the focus and receives the key.
    QApplication::setActiveWindow(window.get());
    grid()->set_focus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(f->isVisible());
    f->hide();
    window->menu().item("m_find")->trigger();
    // The pointer is compared as well as the visibility: the window is kept and shown again, not
    // built anew.
    EXPECT_EQ(window->find_window(), f);
    EXPECT_TRUE(f->isVisible());
    f->hide();
    window->menu().toolbar_item("m_find")->trigger();
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(window->menu().toolbar_item("m_find")->toolTip(), "データウィンドウ内を検索 Ctrl+F");
}

// Each case lists the results of successive presses. Plain "ab" meets row 2 twice, for 'ab' in b
// and 'AB' in c, going through a row's columns before the next row; after the end notice the
// following press begins at the top again.
TEST_F(find_window, steps_through_the_hits_with_each_option) {
    seven_rows();
    const struct {
        // set_up runs after the loop has cleared all options, selections and colours. The length
        // of steps also decides how often the button is pressed.
        const char* what;
        std::function<void(w_find*, u_tabpage*)> set_up;
        const char* text;
        std::vector<step> steps;
    } cases[] = {
        {"without the case option: two hits in a row, then the end and a restart",
         [](w_find*, u_tabpage*) {},
         "ab",
         {hit(1, 2), hit(2, 2), hit(2, 3), hit(5, 2), hit(7, 3), ended, hit(1, 2)}},
        {"with the case option",
         [](w_find* f, u_tabpage*) { f->cbx_up_low->setChecked(true); },
         "ab",
         {hit(2, 2), hit(5, 2), hit(7, 3), ended, hit(2, 2)}},
        {"upper-case text, case option",
         [](w_find* f, u_tabpage*) { f->cbx_up_low->setChecked(true); },
         "AB",
         {hit(2, 3), ended}},
        {"selected rows 3 and 7: the match in 5 is never reported",
         [](w_find* f, u_tabpage* p) {
             // Row 3 is all null and cannot match, so the search has to pass over it and over the
             // unselected 'ab5' to reach row 7.
             p->dw_1->select_row(3, true);
             p->dw_1->select_row(7, true);
             f->cbx_only_row->click();
         },
         "ab",
         {hit(7, 3), ended, hit(7, 3)}},
        {"coloured columns in column order, whatever the order of colouring",
         [](w_find* f, u_tabpage* p) {
             // Column 3 is coloured before column 2, yet the hit in row 2, column 2 is expected
             // ahead of the one in column 3.
             p->uf_set_dwcolor(3, "both", 1);
             p->uf_set_dwcolor(2, "both", 1);
             f->cbx_only_col->click();
         },
         "ab",
         {hit(1, 2), hit(2, 2), hit(2, 3), hit(5, 2), hit(7, 3), ended}},
        {"one coloured column",
         [](w_find* f, u_tabpage* p) {
             p->uf_set_dwcolor(3, "both", 1);
             f->cbx_only_col->click();
         },
         "ab",
         {hit(2, 3), hit(7, 3), ended}},
        {"selected rows and coloured columns together",
         [](w_find* f, u_tabpage* p) {
             // Rows 2 and 7 with column 2 leave two cells, 'ab' and '-', so there is one hit; 'AB'
             // and 'ab7' lie in the uncoloured column 3.
             p->uf_set_dwcolor(2, "both", 1);
             p->dw_1->select_row(2, true);
             p->dw_1->select_row(7, true);
             f->cbx_only_row->click();
             f->cbx_only_col->click();
         },
         "ab",
         {hit(2, 2), ended}},
        {"a null cell never matches (its number would read 0)",
         [](w_find*, u_tabpage*) {},
         "0",
         {ended}},
        {"numbers are found by their text",
         [](w_find*, u_tabpage*) {},
         "5",
         {hit(5, 1), hit(5, 2), ended}},
        {"a text of spaces", [](w_find*, u_tabpage*) {}, "  ", {ended}},
        {"a text longer than any cell",
         [](w_find*, u_tabpage*) {},
         "xAbzxAbzxAbzxAbzxAbzx",
         {ended}},
        {"column names: heading and column",
         [](w_find* f, u_tabpage*) { f->rb_column_name->click(); },
         "B",
         {hit(0, 2), ended, hit(0, 2)}},
        {"column names ignore the row and column limits",
         [](w_find* f, u_tabpage*) {
             // Both limits are ticked with nothing selected or coloured. A data search would
             // answer with a notice, while the heading search finds its column.
             f->cbx_only_row->setChecked(true);
             f->cbx_only_col->setChecked(true);
             f->rb_column_name->click();
         },
         "c",
         {hit(0, 3), ended}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w_find* f = open();
        // Back to the data search before set_up runs: the heading search disables the two limits,
        // and click() does nothing on a disabled check box.
        f->rb_data->click();
        for (QCheckBox* box : {f->cbx_only_row, f->cbx_only_col, f->cbx_up_low}) {
            box->setChecked(false);
        }
        // Row 0 stands for all rows and, in the next call, column 0 for all columns, so no case
        // inherits a selection or a colour.
        grid()->select_row(0, false);
        page()->uf_set_dwcolor(0, "both", 0);
        f->sle_find->clear();
        c.set_up(f, page());
        f->sle_find->setText(QString::fromUtf8(c.text));
        std::vector<step> steps;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            steps.push_back(press());
        }
        EXPECT_EQ(steps, c.steps);
        // Whatever was painted goes at the next step: close the round with a fresh text.
        scripted_boxes boxes({1});
        f->sle_find->setText("none such");
        f->cb_search->click();
    }
}

TEST_F(find_window, paints_only_the_hit_and_restores_the_colours_exactly) {
    seven_rows();
    w_find* f = open();
    const kavot::app_colors& k = kavot::colors();
    page()->uf_set_dwcolor(2, "both", 1);  // a marked column keeps its marks around a hit
    // Taken with the mark already on, so restoring to the default colours would fail the
    // comparisons below.
    const colors before = colors_of(grid());

    ASSERT_EQ(search("ab"), hit(1, 2));
    EXPECT_EQ(grid()->cell_background(1, 2), k.color_found);
    // Row 1 alone is painted; the other six cells of the column keep the user's mark.
    for (long r = 2; r <= 7; ++r) {
        EXPECT_EQ(grid()->cell_background(r, 2), k.color_row_mark) << r;
    }
    EXPECT_EQ(grid()->heading_background(2), k.color_column_mark);
    // These saved colours are what the next step puts back, so they must be the marked ones and
    // not the defaults.
    EXPECT_EQ(f->iv_save_column_head_color, k.color_column_mark);
    EXPECT_EQ(f->iv_save_column_body_color, k.color_row_mark);

    ASSERT_EQ(press(), hit(2, 2));
    // The next step first restores the old hit and then paints the new one, so two hits are not
    // painted at once.
    EXPECT_EQ(grid()->cell_background(1, 2), k.color_row_mark);
    EXPECT_EQ(grid()->cell_background(2, 2), k.color_found);
    ASSERT_EQ(press(), hit(2, 3));
    EXPECT_EQ(grid()->cell_background(2, 3), k.color_found);
    // Column 3 carries no mark, so its other cells show the default colour, unlike those of column
    // 2.
    EXPECT_EQ(grid()->cell_background(1, 3), k.color_row_def);
    EXPECT_EQ(grid()->cell_background(2, 2), k.color_row_mark);

    // A column-name hit paints the heading and the whole column.
    f->rb_column_name->click();
    ASSERT_EQ(search("b"), hit(0, 2));
    EXPECT_EQ(grid()->heading_background(2), k.color_found);
    for (long r = 1; r <= 7; ++r) {
        EXPECT_EQ(grid()->cell_background(r, 2), k.color_found) << r;
    }
    EXPECT_EQ(grid()->get_column(), 2);
    // No other heading contains "b". The step that finds nothing still has to take away the paint
    // of the hit before it.
    EXPECT_EQ(press(), ended);
    EXPECT_EQ(colors_of(grid()), before);

    // Hiding leaves the hit painted; the next step, after reopening, restores it.
    f->rb_data->click();
    // 'ab7' occurs once, in the last row, so the painted cell is known before the window is
    // closed.
    ASSERT_EQ(search("ab7"), hit(7, 3));
    f->close();
    EXPECT_EQ(grid()->cell_background(7, 3), k.color_found);
    open();
    EXPECT_EQ(search("zzz"), ended);
    EXPECT_EQ(colors_of(grid()), before);
}

// Every case first reaches the second hit, so the search stands in the middle of the grid. A reset
// to 1, 1, 1 afterwards can then be told from a start that had not moved.
TEST_F(find_window, shows_each_notice_and_then_starts_again_from_the_top) {
    seven_rows();
    w_find* f = open();
    const struct {
        const char* what;
        std::function<void()> set_up;
        const char* text;
        step shown;
    } cases[] = {
        {"empty text", [] {}, "", box("文字なし/検索文字列を指定して下さい")},
        {"no selected row", [f] { f->cbx_only_row->setChecked(true); }, "ab",
         box("範囲なし/選択行がありません")},
        {"no coloured column", [f] { f->cbx_only_col->setChecked(true); }, "ab",
         box("範囲なし/色付列がありません")},
        {"neither: the rows are told first",
         [f] {
             // Both limits lack something to search in; just the notice about rows is shown, so
             // that check comes first.
             f->cbx_only_row->setChecked(true);
             f->cbx_only_col->setChecked(true);
         },
         "ab", box("範囲なし/選択行がありません")},
        {"nothing found", [] {}, "zzz", ended},
        {"no result on the selected page", [this] { window->tab_1->setCurrentIndex(1); }, "ab",
         box("ＤＷなし/データウィンドウがありません")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The last case moves to another page and the limits stay ticked from earlier ones, so
        // each round returns to the first page without limits.
        window->tab_1->setCurrentIndex(0);
        f->cbx_only_row->setChecked(false);
        f->cbx_only_col->setChecked(false);
        ASSERT_EQ(search("ab"), hit(1, 2));
        ASSERT_EQ(press(), hit(2, 2));
        c.set_up();
        // Setting the text resets the start by itself: the notice must not depend on it.
        f->sle_find->setText(QString::fromUtf8(c.text));
        // This is where the start would be after the hit in row 2, column 2, put back by hand in
        // case the new text has moved it.
        f->iv_start_row = 2;
        f->iv_start_column = 3;
        EXPECT_EQ(press(), c.shown);
        expect_start(1, 1, 1);
    }
    window->tab_1->setCurrentIndex(0);
}

TEST_F(find_window, text_and_limits_reset_the_start_but_case_and_kind_do_not) {
    seven_rows();
    w_find* f = open();
    const struct {
        const char* what;
        std::function<void()> change;
        bool resets;
    } cases[] = {
        {"the text", [f] { f->sle_find->setText("ab "); }, true},
        {"selected rows only", [f] { f->cbx_only_row->click(); }, true},
        {"coloured columns only", [f] { f->cbx_only_col->click(); }, true},
        {"the case option", [f] { f->cbx_up_low->click(); }, false},
        {"the search kind", [f] { f->rb_column_name->click(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f->rb_data->click();
        for (QCheckBox* box : {f->cbx_only_row, f->cbx_only_col, f->cbx_up_low}) {
            box->setChecked(false);
        }
        // Needed after the cases that do not reset: the text may already be "ab" and the start at
        // row 2, column 3, so searching for "ab" alone might not begin at the top.
        f->wf_init_start_value();
        ASSERT_EQ(search("ab"), hit(1, 2));
        ASSERT_EQ(press(), hit(2, 2));
        c.change();
        if (c.resets) {
            expect_start(1, 1, 1);
        } else {
            // Kept at the cell after the last hit, so a changed case option or kind applies to the
            // rest of the grid from there.
            expect_start(2, 3, 1);
        }
    }
    // The kind's titles, and the limits it switches off (their checks stay).
    f->cbx_only_row->setChecked(true);
    f->rb_column_name->click();
    EXPECT_EQ(f->windowTitle(), "列名検索");
    EXPECT_FALSE(f->cbx_only_row->isEnabled() || f->cbx_only_col->isEnabled());
    // Disabled but still ticked, so the limit is in force again on return to the data search.
    EXPECT_TRUE(f->cbx_only_row->isChecked());
    f->rb_data->click();
    EXPECT_EQ(f->windowTitle(), "データ検索");
    EXPECT_TRUE(f->cbx_only_row->isEnabled() && f->cbx_only_col->isEnabled());
}

TEST_F(find_window, close_hides_and_reopening_shows_the_text_selected) {
    seven_rows();
    w_find* f = open();
    ASSERT_EQ(search("ab"), hit(1, 2));
    ASSERT_EQ(press(), hit(2, 2));
    // Closing resets the start at once but keeps the record of the painted hit, which the next
    // step needs to restore the colours.
    f->close();
    EXPECT_FALSE(f->isVisible());
    expect_start(1, 1, 1);
    EXPECT_EQ(f->iv_found_column, 2);  // the hit stays painted while hidden
    window->wf_open_win("find");
    EXPECT_EQ(window->find_window(), f);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->sle_find->text(), "ab");
    // With the old text selected and focused, typing replaces it.
    EXPECT_EQ(f->sle_find->selectedText(), "ab");
    EXPECT_EQ(f->focusWidget(), f->sle_find);
    // Although the text is unchanged, the step begins at the top, because closing has reset the
    // start.
    EXPECT_EQ(press(), hit(1, 2));
}

// A grid of 200,000 rows with "hit" in rows 2 and 200,000 of column 2: long enough a walk for
// the window to breathe many times between the two hits.
class long_search : public find_window {
  protected:
    // Each test begins with the hit in row 2 already found, so the next press has to walk rows 3
    // to 200,000 and can be interrupted on the way.
    void SetUp() override {
        find_window::SetUp();
        db = test_support::make_sqlite_database();
        connect_as(kavot::dbms_other, db);
        // The recursive part counts n from 1 to 200,000; all rows but the two hits hold 'x' and
        // their number, such as 'x3', which cannot match "hit".
        type_and_run(
            "SELECT n, CASE WHEN n IN (2, 200000) THEN 'hit' ELSE 'x' || n END AS v FROM (WITH "
            "RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < 200000) SELECT n "
            "FROM g)");
        ASSERT_EQ(grid()->row_count(), 200000);
        f = open();
        ASSERT_EQ(search("hit"), hit(2, 2));
    }

    // Presses 検索 and, at the first breath of the search, does `during`; returns the state the
    // window showed then.
    struct seen {
        QString button, title;
        bool text_enabled = true;
    };
    seen press_and_meanwhile(const std::function<void()>& during) {
        seen s;
        // A zero timer fires when events are next processed. click() does not return until the
        // search ends, so this runs inside the search. It uses locals by reference, so the search
        // must be long enough to process events before click() returns.
        QTimer::singleShot(0, f, [&] {
            // Read before the action runs, since stopping or closing changes these very values.
            s.button = f->cb_search->text();
            s.title = f->windowTitle();
            s.text_enabled = f->sle_find->isEnabled();
            during();
        });
        scripted_boxes none;  // a stopped search shows nothing
        f->cb_search->click();
        return s;
    }

    w_find* f = nullptr;
};

TEST_F(long_search, stop_ends_it_silently_and_the_next_search_starts_at_the_last_hit_row) {
    // The search button doubles as the stop button, so the second click arrives while the first is
    // still being handled.
    const seen s = press_and_meanwhile([this] { f->cb_search->click(); });
    EXPECT_EQ(s.button, "中止");
    EXPECT_EQ(s.title, "検索中です…");
    EXPECT_FALSE(s.text_enabled);
    EXPECT_EQ(f->cb_search->text(), "検索");
    EXPECT_EQ(f->windowTitle(), "データ検索");
    EXPECT_TRUE(f->sle_find->isEnabled());
    // Both flags must be down again, or the next press would not start as a normal search.
    EXPECT_FALSE(f->iv_is_in_search || f->iv_is_search_stop);
    expect_start(2, 1, 1);  // row 2 had been walked to its end before the stop
    // The old hit was forgotten when the step began, and the stop came before another was found.
    EXPECT_EQ(f->iv_found_column, 0);
    // From the first column of the last hit's row: that hit comes once more, then the next.
    EXPECT_EQ(press(), hit(2, 2));
    EXPECT_EQ(press(), hit(200000, 2));
    EXPECT_EQ(press(), ended);
}

TEST_F(long_search, closing_the_window_during_a_search_only_stops_it) {
    // The close request is used up by stopping the search; a second one, with no search running,
    // hides the window.
    press_and_meanwhile([this] { f->close(); });
    EXPECT_TRUE(f->isVisible());
    expect_start(2, 1, 1);
    f->close();
    EXPECT_FALSE(f->isVisible());
}

TEST_F(long_search, switching_the_worksheet_during_a_search_stops_it_and_starts_afresh) {
    press_and_meanwhile([this] { window->tab_1->setCurrentIndex(1); });
    // A plain stop keeps the start at row 2. The page switch resets it, as that position belongs
    // to the other page's grid.
    expect_start(1, 1, 1);
    EXPECT_EQ(f->iv_found_column, 0);
    EXPECT_EQ(grid()->row_count(), 0);  // the page switched to
    window->tab_1->setCurrentIndex(0);
    // Back on the first page, the earlier hit in row 2 has its column colour again: the
    // interrupted step had restored it before walking on.
    EXPECT_EQ(grid()->cell_background(2, 2), grid()->column_background(2));
    EXPECT_EQ(press(), hit(2, 2));
}

TEST_F(long_search, closing_the_main_window_during_a_search_stops_it) {
    // The main window closes from inside the running search, which must end, and the database
    // connection is gone afterwards.
    press_and_meanwhile([this] { window->close(); });
    EXPECT_FALSE(f->iv_is_in_search);
    EXPECT_FALSE(sqlca().is_connected());
}

TEST_F(find_window, a_new_grid_or_a_cleared_page_starts_the_search_cleanly) {
    seven_rows();
    open();
    ASSERT_EQ(search("ab"), hit(1, 2));
    ASSERT_EQ(press(), hit(2, 2));
    // The same query again, and the user marks the column the old hit was in.
    type_and_run("SELECT a, b, c FROM t ORDER BY rowid");
    // Marked after the new grid is there: colours saved from the old hit in this column must not
    // be put over the mark by the next step.
    page()->uf_set_dwcolor(2, "both", 1);
    const colors marked = colors_of(grid());
    // The new result alone resets the start, before any text is changed.
    expect_start(1, 1, 1);
    EXPECT_EQ(search("ab5"), hit(5, 2));
    EXPECT_EQ(grid()->heading_background(2), kavot::colors().color_column_mark);
    EXPECT_EQ(search("zzz"), ended);
    EXPECT_EQ(colors_of(grid()), marked);

    // Read again, the grid keeps its colours: the hit's paint goes with the old rows.
    ASSERT_EQ(search("ab5"), hit(5, 2));
    // Read again in the same grid, with seven rows returned. Unlike the new query above, this
    // keeps the column marks and has to drop the paint of the hit.
    ASSERT_EQ(grid()->retrieve(), 7);
    EXPECT_EQ(colors_of(grid()), marked);
    expect_start(1, 1, 1);
    EXPECT_EQ(search("zzz"), ended);
    EXPECT_EQ(colors_of(grid()), marked);

    // Cleared by the clear window while a hit is painted: no result, then a clean start.
    ASSERT_EQ(search("ab"), hit(1, 2));
    // The clear window is modal and wf_open_win does not return while it is open, so the timer set
    // beforehand presses its button from within.
    QTimer::singleShot(0, [] {
        auto* clear = qobject_cast<w_clear*>(QApplication::activeModalWidget());
        ASSERT_NE(clear, nullptr);
        clear->cb_clear->click();
    });
    window->wf_open_win("clear");
    ASSERT_FALSE(window->wf_is_dwobj_valid());
    EXPECT_EQ(press(), box("ＤＷなし/データウィンドウがありません"));
    // The columns are swapped and c comes first: 'xAbz' of row 1 is in column 2 because b is now
    // second, not because the old grid is still searched.
    type_and_run("SELECT c, b FROM t ORDER BY rowid");
    // Column 0 marks all columns, so any colour wrongly restored from the old grid would show.
    page()->uf_set_dwcolor(0, "both", 1);
    const colors all_marked = colors_of(grid());
    EXPECT_EQ(search("ab"), hit(1, 2));
    EXPECT_EQ(search("zzz"), ended);
    EXPECT_EQ(colors_of(grid()), all_marked);
}

TEST_F(find_window, tab_switches_and_heading_clicks_start_it_afresh) {
    seven_rows();
    w_find* f = open();
    ASSERT_EQ(search("ab"), hit(1, 2));
    ASSERT_EQ(press(), hit(2, 2));
    window->tab_1->setCurrentIndex(1);
    expect_start(1, 1, 1);
    EXPECT_EQ(f->iv_found_column, 0);  // forgotten, not repainted
    window->tab_1->setCurrentIndex(0);
    // The switch forgets the hit without touching the grid, so its cell is still painted on
    // return, while the next press begins from the top.
    EXPECT_EQ(grid()->cell_background(2, 2), kavot::colors().color_found);
    EXPECT_EQ(press(), hit(1, 2));

    ASSERT_EQ(press(), hit(2, 2));
    QHeaderView* header = pane()->horizontalHeader();
    // Header sections count from 0, so section 0 is column 1. The click goes to its middle, away
    // from the edge where a drag would resize the column.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(0) + header->sectionSize(0) / 2,
                             header->height() / 2));
    // The click has its usual effect of marking the column and in addition resets the search.
    EXPECT_TRUE(page()->uf_is_marked_column(1));
    expect_start(1, 1, 1);
    EXPECT_EQ(f->iv_found_column, 0);
}

TEST_F(find_window, ctrl_click_on_a_heading_painted_by_a_hit_clears_it) {
    seven_rows();
    w_find* f = open();
    f->rb_column_name->click();
    // The heading hit paints column 2 in the found colour although the user has not marked it;
    // that is the state the click below meets.
    ASSERT_EQ(search("b"), hit(0, 2));
    ASSERT_EQ(grid()->heading_background(2), kavot::colors().color_found);
    QHeaderView* header = pane()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      QPoint(header->sectionViewportPosition(1) + header->sectionSize(1) / 2,
                             header->height() / 2));
    // Not the plain heading colour: the click takes it back to plain.
    EXPECT_EQ(grid()->heading_background(2), kavot::colors().color_column_def);
    // The click clears the body along with the heading, since a heading hit had painted the whole
    // column.
    EXPECT_EQ(grid()->cell_background(1, 2), kavot::colors().color_row_def);
}

TEST_F(find_window, a_hit_scrolls_the_pane_that_holds_the_column) {
    db = test_support::make_sqlite_database();
    {
        raw_connection setup(db.connect_string());
        setup.exec(
            "CREATE TABLE w (c1 VARCHAR(60), c2 VARCHAR(60), c3 VARCHAR(60), c4 VARCHAR(60), "
            "c5 VARCHAR(60), c6 VARCHAR(60), c7 VARCHAR(60), c8 VARCHAR(60))");
        setup.exec("INSERT INTO w VALUES ('a', 'b', 'c', 'd', 'target', 'f', 'g', 'h')");
    }
    connect_as(kavot::dbms_other, db);
    type_and_run("SELECT * FROM w");
    ASSERT_EQ(grid()->column_count(), 8);
    open();
    const int x5 = grid()->column_x(5);
    // Column 5 must not start at 0, or a grid that had not scrolled at all would pass the checks
    // below.
    ASSERT_GT(x5, 0);

    ASSERT_EQ(search("target"), hit(1, 5));
    EXPECT_EQ(grid()->horizontal_scroll_position(), x5);  // one pane

    // The split is set in layout units while width() is in pixels, so the width is converted
    // before it is divided.
    const int width = int(ui::px_to_units(grid()->width()));
    const struct {
        const char* what;
        // With the split at a quarter of the width the right pane is expected to scroll to the
        // column, at three quarters the left one.
        int split;
        bool right_pane;
    } cases[] = {
        {"split left of the middle", width / 4, true},
        {"split right of the middle", width * 3 / 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        grid()->set_horizontal_split(c.split);
        QApplication::processEvents();
        // Guards the case: without a real split there would be no second pane to tell apart.
        ASSERT_GT(grid()->horizontal_split(), 0);
        // Both panes go back to the left edge, so a position left by the earlier search cannot
        // pass for a new scroll.
        grid()->set_horizontal_scroll_position(0);
        grid()->set_horizontal_scroll_position2(0);
        // The text is still "target" from the search before, so the start is reset by hand to find
        // the same cell again.
        window->find_window()->wf_init_start_value();
        ASSERT_EQ(search("target"), hit(1, 5));
        if (c.right_pane) {
            EXPECT_EQ(grid()->horizontal_scroll_position2(), x5);
        } else {
            EXPECT_EQ(grid()->horizontal_scroll_position(), x5);
        }
    }
}

// The NULL marker is only painted: the search never finds it.
TEST_F(find_window, never_finds_the_null_marker) {
    reload_with({"NULLTEXT=(null)"});
    seven_rows();
    // Makes sure that the marker is really in use; without it, finding nothing would prove
    // nothing.
    ASSERT_EQ(grid()->null_marker(), "(null)");
    open();
    // Row 3 is null in all three columns and shows the marker there, yet neither a word of it nor
    // its bracket is found.
    EXPECT_EQ(search("null"), ended);
    EXPECT_EQ(search("("), ended);
}

TEST_F(find_window, finds_numbers_and_dates_of_a_postgresql_result_but_never_nulls) {
    db = test_support::make_pg_database();
    connect_as(kavot::dbms_other, db);
    // For g from 1 to 5, m is 10, null, 30, null, 50 and t is null except 'x0y' in row 4. Row 2
    // has the date two days after January 1.
    type_and_run(
        "SELECT g AS n, date '2024-01-01' + g AS d, CASE WHEN g % 2 = 0 THEN NULL ELSE g * 10 "
        "END AS m, CASE WHEN g = 4 THEN 'x0y' END AS t FROM generate_series(1, 5) g ORDER BY g");
    ASSERT_EQ(grid()->row_count(), 5);
    w_find* f = open();
    // The date is found in the form with slashes, as the grid shows it, not in the form with
    // hyphens used in the query.
    EXPECT_EQ(search("2024/01/03"), hit(2, 2));
    // In m and t only (dates hold zeros too): the nulls of rows 2 and 4 never match.
    page()->uf_set_dwcolor(3, "both", 1);
    page()->uf_set_dwcolor(4, "both", 1);
    f->cbx_only_col->click();
    // The hits for "0" are 10, 30, 'x0y' and 50; this search and the four presses after it make
    // five steps, the last being the end notice.
    std::vector<step> steps{search("0")};
    for (int i = 0; i < 4; ++i) {
        steps.push_back(press());
    }
    EXPECT_EQ(steps, (std::vector<step>{hit(1, 3), hit(3, 3), hit(4, 4), hit(5, 3), ended}));
}

}  // namespace

namespace {

// FINDFOLD: the check box folds widths and kana in cells and headings, on each database; off,
// it is not there and look-alikes stay apart.
class find_folding : public find_window, public ::testing::WithParamInterface<path_case> {
  protected:
    // Each cell differs from its search text in another way: half-width kana, full-width letters
    // and digits, and hiragana. 'ｶﾞｲﾄﾞ' has five characters where 'ガイド' has three, so folding must
    // also join the voicing marks to their letters.
    void look_alike_rows() {
        db = GetParam().make();
        // A temporary connection, destroyed at the end of the statement; the rows are inserted
        // over a second one.
        raw_connection(db.connect_string())
            .exec("CREATE TABLE t (\"ｺｰﾄﾞ\" INTEGER, \"なまえ\" VARCHAR(20))");
        raw_connection setup(db.connect_string());
        setup.exec("INSERT INTO t VALUES (1, 'ｶﾞｲﾄﾞ'), (2, 'ＡＢＣ１２３'), (3, 'ぱんだ')");
        connect_as(kavot::dbms_other, db, GetParam().native);
        // Ordered by position, so the query need not quote the half-width column name.
        type_and_run("SELECT * FROM t ORDER BY 1");
        ASSERT_EQ(grid()->row_count(), 3);
    }
};

TEST_P(find_folding, on_look_alikes_are_found_in_cells_and_headings) {
    reload_with({"FINDFOLD=YES"});
    look_alike_rows();
    w_find* f = open();
    ASSERT_TRUE(f->cbx_fold->isVisible());
    EXPECT_EQ(f->cbx_fold->accessibleName(), "全角/半角・ひらがな/カタカナを区別しない");
    EXPECT_FALSE(f->cbx_fold->isChecked());
    // Turning the setting on only offers the box; until it is ticked the search compares the
    // characters as they are.
    EXPECT_EQ(search("ガイド"), ended);  // unticked: as always
    f->cbx_fold->click();
    EXPECT_EQ(search("ガイド"), hit(1, 2));
    // Width and letter case differ at once: the case option is off, so the lower-case text matches
    // the full-width capitals.
    EXPECT_EQ(search("abc123"), hit(2, 2));
    EXPECT_EQ(search("パンダ"), hit(3, 2));
    f->rb_column_name->click();
    // The headings still have their original characters, so the two hits below come from the
    // comparison and not from converted names.
    ASSERT_EQ(headings_of(grid()), (QStringList{"ｺｰﾄﾞ", "なまえ"}));
    EXPECT_EQ(search("コード"), hit(0, 1));
    EXPECT_EQ(search("ナマエ"), hit(0, 2));
}

TEST_P(find_folding, off_the_box_is_not_there_and_look_alikes_stay_apart) {
    look_alike_rows();
    w_find* f = open();
    // Without the setting the check box object still exists, so it can be asked, but it is not
    // shown.
    EXPECT_FALSE(f->cbx_fold->isVisible());
    EXPECT_EQ(search("ガイド"), ended);
    EXPECT_EQ(search("abc123"), ended);
    f->rb_column_name->click();
    EXPECT_EQ(search("コード"), ended);
    // Switched off while the window stays: the box goes and no longer folds.
    reload_with({"FINDFOLD=YES"});
    // Ticked first, so that switching the setting off has a tick to remove.
    f->cbx_fold->click();
    reload_with({"FINDFOLD=NO"});
    EXPECT_FALSE(f->cbx_fold->isVisible());
    // The tick must go with the box: a hidden one that stayed checked would fold without the user
    // seeing why.
    EXPECT_FALSE(f->cbx_fold->isChecked());
    EXPECT_EQ(search("ナマエ"), ended);
}

// Runs both tests once for every database path that every_path() gives, named by path_name.
INSTANTIATE_TEST_SUITE_P(paths, find_folding, every_path(), path_name);

}  // namespace
