#pragma once
// A result's columns as the driver or the native library describes them, before the grid's
// description is made of them (grid_description.cpp).

#include <QString>
#include <QVector>

class transaction;

// One column of a result as the driver or the native library describes it.
struct described_column {
    QString label;
    int sql_type = 0;  // ODBC's type (a native column's is mapped to it)
    int size = 0;
    int digits = 0;
    int display = 0;  // characters a value needs at most (0: unknown)
    bool nullable = true;
    QString declared_type;
    QString catalog;
    QString schema;
    QString base_table;  // empty for a computed column
    QString base_column;
};

// The columns through the native library, the types mapped to ODBC's as the drivers map them;
// false with `error` set on failure.
bool describe_native(transaction& session, const QString& sql, QVector<described_column>& out,
                     QString& error);
