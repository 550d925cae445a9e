#pragma once
// Grids of ODBC's catalog functions, for databases whose own catalog views the program does not
// know: SQLColumns, SQLTables and SQLPrimaryKeys answer the catalog commands in the columns the
// Oracle dictionary queries give:
//   columns       ID, COLUMN_NAME, TYPE ("type(size)", "type(precision,scale)"), NULLABLE (Y/N),
//                 DATA_DEFAULT;
//   tables        TABLE_NAME, TABLE_SCHEM (the schema of a table, "(VIEW)" for a view);
//   primary keys  NO, COLUMN_NAME, PK_NAME.
// The grid's fetch runs the call and reads its rows like a SELECT's (grid_fetch.h), turning
// each row of the function's own columns into one of these.

#include <sql.h>
#include <sqlext.h>

#include <QString>

#include "grid/core/grid_description.h"

class grid_storage;
class transaction;

// How the call reads, with its arguments: «SQLColumns(NULL, 'public', 'emp', NULL)».
QString catalog_call_text(const catalog_call& call);

// Runs the call on an allocated statement; the schema and table are matched exactly (pattern
// characters escaped where the function takes a pattern).
SQLRETURN execute_catalog_call(SQLHDBC dbc, SQLHSTMT stmt, const catalog_call& call);

// On a native connection, which has no catalog functions: a query of the database's own catalog
// (PostgreSQL when `postgresql`, else SQLite) that gives the function's own columns, in its
// order, so that the same rows are made of it.
QString native_catalog_query(const catalog_call& call, bool postgresql);

// The function's own columns that the rows are made of: the call's result has at least these.
int catalog_result_columns(catalog_function function);

// The grid's description for the call, styled by the presentation text. Its columns are fixed,
// so the database is not asked.
grid_description describe_catalog(const catalog_call& call, const QString& presentation);

// Appends to `target` (the columns of describe_catalog) one row for every row of `result`
// (the function's own columns, all as text).
void add_catalog_rows(catalog_function function, const grid_storage& result, grid_storage& target);

// The name of the table or view that `table` names in `schema` (any schema when empty), as
// SQLTables tells and the database keeps it; empty when there is none. Names are matched in
// `letter_case` (a database whose names ignore it: «track» finds the table "Track").
QString catalog_table_name(transaction& session, const QString& schema, const QString& table,
                           Qt::CaseSensitivity letter_case = Qt::CaseSensitive);
