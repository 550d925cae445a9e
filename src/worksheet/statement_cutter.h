#pragma once
// Cutting the editor text into statements, and flattening a statement into one line.

#include <QString>
#include <functional>

// Takes the next statement from p_mysql (text that is empty or ends with CR LF) and shortens
// p_mysql to the text after the lines consumed. Comments, blank lines and the blanks around each
// line are dropped; the statement's lines are joined by CR LF. `breathe` is called now and then
// on long texts so the user interface can process pending events (empty: never); it must not
// change p_mysql.
QString wf_get_a_sql(QString& p_mysql, const std::function<void()>& breathe = {});

// Whose rules the cutter follows beyond the plain ones above.
enum class sql_dialect {
    standard,  // the plain rules only
    // Also: dollar-quoted bodies ($$ ... $$, $tag$ ... $tag$) and quoted texts over several
    // lines are kept whole and exactly as written (E'...' with its backslash escapes); block
    // comments nest; the BEGIN ATOMIC ... END body of CREATE [OR REPLACE] FUNCTION/PROCEDURE
    // keeps its ";"s; lines beginning with "\" (psql's meta-commands) are passed over.
    postgresql,
    // Also: a line holding only "/" ends the statement; a PL/SQL block (CREATE [OR REPLACE]
    // PROCEDURE, FUNCTION, PACKAGE [BODY], TRIGGER, TYPE BODY, or one beginning with DECLARE or
    // BEGIN) keeps its ";"s and runs to that line.
    oracle,
};

struct cut_options {
    sql_dialect dialect = sql_dialect::standard;
};

// The same cut by the rules of `options`; the standard dialect cuts exactly as above.
QString wf_get_a_sql(QString& p_mysql, const cut_options& options,
                     const std::function<void()>& breathe = {});

// Every CR LF and then every TAB replaced by a blank, then the blanks around it removed.
QString flatten_statement(const QString& p_sql);
