#pragma once
// The description of a result grid as a typed value: columns, heading labels, styles and the
// grid-wide attributes. Built from a SELECT and a presentation text by describe_select().
//
// Element names: every heading label comes first, in column order, then every column (the
// worksheet finds the heading of column i at position i of the element list).

#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>

enum class sql_product;

class transaction;

// How a column's values are kept and validated.
enum class value_kind : std::uint8_t { text, integer, real, decimal, date, datetime, time, binary };

// Kinds whose values the storage keeps as text: a text, and the bytes of a binary column as
// their one hex form ("0x0AFF", grid_values.h).
constexpr bool stored_as_text(value_kind kind) {
    return kind == value_kind::text || kind == value_kind::binary;
}

// Colours are R + 256 * G + 65536 * B.
using grid_color = long;

struct grid_font {
    QString face;
    int points = 10;  // from font.height (a negative height means points)
    int weight = 400;
    int charset = 0;
};

// "Column background = `color` in row `row`, `background` in every other row."
struct row_color_rule {
    long row = 0;  // 0: no rule
    grid_color color = 0;
};

struct grid_column {
    QString name;    // element name of the cells, unique in the grid
    QString dbname;  // "table.column", or the same as name for a computed column
    QString type;    // "char(20)", "long", "decimal(2)", "number", "date", "datetime", "time",
                     // "binary"
    value_kind kind = value_kind::text;
    int sql_type = 0;       // the ODBC type the driver reports (SQL_VARCHAR, SQL_GUID, ...)
    int size = 0;           // characters for text, precision for decimals, bytes for binary
    int scale = 0;          // digits after the point for decimals
    bool single = false;    // a REAL (single precision): shown with the digits of a float
    int display_chars = 0;  // characters the driver says a value needs at most (0: unknown)
    bool nullable = true;
    bool computed = false;  // no base column in a table
    // The database computes its values (a generated column, an identity GENERATED ALWAYS): an
    // INSERT or UPDATE that names it is refused, so it is never written nor edited.
    bool generated = false;
    // The driver names a view as the column's table (it does not see through it): which table
    // holds the column is not known.
    bool base_is_view = false;
    QString base_table;  // as the driver reports it; empty for a computed column
    QString base_column;
    int width = 0;  // layout units; 0 until the view measures it
    int x = 0;      // layout units from the grid's left edge
    bool key = false;
    bool update = false;
    int tab_order = 0;  // 0: not editable
    grid_color background = 16777215;
    row_color_rule row_rule;
    QString pointer;  // "" = the grid's pointer; "arrow!", "beam!", "hand!", ...
};

struct grid_heading {
    QString name;  // element name
    QString text;
    int width = 0;
    int x = 0;
    grid_color background = 16777215;
    QString pointer;
};

// Style of one group of the presentation text ("text" for headings, "column" for cells).
struct grid_style {
    grid_font font;
    grid_color background = 16777215;
    int border = 0;
    int alignment = 0;  // 0 left, 1 right, 2 centre
    bool autoselect = false;
};

// One of ODBC's catalog functions, whose rows a grid can show in place of a SELECT's
// (grid_catalog.h).
enum class catalog_function : std::uint8_t { none, columns, tables, primary_keys };

struct catalog_call {
    catalog_function function = catalog_function::none;
    QString schema;       // empty: any schema
    QString table;        // columns and primary keys: the table's exact name (no pattern)
    QString table_types;  // tables: "TABLE,VIEW", "SYSTEM TABLE,SYSTEM VIEW"
};

struct grid_description {
    QString select;  // the SELECT the grid retrieves
    // When set, the grid retrieves the rows of this call instead (`select` then reads as it).
    catalog_call catalog;
    QVector<grid_column> columns;
    QVector<grid_heading> headings;  // one per column, same order
    grid_style heading_style;
    grid_style column_style;
    int header_top_margin = 0;
    int header_bottom_margin = 0;
    int detail_top_margin = 0;
    int detail_bottom_margin = 0;

    // The table as SQL writes its name: qualified and quoted by describe_select, as the query
    // wrote it when the worksheet takes it from the FROM clause. "?": no updatable table.
    QString update_table = QStringLiteral("?");
    // The key columns are the update table's whole primary key, as the catalog told.
    bool key_is_primary = false;
    bool update_key_in_place = false;
    int update_where = 0;  // 0: key columns, 1: key and updatable, 2: key and modified
    QString pointer;       // the grid's own pointer

    bool empty() const { return columns.isEmpty(); }
    // Heading labels first, in column order, then the columns.
    QStringList element_names() const;
    // Column number (from 1) of a heading or column element name; 0 when absent.
    int heading_number(const QString& element) const;
    int column_number(const QString& element) const;
    // Recomputes the x positions from the widths (columns and their headings share them).
    void lay_out();
};

// Parses the presentation text: "style(...)", "text(...)" and "column(...)" groups of
// name=value pairs (values may be quoted with '). Unknown names are ignored.
void apply_presentation(grid_description& description, const QString& presentation);

// The type name the grid reports for an ODBC column type.
QString grid_type_name(int sql_type, int size, int scale, value_kind* kind);

// Describes the result of a SELECT on the session's connection, styled by the presentation
// text. On failure the result is empty and `error` holds the database's message. The widths
// are left 0: fonts are the view's, which measures them (set_default_widths, grid_widths.h)
// when a grid is built from the description.
grid_description describe_select(transaction& session, const QString& sql,
                                 const QString& presentation, QString& error);

// Whether the column's base table is the table that `table` names as SQL writes it (its last
// part), as `product` reads the name: a quoted name exactly; an unquoted one folded to lower
// case on PostgreSQL, to upper case on Oracle, regardless of case elsewhere.
bool column_of_table(const grid_column& column, const QString& table, sql_product product);

// Characters a value of the column needs at most, for its first width: the driver's display
// size where it gives one (a timestamp with its zone, a uuid), within bounds a screen can show.
int display_chars(const grid_column& column);
