// DESC, TAB, SYS and KEY typed into the editor with F5 on a "その他" connection with
// CATALOG_ODBC on: answered by the driver's catalog functions, on SQLite and on PostgreSQL, in
// the columns of the Oracle lists; the SQL view shows the call.
#include <QAction>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "shell/m_menu.h"
#include "worksheet/run_fixture.h"
#include "worksheet/w_sqlview.h"

namespace {

using test_support::raw_connection;

// The key of pair is declared as (k2, k1), against the column order, so the tests can tell key
// order from table order. The table nokey separates "no primary key" from "no such table".
const char* const schema_sql[] = {
    "CREATE TABLE emp (empno INTEGER NOT NULL PRIMARY KEY, ename VARCHAR(10), "
    "sal NUMERIC(7,2) DEFAULT 0)",
    "CREATE TABLE nokey (a VARCHAR(5))",
    "CREATE TABLE pair (k1 INTEGER NOT NULL, k2 INTEGER NOT NULL, CONSTRAINT pair_pk PRIMARY KEY "
    "(k2, k1))",
    "CREATE VIEW emp_names AS SELECT ename FROM emp",
};

// The rows are written as rows_of() gives them, with fields joined by "|" and a null as <null>. A
// case expecting an empty grid is told apart only by its log, as "KEY nokey" is by "(NO PKEY)".
struct command_case {
    const char* typed;
    QStringList rows;  // empty: only the log is checked
    const char* log;
};

// Through the ODBC driver's catalog functions (false), and with NATIVE on (true) from the
// databases' own catalogs in the same columns.
class odbc_catalog_commands : public run_test, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        run_test::SetUp();
        window->iv_ini.iv_ini_catalog_odbc = "YES";
        window->iv_ini.iv_ini_native = GetParam() ? "YES" : "NO";
    }
    // sqliteodbc adds a size of its own to a type declared without one.
    QString sqlite_integer() const { return GetParam() ? "INTEGER" : "INTEGER(9)"; }
    void prepare(const test_support::test_database& db) {
        raw_connection setup(db.connect_string());
        for (const char* sql : schema_sql)
            setup.exec(sql);
        connect_as(kavot::dbms_other, db);
    }
    void run_cases(const std::vector<command_case>& cases) {
        for (const char* async : {"YES", "NO"}) {
            window->iv_ini.iv_ini_async = async;
            for (const command_case& c : cases) {
                SCOPED_TRACE(std::string(c.typed) + " async " + async);
                type_and_run(c.typed);
                EXPECT_EQ(log(), c.log);
                if (!c.rows.isEmpty()) {
                    EXPECT_EQ(rows_of(grid()), c.rows);
                }
            }
        }
    }
};

TEST_P(odbc_catalog_commands, sqlite_answers_from_its_catalog) {
    prepare(test_support::make_sqlite_database());
    run_cases({
        {"DESC emp",
         // The driver gives the declared types; no default is an empty cell.
         {"1|empno|" + sqlite_integer() + "|N|<null>", "2|ename|VARCHAR(10)|Y|<null>",
          "3|sal|NUMERIC(7,2)|Y|0"},
         "3件 表示されました\r\n"},
        {"desc EMP_NAMES", {"1|ename|VARCHAR(10)|Y|<null>"}, "1件 表示されました\r\n"},
        {"DESC nosuch", {}, "DESC実行中…\r\n(Not Found)\r\n"},
        {"TAB",
         {"emp|<null>", "nokey|<null>", "pair|<null>", "emp_names|(VIEW)"},
         "4件 表示されました\r\n"},
        {"KEY emp", {"1|empno|<null>"}, "1件 表示されました\r\n"},
        // The driver numbers a key's columns in table order, SQLite in the key's; neither
        // names the key.
        {"PK pair",
         GetParam() ? QStringList{"1|k2|<null>", "2|k1|<null>"}
                    : QStringList{"1|k1|<null>", "2|k2|<null>"},
         "2件 表示されました\r\n"},
        {"KEY nokey", {}, "0件 表示されました\r\n(NO PKEY)\r\n"},
        {"KEY nosuch", {}, "PKEY実行中…\r\n(Not Found)\r\n"},
    });
    type_and_run("SYS");
    EXPECT_TRUE(log().endsWith("件 表示されました\r\n")) << log().toStdString();
    EXPECT_FALSE(rows_of(grid()).contains("emp|<null>"));
}

TEST_P(odbc_catalog_commands, postgresql_answers_from_its_catalog_with_schemas) {
    const auto db = test_support::make_pg_database();
    {
        raw_connection setup(db.connect_string());
        setup.exec("CREATE SCHEMA other");
        setup.exec("CREATE TABLE other.emp (id int PRIMARY KEY, \"Mixed_Case\" text)");
    }
    prepare(db);
    run_cases({
        {"DESC EMP",
         {"1|empno|int4(10)|N|<null>", "2|ename|varchar(10)|Y|<null>", "3|sal|numeric(7,2)|Y|0"},
         "3件 表示されました\r\n"},
        {"DESC other.emp",
         {"1|id|int4(10)|N|<null>", "2|Mixed_Case|text(8190)|Y|<null>"},
         "2件 表示されました\r\n"},
        {"DESC emp_names", {"1|ename|varchar(10)|Y|<null>"}, "1件 表示されました\r\n"},
        {"DESC nosuch", {}, "DESC実行中…\r\n(Not Found)\r\n"},
        {"DESC nosuch.emp", {}, "DESC実行中…\r\n(Not Found)\r\n"},
        {"TAB",
         {"emp|other", "emp|public", "emp_names|(VIEW)", "nokey|public", "pair|public"},
         "5件 表示されました\r\n"},
        {"KEY emp", {"1|empno|emp_pkey"}, "1件 表示されました\r\n"},
        {"PKEY pair", {"1|k2|pair_pk", "2|k1|pair_pk"}, "2件 表示されました\r\n"},
        {"KEY nokey", {}, "0件 表示されました\r\n(NO PKEY)\r\n"},
        {"KEY nosuch", {}, "PKEY実行中…\r\n(Not Found)\r\n"},
    });

    type_and_run("SYS");
    const QStringList rows = rows_of(grid());
    EXPECT_TRUE(rows.contains("pg_class|pg_catalog")) << rows.join(", ").toStdString();
    // psqlODBC types its system views as system tables.
    EXPECT_TRUE(rows.filter(QRegularExpression("^pg_tables\\|")).size() == 1);
    EXPECT_FALSE(rows.contains("emp|public"));
}

TEST_P(odbc_catalog_commands, the_grid_has_the_oracle_layout_and_the_sql_view_shows_the_call) {
    prepare(test_support::make_sqlite_database());
    type_and_run("DESC emp");
    EXPECT_EQ(headings_of(grid()),
              (QStringList{"ID", "COLUMN_NAME", "TYPE", "NULLABLE", "DATA_DEFAULT"}));
    EXPECT_EQ(grid()->column_width(1), 200);
    EXPECT_EQ(grid()->column_width(3), 500);
    EXPECT_EQ(page()->uf_get_sql_source(), "SQLColumns(NULL, NULL, 'emp', NULL)");

    window->menu().item("m_sqlview")->trigger();
    auto* view = window->findChild<w_sqlview*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->findChild<QPlainTextEdit*>()->toPlainText(),
              "SQLColumns(NULL, NULL, 'emp', NULL)");
    view->close();

    type_and_run("TAB");
    EXPECT_EQ(headings_of(grid()), (QStringList{"TABLE_NAME", "TABLE_SCHEM"}));
    EXPECT_EQ(page()->uf_get_sql_source(), "SQLTables(NULL, NULL, NULL, 'TABLE,VIEW')");
    type_and_run("KEY emp");
    EXPECT_EQ(headings_of(grid()), (QStringList{"NO", "COLUMN_NAME", "PK_NAME"}));
    EXPECT_EQ(page()->uf_get_sql_source(), "SQLPrimaryKeys(NULL, NULL, 'emp')");
}

// A "_" in a name is no wildcard: only the table of that very name is listed.
TEST_P(odbc_catalog_commands, names_are_matched_exactly_not_as_patterns) {
    for (const auto& db :
         {test_support::make_sqlite_database(), test_support::make_pg_database()}) {
        {
            raw_connection setup(db.connect_string());
            setup.exec("CREATE TABLE aab (y INTEGER)");
            setup.exec("CREATE TABLE a_b (x INTEGER PRIMARY KEY)");
        }
        connect_as(kavot::dbms_other, db);
        type_and_run("DESC a_b");
        ASSERT_EQ(rows_of(grid()).size(), 1) << db.dsn.toStdString();
        EXPECT_TRUE(rows_of(grid()).value(0).startsWith("1|x|"));
        type_and_run("KEY a_b");
        ASSERT_EQ(rows_of(grid()).size(), 1);
        EXPECT_TRUE(rows_of(grid()).value(0).startsWith("1|x|"));
        type_and_run("DESC a%b");
        EXPECT_EQ(log(), "DESC実行中…\r\n(Not Found)\r\n");
        sqlca().disconnect();
    }
}

// A name is found as the database itself would find it: SQLite's names ignore letter case,
// PostgreSQL folds an unquoted name to lower case and keeps a quoted one as written.
TEST_P(odbc_catalog_commands, names_are_found_as_the_database_finds_them) {
    struct found_case {
        const char* typed;
        const char* sqlite;  // the log on SQLite, then on PostgreSQL
        const char* postgresql;
    };
    const std::vector<found_case> cases{
        {"DESC track", "2件 表示されました\r\n", "DESC実行中…\r\n(Not Found)\r\n"},
        {"DESC TRACK", "2件 表示されました\r\n", "DESC実行中…\r\n(Not Found)\r\n"},
        {"DESC Track", "2件 表示されました\r\n", "2件 表示されました\r\n"},
        {"KEY track", "1件 表示されました\r\n", "PKEY実行中…\r\n(Not Found)\r\n"},
        {"DESC album", "1件 表示されました\r\n", "1件 表示されました\r\n"},
    };
    for (const auto& db :
         {test_support::make_sqlite_database(), test_support::make_pg_database()}) {
        const bool sqlite = db.server_lines.isEmpty();
        {
            raw_connection setup(db.connect_string());
            setup.exec(
                "CREATE TABLE \"Track\" (\"TrackId\" INTEGER PRIMARY KEY, name VARCHAR(20))");
            setup.exec("CREATE TABLE album (title VARCHAR(20))");
        }
        connect_as(kavot::dbms_other, db);
        for (const found_case& c : cases) {
            SCOPED_TRACE(std::string(c.typed) + " on " + db.dsn.toStdString());
            type_and_run(c.typed);
            EXPECT_EQ(log(), sqlite ? c.sqlite : c.postgresql);
        }
        type_and_run("DESC track");
        if (sqlite) {
            EXPECT_EQ(rows_of(grid()), (QStringList{"1|TrackId|" + sqlite_integer() + "|Y|<null>",
                                                    "2|name|VARCHAR(20)|Y|<null>"}));
            EXPECT_EQ(page()->uf_get_sql_source(), "SQLColumns(NULL, NULL, 'Track', NULL)");
        }
        sqlca().disconnect();
    }
}

// Long names are read whole: DESC and KEY find the table of a name as long as the driver takes
// in its catalog functions (sqliteodbc: 511 bytes of UTF-8; a Japanese character is three), and
// TAB lists a longer one whole.
TEST_P(odbc_catalog_commands, long_table_names_are_read_whole) {
    const QString names[] = {QString(511, 'a'), QString(170, QChar(0x8868))};
    const QString longer(1500, 'c');
    const auto db = test_support::make_sqlite_database();
    {
        raw_connection setup(db.connect_string());
        for (const QString& name : {names[0], names[1], longer})
            setup.exec("CREATE TABLE \"" + name + "\" (id INTEGER PRIMARY KEY, v TEXT)");
    }
    connect_as(kavot::dbms_other, db);
    type_and_run("TAB");
    EXPECT_EQ(rows_of(grid()),
              (QStringList{names[0] + "|<null>", names[1] + "|<null>", longer + "|<null>"}));
    for (const QString& name : names) {
        SCOPED_TRACE(name.size());
        type_and_run("DESC " + name);
        EXPECT_EQ(log(), "2件 表示されました\r\n");
        EXPECT_EQ(rows_of(grid()).value(0), "1|id|" + sqlite_integer() + "|Y|<null>");
        type_and_run("KEY " + name);
        EXPECT_EQ(log(), "1件 表示されました\r\n");
        EXPECT_EQ(rows_of(grid()), QStringList{"1|id|<null>"});
    }
}

// The sample database that make run builds, with the sample settings' switch on.
TEST_P(odbc_catalog_commands, desc_emp_on_the_sample_database_lists_its_columns) {
    QTemporaryDir dir;
    const QString file = dir.filePath("kavot_sample.db");
    const QString maker = QFileInfo(__FILE__).absolutePath() + "/../../data/make_sample_db.sh";
    ASSERT_EQ(QProcess::execute("bash", {maker, file}), 0);
    const test_support::test_database sample{"kavot_sample_catalog", file, {}};
    test_support::add_dsn(sample.dsn, {"Driver=SQLite3", "Database=" + file, "StepAPI=1"});
    connect_as(kavot::dbms_other, sample);
    type_and_run("DESC EMP");
    EXPECT_EQ(log(), "8件 表示されました\r\n");
    EXPECT_EQ(rows_of(grid()).value(0), "1|EMPNO|" + sqlite_integer() + "|N|<null>");
    EXPECT_EQ(rows_of(grid()).value(7).section('|', 0, 1), "8|DEPTNO");
}

// With the key off the commands behave as before: no table is found, the lists run as typed.
TEST_P(odbc_catalog_commands, off_the_commands_go_to_the_database_as_before) {
    window->iv_ini.iv_ini_catalog_odbc = "NO";
    prepare(test_support::make_sqlite_database());
    type_and_run("DESC emp");
    EXPECT_EQ(log(), "DESC実行中…\r\n(Not Found)\r\n");
    test_support::scripted_boxes boxes({1});
    type_and_run("TAB");
    EXPECT_EQ(log(), "TABLES実行中…\r\nTABLESエラー\r\n");
    EXPECT_EQ(page()->uf_get_sql_source(), "TAB");
}

INSTANTIATE_TEST_SUITE_P(paths, odbc_catalog_commands, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "native" : "odbc"; });

}  // namespace
