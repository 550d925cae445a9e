#pragma once
// What a typed text makes of a cell: the one check shared by the cell editor and the imports,
// so that a value is accepted or refused the same way whichever road it comes by.

#include <QString>
#include <QVariant>

#include "grid/core/grid_description.h"

// The value `text` gives a cell of `column`, converted to what the column stores: false when
// the column's type refuses it (not a number, no such date, out of the integer's range).
bool cell_value(const grid_column& column, const QString& text, QVariant& value);

// What the grid tells the user when the column refuses a typed value.
QString refused_value_text(const grid_column& column);

// Whether an integer column of this precision takes the value.
bool integer_fits(const grid_column& column, qlonglong value);

// The check beyond the conversion to the column's kind (the range of an integer column), for a
// value the storage converted itself.
bool value_fits(const grid_column& column, const QVariant& converted);
