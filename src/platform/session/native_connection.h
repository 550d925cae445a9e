#pragma once
// The native paths of the session: PostgreSQL through libpq and SQLite through its own library,
// for data sources whose ODBC driver is psqlODBC or the SQLite ODBC driver. Both drivers change
// values on the way (15-digit REALs, infinity as 9999-12-31, BC dropped) and cost several times
// the libraries' own speed; the session takes these instead when the settings allow it.
//
// A connection is used by one thread at a time (the session's operation mutex); interrupt()
// alone may be called from any thread while the connection is open.

#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/session/sql_parameter.h"
#include "platform/session/typed_insert.h"

namespace session {

enum class native_library { libpq, sqlite };

// What a data source's entry gives a native connect. The password is the one typed in the
// connection window (or the entry's own when none was typed); it goes to the library only.
struct native_target {
    native_library library = native_library::libpq;
    QString dsn;
    QStringList keywords;  // libpq: PQconnectdbParams keywords with their values beside
    QStringList values;
    QString database;  // SQLite: the file
    int busy_millis = 0;
};

// Whether the connect string names a data source (DSN=…) whose driver, as odbc.ini and
// odbcinst.ini say through unixODBC, is psqlODBC or the SQLite ODBC driver; then that entry's
// settings for the library. nullopt for any other driver or a DRIVER= connect string.
std::optional<native_target> native_target_of(const QString& connect_string);

// The library's word on a failure, in the session's fields.
struct native_failure {
    QString state;      // SQLSTATE: PostgreSQL's own; SQLite has none and says HY000
    QString text;       // "SQLSTATE message", as the ODBC path shows its diagnostics
    long code = -1;     // SQLite's result code; -1 from PostgreSQL, which has none
    bool lost = false;  // the connection is gone
};

// One column of a result, as the library describes it.
struct native_column {
    QString name;
    QString declared_type;   // SQLite's declared type, PostgreSQL's type name
    unsigned type_oid = 0;   // PostgreSQL
    int type_modifier = -1;  // PostgreSQL (PQfmod)
    bool nullable = true;
    QString schema;  // of the base table, empty for a computed column
    QString table;
    QString column;  // the base column's own name (also behind an alias)
};

// One value of the current row. Texts point into the library's row and live until the next
// step. PostgreSQL gives every value as its text (bytea as its \x hex form).
struct native_cell {
    enum class type : std::uint8_t { null, integer, real, text, blob } kind = type::null;
    std::int64_t integer = 0;
    double real = 0;
    const char* data = nullptr;  // text (UTF-8) or blob bytes
    std::size_t size = 0;
};

// A column whose texts are numbers (PostgreSQL's integer and floating types).
enum class number_kind { none, integer, real };

// A query running, read row by row (PostgreSQL in single-row mode, SQLite by stepping): no
// result is held whole anywhere. Destroying it before its end stops it.
class native_query {
  public:
    virtual ~native_query() = default;
    virtual int column_count() const = 0;
    // The next row: 1, 0 at the end, -1 on failure (the connection's failure()).
    virtual int step() = 0;
    virtual native_cell cell(int index) const = 0;  // of the current row, from 0
    virtual number_kind numbers(int /*index*/) const { return number_kind::none; }
};

class native_connection {
  public:
    virtual ~native_connection() = default;
    // The product as ODBC's SQL_DBMS_NAME calls it ("PostgreSQL", "SQLite") and the library's
    // name for the log ("libpq", "SQLite").
    virtual QString dbms_name() const = 0;
    virtual QString library_name() const = 0;
    // Runs one statement of the user's (or the session's BEGIN, COMMIT, ROLLBACK); rows = rows
    // changed. False with failure() on error.
    virtual bool run(const QString& sql, long& rows) = 0;
    // Runs one statement with a ? for each value, prepared on its first run and kept until the
    // connection closes (prepared again after it failed); rows = rows changed. False with
    // failure() on error, the prepare's included.
    virtual bool run_prepared(const QString& shape, const QVector<sql_parameter>& values,
                              long& rows) = 0;
    // Whether run_pipeline sends its statements in one round trip.
    virtual bool pipelines() const { return false; }
    // How typed INSERTs of literals read as prepared statements (typed_insert.h); nullopt
    // where they are to go as typed.
    virtual std::optional<insert_dialect> typed_inserts() const { return std::nullopt; }
    // Runs prepared statements in order in one round trip (as run_prepared each), stopping at
    // the first that fails: those after it do not run. rows: the count of each that ran.
    // Returns how many ran; failure() describes the one that failed.
    virtual std::size_t run_pipeline(const std::vector<prepared_call>& calls,
                                     std::vector<long>& rows) {
        rows.clear();
        for (const prepared_call& call : calls) {
            long count = 0;
            if (!run_prepared(call.shape, call.values, count)) {
                break;
            }
            rows.push_back(count);
        }
        return rows.size();
    }
    // Statements prepared by run_prepared since the connect.
    std::uint64_t prepare_count() const { return prepares_; }
    // The columns of a query, from the library's prepare alone (nothing runs); nullopt with
    // failure() on error.
    virtual std::optional<QVector<native_column>> describe(const QString& sql) = 0;
    // Runs one statement of the user's inside the session's transaction so that a failure
    // undoes that statement alone and the transaction goes on, as the ODBC drivers' statement
    // level rollback keeps it (PostgreSQL would otherwise refuse every later statement and
    // turn the COMMIT into a ROLLBACK). Where the database keeps its transaction after a
    // failure anyway (SQLite), the same as run().
    virtual bool run_atomic(const QString& sql, long& rows) { return run(sql, rows); }
    // Runs COPY … FROM STDIN and hands it `data` (its lines, each ended by LF); rows = rows
    // copied. False with failure() on error, and where the library takes no COPY data.
    virtual bool copy_in(const QString& sql, const QString& data, long& rows);
    virtual bool takes_copy_data() const { return false; }
    // Runs a query with ?-marked parameters given as texts (a null QString: NULL); null with
    // failure() on error.
    virtual std::unique_ptr<native_query> query(const QString& sql,
                                                const QVector<QString>& parameters = {}) = 0;
    // Stops the statement running now on another thread (PQcancel, sqlite3_interrupt), also
    // one that is only about to start after arm().
    void interrupt() {
        stop_ = true;
        interrupt_running();
    }
    // Before an operation that interrupt() may stop: forgets an earlier stop.
    void arm() { stop_ = false; }
    // A round trip, after a failure that did not say whether the connection is gone.
    virtual bool answers() = 0;
    const native_failure& failure() const { return failure_; }

  protected:
    virtual void interrupt_running() = 0;
    bool stop_requested() const { return stop_.load(); }
    native_failure failure_;
    std::uint64_t prepares_ = 0;

  private:
    std::atomic<bool> stop_{false};
};

// A UTF-8 text from a library: a leading U+FEFF is a character like any other (QString::fromUtf8
// would drop it as a byte-order mark).
QString utf8_text(const char* data, std::size_t size);

// Connects as the target says; null with `failure` filled when the library refuses.
std::unique_ptr<native_connection> native_connect(const native_target& target,
                                                  native_failure& failure);

}  // namespace session
