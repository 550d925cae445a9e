// Keeping the worksheets switched by the settings while the program runs.
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextCursor>

#include "platform/textfile/textfile.h"
#include "shell/shell_fixture.h"
#include "worksheet/sql_file.h"
#include "worksheet/u_tabpage.h"
#include "worksheet/worksheet_state_file.h"

namespace {

// Checks that the SHEETSTATE setting starts and stops the keeping of worksheet texts in a state
// file while the window is running. The fixture points XDG_STATE_HOME at a temporary folder. The
// tests edit worksheets, reload the settings with YES or NO, and then look at the state file or at
// the worksheets' logs. A reload with NO waits for the last write, so the results can be read
// straight after it.
class sheet_state_reload_test : public shell_test {
  protected:
    void SetUp() override {
        // The variable is changed before the base fixture sets up and put back only after its
        // tear-down, so whatever that fixture starts or stops works in the temporary folder.
        saved_state_home = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
        shell_test::SetUp();
    }
    void TearDown() override {
        shell_test::TearDown();
        qputenv("XDG_STATE_HOME", saved_state_home);
    }

    // The texts the state file holds, worksheet 1 first; empty when there is none.
    QStringList kept_texts() const {
        QStringList lines;
        if (!textfile::read_lines(worksheet_state_path(), lines).ok) {
            return {};
        }
        const sql_file_load load = sql_file_read(lines, window->iv_ini.iv_ini_defsql);
        QStringList texts;
        for (const sql_file_loaded_sheet& sheet : load.sheets) {
            texts << sheet.text;
        }
        return texts;
    }

    QTemporaryDir state;
    QByteArray saved_state_home;
};

TEST_F(sheet_state_reload_test, SwitchingOffWritesWhatWasTypedAndStopsKeeping) {
    EXPECT_TRUE(worksheet_state_path().startsWith(state.path()));
    window->wf_get_tabpage(1)->uf_set_sql("SELECT 0 FROM dual");
    QApplication::processEvents();
    EXPECT_FALSE(QFile::exists(worksheet_state_path()));  // the key is off by default

    reload_with({"SHEETSTATE=YES"});
    // Goes in through the document at position 0, as typing would, not through uf_set_sql. It
    // lands in front of the default text, which gives "a\r\nb SELECT * FROM ".
    QTextCursor(window->wf_get_tabpage(2)->mle_sql->document()).insertText("a\r\nb ");
    reload_with({"SHEETSTATE=NO"});
    const QStringList kept = kept_texts();
    ASSERT_EQ(kept.size(), w_main::page_count);
    EXPECT_EQ(kept[0], "SELECT 0 FROM dual");
    EXPECT_EQ(kept[1], "a\r\nb SELECT * FROM ");

    // The setting is off by now, so this newer text must not replace the kept one.
    window->wf_get_tabpage(1)->uf_set_sql("SELECT 1 FROM dual");
    QApplication::processEvents();
    EXPECT_EQ(kept_texts()[0], "SELECT 0 FROM dual");
}

TEST_F(sheet_state_reload_test, AFolderThatCannotBeWrittenIsToldOnce) {
    QFile blocker(state.filePath("kavot"));  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    reload_with({"SHEETSTATE=YES"});
    u_tabpage* first = window->wf_get_tabpage(1);
    first->uf_set_sql("SELECT 1 FROM dual");
    reload_with({"SHEETSTATE=YES"});  // still on: nothing is written by a reload
    EXPECT_EQ(first->uf_get_msg(), "");
    first->uf_set_sql("SELECT 2 FROM dual");
    reload_with({"SHEETSTATE=NO"});  // the last write, waited for
    const QString told = first->uf_get_msg();
    EXPECT_TRUE(told.contains(worksheet_state_path())) << told.toStdString();
    // Two changed texts were due to be written, but a log message ends in one CR LF, so a count of
    // 1 means a single message.
    EXPECT_EQ(told.count("\r\n"), 1) << told.toStdString();
}

TEST_F(sheet_state_reload_test, WhatTheFileCannotGiveBackIsToldOnTheWorksheet) {
    reload_with({"SHEETSTATE=YES"});
    // The log has to name both the lost character and the ? that takes its place.
    window->wf_get_tabpage(3)->uf_set_sql(QStringLiteral("SELECT '\U0001F600' FROM dual"));
    window->wf_get_tabpage(4)->uf_set_sql("SELECT 1\r\n### notes\r\nFROM dual");
    reload_with({"SHEETSTATE=NO"});  // the last write, waited for
    const QString lost = window->wf_get_tabpage(3)->uf_get_msg();
    EXPECT_TRUE(lost.contains("「?」") && lost.contains(QStringLiteral("\U0001F600")))
        << lost.toStdString();
    const QString header = window->wf_get_tabpage(4)->uf_get_msg();
    EXPECT_TRUE(header.contains("### notes")) << header.toStdString();
    EXPECT_EQ(window->wf_get_tabpage(1)->uf_get_msg(), "");
}

}  // namespace
