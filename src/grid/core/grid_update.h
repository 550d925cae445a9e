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
// Only updatable columns are written, never one the table generates; an UPDATE sets only the
// columns that changed.
//
// Names: the update table is a name as SQL writes it ("s1"."t", s1.t, [dbo].[t]); column names
// are the driver's own. Each part goes out in double quotes with its inner quotes doubled (or
// plain, when the connection asked so and the part is a regular identifier), so that no name
// can change what a statement does.

#include <QString>
#include <QStringList>
#include <QVector>
#include <span>
#include <vector>

#include "grid/core/grid_literals.h"
#include "grid/core/grid_rows.h"

struct grid_description;
class statement_writing;

enum class grid_statement_kind { insert_row, update_row, delete_row };

class transaction;

// What a handler that sees a statement before it is sent answers.
enum class preview_answer {
    send,  // the grid sends the statement (its text as the handler left it)
    stop,  // the update stops here and fails
    skip,  // the grid passes over it and counts it as sent (the handler sent it itself)
};

struct grid_statement {
    grid_statement_kind kind = grid_statement_kind::update_row;
    long row = 0;  // the grid row; for a delete, the index in the delete buffer
    QString sql;
    // The WHERE clause holds the table's whole primary key with values: it reaches one row at
    // most, so there is nothing to undo when it reaches none.
    bool one_row_at_most = false;
    // The same statement with a ? in place of each value and the values beside it, for the
    // session to prepare once per shape; empty where a value keeps its literal, or once the
    // text was changed (by a preview handler, for the retry): then `sql` goes as it stands.
    // A writer asked for shapes alone leaves `sql` empty (grid_update_writer::text_of writes
    // it when it is to be shown).
    QString shape;
    QVector<sql_parameter> parameters;
    // An INSERT's shape: where its row of values "(…)" begins, which ends the shape; -1 for
    // the other statements.
    qsizetype row_values_at = -1;
    bool from_delete_buffer = false;   // `row` is the index in the delete buffer
    bool sent_without_quotes = false;  // the retry without the first pair of double quotes
};

// One name part as the database knows it, in double quotes with every " doubled.
QString quoted_name(QStringView name);
// A regular identifier: a letter or "_", then letters, digits, "_", "$" or "#". Written without
// quotes it names the same thing (up to the case the database folds it to).
bool is_regular_identifier(QStringView name);
// The parts of a name as SQL writes it: split at the dots outside quotes; a part in "…" (with
// "" for a quote), […] (with ]] for a bracket) or `…` stands for what is inside; any other
// part is taken as it stands, quotes and all.
QStringList name_parts(const QString& name);
// The parts of a name as SQL writes it, each quoted (quoted_name), joined by dots.
QString quoted_identifier(const QString& name);
// A qualified name of raw parts (catalog, schema, table; empty ones left out), each quoted.
QString qualified_name(const QStringList& parts);

class grid_update_writer {
  public:
    // delimit: identifiers in double quotes (the session's DelimitIdentifier).
    grid_update_writer(const grid_description& description, sql_product product,
                       bool delimit = true);

    // Statements with their shapes alone, where nothing is to read their texts and the session
    // runs the shapes (a product whose every value goes as a parameter): writing each value's
    // literal costs more than sending the row.
    void write_shapes_alone() {
        shapes_alone_ = product_ == sql_product::postgresql || product_ == sql_product::sqlite;
    }
    // The text of a statement this writer wrote, with its values as literals, from the rows of
    // `storage` it was written from (as it was sent, for a retry without quotes).
    QString text_of(const grid_statement& statement, const grid_storage& storage) const;

    // Why the grid cannot update (no table, no updatable column, no key column when rows of
    // the database are to be found); empty when it can.
    QString problem(bool needs_key) const;
    // The statement of the row a cursor over the delete buffer is on.
    grid_statement for_deleted(const row_cursor& deleted) const;
    // The statements of the grid row a cursor is on: none when it is unchanged or new without
    // values, two (DELETE and INSERT) when its key changed with update key in place off.
    QVector<grid_statement> for_row(const row_cursor& row) const;

    // The update table as the statements name it.
    const QString& table() const { return table_; }

  private:
    QString identifier(const QString& name) const;
    QString name_of(int column) const;  // as written in the statements
    const QString& column_name(int column) const;
    // Whether INSERT and SET name the column: updatable, and not computed by the table itself.
    bool written(int column) const;
    // changed_columns: by column from 0, for update where 2 (empty for a deleted row).
    void write_where(statement_writing& out, const row_cursor& row, bool deleted,
                     const std::vector<bool>& changed_columns) const;
    // Whether the WHERE clause of the row finds it by the whole primary key.
    bool by_primary_key(const row_cursor& row) const;
    grid_statement insert_for(const row_cursor& row) const;

    const grid_description& description_;
    sql_product product_;
    bool delimit_;
    bool shapes_alone_ = false;
    QString table_;
    QStringList names_;  // by column from 0
    // The head of the last INSERT written ("INSERT INTO t (…) VALUES "), its columns and names.
    mutable QString insert_head_;
    mutable std::vector<int> insert_head_columns_;
    mutable qsizetype insert_head_names_ = 0;
    mutable std::vector<int> insert_columns_;  // room for each row's columns
};

// The error text of an UPDATE or DELETE that reached `rows` rows instead of exactly one.
QString affected_rows_error(long rows);

// The statement without its first pair of double quotes (the first " and the next one found
// from the second character after it), for a table or column whose name the database knows
// only in its folded case; empty when there is no such pair or when the text between the two
// is not a regular identifier (without its quotes it would name something else: "emp copy"
// would read as emp with the alias copy).
QString without_first_quotes(const QString& sql);
// Whether the session's last failure says a table or column does not exist.
bool says_name_not_found(const transaction& session);

enum class send_result { sent, failed, wrong_rows };
// Sends one statement of a grid update on the session: an UPDATE or DELETE must reach exactly
// one row, else its effect is undone (a savepoint around it, unless it reaches one row at most)
// and wrong_rows is returned with the count in the session's SQLNRows. A statement that fails
// because a name does not exist is tried once more without its first pair of double quotes
// (`statement.sql` then holds the text that was sent). On failure the session's fields describe
// the statement's own error.
send_result send_grid_statement(transaction& session, sql_product product,
                                grid_statement& statement);

// Whether a statement may go with others in one batch: prepared, and with nothing to undo
// when it reaches no row (an INSERT, or a WHERE that holds the whole primary key).
bool pipelinable(const grid_statement& statement);
// Whether the rows of INSERTs of one shape into `table` (as the statements name it) may go as
// one INSERT of several rows: nothing of the table's sees the statement rather than its rows
// (PostgreSQL's statement triggers and rules, which the database is asked for; SQLite has row
// triggers only). False for the other products.
bool inserts_may_group(transaction& session, sql_product product, const QString& table);
// The most rows one INSERT of several rows takes.
inline constexpr std::size_t max_grouped_rows = 64;
// Sends statements in order as send_grid_statement does, in one batch where the session runs
// batches and every one is pipelinable (with group_inserts, consecutive INSERTs of one shape
// as one INSERT of several rows): stops at the first that is not sent, leaving the transaction
// as sending them one by one would, with `result` saying why. Returns how many were sent.
std::size_t send_grid_statements(transaction& session, sql_product product,
                                 std::span<grid_statement> batch, send_result& result,
                                 bool group_inserts = false);
