#include "platform/session/dbms_info.h"

#include <mutex>

#include "platform/session/native_connection.h"
#include "platform/session/odbc_diag.h"
#include "platform/session/sqlca.h"

QString driver_dbms_name(transaction& session) {
    // A fetch on another thread holds the connection: its product is not worth the wait.
    std::unique_lock lock(session.operation_mutex(), std::try_to_lock);
    if (!lock.owns_lock() || !session.is_connected()) {
        return {};
    }
    if (session.native() != nullptr) {
        return session.native()->dbms_name();
    }
    SQLWCHAR name[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(
            SQLGetInfoW(session.hdbc(), SQL_DBMS_NAME, name, sizeof name - 2, &length))) {
        return {};
    }
    // Drivers disagree on whether the length counts bytes or characters: the text ends at its
    // terminating zero.
    SQLLEN chars = 0;
    while (chars < 255 && name[chars] != 0) {
        ++chars;
    }
    return odbc::from_wide(name, chars);
}
