#pragma once
// The rows of a storage as a whole: the row cursor, which walks them with their states, their
// current and original values and the delete buffer (for the update, export, import and
// search), and the bulk append, which converts rows of texts into new rows.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>
#include <cstddef>
#include <vector>

#include "grid/core/grid_storage.h"

// ---- rows -----------------------------------------------------------------------------------

// Walks the rows of a storage: the grid's rows in their order, or the delete buffer in the
// order of deletion. The storage must not change while a cursor walks it.
//
//   for (row_cursor rows(storage); rows.next();)
//       if (rows.state() == row_state::data_modified) ... rows.original(c) ... rows.value(c)
class row_cursor {
  public:
    enum class which { grid_rows, deleted_rows };
    explicit row_cursor(const grid_storage& storage, which rows = which::grid_rows);

    // Moves to the next row (the first at the first call); false after the last.
    bool next();
    long count() const;       // rows this cursor walks
    long position() const;    // from 1: the grid's row number, or the index in the delete buffer
    row_state state() const;  // a deleted row keeps the state it had when it was deleted
    grid_value value(int column) const;     // the current value
    grid_value original(int column) const;  // as retrieved (the current value when unchanged)
    bool modified(int column) const;        // current and original differ

  private:
    const grid_storage& storage_;
    which which_;
    long position_ = 0;
};

// ---- bulk append ----------------------------------------------------------------------------

struct cell_error {
    long row = 0;  // the grid's row number the row would have had
    int column = 0;
    QString text;  // the text that does not fit the column
};

struct append_result {
    long appended = 0;               // rows added
    std::vector<cell_error> errors;  // the cells of the first refused row; empty when all fit
};

// Converts one row of texts (fields in column order) by the column kinds of `rows`, as a typed
// edit of each column converts it, into a new row (new_modified) at the end of `rows`: an empty
// or missing field is null (whatever the type), extra fields are ignored. `empty_texts` (fields
// in ascending order) are empty fields that stand for an empty text: in a text column they are
// one, elsewhere null. `nulled_texts`, when given, counts the other empty fields that made a
// text column's cell null. With `columns`, a
// value must also be one its column takes (an integer column's range). False when a field does
// not convert: each bad cell is added to `errors` (with `row` as its row number) and the row is
// left at the end with those cells null, for the caller to leave out or drop. Typed all the
// way: no QVariant and no string made for a field. Rows go straight into a grid's storage
// while it announces them, or into a storage of their own appended at once
// (grid_storage::append takes a count).
bool append_text_row(grid_storage& rows, const QStringView* fields, std::size_t count, long row,
                     std::vector<cell_error>& errors, const QVector<grid_column>* columns = nullptr,
                     const std::vector<std::size_t>* empty_texts = nullptr,
                     long* nulled_texts = nullptr);

// Appends rows of texts as new rows (state new_modified), each converted as above. All or
// nothing: when a row holds a text that does not convert, nothing is added and each bad cell of
// the first such row is reported.
append_result append_texts(grid_storage& storage, const std::vector<QStringList>& rows);
