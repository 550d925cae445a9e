#pragma once
// A typed INSERT of literals as a prepared statement: the statement's shape (its own text with
// each literal value replaced by a ?, cast where the literal's type would otherwise be lost)
// and the literals as parameters, so that a script of many INSERTs of one shape is parsed and
// planned once.
//
// Only a statement whose every value reads the same as a parameter is taken:
//   INSERT INTO name [(column, …)] VALUES (value, …) [;]
// with names plain or in quotes and each value a string literal '…' (with '' for a quote), a
// number (a sign, digits, a point, an exponent) or NULL. Anything else (an expression, a
// function, a cast, E'…', a comment, several rows) leaves the statement as it is typed.
//
// The types are those the literals have: on PostgreSQL a string stays of unknown type (the
// column's own decides), an integer is int4, int8 or numeric by its size, a number with a
// point or an exponent numeric; on SQLite a string is TEXT, an integer INTEGER (within 64 bits)
// and any other number REAL as SQLite's own reading of it (CAST of its text).

#include <QString>
#include <optional>

#include "platform/session/sql_parameter.h"

enum class insert_dialect { postgresql, sqlite };

std::optional<prepared_call> insert_with_parameters(const QString& sql, insert_dialect dialect);
