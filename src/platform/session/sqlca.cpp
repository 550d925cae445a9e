#include "platform/session/sqlca.h"

#include <QStringList>
#include <algorithm>
#include <optional>

#include "platform/session/connect_string.h"
#include "platform/session/native_connection.h"
#include "platform/session/odbc_diag.h"

namespace {

const QString not_connected_text = QStringLiteral("データベースに接続されていません。");
const QString lost_text = QStringLiteral("データベースとの接続が切れました。");

QStringList installed_drivers(SQLHENV env) {
    QStringList names;
    SQLWCHAR name[512];
    SQLWCHAR attributes[2048];
    SQLSMALLINT name_length = 0;
    SQLSMALLINT attributes_length = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDriversW(env, direction, name, 512, &name_length, attributes, 2048,
                                     &attributes_length))) {
        names << odbc::from_wide(name, std::min<SQLSMALLINT>(name_length, 511));
        direction = SQL_FETCH_NEXT;
    }
    return names;
}

// Overwrites a buffer that held a password before it is released.
void wipe(std::vector<SQLWCHAR>& buffer) {
    std::fill(buffer.begin(), buffer.end(), SQLWCHAR(0));
}

bool odbc_prepares_allowed(SQLHDBC dbc) {
    SQLUSMALLINT prepare = SQL_FALSE;
    SQLUSMALLINT bind = SQL_FALSE;
    return SQL_SUCCEEDED(SQLGetFunctions(dbc, SQL_API_SQLPREPARE, &prepare)) &&
           SQL_SUCCEEDED(SQLGetFunctions(dbc, SQL_API_SQLBINDPARAMETER, &bind)) &&
           prepare == SQL_TRUE && bind == SQL_TRUE;
}

// Whether a prepared statement stays prepared when a transaction ends (SQL_CB_CLOSE closes
// only cursors).
bool prepared_outlive_transaction(SQLHDBC dbc) {
    for (const SQLUSMALLINT which : {SQL_CURSOR_COMMIT_BEHAVIOR, SQL_CURSOR_ROLLBACK_BEHAVIOR}) {
        SQLUSMALLINT behaviour = SQL_CB_DELETE;
        if (!SQL_SUCCEEDED(SQLGetInfoW(dbc, which, &behaviour, sizeof behaviour, nullptr)) ||
            behaviour == SQL_CB_DELETE) {
            return false;
        }
    }
    return true;
}

// A statement handle that is always freed.
class statement {
  public:
    explicit statement(SQLHDBC dbc) { SQLAllocHandle(SQL_HANDLE_STMT, dbc, &handle_); }
    ~statement() {
        if (handle_ != SQL_NULL_HSTMT) {
            SQLFreeHandle(SQL_HANDLE_STMT, handle_);
        }
    }
    statement(const statement&) = delete;
    statement& operator=(const statement&) = delete;
    SQLHSTMT get() const { return handle_; }

  private:
    SQLHSTMT handle_ = SQL_NULL_HSTMT;
};

// The value of column 1 of the current row: integers as qlonglong, approximate numbers as
// double, everything else as text; NULL as a null QVariant; nullopt when it cannot be read.
std::optional<QVariant> column_value(SQLHSTMT stmt) {
    SQLSMALLINT type = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    SQLDescribeColW(stmt, 1, nullptr, 0, nullptr, &type, &size, &digits, &nullable);
    const std::optional<QString> read = odbc::column_text(stmt, 1);
    if (!read) {
        return std::nullopt;
    }
    if (read->isNull()) {
        return QVariant();
    }
    const QString& text = *read;
    switch (type) {
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_TINYINT:
        case SQL_BIGINT:
            return text.trimmed().toLongLong();
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return text.trimmed().toDouble();
        default:
            return text;
    }
}

// The name of the driver's library ("sqlite3odbc.so", "psqlodbcw.so").
QString driver_name(SQLHDBC dbc) {
    SQLWCHAR name[256] = {};
    SQLSMALLINT bytes = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_DRIVER_NAME, name, sizeof name, &bytes))) {
        return {};
    }
    return odbc::from_wide(name, std::min<SQLLEN>(bytes / SQLLEN(sizeof(SQLWCHAR)), 255));
}

// The one place where the session tells drivers apart.
//
// sqliteodbc needs two things.
//  - It reads a whole result into memory at execute while it keeps a transaction of its own
//    (autocommit off) and streams only in autocommit, where its SQLEndTran does nothing: the
//    driver stays in autocommit and the session sends BEGIN, COMMIT and ROLLBACK.
//  - Its SQLCancel frees the statement's result, also under a call running on another thread:
//    a running fetch is stopped between two calls instead.
bool is_sqlite_driver(const QString& driver) {
    return driver.contains(QLatin1String("sqlite"), Qt::CaseInsensitive);
}

// psqlODBC reads a whole result into memory at execute (about 6 times the values' own size)
// unless it fetches through a cursor (UseDeclareFetch), which a data source rarely sets: the
// session asks for it, in batches of cursor_fetch_rows, unless the user's connect string, data
// source or driver entry says either way (psqlODBC also reads the short names and the "CX"
// bit set). Measured over a million rows of ten columns: with batches of 10,000 rows a plain
// fetch loop takes 1.0-1.1 times the whole-result read and the grid's retrieve about 1.2 times
// (each batch waits for the server), for the first row at once (not after 1.5 s) and 5 MB in
// the driver instead of 450 MB; 2,000 are as fast here but cost five times the round trips
// over a network; 30,000 to 100,000 are no faster and bring the first row later.
bool is_psqlodbc_driver(const QString& driver) {
    return driver.startsWith(QLatin1String("psqlodbc"), Qt::CaseInsensitive);
}
constexpr SQLINTEGER psqlodbc_use_declare_fetch = 65539;  // the driver's connection attributes
constexpr SQLINTEGER psqlodbc_fetch = 65541;
constexpr SQLINTEGER cursor_fetch_rows = 10000;
const QStringList use_declare_fetch_keys{"UseDeclareFetch", "B6", "CX"};
const QStringList fetch_keys{"Fetch", "A7", "CX"};

// Whether the user said how to set a driver option: in the connect string, in the data source
// it names, or in the entry of its driver.
bool option_given(const QString& connect_string, const QStringList& keys) {
    if (session::connect_string_attribute(connect_string, keys)) {
        return true;
    }
    const QString dsn = session::connect_string_attribute(connect_string, {"DSN"}).value_or("");
    QString driver = session::connect_string_attribute(connect_string, {"DRIVER"}).value_or("");
    if (driver.isEmpty()) {
        driver = odbc::profile_entry(dsn, "Driver", "odbc.ini");
    }
    for (const QString& key : keys) {
        if (!odbc::profile_entry(dsn, key, "odbc.ini").isEmpty() ||
            !odbc::profile_entry(driver, key, "odbcinst.ini").isEmpty()) {
            return true;
        }
    }
    return false;
}

// The statement's first word (up to white space), without reading the rest of a long text.
QStringView first_word(const QString& sql) {
    qsizetype start = 0;
    while (start < sql.size() && sql[start].isSpace()) {
        ++start;
    }
    qsizetype end = start;
    while (end < sql.size() && !sql[end].isSpace()) {
        ++end;
    }
    return QStringView(sql).sliced(start, end - start);
}

// A statement that begins the transaction (BEGIN, also BEGIN IMMEDIATE …).
bool begins_transaction(const QString& sql) {
    return first_word(sql).compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) == 0;
}

}  // namespace

bool statement_ends_transaction(const QString& sql) {
    const QStringView word = first_word(sql);
    if (word.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) != 0 &&
        word.compare(QLatin1String("END"), Qt::CaseInsensitive) != 0 &&
        word.compare(QLatin1String("ROLLBACK"), Qt::CaseInsensitive) != 0) {
        return false;  // a row's statement of a long commit: nothing more to read
    }
    const QStringList words = sql.simplified().toUpper().split(' ');
    const QString& first = words.first();
    const bool to_savepoint =
        words.contains(QLatin1String("TO")) ||
        (words.size() >= 3 &&
         (words[1] == QLatin1String("TRAN") || words[1] == QLatin1String("TRANSACTION")) &&
         words[2] != QLatin1String("AND"));
    return first == QLatin1String("COMMIT") || first == QLatin1String("END") ||
           (first == QLatin1String("ROLLBACK") && !to_savepoint);
}

transaction::transaction() {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
}

transaction::~transaction() {
    disconnect();
    if (env_ != SQL_NULL_HENV) {
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }
}

void transaction::succeed() {
    SQLCode = 0;
    SQLErrText.clear();
    SQLDBCode = 0;
    SQLState.clear();
}

void transaction::fail(long code, const QString& text) {
    SQLCode = code;
    SQLErrText = text;
    SQLDBCode = 0;
    SQLState.clear();
}

QString transaction::native_failure_text(const session::native_failure& failure) {
    // As failure_text: a failure that names no fault of the statement's own asks the
    // connection whether it is still there.
    const bool lost =
        failure.lost || odbc::is_connection_loss_state(failure.state) ||
        (native_ && !odbc::names_statement_fault(failure.state) && !native_->answers());
    if (!lost) {
        return failure.text;
    }
    if (!lost_.exchange(true)) {
        emit events_.connection_lost();
    }
    return failure.lost || odbc::is_connection_loss_state(failure.state)
               ? failure.text
               : lost_text + "\n" + failure.text;
}

void transaction::fail_from(SQLSMALLINT handle_type, SQLHANDLE handle) {
    long native = 0;
    QString state;
    const QString text = failure_text(handle_type, handle, &native, &state);
    fail(-1, text.isEmpty() ? QStringLiteral("データベースエラーが発生しました。") : text);
    SQLDBCode = native;
    SQLState = state;
}

QString transaction::failure_text(SQLSMALLINT handle_type, SQLHANDLE handle, long* native,
                                  QString* first_state) {
    bool said_lost = false;
    QString state;
    QString text = odbc::diagnostics(handle_type, handle, native, &state, &said_lost);
    if (first_state != nullptr) {
        *first_state = state;
    }
    // Only a connection in use can be lost (a failing connect is no loss). Some drivers drop
    // the reason on the way and do not even know the connection is dead (psqlODBC after a
    // server crash while no statement was open: "HY000 No query has been executed with that
    // handle"): a failure that names no fault of the statement's own asks the connection.
    if (dbc_ == SQL_NULL_HDBC || (!said_lost && !odbc::connection_dead(dbc_) &&
                                  (odbc::names_statement_fault(state) || connection_answers()))) {
        return text;
    }
    if (!said_lost) {
        text = text.isEmpty() ? lost_text : lost_text + "\n" + text;
    }
    if (!lost_.exchange(true)) {
        emit events_.connection_lost();
    }
    return text;
}

bool transaction::connection_answers() {
    // The smallest round trip every driver sends to its database. A database that refuses the
    // text (Oracle wants FROM DUAL) has answered all the same.
    statement probe(dbc_);
    auto text = odbc::wide(QStringLiteral("SELECT 1"));
    if (probe.get() == SQL_NULL_HSTMT) {
        return false;
    }
    if (SQL_SUCCEEDED(SQLExecDirectW(probe.get(), text.data(), SQL_NTS))) {
        return true;
    }
    QString state;
    bool said_lost = false;
    odbc::diagnostics(SQL_HANDLE_STMT, probe.get(), nullptr, &state, &said_lost);
    return !said_lost && odbc::names_statement_fault(state) && !odbc::connection_dead(dbc_);
}

bool transaction::require_connection() {
    if (is_connected()) {
        return true;
    }
    fail(-1, not_connected_text);
    return false;
}

bool transaction::is_connected() const {
    return (dbc_ != SQL_NULL_HDBC || native_) && !lost_.load();
}

bool transaction::has_uncommitted_work() const {
    return uncommitted_.load() && is_connected();
}

void transaction::connect() {
    std::lock_guard lock(operation_mutex_);
    SQLNRows = 0;
    if (dbc_ != SQL_NULL_HDBC || native_) {
        if (!lost_.load()) {
            fail(-1, QStringLiteral("既に接続されています。"));
            return;
        }
        drop_connection();
    }
    // The DBParm text holds the password of the ODBC method: no message repeats it.
    const auto parameters = session::parse_dbparm(DBParm);
    if (!parameters) {
        fail(-1, QStringLiteral("DBParm の形式が正しくありません。"));
        return;
    }
    QString connect_string;
    if (DBMS == "ODBC") {
        const auto given = session::find_parameter(*parameters, "ConnectString");
        if (!given || given->isEmpty()) {
            fail(-1, QStringLiteral("DBParm に ConnectString がありません。"));
            return;
        }
        connect_string = session::odbc_from_connect_parameter(*given);
        const bool native = native_paths_ && connect_native(connect_string);
        if (native) {
            connect_string.fill(QChar(0));
            return;
        }
    } else if (DBMS == "MSS" || DBMS == "O84") {
        const QString override_name =
            qEnvironmentVariable(session::driver_setting_name(DBMS).toLatin1().constData())
                .trimmed();
        const QString driver = session::choose_driver(DBMS, installed_drivers(env_), override_name);
        if (driver.isEmpty()) {
            fail(-1, session::missing_driver_text(DBMS, override_name));
            return;
        }
        if (DBMS == "MSS") {
            connect_string = session::odbc_connect_string({{"DRIVER", driver},
                                                           {"SERVER", ServerName},
                                                           {"DATABASE", Database},
                                                           {"UID", LogId},
                                                           {"PWD", LogPass}});
        } else {
            connect_string = session::odbc_connect_string(
                {{"DRIVER", driver}, {"DBQ", ServerName}, {"UID", LogId}, {"PWD", LogPass}});
        }
    } else {
        fail(-1, "DBMS \"" + DBMS + "\" には対応していません。");
        return;
    }

    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc))) {
        fail_from(SQL_HANDLE_ENV, env_);
        return;
    }
    const bool declare_fetch_given = option_given(connect_string, use_declare_fetch_keys);
    const bool fetch_given = option_given(connect_string, fetch_keys);
    std::vector<SQLWCHAR> text = odbc::wide(connect_string);
    connect_string.fill(QChar(0));
    const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, text.data(), SQL_NTS, nullptr, 0, nullptr,
                                           SQL_DRIVER_NOPROMPT);
    wipe(text);
    if (!SQL_SUCCEEDED(rc)) {
        fail_from(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        return;
    }
    const QString driver = driver_name(dbc);
    const bool sqlite = is_sqlite_driver(driver);
    if (is_psqlodbc_driver(driver) && !declare_fetch_given) {
        // An older driver without these attributes refuses them and reads as before.
        SQLSetConnectAttrW(dbc, psqlodbc_use_declare_fetch, reinterpret_cast<SQLPOINTER>(1), 0);
        if (!fetch_given) {
            SQLSetConnectAttrW(dbc, psqlodbc_fetch,
                               reinterpret_cast<SQLPOINTER>(SQLLEN(cursor_fetch_rows)), 0);
        }
    }
    const bool explicit_transactions = !AutoCommit && sqlite;
    const auto mode = AutoCommit || explicit_transactions ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    if (!SQL_SUCCEEDED(
            SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(mode), 0))) {
        fail_from(SQL_HANDLE_DBC, dbc);
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        return;
    }
    dbc_ = dbc;
    odbc_prepares_allowed_ = odbc_prepares_allowed(dbc);
    prepared_outlive_transaction_ = prepared_outlive_transaction(dbc);
    connect_parameters_ = DBParm;
    autocommit_ = AutoCommit;
    explicit_transactions_ = explicit_transactions;
    transaction_open_ = false;
    cancel_interrupts_ = !sqlite;
    succeed();
}

QString transaction::path_name() const {
    if (native_) {
        return native_->library_name();
    }
    return dbc_ != SQL_NULL_HDBC ? QStringLiteral("ODBC") : QString();
}

QString transaction::connect_parameter(const QString& name) const {
    const auto parameters = session::parse_dbparm(connect_parameters_);
    if (!parameters) {
        return {};
    }
    return session::find_parameter(*parameters, name).value_or(QString());
}

void transaction::drop_connection() {
    const bool commit_first =
        connect_parameter("CommitOnDisconnect").compare("YES", Qt::CaseInsensitive) == 0;
    if (!explicit_transactions_) {
        if (!native_) {
            SQLEndTran(SQL_HANDLE_DBC, dbc_, commit_first ? SQL_COMMIT : SQL_ROLLBACK);
        }
    } else if (transaction_open_) {
        run_transaction_statement(commit_first ? "COMMIT" : "ROLLBACK");
    }
    if (native_) {
        std::lock_guard lock(cancel_mutex_);  // no cancel reaches a closed connection
        native_.reset();
    } else {
        forget_prepared();
        SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    }
    dbc_ = SQL_NULL_HDBC;
    odbc_prepares_ = 0;
    typed_shapes_.clear();
    connect_parameters_.clear();
    uncommitted_ = false;
    lost_ = false;
    explicit_transactions_ = false;
    transaction_open_ = false;
}

bool transaction::run_transaction_statement(const char* sql) {
    if (native_) {
        long rows = 0;
        if (!native_->run(QString::fromLatin1(sql), rows)) {
            fail_native();
            return false;
        }
        return true;
    }
    statement stmt(dbc_);
    auto text = odbc::wide(QString::fromLatin1(sql));
    if (!SQL_SUCCEEDED(SQLExecDirectW(stmt.get(), text.data(), SQL_NTS))) {
        fail_from(SQL_HANDLE_STMT, stmt.get());
        return false;
    }
    return true;
}

void transaction::disconnect() {
    cancel();  // a fetch on another thread would otherwise hold the connection
    std::lock_guard lock(operation_mutex_);
    SQLNRows = 0;
    if (dbc_ != SQL_NULL_HDBC || native_) {
        drop_connection();
    }
    succeed();
}

void transaction::end_transaction(SQLSMALLINT completion) {
    std::lock_guard lock(operation_mutex_);
    SQLNRows = 0;
    if (!require_connection()) {
        return;
    }
    if (explicit_transactions_) {
        // Nothing ran since the last end: there is no transaction to end.
        if (transaction_open_ &&
            !run_transaction_statement(completion == SQL_COMMIT ? "COMMIT" : "ROLLBACK")) {
            return;
        }
        transaction_open_ = false;
    } else if (!native_ && !SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc_, completion))) {
        fail_from(SQL_HANDLE_DBC, dbc_);
        return;
    }
    uncommitted_ = false;
    transaction_ended();
    succeed();
}

void transaction::commit() {
    end_transaction(SQL_COMMIT);
}

void transaction::rollback() {
    end_transaction(SQL_ROLLBACK);
}

bool transaction::ready_for(const QString& sql) {
    if (!require_connection()) {
        return false;
    }
    // The user's statements run inside the session's transaction (a BEGIN of the user's
    // opens it).
    if (explicit_transactions_ && !transaction_open_ && !begins_transaction(sql)) {
        if (!run_transaction_statement("BEGIN")) {
            return false;
        }
        transaction_open_ = true;
    }
    return true;
}

void transaction::execute_immediate(const QString& sql) {
    std::lock_guard lock(operation_mutex_);
    SQLNRows = 0;
    if (!ready_for(sql)) {
        return;
    }
    if (const std::optional<prepared_call> call = repeated_typed_insert(sql)) {
        run_typed_insert(sql, *call);
        return;
    }
    run_statement(sql);
}

void transaction::run_statement(const QString& sql) {
    if (native_) {
        run_native(sql, [&](long& rows) { return native_->run_atomic(sql, rows); });
        return;
    }
    statement stmt(dbc_);
    if (explicit_transactions_) {
        // In autocommit sqliteodbc steps a forward-only statement only as far as it is read, so
        // a WITH … INSERT would never run; with a static cursor it runs whole at execute.
        SQLSetStmtAttrW(stmt.get(), SQL_ATTR_CURSOR_TYPE,
                        reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0);
    }
    auto text = odbc::wide(sql);
    set_running_statement(stmt.get());
    const SQLRETURN rc = SQLExecDirectW(stmt.get(), text.data(), SQL_NTS);
    set_running_statement(SQL_NULL_HSTMT);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        fail_from(SQL_HANDLE_STMT, stmt.get());
        return;
    }
    SQLLEN count = 0;
    if (rc != SQL_NO_DATA && SQL_SUCCEEDED(SQLRowCount(stmt.get(), &count))) {
        SQLNRows = std::max<SQLLEN>(count, 0);
    }
    note_statement_ran(sql);
}

void transaction::note_statement_ran(const QString& sql) {
    if (statement_ends_transaction(sql)) {
        uncommitted_ = false;
        transaction_open_ = false;
        transaction_ended();
    } else {
        transaction_open_ =
            transaction_open_ || (explicit_transactions_ && begins_transaction(sql));
        uncommitted_ = uncommitted_ || !autocommit_;
    }
    succeed();
}

void transaction::select_value(const QString& sql, const QVector<QString>& inputs,
                               QVariant& target) {
    std::lock_guard lock(operation_mutex_);
    SQLNRows = 0;
    if (!require_connection()) {
        return;
    }
    if (native_) {
        select_native_value(sql, inputs, target);
        return;
    }
    statement stmt(dbc_);
    auto text = odbc::wide(sql);
    if (!SQL_SUCCEEDED(SQLPrepareW(stmt.get(), text.data(), SQL_NTS))) {
        fail_from(SQL_HANDLE_STMT, stmt.get());
        return;
    }
    // The bound buffers must live until the statement has run.
    std::vector<std::vector<SQLWCHAR>> values;
    std::vector<SQLLEN> lengths(inputs.size());
    values.reserve(inputs.size());
    for (int i = 0; i < inputs.size(); ++i) {
        values.push_back(odbc::wide(inputs[i]));
        lengths[i] = SQLLEN(inputs[i].size() * sizeof(SQLWCHAR));
        const SQLRETURN rc =
            SQLBindParameter(stmt.get(), SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR,
                             SQL_WVARCHAR, SQLULEN(std::max<qsizetype>(inputs[i].size(), 1)), 0,
                             values.back().data(), lengths[i], &lengths[i]);
        if (!SQL_SUCCEEDED(rc)) {
            fail_from(SQL_HANDLE_STMT, stmt.get());
            return;
        }
    }
    set_running_statement(stmt.get());
    SQLRETURN rc = SQLExecute(stmt.get());
    if (SQL_SUCCEEDED(rc)) {
        rc = SQLFetch(stmt.get());
    }
    set_running_statement(SQL_NULL_HSTMT);
    if (rc == SQL_NO_DATA) {
        fail(100, {});
        return;
    }
    if (!SQL_SUCCEEDED(rc)) {
        fail_from(SQL_HANDLE_STMT, stmt.get());
        return;
    }
    const std::optional<QVariant> value = column_value(stmt.get());
    if (!value) {  // the target keeps its value, as on any failure
        fail_from(SQL_HANDLE_STMT, stmt.get());
        return;
    }
    target = *value;
    SQLNRows = 1;
    succeed();
}

void transaction::set_running_statement(SQLHSTMT stmt) {
    std::lock_guard lock(cancel_mutex_);
    running_statement_.store(stmt);
}

int transaction::cancel() {
    ++cancel_requests_;
    std::lock_guard lock(cancel_mutex_);
    if (native_) {
        if (!native_running_.load()) {
            return -1;
        }
        native_->interrupt();
        return 0;
    }
    const SQLHSTMT stmt = running_statement_.load();
    if (stmt == SQL_NULL_HSTMT) {
        return -1;
    }
    // Without SQLCancel the request still counts: the fetch stops at its next check.
    return !cancel_interrupts_.load() || interrupt(stmt) ? 0 : -1;
}

bool transaction::interrupt(SQLHSTMT stmt) {
    return cancel_interrupts_.load() && SQL_SUCCEEDED(SQLCancel(stmt));
}

bool transaction::async() const {
    const auto parameters = session::parse_dbparm(DBParm);
    return parameters && session::find_parameter(*parameters, "Async").value_or("0") == "1";
}

void transaction::set_async(bool on) {
    DBParm = session::with_async(DBParm, on);
}

transaction& sqlca() {
    static transaction session;
    return session;
}
