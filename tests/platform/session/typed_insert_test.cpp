// Typed INSERTs of literals as prepared statements: which statements are taken and the shape
// each gets, then on real SQLite and PostgreSQL (each through ODBC and its own library) that a
// value sent as a parameter lands exactly as its literal does (type, digits, rounding), that a
// shape is prepared once, and that a refused value fails with the database's words for the
// statement as typed.
#include <gtest/gtest.h>

#include "platform/session/sqlca.h"
#include "platform/session/typed_insert.h"
#include "support/databases.h"

namespace {

// Checks which INSERTs are split into a shape with markers and a list of values, then whether
// running them that way changes anything in the database. The first test calls
// insert_with_parameters alone, without a database. The others use a fixture that connects a
// session to a new database for every pair of database and path, send INSERTs through
// execute_immediate and read the rows back as text. There the order of statements matters: the
// first use of a shape goes as typed and a repeat may go prepared, so a test has to send the same
// shape more than once to reach the prepared way.
TEST(typed_insert, only_inserts_of_plain_literals_get_a_shape) {
    // `values` counts the markers only. A NULL stays in the shape as it is, so (1, 'it''s', NULL)
    // has two values, and a row of nothing but NULL has none to send and gets no shape. For
    // PostgreSQL the size of a number picks its cast: 2147483648 is one too large for int4 and
    // becomes int8, and 99999999999999999999 is too large for int8 and becomes numeric. With
    // SQLite that last number gets no shape at all.
    const struct {
        const char* sql;
        insert_dialect dialect;
        const char* shape;  // nullptr: goes as typed
        int values;
    } cases[] = {
        {"INSERT INTO t VALUES (1, 'it''s', NULL)", insert_dialect::postgresql,
         "INSERT INTO t VALUES (?::int4, ?, NULL)", 2},
        {"insert into s.\"T x\" (a, \"b?\") values (-2147483648, 2147483648);",
         insert_dialect::postgresql, "insert into s.\"T x\" (a, \"b?\") values (?::int4, ?::int8);",
         2},
        {"INSERT INTO t VALUES (1.5, .5, 1e3, 99999999999999999999)", insert_dialect::postgresql,
         "INSERT INTO t VALUES (?::numeric, ?::numeric, ?::numeric, ?::numeric)", 4},
        {"INSERT INTO [t] (`a`) VALUES (9223372036854775807, 1.5)", insert_dialect::sqlite,
         "INSERT INTO [t] (`a`) VALUES (?, CAST(? AS REAL))", 2},
        {"INSERT INTO t VALUES (99999999999999999999)", insert_dialect::sqlite, nullptr, 0},
        {"INSERT INTO t VALUES (NULL)", insert_dialect::sqlite, nullptr, 0},
        {"INSERT INTO t VALUES (E'a\\nb')", insert_dialect::postgresql, nullptr, 0},
        {"INSERT INTO t VALUES ('a' 'b')", insert_dialect::postgresql, nullptr, 0},
        {"INSERT INTO t VALUES (1 + 1)", insert_dialect::postgresql, nullptr, 0},
        {"INSERT INTO t VALUES ('1'::int)", insert_dialect::postgresql, nullptr, 0},
        {"INSERT INTO t VALUES (1), (2)", insert_dialect::postgresql, nullptr, 0},
        {"INSERT INTO t VALUES (1) RETURNING id", insert_dialect::postgresql, nullptr, 0},
        {"INSERT INTO t VALUES (1) -- note", insert_dialect::postgresql, nullptr, 0},
        {"INSERT INTO t VALUES (-- x\n1)", insert_dialect::postgresql, nullptr, 0},
        {"INSERT INTO t VALUES (1_000)", insert_dialect::postgresql, nullptr, 0},
        {"INSERT INTO t VALUES (0x1f)", insert_dialect::postgresql, nullptr, 0},
        {"INSERT INTO t VALUES (TRUE)", insert_dialect::postgresql, nullptr, 0},
        {"INSERT INTO t VALUES ('open", insert_dialect::postgresql, nullptr, 0},
        {"INSERT INTO t SELECT 1", insert_dialect::postgresql, nullptr, 0},
        {"INSERT OR REPLACE INTO t VALUES (1)", insert_dialect::sqlite, nullptr, 0},
        {"UPDATE t SET a = 1", insert_dialect::sqlite, nullptr, 0},
        {"INSERT INTO t VALUES (1); DELETE FROM t", insert_dialect::sqlite, nullptr, 0},
    };
    for (const auto& c : cases) {
        const std::optional<prepared_call> call = insert_with_parameters(c.sql, c.dialect);
        if (c.shape == nullptr) {
            // The text after << is evaluated only when the check fails, that is when there is a
            // call, so reading its shape here is valid.
            EXPECT_FALSE(call.has_value()) << c.sql << " -> " << call->shape.toStdString();
            continue;
        }
        // ASSERT and not EXPECT, since the lines below read through the optional.
        ASSERT_TRUE(call.has_value()) << c.sql;
        EXPECT_EQ(call->shape, c.shape) << c.sql;
        EXPECT_EQ(call->values.size(), c.values) << c.sql;
    }
    // The value is what the literal means and not how it is written: the doubled quote becomes
    // one, the backslash stays as it is in standard SQL, and the minus sign belongs to the
    // integer.
    const std::optional<prepared_call> text =
        insert_with_parameters("INSERT INTO t VALUES ('it''s a\\b', -7)", insert_dialect::sqlite);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->values[0].text, "it's a\\b");
    EXPECT_EQ(text->values[1].kind, sql_parameter::type::integer);
    EXPECT_EQ(text->values[1].integer, -7);
}

// One database and path to run on; the unnamed namespace keeps it apart from types of the same
// name in other tests.
struct path_case {
    bool pg;
    bool native;
};

class typed_insert_paths : public ::testing::TestWithParam<path_case> {
  protected:
    void SetUp() override {
        db =
            GetParam().pg ? test_support::make_pg_database() : test_support::make_sqlite_database();
        session.DBMS = "ODBC";
        session.DBParm = "ConnectString='DSN=" + db.dsn + ";UID=;PWD='";
        session.AutoCommit = false;
        // The path has to be chosen before connect().
        session.set_native_paths(GetParam().native);
        session.connect();
        ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
    }
    void TearDown() override { session.disconnect(); }
    // Gives NULL as "(null)" so that it differs from an empty string, which is one of the values
    // tested. A select without a row leaves v as it was and so gives "(null)" too.
    QString value(const QString& sql) {
        QVariant v;
        session.select_value(sql, {}, v);
        return v.isNull() ? QStringLiteral("(null)") : v.toString();
    }
    test_support::test_database db;
    transaction session;
};

// Each literal goes into row 1 as typed (the first of its shape) and into row 2 as the
// prepared statement; both rows must hold the same value of the same type.
TEST_P(typed_insert_paths, a_value_sent_as_a_parameter_lands_as_its_literal_does) {
    const bool pg = GetParam().pg;
    struct value_case {
        const char* column;
        const char* literal;
    };
    // The column decides what the value is turned into, and the literal which cast the marker
    // gets, so the pairs cross the two: 1.5 is sent as numeric into an INTEGER column and must
    // round as the typed one does, and 42 goes as int4 into a TEXT column. The long numbers would
    // show digits lost on the way.
    const std::vector<value_case> pg_cases = {
        {"i4", "42"},
        {"i4", "-2147483648"},
        {"i4", "+7"},
        {"i4", "007"},
        {"i4", "1.5"},
        {"i4", "'12'"},
        {"i8", "2147483648"},
        {"i8", "9223372036854775807"},
        {"n", "123456789012345678901234567890.123"},
        {"n", "1e-5"},
        {"n", ".5"},
        {"n", "1."},
        {"n", "99999999999999999999"},
        {"t", "'it''s'"},
        {"t", "'a\\b'"},
        {"t", "''"},
        {"t", "1.50"},
        {"t", "42"},
        {"f", "0.1"},
        {"f", "123456789.12345679"},
        {"f", "1e308"},
        {"d", "'2024-02-29'"},
    };
    // SQLite stores a type with each value, and the column only leans towards one. In the INTEGER
    // column '12' becomes a number while 'abc' stays text, and the BLOB column keeps whatever type
    // arrives, so a parameter sent with the wrong type would show there.
    const std::vector<value_case> sqlite_cases = {
        {"i", "42"},
        {"i", "1.0"},
        {"i", "'12'"},
        {"i", "'abc'"},
        {"i", "9223372036854775807"},
        {"i", "1e3"},
        {"r", "0.1"},
        {"r", "123456789.12345679"},
        {"r", "5"},
        {"t", "42"},
        {"t", "1.50"},
        {"t", "'x'"},
        {"b", "42"},
        {"b", "1.5"},
        {"b", "'1'"},
        {"n", "'1.50'"},
        {"n", "1e3"},
        {"n", "0.30000000000000004"},
    };
    // The column names are the ones the cases above refer to; k tells the rows of one case apart.
    session.execute_immediate(
        pg ? "CREATE TABLE v (k INTEGER, i4 INTEGER, i8 BIGINT, n NUMERIC, t TEXT, "
             "f DOUBLE PRECISION, d DATE)"
           : "CREATE TABLE v (k INTEGER, i INTEGER, r REAL, t TEXT, b BLOB, n NUMERIC)");
    ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
    for (const value_case& c : pg ? pg_cases : sqlite_cases) {
        // Every case uses the keys 0 to 3 again, so the rows of the case before have to go first.
        session.execute_immediate("DELETE FROM v");
        // Taken anew for each case, because the count runs on over the whole session.
        const std::uint64_t prepared = session.prepare_count();
        // Row 0 as typed whatever came before: a value in parentheses is no plain literal.
        for (int k : {0, 1, 2, 3}) {
            // With the literal 42 this gives (42) for row 0 and 42 for rows 1 to 3. Those three
            // have the same shape, since k is a value as well, so rows 2 and 3 also show that a
            // prepared statement can be run again with other values.
            const QString value_text = k == 0 ? "(" + QString(c.literal) + ")" : c.literal;
            // The three texts are put in by one arg() call, so a percent sign in one of them could
            // not be taken for a place to fill.
            session.execute_immediate(QString("INSERT INTO v (k, %1) VALUES (%2, %3)")
                                          .arg(c.column, QString::number(k), value_text));
            ASSERT_EQ(session.SQLCode, 0) << c.literal << ": " << session.SQLErrText.toStdString();
            EXPECT_EQ(session.SQLNRows, 1);
        }
        // At most one and not exactly one: 42 and -2147483648 in the column i4 share a shape, so
        // the second case may find it prepared already, and on ODBC the count does not move.
        EXPECT_LE(session.prepare_count(), prepared + 1) << c.literal;  // one prepare a shape
        // In PostgreSQL the column fixes the type, so the text of the value is enough. In SQLite
        // the type is read with the value, as in "integer:42", so that 42 stored as text would not
        // pass for the number.
        const QString shown = pg ? QString("%1::text").arg(c.column)
                                 : QString("typeof(%1) || ':' || %1").arg(c.column);
        // Row 0 is the measure for the others. The expected text comes from the database itself,
        // so the lists above need no results written out.
        const QString typed = value("SELECT " + shown + " FROM v WHERE k = 0");
        for (int k : {1, 2, 3}) {
            EXPECT_EQ(value(QString("SELECT %1 FROM v WHERE k = %2").arg(shown).arg(k)), typed)
                << c.column << " " << c.literal;
        }
    }
    // The repeated shapes went as prepared statements on the native paths.
    EXPECT_EQ(session.prepare_count() > 0, GetParam().native);
    session.rollback();
}

// A refused value fails as the typed statement fails, in the database's own words, and the
// transaction's earlier work stays.
TEST_P(typed_insert_paths, a_refused_value_fails_as_the_typed_statement_does) {
    // The table is committed first and so does not depend on the transaction that the refused
    // statements below run in.
    session.execute_immediate("CREATE TABLE v (k INTEGER PRIMARY KEY, i INTEGER NOT NULL)");
    session.commit();
    // Two good rows of one shape: they take the keys 1 and 2 and make the refused inserts below
    // repeats of a shape already used.
    session.execute_immediate("INSERT INTO v VALUES (1, 10)");
    session.execute_immediate("INSERT INTO v VALUES (2, 20)");
    ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
    QStringList failures;
    for (const char* sql : {"INSERT INTO v VALUES (1, 30)", "INSERT INTO v VALUES (2, 40)"}) {
        session.execute_immediate(sql);  // the key is taken
        EXPECT_LT(session.SQLCode, 0) << sql;
        // The message may name the key, which differs between the two statements. With each 1
        // turned into a 2 the texts must be equal; anything else that differs is a real difference
        // in wording.
        failures << QString(session.SQLErrText).replace(QLatin1Char('1'), QLatin1Char('2'));
    }
    EXPECT_EQ(failures[0], failures[1]);
    // Only for PostgreSQL, as SQLite would store 'abc' in the INTEGER column as text and refuse
    // nothing. The quoted value makes a new shape, so the first statement is its first use and the
    // second a repeat.
    if (GetParam().pg) {
        failures.clear();
        for (const char* sql :
             {"INSERT INTO v VALUES (5, 'abc')", "INSERT INTO v VALUES (6, 'abc')"}) {
            session.execute_immediate(sql);
            EXPECT_LT(session.SQLCode, 0) << sql;
            failures << QString(session.SQLErrText).replace(QLatin1Char('6'), QLatin1Char('5'));
        }
        EXPECT_EQ(failures[0], failures[1]);
        // The second statement was sent with a 6, which the replacement above turned into a 5,
        // hence the text looked for. A message that quoted the shape with its markers would not
        // contain it.
        if (GetParam().native) {  // libpq shows where in the text the value stands
            EXPECT_TRUE(failures[1].contains("INSERT INTO v VALUES (5, 'abc')"))
                << failures[1].toStdString();
        }
    }
    // No rollback comes before this: the session must still take work after the refused
    // statements.
    session.execute_immediate("INSERT INTO v VALUES (3, 30)");
    EXPECT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
    session.commit();
    // Keys 1, 2 and 3. A smaller count would mean that a refused statement had taken the two
    // earlier rows with it.
    EXPECT_EQ(value("SELECT count(*) FROM v"), "3");
}

INSTANTIATE_TEST_SUITE_P(paths, typed_insert_paths,
                         ::testing::Values(path_case{false, false}, path_case{false, true},
                                           path_case{true, false}, path_case{true, true}),
                         [](const ::testing::TestParamInfo<path_case>& info) {
                             // Gives each case a name of its own, such as "sqlite_native", in
                             // place of gtest's plain index.
                             return std::string(info.param.pg ? "postgres" : "sqlite") +
                                    (info.param.native ? "_native" : "_odbc");
                         });

}  // namespace
