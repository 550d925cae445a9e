// The main window: start-up state, tabs (show, move, colours), font size, settings reload,
// the editor command, the window commands and closing.
#include <QAction>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "app/constants.h"
#include "grid/view/datawindow.h"
#include "platform/session/sqlca.h"
#include "platform/units/layout_units.h"
#include "shell/m_menu.h"
#include "shell/shell_fixture.h"
#include "support/databases.h"
#include "support/scripted_ui.h"
#include "worksheet/u_tabpage.h"

namespace {

// Reads the labels in display order, so comparing with one_to_twenty() checks both their number
// and their sequence.
QStringList tab_texts(QTabWidget* tabs) {
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i) {
        texts << tabs->tabText(i);
    }
    return texts;
}

QStringList one_to_twenty() {
    QStringList texts;
    for (int i = 1; i <= 20; ++i) {
        texts << QString::number(i);
    }
    return texts;
}

// Collects every checked size instead of the first one found. Two items checked at once, or none,
// then show up as a list of the wrong length.
QStringList checked_font_sizes(const m_menu& menu) {
    QStringList checked;
    for (QAction* item : menu.fontsize_items()) {
        if (item->isChecked()) {
            checked << item->text();
        }
    }
    return checked;
}

}  // namespace

TEST_F(shell_test, opens_unconnected_with_twenty_fresh_pages_and_page_one_selected) {
    EXPECT_EQ(window->windowTitle(), "ＫＡＶＯＴ - 未接続");
    EXPECT_EQ(tab_texts(window->tab_1), one_to_twenty());
    EXPECT_EQ(window->tab_1->currentIndex(), 0);
    for (int i = 1; i <= 20; ++i) {
        u_tabpage* page = window->wf_get_tabpage(i);
        EXPECT_EQ(page->objectName(), QStringLiteral("tabpage_%1").arg(i));
        EXPECT_EQ(page->uf_get_sql(), "SELECT * FROM ");
        EXPECT_EQ(window->tab_1->tabToolTip(i - 1), "SELECT * FROM ");
        EXPECT_EQ(page->uf_get_tabbackcolor_index(), 1);
    }
    // Without a number the call gives the selected page, which is the first one after start-up.
    EXPECT_EQ(window->wf_get_tabpage(), window->wf_get_tabpage(1));
    // No settings file: 11 points, read-only.
    EXPECT_EQ(window->wf_get_fontsize(), 11);
    EXPECT_EQ(checked_font_sizes(window->menu()), QStringList{"11"});
    EXPECT_FALSE(window->menu().item("m_cmd")->isVisible());
}

TEST_F(shell_test, tab_show_wraps_round_at_both_ends) {
    // Going left from index 0 must land on 19, and right from there on 0 again. The later "up" is
    // no known direction and leaves the selection alone.
    window->wf_tab_show("left");
    EXPECT_EQ(window->tab_1->currentIndex(), 19);
    window->wf_tab_show("right");
    EXPECT_EQ(window->tab_1->currentIndex(), 0);
    window->wf_tab_show("right");
    EXPECT_EQ(window->tab_1->currentIndex(), 1);
    window->wf_tab_show("up");
    EXPECT_EQ(window->tab_1->currentIndex(), 1);
}

TEST_F(shell_test, moved_page_keeps_its_contents_and_the_tabs_read_one_to_twenty) {
    // The pointer is kept so that the test can tell a page that really moved from one whose
    // contents were copied to a neighbour.
    u_tabpage* third = window->wf_get_tabpage(3);
    third->uf_set_sql("SELECT 3\r\nFROM dual");
    window->tab_1->setCurrentIndex(2);

    window->wf_tab_move("right");
    // Three things must follow the move: the page object sits at the new number, it stays
    // selected, and its tooltip, the first line of its text, moves to index 3. The labels must not
    // follow, since they number positions.
    EXPECT_EQ(window->wf_get_tabpage(4), third);
    EXPECT_EQ(window->wf_get_tabpage(), third);
    EXPECT_EQ(tab_texts(window->tab_1), one_to_twenty());
    EXPECT_EQ(window->tab_1->tabToolTip(3), "SELECT 3");

    window->wf_tab_move("left");
    EXPECT_EQ(window->wf_get_tabpage(3), third);
    EXPECT_EQ(window->wf_get_tabpage(3)->uf_get_sql(), "SELECT 3\r\nFROM dual");
    EXPECT_EQ(tab_texts(window->tab_1), one_to_twenty());
    EXPECT_EQ(window->tab_1->tabToolTip(2), "SELECT 3");
}

TEST_F(shell_test, tab_move_at_the_ends_changes_nothing) {
    // Unlike tab_show, a move does not wrap round: the first page cannot go left nor the last one
    // right. Positions count from 1, so one is subtracted to select the tab.
    const struct {
        int position;
        const char* direction;
    } cases[] = {{1, "left"}, {20, "right"}, {5, "sideways"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        window->tab_1->setCurrentIndex(c.position - 1);
        u_tabpage* page = window->wf_get_tabpage();
        window->wf_tab_move(c.direction);
        EXPECT_EQ(window->wf_get_tabpage(c.position), page);
        EXPECT_EQ(window->tab_1->currentIndex(), c.position - 1);
        EXPECT_EQ(tab_texts(window->tab_1), one_to_twenty());
    }
}

TEST_F(shell_test, double_clicks_cycle_the_tab_colour_and_shift_resets_it) {
    // The window is shown first so that the tab bar is laid out and tabRect gives a place that can
    // be clicked.
    window->show();
    QTabBar* bar = window->tab_1->tabBar();
    u_tabpage* page = window->wf_get_tabpage(2);
    const auto& c = kavot::colors();
    // Starting from colour 1, five double clicks pass through 2, 3, 4 and 5 and come back to 1.
    const long expected[] = {c.color_tab_02, c.color_tab_03, c.color_tab_04, c.color_tab_05,
                             c.color_tab_01};
    for (int i = 0; i < 5; ++i) {
        QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
        // For i = 0 the index is 2 and for i = 3 it is 5; the last round, i = 4, wraps to 1.
        EXPECT_EQ(page->uf_get_tabbackcolor_index(), i == 4 ? 1 : i + 2);
        EXPECT_EQ(page->uf_get_tabbackcolor(), expected[i]);
    }
    // Two more clicks bring the page to colour 3, because a reset tried on colour 1 would prove
    // nothing.
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
    EXPECT_EQ(page->uf_get_tabbackcolor_index(), 3);
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::ShiftModifier, bar->tabRect(1).center());
    EXPECT_EQ(page->uf_get_tabbackcolor_index(), 1);
    EXPECT_EQ(page->uf_get_tabbackcolor(), c.color_tab_01);
    // Off the tabs nothing changes.
    window->ue_tab_doubleclicked(0, false);
    EXPECT_EQ(page->uf_get_tabbackcolor_index(), 1);
}

TEST_F(shell_test, ctrl_t_cycles_the_selected_tab_and_ctrl_shift_t_resets_it) {
    window->tab_1->setCurrentIndex(4);
    u_tabpage* page = window->wf_get_tabpage();
    // ue_key returns true when it has used the key. Two presses take the selected page from colour
    // 1 to 3, and page 1 must not change with it.
    EXPECT_TRUE(window->ue_key(Qt::Key_T, Qt::ControlModifier));
    EXPECT_TRUE(window->ue_key(Qt::Key_T, Qt::ControlModifier));
    EXPECT_EQ(page->uf_get_tabbackcolor_index(), 3);
    EXPECT_EQ(window->wf_get_tabpage(1)->uf_get_tabbackcolor_index(), 1);
    EXPECT_TRUE(window->ue_key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(page->uf_get_tabbackcolor_index(), 1);
}

TEST_F(shell_test, colour_travels_with_a_moved_page) {
    window->tab_1->setCurrentIndex(0);
    // The handler counts tabs from 1, with 0 for a click beside them. Page 1 takes colour 2 and
    // carries it to position 2, while the page that changes places with it brings colour 1 along.
    window->ue_tab_doubleclicked(1, false);
    window->wf_tab_move("right");
    EXPECT_EQ(window->wf_get_tabpage(2)->uf_get_tabbackcolor(), kavot::colors().color_tab_02);
    EXPECT_EQ(window->wf_get_tabpage(1)->uf_get_tabbackcolor(), kavot::colors().color_tab_01);
}

TEST_F(shell_test, resize_sizes_the_tab_control_and_lays_out_the_selected_page) {
    using ui::px_to_units;
    using ui::units_to_px;
    window->show();
    // Sizes are given in layout units and converted to pixels. The events are processed afterwards
    // so that the resize has been dealt with before the cases begin.
    window->resize(units_to_px(2400), units_to_px(1600));
    QCoreApplication::processEvents();
    u_tabpage* page = window->wf_get_tabpage();
    const auto bar_2_x = [page] { return page->uf_get_units_rect(page->st_bar_2).x(); };
    // A minimised window changes nothing. Before the window counts as opened, the tab control is
    // sized but the page is not laid out. Restored and maximised windows get both.
    const struct {
        bool opened;
        int sizetype;  // 0 restored, 1 minimised, 2 maximised
        bool sized;
        bool laid_out;
    } cases[] = {{true, 1, false, false},
                 {false, 0, true, false},
                 {true, 2, true, true},
                 {true, 0, true, true}};
    for (const auto& c : cases) {
        // The trace number joins both inputs: 12 means opened and maximised, 0 means not yet
        // opened and restored.
        SCOPED_TRACE(c.sizetype + 10 * c.opened);
        // Making the tab control 40 pixels too small lets the test see whether ue_resize sizes it
        // again.
        window->tab_1->resize(window->tab_1->width() - 40, window->tab_1->height() - 40);
        // The page is laid out before the margin changes, so bar_before holds the old place. Just
        // a further layout can then move the bar to the new margin.
        page->uf_resize(window.get(), false);
        page->iv_bar_2_right_margin = 1000;  // a layout would move the bar
        const int bar_before = bar_2_x();
        window->iv_is_opened = c.opened;
        window->ue_resize(c.sizetype);
        // The comparison itself is compared with c.sized, so a case that must not size the control
        // fails if the size fits after all. The control is the window less 50 units in width and
        // 300 in height.
        EXPECT_EQ(window->tab_1->width() == units_to_px(px_to_units(window->width()) - 50),
                  c.sized);
        EXPECT_EQ(window->tab_1->height() == units_to_px(px_to_units(window->height()) - 300),
                  c.sized);
        EXPECT_EQ(bar_2_x(), c.laid_out ? px_to_units(page->width()) - 1000 : bar_before);
    }
}

TEST_F(shell_test, font_size_checks_the_item_of_that_size_or_none) {
    const struct {
        int size;
        QStringList checked;
    } cases[] = {{16, {"16"}}, {8, {"8"}}, {13, {"13"}}, {20, {}}, {0, {}}};
    // For 20 and 0 the menu has no item: nothing may stay checked from the case before, yet the
    // size is stored and returned as given.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        window->wf_set_fontsize(c.size);
        EXPECT_EQ(checked_font_sizes(window->menu()), c.checked);
        EXPECT_EQ(window->wf_get_fontsize(), c.size);
    }
}

TEST_F(shell_test, font_size_menu_sets_the_selected_editor_only) {
    window->tab_1->setCurrentIndex(1);
    // The menu acts on the selected page 2; page 3 keeps the 11 points it started with, and the
    // check mark follows the selected page's size.
    window->menu().item("m_fs14")->trigger();
    EXPECT_EQ(window->wf_get_tabpage(2)->mle_sql->font().pointSize(), 14);
    EXPECT_EQ(window->wf_get_tabpage(3)->mle_sql->font().pointSize(), 11);
    EXPECT_EQ(checked_font_sizes(window->menu()), QStringList{"14"});
}

TEST_F(shell_test, reload_applies_settings_and_keeps_the_pages) {
    window->tab_1->setCurrentIndex(1);
    window->wf_get_tabpage(2)->uf_set_sql("SELECT kept");
    window->wf_get_tabpage(2)->uf_add_msg("log kept");

    // The doubled backslash puts a backslash and an n into the settings file, which the program
    // turns into CR LF. The switches are read as yes or no, here once in lower and once in upper
    // case.
    reload_with({"DEFSQL=SELECT 1\\nFROM t", "FONTSIZE=13", "COLTXT_O=yes", "COLTXT_U=NO"});
    EXPECT_EQ(window->iv_ini.iv_ini_defsql, "SELECT 1\r\nFROM t");
    EXPECT_EQ(window->wf_get_tabpage(2)->uf_get_sql(), "SELECT kept");
    EXPECT_EQ(window->wf_get_tabpage(2)->uf_get_msg(), "log kept\r\n");
    // The reload changes the size of the selected page at once. Page 5 keeps its 11 points until
    // it is initialised again.
    EXPECT_EQ(window->wf_get_tabpage(2)->mle_sql->font().pointSize(), 13);
    EXPECT_EQ(window->wf_get_tabpage(5)->mle_sql->font().pointSize(), 11);
    EXPECT_EQ(checked_font_sizes(window->menu()), QStringList{"13"});
    EXPECT_TRUE(window->wf_is_column_order_checked());
    EXPECT_FALSE(window->wf_is_column_upper_checked());

    // A page initialised later takes the new text and size.
    window->wf_get_tabpage(5)->uf_tabpage_init();
    EXPECT_EQ(window->wf_get_tabpage(5)->uf_get_sql(), "SELECT 1\r\nFROM t");
    EXPECT_EQ(window->wf_get_tabpage(5)->mle_sql->font().pointSize(), 13);

    // Keys removed from the file fall back to their defaults.
    reload_with({"; nothing"});
    EXPECT_EQ(window->iv_ini.iv_ini_defsql, "SELECT * FROM ");
    EXPECT_FALSE(window->wf_is_column_order_checked());
}

TEST_F(shell_test, page_font_face_comes_from_the_settings_and_renders_with_a_japanese_face) {
    // The font holds the face name asked for, whereas QFontInfo tells which face is really used.
    // The two differ here because the requested face is replaced by another one with Japanese
    // characters.
    EXPECT_EQ(window->wf_get_tabpage(1)->mle_sql->font().family(), "ＭＳ 明朝");
    EXPECT_EQ(QFontInfo(window->wf_get_tabpage(1)->mle_sql->font()).family(), "VL Gothic");
    EXPECT_EQ(QFontInfo(window->wf_get_tabpage(1)->mle_1->font()).family(), "VL Gothic");
    EXPECT_EQ(QFontInfo(window->tab_1->font()).family(), "VL Gothic");
}

TEST_F(shell_test, ini_fileopen_starts_the_users_editor_with_the_settings_path) {
    const QString record = folder.filePath("args.txt");
    const QString script = folder.filePath("editor.sh");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script writes its arguments, one to a line, into a temporary file and then renames it.
    // The record therefore appears complete, and the wait below cannot read it half written.
    file.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + record.toUtf8() + ".tmp\"\nmv \"" +
               record.toUtf8() + ".tmp\" \"" + record.toUtf8() + "\"\n");
    // The script must be closed before it is run: its text has to reach the disk, and Linux
    // refuses to execute a file that is still open for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray old_visual = qgetenv("VISUAL");
    // An option after the command checks that the value is split into program and arguments, with
    // the settings path added last.
    qputenv("VISUAL", (script + " --wait").toUtf8());

    window->wf_ini_fileopen();
    // The editor runs as a process of its own, so the call may return before the script has done
    // anything; the test waits up to 20 seconds for the record.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 20000);
    QFile args(record);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(args.readAll()), "--wait\n" + folder.path() + "/kavot.ini\n");
    qputenv("VISUAL", old_visual);
}

TEST_F(shell_test, find_without_a_result_grid_says_so) {
    test_support::scripted_boxes boxes({1});
    window->wf_open_win("find");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "ＫＡＶＯＴ");
    EXPECT_EQ(boxes.shown()[0].text, "データウィンドウがありません");
}

TEST_F(shell_test, enter_moves_on_like_tab_but_breaks_lines_in_the_editor) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    u_tabpage* page = window->wf_get_tabpage();
    // On the tab bar, Return must hand the focus on. The second half shows the exception: in the
    // editor the same key breaks the line and the focus stays.
    window->tab_1->tabBar()->setFocus();
    QTest::keyClick(window->tab_1->tabBar(), Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), window->tab_1->tabBar());

    page->mle_sql->setFocus();
    page->uf_set_sql("a");
    // Setting the text does not promise where the cursor stands, so it is moved to the end for the
    // break to follow the "a".
    page->mle_sql->moveCursor(QTextCursor::End);
    QTest::keyClick(page->mle_sql, Qt::Key_Return);
    EXPECT_EQ(page->uf_get_sql(), "a\r\n");
    EXPECT_EQ(QApplication::focusWidget(), page->mle_sql);
}

// Closing would roll back what the session has not committed: the user is asked first, and No
// keeps the window, the connection and the changes.
TEST_F(shell_test, closing_with_uncommitted_work_asks_and_no_keeps_everything) {
    const auto db = test_support::make_pg_database();
    // A second connection, independent of the program's session. It sees committed rows alone,
    // which is how the last check can tell a rollback from a commit.
    test_support::raw_connection setup(db.connect_string());
    ASSERT_TRUE(setup.exec("CREATE TABLE t (a int)"));
    transaction& session = sqlca();
    session.DBMS = "ODBC";
    session.AutoCommit = false;
    session.DBParm = "ConnectString='" + db.connect_string() + "'";
    session.connect();
    ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
    // Row 1 is committed and row 2 is left open in the transaction, so the two rows show
    // afterwards what closing kept and what it dropped.
    session.execute_immediate("INSERT INTO t VALUES (1)");
    session.commit();
    session.execute_immediate("INSERT INTO t VALUES (2)");
    ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();

    window->show();
    const std::function<void()> closings[] = {
        [&] { window->close(); },                           // the close box
        [&] { window->menu().item("m_exit")->trigger(); },  // "終了(&X)"
    };
    for (const auto& close : closings) {
        // Both ways of closing run against the same session, each answered with No, so the second
        // also proves that the first left the connection and the open work intact.
        test_support::scripted_boxes boxes({2});
        close();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, "終了");
        EXPECT_EQ(boxes.shown()[0].text,
                  "コミットされていない変更はロールバックされます。\r\nよろしいですか？");
        EXPECT_EQ(boxes.shown()[0].icon, ui::icon::question);
        EXPECT_EQ(boxes.shown()[0].buttons, ui::buttons::yes_no);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(session.has_uncommitted_work());
    }

    test_support::scripted_boxes boxes({1});
    // Now the answer is Yes: the window goes, the session disconnects, and row 2 is rolled back.
    window->close();
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(session.is_connected());
    EXPECT_EQ(setup.rows("SELECT a FROM t"), QStringList{"1"});  // only the committed row
}

TEST_F(shell_test, closing_during_an_asynchronous_retrieve_stops_it_before_disconnecting) {
    const auto db = test_support::make_pg_database();
    transaction& session = sqlca();
    session.DBMS = "ODBC";
    session.AutoCommit = false;
    // With Async=1 retrieve() returns while rows are still arriving, so the window can be closed
    // in the middle of it.
    session.DBParm = "ConnectString='" + db.connect_string() + "',Async=1";
    session.connect();
    ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();

    u_tabpage* page = window->wf_get_tabpage();
    QString error;
    const QString sql = "SELECT g, md5(g::text) FROM generate_series(1, 3000000) g";
    ASSERT_EQ(page->dw_1->create(describe_select(session, sql, "", error)), 1)
        << error.toStdString();
    page->dw_1->set_transaction(&session);
    ASSERT_EQ(page->dw_1->retrieve(), 1);
    ASSERT_TRUE(page->dw_1->is_retrieving());

    window->show();
    window->close();
    EXPECT_FALSE(page->dw_1->is_retrieving());
    // Fewer rows than the query makes proves that the retrieve was broken off, not waited for to
    // its end. It has to stop first because it reads through the connection that closing then
    // ends.
    EXPECT_LT(page->dw_1->row_count(), 3000000);
    EXPECT_FALSE(session.is_connected());
}

TEST_F(shell_test, connect_command_shows_the_one_connection_window) {
    window->wf_open_win("connect");
    w_connect* first = window->connect_window();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    // The window is put away in two ways, hidden and then minimised. The menu command must bring
    // back that same object in a visible, unminimised state, and the count after the loop rules
    // out a second window.
    for (const bool minimised : {false, true}) {
        minimised ? first->showMinimized() : first->hide();
        window->menu().item("m_connect")->trigger();
        EXPECT_EQ(window->connect_window(), first);
        EXPECT_TRUE(first->isVisible());
        EXPECT_FALSE(first->isMinimized());
    }
    EXPECT_EQ(window->findChildren<w_connect*>().size(), 1);
    // Not connected: disconnect does nothing and asks nothing.
    window->menu().item("m_disconnect")->trigger();
    EXPECT_FALSE(window->wf_is_connect());
}

TEST_F(shell_test, connection_window_is_a_pop_up_owned_by_the_main_window) {
    // Both windows must have been shown before their window handles are compared, because Qt
    // creates the native window just when it is needed.
    window->show();
    window->wf_open_win("connect");
    w_connect* w = window->connect_window();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->windowHandle(), nullptr);
    EXPECT_TRUE(w->isWindow());
    // The pop-up stays above the main window through its transient parent, without being modal, so
    // the main window can still be used.
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->windowHandle()->transientParent(), window->windowHandle());
    // The window system keeps a window above its owner only for the dialog types: a plain
    // window with a transient parent is still an independent top-level window on X11.
    EXPECT_EQ(w->windowHandle()->type(), Qt::Dialog);
}
