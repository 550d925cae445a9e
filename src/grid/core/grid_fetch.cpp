#include "grid/core/grid_fetch.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <charconv>

#include "grid/core/grid_catalog.h"
#include "platform/session/odbc_diag.h"
#include "platform/session/sqlca.h"

namespace {

constexpr SQLULEN block_rows = 1000;
constexpr SQLLEN block_bytes = 8 << 20;  // bound buffers of one block at most
constexpr int max_bound_chars = 4000;    // longer texts are bound short and read again whole
constexpr int max_bound_bytes = 8000;    // likewise binary values

// The buffer of a binary column: its size, or a few hundred bytes where the driver gives none
// (bytea); a longer value is read again whole.
SQLLEN bound_binary_bytes(const grid_column& c) {
    return std::clamp(c.size > 0 ? c.size : 256, 16, max_bound_bytes);
}

// Times (and every value of SQLite) are read as the driver's text and parsed here: the text
// keeps every digit of a fraction, and a value the typed form cannot hold (24:00:00, an
// out-of-range year) stays the text the driver gave instead of turning into another value or
// NULL. Dates and date-times of typed databases come in the driver's structures, a third
// quicker than its text; what a structure cannot hold is read again as text. psqlODBC fills
// the structure of a date it cannot parse (a year past 9999) with today's date at midnight,
// so a value of today at midnight is read again as text too.
constexpr SQLLEN temporal_text_bytes = 64;

// A GUID in the lower-case form of RFC 4122 (and of PostgreSQL), not the driver's upper case.
QString guid_text(const SQLGUID& g) {
    return QString::asprintf("%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", g.Data1, g.Data2,
                             g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                             g.Data4[5], g.Data4[6], g.Data4[7]);
}

}  // namespace

grid_fetch::grid_fetch(transaction& session, const grid_description& description)
    : session_(session), dbc_(session.hdbc()), description_(description) {}

grid_fetch::~grid_fetch() {
    close();
}

void grid_fetch::close() {
    if (stmt_ != SQL_NULL_HSTMT) {
        SQLFreeStmt(stmt_, SQL_CLOSE);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
        stmt_ = SQL_NULL_HSTMT;
    }
}

void grid_fetch::fail(SQLSMALLINT handle_type, SQLHANDLE handle) {
    long native = 0;
    error_text_ = session_.failure_text(handle_type, handle, &native);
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
    can_position_ = (getdata & SQL_GD_BLOCK) && (getdata & SQL_GD_BOUND);
    // SQLite lets any column hold any value, and its driver gives NULL for a text in an
    // INTEGER or REAL column asked for as a number: its numbers are read as text.
    SQLWCHAR dbms[64] = {};
    SQLSMALLINT dbms_bytes = 0;
    SQLGetInfoW(dbc_, SQL_DBMS_NAME, dbms, sizeof dbms, &dbms_bytes);
    numbers_as_text_ = odbc::from_wide(dbms, std::clamp<SQLLEN>(dbms_bytes / 2, 0, 63))
                           .startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive);
    today_[0] = QDate::currentDate().toJulianDay();
    today_[1] = QDateTime::currentDateTimeUtc().date().toJulianDay();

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
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        fail(SQL_HANDLE_STMT, stmt_);
        return false;
    }
    SQLSMALLINT count = 0;
    SQLNumResultCols(stmt_, &count);
    if (catalog ? (count < catalog_result_columns(description_.catalog.function) ||
                   !describe_catalog_result(count))
                : count != description_.columns.size()) {
        error_code_ = -1;
        error_text_ = QStringLiteral("結果の列の数が変わりました");
        return false;
    }
    choose_rowset();
    if (!bind_columns()) {
        fail(SQL_HANDLE_STMT, stmt_);
        return false;
    }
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
        c.size = int(std::clamp<SQLULEN>(size, 1, max_bound_chars));
        catalog_result_.columns << c;
    }
    bound_ = &catalog_result_;
    catalog_rows_.reset_columns(catalog_result_);
    return true;
}

void grid_fetch::choose_rowset() {
    bool may_overflow = false;
    SQLLEN row_bytes = 0;
    for (const grid_column& c : bound_->columns) {
        may_overflow |=
            numbers_as_text_ || (c.kind != value_kind::integer && c.kind != value_kind::real);
        row_bytes += c.kind == value_kind::text
                         ? SQLLEN(std::clamp(c.size, 1, max_bound_chars) + 1) * 2
                     : c.kind == value_kind::binary ? bound_binary_bytes(c)
                                                    : 64;
    }
    rowset_ = (may_overflow && !can_position_)
                  ? 1
                  : std::clamp<SQLULEN>(SQLULEN(block_bytes / std::max<SQLLEN>(row_bytes, 1)), 1,
                                        block_rows);
}

bool grid_fetch::bind_columns() {
    SQLSetStmtAttrW(stmt_, SQL_ATTR_ROW_BIND_TYPE, SQLPOINTER(SQL_BIND_BY_COLUMN), 0);
    SQLSetStmtAttrW(stmt_, SQL_ATTR_ROW_ARRAY_SIZE, SQLPOINTER(rowset_), 0);
    SQLULEN actual = 0;
    if (SQL_SUCCEEDED(SQLGetStmtAttrW(stmt_, SQL_ATTR_ROW_ARRAY_SIZE, &actual, 0, nullptr)) &&
        actual >= 1) {
        rowset_ = actual;  // a driver may lower it
    }
    row_status_.assign(rowset_, 0);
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
                if (c.sql_type == SQL_GUID) {
                    b.c_type = SQL_C_GUID;
                    b.element_bytes = sizeof(SQLGUID);
                    break;
                }
                b.c_type = SQL_C_WCHAR;
                b.element_bytes = SQLLEN(std::clamp(c.size, 1, max_bound_chars) + 1) * 2;
                break;
            case value_kind::decimal:
                b.c_type = SQL_C_CHAR;
                b.element_bytes = std::clamp(c.size + 4, 24, 64);
                break;
            case value_kind::binary:
                // The bytes themselves: a driver's text of them has its own form (or is the
                // bytes read as characters), the grid shows one form of its own.
                b.c_type = SQL_C_BINARY;
                b.element_bytes = bound_binary_bytes(c);
                break;
            case value_kind::integer:
                b.c_type = numbers_as_text_ ? SQL_C_CHAR : SQL_C_SBIGINT;
                b.element_bytes = numbers_as_text_ ? temporal_text_bytes : sizeof(SQLBIGINT);
                break;
            case value_kind::real:
                if (numbers_as_text_) {
                    b.c_type = SQL_C_CHAR;
                    b.element_bytes = temporal_text_bytes;
                    break;
                }
                // A REAL read as a float keeps the float's digits; read as a double it would
                // show the noise of the widening.
                b.c_type = c.single ? SQL_C_FLOAT : SQL_C_DOUBLE;
                b.element_bytes = c.single ? sizeof(SQLREAL) : sizeof(SQLDOUBLE);
                break;
            case value_kind::date:
            case value_kind::datetime:
                if (!numbers_as_text_) {
                    b.c_type = c.kind == value_kind::date ? SQL_C_TYPE_DATE : SQL_C_TYPE_TIMESTAMP;
                    b.element_bytes = c.kind == value_kind::date ? sizeof(SQL_DATE_STRUCT)
                                                                 : sizeof(SQL_TIMESTAMP_STRUCT);
                    break;
                }
                [[fallthrough]];
            case value_kind::time:
                b.c_type = SQL_C_CHAR;
                b.element_bytes = temporal_text_bytes;
                break;
        }
        b.buffer = std::make_unique_for_overwrite<unsigned char[]>(b.element_bytes * rowset_);
        b.indicators = std::make_unique_for_overwrite<SQLLEN[]>(rowset_);
        if (!SQL_SUCCEEDED(SQLBindCol(stmt_, SQLUSMALLINT(i + 1), b.c_type, b.buffer.get(),
                                      b.element_bytes, b.indicators.get()))) {
            return false;
        }
    }
    return true;
}

bool grid_fetch::read_whole(SQLUSMALLINT column, SQLSMALLINT c_type, SQLULEN row_in_block,
                            std::vector<char>& out) {
    out.clear();
    if (rowset_ > 1 && !SQL_SUCCEEDED(SQLSetPos(stmt_, SQLSETPOSIROW(row_in_block + 1),
                                                SQL_POSITION, SQL_LOCK_NO_CHANGE))) {
        fail(SQL_HANDLE_STMT, stmt_);
        return false;
    }
    const SQLLEN terminator = c_type == SQL_C_WCHAR ? 2 : c_type == SQL_C_BINARY ? 0 : 1;
    // Few large pieces: a driver may convert the whole rest of the value for every piece, so
    // many small pieces of a value of 100 MB would take minutes. The first piece tells the
    // length (or that it is unknown: then each piece doubles).
    SQLLEN piece = 1 << 16;
    try {
        while (true) {
            const std::size_t used = out.size();
            out.resize(used + std::size_t(piece));
            SQLLEN indicator = 0;
            const SQLRETURN rc =
                SQLGetData(stmt_, column, c_type, out.data() + used, piece, &indicator);
            if (rc == SQL_NO_DATA) {
                out.resize(used);
                return true;
            }
            if (!SQL_SUCCEEDED(rc)) {
                fail(SQL_HANDLE_STMT, stmt_);
                out.clear();
                return false;
            }
            if (indicator == SQL_NULL_DATA) {
                out.clear();
                return true;
            }
            const bool more = indicator == SQL_NO_TOTAL || indicator > piece - terminator;
            if (!more) {
                out.resize(used + std::size_t(indicator));
                return true;
            }
            out.resize(used + std::size_t(piece - terminator));
            piece = indicator == SQL_NO_TOTAL ? piece * 2
                                              : indicator - (piece - terminator) + terminator;
        }
    } catch (const std::bad_alloc&) {
        out.clear();
        out.shrink_to_fit();
        error_code_ = -1;
        error_text_ = QStringLiteral("値が大きすぎてメモリに読み込めません（列 %1）").arg(column);
        return false;
    }
}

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
        const long before = target.row_count();
        try {
            if (bound_ == &description_) {
                store_block(target, fetched_);
            } else {
                catalog_rows_.clear_rows();
                store_block(catalog_rows_, fetched_);
                add_catalog_rows(description_.catalog.function, catalog_rows_, target);
            }
        } catch (const std::bad_alloc&) {
            // The rows so far stay (those of this block as nulls: some of their cells were
            // never written); the grid says why the rest is missing. A fetch target's row r
            // is its storage index r - 1.
            for (long row = before + 1; row <= target.row_count(); ++row) {
                for (int c = 0; c < target.column_count(); ++c) {
                    target.put_null(c, std::uint32_t(row - 1));
                }
            }
            error_code_ = -1;
            error_text_ = QStringLiteral("メモリが足りないため、残りの行を読み込めません");
        }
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
    const std::uint32_t first = target.add_rows(std::uint32_t(rows));
    std::vector<char> whole;
    for (int col = 0; col < int(bindings_.size()); ++col) {
        const binding& b = bindings_[col];
        const unsigned char* base = b.buffer.get();
        const SQLLEN* ind = b.indicators.get();
        for (SQLULEN r = 0; r < rows; ++r) {
            const std::uint32_t index = first + std::uint32_t(r);
            const SQLLEN length = ind[r];
            if (length == SQL_NULL_DATA) {
                target.put_null(col, index);
                continue;
            }
            const unsigned char* at = base + r * SQLULEN(b.element_bytes);
            switch (b.kind) {
                case value_kind::text: {
                    if (b.c_type == SQL_C_GUID) {
                        SQLGUID guid;
                        std::memcpy(&guid, at, sizeof guid);
                        const QString text = guid_text(guid);
                        target.put_text(col, index, reinterpret_cast<const char16_t*>(text.utf16()),
                                        std::size_t(text.size()));
                        break;
                    }
                    if (length == SQL_NO_TOTAL || length > b.element_bytes - 2) {
                        if (!read_whole(SQLUSMALLINT(col + 1), SQL_C_WCHAR, r, whole)) {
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
                case value_kind::binary: {
                    const unsigned char* bytes = at;
                    std::size_t n = std::size_t(length);
                    if (length == SQL_NO_TOTAL || length > b.element_bytes) {
                        if (!read_whole(SQLUSMALLINT(col + 1), SQL_C_BINARY, r, whole)) {
                            target.put_null(col, index);
                            break;
                        }
                        bytes = reinterpret_cast<const unsigned char*>(whole.data());
                        n = whole.size();
                    }
                    const QString text = binary_text(bytes, n);
                    target.put_text(col, index, reinterpret_cast<const char16_t*>(text.utf16()),
                                    std::size_t(text.size()));
                    break;
                }
                case value_kind::integer:
                case value_kind::real:
                    if (b.c_type != SQL_C_CHAR) {
                        if (b.kind == value_kind::integer) {
                            SQLBIGINT v;
                            std::memcpy(&v, at, sizeof v);
                            target.put_integer(col, index, v);
                        } else if (b.c_type == SQL_C_FLOAT) {
                            SQLREAL v;
                            std::memcpy(&v, at, sizeof v);
                            target.put_real(col, index, double(v));
                        } else {
                            SQLDOUBLE v;
                            std::memcpy(&v, at, sizeof v);
                            target.put_real(col, index, v);
                        }
                        break;
                    }
                    [[fallthrough]];  // a number the driver wrote as text
                case value_kind::date:
                case value_kind::datetime:
                    if (b.c_type == SQL_C_TYPE_DATE || b.c_type == SQL_C_TYPE_TIMESTAMP) {
                        if (store_date_structure(target, col, index, at)) {
                            break;
                        }
                        // No date the grid can keep, or perhaps the driver's stand-in for
                        // one: what the driver writes as its text decides.
                        if (!read_whole(SQLUSMALLINT(col + 1), SQL_C_CHAR, r, whole)) {
                            target.put_null(col, index);
                            break;
                        }
                        store_text_value(target, col, index, whole.data(), whole.size());
                        break;
                    }
                    [[fallthrough]];
                case value_kind::decimal:
                case value_kind::time: {
                    const char* text = reinterpret_cast<const char*>(at);
                    std::size_t n = std::size_t(length);
                    if (length == SQL_NO_TOTAL || length > b.element_bytes - 1) {
                        if (!read_whole(SQLUSMALLINT(col + 1), SQL_C_CHAR, r, whole)) {
                            target.put_null(col, index);
                            break;
                        }
                        text = whole.data();
                        n = whole.size();
                    }
                    store_text_value(target, col, index, text, n);
                    break;
                }
            }
        }
    }
}

bool grid_fetch::store_date_structure(grid_storage& target, int col, std::uint32_t index,
                                      const unsigned char* at) {
    const auto stand_in = [this](std::int64_t julian_day) {
        return julian_day == today_[0] || julian_day == today_[1];
    };
    if (bindings_[std::size_t(col)].c_type == SQL_C_TYPE_DATE) {
        SQL_DATE_STRUCT d;
        std::memcpy(&d, at, sizeof d);
        const QDate date(d.year, d.month, d.day);
        if (d.year < 1 || !date.isValid() || stand_in(date.toJulianDay())) {
            return false;
        }
        target.put_days(col, index, date.toJulianDay());
        return true;
    }
    SQL_TIMESTAMP_STRUCT t;
    std::memcpy(&t, at, sizeof t);
    const QDate date(t.year, t.month, t.day);
    if (t.year < 1 || !date.isValid() || t.hour > 23 || t.minute > 59 || t.second > 59 ||
        t.fraction > 999999999) {
        return false;
    }
    const std::int64_t time_micros =
        ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000000 + t.fraction / 1000;
    if (time_micros == 0 && stand_in(date.toJulianDay())) {
        return false;
    }
    target.put_micros(col, index,
                      (date.toJulianDay() - unix_epoch_julian_day) * micros_per_day + time_micros);
    return true;
}

void store_value_text(grid_storage& target, value_kind kind, int col, std::uint32_t index,
                      const char* text, std::size_t n) {
    std::int64_t number = 0;
    switch (kind) {
        case value_kind::decimal:
            target.put_decimal(col, index, text, n);  // keeps a non-number as its text
            return;
        case value_kind::date:
            if (parse_date_text(text, n, number)) {
                target.put_days(col, index, number);
                return;
            }
            break;
        case value_kind::datetime:
            if (parse_datetime_text(text, n, number)) {
                target.put_micros(col, index, number);
                return;
            }
            break;
        case value_kind::time:
            if (parse_time_text(text, n, number)) {
                target.put_micros(col, index, number);
                return;
            }
            break;
        case value_kind::integer:
            if (const auto r = std::from_chars(text, text + n, number);
                r.ec == std::errc() && r.ptr == text + n && n > 0) {
                target.put_integer(col, index, number);
                return;
            }
            break;
        case value_kind::real: {
            double real = 0;
            if (const auto r = std::from_chars(text, text + n, real);
                r.ec == std::errc() && r.ptr == text + n && n > 0) {
                target.put_real(col, index, real);
                return;
            }
            break;
        }
        default:
            break;
    }
    target.put_kept_text(col, index, text, n);
}
