#pragma once
// Runs a grid's SELECT on a connection and reads its rows into grid storage by blocks of bound
// rows (a rowset of up to 1000 rows, column-wise binding). A text longer than its bound
// buffer is read again whole with SQLGetData, so no value is ever cut short: drivers that can
// position inside a block (SQLSetPos) keep block fetch; the others fetch one bound row at a
// time. The caller holds the session's operation mutex while it calls the fetch.

#include <sql.h>
#include <sqlext.h>

#include <QString>
#include <atomic>
#include <memory>
#include <vector>

#include "grid/core/grid_description.h"
#include "grid/core/grid_storage.h"

class transaction;

// A value the database wrote as text (a decimal, date, date-time, time, or a number) into the
// typed slot of a column of this kind or, when it does not fit there, kept as that text.
void store_value_text(grid_storage& target, value_kind kind, int col, std::uint32_t index,
                      const char* text, std::size_t n);

class grid_fetch {
  public:
    // On the session's connection; failures are read through the session, which so notices a
    // lost connection.
    grid_fetch(transaction& session, const grid_description& description);
    ~grid_fetch();
    grid_fetch(const grid_fetch&) = delete;
    grid_fetch& operator=(const grid_fetch&) = delete;

    // Makes the statement handle, so a cancel can reach the execution that follows.
    bool allocate();
    // Executes the SELECT on the allocated statement and binds its columns; a description of
    // a catalog call runs that call instead. False with error() set on failure; the statement
    // is freed by close() or the destructor only.
    bool execute(const QString& sql);
    bool open(const QString& sql) { return allocate() && execute(sql); }
    // Reads up to max_rows further rows to the end of `target`. Returns the number read,
    // 0 at the end of the result, -1 on a database error (see error()).
    long read(grid_storage& target, long max_rows);
    void close();
    // Forgets the statement without freeing it: its connection was dropped, which freed it.
    void abandon() { stmt_ = SQL_NULL_HSTMT; }

    SQLHSTMT statement() const { return stmt_; }
    long error_code() const { return error_code_; }
    const QString& error_text() const { return error_text_; }

  private:
    struct binding {
        value_kind kind = value_kind::text;
        SQLSMALLINT c_type = SQL_C_WCHAR;
        SQLLEN element_bytes = 0;
        std::unique_ptr<unsigned char[]> buffer;
        std::unique_ptr<SQLLEN[]> indicators;
    };

    void fail(SQLSMALLINT handle_type, SQLHANDLE handle);
    // The catalog call's own columns, all read as text, to be bound in place of the grid's.
    bool describe_catalog_result(SQLSMALLINT count);
    void choose_rowset();
    bool bind_columns();
    // Reads a value that did not fit its buffer again, whole; false when the driver cannot.
    bool read_whole(SQLUSMALLINT column, SQLSMALLINT c_type, SQLULEN row_in_block,
                    std::vector<char>& out);
    void store_block(grid_storage& target, SQLULEN rows);
    // A date or date-time structure into its slot; false when it holds no date the grid keeps
    // or may be the driver's stand-in for one (see grid_fetch.cpp).
    bool store_date_structure(grid_storage& target, int col, std::uint32_t index,
                              const unsigned char* at);
    void store_text_value(grid_storage& target, int col, std::uint32_t index, const char* text,
                          std::size_t n) {
        store_value_text(target, bindings_[std::size_t(col)].kind, col, index, text, n);
    }

    transaction& session_;
    SQLHDBC dbc_;
    const grid_description& description_;
    const grid_description* bound_ = &description_;  // the columns the result is read into
    grid_description catalog_result_;                // a catalog call's own columns
    grid_storage catalog_rows_;                      // a block of them, before they are shown
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
    SQLULEN rowset_ = 1;
    SQLULEN fetched_ = 0;
    std::vector<SQLUSMALLINT> row_status_;
    std::vector<binding> bindings_;
    bool can_position_ = false;
    bool numbers_as_text_ = false;  // the driver's numbers are read as its text (SQLite)
    std::int64_t today_[2] = {};    // Julian days of today, local and UTC
    bool ended_ = false;
    long error_code_ = 0;
    QString error_text_;
};
