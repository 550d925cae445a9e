#pragma once
// Pure helpers of the session's connect: the parameter text DBParm, ODBC connect strings and
// the choice of an installed driver. No ODBC calls here, so every rule can be tested alone.

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace session {

struct parameter {
    QString name;
    QString value;  // without the enclosing single quotes
    QString raw;    // the entry as written
};

// DBParm: comma-separated name=value entries, values plain or in single quotes; empty entries
// are accepted. A quoted value ends at the first quote after which the rest of the text is
// again a valid list, so a password with a quote or comma inside ConnectString='…' stays whole.
// nullopt when the text is not such a list.
std::optional<QVector<parameter>> parse_dbparm(const QString& text);

// The value of the last entry named `name` (letter case ignored), or nullopt.
std::optional<QString> find_parameter(const QVector<parameter>& list, const QString& name);

// `text` with every Async entry removed and "Async=1" / "Async=0" appended.
QString with_async(const QString& text, bool on);

// One connect string value: braced ({…}, '}' doubled) when it holds ';', '{', '}' or blanks at
// an end, which would otherwise end or change the attribute; plain otherwise (some drivers take
// braces only where they are needed).
QString odbc_value(const QString& value);

struct attribute {
    QString key;
    QString value;
};
// "KEY=value;…" with every value through odbc_value; attributes with empty values are left out
// so that the data source's own settings apply. The DRIVER value is always braced.
QString odbc_connect_string(const QVector<attribute>& attributes);

// The value of the connect string's attribute named one of `keys` (letter case ignored), as the
// driver reads it: a braced value unbraced ("}}" as "}"), the last one given winning; nullopt
// when none of them is given.
std::optional<QString> connect_string_attribute(const QString& connect_string,
                                                const QStringList& keys);

// The connect string for ConnectString='DSN=…;UID=…;PWD=…' as the connection window composes
// it: the three values are taken apart (the password is everything after ";PWD=") and put back
// braced. Any other text is passed on as it is.
QString odbc_from_connect_parameter(const QString& connect_parameter);

// The installed driver to use for product "MSS" or "O84": `override_name` when given (an
// installed name or an existing driver file), else for MSS the first installed of "ODBC Driver
// 18 for SQL Server", "ODBC Driver 17 for SQL Server", "FreeTDS"; for O84 the first installed
// name beginning with "Oracle". Empty when none is there.
QString choose_driver(const QString& product, const QStringList& installed,
                      const QString& override_name);

// The error text for a missing driver: which product, which names were looked for.
QString missing_driver_text(const QString& product, const QString& override_name);

// The setting (environment variable) that names the driver of a product.
QString driver_setting_name(const QString& product);

}  // namespace session
