// The session's native paths: the connection through the database's own library (libpq,
// SQLite) behind the same fields and calls as the ODBC one, and what runs only there (COPY
// data).
#include "platform/session/native_connection.h"
#include "platform/session/sqlca.h"

// Reads the failure from native_, so it must run while the connection that failed is still in
// place. The numeric code and state are set after fail(), which makes the database's own values
// the ones that remain.
void transaction::fail_native() {
    const session::native_failure failure = native_->failure();
    const QString text = native_failure_text(failure);
    fail(-1, text.isEmpty() ? QStringLiteral("データベースエラーが発生しました。") : text);
    SQLDBCode = failure.code;
    SQLState = failure.state;
}

// The return value tells whether the string named a native target, not whether the connection
// succeeded. False leaves the error fields untouched; a refused connection returns true with the
// failure recorded.
bool transaction::connect_native(const QString& connect_string) {
    const std::optional<session::native_target> target = session::native_target_of(connect_string);
    if (!target) {
        return false;
    }
    session::native_failure failure;
    std::unique_ptr<session::native_connection> connection =
        session::native_connect(*target, failure);
    if (!connection) {
        fail(-1, failure.text);
        SQLDBCode = failure.code;
        SQLState = failure.state;
        return true;
    }
    {
        // interrupt_native() reads native_ under the same mutex. The connection is opened before
        // the lock is taken, so a slow connect does not hold it.
        std::lock_guard lock(cancel_mutex_);
        native_ = std::move(connection);
    }
    connect_parameters_ = DBParm;
    autocommit_ = AutoCommit;
    // The session holds the transaction with its own BEGIN, COMMIT and ROLLBACK.
    explicit_transactions_ = !AutoCommit;
    transaction_open_ = false;
    succeed();
    return true;
}

// Runs one native operation between the two running marks. The callback returns false on failure
// and leaves the details in native_->failure(); its row count reaches SQLNRows only on success.
void transaction::run_native(const QString& sql, const std::function<bool(long& rows)>& run) {
    long rows = 0;
    set_native_running(true);
    const bool ran = run(rows);
    set_native_running(false);
    if (!ran) {
        fail_native();
        return;
    }
    SQLNRows = rows;
    note_statement_ran(sql);
}

bool transaction::takes_copy_data() const {
    return native_ && native_->takes_copy_data();
}

void transaction::copy_from_stdin(const QString& sql, const QString& data) {
    std::lock_guard lock(operation_mutex_);
    SQLNRows = 0;
    if (!ready_for(sql)) {
        return;
    }
    if (!takes_copy_data()) {
        fail(-1, QStringLiteral("この接続では COPY のデータを送れません"));
        return;
    }
    run_native(sql, [&](long& rows) { return native_->copy_in(sql, data, rows); });
}

// Fetches the first column of the first row only. A step of 0 means no row and gives code 100,
// while a null query counts as -1 and takes the failure path.
void transaction::select_native_value(const QString& sql, const QVector<QString>& inputs,
                                      QVariant& target) {
    set_native_running(true);
    std::unique_ptr<session::native_query> query = native_->query(sql, inputs);
    const int stepped = query ? query->step() : -1;
    set_native_running(false);
    if (stepped == 0) {
        fail(100, {});
        return;
    }
    if (stepped < 0 || query->column_count() < 1) {
        fail_native();
        return;
    }
    const session::native_cell cell = query->cell(0);
    const QString text = session::utf8_text(cell.data, cell.size);
    switch (cell.kind) {
        case session::native_cell::type::null:
            target = QVariant();
            break;
        case session::native_cell::type::integer:
            target = qlonglong(cell.integer);
            break;
        case session::native_cell::type::real:
            target = cell.real;
            break;
        case session::native_cell::type::blob:
            target = QByteArray(cell.data, qsizetype(cell.size));
            break;
        case session::native_cell::type::text:
            // Text is converted by the column's number kind: "42" becomes the integer 42 under
            // integer, the double 42.0 under real, and stays a string under none.
            switch (query->numbers(0)) {
                case session::number_kind::integer:
                    target = text.toLongLong();
                    break;
                case session::number_kind::real:
                    target = text.toDouble();
                    break;
                case session::number_kind::none:
                    target = text;
                    break;
            }
            break;
    }
    SQLNRows = 1;
    succeed();
}

// Takes cancel_mutex_ rather than operation_mutex_, which a running statement holds until it ends.
// Under this lock the running flag cannot change between the test and the interrupt.
void transaction::interrupt_native() {
    std::lock_guard lock(cancel_mutex_);
    if (native_ && native_running_.load()) {
        native_->interrupt();
    }
}

void transaction::set_native_running(bool on) {
    std::lock_guard lock(cancel_mutex_);
    if (on) {
        // Arming and raising the flag share one lock, so an interrupt never finds the flag up on a
        // connection not yet armed.
        native_->arm();
    }
    native_running_.store(on);
}
