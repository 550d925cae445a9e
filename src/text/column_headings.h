#pragma once
// The headings of a result grid: each column's database name, the part after a table
// qualifier, optionally upper-cased and numbered "n)". A column the query computes (the grid's
// database name "compute_0001", …) is named by the label the grid gave it, and that name is
// kept as its database name, so that making the headings again never piles up numbers.

#include <QString>
#include <QVector>

struct heading_source {
    QString dbname;  // the column's database name
    QString label;   // the text of its heading label
};

struct column_heading {
    QString dbname;  // the database name to keep (changed only for computed columns)
    QString text;    // the heading label's new text
};

// The heading of column p_column (from 1).
column_heading make_column_heading(int p_column, const heading_source& p_source, bool p_order,
                                   bool p_upper);
// The headings of all columns, in column order.
QVector<column_heading> make_column_headings(const QVector<heading_source>& p_columns, bool p_order,
                                             bool p_upper);

// The column name a heading shows: with numbered headings everything after the first ")" (the
// whole text when there is none).
QString heading_column_name(const QString& p_heading, bool p_is_column_order);
