#pragma once
// The "save as" of a grid's rows: to a file the user names in the save dialog of its format (or
// a name given), or to the clipboard in the tab-text layout. The document writes the rows.

#include <QString>
#include <QStringList>
#include <functional>

#include "grid/core/grid_save.h"

class grid_document;

// Writes every row, after a heading line when `heading`, to `file` (an empty name: the user is
// asked for one) or to the clipboard. The heading line holds `headings`, a text a column, or
// when none are given each column's database name. 1 when written, 0 when the user cancelled
// the dialog, -1 when it failed; `report` tells why, and what the format could not carry.
// `progress` hears of the rows written every so often.
int save_grid_rows(const grid_document& document, const QString& file, save_format format,
                   bool heading, save_report* report = nullptr, const QStringList& headings = {},
                   std::function<void(long rows)> progress = {});
