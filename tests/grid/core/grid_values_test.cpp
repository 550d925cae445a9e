// Value texts (display, exact, SQL literal, CSV field), the row cursor and the bulk append.
#include <gtest/gtest.h>

#include <QDate>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "grid/core/grid_rows.h"
#include "grid/core/grid_storage.h"
#include "grid/core/grid_values.h"

namespace {

// Columns here count from 0 and `at` is the row index that add_rows returned, while item_text,
// value and set_item take rows and columns from 1. The length passed is in UTF-16 units, not
// characters.
void put(grid_storage& s, int col0, std::uint32_t at, const QString& text) {
    s.put_text(col0, at, reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
}

// Each text must match to the character and then read back to the number it came from, so neither
// lost nor superfluous digits pass. 0.1 + 0.2 needs all 17 digits, because "0.3" would read back
// as a different double.
TEST(grid_values, reals_read_back_to_the_same_number) {
    struct item {
        double value;
        bool single;
        const char* text;
    };
    const std::vector<item> items{
        {0.1 + 0.2, false, "0.30000000000000004"},
        {123456789.123456789, false, "123456789.12345679"},
        {1e308, false, "1e+308"},
        {-0.0, false, "-0"},
        {double(-1.5e10f), true, "-15000000000"},
        {double(0.1f), true, "0.1"},
        {1.5e-8, false, "1.5e-8"},
        {0.000123, false, "0.000123"},
        {std::numeric_limits<double>::quiet_NaN(), false, "NaN"},
        {std::numeric_limits<double>::infinity(), false, "Infinity"},
        {-std::numeric_limits<double>::infinity(), false, "-Infinity"},
    };
    for (const item& it : items) {
        const QString text = real_text(it.value, it.single);
        EXPECT_EQ(text, QString(it.text));
        // NaN equals nothing, itself included, so the read-back comparison is for finite values;
        // the other three entries are checked by their text alone.
        if (std::isfinite(it.value)) {
            const double back = text.toDouble();
            // A single's text is only exact after narrowing: "0.1" read as a double is not
            // double(0.1f), but float(0.1) is 0.1f again.
            EXPECT_EQ(it.single ? double(float(back)) : back, it.value) << it.text;
            // -0.0 == 0.0 holds, so the comparison above would accept a lost minus sign; the sign
            // bit tells the two zeros apart.
            EXPECT_EQ(std::signbit(back), std::signbit(it.value)) << it.text;
        }
    }
}

// Reading a real gives the double from_chars gives, to the bit, whatever the form: short
// decimals take a quicker road than long ones, exponents, infinities and NaN.
TEST(grid_values, reals_read_from_text_are_the_nearest_double) {
    // from_chars takes no leading plus, so it is stepped over here. Success also needs the whole
    // text consumed: "12a" parses as 12 but stops one character early and counts as invalid. For
    // the empty text, text[0] is the terminating null, which is legal to read.
    const auto reference = [](const std::string& text, double& out) {
        const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
        const auto [end, error] = std::from_chars(begin, text.data() + text.size(), out);
        return error == std::errc() && end == text.data() + text.size();
    };
    // These are the edges the random texts below do not reach: signs and points without digits,
    // exponents, names and malformed texts. 9007199254740993 is 2^53 + 1, which no double holds;
    // it lies halfway between two doubles and must round to the even one, 9007199254740992.
    std::vector<std::string> texts{"0",
                                   "-0",
                                   "+7",
                                   ".5",
                                   "5.",
                                   "-.25",
                                   "0.1",
                                   "0.3",
                                   "1e5",
                                   "1E-5",
                                   "-inf",
                                   "nan",
                                   "",
                                   ".",
                                   "-",
                                   "1.2.3",
                                   "12a",
                                   "123456789012345",
                                   "1234567890123456",
                                   "0.000000000000001",
                                   "9007199254740993",
                                   "123456.789012345"};
    std::uint64_t seed = 88172645463325252ULL;  // xorshift: the same texts on every run
    // The state must not be zero, since shifts and xors of zero stay zero and every text would
    // then be the same.
    const auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (int i = 0; i < 200000; ++i) {
        const int digits = 1 + int(next() % 16);
        std::string text = next() % 2 ? "-" : "";
        // The point may fall before any digit or nowhere: with 3 digits, 0 gives ".123", 1 gives
        // "1.23", and 3 is never reached by the loop and gives "123".
        const int point = int(next() % (digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point) {
                text += '.';
            }
            text += char('0' + next() % 10);
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        double expected = 0, read = 0;
        const bool valid = reference(text, expected);
        const QString field = QString::fromStdString(text);
        ASSERT_EQ(parse_real_text(field, read), valid) << text;
        // NaN has many bit patterns, so for it only acceptance is compared. On a refused text the
        // output value means nothing and is not looked at.
        if (valid && !std::isnan(expected)) {
            // Comparing the bytes rather than using == also catches a wrong sign on zero and an
            // error in the last bit.
            ASSERT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << text;
        }
    }
}

// `number` means something different for each kind: the integer itself, the unscaled digits of a
// decimal (-1234 with scale 2 is -12.34), a Julian day for a date, or microseconds for a time
// (since midnight) and a date-time (since 1970/01/01).
grid_value typed(value_kind kind, std::int64_t number, int scale = 0) {
    grid_value v;
    v.kind = kind;
    v.null = false;
    v.number = number;
    v.scale = scale;
    return v;
}

// The number sits in `real`, not in `number`. `single` asks for the shortest digits that identify
// a float, so double(0.1f) is written "0.1" and not with the extra digits of its double value.
grid_value real(double value, bool single = false) {
    grid_value v = typed(value_kind::real, 0);
    v.real = value;
    v.single = single;
    return v;
}

// Any character that is not an ASCII digit ends a run, so "1249998.75" gives 7 and "2024/01/02"
// gives 4. This is the measured value that digit_run_bound is held against.
int longest_digit_run(const QString& text) {
    int longest = 0, run = 0;
    for (const QChar c : text) {
        run = c >= '0' && c <= '9' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

TEST(grid_values, the_buffer_writer_gives_the_exact_text) {
    const std::int64_t day_2024_01_02 = 2460312;
    // The count is negative and not a whole number of days, so day and time of day must be split
    // by rounding down. Rounding towards zero would give 1900/01/01 and a time of -1 microsecond.
    const std::int64_t micros_1899 = -2208988800000000LL - 1;  // 1899/12/31 23:59:59.999999
    // The reals mark where the notation changes: 1e20 is written in full and 1e21 with an
    // exponent, 0.0000001 in full and 1.5e-8 with an exponent. The decimals keep the zeros of
    // their scale, while times drop trailing zeros of the fraction and the point with it. The
    // smallest 64-bit integer is there because its magnitude does not fit a signed 64-bit number.
    const struct {
        grid_value value;
        std::string text;
    } items[] = {
        {real(-0.0), "-0"},
        {real(0.0), "0"},
        {real(1e21), "1e+21"},
        {real(1e20), "100000000000000000000"},
        {real(123456789012345680000.0), "123456789012345680000"},
        {real(1e-7), "0.0000001"},
        {real(1.5e-8), "1.5e-8"},
        {real(-2.5e-7), "-0.00000025"},
        {real(4.9406564584124654e-324), "5e-324"},                  // the smallest denormal
        {real(2.2250738585072009e-308), "2.225073858507201e-308"},  // the largest denormal
        {real(1.7976931348623157e308), "1.7976931348623157e+308"},
        {real(1249998.75), "1249998.75"},
        {real(-1249998.75), "-1249998.75"},
        {real(9007199254740991.0), "9007199254740991"},  // 2^53 - 1
        {real(9007199254740992.0), "9007199254740992"},
        {real(9007199254740993.0 * 2), "18014398509481984"},
        {real(1000.0), "1000"},
        {real(0.5), "0.5"},
        {real(std::ldexp(1.0, -20)), "0.00000095367431640625"},
        {real(std::ldexp(3.0, -40)), "2.7284841053187847e-12"},
        {real(double(16777217.0f), true), "16777216"},
        {real(double(0.75f), true), "0.75"},
        {real(0.1 + 0.2), "0.30000000000000004"},
        {real(double(0.1f), true), "0.1"},
        {real(double(16777216.0f), true), "16777216"},
        {real(double(1e-45f), true), "1e-45"},  // a float denormal
        {real(double(3.4028235e38f), true), "3.4028235e+38"},
        {real(double(-1.5e10f), true), "-15000000000"},
        {real(std::numeric_limits<double>::quiet_NaN()), "NaN"},
        {real(-std::numeric_limits<double>::infinity()), "-Infinity"},
        {typed(value_kind::integer, std::numeric_limits<std::int64_t>::min()),
         "-9223372036854775808"},
        {typed(value_kind::integer, 0), "0"},
        {typed(value_kind::decimal, -1234, 2), "-12.34"},
        {typed(value_kind::decimal, -5, 2), "-0.05"},
        {typed(value_kind::decimal, 12340, 3), "12.340"},
        {typed(value_kind::decimal, 7, 0), "7"},
        {typed(value_kind::decimal, 0, 1), "0.0"},
        {typed(value_kind::decimal, std::numeric_limits<std::int64_t>::min(), 19),
         "-0.9223372036854775808"},
        {typed(value_kind::decimal, 1, number_text::max_scale),
         "0." + std::string(number_text::max_scale - 1, '0') + "1"},
        {typed(value_kind::date, 1721426), "0001/01/01"},
        {typed(value_kind::date, 5373484), "9999/12/31"},
        {typed(value_kind::date, day_2024_01_02), "2024/01/02"},
        {typed(value_kind::time, 0), "00:00:00"},
        {typed(value_kind::time, 86399999999), "23:59:59.999999"},
        {typed(value_kind::time, 45296500000), "12:34:56.5"},
        {typed(value_kind::time, 45296000010), "12:34:56.00001"},
        {typed(value_kind::datetime, micros_1899), "1899/12/31 23:59:59.999999"},
        {typed(value_kind::datetime, 0), "1970/01/01 00:00:00"},
    };
    for (const auto& it : items) {
        SCOPED_TRACE(it.text);
        number_text written;
        // A false return means nothing usable was written, so the test stops here before it reads
        // the characters.
        ASSERT_TRUE(write_exact_text(it.value, written));
        // The text is taken by its length, so the check does not depend on a terminating null.
        EXPECT_EQ(std::string(written.chars, std::size_t(written.length)), it.text);
        EXPECT_EQ(exact_text(it.value).toStdString(), it.text);
        // The bound may be larger than the real run but not smaller: a caller that rules out a
        // cell because its digits cannot be long enough would otherwise miss a match.
        EXPECT_GE(digit_run_bound(it.value), longest_digit_run(exact_text(it.value)));
    }
    // Tight where the search relies on it.
    for (const grid_value& v :
         {real(1249998.75), real(-0.0078125), typed(value_kind::decimal, 5, 3),
          typed(value_kind::date, 1721426)}) {
        // Equality is asked for here, not just an upper bound. The runs are 7 for 1249998.75, 7
        // for the fraction of -0.0078125, 3 for 0.005 and 4 for the year of 0001/01/01.
        EXPECT_EQ(digit_run_bound(v), longest_digit_run(exact_text(v)))
            << exact_text(v).toStdString();
    }

    // Texts the value holds are not written.
    number_text written;
    grid_value kept = typed(value_kind::time, 0);
    // With this flag set the text is the value and `number` is not, so writing the zero as
    // "00:00:00" would be wrong. The writer declines, and the caller has to take the text instead.
    kept.kept_as_text = true;
    kept.text = u"24:00:00";
    EXPECT_FALSE(write_exact_text(kept, written));
    EXPECT_FALSE(write_exact_text(grid_value(), written));
    // These digits exceed a 64-bit integer, so the decimal lives in `text` and its `number` of 0
    // is meaningless. The writer must notice the text and return false, and exact_text then
    // returns it unchanged.
    grid_value long_decimal = typed(value_kind::decimal, 0);
    long_decimal.text = u"12345678901234567890.5";
    EXPECT_FALSE(write_exact_text(long_decimal, written));
    EXPECT_EQ(exact_text(long_decimal), "12345678901234567890.5");
}

TEST(grid_values, every_real_text_is_the_shortest_that_reads_back) {
    // Values of every shape from fixed random bits, and integers and short binary fractions
    // (written from their own digits) near the limits of doubles and floats: the text reads back
    // to the same number and holds the digits of the shortest form std::to_chars finds.
    std::uint64_t bits = 0x9e3779b97f4a7c15ULL;
    for (int i = 0; i < 60000; ++i) {
        bits ^= bits << 13;
        bits ^= bits >> 7;
        bits ^= bits << 17;
        // Together with i % 2 this mixes the shapes in a cycle of six: i = 0 is a binary fraction
        // narrowed to float, 2 and 4 are the same as doubles, 3 is random float bits, and 1 and 5
        // are random double bits.
        const bool single = i % 3 == 0;
        double value = 0;
        if (i % 2 == 0) {
            // A random integer of up to 60 bits over 2^0 .. 2^15.
            const int integer_bits = int(bits % 61);
            // The low three bits are dropped because bit 2 serves as the sign below. The second
            // shift stays between 0 and 60, within what a 64-bit shift allows.
            const double integer = double(bits >> 3 >> (60 - integer_bits));
            // Dividing by a power of two only changes the exponent, so the fraction stays exact: 3
            // over 2^2 is 0.75.
            value = std::ldexp(integer, -int((bits >> 8) % 16)) * (bits & 4 ? -1 : 1);
            if (single) {
                // The value must be exactly a float before it is used as a single; otherwise the
                // read-back through float below could not equal it.
                value = double(float(value));
            }
        } else if (single) {
            float f = 0;
            const std::uint32_t low = std::uint32_t(bits);
            std::memcpy(&f, &low, sizeof f);
            value = f;
        } else {
            std::memcpy(&value, &bits, sizeof value);
        }
        // Random bits whose exponent is all ones are infinities or NaN, which have no digits to
        // compare.
        if (!std::isfinite(value)) {
            continue;
        }
        const QString text = real_text(value, single);
        ASSERT_GE(digit_run_bound(real(value, single)), longest_digit_run(text))
            << text.toStdString();
        const double back = text.toDouble();
        ASSERT_EQ(single ? double(float(back)) : back, value) << text.toStdString();
        char shortest[64];
        // The overload decides which digits are shortest: as a float 0.1f is "1e-01", while its
        // double value would need 17 digits. Each branch must therefore pass the type the value
        // stands for.
        const char* end =
            single
                ? std::to_chars(shortest, shortest + 64, float(value),
                                std::chars_format::scientific)
                      .ptr
                : std::to_chars(shortest, shortest + 64, value, std::chars_format::scientific).ptr;
        // Reduces both notations to bare digits so that they can be compared:
        // "100000000000000000000" and "1e+20" both become "1", and "-0.00000025" becomes "25".
        // Position and sign are lost here, but the read-back above covers position.
        const auto significant = [](QStringView digits) {
            QString s;
            for (const QChar c : digits) {
                // The exponent's digits must not join the significant ones, or "1e+21" would yield
                // "121".
                if (c == 'e') {
                    break;
                }
                if (c.isDigit()) {
                    s += c;
                }
            }
            // The last digit is kept even if it is a zero, so the value 0 compares as "0" on both
            // sides.
            while (s.size() > 1 && s.startsWith('0')) {
                s.remove(0, 1);
            }
            while (s.size() > 1 && s.endsWith('0')) {
                s.chop(1);
            }
            return s;
        };
        // to_chars writes no terminating null, so the length has to come from the returned end
        // pointer.
        const QString expected = QString::fromLatin1(shortest, end - shortest);
        ASSERT_EQ(significant(text), significant(expected)) << text.toStdString();
    }
}

TEST(grid_values, exact_text_keeps_microseconds_and_kept_texts) {
    grid_storage s({value_kind::datetime, value_kind::time, value_kind::decimal, value_kind::date});
    // The two new rows are consecutive: `at` is row 1 of item_text and `at + 1` is row 2.
    const std::uint32_t at = s.add_rows(2);
    std::int64_t micros = 0;
    ASSERT_TRUE(parse_datetime_text(QStringView(u"1899-12-31 23:59:59.000001"), micros));
    s.put_micros(0, at, micros);
    ASSERT_TRUE(parse_time_text(QStringView(u"12:00:00.5"), micros));
    s.put_micros(1, at, micros);
    // The trailing zero is part of the value: "-12.340" must come back with three decimals, not as
    // "-12.34".
    s.put_decimal(2, at, "-12.340", 7);
    std::int64_t day = 0;
    ASSERT_TRUE(parse_date_text(QStringView(u"0001-01-01"), day));
    s.put_days(3, at, day);
    EXPECT_EQ(s.item_text(1, 1), "1899/12/31 23:59:59.000001");
    EXPECT_EQ(s.item_text(1, 2), "12:00:00.5");
    EXPECT_EQ(s.item_text(1, 3), "-12.340");
    EXPECT_EQ(s.item_text(1, 4), "0001/01/01");

    // What the typed slots cannot hold stays the database's text.
    EXPECT_FALSE(parse_time_text(QStringView(u"24:00:00"), micros));
    EXPECT_FALSE(parse_date_text(QStringView(u"10000-01-01"), day));
    s.put_kept_text(0, at + 1, "infinity", 8);
    s.put_kept_text(1, at + 1, "24:00:00", 8);
    s.put_kept_text(2, at + 1, "NaN", 3);
    s.put_kept_text(3, at + 1, "10000-01-01", 11);
    for (int c = 1; c <= 4; ++c) {
        // Such a cell has no typed number yet is not null, so code that reads the number has to
        // test kept_as_text as well as is_null.
        EXPECT_TRUE(s.value(2, c).kept_as_text);
        EXPECT_FALSE(s.is_null(2, c));
    }
    EXPECT_EQ(s.item_text(2, 1), "infinity");
    EXPECT_EQ(s.item_text(2, 2), "24:00:00");
    EXPECT_EQ(s.item_text(2, 3), "NaN");
    EXPECT_EQ(s.item_text(2, 4), "10000-01-01");
}

// The grid counts its own calendar days: every day of the years it holds must be the day QDate
// gives, both ways, and an impossible date is refused.
TEST(grid_values, dates_are_the_gregorian_days_from_year_1_to_9999) {
    grid_storage s({value_kind::date});
    const std::uint32_t at = s.add_rows(1);
    const std::int64_t first = QDate(1, 1, 1).toJulianDay();
    const std::int64_t last = QDate(9999, 12, 31).toJulianDay();
    // The loop covers over 3.6 million days, so it gives up after five failures; a broken calendar
    // would otherwise flood the log.
    long wrong = 0;
    for (std::int64_t julian = first; julian <= last && wrong < 5; ++julian) {
        int y = 0, m = 0, d = 0;
        QDate::fromJulianDay(julian).getDate(&y, &m, &d);
        char text[16];
        const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
        std::int64_t read = 0;
        if (!parse_date_text(text, std::size_t(n), read) || read != julian) {
            ADD_FAILURE() << text << " read as " << read << ", not " << julian;
            ++wrong;
        }
        number_text written;
        // The same cell is overwritten for each day, so one row is enough for the whole range. The
        // day written is the one from QDate, so a parser error cannot hide a writer error.
        s.put_days(0, at, julian);
        std::snprintf(text, sizeof text, "%04d/%02d/%02d", y, m, d);
        if (!write_exact_text(s.value(1, 1), written) ||
            written.view() != QLatin1StringView(text)) {
            ADD_FAILURE() << julian << " written as "
                          << std::string(written.chars, std::size_t(written.length));
            ++wrong;
        }
    }
    std::int64_t day = 0;
    // 2023 is no leap year, and 1900 is none either because it divides by 100 but not by 400,
    // whereas 2000 below is one. Year 0, month 0, month 13 and day 0 lie outside the ranges.
    for (const char* refused : {"2024-02-30", "2023-02-29", "1900-02-29", "2024-13-01",
                                "2024-00-10", "2024-04-31", "0000-01-01", "2024-01-00"}) {
        EXPECT_FALSE(parse_date_text(refused, std::strlen(refused), day)) << refused;
    }
    EXPECT_TRUE(parse_date_text("2000-02-29", 10, day));
    EXPECT_EQ(day, QDate(2000, 2, 29).toJulianDay());
}

// Dates, date-times and times in every form they are typed or imported in, whole or digit by
// digit, and the near misses of the whole forms.
TEST(grid_values, date_and_time_texts_in_every_form) {
    struct time_case {
        const char16_t* text;
        bool valid;
        const char* exact;  // the date-time read, as the grid writes it
    } datetimes[] = {
        {u"2024/02/29 13:45:30", true, "2024/02/29 13:45:30"},
        {u"2024-02-29T13:45:30.25", true, "2024/02/29 13:45:30.25"},
        {u" 2024/2/9 7:05 ", true, "2024/02/09 07:05:00"},
        {u"20240209 07:05:09", true, "2024/02/09 07:05:09"},
        {u"2024/02/29", true, "2024/02/29 00:00:00"},
        {u"2024/02-29 13:45:30", false, ""},
        {u"2024/02/30 13:45:30", false, ""},
        {u"0000/01/01 00:00:00", false, ""},
        {u"2024/02/29 24:00:00", false, ""},
        {u"2024/02/29 13:60:00", false, ""},
        {u"2024/02/29 13:45:3x", false, ""},
        {u"2024/02/291 13:45:30", false, ""},
        {u"2024/02/29 13:45:30.", false, ""},
        {u"2024/02/29 13:45:301", false, ""},
    };
    // Reading and writing are checked together: the microseconds go through a storage cell, so
    // every accepted form must come out in the one normal form, with slashes, two-digit parts and
    // seconds.
    for (const time_case& c : datetimes) {
        std::int64_t micros = 0;
        const QStringView text(c.text);
        ASSERT_EQ(parse_datetime_text(text, micros), c.valid) << text.toString().toStdString();
        if (c.valid) {
            grid_storage s({value_kind::datetime});
            s.put_micros(0, s.add_rows(1), micros);
            EXPECT_EQ(s.item_text(1, 1), QString(c.exact));
        }
    }
    std::int64_t micros = 0;
    // The hour and the seconds may have one digit and the seconds may be left out. The nine-digit
    // fraction is only checked for being accepted, not for the microseconds it yields.
    for (const char16_t* valid :
         {u"13:45:30", u"7:05", u"07:05:09.123456789", u"23:59:59", u"13:45:6"}) {
        EXPECT_TRUE(parse_time_text(QStringView(valid), micros))
            << QStringView(valid).toString().toStdString();
    }
    for (const char16_t* refused : {u"24:00:00", u"13:4:30x", u"13-45-30", u"13:45:"}) {
        EXPECT_FALSE(parse_time_text(QStringView(refused), micros))
            << QStringView(refused).toString().toStdString();
    }
    ASSERT_TRUE(parse_time_text(QStringView(u"13:45:30.5"), micros));
    // That is 49,530 seconds and a half, or 49,530,500,000 microseconds. The LL keeps the product
    // in 64 bits, as it would overflow an int.
    EXPECT_EQ(micros, ((13 * 60LL + 45) * 60 + 30) * 1000000 + 500000);
}

TEST(grid_values, display_text_cuts_only_what_cannot_be_painted) {
    grid_storage s({value_kind::text});
    const std::uint32_t at = s.add_rows(1);
    put(s, 0, at, QString(display_limit + 10, QChar(u'あ')));
    // The stored text stays whole; only display_text shortens it, so anything that needs the value
    // must not read the display text.
    EXPECT_EQ(s.item_text(1, 1).size(), display_limit + 10);
    const QString shown = display_text(s.value(1, 1));
    // The one extra character is the ellipsis, U+2026, appended after display_limit characters.
    EXPECT_EQ(shown.size(), display_limit + 1);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
}

TEST(grid_values, the_cursor_walks_rows_states_originals_and_deleted_rows) {
    grid_storage s({value_kind::integer, value_kind::text});
    const std::uint32_t at = s.add_rows(3);
    for (std::uint32_t i = 0; i < 3; ++i) {
        s.put_integer(0, at + i, i + 1);
        put(s, 1, at + i, QString("r%1").arg(i + 1));
    }
    ASSERT_TRUE(s.set_item(2, 2, QString("changed")));
    ASSERT_TRUE(s.delete_row(3));
    // Rows are addressed by their current position, so from here the earlier rows 1 and 2 are rows
    // 2 and 3. The edit and the deletion above come first because they use the old numbers.
    s.insert_row(1);
    ASSERT_TRUE(s.set_item(1, 1, 9));

    QStringList seen;
    // The cursor starts before the first row, so next() has to succeed before any position, state
    // or value is read.
    for (row_cursor rows(s); rows.next();) {
        seen << QString("%1:%2:%3>%4:%5")
                    .arg(rows.position())
                    .arg(int(rows.state()))
                    .arg(exact_text(rows.original(2)), exact_text(rows.value(2)))
                    .arg(rows.modified(2));
    }
    const auto st = [](row_state s) { return QString::number(int(s)); };
    // The inserted row has no original, hence the empty text before ">". Its column 2 counts as
    // unmodified although the row is new_modified, because only column 1 was set. The deleted "r3"
    // does not appear in this walk.
    EXPECT_EQ(seen, QStringList({"1:" + st(row_state::new_modified) + ":>:0",
                                 "2:" + st(row_state::not_modified) + ":r1>r1:0",
                                 "3:" + st(row_state::data_modified) + ":r2>changed:1"}));
    row_cursor deleted(s, row_cursor::which::deleted_rows);
    ASSERT_EQ(deleted.count(), 1);
    ASSERT_TRUE(deleted.next());
    // A deleted row keeps the state it had: "r3" was never edited, so it is not_modified and its
    // original can still be read.
    EXPECT_EQ(deleted.state(), row_state::not_modified);
    EXPECT_EQ(exact_text(deleted.original(2)), "r3");
    EXPECT_FALSE(deleted.next());
}

TEST(grid_values, bulk_append_converts_by_type_and_reports_the_bad_cells) {
    grid_storage s({value_kind::integer, value_kind::datetime, value_kind::text});
    const append_result ok = append_texts(
        s, {{"1", "2024-01-02 03:04:05", "a"}, {"", "", ""}, {"3"}, {"4", "", "x", "extra"}});
    // The row of three empty fields is a row too and becomes three nulls. The short row is filled
    // up with nulls, and the fourth field of the last row is ignored without an error.
    EXPECT_EQ(ok.appended, 4);
    EXPECT_TRUE(ok.errors.empty());
    EXPECT_EQ(s.item_text(1, 2), "2024/01/02 03:04:05");
    EXPECT_TRUE(s.is_null(2, 1));
    EXPECT_TRUE(s.is_null(2, 3)) << "an empty field is null, a text's too";
    EXPECT_TRUE(s.is_null(3, 3)) << "a missing field is null";
    EXPECT_EQ(s.state(2), row_state::new_modified);

    const append_result bad = append_texts(s, {{"5", "", ""}, {"x6", "not a date", "ok"}, {"7"}});
    EXPECT_EQ(bad.appended, 0);
    ASSERT_EQ(bad.errors.size(), 2u);
    // Errors give the row number the line would have had in the grid: four rows exist and this is
    // the second of the call, so 4 + 2 = 6. Both bad cells of that row are reported, not just the
    // first.
    EXPECT_EQ(bad.errors[0].row, 6);
    EXPECT_EQ(bad.errors[0].column, 1);
    EXPECT_EQ(bad.errors[0].text, "x6");
    EXPECT_EQ(bad.errors[1].column, 2);
    EXPECT_EQ(s.row_count(), 4) << "all or nothing: no row of a call with a refused row is added";
}

// The bulk path reads what a typed edit reads, with every digit: microseconds, long decimals,
// the compact date form; with the columns it also checks an integer column's range.
TEST(grid_values, bulk_append_keeps_every_digit_and_checks_the_columns) {
    const QVector<value_kind> kinds{value_kind::integer, value_kind::decimal, value_kind::datetime,
                                    value_kind::date, value_kind::time};
    grid_storage s(kinds);
    QVector<grid_column> columns(kinds.size());
    for (int c = 0; c < kinds.size(); ++c) {
        columns[c].kind = kinds[c];
    }
    // The 64-bit slot could hold 32768, so the narrower range can only be enforced when the
    // columns are passed along.
    columns[0].size = 5;  // a SMALLINT
    std::vector<cell_error> errors;
    const QStringView fields[] = {u"32767", u" -12345678901234567890.0123456789 ",
                                  u"2024/1/2 07:05:09.123456", u"20240229", u"23:59:59.999999"};
    // The 5 is the number of fields and the 1 is the row number to report in errors.
    ASSERT_TRUE(append_text_row(s, fields, 5, 1, errors, &columns));
    EXPECT_TRUE(errors.empty());
    const QStringList expected{"32767", "-12345678901234567890.0123456789",
                               "2024/01/02 07:05:09.123456", "2024/02/29", "23:59:59.999999"};
    for (int c = 1; c <= 5; ++c) {
        EXPECT_EQ(exact_text(s.value(1, c)), expected[c - 1]) << c;
    }
    const QStringView refused[] = {u"32768", u"1.2.3", u"2024-02-30", u"", u"24:00:00"};
    EXPECT_FALSE(append_text_row(s, refused, 5, 2, errors, &columns));
    // Five fields give four errors, since the empty date is a null and not a mistake. That is why
    // the last error, at index 3, belongs to column 5.
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0].column, 1);
    EXPECT_EQ(errors[0].text, "32768");
    EXPECT_EQ(errors[3].column, 5);
    EXPECT_EQ(errors[3].row, 2);

    // Numbers are read without a locale, to the ends of their ranges.
    grid_storage numbers({value_kind::integer, value_kind::real});
    // The integers straddle both ends of the 64-bit range by one. "-0" becomes 0 as an integer but
    // keeps its sign as a real, the ideographic space U+3000 is trimmed like a plain one, and
    // 1e400 is refused rather than turned into infinity. "1.0" is no integer and "1,5" no real.
    const struct {
        QStringView integer, real;
        bool fits;
        const char* exact;  // of both cells, when they fit
    } cases[] = {
        {u"-9223372036854775808", u"+1.5e3", true, "-9223372036854775808|1500"},
        {u" +7 ", u"-0.1", true, "7|-0.1"},
        {u"9223372036854775807", u"inf", true, "9223372036854775807|Infinity"},
        {u"9223372036854775808", u"1", false, nullptr},
        {u"-999999999999999999", u"1", true, "-999999999999999999|1"},
        {u"1000000000000000000", u"-0", true, "1000000000000000000|-0"},
        {u"-9223372036854775809", u"1", false, nullptr},
        {u"99999999999999999999", u"1", false, nullptr},
        {u"-0", u"1", true, "0|1"},
        {u"-", u"1", false, nullptr},
        {u"12a", u"1", false, nullptr},
        {u"\u30001\u3000", u"2", true, "1|2"},
        {u"1", u"1e400", false, nullptr},
        {u"1.0", u"1", false, nullptr},
        {u"1", u"1,5", false, nullptr},
    };
    for (const auto& c : cases) {
        // A fresh list for each case keeps the errors of one refused pair from carrying over to
        // the next.
        std::vector<cell_error> wrong;
        const QStringView pair[] = {c.integer, c.real};
        EXPECT_EQ(append_text_row(numbers, pair, 2, 1, wrong), c.fits)
            << c.integer.toString().toStdString();
        if (c.fits) {
            // The row just added is the last one, so the count taken after the append is its
            // number.
            const long r = numbers.row_count();
            EXPECT_EQ(exact_text(numbers.value(r, 1)) + "|" + exact_text(numbers.value(r, 2)),
                      QString(c.exact));
        }
    }

    // The typed edit reads the same forms through the same parser.
    QVariant date;
    ASSERT_TRUE(grid_storage::convert(value_kind::date, QString("20240229"), date));
    EXPECT_EQ(date.toDate(), QDate(2024, 2, 29));
    QVariant time;
    // A typed edit refuses 24:00:00 even though a cell can hold it as kept text, as put_kept_text
    // does above.
    EXPECT_FALSE(grid_storage::convert(value_kind::time, QString("24:00:00"), time));
}

}  // namespace
