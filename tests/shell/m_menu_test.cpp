// The menu bar and toolbar: captions and keys as the user sees them, the toolbar's order and
// gaps, and the READONLY rule on menu, toolbar and shortcut keys.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

#include "shell/m_menu.h"
#include "shell/shell_fixture.h"
#include "support/scripted_ui.h"
#include "worksheet/u_tabpage.h"

namespace {

// The menu as a text: one line per entry, indented by depth; separators as "-".
void dump(const QMenu* menu, int depth, QStringList& out) {
    // Walks depth first: an entry's own line comes out before the lines of its submenu, so the
    // list reads from top to bottom like the fully opened menu.
    for (QAction* a : menu->actions()) {
        // Two spaces per level: depth 0 gives an empty string, depth 2 gives four spaces. Spaces
        // that begin a caption would look the same in the result.
        const QString indent(depth * 2, QLatin1Char(' '));
        // Must be asked before the text is taken, as a separator is a QAction too and would
        // otherwise leave a line without its "-".
        if (a->isSeparator()) {
            out << indent + "-";
        } else {
            // The raw text keeps the "&" mnemonics and the tab before a key, so both are compared.
            // Visibility is not asked: hidden entries are listed as well.
            out << indent + a->text();
            // A plain entry has a null menu, which ends the recursion.
            if (a->menu()) {
                dump(a->menu(), depth + 1, out);
            }
        }
    }
}

}  // namespace

TEST_F(shell_test, menu_bar_captions_and_keys_are_as_the_user_reads_them) {
    QStringList top;
    // The bar is no QMenu, so dump() cannot take it; its captions are gathered here, one level
    // deep.
    for (QAction* a : window->menuBar()->actions()) {
        top << a->text();
    }
    EXPECT_EQ(top, (QStringList{"接続(&C)", "SQL(&S)", "データウィンドウ(&D)", "その他(&E)"}));

    QStringList sql;
    dump(window->menu().submenu("m_sql"), 0, sql);
    // (The history's item is shown only with HISTORY on.)
    EXPECT_EQ(
        sql, (QStringList{"実行    F5", "中止    ESC", "-", "SQLﾌｧｲﾙ読込(&L)\tCtrl+L",
                          "SQLﾌｧｲﾙ保存(&S)\tCtrl+S", "SQL履歴(&H)\tCtrl+H", "-", "/** 入力補助 **/",
                          "キーワード(&K)\tF1", "現在列名 ※1", "現在列名 = セル値 ※2",
                          "(※1 列名をAlt+ｸﾘｯｸでも同様)", "(※2 セルをAlt+ｸﾘｯｸでも同様)"}));

    QStringList etc;
    dump(window->menu().submenu("m_etc"), 0, etc);
    EXPECT_EQ(etc, (QStringList{"タブの表示・移動",
                                "  右を表示 → \tF4",
                                "  左を表示 ← \tF3",
                                "  右へ移動 → \tShift+F4",
                                "  左へ移動 ← \tShift+F3",
                                "文字サイズ",
                                "  16",
                                "  15",
                                "  14",
                                "  13",
                                "  12",
                                "  11",
                                "  10",
                                "  9",
                                "  8",
                                "-",
                                "iniファイルを開く",
                                "iniファイル再読込",
                                "-",
                                "バージョン情報"}));
}

// The whole dump is compared, so an entry added, lost or moved at any depth fails the test.
// Entries that the READONLY rule hides must be in the list too, because dump() does not skip them.
TEST_F(shell_test, data_window_menu_holds_every_item_in_order) {
    QStringList dw;
    dump(window->menu().submenu("m_dw"), 0, dw);
    const QStringList expected = {"コマンド(&C)",
                                  "  INSERT \tCtrl+I",
                                  "  DELETE \tCtrl+D",
                                  "  COMMIT \tF11",
                                  "  ROLLBACK \tF12",
                                  "  NULLにする \tCtrl+Shift+N",  // shown with SETNULL on
                                  "行選択",
                                  "  現在行選択/解除 \tCtrl+Q",
                                  "  全行選択\tCtrl+W",
                                  "  全行解除\tCtrl+E",
                                  "-",
                                  "テーブル一覧(&T)",
                                  "システムテーブル一覧(&S)",
                                  "-",
                                  "≪インポート(&I)",
                                  "  CSV(&C)",
                                  "    列名あり(&H)",
                                  "    列名なし(&B)",
                                  "  ﾀﾌﾞ区切りtxt(&T)",
                                  "    列名あり(&H)",
                                  "    列名なし(&B)",
                                  "  ｸﾘｯﾌﾟﾎﾞｰﾄﾞ(&B)",
                                  "    列名あり(&H)",
                                  "    列名なし(&B)\tF8",
                                  "    -",
                                  "    現在列に貼付け\tF10",
                                  "≫エクスポート(&E)",
                                  "  EXCEL(&E)",
                                  "    列名あり(&H)",
                                  "    列名なし(&B)",
                                  "  CSV(&C)",
                                  "    列名あり(&H)",
                                  "    列名なし(&B)",
                                  "  ﾀﾌﾞ区切りtxt(&T)",
                                  "    列名あり(&H)",
                                  "    列名なし(&B)",
                                  "  ｸﾘｯﾌﾟﾎﾞｰﾄﾞ(&B)",
                                  "    全行　列名あり(&H)",
                                  "    全行　列名なし(&A)\tF6",
                                  "    選択行　列名あり(&R)",
                                  "    選択行　列名なし(&S)\tF7",
                                  "    -",
                                  "    現在列をコピー\tF9",
                                  "  全ワークシートの結果をEXCELへ(&W)",
                                  "-",
                                  "再読込\tCtrl+F5",
                                  "初期化\tCtrl+N",
                                  "-",
                                  "検索\tCtrl+F",
                                  "結果の比較",
                                  "-",
                                  "SELECT文表示(&S)",
                                  "-",
                                  "列名表示設定(&T)",
                                  "  連番つける(&N)",
                                  "  大文字化(&U)"};
    EXPECT_EQ(dw, expected);
    // A key written in a caption is only text. What answers the keyboard is the action's shortcut,
    // so a few are checked separately.
    EXPECT_EQ(window->menu().item("m_現在行選択解除")->shortcut(), QKeySequence("Ctrl+Q"));
    EXPECT_EQ(window->menu().item("m_move_left")->shortcut(), QKeySequence("Shift+F3"));
    // The F5 in this command's tooltip is text only: the action itself holds no key sequence.
    EXPECT_TRUE(window->menu().item("m_sql_exec")->shortcut().isEmpty());
}

// Reads the toolbar twice, first as a fresh window shows it and then with editing allowed. The
// first list has to be complete before the reload, since the reload brings in six more buttons: 8
// become 14.
TEST_F(shell_test, toolbar_buttons_follow_their_order_with_gaps_and_tooltips) {
    QStringList buttons;
    for (QAction* a : window->menu().toolbar()->actions()) {
        // Hidden separators are passed over along with hidden buttons, so each "|" stands for a
        // gap the user really sees.
        if (!a->isVisible()) {
            continue;
        }
        if (a->isSeparator()) {
            buttons << "|";
        } else {
            // Drops the last eight characters of the object name, so 18 characters leave the 10 of
            // "m_sql_exec". chopped() requires at least eight characters.
            buttons << a->objectName().chopped(8) + " " + a->toolTip();
            EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
        }
    }
    reload_with({"READONLY=NO"});
    QStringList editing;
    for (QAction* a : window->menu().toolbar()->actions()) {
        // Gaps are left out here; this list checks only which buttons show and in what order.
        if (!a->isSeparator() && a->isVisible()) {
            editing << a->objectName().chopped(8);
        }
    }
    EXPECT_EQ(buttons,
              (QStringList{"m_keywords キーワード入力 F1", "|", "m_sql_exec SQL実行 F5",
                           "m_sql_stop 読込中止 ESC", "m_retrieve データウィンドウ再読込 Ctrl+F5",
                           "m_clear タブページの初期化 Ctrl+N", "|",
                           "m_find データウィンドウ内を検索 Ctrl+F", "|",
                           "m_sel_off 選択行をコピー F7", "m_cur_col 現在列をコピー F9"}));
    // The added buttons are not all at the end: m_cb_off_in stands between m_sel_off and
    // m_cur_col.
    EXPECT_EQ(editing,
              (QStringList{"m_keywords", "m_sql_exec", "m_sql_stop", "m_retrieve", "m_clear",
                           "m_find", "m_sel_off", "m_cb_off_in", "m_cur_col", "m_cur_col_paste",
                           "m_insert", "m_delete", "m_commit", "m_rollback"}));
    // The two connection buttons exist and stay hidden.
    EXPECT_FALSE(window->menu().toolbar_item("m_connect")->isVisible());
    EXPECT_FALSE(window->menu().toolbar_item("m_disconnect")->isVisible());
    // The menu entry and the toolbar button share a name but are separate actions, so hiding one
    // leaves the other visible.
    EXPECT_TRUE(window->menu().item("m_connect")->isVisible());
}

TEST_F(shell_test, toolbar_is_not_the_users_to_change) {
    QToolBar* toolbar = window->menu().toolbar();
    EXPECT_FALSE(toolbar->isMovable());
    EXPECT_FALSE(toolbar->isFloatable());
    // QMainWindow's own context menu offers a toggle for each toolbar; an invisible toggle action
    // keeps this one out of it.
    EXPECT_FALSE(toolbar->toggleViewAction()->isVisible());
    // With the default policy a right click would pass to the main window and open that menu.
    EXPECT_EQ(toolbar->contextMenuPolicy(), Qt::PreventContextMenu);
}

// One window goes through all four settings in turn, so the rule is seen switching editing on and
// then off again. Only the exact upper-case NO allows editing; "no", YES and a missing setting all
// mean read-only.
TEST_F(shell_test, readonly_rule_hides_and_disables_the_editing_commands) {
    const struct {
        QStringList file;
        bool editing;
    } cases[] = {
        {{}, false}, {{"READONLY=no"}, false}, {{"READONLY=NO"}, true}, {{"READONLY=YES"}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.join(' ').toStdString());
        // An empty list still writes a file, holding a single line end, so the first case tests a
        // missing key and not a missing file.
        reload_with(c.file);
        m_menu& menu = window->menu();
        for (const char* name : {"m_cmd", "m_-0", "m_imp"}) {
            EXPECT_EQ(menu.item(name)->isVisible(), c.editing) << name;
        }
        // Enabled state counts besides visibility, because a disabled action does not answer its
        // shortcut.
        for (const char* name : {"m_insert", "m_delete", "m_commit", "m_rollback"}) {
            EXPECT_EQ(menu.item(name)->isEnabled(), c.editing) << name;
            EXPECT_EQ(menu.toolbar_item(name)->isVisible(), c.editing) << name;
            EXPECT_EQ(menu.toolbar_item(name)->isEnabled(), c.editing) << name;
        }
        EXPECT_EQ(menu.item("m_imp_clip")->isEnabled(), c.editing);
        // Everything else stays as it was.
        EXPECT_TRUE(menu.item("m_exp")->isVisible());
        EXPECT_TRUE(menu.item("m_retrieve")->isEnabled());
        EXPECT_TRUE(menu.toolbar_item("m_retrieve")->isVisible());
    }
}

TEST_F(shell_test, editing_shortcuts_work_only_when_editing_is_allowed) {
    window->show();
    window->activateWindow();
    // Window shortcuts fire only in the active window. Without this wait every count could be 0,
    // and the read-only half would pass for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const struct {
        const char* item;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"m_insert", Qt::Key_I, Qt::ControlModifier},
                {"m_delete", Qt::Key_D, Qt::ControlModifier},
                {"m_commit", Qt::Key_F11, Qt::NoModifier},
                {"m_rollback", Qt::Key_F12, Qt::NoModifier},
                {"m_cb_off_in", Qt::Key_F8, Qt::NoModifier},
                {"m_cur_col_paste", Qt::Key_F10, Qt::NoModifier}};
    // Without a result grid the two imports say so; the other commands end silently.
    test_support::scripted_boxes boxes({1, 1});
    // The boxes object outlives both passes, so its count at the end covers them together.
    for (bool editing : {false, true}) {
        reload_with({editing ? "READONLY=NO" : "READONLY=YES"});
        for (const auto& k : keys) {
            SCOPED_TRACE(std::string(k.item) + (editing ? " editing" : " read-only"));
            // A new spy per key starts from zero; it must be connected before the key is sent.
            QSignalSpy spy(window->menu().item(k.item), &QAction::triggered);
            // The key goes to the SQL editor, so a count of 1 also shows that the editor does not
            // keep the key for itself.
            QTest::keyClick(window->wf_get_tabpage()->mle_sql, k.key, k.modifiers);
            EXPECT_EQ(spy.count(), editing ? 1 : 0);
        }
    }
    // Two boxes from the editing pass and none from the read-only pass: a blocked import must not
    // even show its message.
    EXPECT_EQ(boxes.shown().size(), 2u);
}

// Each trigger() flips the option, so two of them lead back to the start. The state is read
// through the window, not from the action.
TEST_F(shell_test, column_heading_options_toggle_when_chosen) {
    QAction* order = window->menu().item("m_order");
    EXPECT_FALSE(window->wf_is_column_order_checked());
    order->trigger();
    EXPECT_TRUE(window->wf_is_column_order_checked());
    order->trigger();
    EXPECT_FALSE(window->wf_is_column_order_checked());
    // The upper-case option is switched on by the settings file alone, without its menu item being
    // triggered.
    reload_with({"COLTXT_U=Yes"});
    EXPECT_TRUE(window->wf_is_column_upper_checked());
}
