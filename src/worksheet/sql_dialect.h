#pragma once
// Whose lexical and statement rules a script is read by: the statement cutter cuts by them and
// the editor colours by them.

#include <type_traits>

// Whose rules the cutter follows beyond the plain ones. By any database's rules a removed block
// comment leaves a blank, and what follows a statement's ";" on its line is the next statement.
enum class sql_dialect {
    standard,  // the plain rules only
    // Also: dollar-quoted bodies ($$ ... $$, $tag$ ... $tag$) and quoted texts over several
    // lines are kept whole and exactly as written (E'...' with its backslash escapes); block
    // comments nest; the BEGIN ATOMIC ... END body of CREATE [OR REPLACE] FUNCTION/PROCEDURE and
    // parentheses keep their ";"s; psql's commands ("\" to the line's end) are passed over, and
    // \g and its kin end the statement before them; COPY ... FROM STDIN takes the lines up to
    // "\." as its data.
    postgresql,
    // Also: a line holding only "/" ends the statement; q'[...]' quotes and quoted texts over
    // several lines are kept whole; SQL*Plus command lines at a statement's start are passed
    // over; a PL/SQL block (CREATE [OR REPLACE] PROCEDURE, FUNCTION, PACKAGE [BODY], TRIGGER,
    // TYPE BODY, or one beginning with DECLARE or BEGIN) keeps its ";"s and runs to that line.
    oracle,
    // Also: quoted texts and quoted names over several lines are kept whole and exactly as
    // written (no backslash escapes, no dollar quotes); a trigger's BEGIN ... END body keeps
    // its ";"s.
    sqlite,
    // Also: a line holding only GO (or GO n) ends the batch, which is sent whole with its ";"s;
    // quoted texts over several lines are kept whole; block comments nest.
    sqlserver,
};

// Whether a quoted text or name goes on past the line end instead of ending on its line.
constexpr bool quotes_span_lines(sql_dialect dialect) {
    return dialect != sql_dialect::standard;
}

// Whether block comments nest.
constexpr bool comments_nest(sql_dialect dialect) {
    return dialect == sql_dialect::postgresql || dialect == sql_dialect::sqlserver;
}

// Calls fn with `dialect` as a constant (std::integral_constant), so that each dialect's walk
// is compiled on its own.
template <typename fn_t>
decltype(auto) with_dialect(sql_dialect dialect, fn_t&& fn) {
    switch (dialect) {
        case sql_dialect::postgresql:
            return fn(std::integral_constant<sql_dialect, sql_dialect::postgresql>());
        case sql_dialect::oracle:
            return fn(std::integral_constant<sql_dialect, sql_dialect::oracle>());
        case sql_dialect::sqlite:
            return fn(std::integral_constant<sql_dialect, sql_dialect::sqlite>());
        case sql_dialect::sqlserver:
            return fn(std::integral_constant<sql_dialect, sql_dialect::sqlserver>());
        case sql_dialect::standard:
            break;
    }
    return fn(std::integral_constant<sql_dialect, sql_dialect::standard>());
}
