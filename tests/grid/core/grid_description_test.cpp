// Grid descriptions: the presentation text, and descriptions of real SELECTs on SQLite and
// PostgreSQL (types, names, computed columns, keys, update table, element order).
#include <gtest/gtest.h>

#include "core_fixture.h"
#include "grid/core/grid_description.h"

namespace {

using grid_test::presentation;

// Two columns and two headings exist before the text is applied, so the test sees the colours
// reach the single elements as well as the two shared styles. Autoselect is checked on both styles
// because it may be set for the columns and must not spill over to the headings.
TEST(grid_presentation, fonts_colours_and_margins_come_from_the_presentation_text) {
    grid_description d;
    d.columns.resize(2);
    d.headings.resize(2);
    apply_presentation(d, presentation);
    EXPECT_EQ(d.heading_style.font.face, "IPAGothic");
    EXPECT_EQ(d.heading_style.font.points, 10);
    EXPECT_EQ(d.heading_style.font.charset, 128);
    EXPECT_EQ(d.heading_style.border, 1);
    EXPECT_EQ(d.heading_style.background, 14737632);
    EXPECT_EQ(d.column_style.background, 16777215);
    EXPECT_TRUE(d.column_style.autoselect);
    EXPECT_FALSE(d.heading_style.autoselect);
    EXPECT_EQ(d.header_top_margin, 8);
    EXPECT_EQ(d.detail_bottom_margin, 8);
    // Index 1 is the last heading: a fill that stopped after the first element would fail here.
    EXPECT_EQ(d.headings[1].background, 14737632);
    EXPECT_EQ(d.columns[0].background, 16777215);
}

// The description has no columns or headings, so applying a presentation must also work on an
// empty one. Blanks inside the quotes belong to the face and do not end the value, and a
// font.height of -12 comes out as 12 points, without its sign.
TEST(grid_presentation, a_face_with_blanks_and_japanese_letters_stays_whole) {
    grid_description d;
    apply_presentation(d,
                       "text(font.face='ＭＳ ゴシック' font.height=-12) column(font.face='A B')");
    EXPECT_EQ(d.heading_style.font.face, "ＭＳ ゴシック");
    EXPECT_EQ(d.heading_style.font.points, 12);
    EXPECT_EQ(d.column_style.font.face, "A B");
}

TEST(grid_type_names, the_types_classify_as_the_worksheet_expects) {
    // One row of the table: what a driver reports for a column, then the type name and the value
    // kind expected from it. Only a text type shows its size, as in char(20); a NUMERIC of 38
    // digits with scale 10 becomes decimal(10), so its precision is dropped. Both integer types
    // give "long", whatever their number of digits.
    struct item {
        int sql_type, size, scale;
        const char* name;
        value_kind kind;
    };
    const std::vector<item> items{
        {SQL_VARCHAR, 20, 0, "char(20)", value_kind::text},
        {SQL_WLONGVARCHAR, 8190, 0, "char(8190)", value_kind::text},
        {SQL_INTEGER, 10, 0, "long", value_kind::integer},
        {SQL_BIGINT, 19, 0, "long", value_kind::integer},
        {SQL_NUMERIC, 38, 10, "decimal(10)", value_kind::decimal},
        {SQL_DOUBLE, 15, 0, "number", value_kind::real},
        {SQL_TYPE_DATE, 10, 0, "date", value_kind::date},
        {SQL_TYPE_TIMESTAMP, 26, 6, "datetime", value_kind::datetime},
        {SQL_TYPE_TIME, 8, 0, "time", value_kind::time},
    };
    for (const item& it : items) {
        // The kind comes back through the pointer while the name is the return value, so a fresh
        // variable for each item keeps an earlier result from passing for this one.
        value_kind kind{};
        EXPECT_EQ(grid_type_name(it.sql_type, it.size, it.scale, &kind), it.name);
        EXPECT_EQ(kind, it.kind) << it.name;
    }
}

// What a test expects of one column. The heading text is kept apart from the name because an alias
// may show up in the heading alone.
struct described_column {
    QString name, dbname, type, heading;
    bool key, update;
};

// Compares column by column and takes each heading from the same index as its column. The size
// check is an ASSERT so that the loop does not index past the described columns; it leaves only
// this helper, and the calling test goes on. Failures print the index from 0.
void expect_columns(const grid_description& d, const std::vector<described_column>& expected) {
    ASSERT_EQ(d.columns.size(), qsizetype(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const grid_column& c = d.columns[int(i)];
        const described_column& e = expected[i];
        EXPECT_EQ(c.name, e.name) << i;
        EXPECT_EQ(c.dbname, e.dbname) << i;
        EXPECT_EQ(c.type, e.type) << i;
        EXPECT_EQ(d.headings[int(i)].text, e.heading) << i;
        EXPECT_EQ(c.key, e.key) << i;
        EXPECT_EQ(c.update, e.update) << i;
    }
}

// Each test gets its own database with three tables: emp has a primary key and typed columns, dept
// is the other side of a join, and nokey has no key to find. GetParam() chooses the database and
// whether the session uses the native library.
class grid_describe : public ::testing::TestWithParam<grid_test::database_path> {
  protected:
    void SetUp() override {
        db_ = grid_test::make_database(GetParam());
        // The tables are made over a separate connection that closes when SetUp returns, and the
        // session under test connects once they exist.
        test_support::raw_connection raw(db_.connect_string());
        raw.exec(
            "CREATE TABLE emp (id INTEGER PRIMARY KEY, name VARCHAR(20), salary "
            "NUMERIC(10,2), hired DATE)");
        raw.exec("CREATE TABLE dept (id INTEGER PRIMARY KEY, title VARCHAR(30))");
        raw.exec("CREATE TABLE nokey (a INTEGER, b VARCHAR(5))");
        session_ = grid_test::connect(db_, GetParam().native);
    }
    bool pg() const { return GetParam().pg; }
    // The base column behind an alias and a NUMERIC's scale: libpq, psqlODBC and SQLite's own
    // library tell them, sqliteodbc does not.
    bool knows_base_columns() const { return pg() || GetParam().native; }

    // Declared before the session, so it is destroyed after it: members go in reverse order, and
    // the database must outlast its connection.
    test_support::test_database db_;
    std::unique_ptr<transaction> session_;
};

TEST_P(grid_describe, a_single_table_query_names_its_columns_keys_and_update_table) {
    QString error;
    const grid_description d = describe_select(
        *session_, "SELECT id, name AS who, salary, hired, id * 2 AS twice FROM emp", presentation,
        error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // sqliteodbc reports an alias as the base column, and NUMERIC as a double without its scale:
    // its declared type name still makes it a decimal.
    const QString who = knows_base_columns() ? "name" : "who";
    // Where the driver tells the base column, the name alias survives only as the heading "who".
    // The expression id * 2 has no base column, so it gets the generated name compute_0001 for
    // both name and dbname, keeps "twice" as its heading, and is neither key nor updatable.
    expect_columns(
        d, {{"id", "emp.id", "long", "id", true, true},
            {who, "emp." + who, "char(20)", "who", false, true},
            {"salary", "emp.salary", knows_base_columns() ? "decimal(2)" : "decimal(0)", "salary",
             false, true},
            {"hired", "emp.hired", "date", "hired", false, true},
            {"compute_0001", "compute_0001", pg() ? "long" : "char(255)", "twice", false, false}});
    // Qualified as the driver names the table: PostgreSQL's schema, SQLite's database.
    EXPECT_EQ(d.update_table, pg() ? R"("public"."emp")" : R"("main"."emp")");
    EXPECT_TRUE(d.key_is_primary);
    EXPECT_EQ(d.select, "SELECT id, name AS who, salary, hired, id * 2 AS twice FROM emp");
    // Heading labels first, in column order, then the columns.
    const QStringList names = d.element_names();
    // Five headings and five columns make ten names; a heading's name is its column's name with _h
    // behind it.
    ASSERT_EQ(names.size(), 10);
    EXPECT_EQ(names.mid(0, 5),
              (QStringList{"id_h", who + "_h", "salary_h", "hired_h", "compute_0001_h"}));
    EXPECT_EQ(names.mid(5), (QStringList{"id", who, "salary", "hired", "compute_0001"}));
    // Both lookups count from 1: names[1] is the second heading and gives 2, and hired is the
    // fourth column.
    EXPECT_EQ(d.heading_number(names[1]), 2);
    EXPECT_EQ(d.column_number("hired"), 4);
    // Widths are the view's (fonts); the core gives the characters a value needs.
    for (int i = 0; i < d.columns.size(); ++i) {
        EXPECT_EQ(d.columns[i].width, 0);
        EXPECT_GT(display_chars(d.columns[i]), 0);
        EXPECT_EQ(d.headings[i].background, 14737632);
    }
}

TEST_P(grid_describe, an_aliased_key_stays_the_key_only_where_the_driver_names_its_column) {
    QString error;
    const grid_description d =
        describe_select(*session_, "SELECT id AS ident, name FROM emp", presentation, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // With the base column known, ident is traced back to emp.id, so the key is found and the
    // table can be updated.
    if (knows_base_columns()) {
        EXPECT_EQ(d.update_table, pg() ? R"("public"."emp")" : R"("main"."emp")");
        EXPECT_TRUE(d.columns[0].key);
        EXPECT_EQ(d.columns[0].dbname, "emp.id");
    } else {
        // sqliteodbc names the alias as the base column: the key cannot be found, so the grid
        // does not claim an update table it has no key for.
        EXPECT_EQ(d.update_table, "?");
        EXPECT_FALSE(d.columns[0].key);
        EXPECT_FALSE(d.columns[1].key);
    }
}

// Runs on PostgreSQL alone because the casts name its own types. The limits are the lengths of the
// text forms: a timestamp with six decimals takes 26 characters, a uuid 32 digits and 4 hyphens,
// and the three bytes of 'abc' in hex 2 + 6 = 8.
TEST(grid_describe_widths, every_type_is_wide_enough_for_its_display_size) {
    const auto db = test_support::make_pg_database();
    auto session = grid_test::connect(db);
    QString error;
    const grid_description d = describe_select(
        *session,
        "SELECT now()::timestamptz AS t, 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'::uuid AS u, "
        "'abc'::bytea AS b",
        presentation, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_GE(display_chars(d.columns[0]), 26);
    EXPECT_GE(display_chars(d.columns[1]), 36);
    EXPECT_GE(display_chars(d.columns[2]), 8);
}

TEST_P(grid_describe, joins_and_tables_without_a_key_have_no_update_table) {
    // The two queries lack an update table for different reasons: the first reads two tables that
    // both have keys, the second reads one table without a key. In both, "?" stands for no table
    // and no column may be marked as key.
    for (const char* sql : {"SELECT e.id, d.id, d.title FROM emp e, dept d WHERE e.id = d.id",
                            "SELECT a, b FROM nokey"}) {
        QString error;
        const grid_description d = describe_select(*session_, sql, presentation, error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(d.update_table, "?") << sql;
        for (const grid_column& c : d.columns) {
            EXPECT_FALSE(c.key) << sql;
        }
    }
    QString error;
    // Both columns are called id in the result. Their names must differ, since elements are looked
    // up by name, while dbname still tells which table each one comes from.
    const grid_description join =
        describe_select(*session_, "SELECT e.id, d.id FROM emp e, dept d", presentation, error);
    ASSERT_EQ(join.columns.size(), 2);
    EXPECT_NE(join.columns[0].name, join.columns[1].name) << "element names stay unique";
    EXPECT_EQ(join.columns[0].dbname, "emp.id");
    EXPECT_EQ(join.columns[1].dbname, "dept.id");
}

// Columns whose values the table computes: written, they make the database refuse the row.
TEST_P(grid_describe, generated_columns_are_marked_and_not_updatable) {
    // The table is added while the fixture's session is already open, so the description must see
    // a table made after the connect.
    test_support::raw_connection raw(db_.connect_string());
    // Both variants put the generated columns at the third and fourth place, so one list of
    // expectations serves both. SQLite's next_a has no STORED and is therefore a virtual column,
    // which covers both of its forms.
    raw.exec(pg() ? "CREATE TABLE g (id INTEGER PRIMARY KEY, a INTEGER, "
                    "twice INTEGER GENERATED ALWAYS AS (a * 2) STORED, "
                    "serial_no INTEGER GENERATED ALWAYS AS IDENTITY, "
                    "given_no INTEGER GENERATED BY DEFAULT AS IDENTITY)"
                  : "CREATE TABLE g (id INTEGER PRIMARY KEY, a INTEGER, "
                    "twice INTEGER GENERATED ALWAYS AS (a * 2) STORED, "
                    "next_a INTEGER AS (a + 1), plain INTEGER)");
    QString error;
    const grid_description d = describe_select(*session_, "SELECT * FROM g", presentation, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(d.update_table, pg() ? R"("public"."g")" : R"("main"."g")");
    // An identity BY DEFAULT takes a value given to it, as SQLite's INTEGER PRIMARY KEY does.
    const std::vector<bool> generated{false, false, true, true, false};
    ASSERT_EQ(d.columns.size(), qsizetype(generated.size()));
    for (int i = 0; i < d.columns.size(); ++i) {
        EXPECT_EQ(d.columns[i].generated, generated[i]) << d.columns[i].name.toStdString();
        // The update mark is the exact opposite of the generated mark here, so a generated column
        // is still described and shown but left out of what is written.
        EXPECT_EQ(d.columns[i].update, !generated[i]) << d.columns[i].name.toStdString();
    }
    EXPECT_TRUE(d.columns[0].key);
}

TEST_P(grid_describe, a_query_the_database_refuses_gives_its_message) {
    QString error;
    const grid_description d =
        describe_select(*session_, "SELECT nosuchcolumn FROM emp", presentation, error);
    // A refusal leaves an empty description and fills the error, so a caller can go by either one.
    EXPECT_TRUE(d.empty());
    EXPECT_TRUE(error.contains("nosuchcolumn")) << error.toStdString();
}

// sqliteodbc reports the length of a name in UTF-8 bytes, more than its UTF-16 characters.
TEST_P(grid_describe, japanese_names_are_whole_without_trailing_characters) {
    test_support::raw_connection raw(db_.connect_string());
    // 社員番号 has 4 characters but 12 bytes in UTF-8: taking the byte count for the length would add
    // 8 characters behind the name. The table, the key, the plain column and the alias all have
    // such names, so each place where a name is read is tested.
    raw.exec("CREATE TABLE 社員 (社員番号 INTEGER PRIMARY KEY, 氏名 VARCHAR(20))");
    QString error;
    const grid_description d =
        describe_select(*session_, "SELECT 社員番号, 氏名 AS 名前 FROM 社員", presentation, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QString who = knows_base_columns() ? "氏名" : "名前";
    expect_columns(d, {{"社員番号", "社員.社員番号", "long", "社員番号", true, true},
                       {who, "社員." + who, "char(20)", "名前", false, true}});
    EXPECT_EQ(d.update_table, pg() ? R"("public"."社員")" : R"("main"."社員")");
}

// Runs every TEST_P of grid_describe once for each entry of all_paths; the plain TESTs above run
// once.
INSTANTIATE_TEST_SUITE_P(paths, grid_describe, grid_test::all_paths, grid_test::path_name);

}  // namespace
