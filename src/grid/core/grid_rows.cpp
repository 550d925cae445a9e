/*
 * Walks the rows of a grid storage and appends new rows to it from text. A row_cursor reads either
 * the grid's rows or the deleted ones, as chosen at construction, and next() must have returned
 * true before a row's state or values are asked for. For appending, append_text_row adds one row
 * and has put_field convert each field to its column's kind, noting in an error list the fields
 * that do not convert. append_texts runs it on a separate storage and joins that to the real one
 * only when every row was accepted.
 */
#include "grid/core/grid_rows.h"

#include "grid/core/cell_value.h"

// ---- rows ---------------------------------------------------------------------------------

row_cursor::row_cursor(const grid_storage& storage, which rows) : storage_(storage), which_(rows) {}

// Positions run from 1 to count(). With two rows the calls give 1 and 2, then false with the
// position at 3, where further calls leave it.
bool row_cursor::next() {
    if (position_ >= count()) {
        position_ = count() + 1;
        return false;
    }
    ++position_;
    return true;
}

long row_cursor::count() const {
    return which_ == which::grid_rows ? storage_.row_count() : storage_.deleted_count();
}

long row_cursor::position() const {
    return position_;
}

row_state row_cursor::state() const {
    return which_ == which::grid_rows ? storage_.state(position_)
                                      : storage_.deleted_state(position_);
}

grid_value row_cursor::value(int column) const {
    return which_ == which::grid_rows ? storage_.value(position_, column)
                                      : storage_.deleted_value(position_, column);
}

grid_value row_cursor::original(int column) const {
    // The last argument asks for the deleted row's original value instead of its last one.
    return which_ == which::grid_rows ? storage_.original_value(position_, column)
                                      : storage_.deleted_value(position_, column, true);
}

bool row_cursor::modified(int column) const {
    if (which_ == which::grid_rows) {
        return storage_.modified(position_, column);
    }
    // Deleted rows are compared by value here. The null flags are compared too, so that a change
    // between NULL and an empty text counts whatever exact_text gives for them.
    return exact_text(value(column)) != exact_text(original(column)) ||
           value(column).null != original(column).null;
}

// ---- bulk append --------------------------------------------------------------------------

namespace {

// A number's field without the spaces around it (most fields have none: no call then).
bool may_be_space(QChar ch) {
    // Only a quick hint: control characters pass as well, and trimmed() decides what is really
    // removed.
    return ch.unicode() <= u' ' || (ch.unicode() >= 0x80 && ch.isSpace());
}
// The field must not be empty, as front() and back() need a character; put_field deals with empty
// fields before it gets here.
QStringView number_field(QStringView field) {
    return may_be_space(field.front()) || may_be_space(field.back()) ? field.trimmed() : field;
}

// One field into its cell (a null cell when it does not convert or its column does not take
// it, and false). An empty field is NULL, or an empty text where `empty_text` says the file told
// the two apart and the column holds texts.
bool put_field(grid_storage& rows, int col0, std::uint32_t index, QStringView field,
               const grid_column* column, bool empty_text, long* nulled_texts) {
    if (field.isEmpty()) {
        // kind() counts columns from 1, the put functions from 0.
        const bool text_column = rows.kind(col0 + 1) == value_kind::text;
        if (text_column && empty_text) {
            rows.put_text(col0, index, u"", 0);
            return true;
        }
        rows.put_null(col0, index);
        // Only text columns are counted: elsewhere an empty field has no other reading than NULL.
        if (text_column && nulled_texts != nullptr) {
            ++*nulled_texts;
        }
        return true;
    }
    bool ok = false;
    std::int64_t n = 0;
    switch (rows.kind(col0 + 1)) {
        case value_kind::text:
            rows.put_text(col0, index, reinterpret_cast<const char16_t*>(field.utf16()),
                          std::size_t(field.size()));
            return true;
        case value_kind::binary: {
            QString bytes;
            ok = parse_binary_text(field, bytes);
            if (ok) {
                rows.put_text(col0, index, reinterpret_cast<const char16_t*>(bytes.utf16()),
                              std::size_t(bytes.size()));
            }
            break;
        }
        case value_kind::integer:
            // The range is checked only where the caller describes the column; append_texts passes
            // no descriptions, so there any number that parses is taken.
            ok = parse_integer_text(number_field(field), n) &&
                 (column == nullptr || integer_fits(*column, n));
            if (ok) {
                rows.put_integer(col0, index, n);
            }
            break;
        case value_kind::real: {
            double real = 0;
            ok = parse_real_text(number_field(field), real);
            if (ok) {
                rows.put_real(col0, index, real);
            }
            break;
        }
        case value_kind::decimal: {
            const QStringView digits = number_field(field);
            // Tried first, straight from the field's UTF-16; what it turns down goes on to the
            // ASCII route below.
            if (rows.put_plain_decimal(col0, index,
                                       reinterpret_cast<const char16_t*>(digits.utf16()),
                                       std::size_t(digits.size()))) {
                return true;
            }
            // The storage reads other decimals from ASCII; a field with other characters is none.
            char ascii[128];
            // Exactly 128 characters still fit, because the length is passed along and no
            // terminator is needed.
            if (digits.size() > qsizetype(sizeof ascii)) {
                const QByteArray latin1 = digits.toLatin1();
                return rows.put_decimal(col0, index, latin1.constData(),
                                        std::size_t(latin1.size()));
            }
            for (qsizetype i = 0; i < digits.size(); ++i) {
                const char16_t ch = digits[i].unicode();
                // The '?' makes the number invalid. A bare cast would keep the low byte only and
                // turn U+0131 into 0x31, the digit 1.
                ascii[i] = ch < 0x80 ? char(ch) : '?';
            }
            return rows.put_decimal(col0, index, ascii, std::size_t(digits.size()));
        }
        case value_kind::date:
            ok = parse_date_text(field, n);
            if (ok) {
                rows.put_days(col0, index, n);
            }
            break;
        case value_kind::datetime:
        case value_kind::time:
            // Both kinds are stored as microseconds and differ only in how the text is parsed.
            ok = rows.kind(col0 + 1) == value_kind::time ? parse_time_text(field, n)
                                                         : parse_datetime_text(field, n);
            if (ok) {
                rows.put_micros(col0, index, n);
            }
            break;
    }
    if (!ok) {
        rows.put_null(col0, index);
    }
    return ok;
}

}  // namespace

// The row is added in any case, with null for each field reported in errors; a false result does
// not take it back, so that is up to the caller. Conversion goes on after a bad field, so one call
// reports all of the row's errors. Fields beyond the last column are ignored, missing ones become
// NULL, and `row` is only the number given in the errors.
bool append_text_row(grid_storage& rows, const QStringView* fields, std::size_t count, long row,
                     std::vector<cell_error>& errors, const QVector<grid_column>* columns,
                     const std::vector<std::size_t>* empty_texts, long* nulled_texts) {
    const std::uint32_t index = rows.add_row(row_state::new_modified);
    bool fits = true;
    // Held in locals: the values stored below could otherwise alias them for the compiler,
    // which would read them again for every cell.
    const int column_count = rows.column_count();
    const grid_column* described = columns != nullptr ? columns->constData() : nullptr;
    const int described_count = columns != nullptr ? int(columns->size()) : 0;
    std::size_t next_empty_text = 0;  // in `empty_texts`, which is in column order
    for (int c = 0; c < column_count; ++c) {
        const QStringView field = std::size_t(c) < count ? fields[c] : QStringView();
        const grid_column* column = c < described_count ? described + c : nullptr;
        // With {1, 3} the index waits at 1 until c is 1, then at 3. It moves only on a match, so a
        // repeated or unordered entry would hold up all entries after it.
        const bool empty_text = empty_texts != nullptr && next_empty_text < empty_texts->size() &&
                                (*empty_texts)[next_empty_text] == std::size_t(c);
        next_empty_text += empty_text ? 1 : 0;
        // A missing field is no empty value of the file: it is not counted.
        long* nulled = std::size_t(c) < count ? nulled_texts : nullptr;
        if (!put_field(rows, c, index, field, column, empty_text, nulled)) {
            // The text is copied, since the field is only a view of the caller's data; the column
            // is counted from 1.
            errors.push_back({row, c + 1, field.toString()});
            fits = false;
        }
    }
    return fits;
}

// All or nothing: the first row with a bad field ends the work, its errors are in the result and
// the storage is unchanged.
append_result append_texts(grid_storage& storage, const std::vector<QStringList>& rows) {
    append_result result;
    QVector<value_kind> kinds;
    for (int c = 1; c <= storage.column_count(); ++c) {
        kinds << storage.kind(c);
    }
    // Gathered apart, so that a refused row leaves no trace.
    grid_storage gathered(kinds);
    std::vector<QStringView> fields;
    for (const QStringList& texts : rows) {
        // The views point into the strings of `rows`, which outlive the loop; the vector is reused
        // for every row.
        fields.assign(texts.begin(), texts.end());
        // Errors carry the number the row would get in the storage: with 10 rows there and 2
        // gathered, the next is 13.
        if (!append_text_row(gathered, fields.data(), fields.size(),
                             storage.row_count() + gathered.row_count() + 1, result.errors)) {
            return result;
        }
    }
    storage.append(gathered);
    result.appended = gathered.row_count();
    return result;
}
