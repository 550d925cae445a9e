#include "grid/core/grid_values.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "grid/core/grid_calendar.h"

namespace {

// ---- numbers and dates into text ----------------------------------------------------------
// Written into a char buffer the caller sized (see number_text): no QString is made per value.

// n in decimal as printf's "%0*d" writes it: at least `width` characters, zeros after the sign.
char* put_number(char* at, std::int64_t n, int width = 1) {
    // The fields of dates and times: their digits one by one, from the right.
    static constexpr std::int64_t fixed_limit[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    if (width > 1 && width <= 6 && n >= 0 && n < fixed_limit[width]) {
        for (int i = width - 1; i >= 0; --i, n /= 10) {
            at[i] = char('0' + n % 10);
        }
        return at + width;
    }
    if (n < 0) {
        *at++ = '-';
        --width;
    }
    // The magnitude as unsigned, so the smallest int64 survives.
    const std::uint64_t magnitude = n < 0 ? 0 - std::uint64_t(n) : std::uint64_t(n);
    std::uint64_t limit = 10;
    for (int digits = 1; digits < width; ++digits, limit *= 10) {
        if (magnitude < limit) {
            *at++ = '0';  // one for each digit the magnitude lacks
        }
    }
    return std::to_chars(at, at + 24, magnitude).ptr;
}

char* put_decimal(char* at, std::int64_t mantissa, int scale) {
    char* const start = at;
    at = put_number(at, mantissa);
    if (scale <= 0) {
        return at;
    }
    char* const digits = start + (mantissa < 0 ? 1 : 0);
    const int count = int(at - digits);
    if (count > scale) {  // the point goes among the digits
        std::memmove(at - scale + 1, at - scale, std::size_t(scale));
        at[-scale] = '.';
        return at + 1;
    }
    // "0." and zeros before the digits.
    const int shift = scale - count + 2;
    std::memmove(digits + shift, digits, std::size_t(count));
    digits[0] = '0';
    digits[1] = '.';
    std::fill(digits + 2, digits + shift, '0');
    return at + shift;
}

// The shortest digits of a real that is exactly a short decimal (an integer below 2^53, or one
// with a few binary places such as 1249998.75): its own digits, without the general search of
// std::to_chars. Any other text with no more digits lies a unit of its last digit away or more,
// beyond half the spacing of the reals there, so reads back to another number. `value` > 0;
// false for the values this does not decide (denormals, large or long ones).
bool exact_short_digits(double value, bool single, char* digits, int& n, int& exponent) {
    const int precision = single ? 24 : 53;  // significant bits
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const int biased = int(bits >> 52 & 0x7ff);
    if (value == 0 || biased == 0 || biased == 0x7ff) {
        return false;
    }
    const int top = biased - 1023;  // 2^top <= value < 2^(top + 1)
    if (top >= precision || precision - top > 63) {
        return false;  // spacing of two or more, or too fine to compare below
    }
    std::uint64_t mantissa = (bits & ((std::uint64_t(1) << 52) - 1)) | std::uint64_t(1) << 52;
    int binary_exponent = biased - 1075;  // value = mantissa * 2^binary_exponent
    const int zeros = std::countr_zero(mantissa);
    mantissa >>= zeros;
    binary_exponent += zeros;
    // value = mantissa * 5^places / 10^places; the spacing is 2^(top + 1 - precision).
    const int places = binary_exponent < 0 ? -binary_exponent : 0;
    static constexpr std::uint64_t pow10[] = {
        1ULL,           10ULL,           100ULL,          1000ULL,      10000ULL,
        100000ULL,      1000000ULL,      10000000ULL,     100000000ULL, 1000000000ULL,
        10000000000ULL, 100000000000ULL, 1000000000000ULL};
    constexpr int max_places = int(std::size(pow10)) - 1;
    if (places > max_places || pow10[places] >= std::uint64_t(1) << (precision - top)) {
        return false;  // a unit of the last place is not beyond half the spacing
    }
    std::uint64_t decimal = mantissa << (binary_exponent > 0 ? binary_exponent : 0);
    for (int i = 0; i < places; ++i) {
        if (decimal > std::numeric_limits<std::uint64_t>::max() / 5) {
            return false;
        }
        decimal *= 5;
    }
    const int count = int(std::to_chars(digits, digits + 24, decimal).ptr - digits);
    exponent = count - 1 - places;
    n = count;
    while (n > 1 && digits[n - 1] == '0') {
        --n;  // an integer's trailing zeros
    }
    return true;
}

// The shortest digits that read back to the same number, then laid out in plain notation where
// that stays readable (1e-7 .. 1e21), with an exponent elsewhere.
char* put_real(char* at, double value, bool single) {
    if (std::isnan(value)) {
        return std::copy_n("NaN", 3, at);
    }
    if (std::isinf(value)) {
        return value < 0 ? std::copy_n("-Infinity", 9, at) : std::copy_n("Infinity", 8, at);
    }
    if (std::signbit(value)) {
        *at++ = '-';  // -0 too
    }
    char digits[32];
    int n = 0, exponent = 0;
    if (!exact_short_digits(std::abs(value), single, digits, n, exponent)) {
        // "d.ddde-dd": the digits without their point, then the exponent.
        char buffer[64];
        const char* const end =
            single ? std::to_chars(buffer, buffer + sizeof buffer, std::abs(float(value)),
                                   std::chars_format::scientific)
                         .ptr
                   : std::to_chars(buffer, buffer + sizeof buffer, std::abs(value),
                                   std::chars_format::scientific)
                         .ptr;
        const char* in = buffer;
        for (; *in != 'e'; ++in) {
            if (*in != '.') {
                digits[n++] = *in;
            }
        }
        const bool negative_exponent = in[1] == '-';
        for (in += 2; in < end; ++in) {
            exponent = exponent * 10 + (*in - '0');
        }
        if (negative_exponent) {
            exponent = -exponent;
        }
    }
    const auto put_digits = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            *at++ = digits[i];
        }
    };
    if (exponent >= 21 || exponent < -7) {
        *at++ = digits[0];
        if (n > 1) {
            *at++ = '.';
            put_digits(1, n);
        }
        *at++ = 'e';
        *at++ = exponent < 0 ? '-' : '+';
        return put_number(at, std::abs(exponent));
    }
    if (exponent >= n - 1) {
        put_digits(0, n);
        return std::fill_n(at, exponent - (n - 1), '0');
    }
    if (exponent >= 0) {
        put_digits(0, exponent + 1);
        *at++ = '.';
        put_digits(exponent + 1, n);
        return at;
    }
    *at++ = '0';
    *at++ = '.';
    at = std::fill_n(at, -exponent - 1, '0');
    put_digits(0, n);
    return at;
}

void split_micros(std::int64_t micros, std::int64_t& days, std::int64_t& rest) {
    days = micros / micros_per_day;
    rest = micros % micros_per_day;
    if (rest < 0) {
        rest += micros_per_day;
        --days;
    }
}

// "yyyy/MM/dd".
char* put_date(char* at, std::int64_t julian_day) {
    int year = 0, month = 0, day = 0;
    grid_calendar::date_of(julian_day, year, month, day);
    at = put_number(at, year, 4);
    *at++ = '/';
    at = put_number(at, month, 2);
    *at++ = '/';
    return put_number(at, day, 2);
}

// "HH:mm:ss" and ".ffffff" without trailing zeros when there is a fraction.
char* put_time(char* at, std::int64_t micros_of_day) {
    const int seconds = int(micros_of_day / 1000000);
    int fraction = int(micros_of_day % 1000000);
    at = put_number(at, seconds / 3600, 2);
    *at++ = ':';
    at = put_number(at, seconds / 60 % 60, 2);
    *at++ = ':';
    at = put_number(at, seconds % 60, 2);
    if (fraction != 0) {
        int digits = 6;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        *at++ = '.';
        at = put_number(at, fraction, digits);
    }
    return at;
}

char* put_datetime(char* at, std::int64_t micros) {
    std::int64_t days = 0, rest = 0;
    split_micros(micros, days, rest);
    at = put_date(at, days + unix_epoch_julian_day);
    *at++ = ' ';
    return put_time(at, rest);
}

}  // namespace

// ---- texts --------------------------------------------------------------------------------

QString binary_text(const unsigned char* bytes, std::size_t length) {
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    QString text(qsizetype(2 + 2 * length), Qt::Uninitialized);
    char16_t* at = reinterpret_cast<char16_t*>(text.data());
    *at++ = u'0';
    *at++ = u'x';
    for (std::size_t i = 0; i < length; ++i) {
        *at++ = digits[bytes[i] >> 4];
        *at++ = digits[bytes[i] & 0xf];
    }
    return text;
}

QStringView binary_digits(const grid_value& value) {
    return value.text.size() >= 2 ? value.text.sliced(2) : QStringView();
}

QString real_text(double value, bool single) {
    char text[number_text::capacity];
    return QString::fromLatin1(text, put_real(text, value, single) - text);
}

double shown_real(double value, bool single) {
    if (!single || !std::isfinite(value)) {
        return value;
    }
    char digits[64];
    const char* const end = std::to_chars(digits, digits + sizeof digits, float(value)).ptr;
    double shown = value;
    std::from_chars(digits, end, shown);
    return shown;
}

bool write_exact_text(const grid_value& v, number_text& out) {
    if (v.null || v.kept_as_text) {
        return false;
    }
    char* const start = out.chars;
    char* end = start;
    switch (v.kind) {
        case value_kind::text:
        case value_kind::binary:
            return false;
        case value_kind::integer:
            end = put_number(start, v.number);
            break;
        case value_kind::real:
            end = put_real(start, v.real, v.single);
            break;
        case value_kind::decimal:
            if (!v.text.isNull()) {
                return false;  // too long for the mantissa: its digits are kept as text
            }
            Q_ASSERT(v.scale <= number_text::max_scale);
            end = put_decimal(start, v.number, v.scale);
            break;
        case value_kind::date:
            end = put_date(start, v.number);
            break;
        case value_kind::datetime:
            end = put_datetime(start, v.number);
            break;
        case value_kind::time:
            end = put_time(start, v.number);
            break;
    }
    out.length = int(end - start);
    return true;
}

int digit_run_bound(const grid_value& v) {
    constexpr std::int64_t first_day = 1721426, last_day = 5373484;  // 0001/01/01, 9999/12/31
    constexpr int unbounded = std::numeric_limits<int>::max();
    if (v.null || v.kept_as_text) {
        return unbounded;
    }
    switch (v.kind) {
        case value_kind::integer:
        case value_kind::decimal: {
            if (!v.text.isNull()) {
                return unbounded;
            }
            const std::uint64_t magnitude =
                v.number < 0 ? 0 - std::uint64_t(v.number) : std::uint64_t(v.number);
            int digits = 1;
            for (std::uint64_t rest = magnitude; rest >= 10; rest /= 10) {
                ++digits;
            }
            const int scale = v.kind == value_kind::decimal ? v.scale : 0;
            return scale <= 0 ? digits : std::max(digits - scale, scale);
        }
        case value_kind::real: {
            char digits[32];
            int n = 0, exponent = 0;
            if (!std::isfinite(v.real) || v.real == 0) {
                return 1;
            }
            if (!exact_short_digits(std::abs(v.real), v.single, digits, n, exponent)) {
                return unbounded;
            }
            if (exponent >= 21 || exponent < -7) {  // laid out as put_real lays it out
                const int magnitude = std::abs(exponent);
                return std::max({1, n - 1, magnitude >= 100 ? 3 : magnitude >= 10 ? 2 : 1});
            }
            if (exponent >= n - 1) {
                return exponent + 1;
            }
            return exponent >= 0 ? std::max(exponent + 1, n - exponent - 1) : -exponent - 1 + n;
        }
        case value_kind::date:
            return v.number >= first_day && v.number <= last_day ? 4 : unbounded;
        case value_kind::time:
            return v.number >= 0 && v.number < micros_per_day ? 6 : unbounded;
        case value_kind::datetime: {
            std::int64_t days = 0, rest = 0;
            split_micros(v.number, days, rest);
            days += unix_epoch_julian_day;
            return days >= first_day && days <= last_day ? 6 : unbounded;
        }
        case value_kind::text:
        case value_kind::binary:
            break;
    }
    return unbounded;
}

QString exact_text(const grid_value& v) {
    if (v.null) {
        return {};
    }
    number_text written;
    if (write_exact_text(v, written)) {
        return QString::fromLatin1(written.chars, written.length);
    }
    return v.text.toString();
}

QString display_text(const grid_value& v) {
    if (!v.null && v.text.size() > display_limit) {
        return v.text.first(display_limit).toString() + QChar(0x2026);
    }
    return exact_text(v);
}

QVariant grid_value::variant() const {
    if (null) {
        return {};
    }
    if (kept_as_text) {
        return text.toString();
    }
    switch (kind) {
        case value_kind::text:
        case value_kind::binary:
        case value_kind::decimal:
            return exact_text(*this);
        case value_kind::integer:
            return qlonglong(number);
        case value_kind::real:
            return real;
        case value_kind::date:
            return QDate::fromJulianDay(number);
        case value_kind::datetime: {
            std::int64_t days = 0, rest = 0;
            split_micros(number, days, rest);
            // UTC: a wall-clock value from the database has no time zone and no daylight gap.
            return QDateTime(QDate::fromJulianDay(days + unix_epoch_julian_day),
                             QTime::fromMSecsSinceStartOfDay(int(rest / 1000)), Qt::UTC);
        }
        case value_kind::time:
            return QTime::fromMSecsSinceStartOfDay(int(number / 1000));
    }
    return {};
}
