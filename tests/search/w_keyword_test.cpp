// The keyword window: the lists the settings give, the texts an insertion puts into the editor,
// its keys and its life between openings.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>

#include "search/keyword_list.h"
#include "search/w_keyword.h"
#include "shell/m_menu.h"
#include "shell/shell_fixture.h"
#include "worksheet/u_tabpage.h"

namespace {

// Row texts are read from top to bottom, so comparing the result checks order, duplicates and
// blank rows together. A list without rows gives an empty QStringList, which differs from
// QStringList{""}, one row with an empty text.
QStringList items_of(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) {
        items << list->item(i)->text();
    }
    return items;
}

class keyword_test : public shell_test {
  protected:
    void SetUp() override {
        shell_test::SetUp();
        window->show();
        activate(window.get());
    }

    // Keys go to the active window, as a user's keys do. (Not qWaitForWindowActive: it takes
    // the main window's activation for the keyword window's, its transient parent.)
    static void activate(QWidget* w) {
        // activateWindow() merely asks for activation, which arrives later as an event. qWaitFor
        // keeps the event loop running until the window is active, and a timeout is reported as a
        // failure without ending the test.
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }));
    }

    // Opening goes through the main window by name, and the pointer comes from keyword_window(),
    // so a test holds the window that the main window itself keeps. The window is active on
    // return, ready for key events.
    w_keyword* open_keyword() {
        window->wf_open_win("keyword");
        w_keyword* keyword = window->keyword_window();
        activate(keyword);
        return keyword;
    }

    u_tabpage* worksheet() const { return window->wf_get_tabpage(); }
};

}  // namespace

// Splitting on two semicolons keeps empty pieces, so n separators give n + 1 keywords: the two in
// "a;;;;b" give "a", "" and "b", and an empty value gives one empty keyword. Blanks around a
// keyword and single semicolons stay part of it.
TEST(keyword_list_test, settings_values_give_these_keywords) {
    const struct {
        const char* value;
        QStringList keywords;
    } cases[] = {
        {"SELECT * FROM ;;SELECT COUNT(*) FROM ;;WHERE ;;GROUP BY ;;ORDER BY ",
         {"SELECT * FROM ", "SELECT COUNT(*) FROM ", "WHERE ", "GROUP BY ", "ORDER BY "}},
        {"", {""}},
        {"a;;", {"a", ""}},
        {";;a", {"", "a"}},
        {"a;;;b", {"a;", "b"}},  // the separator is the last two of a run of three
        {";;;", {";", ""}},
        {"a;;;;b", {"a", "", "b"}},
        {"a;b", {"a;b"}},
        {" x ;; y ", {" x ", " y "}},
        {"社員 ;;部署🍣", {"社員 ", "部署🍣"}},
        {"SELECT *\\nFROM T;;C:\\\\n", {"SELECT *\\nFROM T", "C:\\\\n"}},  // escapes as written
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // In the table "\\n" is a backslash followed by n. The split must hand both characters on,
        // because turning them into a line break is left to keyword_insert_text.
        EXPECT_EQ(keyword_list(QString::fromUtf8(c.value)), c.keywords);
    }
}

// A backslash with n becomes CR LF, while a doubled backslash before n becomes one backslash and
// leaves the n as a letter. A backslash before another letter, or at the end as in C:\temp\, stays
// as it is.
TEST(keyword_list_test, backslash_n_is_a_line_break_unless_escaped) {
    const struct {
        const char* keyword;
        const char* text;
    } cases[] = {
        {"SELECT *\\nFROM T", "SELECT *\r\nFROM T"},
        {"WHERE A = '\\\\n'", "WHERE A = '\\n'"},
        {"\\n\\n", "\r\n\r\n"},
        {"C:\\temp\\", "C:\\temp\\"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        EXPECT_EQ(keyword_insert_text(QString::fromUtf8(c.keyword)), QString::fromUtf8(c.text));
    }
}

TEST_F(keyword_test, opens_with_five_pages_of_the_settings_lists) {
    w_keyword* keyword = open_keyword();
    ASSERT_NE(keyword, nullptr);
    EXPECT_EQ(keyword->objectName(), "w_keyword");
    EXPECT_EQ(keyword->windowTitle(), "キーワード入力");
    EXPECT_TRUE(keyword->isVisible());
    // This is an ASSERT because the loop goes on to use pages 1 to 5. wf_get_tabpage counts from 1
    // while tab_1 counts from 0, hence the i - 1 below.
    ASSERT_EQ(keyword->tab_1->count(), 5);
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(keyword->tab_1->tabText(i - 1), QString::number(i));
        u_keyword* page = keyword->wf_get_tabpage(i);
        EXPECT_EQ(page->objectName(), QStringLiteral("tabpage_%1").arg(i));
        // Sorting must stay off, since the rows are expected in the order of the settings value.
        // Row 0 is current from the start, so Enter straight after opening has a keyword to
        // insert.
        EXPECT_FALSE(page->lb_1->isSortingEnabled());
        EXPECT_EQ(page->lb_1->currentRow(), 0);
        if (i > 1) {
            // Pages 2 to 5 have no keywords here, yet each shows one blank row: splitting an empty
            // value gives one empty keyword, not none.
            EXPECT_EQ(items_of(page->lb_1), QStringList{""});
        }
    }
    EXPECT_EQ(items_of(keyword->wf_get_tabpage(1)->lb_1),
              QStringList(
                  {"SELECT * FROM ", "SELECT COUNT(*) FROM ", "WHERE ", "GROUP BY ", "ORDER BY "}));
    EXPECT_EQ(keyword->tab_1->currentIndex(), 0);
    EXPECT_TRUE(keyword->cbx_close_win->isChecked());
    EXPECT_EQ(keyword->cbx_close_win->text(), "入力後にウィンドウを閉じる");
    EXPECT_EQ(keyword->focusWidget(), keyword->wf_get_tabpage(1)->lb_1);
}

TEST_F(keyword_test, insertion_puts_the_keyword_at_the_caret_and_leaves_the_clipboard) {
    // KEYWORD2 splits into four rows. The four semicolons in a row are two separators with an
    // empty keyword between them, which is row 2, so COUNT(*) is row 3.
    reload_with({"KEYWORD2=SELECT *\\nFROM T;;WHERE A = '\\\\n';;;;COUNT(*)"});
    // Positions count a line break as one, although the text returned holds CR LF: "SELECT *" is
    // 8, the break 1 and "FROM T" 6, so the caret ends at 15. Replacing the x at 7 to 8 by the
    // eight characters of COUNT(*) also ends at 15. The empty keyword must leave the selected b in
    // place, where pasting an empty text over it would give "ac".
    const struct {
        const char* name;
        int page;
        int row;
        QString before;
        int anchor, caret;  // the selection before (equal: none)
        QString after;
        int caret_after;
    } cases[] = {
        {"into an empty editor", 1, 0, "", 0, 0, "SELECT * FROM ", 14},
        {"at the caret inside a text", 1, 2, "ab", 1, 1, "aWHERE b", 7},
        {"over the selection", 2, 3, "SELECT x FROM T", 7, 8, "SELECT COUNT(*) FROM T", 15},
        {"a line break", 2, 0, "", 0, 0, "SELECT *\r\nFROM T", 15},
        {"an escaped line break", 2, 1, "", 0, 0, "WHERE A = '\\n'", 14},
        {"an empty keyword inserts nothing", 2, 2, "abc", 1, 2, "abc", 2},
    };
    w_keyword* keyword = open_keyword();
    // With the box checked the first insertion would hide the window, and the isVisible() check at
    // the end of each case would fail.
    keyword->cbx_close_win->setChecked(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QGuiApplication::clipboard()->setText("the user's clipboard");
        u_tabpage* page = worksheet();
        page->uf_set_sql(c.before);
        QTextCursor cursor = page->mle_sql->textCursor();
        // The first setPosition moves anchor and caret together, and the second moves the caret
        // alone. textCursor() returns a copy, so the selection reaches the editor through
        // setTextCursor.
        cursor.setPosition(c.anchor);
        cursor.setPosition(c.caret, QTextCursor::KeepAnchor);
        page->mle_sql->setTextCursor(cursor);
        // The tab is switched first because wf_get_tabpage() without a number gives the page being
        // shown.
        keyword->tab_1->setCurrentIndex(c.page - 1);
        keyword->wf_get_tabpage()->lb_1->setCurrentRow(c.row);

        keyword->wf_copy_keyword();
        EXPECT_EQ(page->uf_get_sql(), c.after);
        EXPECT_EQ(page->mle_sql->textCursor().position(), c.caret_after);
        // This asks for the focus inside the main window, which must be the editor even though the
        // keyword window stays open.
        EXPECT_EQ(window->focusWidget(), page->mle_sql);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "the user's clipboard");
        EXPECT_TRUE(keyword->isVisible());
    }
}

TEST_F(keyword_test, clipboard_content_that_is_not_text_survives_an_insertion) {
    auto* picture = new QMimeData;
    // The length is given explicitly: one byte for \x89 and eleven for "PNG picture". The
    // clipboard takes ownership of the QMimeData, so the test must not delete it.
    picture->setData("image/png", QByteArray("\x89PNG picture", 12));
    QGuiApplication::clipboard()->setMimeData(picture);
    w_keyword* keyword = open_keyword();
    keyword->wf_copy_keyword();
    // The editor already holds "SELECT * FROM " with the caret at its end, so the insertion
    // doubles it.
    EXPECT_EQ(worksheet()->uf_get_sql(), "SELECT * FROM SELECT * FROM ");
    const QMimeData* now = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->data("image/png"), QByteArray("\x89PNG picture", 12));
    // Restoring the picture is not enough: the keyword must not stay behind as an additional text
    // format.
    EXPECT_FALSE(now->hasText());
}

TEST_F(keyword_test, enter_and_double_click_insert_and_hide_the_window_when_checked) {
    w_keyword* keyword = open_keyword();
    u_tabpage* page = worksheet();
    page->uf_set_sql("");
    QTest::keyClick(keyword->wf_get_tabpage()->lb_1, Qt::Key_Return);
    EXPECT_EQ(page->uf_get_sql(), "SELECT * FROM ");
    EXPECT_FALSE(keyword->isVisible());

    open_keyword();
    EXPECT_TRUE(keyword->isVisible());
    keyword->cbx_close_win->setChecked(false);
    QListWidget* list = keyword->wf_get_tabpage()->lb_1;
    // visualItemRect is in viewport coordinates, so the mouse events go to the viewport and not to
    // the list itself.
    const QRect where = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, where.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, where.center());
    // The keyword of row 1 was added once, so the single click before the double click inserts
    // nothing.
    EXPECT_EQ(page->uf_get_sql(), "SELECT * FROM SELECT COUNT(*) FROM ");
    EXPECT_TRUE(keyword->isVisible());
    // Key_Enter is the keypad key, where the earlier press used Key_Return. The row chosen by the
    // mouse is still current, so the same keyword is inserted again.
    QTest::keyClick(keyword->cbx_close_win, Qt::Key_Enter);  // anywhere in the window
    EXPECT_EQ(page->uf_get_sql(), "SELECT * FROM SELECT COUNT(*) FROM SELECT COUNT(*) FROM ");
}

TEST_F(keyword_test, f3_and_f4_switch_pages_wrapping_round) {
    w_keyword* keyword = open_keyword();
    QListWidget* list = keyword->wf_get_tabpage()->lb_1;
    QTest::keyClick(list, Qt::Key_F3);
    EXPECT_EQ(keyword->tab_1->currentIndex(), 4);
    // The list is fetched again because F3 moved from index 0 to 4, and the key should go to the
    // list of the page now shown. F4 then wraps from 4 to 0.
    QTest::keyClick(keyword->wf_get_tabpage()->lb_1, Qt::Key_F4);
    EXPECT_EQ(keyword->tab_1->currentIndex(), 0);
    QTest::keyClick(keyword->tab_1->tabBar(), Qt::Key_F4);
    EXPECT_EQ(keyword->tab_1->currentIndex(), 1);
    // A direction name that wf_tab_show does not know leaves the page unchanged.
    keyword->wf_tab_show("up");
    EXPECT_EQ(keyword->tab_1->currentIndex(), 1);
}

TEST_F(keyword_test, closing_hides_and_the_next_opening_shows_the_same_state) {
    w_keyword* keyword = open_keyword();
    keyword->tab_1->setCurrentIndex(0);
    keyword->wf_get_tabpage(1)->lb_1->setCurrentRow(3);
    keyword->tab_1->setCurrentIndex(2);
    keyword->cbx_close_win->setChecked(false);
    // close() returns false when the close event is refused. The window hides itself instead,
    // which is why the same pointer and its state remain usable below.
    EXPECT_TRUE(keyword->close() == false);
    EXPECT_FALSE(keyword->isVisible());

    // F1, the menu item and the toolbar button open the same window again.
    activate(window.get());
    QTest::keyClick(worksheet()->mle_sql, Qt::Key_F1);
    EXPECT_EQ(window->keyword_window(), keyword);
    EXPECT_TRUE(keyword->isVisible());
    EXPECT_EQ(keyword->tab_1->currentIndex(), 2);
    EXPECT_EQ(keyword->wf_get_tabpage(1)->lb_1->currentRow(), 3);
    EXPECT_FALSE(keyword->cbx_close_win->isChecked());
    for (QAction* command :
         {window->menu().item("m_keywords"), window->menu().toolbar_item("m_keywords")}) {
        // Hiding before each trigger makes the visibility check prove that this command opened the
        // window, not the one before it.
        keyword->hide();
        command->trigger();
        EXPECT_EQ(window->keyword_window(), keyword);
        EXPECT_TRUE(keyword->isVisible());
    }
}

TEST_F(keyword_test, reloading_the_settings_refills_the_lists) {
    w_keyword* keyword = open_keyword();
    keyword->tab_1->setCurrentIndex(3);
    // Row 4 does not exist in the new two-entry list. The refill must therefore put the current
    // row back to 0, while the page shown, index 3, is kept.
    keyword->wf_get_tabpage(1)->lb_1->setCurrentRow(4);
    reload_with({"KEYWORD1=FROM ;;JOIN ", "KEYWORD4=社員;;部署;;"});
    EXPECT_EQ(items_of(keyword->wf_get_tabpage(1)->lb_1), QStringList({"FROM ", "JOIN "}));
    EXPECT_EQ(items_of(keyword->wf_get_tabpage(4)->lb_1), QStringList({"社員", "部署", ""}));
    EXPECT_EQ(keyword->wf_get_tabpage(1)->lb_1->currentRow(), 0);
    EXPECT_EQ(keyword->tab_1->currentIndex(), 3);
}

TEST_F(keyword_test, closing_the_main_window_hides_the_keyword_window) {
    w_keyword* keyword = open_keyword();
    // The pointer is read after the main window has closed, so closing must hide the keyword
    // window without destroying it.
    window->close();
    EXPECT_FALSE(keyword->isVisible());
}
