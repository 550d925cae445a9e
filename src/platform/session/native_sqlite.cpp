// SQLite through its own library: every value in the type SQLite stored it with (a REAL as its
// double, not as 15 digits of text), read by stepping.

#include <sqlite3.h>

#include <QByteArray>
#include <QHash>
#include <cstring>
#include <memory>

#include "platform/session/native_connection.h"

namespace session {

std::unique_ptr<native_connection> sqlite_connect(const native_target& target,
                                                  native_failure& failure);

namespace {

// Keeps the primary result code in the low byte: 2067 (a unique constraint) & 0xff gives 19. HY000
// is a general state, so odbc::names_statement_fault is false for it and transaction goes on to
// ask answers().
native_failure failure_of(sqlite3* db, int rc) {
    native_failure f;
    f.state = QStringLiteral("HY000");
    f.code = rc & 0xff;
    const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    f.text = "HY000 " + QString::fromUtf8(message) + " (" + QString::number(f.code) + ")";
    return f;
}

int bind_parameter(sqlite3_stmt* stmt, int index, const sql_parameter& v) {
    switch (v.kind) {
        case sql_parameter::type::null:
            return sqlite3_bind_null(stmt, index);
        case sql_parameter::type::integer:
            return sqlite3_bind_int64(stmt, index, v.integer);
        case sql_parameter::type::real:
            return sqlite3_bind_double(stmt, index, v.real);
        case sql_parameter::type::binary:
            // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's values
            // may go before the statement runs. An empty QByteArray still gives a non-null
            // pointer, which binds a blob of length 0 and not NULL.
            return sqlite3_bind_blob64(stmt, index, v.bytes.constData(),
                                       sqlite3_uint64(v.bytes.size()), SQLITE_TRANSIENT);
        case sql_parameter::type::text:
        case sql_parameter::type::decimal:
            break;
    }
    const QByteArray text = v.text.toUtf8();
    return sqlite3_bind_text64(stmt, index, text.constData(), sqlite3_uint64(text.size()),
                               SQLITE_TRANSIENT, SQLITE_UTF8);
}

class sqlite_connection;

// Owns a statement that sqlite_connection::query has prepared, bound and stepped once. The reader
// calls step() until it no longer returns 1 and reads cells in between; the destructor finalizes
// the statement, which also ends its read of the file.
class sqlite_query final : public native_query {
  public:
    sqlite_query(sqlite3_stmt* stmt, bool has_row) : stmt_(stmt), pending_(has_row) {
        // An empty result is ended from the start: stepping a statement past SQLITE_DONE would
        // reset it and run it again.
        ended_ = !has_row;
    }
    ~sqlite_query() override { sqlite3_finalize(stmt_); }
    int column_count() const override { return sqlite3_column_count(stmt_); }
    int step() override;
    // Goes by the type of this row's value, not the column's declared type, since SQLite stores a
    // type with the value itself. Call it after step() has returned 1; data points into SQLite's
    // memory and lasts until the next step or the end of the query.
    native_cell cell(int index) const override {
        native_cell c;
        switch (sqlite3_column_type(stmt_, index)) {
            case SQLITE_INTEGER:
                c.kind = native_cell::type::integer;
                c.integer = sqlite3_column_int64(stmt_, index);
                break;
            case SQLITE_FLOAT:
                c.kind = native_cell::type::real;
                c.real = sqlite3_column_double(stmt_, index);
                break;
            case SQLITE_TEXT:
                c.kind = native_cell::type::text;
                c.data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
                // Asked after the text: sqlite3_column_text may convert the value, and the length
                // has to be that of the UTF-8 form.
                c.size = std::size_t(sqlite3_column_bytes(stmt_, index));
                break;
            case SQLITE_BLOB:
                c.kind = native_cell::type::blob;
                c.data = static_cast<const char*>(sqlite3_column_blob(stmt_, index));
                c.size = std::size_t(sqlite3_column_bytes(stmt_, index));
                break;
            default:
                break;
        }
        return c;
    }
    // Set by sqlite_connection::query; a failing step writes its failure there, so the connection
    // has to outlive the query.
    sqlite_connection* owner = nullptr;

  private:
    sqlite3_stmt* stmt_;
    bool pending_;  // the first row was stepped to by the query's start
    bool ended_;
};

class sqlite_connection final : public native_connection {
  public:
    // SQLite keeps this object's address and calls back about every 1000 virtual machine
    // instructions, so the object must stay where it was made. A return of 1 ends the running
    // statement with SQLITE_INTERRUPT.
    explicit sqlite_connection(sqlite3* db) : db_(db) {
        // sqlite3_interrupt misses a statement that had not yet started when it came.
        sqlite3_progress_handler(
            db_, 1000,
            [](void* self) {
                return static_cast<sqlite_connection*>(self)->stop_requested() ? 1 : 0;
            },
            this);
    }
    ~sqlite_connection() override {
        for (sqlite3_stmt* stmt : std::as_const(prepared_)) {
            sqlite3_finalize(stmt);
        }
        sqlite3_close_v2(db_);
    }

    QString dbms_name() const override { return QStringLiteral("SQLite"); }
    QString library_name() const override { return QStringLiteral("SQLite"); }

    // Runs the statements of the text one after another and stops at the first failure, undoing
    // nothing that ran before it. On success rows is the count of the last statement.
    bool run(const QString& sql, long& rows) override {
        rows = 0;
        const QByteArray text = sql.toUtf8();
        const char* at = text.constData();
        const char* const end = at + text.size();
        while (at < end) {
            sqlite3_stmt* stmt = nullptr;
            const char* tail = nullptr;
            int rc = sqlite3_prepare_v2(db_, at, int(end - at), &stmt, &tail);
            if (rc != SQLITE_OK) {
                failure_ = failure_of(db_, rc);
                return false;
            }
            at = tail;
            if (stmt == nullptr) {
                continue;  // blanks or a comment
            }
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            }
            // sqlite3_changes64 keeps the count of the latest INSERT, UPDATE or DELETE, so a
            // SELECT after an UPDATE of 5 rows would report 5 again. A statement that returns
            // columns counts as 0. Asked before the finalize, which frees the statement.
            const bool changes = !sqlite3_stmt_readonly(stmt) && sqlite3_column_count(stmt) == 0;
            sqlite3_finalize(stmt);
            if (rc != SQLITE_DONE) {
                failure_ = failure_of(db_, rc);
                return false;
            }
            rows = changes ? long(sqlite3_changes64(db_)) : 0;
        }
        return true;
    }

    // Prepares a shape at its first run and keeps the statement for the next ones; a failed run
    // drops it from prepared_.
    bool run_prepared(const QString& shape, const QVector<sql_parameter>& values,
                      long& rows) override {
        rows = 0;
        sqlite3_stmt* stmt = prepared_.value(shape);
        if (stmt == nullptr) {
            const QByteArray text = shape.toUtf8();
            const int rc = sqlite3_prepare_v3(db_, text.constData(), int(text.size()),
                                              SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
            if (rc != SQLITE_OK || stmt == nullptr) {
                failure_ = failure_of(db_, rc == SQLITE_OK ? SQLITE_MISUSE : rc);
                sqlite3_finalize(stmt);
                return false;
            }
            ++prepares_;
            prepared_.insert(shape, stmt);
        }
        int rc = SQLITE_OK;
        for (int i = 0; rc == SQLITE_OK && i < values.size(); ++i) {
            rc = bind_parameter(stmt, i + 1, values[i]);
        }
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            }
        }
        if (rc != SQLITE_DONE) {
            failure_ = failure_of(db_, rc);
            prepared_.remove(shape);  // prepared again on its next run
            sqlite3_finalize(stmt);
            return false;
        }
        rows = long(sqlite3_changes64(db_));
        // Reset at once, so that a kept statement holds no read of the file open.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return true;
    }

    // Compiles the statement and reads its columns without a step, so nothing is executed. Blank
    // text gives an empty list; nullopt means that it did not compile.
    std::optional<QVector<native_column>> describe(const QString& sql) override {
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            failure_ = failure_of(db_, rc);
            return std::nullopt;
        }
        QVector<native_column> columns;
        for (int i = 0; stmt != nullptr && i < sqlite3_column_count(stmt); ++i) {
            native_column c;
            const auto text = [](const char* t) {
                return t != nullptr ? utf8_text(t, std::strlen(t)) : QString();
            };
            c.name = text(sqlite3_column_name(stmt, i));
            c.declared_type = text(sqlite3_column_decltype(stmt, i));
            // These look through aliases: for SELECT a AS b FROM t AS x the name is b, the table t
            // and the origin a. A computed column such as a + 1 has neither table nor origin, so
            // those fields stay unset.
            const char* table = sqlite3_column_table_name(stmt, i);
            const char* origin = sqlite3_column_origin_name(stmt, i);
            const char* database = sqlite3_column_database_name(stmt, i);
            if (table != nullptr && origin != nullptr) {
                c.schema = text(database);
                c.table = text(table);
                c.column = text(origin);
                int not_null = 0;
                if (sqlite3_table_column_metadata(db_, database, table, origin, nullptr, nullptr,
                                                  &not_null, nullptr, nullptr) == SQLITE_OK) {
                    c.nullable = not_null == 0;
                }
            }
            columns << c;
        }
        sqlite3_finalize(stmt);
        return columns;
    }

    // Steps once before returning, so a statement that fails at its first row is reported here
    // with nullptr rather than in the reader's loop.
    std::unique_ptr<native_query> query(const QString& sql,
                                        const QVector<QString>& parameters) override {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &stmt, nullptr);
        if (rc != SQLITE_OK || stmt == nullptr) {
            failure_ = failure_of(db_, rc == SQLITE_OK ? SQLITE_MISUSE : rc);
            sqlite3_finalize(stmt);
            return nullptr;
        }
        for (int i = 0; i < parameters.size(); ++i) {
            const QByteArray value = parameters[i].toUtf8();
            // A null QString is sent as NULL, an empty one as text of length 0.
            rc = parameters[i].isNull() ? sqlite3_bind_null(stmt, i + 1)
                                        : sqlite3_bind_text(stmt, i + 1, value.constData(),
                                                            int(value.size()), SQLITE_TRANSIENT);
            if (rc != SQLITE_OK) {
                failure_ = failure_of(db_, rc);
                sqlite3_finalize(stmt);
                return nullptr;
            }
        }
        rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            failure_ = failure_of(db_, rc);
            sqlite3_finalize(stmt);
            return nullptr;
        }
        auto q = std::make_unique<sqlite_query>(stmt, rc == SQLITE_ROW);
        q->owner = this;
        return q;
    }

    void interrupt_running() override { sqlite3_interrupt(db_); }
    // Keeps an HY000 failure from being taken for a lost connection in
    // transaction::native_failure_text.
    bool answers() override { return true; }  // a file has no connection to lose
    std::optional<insert_dialect> typed_inserts() const override { return insert_dialect::sqlite; }

    void fail(int rc) { failure_ = failure_of(db_, rc); }

  private:
    sqlite3* db_;
    QHash<QString, sqlite3_stmt*> prepared_;  // by shape
};

// For two rows the calls give 1 (the row query() stepped to), 1, 0, and 0 from then on; a failure
// gives -1 once and then 0.
int sqlite_query::step() {
    if (pending_) {
        pending_ = false;
        return 1;
    }
    if (ended_) {
        return 0;
    }
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return 1;
    }
    ended_ = true;
    if (rc == SQLITE_DONE) {
        return 0;
    }
    owner->fail(rc);
    return -1;
}

}  // namespace

std::unique_ptr<native_connection> sqlite_connect(const native_target& target,
                                                  native_failure& failure) {
    sqlite3* db = nullptr;
    // As the ODBC driver does: the file is made when it is not there yet. Without the
    // library's own lock on every call (two of them for each value read): every use of the
    // connection is behind the session's lock, and sqlite3_interrupt, the one call made from
    // another thread, takes no lock.
    const int rc =
        sqlite3_open_v2(target.database.toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite opens an empty name as a private temporary database, so it is refused here with
    // SQLITE_CANTOPEN.
    if (rc != SQLITE_OK || target.database.isEmpty()) {
        // A failed open usually leaves a handle that holds the message, so the text is taken
        // before the close.
        failure = failure_of(db, rc == SQLITE_OK ? SQLITE_CANTOPEN : rc);
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, target.busy_millis > 0 ? target.busy_millis : 100000);
    sqlite3_extended_result_codes(db, 0);
    return std::make_unique<sqlite_connection>(db);
}

}  // namespace session
