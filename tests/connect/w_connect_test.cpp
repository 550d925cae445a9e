// The connection window on real widgets (offscreen) with a plain widget as the main window,
// connecting through the real session to SQLite.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>

#include "app/constants.h"
#include "app/settings.h"
#include "connect/connection_state.h"
#include "connect/w_connect.h"
#include "platform/session/sqlca.h"
#include "support/databases.h"
#include "support/scripted_ui.h"

namespace {

// DBParm ends with this text in both connect methods checked below. ODBC puts its ConnectString in
// front of it. The SQL Server client method puts nothing there, so its whole DBParm begins with
// the comma.
const QString fixed_parameters =
    ",CommitOnDisconnect='NO',DisableBind=1,DelimitIdentifier='yes',MixedCase=1";

// Reads a path that is expected not to exist, so the values come from the built-in defaults, such
// as "(UserID)", and not from an ini file of the machine. A test then overrides single fields. The
// window is given the address of the result and reads it again in wf_load_inidata, so the settings
// must be declared before the window and outlive it.
ini_settings defaults() {
    return read_ini_settings("/nonexistent/kavot.ini");
}

// Drives a w_connect that each test makes for itself, and checks three things against each other:
// the widgets, the session behind sqlca() and the title of the main window. The title is more than
// decoration, since wf_is_connect reads the connected state from it. Session and title are
// therefore put back to "not connected" around each test.
class ConnectWindow : public ::testing::Test {
  protected:
    // A failed attempt or a disconnect is checked against this same title, and wf_is_connect takes
    // a title with another ending, even an empty one, as connected.
    void SetUp() override { main_window.setWindowTitle(not_connected_title()); }
    // The session is shared by the whole test program, so a connection left open would reach into
    // the next test. This also runs when an ASSERT has ended the test body early.
    void TearDown() override { sqlca().disconnect(); }

    // The helpers from here to button() find a child by its object name and type. findChild gives
    // null for a name or type that does not match, and label() and most callers use the result
    // unchecked, so a renamed widget ends in a crash and not in a failed expectation.
    QComboBox* list(w_connect& w, const char* name) { return w.findChild<QComboBox*>(name); }
    QString label(w_connect& w, const char* name) { return w.findChild<QLabel*>(name)->text(); }
    QLineEdit* pass(w_connect& w) { return w.findChild<QLineEdit*>("sle_pass"); }
    QPushButton* button(w_connect& w, const char* name) { return w.findChild<QPushButton*>(name); }
    QStringList items(QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) {
            out << box->itemText(i);
        }
        return out;
    }
    // What a user's pick in the opened list does.
    void choose(QComboBox* box, const QString& text) {
        // findText matches the whole text, case included. When the text is missing, the ASSERT
        // leaves only this helper: the failure is recorded, but the calling test runs on with the
        // old choice.
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        // setCurrentIndex changes the choice but does not emit activated, which Qt keeps for picks
        // by the user. Without this line a handler on activated would not run.
        emit box->activated(index);
    }
    // Key presses go to the focus widget, and a window that is not active has none to offer. The
    // window is therefore shown, made active, and the pending events are run before a test sets or
    // reads the focus.
    void show(w_connect& w) {
        w.show();
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        QApplication::processEvents();
    }
    // Sends only the press, straight to the focus widget, and returns after it has been handled. A
    // line edit inserts the text of the event and not its key code, so typing a letter needs both,
    // as in press(Qt::Key_S, "s"). For Enter and Escape the key is enough.
    void press(int key, const QString& text = {}) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &down);
    }
    // Chooses "その他" / "ODBC" with the data source and login as a user types them.
    void fill_odbc(w_connect& w, const QString& dsn, const QString& id, const QString& password) {
        // "その他" offers ODBC as its only method, so choosing the product settles the method too and
        // none has to be picked here.
        choose(list(w, "ddlb_dbms"), kavot::dbms_other);
        list(w, "ddlb_connect_string")->setEditText(dsn);
        list(w, "ddlb_id")->setEditText(id);
        pass(w)->setText(password);
    }

    // Parent of the windows that the tests make as local variables. Those go out of scope when the
    // test body ends, before this member is destroyed, and so take themselves off its child list.
    // The other way round the parent would delete an object that lives on the stack.
    QWidget main_window;
};

TEST_F(ConnectWindow, OpensWithTheDefaultsOfTheSettings) {
    const ini_settings settings = defaults();
    w_connect w(&main_window, &settings);
    EXPECT_EQ(w.objectName(), "w_connect");
    EXPECT_EQ(w.windowTitle(), "接続");
    // Making the window does not show it; the tests that need it on screen call show().
    EXPECT_FALSE(w.isVisible());
    for (const char* name :
         {"gb_1", "st_dbms", "ddlb_dbms", "st_connect_way", "ddlb_connect_way", "st_id", "ddlb_id",
          "st_pass", "sle_pass", "ddlb_pass", "st_connect_string", "ddlb_connect_string",
          "st_connect_string2", "ddlb_connect_string2", "cb_1", "cb_2"}) {
        EXPECT_NE(w.findChild<QWidget*>(name), nullptr) << name;
    }
    EXPECT_EQ(button(w, "cb_1")->accessibleName(), "接続");
    EXPECT_EQ(button(w, "cb_2")->text(), "ｷｬﾝｾﾙ");
    EXPECT_EQ(label(w, "st_connect_way"), " 接続方式");

    EXPECT_EQ(items(list(w, "ddlb_dbms")), (QStringList{"Oracle", "SQLServer", "その他"}));
    EXPECT_EQ(w.wf_get_dbms(), "Oracle");
    EXPECT_EQ(items(list(w, "ddlb_connect_way")), (QStringList{"Oracleｸﾗｲｱﾝﾄ", "ODBC"}));
    EXPECT_EQ(w.wf_get_connect_way(), "Oracleｸﾗｲｱﾝﾄ");
    EXPECT_EQ(label(w, "st_connect_string"), "サービス名");
    EXPECT_EQ(label(w, "st_connect_string2"), "");
    // isHidden tells whether this very field was hidden. isVisible would be false for every child
    // here, because the window itself has not been shown yet.
    EXPECT_TRUE(list(w, "ddlb_connect_string2")->isHidden());
    EXPECT_EQ(list(w, "ddlb_connect_string")->currentText(), "(ConnectString)");
    EXPECT_EQ(w.wf_get_id(), "(UserID)");
    EXPECT_EQ(pass(w)->text(), pass_placeholder);
    EXPECT_EQ(pass(w)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.iv_connect_string, "(ConnectString)");  // the first snapshot
}

TEST_F(ConnectWindow, ConfiguredProductAndMethodAreSelectedByTheirBeginning) {
    struct row {
        QString dbms, connway;
        QString selected_dbms, selected_way, label1, label2;
        bool second_visible;
    };
    // The configured text needs only to be the beginning of an entry: "SQL" selects "SQLServer",
    // and "OD" selects "ODBC" in the method list of that product. A text that begins no entry
    // leaves the first one selected, so "Access" with "x" gives "Oracle" and "Oracleｸﾗｲｱﾝﾄ". The
    // labels follow from the selected pair, and only the SQL Server client method uses the second
    // field.
    const row rows[] = {
        {"SQLServer", "SQLServerｸﾗｲｱﾝﾄ", "SQLServer", "SQLServerｸﾗｲｱﾝﾄ", "サーバー", "データベース",
         true},
        {"SQL", "OD", "SQLServer", "ODBC", "システムDSN", "", false},
        {"その他", "ODBC", "その他", "ODBC", "システムDSN", "", false},
        {"Access", "x", "Oracle", "Oracleｸﾗｲｱﾝﾄ", "サービス名", "", false},
    };
    for (const row& r : rows) {
        ini_settings settings = defaults();
        settings.iv_ini_dbms = r.dbms;
        settings.iv_ini_connway = r.connway;
        // A new window for each row, since it is the constructor that turns the settings into
        // selections.
        w_connect w(&main_window, &settings);
        EXPECT_EQ(w.wf_get_dbms(), r.selected_dbms) << r.dbms.toStdString();
        EXPECT_EQ(w.wf_get_connect_way(), r.selected_way) << r.dbms.toStdString();
        EXPECT_EQ(label(w, "st_connect_string"), r.label1) << r.dbms.toStdString();
        EXPECT_EQ(label(w, "st_connect_string2"), r.label2) << r.dbms.toStdString();
        EXPECT_EQ(!list(w, "ddlb_connect_string2")->isHidden(), r.second_visible);
    }
}

TEST_F(ConnectWindow, ProductChangeRebuildsMethodsAndMethodChangeRelabels) {
    const ini_settings settings = defaults();
    w_connect w(&main_window, &settings);
    // Typed before the product changes, so that the later check covers both a change of product
    // and a change of method: neither may touch the text.
    list(w, "ddlb_connect_string")->setEditText("srv01");
    choose(list(w, "ddlb_dbms"), "SQLServer");
    EXPECT_EQ(items(list(w, "ddlb_connect_way")), (QStringList{"SQLServerｸﾗｲｱﾝﾄ", "ODBC"}));
    EXPECT_EQ(w.wf_get_connect_way(), "SQLServerｸﾗｲｱﾝﾄ");
    EXPECT_EQ(label(w, "st_connect_string"), "サーバー");
    EXPECT_EQ(label(w, "st_connect_string2"), "データベース");
    EXPECT_FALSE(list(w, "ddlb_connect_string2")->isHidden());

    choose(list(w, "ddlb_connect_way"), "ODBC");
    EXPECT_EQ(label(w, "st_connect_string"), "システムDSN");
    EXPECT_TRUE(list(w, "ddlb_connect_string2")->isHidden());
    EXPECT_EQ(list(w, "ddlb_connect_string")->currentText(), "srv01");  // texts stay

    choose(list(w, "ddlb_dbms"), "その他");
    EXPECT_EQ(items(list(w, "ddlb_connect_way")), QStringList{"ODBC"});
}

TEST_F(ConnectWindow, CancelRestoresWhatWasThereWhenShownAndKeepsTheConnection) {
    const auto db = test_support::make_sqlite_database();
    // Connects through the session itself and not through the window, so the connection exists
    // before the window does and cancelling has something it could wrongly end.
    sqlca().DBMS = "ODBC";
    sqlca().DBParm = "ConnectString='DSN=" + db.dsn + ";UID=;PWD='";
    sqlca().connect();
    ASSERT_EQ(sqlca().SQLCode, 0);

    ini_settings settings = defaults();
    settings.iv_ini_dbms = "SQLServer";
    w_connect w(&main_window, &settings);
    show(w);
    // These texts come after the first show and are not part of its snapshot. Hiding directly is
    // no cancel and leaves them in place, so the second show records "srv01" and "sales" as the
    // state to return to.
    list(w, "ddlb_connect_string")->setEditText("srv01");
    list(w, "ddlb_connect_string2")->setEditText("sales");
    w.hide();
    show(w);  // showing takes the snapshot

    enum class how { button, escape, close_box };
    // Each pass changes the product, which also rebuilds the method list and hides the second
    // field, and then three texts. One way of cancelling has to undo all of it. The pass ends by
    // showing the window again, so the next one starts from a snapshot of the restored values.
    for (how way : {how::button, how::escape, how::close_box}) {
        choose(list(w, "ddlb_dbms"), "その他");
        list(w, "ddlb_id")->setEditText("someone");
        pass(w)->setText("pw");
        list(w, "ddlb_connect_string")->setEditText("other");
        if (way == how::button) {
            button(w, "cb_2")->click();
        } else if (way == how::escape) {
            list(w, "ddlb_id")->setFocus();
            press(Qt::Key_Escape);
        } else {
            // close() returns false when the close event is ignored. The window is hidden all the
            // same, as the next check shows, so the close box acts as a cancel and the window
            // stays usable.
            EXPECT_FALSE(w.close());  // refuses to close
        }
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.wf_get_dbms(), "SQLServer");
        // Restoring the product alone would not do: "その他" had left only "ODBC" in the list, so the
        // methods of SQL Server must be back as well.
        EXPECT_EQ(items(list(w, "ddlb_connect_way")), (QStringList{"SQLServerｸﾗｲｱﾝﾄ", "ODBC"}));
        EXPECT_EQ(label(w, "st_connect_string2"), "データベース");
        EXPECT_EQ(w.wf_get_id(), "(UserID)");
        EXPECT_EQ(pass(w)->text(), pass_placeholder);
        EXPECT_EQ(list(w, "ddlb_connect_string")->currentText(), "srv01");
        EXPECT_EQ(list(w, "ddlb_connect_string2")->currentText(), "sales");
        EXPECT_TRUE(sqlca().is_connected());
        show(w);
    }
}

TEST_F(ConnectWindow, EnterMovesLikeTabAndOnTheButtonConnects) {
    const auto db = test_support::make_sqlite_database();
    const ini_settings settings = defaults();
    w_connect w(&main_window, &settings);
    show(w);
    fill_odbc(w, db.dsn, "scott", "");
    list(w, "ddlb_id")->setFocus();
    // If the first field did not get the focus, the keys below would go elsewhere and each later
    // check would mislead, so the test stops here.
    ASSERT_EQ(QApplication::focusWidget(), list(w, "ddlb_id"));
    // Return and the Enter of the keypad are different keys in Qt. Both are pressed on the way, so
    // both have to move the focus.
    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), pass(w));
    press(Qt::Key_Enter);
    EXPECT_EQ(QApplication::focusWidget(), list(w, "ddlb_connect_string"));
    press(Qt::Key_Return);  // the hidden second target is skipped
    EXPECT_EQ(QApplication::focusWidget(), button(w, "cb_1"));
    // By default an editable combo box adds its text to the list when Enter is pressed. "scott" is
    // not in the list, so that would have made the count 2.
    EXPECT_EQ(list(w, "ddlb_id")->count(), 1);  // Enter never adds entries

    press(Qt::Key_Return);
    EXPECT_FALSE(sqlca().is_connected());  // the click is posted, it runs after the key
    // Runs the posted click. Only now does the connect take place and the window hide.
    QApplication::processEvents();
    EXPECT_TRUE(sqlca().is_connected()) << sqlca().SQLErrText.toStdString();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(ConnectWindow, AFieldThatGetsTheFocusHasItsWholeTextSelected) {
    const ini_settings settings = defaults();
    w_connect w(&main_window, &settings);
    show(w);
    // The default product leaves this field hidden, and a hidden widget cannot take the focus, so
    // it is shown for the test.
    list(w, "ddlb_connect_string2")->setVisible(true);
    const QList<QLineEdit*> fields{list(w, "ddlb_id")->lineEdit(),
                                   list(w, "ddlb_connect_string")->lineEdit(),
                                   list(w, "ddlb_connect_string2")->lineEdit(), pass(w)};
    for (QLineEdit* field : fields) {
        field->setText("some text");
        // Starts without a selection, so that the one found later can only come from getting the
        // focus.
        field->deselect();
        // A click gives the focus without the line edit's own select-all of the Tab key.
        QWidget* owner = field == pass(w) ? static_cast<QWidget*>(field) : field->parentWidget();
        // For a combo box the focus goes to the box and not to the line edit inside it; the
        // password field is a line edit of its own and takes it directly.
        owner->setFocus(Qt::MouseFocusReason);
        // Events are run before the check, so a selection made through a posted event counts too.
        QApplication::processEvents();
        EXPECT_EQ(field->selectedText(), "some text") << owner->objectName().toStdString();
        // Takes the focus away again, so that the next field gets it from a widget outside the
        // list under test.
        list(w, "ddlb_dbms")->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }
}

// "sa" must stay "sa" even though "sales" is remembered: nothing completes a typed text.
TEST_F(ConnectWindow, TypedTextsAreUsedAsTypedBesideRememberedLongerOnes) {
    ini_settings settings = defaults();
    // SQL Server with its client method is the choice that shows the second field, which must be
    // visible to take the focus in the loop.
    settings.iv_ini_dbms = "SQLServer";
    settings.iv_ini_id = "sales,scott";
    settings.iv_ini_connect = "srv01,srv02";
    settings.iv_ini_connect2 = "salesdb";
    w_connect w(&main_window, &settings);
    show(w);
    for (const char* name : {"ddlb_id", "ddlb_connect_string", "ddlb_connect_string2"}) {
        QComboBox* field = list(w, name);
        field->setFocus();
        // Emptied first, so the field holds only what the two key presses type. Return is pressed
        // too, because a combo box may also replace the text with a listed entry at that point:
        // "sales" and "salesdb" both begin with "sa".
        field->setEditText("");
        press(Qt::Key_S, "s");
        press(Qt::Key_A, "a");
        press(Qt::Key_Return);
        EXPECT_EQ(field->currentText(), "sa") << name;
    }
}

TEST_F(ConnectWindow, RememberedPasswordsAreListedMaskedAndChosenIntoTheField) {
    ini_settings settings = defaults();
    // Only commas separate the entries; the semicolon and the blank belong to the second password.
    // The comma at the end yields a third, empty entry, hence a count of 3.
    settings.iv_ini_pass = "tiger,a;b c,";
    w_connect w(&main_window, &settings);
    QComboBox* passwords = list(w, "ddlb_pass");
    ASSERT_EQ(passwords->count(), 3);
    // The mask character depends on the style, so it is taken from what the field displays and not
    // written down here. "tiger" and "a;b c" both have five characters and so give the same masked
    // text.
    const QString mask = pass(w)->displayText().left(1);
    EXPECT_EQ(pass(w)->text(), "tiger");
    EXPECT_EQ(pass(w)->displayText(), QString(5, mask[0]));
    EXPECT_EQ(items(passwords), (QStringList{QString(5, mask[0]), QString(5, mask[0]), ""}));
    for (int i = 0; i < passwords->count(); ++i) {
        for (const char* secret : {"tiger", "a;b c"}) {
            EXPECT_FALSE(passwords->itemText(i).contains(secret));
        }
    }
    EXPECT_EQ(pass(w)->accessibleName(), "パスワード");

    show(w);
    // Picked by index, because the first two entries read alike: choose() would look for the text
    // and find the first of them every time. The index alone tells which password is meant.
    passwords->setCurrentIndex(1);
    emit passwords->activated(1);
    EXPECT_EQ(pass(w)->text(), "a;b c");
    EXPECT_EQ(QApplication::focusWidget(), pass(w));
}

TEST_F(ConnectWindow, ReloadingTheSettingsKeepsTypedTexts) {
    ini_settings settings = defaults();
    w_connect w(&main_window, &settings);
    list(w, "ddlb_id")->setEditText("typed id");
    pass(w)->setText("typed pass");
    list(w, "ddlb_connect_string")->setEditText("typed dsn");
    // Changed after the window was made. wf_load_inidata sees the new values through the pointer
    // the window was given.
    settings.iv_ini_id = "scott,system";
    settings.iv_ini_connect = "orcl,";
    settings.iv_ini_connect2 = "db1,db2";
    settings.iv_ini_pass = "p1,p2";
    w.wf_load_inidata();
    EXPECT_EQ(items(list(w, "ddlb_id")), (QStringList{"scott", "system"}));
    EXPECT_EQ(items(list(w, "ddlb_connect_string")), (QStringList{"orcl", ""}));
    EXPECT_EQ(items(list(w, "ddlb_connect_string2")), (QStringList{"db1", "db2"}));
    EXPECT_EQ(list(w, "ddlb_pass")->count(), 2);
    EXPECT_EQ(w.wf_get_id(), "typed id");
    EXPECT_EQ(pass(w)->text(), "typed pass");
    EXPECT_EQ(list(w, "ddlb_connect_string")->currentText(), "typed dsn");
    // Nothing was typed here, and the reload still does not put the first entry, "db1", into the
    // field: it fills the lists and leaves the current texts alone.
    EXPECT_EQ(list(w, "ddlb_connect_string2")->currentText(), "");
}

TEST_F(ConnectWindow, OdbcConnectFillsTheSessionAndTitlesTheMainWindow) {
    const auto db = test_support::make_sqlite_database();
    const ini_settings settings = defaults();
    w_connect w(&main_window, &settings);
    show(w);
    fill_odbc(w, "  " + db.dsn + " ", " scott ", "   ");  // blanks around are dropped
    // The second pass connects while the first connection is open. With nothing uncommitted it
    // brings up no question, and it must give exactly the same DBParm, not one appended to the
    // last.
    for (int attempt = 0; attempt < 2; ++attempt) {       // the parameter text is made afresh
        button(w, "cb_1")->click();
        EXPECT_TRUE(sqlca().is_connected()) << sqlca().SQLErrText.toStdString();
        EXPECT_EQ(sqlca().DBMS, "ODBC");
        EXPECT_EQ(sqlca().DBParm,
                  "ConnectString='DSN=" + db.dsn + ";UID=scott;PWD='" + fixed_parameters);
        // With AutoCommit off a change stays pending until it is committed, which is the state
        // that the reconnect and disconnect questions are about.
        EXPECT_FALSE(sqlca().AutoCommit);
        EXPECT_EQ(main_window.windowTitle(),
                  kavot::iv_title + " - " + db.dsn + " に接続 <ID：scott>");
        EXPECT_EQ(w.windowTitle(), "接続");
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(wf_is_connect(&main_window));
        // A successful connect hides the window, so it is shown again for the next pass.
        show(w);
    }
}

TEST_F(ConnectWindow, ClientMethodsFillTheirFieldsAndAFailureIsShownInABox) {
    // Names a driver that is not installed, so the attempt fails at once and without a server,
    // while the session fields have already been filled.
    setenv("KAVOT_MSS_DRIVER", "Not Installed SQL Server Driver", 1);
    ini_settings settings = defaults();
    settings.iv_ini_dbms = "SQLServer";
    w_connect w(&main_window, &settings);
    show(w);
    list(w, "ddlb_connect_string")->setEditText(" srv01 ");
    list(w, "ddlb_connect_string2")->setEditText("sales");
    list(w, "ddlb_id")->setEditText("sa");
    pass(w)->setText(" secret ");
    // Scripts the answers to the boxes in order of appearance: 1 presses the first button, here
    // the only one, and 2 the second, which is No in a yes/no box.
    test_support::scripted_boxes boxes({1});
    EXPECT_FALSE(w.wf_connect());
    // Taken back right after the attempt, since the environment belongs to the whole test program
    // and later tests would use the same driver name.
    unsetenv("KAVOT_MSS_DRIVER");
    EXPECT_EQ(sqlca().DBMS, "MSS");
    EXPECT_EQ(sqlca().ServerName, "srv01");
    EXPECT_EQ(sqlca().Database, "sales");
    EXPECT_EQ(sqlca().LogId, "sa");
    EXPECT_EQ(sqlca().LogPass, "secret");
    EXPECT_EQ(sqlca().DBParm, fixed_parameters);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "接続エラー:-1");
    EXPECT_EQ(boxes.shown()[0].buttons, ui::buttons::ok);
    EXPECT_TRUE(boxes.shown()[0].text.contains("Not Installed SQL Server Driver"));
    // The message carries the driver's text but must not show the password.
    EXPECT_FALSE(boxes.shown()[0].text.contains("secret"));
    EXPECT_EQ(main_window.windowTitle(), not_connected_title());
    EXPECT_EQ(w.windowTitle(), "接続");
    EXPECT_TRUE(w.isVisible());
    // Blanks are dropped only from the values handed to the session; the field keeps what the user
    // typed.
    EXPECT_EQ(list(w, "ddlb_connect_string")->currentText(), " srv01 ");  // as typed
}

TEST_F(ConnectWindow, AFailedAttemptWhileConnectedLeavesTheProgramNotConnected) {
    const auto db = test_support::make_sqlite_database();
    const ini_settings settings = defaults();
    w_connect w(&main_window, &settings);
    show(w);
    fill_odbc(w, db.dsn, "scott", "");
    ASSERT_TRUE(w.wf_connect()) << sqlca().SQLErrText.toStdString();

    // The second attempt ends the open connection before it tries the new data source. When that
    // fails there is nothing to go back to, so both session and title must say not connected. No
    // question comes first, because no work is pending.
    list(w, "ddlb_connect_string")->setEditText("kavot_no_such_dsn");
    test_support::scripted_boxes boxes({1});
    EXPECT_FALSE(w.wf_connect());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "接続エラー:-1");
    // IM002 is the ODBC state for a data source name that is not found, which shows that the
    // driver manager's own error reaches the user.
    EXPECT_TRUE(boxes.shown()[0].text.contains("IM002")) << boxes.shown()[0].text.toStdString();
    EXPECT_FALSE(sqlca().is_connected());
    EXPECT_EQ(main_window.windowTitle(), kavot::iv_title + " - 未接続");
    EXPECT_FALSE(wf_is_connect(&main_window));
}

// A reconnect ends the open connection first, also when the new attempt fails: with changes
// not yet committed the user is asked, and No keeps the connection and the window.
TEST_F(ConnectWindow, AReconnectWithUncommittedWorkAsksFirst) {
    const auto db = test_support::make_sqlite_database();
    // A second connection, independent of the session. It sees only committed rows and so tells
    // later whether a row was really committed or rolled back.
    test_support::raw_connection check(db.connect_string());
    check.exec("CREATE TABLE t (a INTEGER)");
    const ini_settings settings = defaults();
    w_connect w(&main_window, &settings);
    show(w);
    fill_odbc(w, db.dsn, "scott", "");
    ASSERT_TRUE(w.wf_connect()) << sqlca().SQLErrText.toStdString();
    const QString connected_title = main_window.windowTitle();
    sqlca().execute_immediate("INSERT INTO t VALUES (1)");
    ASSERT_EQ(sqlca().SQLCode, 0) << sqlca().SQLErrText.toStdString();

    // One data source that works and one that does not. The question has to come in both cases,
    // and with No as the answer the new name is never tried, so even the mistyped one brings no
    // error box.
    for (const QString& dsn : {db.dsn, QString("kavot_mistyped_dsn")}) {
        SCOPED_TRACE(dsn.toStdString());
        list(w, "ddlb_connect_string")->setEditText(dsn);
        test_support::scripted_boxes boxes({2});
        EXPECT_FALSE(w.wf_connect());
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, "接続");
        EXPECT_EQ(boxes.shown()[0].text,
                  "コミットされていない変更はロールバックされます。\r\nよろしいですか？");
        EXPECT_EQ(boxes.shown()[0].icon, ui::icon::question);
        EXPECT_EQ(boxes.shown()[0].buttons, ui::buttons::yes_no);
        EXPECT_TRUE(sqlca().has_uncommitted_work());
        EXPECT_EQ(main_window.windowTitle(), connected_title);
        EXPECT_EQ(w.windowTitle(), "接続");
        EXPECT_TRUE(w.isVisible());
    }
    sqlca().commit();  // the transaction kept is the one of before
    EXPECT_EQ(check.rows("SELECT a FROM t"), QStringList{"1"});

    // Yes: the mistyped attempt ends the connection and its uncommitted row.
    sqlca().execute_immediate("INSERT INTO t VALUES (2)");
    // The field still holds the mistyped name from the last pass of the loop. The first 1 answers
    // Yes to the question, the second closes the error box that follows.
    test_support::scripted_boxes boxes({1, 1});
    EXPECT_FALSE(w.wf_connect());
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].title, "接続エラー:-1");
    EXPECT_FALSE(sqlca().is_connected());
    EXPECT_EQ(main_window.windowTitle(), not_connected_title());
    // Row 1 was committed above and stays; row 2 was pending and went with the connection.
    EXPECT_EQ(check.rows("SELECT a FROM t"), QStringList{"1"});

    // Nothing pending: connecting again asks nothing.
    list(w, "ddlb_connect_string")->setEditText(db.dsn);
    // The first call connects, the second reconnects while connected. Both scripted answers are
    // used up by now, so neither call may bring up a box.
    EXPECT_TRUE(w.wf_connect());
    EXPECT_TRUE(w.wf_connect());
}

TEST(ConnectionState, OnlyTheLastThreeCharactersOfTheTitleCount) {
    struct row {
        QString title;
        bool connected;
    };
    // "未接続" is three characters long and must be the very end of the title. A data source or an ID
    // of that name does not count, since the title then still ends in ">": the last three
    // characters are "接続>" in the fourth row. An empty title counts as connected.
    const row rows[] = {
        {"ＫＡＶＯＴ - 未接続", false},
        {"未接続", false},
        {"ＫＡＶＯＴ - 未接続 に接続 <ID：a>", true},
        {"ＫＡＶＯＴ - db に接続 <ID：未接続>", true},
        {"", true},
    };
    QWidget main_window;
    for (const row& r : rows) {
        main_window.setWindowTitle(r.title);
        EXPECT_EQ(wf_is_connect(&main_window), r.connected) << r.title.toStdString();
    }
}

TEST_F(ConnectWindow, DisconnectAsksAndOnYesRollsBack) {
    wf_disconnect(&main_window);  // not connected: no box (an unscripted one fails the test)

    const auto db = test_support::make_sqlite_database();
    {
        // Lives in a block of its own, so this connection is closed before the session opens its
        // own to the same database.
        test_support::raw_connection setup(db.connect_string());
        setup.exec("CREATE TABLE t (a INTEGER)");
    }
    const ini_settings settings = defaults();
    w_connect w(&main_window, &settings);
    // The window is never shown here: the connect works from the contents of the fields alone.
    fill_odbc(w, db.dsn, "", "");
    ASSERT_TRUE(w.wf_connect());
    const QString connected_title = main_window.windowTitle();
    sqlca().execute_immediate("INSERT INTO t VALUES (1)");

    // The first call is answered with No and must change nothing; the second with Yes and must
    // disconnect.
    test_support::scripted_boxes boxes({2, 1});
    wf_disconnect(&main_window);
    EXPECT_TRUE(sqlca().is_connected());
    EXPECT_EQ(main_window.windowTitle(), connected_title);
    wf_disconnect(&main_window);
    EXPECT_FALSE(sqlca().is_connected());
    EXPECT_EQ(main_window.windowTitle(), not_connected_title());
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].title, "切断");
    EXPECT_EQ(boxes.shown()[0].text, "切断します。\r\nよろしいですか？");
    EXPECT_EQ(boxes.shown()[0].icon, ui::icon::question);
    EXPECT_EQ(boxes.shown()[0].buttons, ui::buttons::yes_no);

    // A new connection finds the table but no row, so the disconnect rolled the insert back and
    // did not commit it.
    test_support::raw_connection check(db.connect_string());
    EXPECT_TRUE(check.rows("SELECT a FROM t").isEmpty());
}

// No SQL Server runs here; the SQLite driver, named as the SQL Server driver, takes the same
// DATABASE attribute, so the client method really connects and the title can be seen.
TEST_F(ConnectWindow, SqlServerMethodTitlesTheDatabaseNotTheServer) {
    const auto db = test_support::make_sqlite_database();
    setenv("KAVOT_MSS_DRIVER", "SQLite3", 1);
    ini_settings settings = defaults();
    settings.iv_ini_dbms = "SQLServer";
    w_connect w(&main_window, &settings);
    list(w, "ddlb_connect_string")->setEditText("srv01");
    // The SQLite driver opens the file named here, while "srv01" only fills the server field. The
    // title can thus be seen to take the second field and not the first.
    list(w, "ddlb_connect_string2")->setEditText(db.name);
    list(w, "ddlb_id")->setEditText("sa");
    const bool connected = w.wf_connect();
    // Comes before the ASSERT, which may leave the test and would then keep the variable set for
    // the tests after it.
    unsetenv("KAVOT_MSS_DRIVER");
    ASSERT_TRUE(connected) << sqlca().SQLErrText.toStdString();
    EXPECT_EQ(main_window.windowTitle(), kavot::iv_title + " - " + db.name + " に接続 <ID：sa>");
}

}  // namespace
