// Importing tab-separated text into real grids (SQLite and PostgreSQL): the values each column
// type takes in display and ISO form, quoted fields, headings, blank lines, and that a line that
// fails adds nothing at all and is named; files in cp932 with either line end, UTF-8 and broken
// files, extensions; and a tab text written with the grid's quoting reading back exactly.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "grid_fixture.h"
#include "platform/textfile/cp932.h"
#include "platform/ui/ui.h"
#include "support/scripted_ui.h"

namespace {

using grid_test::build;
using grid_test::rows;

// The quotes around the text show where it begins and ends, so an empty value or a trailing blank
// stays visible.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// Stands for the six columns of t after id when they are all NULL, in the form rows() joins a row:
// "3" + nulls6 is the whole seven-column row of a line that held only the 3.
const QString nulls6 = "|<null>|<null>|<null>|<null>|<null>|<null>";

// The parameter picks the database, true for PostgreSQL and false for SQLite. SetUp runs before
// each test, so a test starts with new tables and a grid holding one retrieved row.
class grid_import_test : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        db_ = pg() ? test_support::make_pg_database() : test_support::make_sqlite_database();
        // A connection apart from the grid's session creates the tables, and they must exist
        // before the SELECT on t is built below.
        test_support::raw_connection raw(db_.connect_string());
        // The column order matters to the tests: the failure texts name columns by position, so
        // 5列目 is born and 7列目 is at_time.
        raw.exec(
            "CREATE TABLE t (id INTEGER, amount NUMERIC(12,2), ratio DOUBLE PRECISION, "
            "name VARCHAR(20), born DATE, seen TIMESTAMP, at_time TIME)");
        // This one row is what retrieve() must count below. It also lets the tests see that an
        // import appends after the retrieved row and leaves it alone.
        raw.exec("INSERT INTO t (id, name) VALUES (100, 'kept')");
        // Every column type, with quotes, TABs, line breaks, Japanese and cp932 characters.
        raw.exec(
            QString("CREATE TABLE alltypes (id INTEGER, int_col INTEGER, dec_col DECIMAL(10,2), "
                    "real_col REAL, text_col TEXT, varchar_col VARCHAR(30), char_col CHAR(5), "
                    "date_col DATE, datetime_col %1, time_col TIME)")
                .arg(pg() ? "TIMESTAMP" : "DATETIME"));
        raw.exec(
            "INSERT INTO alltypes VALUES (1, 42, 12345.67, 3.25, 'long text; with ''quotes''', "
            "'varchar', 'ABCDE', '2024-02-29', '2024-02-29 13:45:30', '13:45:30')");
        raw.exec(
            "INSERT INTO alltypes VALUES (2, -7, -0.50, -1.5e10, '全角　空白のテキスト', "
            "'全角ＡＢＣ', "
            "'x', '1999-12-31', '1999-12-31 23:59:59.25', '23:59:59')");
        raw.exec(
            "INSERT INTO alltypes VALUES (3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
            "NULL)");
        // Zeros and midnight must stay distinct from NULL. The TAB, the CR LF and the leading
        // double quote are the three reasons for which tab_text_of encloses a value.
        raw.exec(
            "INSERT INTO alltypes VALUES (4, 0, 0.00, 0.0, 'tab\there', 'line\r\nbreak', '\"q', "
            "'2000-01-01', '2000-01-01 00:00:00', '00:00:00')");
        // The quote in a"b is not at the start, so that value is written unquoted, while the lone
        // LF forces quotes and must not come back as CR LF.
        raw.exec(
            "INSERT INTO alltypes VALUES (5, 1, 1, 1, 'ｸﾗｲｱﾝﾄ①～髙㈱Ⅰ', 'lf\nonly', 'a\"b', NULL, "
            "NULL, NULL)");
        session_ = grid_test::connect(db_);
        // A fatal failure in SetUp keeps the test body from running, so no test works on a grid
        // that was not built or retrieved.
        ASSERT_TRUE(build(grid_, *session_, "SELECT * FROM t"));
        ASSERT_EQ(grid_.retrieve(), 1);
    }
    bool pg() const { return GetParam(); }

    // The rows after the retrieved one.
    QStringList added() const { return rows(grid_).mid(1); }

    // Returns the full path of the new file in the test's own folder. EXPECT is used since ASSERT
    // cannot stand in a function that returns a value.
    QString write_file(const QString& name, const QByteArray& bytes) {
        const QString path = folder_.filePath(name);
        QFile file(path);
        // Opened without the Text flag, so CR LF and a lone LF reach the disk as given. The file
        // is closed when it goes out of scope, before the caller can read the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Members are destroyed in reverse order: the grid goes before the session it was built on,
    // and the session before its database.
    test_support::test_database db_;
    std::unique_ptr<transaction> session_;
    datawindow grid_;
    QTemporaryDir folder_;
};

struct text_case {
    const char* name;
    QString text;
    // Counted from 1; with 2 the first line is passed over as a heading.
    long first_line;
    // The number of rows added, or a negative code: -1 for a value that does not fit its column,
    // -3 for a quoted field that is not closed properly.
    long result;
    QStringList rows;  // the rows added
    QString failure;   // the failure's text for the log
};

TEST_P(grid_import_test, tab_text_lands_exactly_or_not_at_all) {
    const text_case cases[] = {
        {"display forms",
         "1\t12.25\t1.5\tabc\t2024/01/02\t2024/01/02 03:04:05\t12:34:56\r\n",
         1,
         1,
         {"1|12.25|1.5|abc|2024/01/02|2024/01/02 03:04:05|12:34:56"},
         ""},
        {"ISO forms, LF",
         "2\t-0.5\t-2\tx\t2024-02-29\t2024-02-29T13:45:30.25\t23:59:59\n",
         1,
         1,
         {"2|-0.5|-2|x|2024/02/29|2024/02/29 13:45:30.25|23:59:59"},
         ""},
        {"empty fields and missing ones are NULL, surplus ones ignored",
         "3\t\t\t\t\t\t\r\n4\r\n5\t1\t2\tn\t2024-01-01\t2024-01-01 00:00:00\t00:00:00\tmore\tx",
         1,
         3,
         {"3" + nulls6, "4" + nulls6, "5|1|2|n|2024/01/01|2024/01/01 00:00:00|00:00:00"},
         ""},
        {"quoted fields hold TABs, line breaks and quotes",
         "6\t\t\t\"a\tb\"\"c\r\nd\"\t\t\t\r\n7\t\t\t\"\"\"lead\"\r\n",
         1,
         2,
         {"6|<null>|<null>|a\tb\"c\r\nd|<null>|<null>|<null>",
          "7|<null>|<null>|\"lead|<null>|<null>|<null>"},
         ""},
        {"quotes inside an unquoted field are data",
         "8\t\t\tsay \"hi\"",
         1,
         1,
         {"8|<null>|<null>|say \"hi\"|<null>|<null>|<null>"},
         ""},
        {"the heading line is skipped", "ID\tAMOUNT\r\n9\r\n", 2, 1, {"9" + nulls6}, ""},
        {"blank lines hold no row", "\r\n10\r\n\r\n", 1, 1, {"10" + nulls6}, ""},
        {"a text too long for its column is kept (the database decides at commit)",
         "11\t\t\t" + QString(30, 'x'),
         1,
         1,
         {"11|<null>|<null>|" + QString(30, 'x') + "|<null>|<null>|<null>"},
         ""},
        {"Japanese and cp932 characters",
         "12\t\t\t日本語ﾃｷｽﾄ①～髙",
         1,
         1,
         {"12|<null>|<null>|日本語ﾃｷｽﾄ①～髙|<null>|<null>|<null>"},
         ""},
        {"short and compact forms of dates and times",
         "21\t\t\t\t2024-1-2\t20240102 7:05\t07:05:09.123\r\n"
         "22\t\t\t\t20240102\t2024/1/2 07:05:09.5\t7:05:09\r\n",
         1,
         2,
         {"21|<null>|<null>|<null>|2024/01/02|2024/01/02 07:05:00|07:05:09.123",
          "22|<null>|<null>|<null>|2024/01/02|2024/01/02 07:05:09.5|07:05:09"},
         ""},
        {"mixed date separators",
         "23\t\t\t\t2024/1-2",
         1,
         -1,
         {},
         "1行目 5列目: 「2024/1-2」は列の型に合いません"},
        {"no text", "", 1, 0, {}, ""},
        {"a heading only", "ID\tAMOUNT\r\n", 2, 0, {}, ""},
        {"abc in a number column",
         "13\r\nabc\r\n",
         1,
         -1,
         {},
         "2行目 1列目: 「abc」は列の型に合いません"},
        {"no such date",
         "14\t\t\t\t2024-02-30\r\n",
         1,
         -1,
         {},
         "1行目 5列目: 「2024-02-30」は列の型に合いません"},
        {"no such time",
         "15\t\t\t\t\t\t25:00:00",
         1,
         -1,
         {},
         "1行目 7列目: 「25:00:00」は列の型に合いません"},
        {"a decimal that is no number",
         "16\t1,5",
         1,
         -1,
         {},
         "1行目 2列目: 「1,5」は列の型に合いません"},
        {"a quote never closed",
         "17\r\n18\t\t\t\"abc\r\n19\r\n",
         1,
         -3,
         {},
         "2行目: 二重引用符で囲んだ値が正しく閉じていません"},
        {"data after the closing quote",
         "20\t\t\t\"a\"b\r\n",
         1,
         -3,
         {},
         "1行目: 二重引用符で囲んだ値が正しく閉じていません"},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new grid for each case, because imported rows stay in a grid. They are not sent to the
        // database here, so retrieve() finds one row each time.
        datawindow grid;
        ASSERT_TRUE(build(grid, *session_, "SELECT * FROM t"));
        ASSERT_EQ(grid.retrieve(), 1);
        EXPECT_EQ(grid.import_string(c.text, c.first_line), c.result);
        EXPECT_EQ(rows(grid).mid(1), c.rows);
        EXPECT_EQ(grid.import_failure().text(), c.failure);
        // The imported rows are new rows that the next update inserts; nothing else changed.
        EXPECT_EQ(grid.modified_count(), long(c.rows.size()));
        EXPECT_EQ(grid.get_item_status(1), row_state::not_modified);
        // Row 1 is the retrieved one, so the added rows start at 2. In a failing case the loop has
        // nothing to visit.
        for (long r = 2; r <= grid.row_count(); ++r) {
            EXPECT_EQ(grid.get_item_status(r), row_state::new_modified);
        }
    }
}

TEST_P(grid_import_test, a_late_failure_in_a_long_text_takes_back_every_row_of_the_call) {
    QString text;
    for (int i = 1; i <= 10000; ++i) {
        // Three TABs leave amount and ratio empty and put the name in column 4. Line i becomes
        // grid row i + 1, after the retrieved row.
        text += QString::number(i) + "\t\t\tname " + QString::number(i) + "\r\n";
    }
    // The views hear of the rows only when the whole call has converted.
    const QAbstractItemModel* model = grid_.findChild<QAbstractItemModel*>();
    ASSERT_NE(model, nullptr);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    EXPECT_EQ(grid_.import_string(text + "x\r\n"), -1);
    // Both counts must be zero: rows that were inserted and then removed would leave the same row
    // count but would show up here.
    EXPECT_EQ(inserted.count() + removed.count(), 0);
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(grid_.row_count(), 1);
    EXPECT_EQ(grid_.modified_count(), 0);
    // Rows taken back must not turn up as deleted ones, which an update would try to delete in the
    // database.
    EXPECT_EQ(grid_.deleted_count(), 0);
    EXPECT_EQ(grid_.import_failure().line, 10001);

    // The same grid takes the good text after the failed call, so nothing of that call may be left
    // in it.
    EXPECT_EQ(grid_.import_string(text), 10000);
    ASSERT_EQ(inserted.count(), 1);
    // The arguments of rowsInserted are parent, first and last, counted from 0. The retrieved row
    // is 0, so the new ones are 1 to 10000, announced in a single signal.
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    EXPECT_EQ(inserted[0][2].toInt(), 10000);
    EXPECT_EQ(model->rowCount(), 10001);
    EXPECT_EQ(grid_.row_count(), 10001);
    EXPECT_EQ(grid_.get_item_text(10001, 4), QString("name 10000"));
    EXPECT_EQ(grid_.modified_count(), 10000);
}

TEST_P(grid_import_test, a_grid_of_one_column_takes_an_empty_line_as_its_null) {
    datawindow grid;
    ASSERT_TRUE(build(grid, *session_, "SELECT name FROM t"));
    ASSERT_EQ(grid.retrieve(), 1);
    // With a single column an empty line is a row whose only field is empty, unlike in the
    // seven-column grid, where blank lines hold no row. The line end after b does not start a
    // fourth row.
    EXPECT_EQ(grid.import_string("a\r\n\r\nb\r\n"), 3);
    EXPECT_EQ(rows(grid), (QStringList{"kept", "a", "<null>", "b"}));
}

TEST_P(grid_import_test, files_in_cp932_with_either_line_end_and_files_that_cannot_be_read) {
    const QByteArray japanese = textfile::encode_cp932(u"日本語ﾃｷｽﾄ①～髙㈱");
    struct file_case {
        const char* name;
        QString file;
        // An empty literal gives an empty array that is not null, so "c.txt" is written with no
        // bytes; only a default QByteArray leaves the file out.
        QByteArray bytes;  // null: no such file
        long first_line;
        // Besides the row count: -5 when the file cannot be opened, -7 for bytes that are not
        // cp932, -8 for another extension. The name b.TXT shows that the case of the extension
        // does not matter.
        long result;
        QStringList rows;
        QString failure;
    } cases[] = {
        {"cp932 with a heading, CR LF",
         "a.txt",
         "ID\tNAME\r\n1\t\t\t" + japanese + "\r\n",
         2,
         1,
         {"1|<null>|<null>|日本語ﾃｷｽﾄ①～髙㈱|<null>|<null>|<null>"},
         ""},
        {"line breaks in values keep what the file held",
         "b.TXT",
         "1\t\t\t\"a\r\nb\"\r\n2\t\t\t\"c\nd\"\n3",
         1,
         3,
         {"1|<null>|<null>|a\r\nb|<null>|<null>|<null>",
          "2|<null>|<null>|c\nd|<null>|<null>|<null>", "3" + nulls6},
         ""},
        {"an empty file", "c.txt", "", 1, 0, {}, ""},
        {"a heading only", "d.txt", "ID\tNAME\r\n", 2, 0, {}, ""},
        {"UTF-8",
         "e.txt",
         QString("1\r\n2\t\t\t日本語\r\n").toUtf8(),
         1,
         -7,
         {},
         "2行目: cp932 の文字でないバイトがあります"},
        {"bytes that are no cp932",
         "f.txt",
         "1\r\n2\r\n3\t\t\t\x82\r\n",
         1,
         -7,
         {},
         "3行目: cp932 の文字でないバイトがあります"},
        {"a CSV file", "g.csv", "1\r\n", 1, -8, {}, "拡張子が TXT のファイルを選んで下さい"},
        {"no such file", "h.txt", QByteArray(), 1, -5, {}, "ファイルを開くことができません"},
    };
    for (const file_case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path =
            c.bytes.isNull() ? folder_.filePath(c.file) : write_file(c.file, c.bytes);
        // This grid is built but not retrieved, so rows(grid) holds the imported rows alone.
        datawindow grid;
        ASSERT_TRUE(build(grid, *session_, "SELECT * FROM t"));
        EXPECT_EQ(grid.import_file(path, c.first_line), c.result);
        EXPECT_EQ(rows(grid), c.rows);
        EXPECT_EQ(grid.import_failure().text(), c.failure);
    }
}

TEST_P(grid_import_test, the_clipboard_rows_are_read_like_a_text) {
    ui::set_clipboard_text("ID\r\n1\t\t\tx\r\n2\r\n");
    EXPECT_EQ(grid_.import_string(ui::clipboard_text(), 2), 2);
    EXPECT_EQ(added(), (QStringList{"1|<null>|<null>|x|<null>|<null>|<null>", "2" + nulls6}));
    // An empty clipboard is no error: the import reports 0 rows.
    ui::set_clipboard_text(QString());
    EXPECT_EQ(grid_.import_string(ui::clipboard_text(), 1), 0);
}

TEST_P(grid_import_test, a_grid_without_columns_takes_no_rows) {
    // Never built, so it has no columns to put a field in; the import answers -2 and not 0.
    datawindow empty;
    EXPECT_EQ(empty.import_string("1\r\n"), -2);
}

// The tab text the grid writes: a value holding a TAB or a line break, or beginning with a
// double quote, is enclosed in double quotes with its own quotes doubled; NULL is empty.
QString tab_text_of(const datawindow& grid) {
    QString text;
    for (long r = 1; r <= grid.row_count(); ++r) {
        QStringList fields;
        for (int c = 1; c <= grid.column_count(); ++c) {
            // NULL and an empty text both come out as an empty field, which the import reads as
            // NULL. The comparison in the round trip relies on alltypes holding no empty text.
            QString value = grid.is_item_null(r, c) ? QString() : grid.get_item_text(r, c);
            if (value.contains('\t') || value.contains('\n') || value.contains('\r') ||
                value.startsWith('"')) {
                // The inner quotes are doubled before the outer ones are added: "q becomes """q".
                // Doubling afterwards would double the enclosing quotes as well.
                value = '"' + value.replace("\"", "\"\"") + '"';
            }
            fields << value;
        }
        text += fields.join('\t') + "\r\n";
    }
    return text;
}

TEST_P(grid_import_test, a_written_tab_text_reads_back_into_the_same_rows) {
    // The order by id fixes the sequence of the source rows. The target uses the query only for
    // its columns, as it is never retrieved.
    const QString query = "SELECT * FROM alltypes ORDER BY id";
    datawindow source;
    ASSERT_TRUE(build(source, *session_, query));
    ASSERT_EQ(source.retrieve(), 5);

    const QString path = write_file("alltypes.txt", textfile::encode_cp932(tab_text_of(source)));
    datawindow target;
    ASSERT_TRUE(build(target, *session_, query));
    EXPECT_EQ(target.import_file(path, 1), 5) << target.import_failure().text().toStdString();
    // Compares the displayed values, NULLs included; the row states differ, as the target's rows
    // are new.
    EXPECT_EQ(rows(target), rows(source));
}

// Runs each TEST_P twice; the lambda puts the product's name in the test name in place of an
// index.
INSTANTIATE_TEST_SUITE_P(databases, grid_import_test, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

}  // namespace
