#pragma once
// The database session: one connection through ODBC, with the fields of the transaction object.
// Product codes: "ODBC" (DSN connect string in DBParm), "MSS" (SQL Server's ODBC driver),
// "O84" (Oracle client's ODBC driver). The driver of MSS and O84 is found with SQLDrivers; the
// environment variables KAVOT_MSS_DRIVER and KAVOT_O84_DRIVER name another one.
//
// Changes wait for COMMIT or ROLLBACK (AutoCommit false). On SQLite the driver itself runs in
// autocommit and the session sends BEGIN, COMMIT and ROLLBACK, so that queries stream. On
// psqlODBC the session asks for cursor fetching (UseDeclareFetch) unless the connect string, the
// data source or its driver entry sets it.
//
// With native paths allowed (the NATIVE setting), a "ODBC" data source whose driver is psqlODBC
// or the SQLite ODBC driver connects through libpq or SQLite's own library instead, with that
// data source's entry (native_connection.h); nothing above the session and the grid's fetch
// sees the difference but the values, which come exact.
//
// One operation uses the connection at a time: whoever runs a statement holds
// operation_mutex() for its duration (a worker-thread fetch holds it until the fetch ends).
// cancel() never takes it, so it can interrupt from the user-interface thread.

#include <sql.h>
#include <sqlext.h>

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/session/sql_parameter.h"

namespace session {
class native_connection;
struct native_failure;
}  // namespace session

// What the session tells the windows. Emitted on the thread that saw it: a window connected
// with the default connection type receives it on its own thread.
class session_events : public QObject {
    Q_OBJECT

  signals:
    // A failure showed that the connection is gone.
    void connection_lost();
};

class transaction {
  public:
    transaction();
    ~transaction();
    transaction(const transaction&) = delete;
    transaction& operator=(const transaction&) = delete;

    // Fields set before connecting.
    QString DBMS;
    QString ServerName;
    QString Database;
    QString LogId;
    QString LogPass;
    QString DBParm;
    bool AutoCommit = false;

    // Fields read after every operation.
    long SQLCode = 0;
    QString SQLErrText;
    long SQLNRows = 0;
    // Of the last failure that came from the database: its own error code and the SQLSTATE of
    // its first diagnostic record (0 and empty otherwise).
    long SQLDBCode = 0;
    QString SQLState;

    // connect: SQLCode 0 when connected, negative with SQLErrText on failure; -1 when still
    // connected.
    void connect();
    // disconnect: always allowed; pending changes are rolled back (committed only with
    // CommitOnDisconnect='YES'). A statement still running is cancelled first.
    void disconnect();
    void commit();
    void rollback();
    // Runs any statement; SQLCode and SQLNRows describe the outcome.
    void execute_immediate(const QString& sql);
    // COPY … FROM STDIN with its data (the lines, each ended by LF), as execute_immediate runs
    // a statement; only where the path can hand COPY its data (takes_copy_data: PostgreSQL
    // through libpq), else it fails.
    void copy_from_stdin(const QString& sql, const QString& data);
    bool takes_copy_data() const;
    // Runs a statement of the grid's, `shape` with a ? for each of `values`, through a statement
    // prepared once per shape for the connection's life (again after it failed), which spares
    // the database a parse a row; SQLCode and SQLNRows as execute_immediate. Where an ODBC
    // driver cannot prepare or bind, `literal` (the statement with its values written in) runs
    // as execute_immediate runs it.
    void execute_prepared(const QString& shape, const QVector<sql_parameter>& values,
                          const QString& literal);
    // Whether execute_pipeline takes statements: on a native connection (PostgreSQL's pipeline
    // sends them in one round trip, SQLite runs them one by one).
    bool runs_batches() const;
    // Runs statements as execute_prepared each, in order, in one round trip where the library
    // pipelines,
    // stopping at the first that fails: those after it do not run. rows: the count of each
    // that ran. Returns how many ran; on failure the fields describe the one that failed. Only
    // on a native connection.
    std::size_t execute_pipeline(const std::vector<prepared_call>& calls, std::vector<long>& rows);
    // Statements execute_prepared prepared since the connect.
    std::uint64_t prepare_count() const;
    // One value of a query with bound input values (texts). SQLCode 100 when there is no row.
    // On failure (or no row) the target keeps its value; a NULL gives a null QVariant.
    void select_value(const QString& sql, const QVector<QString>& inputs, QVariant& target);
    // Asks the driver to stop the statement that is running now (SQLCancel); 0 when asked,
    // -1 when nothing runs.
    int cancel();
    // Asks the driver to interrupt the call running on `stmt` on another thread (SQLCancel)
    // where the driver allows that; false when it was not asked. sqliteodbc's SQLCancel also
    // frees the statement under the running call: there the caller's own stop between two
    // calls has to do (cancel_requests()).
    bool interrupt(SQLHSTMT stmt);

    // False also once the connection is lost.
    bool is_connected() const;
    // Changes wait for COMMIT or ROLLBACK: since the connect or the last COMMIT or ROLLBACK a
    // statement ran through execute_immediate (anything but a query or a catalog command; the
    // grid's update too). Never with AutoCommit, nor on a lost connection.
    bool has_uncommitted_work() const;
    // A failure said the connection is gone (a SQLSTATE of class 08, a server shutdown such as
    // 57P01, or the driver itself): nothing runs on it any more, events() emitted
    // connection_lost, and the next connect or disconnect frees it.
    bool connection_lost() const { return lost_.load(); }
    session_events& events() { return events_; }
    // "Async=1" was the last Async parameter in DBParm.
    bool async() const;
    // Sets or replaces the Async parameter in DBParm ("Async=1" or "Async=0").
    void set_async(bool on);
    // A parameter of DBParm as it was at the last successful connect (DisableBind,
    // DelimitIdentifier, MixedCase …); empty when absent. Later DBParm texts ("Async=1") do not
    // change it.
    QString connect_parameter(const QString& name) const;

    // Whether the next connect may take a native path (the NATIVE setting).
    void set_native_paths(bool on) { native_paths_ = on; }
    // The way the connection goes, for the log: "ODBC", "libpq" or "SQLite"; empty when not
    // connected.
    QString path_name() const;

    // For the grid component, which describes and fetches on this connection: the ODBC
    // connection, or the native one (each null on the other path).
    SQLHDBC hdbc() const { return dbc_; }
    session::native_connection* native() const { return native_.get(); }
    // A native statement is running on another thread, so cancel() can reach it.
    void set_native_running(bool on);
    // Stops the native statement running now (any thread), as cancel() does.
    void interrupt_native();
    // The text of a native failure (as failure_text), noting a lost connection.
    QString native_failure_text(const session::native_failure& failure);
    std::mutex& operation_mutex() { return operation_mutex_; }
    // The statement a fetch is running now, so cancel() can reach it; null when none. Once
    // this returns with null, no cancel is using the previous statement any more.
    void set_running_statement(SQLHSTMT stmt);
    // Counts cancel() calls: a fetch on another thread stops when it changes, also between two
    // driver calls, where SQLCancel itself has nothing to interrupt.
    std::uint64_t cancel_requests() const { return cancel_requests_.load(); }
    // The diagnostics of a call on this connection that failed (as odbc::diagnostics), noting
    // a lost connection whoever sees it first; the text says so when the driver's words don't.
    QString failure_text(SQLSMALLINT handle_type, SQLHANDLE handle, long* native = nullptr,
                         QString* first_state = nullptr);

  private:
    void succeed();
    void fail(long code, const QString& text);
    void fail_from(SQLSMALLINT handle_type, SQLHANDLE handle);
    void fail_native();
    // After a statement of the user's ran: the transaction's state and success.
    void note_statement_ran(const QString& sql);
    // The session's BEGIN before a statement of the user's where it opens the transaction;
    // false with the failure in the fields.
    bool ready_for(const QString& sql);
    // execute_immediate's work, the operation mutex held.
    void run_statement(const QString& sql);
    // execute_prepared's on ODBC; false when the driver could not prepare or bind the shape.
    bool run_prepared_odbc(const QString& shape, const QVector<sql_parameter>& values,
                           const QString& literal);
    void forget_prepared();
    // A typed INSERT of literals on the native path whose shape came before: as a prepared
    // statement (typed_insert.h). nullopt for any other statement, which runs as typed.
    std::optional<prepared_call> repeated_typed_insert(const QString& sql);
    // Runs it as execute_immediate runs `sql`.
    void run_typed_insert(const QString& sql, const prepared_call& call);
    // After the transaction ended: drivers that close prepared statements with it.
    void transaction_ended();
    void select_native_value(const QString& sql, const QVector<QString>& inputs, QVariant& target);
    // The native path's part of connect(); false when the data source is not for one.
    bool connect_native(const QString& connect_string);
    bool require_connection();
    // A statement on the native connection: SQLNRows from `run`, or the failure.
    void run_native(const QString& sql, const std::function<bool(long& rows)>& run);
    // A round trip on the connection (the caller holds the operation mutex): false when the
    // database cannot be reached.
    bool connection_answers();
    void end_transaction(SQLSMALLINT completion);
    void drop_connection();
    // With explicit transactions: runs one of the session's own BEGIN, COMMIT or ROLLBACK.
    bool run_transaction_statement(const char* sql);

    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    std::unique_ptr<session::native_connection> native_;
    bool native_paths_ = false;
    std::atomic<bool> native_running_{false};
    std::mutex operation_mutex_;
    std::mutex cancel_mutex_;  // held while SQLCancel uses running_statement_
    std::atomic<SQLHSTMT> running_statement_{SQL_NULL_HSTMT};
    std::atomic<std::uint64_t> cancel_requests_{0};
    QHash<QString, SQLHSTMT> prepared_;  // ODBC: by shape
    // The shapes of typed INSERTs seen since the connect, a bounded number of them.
    QSet<QString> typed_shapes_;
    static constexpr qsizetype max_typed_shapes = 256;
    std::uint64_t odbc_prepares_ = 0;
    bool odbc_prepares_allowed_ = false;         // the driver has SQLPrepare and SQLBindParameter
    bool prepared_outlive_transaction_ = false;  // not SQL_CB_DELETE at commit or rollback
    QString connect_parameters_;                 // DBParm at the last successful connect
    bool autocommit_ = false;                    // the mode of the connection
    // The driver runs in autocommit and the session holds the transaction with statements of
    // its own (see is_sqlite_driver); transaction_open_ once its BEGIN ran.
    bool explicit_transactions_ = false;
    bool transaction_open_ = false;
    std::atomic<bool> cancel_interrupts_{true};  // SQLCancel is safe during a running call
    std::atomic<bool> uncommitted_{false};
    std::atomic<bool> lost_{false};
    session_events events_;
};

// A statement that ends the transaction: COMMIT, END, ROLLBACK — not ROLLBACK TO a savepoint
// nor SQL Server's ROLLBACK TRANSACTION savepoint.
bool statement_ends_transaction(const QString& sql);

// The one session of the program, created at start-up, living until the end.
transaction& sqlca();
