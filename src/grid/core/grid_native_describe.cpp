// The columns of a native connection's result: the library's description, its types mapped to
// ODBC's as psqlODBC and the SQLite ODBC driver map them, so that both paths build the same grid.
#include <sql.h>
#include <sqlext.h>

#include "grid/core/described_column.h"
#include "platform/session/native_connection.h"
#include "platform/session/sqlca.h"

namespace {

// A PostgreSQL type as psqlODBC reports it (with its defaults: text as a long varchar of 8190,
// an unsized varchar of 255, an unconstrained numeric as 28 digits with 6 after the point).
// bool stays the server's text ('t', 'f'), which reads back as what it was.
void native_pg_type(unsigned oid, int modifier, int& sql_type, int& size, int& digits) {
    digits = 0;
    const int sized = modifier >= 4 ? modifier - 4 : -1;
    switch (oid) {
        case 17:  // bytea
            sql_type = SQL_LONGVARBINARY;
            size = 0;
            return;
        case 18:  // "char"
            sql_type = SQL_CHAR;
            size = 1;
            return;
        case 19:  // name
            sql_type = SQL_VARCHAR;
            size = 63;
            return;
        case 20:
            sql_type = SQL_BIGINT;
            size = 19;
            return;
        case 21:
            sql_type = SQL_SMALLINT;
            size = 5;
            return;
        case 23:
        case 26:  // oid
            sql_type = SQL_INTEGER;
            size = 10;
            return;
        case 25:    // text
        case 114:   // json
        case 3802:  // jsonb
            sql_type = SQL_LONGVARCHAR;
            size = 8190;
            return;
        case 700:
            sql_type = SQL_REAL;
            size = 7;
            return;
        case 701:
            sql_type = SQL_DOUBLE;
            size = 15;
            return;
        case 1042:  // char(n)
            sql_type = SQL_CHAR;
            size = sized > 0 ? sized : 1;
            return;
        case 1043:  // varchar(n)
            sql_type = SQL_VARCHAR;
            size = sized > 0 ? sized : 255;
            return;
        case 1082:
            sql_type = SQL_TYPE_DATE;
            size = 10;
            return;
        case 1083:  // time
        case 1266:  // time with time zone
            sql_type = SQL_TYPE_TIME;
            size = 15;
            digits = 6;
            return;
        case 1114:  // timestamp
        case 1184:  // timestamp with time zone
            sql_type = SQL_TYPE_TIMESTAMP;
            size = 26;
            digits = 6;
            return;
        case 1700:
            sql_type = SQL_NUMERIC;
            size = sized >= 0 ? (sized >> 16) & 0xffff : 28;
            digits = sized >= 0 ? sized & 0xffff : 6;
            return;
        case 2950:
            sql_type = SQL_GUID;
            size = 36;
            return;
        default:
            sql_type = SQL_VARCHAR;
            size = 255;
            return;
    }
}

// A declared SQLite type by SQLite's own affinity rules, as its ODBC driver reports them: an
// expression (no declared type) as varchar(255).
void native_sqlite_type(const QString& declared, int& sql_type, int& size, int& digits) {
    const QString type = declared.toUpper();
    const auto has = [&](const char* word) { return type.contains(QLatin1String(word)); };
    // "VARCHAR(20)" gives 20, "DECIMAL(7,2)" gives 7 and 2.
    const QStringList sizes = type.section('(', 1).section(')', 0, 0).split(',');
    const int given = sizes.value(0).trimmed().toInt();
    digits = sizes.size() > 1 ? sizes[1].trimmed().toInt() : 0;
    size = given;
    if (type.isEmpty()) {
        sql_type = SQL_VARCHAR;
        size = 255;
    } else if (has("INT")) {
        sql_type = SQL_BIGINT;
        size = 19;
    } else if (has("CHAR") || has("CLOB") || has("TEXT")) {
        sql_type = given > 0 ? SQL_VARCHAR : SQL_LONGVARCHAR;
        size = given > 0 ? given : 65536;
    } else if (has("BLOB") || has("BINARY")) {
        sql_type = SQL_LONGVARBINARY;
    } else if (has("REAL") || has("FLOA") || has("DOUB")) {
        sql_type = SQL_DOUBLE;
        size = 15;
    } else if (has("DATETIME") || has("TIMESTAMP")) {
        sql_type = SQL_TYPE_TIMESTAMP;
        size = 26;
        digits = 6;
    } else if (has("DATE")) {
        sql_type = SQL_TYPE_DATE;
        size = 10;
    } else if (has("TIME")) {
        sql_type = SQL_TYPE_TIME;
        size = 15;
        digits = 6;
    } else if (has("BOOL")) {
        sql_type = SQL_BIT;
        size = 1;
    } else if (has("NUMERIC") || has("DECIMAL")) {
        sql_type = SQL_DECIMAL;
        size = given > 0 ? given : 15;
    } else {
        sql_type = SQL_VARCHAR;
        size = 255;
    }
}

}  // namespace

bool describe_native(transaction& session, const QString& sql, QVector<described_column>& out,
                     QString& error) {
    session::native_connection& native = *session.native();
    const auto columns = native.describe(sql);
    if (!columns) {
        error = session.native_failure_text(native.failure());
        return false;
    }
    const bool pg = native.dbms_name() == QLatin1String("PostgreSQL");
    for (const session::native_column& n : *columns) {
        described_column c;
        c.label = n.name;
        c.declared_type = n.declared_type;
        c.nullable = n.nullable;
        c.base_table = n.table;
        c.base_column = n.column;
        c.schema = n.schema;  // SQLite's: its database ("main"), as its driver names it
        if (pg) {
            native_pg_type(n.type_oid, n.type_modifier, c.sql_type, c.size, c.digits);
        } else {
            native_sqlite_type(n.declared_type, c.sql_type, c.size, c.digits);
        }
        out << c;
    }
    return true;
}
