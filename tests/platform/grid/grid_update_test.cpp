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
        QObject::connect(
            &grid, &datawindow::sql_preview,
            [this](grid_statement_kind, long, QString* sql, int*) { statements << *sql; });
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
    ASSERT_EQ(previews.statements.size(), 5) << previews.statements.join("\n").toStdString();
    EXPECT_EQ(previews.statements[0], R"(DELETE FROM "t" WHERE "id" = 4)");
    const QString amount = pg() ? exact : "'" + exact + "'";
    EXPECT_EQ(previews.statements[1], R"(UPDATE "t" SET "name" = 'O''Brien 山田 ｸﾗｲｱﾝﾄ①', )"
                                      R"("amount" = )" +
                                          amount + R"( WHERE "id" = 1)");
    EXPECT_EQ(previews.statements[3], R"(UPDATE "t" SET "id" = 30, "note" = NULL WHERE "id" = 3)");
    EXPECT_EQ(previews.statements[4], R"(INSERT INTO "t" ("id", "name") VALUES (5, 'it''s'))");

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

TEST_P(grid_update, a_key_that_does_not_single_out_a_row_fails_the_update) {
    // No primary key, two equal rows: the first columns stand in as the key, as the worksheet
    // sets it up for such a table.
    other->exec("CREATE TABLE d (a INTEGER, b VARCHAR(10))");
    other->exec("INSERT INTO d VALUES (1, 'same')");
    other->exec("INSERT INTO d VALUES (1, 'same')");
    show("SELECT a, b FROM d");
    grid->set_update_table("d");
    for (int c = 1; c <= 2; ++c) {
        grid->set_column_key(c, true);
        grid->set_column_update(c, true);
    }
    ASSERT_EQ(grid->set_item(1, 2, QString("changed")), 1);
    test_support::scripted_boxes boxes({1});
    EXPECT_EQ(grid->update_rows(), -1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].text.contains("2 行が更新の対象になりました"))
        << boxes.shown()[0].text.toStdString();
    EXPECT_EQ(grid->modified_count(), 1);
    session->rollback();
    EXPECT_EQ(other->rows("SELECT a, b FROM d").join(","), "1|same,1|same");
}

TEST_P(grid_update, a_refused_statement_stops_the_update_with_the_database_text) {
    other->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(10) NOT NULL)");
    other->exec("INSERT INTO t VALUES (1, 'a')");
    other->exec("INSERT INTO t VALUES (2, 'b')");
    other->exec("INSERT INTO t VALUES (3, 'c')");
    show("SELECT id, name FROM t ORDER BY id");
    preview_recorder previews(*grid);
    QString reported;
    QObject::connect(grid.get(), &datawindow::db_error,
                     [&reported](long, const QString& text, int*) { reported = text; });
    ASSERT_EQ(grid->set_item(1, 2, QString("A")), 1);
    ASSERT_EQ(grid->set_item(2, 1, qlonglong(3)), 1);  // the key of row 3: refused
    ASSERT_EQ(grid->set_item(3, 2, QString("C")), 1);
    test_support::scripted_boxes boxes({1});
    EXPECT_EQ(grid->update_rows(), -1);
    EXPECT_EQ(previews.statements.size(), 2)  // the third is never tried
        << previews.statements.join("\n").toStdString();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith("SQLDBCode = "));
    EXPECT_FALSE(reported.isEmpty());
    EXPECT_TRUE(boxes.shown()[0].text.contains(reported));
    EXPECT_EQ(grid->modified_count(), 3);
    session->rollback();
    EXPECT_EQ(other->rows("SELECT id, name FROM t ORDER BY id").join(","), "1|a,2|b,3|c");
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
    EXPECT_EQ(previews.statements, QStringList{"UPDATE p SET name = 'ONE' WHERE id = 1"});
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

TEST(grid_update_text, identifiers_are_quoted_part_by_part) {
    EXPECT_EQ(quoted_identifier("emp"), R"("emp")");
    EXPECT_EQ(quoted_identifier("scott.EMP"), R"("scott"."EMP")");
    EXPECT_EQ(quoted_identifier(R"("my.table")"), R"("my.table")");
    EXPECT_EQ(quoted_identifier(R"(a"b)"), R"("a""b")");
    EXPECT_EQ(quoted_identifier("社員"), R"("社員")");
}

}  // namespace
