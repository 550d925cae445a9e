// The grid's save-as, read back with readers that share nothing with the writers: CSV and tab
// text through an RFC 4180 parser and Qt's cp932 decoder, workbooks unzipped and parsed as XML,
// the clipboard's field quoting.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>

#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <csignal>
#include <limits>

#include "grid/core/grid_save.h"
#include "grid/view/datawindow.h"
#include "support/exported_files.h"
#include "support/scripted_ui.h"

namespace {

using test_support::parse_delimited;
using test_support::read_workbook;

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// The order is shared with the fields of fixture_row and with the column numbers 0 to 6 in
// make_rows; a change here must be made in both.
const QVector<value_kind> kinds = {value_kind::text,    value_kind::integer, value_kind::real,
                                   value_kind::decimal, value_kind::date,    value_kind::datetime,
                                   value_kind::time};
// Headings go through the same quoting as values, so they include a comma, a leading equals sign,
// a leading quote and full-width letters.
const QStringList headings = {"ＮＡＭＥ", "a,b", "=x", "\"q", "日付", "日時", "時刻"};

constexpr std::int64_t micros_per_day = 86400000000LL;

// Microseconds from the start of 1970. An earlier date gives a negative day count to which the
// time is still added: 1969-12-31 23:59:59 is -86400000000 + 86399000000 = -1000000. The LL
// factors keep the product in 64 bits, as a day's microseconds do not fit in 32.
std::int64_t micros(QDate date, int h, int m, int s, int micro) {
    return QDate(1970, 1, 1).daysTo(date) * micros_per_day +
           ((h * 3600LL + m * 60LL + s) * 1000000LL + micro);
}

// One row of the fixture, a value for every column (null where absent), stored as the fetch does.
struct fixture_row {
    // An absent text is NULL and "" is an empty text. The two are stored differently, and CSV
    // tells them apart.
    std::optional<QString> text;
    std::optional<std::int64_t> integer;
    std::optional<double> real;
    // Only the pointer is held, so the characters must live until make_rows has read them; the
    // string literals used here do.
    std::optional<const char*> decimal;
    std::optional<QDate> date;
    std::optional<std::int64_t> datetime;  // micros since 1970
    std::optional<std::int64_t> time;      // micros since midnight
};

// Row i of the vector goes to index first + i and is later read as row i + 1.
grid_storage make_rows(const std::vector<fixture_row>& rows) {
    grid_storage s(kinds);
    const std::uint32_t first = s.add_rows(std::uint32_t(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto at = std::uint32_t(first + i);
        const fixture_row& r = rows[i];
        if (r.text) {
            s.put_text(0, at, reinterpret_cast<const char16_t*>(r.text->utf16()),
                       std::size_t(r.text->size()));
        } else {
            s.put_null(0, at);
        }
        r.integer ? s.put_integer(1, at, *r.integer) : s.put_null(1, at);
        r.real ? s.put_real(2, at, *r.real) : s.put_null(2, at);
        if (r.decimal) {
            // The tests need each decimal in its typed slot; one that does not parse would
            // otherwise pass unnoticed as a wrong value.
            EXPECT_TRUE(s.put_decimal(3, at, *r.decimal, std::strlen(*r.decimal)));
        } else {
            s.put_null(3, at);
        }
        // Dates go in as Julian day numbers, datetimes and times as microseconds.
        r.date ? s.put_days(4, at, r.date->toJulianDay()) : s.put_null(4, at);
        r.datetime ? s.put_micros(5, at, *r.datetime) : s.put_null(5, at);
        r.time ? s.put_micros(6, at, *r.time) : s.put_null(6, at);
    }
    return s;
}

// Values a reader must get back exactly: separators, quotes, line breaks, formulas, Japanese
// text, characters outside cp932, numbers beyond a double's digits, dates before 1900, nulls.
grid_storage tricky_rows() {
    // The tests address these rows by position: 9 is the Korean text, 11 the minus sign, 12 the
    // row of NULLs. A new row belongs at the end, or the numbers in the tests must follow. The
    // integer of row 2 is -(2^53 + 1), the first size a double cannot hold exactly.
    return make_rows({
        {"plain", 42, 1.5, "12.340", QDate(2024, 2, 29),
         micros(QDate(2024, 2, 29), 12, 34, 56, 123456), (8 * 3600LL + 30 * 60) * 1000000},
        {"a,b",
         -9007199254740993LL,
         std::nan(""),
         "12345678901234567.89",
         QDate(1899, 12, 31),
         {},
         {}},
        {"say \"hi\"", 1000000000000000000LL, 1e300, "-0.000000000000001", QDate(1900, 1, 1),
         micros(QDate(1900, 2, 28), 23, 59, 59, 0),
         (23 * 3600LL + 59 * 60 + 59) * 1000000 + 500000},
        {"tab\there", {}, {}, {}, {}, {}, {}},
        {"line\r\nbreak", 0, -0.25, "0", QDate(9999, 12, 31), micros(QDate(1900, 3, 1), 0, 0, 0, 0),
         0},
        {"=1+2", {}, {}, {}, {}, {}, {}},
        {"\"starts with a quote", {}, {}, {}, {}, {}, {}},
        {"日本語ｶﾀｶﾅ～①髙", {}, {}, {}, {}, {}, {}},
        {"한글😀", {}, {}, {}, {}, {}, {}},
        {"_x0041_ and _x00e9_x0042_", {}, {}, {}, {}, {}, {}},
        {"3 − 1", {}, {}, {}, {}, {}, {}},
        {{}, {}, {}, {}, {}, {}, {}},
        {"", {}, {}, {}, {}, {}, {}},
        {" padded ", {}, {}, {}, {}, {}, {}},
    });
}

// Each test gets a temporary folder of its own, which is deleted with its contents when the
// fixture is destroyed. Tests can therefore list the folder and know what should be in it.
class grid_save : public ::testing::Test {
  protected:
    QString path(const QString& name) const { return folder.filePath(name); }
    QTemporaryDir folder;
};

// ---- CSV and tab text ---------------------------------------------------------------------

TEST_F(grid_save, csv_and_tab_text_read_back_cell_for_cell_in_cp932_with_cr_lf) {
    const grid_storage rows = tricky_rows();
    for (const save_format format : {save_format::csv, save_format::text}) {
        SCOPED_TRACE(format == save_format::csv ? "csv" : "text");
        // The reader is told the separator, so a file written with the wrong one falls apart into
        // a wrong number of fields.
        const QChar separator = format == save_format::csv ? u',' : u'\t';
        save_report report;
        // Both formats write to the same name, so the second save replaces the file of the first.
        ASSERT_TRUE(save_rows(rows, headings, true, format, path("out"), report))
            << report.error.toStdString();
        // The report counts data rows; the heading is not among them.
        EXPECT_EQ(report.rows, rows.row_count());

        const QByteArray bytes = test_support::file_bytes(path("out"));
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        // No value in the fixture has two line feeds in a row, so a pair of them could only come
        // from a doubled line end.
        EXPECT_FALSE(bytes.contains("\n\n"));
        bool ok = false;
        const QList<QStringList> records =
            parse_delimited(test_support::cp932_file_text(path("out")), separator, &ok);
        EXPECT_TRUE(ok);
        // The heading is record 0, which makes records[r] the data row r.
        ASSERT_EQ(records.size(), rows.row_count() + 1);
        EXPECT_EQ(records[0], headings);
        for (long r = 1; r <= rows.row_count(); ++r) {
            ASSERT_EQ(records[r].size(), rows.column_count()) << "row " << r;
            for (int c = 1; c <= rows.column_count(); ++c) {
                // The storage's own display form is the yardstick, except in the two cells that
                // cp932 changes.
                QString expected = rows.item_text(r, c);
                if (r == 9 && c == 1) {
                    // The emoji is two UTF-16 units but one character, so it gives one question
                    // mark, and the count of losses below is 3 and not 4.
                    expected = "???";  // 한, 글 and 😀 have no cp932 form
                } else if (r == 11 && c == 1) {
                    // A replacement by a look-alike is not counted as a loss: row 11 is missing
                    // from the lost lines below.
                    expected = "3 － 1";  // the minus sign's cp932 look-alike
                }
                EXPECT_EQ(records[r][c - 1], expected) << "row " << r << " column " << c;
            }
        }
        // Display forms of numbers and dates; a null is an empty field.
        EXPECT_EQ(records[1], (QStringList{"plain", "42", "1.5", "12.340", "2024/02/29",
                                           "2024/02/29 12:34:56.123456", "08:30:00"}));
        EXPECT_EQ(records[12], QStringList(7, QString()));
        // Only what cp932 cannot hold is reported, with the data row it is in.
        EXPECT_EQ(report.losses.lost, 3);
        EXPECT_EQ(report.losses.lost_chars, "한글😀");
        // Row 9 is the data row; the heading line is not counted, although it is in the file.
        EXPECT_EQ(report.losses.lost_lines, (QList<qsizetype>{9}));
    }
}

TEST_F(grid_save, fields_are_quoted_only_where_the_format_needs_it) {
    // A comma asks for quotes in CSV only. A TAB or line break asks for them in each format. A
    // quote in the middle asks for them in CSV, but in tab text only a leading one does: say "hi"
    // stays as it is there, and "lead becomes """lead".
    struct {
        const char* value;
        const char* csv;
        const char* text;
    } cases[] = {
        {"plain", "plain", "plain"},
        {"a,b", "\"a,b\"", "a,b"},
        {"a\tb", "\"a\tb\"", "\"a\tb\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\"", "say \"hi\""},
        {"\"lead", "\"\"\"lead\"", "\"\"\"lead\""},
        {"cr\rlf\n", "\"cr\rlf\n\"", "\"cr\rlf\n\""},
        {"=1+2", "=1+2", "=1+2"},
        {"", "\"\"", ""},  // in CSV an empty text, told from NULL's empty field
        {"O'Neil, \"Bob\"\r\n", "\"O'Neil, \"\"Bob\"\"\r\n\"", "\"O'Neil, \"\"Bob\"\"\r\n\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quote_field(QString::fromUtf8(c.value), save_format::csv),
                  QString::fromUtf8(c.csv));
        EXPECT_EQ(quote_field(QString::fromUtf8(c.value), save_format::text),
                  QString::fromUtf8(c.text));
        // The clipboard follows the rules of tab text, so it is compared with the same column of
        // the table.
        EXPECT_EQ(quote_field(QString::fromUtf8(c.value), save_format::clipboard),
                  QString::fromUtf8(c.text));
    }
}

// A field is the value's exact text: a text too long to paint whole is written to its end, and
// the numbers and dates are the forms the grid shows.
TEST_F(grid_save, a_field_keeps_every_character_of_the_value) {
    // Five characters more than display_limit, and then a TAB and a word. The word at the end
    // shows that nothing was cut off, and the TAB brings quotes in CSV and clipboard alike.
    const QString long_text = QString(display_limit + 5, QChar(u'あ')) + "\tend";
    const grid_storage rows = make_rows({{long_text,
                                          -5,
                                          0.1 + 0.2,
                                          "-12345678901234567890.5",
                                          QDate(1899, 12, 31),
                                          micros(QDate(2024, 1, 2), 3, 4, 5, 250000),
                                          {}}});
    EXPECT_EQ(text_field(rows.value(1, 1), save_format::csv), '"' + long_text + '"');
    EXPECT_EQ(text_field(rows.value(1, 1), save_format::clipboard), '"' + long_text + '"');
    // Columns 2 to 7 in order, so column c is found at c - 2. The last is the NULL time, an empty
    // field.
    const QStringList expected{"-5",         "0.30000000000000004",    "-12345678901234567890.5",
                               "1899/12/31", "2024/01/02 03:04:05.25", ""};
    for (int c = 2; c <= 7; ++c) {
        EXPECT_EQ(text_field(rows.value(1, c), save_format::csv), expected[c - 2]) << c;
        // None of these values holds a separator or a quote, so the field must equal the displayed
        // text with nothing added.
        EXPECT_EQ(text_field(rows.value(1, c), save_format::csv), display_text(rows.value(1, c)));
    }
}

TEST_F(grid_save, a_grid_without_rows_writes_the_heading_line_only_or_nothing) {
    // It has no rows but still has its seven columns.
    const grid_storage empty(kinds);
    save_report report;
    // The heading line gets the same quoting as data: a,b is enclosed, and "q becomes """q".
    ASSERT_TRUE(save_rows(empty, headings, true, save_format::csv, path("h.csv"), report));
    EXPECT_EQ(test_support::cp932_file_text(path("h.csv")),
              "ＮＡＭＥ,\"a,b\",=x,\"\"\"q\",日付,日時,時刻\r\n");
    // Without rows and heading the save still succeeds and leaves a file of zero bytes.
    ASSERT_TRUE(save_rows(empty, headings, false, save_format::text, path("n.txt"), report));
    EXPECT_TRUE(QFile::exists(path("n.txt")));
    EXPECT_EQ(test_support::file_bytes(path("n.txt")), QByteArray());
    EXPECT_EQ(rows_text(empty, headings, false), QString());
}

TEST_F(grid_save, progress_counts_the_rows_written) {
    const grid_storage rows = tricky_rows();
    for (const save_format format : {save_format::csv, save_format::excel}) {
        std::vector<long> counts;
        save_options options;
        // No waiting time between reports, so that even these few rows bring calls; the test needs
        // at least one.
        options.progress_millis = 0;
        options.progress = [&](long n) { counts.push_back(n); };
        save_report report;
        ASSERT_TRUE(save_rows(rows, headings, true, format, path("p"), report, options));
        ASSERT_FALSE(counts.empty());
        // A count may repeat but must not go back, and the last one must be the total.
        EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
        EXPECT_EQ(counts.back(), rows.row_count());
    }
}

// ---- Excel --------------------------------------------------------------------------------

TEST_F(grid_save, a_workbook_holds_numbers_dates_and_texts_as_such) {
    const grid_storage rows = tricky_rows();
    save_report report;
    ASSERT_TRUE(save_rows(rows, headings, true, save_format::excel, path("out.xlsx"), report))
        << report.error.toStdString();
    EXPECT_EQ(report.rows, rows.row_count());
    EXPECT_EQ(report.sheets, 1);
    const auto book = read_workbook(path("out.xlsx"));
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    ASSERT_EQ(book.sheets.size(), 1);
    const test_support::workbook_sheet& sheet = book.sheets[0];
    // One row more than the data: the heading is row 1 of the sheet, and data row r is at r + 1.
    EXPECT_EQ(sheet.row_count(), rows.row_count() + 1);

    // Headings are plain text cells. The =x among them must not turn into a formula.
    for (int c = 1; c <= 7; ++c) {
        ASSERT_NE(sheet.cell(1, c), nullptr);
        EXPECT_FALSE(sheet.cell(1, c)->is_number);
        EXPECT_FALSE(sheet.cell(1, c)->has_formula);
        EXPECT_EQ(sheet.cell(1, c)->text, headings[c - 1]);
    }
    // Checks a data row's cell for its number and its format. The row is shifted by one for the
    // heading.
    auto number = [&](int row, int column, double value, const char* format) {
        SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
        const test_support::workbook_cell* cell = sheet.cell(row + 1, column);
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(cell->is_number);
        // The tolerance has a relative and a fixed part. For day 45351 it is about 5.5e-11 days,
        // or 5 microseconds, which is fine enough to show that the fraction of a second was
        // written.
        EXPECT_NEAR(cell->number, value, std::abs(value) * 1e-15 + 1e-11);
        EXPECT_EQ(cell->number_format, QString::fromUtf8(format));
    };
    // The counterpart for text cells. It also refuses a formula, so =1+2 has to arrive as the four
    // characters it is.
    auto text = [&](int row, int column, const QString& value) {
        SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
        const test_support::workbook_cell* cell = sheet.cell(row + 1, column);
        ASSERT_NE(cell, nullptr);
        EXPECT_FALSE(cell->is_number);
        EXPECT_FALSE(cell->has_formula);
        EXPECT_EQ(cell->text, value);
    };
    // A time is stored in a cell as a fraction of a day, so seconds are divided by this.
    const double seconds_per_day = 86400;
    number(1, 2, 42, "0");
    number(1, 3, 1.5, "General");
    // The decimal was 12.340. The number alone would lose the last zero, so the format carries the
    // three places.
    number(1, 4, 12.34, "0.000");
    // Days are counted so that 1900-01-01 is 1; 2024-02-29 is then 45351.
    number(1, 5, 45351, "yyyy/mm/dd");
    // The cell's number keeps the microseconds, while the format shows three decimals. A value
    // without a fraction gets the format without them, as in row 3.
    number(1, 6, 45351 + (12 * 3600 + 34 * 60 + 56.123456) / seconds_per_day,
           "yyyy/mm/dd hh:mm:ss.000");
    number(1, 7, 8.5 / 24, "hh:mm:ss");
    // Beyond 15 digits, not a number, before 1900: texts as displayed, no digit lost.
    text(2, 2, "-9007199254740993");
    text(2, 3, rows.item_text(2, 3));
    text(2, 4, "12345678901234567.89");
    text(2, 5, "1899/12/31");
    EXPECT_EQ(sheet.cell(3, 6), nullptr);  // null: an empty cell
    // Nineteen digits, yet a double holds this power of ten exactly, so it stays a number, unlike
    // the sixteen digits of row 2.
    number(3, 2, 1e18, "0");
    number(3, 3, 1e300, "General");
    number(3, 4, -1e-15, "0.000000000000000");
    number(3, 5, 1, "yyyy/mm/dd");  // the spreadsheet's first day
    // 1900-02-28 is day 59, and the last second of the day adds 86399 of 86400 parts.
    number(3, 6, 59 + 86399 / seconds_per_day, "yyyy/mm/dd hh:mm:ss");
    number(3, 7, 86399.5 / seconds_per_day, "hh:mm:ss.000");
    // A zero is written as a number; only a NULL or an empty text leaves the cell out.
    number(5, 2, 0, "0");
    number(5, 5, 2958465, "yyyy/mm/dd");  // 9999-12-31
    // 1900-03-01 is 61 and not 60, because the spreadsheet's calendar counts a 29 February 1900
    // that did not exist. Together with the 59 in row 3 this checks both sides of the gap.
    number(5, 6, 61, "yyyy/mm/dd hh:mm:ss");
    for (long r = 1; r <= rows.row_count(); ++r) {
        // An empty text is left out of the sheet just as a NULL is, so a workbook does not tell
        // them apart as CSV does.
        if (rows.is_null(r, 1) || rows.item_text(r, 1).isEmpty()) {
            EXPECT_EQ(sheet.cell(int(r) + 1, 1), nullptr) << "row " << r;
        } else {
            text(int(r), 1, rows.item_text(r, 1));  // formulas, escapes and Korean included
        }
    }
    // Unlike the cp932 files, the workbook takes the Korean text and the emoji without loss.
    EXPECT_TRUE(report.losses.clean());
    EXPECT_EQ(report.cut_texts, 0);
}

TEST_F(grid_save, rows_beyond_a_sheet_continue_on_further_sheets_each_with_the_heading) {
    // One column with the numbers 1 to 5, enough to fill more than one sheet once the limit is
    // lowered below.
    grid_storage rows({value_kind::integer});
    const std::uint32_t first = rows.add_rows(5);
    for (std::uint32_t i = 0; i < 5; ++i) {
        rows.put_integer(0, first + i, i + 1);
    }
    for (const bool heading : {true, false}) {
        SCOPED_TRACE(heading);
        save_options options;
        // The limit counts the heading. With it a sheet has room for two data rows, giving 1 2, 3
        // 4 and 5; without it for three, giving 1 2 3 and 4 5.
        options.sheet_rows = 3;
        save_report report;
        ASSERT_TRUE(
            save_rows(rows, {"N"}, heading, save_format::excel, path("s.xlsx"), report, options));
        const auto book = read_workbook(path("s.xlsx"));
        ASSERT_TRUE(book.ok) << book.error.toStdString();
        QList<QStringList> sheets;
        for (const auto& sheet : book.sheets) {
            QStringList cells;
            for (int r = 1; r <= sheet.row_count(); ++r) {
                const auto* cell = sheet.cell(r, 1);
                // Numbers are turned into text so that headings and values can be compared in one
                // list.
                cells << (cell->is_number ? QString::number(cell->number) : cell->text);
            }
            sheets << cells;
        }
        if (heading) {
            EXPECT_EQ(sheets, (QList<QStringList>{{"N", "1", "2"}, {"N", "3", "4"}, {"N", "5"}}));
        } else {
            EXPECT_EQ(sheets, (QList<QStringList>{{"1", "2", "3"}, {"4", "5"}}));
        }
        EXPECT_EQ(report.sheets, sheets.size());
    }
}

TEST_F(grid_save, a_full_sheet_holds_1048576_rows_with_the_heading) {
    grid_storage rows({value_kind::integer});
    // As many data rows as a sheet has rows in total. With the heading that is one too many, so
    // the last row must move to a second sheet.
    const long count = 1048576;
    const std::uint32_t first = rows.add_rows(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        rows.put_integer(0, first + i, i + 1);
    }
    save_report report;
    ASSERT_TRUE(save_rows(rows, {"N"}, true, save_format::excel, path("big.xlsx"), report));
    const auto book = read_workbook(path("big.xlsx"));
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    ASSERT_EQ(book.sheets.size(), 2);
    EXPECT_EQ(book.sheets[0].row_count(), 1048576);
    // Row 1 is the heading, so the last row of the full sheet holds the value 1048575.
    EXPECT_EQ(book.sheets[0].cell(1048576, 1)->number, 1048575);
    // The heading again and the one row left over.
    ASSERT_EQ(book.sheets[1].row_count(), 2);
    EXPECT_EQ(book.sheets[1].cell(1, 1)->text, "N");
    EXPECT_EQ(book.sheets[1].cell(2, 1)->number, 1048576);
}

TEST_F(grid_save, a_text_longer_than_a_cell_holds_is_cut_and_counted) {
    // A cell holds 32767 characters at most, counted in UTF-16 units.
    const QString long_text = QString(40000, u'x');
    // The emoji's two units would fall on places 32767 and 32768. Cutting at the limit would leave
    // half a pair, so the cut has to come one unit earlier.
    const QString pair_at_the_limit = QString(32766, u'y') + "😀z";
    // Two characters XML 1.0 does not allow: the control character can be written as an escape,
    // 0xFFFF is replaced.
    const QString control = QString("a") + QChar(1) + "b" + QChar(0xFFFF) + "c";
    const grid_storage rows = make_rows({{long_text, {}, {}, {}, {}, {}, {}},
                                         {pair_at_the_limit, {}, {}, {}, {}, {}, {}},
                                         {control, {}, {}, {}, {}, {}, {}}});
    save_report report;
    ASSERT_TRUE(save_rows(rows, headings, false, save_format::excel, path("l.xlsx"), report));
    // Only the two long texts are cut; replacing a character in the third is a loss and not a cut.
    EXPECT_EQ(report.cut_texts, 2);
    const auto book = read_workbook(path("l.xlsx"));
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    EXPECT_EQ(book.sheets[0].cell(1, 1)->text, long_text.left(32767));
    EXPECT_EQ(book.sheets[0].cell(2, 1)->text, QString(32766, u'y'));  // the pair is not split
    // A control character survives; a non-character cannot be in the file and is reported.
    EXPECT_EQ(book.sheets[0].cell(3, 1)->text, QString("a") + QChar(1) + "b" + QChar(0xFFFD) + "c");
    EXPECT_EQ(report.losses.lost, 1);
    // Saved without a heading, so the lost row 3 is also row 3 of the sheet.
    EXPECT_EQ(report.losses.lost_lines, (QList<qsizetype>{3}));
}

TEST_F(grid_save, a_grid_without_rows_makes_a_workbook_with_the_heading_only) {
    save_report report;
    ASSERT_TRUE(
        save_rows(grid_storage(kinds), headings, true, save_format::excel, path("e.xlsx"), report));
    const auto book = read_workbook(path("e.xlsx"));
    ASSERT_TRUE(book.ok);
    ASSERT_EQ(book.sheets.size(), 1);
    EXPECT_EQ(book.sheets[0].row_count(), 1);
    // One cell for each of the seven headings.
    EXPECT_EQ(book.sheets[0].cells.size(), 7);
}

// ---- failures -----------------------------------------------------------------------------

TEST_F(grid_save, a_folder_that_cannot_be_written_fails_with_a_reason_and_leaves_nothing) {
    // A plain file takes the place of a folder: nothing can be created beneath it, whatever rights
    // the user has.
    QFile plain(path("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const grid_storage rows = tricky_rows();
    for (const save_format format : {save_format::excel, save_format::csv, save_format::text}) {
        save_report report;
        EXPECT_FALSE(save_rows(rows, headings, true, format, path("plain/out"), report));
        EXPECT_FALSE(report.error.isEmpty());
        // The report names the target even when the save fails.
        EXPECT_EQ(report.file, path("plain/out"));
    }
    // Hidden files are listed too, so a temporary file left behind under a dotted name would be
    // found.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"plain"});
}

// A file-size limit makes every write past it fail, as a full disk does (also for root).
class file_size_limit {
  public:
    explicit file_size_limit(rlim_t bytes) {
        // Without this, a write past the limit would end the process by the signal; ignored, it
        // makes the write return an error. It is set before the limit so that the limit is never
        // in force with the old handler.
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~file_size_limit() {
        // Undone in the opposite order: the limit goes first, while the signal is still ignored.
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previous_handler_);
    }

  private:
    rlimit previous_{};
    void (*previous_handler_)(int) = nullptr;
};

TEST_F(grid_save, a_write_that_fails_midway_keeps_the_old_file_and_leaves_no_half_written_one) {
    // With 60 letters in each of 20000 rows the text formats need at least 1.2 MB, well past the
    // limit of 256 KB, so the write fails on the way and not at the start.
    std::vector<fixture_row> many(
        20000, fixture_row{QString(60, u'v'), 1, 2.5, "3.25", QDate(2020, 1, 1), {}, {}});
    const grid_storage rows = make_rows(many);
    for (const save_format format : {save_format::csv, save_format::text, save_format::excel}) {
        // Written anew for each format, so that each save has an existing file to spare.
        QFile old(path("old"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
        old.close();
        save_report report;
        bool saved = true;
        {
            // The limit holds for the whole process, other threads included. The block lifts it
            // before the checks, so that only the save runs under it.
            const file_size_limit limit(256 * 1024);
            saved = save_rows(rows, headings, true, format, path("old"), report);
        }
        EXPECT_FALSE(saved);
        EXPECT_FALSE(report.error.isEmpty());
        EXPECT_EQ(test_support::file_bytes(path("old")), QByteArray("old contents"));
        // The old file must be the only one in the folder: a temporary file of the failed save
        // would appear here.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old"});
    }
}

// A small file system of its own (needs the right to mount: root), full or read-only as asked.
class small_mount {
  public:
    small_mount(const QString& folder, const char* options) : folder_(folder) {
        QDir().mkpath(folder);
        // A refused mount is not an error here; the test asks mounted() and skips.
        mounted_ =
            ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options) == 0;
    }
    // Runs at the end of the test body, before the fixture removes its temporary folder, which
    // could not be deleted with a file system still mounted in it.
    ~small_mount() {
        if (mounted_) {
            ::umount(QFile::encodeName(folder_).constData());
        }
    }
    bool mounted() const { return mounted_; }

  private:
    QString folder_;
    bool mounted_ = false;
};

TEST_F(grid_save, a_failure_names_its_cause_in_japanese_and_leaves_nothing_behind) {
    std::vector<fixture_row> many(
        20000, fixture_row{QString(60, u'v'), 1, 2.5, "3.25", QDate(2020, 1, 1), {}, {}});
    const grid_storage rows = make_rows(many);
    // The target of one case is an existing folder, so no file can take its name.
    ASSERT_TRUE(QDir(folder.path()).mkpath("a_folder.xlsx"));
    // 64 KB is far less than these rows need, so the space runs out during the write.
    const small_mount full(path("full"), "size=64k");
    const small_mount read_only(path("ro"), "ro,size=64k");
    // If just one of the two was mounted, its destructor still unmounts it when the skip leaves
    // the function.
    if (!full.mounted() || !read_only.mounted()) {
        GTEST_SKIP() << "no right to mount a small file system here";
    }
    const struct {
        const char* file;
        const char* cause;
    } cases[] = {
        {"full/out", "ディスクの空きが不足しています"},
        {"ro/out", "読み取り専用の場所には書き込めません"},
        {"a_folder.xlsx", "同じ名前のフォルダがあります"},
    };
    for (const auto& c : cases) {
        for (const save_format format : {save_format::excel, save_format::csv, save_format::text}) {
            SCOPED_TRACE(std::string(c.file) + " " + std::to_string(int(format)));
            save_report report;
            EXPECT_FALSE(save_rows(rows, headings, true, format, path(c.file), report));
            // Only the cause is looked for, so the message may hold more text around it.
            EXPECT_TRUE(report.error.contains(QString::fromUtf8(c.cause)))
                << report.error.toStdString();
        }
    }
    // Read while the small file system is still mounted; after the unmount the listing would show
    // the empty folder beneath it and prove nothing.
    EXPECT_EQ(QDir(path("full")).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(grid_save, the_file_is_written_whole_while_the_calling_thread_waits_in_a_progress_call) {
    // The window's thread hears of the progress while another thread writes, the file's last
    // stretch and its move into place included: held in its first progress call, it sees the
    // file arrive complete.
    std::vector<fixture_row> many(
        30000, fixture_row{QString(40, u'w'), 7, 0.5, "1.50", QDate(2021, 2, 3), {}, {}});
    const grid_storage rows = make_rows(many);
    for (const save_format format : {save_format::excel, save_format::csv, save_format::text}) {
        SCOPED_TRACE(int(format));
        // A name of its own for each format: the file must not exist before the save, or the wait
        // below would end at once.
        const QString target = path(QStringLiteral("held%1").arg(int(format)));
        bool held = false;
        bool written_meanwhile = false;
        save_options options;
        // A short interval, so that a progress call comes while the rows are still being written.
        options.progress_millis = 1;
        // Only the first call waits for the file; later ones return at once.
        options.progress = [&](long) {
            if (held) {
                return;
            }
            held = true;
            QElapsedTimer clock;
            clock.start();
            // If the calling thread did the writing itself, the file could not appear while it
            // waits here. The 20 seconds then end the loop, and the test fails instead of hanging.
            while (!QFile::exists(target) && clock.elapsed() < 20000) {
                QThread::msleep(5);
            }
            written_meanwhile = QFile::exists(target);
        };
        save_report report;
        ASSERT_TRUE(save_rows(rows, headings, false, format, target, report, options));
        // Shows that the callback was called at all; without a call the next check would say
        // nothing about the threads.
        EXPECT_TRUE(held);
        EXPECT_TRUE(written_meanwhile);
        // Saved without a heading, so the report, the sheet and the records all count 30000.
        EXPECT_EQ(report.rows, 30000);
        if (format == save_format::excel) {
            const auto book = read_workbook(target);
            ASSERT_TRUE(book.ok);
            // value(0) gives an empty sheet when there is none, so a missing sheet fails the
            // comparison instead of crashing.
            EXPECT_EQ(book.sheets.value(0).row_count(), 30000);
        } else {
            bool ok = false;
            const auto records = parse_delimited(test_support::cp932_file_text(target),
                                                 format == save_format::csv ? u',' : u'\t', &ok);
            EXPECT_TRUE(ok);
            EXPECT_EQ(records.size(), 30000);
        }
    }
}

TEST_F(grid_save, a_replaced_file_keeps_its_permissions) {
    QFile old(path("shared.xlsx"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    // A set that also lets the group write, which is not what a newly created file usually gets,
    // so a replacement that forgot the old permissions would show.
    const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                             QFile::WriteGroup | QFile::ReadOther;
    QFile::setPermissions(path("shared.xlsx"), permissions);
    // Read back and not compared with the constant, because Qt also reports flags for the current
    // user that were not set here.
    const auto before = QFile::permissions(path("shared.xlsx"));
    save_report report;
    ASSERT_TRUE(
        save_rows(tricky_rows(), headings, true, save_format::excel, path("shared.xlsx"), report));
    EXPECT_EQ(QFile::permissions(path("shared.xlsx")), before);
    // The old file was empty and thus no workbook, so this shows that the contents were really
    // replaced while the permissions stayed.
    EXPECT_TRUE(read_workbook(path("shared.xlsx")).ok);
}

}  // namespace
