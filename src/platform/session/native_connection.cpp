/*
 * Decides from a connect string whether a data source can be reached through libpq or SQLite
 * directly, and opens that connection. native_target_of finds the driver's file name through
 * odbc.ini and odbcinst.ini, picks the library by its prefix and gathers the entry's settings into
 * a native_target. native_connect then passes that target to the matching library's connect
 * function. A nullopt target means that no native path applies.
 */
#include "platform/session/native_connection.h"

#include <QFileInfo>
#include <cstring>

#include "platform/session/connect_string.h"
#include "platform/session/odbc_diag.h"

namespace session {
namespace {

// The library file of the data source's driver: odbc.ini names a driver of odbcinst.ini, or
// the file itself.
QString driver_file(const QString& dsn) {
    const QString driver = odbc::profile_entry(dsn, "Driver", "odbc.ini");
    // The lookup comes back empty when odbc.ini gave a path instead of a driver name; the path
    // itself is then used. Only the file name is kept, since native_target_of compares its start:
    // /usr/lib/psqlodbcw.so becomes psqlodbcw.so.
    const QString file = odbc::profile_entry(driver, "Driver", "odbcinst.ini");
    return QFileInfo(file.isEmpty() ? driver : file).fileName();
}

// The first of the entry's keys that is set (psqlODBC reads a long and a short name for most).
QString entry(const QString& dsn, const QStringList& keys) {
    for (const QString& key : keys) {
        if (QString value = odbc::profile_entry(dsn, key, "odbc.ini"); !value.isEmpty()) {
            return value;
        }
    }
    return {};
}

}  // namespace

// In native_pg.cpp and native_sqlite.cpp.
std::unique_ptr<native_connection> pg_connect(const native_target& target, native_failure& failure);
std::unique_ptr<native_connection> sqlite_connect(const native_target& target,
                                                  native_failure& failure);

std::unique_ptr<native_connection> native_connect(const native_target& target,
                                                  native_failure& failure) {
    return target.library == native_library::libpq ? pg_connect(target, failure)
                                                   : sqlite_connect(target, failure);
}

// The default for connections that take no COPY data: nothing is sent, and failure_ is replaced
// whole so that no field of an earlier failure remains. pg_connection overrides it.
bool native_connection::copy_in(const QString&, const QString&, long& rows) {
    rows = 0;
    failure_ = {};
    failure_.state = QStringLiteral("0A000");
    failure_.text = QStringLiteral("0A000 この接続では COPY のデータを送れません");
    return false;
}

QString utf8_text(const char* data, std::size_t size) {
    // The size is tested first so that memcmp never reads past a shorter text. The bytes EF BB BF
    // 41 give two characters, U+FEFF and A.
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        return QChar(0xFEFF) + QString::fromUtf8(data + 3, qsizetype(size - 3));
    }
    return QString::fromUtf8(data, qsizetype(size));
}

std::optional<native_target> native_target_of(const QString& connect_string) {
    if (connect_string_attribute(connect_string, {"DRIVER"})) {
        return std::nullopt;  // no data source entry to read
    }
    const QString dsn = connect_string_attribute(connect_string, {"DSN"}).value_or(QString());
    if (dsn.isEmpty()) {
        return std::nullopt;
    }
    const QString file = driver_file(dsn);
    native_target target;
    target.dsn = dsn;
    if (file.startsWith(QLatin1String("libsqlite3odbc"), Qt::CaseInsensitive) ||
        file.startsWith(QLatin1String("sqlite3odbc"), Qt::CaseInsensitive)) {
        target.library = native_library::sqlite;
        target.database = entry(dsn, {"Database"});
        // A missing or non-numeric Timeout reads as 0.
        target.busy_millis = entry(dsn, {"Timeout"}).toInt();
        return target;
    }
    if (!file.startsWith(QLatin1String("psqlodbc"), Qt::CaseInsensitive)) {
        return std::nullopt;
    }
    target.library = native_library::libpq;
    const QString typed_user =
        connect_string_attribute(connect_string, {"UID", "Username"}).value_or(QString());
    const QString typed_password =
        connect_string_attribute(connect_string, {"PWD", "Password"}).value_or(QString());
    // A user or password in the connect string wins over the entry's own.
    const QString entries[][2] = {
        {"host", entry(dsn, {"Servername", "Server"})},
        {"port", entry(dsn, {"Port"})},
        {"dbname", entry(dsn, {"Database"})},
        {"user", typed_user.isEmpty() ? entry(dsn, {"Username", "UID"}) : typed_user},
        {"password", typed_password.isEmpty() ? entry(dsn, {"Password", "PWD"}) : typed_password},
        {"sslmode", entry(dsn, {"SSLmode", "SSLMode"})},
    };
    for (const auto& [keyword, value] : entries) {
        // An empty setting is left out, so libpq applies its own default. Keyword and value are
        // appended together because pg_connect pairs the two lists by index.
        if (!value.isEmpty()) {
            target.keywords << keyword;
            target.values << value;
        }
    }
    return target;
}

}  // namespace session
