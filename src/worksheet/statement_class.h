#pragma once
// What kind of statement the executor has in hand: a query, one of the four catalog commands
// (DESC, TAB, SYS, KEY) or any other statement, told by the statement's beginning.

#include <QString>

#include "worksheet/statement_cutter.h"

enum class statement_kind {
    none,       // shorter than 3 characters: skipped
    query,      // SELECT
    desc,       // DESC: columns of a table
    tables,     // TAB: tables and views of the user
    systables,  // SYS: system tables and views
    pkey,       // KEY or PK: primary key columns of a table
    other       // executed directly on the session
};

struct statement_class {
    statement_kind kind = statement_kind::none;
    // The statement without its leading blanks (a block comment before it leaves one).
    QString statement;
    // The grid construction's mode: "SELECT", "DESC", "TABLES", "SYSTABLES", "PKEY"; empty for
    // other statements.
    QString mode;
    // The log line while it runs: "SELECT実行中…" and so on, or op + "...".
    QString log_line;
    // Other statements: the flattened statement, as it is executed, and its first word
    // upper-cased ("COMMIT", "UPDATE").
    QString flattened;
    QString op;
    // DESC and KEY: the name after the command word, blanks removed (may hold "owner.table").
    QString name;
};

// Tests the beginning, upper-cased, in the order SELECT, DESC, TAB, SYS, KEY/PK; leading
// blanks do not count, so a statement that began with a comment counts by its first word.
// Statements are flattened by the rules of `options`.
statement_class classify_statement(const QString& p_sql, const cut_options& options = {});

// Whether the statement has a WHERE of its own: the word outside quotes, comments and
// parentheses (a WHERE inside a subquery limits only the subquery), read by the rules of
// `options` as the cutter reads the script.
bool has_own_where(const QString& p_sql, const cut_options& options = {});

// The statement with the passwords it sets hidden, for what is kept of it: in a CREATE or
// ALTER statement, the quoted text after PASSWORD (PostgreSQL's roles, SQL Server's logins:
// "PASSWORD 'x'", "PASSWORD = 'x'") and whatever follows IDENTIFIED BY (Oracle's users and
// links) read as "********", its quotes kept. Read by the rules of `options`.
QString without_passwords(const QString& p_sql, const cut_options& options = {});
