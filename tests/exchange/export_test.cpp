// The export commands in the real main window on a SQLite result: files in the six modes read
// back with independent readers, the clipboard copies through Qt's clipboard, the messages, the
// heading bracket, the keys, menu items and toolbar buttons, and the failures.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "app/constants.h"
#include "shell/kavotapp.h"
#include "shell/m_menu.h"
#include "support/exported_files.h"
#include "worksheet/run_fixture.h"

namespace {

using test_support::parse_delimited;
using test_support::scripted_boxes;
using test_support::scripted_file_dialogs;

// Runs the export commands of a real main window and compares what reaches files and the clipboard
// with what the grid displays. run_on_sample fills a table, queries it and keeps the columns'
// database names in dbnames_before; tests compare dbnames() with that copy after an export,
// because the heading may change only for its duration. scripted_file_dialogs and scripted_boxes
// hold the answers to dialogs and message boxes, so they have to exist before the command that
// opens them. Expected values come from expected_records(), which reads the grid itself, while the
// written files are read back through separate readers.
class grid_export : public run_test {
  protected:
    // e(id, name, amount) of 12 rows, connected as "その他", the headings numbered and upper case.
    void run_on_sample(const QStringList& extra_names = {}) {
        auto db = test_support::make_sqlite_database();
        test_support::raw_connection setup(db.connect_string());
        setup.exec("CREATE TABLE e (id INTEGER, name VARCHAR(40), amount INTEGER)");
        // Most of these values are a trap for one of the formats: the comma for CSV, the TAB for
        // tab text, quotes in the middle and at the start for both, "=1+2" as text that looks like
        // a formula, and half-width katakana for cp932.
        QStringList names = {"plain",      "a,b", "say \"hi\"", "tab\there", "=1+2", "\"lead",
                             "日本語ｶﾀｶﾅ", "",    "x",          "y",         "z",    "last"};
        // Replaces names from the front, so {"plain", "한국"} changes rows 1 and 2 and leaves the
        // other ten. No more than 12 may be passed, as names[i] has to exist.
        for (int i = 0; i < extra_names.size(); ++i) {
            names[i] = extra_names[i];
        }
        for (int i = 0; i < names.size(); ++i) {
            // Index 7, which is row 8, becomes a real NULL whatever its text. In the others a
            // single quote is doubled so that the value stays one SQL literal.
            const QString name = i == 7 ? "NULL" : "'" + QString(names[i]).replace("'", "''") + "'";
            // Row 5, for example, gets id 5 and amount 400. The markers are filled one after
            // another, so a name must not itself contain one such as %3.
            setup.exec(
                QString("INSERT INTO e VALUES (%1, %2, %3)").arg(i + 1).arg(name).arg(i * 100));
        }
        // Both settings are made before the query runs, so that the column id is headed "1)ID".
        // The displayed heading then differs from the plain column name, and a test can tell which
        // of the two was exported.
        window->menu().mf_set_column_text_order(true);
        window->menu().mf_set_column_text_upper(true);
        connect_as(kavot::dbms_other, db);
        type_and_run("SELECT id, name, amount FROM e ORDER BY id");
        ASSERT_EQ(grid()->row_count(), 12);
        // Taken after the query and before any export; this is the state each export has to
        // restore.
        dbnames_before = dbnames();
    }

    QStringList dbnames() const {
        QStringList names;
        for (int c = 1; c <= grid()->column_count(); ++c) {
            names << grid()->column_dbname(c);
        }
        return names;
    }

    // The grid as a reader must see it: headings as displayed, then each row's display texts.
    QList<QStringList> expected_records(bool heading) const {
        QList<QStringList> records;
        if (heading) {
            records << headings_of(grid());
        }
        // Rows and columns count from 1 but the list from 0: without a heading, row 4 is at index
        // 3; with one, it is at index 4.
        for (long r = 1; r <= grid()->row_count(); ++r) {
            QStringList values;
            for (int c = 1; c <= grid()->column_count(); ++c) {
                values << grid()->get_item_text(r, c);
            }
            records << values;
        }
        return records;
    }

    QList<QStringList> clipboard_records() const {
        bool ok = false;
        const auto records = parse_delimited(QGuiApplication::clipboard()->text(), u'\t', &ok);
        // The function returns a value, so the fatal ASSERT form cannot be used here. Badly quoted
        // text is recorded as a failure and the caller still gets the records that were parsed.
        EXPECT_TRUE(ok);
        return records;
    }

    QString file(const QString& name) const { return files.filePath(name); }

    // Each test has its own fixture object and so its own folder, which is deleted with it; no
    // file is carried over to another test.
    QTemporaryDir files;
    QStringList dbnames_before;
};

TEST_F(grid_export, each_file_mode_writes_the_grid_with_the_headings_as_displayed) {
    run_on_sample();
    ASSERT_EQ(headings_of(grid()), (QStringList{"1)ID", "2)NAME", "3)AMOUNT"}));
    // The mode text chooses format and heading, the file name decides which reader checks the
    // result, and the flag tells whether the heading is expected as the first record.
    struct {
        const char* mode;
        const char* name;
        bool heading;
    } modes[] = {
        {"excel_head_on", "on.xlsx", true},  {"excel_head_off", "off.xlsx", false},
        {"csv_head_on", "on.csv", true},     {"csv_head_off", "off.csv", false},
        {"tabtext_head_on", "on.txt", true}, {"tabtext_head_off", "off.txt", false},
    };
    // Not the first row, so that " 5/12" in the status proves the position was kept through the
    // export and not reset.
    grid()->set_row(5);
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        scripted_boxes boxes;  // success says nothing
        scripted_file_dialogs dialogs({file(m.name)});
        window->wf_act_exp_file(m.mode);
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dbnames(), dbnames_before);
        EXPECT_EQ(status(), " 5/12");  // the row position again, after the counts

        QList<QStringList> records;
        if (QString(m.name).endsWith(".xlsx")) {
            const auto book = test_support::read_workbook(file(m.name));
            ASSERT_TRUE(book.ok) << book.error.toStdString();
            ASSERT_EQ(book.sheets.size(), 1);
            const auto& sheet = book.sheets[0];
            for (int r = 1; r <= sheet.row_count(); ++r) {
                QStringList values;
                // Reads the three columns of e by number and not by what the sheet holds, so a row
                // whose last cells are absent still gives three values to compare.
                for (int c = 1; c <= 3; ++c) {
                    const auto* cell = sheet.cell(r, c);
                    // An absent cell counts as an empty text, to match a grid cell that shows
                    // nothing. The numbers of the sample reach only 1100, so their plain form
                    // equals the grid's text.
                    values << (cell == nullptr   ? QString()
                               : cell->is_number ? QString::number(cell->number)
                                                 : cell->text);
                }
                records << values;
            }
        } else {
            // CSV and tab text differ here only in the separator; both are decoded from cp932
            // first.
            bool ok = false;
            records = parse_delimited(test_support::cp932_file_text(file(m.name)),
                                      QString(m.name).endsWith(".csv") ? u',' : u'\t', &ok);
            EXPECT_TRUE(ok);
        }
        // Thirteen records with the heading and twelve without, so an additional or missing
        // heading line fails as surely as a wrong value.
        EXPECT_EQ(records, expected_records(m.heading));
    }
}

TEST_F(grid_export, another_mode_text_a_cancelled_dialog_and_no_grid_save_nothing_and_say_nothing) {
    // No grid: every command returns at once, nothing shown, the clipboard untouched.
    QGuiApplication::clipboard()->setText("before");
    window->wf_act_exp_file("csv_head_on");
    window->wf_act_exp_clip(true);
    window->wf_act_exp_clip_selected(false);
    window->wf_act_exp_clip_column();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");

    run_on_sample();
    // The mode has to match exactly: another case, a shortened word, an empty text and a trailing
    // space all end without a dialog.
    for (const char* mode : {"CSV_HEAD_ON", "excel", "", "tabtext_head_on "}) {
        window->wf_act_exp_file(mode);  // an unscripted dialog or box would fail the test
        EXPECT_EQ(dbnames(), dbnames_before);
    }
    // An empty path is what a cancelled dialog gives back.
    scripted_file_dialogs dialogs({QString()});
    window->wf_act_exp_file("excel_head_on");
    EXPECT_EQ(dialogs.shown().size(), 1u);
    // Hidden files are listed as well, so that a temporary file left behind by the cancelled
    // export would be found too.
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(dbnames(), dbnames_before);
}

// The real save dialog: Qt's own question, in Japanese, before an export replaces a file.
TEST_F(grid_export, a_file_export_asks_before_replacing_a_file_and_no_keeps_it) {
    // Needed before the dialog opens, because the question is compared with its Japanese wording.
    ASSERT_TRUE(kavotapp::install_qt_translations());
    run_on_sample();
    for (const char* mode : {"excel_head_on", "csv_head_on", "tabtext_head_off"}) {
        SCOPED_TRACE(mode);
        // The first letter of the mode is enough to pick the suffix: 'e' gives old.xlsx, 'c' gives
        // old.csv, and the tab text mode falls through to old.txt.
        const QString name = QString("old.") + (mode[0] == 'e'   ? "xlsx"
                                                : mode[0] == 'c' ? "csv"
                                                                 : "txt");
        QFile old(file(name));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        // Closing writes the three bytes out, so they are on disk before the export meets the
        // file.
        old.close();
        test_support::real_file_dialogs dialogs;
        // The first save refuses the replacement and the second, further down, accepts it. One
        // object serves both, so the questions add up from 1 to 2.
        dialogs.answer_save(file(name), false);
        window->wf_act_exp_file(mode);
        ASSERT_EQ(dialogs.questions().size(), 1);
        EXPECT_EQ(dialogs.questions()[0], name + " は既に存在します。\n置き換えますか?");
        EXPECT_EQ(test_support::file_bytes(file(name)), "old");
        EXPECT_EQ(dbnames(), dbnames_before);

        scripted_boxes boxes;  // a success says nothing
        dialogs.answer_save(file(name), true);
        window->wf_act_exp_file(mode);
        EXPECT_EQ(dialogs.questions().size(), 2);
        // The old content had 3 bytes, so more than 100 can only come from a new export.
        EXPECT_GT(test_support::file_bytes(file(name)).size(), 100);
    }
}

TEST_F(grid_export, a_file_that_cannot_be_written_is_reported_with_the_reason) {
    run_on_sample();
    // "plain" is made as an ordinary file, so "plain/out" names a file inside something that is no
    // folder. It cannot be created whatever rights the test runs with.
    QFile plain(file("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    for (const char* mode : {"excel_head_on", "csv_head_off"}) {
        scripted_boxes boxes({1});
        scripted_file_dialogs dialogs({file("plain/out")});
        window->wf_act_exp_file(mode);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, "エクスポート");
        EXPECT_TRUE(boxes.shown()[0].text.startsWith("ファイルを保存できませんでした。\r\n" +
                                                     file("plain/out") + "\r\n"));
        // The 4 stands for the two CR LF pairs after the sentence and after the path. A text
        // longer than these parts together must carry a reason behind them; its wording depends on
        // the system and is not compared.
        EXPECT_GT(boxes.shown()[0].text.size(),
                  (file("plain/out") + "ファイルを保存できませんでした。").size() + 4);
        EXPECT_EQ(boxes.shown()[0].icon, ui::icon::stop);
        EXPECT_EQ(dbnames(), dbnames_before);
    }
}

TEST_F(grid_export, characters_cp932_cannot_hold_are_reported_and_the_file_is_written) {
    // Puts the Korean name in row 2 and the euro sign in row 4; cp932 has neither.
    run_on_sample({"plain", "한국", "ok", "€"});
    for (const char* mode : {"csv_head_on", "tabtext_head_off"}) {
        SCOPED_TRACE(mode);
        scripted_boxes boxes({1});
        scripted_file_dialogs dialogs({file("lossy")});
        window->wf_act_exp_file(mode);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, "エクスポート");
        // Three characters are counted: two Korean ones and the euro sign. The row numbers are
        // those of the grid and not of the file's lines: they stay 2 and 4 in the mode with a
        // heading and in the one without.
        EXPECT_EQ(boxes.shown()[0].text,
                  "Shift_JIS（cp932）にない文字 3文字を「?」に置き換えて保存しました。\r\n"
                  "文字: 한국€\r\n行: 2, 4");
        EXPECT_EQ(boxes.shown()[0].icon, ui::icon::exclamation);
        EXPECT_TRUE(test_support::cp932_file_text(file("lossy")).contains("??"));
    }
    // A workbook holds them: nothing to report.
    scripted_boxes boxes;
    scripted_file_dialogs dialogs({file("fine.xlsx")});
    window->wf_act_exp_file("excel_head_on");
    // The heading takes sheet row 1, which moves grid row 2 to sheet row 3; column 2 is the name.
    EXPECT_EQ(test_support::read_workbook(file("fine.xlsx")).sheets.value(0).cell(3, 2)->text,
              "한국");
}

TEST_F(grid_export, all_rows_go_to_the_clipboard_with_or_without_the_heading) {
    run_on_sample();
    for (const bool heading : {true, false}) {
        scripted_boxes boxes({1});
        window->wf_act_exp_clip(heading);
        EXPECT_EQ(clipboard_records(), expected_records(heading));
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, "全行コピー");
        EXPECT_EQ(boxes.shown()[0].text, "クリップボードにコピーしました。");
        EXPECT_EQ(dbnames(), dbnames_before);
    }
}

TEST_F(grid_export, selected_rows_go_in_ascending_order_with_the_same_heading_as_all_rows) {
    run_on_sample();
    // One answer for each of the three copies in this test.
    scripted_boxes boxes({1, 1, 1});
    window->wf_act_exp_clip(true);
    // Kept aside at once, because the next copy replaces the clipboard.
    const QStringList all_rows_heading = clipboard_records().value(0);
    // Selected out of order on purpose: the copy has to follow the grid's order 2, 5, 9 and not
    // the order of selection.
    for (const long r : {5, 2, 9}) {
        grid()->select_row(r, true);
    }
    const QList<QStringList> all = expected_records(false);
    window->wf_act_exp_clip_selected(false);
    EXPECT_EQ(clipboard_records(), (QList<QStringList>{all[1], all[4], all[8]}));
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].title, "選択行コピー");
    EXPECT_EQ(boxes.shown()[1].text, "3件 クリップボードにコピーしました。");

    window->wf_act_exp_clip_selected(true);
    EXPECT_EQ(clipboard_records(), (QList<QStringList>{all_rows_heading, all[1], all[4], all[8]}));
    EXPECT_EQ(all_rows_heading, headings_of(grid()));
    // The selection stays as the user made it; the names come back.
    EXPECT_EQ(grid()->get_selected_row(0), 2);
    // get_selected_row gives the next selected row after its argument. The chain 0, 2, 5, 9 and
    // back to 0 therefore proves that these three rows and no others are selected.
    EXPECT_EQ(grid()->get_selected_row(2), 5);
    EXPECT_EQ(grid()->get_selected_row(5), 9);
    EXPECT_EQ(grid()->get_selected_row(9), 0);
    EXPECT_EQ(dbnames(), dbnames_before);
}

TEST_F(grid_export, with_no_row_selected_the_current_row_is_copied_and_left_unselected) {
    run_on_sample();
    grid()->set_row(4);
    scripted_boxes boxes({1});
    window->wf_act_exp_clip_selected(false);
    EXPECT_EQ(clipboard_records(), (QList<QStringList>{expected_records(false)[3]}));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "1件 クリップボードにコピーしました。");
    // The current row stood in for a selection during the copy; 0 means that no row was left
    // selected by it.
    EXPECT_EQ(grid()->get_selected_row(0), 0);
    // The focus may sit in a child of the grid, such as a cell editor, so the test asks for the
    // ancestor and not for the grid itself.
    EXPECT_TRUE(grid()->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(grid_export, selected_rows_are_copied_even_when_the_kept_description_cannot_take_them) {
    run_on_sample();
    // Kept descriptions that do not fit the grid's columns (none, or one column too few).
    grid_description fewer = grid()->plain_description();
    // Column and heading are removed together, so the description agrees with itself and is wrong
    // only against the grid.
    fewer.columns.removeLast();
    fewer.headings.removeLast();
    for (const grid_description& kept : {grid_description(), fewer}) {
        page()->uf_set_ds_syntaxfromsql(kept);
        // Clears what the preceding pass selected, so that row 7 is the only row copied.
        grid()->select_row(0, false);
        grid()->select_row(7, true);
        scripted_boxes boxes({1});
        window->wf_act_exp_clip_selected(false);
        EXPECT_EQ(clipboard_records(), (QList<QStringList>{expected_records(false)[6]}));
        EXPECT_EQ(boxes.shown().at(0).text, "1件 クリップボードにコピーしました。");
    }
}

TEST_F(grid_export, the_current_column_goes_whole_one_value_a_line_and_no_range_stays) {
    run_on_sample();
    // The selected row, the current row and the current column are all different places. The copy
    // has to take all 12 rows of column 3, and neither row may narrow it.
    grid()->select_row(3, true);
    grid()->set_row(1);
    grid()->set_column(3);
    scripted_boxes boxes({1});
    window->wf_act_exp_clip_column();
    QStringList expected;
    for (long r = 1; r <= 12; ++r) {
        // Every value is ended by a line break, the last one too, so 12 values give 12 breaks.
        expected << grid()->get_item_text(r, 3) + "\r\n";
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected.join(QString()));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "現在列コピー");
    EXPECT_EQ(boxes.shown()[0].text, "3列目をクリップボードにコピーしました。");
    // The cell range would be visible to the user if it remained; the row selection made before
    // the copy has to survive, as the next checks show.
    EXPECT_FALSE(grid()->has_selected_range());
    EXPECT_EQ(grid()->get_selected_row(0), 3);
    EXPECT_EQ(grid()->get_selected_row(3), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // the pointer is back
}

TEST_F(grid_export, the_keys_menu_items_and_toolbar_buttons_run_the_exports) {
    run_on_sample();
    grid()->set_focus();
    // Lets pending focus events be delivered before the focused widget is looked up.
    QApplication::processEvents();
    QWidget* in_grid = QApplication::focusWidget();
    ASSERT_TRUE(grid()->isAncestorOf(in_grid));
    struct {
        Qt::Key key;
        const char* title;
    } keys[] = {
        {Qt::Key_F6, "全行コピー"}, {Qt::Key_F7, "選択行コピー"}, {Qt::Key_F9, "現在列コピー"}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.title);
        scripted_boxes boxes({1});
        // The key goes to whatever holds the focus at that moment, looked up again for each key,
        // because a message box came in between.
        QTest::keyClick(QApplication::focusWidget(), k.key);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, k.title);
    }
    for (const char* button : {"m_sel_off_toolbar", "m_cur_col_toolbar"}) {
        scripted_boxes boxes({1});
        // The suffix is only part of the names in this list: "m_sel_off_toolbar" is looked up as
        // "m_sel_off".
        window->menu().toolbar_item(QString(button).remove("_toolbar"))->trigger();
        EXPECT_EQ(boxes.shown().size(), 1u) << button;
    }
    struct {
        const char* item;
        const char* suffix;
    } items[] = {{"m_xl_on", "xlsx"},  {"m_xl_off", "xlsx"}, {"m_csv_on", "csv"},
                 {"m_csv_off", "csv"}, {"m_txt_on", "txt"},  {"m_txt_off", "txt"}};
    for (const auto& i : items) {
        // Cancelling is enough here: the request already shows which format the item chose, and no
        // file has to be written.
        scripted_file_dialogs dialogs({QString()});
        window->menu().item(i.item)->trigger();
        ASSERT_EQ(dialogs.shown().size(), 1u) << i.item;
        EXPECT_EQ(dialogs.shown()[0].default_suffix, i.suffix);
    }
    for (const char* item : {"m_all_on", "m_sel_on"}) {
        scripted_boxes boxes({1});
        window->menu().item(item)->trigger();
        EXPECT_EQ(boxes.shown().size(), 1u) << item;
        EXPECT_EQ(clipboard_records().value(0), headings_of(grid())) << item;
    }
}

// A real is written into the workbook as the number the grid shows: a PostgreSQL real is not
// widened to a double with digits it never had (32.38, not 32.380001068115234), and the CSV
// holds the same digits.
TEST_F(grid_export, a_workbook_holds_each_real_as_the_grid_shows_it) {
    const auto db = test_support::make_pg_database();
    {
        test_support::raw_connection setup(db.connect_string());
        setup.exec("CREATE TABLE r (id int, f4 real, f8 double precision)");
        // Row 3 needs an exponent, row 4 holds the largest real, and row 5 a whole number that a
        // real cannot hold: -16777217 is stored in f4 as -16777216.
        setup.exec(
            "INSERT INTO r VALUES (1, 32.38, 32.38), (2, 0.1, 0.1), (3, 1.1e-7, 1.1e-7), "
            "(4, 3.4028235e38, 1e300), (5, -16777217, 123456.789)");
    }
    connect_as(kavot::dbms_other, db);
    // The id only orders the rows and is not selected, so column 1 is the real and column 2 the
    // double.
    type_and_run("SELECT f4, f8 FROM r ORDER BY id");
    ASSERT_EQ(grid()->row_count(), 5);
    EXPECT_EQ(grid()->get_item_text(1, 1), "32.38");
    scripted_boxes boxes;
    // One path for each export, used in the order of the two calls below.
    scripted_file_dialogs dialogs({file("reals.xlsx"), file("reals.csv")});
    window->wf_act_exp_file("excel_head_off");
    window->wf_act_exp_file("csv_head_off");
    const auto book = test_support::read_workbook(file("reals.xlsx"));
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    const auto records = parse_delimited(test_support::cp932_file_text(file("reals.csv")), u',');
    for (int r = 1; r <= 5; ++r) {
        for (int c = 1; c <= 2; ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            const QString shown = grid()->get_item_text(r, c);
            const auto* cell = book.sheets.value(0).cell(r, c);
            // Fatal, because the next lines read through the pointer.
            ASSERT_NE(cell, nullptr);
            EXPECT_TRUE(cell->is_number);
            // Compared without a tolerance on purpose: a real widened to a double is very close to
            // the shown number and would pass a tolerant check.
            EXPECT_EQ(cell->number, shown.toDouble()) << shown.toStdString();
            // value() gives an empty text for a missing line or field, so a file that is too short
            // fails the comparison and does not stop the run.
            EXPECT_EQ(records.value(r - 1).value(c - 1), shown);
        }
    }
}

}  // namespace
