#pragma once
// Whose lexical and statement rules a script is read by: the statement cutter cuts by them and
// the editor colours by them.

// Whose rules the cutter follows beyond the plain ones.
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
