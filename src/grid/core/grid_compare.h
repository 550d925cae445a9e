#pragma once
// The comparison of two results: their rows matched by key columns, the rows found in only one
// of them and the cells a matched row has otherwise, as marks a grid paints over its rows (the
// values stay as they are). Rows and columns count from 1.
//
// Values match by what they are, not by how a driver typed them: an integer 10 and a decimal
// 10.00 are one number, a REAL is the number the grid shows; columns whose kinds are not both
// numbers, both texts or the same kind match by their exact texts. NULL matches NULL. Rows with
// the same key are matched in their order, so that duplicates pair off one by one.

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "grid/core/grid_description.h"

class grid_storage;

// What a grid paints over one of its rows after a comparison.
enum class compare_mark : std::uint8_t { none, only_here, changed };

// The marks of one side: a row only in this result, or a row whose cells differ (and which).
class compare_marks {
  public:
    void reset(long rows);
    bool empty() const { return marked_rows_ == 0; }
    compare_mark row_mark(long row) const {
        return row >= 1 && row <= long(rows_.size()) ? compare_mark(rows_[row - 1])
                                                     : compare_mark::none;
    }
    bool cell_changed(long row, int column) const {
        return row_mark(row) == compare_mark::changed && cells_.count(cell_key(row, column)) > 0;
    }
    void mark_only_here(long row);
    void mark_changed(long row, int column);

  private:
    static std::uint64_t cell_key(long row, int column) {
        return (std::uint64_t(row) << 32) | std::uint32_t(column);
    }
    std::vector<std::uint8_t> rows_;
    std::unordered_set<std::uint64_t> cells_;
    long marked_rows_ = 0;
};

// A column of the left result and the column of the right one it is compared with.
struct compare_column {
    int left = 0;
    int right = 0;
    bool key = false;  // rows are matched by the key columns
};

// The columns two results share, by name (letter case aside), and the key that matches their
// rows: the primary key of the left result's update table when all of it is shared, else the
// right one's, else every shared column. `unpaired` gets the columns of either side left out.
std::vector<compare_column> compare_columns(const grid_description& left,
                                            const grid_description& right, QStringList* unpaired);

struct compare_counts {
    long only_left = 0;   // rows of the left result no right row matches
    long only_right = 0;  // and the other way round
    long changed = 0;     // matched rows whose other cells differ
    long same = 0;        // matched rows alike in every compared cell
    long cells = 0;       // the cells that differ, counted once a pair
};

class result_compare {
  public:
    result_compare(const grid_storage& left, const grid_storage& right,
                   std::vector<compare_column> columns);

    // Compares the rows and fills the marks; false when `stop` turned true meanwhile (the
    // marks are empty then). Reads the storages only: may run on another thread while they
    // stay unchanged.
    bool run(const std::atomic<bool>* stop = nullptr);
    const compare_counts& counts() const { return counts_; }
    const compare_marks& left_marks() const { return left_marks_; }
    const compare_marks& right_marks() const { return right_marks_; }

  private:
    bool cells_equal(long left_row, long right_row, const compare_column& column) const;
    bool keys_equal(long left_row, long right_row) const;

    const grid_storage& left_;
    const grid_storage& right_;
    std::vector<compare_column> columns_;
    std::vector<bool> by_text_;  // per column pair: the kinds do not match as values
    compare_counts counts_;
    compare_marks left_marks_;
    compare_marks right_marks_;
};
