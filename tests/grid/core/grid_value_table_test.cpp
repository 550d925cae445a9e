// Values come back from the databases exactly: what the database holds is what the grid's exact
// text says and what its cell shows, for the values that used to be lost or changed.
#include <gtest/gtest.h>

#include <QDate>

#include "core_fixture.h"
#include "grid/core/grid_values.h"

namespace {

struct value_case {
    const char* sql;      // one expression (PostgreSQL) or one column of table v (SQLite)
    QString exact;        // the exact text
    const char* kind;     // expected value_kind name, or "" when any
    QString native = {};  // the exact text on the native path where the ODBC driver changes it
};

const char* kind_name(value_kind k) {
    switch (k) {
        case value_kind::text:
            return "text";
        case value_kind::integer:
            return "integer";
        case value_kind::real:
            return "real";
        case value_kind::decimal:
            return "decimal";
        case value_kind::date:
            return "date";
        case value_kind::datetime:
            return "datetime";
        case value_kind::time:
            return "time";
        case value_kind::binary:
            return "binary";
    }
    return "?";
}

// Describes and fetches the query through the grid's core, as the retrieve does, on the path
// the session's connection took.
grid_storage fetch_all(transaction& session, const QString& sql, grid_description& d) {
    QString error;
    d = describe_select(session, sql, QString(), error);
    EXPECT_TRUE(error.isEmpty()) << sql.toStdString() << ": " << error.toStdString();
    grid_storage storage(d);
    EXPECT_TRUE(grid_test::read_rows(session, d, sql, storage, error)) << error.toStdString();
    return storage;
}

void expect_values(transaction& session, const QString& sql, const std::vector<value_case>& cases) {
    grid_description d;
    const grid_storage s = fetch_all(session, sql, d);
    ASSERT_EQ(s.row_count(), 1);
    ASSERT_EQ(s.column_count(), int(cases.size()));
    for (int c = 1; c <= s.column_count(); ++c) {
        value_case e = cases[std::size_t(c - 1)];
        if (session.native() != nullptr && !e.native.isNull()) {
            e.exact = e.native;
        }
        const grid_value v = s.value(1, c);
        SCOPED_TRACE(QString::fromUtf8(e.sql).left(60).toStdString());
        EXPECT_FALSE(v.null) << e.sql;
        EXPECT_EQ(exact_text(v).left(80).toStdString(), e.exact.left(80).toStdString()) << e.sql;
        EXPECT_TRUE(exact_text(v) == e.exact) << "exact: " << exact_text(v).size() << " chars";
        const QString shown =
            e.exact.size() > display_limit ? e.exact.left(display_limit) + QChar(0x2026) : e.exact;
        EXPECT_TRUE(display_text(v) == shown) << "display";
        if (*e.kind != 0) {
            EXPECT_STREQ(kind_name(v.kind), e.kind) << e.sql;
        }
    }
}

// 5,000 characters, a fifth of them outside the BMP (surrogate pairs): 6,000 UTF-16 units.
const QString japanese_5000 = QString::fromUtf8("日本𠮷野家").repeated(1000);

// Both paths: through the ODBC driver and through the database's own library.
class grid_value_table : public ::testing::TestWithParam<bool> {};

TEST_P(grid_value_table, postgresql_values_come_back_exactly) {
    const auto db = test_support::make_pg_database();
    auto session = grid_test::connect(db, GetParam());
    const QString long_digits = "1" + QString(499, '0') + "." + QString(500, '7');
    const std::vector<value_case> cases{
        {"'NaN'::numeric", "NaN", "decimal"},
        {"'NaN'::float8", "NaN", "real"},
        {"'Infinity'::float8", "Infinity", "real"},
        {"'-Infinity'::float8", "-Infinity", "real"},
        {"'24:00:00'::time", "24:00:00", "time"},
        {"'12:34:56.789012'::time", "12:34:56.789012", "time"},
        {"0.1::float8 + 0.2::float8", "0.30000000000000004", "real"},
        {"123456789.123456789::float8", "123456789.12345679", "real"},
        {"123456789.123456789::numeric", "123456789.123456789", "decimal"},
        {"1e308::float8", "1e+308", "real"},
        {"'-0'::float8", "-0", "real"},
        {"(-1.5e10)::real", "-15000000000", "real"},
        {"'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'::uuid", "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11",
         "text"},
        {"'-1e-400'::numeric(1000,500) - 0", "", ""},  // replaced below
        {"'2024-01-02 03:04:05.123456'::timestamp", "2024/01/02 03:04:05.123456", "datetime"},
        {"'1850-07-01 12:00:00'::timestamp", "1850/07/01 12:00:00", "datetime"},
        // psqlODBC itself writes a year past 9999 as zeros (and 'infinity' as 9999-12-31
        // 23:59:59, a BC date without its era): the grid shows the driver's text, never
        // another date made from it.
        {"'10000-01-01 00:00:00'::timestamp", "0000-00-00 00:00:00", "datetime",
         "10000-01-01 00:00:00"},
        {"chr(65279) || 'abc'", QString(QChar(0xFEFF)) + "abc", "text"},
        {"chr(65534) || 'abc'", QString(QChar(0xFFFE)) + "abc", "text"},
        {"repeat('日本𠮷野家', 1000)::varchar(5000)", japanese_5000, "text"},
        // Bytes in the grid's one hex form, never the driver's text of them.
        {"'\\x00000001'::bytea", "0x00000001", "binary"},
        {"'\\x000a22275cff'::bytea", "0x000A22275CFF", "binary"},
        {"''::bytea", "0x", "binary"},
        {"decode(repeat('00ff', 6000), 'hex')", "0x" + QString("00FF").repeated(6000), "binary"},
    };
    std::vector<value_case> table = cases;
    const QByteArray numeric = ("'" + long_digits + "'::numeric(1000,500)").toUtf8();
    table[13] = {numeric.constData(), long_digits, "decimal"};
    // Today at midnight is what psqlODBC puts into a date structure it cannot fill: a real
    // value of today at midnight still arrives as itself.
    const QDate today = QDate::currentDate();
    const QByteArray today_timestamp =
        ("'" + today.toString("yyyy-MM-dd") + " 00:00:00'::timestamp").toUtf8();
    const QByteArray today_date = ("'" + today.toString("yyyy-MM-dd") + "'::date").toUtf8();
    table.push_back(
        {today_timestamp.constData(), today.toString("yyyy/MM/dd") + " 00:00:00", "datetime"});
    table.push_back({today_date.constData(), today.toString("yyyy/MM/dd"), "date"});
    if (session->native() != nullptr) {
        // What the driver cannot carry at all: the server's own text.
        const std::vector<value_case> native_only{
            {"'infinity'::timestamp", "infinity", "datetime"},
            {"'-infinity'::date", "-infinity", "date"},
            {"'0044-03-15 BC'::date", "0044-03-15 BC", "date"},
            {"'10000-01-01'::date", "10000-01-01", "date"},
            {"'2024-01-02 03:04:05.000001'::timestamp", "2024/01/02 03:04:05.000001", "datetime"},
            {"'Infinity'::numeric", "Infinity", "decimal"},
            {"true", "t", "text"},
        };
        table.insert(table.end(), native_only.begin(), native_only.end());
    }
    QStringList expressions;
    for (const value_case& c : table) {
        expressions << QString::fromUtf8(c.sql);
    }
    expect_values(*session, "SELECT " + expressions.join(", "), table);
}

TEST_P(grid_value_table, sqlite_values_come_back_exactly) {
    const auto db = test_support::make_sqlite_database();
    {
        test_support::raw_connection raw(db.connect_string());
        raw.exec(
            "CREATE TABLE v (r REAL, f FLOAT, d DOUBLE, big DOUBLE, z DOUBLE, inf DOUBLE, "
            "sal DECIMAL(7,2), odd DECIMAL(7,2), ts TIMESTAMP, old TIMESTAMP, "
            "far TIMESTAMP, t TIME, late TIME, u VARCHAR(36), bom TEXT, swapped TEXT, "
            "jp VARCHAR(5000), ti INTEGER, tr REAL, td DATE, i64 INTEGER, bin BLOB, nob BLOB, "
            "lob BLOB)");
        // The Japanese text is made by SQLite: the driver's own SQLExecDirectW breaks
        // surrogate pairs in a statement's text.
        raw.exec(
            "INSERT INTO v VALUES (0.1 + 0.2, 123456789.123456789, -1.5e10, 1e308, "
            "-0.0, 9e999, 1234.5, 'abc', '2024-01-02 03:04:05.123456', "
            "'1850-07-01 12:00:00', '10000-01-01 00:00:00', '12:34:56.5', "
            "'24:00:00', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', "
            "char(65279) || 'abc', char(65534) || 'abc', "
            "replace(printf('%.1000c', 'x'), 'x', char(26085, 26412, 134071, 37326, 23478)), "
            "'abc', 'xyz', 'not a date', 9223372036854775807, X'000A22275CFF', X'', "
            "zeroblob(10000))");
    }
    auto session = grid_test::connect(db, GetParam());
    const std::vector<value_case> cases{
        // sqliteodbc hands every REAL over as a text of 15 significant digits, before the
        // grid sees it: these two are the driver's figures, not the database's.
        {"r", "0.3", "real", "0.30000000000000004"},
        {"f", "123456789.123457", "real", "123456789.12345679"},
        {"d", "-15000000000", "real"},
        {"big", "1e+308", "real"},
        {"z", "0", "real"},  // SQLite itself stores -0.0 as the integer 0
        {"inf", "Infinity", "real"},
        {"sal", "1234.5", "decimal"},
        {"odd", "abc", "decimal"},
        {"ts", "2024/01/02 03:04:05.123456", "datetime"},
        {"old", "1850/07/01 12:00:00", "datetime"},
        {"far", "10000-01-01 00:00:00", "datetime"},
        {"t", "12:34:56.5", "time"},
        {"late", "24:00:00", "time"},
        {"u", "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11", "text"},
        {"bom", QString(QChar(0xFEFF)) + "abc", "text"},
        {"swapped", QString(QChar(0xFFFE)) + "abc", "text"},
        {"jp", japanese_5000, "text"},
        // SQLite columns hold any value: a text in a number or date column stays that text.
        {"ti", "abc", "integer"},
        {"tr", "xyz", "real"},
        {"td", "not a date", "date"},
        {"i64", "9223372036854775807", "integer"},
        {"bin", "0x000A22275CFF", "binary"},
        {"nob", "0x", "binary"},
        {"lob", "0x" + QString(20000, '0'), "binary"},
    };
    QStringList columns;
    for (const value_case& c : cases) {
        columns << QString::fromUtf8(c.sql);
    }
    expect_values(*session, "SELECT " + columns.join(", ") + " FROM v", cases);
}

INSTANTIATE_TEST_SUITE_P(paths, grid_value_table, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "native" : "odbc";
                         });

}  // namespace

namespace {

// A value of 100 MB arrives whole: every character, in one cell.
void expect_long_text(transaction& session, const QString& sql, qsizetype length) {
    grid_description d;
    const grid_storage s = fetch_all(session, sql, d);
    ASSERT_EQ(s.row_count(), 1);
    const grid_value v = s.value(1, 1);
    ASSERT_FALSE(v.null);
    EXPECT_EQ(v.text.size(), length);
    EXPECT_EQ(v.text.count(u'x'), length);
    EXPECT_EQ(s.value(1, 2).text, QStringView(u"end"));
}

TEST(grid_value_table, a_100_mb_text_arrives_whole_from_postgresql) {
    const auto db = test_support::make_pg_database();
    auto session = grid_test::connect(db);
    expect_long_text(*session, "SELECT repeat('x', 100000000), 'end'::varchar(3)", 100000000);
}

TEST(grid_value_table, a_100_mb_text_arrives_whole_from_sqlite) {
    const auto db = test_support::make_sqlite_database();
    auto session = grid_test::connect(db);
    expect_long_text(*session, "SELECT printf('%.100000000c', 'x'), 'end'", 100000000);
}

}  // namespace
