#pragma once
// Texts from ODBC: diagnostic records and wide strings.

#include <sql.h>
#include <sqlext.h>

#include <QString>
#include <optional>
#include <vector>

namespace odbc {

// "SQLSTATE message" of every diagnostic record, joined by new lines; native = first native code;
// connection_lost = a record's SQLSTATE says the connection is gone.
QString diagnostics(SQLSMALLINT handle_type, SQLHANDLE handle, long* native = nullptr,
                    QString* first_state = nullptr, bool* connection_lost = nullptr);

// Whether a SQLSTATE says the connection is gone: class 08 (connection exception) or a server
// ending its sessions (PostgreSQL's 57P01 shutdown, 57P02 crash, 57P04 database dropped …).
bool is_connection_loss_state(const QString& sqlstate);

// Whether a SQLSTATE is the database's answer about the statement itself (a syntax error, a
// constraint, a cancel …), not the driver's general words (HY…, S1…), which it also gives when
// it could not reach the database at all.
bool names_statement_fault(const QString& sqlstate);

// The driver's own word that a connection is gone (SQL_ATTR_CONNECTION_DEAD); false when the
// driver cannot tell.
bool connection_dead(SQLHDBC dbc);

// The whole text of a column of the current row (SQLGetData, piece by piece, at the length
// the driver reports); nullopt when it cannot be read, a null QString for NULL.
std::optional<QString> column_text(SQLHSTMT stmt, SQLUSMALLINT column);

// A NUL-terminated UTF-16 copy for the W functions (unixODBC's SQLWCHAR is 16 bits).
std::vector<SQLWCHAR> wide(const QString& text);
// The characters exactly as the driver gave them: no byte-order mark is read into a leading
// U+FEFF or U+FFFE (QString::fromUtf16 would drop the one and byte-swap after the other).
inline QString from_wide(const SQLWCHAR* text, SQLLEN length_chars) {
    return QString(reinterpret_cast<const QChar*>(text), qsizetype(length_chars));
}

// One entry of an ODBC ini file section as unixODBC reads it ("odbc.ini": the data sources of
// the user and the system; "odbcinst.ini": the drivers); empty when not there.
QString profile_entry(const QString& section, const QString& key, const char* file);

}  // namespace odbc
