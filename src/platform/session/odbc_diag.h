#pragma once
// Texts from ODBC: diagnostic records and wide strings.

#include <sql.h>
#include <sqlext.h>

#include <QString>
#include <vector>

namespace odbc {

// "SQLSTATE message" of every diagnostic record, joined by new lines; native = first native code.
QString diagnostics(SQLSMALLINT handle_type, SQLHANDLE handle, long* native = nullptr,
                    QString* first_state = nullptr);

// A NUL-terminated UTF-16 copy for the W functions (unixODBC's SQLWCHAR is 16 bits).
std::vector<SQLWCHAR> wide(const QString& text);
// The characters exactly as the driver gave them: no byte-order mark is read into a leading
// U+FEFF or U+FFFE (QString::fromUtf16 would drop the one and byte-swap after the other).
inline QString from_wide(const SQLWCHAR* text, SQLLEN length_chars) {
    return QString(reinterpret_cast<const QChar*>(text), qsizetype(length_chars));
}

}  // namespace odbc
