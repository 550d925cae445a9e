// Texts back into values: the date, date-time and time forms, integers, reals and plain
// decimals of grid_values.h, read without a locale.
#include <QString>
#include <charconv>
#include <iterator>

#include "grid/core/grid_calendar.h"
#include "grid/core/grid_values.h"

namespace {

using grid_calendar::days_in_month;
using grid_calendar::julian_day_of;

// A reading position in [at, end), for UTF-16 and for byte texts alike. The readers move `at` past
// what they accept; after a failed number(), date() or time() it may stand in the middle of the
// text, so the callers give up then.
template <typename Char>
struct scanner {
    const Char* at;
    const Char* end;

    bool done() const { return at == end; }
    bool skip(char ch) {
        if (at != end && *at == Char(ch)) {
            ++at;
            return true;
        }
        return false;
    }
    void skip_spaces() {
        while (at != end && *at == Char(' ')) {
            ++at;
        }
    }
    // 1..max_digits decimal digits.
    bool number(int max_digits, int& out) {
        out = 0;
        int n = 0;
        while (at != end && n < max_digits && *at >= Char('0') && *at <= Char('9')) {
            out = out * 10 + int(*at - Char('0'));
            ++at;
            ++n;
        }
        return n > 0;
    }
    bool digit() const { return at != end && *at >= Char('0') && *at <= Char('9'); }
    // Two digits at p, or -1.
    static int two_digits(const Char* p) {
        // A character below '0' wraps to a huge unsigned number, so one comparison refuses both
        // sides of the digits.
        const unsigned high = unsigned(p[0]) - unsigned('0');
        const unsigned low = unsigned(p[1]) - unsigned('0');
        return high <= 9 && low <= 9 ? int(high * 10 + low) : -1;
    }
    // "yyyy/MM/dd" or "yyyy-MM-dd" whole, the form the grid writes, read in one step: what the
    // digit by digit reading below makes of it, and faster.
    bool full_date(int& y, int& m, int& d) {
        // The length is tested first, which keeps the fixed positions inside the text. `at` moves
        // only on success, so date() can read the same characters again.
        if (end - at < 10 || (at[4] != Char('/') && at[4] != Char('-')) || at[7] != at[4]) {
            return false;
        }
        const int century = two_digits(at), year = two_digits(at + 2);
        m = two_digits(at + 5);
        d = two_digits(at + 8);
        if (century < 0 || year < 0 || m < 0 || d < 0) {
            return false;
        }
        y = century * 100 + year;
        at += 10;
        return true;
    }
    // "HH:mm:ss" whole, likewise.
    bool full_time(int& h, int& m, int& s) {
        if (end - at < 8 || at[2] != Char(':') || at[5] != Char(':')) {
            return false;
        }
        h = two_digits(at);
        m = two_digits(at + 3);
        s = two_digits(at + 6);
        if (h < 0 || m < 0 || s < 0) {
            return false;
        }
        at += 8;
        return true;
    }
    bool date(std::int64_t& julian_day) {
        int y = 0, m = 0, d = 0;
        if (!full_date(y, m, d)) {
            const Char* start = at;
            if (!number(4, y)) {
                return false;
            }
            // Four digits followed by another digit can only be the compact form: "20240115" gives
            // 2024, 01, 15. number() also takes a single digit, so the count of four refuses
            // "2024011".
            if (at - start == 4 && digit()) {  // "yyyyMMdd"
                start = at;
                if (!number(2, m) || !number(2, d) || at - start != 4) {
                    return false;
                }
            } else {
                // The first separator decides the second: "2024-1-5" and "2024/1/5" pass,
                // "2024-1/5" does not. The year is taken as written, so "24-1-5" is the year 24.
                const bool dash = at != end && *at == Char('-');
                if (!(dash ? skip('-') : skip('/')) || !number(2, m) || !skip(dash ? '-' : '/') ||
                    !number(2, d)) {
                    return false;
                }
            }
        }
        // The month is checked before days_in_month() is asked, which therefore gets only 1 to 12.
        if (y < 1 || m < 1 || m > 12 || d < 1 || d > days_in_month(y, m)) {
            return false;
        }
        julian_day = julian_day_of(y, m, d);
        return true;
    }
    bool time(std::int64_t& micros) {
        int h = 0, m = 0, s = 0;
        // One-digit parts and missing seconds are read here: "9:05" is five past nine. A second
        // colon must have digits after it, so "9:05:" fails.
        if (!full_time(h, m, s) &&
            (!number(2, h) || !skip(':') || !number(2, m) || (skip(':') && !number(2, s)))) {
            return false;
        }
        if (h > 23 || m > 59 || s > 59) {
            return false;
        }
        std::int64_t fraction = 0;
        if (skip('.')) {
            int digits = 0;
            while (at != end && *at >= Char('0') && *at <= Char('9')) {
                // Digits seven to nine are read but cut off, not rounded; a tenth digit or a point
                // without digits fails.
                if (digits < 6) {
                    fraction = fraction * 10 + int(*at - Char('0'));
                }
                ++digits;
                ++at;
            }
            if (digits == 0 || digits > 9) {
                return false;
            }
            // Fills the fraction up to six places: ".5" is read as 5 and multiplied by ten five
            // times, giving 500000.
            for (int i = digits; i < 6; ++i) {
                fraction *= 10;
            }
        }
        // 60LL makes the sum 64 bits wide, as a day's microseconds do not fit in 32. "01:02:03.5"
        // gives 3723 seconds and so 3723500000.
        micros = ((h * 60LL + m) * 60 + s) * 1000000 + fraction;
        return true;
    }
};

template <typename Char>
bool parse_date_of(const Char* text, std::size_t length, std::int64_t& julian_day) {
    scanner<Char> in{text, text + length};
    in.skip_spaces();
    if (!in.date(julian_day)) {
        return false;
    }
    in.skip_spaces();
    return in.done();
}

template <typename Char>
bool parse_datetime_of(const Char* text, std::size_t length, std::int64_t& micros) {
    scanner<Char> in{text, text + length};
    in.skip_spaces();
    std::int64_t day = 0, time = 0;
    if (!in.date(day)) {
        return false;
    }
    if (!in.done() && (in.skip('T') || in.skip(' '))) {
        in.skip_spaces();
        if (!in.done() && !in.time(time)) {
            return false;
        }
    }
    in.skip_spaces();
    if (!in.done()) {
        return false;
    }
    // The time counts forward from the start of its day, also before the epoch, where the day
    // count is negative.
    micros = (day - unix_epoch_julian_day) * micros_per_day + time;
    return true;
}

template <typename Char>
bool parse_time_of(const Char* text, std::size_t length, std::int64_t& micros) {
    scanner<Char> in{text, text + length};
    in.skip_spaces();
    if (!in.time(micros)) {
        return false;
    }
    in.skip_spaces();
    return in.done();
}

}  // namespace

bool parse_date_text(QStringView text, std::int64_t& julian_day) {
    return parse_date_of(text.utf16(), std::size_t(text.size()), julian_day);
}
bool parse_datetime_text(QStringView text, std::int64_t& micros) {
    return parse_datetime_of(text.utf16(), std::size_t(text.size()), micros);
}
bool parse_time_text(QStringView text, std::int64_t& micros) {
    return parse_time_of(text.utf16(), std::size_t(text.size()), micros);
}
bool parse_date_text(const char* text, std::size_t length, std::int64_t& julian_day) {
    return parse_date_of(text, length, julian_day);
}
bool parse_datetime_text(const char* text, std::size_t length, std::int64_t& micros) {
    return parse_datetime_of(text, length, micros);
}
bool parse_time_text(const char* text, std::size_t length, std::int64_t& micros) {
    return parse_time_of(text, length, micros);
}

// Takes an optional sign and at least one digit, with no spaces. `out` is left alone on failure.
bool parse_integer_text(QStringView text, std::int64_t& out) {
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == u'-';
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    std::uint64_t magnitude = 0;
    if (text.size() - i <= 18) {  // no 18 digits reach the limits: no check on the way
        for (; i < text.size(); ++i) {
            const unsigned digit = unsigned(text[i].unicode()) - unsigned(u'0');
            if (digit > 9) {
                return false;
            }
            magnitude = magnitude * 10 + digit;
        }
        out = negative ? -std::int64_t(magnitude) : std::int64_t(magnitude);
        return true;
    }
    // The negative side reaches one further than the positive: 2^63 against 2^63 - 1.
    const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
    for (; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (ch < u'0' || ch > u'9') {
            return false;
        }
        const unsigned digit = unsigned(ch - u'0');
        // Tests magnitude * 10 + digit > limit without overflowing. After 922337203685477580, a
        // positive number may end in 7 (the bound is ...580) but not in 8 (the bound is ...579).
        if (magnitude > (limit - digit) / 10) {
            return false;
        }
        magnitude = magnitude * 10 + digit;
    }
    // Negated while unsigned, because 2^63 has no positive std::int64_t to negate; it converts to
    // the smallest value.
    out = negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude);
    return true;
}

// Brings "0x" and "\x" texts to one form, "0x" with capital digits: "\xdeadBEEF" becomes
// "0xDEADBEEF". The prefix is two characters, so an even length means whole bytes, and a bare
// prefix passes as no bytes. `canonical` may be partly written when a bad digit makes the result
// false.
bool parse_binary_text(QStringView text, QString& canonical) {
    text = text.trimmed();
    if (text.size() < 2 || text.size() % 2 != 0 || (text[0] != u'0' && text[0] != u'\\') ||
        (text[1] != u'x' && text[1] != u'X')) {
        return false;
    }
    canonical.resize(text.size());
    char16_t* out = reinterpret_cast<char16_t*>(canonical.data());
    out[0] = u'0';
    out[1] = u'x';
    for (qsizetype i = 2; i < text.size(); ++i) {
        char16_t ch = text[i].unicode();
        if (ch >= u'a' && ch <= u'f') {
            ch = char16_t(ch - u'a' + u'A');
        } else if (!((ch >= u'0' && ch <= u'9') || (ch >= u'A' && ch <= u'F'))) {
            return false;
        }
        out[i] = ch;
    }
    return true;
}

namespace {

template <typename Char>
bool read_plain_decimal_of(const Char* text, std::size_t length, int max_digits,
                           plain_decimal& out) {
    const Char* at = text;
    const Char* const end = text + length;
    const bool negative = at != end && *at == Char('-');
    if (at != end && (*at == Char('-') || *at == Char('+'))) {
        ++at;
    }
    int scale = 0;
    bool point = false, zeros = false;
    // Leading zeros, also those after the point, do not count.
    for (; at != end; ++at) {
        if (*at == Char('0')) {
            zeros = true;
            scale += point ? 1 : 0;
        } else if (*at == Char('.') && !point) {
            point = true;
        } else {
            break;
        }
    }
    std::uint64_t mantissa = 0;  // wraps past max_digits, and is then refused
    const auto read_digits = [&at, end, &mantissa] {
        const Char* start = at;
        for (unsigned digit; at != end && (digit = unsigned(*at) - unsigned('0')) <= 9; ++at) {
            mantissa = mantissa * 10 + digit;
        }
        return int(at - start);
    };
    int digits = 0;
    // If the point was already met among the leading zeros, all remaining digits belong to the
    // fraction.
    if (!point) {
        digits = read_digits();
        if (at != end && *at == Char('.')) {
            point = true;
            ++at;
        }
    }
    const int fraction_digits = read_digits();
    digits += fraction_digits;
    scale += fraction_digits;
    // `zeros` lets "0" and "0.00" through with no digits that count, while "", "-" and "." fail.
    // "5." passes with scale 0.
    if (at != end || (digits == 0 && !zeros) || digits > max_digits) {
        return false;
    }
    out.mantissa = mantissa;
    out.digits = digits;
    out.scale = scale;
    out.negative = negative;
    return true;
}

// A plain decimal of at most 15 digits that count ("-12.5", "3", ".25"), read with one division
// of two doubles that hold their integers exactly: the division rounds once, so the result is
// the double nearest the text, as from_chars gives it. False for any other form.
bool short_real(QStringView text, double& out) {
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    plain_decimal d;
    // The caller has already dropped one plus, so another is refused here. The scale test keeps
    // the index inside the table, which ends at 1e22, the last power of ten a double holds
    // exactly.
    if (text.startsWith(u'+') ||
        !read_plain_decimal(text.utf16(), std::size_t(text.size()), 15, d) ||
        d.scale >= int(std::size(powers))) {
        return false;
    }
    const double magnitude = double(d.mantissa) / powers[d.scale];
    // The sign is applied to the double, so "-0" keeps its negative zero.
    out = d.negative ? -magnitude : magnitude;
    return true;
}

}  // namespace

bool read_plain_decimal(const char* text, std::size_t length, int max_digits, plain_decimal& out) {
    return read_plain_decimal_of(text, length, max_digits, out);
}
bool read_plain_decimal(const char16_t* text, std::size_t length, int max_digits,
                        plain_decimal& out) {
    return read_plain_decimal_of(text, length, max_digits, out);
}

bool parse_real_text(QStringView text, double& out) {
    // from_chars does not accept a leading plus.
    if (text.startsWith(u'+')) {
        text = text.sliced(1);
    }
    // What short_real() refuses goes on to from_chars: exponents, more than 15 digits, "inf" and
    // "nan", and malformed text.
    if (short_real(text, out)) {
        return true;
    }
    // from_chars reads bytes: the characters as Latin-1 ('?' beyond it, which no number holds).
    char small[64] = {};
    // Declared outside the branch because `ascii` points into it until the end. Texts of up to 64
    // characters need no allocation; from_chars gets an end pointer, so a full buffer needs no
    // terminator.
    QByteArray large;
    const char* ascii = small;
    if (text.size() > qsizetype(sizeof small)) {
        large = text.toLatin1();
        ascii = large.constData();
    } else {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t ch = text[i].unicode();
            small[i] = ch < 0x100 ? char(ch) : '?';
        }
    }
    const char* end = ascii + text.size();
    const auto [stop, error] = std::from_chars(ascii, end, out);
    // The whole text must be used, so "1.5x" and trailing spaces fail. A number outside the range
    // of a double, such as "1e999", fails through `error`.
    return !text.isEmpty() && error == std::errc() && stop == end;
}
