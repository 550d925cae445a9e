// Binary columns (SQLite BLOB, PostgreSQL bytea) in the real main window: one hex form in the
// grid and in every export, and that form typed, imported or pasted written back as the same
// bytes (00, line feed, quotes, backslash, FF, none at all); any other text refused.
#include <QTemporaryDir>

#include "app/constants.h"
#include "grid/view/datawindow.h"
#include "platform/session/sqlca.h"
#include "support/exported_files.h"
#include "worksheet/run_fixture.h"

namespace {

using test_support::raw_connection;
using test_support::scripted_boxes;
using test_support::scripted_file_dialogs;

// The rows of bin as the grid shows them.
const QStringList shown_rows{"1|0x000A22275CFF", "2|0x", "3|<null>", "4|0x00000001"};

// Each test runs once per path_case on a fresh database. The window works through its own
// connection, while the fixture opens separate raw connections to prepare tables and read back
// what is stored, so a value that only looks right in the grid still fails.
class binary_columns : public run_test, public ::testing::WithParamInterface<path_case> {
  protected:
    // The order matters: postgres_ picks the database and the SQL dialect used below, and the
    // window connects last, when both tables are already filled.
    void SetUp() override {
        run_test::SetUp();
        reload_with({"READONLY=NO"});
        postgres_ = GetParam().postgres;
        db_ = postgres_ ? test_support::make_pg_database() : test_support::make_sqlite_database();
        raw_connection setup(db_.connect_string());
        const QString type = postgres_ ? "BYTEA" : "BLOB";
        setup.exec("CREATE TABLE bin (id INTEGER PRIMARY KEY, b " + type + ")");
        setup.exec("CREATE TABLE bin_copy (id INTEGER PRIMARY KEY, b " + type + ")");
        // Builds a binary literal in the database's own syntax: "00000001" becomes
        // decode('00000001', 'hex') on PostgreSQL and X'00000001' on SQLite.
        const auto bytes = [this](const char* hex) {
            return postgres_ ? QString("decode('%1', 'hex')").arg(hex) : QString("X'%1'").arg(hex);
        };
        setup.exec("INSERT INTO bin VALUES (1, " + bytes("000a22275cff") + ")");
        // Zero bytes, kept apart from the NULL of row 3; the tests rely on these two never being
        // mixed up.
        setup.exec("INSERT INTO bin VALUES (2, " + bytes("") + ")");
        setup.exec("INSERT INTO bin VALUES (3, NULL)");
        setup.exec("INSERT INTO bin VALUES (4, " + bytes("00000001") + ")");
        connect_as(kavot::dbms_other, db_, GetParam().native);
    }

    // The bytes the database holds, each row as "id|HEX" ("" for no bytes, "<null>" for NULL).
    QStringList bytes_in(const QString& table) {
        raw_connection check(db_.connect_string());
        // SQLite's hex() turns NULL into an empty string, which would look like a value of no
        // bytes, so the CASE keeps NULL apart. PostgreSQL's encode() passes NULL through but gives
        // lower case, hence upper().
        const QString hex =
            postgres_ ? "upper(encode(b, 'hex'))" : "CASE WHEN b IS NULL THEN NULL ELSE hex(b) END";
        return check.rows("SELECT id, " + hex + " FROM " + table + " ORDER BY id");
    }

    // Sends the pending rows, commits them, and resets the grid's update state only once the
    // commit has succeeded. A failed ASSERT leaves just this helper; the calling test goes on to
    // its own checks.
    void commit_grid() {
        ASSERT_EQ(grid()->update_rows(), 1);
        sqlca().commit();
        ASSERT_EQ(sqlca().SQLCode, 0) << sqlca().SQLErrText.toStdString();
        grid()->reset_update();
    }

    // Types a text into the cell and leaves it, as the user does.
    int type_into(long row, int column, const QString& text) {
        // The row and column come first because the text goes to the current cell. Callers check
        // the result: 1 for accepted hex, -1 for refused text and also for an emptied cell.
        grid()->set_row(row);
        grid()->set_column(column);
        grid()->set_text(text);
        return grid()->accept_text();
    }

    QString file(const QString& name) const { return files_.filePath(name); }

    bool postgres_ = false;
    test_support::test_database db_;
    // Deleted with its contents when the fixture is destroyed, so no exported file outlives its
    // test.
    QTemporaryDir files_;
};

TEST_P(binary_columns, the_grid_and_every_export_show_the_bytes_in_one_hex_form) {
    type_and_run("SELECT id, b FROM bin ORDER BY id");
    EXPECT_EQ(rows_of(grid()), shown_rows);
    EXPECT_EQ(grid()->column_type(2), "binary");

    QList<QStringList> expected;
    for (const QString& row : shown_rows) {
        // NULL is exported as an empty field: "3|<null>" becomes {"3", ""}, while the empty value
        // of row 2 stays {"2", "0x"}. The copy is needed because replace() changes the string in
        // place.
        expected << QString(row).replace("<null>", "").split('|');
    }
    for (const char* mode : {"csv_head_off", "tabtext_head_off"}) {
        SCOPED_TRACE(mode);
        const QString path = file(QString(mode).startsWith("csv") ? "out.csv" : "out.txt");
        scripted_boxes boxes;
        scripted_file_dialogs dialogs({path});
        window->wf_act_exp_file(mode);
        bool ok = false;
        EXPECT_EQ(test_support::parse_delimited(test_support::cp932_file_text(path),
                                                path.endsWith(".csv") ? u',' : u'\t', &ok),
                  expected);
        EXPECT_TRUE(ok);
    }
    {
        scripted_boxes boxes;
        scripted_file_dialogs dialogs({file("out.xlsx")});
        window->wf_act_exp_file("excel_head_off");
        const auto book = test_support::read_workbook(file("out.xlsx"));
        ASSERT_TRUE(book.ok) << book.error.toStdString();
        QList<QStringList> cells;
        for (int r = 1; r <= book.sheets.value(0).row_count(); ++r) {
            const auto* id = book.sheets[0].cell(r, 1);
            const auto* b = book.sheets[0].cell(r, 2);
            ASSERT_NE(id, nullptr);
            // A missing cell is accepted here because NULL may leave none; it is read as "" below
            // to match the expected field.
            EXPECT_TRUE(b == nullptr || !b->is_number);  // a text: no digit is lost
            cells << QStringList{QString::number(id->number), b == nullptr ? "" : b->text};
        }
        EXPECT_EQ(cells, expected);
    }
    {
        scripted_boxes boxes({1});
        window->wf_act_exp_clip(false);
        EXPECT_EQ(test_support::parse_delimited(ui::clipboard_text(), u'\t'), expected);
    }
}

TEST_P(binary_columns, exported_rows_import_and_commit_as_the_same_bytes) {
    const QStringList original = bytes_in("bin");
    // Pins the starting bytes, since the comparison at the end of each road would prove nothing if
    // the source rows were wrong.
    ASSERT_EQ(original, (QStringList{"1|000A22275CFF", "2|", "3|<null>", "4|00000001"}));
    struct {
        const char* name;
        const char* export_mode;  // "" for the clipboard
        const char* path;
    } roads[] = {{"CSV", "csv_head_on", "rows.csv"},
                 {"tab text", "tabtext_head_on", "rows.txt"},
                 {"clipboard", "", ""}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        // The three roads share bin_copy, so each starts by emptying it; otherwise the ids 1 to 4
        // would collide with the previous road's rows.
        raw_connection(db_.connect_string()).exec("DELETE FROM bin_copy");
        type_and_run("SELECT id, b FROM bin ORDER BY id");
        scripted_boxes boxes({1});
        // The same path is given twice: first for the export's dialog, then for the import's.
        scripted_file_dialogs dialogs({file(road.path), file(road.path)});
        if (*road.export_mode != 0) {
            window->wf_act_exp_file(road.export_mode);
        } else {
            window->wf_act_exp_clip(true);
        }
        // Makes bin_copy the grid's result, so the imported rows are inserted there and not into
        // bin.
        type_and_run("SELECT id, b FROM bin_copy ORDER BY id");
        ASSERT_EQ(grid()->row_count(), 0);
        if (QString(road.path).endsWith(".csv")) {
            window->wf_act_imp_csv(true);
        } else if (*road.export_mode != 0) {
            window->wf_act_imp_tabtext(true);
        } else {
            window->wf_act_imp_clip("head_on");
        }
        // Checked before the commit as well, so a failure shows whether the import or the write
        // changed the bytes.
        EXPECT_EQ(rows_of(grid()), shown_rows);
        commit_grid();
        EXPECT_EQ(bytes_in("bin_copy"), original);
    }
}

TEST_P(binary_columns, typed_hex_is_written_back_as_those_bytes_and_found_by_them) {
    type_and_run("SELECT id, b FROM bin ORDER BY id");
    // Every updatable column in the WHERE clause: the old bytes must find their row again.
    grid()->set_update_where(1);
    EXPECT_EQ(type_into(1, 2, "\\x0aff"), 1);  // PostgreSQL's own form, lower case
    EXPECT_EQ(type_into(2, 2, " 0x000a22275cFF "), 1);
    EXPECT_EQ(type_into(3, 2, "0x"), 1);  // no bytes, which is not NULL
    // The -1 does not mean the old value stays: the row list below expects <null> here.
    EXPECT_EQ(type_into(4, 2, ""), -1);   // an emptied cell is NULL
    const long added = grid()->insert_row(0);
    EXPECT_EQ(type_into(added, 1, "5"), 1);
    EXPECT_EQ(type_into(added, 2, "0X5C27"), 1);
    grid()->set_row(1);
    EXPECT_EQ(rows_of(grid()),
              (QStringList{"1|0x0AFF", "2|0x000A22275CFF", "3|0x", "4|<null>", "5|0x5C27"}));
    commit_grid();
    EXPECT_EQ(bytes_in("bin"),
              (QStringList{"1|0AFF", "2|000A22275CFF", "3|", "4|<null>", "5|5C27"}));
}

TEST_P(binary_columns, a_column_paste_writes_its_hex_lines_as_bytes) {
    type_and_run("SELECT id, b FROM bin ORDER BY id");
    grid()->set_row(1);
    grid()->set_column(2);
    // The paste runs downwards from the current cell: 0x5c goes to row 1 and 0x to row 2. The
    // final line break adds no third value, so row 3 stays NULL.
    ui::set_clipboard_text("0x5c\r\n0x\r\n");
    window->wf_act_imp_clip_column();
    grid()->accept_text();
    EXPECT_EQ(rows_of(grid()), (QStringList{"1|0x5C", "2|0x", "3|<null>", "4|0x00000001"}));
    commit_grid();
    EXPECT_EQ(bytes_in("bin"), (QStringList{"1|5C", "2|", "3|<null>", "4|00000001"}));
}

TEST_P(binary_columns, the_condition_alt_click_inserts_finds_the_row_by_its_bytes) {
    type_and_run("SELECT id, b FROM bin ORDER BY id");
    page()->uf_set_sql("SELECT id, b FROM bin WHERE ");
    // The condition is inserted at the cursor, which therefore has to stand after "WHERE ".
    page()->mle_sql->moveCursor(QTextCursor::End);
    page()->uf_sql_filter(1, 2);
    EXPECT_EQ(page()->uf_get_sql(),
              "SELECT id, b FROM bin WHERE b = " +
                  QString(postgres_ ? "decode('000A22275CFF', 'hex')" : "X'000A22275CFF'"));
    // Runs the text just built, proving that the database accepts the literal and that it matches
    // row 1 alone.
    type_and_run(page()->uf_get_sql());
    EXPECT_EQ(rows_of(grid()), QStringList{shown_rows[0]});
}

TEST_P(binary_columns, other_text_in_a_binary_cell_is_refused_and_the_cell_keeps_its_bytes) {
    type_and_run("SELECT id, b FROM bin ORDER BY id");
    const QString refused =
        "入力エラー/バイナリの列には 0x に続けて1バイトを16進数2桁で入力して下"
        "さい（例 0x00FF）。";
    // A bare run of digits too: it could as well be the bytes of its own text.
    for (const char* text : {"00000001", "0x0", "0xZZ", "abc", "x'00'"}) {
        SCOPED_TRACE(text);
        scripted_boxes boxes({1});
        EXPECT_EQ(type_into(4, 2, text), -1);
        // Stops the test if no box was shown, since the next line reads the first one.
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title + "/" + boxes.shown()[0].text, refused);
        grid()->set_text(grid()->get_item_text(4, 2));  // the user gives up the edit
    }
    EXPECT_EQ(rows_of(grid()), shown_rows);
    // A refused text must not mark the row as changed, or a later update would send it.
    EXPECT_EQ(grid()->modified_count(), 0);

    // An import names the refused field.
    type_and_run("SELECT id, b FROM bin_copy ORDER BY id");
    const QString path = file("bare.txt");
    {
        // The block closes the file, and so flushes it, before the import opens it.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("5\t00000001\r\n");
    }
    scripted_boxes boxes({1});
    scripted_file_dialogs dialogs({path});
    // Without a heading line the first line is data, hence row 1 in the message. The valid id 5
    // does not save the row: one refused field keeps all of it out of the grid.
    window->wf_act_imp_tabtext(false);
    EXPECT_EQ(grid()->row_count(), 0);
    EXPECT_TRUE(log().contains("1行目 2列目: 「00000001」は列の型に合いません"))
        << log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(paths, binary_columns, every_path(), path_name);

}  // namespace
