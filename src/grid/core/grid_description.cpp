#include "grid/core/grid_description.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <mutex>

#include "grid/core/described_column.h"
#include "grid/core/grid_literals.h"
#include "grid/core/grid_update.h"
#include "platform/session/native_connection.h"
#include "platform/session/odbc_diag.h"
#include "platform/session/sqlca.h"
#include "platform/units/layout_units.h"

QStringList grid_description::element_names() const {
    QStringList names;
    for (const grid_heading& heading : headings) {
        names << heading.name;
    }
    for (const grid_column& column : columns) {
        names << column.name;
    }
    return names;
}

int grid_description::heading_number(const QString& element) const {
    for (int i = 0; i < headings.size(); ++i) {
        if (headings[i].name.compare(element, Qt::CaseInsensitive) == 0) {
            return i + 1;
        }
    }
    return 0;
}

int grid_description::column_number(const QString& element) const {
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(element, Qt::CaseInsensitive) == 0) {
            return i + 1;
        }
    }
    return 0;
}

// Columns stand side by side from the left edge; x is where the heading and cells begin.
void grid_description::lay_out() {
    int x = 0;
    for (int i = 0; i < columns.size(); ++i) {
        columns[i].x = x;
        if (i < headings.size()) {
            headings[i].x = x;
        }
        x += columns[i].width;
    }
}

namespace {

// name=value pairs of one group; values may be quoted with '.
QHash<QString, QString> parse_pairs(const QString& body) {
    QHash<QString, QString> pairs;
    int i = 0;
    const int n = body.size();
    while (i < n) {
        while (i < n && body[i].isSpace()) {
            ++i;
        }
        const int name_start = i;
        while (i < n && body[i] != '=' && !body[i].isSpace()) {
            ++i;
        }
        const QString name = body.mid(name_start, i - name_start).toLower();
        if (i >= n || body[i] != '=') {
            continue;
        }
        ++i;  // '='
        QString value;
        if (i < n && (body[i] == '\'' || body[i] == '"')) {
            const QChar quote = body[i++];
            const int end = body.indexOf(quote, i);
            value = body.mid(i, end < 0 ? -1 : end - i);
            i = end < 0 ? n : end + 1;
        } else {
            const int value_start = i;
            while (i < n && !body[i].isSpace()) {
                ++i;
            }
            value = body.mid(value_start, i - value_start);
        }
        if (!name.isEmpty()) {
            pairs.insert(name, value);
        }
    }
    return pairs;
}

void apply_style(grid_style& style, const QHash<QString, QString>& pairs) {
    bool ok = false;
    if (pairs.contains("font.face")) {
        style.font.face = pairs.value("font.face");
    }
    if (const int height = pairs.value("font.height").toInt(&ok); ok && height != 0) {
        // Negative heights are points; positive ones are layout units (4 per pixel).
        style.font.points = height < 0 ? -height : std::max(1, ui::units_to_px(height) * 72 / 96);
    }
    if (const int weight = pairs.value("font.weight").toInt(&ok); ok) {
        style.font.weight = weight;
    }
    if (const int charset = pairs.value("font.charset").toInt(&ok); ok) {
        style.font.charset = charset;
    }
    if (const long color = pairs.value("background.color").toLong(&ok); ok) {
        style.background = color;
    }
    if (const int border = pairs.value("border").toInt(&ok); ok) {
        style.border = border;
    }
    if (const int alignment = pairs.value("alignment").toInt(&ok); ok) {
        style.alignment = alignment;
    }
    if (pairs.contains("edit.autoselect")) {
        style.autoselect = pairs.value("edit.autoselect").compare("yes", Qt::CaseInsensitive) == 0;
    }
}

}  // namespace

void apply_presentation(grid_description& d, const QString& presentation) {
    int i = 0;
    while (true) {
        const int open = presentation.indexOf('(', i);
        if (open < 0) {
            break;
        }
        const int close = presentation.indexOf(')', open);
        const QString group = presentation.mid(i, open - i).trimmed().toLower();
        const QString body = presentation.mid(open + 1, close < 0 ? -1 : close - open - 1);
        const QHash<QString, QString> pairs = parse_pairs(body);
        if (group == "style") {
            d.header_top_margin = pairs.value("header_top_margin").toInt();
            d.header_bottom_margin = pairs.value("header_bottom_margin").toInt();
            d.detail_top_margin = pairs.value("detail_top_margin").toInt();
            d.detail_bottom_margin = pairs.value("detail_bottom_margin").toInt();
        } else if (group == "text") {
            apply_style(d.heading_style, pairs);
        } else if (group == "column") {
            apply_style(d.column_style, pairs);
        }
        if (close < 0) {
            break;
        }
        i = close + 1;
    }
    for (grid_heading& heading : d.headings) {
        heading.background = d.heading_style.background;
    }
    for (grid_column& column : d.columns) {
        column.background = d.column_style.background;
    }
}

QString grid_type_name(int sql_type, int size, int scale, value_kind* kind) {
    value_kind k = value_kind::text;
    QString name;
    switch (sql_type) {
        case SQL_BIT:
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT:
            k = value_kind::integer;
            name = "long";
            break;
        case SQL_DECIMAL:
        case SQL_NUMERIC:
            k = value_kind::decimal;
            name = QString("decimal(%1)").arg(std::max(0, scale));
            break;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
            k = value_kind::real;
            name = "number";
            break;
        case SQL_TYPE_DATE:
        case SQL_DATE:
            k = value_kind::date;
            name = "date";
            break;
        case SQL_TYPE_TIMESTAMP:
        case SQL_TIMESTAMP:
            k = value_kind::datetime;
            name = "datetime";
            break;
        case SQL_TYPE_TIME:
        case SQL_TIME:
            k = value_kind::time;
            name = "time";
            break;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            k = value_kind::binary;
            name = "binary";
            break;
        default:
            name = QString("char(%1)").arg(size > 0 ? size : 32766);
            break;
    }
    if (kind != nullptr) {
        *kind = k;
    }
    return name;
}

bool column_of_table(const grid_column& column, const QString& table, sql_product product) {
    const QStringList parts = name_parts(table);
    if (column.computed || parts.isEmpty()) {
        return false;
    }
    const QString& name = parts.constLast();
    const QString written = table.trimmed();
    const bool quoted = written.endsWith(u'"') || written.endsWith(u']') || written.endsWith(u'`');
    if (quoted) {
        return column.base_table == name;
    }
    // With tables "T" and t in one join, an unquoted T is t alone where case is kept.
    switch (product) {
        case sql_product::postgresql:
            return column.base_table == name.toLower();
        case sql_product::oracle:
            return column.base_table == name.toUpper();
        default:
            return column.base_table.compare(name, Qt::CaseInsensitive) == 0;
    }
}

int display_chars(const grid_column& c) {
    const int reported = c.display_chars;
    switch (c.kind) {
        case value_kind::integer:
            return std::clamp(reported > 0 ? reported : c.size + 1, 4, 20);
        case value_kind::decimal:
            return std::clamp(reported > 0 ? reported : c.size + 2, 4, 40);
        case value_kind::real:
            return std::clamp(reported, 16, 24);
        case value_kind::date:
            return std::max(reported, 10);
        case value_kind::datetime:
            return std::clamp(reported, 19, 40);
        case value_kind::time:
            return std::clamp(reported, 8, 20);
        case value_kind::binary: {
            // "0x" and two digits a byte; eight bytes where the driver gives no size (bytea).
            const int bytes = c.size > 0 ? std::min(c.size, 31) : 8;
            return std::clamp(reported > 0 ? reported + 2 : 2 * bytes + 2, 4, 64);
        }
        case value_kind::text:
            break;
    }
    return std::clamp(reported > 0 ? reported : (c.size > 0 ? c.size : 32), 1, 64);
}

namespace {

// SQLite has no decimal type: its driver reports a DECIMAL(7,2) column as text or double, but
// the declared type name says what the column holds.
bool declared_decimal(const QString& type_name) {
    return type_name.startsWith(QLatin1String("DECIMAL"), Qt::CaseInsensitive) ||
           type_name.startsWith(QLatin1String("NUMERIC"), Qt::CaseInsensitive);
}

SQLLEN numeric_attribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field) {
    SQLLEN value = 0;
    if (!SQL_SUCCEEDED(SQLColAttributeW(stmt, column, field, nullptr, 0, nullptr, &value))) {
        return 0;
    }
    return value;
}

struct statement_guard {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ~statement_guard() {
        if (stmt != SQL_NULL_HSTMT) {
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        }
    }
};

// A name the driver wrote into a zeroed buffer, up to its end mark: sqliteodbc reports the
// length of a name in UTF-8 bytes, which for Japanese names counts past the last character.
QString name_text(const SQLWCHAR* buffer, SQLLEN reported_chars, SQLLEN capacity_chars) {
    const SQLLEN limit = std::clamp<SQLLEN>(reported_chars, 0, capacity_chars - 1);
    SQLLEN chars = 0;
    while (chars < limit && buffer[chars] != 0) {
        ++chars;
    }
    return odbc::from_wide(buffer, chars);
}

QString text_attribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field) {
    SQLWCHAR buffer[512] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(
            SQLColAttributeW(stmt, column, field, buffer, sizeof buffer, &length, nullptr))) {
        return {};
    }
    return name_text(buffer, length / SQLLEN(sizeof(SQLWCHAR)), 512);
}

// A column name as names are compared: as it is where the database keeps the case of names
// (with columns "ID" and id, id alone may be the key), else in lower case.
QString case_of(const QString& name, bool keeps_case) {
    return keeps_case ? name : name.toLower();
}

// Whether the database tells names apart by case: PostgreSQL and Oracle do (in quotes), SQLite
// and SQL Server (as installed) do not; any other as its driver says.
bool database_keeps_case(SQLHDBC dbc, sql_product product) {
    switch (product) {
        case sql_product::postgresql:
        case sql_product::oracle:
            return true;
        case sql_product::sqlite:
        case sql_product::sqlserver:
            return false;
        case sql_product::other:
            break;
    }
    SQLUSMALLINT quoted_case = 0;
    return SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_QUOTED_IDENTIFIER_CASE, &quoted_case,
                                     sizeof quoted_case, nullptr)) &&
           quoted_case == SQL_IC_SENSITIVE;
}

grid_value text_value(const QString& text) {
    grid_value value;
    value.null = false;
    value.text = text;
    return value;
}

// The catalog during a description, on the path the connection takes (the caller holds it).
class catalog_source {
  public:
    explicit catalog_source(transaction& session)
        : dbc_(session.hdbc()), native_(session.native()) {}
    SQLHDBC dbc() const { return dbc_; }
    session::native_connection* native() const { return native_; }

    // The rows of a query, each value as its text (NULL: a null QString); none on failure.
    QVector<QStringList> rows(const QString& sql) const {
        QVector<QStringList> out;
        if (native_ != nullptr) {
            const auto query = native_->query(sql);
            while (query && query->step() == 1) {
                QStringList row;
                for (int i = 0; i < query->column_count(); ++i) {
                    row << cell_text(query->cell(i));
                }
                out << row;
            }
            return out;
        }
        statement_guard guard;
        auto text = odbc::wide(sql);
        SQLSMALLINT count = 0;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &guard.stmt)) ||
            !SQL_SUCCEEDED(SQLExecDirectW(guard.stmt, text.data(), SQL_NTS)) ||
            !SQL_SUCCEEDED(SQLNumResultCols(guard.stmt, &count))) {
            return out;
        }
        while (SQL_SUCCEEDED(SQLFetch(guard.stmt))) {
            QStringList row;
            for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(count); ++i) {
                row << odbc::column_text(guard.stmt, i).value_or(QString());
            }
            out << row;
        }
        return out;
    }

  private:
    static QString cell_text(const session::native_cell& cell) {
        switch (cell.kind) {
            case session::native_cell::type::null:
                return {};
            case session::native_cell::type::integer:
                return QString::number(cell.integer);
            case session::native_cell::type::real:
                return QString::number(cell.real, 'g', QLocale::FloatingPointShortest);
            default:
                return session::utf8_text(cell.data, cell.size);
        }
    }

    SQLHDBC dbc_;
    session::native_connection* native_;
};

// Primary-key column names of a table (case_of); empty when it has none or the driver cannot
// tell. The native libraries have no catalog function: their databases' own catalogs answer.
QSet<QString> primary_key(const catalog_source& catalog, sql_product product, const QString& schema,
                          const QString& table, bool keeps_case) {
    QSet<QString> keys;
    if (catalog.native() != nullptr) {
        const QString query =
            product == sql_product::sqlite
                ? "SELECT name FROM pragma_table_info(" + sqlite_literal(text_value(table)) +
                      (schema.isEmpty() ? QString() : ", " + sqlite_literal(text_value(schema))) +
                      ") WHERE pk > 0"
                : "SELECT a.attname FROM pg_catalog.pg_index i"
                  " JOIN pg_catalog.pg_class c ON c.oid = i.indrelid"
                  " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                  " JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid"
                  " AND a.attnum = ANY (i.indkey) WHERE i.indisprimary AND c.relname = " +
                      postgresql_literal(text_value(table)) +
                      " AND n.nspname = " + postgresql_literal(text_value(schema));
        for (const QStringList& row : catalog.rows(query)) {
            keys.insert(case_of(row.value(0), keeps_case));
        }
        return keys;
    }
    const SQLHDBC dbc = catalog.dbc();
    statement_guard guard;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &guard.stmt))) {
        return keys;
    }
    auto wschema = odbc::wide(schema);
    auto wtable = odbc::wide(table);
    if (!SQL_SUCCEEDED(SQLPrimaryKeysW(guard.stmt, nullptr, 0,
                                       schema.isEmpty() ? nullptr : wschema.data(),
                                       schema.isEmpty() ? 0 : SQL_NTS, wtable.data(), SQL_NTS))) {
        return keys;
    }
    while (SQL_SUCCEEDED(SQLFetch(guard.stmt))) {
        const QString name = odbc::column_text(guard.stmt, 4).value_or(QString());
        if (!name.isEmpty()) {
            keys.insert(case_of(name, keeps_case));
        }
    }
    return keys;
}

// The major version of a PostgreSQL server (0 when the driver does not say).
int server_major_version(const catalog_source& catalog) {
    if (catalog.native() != nullptr) {
        const auto rows = catalog.rows(QStringLiteral("SHOW server_version_num"));
        return rows.isEmpty() ? 0 : rows.first().value(0).toInt() / 10000;
    }
    const SQLHDBC dbc = catalog.dbc();
    SQLWCHAR version[64] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_DBMS_VER, version, sizeof version, &length))) {
        return 0;
    }
    return name_text(version, length / SQLSMALLINT(sizeof(SQLWCHAR)), 64)
        .section('.', 0, 0)
        .toInt();
}

// What the catalog says of a table the driver names as a column's.
struct table_facts {
    QSet<QString> generated;  // columns (case_of) whose values the table computes itself
    bool view = false;        // a view: the driver does not see through it to its tables
};

// The catalog query of table_facts: rows of the table's kind (PostgreSQL's relkind) and one
// generated column's name (NULL when there is none), or empty where the product has no query
// the grid knows. It cannot fail on a table that does not exist: a failed statement would end
// PostgreSQL's open transaction.
QString table_facts_query(const catalog_source& catalog, sql_product product, const QString& schema,
                          const QString& table) {
    if (product == sql_product::sqlite) {
        // Hidden 2 and 3: a generated column, virtual or stored (1 is a virtual table's). The
        // driver names a view's own tables, never the view.
        return "SELECT 'r', name FROM pragma_table_xinfo(" + sqlite_literal(text_value(table)) +
               (schema.isEmpty() ? QString() : ", " + sqlite_literal(text_value(schema))) +
               ") WHERE hidden IN (2, 3)";
    }
    if (product != sql_product::postgresql) {
        return {};
    }
    // attidentity came with version 10, attgenerated with 12.
    const int version = server_major_version(catalog);
    const QString generated = version >= 12
                                  ? QStringLiteral("a.attidentity = 'a' OR a.attgenerated <> ''")
                              : version >= 10 ? QStringLiteral("a.attidentity = 'a'")
                                              : QStringLiteral("false");
    return "SELECT c.relkind, a.attname FROM pg_catalog.pg_class c"
           " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
           " LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0"
           " AND NOT a.attisdropped AND (" +
           generated + ") WHERE c.relname = " + postgresql_literal(text_value(table)) +
           (schema.isEmpty() ? QStringLiteral(" AND pg_catalog.pg_table_is_visible(c.oid)")
                             : " AND n.nspname = " + postgresql_literal(text_value(schema)));
}

table_facts facts_of(const catalog_source& catalog, sql_product product, const QString& schema,
                     const QString& table, bool keeps_case) {
    table_facts facts;
    const QString query = table_facts_query(catalog, product, schema, table);
    if (query.isEmpty()) {
        return facts;
    }
    for (const QStringList& row : catalog.rows(query)) {
        const QString kind = row.value(0);
        facts.view = facts.view || kind == QLatin1String("v") || kind == QLatin1String("m");
        if (const QString name = row.value(1); !name.isEmpty()) {
            facts.generated.insert(case_of(name, keeps_case));
        }
    }
    return facts;
}

// A name that can serve as an element name: letters, digits and '_'.
QString element_name(const QString& text) {
    QString out;
    for (const QChar ch : text) {
        out += (ch.isLetterOrNumber() || ch == '_') ? ch : QChar('_');
    }
    return out.isEmpty() ? QStringLiteral("column") : out;
}

}  // namespace

namespace {

// The columns through ODBC; false with `error` set on failure.
bool describe_odbc(transaction& session, const QString& sql, QVector<described_column>& out,
                   QString& error) {
    const SQLHDBC dbc = session.hdbc();
    statement_guard guard;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &guard.stmt))) {
        error = session.failure_text(SQL_HANDLE_DBC, dbc);
        return false;
    }
    auto text = odbc::wide(sql);
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLPrepareW(guard.stmt, text.data(), SQL_NTS)) ||
        !SQL_SUCCEEDED(SQLNumResultCols(guard.stmt, &count))) {
        error = session.failure_text(SQL_HANDLE_STMT, guard.stmt);
        return false;
    }
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(std::max<SQLSMALLINT>(count, 0)); ++i) {
        SQLWCHAR name[512] = {};
        SQLSMALLINT name_length = 0, sql_type = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(guard.stmt, i, name, 512, &name_length, &sql_type, &size,
                                           &digits, &nullable))) {
            error = session.failure_text(SQL_HANDLE_STMT, guard.stmt);
            return false;
        }
        described_column c;
        c.sql_type = sql_type;
        c.size = int(std::min<SQLULEN>(size, 1 << 30));
        c.digits = digits;
        c.declared_type = text_attribute(guard.stmt, i, SQL_DESC_TYPE_NAME);
        c.display = int(std::clamp<SQLLEN>(numeric_attribute(guard.stmt, i, SQL_DESC_DISPLAY_SIZE),
                                           0, 1 << 20));
        c.nullable = nullable != SQL_NO_NULLS;
        c.base_table = text_attribute(guard.stmt, i, SQL_DESC_BASE_TABLE_NAME);
        c.base_column = text_attribute(guard.stmt, i, SQL_DESC_BASE_COLUMN_NAME);
        c.label = text_attribute(guard.stmt, i, SQL_DESC_LABEL);
        if (c.label.isEmpty()) {
            c.label = name_text(name, name_length, 512);
        }
        c.catalog = text_attribute(guard.stmt, i, SQL_DESC_CATALOG_NAME);
        c.schema = text_attribute(guard.stmt, i, SQL_DESC_SCHEMA_NAME);
        out << c;
    }
    return true;
}

}  // namespace

grid_description describe_select(transaction& session, const QString& sql,
                                 const QString& presentation, QString& error) {
    error.clear();
    const sql_product product = session_product(session);  // asks the connection itself
    // A fetch running on its own thread holds the connection until it ends: waiting for it
    // here would freeze the user interface, so the description is refused instead.
    std::unique_lock lock(session.operation_mutex(), std::try_to_lock);
    if (!lock.owns_lock()) {
        error = QStringLiteral("データベースから読込中です");
        return {};
    }
    if (!session.is_connected()) {
        error = QStringLiteral("データベースに接続されていません");
        return {};
    }
    QVector<described_column> described;
    if (!(session.native() != nullptr ? describe_native(session, sql, described, error)
                                      : describe_odbc(session, sql, described, error))) {
        return {};
    }
    if (described.isEmpty()) {
        error = QStringLiteral("結果の列がありません");
        return {};
    }
    const catalog_source catalog(session);

    const bool keeps_case = database_keeps_case(session.hdbc(), product);
    grid_description d;
    d.select = sql;
    QSet<QStringList> tables;            // catalog, schema, table
    QVector<QStringList> column_tables;  // by column; empty for a computed one
    QSet<QString> used_names;
    int computed = 0;
    for (const described_column& found : std::as_const(described)) {
        int sql_type = found.sql_type;
        grid_column c;
        c.size = found.size;
        c.scale = found.digits;
        c.sql_type = sql_type;
        if (sql_type != SQL_DECIMAL && sql_type != SQL_NUMERIC &&
            declared_decimal(found.declared_type)) {
            sql_type = SQL_DECIMAL;
        }
        c.type = grid_type_name(sql_type, c.size, c.scale, &c.kind);
        c.single = sql_type == SQL_REAL;
        c.display_chars = found.display;
        c.nullable = found.nullable;
        c.base_table = found.base_table;
        c.base_column = found.base_column;
        const QString& label = found.label;
        c.computed = c.base_table.isEmpty() || c.base_column.isEmpty();
        if (c.computed) {
            c.name = QString("compute_%1").arg(++computed, 4, 10, QChar('0'));
            c.dbname = c.name;
            column_tables << QStringList();
        } else {
            c.name = element_name(c.base_column.toLower());
            c.dbname = c.base_table + "." + c.base_column;
            // The same table name in two schemas (or databases) is two tables.
            const QStringList table{found.catalog, found.schema, c.base_table};
            tables.insert(table);
            column_tables << table;
        }
        // Element names are unique in the grid: a second "id" of a join becomes "id_2".
        for (int n = 2; used_names.contains(c.name) || used_names.contains(c.name + "_h"); ++n) {
            c.name = element_name(c.computed ? c.dbname : c.base_column.toLower()) + "_" +
                     QString::number(n);
        }
        used_names.insert(c.name);
        grid_heading h;
        h.name = c.name + "_h";
        used_names.insert(h.name);
        h.text = label;
        d.columns << c;
        d.headings << h;
    }

    // Which columns the tables compute themselves, and which tables are views; SQLite names
    // its database as the schema.
    QHash<QStringList, table_facts> facts;
    for (const QStringList& table : std::as_const(tables)) {
        facts.insert(table, facts_of(catalog, product, table[1].isEmpty() ? table[0] : table[1],
                                     table[2], keeps_case));
    }
    for (int i = 0; i < d.columns.size(); ++i) {
        grid_column& c = d.columns[i];
        const table_facts table = facts.value(column_tables[i]);
        c.generated = !c.computed && table.generated.contains(case_of(c.base_column, keeps_case));
        c.base_is_view = !c.computed && table.view;
    }

    // One base table whose whole primary key is among the columns: the grid can update it, by
    // its key. A key column missing (or hidden behind an alias the driver reports as the base
    // column's name) would leave rows no statement can find.
    if (tables.size() == 1) {
        QStringList table = *tables.begin();
        const QSet<QString> keys = primary_key(catalog, product, table[1], table[2], keeps_case);
        QSet<QString> present;
        for (const grid_column& c : d.columns) {
            if (!c.computed && keys.contains(case_of(c.base_column, keeps_case))) {
                present.insert(case_of(c.base_column, keeps_case));
            }
        }
        if (!keys.isEmpty() && present == keys) {
            // PostgreSQL's catalog is the connected database, and cannot name another.
            if (product == sql_product::postgresql) {
                table[0].clear();
            }
            d.update_table = qualified_name(table);
            d.key_is_primary = true;
            for (grid_column& c : d.columns) {
                c.update = !c.computed && !c.generated;
                c.key = !c.computed && keys.contains(case_of(c.base_column, keeps_case));
            }
        }
    }

    apply_presentation(d, presentation);
    return d;  // widths 0: the view measures them in its fonts
}
