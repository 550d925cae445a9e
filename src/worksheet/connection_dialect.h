#pragma once
// Whose rules the worksheets cut and colour SQL by on the current connection.

#include <QString>

#include "worksheet/sql_dialect.h"

struct ini_settings;
class transaction;

// The connected database's rules when the settings ask for them, else the plain ones: Oracle
// or SQL Server for the product chosen in the connection window (`dbms`) or named by the
// driver, PostgreSQL or SQLite when the driver names it.
sql_dialect connection_dialect(const ini_settings& ini, const QString& dbms, transaction& session);

// Whether the connection is to Oracle: the product chosen in the connection window (`dbms`) or
// the one its driver names. Oracle keeps an empty text as NULL.
bool is_oracle_connection(const QString& dbms, transaction& session);
