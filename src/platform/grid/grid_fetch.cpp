/*
 * Runs a query or a catalog call on one ODBC statement and copies its result into grid_storage a
 * block of rows at a time. The calls go allocate(), execute(), read() until it returns 0 or -1,
 * then close(). execute() settles the block size and binds one array per column; each fetch in
 * read() refills those arrays and store_block() converts them. Catalog results are bound as text
 * and pass through a storage of their own before they reach the target. Errors meet in
 * error_code_, which allocate() clears and read() checks after each block.
 */
#include "platform/grid/grid_fetch.h"

#include <algorithm>

#include "platform/grid/grid_catalog.h"
#include "platform/session/odbc_diag.h"

namespace {

constexpr SQLULEN block_rows = 1000;
constexpr SQLLEN block_bytes = 8 << 20;  // bound buffers of one block at most
constexpr int max_bound_chars = 4000;    // longer texts are bound short and read again whole

std::int64_t days_from_civil(int y, int m, int d) {
    // Julian day number of a proleptic Gregorian date (the numbering QDate uses).
    const int a = (14 - m) / 12;
    // January and February count as months 10 and 11 of the year before, which puts the leap day
    // at the end of the year. 1970-01-01 gives yy = 6769, mm = 10 and the day number 2440588.
    const std::int64_t yy = std::int64_t(y) + 4800 - a;
    const int mm = m + 12 * a - 3;
    // (153 * mm + 2) / 5 is the number of days before month mm in a year that begins in March: 0
    // for March, 31 for April, 61 for May.
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

// "H:MM:SS" with an optional fraction, as drivers write a time, in microseconds; -1 when the
// text is no time.
std::int64_t time_micros(const char* text, std::size_t length) {
    std::size_t i = 0;
    // Reads one to max_digits digits and moves i past them; false when there is no digit, so a
    // one-digit hour is accepted.
    auto number = [&](std::size_t max_digits, int& out) {
        const std::size_t start = i;
        out = 0;
        while (i < length && i - start < max_digits && text[i] >= '0' && text[i] <= '9') {
            out = out * 10 + (text[i++] - '0');
        }
        return i > start;
    };
    while (i < length && text[i] == ' ') {
        ++i;
    }
    int hour = 0, minute = 0, second = 0;
    // The order of the tests matters: each bound is checked before text[i++] reads a separator and
    // steps over it.
    if (!number(2, hour) || i >= length || text[i++] != ':' || !number(2, minute) || i >= length ||
        text[i++] != ':' || !number(2, second) || hour > 23 || minute > 59 || second > 59) {
        return -1;
    }
    std::int64_t fraction = 0;
    if (i < length && text[i] == '.') {
        ++i;
        // Six rounds scale the fraction to microseconds whatever its length: ".25" becomes 250000,
        // and digits after the sixth are ignored. "1:02:03.25" gives 3723250000 in all.
        for (int digits = 0; digits < 6; ++digits) {
            const bool digit = i < length && text[i] >= '0' && text[i] <= '9';
            fraction = fraction * 10 + (digit ? text[i++] - '0' : 0);
        }
    }
    return ((hour * 60LL + minute) * 60 + second) * 1000000 + fraction;
}

}  // namespace

grid_fetch::grid_fetch(SQLHDBC dbc, const grid_description& description)
    : dbc_(dbc), description_(description) {}

grid_fetch::~grid_fetch() {
    close();
}

// May be called repeatedly: the handle is reset to null, so the destructor or the next allocate()
// finds nothing left to free.
void grid_fetch::close() {
    if (stmt_ != SQL_NULL_HSTMT) {
        SQLFreeStmt(stmt_, SQL_CLOSE);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
        stmt_ = SQL_NULL_HSTMT;
    }
}

void grid_fetch::fail(SQLSMALLINT handle_type, SQLHANDLE handle) {
    long native = 0;
    error_text_ = odbc::diagnostics(handle_type, handle, &native, &error_state_);
    // The code must not stay 0 after a failure, since read() recognises a failed store_block() by
    // it alone; a driver without a native code gives -1.
    error_code_ = native != 0 ? native : -1;
    if (error_text_.isEmpty()) {
        error_text_ = QStringLiteral("データベースの操作に失敗しました");
    }
}

bool grid_fetch::allocate() {
    close();
    ended_ = false;
    error_code_ = 0;
    error_text_.clear();
    error_state_.clear();
    // There is no statement to ask about this failure yet, so the diagnostics come from the
    // connection.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt_))) {
        fail(SQL_HANDLE_DBC, dbc_);
        stmt_ = SQL_NULL_HSTMT;
        return false;
    }
    return true;
}

bool grid_fetch::execute(const QString& sql) {
    if (stmt_ == SQL_NULL_HSTMT) {
        return false;
    }
    SQLUINTEGER getdata = 0;
    SQLGetInfoW(dbc_, SQL_GETDATA_EXTENSIONS, &getdata, sizeof getdata, nullptr);
    // Reading a long value again needs SQLGetData to work on a row inside a block and on a bound
    // column. If the query fails, getdata stays 0 and choose_rowset() takes the cautious path.
    can_position_ = (getdata & SQL_GD_BLOCK) && (getdata & SQL_GD_BOUND);

    const bool catalog = description_.catalog.function != catalog_function::none;
    SQLRETURN rc;
    if (catalog) {
        rc = execute_catalog_call(dbc_, stmt_, description_.catalog);
    } else {
        auto text = odbc::wide(sql);
        rc = SQLExecDirectW(stmt_, text.data(), SQL_NTS);
    }
    // On failure the statement stays allocated until close(): a cancel from another thread
    // may still hold it, and only the owner knows when that can no longer happen.
    ended_ = true;
    // SQL_NO_DATA is no error here; such a result still has to pass the column check below.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        fail(SQL_HANDLE_STMT, stmt_);
        return false;
    }
    SQLSMALLINT count = 0;
    SQLNumResultCols(stmt_, &count);
    // Binding goes by position, so a query must return exactly the described columns. A catalog
    // call may return more than its function needs, but not fewer.
    if (catalog ? (count < catalog_result_columns(description_.catalog.function) ||
                   !describe_catalog_result(count))
                : count != description_.columns.size()) {
        error_code_ = -1;
        error_text_ = QStringLiteral("結果の列の数が変わりました");
        return false;
    }
    // The order is fixed: the description of a catalog result sets bound_, the rowset is computed
    // from bound_, and the buffers are sized by the rowset.
    choose_rowset();
    if (!bind_columns()) {
        fail(SQL_HANDLE_STMT, stmt_);
        return false;
    }
    // Cleared only once everything is bound. After an earlier return, read() gives 0 without
    // fetching, so the caller has to heed the result of execute().
    ended_ = false;
    return true;
}

bool grid_fetch::describe_catalog_result(SQLSMALLINT count) {
    catalog_result_ = grid_description();
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(count); ++i) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT name_length = 0, sql_type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(stmt_, i, name, 256, &name_length, &sql_type, &size,
                                           &digits, &nullable))) {
            return false;
        }
        grid_column c;
        c.kind = value_kind::text;  // numbers too: they are shown as the driver writes them
        // A reported size of 0 becomes 1 and a very large one 4000. Values that don't fit are not
        // lost, as store_block() reads them again whole.
        c.size = int(std::clamp<SQLULEN>(size, 1, max_bound_chars));
        catalog_result_.columns << c;
    }
    bound_ = &catalog_result_;
    catalog_rows_.reset(catalog_result_);
    return true;
}

void grid_fetch::choose_rowset() {
    bool may_overflow = false;
    SQLLEN row_bytes = 0;
    for (const grid_column& c : bound_->columns) {
        may_overflow |= c.kind == value_kind::text || c.kind == value_kind::decimal;
        // Text takes two bytes per UTF-16 unit plus a terminator. 64 covers the largest buffer
        // bind_columns() gives the other kinds.
        row_bytes += c.kind == value_kind::text
                         ? SQLLEN(std::clamp(c.size, 1, max_bound_chars) + 1) * 2
                         : 64;
    }
    // One row at a time when a value may be cut off and the driver can't go back to a row within a
    // block. Otherwise as many rows as fit: one text column of 4000 characters takes 8002 bytes
    // and reaches the limit of 1000 rows, two such columns take 16004 and give 524.
    rowset_ = (may_overflow && !can_position_)
                  ? 1
                  : std::clamp<SQLULEN>(SQLULEN(block_bytes / std::max<SQLLEN>(row_bytes, 1)), 1,
                                        block_rows);
}

bool grid_fetch::bind_columns() {
    SQLSetStmtAttrW(stmt_, SQL_ATTR_ROW_BIND_TYPE, SQLPOINTER(SQL_BIND_BY_COLUMN), 0);
    SQLSetStmtAttrW(stmt_, SQL_ATTR_ROW_ARRAY_SIZE, SQLPOINTER(rowset_), 0);
    SQLULEN actual = 0;
    // Read back before any buffer is allocated, because the arrays below must have as many
    // elements as the driver will fill.
    if (SQL_SUCCEEDED(SQLGetStmtAttrW(stmt_, SQL_ATTR_ROW_ARRAY_SIZE, &actual, 0, nullptr)) &&
        actual >= 1) {
        rowset_ = actual;  // a driver may lower it
    }
    row_status_.assign(rowset_, 0);
    // The driver keeps these addresses and writes through them on each fetch, so neither the
    // vector nor fetched_ may move while the statement is in use.
    SQLSetStmtAttrW(stmt_, SQL_ATTR_ROW_STATUS_PTR, row_status_.data(), 0);
    SQLSetStmtAttrW(stmt_, SQL_ATTR_ROWS_FETCHED_PTR, &fetched_, 0);

    bindings_.clear();
    bindings_.resize(bound_->columns.size());
    for (int i = 0; i < bound_->columns.size(); ++i) {
        const grid_column& c = bound_->columns[i];
        binding& b = bindings_[i];
        b.kind = c.kind;
        switch (c.kind) {
            case value_kind::text:
                b.c_type = SQL_C_WCHAR;
                b.element_bytes = SQLLEN(std::clamp(c.size, 1, max_bound_chars) + 1) * 2;
                break;
            case value_kind::decimal:
                b.c_type = SQL_C_CHAR;
                // Four more than the column size leaves room for a sign, a decimal point and the
                // terminator: size 18 is raised to 24, size 38 gives 42.
                b.element_bytes = std::clamp(c.size + 4, 24, 64);
                break;
            case value_kind::integer:
                b.c_type = SQL_C_SBIGINT;
                b.element_bytes = sizeof(SQLBIGINT);
                break;
            case value_kind::real:
                b.c_type = SQL_C_DOUBLE;
                b.element_bytes = sizeof(SQLDOUBLE);
                break;
            case value_kind::date:
                b.c_type = SQL_C_TYPE_DATE;
                b.element_bytes = sizeof(SQL_DATE_STRUCT);
                break;
            case value_kind::datetime:
                b.c_type = SQL_C_TYPE_TIMESTAMP;
                b.element_bytes = sizeof(SQL_TIMESTAMP_STRUCT);
                break;
            case value_kind::time:
                // As text: the time structure of ODBC has no fraction of a second.
                b.c_type = SQL_C_CHAR;
                b.element_bytes = 40;
                break;
        }
        // The memory is left unset; store_block() reads only the rows a fetch has filled. The
        // statement holds the raw pointers, so the buffers must live as long as the binding.
        b.buffer = std::make_unique_for_overwrite<unsigned char[]>(b.element_bytes * rowset_);
        b.indicators = std::make_unique_for_overwrite<SQLLEN[]>(rowset_);
        if (!SQL_SUCCEEDED(SQLBindCol(stmt_, SQLUSMALLINT(i + 1), b.c_type, b.buffer.get(),
                                      b.element_bytes, b.indicators.get()))) {
            return false;
        }
    }
    return true;
}

// Fetches one value again in pieces, for a bound buffer that was too short. It replaces the
// content of out, without a terminator.
bool grid_fetch::read_whole(SQLUSMALLINT column, SQLSMALLINT c_type, SQLULEN row_in_block,
                            std::vector<char>& out) {
    out.clear();
    // SQLGetData reads from the cursor's current row, which must first be moved within a block.
    // ODBC counts rows from 1, row_in_block from 0.
    if (rowset_ > 1 && !SQL_SUCCEEDED(SQLSetPos(stmt_, SQLSETPOSIROW(row_in_block + 1),
                                                SQL_POSITION, SQL_LOCK_NO_CHANGE))) {
        return false;
    }
    const SQLLEN terminator = c_type == SQL_C_WCHAR ? 2 : 1;
    char piece[16384];
    while (true) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt_, column, c_type, piece, sizeof piece, &indicator);
        if (rc == SQL_NO_DATA) {
            return true;
        }
        if (!SQL_SUCCEEDED(rc) || indicator == SQL_NULL_DATA) {
            return rc != SQL_ERROR && rc != SQL_INVALID_HANDLE;
        }
        // The indicator tells how many bytes were left before this call, and each piece gives up
        // room for a terminator. A wide text of 20000 bytes yields 16382, then reports 3618 and
        // ends.
        const bool more =
            indicator == SQL_NO_TOTAL || indicator > SQLLEN(sizeof piece) - terminator;
        const SQLLEN bytes = more ? SQLLEN(sizeof piece) - terminator : indicator;
        out.insert(out.end(), piece, piece + bytes);
        if (!more) {
            return true;
        }
    }
}

// Returns the number of rows fetched, 0 at the end and -1 on an error. Blocks are taken whole, so
// the count can pass max_rows: with a rowset of 1000, asking for 1500 may bring 2000.
long grid_fetch::read(grid_storage& target, long max_rows) {
    if (stmt_ == SQL_NULL_HSTMT || ended_) {
        return 0;
    }
    long total = 0;
    while (total < max_rows) {
        fetched_ = 0;
        const SQLRETURN rc = SQLFetch(stmt_);
        if (rc == SQL_NO_DATA) {
            ended_ = true;
            break;
        }
        if (!SQL_SUCCEEDED(rc)) {
            fail(SQL_HANDLE_STMT, stmt_);
            ended_ = true;
            return -1;
        }
        if (bound_ == &description_) {
            store_block(target, fetched_);
        } else {
            // Emptied for each block, so that add_catalog_rows() sees just the rows of this fetch.
            catalog_rows_.clear_rows();
            store_block(catalog_rows_, fetched_);
            add_catalog_rows(description_.catalog.function, catalog_rows_, target);
        }
        // store_block() returns nothing; a value it could not read shows up only here. The rows of
        // that block are already in the target by then.
        if (error_code_ != 0) {
            ended_ = true;
            return -1;
        }
        total += long(fetched_);
    }
    return total;
}

void grid_fetch::store_block(grid_storage& target, SQLULEN rows) {
    if (rows == 0) {
        return;
    }
    // All rows are added first and then filled column by column, following the layout of the bound
    // arrays; row r of the block is first + r in the target.
    const std::uint32_t first = target.add_rows(std::uint32_t(rows));
    std::vector<char> whole;
    for (int col = 0; col < int(bindings_.size()); ++col) {
        const binding& b = bindings_[col];
        const unsigned char* base = b.buffer.get();
        const SQLLEN* ind = b.indicators.get();
        for (SQLULEN r = 0; r < rows; ++r) {
            const std::uint32_t index = first + std::uint32_t(r);
            const SQLLEN length = ind[r];
            // Tested before anything else, as the buffer holds no value for a null.
            if (length == SQL_NULL_DATA) {
                target.put_null(col, index);
                continue;
            }
            const unsigned char* at = base + r * SQLULEN(b.element_bytes);
            switch (b.kind) {
                case value_kind::text: {
                    // Two bytes belong to the terminator. A column of 10 characters has 22 bytes:
                    // a length of 20 is complete, 24 means the text was cut and must be read
                    // again.
                    if (length == SQL_NO_TOTAL || length > b.element_bytes - 2) {
                        if (!read_whole(SQLUSMALLINT(col + 1), SQL_C_WCHAR, r, whole)) {
                            // The cell becomes null and the loop goes on, so each added row still
                            // gets its values; read() reports the error after the block.
                            fail(SQL_HANDLE_STMT, stmt_);
                            target.put_null(col, index);
                            break;
                        }
                        target.put_text(col, index, reinterpret_cast<const char16_t*>(whole.data()),
                                        whole.size() / 2);
                        break;
                    }
                    target.put_text(col, index, reinterpret_cast<const char16_t*>(at),
                                    std::size_t(length) / 2);
                    break;
                }
                case value_kind::decimal: {
                    const char* digits = reinterpret_cast<const char*>(at);
                    std::size_t n = std::size_t(length);
                    // The same test as for text, with a terminator of one byte.
                    if (length == SQL_NO_TOTAL || length > b.element_bytes - 1) {
                        if (!read_whole(SQLUSMALLINT(col + 1), SQL_C_CHAR, r, whole)) {
                            fail(SQL_HANDLE_STMT, stmt_);
                            target.put_null(col, index);
                            break;
                        }
                        digits = whole.data();
                        n = whole.size();
                    }
                    target.put_decimal(col, index, digits, n);
                    break;
                }
                case value_kind::integer: {
                    SQLBIGINT v;
                    // Copied out because the buffer is a plain byte array, not an array of this
                    // type.
                    std::memcpy(&v, at, sizeof v);
                    target.put_integer(col, index, v);
                    break;
                }
                case value_kind::real: {
                    SQLDOUBLE v;
                    std::memcpy(&v, at, sizeof v);
                    target.put_real(col, index, v);
                    break;
                }
                case value_kind::date: {
                    SQL_DATE_STRUCT d;
                    std::memcpy(&d, at, sizeof d);
                    // Dates are passed on as Julian day numbers, while the datetime case below
                    // first subtracts the epoch's day.
                    target.put_days(col, index, days_from_civil(d.year, d.month, d.day));
                    break;
                }
                case value_kind::datetime: {
                    SQL_TIMESTAMP_STRUCT t;
                    std::memcpy(&t, at, sizeof t);
                    const std::int64_t days =
                        days_from_civil(t.year, t.month, t.day) - unix_epoch_julian_day;
                    // ODBC gives the fraction in nanoseconds; the division keeps whole
                    // microseconds, so 123456789 becomes 123456.
                    target.put_micros(col, index,
                                      days * micros_per_day +
                                          ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000000 +
                                          t.fraction / 1000);
                    break;
                }
                case value_kind::time: {
                    // The length can exceed what was stored when the text was cut, and
                    // SQL_NO_TOTAL turns into a huge number when made unsigned; the cap of 39
                    // keeps the parser inside the element.
                    const std::int64_t micros =
                        time_micros(reinterpret_cast<const char*>(at),
                                    std::min<std::size_t>(std::size_t(length),
                                                          std::size_t(b.element_bytes - 1)));
                    // A time that can't be parsed is stored as null and does not end the fetch.
                    if (micros < 0) {
                        target.put_null(col, index);
                    } else {
                        target.put_micros(col, index, micros);
                    }
                    break;
                }
            }
        }
    }
}
