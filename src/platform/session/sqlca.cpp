#include "platform/session/sqlca.h"

#include <QStringList>
#include <algorithm>
#include <optional>

#include "platform/session/connect_string.h"
#include "platform/session/odbc_diag.h"

namespace {

const QString not_connected_text = QStringLiteral("データベースに接続されていません。");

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
    // The pieces are joined first and decoded once: a piece may end inside a surrogate pair.
    std::vector<SQLWCHAR> whole;
    std::vector<SQLWCHAR> buffer(1024);
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt, 1, SQL_C_WCHAR, buffer.data(),
                                        SQLLEN(buffer.size() * sizeof(SQLWCHAR)), &indicator);
        if (rc == SQL_NO_DATA) {
            break;
        }
        if (!SQL_SUCCEEDED(rc)) {
            return std::nullopt;
        }
        if (indicator == SQL_NULL_DATA) {
            return QVariant();
        }
        const SQLLEN chars =
            (indicator == SQL_NO_TOTAL || SQLULEN(indicator) >= buffer.size() * sizeof(SQLWCHAR))
                ? SQLLEN(buffer.size() - 1)
                : indicator / SQLLEN(sizeof(SQLWCHAR));
        whole.insert(whole.end(), buffer.begin(), buffer.begin() + chars);
        if (rc == SQL_SUCCESS) {
            break;
        }
    }
    const QString text = odbc::from_wide(whole.data(), SQLLEN(whole.size()));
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

}  // namespace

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
}

void transaction::fail(long code, const QString& text) {
    SQLCode = code;
    SQLErrText = text;
}

void transaction::fail_from(SQLSMALLINT handle_type, SQLHANDLE handle) {
    QString text = odbc::diagnostics(handle_type, handle);
    fail(-1, text.isEmpty() ? QStringLiteral("データベースエラーが発生しました。") : text);
}

bool transaction::require_connection() {
    if (dbc_ != SQL_NULL_HDBC) {
        return true;
    }
    fail(-1, not_connected_text);
    return false;
}

bool transaction::is_connected() const {
    return dbc_ != SQL_NULL_HDBC;
}

void transaction::connect() {
    std::lock_guard lock(operation_mutex_);
    SQLNRows = 0;
    if (dbc_ != SQL_NULL_HDBC) {
        fail(-1, QStringLiteral("既に接続されています。"));
        return;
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
    const auto mode = AutoCommit ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    if (!SQL_SUCCEEDED(
            SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(mode), 0))) {
        fail_from(SQL_HANDLE_DBC, dbc);
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        return;
    }
    dbc_ = dbc;
    connect_parameters_ = DBParm;
    succeed();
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
    SQLEndTran(SQL_HANDLE_DBC, dbc_, commit_first ? SQL_COMMIT : SQL_ROLLBACK);
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    dbc_ = SQL_NULL_HDBC;
    connect_parameters_.clear();
}

void transaction::disconnect() {
    cancel();  // a fetch on another thread would otherwise hold the connection
    std::lock_guard lock(operation_mutex_);
    SQLNRows = 0;
    if (dbc_ != SQL_NULL_HDBC) {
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
    if (SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc_, completion))) {
        succeed();
    } else {
        fail_from(SQL_HANDLE_DBC, dbc_);
    }
}

void transaction::commit() {
    end_transaction(SQL_COMMIT);
}

void transaction::rollback() {
    end_transaction(SQL_ROLLBACK);
}

void transaction::execute_immediate(const QString& sql) {
    std::lock_guard lock(operation_mutex_);
    SQLNRows = 0;
    if (!require_connection()) {
        return;
    }
    statement stmt(dbc_);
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
    succeed();
}

void transaction::select_value(const QString& sql, const QVector<QString>& inputs,
                               QVariant& target) {
    std::lock_guard lock(operation_mutex_);
    SQLNRows = 0;
    if (!require_connection()) {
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
    const SQLHSTMT stmt = running_statement_.load();
    if (stmt == SQL_NULL_HSTMT) {
        return -1;
    }
    return SQL_SUCCEEDED(SQLCancel(stmt)) ? 0 : -1;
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
