#pragma once
// The catalog commands' queries for Oracle and SQL Server, and the table names around them:
// splitting "owner.table", finding the case under which a table exists, and the table a
// grid's SELECT reads from. The query texts keep their line breaks, TABs and blanks, so that
// the SQL view shows them as written. For any other product the statement runs as typed.
//
// The existence checks run on the session; they get the session's counting through
// count_function, so that the rules here stay free of it.

#include <QString>
#include <QVector>
#include <functional>

struct owner_table {
    QString owner;
    QString table;
};

// "owner.table": the part before the first "." and the part after it; without a ".", an empty
// owner and the whole name as the table.
owner_table split_owner_table(const QString& p_name);

// A name inside a quoted literal of a query text: every ' doubled.
QString sql_literal_text(const QString& p_name);

// DESC: the columns of owner.table (names normalised by wf_convert_owner_table).
QString desc_query(const QString& p_dbms, const QString& p_owner, const QString& p_table,
                   const QString& p_statement);
// TAB: the user's tables and views.
QString tables_query(const QString& p_dbms, const QString& p_statement);
// SYS: the system tables and views.
QString systables_query(const QString& p_dbms, const QString& p_statement);
// KEY: the primary key columns of owner.table.
QString pkey_query(const QString& p_dbms, const QString& p_owner, const QString& p_table,
                   const QString& p_statement);

// A single-value query with its bound input values.
struct bound_query {
    QString sql;
    QVector<QString> inputs;
};

// Runs a counting query on the session: the count, 0 when the query fails or gives no row.
using count_function = std::function<long(const bound_query&)>;

// The counting queries of wf_exist_table, in order: the second runs only when the first counts
// 0. Empty for a product that has none. The names are bound exactly as received.
QVector<bound_query> exist_table_queries(const QString& p_dbms, const QString& p_ownername,
                                         const QString& p_tablename);

// Whether the table or view exists: the last count taken is above 0.
bool wf_exist_table(const QString& p_dbms, const QString& p_ownername, const QString& p_tablename,
                    const count_function& p_count);
// SQL Server form: whether an object of that name with columns exists (any owner).
bool wf_exist_table(const QString& p_dbms, const QString& p_tablename,
                    const count_function& p_count);

// Tries the owner upper-cased with the table as passed, then both upper-cased, then the owner
// "SYS" with the table upper-cased; the first that exists is written back and gives true.
// Nothing found: the names stay as they were and the answer is false. On Oracle a V$ name (a
// public synonym) exists when its V_$ view does; the V$ name is written back.
bool wf_convert_owner_table(const QString& p_dbms, QString& p_owner, QString& p_table,
                            const count_function& p_count);

// The table named after the first "FROM" (searched without regard to case, also inside a word)
// of a SELECT text, up to the first blank or comma, in the case it was written.
QString wf_get_tablename(const QString& p_select);
