#pragma once
// The condition text that Alt+click on a cell (and "現在列名 = セル値") puts into the editor:
// the column's name, then " IS NULL" for a null cell, otherwise " = " and the value, quoted
// for text columns, read with TO_DATE on Oracle for date columns, and for dates on other
// products and for binary values as the literal the caller made.

#include <QDateTime>
#include <QString>

enum class filter_value_kind { number, date, string, binary };

// By the beginning of the grid's column type, lower-cased: "decimal", "int", "long", "number"
// are numbers; "date" (also "datetime") is a date; "binary" is binary; everything else ("time",
// "timestamp", character types) a string.
filter_value_kind filter_value_kind_of(const QString& p_column_type);

// A date value's text form in conditions: year/month/day hour:minute:second.
QString filter_date_text(const QDateTime& p_value);

// p_heading is the heading label's text (with its number when p_is_column_order); p_value is
// the cell's text form, for a date on Oracle filter_date_text, for a date on other products and
// for a binary value already the product's literal. A quote inside a text value is doubled.
QString sql_filter_text(const QString& p_heading, bool p_is_column_order,
                        const QString& p_column_type, bool p_is_null, const QString& p_value,
                        const QString& p_dbms);
