// The grid's update on real PostgreSQL and SQLite: edited, inserted and deleted rows reach the
// database exactly (read back over a second connection), in the order and form the grid
// promises; a row changed by someone else, a key that does not single out a row and a refused
// statement fail the update, which then keeps every change mark.
#include <gtest/gtest.h>

#include "grid_fixture.h"
#include "support/scripted_ui.h"

// Failures show texts, not code units.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

using grid_test::build;
using test_support::raw_connection;

// The statements the grid handed to sql_preview, as it generated them.
struct preview_recorder {
    QStringList statements;
    explicit preview_recorder(datawindow& grid) {
        QObject::connect(&grid, &datawindow::sql_preview,
                         [this](grid_statement_kind, long, QString* sql, preview_answer*) {
                             statements << *sql;
                         });
    }
};

class grid_update : public ::testing::TestWithParam<bool> {
  protected:
    bool pg() const { return GetParam(); }

    void SetUp() override {
        db = pg() ? test_support::make_pg_database() : test_support::make_sqlite_database();
        other = std::make_unique<raw_connection>(db.connect_string());
    }
    void TearDown() override {
        grid.reset();
        if (session) {
            session->disconnect();
        }
    }

    // Connects the program's session and shows the query in a grid.
    void show(const QString& sql) {
        session = grid_test::connect(db);
        grid = std::make_unique<datawindow>();
        ASSERT_TRUE(build(*grid, *session, sql));
        ASSERT_GE(grid->retrieve(), 0);
        grid->set_update_key_in_place(true);  // as the worksheet sets up its grids
    }

    int update_and_commit() {
        const int result = grid->update_rows();
        if (result > 0) {
            session->commit();
        }
        return result;
    }

    test_support::test_database db;
    std::unique_ptr<raw_connection> other;  // the second connection that reads back
    std::unique_ptr<transaction> session;
    std::unique_ptr<datawindow> grid;
};

INSTANTIATE_TEST_SUITE_P(products, grid_update, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "postgresql" : "sqlite"; });

TEST_P(grid_update, edits_inserts_and_deletes_reach_the_database_as_shown) {
    // SQLite keeps NUMERIC as a double: the exact 38 digits are PostgreSQL's to keep.
    const QString amount_type = pg() ? "NUMERIC(38,10)" : "VARCHAR(60)";
    other->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(40), amount " + amount_type +
                ", born DATE, note VARCHAR(20) DEFAULT 'd')");
    other->exec("INSERT INTO t VALUES (1, 'a', '1.5', '2000-01-01', 'x')");
    other->exec("INSERT INTO t VALUES (2, 'b', NULL, NULL, NULL)");
    other->exec("INSERT INTO t VALUES (3, 'c', '2', '2001-02-03', 'y')");
    other->exec("INSERT INTO t VALUES (4, 'd', '3', NULL, 'z')");
    show("SELECT id, name, amount, born, note FROM t ORDER BY id");
    ASSERT_EQ(grid->row_count(), 4);
    preview_recorder previews(*grid);

    const QString exact = "1234567890123456789012345678.0123456789";
    ASSERT_EQ(grid->set_item(1, 2, QString("O'Brien 山田 ｸﾗｲｱﾝﾄ①")), 1);
    ASSERT_EQ(grid->set_item(1, 3, exact), 1);
    ASSERT_EQ(grid->set_item(2, 4, QString("2024-02-29")), 1);
    ASSERT_EQ(grid->set_item(3, 1, qlonglong(30)), 1);  // a changed key, updated in place
    ASSERT_EQ(grid->set_item(3, 5, QVariant()), 1);
    ASSERT_EQ(grid->delete_row(4), 1);
    const long added = grid->insert_row(0);
    ASSERT_EQ(grid->set_item(added, 1, qlonglong(5)), 1);
    ASSERT_EQ(grid->set_item(added, 2, QString("it's")), 1);
    grid->insert_row(0);  // never given a value: not inserted

    ASSERT_EQ(update_and_commit(), 1);
    EXPECT_EQ(grid->modified_count(), 0);
    EXPECT_EQ(grid->deleted_count(), 0);
    EXPECT_EQ(other->rows("SELECT id, name, amount, born, note FROM t ORDER BY id").join("\n"),
              QStringList({"1|O'Brien 山田 ｸﾗｲｱﾝﾄ①|" + exact + "|2000-01-01|x",
                           "2|b|<null>|2024-02-29|<null>", "5|it's|<null>|<null>|d",
                           "30|c|2" + QString(pg() ? ".0000000000" : "") + "|2001-02-03|<null>"})
                  .join("\n"));
    // Deletes first, then the rows from the top; only changed columns are set; the key's
    // value as read picks the row; an insert leaves out what was not given (the default).
    // The table as the driver names it: PostgreSQL's schema, SQLite's database.
    ASSERT_EQ(previews.statements.size(), 5) << previews.statements.join("\n").toStdString();
    const QString t = pg() ? R"("public"."t")" : R"("main"."t")";
    EXPECT_EQ(previews.statements[0], "DELETE FROM " + t + R"( WHERE "id" = 4)");
    const QString amount = pg() ? exact : "'" + exact + "'";
    EXPECT_EQ(previews.statements[1], "UPDATE " + t +
                                          R"( SET "name" = 'O''Brien 山田 ｸﾗｲｱﾝﾄ①', )"
                                          R"("amount" = )" +
                                          amount + R"( WHERE "id" = 1)");
    EXPECT_EQ(previews.statements[3],
              "UPDATE " + t + R"( SET "id" = 30, "note" = NULL WHERE "id" = 3)");
    EXPECT_EQ(previews.statements[4],
              "INSERT INTO " + t + R"( ("id", "name") VALUES (5, 'it''s'))");

    // Nothing left to send: a second update sends nothing and succeeds.
    previews.statements.clear();
    EXPECT_EQ(grid->update_rows(), 1);
    EXPECT_TRUE(previews.statements.isEmpty());
}

TEST_P(grid_update, a_date_time_key_with_microseconds_finds_its_row) {
    other->exec("CREATE TABLE m (at TIMESTAMP PRIMARY KEY, v VARCHAR(10))");
    other->exec("INSERT INTO m VALUES ('2024-02-29 23:59:59.000123', 'a')");
    other->exec("INSERT INTO m VALUES ('2024-02-29 23:59:59.000124', 'b')");
    show("SELECT at, v FROM m ORDER BY at");
    ASSERT_EQ(grid->row_count(), 2);
    ASSERT_EQ(grid->set_item(2, 2, QString("B")), 1);
    ASSERT_EQ(grid->set_item(1, 1, QString("2000-01-01 00:00:00.5")), 1);
    ASSERT_EQ(update_and_commit(), 1);
    EXPECT_EQ(other->rows("SELECT at, v FROM m ORDER BY at").join(","),
              "2000-01-01 00:00:00.5|a,2024-02-29 23:59:59.000124|B");
}

TEST_P(grid_update, a_row_changed_elsewhere_since_the_retrieve_fails_the_update) {
    other->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(10))");
    other->exec("INSERT INTO t VALUES (1, 'a')");
    other->exec("INSERT INTO t VALUES (2, 'b')");
    show("SELECT id, name FROM t ORDER BY id");
    session->commit();                                 // SQLite: the read lock ends
    other->exec("UPDATE t SET id = 20 WHERE id = 2");  // committed by the other connection

    ASSERT_EQ(grid->set_item(1, 2, QString("A")), 1);
    ASSERT_EQ(grid->set_item(2, 2, QString("B")), 1);
    test_support::scripted_boxes boxes({1});
    EXPECT_EQ(grid->update_rows(), -1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "データベースエラー");
    EXPECT_TRUE(boxes.shown()[0].text.contains("更新する行がデータベースにありません"));
    EXPECT_EQ(grid->modified_count(), 2);  // every mark kept, also the row that was sent
    session->rollback();
    EXPECT_EQ(other->rows("SELECT id, name FROM t ORDER BY id").join(","), "1|a,20|b");
}

TEST_P(grid_update, a_key_that_does_not_single_out_a_row_fails_the_update_and_leaves_nothing) {
    // No primary key, two equal rows: the first columns stand in as the key, as the worksheet
    // sets it up for such a table. The refused statement is undone at once: a later COMMIT
    // writes nothing of it.
    for (const bool deleting : {false, true}) {
        SCOPED_TRACE(deleting ? "delete" : "update");
        other->exec("DROP TABLE IF EXISTS d");
        other->exec("CREATE TABLE d (a INTEGER, b VARCHAR(10))");
        other->exec("INSERT INTO d VALUES (1, 'same')");
        other->exec("INSERT INTO d VALUES (1, 'same')");
        show("SELECT a, b FROM d");
        grid->set_update_table("d");
        for (int c = 1; c <= 2; ++c) {
            grid->set_column_key(c, true);
            grid->set_column_update(c, true);
        }
        if (deleting) {
            ASSERT_EQ(grid->delete_row(1), 1);
        } else {
            ASSERT_EQ(grid->set_item(1, 2, QString("changed")), 1);
        }
        test_support::scripted_boxes boxes({1});
        EXPECT_EQ(grid->update_rows(), -1);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_TRUE(boxes.shown()[0].text.contains("2 行が更新の対象になりました"))
            << boxes.shown()[0].text.toStdString();
        EXPECT_EQ(grid->modified_count() + grid->deleted_count(), 1);
        session->commit();
        EXPECT_EQ(other->rows("SELECT a, b FROM d").join(","), "1|same,1|same");
        grid.reset();
        session->disconnect();
    }
}

TEST_P(grid_update, the_table_of_the_schema_the_query_named_is_the_one_changed) {
    // PostgreSQL: the same table name in two schemas, and one outside the search path. SQLite:
    // a temporary table of the session hides the main database's table of the same name.
    if (pg()) {
        other->exec("CREATE SCHEMA s1");
        other->exec("CREATE SCHEMA hidden");
        for (const char* table : {"s1.t", "public.t", "hidden.t"}) {
            other->exec(
                QString("CREATE TABLE %1 (id INTEGER PRIMARY KEY, v VARCHAR(10))").arg(table));
            other->exec(QString("INSERT INTO %1 VALUES (1, 'old')").arg(table));
        }
    } else {
        other->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v VARCHAR(10))");
        other->exec("INSERT INTO t VALUES (1, 'old')");
    }
    const QStringList shown = pg() ? QStringList{"s1.t", "hidden.t"} : QStringList{"main.t"};
    for (const QString& table : shown) {
        SCOPED_TRACE(table.toStdString());
        session = grid_test::connect(db);
        if (!pg()) {
            session->execute_immediate(
                "CREATE TEMP TABLE t (id INTEGER PRIMARY KEY, v VARCHAR(10))");
            session->execute_immediate("INSERT INTO temp.t VALUES (1, 'temp')");
            ASSERT_EQ(session->SQLCode, 0) << session->SQLErrText.toStdString();
        }
        grid = std::make_unique<datawindow>();
        ASSERT_TRUE(build(*grid, *session, "SELECT id, v FROM " + table));
        ASSERT_EQ(grid->retrieve(), 1);
        ASSERT_EQ(grid->set_item(1, 2, QString("new")), 1);
        test_support::scripted_boxes boxes;  // any box fails the test
        ASSERT_EQ(update_and_commit(), 1);
        EXPECT_EQ(other->rows("SELECT v FROM " + table), QStringList{"new"});
        if (!pg()) {
            QVariant hidden;
            session->select_value("SELECT v FROM temp.t", {}, hidden);
            EXPECT_EQ(hidden.toString(), "temp");
        }
        grid.reset();
        session->disconnect();
    }
    if (pg()) {
        EXPECT_EQ(other->rows("SELECT v FROM public.t"), QStringList{"old"});
    }
}

TEST_P(grid_update, a_name_holding_a_dot_or_quotes_is_written_as_one_name) {
    // The schema a with its table b, and the table "a.b" with the columns "q" (quotes and
    // all) and q.
    if (pg()) {
        other->exec("CREATE SCHEMA a");
        other->exec("CREATE TABLE a.b (id INTEGER PRIMARY KEY, q VARCHAR(10))");
        other->exec("INSERT INTO a.b VALUES (1, 'a.b')");
    }
    other->exec(
        R"(CREATE TABLE "a.b" (id INTEGER PRIMARY KEY, """q""" VARCHAR(10), q VARCHAR(10)))");
    other->exec(R"(INSERT INTO "a.b" VALUES (1, 'quoted', 'plain'))");
    show(R"(SELECT id, """q""" FROM "a.b")");
    ASSERT_EQ(grid->set_item(1, 2, QString("new")), 1);
    test_support::scripted_boxes boxes;  // any box fails the test
    ASSERT_EQ(update_and_commit(), 1);
    EXPECT_EQ(other->rows(R"(SELECT id, """q""", q FROM "a.b")"), QStringList{"1|new|plain"});
    if (pg()) {
        EXPECT_EQ(other->rows("SELECT q FROM a.b"), QStringList{"a.b"});
    }
}

TEST_P(grid_update, a_refused_statement_stops_the_update_with_the_database_text) {
    other->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(10) NOT NULL)");
    other->exec("INSERT INTO t VALUES (1, 'a')");
    other->exec("INSERT INTO t VALUES (2, 'b')");
    other->exec("INSERT INTO t VALUES (3, 'c')");
    show("SELECT id, name FROM t ORDER BY id");
    QString reported;
    QObject::connect(grid.get(), &datawindow::db_error,
                     [&reported](long, const QString& text, int*) { reported = text; });
    ASSERT_EQ(grid->set_item(1, 2, QString("A")), 1);
    ASSERT_EQ(grid->set_item(2, 1, qlonglong(3)), 1);  // the key of row 3: refused
    ASSERT_EQ(grid->set_item(3, 2, QString("C")), 1);
    test_support::scripted_boxes boxes({1});
    EXPECT_EQ(grid->update_rows(), -1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith("SQLDBCode = "));
    EXPECT_FALSE(reported.isEmpty());
    EXPECT_TRUE(boxes.shown()[0].text.contains(reported));
    EXPECT_EQ(grid->modified_count(), 3);
    // The first stays in the open transaction; the third is never sent.
    session->commit();
    EXPECT_EQ(other->rows("SELECT id, name FROM t ORDER BY id").join(","), "1|A,2|b,3|c");
}

TEST_P(grid_update, a_grid_without_an_update_table_says_so_and_sends_nothing) {
    other->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(10))");
    other->exec("INSERT INTO t VALUES (1, 'a')");
    show("SELECT id, name, 1 AS one FROM t");
    grid->set_update_table("?");
    ASSERT_EQ(grid->set_item(1, 2, QString("A")), 1);
    test_support::scripted_boxes boxes({1});
    EXPECT_EQ(grid->update_rows(), -1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "更新するテーブルがありません。");
    EXPECT_EQ(grid->modified_count(), 1);
}

TEST_P(grid_update, new_rows_need_no_key_but_changed_rows_do) {
    other->exec("CREATE TABLE k (a INTEGER, b VARCHAR(10))");
    other->exec("INSERT INTO k VALUES (1, 'one')");
    show("SELECT a, b FROM k");
    grid->set_update_table("k");
    grid->set_column_update(1, true);
    grid->set_column_update(2, true);
    const long added = grid->insert_row(0);
    ASSERT_EQ(grid->set_item(added, 1, qlonglong(2)), 1);
    ASSERT_EQ(update_and_commit(), 1);
    ASSERT_EQ(grid->set_item(1, 2, QString("ONE")), 1);
    test_support::scripted_boxes boxes({1});
    EXPECT_EQ(grid->update_rows(), -1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "キーの列がありません。");
    EXPECT_EQ(other->rows("SELECT a, b FROM k ORDER BY a").join(","), "1|one,2|<null>");
}

TEST_P(grid_update, identifiers_stay_plain_when_the_connection_asks_so) {
    other->exec("CREATE TABLE p (id INTEGER PRIMARY KEY, name VARCHAR(10))");
    other->exec("INSERT INTO p VALUES (1, 'one')");
    session = std::make_unique<transaction>();
    session->DBMS = "ODBC";
    session->DBParm = "ConnectString='" + db.connect_string() + "',DelimitIdentifier='no'";
    session->connect();
    ASSERT_EQ(session->SQLCode, 0) << session->SQLErrText.toStdString();
    grid = std::make_unique<datawindow>();
    ASSERT_TRUE(build(*grid, *session, "SELECT id, name FROM p"));
    ASSERT_EQ(grid->retrieve(), 1);
    preview_recorder previews(*grid);
    ASSERT_EQ(grid->set_item(1, 2, QString("ONE")), 1);
    ASSERT_EQ(update_and_commit(), 1);
    const QString table = pg() ? "public.p" : "main.p";
    EXPECT_EQ(previews.statements,
              QStringList{"UPDATE " + table + " SET name = 'ONE' WHERE id = 1"});
    EXPECT_EQ(other->rows("SELECT name FROM p"), QStringList{"ONE"});
}

TEST_P(grid_update, an_update_during_an_asynchronous_retrieve_is_refused_with_a_message) {
    other->exec("CREATE TABLE t (id INTEGER PRIMARY KEY)");
    other->exec("INSERT INTO t VALUES (1)");
    show("SELECT id FROM t");
    ASSERT_EQ(grid->set_item(1, 1, qlonglong(2)), 1);
    session->set_async(true);
    ASSERT_EQ(grid->retrieve(), 1);  // its end arrives through the event loop
    ASSERT_TRUE(grid->is_retrieving());
    test_support::scripted_boxes boxes({1});
    EXPECT_EQ(grid->update_rows(), -1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "データベースから読込中です");
    grid_test::wait_for_end(*grid);
}

TEST(grid_update_text, names_are_quoted_part_by_part_as_sql_writes_them) {
    const struct {
        const char* name;
        const char* quoted;
    } cases[] = {
        {"emp", R"("emp")"},
        {"scott.EMP", R"("scott"."EMP")"},
        {R"("a.b")", R"("a.b")"},  // one name holding a dot
        {R"("s 1"."a.b")", R"("s 1"."a.b")"},
        {R"("a""b")", R"("a""b")"},  // a quote inside, doubled already
        {R"(a"b)", R"("a""b")"},
        {R"("q" = 1 --)", R"("""q"" = 1 --")"},       // not one quoted part: taken as it stands
        {R"(["dbo"].[t]]x])", R"("""dbo"""."t]x")"},  // SQL Server's brackets
        {"`main`.t", R"("main"."t")"},                // SQLite's back quotes
        {"社員", R"("社員")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quoted_identifier(QString::fromUtf8(c.name)), QString::fromUtf8(c.quoted))
            << c.name;
    }
    // Names the driver gives are never read as SQL.
    EXPECT_EQ(qualified_name({"", "public", R"("q")"}), R"("public"."""q""")");
    EXPECT_EQ(qualified_name({"main", "", "a.b"}), R"("main"."a.b")");
}

TEST(grid_update_text, the_retry_drops_only_quotes_around_a_regular_identifier) {
    const struct {
        const char* sql;
        const char* retry;  // "" = no retry
    } cases[] = {
        {R"(UPDATE "EMP" SET "SAL" = 1 WHERE "EMPNO" = 2)",
         R"(UPDATE EMP SET "SAL" = 1 WHERE "EMPNO" = 2)"},
        {R"(INSERT INTO "scott"."emp" ("a") VALUES (1))",
         R"(INSERT INTO scott."emp" ("a") VALUES (1))"},
        {R"(UPDATE "emp copy" SET "a" = 1)", ""},  // would read as emp with the alias copy
        {R"(UPDATE "a.b" SET "a" = 1)", ""},
        {R"(UPDATE "a""b" SET "a" = 1)", ""},
        {R"(DELETE FROM "" WHERE "a" = 1)", ""},
        {R"(DELETE FROM t WHERE a = '"')", ""},  // no pair
        {"DELETE FROM t", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(without_first_quotes(c.sql), c.retry) << c.sql;
    }
}

TEST(grid_update_text, only_a_name_not_found_asks_for_the_retry) {
    const struct {
        const char* state;
        long db_code;
        const char* text;
        bool not_found;
    } cases[] = {
        {"42P01", 1, "ERROR: relation \"EMP\" does not exist", true},
        {"42703", 1, "ERROR: column \"SAL\" does not exist", true},
        {"42S02", 208, "Invalid object name 'EMP'.", true},
        {"42S22", 207, "Invalid column name 'SAL'.", true},
        {"42S02", 942, "ORA-00942: table or view does not exist", true},
        {"HY000", 904, "ORA-00904: invalid identifier", true},
        {"HY000", 1, "[SQLite]no such table: EMP (1)", true},
        {"23514", 1, "ERROR: new row violates check constraint", false},
        {"55P03", 1, "ERROR: canceling statement due to lock timeout", false},
        {"57014", 1, "ERROR: canceling statement due to statement timeout", false},
        {"HY000", 19, "[SQLite]CHECK constraint failed (19)", false},
    };
    for (const auto& c : cases) {
        transaction session;
        session.SQLCode = -1;
        session.SQLState = c.state;
        session.SQLDBCode = c.db_code;
        session.SQLErrText = c.text;
        EXPECT_EQ(says_name_not_found(session), c.not_found) << c.text;
    }
}

}  // namespace

namespace {

// A value the table generates itself is refused in an INSERT or UPDATE: the grid never writes
// one, even where a caller marks the column updatable.
TEST_P(grid_update, a_generated_column_is_left_out_of_insert_and_set) {
    other->exec(
        "CREATE TABLE g (id INTEGER PRIMARY KEY, a INTEGER, "
        "twice INTEGER GENERATED ALWAYS AS (a * 2) STORED)");
    other->exec("INSERT INTO g (id, a) VALUES (1, 1)");
    show("SELECT id, a, twice FROM g ORDER BY id");
    ASSERT_TRUE(grid->description().columns[2].generated);
    grid->set_column_update(3, true);
    ASSERT_EQ(grid->set_item(1, 2, 5), 1);
    ASSERT_EQ(grid->set_item(1, 3, 99), 1);
    ASSERT_EQ(grid->import_string("2\t7\t99\r\n"), 1);
    preview_recorder recorder(*grid);
    ASSERT_EQ(update_and_commit(), 1);
    ASSERT_EQ(recorder.statements.size(), 2);
    for (const QString& sql : recorder.statements) {
        EXPECT_FALSE(sql.contains("twice")) << sql.toStdString();
    }
    EXPECT_EQ(other->rows("SELECT id, a, twice FROM g ORDER BY id"),
              QStringList({"1|5|10", "2|7|14"}));
}

}  // namespace
