// The worksheet page: layout and splitter clamps (in layout units), message log, tooltip,
// initialisation and its refusals, the editor's Tab key, and the SQL view window.
#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>

#include "app/constants.h"
#include "grid/view/datawindow.h"
#include "platform/session/sqlca.h"
#include "platform/ui/ui.h"
#include "shell/m_menu.h"
#include "shell/shell_fixture.h"
#include "support/databases.h"
#include "support/scripted_ui.h"
#include "worksheet/run_fixture.h"
#include "worksheet/u_tabpage.h"
#include "worksheet/w_sqlview.h"

namespace {

// The fixture brings a page to a known size and has it lay itself out, as the tests read positions
// straight after. Sizes are given in layout units, four to a pixel, and the division drops
// fractions: pass multiples of 4, as 900 / 4 = 225, or the page becomes smaller than the numbers a
// test expects.
class page_test : public shell_test {
  protected:
    // The selected page at a size in layout units, laid out as after a window resize.
    u_tabpage* page_of(int width_units, int height_units) {
        u_tabpage* page = window->wf_get_tabpage();
        page->resize(width_units / 4, height_units / 4);
        page->uf_resize(window.get(), false);
        return page;
    }
};

}  // namespace

TEST_F(page_test, layout_follows_the_bars_and_keeps_the_right_margin) {
    u_tabpage* page = page_of(2400, 1400);
    // The vertical bar is placed from the right edge: 2400 - 816 = 1584. The horizontal bar stands
    // at its initial 400.
    EXPECT_EQ(page->uf_get_units_rect(page->st_bar_2).x(), 1584);
    EXPECT_EQ(page->uf_get_units_rect(page->st_bar).y(), 400);
    // The other controls follow from the two bars: the editor is 1584 - 4 = 1580 wide and 400 - 8
    // = 392 high, the log starts at 1584 + 10, and the grid runs from 400 + 12 = 412 to the page's
    // bottom, 1400 - 412 = 988 high.
    EXPECT_EQ(page->uf_get_units_rect(page->mle_sql), QRect(0, 7, 1580, 392));
    EXPECT_EQ(page->uf_get_units_rect(page->mle_1), QRect(1594, 7, 808, 320));
    EXPECT_EQ(page->uf_get_units_rect(page->st_1), QRect(1594, 334, 808, 64));
    EXPECT_EQ(page->uf_get_units_rect(page->dw_1), QRect(0, 412, 2398, 988));
    EXPECT_EQ(page->uf_get_units_rect(page->st_bar), QRect(4, 400, 2392, 11));
    EXPECT_EQ(page->uf_get_units_rect(page->st_bar_2), QRect(1584, 7, 12, 392));
    EXPECT_EQ(page->iv_bar_2_right_margin, 816);
    // Pixels are a quarter of the units.
    EXPECT_EQ(page->mle_sql->geometry(), QRect(0, 1, 395, 98));
}

TEST_F(page_test, window_resize_clamps_the_bars_into_the_page) {
    const struct {
        int width, height;
        int bar_2_x, bar_y;
    } cases[] = {
        {2400, 1400, 1584, 400},  // fits
        {840, 1400, 60, 400},     // W - 816 < 50: snaps to 60
        {900, 1400, 84, 400},     // W - 816 = 84 stays
        {2400, 520, 1584, 360},   // bar below H - 150: H - 160
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // A snapped bar writes its margin back: 840 - 60 leaves 780, and with that a width of 900
        // would put the bar at 120 instead of 84. Hence each case starts from 816.
        window->wf_get_tabpage()->iv_bar_2_right_margin = 816;
        u_tabpage* page = page_of(c.width, c.height);
        EXPECT_EQ(page->uf_get_units_rect(page->st_bar_2).x(), c.bar_2_x);
        EXPECT_EQ(page->uf_get_units_rect(page->st_bar).y(), c.bar_y);
        EXPECT_EQ(page->iv_bar_2_right_margin, c.width - c.bar_2_x);
        // Init puts the horizontal bar back at 400, so that a bar pushed up in one case does not
        // carry over into the next layout.
        page->uf_tabpage_init();
    }
    // A margin under 100 puts the bar at W - 110.
    window->wf_get_tabpage()->iv_bar_2_right_margin = 40;
    u_tabpage* page = page_of(2400, 1400);
    EXPECT_EQ(page->uf_get_units_rect(page->st_bar_2).x(), 2290);
    // A very low page pushes the bar up to H - 160; a taller page then brings it back to 150.
    page = page_of(2400, 200);
    EXPECT_EQ(page->uf_get_units_rect(page->st_bar).y(), 40);
    page = page_of(2400, 1400);
    // The earlier position is not remembered: the 40 left by the low page is raised to the minimum
    // of 150, not to the 400 of before. On the low page itself the limit at the bottom wins over
    // that minimum, 200 - 160 = 40.
    EXPECT_EQ(page->uf_get_units_rect(page->st_bar).y(), 150);
}

TEST_F(page_test, dragging_the_horizontal_bar_follows_the_mouse_and_clamps_at_the_edges) {
    u_tabpage* page = page_of(2400, 1400);
    page->uf_bar_dragbegin(page->st_bar);
    EXPECT_TRUE(window->iv_is_in_drag);
    EXPECT_EQ(window->iv_dragobj, page->st_bar);
    EXPECT_TRUE(window->wf_is_drag_timer_active());

    // The ticks are driven by hand here, with the mouse in layout units of the page. The bar is 11
    // high, so its half is 5 and 700 gives 695.
    page->uf_bar_dragwithin(page->st_bar, QPoint(500, 700));
    EXPECT_EQ(page->uf_get_units_rect(page->st_bar).y(), 695);  // the mouse minus half the bar
    EXPECT_TRUE(window->iv_is_in_drag);

    // Reaching an edge does two things at once: the bar snaps to its limit and the drag ends,
    // timer included. Another drag therefore needs its own uf_bar_dragbegin.
    page->uf_bar_dragwithin(page->st_bar, QPoint(500, 100));  // above 140
    EXPECT_EQ(page->uf_get_units_rect(page->st_bar).y(), 150);
    EXPECT_FALSE(window->iv_is_in_drag);
    EXPECT_EQ(window->iv_dragobj, nullptr);
    EXPECT_FALSE(window->wf_is_drag_timer_active());
    // The drag's end lays the page out for the new bar.
    EXPECT_EQ(page->uf_get_units_rect(page->mle_sql).height(), 142);

    page->uf_bar_dragbegin(page->st_bar);
    // The limit is 1400 - 150 = 1250. The mouse at 1300 is past it, so the bar snaps to 1400 - 160
    // = 1240.
    page->uf_bar_dragwithin(page->st_bar, QPoint(500, 1300));  // below H - 150
    EXPECT_EQ(page->uf_get_units_rect(page->st_bar).y(), 1240);
    EXPECT_FALSE(window->iv_is_in_drag);

    // Sideways out of the page ends the drag where the last tick left the bar.
    page->uf_bar_dragbegin(page->st_bar);
    page->uf_bar_dragwithin(page->st_bar, QPoint(500, 600));
    // The height of 800 would be a valid place for the bar; it is the x of 2390, at the page's
    // right edge, that ends the drag. The bar stays at 595, from the 600 of the tick before.
    page->uf_bar_dragwithin(page->st_bar, QPoint(2390, 800));
    EXPECT_EQ(page->uf_get_units_rect(page->st_bar).y(), 595);
    EXPECT_FALSE(window->iv_is_in_drag);
}

TEST_F(page_test, dragging_the_vertical_bar_stays_above_the_horizontal_bar) {
    u_tabpage* page = page_of(2400, 1400);
    page->uf_bar_dragbegin(page->st_bar_2);
    // Half of the bar's width of 12 is taken off: 1000 - 6 = 994.
    page->uf_bar_dragwithin(page->st_bar_2, QPoint(1000, 200));
    EXPECT_EQ(page->uf_get_units_rect(page->st_bar_2).x(), 994);
    EXPECT_TRUE(window->iv_is_in_drag);

    // Leaving downwards does not snap: the x of 1200 is ignored, the bar stays at 994 and the
    // margin becomes 1406, which later resizes start from.
    page->uf_bar_dragwithin(page->st_bar_2, QPoint(1200, 500));  // below the horizontal bar
    EXPECT_EQ(page->uf_get_units_rect(page->st_bar_2).x(), 994);
    EXPECT_FALSE(window->iv_is_in_drag);
    EXPECT_EQ(page->iv_bar_2_right_margin, 2400 - 994);

    const struct {
        int mouse_x;
        int bar_x;
    } edges[] = {{10, 30}, {2380, 2350}};
    // Both edges snap and end the drag, so the loop begins a new one each time. The y of 200 is
    // above the horizontal bar at 400, which leaves x as the one reason for the end.
    for (const auto& e : edges) {
        page->uf_bar_dragbegin(page->st_bar_2);
        page->uf_bar_dragwithin(page->st_bar_2, QPoint(e.mouse_x, 200));
        EXPECT_EQ(page->uf_get_units_rect(page->st_bar_2).x(), e.bar_x);
        EXPECT_FALSE(window->iv_is_in_drag);
    }
}

TEST_F(page_test, only_one_bar_is_dragged_at_a_time) {
    u_tabpage* page = page_of(2400, 1400);
    page->uf_bar_dragbegin(page->st_bar);
    page->uf_bar_dragbegin(page->st_bar_2);
    // The second begin changes nothing while a drag is on; the first bar stays the dragged object
    // until its own end.
    EXPECT_EQ(window->iv_dragobj, page->st_bar);
    // The editor is not a bar, so even a point well inside the page is no valid position for it.
    EXPECT_FALSE(page->uf_is_bar_xy_valid(page->mle_sql, QPoint(500, 500)));
    page->uf_bar_dragend(page->st_bar);
}

TEST_F(page_test, pressing_a_bar_starts_the_drag_and_releasing_it_ends_the_drag) {
    window->show();
    u_tabpage* page = page_of(2400, 1400);
    // Real mouse events go through the bar's own handling, unlike the direct calls above. The
    // point is in the bar's pixels, not in layout units: 11 units are less than 3 pixels, so y has
    // to stay very small to hit it.
    QTest::mousePress(page->st_bar, Qt::LeftButton, Qt::NoModifier, QPoint(5, 1));
    EXPECT_EQ(window->iv_dragobj, page->st_bar);
    EXPECT_EQ(page->st_bar->palette().color(QPalette::Window), QColor(130, 130, 130));
    QTest::mouseRelease(page->st_bar, Qt::LeftButton, Qt::NoModifier, QPoint(5, 1));
    EXPECT_FALSE(window->iv_is_in_drag);
    EXPECT_FALSE(window->wf_is_drag_timer_active());
}

TEST_F(page_test, message_log_lines_end_in_crlf_and_continue_joins_one_line) {
    u_tabpage* page = window->wf_get_tabpage();
    page->uf_add_msg("old");
    // Setting replaces the whole log, so "old" is gone; adding appends a line and its CRLF.
    // Continuing appends without a line end, which lets the result of a statement follow on the
    // line that announced it.
    page->uf_set_msg("3件 表示されました");
    page->uf_add_msg("(読込中止)");
    EXPECT_EQ(page->uf_get_msg(), "3件 表示されました\r\n(読込中止)\r\n");

    page->uf_continue_msg("INSERT...");
    page->uf_add_msg("完了 1件");
    EXPECT_EQ(page->uf_get_msg(), "3件 表示されました\r\n(読込中止)\r\nINSERT...完了 1件\r\n");
    EXPECT_EQ(page->mle_1->document()->blockCount(), 4);  // three lines and the empty last one
}

TEST_F(page_test, tooltip_is_the_first_line_of_the_sql) {
    const struct {
        const char* sql;
        const char* tooltip;
    } cases[] = {{"SELECT * FROM emp", "SELECT * FROM emp"},
                 {"SELECT *\r\nFROM emp", "SELECT *"},
                 {"\r\nSELECT 1", ""},
                 {"", ""}};
    // Pages are counted from 1 and the tabs of tab_1 from 0, so page 4 has the tooltip of index 3.
    // A script that starts with a line break has an empty first line and gets an empty tooltip,
    // not the text of its second line.
    u_tabpage* page = window->wf_get_tabpage(4);
    for (const auto& c : cases) {
        page->uf_set_sql(c.sql);  // a change of the text refreshes the tooltip
        EXPECT_EQ(window->tab_1->tabToolTip(3), c.tooltip) << c.sql;
    }
}

TEST_F(page_test, a_tooltip_longer_than_the_screen_is_cut_with_an_ellipsis) {
    u_tabpage* page = window->wf_get_tabpage(4);
    const int screen_width = page->screen()->availableGeometry().width();
    const QString long_line = "SELECT " + QString("x, ").repeated(50000) + "y FROM t";
    // The same long line is tried alone and with a thousand lines after it, as the cut has to
    // depend on the first line only. The width is measured in the tooltip's own font.
    for (const QString& rest : {QString(), QString("\r\nFROM t\r\n").repeated(1000)}) {
        page->uf_set_sql(long_line + rest);
        const QString tooltip = window->tab_1->tabToolTip(3);
        EXPECT_TRUE(tooltip.startsWith("SELECT x, x, "));
        EXPECT_TRUE(tooltip.endsWith(QChar(0x2026)));  // …
        EXPECT_LE(QFontMetrics(QToolTip::font()).horizontalAdvance(tooltip), screen_width);
    }
    // A line that fits stays whole, with the rest of a long script not read.
    page->uf_set_sql("SELECT 1\r\n" + QString("-- more\r\n").repeated(100000));
    EXPECT_EQ(window->tab_1->tabToolTip(3), "SELECT 1");
}

TEST_F(page_test, init_resets_the_page_to_a_fresh_worksheet) {
    u_tabpage* page = window->wf_get_tabpage(2);
    // The page is first moved away from its fresh state, so that the checks below show what init
    // itself puts back.
    page->uf_set_sql("SELECT 2");
    page->uf_add_msg("done");
    page->st_1->setText("1/3");
    page->uf_set_tabtextcolor(kavot::colors().color_tabtext_02);
    page->uf_set_tabbackcolor_index(4);
    page->uf_set_tabbackcolor();
    page->uf_set_sql_source("SELECT 2");
    window->wf_set_fontsize(15);

    page->uf_tabpage_init();
    EXPECT_EQ(page->uf_get_sql(), "SELECT * FROM ");
    EXPECT_EQ(page->uf_get_msg(), "");
    EXPECT_EQ(page->st_1->text(), "");
    EXPECT_EQ(page->uf_get_tabtextcolor(), kavot::colors().color_tabtext_01);
    EXPECT_EQ(page->uf_get_tabbackcolor_index(), 1);
    EXPECT_EQ(page->uf_get_tabbackcolor(), kavot::colors().color_tab_01);
    // The size comes from the window's setting of 15, so a reset page keeps the font size the user
    // chose.
    EXPECT_EQ(page->mle_sql->font().pointSize(), 15);
    EXPECT_EQ(page->iv_bar_2_right_margin, 816);
    EXPECT_EQ(page->uf_get_units_rect(page->st_bar).y(), 400);
    EXPECT_EQ(page->uf_get_sql_source(), "SELECT 2");  // kept for the SQL view
}

TEST_F(run_test, init_is_refused_during_a_retrieve_and_a_pending_cancel) {
    u_tabpage* page = window->wf_get_tabpage(3);
    page->uf_set_sql("SELECT 3");
    {
        // The retrieve runs on page 1 while page 3 is the one reset: the refusal does not depend
        // on which page is reading.
        start_long_retrieve();  // on page 1: any retrieve holds the session
        test_support::scripted_boxes boxes({1});
        page->uf_tabpage_init();
        // The retrieve is stopped before the checks, as a failing ASSERT leaves the test at once
        // and would leave it running.
        stop_retrieve();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, "読込中");
        EXPECT_EQ(boxes.shown()[0].text, "データベースから読込中です");
    }
    EXPECT_EQ(page->uf_get_sql(), "SELECT 3");
    {
        test_support::scripted_boxes boxes({1});
        // The flag is raised by hand to stand for a cancel still under way, and lowered again
        // before the checks for the same reason. It belongs to the page being reset.
        page->iv_is_in_dbcancel = true;
        page->uf_tabpage_init();
        page->iv_is_in_dbcancel = false;
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, "読込ｷｬﾝｾﾙ中");
        EXPECT_EQ(boxes.shown()[0].text, "データベースからの読込をｷｬﾝｾﾙ中です");
    }
    EXPECT_EQ(page->uf_get_sql(), "SELECT 3");
}

TEST_F(page_test, tab_in_the_editor_types_a_tab_and_keeps_the_focus) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    u_tabpage* page = window->wf_get_tabpage();
    page->uf_set_sql("SELECT");
    page->mle_sql->setFocus();
    // With the cursor at the end the tab lands behind the word. The clipboard text set next must
    // survive, which shows that the key does not work through the clipboard.
    page->mle_sql->moveCursor(QTextCursor::End);
    ui::set_clipboard_text("on the clipboard");
    QTest::keyClick(page->mle_sql, Qt::Key_Tab);
    EXPECT_EQ(page->uf_get_sql(), "SELECT\t");
    EXPECT_EQ(QApplication::focusWidget(), page->mle_sql);
    EXPECT_EQ(ui::clipboard_text(), "on the clipboard");
    // Tab stops every four characters.
    const qreal space = QFontMetricsF(page->mle_sql->font()).horizontalAdvance(' ');
    EXPECT_DOUBLE_EQ(page->mle_sql->tabStopDistance(), 4 * space);

    // Only the editor keeps Tab: in the message log it moves on to the grid.
    page->uf_set_msg("log");
    page->mle_1->setFocus();
    QTest::keyClick(page->mle_1, Qt::Key_Tab);
    EXPECT_EQ(page->uf_get_msg(), "log\r\n");
    // isAncestorOf is false for the widget itself, so the focus has to be on a child inside the
    // grid, not on dw_1.
    EXPECT_TRUE(page->dw_1->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(page_test, sql_view_shows_the_source_of_the_selected_page_as_it_was_when_opened) {
    window->tab_1->setCurrentIndex(1);
    window->wf_get_tabpage()->uf_set_sql_source("SELECT *\r\n\tFROM emp");
    window->menu().item("m_sqlview")->trigger();
    auto* view = window->findChild<w_sqlview*>("w_sqlview");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->windowTitle(), "データウィンドウ SQLソース");
    EXPECT_EQ(view->mle_1->toPlainText(), "SELECT *\n\tFROM emp");

    // Opening again brings the same window forward with its old text, also out of the taskbar.
    window->wf_get_tabpage()->uf_set_sql_source("SELECT 2");
    view->showMinimized();
    // This takes the other way in, by name instead of by the menu, and must find the open window
    // rather than create a second one.
    window->wf_open_win("sqlview");
    EXPECT_EQ(window->findChildren<w_sqlview*>().size(), 1);
    EXPECT_EQ(view->mle_1->toPlainText(), "SELECT *\n\tFROM emp");
    EXPECT_FALSE(view->isMinimized());

    // Tab in the text moves on to the buttons; it types nothing.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    view->mle_1->setFocus();
    QTest::keyClick(view->mle_1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view->cb_copy);
    EXPECT_EQ(view->mle_1->toPlainText(), "SELECT *\n\tFROM emp");

    view->cb_copy->click();
    // The text widget holds its line breaks as LF; the copy puts them on the clipboard as CRLF.
    EXPECT_EQ(ui::clipboard_text(), "SELECT *\r\n\tFROM emp");
    // Copying also selects the whole text. The sizes are compared because Qt's selectedText has a
    // paragraph separator where toPlainText has LF.
    EXPECT_EQ(view->mle_1->textCursor().selectedText().size(), view->mle_1->toPlainText().size());
    view->cb_close->click();
    // Closing deletes the window later, through an event. No event loop runs here to deliver it,
    // so it is sent by hand before the window is looked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->findChild<w_sqlview*>("w_sqlview"), nullptr);
}

TEST_F(page_test, sql_view_of_an_empty_source_copies_an_empty_text) {
    // The text put there first tells an empty copy apart from a copy that does nothing.
    ui::set_clipboard_text("before");
    // This view lives on the stack and must not be closed through cb_close, which would have it
    // deleted a second time.
    w_sqlview view(window.get(), QString());
    view.cb_copy->click();
    EXPECT_EQ(ui::clipboard_text(), "");
}

TEST_F(page_test, init_drops_the_result_grid_with_its_unsaved_changes) {
    const auto db = test_support::make_sqlite_database();
    // A connection of its own prepares the table and later reads it back, apart from the session
    // the grid uses.
    test_support::raw_connection setup(db.connect_string());
    ASSERT_TRUE(setup.exec("CREATE TABLE t (a integer, b varchar(10))"));
    ASSERT_TRUE(setup.exec("INSERT INTO t VALUES (1, 'x')"));
    transaction& session = sqlca();
    session.DBMS = "ODBC";
    session.DBParm = "ConnectString='" + db.connect_string() + "'";
    session.connect();
    ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();

    u_tabpage* page = window->wf_get_tabpage(2);
    QString error;
    ASSERT_EQ(page->dw_1->create(describe_select(session, "SELECT a, b FROM t", "", error)), 1)
        << error.toStdString();
    page->dw_1->set_transaction(&session);
    ASSERT_EQ(page->dw_1->retrieve(), 1);
    ASSERT_EQ(page->dw_1->set_item(1, 2, "changed"), 1);
    // The pending change has to exist first, or the count of 0 after init would prove nothing.
    ASSERT_EQ(page->dw_1->modified_count(), 1);
    EXPECT_TRUE(window->wf_is_dwobj_valid(2));
    EXPECT_FALSE(window->wf_is_dwobj_valid(1));
    EXPECT_FALSE(window->wf_is_dwobj_valid(21));

    page->uf_tabpage_init();
    EXPECT_FALSE(page->dw_1->has_description());
    EXPECT_EQ(page->dw_1->modified_count(), 0);
    EXPECT_FALSE(window->wf_is_dwobj_valid(2));
    // sqlca is shared by the whole program, so the test disconnects what it connected.
    session.disconnect();
    // The row is read from the database, not from the grid: the change was dropped by init, not
    // saved.
    EXPECT_EQ(setup.rows("SELECT b FROM t"), QStringList{"x"});
}
