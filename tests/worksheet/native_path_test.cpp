// The NATIVE setting in the real main window: the sample's kind of data source and a PostgreSQL
// one connect through their own libraries, the log says so, and the values the ODBC drivers
// change arrive as the databases hold them.
#include "worksheet/run_fixture.h"

namespace {

class native_path : public run_test {};

TEST_F(native_path, the_log_names_the_library_and_values_arrive_exact) {
    struct path_case {
        test_support::test_database db;
        const char* library;
        const char* query;
        QStringList rows;
    };
    const path_case cases[] = {
        {test_support::make_sqlite_database(),
         "SQLite",
         "SELECT 0.1 + 0.2 AS r, 123456789.12345679 AS f",
         {"0.30000000000000004|123456789.12345679"}},
        {test_support::make_pg_database(),
         "libpq",
         "SELECT 'infinity'::timestamp AS t, '0044-03-15 BC'::date AS d, 0.1::float8 + 0.2 AS r",
         {"infinity|0044-03-15 BC|0.30000000000000004"}},
    };
    for (const path_case& c : cases) {
        SCOPED_TRACE(c.library);
        window->iv_ini.iv_ini_native = "YES";
        connect_as(kavot::dbms_other, c.db);
        EXPECT_EQ(sqlca().path_name(), c.library);
        EXPECT_TRUE(log().endsWith("(" + QString(c.library) + " で接続)\r\n"))
            << log().toStdString();
        type_and_run(c.query);
        EXPECT_EQ(rows_of(grid()), c.rows);
        EXPECT_EQ(log(), "1件 表示されました\r\n");

        // Off, the same data source goes through its driver, and the log says nothing new.
        window->iv_ini.iv_ini_native = "NO";
        const QString before = log();
        connect_as(kavot::dbms_other, c.db);
        EXPECT_EQ(sqlca().path_name(), "ODBC");
        EXPECT_EQ(log(), before);
        sqlca().disconnect();
    }
}

}  // namespace
