// Scripts typed into the editor and run with F5 on PostgreSQL, cut by the database's rules when
// CUT_BY_DBMS is on and by the plain rules when it is off.
#include "platform/session/native_connection.h"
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

namespace {

// A piece of a plain dump: COPY's data holds an apostrophe, which by the plain rules would open
// a text running over everything after it.
const QString dump_script =
    "CREATE TABLE d (a int, b text);\r\n"
    "COPY public.d (a, b) FROM stdin;\r\n"
    "1\tit's\r\n"
    "2\tx; y\r\n"
    "\\.\r\n"
    "CREATE INDEX d_a ON d (a);\r\n"
    "INSERT INTO d VALUES (3, 'z');\r\n";

TEST_F(cut_by_dbms, copy_from_stdin_is_refused_with_its_data_and_the_script_goes_on) {
    window->iv_ini.iv_ini_cut_by_dbms = "YES";
    test_support::scripted_boxes boxes;
    type_and_run(dump_script);
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text.toStdString();
    EXPECT_EQ(log(),
              "CREATE...完了\r\n"
              "(COPY … FROM stdin はこの接続では実行できません: データ 2行を読み飛ばしました)\r\n"
              "CREATE...完了\r\n"
              "INSERT...完了 1件\r\n");
    type_and_run("SELECT count(*) AS n FROM pg_indexes WHERE indexname = 'd_a'");
    EXPECT_EQ(rows_of(grid()), QStringList{"1"});
}

// Through libpq the data goes to COPY itself, as psql sends it; a COPY typed without its data
// is refused and leaves the connection free for the next statement.
TEST_F(cut_by_dbms, on_the_native_path_copy_from_stdin_takes_its_data) {
    sqlca().disconnect();
    connect_as(kavot::dbms_other, db, true);
    window->iv_ini.iv_ini_cut_by_dbms = "YES";
    test_support::scripted_boxes boxes;
    type_and_run(dump_script);
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text.toStdString();
    EXPECT_TRUE(
        log().endsWith("CREATE...完了\r\n"
                       "COPY...完了 2件\r\n"
                       "CREATE...完了\r\n"
                       "INSERT...完了 1件\r\n"))
        << log().toStdString();
    type_and_run("SELECT a, b FROM d ORDER BY a");
    EXPECT_EQ(rows_of(grid()), (QStringList{"1|it's", "2|x; y", "3|z"}));

    // A COPY typed without its data fails alone: the rows before it stay in the transaction.
    window->iv_ini.iv_ini_cut_by_dbms = "NO";
    test_support::scripted_boxes refused({1});
    type_and_run("COPY d (a, b) FROM stdin");
    ASSERT_EQ(refused.shown().size(), 1u);
    EXPECT_TRUE(refused.shown()[0].text.contains("COPY")) << refused.shown()[0].text.toStdString();
    type_and_run("SELECT count(*) AS n FROM d");
    EXPECT_EQ(rows_of(grid()), QStringList{"3"});
}

// A statement that fails inside the transaction undoes itself alone (psqlODBC's statement
// rollback, and the same on the native path): the statements before it stay, those after it
// run, ROLLBACK TO a savepoint undoes only what followed it, and the COMMIT commits the rest.
const QString savepoint_script =
    "CREATE TABLE k (a int PRIMARY KEY);\r\nINSERT INTO k VALUES (1);\r\n"
    "INSERT INTO k VALUES (1);\r\nINSERT INTO k VALUES (2);\r\nSAVEPOINT mine;\r\n"
    "INSERT INTO k VALUES (3);\r\nINSERT INTO nowhere VALUES (0);\r\n"
    "ROLLBACK TO SAVEPOINT mine;\r\nINSERT INTO k VALUES (4);\r\nCOMMIT;";

TEST_F(cut_by_dbms, a_failing_statement_and_a_rollback_to_a_savepoint_leave_the_rest_going) {
    for (const bool native : {false, true}) {
        SCOPED_TRACE(native ? "libpq" : "ODBC");
        sqlca().disconnect();
        db = test_support::make_pg_database();
        window->iv_ini.iv_ini_native = native ? "YES" : "NO";
        connect_as(kavot::dbms_other, db);
        test_support::scripted_boxes boxes({1, 1});
        type_and_run(savepoint_script);
        ASSERT_EQ(boxes.shown().size(), 2u) << log().toStdString();
        EXPECT_TRUE(boxes.shown()[0].text.contains("23505")) << boxes.shown()[0].text.toStdString();
        EXPECT_TRUE(boxes.shown()[1].text.contains("42P01")) << boxes.shown()[1].text.toStdString();
        EXPECT_TRUE(log().endsWith("ROLLBACK...完了\r\nINSERT...完了 1件\r\nCOMMIT...完了\r\n"))
            << log().toStdString();
        raw_connection other(db.connect_string());
        EXPECT_EQ(other.rows("SELECT a FROM k ORDER BY a"), (QStringList{"1", "2", "4"}));
    }
}

// A query that fails while it reads, one cancelled, and one that does not parse leave the
// transaction as it was.
TEST_F(cut_by_dbms, on_the_native_path_a_failing_query_leaves_the_transaction_going) {
    sqlca().disconnect();
    connect_as(kavot::dbms_other, db, true);
    test_support::scripted_boxes boxes({1, 1});
    type_and_run("CREATE TABLE q (a int);\r\nINSERT INTO q VALUES (1), (0);");
    type_and_run("SELECT 1 / a AS x FROM q ORDER BY a DESC");  // fails at its second row
    type_and_run("SELEC 1");                                   // does not parse
    EXPECT_EQ(boxes.shown().size(), 2u);
    type_and_run("INSERT INTO q VALUES (2);\r\nCOMMIT;");
    EXPECT_TRUE(log().endsWith("COMMIT...完了\r\n")) << log().toStdString();
    raw_connection other(db.connect_string());
    EXPECT_EQ(other.rows("SELECT a FROM q ORDER BY a"), (QStringList{"0", "1", "2"}));
}

// Esc stops a retrieve with a cancel, which fails the query: the work before it stays.
TEST_F(cut_by_dbms, on_the_native_path_a_cancelled_retrieve_leaves_the_transaction_going) {
    sqlca().disconnect();
    connect_as(kavot::dbms_other, db, true);
    test_support::scripted_boxes boxes;
    type_and_run("CREATE TABLE e (a int);\r\nINSERT INTO e VALUES (1);");
    sqlca().set_async(true);
    window->wf_act_sql_exec("SELECT g, md5(g::text) FROM generate_series(1, 3000000) g");
    ASSERT_TRUE(window->is_in_retrieve());
    stop_retrieve();
    type_and_run("INSERT INTO e VALUES (2);\r\nCOMMIT;");
    EXPECT_TRUE(log().endsWith("COMMIT...完了\r\n")) << log().toStdString();
    raw_connection other(db.connect_string());
    EXPECT_EQ(other.rows("SELECT a FROM e ORDER BY a"), (QStringList{"1", "2"}));
}

// A COMMIT the database turned into a ROLLBACK (a transaction it had aborted) says so.
TEST_F(cut_by_dbms, on_the_native_path_a_commit_that_rolled_back_is_a_failure) {
    sqlca().disconnect();
    connect_as(kavot::dbms_other, db, true);
    type_and_run("CREATE TABLE c (a int);\r\nINSERT INTO c VALUES (1);");
    // A failure of the connection's own, outside the savepoint a statement of the user's has.
    long rows = 0;
    ASSERT_NE(sqlca().native(), nullptr);
    EXPECT_FALSE(sqlca().native()->run("SELECT 1/0", rows));
    sqlca().commit();
    EXPECT_NE(sqlca().SQLCode, 0);
    EXPECT_TRUE(sqlca().SQLErrText.contains("25P02")) << sqlca().SQLErrText.toStdString();
}

TEST_F(cut_by_dbms, psql_lines_are_logged_and_g_sends_the_statement_before_it) {
    window->iv_ini.iv_ini_cut_by_dbms = "YES";
    test_support::scripted_boxes boxes;
    type_and_run(
        "CREATE TABLE r (x int); CREATE TABLE r2 (x int);\r\n"
        "CREATE RULE k AS ON INSERT TO r DO ALSO (INSERT INTO r2 VALUES (new.x); "
        "INSERT INTO r2 VALUES (new.x + 1));\r\n"
        "INSERT INTO r VALUES (1) \\g\r\n"
        "\\copy r from 'r.csv'\r\n");
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text.toStdString();
    EXPECT_EQ(log(),
              "CREATE...完了\r\nCREATE...完了\r\nCREATE...完了\r\nINSERT...完了 1件\r\n"
              "(psql のコマンドは実行しません: \\copy r from 'r.csv')\r\n");
    // The comment leaves a blank: "2 - -1", not "2 --1 ..." with the rest a comment.
    type_and_run("SELECT 2 -/**/-1 AS x, count(*) AS n FROM r2");
    EXPECT_EQ(rows_of(grid()), QStringList{"3|2"});
}

// Connected as "Oracle" to PostgreSQL: what is no SQL*Plus line reaches the database.
TEST_F(cut_by_dbms, as_oracle_sqlplus_lines_are_passed_over_and_logged) {
    sqlca().disconnect();
    connect_as(kavot::dbms_oracle, db);
    window->iv_ini.iv_ini_cut_by_dbms = "YES";
    test_support::scripted_boxes boxes;
    type_and_run(
        "SET SERVEROUTPUT ON\r\nPROMPT don't stop\r\nWHENEVER SQLERROR EXIT\r\n"
        "CREATE TABLE o (x varchar(9))\r\n/\r\nINSERT INTO o VALUES ('a;\r\nb');\r\n");
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text.toStdString();
    EXPECT_EQ(log(),
              "(SQL*Plus のコマンドは実行しません: SET SERVEROUTPUT ON)\r\n"
              "(SQL*Plus のコマンドは実行しません: PROMPT don't stop)\r\n"
              "(SQL*Plus のコマンドは実行しません: WHENEVER SQLERROR EXIT)\r\n"
              "CREATE...完了\r\nINSERT...完了 1件\r\n");
    type_and_run("SELECT count(*) AS n FROM o WHERE x LIKE 'a;%b'");
    EXPECT_EQ(rows_of(grid()), QStringList{"1"});  // the text over two lines, whole
}

// Connected as "SQLServer" to PostgreSQL: a batch goes whole, its ";"s in it, as often as GO says.
TEST_F(cut_by_dbms, as_sql_server_a_batch_runs_whole_as_often_as_its_go_line_says) {
    sqlca().disconnect();
    connect_as(kavot::dbms_sqlserver, db);
    window->iv_ini.iv_ini_cut_by_dbms = "YES";
    test_support::scripted_boxes boxes;
    type_and_run(
        "CREATE TABLE g (x int)\r\nGO\r\n"
        "INSERT INTO g VALUES (1); INSERT INTO g VALUES (2);\r\ngo 2\r\n"
        "SELECT count(*) AS n FROM g");
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text.toStdString();
    EXPECT_EQ(rows_of(grid()), QStringList{"4"});
}

class cut_by_dbms_on_sqlite : public run_test {};

TEST_F(cut_by_dbms_on_sqlite, a_trigger_body_runs_whole_only_with_the_key_on) {
    const auto sqlite = test_support::make_sqlite_database();
    connect_as(kavot::dbms_other, sqlite);
    window->iv_ini.iv_ini_readonly = "NO";
    const QString script =
        "CREATE TABLE IF NOT EXISTS a (x INTEGER); CREATE TABLE IF NOT EXISTS b (y INTEGER);\r\n"
        "CREATE TRIGGER IF NOT EXISTS t AFTER INSERT ON a BEGIN\r\n"
        "  INSERT INTO b VALUES (new.x);\r\n"
        "  INSERT INTO b VALUES (new.x * 10);\r\n"
        "END;\r\n"
        "INSERT INTO a VALUES (4);\r\n";
    {
        // By the plain rules the body's head fails, the rest of the first line is dropped.
        test_support::scripted_boxes boxes({1, 1, 1});
        type_and_run(script);
        EXPECT_FALSE(boxes.shown().empty());
        EXPECT_TRUE(log().startsWith("CREATE...完了\r\nCREATE...エラー")) << log().toStdString();
    }
    window->iv_ini.iv_ini_cut_by_dbms = "YES";
    test_support::scripted_boxes boxes;
    type_and_run(script);
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text.toStdString();
    type_and_run("SELECT group_concat(y) AS ys FROM b");
    EXPECT_EQ(rows_of(grid()), QStringList{"4,40"});
}

}  // namespace
