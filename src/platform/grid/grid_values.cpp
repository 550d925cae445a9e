#include "platform/grid/grid_values.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/grid/cell_value.h"
#include "platform/grid/grid_storage.h"

namespace {

// ---- numbers and dates into text ----------------------------------------------------------

QString decimal_digits(std::int64_t mantissa, int scale) {
    const bool negative = mantissa < 0;
    // The magnitude as unsigned, so the smallest int64 survives.
    const std::uint64_t magnitude =
        negative ? 0 - std::uint64_t(mantissa) : std::uint64_t(mantissa);
    QString digits = QString::number(magnitude);
    if (scale > 0) {
        if (digits.size() <= scale) {
            digits = QString(scale - digits.size() + 1, '0') + digits;
        }
        digits.insert(digits.size() - scale, '.');
    }
    return negative ? "-" + digits : digits;
}

void split_micros(std::int64_t micros, std::int64_t& days, std::int64_t& rest) {
    days = micros / micros_per_day;
    rest = micros % micros_per_day;
    if (rest < 0) {
        rest += micros_per_day;
        --days;
    }
}

QString date_text(std::int64_t julian_day) {
    const QDate d = QDate::fromJulianDay(julian_day);
    return QString::asprintf("%04d/%02d/%02d", d.year(), d.month(), d.day());
}

// "HH:mm:ss" and ".ffffff" without trailing zeros when there is a fraction.
QString time_text(std::int64_t micros_of_day) {
    const int seconds = int(micros_of_day / 1000000);
    int fraction = int(micros_of_day % 1000000);
    QString text =
        QString::asprintf("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    if (fraction != 0) {
        int digits = 6;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        text += QString::asprintf(".%0*d", digits, fraction);
    }
    return text;
}

QString datetime_text(std::int64_t micros) {
    std::int64_t days = 0, rest = 0;
    split_micros(micros, days, rest);
    return date_text(days + unix_epoch_julian_day) + ' ' + time_text(rest);
}

// ---- texts back into values ---------------------------------------------------------------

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
    bool date(std::int64_t& julian_day) {
        int y = 0, m = 0, d = 0;
        const Char* start = at;
        if (!number(4, y)) {
            return false;
        }
        if (at - start == 4 && digit()) {  // "yyyyMMdd"
            start = at;
            if (!number(2, m) || !number(2, d) || at - start != 4 || y < 1) {
                return false;
            }
        } else {
            const bool dash = at != end && *at == Char('-');
            if (!(dash ? skip('-') : skip('/')) || !number(2, m) || !skip(dash ? '-' : '/') ||
                !number(2, d) || y < 1) {
                return false;
            }
        }
        const QDate date(y, m, d);
        if (!date.isValid()) {
            return false;
        }
        julian_day = date.toJulianDay();
        return true;
    }
    bool time(std::int64_t& micros) {
        int h = 0, m = 0, s = 0;
        if (!number(2, h) || !skip(':') || !number(2, m)) {
            return false;
        }
        if (skip(':') && !number(2, s)) {
            return false;
        }
        if (h > 23 || m > 59 || s > 59) {
            return false;
        }
        std::int64_t fraction = 0;
        if (skip('.')) {
            int digits = 0;
            while (at != end && *at >= Char('0') && *at <= Char('9')) {
                if (digits < 6) {
                    fraction = fraction * 10 + int(*at - Char('0'));
                }
                ++digits;
                ++at;
            }
            if (digits == 0 || digits > 9) {
                return false;
            }
            for (int i = digits; i < 6; ++i) {
                fraction *= 10;
            }
        }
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

// ---- texts --------------------------------------------------------------------------------

QString real_text(double value, bool single) {
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(value)) {
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    }
    // The shortest digits that read back to the same number, then laid out in plain notation
    // where that stays readable (1e-7 .. 1e21), with an exponent elsewhere.
    char buffer[64];
    const auto result = single ? std::to_chars(buffer, buffer + sizeof buffer, float(value),
                                               std::chars_format::scientific)
                               : std::to_chars(buffer, buffer + sizeof buffer, value,
                                               std::chars_format::scientific);
    const char* end = result.ptr;
    const bool negative = buffer[0] == '-';
    const char* e = std::find(static_cast<const char*>(buffer), end, 'e');
    char digits[32];
    int n = 0;
    for (const char* at = buffer + (negative ? 1 : 0); at < e; ++at) {
        if (*at != '.') {
            digits[n++] = *at;
        }
    }
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), end, exponent);
    // Laid out in a QString, character by character: at most 24 digits and marks.
    QString out;
    out.reserve(40);
    if (negative) {
        out += '-';
    }
    const auto put_digits = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            out += QLatin1Char(digits[i]);
        }
    };
    if (exponent >= 21 || exponent < -7) {
        put_digits(0, 1);
        if (n > 1) {
            out += '.';
            put_digits(1, n);
        }
        out += exponent < 0 ? QLatin1String("e-") : QLatin1String("e+");
        out += QString::number(std::abs(exponent));
    } else if (exponent >= n - 1) {
        put_digits(0, n);
        out += QString(exponent - (n - 1), '0');
    } else if (exponent >= 0) {
        put_digits(0, exponent + 1);
        out += '.';
        put_digits(exponent + 1, n);
    } else {
        out += QLatin1String("0.");
        out += QString(-exponent - 1, '0');
        put_digits(0, n);
    }
    return out;
}

QString exact_text(const grid_value& v) {
    if (v.null) {
        return {};
    }
    if (v.kept_as_text) {
        return v.text.toString();
    }
    switch (v.kind) {
        case value_kind::text:
            return v.text.toString();
        case value_kind::integer:
            return QString::number(v.number);
        case value_kind::real:
            return real_text(v.real, v.single);
        case value_kind::decimal:
            return v.text.isNull() ? decimal_digits(v.number, v.scale) : v.text.toString();
        case value_kind::date:
            return date_text(v.number);
        case value_kind::datetime:
            return datetime_text(v.number);
        case value_kind::time:
            return time_text(v.number);
    }
    return {};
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

// ---- reading texts back -------------------------------------------------------------------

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

bool parse_integer_text(QStringView text, std::int64_t& out) {
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == u'-';
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (ch < u'0' || ch > u'9') {
            return false;
        }
        const unsigned digit = unsigned(ch - u'0');
        if (magnitude > (limit - digit) / 10) {
            return false;
        }
        magnitude = magnitude * 10 + digit;
    }
    out = negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude);
    return true;
}

bool parse_real_text(QStringView text, double& out) {
    if (text.startsWith(u'+')) {
        text = text.sliced(1);
    }
    // from_chars reads bytes: the characters as Latin-1 ('?' beyond it, which no number holds).
    char small[64] = {};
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
    return !text.isEmpty() && error == std::errc() && stop == end;
}

// ---- rows ---------------------------------------------------------------------------------

row_cursor::row_cursor(const grid_storage& storage, which rows) : storage_(storage), which_(rows) {}

bool row_cursor::next() {
    if (position_ >= count()) {
        position_ = count() + 1;
        return false;
    }
    ++position_;
    return true;
}

long row_cursor::count() const {
    return which_ == which::grid_rows ? storage_.row_count() : storage_.deleted_count();
}

long row_cursor::position() const {
    return position_;
}

row_state row_cursor::state() const {
    return which_ == which::grid_rows ? storage_.state(position_)
                                      : storage_.deleted_state(position_);
}

grid_value row_cursor::value(int column) const {
    return which_ == which::grid_rows ? storage_.value(position_, column)
                                      : storage_.deleted_value(position_, column);
}

grid_value row_cursor::original(int column) const {
    return which_ == which::grid_rows ? storage_.original_value(position_, column)
                                      : storage_.deleted_value(position_, column, true);
}

bool row_cursor::modified(int column) const {
    if (which_ == which::grid_rows) {
        return storage_.modified(position_, column);
    }
    return exact_text(value(column)) != exact_text(original(column)) ||
           value(column).null != original(column).null;
}

// ---- bulk append --------------------------------------------------------------------------

namespace {

// One field into its cell (a null cell when it does not convert or its column does not take
// it, and false).
bool put_field(grid_storage& rows, int col0, std::uint32_t index, QStringView field,
               const grid_column* column) {
    if (field.isEmpty()) {
        rows.put_null(col0, index);
        return true;
    }
    bool ok = false;
    std::int64_t n = 0;
    switch (rows.kind(col0 + 1)) {
        case value_kind::text:
            rows.put_text(col0, index, reinterpret_cast<const char16_t*>(field.utf16()),
                          std::size_t(field.size()));
            return true;
        case value_kind::integer:
            ok = parse_integer_text(field.trimmed(), n) &&
                 (column == nullptr || integer_fits(*column, n));
            if (ok) {
                rows.put_integer(col0, index, n);
            }
            break;
        case value_kind::real: {
            double real = 0;
            ok = parse_real_text(field.trimmed(), real);
            if (ok) {
                rows.put_real(col0, index, real);
            }
            break;
        }
        case value_kind::decimal: {
            // The storage reads decimals from ASCII; a field with other characters is none.
            const QStringView digits = field.trimmed();
            char ascii[128];
            if (digits.size() > qsizetype(sizeof ascii)) {
                const QByteArray latin1 = digits.toLatin1();
                return rows.put_decimal(col0, index, latin1.constData(),
                                        std::size_t(latin1.size()));
            }
            for (qsizetype i = 0; i < digits.size(); ++i) {
                const char16_t ch = digits[i].unicode();
                ascii[i] = ch < 0x80 ? char(ch) : '?';
            }
            return rows.put_decimal(col0, index, ascii, std::size_t(digits.size()));
        }
        case value_kind::date:
            ok = parse_date_text(field, n);
            if (ok) {
                rows.put_days(col0, index, n);
            }
            break;
        case value_kind::datetime:
        case value_kind::time:
            ok = rows.kind(col0 + 1) == value_kind::time ? parse_time_text(field, n)
                                                         : parse_datetime_text(field, n);
            if (ok) {
                rows.put_micros(col0, index, n);
            }
            break;
    }
    if (!ok) {
        rows.put_null(col0, index);
    }
    return ok;
}

}  // namespace

bool append_text_row(grid_storage& rows, const QStringView* fields, std::size_t count, long row,
                     std::vector<cell_error>& errors, const QVector<grid_column>* columns) {
    const std::uint32_t index = rows.add_rows(1, row_state::new_modified);
    bool fits = true;
    for (int c = 0; c < rows.column_count(); ++c) {
        const QStringView field = std::size_t(c) < count ? fields[c] : QStringView();
        const grid_column* column =
            columns != nullptr && c < columns->size() ? &(*columns)[c] : nullptr;
        if (!put_field(rows, c, index, field, column)) {
            errors.push_back({row, c + 1, field.toString()});
            fits = false;
        }
    }
    return fits;
}

append_result append_texts(grid_storage& storage, const std::vector<QStringList>& rows) {
    append_result result;
    QVector<value_kind> kinds;
    for (int c = 1; c <= storage.column_count(); ++c) {
        kinds << storage.kind(c);
    }
    // Gathered apart, so that a refused row leaves no trace.
    grid_storage gathered(kinds);
    std::vector<QStringView> fields;
    for (const QStringList& texts : rows) {
        fields.assign(texts.begin(), texts.end());
        if (!append_text_row(gathered, fields.data(), fields.size(),
                             storage.row_count() + gathered.row_count() + 1, result.errors)) {
            return result;
        }
    }
    storage.append(gathered);
    result.appended = gathered.row_count();
    return result;
}
