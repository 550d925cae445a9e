#pragma once
// The lines of a script that a database's own client acts on itself rather than sending: the
// cutter passes over (or ends a statement at) exactly these, and the editor's colouring shows
// them so.

#include <QStringView>

// Oracle: whether the line (without its blanks) is a SQL*Plus command, as it is read at a
// statement's start: "@file", "@@file", or a first word naming a command (SET but for SQL's SET
// TRANSACTION, SET ROLE and SET CONSTRAINT[S]; PROMPT, REMARK, DEFINE, COLUMN, SPOOL, SHOW,
// WHENEVER, EXECUTE, ...), with the shortest abbreviation SQL*Plus takes.
bool is_sqlplus_command(QStringView line);

// Oracle: whether the SQL*Plus command is REMARK (REM), a comment: passed over without a word.
bool is_sqlplus_remark(QStringView line);

// Oracle: a SQL*Plus command line ending with "-" goes on on the next line.
bool sqlplus_command_goes_on(QStringView line);

// SQL Server: when the line (without its blanks) is a batch end, GO or "GO n" (a line comment
// may follow), how often the batch runs; otherwise 0.
int go_line_count(QStringView line);

// PostgreSQL: whether the psql command (from its "\") sends the statement before it: \g and
// its kin, \crosstabview, \watch.
bool psql_command_sends(QStringView command);

// PostgreSQL: whether the psql command (from its "\") is only "send it", \g or \gx without
// arguments, which the run does by running the statement.
bool psql_command_only_sends(QStringView command);
