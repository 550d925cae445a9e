#pragma once
// SQL literals of stored grid values, one small function per database product, so that the
// grid's generated statements carry values the database reads back exactly, whatever its
// session settings (date order, language, escape handling).
//
// Values come from the storage's exact forms: decimals as their exact digits (never through a
// double), reals with the shortest digits that read back to the same double, date-times and
// times with their microseconds.

#include <QString>

#include "platform/grid/grid_description.h"

class grid_storage;
class transaction;

enum class sql_product { postgresql, sqlite, oracle, sqlserver, other };

// By the session's product code ("O84", "MSS", "ODBC") and, for "ODBC", the name the driver
// reports for its database.
sql_product product_of(const QString& dbms_code, const QString& driver_dbms_name);
// The product of the connected session.
sql_product session_product(transaction& session);

// One value in the neutral form the literal functions read: ISO dates "2024-01-31", date-times
// "2024-01-31 12:34:56[.ffffff]", times "12:34:56[.ffffff]", decimals "-12.340", reals in
// shortest round-trip form ("0.1", "1e+300", "inf", "-inf", "nan").
struct literal_value {
    value_kind kind = value_kind::text;
    bool null = true;
    QString text;
};

// The cell as it is now, as it was retrieved, and a row of the delete buffer (index from 1).
literal_value current_value(const grid_storage& storage, long row, int column);
literal_value original_value(const grid_storage& storage, long row, int column);
literal_value deleted_value(const grid_storage& storage, long index, int column);

QString postgresql_literal(const literal_value& value);
QString sqlite_literal(const literal_value& value);
QString oracle_literal(const literal_value& value);
QString sqlserver_literal(const literal_value& value);
QString other_literal(const literal_value& value);
QString sql_literal(sql_product product, const literal_value& value);

// 'text' with every ' doubled.
QString quoted_text(const QString& text);
