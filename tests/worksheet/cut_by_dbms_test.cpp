// Scripts typed into the editor and run with F5 on PostgreSQL, cut by the database's rules when
// CUT_BY_DBMS is on and by the plain rules when it is off.
#include "worksheet/run_fixture.h"

namespace {

using test_support::raw_connection;

using cut_by_dbms = pg_run_test;

// A function whose body holds ";" and a line comment, then a query of it.
const QString function_script =
    "CREATE FUNCTION twice(n int) RETURNS int AS $$\r\n"
    "BEGIN\r\n"
    "  -- the body's own comment; kept\r\n"
    "  RETURN n * 2;\r\n"
    "END;\r\n"
    "$$ LANGUAGE plpgsql;\r\n"
    "\\echo psql would print this\r\n"
    "SELECT twice(21) AS x";

TEST_F(cut_by_dbms, on_a_function_body_runs_whole_and_psql_lines_are_passed_over) {
    window->iv_ini.iv_ini_cut_by_dbms = "yes";
    test_support::scripted_boxes boxes;
    type_and_run(function_script);
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text.toStdString();
    EXPECT_EQ(rows_of(grid()), QStringList{"42"});
}

TEST_F(cut_by_dbms, off_the_body_is_cut_at_its_first_semicolon) {
    // The broken pieces fail one after another: the body's head, "$$ LANGUAGE …", "\echo …".
    test_support::scripted_boxes boxes({1, 1, 1});
    type_and_run(function_script);
    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_TRUE(boxes.shown().front().title.startsWith("エラー:"));
    EXPECT_TRUE(log().startsWith("CREATE...エラー")) << log().toStdString();
}

// Connected as "Oracle" (here to PostgreSQL through ODBC): a "/" line ends the statement.
TEST_F(cut_by_dbms, as_oracle_a_slash_line_ends_the_statement_only_with_the_key_on) {
    sqlca().disconnect();
    connect_as(kavot::dbms_oracle, db);
    const QString script = "SELECT 7 AS x\r\n/\r\n";
    {
        test_support::scripted_boxes boxes({1});
        type_and_run(script);  // "SELECT 7 AS x /" by the plain rules
        EXPECT_EQ(log(), "SELECT実行中…\r\nSELECTエラー\r\n");
    }
    window->iv_ini.iv_ini_cut_by_dbms = "YES";
    type_and_run(script);
    EXPECT_EQ(rows_of(grid()), QStringList{"7"});
}

}  // namespace
