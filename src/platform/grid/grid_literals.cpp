#include "platform/grid/grid_literals.h"

#include <QLocale>
#include <cmath>

#include "platform/grid/grid_storage.h"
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

// The storage's exact text in the neutral form: "yyyy/MM/dd" dates become ISO.
literal_value neutral(value_kind kind, bool null, const QVariant& value, QString text) {
    literal_value v;
    v.kind = kind;
    v.null = null;
    if (null) {
        return v;
    }
    switch (kind) {
        case value_kind::real: {
            const double d = value.toDouble();
            v.text = std::isnan(d)   ? QStringLiteral("nan")
                     : std::isinf(d) ? QString(d < 0 ? "-inf" : "inf")
                                     : QString::number(d, 'g', QLocale::FloatingPointShortest);
            break;
        }
        case value_kind::date:
        case value_kind::datetime:
            v.text = text.replace(QLatin1Char('/'), QLatin1Char('-'));
            break;
        default:
            v.text = text;
            break;
    }
    return v;
}

bool is_ascii(const QString& text) {
    for (QChar ch : text) {
        if (ch.unicode() > 0x7f) {
            return false;
        }
    }
    return true;
}

// The digits after the point of a date-time or time text ("" when it has none).
QString fraction_of(const QString& text) {
    const qsizetype point = text.lastIndexOf(QLatin1Char('.'));
    return point < 0 ? QString() : text.mid(point + 1);
}

}  // namespace

// Only reals need the value itself (their exact text has too few digits); a text cell tells a
// null from an empty text only by its value; every other kind is null exactly when its exact
// text is empty. Reading no more than that keeps a commit of many rows cheap.
literal_value current_value(const grid_storage& s, long row, int column) {
    const value_kind k = s.kind(column);
    const bool null = s.is_null(row, column);
    return neutral(k, null, k == value_kind::real ? s.item(row, column) : QVariant(),
                   null ? QString() : s.item_text(row, column));
}

literal_value original_value(const grid_storage& s, long row, int column) {
    const value_kind k = s.kind(column);
    if (k == value_kind::real || k == value_kind::text) {
        const QVariant value = s.original_item(row, column);
        return neutral(k, !value.isValid(), value, value.toString());
    }
    const QString text = s.original_item_text(row, column);
    return neutral(k, text.isEmpty(), QVariant(), text);
}

literal_value deleted_value(const grid_storage& s, long index, int column) {
    const value_kind k = s.kind(column);
    if (k == value_kind::real || k == value_kind::text) {
        const QVariant value = s.deleted_item(index, column);
        return neutral(k, !value.isValid(), value, value.toString());
    }
    const QString text = s.deleted_item_text(index, column);
    return neutral(k, text.isEmpty(), QVariant(), text);
}

QString quoted_text(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString postgresql_literal(const literal_value& v) {
    if (v.null) {
        return QStringLiteral("NULL");
    }
    switch (v.kind) {
        case value_kind::text:
            // With standard_conforming_strings off a backslash would escape: E'' reads the same
            // under either setting.
            if (v.text.contains(QLatin1Char('\\'))) {
                return QLatin1Char('E') + quoted_text(QString(v.text).replace(
                                              QLatin1Char('\\'), QLatin1String("\\\\")));
            }
            return quoted_text(v.text);
        case value_kind::real:
            if (v.text == QLatin1String("inf")) {
                return QStringLiteral("'Infinity'");
            }
            if (v.text == QLatin1String("-inf")) {
                return QStringLiteral("'-Infinity'");
            }
            if (v.text == QLatin1String("nan")) {
                return QStringLiteral("'NaN'");
            }
            return v.text;
        case value_kind::integer:
        case value_kind::decimal:
            return v.text;
        case value_kind::date:
        case value_kind::datetime:
        case value_kind::time:
            return quoted_text(v.text);  // ISO forms read the same under every DateStyle
    }
    return QStringLiteral("NULL");
}

QString sqlite_literal(const literal_value& v) {
    if (v.null) {
        return QStringLiteral("NULL");
    }
    switch (v.kind) {
        case value_kind::real:
            if (v.text == QLatin1String("inf")) {
                return QStringLiteral("9e999");
            }
            if (v.text == QLatin1String("-inf")) {
                return QStringLiteral("-9e999");
            }
            if (v.text == QLatin1String("nan")) {
                return QStringLiteral("NULL");  // SQLite keeps no NaN: it stores NULL itself
            }
            return v.text;
        case value_kind::integer:
        case value_kind::decimal:
            return v.text;
        default:
            return quoted_text(v.text);  // dates are ISO texts, as the driver reads them
    }
}

QString oracle_literal(const literal_value& v) {
    if (v.null) {
        return QStringLiteral("NULL");
    }
    switch (v.kind) {
        case value_kind::real:
            if (v.text == QLatin1String("inf")) {
                return QStringLiteral("BINARY_DOUBLE_INFINITY");
            }
            if (v.text == QLatin1String("-inf")) {
                return QStringLiteral("-BINARY_DOUBLE_INFINITY");
            }
            if (v.text == QLatin1String("nan")) {
                return QStringLiteral("BINARY_DOUBLE_NAN");
            }
            return v.text;
        case value_kind::integer:
        case value_kind::decimal:
            return v.text;
        case value_kind::date:
            return "TO_DATE(" + quoted_text(v.text) + ", 'YYYY-MM-DD')";
        case value_kind::datetime: {
            // A DATE column holds whole seconds: TO_DATE keeps its comparisons between DATEs.
            const QString fraction = fraction_of(v.text);
            if (fraction.isEmpty()) {
                return "TO_DATE(" + quoted_text(v.text) + ", 'YYYY-MM-DD HH24:MI:SS')";
            }
            const QString whole = v.text.left(v.text.size() - fraction.size() - 1);
            return "TO_TIMESTAMP(" + quoted_text(whole + "." + fraction.leftJustified(6, '0')) +
                   ", 'YYYY-MM-DD HH24:MI:SS.FF6')";
        }
        case value_kind::text:
        case value_kind::time:  // no time type: the text as it shows
            return quoted_text(v.text);
    }
    return QStringLiteral("NULL");
}

QString sqlserver_literal(const literal_value& v) {
    if (v.null) {
        return QStringLiteral("NULL");
    }
    switch (v.kind) {
        case value_kind::text:
            // Characters beyond ASCII would pass through the server's code page without N.
            return is_ascii(v.text) ? quoted_text(v.text) : QLatin1Char('N') + quoted_text(v.text);
        case value_kind::integer:
        case value_kind::decimal:
        case value_kind::real:  // a non-finite value has no literal: the server refuses the text
            return v.text;
        case value_kind::date:
            // yyyymmdd is the one date form no SET DATEFORMAT or SET LANGUAGE reorders.
            return quoted_text(QString(v.text).remove(QLatin1Char('-')));
        case value_kind::datetime:
            return quoted_text(QString(v.text).replace(QLatin1Char(' '), QLatin1Char('T')));
        case value_kind::time:
            return quoted_text(v.text);
    }
    return QStringLiteral("NULL");
}

QString other_literal(const literal_value& v) {
    if (v.null) {
        return QStringLiteral("NULL");
    }
    switch (v.kind) {
        case value_kind::integer:
        case value_kind::decimal:
        case value_kind::real:
            return v.text;
        default:
            return quoted_text(v.text);
    }
}

QString sql_literal(sql_product product, const literal_value& value) {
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
