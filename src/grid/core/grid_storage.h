#pragma once
// The rows of a result grid, kept compactly for a million rows and more:
//  - every column is a run of 8-byte slots in chunks of 65,536 rows (no reallocation while rows
//    arrive; the first chunk starts small and doubles up to that size, so a result of a few
//    rows holds a few kilobytes): integers as int64, reals as double, dates as Julian days,
//    date-times and times as microseconds, decimals as an exact int64 mantissa with a per-cell
//    scale byte (a longer decimal keeps its exact digits as text), texts (and binary values in
//    their hex form) as a reference into one shared text pool;
//  - a value the typed slot cannot hold ("NaN", "24:00:00") keeps the database's own text;
//  - one null bit per cell;
//  - rows are addressed through an order vector, so inserting and deleting moves 4 bytes a row;
//  - row states, the original values of changed rows only, the delete buffer and the selection.
// Rows and columns count from 1 in the public functions.

#include <QString>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "grid/core/grid_description.h"
#include "grid/core/grid_values.h"
#include "grid/core/text_pool.h"

enum class row_state : std::uint8_t { not_modified, data_modified, new_row, new_modified };

class grid_storage {
  public:
    static constexpr std::uint32_t chunk_rows = 1u << 16;

    grid_storage() = default;
    explicit grid_storage(const QVector<value_kind>& kinds) { reset(kinds); }
    // The columns of a description, with their kinds and the single precision of REALs.
    explicit grid_storage(const grid_description& description) { reset_columns(description); }
    grid_storage(grid_storage&&) = default;
    grid_storage& operator=(grid_storage&&) = default;

    // Drops all rows and takes these columns.
    void reset(const QVector<value_kind>& kinds);
    void reset_columns(const grid_description& description);
    // Drops all rows, changes, deleted rows and the selection; keeps the columns. With
    // keep_blocks the memory stays for the next rows (a batch filled again).
    void clear_rows(bool keep_blocks = false);

    int column_count() const { return int(columns_.size()); }
    long row_count() const { return long(rows_); }
    value_kind kind(int column) const { return columns_[column - 1].kind; }
    bool single(int column) const { return columns_[column - 1].single; }

    // Values as they are kept, for the texts of grid_values.h (display, exact, SQL literal,
    // CSV field) and the row cursor. Out of range: a null value.
    grid_value value(long row, int column) const;
    grid_value original_value(long row, int column) const;  // as retrieved
    // A row of the delete buffer (index from 1): its value when it was deleted, or as retrieved.
    grid_value deleted_value(long index, int column, bool original = false) const;
    row_state deleted_state(long index) const;
    // The current value of a cell differs from the one it was retrieved with.
    bool modified(long row, int column) const;

    // Cells. A null cell reads as an invalid QVariant; decimals read as their exact text.
    bool valid(long row, int column) const {
        return row >= 1 && row <= row_count() && column >= 1 && column <= column_count();
    }
    bool is_null(long row, int column) const;
    QVariant item(long row, int column) const;
    QString item_text(long row, int column) const;  // "" for null
    // Stores a value converted to the column's kind; an invalid QVariant stores null. False
    // (and no change) when the value cannot be converted.
    bool set_item(long row, int column, const QVariant& value);
    // Converts a value to what a column of this kind stores; false when it cannot.
    static bool convert(value_kind kind, const QVariant& value, QVariant& out);

    // Rows.
    long insert_row(long before);  // 0 or count + 1 appends; returns the new row number
    bool delete_row(long row);
    row_state state(long row) const { return row_state(flags_[index_of(row)] & state_mask); }
    long modified_count() const;
    long deleted_count() const { return long(deleted_.size()); }
    // The value the row had when it was retrieved (the current value of an unchanged row).
    // The texts are exact like item_text (a date-time keeps its microseconds).
    QVariant original_item(long row, int column) const;
    QString original_item_text(long row, int column) const;
    QVariant deleted_item(long index, int column) const;  // index from 1 in the delete buffer
    QString deleted_item_text(long index, int column) const;
    // Sets a cell to the exact value of a cell of another storage with the same column kind,
    // as set_item does (row states, originals). False when out of range or the kinds differ.
    bool copy_item(long row, int column, const grid_storage& from, long from_row);
    // Clears every change mark: all rows unchanged, originals and the delete buffer dropped.
    void reset_update();

    // Selection (row 0 = every row).
    void select_row(long row, bool on);
    bool is_selected(long row) const {
        return row >= 1 && row <= row_count() && (flags_[index_of(row)] & selected_bit);
    }
    long next_selected(long after) const;  // 0 when none

    // Filling, for the fetch and the bulk append: appends n rows at the end (in this state) and
    // returns the storage index of the first. Every cell of those rows must then be written
    // with one put_ function.
    std::uint32_t add_rows(std::uint32_t n, row_state state = row_state::not_modified);
    // add_rows(1, state), inline where the blocks have room (the import adds rows one by one).
    std::uint32_t add_row(row_state state) {
        if (stored_ >= room_ || ordered_) {
            return add_rows(1, state);
        }
        flags_.push_back(std::uint8_t(state));
        ++rows_;
        return stored_++;
    }
    void put_null(int col0, std::uint32_t index) { set_null_bit(col0, index, true); }
    void put_integer(int col0, std::uint32_t index, std::int64_t v) { put_slot(col0, index, v); }
    void put_real(int col0, std::uint32_t index, double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        put_slot(col0, index, bits);
    }
    void put_days(int col0, std::uint32_t index, std::int64_t julian_day) {
        put_slot(col0, index, julian_day);
    }
    void put_micros(int col0, std::uint32_t index, std::int64_t micros) {
        put_slot(col0, index, micros);
    }
    void put_text(int col0, std::uint32_t index, const char16_t* text, std::size_t length) {
        put_slot(col0, index, texts_.add(text, length));
    }
    // An ASCII decimal number as the database wrote it ("-12.340"); false when it is not one
    // ("NaN"), which is then kept as the database's text.
    bool put_decimal(int col0, std::uint32_t index, const char* text, std::size_t length);
    // Only a decimal whose digits fit the mantissa (read_plain_decimal); false, writing nothing,
    // for any other text.
    bool put_plain_decimal(int col0, std::uint32_t index, const char16_t* text, std::size_t length);
    // The database's own text for a value that does not fit the column's typed form (a NaN
    // decimal, a time of 24:00:00): shown and written back exactly as given.
    void put_kept_text(int col0, std::uint32_t index, const char16_t* text, std::size_t length);
    void put_kept_text(int col0, std::uint32_t index, const char* latin1, std::size_t length);
    // Rows appended at the end can be taken back whole: end_mark() tells where the rows end now,
    // drop_appended() removes every row added after it with its texts, as long as nothing but
    // add_rows and the put_ functions on those rows happened since.
    struct append_mark {
        std::uint32_t stored = 0, rows = 0;
        text_pool::mark texts;
    };
    append_mark end_mark() const { return {stored_, rows_, texts_.end_mark()}; }
    void drop_appended(const append_mark& mark);
    // Moves the rows of another storage with the same columns to the end of this one (its first
    // `count` rows when count >= 0): new rows stay new, all others arrive unchanged.
    void append(const grid_storage& rows, long count = -1);

    // Bytes held for the values (for measurements).
    std::size_t bytes() const;

  private:
    static constexpr std::uint8_t state_mask = 3;
    static constexpr std::uint8_t selected_bit = 4;
    static constexpr std::uint8_t text_decimal = 0xff;  // decimal kept as text

    static constexpr std::uint32_t first_chunk_rows = 64;

    struct chunk {
        std::unique_ptr<std::uint64_t[]> values;
        std::unique_ptr<std::uint64_t[]> nulls;  // one bit a row
        std::unique_ptr<std::uint8_t[]> scales;  // decimals only
        std::uint32_t capacity = 0;              // rows
    };
    struct column {
        value_kind kind = value_kind::text;
        bool single = false;
        std::unordered_set<std::uint32_t> kept;  // cells holding the database's text instead
        std::vector<chunk> chunks;
    };
    // Makes room for rows up to storage index `end` (exclusive) in every column.
    void reserve_rows(std::uint64_t end);
    static void grow_chunk(chunk& k, std::uint32_t capacity, bool with_scales);

    void put_slot(int col0, std::uint32_t index, std::uint64_t v) {
        column& c = columns_[col0];
        chunk& k = c.chunks[index / chunk_rows];
        const std::uint32_t i = index % chunk_rows;
        k.values[i] = v;
        k.nulls[i / 64] &= ~(std::uint64_t(1) << (i % 64));
        if (!c.kept.empty()) {
            c.kept.erase(index);
        }
    }
    void put_slot(int col0, std::uint32_t index, std::int64_t v) {
        put_slot(col0, index, std::uint64_t(v));
    }
    void set_null_bit(int col0, std::uint32_t index, bool on) {
        std::uint64_t& word =
            columns_[col0].chunks[index / chunk_rows].nulls[(index % chunk_rows) / 64];
        const std::uint64_t bit = std::uint64_t(1) << (index % 64);
        word = on ? (word | bit) : (word & ~bit);
    }
    bool null_at(int col0, std::uint32_t index) const {
        return (columns_[col0].chunks[index / chunk_rows].nulls[(index % chunk_rows) / 64] >>
                (index % 64)) &
               1;
    }
    std::uint64_t slot(int col0, std::uint32_t index) const {
        return columns_[col0].chunks[index / chunk_rows].values[index % chunk_rows];
    }
    std::uint8_t& scale_at(int col0, std::uint32_t index) {
        return columns_[col0].chunks[index / chunk_rows].scales[index % chunk_rows];
    }
    std::uint8_t scale_at(int col0, std::uint32_t index) const {
        return columns_[col0].chunks[index / chunk_rows].scales[index % chunk_rows];
    }
    // One cell as it is kept: its slot, its decimal scale and its null bit.
    struct cell {
        std::uint64_t slot = 0;
        std::uint8_t scale = 0;
        bool null = true;
        bool kept = false;  // slot is a text reference to the database's own text
    };
    cell raw(int col0, std::uint32_t index) const;
    // A decimal's digits into its slot; false when its scale is beyond what the slot keeps.
    bool put_mantissa(int col0, std::uint32_t index, const plain_decimal& d);
    // Writes a cell read from `from` (texts are copied into this storage's pool).
    void put_raw(int col0, std::uint32_t index, const cell& c, const grid_storage& from);
    grid_value value_of(int col0, const cell& c) const;
    QString text_of(int col0, const cell& c) const { return exact_text(value_of(col0, c)); }
    QVariant value_at(int col0, std::uint32_t index) const {
        return value_of(col0, raw(col0, index)).variant();
    }
    bool same_cell(int col0, const cell& a, const cell& b) const;
    const cell* original_cell(std::uint32_t index, int column) const;  // null: unchanged
    void mark_changed(std::uint32_t index);  // keeps the originals of an unchanged row
    void store(int col0, std::uint32_t index, const QVariant& converted);

    std::vector<column> columns_;
    std::uint32_t stored_ = 0;  // storage indexes in use
    std::uint64_t room_ = 0;    // storage indexes every column has blocks for
    // Row r is storage index r - 1 until a row is inserted before others or deleted; only then
    // does the order vector exist (a retrieve of a million rows needs none).
    std::uint32_t index_of(long row) const {
        return ordered_ ? order_[row - 1] : std::uint32_t(row - 1);
    }
    void make_order();
    bool ordered_ = false;
    std::uint32_t rows_ = 0;            // rows in the grid (not deleted)
    std::vector<std::uint32_t> order_;  // row - 1 -> storage index, when ordered_
    std::vector<std::uint8_t> flags_;   // storage index -> state and selection
    std::unordered_map<std::uint32_t, std::vector<cell>> originals_;
    std::vector<std::uint32_t> deleted_;  // storage indexes, in the order of deletion
    text_pool texts_;
};
