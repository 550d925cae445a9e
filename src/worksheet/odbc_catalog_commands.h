#pragma once
// The catalog commands DESC, TAB, SYS and KEY on a database of any other product, answered by
// ODBC's catalog functions instead of the products' own dictionary queries.

#include <QString>

#include "grid/core/grid_description.h"
#include "worksheet/statement_class.h"

class transaction;

// Finds the table of a DESC or KEY command (the owner is the catalog's schema): the names as
// typed, then upper-cased, then lower-cased, as databases fold unquoted names either way. The
// first that exists is written back; nothing found leaves them as they were.
bool find_catalog_table(transaction& session, QString& p_owner, QString& p_table);

// The catalog call that answers the command: SQLColumns for DESC, SQLTables with the types
// TABLE and VIEW for TAB and SYSTEM TABLE and SYSTEM VIEW for SYS, SQLPrimaryKeys for KEY.
catalog_call catalog_command_call(statement_kind p_kind, const QString& p_owner,
                                  const QString& p_table);
