#pragma once
// The one place where a stored value becomes text, for every use:
//  - display_text: what a cell shows (a very long text is cut for painting, with a mark);
//  - exact_text: every digit and every character the database returned — a decimal with all
//    its digits, the shortest text that reads back to the same double (or float for a REAL),
//    a date-time with its microseconds, a time with its fraction, a value the grid could not
//    keep in its typed form exactly as the database wrote it ("NaN", "24:00:00", "infinity");
//  - (the value as a literal of a product's SQL: grid_literals.h, one function per product);
//  - (the value as one field of a CSV or tab-text line: grid_save.h, text_field).

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "grid/core/grid_description.h"

class grid_storage;
enum class row_state : std::uint8_t;

// One stored value as read out of the storage. `text` points into the storage: it stays valid
// until the storage changes.
struct grid_value {
    value_kind kind = value_kind::text;
    bool null = true;
    // The database's own text, kept because it does not fit the column's typed form (a NaN
    // decimal, a time of 24:00:00, a date of year 10000, an infinite timestamp); `text` holds it.
    bool kept_as_text = false;
    bool single = false;      // a REAL: its digits are those of a float
    std::int64_t number = 0;  // integer; decimal mantissa; date: Julian day; date-time:
                              // microseconds since 1970-01-01 00:00; time: since midnight
    int scale = 0;            // decimal: digits after the point
    double real = 0;          // real
    QStringView text;  // text; kept text; a decimal too long for the mantissa (its exact digits);
                       // binary: its hex form (binary_text)

    // The value as Qt holds it: integers as qlonglong, reals as double, decimals and kept texts
    // as their text, dates as QDate, date-times as QDateTime (UTC, milliseconds: the exact
    // microseconds are in exact_text), times as QTime.
    QVariant variant() const;
};

// What a cell shows. Null is "". Texts longer than display_limit characters are cut there and
// end in "…": a one-line cell shows no more, and painting a text of many megabytes fails
// (the whole value stays in the storage, in exact_text and in the cell editor).
constexpr qsizetype display_limit = 1000;
QString display_text(const grid_value& value);

// Every digit and character of the value (see above). Null is "". Dates "yyyy/MM/dd",
// date-times "yyyy/MM/dd HH:mm:ss" with ".ffffff" when there is a fraction (trailing zeros
// dropped), times "HH:mm:ss" likewise: the forms the grid's own input reads back unchanged.
QString exact_text(const grid_value& value);

// A real as the shortest text that reads back to the same double (single: the same float):
// "0.30000000000000004", "-1.5e+10" style exponents only outside 1e-7 .. 1e21, "-0", and
// "NaN", "Infinity", "-Infinity".
QString real_text(double value, bool single);
// The double that a real's text reads as: the value itself, or for a REAL (single) the double
// nearest its shortest float digits (32.38f widens to 32.380001068115234; this gives 32.38).
double shown_real(double value, bool single);

// The exact text of a number, a date or a time (and a real's text) written into a buffer of the
// caller's without making a QString, for a search that compares it where it is written.
// exact_text and real_text are made from it: these texts have one writer. All ASCII.
struct number_text {
    static constexpr int max_scale = 254;           // the longest decimal scale the storage keeps
    static constexpr int capacity = max_scale + 6;  // "-0." and the digits of that scale
    char chars[capacity];
    int length = 0;
    QLatin1StringView view() const { return QLatin1StringView(chars, length); }
};

// Writes exact_text(value) into `out`. False, writing nothing, where the text is not made but
// held in value.text: a null, a text, a value kept as the database's text, a decimal too long
// for the mantissa.
bool write_exact_text(const grid_value& value, number_text& out);

// The most digits in a row exact_text(value) of a number, date or time can hold, found without
// writing it (a bound, for a search for a longer run of digits, which is in no such text):
// decimals their digits before and after the point, dates of years 1..9999 the year's four,
// times and date-times six, reals that are exactly short decimals their digits as laid out.
// INT_MAX where it is not known so cheaply.
int digit_run_bound(const grid_value& value);

// The one text form of a binary value: "0x" and two upper-case hex digits a byte ("0x" alone
// for no bytes), so that no export, copy or edit takes it for a number or for the bytes of its
// own text. The storage keeps a binary value in this form.
QString binary_text(const unsigned char* bytes, std::size_t length);
// The hex digits of a binary value kept in that form (its bytes, two digits each).
QStringView binary_digits(const grid_value& value);

// ---- reading texts back ----------------------------------------------------------------------
// The forms exact_text writes, those drivers write and those typed by hand: "2024/01/02",
// "2024-01-02", "2024/1/2" or "20240102", a date-time with ' ' or 'T' between date and time, a
// time "H:mm" or "H:mm:ss" with up to 9 fraction digits (microseconds kept, the rest dropped).
// False for anything else, a time of 24:00:00 and years outside 1..9999 included (those are
// kept as the database's text).
bool parse_date_text(QStringView text, std::int64_t& julian_day);
bool parse_datetime_text(QStringView text, std::int64_t& micros);  // since 1970-01-01
bool parse_time_text(QStringView text, std::int64_t& micros);      // since midnight
bool parse_date_text(const char* text, std::size_t length, std::int64_t& julian_day);
bool parse_datetime_text(const char* text, std::size_t length, std::int64_t& micros);
bool parse_time_text(const char* text, std::size_t length, std::int64_t& micros);
// Numbers as typed, read without a locale: decimal digits with an optional sign within int64;
// a real in C notation ("1.5", "+2e10", "inf", "nan"). No spaces around them.
bool parse_integer_text(QStringView text, std::int64_t& value);
bool parse_real_text(QStringView text, double& value);
// A binary value typed or imported: "0x" (or "\x", as PostgreSQL writes it) and pairs of hex
// digits in either case, spaces around allowed, into the one form of binary_text. False for
// any other text: a bare run of digits could as well be the bytes of that text.
bool parse_binary_text(QStringView text, QString& canonical);
// A number of digits with an optional sign and one optional point ("-12.340", ".5", "7."), no
// exponent: its digits as one integer, how many of them count (leading zeros do not) and how
// many follow the point. False for any other text and for more than `max_digits` that count.
struct plain_decimal {
    std::uint64_t mantissa = 0;
    int digits = 0;
    int scale = 0;
    bool negative = false;
};
bool read_plain_decimal(const char* text, std::size_t length, int max_digits, plain_decimal& out);
bool read_plain_decimal(const char16_t* text, std::size_t length, int max_digits,
                        plain_decimal& out);

constexpr std::int64_t unix_epoch_julian_day = 2440588;
constexpr std::int64_t micros_per_day = 86400000000LL;
