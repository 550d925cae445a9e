/*
 * Lists a database's columns, tables and primary keys as grid rows. A catalog_call names the
 * function and its arguments; execute_catalog_call runs it through ODBC, while
 * native_catalog_query writes a SELECT for PostgreSQL or SQLite whose columns stand in ODBC's
 * positions. Because of that shared numbering add_catalog_rows can read either result and reduce
 * it to the few columns that describe_catalog lays out from shown_columns. catalog_table_name
 * stands apart: under the session's lock it looks up one table and returns the name as the
 * database spells it.
 */
#include "grid/core/grid_catalog.h"

#include <algorithm>
#include <mutex>

#include "grid/core/grid_literals.h"
#include "grid/core/grid_storage.h"
#include "grid/core/grid_values.h"
#include "platform/session/native_connection.h"
#include "platform/session/odbc_diag.h"
#include "platform/session/sqlca.h"

namespace {

// The function's own columns, numbered as ODBC numbers them.
namespace columns_of {
// Counted from 1. The native SELECTs pad the unused places so that their columns land on these
// same numbers.
constexpr int column_name = 4, data_type = 5, type_name = 6, column_size = 7, decimal_digits = 9,
              nullable = 11, column_def = 13, ordinal_position = 17;
}
namespace tables_of {
constexpr int table_schem = 2, table_name = 3, table_type = 4;
}
namespace keys_of {
constexpr int column_name = 4, key_seq = 5, pk_name = 6;
}

// One column of the grid; chars becomes both the length in its type and its size.
struct shown_column {
    const char* heading;
    int chars;
};

// add_catalog_rows fills these by position, counted from 0: DATA_DEFAULT is the fifth column and
// is written as col0 4. Adding or moving an entry here needs the same change there.
const std::vector<shown_column>& shown_columns(catalog_function function) {
    static const std::vector<shown_column> columns{
        {"ID", 10}, {"COLUMN_NAME", 128}, {"TYPE", 64}, {"NULLABLE", 1}, {"DATA_DEFAULT", 254}};
    static const std::vector<shown_column> tables{{"TABLE_NAME", 128}, {"TABLE_SCHEM", 128}};
    static const std::vector<shown_column> keys{{"NO", 10}, {"COLUMN_NAME", 128}, {"PK_NAME", 128}};
    static const std::vector<shown_column> none;
    switch (function) {
        case catalog_function::columns:
            return columns;
        case catalog_function::tables:
            return tables;
        case catalog_function::primary_keys:
            return keys;
        case catalog_function::none:
            break;
    }
    return none;
}

// An empty argument is written as NULL, and a quote inside a value is doubled: it's becomes
// 'it''s'.
QString quoted_argument(const QString& value) {
    return value.isEmpty() ? QStringLiteral("NULL") : "'" + QString(value).replace("'", "''") + "'";
}

// A name as a search pattern that matches only itself: "_" and "%" (and the escape itself)
// behind the driver's escape character.
QString exact_pattern(SQLHDBC dbc, const QString& name) {
    // SQLGetInfoW takes the buffer's length in bytes, hence sizeof and not the number of elements.
    SQLWCHAR escape[8] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(
            SQLGetInfoW(dbc, SQL_SEARCH_PATTERN_ESCAPE, escape, sizeof escape, &length)) ||
        escape[0] == 0) {
        return name;  // a driver without one: a "_" may match more, which the caller checks
    }
    // Only the first character of the driver's answer is used as the escape.
    const QChar esc{char16_t(escape[0])};
    QString out;
    // With a backslash as the escape, my_table becomes my\_table, which no longer matches
    // myXtable.
    for (const QChar c : name) {
        if (c == u'_' || c == u'%' || c == esc)
            out += esc;
        out += c;
    }
    return out;
}

// A text argument of a catalog function: null for an empty one ("any").
struct argument {
    // Keeps its own converted copy of the text, and data() points into that copy, so the object
    // has to live until the ODBC call has returned.
    explicit argument(const QString& value) : text(odbc::wide(value)), empty(value.isEmpty()) {}
    SQLWCHAR* data() { return empty ? nullptr : text.data(); }
    // SQL_NTS makes the driver look for a terminating zero, so the text in the vector has to end
    // with one.
    SQLSMALLINT length() const { return empty ? 0 : SQL_NTS; }
    std::vector<SQLWCHAR> text;
    bool empty;
};

// A result with fewer columns than the function defines gives an empty text here instead of a read
// past its last column.
QString text_of(const grid_storage& rows, long row, int column) {
    return rows.column_count() >= column ? rows.item_text(row, column) : QString();
}

// The flag alone makes a null cell; an empty text without it is stored as an empty text.
void put(grid_storage& target, int col0, std::uint32_t index, const QString& text, bool null) {
    if (null) {
        target.put_null(col0, index);
    } else {
        target.put_text(col0, index, reinterpret_cast<const char16_t*>(text.utf16()),
                        std::size_t(text.size()));
    }
}

// "varchar(10)", "numeric(7,2)", or the bare type name when the driver gives no size.
QString column_type(const grid_storage& rows, long r) {
    using namespace columns_of;
    const QString name = text_of(rows, r, type_name);
    // Some drivers give the type as declared, "VARCHAR(10)", size and all.
    if (rows.is_null(r, column_size) || name.endsWith(u')'))
        return name;
    const int sql_type = text_of(rows, r, data_type).toInt();
    // Only the exact types get decimal digits behind the size; for other types they are left out
    // even when the driver reports them.
    const bool exact = sql_type == SQL_DECIMAL || sql_type == SQL_NUMERIC;
    QString size = text_of(rows, r, column_size);
    if (exact && !rows.is_null(r, decimal_digits))
        size += "," + text_of(rows, r, decimal_digits);
    return name + "(" + size + ")";
}

// The literal functions take a grid_value, so the text is wrapped as one that is not null and gets
// the quoting of its database.
QString text_literal(bool postgresql, const QString& text) {
    grid_value value;
    value.null = false;
    value.text = text;
    return postgresql ? postgresql_literal(value) : sqlite_literal(value);
}

// PostgreSQL: the table's schema as given, or the one the search path finds it in.
QString pg_table_condition(const catalog_call& call) {
    // Begins with AND, so it has to follow a WHERE condition, and it relies on the query naming
    // pg_class c and pg_namespace n.
    return " AND c.relname = " + text_literal(true, call.table) +
           (call.schema.isEmpty() ? QStringLiteral(" AND pg_catalog.pg_table_is_visible(c.oid)")
                                  : " AND n.nspname = " + text_literal(true, call.schema));
}

// SQLite's table-valued pragma on the table, in the schema when one is given.
QString sqlite_pragma(const char* pragma, const catalog_call& call) {
    // For table t in schema aux this makes a call with both names as literals; without a schema
    // the second argument is left out altogether.
    return QString::fromLatin1(pragma) + "(" + text_literal(false, call.table) +
           (call.schema.isEmpty() ? QString() : ", " + text_literal(false, call.schema)) + ")";
}

}  // namespace

// The results are read by position, so an expression added or dropped in one of these SELECTs
// shifts all that follow it; the NULLs hold the unused places. The function none gives an empty
// text.
QString native_catalog_query(const catalog_call& call, bool postgresql) {
    // Without a schema, PostgreSQL's value is a column of the query, so each row reports its own
    // schema; SQLite's is the fixed text main. A given schema becomes a literal for both.
    const QString schema = call.schema.isEmpty() ? (postgresql ? QStringLiteral("n.nspname")
                                                               : QStringLiteral("'main'"))
                                                 : text_literal(postgresql, call.schema);
    switch (call.function) {
        case catalog_function::columns:
            // The type's name and size as psqlODBC reports them ("int4(10)", "varchar(10)",
            // "numeric(7,2)", "text(8190)"); a type it gives no size for by its name alone.
            if (postgresql) {
                // atttypmod holds the declared size plus 4, or -1 for none: varchar(10) has 14 and
                // gives 10. A numeric packs precision and scale into it: numeric(7,2) has 7 *
                // 65536 + 2 + 4 = 458758; less 4, the upper 16 bits give 7 and the lower 16 give
                // 2. The 2 in the data type's place is SQL_NUMERIC, which column_type needs to see
                // before it adds the scale; the other types pass 0.
                return "SELECT NULL, n.nspname, c.relname, a.attname,"
                       " CASE WHEN a.atttypid = 1700 THEN 2 ELSE 0 END, t.typname,"
                       " CASE a.atttypid WHEN 21 THEN 5 WHEN 23 THEN 10 WHEN 26 THEN 10"
                       " WHEN 20 THEN 19 WHEN 700 THEN 7 WHEN 701 THEN 15 WHEN 25 THEN 8190"
                       " WHEN 1082 THEN 10 WHEN 1114 THEN 26"
                       " WHEN 1043 THEN COALESCE(NULLIF(a.atttypmod, -1) - 4, 255)"
                       " WHEN 1042 THEN COALESCE(NULLIF(a.atttypmod, -1) - 4, 1)"
                       " WHEN 1700 THEN CASE WHEN a.atttypmod >= 4"
                       " THEN ((a.atttypmod - 4) >> 16) & 65535 ELSE 28 END END,"
                       " NULL, CASE WHEN a.atttypid <> 1700 THEN NULL WHEN a.atttypmod >= 4"
                       " THEN (a.atttypmod - 4) & 65535 ELSE 6 END, NULL,"
                       " CASE WHEN a.attnotnull THEN 0 ELSE 1 END, NULL,"
                       " pg_catalog.pg_get_expr(d.adbin, d.adrelid), NULL, NULL, NULL, a.attnum"
                       " FROM pg_catalog.pg_attribute a"
                       " JOIN pg_catalog.pg_type t ON t.oid = a.atttypid"
                       " JOIN pg_catalog.pg_class c ON c.oid = a.attrelid"
                       " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                       " LEFT JOIN pg_catalog.pg_attrdef d"
                       " ON d.adrelid = a.attrelid AND d.adnum = a.attnum"
                       " WHERE a.attnum > 0 AND NOT a.attisdropped" +
                       pg_table_condition(call) + " ORDER BY n.nspname, a.attnum";
            }
            // The type is SQLite's declared text and the size is NULL, so column_type shows it
            // unchanged. cid counts from 0 and the ordinal position from 1, hence cid + 1.
            return "SELECT NULL, " + schema + ", " + text_literal(false, call.table) +
                   ", name, 0, type, NULL, NULL, NULL, NULL, CASE WHEN \"notnull\" THEN 0 ELSE 1 "
                   "END, NULL, dflt_value, NULL, NULL, NULL, cid + 1 FROM " +
                   sqlite_pragma("pragma_table_info", call) + " ORDER BY cid";
        case catalog_function::tables: {
            QStringList types;
            // Empty items are dropped and blanks trimmed, so "TABLE, VIEW" gives two literals. An
            // empty list leaves out the outer WHERE, and every type is listed.
            for (const QString& type : call.table_types.split(',', Qt::SkipEmptyParts)) {
                types << text_literal(postgresql, type.trimmed());
            }
            // The type's name is put together in this inner SELECT so that the outer one can
            // filter on it. A system view is named SYSTEM VIEW and is therefore not matched by a
            // filter on VIEW.
            const QString listed =
                postgresql
                    ? "SELECT NULL AS cat, n.nspname AS sch, c.relname AS name,"
                      " CASE WHEN n.nspname IN ('pg_catalog', 'information_schema')"
                      " OR n.nspname LIKE 'pg\\_toast%' THEN 'SYSTEM ' ELSE '' END ||"
                      " CASE WHEN c.relkind IN ('v', 'm') THEN 'VIEW' ELSE 'TABLE' END AS type"
                      " FROM pg_catalog.pg_class c"
                      " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                      " WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f')" +
                          (call.schema.isEmpty() ? QString() : " AND n.nspname = " + schema)
                    : "SELECT NULL AS cat, NULL AS sch, name, CASE WHEN name LIKE 'sqlite\\_%'"
                      " ESCAPE '\\' THEN 'SYSTEM ' ELSE '' END || upper(type) AS type, rowid AS seq"
                      " FROM sqlite_master WHERE type IN ('table', 'view')";
            // The order goes by column position: 3 and 2 are name and schema, while 5 is the rowid
            // that only SQLite's inner SELECT carries.
            return "SELECT * FROM (" + listed + ") x" +
                   (types.isEmpty() ? QString() : " WHERE type IN (" + types.join(", ") + ")") +
                   // As the drivers list them: by name and schema, SQLite's in the order made.
                   (postgresql ? " ORDER BY 3, 2" : " ORDER BY 5");
        }
        case catalog_function::primary_keys:
            if (postgresql) {
                // indkey holds the key's column numbers in key order, and WITH ORDINALITY counts
                // them from 1. For a key on (b, a), b gets 1 and a gets 2, whatever their order in
                // the table.
                return "SELECT NULL, n.nspname, c.relname, a.attname, k.i, ic.relname"
                       " FROM pg_catalog.pg_index i"
                       " JOIN pg_catalog.pg_class c ON c.oid = i.indrelid"
                       " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                       " JOIN pg_catalog.pg_class ic ON ic.oid = i.indexrelid"
                       " CROSS JOIN LATERAL unnest(i.indkey::pg_catalog.int2[])"
                       " WITH ORDINALITY AS k(attnum, i)"
                       " JOIN pg_catalog.pg_attribute a"
                       " ON a.attrelid = c.oid AND a.attnum = k.attnum"
                       " WHERE i.indisprimary" +
                       pg_table_condition(call) + " ORDER BY n.nspname, k.i";
            }
            return "SELECT NULL, " + schema + ", " + text_literal(false, call.table) +
                   ", name, pk, NULL FROM " + sqlite_pragma("pragma_table_info", call) +
                   " WHERE pk > 0 ORDER BY pk";
        case catalog_function::none:
            break;
    }
    return {};
}

// describe_catalog keeps this text as the grid's select. The call itself is made from the
// catalog_call's fields, not by reading the text back.
QString catalog_call_text(const catalog_call& call) {
    switch (call.function) {
        case catalog_function::columns:
            return "SQLColumns(NULL, " + quoted_argument(call.schema) + ", " +
                   quoted_argument(call.table) + ", NULL)";
        case catalog_function::tables:
            return "SQLTables(NULL, " + quoted_argument(call.schema) + ", NULL, " +
                   quoted_argument(call.table_types) + ")";
        case catalog_function::primary_keys:
            return "SQLPrimaryKeys(NULL, " + quoted_argument(call.schema) + ", " +
                   quoted_argument(call.table) + ")";
        case catalog_function::none:
            break;
    }
    return {};
}

SQLRETURN execute_catalog_call(SQLHDBC dbc, SQLHSTMT stmt, const catalog_call& call) {
    switch (call.function) {
        case catalog_function::columns: {
            // SQLColumns reads schema and table as search patterns, so a name with "_" has to be
            // escaped or it could bring in the columns of other tables.
            argument schema(exact_pattern(dbc, call.schema));
            argument table(exact_pattern(dbc, call.table));
            return SQLColumnsW(stmt, nullptr, 0, schema.data(), schema.length(), table.data(),
                               table.length(), nullptr, 0);
        }
        case catalog_function::tables: {
            argument schema(exact_pattern(dbc, call.schema));
            // The list of types is not a pattern and goes in unescaped.
            argument types(call.table_types);
            return SQLTablesW(stmt, nullptr, 0, schema.data(), schema.length(), nullptr, 0,
                              types.data(), types.length());
        }
        case catalog_function::primary_keys: {
            // SQLPrimaryKeys takes plain names here: an escape character would be read as part of
            // the name and the table would not be found.
            argument schema(call.schema);
            argument table(call.table);
            return SQLPrimaryKeysW(stmt, nullptr, 0, schema.data(), schema.length(), table.data(),
                                   table.length());
        }
        case catalog_function::none:
            break;
    }
    return SQL_ERROR;
}

// The highest position add_catalog_rows reads for each function: 17 for columns, 4 for tables, 6
// for primary keys. Reading a later column there means raising the number here.
int catalog_result_columns(catalog_function function) {
    switch (function) {
        case catalog_function::columns:
            return columns_of::ordinal_position;
        case catalog_function::tables:
            return tables_of::table_type;
        case catalog_function::primary_keys:
            return keys_of::pk_name;
        case catalog_function::none:
            break;
    }
    return 0;
}

grid_description describe_catalog(const catalog_call& call, const QString& presentation) {
    grid_description d;
    d.select = catalog_call_text(call);
    d.catalog = call;
    for (const shown_column& shown : shown_columns(call.function)) {
        grid_column c;
        c.name = QString::fromLatin1(shown.heading).toLower();
        c.dbname = QString::fromLatin1(shown.heading);  // the heading is made from it
        // Every column is described as wide text, ID and NO included, which matches
        // add_catalog_rows: it writes texts and nulls only.
        c.type = grid_type_name(SQL_WVARCHAR, shown.chars, 0, &c.kind);
        c.size = shown.chars;
        c.computed = true;
        grid_heading h;
        h.name = c.name + "_h";
        h.text = QString::fromLatin1(shown.heading);
        d.columns << c;
        d.headings << h;
    }
    apply_presentation(d, presentation);
    // The view measures the widths in its fonts: at most 64 characters of a long column.
    for (grid_column& c : d.columns) {
        // Only the display width is limited: DATA_DEFAULT keeps its size of 254 and shows 64,
        // while NULLABLE stays at 1.
        c.display_chars = std::min(c.size, 64);
    }
    return d;
}

// Appends to target. Result rows count from 1 and storage indexes from first: when first is 50,
// row 1 goes to index 50 and row 2 to 51.
void add_catalog_rows(catalog_function function, const grid_storage& result, grid_storage& target) {
    const long n = result.row_count();
    if (n == 0)
        return;
    const std::uint32_t first = target.add_rows(std::uint32_t(n));
    for (long r = 1; r <= n; ++r) {
        const std::uint32_t index = first + std::uint32_t(r - 1);
        // A cell of the function's own column, null as the driver gave it.
        const auto copy = [&](int col0, int column) {
            put(target, col0, index, text_of(result, r, column), result.is_null(r, column));
        };
        switch (function) {
            case catalog_function::columns: {
                using namespace columns_of;
                copy(0, ordinal_position);
                copy(1, column_name);
                put(target, 2, index, column_type(result, r), false);
                const QString nullable = text_of(result, r, columns_of::nullable);
                // "0" becomes N and "1" becomes Y. Anything else, such as ODBC's 2 for unknown or
                // a null, becomes a null cell.
                put(target, 3, index,
                    nullable == QLatin1String("0")   ? QStringLiteral("N")
                    : nullable == QLatin1String("1") ? QStringLiteral("Y")
                                                     : QString(),
                    nullable != QLatin1String("0") && nullable != QLatin1String("1"));
                // SQLite's driver gives the text NULL for a column without a default: the
                // same as none, shown empty as other drivers show it.
                if (text_of(result, r, column_def).compare(u"NULL", Qt::CaseInsensitive) == 0)
                    target.put_null(4, index);
                else
                    copy(4, column_def);
                break;
            }
            case catalog_function::tables: {
                using namespace tables_of;
                copy(0, table_name);
                // contains also catches longer names such as SYSTEM VIEW. For a view the second
                // column shows the mark (VIEW) in place of the schema.
                if (text_of(result, r, table_type).contains(QLatin1String("VIEW"))) {
                    put(target, 1, index, QStringLiteral("(VIEW)"), false);
                } else {
                    copy(1, table_schem);
                }
                break;
            }
            case catalog_function::primary_keys:
                copy(0, keys_of::key_seq);
                copy(1, keys_of::column_name);
                copy(2, keys_of::pk_name);
                break;
            case catalog_function::none:
                for (int c = 0; c < target.column_count(); ++c)
                    target.put_null(c, index);
                break;
        }
    }
}

// Returns the first listed name that equals the table under letter_case, and whose schema matches
// when one is given. The result is empty when there is no connection, no table name, no match, or
// the query fails.
QString catalog_table_name(transaction& session, const QString& schema, const QString& table,
                           Qt::CaseSensitivity letter_case) {
    // Held until the function returns, so another operation that takes this mutex cannot use the
    // session while the rows are being read.
    std::lock_guard lock(session.operation_mutex());
    if (!session.is_connected() || table.isEmpty())
        return {};
    if (session::native_connection* native = session.native(); native != nullptr) {
        // No types are set, so views and system tables are searched too. The query does not filter
        // by table name; the loop below compares each row.
        catalog_call tables;
        tables.function = catalog_function::tables;
        tables.schema = schema;
        const auto query = native->query(
            native_catalog_query(tables, native->dbms_name() == QLatin1String("PostgreSQL")));
        while (query && query->step() == 1) {
            const auto text = [&](int i) {
                const session::native_cell cell = query->cell(i);
                return session::utf8_text(cell.data, cell.size);
            };
            // Native cells are counted from 0 and the constants from 1, hence the - 1 here and for
            // the schema.
            const QString name = text(tables_of::table_name - 1);
            if (name.compare(table, letter_case) == 0 &&
                (schema.isEmpty() ||
                 text(tables_of::table_schem - 1).compare(schema, letter_case) == 0)) {
                return name;  // the query ends unread
            }
        }
        return {};
    }
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, session.hdbc(), &stmt)))
        return {};
    // Named locals, because SQLTablesW gets pointers into them.
    argument schema_pattern(exact_pattern(session.hdbc(), schema));
    argument table_pattern(exact_pattern(session.hdbc(), table));
    QString found;
    if (SQL_SUCCEEDED(SQLTablesW(stmt, nullptr, 0, schema_pattern.data(), schema_pattern.length(),
                                 table_pattern.data(), table_pattern.length(), nullptr, 0))) {
        // The names are compared as well, for a driver that cannot escape a pattern.
        while (found.isEmpty() && SQL_SUCCEEDED(SQLFetch(stmt))) {
            const auto text = [stmt](SQLUSMALLINT column) {
                // A column without a value reads as an empty text, so a row without a schema
                // cannot match a schema that was asked for.
                return odbc::column_text(stmt, column).value_or(QString());
            };
            const QString name = text(tables_of::table_name);
            if (name.compare(table, letter_case) == 0 &&
                (schema.isEmpty() ||
                 text(tables_of::table_schem).compare(schema, letter_case) == 0)) {
                // Ends the loop through its condition rather than with a return, so that the
                // statement handle is still freed below.
                found = name;
            }
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return found;
}
