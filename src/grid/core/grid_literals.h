#pragma once
// SQL literals of stored grid values, one small function per database product, so that the
// grid's generated statements (the update, the filter the worksheet inserts) carry values the
// database reads back exactly, whatever its session settings (date order, language, escape
// handling), and no value can change what a statement does.
//
// Values are the storage's own (grid_storage::value, grid_rows.h: row_cursor): decimals with their
// exact digits (never through a double), reals with the shortest digits that read back to the same
// double, date-times and times with their microseconds, and a value the grid keeps as the
// database's text ("NaN", "24:00:00") as a text literal the database reads back into its type.

#include <QString>

#include <optional>

#include "grid/core/grid_values.h"
#include "platform/session/sql_parameter.h"

class transaction;

enum class sql_product { postgresql, sqlite, oracle, sqlserver, other };

// By the session's product code ("O84", "MSS", "ODBC") and, for "ODBC", the name the driver
// reports for its database.
sql_product product_of(const QString& dbms_code, const QString& driver_dbms_name);
// The product of the connected session.
sql_product session_product(transaction& session);

QString postgresql_literal(const grid_value& value);
QString sqlite_literal(const grid_value& value);
QString oracle_literal(const grid_value& value);
QString sqlserver_literal(const grid_value& value);
QString other_literal(const grid_value& value);
QString sql_literal(sql_product product, const grid_value& value);

// The value as a parameter of a prepared statement, reading as its literal does: nullopt where
// the literal stays in the statement's text (a product whose literals wrap values in its own
// functions).
std::optional<sql_parameter> sql_parameter_of(sql_product product, const grid_value& value);

// 'text' with every ' doubled.
QString quoted_text(QStringView text);
