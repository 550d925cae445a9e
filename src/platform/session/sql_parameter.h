#pragma once
// A value sent beside a prepared statement's text in place of its literal. Each path binds it
// in the form its library reads exactly: libpq every value as the text a literal would hold
// (bytes as \x hex), SQLite and ODBC numbers typed, texts as texts, bytes as bytes.

#include <QByteArray>
#include <QString>
#include <QVector>
#include <cstdint>

struct sql_parameter {
    enum class type : std::uint8_t { null, text, integer, real, decimal, binary };
    type kind = type::null;
    // Every kind but null and binary: the value as the database reads it from a literal's
    // inside (digits, ISO dates, 'NaN').
    QString text;
    std::int64_t integer = 0;  // integer
    double real = 0;           // real
    QByteArray bytes;          // binary
};

// One run of a prepared statement: its text with a ? for each value, and the values.
struct prepared_call {
    QString shape;
    QVector<sql_parameter> values;
};
