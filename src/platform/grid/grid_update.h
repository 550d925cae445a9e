#pragma once
// The statements of a grid update: one INSERT, UPDATE or DELETE per changed row, with the
// update table and the column names in double quotes (unless the session's DelimitIdentifier
// is 'no') and the values as literals of the session's product.
//
// Order: first the rows of the delete buffer (in the order they were deleted), then the rows
// of the grid from the top, each as an UPDATE (changed) or INSERT (new and given a value). The
// deletes go first so that a row deleted and entered again with the same key does not meet
// its old self.
//
// The WHERE clause holds the key columns with their values as retrieved (update where 0), also
// the updatable columns (1) or the changed updatable columns (2); a null value is "IS NULL".
// A changed key is updated in place, or with update key in place off deleted and inserted.
// Only updatable columns are written; an UPDATE sets only the columns that changed.

#include <QString>
#include <QStringList>
#include <QVector>
#include <vector>

#include "platform/grid/grid_literals.h"

struct grid_description;

enum class grid_statement_kind { insert_row, update_row, delete_row };

struct grid_statement {
    grid_statement_kind kind = grid_statement_kind::update_row;
    long row = 0;  // the grid row; for a delete, the index in the delete buffer
    QString sql;
};

// "name" with every " doubled; each part of "owner.table" quoted on its own. A part already in
// double quotes stays as it is.
QString quoted_identifier(const QString& name);

class grid_update_writer {
  public:
    // delimit: identifiers in double quotes (the session's DelimitIdentifier).
    grid_update_writer(const grid_description& description, sql_product product,
                       bool delimit = true);

    // Why the grid cannot update (no table, no updatable column, no key column when rows of
    // the database are to be found); empty when it can.
    QString problem(bool needs_key) const;
    // The statement of the row a cursor over the delete buffer is on.
    grid_statement for_deleted(const row_cursor& deleted) const;
    // The statements of the grid row a cursor is on: none when it is unchanged or new without
    // values, two (DELETE and INSERT) when its key changed with update key in place off.
    QVector<grid_statement> for_row(const row_cursor& row) const;

  private:
    QString identifier(const QString& name) const;
    QString name_of(int column) const;  // as written in the statements
    const QString& column_name(int column) const;
    // changed_columns: by column from 0, for update where 2 (empty for a deleted row).
    QString where_clause(const row_cursor& row, bool deleted,
                         const std::vector<bool>& changed_columns) const;
    grid_statement insert_for(const row_cursor& row) const;

    const grid_description& description_;
    sql_product product_;
    bool delimit_;
    QString table_;
    QStringList names_;  // by column from 0
};

// The error text of an UPDATE or DELETE that reached `rows` rows instead of exactly one.
QString affected_rows_error(long rows);
