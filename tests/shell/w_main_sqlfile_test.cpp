// Saving the twenty worksheets into an SQL file and loading them back, on real cp932 files.
#include <unistd.h>

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "app/constants.h"
#include "shell/m_menu.h"
#include "shell/shell_fixture.h"
#include "support/scripted_ui.h"
#include "worksheet/run_fixture.h"
#include "worksheet/u_tabpage.h"

namespace {

// The text a worksheet shows under the default settings. The tests compare against this literal
// rather than against the settings, so a change of the built-in default shows up here.
const QString defsql = QStringLiteral("SELECT * FROM ");
const QString filter = QStringLiteral("SQLファイル(*.sql);;SQLファイル(*.txt)");

// What a user sees of a worksheet, and what a load replaces.
struct page_state {
    QString sql;
    // The index and the colour shown are held separately because they can disagree: index 9 is
    // kept as it is while the tab is painted in colour 1.
    int color_index;
    long tab_back;
    long tab_text;
    QString tooltip;
    QString log;
    // The defaulted comparison covers every field, in declaration order, so a field added to the
    // struct joins the before-and-after checks without further work.
    bool operator==(const page_state&) const = default;
};

// Element i of the result is worksheet i + 1, because worksheets count from 1 and vector elements
// from 0. loaded[6] in a test is therefore worksheet 7. The tooltip belongs to the tab control,
// which also counts from 0, hence the i - 1.
std::vector<page_state> states(const w_main& window) {
    std::vector<page_state> all;
    for (int i = 1; i <= w_main::page_count; ++i) {
        const u_tabpage* page = window.wf_get_tabpage(i);
        all.push_back({page->uf_get_sql(), page->uf_get_tabbackcolor_index(),
                       page->uf_get_tabbackcolor(), page->uf_get_tabtextcolor(),
                       window.tab_1->tabToolTip(i - 1), page->uf_get_msg()});
    }
    return all;
}

// A file that cannot be opened yields the marker "(none)", so that a missing file fails a
// comparison differently from an empty one.
QByteArray read_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

// The ASSERT leaves just this helper, not the calling test, which runs on after the failure is
// recorded. The file is closed by its destructor, so the bytes are written out before the caller
// goes on to load them.
void write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Lines in cp932 as bytes, each ended by CR LF.
QByteArray crlf_lines(std::initializer_list<QByteArray> lines) {
    QByteArray out;
    for (const QByteArray& line : lines) {
        out += line + "\r\n";
    }
    return out;
}

// The sections of the worksheets first .. 20 at their default.
QByteArray default_sections(int first) {
    // default_sections(4) gives seventeen sections, for worksheets 4 to 20, with colour 1 and the
    // marker that stands for the default text. The closing "### END" line is left to the caller.
    QByteArray out;
    for (int i = first; i <= 20; ++i) {
        out += "### " + QByteArray::number(i) + ",1\r\n<DEFSQL>\r\n";
    }
    return out;
}

class sqlfile_test : public shell_test {
  protected:
    QString path(const char* name) const { return folder.filePath(QString::fromUtf8(name)); }

    // Every worksheet with a text, a colour and a log line of its own.
    void dirty_pages() {
        // The colour index runs 2, 3, 4, 5, 1 and repeats: worksheet 1 gets 2, worksheet 4 gets 5
        // and worksheet 5 gets 1. Together with the text and the log line this makes both a load
        // that did nothing and a load that missed a page visible.
        for (int i = 1; i <= w_main::page_count; ++i) {
            u_tabpage* page = window->wf_get_tabpage(i);
            page->uf_set_sql(QStringLiteral("SELECT %1 FROM 前").arg(i));
            page->uf_set_tabbackcolor_index(i % 5 + 1);
            page->uf_set_tabbackcolor();
            page->uf_add_msg("log");
        }
    }

    // The scripted answers live just as long as this one save. With the default empty list the
    // save is expected to ask nothing; a test that expects a question passes its answer, 1 for yes
    // or 2 for no.
    void save_to(const QString& file_path, std::deque<int> answers = {}) {
        test_support::scripted_file_dialogs dialogs({file_path});
        test_support::scripted_boxes boxes(std::move(answers));
        window->wf_act_sql_filesave();
    }

    // Scripts the file dialog alone. A test that expects a message from the load must create its
    // scripted_boxes before calling this, and can then inspect what was shown afterwards.
    void load_from(const QString& file_path) {
        test_support::scripted_file_dialogs dialogs({file_path});
        window->wf_act_sql_fileload();
    }
};

}  // namespace

TEST_F(sqlfile_test, saving_writes_every_worksheet_in_cp932_and_remembers_the_name) {
    // This text already ends in CR LF, and the save adds a line end of its own after every text.
    // The expected bytes therefore have an empty line before the header of worksheet 3.
    window->wf_get_tabpage(2)->uf_set_sql("SELECT *\r\nFROM 社員\r\n");
    window->wf_get_tabpage(2)->uf_set_tabbackcolor_index(3);
    window->wf_get_tabpage(3)->uf_set_sql("\tWHERE A = '① ～ ｸﾗｲｱﾝﾄ'");
    // The two entries answer two saves in order: first a path, then an empty name, which is how a
    // cancelled dialog is expressed.
    test_support::scripted_file_dialogs dialogs({path("a.sql"), QString()});
    window->wf_act_sql_filesave();

    const QByteArray expected =
        "### 1,1\r\n<DEFSQL>\r\n"
        "### 2,3\r\nSELECT *\r\nFROM \x8e\xd0\x88\xf5\r\n\r\n"
        "### 3,1\r\n\tWHERE A = '\x87\x40 \x81\x60 \xb8\xd7\xb2\xb1\xdd\xc4'\r\n" +
        default_sections(4) + "### END\r\n";
    EXPECT_EQ(read_bytes(path("a.sql")), expected);
    EXPECT_EQ(window->iv_curfilename, "a.sql");
    window->wf_act_sql_filesave();  // cancelled

    ASSERT_EQ(dialogs.shown().size(), 2u);
    const ui::file_dialog_request& first = dialogs.shown()[0];
    EXPECT_TRUE(first.save);
    EXPECT_EQ(first.title, "ファイル保存");
    EXPECT_EQ(first.initial_path, "");
    EXPECT_EQ(first.filter, filter);
    EXPECT_EQ(first.default_suffix, "sql");
    // The title now carries the name remembered from the first save, while the cancelled second
    // save leaves the written file as it was.
    EXPECT_EQ(dialogs.shown()[1].title, "ファイル保存 \"a.sql\"");
    EXPECT_EQ(read_bytes(path("a.sql")), expected);
}

// In the real save dialog: the program asks in its own words, and the dialog does not ask too.
TEST_F(sqlfile_test, an_existing_file_is_replaced_only_after_yes) {
    write_bytes(path("old.sql"), "old");
    window->wf_get_tabpage(1)->uf_set_sql("SELECT 1");
    test_support::real_file_dialogs dialogs;
    // The answers are used up in order: No for the first save, Yes for the second. After No,
    // neither the file nor the remembered name may change.
    test_support::scripted_boxes boxes({2, 1});
    dialogs.answer_save(path("old.sql"), true);
    window->wf_act_sql_filesave();
    EXPECT_EQ(read_bytes(path("old.sql")), "old");
    EXPECT_EQ(window->iv_curfilename, "");
    dialogs.answer_save(path("old.sql"), true);
    window->wf_act_sql_filesave();
    EXPECT_TRUE(read_bytes(path("old.sql")).startsWith("### 1,1\r\nSELECT 1\r\n### 2,1\r\n"));
    EXPECT_EQ(window->iv_curfilename, "old.sql");
    // The real dialog must have asked nothing itself; otherwise the user would confirm the same
    // overwrite twice.
    EXPECT_EQ(dialogs.questions(), QStringList());

    ASSERT_EQ(boxes.shown().size(), 2u);
    const ui::message_box_request& asked = boxes.shown()[0];
    EXPECT_EQ(asked.title, "上書き確認");
    EXPECT_EQ(asked.text, "\"old.sql\" は\r\nすでに存在します。\r\n上書きしますか？");
    EXPECT_EQ(asked.icon, ui::icon::question);
    EXPECT_EQ(asked.buttons, ui::buttons::yes_no);
}

TEST_F(sqlfile_test, a_file_that_cannot_be_written_is_reported_and_nothing_changes) {
    write_bytes(path("a_file"), "x");
    // Two ways for the open to fail that hold for any user: a folder that does not exist, and a
    // path that treats the plain file a_file as a folder.
    QStringList targets = {path("missing/a.sql"), path("a_file/a.sql")};
    if (geteuid() != 0) {  // root writes into a read-only folder all the same
        QDir().mkdir(path("read_only"));
        // Read and execute without write lets the folder be entered but no file be created in it.
        QFile::setPermissions(path("read_only"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        targets << path("read_only/a.sql");
    }
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        test_support::scripted_file_dialogs dialogs({target});
        test_support::scripted_boxes boxes({1});
        window->wf_act_sql_filesave();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, "ファイル保存");
        EXPECT_EQ(boxes.shown()[0].text, "保存できませんでした");
        EXPECT_EQ(window->iv_curfilename, "");
        EXPECT_FALSE(QFile::exists(target));
    }
}

TEST_F(sqlfile_test, saved_worksheets_load_back_with_their_texts_and_colours) {
    // Each text tries a different edge: a trailing line end, tabs with several blank lines and
    // characters from the cp932 extensions, the default text itself, an empty text, and a last
    // line without a line end. The colours below pair with them by position.
    const QString texts[] = {
        "SELECT *\r\nFROM 社員\r\n",
        "\tSELECT\t'①～ｸﾗｲｱﾝﾄ髙㈱Ⅰ'\r\n\r\n\r\nFROM T\r\n\r\n",
        defsql,
        "",
        "select 'a;b'\r\n  -- 備考",
    };
    const int colours[] = {2, 3, 4, 5, 9};
    for (int i = 0; i < 5; ++i) {
        u_tabpage* page = window->wf_get_tabpage(i + 1);
        page->uf_set_sql(texts[i]);
        page->uf_set_tabbackcolor_index(colours[i]);
        page->uf_set_tabbackcolor();
    }
    const std::vector<page_state> saved = states(*window);
    save_to(path("round.sql"));

    // Overwriting every page and selecting the fifth tab before the load proves that the values
    // compared afterwards come from the file, and that the load itself goes back to the first tab.
    dirty_pages();
    window->tab_1->setCurrentIndex(4);
    load_from(path("round.sql"));

    const std::vector<page_state> loaded = states(*window);
    const auto& c = kavot::colors();
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i + 1);
        // An empty text comes back as the default.
        EXPECT_EQ(loaded[i].sql, i == 3 ? defsql : saved[i].sql);
        EXPECT_EQ(loaded[i].color_index, saved[i].color_index);
        EXPECT_EQ(loaded[i].tab_back, saved[i].tab_back);
        EXPECT_EQ(loaded[i].tooltip, i == 3 ? defsql : saved[i].tooltip);
        EXPECT_EQ(loaded[i].log, "");
        // The tab's text colour tells whether a worksheet holds something other than the default.
        // Worksheet 3 was given the default and the empty worksheet 4 turned into it, so both
        // count as unwritten, like worksheets 6 to 20.
        const bool own_text = i == 0 || i == 1 || i == 4;
        EXPECT_EQ(loaded[i].tab_text, own_text ? c.color_tabtext_04 : c.color_tabtext_01);
    }
    // Colour 9 has no colour of its own: the tab shows colour 1, and saving keeps the 9.
    EXPECT_EQ(loaded[4].tab_back, c.color_tab_01);
    EXPECT_EQ(window->tab_1->currentIndex(), 0);
    EXPECT_EQ(window->iv_curfilename, "round.sql");
    save_to(path("again.sql"));
    EXPECT_TRUE(read_bytes(path("again.sql")).contains("\r\n### 5,9\r\n"));
}

TEST_F(sqlfile_test, loading_follows_the_reading_rules_on_the_worksheets) {
    write_bytes(path("rules.sql"), crlf_lines({
                                       "### 7",
                                       "",
                                       "SELECT \x8e\xd0\x88\xf5",  // 社員
                                       "",
                                       "### 2,4",
                                       "first",
                                       "### 2,5",
                                       "second",
                                       "### 3,2",
                                       "<DEFSQL>",
                                       "### 9,3",
                                       "cut off before the end line",
                                   }));
    dirty_pages();
    load_from(path("rules.sql"));
    const std::vector<page_state> loaded = states(*window);
    const auto& c = kavot::colors();
    // The section of worksheet 7 holds an empty line, the SELECT and another empty line. The
    // leading one is dropped, while the trailing one survives as the final CR LF. A header without
    // a colour gives colour 1.
    EXPECT_EQ(loaded[6].sql, "SELECT 社員\r\n");
    EXPECT_EQ(loaded[6].color_index, 1);
    EXPECT_EQ(loaded[6].tab_text, c.color_tabtext_04);
    EXPECT_EQ(loaded[6].tooltip, "SELECT 社員");
    // Worksheet 2 is named twice, with colours 4 and 5. The later section replaces text and colour
    // together; nothing is appended to "first".
    EXPECT_EQ(loaded[1].sql, "second");
    EXPECT_EQ(loaded[1].color_index, 5);
    EXPECT_EQ(loaded[1].tab_back, c.color_tab_05);
    // The marker line turns back into the default text, with the text colour of an unwritten tab,
    // yet the header's colour 2 still applies.
    EXPECT_EQ(loaded[2].sql, defsql);
    EXPECT_EQ(loaded[2].tab_text, c.color_tabtext_01);
    EXPECT_EQ(loaded[2].tab_back, c.color_tab_02);
    // The last section lacks its end line: its header's colour only.
    EXPECT_EQ(loaded[8].sql, defsql);
    EXPECT_EQ(loaded[8].color_index, 3);
    // Worksheets the file does not name are fresh.
    EXPECT_EQ(loaded[0], (page_state{defsql, 1, c.color_tab_01, c.color_tabtext_01, defsql, ""}));
}

TEST_F(sqlfile_test, a_file_that_is_not_an_sql_file_leaves_every_worksheet_as_it_was) {
    const QByteArray utf8_file = crlf_lines(
        {"### 1,1", "SELECT * FROM 社員 WHERE 名前 = 'テスト'", "### END"});  // UTF-8 source
    // The length has to be given because the bytes contain zeros: built from a plain C string, the
    // array would stop after the first eight bytes.
    const QByteArray binary("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0", 20);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"utf8.sql", utf8_file},
        // UTF-8 that reads as cp932 without an error, into other characters.
        {"utf8_cp932_readable.sql", crlf_lines({"### 1,1", "SELECT '日本'", "### END"})},
        {"utf8_bom.sql", "\xef\xbb\xbf" + crlf_lines({"### 1,1", "SELECT 1", "### END"})},
        {"binary.sql", binary},
        {"empty.sql", ""},
        {"sheet21.sql", crlf_lines({"### 1,1", "a", "### 21,1", "b", "### END"})},
        {"abc.sql", crlf_lines({"### abc", "a", "### END"})},
        {"text_first.sql", crlf_lines({"SELECT 1", "### 1,1", "### END"})},
        {"missing.sql", QByteArray()},
    };
    dirty_pages();
    window->tab_1->setCurrentIndex(4);
    const std::vector<page_state> before = states(*window);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // missing.sql is deliberately not created, so the load meets a file it cannot open and
        // must answer with the same message as for a malformed one.
        if (QString::fromUtf8(c.name) != "missing.sql") {
            write_bytes(path(c.name), c.bytes);
        }
        test_support::scripted_boxes boxes({1});
        load_from(path(c.name));
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, "ファイル読込");
        EXPECT_EQ(boxes.shown()[0].text, "ファイル形式が不正です");
        // Loading is all or nothing. sheet21.sql starts with a valid section for worksheet 1 and
        // fails at the number 21, beyond the twenty worksheets, and still worksheet 1 must keep
        // its old text.
        EXPECT_TRUE(states(*window) == before);
        EXPECT_EQ(window->tab_1->currentIndex(), 4);
        // The chosen name becomes the current one even though the file was rejected.
        EXPECT_EQ(window->iv_curfilename, QString::fromUtf8(c.name));
    }
}

TEST_F(sqlfile_test, characters_cp932_cannot_hold_and_header_lines_are_saved_only_after_yes) {
    write_bytes(path("kept.sql"), "kept");
    // The first text has a character without a cp932 code, the second a line that a later load
    // would take for a section header. Either would be lost or misread, so both must be listed in
    // one question.
    window->wf_get_tabpage(3)->uf_set_sql("SELECT '🍣' FROM T");
    window->wf_get_tabpage(5)->uf_set_sql("SELECT 1\r\n### 1,1");
    {
        test_support::scripted_file_dialogs dialogs({path("new.sql"), path("kept.sql")});
        // new.sql does not exist, so its save asks about the loss alone and gets No. kept.sql
        // exists: the overwrite gets Yes, then the loss gets No. That makes three boxes for two
        // saves.
        test_support::scripted_boxes boxes({2, 1, 2});
        window->wf_act_sql_filesave();
        window->wf_act_sql_filesave();
        EXPECT_FALSE(QFile::exists(path("new.sql")));
        EXPECT_EQ(read_bytes(path("kept.sql")), "kept");
        EXPECT_EQ(window->iv_curfilename, "");
        ASSERT_EQ(boxes.shown().size(), 3u);
        const ui::message_box_request& asked = boxes.shown()[0];
        EXPECT_EQ(asked.title, "ファイル保存");
        EXPECT_TRUE(asked.text.contains("　タブ3: 🍣(U+1F363)\r\n"));
        EXPECT_TRUE(asked.text.contains("　タブ5: ### 1,1\r\n"));
        EXPECT_EQ(asked.icon, ui::icon::question);
        EXPECT_EQ(asked.buttons, ui::buttons::yes_no);
        // Button 2 is No, so a hasty Enter does not accept the loss.
        EXPECT_EQ(asked.default_button, 2);
        EXPECT_EQ(boxes.shown()[1].title, "上書き確認");  // first the overwrite, then the loss
    }
    save_to(path("new.sql"), {1});
    const QByteArray written = read_bytes(path("new.sql"));
    // After Yes the character is replaced by a question mark and the header-like line is written
    // unchanged, without any escape.
    EXPECT_TRUE(written.contains("### 3,1\r\nSELECT '?' FROM T\r\n### 4,1\r\n"));
    EXPECT_TRUE(written.contains("### 5,1\r\nSELECT 1\r\n### 1,1\r\n### 6,1\r\n"));
    EXPECT_EQ(window->iv_curfilename, "new.sql");
}

TEST_F(sqlfile_test, cancelled_dialogs_do_nothing) {
    dirty_pages();
    const std::vector<page_state> before = states(*window);
    test_support::scripted_file_dialogs dialogs({QString(), QString()});
    window->wf_act_sql_fileload();
    window->wf_act_sql_filesave();
    EXPECT_TRUE(states(*window) == before);
    EXPECT_EQ(window->iv_curfilename, "");
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[0].title, "ファイル読込");
    EXPECT_FALSE(dialogs.shown()[0].save);
    EXPECT_EQ(dialogs.shown()[0].filter, filter);
    EXPECT_EQ(dialogs.shown()[0].default_suffix, "sql");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());
}

TEST_F(run_test, loading_during_a_retrieve_is_refused_before_the_dialog) {
    connect_as(kavot::dbms_other, test_support::make_pg_database());
    // Three million rows keep the retrieve running while the load is tried; the assertion after it
    // makes sure of that, since otherwise the refusal would not be tested.
    window->wf_act_sql_exec("SELECT g, md5(g::text) FROM generate_series(1, 3000000) g");
    ASSERT_TRUE(grid()->is_retrieving());
    const QString sql = window->wf_get_tabpage(2)->uf_get_sql();
    {
        test_support::scripted_boxes boxes({1});
        window->wf_act_sql_fileload();  // no dialog: an unscripted one fails the test
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, "読込中");
        EXPECT_EQ(boxes.shown()[0].text, "データベースから読込中です");
    }
    EXPECT_EQ(window->wf_get_tabpage(2)->uf_get_sql(), sql);
    EXPECT_EQ(grid()->column_count(), 2);  // the running grid was left alone
    // The retrieve is stopped and waited for, so that it has ended before the fixture is torn
    // down.
    window->wf_act_sql_stop();
    wait_for_retrieve();
}

TEST_F(sqlfile_test, a_worksheet_cancelling_a_retrieve_refuses_its_reset_but_gets_its_text) {
    write_bytes(path("four.sql"),
                crlf_lines({"### 4,2", "SELECT 4", "### 5,3", "SELECT 5", "### END"}));
    dirty_pages();
    // The flag is set by hand to stand in for a cancel in progress. It is cleared before the first
    // ASSERT, because a failing ASSERT returns at once and would leave it set.
    window->wf_get_tabpage(4)->iv_is_in_dbcancel = true;
    test_support::scripted_boxes boxes({1});
    load_from(path("four.sql"));
    window->wf_get_tabpage(4)->iv_is_in_dbcancel = false;
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "読込ｷｬﾝｾﾙ中");
    const std::vector<page_state> loaded = states(*window);
    EXPECT_EQ(loaded[3].sql, "SELECT 4");
    EXPECT_EQ(loaded[3].color_index, 2);
    // The reset would have emptied the log, as it did for worksheet 5. Text and colour are still
    // taken from the file, and worksheets the file does not name are reset as usual.
    EXPECT_EQ(loaded[3].log, "log\r\n");  // not reset
    EXPECT_EQ(loaded[4].sql, "SELECT 5");
    EXPECT_EQ(loaded[4].log, "");
    EXPECT_EQ(loaded[0].sql, defsql);
}

TEST_F(sqlfile_test, ctrl_s_and_ctrl_l_save_and_load_from_the_editor) {
    window->show();
    window->activateWindow();
    // The editor can hold the keyboard focus just while its window is active, so the test waits
    // for that before sending keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    u_tabpage* page = window->wf_get_tabpage(1);
    page->uf_set_sql("SELECT 'keys'");
    page->mle_sql->setFocus();
    {
        test_support::scripted_file_dialogs dialogs({path("keys.sql")});
        QTest::keyClick(page->mle_sql, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(dialogs.shown().size(), 1u);
    }
    page->uf_set_sql("changed");
    {
        test_support::scripted_file_dialogs dialogs({path("keys.sql")});
        QTest::keyClick(page->mle_sql, Qt::Key_L, Qt::ControlModifier);
        EXPECT_EQ(dialogs.shown().size(), 1u);
    }
    EXPECT_EQ(page->uf_get_sql(), "SELECT 'keys'");
    // The menu items call the same functions.
    test_support::scripted_file_dialogs dialogs({QString(), QString()});
    window->menu().item("m_filesave")->trigger();
    window->menu().item("m_fileload")->trigger();
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_TRUE(dialogs.shown()[0].save);
    // The name saved with Ctrl+S outlasts the cancelled save just before, and load and save share
    // it in their titles.
    EXPECT_EQ(dialogs.shown()[1].title, "ファイル読込 \"keys.sql\"");
}

TEST_F(sqlfile_test, a_worksheet_of_ten_million_characters_saves_and_loads_whole) {
    QString big;
    const QString line = QStringLiteral("SELECT '社員' AS a, 12345 AS b FROM t -- ") +
                         QString(60, QLatin1Char('x')) + QStringLiteral("\r\n");
    // A line has 101 characters but 103 bytes in cp932, as the two kanji take two bytes each.
    // Passing ten million characters thus guarantees a file of more than ten million bytes.
    while (big.size() < 10'000'000) {  // 20 MB in the editor, about 11 MB in cp932
        big += line;
    }
    window->wf_get_tabpage(20)->uf_set_sql(big);
    save_to(path("big.sql"));
    EXPECT_GT(QFileInfo(path("big.sql")).size(), 10'000'000);
    window->wf_get_tabpage(20)->uf_set_sql("changed");
    load_from(path("big.sql"));
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both huge texts on a failure.
    EXPECT_TRUE(window->wf_get_tabpage(20)->uf_get_sql() == big);
}
