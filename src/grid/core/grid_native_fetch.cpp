/*
 * Runs a query on a native connection and stores its result cell by cell in grid storage, in the
 * column's kind where the value allows it. execute() has to succeed before read() can deliver
 * rows: it opens the query, checks its shape and clears ended_, which read() sets again at the end
 * or on a failure. A plain SELECT's row goes through store_row(), which weighs what the database
 * delivered against the column's kind. A catalog query's row is first gathered as text in
 * catalog_rows_ and then reshaped by add_catalog_rows. Failures leave error_code_ and error_text_
 * set.
 */
#include "grid/core/grid_native_fetch.h"

#include <QLocale>
#include <algorithm>
#include <new>
#include <vector>

#include "grid/core/grid_catalog.h"
#include "grid/core/grid_fetch.h"
#include "grid/core/grid_values.h"
#include "platform/session/native_connection.h"
#include "platform/session/sqlca.h"

namespace {

using session::native_cell;

// A SQLite REAL as SQLite itself writes it: the shortest digits that read back to the same
// double, and ".0" after a whole number (3.0 is no integer).
std::string real_text(double v) {
    QByteArray text = QByteArray::number(v, 'g', QLocale::FloatingPointShortest);
    // 3.0 comes out as "3" and needs the ".0"; 1e+20 has its 'e' and stays as it is, as do "inf"
    // and "nan", which the letters catch.
    if (!text.contains('.') && !text.contains('e') && !text.contains('n') && !text.contains('i')) {
        text += ".0";
    }
    return text.toStdString();
}

// PostgreSQL's text of a bytea ("\x0aff") as its bytes.
std::vector<unsigned char> bytea_bytes(const char* text, std::size_t n) {
    std::vector<unsigned char> bytes;
    if (n < 2 || text[0] != '\\' || text[1] != 'x') {
        bytes.assign(text, text + n);  // the older escape form is left as its text
        return bytes;
    }
    // Setting bit 0x20 folds 'A' to 'a', so both cases give 10 to 15. Other characters are not
    // checked for: the input must be hex digits.
    const auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    bytes.reserve((n - 2) / 2);
    // Starts behind the "\x" and takes digits in pairs: "0aff" gives 0 * 16 + 10 = 10, then 15 *
    // 16 + 15 = 255. The bound on i + 1 keeps the second digit inside the text.
    for (std::size_t i = 2; i + 1 < n; i += 2) {
        bytes.push_back(static_cast<unsigned char>(digit(text[i]) * 16 + digit(text[i + 1])));
    }
    return bytes;
}

// The cast matters where char is signed: a byte from 0x80 up would be negative there and pass as
// ASCII. An empty text counts as ASCII.
bool ascii(const char* text, std::size_t n) {
    return std::all_of(text, text + n, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void put_utf8(grid_storage& target, int col, std::uint32_t index, const char* text, std::size_t n,
              bool kept) {
    const auto put = [&](const char16_t* u, std::size_t length) {
        if (kept) {
            target.put_kept_text(col, index, u, length);
        } else {
            target.put_text(col, index, u, length);
        }
    };
    // Most texts are ASCII: widened in place, without a string of their own.
    thread_local std::u16string widened;
    // An ASCII byte and its UTF-16 unit have the same number, so n stays the length. The buffer
    // keeps its capacity from one call to the next.
    if (ascii(text, n)) {
        widened.assign(text, text + n);
        put(widened.data(), n);
        return;
    }
    const QString s = session::utf8_text(text, n);
    put(reinterpret_cast<const char16_t*>(s.utf16()), std::size_t(s.size()));
}

// Any value as its text, for a catalog's rows.
void put_text_of(grid_storage& target, int col, std::uint32_t index, const native_cell& cell) {
    std::string number;
    if (cell.kind == native_cell::type::integer) {
        number = std::to_string(cell.integer);
    } else if (cell.kind == native_cell::type::real) {
        number = real_text(cell.real);
    }
    // Both conversions give at least one digit or letter, so an empty string here means a text or
    // blob cell, whose bytes are then read as UTF-8. Null cells must be sorted out by the caller,
    // as read() does.
    if (!number.empty()) {
        put_utf8(target, col, index, number.data(), number.size(), false);
    } else {
        put_utf8(target, col, index, cell.data, cell.size, false);
    }
}

void put_binary(grid_storage& target, int col, std::uint32_t index, const unsigned char* bytes,
                std::size_t n) {
    const QString text = binary_text(bytes, n);
    target.put_text(col, index, reinterpret_cast<const char16_t*>(text.utf16()),
                    std::size_t(text.size()));
}

}  // namespace

grid_native_fetch::grid_native_fetch(transaction& session, const grid_description& description)
    : session_(session), description_(description) {}

grid_native_fetch::~grid_native_fetch() {
    close();
}

// May be called repeatedly, since resetting an empty pointer does nothing; the destructor relies
// on that after an explicit close.
void grid_native_fetch::close() {
    query_.reset();
}

// Takes its text from the connection's current failure, so it belongs right after the call that
// failed. The general message makes sure that a failure does not arrive without a text.
void grid_native_fetch::fail() {
    error_text_ = session_.native_failure_text(session_.native()->failure());
    error_code_ = -1;
    if (error_text_.isEmpty()) {
        error_text_ = QStringLiteral("データベースの操作に失敗しました");
    }
}

bool grid_native_fetch::execute(const QString& sql) {
    // Stays true until every check below has passed, so that a read() after a failed execute()
    // returns 0 without touching the query.
    ended_ = true;
    error_code_ = 0;
    error_text_.clear();
    bytes_as_hex_ = session_.native()->dbms_name() == QLatin1String("PostgreSQL");
    const catalog_function catalog = description_.catalog.function;
    query_ = session_.native()->query(
        catalog == catalog_function::none
            ? sql
            : native_catalog_query(description_.catalog, bytes_as_hex_ /* PostgreSQL */));
    if (!query_) {
        fail();
        return false;
    }
    // The larger count wins: with 5 columns from the query and 7 expected for the function, the
    // buffer has 7, and read() sets the last two to null.
    if (catalog != catalog_function::none) {
        // The function's own columns, all as text, turned into the grid's by add_catalog_rows.
        catalog_rows_.reset(QVector<value_kind>(
            std::max(query_->column_count(), catalog_result_columns(catalog)), value_kind::text));
    } else if (query_->column_count() != description_.columns.size()) {
        // store_row() pairs cells with the described columns by position, so with another count it
        // would mix them up or reach past the result.
        error_code_ = -1;
        error_text_ = QStringLiteral("結果の列の数が変わりました");
        return false;
    }
    ended_ = false;
    return true;
}

long grid_native_fetch::read(grid_storage& target, long max_rows) {
    long total = 0;
    while (!ended_ && total < max_rows) {
        const int stepped = query_->step();
        if (stepped == 0) {
            ended_ = true;
            break;
        }
        // Rows stored earlier in this call stay in the target, although -1 does not tell their
        // number.
        if (stepped < 0) {
            ended_ = true;
            fail();
            return -1;
        }
        try {
            if (description_.catalog.function != catalog_function::none) {
                // Emptied for every query row, so that add_catalog_rows meets each one once.
                catalog_rows_.clear_rows(true);
                const std::uint32_t index = catalog_rows_.add_rows(1);
                for (int c = 0; c < catalog_rows_.column_count(); ++c) {
                    const native_cell cell =
                        c < query_->column_count() ? query_->cell(c) : native_cell();
                    if (cell.kind == native_cell::type::null) {
                        catalog_rows_.put_null(c, index);
                    } else {
                        put_text_of(catalog_rows_, c, index, cell);
                    }
                }
                add_catalog_rows(description_.catalog.function, catalog_rows_, target);
                // Counts the query's row, whatever add_catalog_rows made of it: the caller takes 0
                // for the end of the result.
                ++total;
                continue;
            }
            store_row(target, target.add_rows(1));
        } catch (const std::bad_alloc&) {
            const auto last = std::uint32_t(target.row_count() - 1);
            for (int c = 0; c < target.column_count(); ++c) {
                target.put_null(c, last);
            }
            ended_ = true;
            error_code_ = -1;
            error_text_ = QStringLiteral("メモリが足りないため、残りの行を読み込めません");
            return -1;
        }
        ++total;
    }
    return total;
}

void grid_native_fetch::store_row(grid_storage& target, std::uint32_t index) {
    for (int col = 0; col < description_.columns.size(); ++col) {
        const value_kind kind = description_.columns[col].kind;
        const native_cell cell = query_->cell(col);
        // Here continue finishes the cell; only a text cell breaks out of the switch, to the code
        // below it.
        switch (cell.kind) {
            case native_cell::type::null:
                target.put_null(col, index);
                continue;
            case native_cell::type::integer:
                if (kind == value_kind::integer) {
                    target.put_integer(col, index, cell.integer);
                } else if (kind == value_kind::real) {
                    target.put_real(col, index, double(cell.integer));
                } else {
                    // SQLite can hold a number in a column declared otherwise, so its digits go
                    // through the column's kind as text. For a binary column they are passed as
                    // plain text, since they are not bytes written out.
                    const std::string text = std::to_string(cell.integer);
                    store_value_text(target, kind == value_kind::binary ? value_kind::text : kind,
                                     col, index, text.data(), text.size());
                }
                continue;
            case native_cell::type::real:
                if (kind == value_kind::real) {
                    target.put_real(col, index, cell.real);
                } else {
                    // The shortest digits keep a 0.1 in a decimal column at "0.1" instead of its
                    // long binary expansion.
                    const std::string text = real_text(cell.real);
                    store_value_text(target, kind == value_kind::binary ? value_kind::text : kind,
                                     col, index, text.data(), text.size());
                }
                continue;
            case native_cell::type::blob:
                if (kind == value_kind::binary) {
                    put_binary(target, col, index,
                               reinterpret_cast<const unsigned char*>(cell.data), cell.size);
                } else {
                    // Bytes in a column of another type: shown as bytes, never as a text.
                    const QString text =
                        binary_text(reinterpret_cast<const unsigned char*>(cell.data), cell.size);
                    const auto* u = reinterpret_cast<const char16_t*>(text.utf16());
                    // A column that does not store texts takes this one as a kept text, an
                    // exception beside its typed values.
                    if (stored_as_text(kind)) {
                        target.put_text(col, index, u, std::size_t(text.size()));
                    } else {
                        target.put_kept_text(col, index, u, std::size_t(text.size()));
                    }
                }
                continue;
            case native_cell::type::text:
                break;
        }
        if (kind == value_kind::text) {
            put_utf8(target, col, index, cell.data, cell.size, false);
        } else if (kind == value_kind::binary) {
            // PostgreSQL's hex form is decoded first; in SQLite a text in a binary column simply
            // is its bytes.
            const std::vector<unsigned char> bytes =
                bytes_as_hex_ ? bytea_bytes(cell.data, cell.size)
                              : std::vector<unsigned char>(cell.data, cell.data + cell.size);
            put_binary(target, col, index, bytes.data(), bytes.size());
        } else if (!ascii(cell.data, cell.size)) {
            put_utf8(target, col, index, cell.data, cell.size, true);  // no number, no date
        } else {
            store_value_text(target, kind, col, index, cell.data, cell.size);
        }
    }
}
