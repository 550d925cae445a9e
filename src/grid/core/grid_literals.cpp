#include "grid/core/grid_literals.h"

#include <cmath>

#include "platform/session/dbms_info.h"
#include "platform/session/sqlca.h"

sql_product product_of(const QString& dbms_code, const QString& driver_dbms_name) {
    if (dbms_code == QLatin1String("O84")) {
        return sql_product::oracle;
    }
    if (dbms_code == QLatin1String("MSS")) {
        return sql_product::sqlserver;
    }
    const QString name = driver_dbms_name.toLower();
    if (name.contains(QLatin1String("postgres"))) {
        return sql_product::postgresql;
    }
    if (name.contains(QLatin1String("sqlite"))) {
        return sql_product::sqlite;
    }
    if (name.contains(QLatin1String("oracle"))) {
        return sql_product::oracle;
    }
    if (name.contains(QLatin1String("sql server"))) {
        return sql_product::sqlserver;
    }
    return sql_product::other;
}

sql_product session_product(transaction& session) {
    return product_of(session.DBMS, session.DBMS == QLatin1String("ODBC")
                                        ? driver_dbms_name(session)
                                        : QString());
}

namespace {

// The value in the neutral form the product functions build on: exact digits, ISO dates
// "2024-01-31", date-times "2024-01-31 12:34:56[.ffffff]", times "12:34:56[.ffffff]". A real
// gets the digits of the double even when it is a REAL: they read back to the same float as
// well, and they stay equal to it where the database compares the column as a double.
QString neutral_text(const grid_value& v) {
    if (v.kept_as_text) {
        return exact_text(v);
    }
    if (v.kind == value_kind::real) {
        return real_text(v.real, false);
    }
    QString text = exact_text(v);
    if (v.kind == value_kind::date || v.kind == value_kind::datetime) {
        text.replace(QLatin1Char('/'), QLatin1Char('-'));
    }
    return text;
}

// A text or a value the grid keeps as the database's text: the product's text literal.
bool as_text(const grid_value& v) {
    return v.kind == value_kind::text || v.kept_as_text;
}

bool is_ascii(QStringView text) {
    for (QChar ch : text) {
        if (ch.unicode() > 0x7f) {
            return false;
        }
    }
    return true;
}

bool is_binary(const grid_value& v) {
    return v.kind == value_kind::binary && !v.kept_as_text;
}

// The digits after the point of a date-time or time text ("" when it has none).
QString fraction_of(const QString& text) {
    const qsizetype point = text.lastIndexOf(QLatin1Char('.'));
    return point < 0 ? QString() : text.mid(point + 1);
}

}  // namespace

QString quoted_text(QStringView text) {
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted += QLatin1Char('\'');
    for (const QChar ch : text) {
        quoted += ch;
        if (ch == QLatin1Char('\'')) {
            quoted += ch;
        }
    }
    quoted += QLatin1Char('\'');
    return quoted;
}

QString postgresql_literal(const grid_value& v) {
    if (v.null) {
        return QStringLiteral("NULL");
    }
    if (is_binary(v)) {
        // decode reads the same under either standard_conforming_strings and bytea_output.
        return "decode('" + binary_digits(v).toString() + "', 'hex')";
    }
    if (as_text(v)) {
        // With standard_conforming_strings off a backslash would escape: E'' reads the same
        // under either setting.
        if (v.text.contains(QLatin1Char('\\'))) {
            return QLatin1Char('E') +
                   quoted_text(v.text.toString().replace(QLatin1Char('\\'), QLatin1String("\\\\")));
        }
        return quoted_text(v.text);
    }
    switch (v.kind) {
        case value_kind::real:
            // 'NaN', 'Infinity' and '-Infinity' are the texts PostgreSQL reads into a float.
            return std::isfinite(v.real) ? neutral_text(v) : quoted_text(real_text(v.real, false));
        case value_kind::integer:
        case value_kind::decimal:
            return neutral_text(v);
        default:
            return quoted_text(neutral_text(v));  // ISO forms read the same under every DateStyle
    }
}

QString sqlite_literal(const grid_value& v) {
    if (v.null) {
        return QStringLiteral("NULL");
    }
    if (is_binary(v)) {
        return "X'" + binary_digits(v).toString() + "'";
    }
    if (v.kept_as_text) {
        // A decimal column of SQLite may hold a text that is no number: quoted, it stays one.
        return quoted_text(v.text);
    }
    switch (v.kind) {
        case value_kind::real:
            if (std::isnan(v.real)) {
                return QStringLiteral("NULL");  // SQLite keeps no NaN: it stores NULL itself
            }
            if (std::isinf(v.real)) {
                return v.real < 0 ? QStringLiteral("-9e999") : QStringLiteral("9e999");
            }
            return neutral_text(v);
        case value_kind::integer:
        case value_kind::decimal:
            return neutral_text(v);
        default:
            return quoted_text(neutral_text(v));  // dates are ISO texts, as the driver reads them
    }
}

QString oracle_literal(const grid_value& v) {
    if (v.null) {
        return QStringLiteral("NULL");
    }
    if (is_binary(v)) {
        // A RAW, which a BLOB column takes too.
        return "HEXTORAW('" + binary_digits(v).toString() + "')";
    }
    if (as_text(v)) {
        return quoted_text(v.text);
    }
    switch (v.kind) {
        case value_kind::real:
            if (std::isnan(v.real)) {
                return QStringLiteral("BINARY_DOUBLE_NAN");
            }
            if (std::isinf(v.real)) {
                return v.real < 0 ? QStringLiteral("-BINARY_DOUBLE_INFINITY")
                                  : QStringLiteral("BINARY_DOUBLE_INFINITY");
            }
            return neutral_text(v);
        case value_kind::integer:
        case value_kind::decimal:
            return neutral_text(v);
        case value_kind::date:
            return "TO_DATE(" + quoted_text(neutral_text(v)) + ", 'YYYY-MM-DD')";
        case value_kind::datetime: {
            // A DATE column holds whole seconds: TO_DATE keeps its comparisons between DATEs.
            const QString text = neutral_text(v);
            const QString fraction = fraction_of(text);
            if (fraction.isEmpty()) {
                return "TO_DATE(" + quoted_text(text) + ", 'YYYY-MM-DD HH24:MI:SS')";
            }
            const QString whole = text.left(text.size() - fraction.size() - 1);
            return "TO_TIMESTAMP(" + quoted_text(whole + "." + fraction.leftJustified(6, '0')) +
                   ", 'YYYY-MM-DD HH24:MI:SS.FF6')";
        }
        default:  // no time type: the text as it shows
            return quoted_text(neutral_text(v));
    }
}

QString sqlserver_literal(const grid_value& v) {
    if (v.null) {
        return QStringLiteral("NULL");
    }
    if (is_binary(v)) {
        return "0x" + binary_digits(v).toString();
    }
    if (as_text(v)) {
        // Characters beyond ASCII would pass through the server's code page without N.
        return is_ascii(v.text) ? quoted_text(v.text) : QLatin1Char('N') + quoted_text(v.text);
    }
    const QString text = neutral_text(v);
    switch (v.kind) {
        case value_kind::real:
            // A non-finite value has no literal: as a quoted text the server refuses it, where a
            // bare word would name a column.
            return std::isfinite(v.real) ? text : quoted_text(text);
        case value_kind::integer:
        case value_kind::decimal:
            return text;
        case value_kind::date:
            // yyyymmdd is the one date form no SET DATEFORMAT or SET LANGUAGE reorders.
            return quoted_text(QString(text).remove(QLatin1Char('-')));
        case value_kind::datetime:
            return quoted_text(QString(text).replace(QLatin1Char(' '), QLatin1Char('T')));
        default:
            return quoted_text(text);
    }
}

QString other_literal(const grid_value& v) {
    if (v.null) {
        return QStringLiteral("NULL");
    }
    if (is_binary(v)) {
        return "X'" + binary_digits(v).toString() + "'";  // the standard's binary string literal
    }
    const bool number =
        !v.kept_as_text && (v.kind == value_kind::integer || v.kind == value_kind::decimal ||
                            (v.kind == value_kind::real && std::isfinite(v.real)));
    return number ? neutral_text(v) : quoted_text(as_text(v) ? v.text.toString() : neutral_text(v));
}

QString sql_literal(sql_product product, const grid_value& value) {
    switch (product) {
        case sql_product::postgresql:
            return postgresql_literal(value);
        case sql_product::sqlite:
            return sqlite_literal(value);
        case sql_product::oracle:
            return oracle_literal(value);
        case sql_product::sqlserver:
            return sqlserver_literal(value);
        case sql_product::other:
            return other_literal(value);
    }
    return other_literal(value);
}

std::optional<sql_parameter> sql_parameter_of(sql_product product, const grid_value& v) {
    if (product != sql_product::postgresql && product != sql_product::sqlite) {
        return std::nullopt;  // no server of theirs here to show that a parameter reads the same
    }
    sql_parameter p;
    if (v.null || (product == sql_product::sqlite && !v.kept_as_text &&
                   v.kind == value_kind::real && std::isnan(v.real))) {
        return p;  // SQLite keeps no NaN: its literal is NULL
    }
    if (is_binary(v)) {
        p.kind = sql_parameter::type::binary;
        p.bytes = QByteArray::fromHex(binary_digits(v).toLatin1());
        return p;
    }
    p.text = as_text(v) ? v.text.toString() : neutral_text(v);
    if (as_text(v)) {
        p.kind = sql_parameter::type::text;
        return p;
    }
    switch (v.kind) {
        case value_kind::integer:
            p.kind = sql_parameter::type::integer;
            p.integer = v.number;
            return p;
        case value_kind::real:
            p.kind = sql_parameter::type::real;
            p.real = v.real;
            return p;
        case value_kind::decimal:
            // SQLite: a decimal column (NUMERIC, DECIMAL) has NUMERIC affinity, which reads the
            // digits as its literal reads them, into an INTEGER or a REAL.
            p.kind = sql_parameter::type::decimal;
            return p;
        default:
            p.kind = sql_parameter::type::text;  // ISO forms, as the literals quote them
            return p;
    }
}
