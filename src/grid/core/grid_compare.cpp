/*
 * Pairs the columns of two results by name, then matches their rows with a hash join and marks
 * what differs. compare_columns gives the pairs and the key, and the constructor of result_compare
 * settles for each pair whether it is matched by value or by exact text. run hashes the right rows
 * by key, lets the left rows look theirs up in order, and fills the counts and both sides' marks.
 * The hashing and the equality tests go through the same forms or texts, and have to: cells that
 * match must hash alike, or their rows would never meet.
 */
#include "grid/core/grid_compare.h"

#include <QHash>
#include <bit>
#include <limits>

#include "grid/core/grid_storage.h"
#include "grid/core/grid_values.h"

namespace {

// A cell in the form it is matched by: numbers by their value, texts by their characters.
struct cell_form {
    enum class tag : std::uint8_t { null, number, real, day, datetime, time, text };
    tag what = tag::null;
    std::int64_t a = 0;  // number: mantissa without trailing zeros; real: its bits; else its value
    std::int64_t b = 0;  // number: digits after the point
    // A view that owns no characters, so a form must not outlive the text it was made from.
    QStringView text;

    // The tag is compared first, so a date and a time with equal numbers stay different. Two nulls
    // agree because both keep the zeros in a and b.
    bool operator==(const cell_form& other) const {
        return what == other.what &&
               (what == tag::text ? text == other.text : a == other.a && b == other.b);
    }
};

// Which kinds match as values: the same kind, or integers and decimals (both numbers).
int family(value_kind kind) {
    switch (kind) {
        case value_kind::integer:
        case value_kind::decimal:
            return 0;
        case value_kind::text:
        case value_kind::binary:
            return 1;
        default:
            // Distinct kinds give distinct numbers here, so a date column and a time column are
            // not matched as values.
            return 2 + int(kind);
    }
}

// The form of a value matched by what it is (not by its exact text).
cell_form form_of(const grid_value& v) {
    cell_form f;
    if (v.null) {
        return f;
    }
    // A decimal that carries text is matched by its characters, and the stripping of zeros below
    // does not apply to it.
    if (v.kept_as_text || stored_as_text(v.kind) ||
        (v.kind == value_kind::decimal && !v.text.isEmpty())) {
        f.what = cell_form::tag::text;
        f.text = v.text;
        return f;
    }
    switch (v.kind) {
        case value_kind::integer:
        case value_kind::decimal: {
            f.what = cell_form::tag::number;
            f.a = v.number;
            f.b = v.kind == value_kind::decimal ? v.scale : 0;
            // 10.00 arrives as 1000 with scale 2 and ends as 10 with scale 0, the form of the
            // integer 10. The test of the scale comes first, so an integer 100 keeps its zeros and
            // a zero mantissa does not loop forever.
            while (f.b > 0 && f.a % 10 == 0) {  // 10.50 is 10.5
                f.a /= 10;
                --f.b;
            }
            break;
        }
        case value_kind::real: {
            f.what = cell_form::tag::real;
            const double shown = shown_real(v.real, v.single);
            // The two zeros compare equal as doubles but differ in their sign bit, and forms are
            // compared by bits.
            f.a = shown == 0 ? 0 : std::bit_cast<std::int64_t>(shown);  // -0 is 0
            break;
        }
        case value_kind::date:
            f.what = cell_form::tag::day;
            f.a = v.number;
            break;
        case value_kind::datetime:
            f.what = cell_form::tag::datetime;
            f.a = v.number;
            break;
        default:
            f.what = cell_form::tag::time;
            f.a = v.number;
            break;
    }
    return f;
}

// Spreads every input bit over the whole word. Buckets are picked by the low bits alone, so
// without this, keys that differ in their high bits would crowd into the same chains.
std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebULL;
    return h ^ (h >> 31);
}

std::uint64_t hash_of(const cell_form& f) {
    if (f.what == cell_form::tag::text) {
        return mix(qHash(f.text) ^ 0x9e3779b97f4a7c15ULL);
    }
    return mix(std::uint64_t(f.what) * 0x100000001b3ULL ^ mix(std::uint64_t(f.a)) ^
               std::uint64_t(f.b) << 48);
}

// A cell's hash and its match with another, by its form or, for a column matched by its
// texts, by its exact text.
std::uint64_t cell_hash(const grid_storage& rows, long row, int column, bool by_text) {
    const grid_value v = rows.value(row, column);
    // A null has no text to hash and takes the null form instead, on both sides alike.
    if (by_text && !v.null) {
        return mix(qHash(exact_text(v)) ^ 0x9e3779b97f4a7c15ULL);
    }
    return hash_of(form_of(v));
}

bool same_cell(const grid_value& a, const grid_value& b, bool by_text) {
    if (by_text) {
        // The null flags are compared before the texts, so a null and an empty text differ.
        return a.null == b.null && (a.null || exact_text(a) == exact_text(b));
    }
    return form_of(a) == form_of(b);
}

// Marks the end of a chain; real entries are row numbers counted from 0.
constexpr std::uint32_t no_row = std::numeric_limits<std::uint32_t>::max();
constexpr long stop_check_rows = 4096;

bool stopped(const std::atomic<bool>* stop) {
    // Relaxed order is enough, as the flag guards no other data.
    return stop != nullptr && stop->load(std::memory_order_relaxed);
}

}  // namespace

// ---- marks ----------------------------------------------------------------------------------

void compare_marks::reset(long rows) {
    rows_.assign(std::size_t(rows), std::uint8_t(compare_mark::none));
    cells_.clear();
    marked_rows_ = 0;
}

void compare_marks::mark_only_here(long row) {
    // Counts without looking at the old mark, so it is to be called once for a row.
    rows_[std::size_t(row - 1)] = std::uint8_t(compare_mark::only_here);
    ++marked_rows_;
}

void compare_marks::mark_changed(long row, int column) {
    std::uint8_t& mark = rows_[std::size_t(row - 1)];
    // A row with three changed cells is counted once in marked_rows_, while cells_ gets three
    // entries.
    if (mark != std::uint8_t(compare_mark::changed)) {
        mark = std::uint8_t(compare_mark::changed);
        ++marked_rows_;
    }
    cells_.insert(cell_key(row, column));
}

// ---- columns --------------------------------------------------------------------------------

std::vector<compare_column> compare_columns(const grid_description& left,
                                            const grid_description& right, QStringList* unpaired) {
    std::vector<compare_column> columns;
    std::vector<bool> right_paired(std::size_t(right.columns.size()), false);
    for (int l = 0; l < left.columns.size(); ++l) {
        bool paired = false;
        for (int r = 0; r < right.columns.size() && !paired; ++r) {
            // A right column is taken by one left column at most: with two left columns A and one
            // right A, the first pairs and the second is left unpaired.
            if (!right_paired[std::size_t(r)] &&
                left.columns[l].name.compare(right.columns[r].name, Qt::CaseInsensitive) == 0) {
                right_paired[std::size_t(r)] = true;
                columns.push_back({l + 1, r + 1, false});
                paired = true;
            }
        }
        if (!paired && unpaired != nullptr) {
            unpaired->append(left.columns[l].name);
        }
    }
    for (int r = 0; r < right.columns.size(); ++r) {
        if (!right_paired[std::size_t(r)] && unpaired != nullptr) {
            unpaired->append(right.columns[r].name);
        }
    }
    // A primary key, when all of it is compared: left's first, then right's.
    auto take_key = [&columns](const grid_description& d, bool is_left) {
        if (!d.key_is_primary) {
            return false;
        }
        int key_columns = 0;
        int shared = 0;
        for (int c = 1; c <= d.columns.size(); ++c) {
            if (!d.columns[c - 1].key) {
                continue;
            }
            ++key_columns;
            for (const compare_column& pair : columns) {
                // A column is in one pair at most, so the sum is the number of key columns that
                // are paired. With a key of two columns and one of them paired, it is 1 against 2
                // and the key is refused.
                shared += (is_left ? pair.left : pair.right) == c ? 1 : 0;
            }
        }
        if (key_columns == 0 || shared != key_columns) {
            // Leaves before any pair is changed, so the next attempt starts with no key flags set.
            return false;
        }
        for (compare_column& pair : columns) {
            pair.key = d.columns[(is_left ? pair.left : pair.right) - 1].key;
        }
        return true;
    };
    // The right key is tried only when the left one fails. When every pair becomes key, no other
    // cells remain to differ: a row with one altered value shows as only here on both sides, not
    // as changed.
    if (!take_key(left, true) && !take_key(right, false)) {
        for (compare_column& pair : columns) {
            pair.key = true;
        }
    }
    return columns;
}

// ---- comparison -----------------------------------------------------------------------------

result_compare::result_compare(const grid_storage& left, const grid_storage& right,
                               std::vector<compare_column> columns)
    : left_(left), right_(right), columns_(std::move(columns)) {
    for (const compare_column& c : columns_) {
        // Filled in the order of columns_, so that one index serves both vectors.
        by_text_.push_back(family(left_.kind(c.left)) != family(right_.kind(c.right)));
    }
}

bool result_compare::cells_equal(long left_row, long right_row,
                                 const compare_column& column) const {
    // The index comes from the address of the pair, so the argument must be an element of columns_
    // itself, not a copy.
    return same_cell(left_.value(left_row, column.left), right_.value(right_row, column.right),
                     by_text_[std::size_t(&column - columns_.data())]);
}

bool result_compare::keys_equal(long left_row, long right_row) const {
    // With no key column at all every two rows match, and rows then pair by position.
    for (const compare_column& c : columns_) {
        if (c.key && !cells_equal(left_row, right_row, c)) {
            return false;
        }
    }
    return true;
}

bool result_compare::run(const std::atomic<bool>* stop) {
    counts_ = {};
    left_marks_.reset(left_.row_count());
    right_marks_.reset(right_.row_count());
    auto key_hash = [this](const grid_storage& rows, long row, bool left) {
        std::uint64_t h = 0x84222325cbf29ce4ULL;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const compare_column& c = columns_[i];
            if (c.key) {
                // Each step feeds the hash so far into the next, so the values 1, 2 and 2, 1 in
                // two key columns hash differently.
                h = mix(h ^ cell_hash(rows, row, left ? c.left : c.right, by_text_[i]));
            }
        }
        return h;
    };
    auto give_up = [this] {
        left_marks_.reset(0);
        right_marks_.reset(0);
        counts_ = {};
        return false;
    };

    // The right rows in chains by the hash of their keys, each chain in row order: a left row
    // takes the first right row of its key not yet taken, and takes it out of the chain.
    const long right_rows = right_.row_count();
    std::vector<std::uint64_t> hashes(static_cast<std::size_t>(right_rows));
    for (long r = 1; r <= right_rows; ++r) {
        hashes[std::size_t(r - 1)] = key_hash(right_, r, false);
        if (r % stop_check_rows == 0 && stopped(stop)) {
            return give_up();
        }
    }
    // A power of two lets a mask stand in for the remainder, and at least half the buckets stay
    // empty. 1000 rows ask for 2002 and get 2048; no rows still give 2, so the mask is valid.
    const std::size_t buckets = std::bit_ceil(std::size_t(right_rows) * 2 + 2);
    std::vector<std::uint32_t> head(buckets, no_row);
    std::vector<std::uint32_t> next(std::size_t(right_rows), no_row);
    // Rows are pushed at the front of their chain, so going from the last to the first leaves each
    // chain ascending.
    for (long r = right_rows; r >= 1; --r) {
        const std::size_t b = hashes[std::size_t(r - 1)] & (buckets - 1);
        next[std::size_t(r - 1)] = head[b];
        head[b] = std::uint32_t(r - 1);
    }
    std::vector<bool> right_taken(std::size_t(right_rows), false);

    const long left_rows = left_.row_count();
    for (long l = 1; l <= left_rows; ++l) {
        if (l % stop_check_rows == 0 && stopped(stop)) {
            return give_up();
        }
        const std::uint64_t h = key_hash(left_, l, true);
        // Points at the slot that refers to a row, be it the head or the previous row's next, so a
        // row can be unlinked without tracking its predecessor.
        std::uint32_t* link = &head[h & (buckets - 1)];
        // A bucket can hold several keys. The full hash rules out most strangers cheaply, and the
        // cells decide, since different keys may share a hash.
        while (*link != no_row && (hashes[*link] != h || !keys_equal(l, long(*link) + 1))) {
            link = &next[*link];
        }
        if (*link == no_row) {
            left_marks_.mark_only_here(l);
            ++counts_.only_left;
            continue;
        }
        const long r = long(*link) + 1;
        // Must come before the unlinking, which changes what *link refers to. With three equal
        // keys on the left and two on the right, the third left row finds the chain without a
        // match.
        right_taken[*link] = true;
        *link = next[*link];
        bool changed = false;
        for (const compare_column& c : columns_) {
            if (!c.key && !cells_equal(l, r, c)) {
                // Each side is marked with its own row and column numbers, which may differ, while
                // the pair adds one to the cell count.
                left_marks_.mark_changed(l, c.left);
                right_marks_.mark_changed(r, c.right);
                ++counts_.cells;
                changed = true;
            }
        }
        ++(changed ? counts_.changed : counts_.same);
    }
    // What no left row took is found only on the right.
    for (long r = 1; r <= right_rows; ++r) {
        if (!right_taken[std::size_t(r - 1)]) {
            right_marks_.mark_only_here(r);
            ++counts_.only_right;
        }
    }
    return true;
}
