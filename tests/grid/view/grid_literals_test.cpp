// The literal of every kind of stored value on each product, checked as text (no Oracle or SQL
// Server server runs here; PostgreSQL and SQLite read them back in the update tests), built from
// values stored the way the fetch stores them.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <cstdlib>
#include <limits>

#include "grid/core/grid_literals.h"
#include "grid/core/grid_rows.h"
#include "grid/core/grid_storage.h"

namespace {

// One stored value and the literal expected for it on each of the four products. The strings are
// UTF-8 and are decoded before use.
struct literal_case {
    value_kind kind;
    const char* text;  // nullptr: NULL
    const char* postgresql;
    const char* sqlite;
    const char* oracle;
    const char* sqlserver;
};

// Names a failing case by the number of its kind and its text. A null text is replaced, since
// streaming a null char pointer is undefined.
void PrintTo(const literal_case& c, std::ostream* os) {
    *os << int(c.kind) << " " << (c.text ? c.text : "NULL");
}

// Stores the text in a one-row storage as the fetch does: in the typed slot when it parses,
// else as the database's own text.
void store(grid_storage& s, const char* text) {
    // The put functions take the column from 0 and the index that add_rows returned, while kind()
    // and value() count from 1; column 0 here is kind(1).
    const std::uint32_t at = s.add_rows(1);
    // Must come before the conversions below, which read the text up to its terminator and cannot
    // take a null pointer.
    if (text == nullptr) {
        s.put_null(0, at);
        return;
    }
    const QString value = QString::fromUtf8(text);
    // Points into the buffer of value, which stays alive and unchanged to the end of the function,
    // where put_kept_text may still need it.
    const auto units = reinterpret_cast<const char16_t*>(value.utf16());
    const std::size_t length = std::size_t(value.size());
    std::int64_t n = 0;
    // Turns false only where a decimal, date, datetime or time does not parse. The other kinds
    // have no fallback.
    bool typed = true;
    switch (s.kind(1)) {
        case value_kind::text:
            s.put_text(0, at, units, length);
            break;
        case value_kind::integer:
            // Reads the full 64-bit range, down to the -9223372036854775808 among the cases.
            s.put_integer(0, at, std::strtoll(text, nullptr, 10));
            break;
        case value_kind::real:
            // strtod also accepts inf, -inf and nan and keeps the sign of -0, so these reach the
            // storage as real doubles and not as kept text.
            s.put_real(0, at, std::strtod(text, nullptr));
            break;
        case value_kind::decimal:
            // Refuses what is not a decimal number, such as NaN or abc's; the text itself is then
            // stored at the end.
            typed = s.put_decimal(0, at, text, std::strlen(text));
            break;
        case value_kind::date:
            typed = parse_date_text(text, std::strlen(text), n);
            s.put_days(0, at, n);
            break;
        case value_kind::datetime:
            typed = parse_datetime_text(text, std::strlen(text), n);
            // The slot is filled even when parsing fails, as with "infinity". That does no harm
            // because put_kept_text comes afterwards, and the value is then read as its text.
            s.put_micros(0, at, n);
            break;
        case value_kind::time:
            typed = parse_time_text(text, std::strlen(text), n);
            s.put_micros(0, at, n);
            break;
        // The case gives hex digits; they become bytes, and binary_text turns the bytes into the
        // text form that the storage keeps. The lower-case 000a22275cff therefore comes out in
        // upper case, and its leading zero byte shows that the length does not depend on a
        // terminator.
        case value_kind::binary: {
            const QByteArray bytes = QByteArray::fromHex(text);
            const QString hex = binary_text(reinterpret_cast<const unsigned char*>(bytes.data()),
                                            std::size_t(bytes.size()));
            s.put_text(0, at, reinterpret_cast<const char16_t*>(hex.utf16()),
                       std::size_t(hex.size()));
            break;
        }
    }
    if (!typed) {
        // Runs last, so that it overrides whatever the typed slot was given. The literal is then
        // the quoted text, as '24:00:00' for a time that does not parse.
        s.put_kept_text(0, at, units, length);
    }
}

// The plain TESTs below share this name without clashing: the parameterized ones are registered
// under the prefix cases/.
class literals : public ::testing::TestWithParam<literal_case> {};

TEST_P(literals, per_product) {
    const literal_case& c = GetParam();
    // A storage of a single column whose kind is the case's own.
    grid_storage s({c.kind});
    store(s, c.text);
    // The same value goes to all four products, so a difference between their literals comes from
    // the product alone.
    const grid_value v = s.value(1, 1);
    EXPECT_EQ(sql_literal(sql_product::postgresql, v), QString::fromUtf8(c.postgresql));
    EXPECT_EQ(sql_literal(sql_product::sqlite, v), QString::fromUtf8(c.sqlite));
    EXPECT_EQ(sql_literal(sql_product::oracle, v), QString::fromUtf8(c.oracle));
    EXPECT_EQ(sql_literal(sql_product::sqlserver, v), QString::fromUtf8(c.sqlserver));
}

using k = value_kind;

// Quotes inside a text are doubled: O'Brien'' ends in five, two doubled and one closing. A
// backslash makes PostgreSQL's literal an E string with doubled backslashes, and text beyond ASCII
// gets the N prefix on SQL Server. Oracle takes TO_DATE without a fraction and TO_TIMESTAMP with
// one, filled to six digits, so .5 becomes .500000. SQLite has no word for infinity, and 9e999
// overflows to it.
INSTANTIATE_TEST_SUITE_P(
    cases, literals,
    ::testing::Values(
        literal_case{k::text, nullptr, "NULL", "NULL", "NULL", "NULL"},
        literal_case{k::integer, nullptr, "NULL", "NULL", "NULL", "NULL"},
        literal_case{k::date, nullptr, "NULL", "NULL", "NULL", "NULL"},
        literal_case{k::text, "KING", "'KING'", "'KING'", "'KING'", "'KING'"},
        literal_case{k::text, "", "''", "''", "''", "''"},
        literal_case{k::text, "O'Brien''", "'O''Brien'''''", "'O''Brien'''''", "'O''Brien'''''",
                     "'O''Brien'''''"},
        literal_case{k::text, "x'); DROP TABLE t; --", "'x''); DROP TABLE t; --'",
                     "'x''); DROP TABLE t; --'", "'x''); DROP TABLE t; --'",
                     "'x''); DROP TABLE t; --'"},
        literal_case{k::text, "山田 ｸﾗｲｱﾝﾄ", "'山田 ｸﾗｲｱﾝﾄ'", "'山田 ｸﾗｲｱﾝﾄ'", "'山田 ｸﾗｲｱﾝﾄ'",
                     "N'山田 ｸﾗｲｱﾝﾄ'"},
        literal_case{k::text, "c:\\tmp\\'", "E'c:\\\\tmp\\\\'''", "'c:\\tmp\\'''", "'c:\\tmp\\'''",
                     "'c:\\tmp\\'''"},
        literal_case{k::integer, "-9223372036854775808", "-9223372036854775808",
                     "-9223372036854775808", "-9223372036854775808", "-9223372036854775808"},
        literal_case{
            k::decimal, "12345678901234567890123456789.0123456789",
            "12345678901234567890123456789.0123456789", "12345678901234567890123456789.0123456789",
            "12345678901234567890123456789.0123456789", "12345678901234567890123456789.0123456789"},
        literal_case{k::decimal, "-0.50", "-0.50", "-0.50", "-0.50", "-0.50"},
        literal_case{k::real, "0.1", "0.1", "0.1", "0.1", "0.1"},
        literal_case{k::real, "1e+300", "1e+300", "1e+300", "1e+300", "1e+300"},
        literal_case{k::text, "O'Neil, \"Bob\"\r\n", "'O''Neil, \"Bob\"\r\n'",
                     "'O''Neil, \"Bob\"\r\n'", "'O''Neil, \"Bob\"\r\n'", "'O''Neil, \"Bob\"\r\n'"},
        literal_case{k::integer, "-5", "-5", "-5", "-5", "-5"},
        literal_case{k::real, "0.30000000000000004", "0.30000000000000004", "0.30000000000000004",
                     "0.30000000000000004", "0.30000000000000004"},
        literal_case{k::real, "-0", "-0", "-0", "-0", "-0"},
        // A non-finite real on SQL Server has no literal: a quoted text the server refuses,
        // never a bare word that would name a column.
        literal_case{k::real, "inf", "'Infinity'", "9e999", "BINARY_DOUBLE_INFINITY", "'Infinity'"},
        literal_case{k::real, "-inf", "'-Infinity'", "-9e999", "-BINARY_DOUBLE_INFINITY",
                     "'-Infinity'"},
        literal_case{k::real, "nan", "'NaN'", "NULL", "BINARY_DOUBLE_NAN", "'NaN'"},
        // Values kept as the database's text go back as text literals the database reads.
        literal_case{k::decimal, "NaN", "'NaN'", "'NaN'", "'NaN'", "'NaN'"},
        literal_case{k::decimal, "abc's", "'abc''s'", "'abc''s'", "'abc''s'", "'abc''s'"},
        literal_case{k::time, "24:00:00", "'24:00:00'", "'24:00:00'", "'24:00:00'", "'24:00:00'"},
        literal_case{k::datetime, "infinity", "'infinity'", "'infinity'", "'infinity'",
                     "'infinity'"},
        literal_case{k::date, "1981-11-17", "'1981-11-17'", "'1981-11-17'",
                     "TO_DATE('1981-11-17', 'YYYY-MM-DD')", "'19811117'"},
        literal_case{
            k::datetime, "1981-11-17 09:05:00", "'1981-11-17 09:05:00'", "'1981-11-17 09:05:00'",
            "TO_DATE('1981-11-17 09:05:00', 'YYYY-MM-DD HH24:MI:SS')", "'1981-11-17T09:05:00'"},
        literal_case{k::datetime, "2024-02-29 23:59:59.000123", "'2024-02-29 23:59:59.000123'",
                     "'2024-02-29 23:59:59.000123'",
                     "TO_TIMESTAMP('2024-02-29 23:59:59.000123', 'YYYY-MM-DD HH24:MI:SS.FF6')",
                     "'2024-02-29T23:59:59.000123'"},
        literal_case{k::datetime, "2024-02-29 23:59:59.5", "'2024-02-29 23:59:59.5'",
                     "'2024-02-29 23:59:59.5'",
                     "TO_TIMESTAMP('2024-02-29 23:59:59.500000', 'YYYY-MM-DD HH24:MI:SS.FF6')",
                     "'2024-02-29T23:59:59.5'"},
        literal_case{k::time, "10:00:00.25", "'10:00:00.25'", "'10:00:00.25'", "'10:00:00.25'",
                     "'10:00:00.25'"},
        // Bytes (given here as hex) as each product's binary literal, never as a text.
        literal_case{k::binary, "000a22275cff", "decode('000A22275CFF', 'hex')", "X'000A22275CFF'",
                     "HEXTORAW('000A22275CFF')", "0x000A22275CFF"},
        literal_case{k::binary, "", "decode('', 'hex')", "X''", "HEXTORAW('')", "0x"},
        literal_case{k::binary, nullptr, "NULL", "NULL", "NULL", "NULL"}));

// The session code alone settles O84 and MSS. For ODBC the driver name decides, and a name that is
// unknown or empty gives other, not a guess.
TEST(literals, product_from_the_session_code_and_the_driver_name) {
    EXPECT_EQ(product_of("O84", ""), sql_product::oracle);
    EXPECT_EQ(product_of("MSS", ""), sql_product::sqlserver);
    EXPECT_EQ(product_of("ODBC", "PostgreSQL"), sql_product::postgresql);
    EXPECT_EQ(product_of("ODBC", "SQLite"), sql_product::sqlite);
    EXPECT_EQ(product_of("ODBC", "Oracle"), sql_product::oracle);
    EXPECT_EQ(product_of("ODBC", "Microsoft SQL Server"), sql_product::sqlserver);
    EXPECT_EQ(product_of("ODBC", "MySQL"), sql_product::other);
    EXPECT_EQ(product_of("ODBC", ""), sql_product::other);
}

// A REAL goes out with the digits of the double it widens to: they read back to the same
// float, and stay equal to the column where the database compares it as a double.
TEST(literals, a_real_of_single_precision_keeps_the_digits_of_its_double) {
    // Filled by hand, without a storage, to set the flag for single precision directly.
    grid_value v;
    v.kind = value_kind::real;
    v.null = false;
    v.single = true;
    // 0.1f is not 0.1: widened to a double it is 0.10000000149011612, and the literal must show
    // those digits, not the short 0.1.
    v.real = double(0.1f);
    EXPECT_EQ(sql_literal(sql_product::postgresql, v), "0.10000000149011612");
    // Reading the literal as a double and narrowing it must give the very float the value started
    // from.
    EXPECT_EQ(float(sql_literal(sql_product::postgresql, v).toDouble()), 0.1f);
}

// Literals come from the stored value itself: exact decimals, microseconds, and the values a
// changed or deleted row was retrieved with.
TEST(literals, values_read_from_the_storage_keep_every_digit) {
    // Six columns, which the put calls number from 0 to 5 and value() from 1 to 6.
    grid_storage s({value_kind::decimal, value_kind::datetime, value_kind::real, value_kind::date,
                    value_kind::time, value_kind::text});
    // The index of the first of two rows: i is read back as row 1 and i + 1 as row 2.
    const std::uint32_t i = s.add_rows(2);
    const char big[] = "-12345678901234567890.0123456789";
    // The size without the terminator. The 30 digits are more than a double can hold, so a detour
    // through one would show in the literal.
    ASSERT_TRUE(s.put_decimal(0, i, big, sizeof big - 1));
    // Microseconds since 1970: whole days times 86400000000, plus the time of day. The last 123
    // must appear as .000123, with its leading zeros.
    s.put_micros(1, i,
                 QDate(1970, 1, 1).daysTo(QDate(2024, 2, 29)) * 86400000000LL +
                     (23 * 3600 + 59 * 60 + 59) * 1000000LL + 123);
    // The sum is not exactly 0.3 and needs 17 digits to read back as the same double.
    s.put_real(2, i, 0.1 + 0.2);
    // A date is stored as its Julian day number, unlike a datetime, which counts from 1970.
    s.put_days(3, i, QDate(1981, 11, 17).toJulianDay());
    // Ten hours and a quarter of a second; the literal drops the zeros at the end of .250000.
    s.put_micros(4, i, (10 * 3600) * 1000000LL + 250000);
    const std::u16string text = u"山田";
    s.put_text(5, i, text.data(), text.size());
    for (int c = 0; c < 6; ++c) {
        // The second row starts as NULL in each column and gets its values through set_item
        // further down.
        s.put_null(c, i + 1);
    }
    const char* expected[] = {big,
                              "'2024-02-29 23:59:59.000123'",
                              "0.30000000000000004",
                              "'1981-11-17'",
                              "'10:00:00.25'",
                              "'山田'"};
    for (int c = 1; c <= 6; ++c) {
        EXPECT_EQ(postgresql_literal(s.value(1, c)), QString::fromUtf8(expected[c - 1])) << c;
        EXPECT_EQ(postgresql_literal(s.value(2, c)), "NULL") << c;
    }
    // Typed date-times and times keep their microseconds too.
    ASSERT_TRUE(s.set_item(2, 2, QString("1999/12/31 23:59:59.1234567")));
    // The seventh digit is cut off and not rounded: .1234567 gives .123456, where rounding would
    // give .123457. The slashes of the input become dashes.
    EXPECT_EQ(postgresql_literal(s.value(2, 2)), "'1999-12-31 23:59:59.123456'");
    ASSERT_TRUE(s.set_item(2, 5, QString("07:08:09.000001")));
    EXPECT_EQ(postgresql_literal(s.value(2, 5)), "'07:08:09.000001'");
    ASSERT_TRUE(s.set_item(2, 5, QString("07:08:09.5")));
    // The fraction is read as a decimal part, so .5 is half a second and not five microseconds.
    EXPECT_EQ(postgresql_literal(s.value(2, 5)), "'07:08:09.5'");
    // Changed and deleted rows keep their originals.
    ASSERT_TRUE(s.set_item(1, 1, QString("1.5")));
    // The cursor stands before the first row until next() is called.
    row_cursor rows(s);
    ASSERT_TRUE(rows.next());
    // After the change to 1.5, original() still gives the number that was put in at first, with
    // all its digits, and value() gives the new one.
    EXPECT_EQ(postgresql_literal(rows.original(1)), QString::fromUtf8(big));
    EXPECT_EQ(postgresql_literal(rows.value(1)), "1.5");
    ASSERT_TRUE(s.delete_row(1));
    // A deleted row is no longer among the current ones, so it takes a cursor over the deleted
    // rows to reach it.
    row_cursor deleted(s, row_cursor::which::deleted_rows);
    ASSERT_TRUE(deleted.next());
    // The original is the value from before the change as well as before the deletion: big, not
    // 1.5. Column 2 was never changed, and its original is simply its value.
    EXPECT_EQ(postgresql_literal(deleted.original(1)), QString::fromUtf8(big));
    EXPECT_EQ(postgresql_literal(deleted.original(2)), "'2024-02-29 23:59:59.000123'");
}

}  // namespace
