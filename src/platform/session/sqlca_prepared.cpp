// The session's prepared statements: the grid's rows sent as one statement a shape with their
// values bound (ODBC SQLPrepare/SQLBindParameter, or the native library's own), and the
// pipeline of the native PostgreSQL path.
#include <algorithm>

#include "platform/session/native_connection.h"
#include "platform/session/odbc_diag.h"
#include "platform/session/sqlca.h"

void transaction::execute_prepared(const QString& shape, const QVector<sql_parameter>& values,
                                   const QString& literal) {
    std::lock_guard lock(operation_mutex_);
    SQLNRows = 0;
    if (!ready_for(literal)) {
        return;
    }
    if (native_) {
        run_native(literal, [&](long& rows) { return native_->run_prepared(shape, values, rows); });
        return;
    }
    bool prepared = run_prepared_odbc(shape, values, literal);
    if (prepared && SQLCode < 0 && SQLState == QLatin1String("26000")) {
        // Gone from the server (a DEALLOCATE of the user's): prepared again at once.
        prepared = run_prepared_odbc(shape, values, literal);
    }
    if (!prepared) {
        run_statement(literal);
    }
}

std::optional<prepared_call> transaction::repeated_typed_insert(const QString& sql) {
    const std::optional<insert_dialect> dialect =
        native_ ? native_->typed_inserts() : std::optional<insert_dialect>();
    if (!dialect) {
        return std::nullopt;
    }
    std::optional<prepared_call> call = insert_with_parameters(sql, *dialect);
    if (!call) {
        return std::nullopt;
    }
    // The first of a shape goes as typed (a prepare costs a round trip more); from the second
    // on, the shape is prepared once and the values bound. Past the bound, new shapes go as
    // typed, so that a script of ever new shapes leaves no more statements on the server.
    if (!typed_shapes_.contains(call->shape)) {
        if (typed_shapes_.size() < max_typed_shapes) {
            typed_shapes_.insert(call->shape);
        }
        return std::nullopt;
    }
    return call;
}

void transaction::run_typed_insert(const QString& sql, const prepared_call& call) {
    run_native(sql, [&](long& rows) {
        if (native_->run_prepared(call.shape, call.values, rows)) {
            return true;
        }
        // A value or name refused: PostgreSQL's words point into the text they were given, so
        // the statement goes once more as typed, for its words on what the user wrote (the
        // prepared one undid itself behind its savepoint).
        const QString state = native_->failure().state;
        return native_->typed_inserts() == insert_dialect::postgresql &&
               (state.startsWith(QLatin1String("22")) || state.startsWith(QLatin1String("42"))) &&
               native_->run_atomic(sql, rows);
    });
}

bool transaction::runs_batches() const {
    return native_ != nullptr;
}

std::size_t transaction::execute_pipeline(const std::vector<prepared_call>& calls,
                                          std::vector<long>& rows) {
    rows.clear();
    std::lock_guard lock(operation_mutex_);
    SQLNRows = 0;
    if (!native_) {  // the caller asks runs_batches() first
        fail(-1, QStringLiteral("データベースエラーが発生しました。"));
        return 0;
    }
    if (calls.empty() || !ready_for(calls.front().shape)) {
        return 0;
    }
    set_native_running(true);
    // Every native connection runs them, one by one where it has no pipeline.
    const std::size_t ran = native_->run_pipeline(calls, rows);
    set_native_running(false);
    if (ran > 0) {
        note_statement_ran(calls.front().shape);
    }
    if (ran < calls.size()) {
        fail_native();
    } else {
        SQLNRows = rows.back();
    }
    return ran;
}

bool transaction::run_prepared_odbc(const QString& shape, const QVector<sql_parameter>& values,
                                    const QString& literal) {
    SQLHSTMT stmt = prepared_.value(shape, SQL_NULL_HSTMT);
    if (stmt == SQL_NULL_HSTMT) {
        if (!odbc_prepares_allowed_ ||
            !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt))) {
            return false;
        }
        if (explicit_transactions_) {  // as run_statement, for the same reason
            SQLSetStmtAttrW(stmt, SQL_ATTR_CURSOR_TYPE,
                            reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0);
        }
        auto text = odbc::wide(shape);
        if (!SQL_SUCCEEDED(SQLPrepareW(stmt, text.data(), SQL_NTS))) {
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            return false;
        }
        ++odbc_prepares_;
        prepared_.insert(shape, stmt);
    }
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    // The bound buffers must live until the statement has run.
    const auto count = std::size_t(values.size());
    std::vector<std::vector<SQLWCHAR>> texts;
    texts.reserve(count);
    std::vector<SQLLEN> lengths(count, 0);
    std::vector<SQLBIGINT> integers(count, 0);
    std::vector<double> reals(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const sql_parameter& v = values[qsizetype(i)];
        SQLSMALLINT c_type = SQL_C_WCHAR;
        SQLSMALLINT sql_type = SQL_WVARCHAR;
        SQLULEN size = 1;
        SQLPOINTER data = nullptr;
        SQLLEN capacity = 0;
        switch (v.kind) {
            case sql_parameter::type::null:
                lengths[i] = SQL_NULL_DATA;
                break;
            case sql_parameter::type::integer:
                integers[i] = v.integer;
                c_type = SQL_C_SBIGINT;
                sql_type = SQL_BIGINT;
                size = 19;
                data = &integers[i];
                break;
            case sql_parameter::type::real:
                reals[i] = v.real;
                c_type = SQL_C_DOUBLE;
                sql_type = SQL_DOUBLE;
                size = 15;
                data = &reals[i];
                break;
            case sql_parameter::type::binary:
                c_type = SQL_C_BINARY;
                sql_type = SQL_VARBINARY;
                lengths[i] = SQLLEN(v.bytes.size());
                size = SQLULEN(std::max<qsizetype>(v.bytes.size(), 1));
                data = const_cast<char*>(v.bytes.constData());
                capacity = lengths[i];
                break;
            case sql_parameter::type::text:
            case sql_parameter::type::decimal:
                texts.push_back(odbc::wide(v.text));
                lengths[i] = SQLLEN(v.text.size() * qsizetype(sizeof(SQLWCHAR)));
                size = SQLULEN(std::max<qsizetype>(v.text.size(), 1));
                data = texts.back().data();
                capacity = lengths[i];
                break;
        }
        if (!SQL_SUCCEEDED(SQLBindParameter(stmt, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, c_type,
                                            sql_type, size, 0, data, capacity, &lengths[i]))) {
            return false;  // a type the driver does not bind: the literal does
        }
    }
    set_running_statement(stmt);
    const SQLRETURN rc = SQLExecute(stmt);
    set_running_statement(SQL_NULL_HSTMT);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        fail_from(SQL_HANDLE_STMT, stmt);
        prepared_.remove(shape);  // prepared again on its next run
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return true;
    }
    SQLLEN changed = 0;
    if (rc != SQL_NO_DATA && SQL_SUCCEEDED(SQLRowCount(stmt, &changed))) {
        SQLNRows = std::max<SQLLEN>(changed, 0);
    }
    SQLFreeStmt(stmt, SQL_CLOSE);
    note_statement_ran(literal);
    return true;
}

void transaction::forget_prepared() {
    for (SQLHSTMT stmt : std::as_const(prepared_)) {
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    }
    prepared_.clear();
}

void transaction::transaction_ended() {
    if (!prepared_outlive_transaction_) {
        forget_prepared();
    }
}

std::uint64_t transaction::prepare_count() const {
    return native_ ? native_->prepare_count() : odbc_prepares_;
}
