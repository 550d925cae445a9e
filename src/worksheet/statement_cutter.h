#pragma once
// Cutting the editor text into statements, and flattening a statement into one line.

#include <QString>
#include <QStringList>
#include <functional>

#include "worksheet/sql_dialect.h"

// Takes the next statement from p_mysql (text that is empty or ends with CR LF) and shortens
// p_mysql to the text after the lines consumed. Comments, blank lines and the blanks around each
// line are dropped; the statement's lines are joined by CR LF. `breathe` is called now and then
// on long texts so the user interface can process pending events (empty: never); it must not
// change p_mysql.
QString wf_get_a_sql(QString& p_mysql, const std::function<void()>& breathe = {});

struct cut_options {
    sql_dialect dialect = sql_dialect::standard;
    // A line break inside a quoted text or name is flattened to LF alone (what the database's
    // own client sends) rather than kept as CR LF.
    bool lf_in_quotes = false;
};

// The same cut by the rules of `options`; the standard dialect cuts exactly as above.
QString wf_get_a_sql(QString& p_mysql, const cut_options& options,
                     const std::function<void()>& breathe = {});

enum class piece_kind {
    statement,
    // PostgreSQL's COPY ... FROM STDIN with the script's lines after it up to "\." as its data.
    copy_from_stdin,
};

// What the next cut takes from a script by a database's rules.
struct cut_piece {
    piece_kind kind = piece_kind::statement;
    QString statement;  // as wf_get_a_sql returns it (may be empty)
    QString copy_data;  // copy_from_stdin: the data lines, each ended by LF, without "\."
    qsizetype copy_rows = 0;
    // The client's own command lines passed over on the way (psql's "\..." commands,
    // SQL*Plus commands), as written.
    QStringList passed_over;
    int runs = 1;  // SQL Server's "GO n": how often the batch runs
};

// The next piece of p_mysql by the rules of `options`, as wf_get_a_sql cuts it.
cut_piece cut_next_piece(QString& p_mysql, const cut_options& options,
                         const std::function<void()>& breathe = {});

// Every CR LF and every TAB outside quoted texts and names replaced by a blank, then the blanks
// around it removed. Quoted texts and names, as the rules of `options` read them, stay byte for
// byte, but for their line breaks when `options` asks for LF.
QString flatten_statement(const QString& p_sql, const cut_options& options = {});
