#pragma once
// Runs a grid's SELECT on a native connection (libpq in single-row mode, SQLite by stepping) and
// writes each row straight into grid storage in the column's typed form. Values stay exact: a
// SQLite REAL is its double, PostgreSQL's infinity, BC dates and years past 9999 stay the
// server's text, numerics keep every digit. The caller holds the session's operation mutex.

#include <QString>
#include <memory>

#include "grid/core/grid_description.h"
#include "grid/core/grid_storage.h"

class transaction;
namespace session {
class native_query;
}

class grid_native_fetch {
  public:
    grid_native_fetch(transaction& session, const grid_description& description);
    ~grid_native_fetch();
    grid_native_fetch(const grid_native_fetch&) = delete;
    grid_native_fetch& operator=(const grid_native_fetch&) = delete;

    // Runs the SELECT; false with error set on failure.
    bool execute(const QString& sql);
    // As grid_fetch::read: rows read, 0 at the end, -1 on failure.
    long read(grid_storage& target, long max_rows);
    // Ends the query, unread rows dropped (also after its connection was closed).
    void close();

    long error_code() const { return error_code_; }
    const QString& error_text() const { return error_text_; }

  private:
    void fail();
    void store_row(grid_storage& target, std::uint32_t index);

    transaction& session_;
    const grid_description& description_;
    std::unique_ptr<session::native_query> query_;
    bool ended_ = false;
    grid_storage catalog_rows_;  // a row of a catalog query, before it is shown
    bool bytes_as_hex_ = false;  // PostgreSQL writes binary values as "\x0aff"
    long error_code_ = 0;
    QString error_text_;
};
