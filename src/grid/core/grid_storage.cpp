/*
 * Keeps the rows of a grid column by column: each cell is a 64-bit slot plus a null bit, with a
 * scale byte for decimals, and texts lie in a shared pool that the slot refers to. A value comes
 * in through convert, which checks it and brings it to the form of its column, and then store,
 * which writes the slot; it goes out through raw, a copy of the cell, and value_of, which gives
 * the cell its meaning. Callers count rows and columns from 1, while storage works with fixed slot
 * indexes from 0; order_ ties the two together once rows are inserted in the middle or deleted. An
 * edit must pass mark_changed before it writes, because that is where the original cells and the
 * new row state are recorded.
 */
#include "grid/core/grid_storage.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <limits>

// ---- values -----------------------------------------------------------------------------

namespace {

// Day zero of the microsecond counts that micros_of returns.
const QDate unix_epoch(1970, 1, 1);

// Counts from the date and clock time as they read, with no shift for a time zone. Moments before
// 1970 come out negative: 1969-12-31 23:59:59 is day -1, so -86400000000 + 86399000000 = -1000000.
std::int64_t micros_of(const QDateTime& dt) {
    const std::int64_t days = unix_epoch.daysTo(dt.date());
    return days * 86400000000LL + std::int64_t(dt.time().msecsSinceStartOfDay()) * 1000;
}

// "123", "-0.50", ".5", "+7." are decimals; nothing else is.
bool split_decimal(const QString& text, bool& negative, QString& digits, int& scale) {
    // Both digit groups may be empty, so the pattern alone would let "", "+" and "." through; the
    // length test below turns those away.
    static const QRegularExpression pattern(R"(^\s*([+-]?)(\d*)(?:\.(\d*))?\s*$)");
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0)) {
        return false;
    }
    negative = m.captured(1) == "-";
    // The point is dropped and survives only as the scale: "-0.50" gives negative, digits "050"
    // and scale 2, while "+7." gives "7" and scale 0.
    digits = m.captured(2) + m.captured(3);
    scale = int(m.capturedLength(3));
    return true;
}

// Normal form of a decimal text: no '+', no superfluous leading zeros, "-0" becomes "0".
QString normal_decimal(bool negative, QString digits, int scale) {
    int lead = 0;
    // Stops one digit before the fraction, so a zero stays in front of the point: "00750" with
    // scale 2 loses two zeros and ends as "7.50". Zeros at the end are kept, since they belong to
    // the scale.
    while (lead < digits.size() - scale - 1 && digits[lead] == '0') {
        ++lead;
    }
    digits.remove(0, lead);
    if (digits.size() <= scale) {
        // Fills up to one digit more than the scale, so that there is something before the point:
        // "5" with scale 1 becomes "05" and then "0.5".
        digits = QString(scale - digits.size() + 1, '0') + digits;
    }
    if (scale > 0) {
        digits.insert(digits.size() - scale, '.');
    }
    // The sign can be judged only now, on all the digits: "-0.00" becomes "0.00", but "-0.01"
    // keeps its minus.
    const bool zero =
        std::all_of(digits.begin(), digits.end(), [](QChar ch) { return ch == '0' || ch == '.'; });
    return (negative && !zero) ? "-" + digits : digits;
}

// Dates, date-times and times are read by the one parser of typed texts (grid_values.h), the
// same for a typed edit, an import and a fetch.
QVariant typed_value(value_kind kind, std::int64_t number) {
    grid_value v;
    v.kind = kind;
    v.null = false;
    v.number = number;
    return v.variant();
}

// A text that cannot be read gives an invalid QDate, which convert takes as a refusal; parse_time
// and parse_datetime work the same way.
QDate parse_date(const QString& text) {
    std::int64_t day = 0;
    return parse_date_text(text, day) ? typed_value(value_kind::date, day).toDate() : QDate();
}

QTime parse_time(const QString& text) {
    std::int64_t micros = 0;
    return parse_time_text(text, micros) ? typed_value(value_kind::time, micros).toTime() : QTime();
}

QDateTime parse_datetime(const QString& text) {
    std::int64_t micros = 0;
    return parse_datetime_text(text, micros)
               ? typed_value(value_kind::datetime, micros).toDateTime()
               : QDateTime();
}

}  // namespace

// Brings a value to the form store expects for the kind. False means the value does not fit, and
// `out` is then left as it was. A null fits every kind and gives an invalid QVariant, which store
// writes as a null cell.
bool grid_storage::convert(value_kind kind, const QVariant& value, QVariant& out) {
    if (!value.isValid() || value.isNull()) {
        out = QVariant();
        return true;
    }
    const QString text = value.toString().trimmed();
    switch (kind) {
        case value_kind::text:
            // Takes the untrimmed value: blanks around a text are part of it, while the other
            // kinds are read from the trimmed form.
            out = value.toString();
            return true;
        case value_kind::binary: {
            // Only the binary form (grid_values.h): any other text could be taken for its bytes.
            QString canonical;
            if (!parse_binary_text(text, canonical)) {
                return false;
            }
            out = canonical;
            return true;
        }
        case value_kind::integer: {
            std::int64_t v = 0;
            // A 64-bit integer is taken as it is; any other type has to read as an integer in its
            // text form.
            if (value.typeId() == QMetaType::LongLong) {
                v = value.toLongLong();
            } else if (!parse_integer_text(text, v)) {
                return false;
            }
            out = qlonglong(v);
            return true;
        }
        case value_kind::real: {
            double v = 0;
            if (!parse_real_text(text, v)) {
                return false;
            }
            out = v;
            return true;
        }
        case value_kind::decimal: {
            bool negative = false;
            QString digits;
            int scale = 0;
            if (!split_decimal(text, negative, digits, scale)) {
                return false;
            }
            out = normal_decimal(negative, digits, scale);
            return true;
        }
        case value_kind::date: {
            // A date-time gives its date and loses the time of day; other types are read through
            // their text.
            const QDate d = value.typeId() == QMetaType::QDate       ? value.toDate()
                            : value.typeId() == QMetaType::QDateTime ? value.toDateTime().date()
                                                                     : parse_date(text);
            if (!d.isValid()) {
                return false;
            }
            out = d;
            return true;
        }
        case value_kind::datetime: {
            // A text keeps its microseconds: it is stored in the exact form.
            std::int64_t micros = 0;
            // Qt's date-time holds milliseconds, so going through it would cut .123456 to .123. A
            // text that can be read therefore stays a text, and store has to accept both forms.
            if (value.typeId() == QMetaType::QString && parse_datetime_text(text, micros)) {
                grid_value v;
                v.kind = value_kind::datetime;
                v.null = false;
                v.number = micros;
                out = exact_text(v);
                return true;
            }
            // A plain date becomes midnight of that day. UTC does not move the stored value, since
            // micros_of uses only the date and clock time shown.
            const QDateTime dt = value.typeId() == QMetaType::QDateTime ? value.toDateTime()
                                 : value.typeId() == QMetaType::QDate
                                     ? QDateTime(value.toDate(), QTime(0, 0), Qt::UTC)
                                     : parse_datetime(text);
            if (!dt.isValid()) {
                return false;
            }
            out = dt;
            return true;
        }
        case value_kind::time: {
            std::int64_t micros = 0;
            // As for date-times, a text stays a text to keep the microseconds that a QTime has no
            // room for.
            if (value.typeId() == QMetaType::QString && parse_time_text(text, micros)) {
                grid_value v;
                v.kind = value_kind::time;
                v.null = false;
                v.number = micros;
                out = exact_text(v);
                return true;
            }
            const QTime t = value.typeId() == QMetaType::QTime ? value.toTime() : parse_time(text);
            if (!t.isValid()) {
                return false;
            }
            out = t;
            return true;
        }
    }
    return false;
}

// ---- storage ----------------------------------------------------------------------------

void grid_storage::reset(const QVector<value_kind>& kinds) {
    columns_.clear();
    columns_.resize(kinds.size());
    for (int i = 0; i < kinds.size(); ++i) {
        columns_[i].kind = kinds[i];
    }
    clear_rows();
}

// Sets up the columns of a description without rows. The `single` marks come after reset, because
// reset builds the columns anew and would lose them.
void grid_storage::reset_columns(const grid_description& description) {
    QVector<value_kind> kinds;
    for (const grid_column& c : description.columns) {
        kinds << c.kind;
    }
    reset(kinds);
    for (int i = 0; i < description.columns.size(); ++i) {
        columns_[i].single = description.columns[i].single;
    }
}

// Drops all rows but keeps the columns. With keep_blocks the allocated chunks stay for the next
// batch of rows, and room_ stays with them, so reserve_rows has nothing to allocate until that
// room is used up.
void grid_storage::clear_rows(bool keep_blocks) {
    for (column& c : columns_) {
        if (keep_blocks) {
            for (chunk& k : c.chunks) {
                // New rows are expected to start with clear null bits, as in a fresh chunk, and
                // reserve_rows does not touch chunks that are already there. The values may stay,
                // as they are written before they are read.
                std::memset(k.nulls.get(), 0, k.capacity / 8);
            }
        } else {
            c.chunks.clear();
        }
        c.kept.clear();
    }
    if (!keep_blocks) {
        room_ = 0;
    }
    stored_ = 0;
    order_ = {};
    ordered_ = false;
    rows_ = 0;
    if (keep_blocks) {
        flags_.clear();
    } else {
        flags_ = {};
    }
    originals_.clear();
    deleted_ = {};
    // Slots of text cells refer into this pool, so it may be emptied only together with the rows
    // and the originals.
    texts_.clear(keep_blocks);
}

// Moves a chunk to larger arrays. The capacity must be a multiple of 64, since the null bits are
// held in whole words: 256 rows take 4 words, or 32 bytes. Values beyond the old capacity are left
// unset, so a cell must be written or made null before its slot is read.
void grid_storage::grow_chunk(chunk& k, std::uint32_t capacity, bool with_scales) {
    auto values = std::make_unique_for_overwrite<std::uint64_t[]>(capacity);
    auto nulls = std::make_unique<std::uint64_t[]>(capacity / 64);  // zeroed
    std::unique_ptr<std::uint8_t[]> scales;
    if (with_scales) {
        scales = std::make_unique<std::uint8_t[]>(capacity);
    }
    if (k.capacity > 0) {
        std::memcpy(values.get(), k.values.get(), k.capacity * sizeof(std::uint64_t));
        std::memcpy(nulls.get(), k.nulls.get(), k.capacity / 8);
        // The old chunk must have scales too when with_scales is set; this holds because
        // reserve_rows derives the flag from the kind of the column each time.
        if (with_scales) {
            std::memcpy(scales.get(), k.scales.get(), k.capacity);
        }
    }
    k.values = std::move(values);
    k.nulls = std::move(nulls);
    k.scales = std::move(scales);
    k.capacity = capacity;
}

// Makes room for slot indexes below `end` in every column. Existing slots keep their index, though
// growing the first chunk moves them in memory, so no pointer into a chunk may be held across this
// call.
void grid_storage::reserve_rows(std::uint64_t end) {
    if (end <= room_) {
        return;  // the common case of a row added at a time: no walk over the columns
    }
    // Rounds up: one row past a full chunk needs another chunk.
    const std::size_t chunks_needed = std::size_t((end + chunk_rows - 1) / chunk_rows);
    for (column& c : columns_) {
        const bool decimal = c.kind == value_kind::decimal;
        if (c.chunks.empty()) {
            c.chunks.emplace_back();
        }
        // The first chunk doubles until it is whole; the others are whole from the start.
        chunk& first = c.chunks.front();
        if (first.capacity < chunk_rows && first.capacity < end) {
            std::uint32_t capacity = std::max(first.capacity, first_chunk_rows);
            // The doubling lands exactly on chunk_rows only if that is first_chunk_rows times a
            // power of two, which matters when either constant is changed.
            while (capacity < end && capacity < chunk_rows) {
                capacity *= 2;
            }
            grow_chunk(first, capacity, decimal);
        }
        // Adding a chunk may move the vector's elements, so `first` must not be used from here on.
        while (c.chunks.size() < chunks_needed) {
            c.chunks.emplace_back();
            grow_chunk(c.chunks.back(), chunk_rows, decimal);
        }
    }
    if (!columns_.empty()) {
        // Every column grows alike; the first one tells the room of all.
        const std::vector<chunk>& chunks = columns_.front().chunks;
        // All chunks before the last are whole, so only the last one's own capacity has to be
        // looked at. Without columns room_ stays 0.
        room_ = std::uint64_t(chunks.size() - 1) * chunk_rows + chunks.back().capacity;
    }
}

// Adds n rows at the end and returns the slot index of the first; the others follow it without
// gaps. Only the state is set here: the cells are left to the caller, as insert_row and append
// show.
std::uint32_t grid_storage::add_rows(std::uint32_t n, row_state state) {
    const std::uint32_t first = stored_;
    // Added up in 64 bits, since the sum could wrap around in 32 bits and pass the limit test.
    const std::uint64_t total = std::uint64_t(stored_) + n;
    if (total >= std::numeric_limits<std::uint32_t>::max()) {
        return first;  // cannot happen with real memory; keeps the indexes sound
    }
    reserve_rows(total);
    stored_ = std::uint32_t(total);
    // Until make_order has run, a row's position is its slot index and there is no list to extend.
    if (ordered_) {
        for (std::uint32_t i = first; i < stored_; ++i) {
            order_.push_back(i);
        }
    }
    rows_ += n;
    flags_.resize(stored_, std::uint8_t(state));
    return first;
}

// Takes back the rows added since the mark, with their texts. They must be the last rows in the
// order, because order_ is cut from its end.
void grid_storage::drop_appended(const append_mark& mark) {
    // Slots and visible rows must have grown by the same number. With a mark at 100 slots and 90
    // rows, 150 and 140 pass (50 each); one deletion since then leaves 139 rows, so 50 against 49,
    // and nothing is dropped.
    if (mark.stored > stored_ || stored_ - mark.stored != rows_ - mark.rows) {
        return;  // not rows appended since the mark
    }
    if (ordered_) {
        order_.resize(order_.size() - (rows_ - mark.rows));
    }
    for (column& c : columns_) {
        // These marks go by slot index, and the indexes will be given out again: a mark left
        // behind would turn a later number into a text reference.
        for (auto it = c.kept.begin(); it != c.kept.end();) {
            it = *it >= mark.stored ? c.kept.erase(it) : std::next(it);
        }
    }
    for (std::uint32_t index = mark.stored; index < stored_ && !originals_.empty(); ++index) {
        originals_.erase(index);
    }
    stored_ = mark.stored;
    rows_ = mark.rows;
    flags_.resize(stored_);
    texts_.rewind(mark.texts);
}

namespace {
// Eighteen nines are below 2^63, about 9.22 * 10^18; nineteen nines are not.
constexpr int mantissa_digits = 18;  // the digits of a decimal an int64 mantissa always holds
}  // namespace

// Stores a decimal as a whole number and a scale: -1.25 becomes -125 in two's complement with
// scale 2. The scale value text_decimal is reserved for slots that refer to a text, so a scale
// that reaches it is refused and nothing is written.
bool grid_storage::put_mantissa(int col0, std::uint32_t index, const plain_decimal& d) {
    if (d.scale >= text_decimal) {
        return false;
    }
    put_slot(col0, index, d.negative ? 0 - d.mantissa : d.mantissa);
    scale_at(col0, index) = std::uint8_t(d.scale);
    return true;
}

// The quick way for decimals already in UTF-16. On false the cell has not been written, and the
// caller must store the text in another way.
bool grid_storage::put_plain_decimal(int col0, std::uint32_t index, const char16_t* text,
                                     std::size_t length) {
    plain_decimal d;
    return read_plain_decimal(text, length, mantissa_digits, d) && put_mantissa(col0, index, d);
}

// Tries three forms in turn: a mantissa with scale, the exact normal form as a text in the pool,
// and the text as received. A number of 25 digits takes the second. False means that the cell was
// written, but as a kept text that is no decimal.
bool grid_storage::put_decimal(int col0, std::uint32_t index, const char* text,
                               std::size_t length) {
    plain_decimal d;
    if (read_plain_decimal(text, length, mantissa_digits, d) && put_mantissa(col0, index, d)) {
        return true;
    }
    QVariant exact;
    if (!convert(value_kind::decimal, QString::fromLatin1(text, qsizetype(length)), exact)) {
        put_kept_text(col0, index, text, length);  // "NaN": shown as the database wrote it
        return false;
    }
    const QString s = exact.toString();
    put_slot(col0, index, texts_.add(reinterpret_cast<const char16_t*>(s.utf16()), s.size()));
    scale_at(col0, index) = text_decimal;
    return true;
}

// A copy of the cell's bits, not of its text: for a text cell the slot is a reference that means
// something only with this storage's pool.
grid_storage::cell grid_storage::raw(int col0, std::uint32_t index) const {
    cell c;
    c.null = null_at(col0, index);
    if (!c.null) {  // the slot of a null cell may never have been written
        const column& col = columns_[col0];
        c.slot = slot(col0, index);
        // Other kinds report scale 0, so same_cell can compare scales without asking for the kind.
        c.scale = col.kind == value_kind::decimal ? scale_at(col0, index) : 0;
        c.kept = !col.kept.empty() && col.kept.contains(index);
    }
    return c;
}

// Writes a cell read by raw, from this storage or another one, without a detour through QVariant.
// The column must have the same kind in both, since the slot is taken over uninterpreted.
void grid_storage::put_raw(int col0, std::uint32_t index, const cell& c, const grid_storage& from) {
    if (c.null) {
        put_null(col0, index);
        return;
    }
    const value_kind k = columns_[col0].kind;
    const bool text_cell =
        c.kept || stored_as_text(k) || (k == value_kind::decimal && c.scale == text_decimal);
    // A text from another storage has to be copied into this pool. Within one storage both cells
    // can share the reference.
    if (text_cell && &from != this) {
        std::size_t length = 0;
        const char16_t* at = from.texts_.data(c.slot, length);
        put_text(col0, index, at, length);
    } else {
        put_slot(col0, index, c.slot);
    }
    if (k == value_kind::decimal) {
        scale_at(col0, index) = c.scale;
    }
    if (c.kept) {
        columns_[col0].kept.insert(index);
    }
}

// Gives a cell its meaning by the kind of its column. A text comes back as a view into the pool,
// not a copy, so it must not be used after clear_rows or drop_appended has taken that text away.
grid_value grid_storage::value_of(int col0, const cell& c) const {
    grid_value v;
    const column& col = columns_[col0];
    v.kind = col.kind;
    v.single = col.single;
    v.null = c.null;
    if (c.null) {
        return v;
    }
    const auto pool_text = [this](std::uint64_t ref) {
        std::size_t n = 0;
        const char16_t* at = texts_.data(ref, n);
        return QStringView(at, qsizetype(n));
    };
    // Comes before the kinds: a kept cell in a number or date column holds a text reference, which
    // would otherwise be read as a number.
    if (c.kept) {
        v.kept_as_text = true;
        v.text = pool_text(c.slot);
        return v;
    }
    switch (col.kind) {
        case value_kind::text:
        case value_kind::binary:
            v.text = pool_text(c.slot);
            break;
        case value_kind::real:
            // The slot holds the bits of the double, so they are copied and not converted as a
            // number.
            std::memcpy(&v.real, &c.slot, sizeof v.real);
            break;
        case value_kind::decimal:
            if (c.scale == text_decimal) {
                v.text = pool_text(c.slot);
            } else {
                v.number = std::int64_t(c.slot);
                v.scale = c.scale;
            }
            break;
        default:
            v.number = std::int64_t(c.slot);
            break;
    }
    return v;
}

// Writes a value that convert has already accepted; nothing is checked here. Going through
// put_decimal lets a decimal text become a mantissa again whenever it is short enough.
void grid_storage::store(int col0, std::uint32_t index, const QVariant& v) {
    if (!v.isValid()) {
        put_null(col0, index);
        return;
    }
    switch (columns_[col0].kind) {
        case value_kind::text:
        case value_kind::binary: {
            const QString s = v.toString();
            put_text(col0, index, reinterpret_cast<const char16_t*>(s.utf16()), s.size());
            break;
        }
        case value_kind::integer:
            put_integer(col0, index, v.toLongLong());
            break;
        case value_kind::real:
            put_real(col0, index, v.toDouble());
            break;
        case value_kind::decimal: {
            const QByteArray ascii = v.toString().toLatin1();
            put_decimal(col0, index, ascii.constData(), std::size_t(ascii.size()));
            break;
        }
        case value_kind::date:
            put_days(col0, index, v.toDate().toJulianDay());
            break;
        case value_kind::datetime: {
            std::int64_t micros = 0;
            // The counterpart of convert: a text carries the exact microseconds, a QDateTime only
            // milliseconds.
            if (v.typeId() == QMetaType::QString && parse_datetime_text(v.toString(), micros)) {
                put_micros(col0, index, micros);
            } else {
                put_micros(col0, index, micros_of(v.toDateTime()));
            }
            break;
        }
        case value_kind::time: {
            std::int64_t micros = 0;
            if (v.typeId() == QMetaType::QString && parse_time_text(v.toString(), micros)) {
                put_micros(col0, index, micros);
            } else {
                put_micros(col0, index, std::int64_t(v.toTime().msecsSinceStartOfDay()) * 1000);
            }
            break;
        }
    }
}

// A position outside the grid counts as null, in line with item, which returns an invalid QVariant
// for it.
bool grid_storage::is_null(long row, int column) const {
    return !valid(row, column) || null_at(column - 1, index_of(row));
}

QVariant grid_storage::item(long row, int column) const {
    return valid(row, column) ? value_at(column - 1, index_of(row)) : QVariant();
}

QString grid_storage::item_text(long row, int column) const {
    return valid(row, column) ? text_of(column - 1, raw(column - 1, index_of(row))) : QString();
}

// Must run before a cell of the row is overwritten, since it saves the current cells as the
// originals. That happens only at the first change of an unmodified row; later edits leave the
// saved cells alone, and new rows get none.
void grid_storage::mark_changed(std::uint32_t index) {
    std::uint8_t& flags = flags_[index];
    const row_state s = row_state(flags & state_mask);
    if (s == row_state::not_modified) {
        std::vector<cell> original(columns_.size());
        for (int c = 0; c < column_count(); ++c) {
            original[c] = raw(c, index);  // texts stay in the pool, so the slots stay valid
        }
        originals_[index] = std::move(original);
    }
    // An unmodified row becomes data_modified and a new row new_modified; further edits change
    // nothing. The bits outside state_mask, such as the selection, are preserved.
    const row_state next = (s == row_state::new_row || s == row_state::new_modified)
                               ? row_state::new_modified
                               : row_state::data_modified;
    flags = std::uint8_t((flags & ~state_mask) | std::uint8_t(next));
}

bool grid_storage::set_item(long row, int column, const QVariant& value) {
    if (!valid(row, column)) {
        return false;
    }
    QVariant converted;
    // Converted before the row is marked, so a refused value leaves both the cell and the row
    // state untouched.
    if (!convert(columns_[column - 1].kind, value, converted)) {
        return false;
    }
    const std::uint32_t index = index_of(row);
    mark_changed(index);
    store(column - 1, index, converted);
    return true;
}

// Copies between equal column numbers of the same kind, with no conversion and so no loss. `from`
// may be this storage: marking the row changes its state but no cells.
bool grid_storage::copy_item(long row, int column, const grid_storage& from, long from_row) {
    if (!valid(row, column) || !from.valid(from_row, column) || from.kind(column) != kind(column)) {
        return false;
    }
    const std::uint32_t index = index_of(row);
    mark_changed(index);
    put_raw(column - 1, index, from.raw(column - 1, from.index_of(from_row)), from);
    return true;
}

// Inserts an empty row and returns its row number. A `before` that is zero, negative or past the
// end means after the last row: with 5 rows, 0 gives row 6.
long grid_storage::insert_row(long before) {
    if (before <= 0 || before > row_count()) {
        before = row_count() + 1;
    }
    const bool at_end = before == row_count() + 1;
    if (!at_end) {
        // Has to come before add_rows, which records the new row in order_ only if that list is in
        // use.
        make_order();
    }
    const std::uint32_t index = add_rows(1);
    if (!at_end) {
        order_.pop_back();  // add_rows appended it; put it where it belongs
        // With 5 rows and before = 2 the new slot is 5, and the order becomes 0, 5, 1, 2, 3, 4.
        // Only this list shifts; no cell data moves.
        order_.insert(order_.begin() + (before - 1), index);
    }
    flags_[index] = std::uint8_t(row_state::new_row);
    // The slots of a new row hold no defined value, so each cell is made null explicitly.
    for (int c = 0; c < column_count(); ++c) {
        put_null(c, index);
    }
    return before;
}

// Takes the row out of the order but leaves its slots, originals and state in place, which is what
// the deleted_ functions read later. The space is not given to another row.
bool grid_storage::delete_row(long row) {
    if (row < 1 || row > row_count()) {
        return false;
    }
    // Needed even for the last row: from now on there are fewer rows than slots, so position and
    // index can no longer be taken as equal.
    make_order();
    const std::uint32_t index = index_of(row);
    order_.erase(order_.begin() + (row - 1));
    --rows_;
    const row_state s = row_state(flags_[index] & state_mask);
    flags_[index] &= ~selected_bit;
    // A row that never reached the database has nothing to delete there.
    if (s == row_state::new_row || s == row_state::new_modified) {
        originals_.erase(index);
    } else {
        deleted_.push_back(index);
    }
    return true;
}

// Counts changed rows, new ones included once they have been edited; an untouched new row and
// deleted rows do not count. It walks over all rows at each call.
long grid_storage::modified_count() const {
    long n = 0;
    for (long row = 1; row <= row_count(); ++row) {
        const std::uint32_t index = index_of(row);
        const row_state s = row_state(flags_[index] & state_mask);
        n += (s == row_state::data_modified || s == row_state::new_modified) ? 1 : 0;
    }
    return n;
}

// Null if no originals were saved for the row. The pointer leads into originals_, so it is good
// only until that entry is erased.
const grid_storage::cell* grid_storage::original_cell(std::uint32_t index, int column) const {
    const auto it = originals_.find(index);
    return it != originals_.end() ? &it->second[column - 1] : nullptr;
}

// The value before the first edit. Without saved originals the current value stands in, which also
// applies to new rows.
QVariant grid_storage::original_item(long row, int column) const {
    if (!valid(row, column)) {
        return {};
    }
    const std::uint32_t index = index_of(row);
    const cell* original = original_cell(index, column);
    return original != nullptr ? value_of(column - 1, *original).variant()
                               : value_at(column - 1, index);
}

QString grid_storage::original_item_text(long row, int column) const {
    if (!valid(row, column)) {
        return {};
    }
    const std::uint32_t index = index_of(row);
    const cell* original = original_cell(index, column);
    return text_of(column - 1, original != nullptr ? *original : raw(column - 1, index));
}

// `index` counts the deleted rows from 1 in the order they were deleted. An edited row gives its
// value from before the edits: 10 changed to 12 and then deleted gives 10.
QVariant grid_storage::deleted_item(long index, int column) const {
    if (index < 1 || index > deleted_count() || column < 1 || column > column_count()) {
        return {};
    }
    const std::uint32_t i = deleted_[index - 1];
    const cell* original = original_cell(i, column);
    return original != nullptr ? value_of(column - 1, *original).variant()
                               : value_at(column - 1, i);
}

QString grid_storage::deleted_item_text(long index, int column) const {
    if (index < 1 || index > deleted_count() || column < 1 || column > column_count()) {
        return {};
    }
    const std::uint32_t i = deleted_[index - 1];
    const cell* original = original_cell(i, column);
    return text_of(column - 1, original != nullptr ? *original : raw(column - 1, i));
}

grid_value grid_storage::value(long row, int column) const {
    if (!valid(row, column)) {
        return {};
    }
    return value_of(column - 1, raw(column - 1, index_of(row)));
}

grid_value grid_storage::original_value(long row, int column) const {
    if (!valid(row, column)) {
        return {};
    }
    const std::uint32_t index = index_of(row);
    const cell* original = original_cell(index, column);
    return value_of(column - 1, original != nullptr ? *original : raw(column - 1, index));
}

// With `original` false this gives the value the row had when it was deleted, edits included.
grid_value grid_storage::deleted_value(long index, int column, bool original) const {
    if (index < 1 || index > deleted_count() || column < 1 || column > column_count()) {
        return {};
    }
    const std::uint32_t i = deleted_[index - 1];
    const cell* kept = original ? original_cell(i, column) : nullptr;
    return value_of(column - 1, kept != nullptr ? *kept : raw(column - 1, i));
}

// The state bits survive deletion, so this tells whether the row had been edited before. An index
// out of range gives not_modified.
row_state grid_storage::deleted_state(long index) const {
    if (index < 1 || index > deleted_count()) {
        return row_state::not_modified;
    }
    return row_state(flags_[deleted_[index - 1]] & state_mask);
}

// Both cells must come from this storage, as their texts are looked up in its pool.
bool grid_storage::same_cell(int col0, const cell& a, const cell& b) const {
    if (a.null || b.null) {
        return a.null == b.null;
    }
    // Decimals of different scale count as different: 1.5 is 15 with scale 1, and 1.50 is 150 with
    // scale 2.
    if (a.kept != b.kept || a.scale != b.scale) {
        return false;
    }
    const bool text_cell = a.kept || stored_as_text(columns_[col0].kind) ||
                           (columns_[col0].kind == value_kind::decimal && a.scale == text_decimal);
    if (!text_cell) {
        // Reals are compared by their bits too, so 0.0 and -0.0 differ while a NaN equals one with
        // the same bits.
        return a.slot == b.slot;
    }
    std::size_t na = 0, nb = 0;
    const char16_t* ta = texts_.data(a.slot, na);
    const char16_t* tb = texts_.data(b.slot, nb);
    // The same text can lie in the pool twice, so the contents decide, not the references.
    return na == nb && std::equal(ta, ta + na, tb);
}

// Compares the contents, not the row state: a cell set back to its original value is no longer
// modified, though its row stays data_modified. New rows have no originals and give false.
bool grid_storage::modified(long row, int column) const {
    if (!valid(row, column)) {
        return false;
    }
    const std::uint32_t index = index_of(row);
    const cell* original = original_cell(index, column);
    return original != nullptr && !same_cell(column - 1, *original, raw(column - 1, index));
}

// Stores a text in a column of any kind and marks the cell, so that value_of returns it as a text
// instead of reading the slot by kind.
void grid_storage::put_kept_text(int col0, std::uint32_t index, const char16_t* text,
                                 std::size_t length) {
    put_text(col0, index, text, length);
    columns_[col0].kept.insert(index);
}

void grid_storage::put_kept_text(int col0, std::uint32_t index, const char* latin1,
                                 std::size_t length) {
    const QString text = QString::fromLatin1(latin1, qsizetype(length));
    put_kept_text(col0, index, reinterpret_cast<const char16_t*>(text.utf16()),
                  std::size_t(text.size()));
}

// Starts the explicit list with each row at its own index. This is right because, until then, no
// row was deleted or put in the middle, so rows_ equals the number of slots.
void grid_storage::make_order() {
    if (ordered_) {
        return;
    }
    order_.resize(rows_);
    for (std::uint32_t i = 0; i < rows_; ++i) {
        order_[i] = i;
    }
    ordered_ = true;
}

// Makes the current contents the new starting point: rows become unmodified, and originals and the
// list of deleted rows are dropped. The selection stays. Slots of deleted rows are not reclaimed.
void grid_storage::reset_update() {
    for (long row = 1; row <= row_count(); ++row) {
        const std::uint32_t index = index_of(row);
        flags_[index] =
            std::uint8_t((flags_[index] & ~state_mask) | std::uint8_t(row_state::not_modified));
    }
    originals_.clear();
    deleted_.clear();
}

// Row 0 stands for all rows; any other number outside the grid is ignored.
void grid_storage::select_row(long row, bool on) {
    if (row == 0) {
        for (long r = 1; r <= row_count(); ++r) {
            const std::uint32_t index = index_of(r);
            flags_[index] = on ? (flags_[index] | selected_bit) : (flags_[index] & ~selected_bit);
        }
        return;
    }
    if (row < 1 || row > row_count()) {
        return;
    }
    std::uint8_t& f = flags_[index_of(row)];
    f = on ? (f | selected_bit) : (f & ~selected_bit);
}

// Searches strictly after the given row and returns 0 when there is none, so a walk starts with 0
// and passes in each result until 0 comes back.
long grid_storage::next_selected(long after) const {
    for (long row = std::max(0L, after) + 1; row <= row_count(); ++row) {
        if (flags_[index_of(row)] & selected_bit) {
            return row;
        }
    }
    return 0;
}

// Adds the first `count` rows of another storage, or all of them if count is negative. Rows are
// taken by slot index, not through order_, and their selection is not carried over. Only the
// number of columns is compared, so the kinds must agree as well.
void grid_storage::append(const grid_storage& rows, long count) {
    const std::uint32_t n =
        count >= 0 ? std::min(rows.stored_, std::uint32_t(count)) : rows.stored_;
    if (n == 0 || rows.column_count() != column_count()) {
        return;
    }
    const std::uint32_t first = add_rows(n);
    for (int c = 0; c < column_count(); ++c) {
        const column& from = rows.columns_[c];
        const value_kind k = columns_[c].kind;
        // These cells need more than their slot: a text has to move to this pool, and a decimal
        // needs its scale byte.
        if (stored_as_text(k) || k == value_kind::decimal || !from.kept.empty()) {
            for (std::uint32_t i = 0; i < n; ++i) {
                put_raw(c, first + i, rows.raw(c, i), rows);
            }
            continue;
        }
        // Numbers, dates and times: the slots in runs (every batch of a retrieve passes here),
        // then the null bits.
        for (std::uint32_t i = 0; i < n;) {
            const std::uint32_t to = first + i;
            // A run may not cross a chunk border on either side. If chunk_rows were 64, with first
            // = 40 and n = 100, the runs would be 24, 40, 24 and 12.
            const std::uint32_t run =
                std::min({n - i, chunk_rows - i % chunk_rows, chunk_rows - to % chunk_rows});
            std::memcpy(&columns_[c].chunks[to / chunk_rows].values[to % chunk_rows],
                        &from.chunks[i / chunk_rows].values[i % chunk_rows],
                        run * sizeof(std::uint64_t));
            i += run;
        }
        // Done bit by bit, since source and target rows can sit at different places within a word.
        // The slots of null cells were copied along, but this bit keeps them from being read.
        for (std::uint32_t i = 0; i < n; ++i) {
            set_null_bit(c, first + i, rows.null_at(c, i));
        }
    }
    // New rows stay new; any other row arrives as retrieved (its originals stay behind).
    for (std::uint32_t i = 0; i < n; ++i) {
        const row_state s = row_state(rows.flags_[i] & state_mask);
        if (s == row_state::new_row || s == row_state::new_modified) {
            flags_[first + i] = std::uint8_t(s);
        }
    }
}

// Counts allocated capacity, not used rows: 1024 decimals take 1024 * 9 + 128 = 9344 bytes.
// Originals, the list of deleted rows and the marks of kept cells are not included.
std::size_t grid_storage::bytes() const {
    std::size_t total =
        texts_.bytes() + order_.capacity() * sizeof(std::uint32_t) + flags_.capacity();
    for (const column& c : columns_) {
        for (const chunk& k : c.chunks) {
            total += std::size_t(k.capacity) * (sizeof(std::uint64_t) + (k.scales ? 1 : 0)) +
                     k.capacity / 8;
        }
    }
    return total;
}
