// The comparison of two results read from real PostgreSQL and SQLite tables, without any
// widget: rows matched by the primary key (changed cells, rows only in one), by every column
// when there is none (duplicates pairing off in order), values matched by what they are across
// kinds, the columns paired by name, and a stop.
#include <gtest/gtest.h>

#include <QStringList>

#include "core_fixture.h"
#include "grid/core/grid_compare.h"
#include "grid/core/grid_document.h"
#include "grid/core/grid_fetch.h"
#include "platform/session/sqlca.h"

namespace {

using test_support::raw_connection;

class grid_compare : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        db = GetParam() ? test_support::make_pg_database() : test_support::make_sqlite_database();
        other = std::make_unique<raw_connection>(db.connect_string());
        session = grid_test::connect(db);
    }
    void TearDown() override { session->disconnect(); }

    // Describes the query and reads all its rows into the document, as a retrieve leaves them.
    void load(grid_document& document, const QString& sql) {
        QString error;
        ASSERT_TRUE(document.create(describe_select(*session, sql, grid_test::presentation, error)))
            << error.toStdString();
        std::lock_guard lock(session->operation_mutex());
        grid_fetch fetch(*session, document.description());
        ASSERT_TRUE(fetch.open(sql)) << fetch.error_text().toStdString();
        while (fetch.read(document.storage(), 1000) > 0) {
        }
        fetch.close();
    }

    // Each row's mark: "-" none, "only", or the numbers of its changed columns ("2,3").
    static QStringList marks_of(const compare_marks& marks, const grid_storage& rows) {
        QStringList shown;
        for (long r = 1; r <= rows.row_count(); ++r) {
            switch (marks.row_mark(r)) {
                case compare_mark::none:
                    shown << "-";
                    break;
                case compare_mark::only_here:
                    shown << "only";
                    break;
                case compare_mark::changed: {
                    QStringList columns;
                    for (int c = 1; c <= rows.column_count(); ++c) {
                        if (marks.cell_changed(r, c)) {
                            columns << QString::number(c);
                        }
                    }
                    shown << columns.join(",");
                    break;
                }
            }
        }
        return shown;
    }

    test_support::test_database db;
    std::unique_ptr<raw_connection> other;
    std::unique_ptr<transaction> session;
    grid_document left;
    grid_document right;
};

INSTANTIATE_TEST_SUITE_P(products, grid_compare, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "postgresql" : "sqlite"; });

TEST_P(grid_compare, rows_match_by_the_primary_key_and_changed_cells_are_marked_on_both_sides) {
    other->exec("CREATE TABLE before_t (id INTEGER PRIMARY KEY, name VARCHAR(20), amount INTEGER)");
    other->exec("CREATE TABLE after_t (id INTEGER PRIMARY KEY, name VARCHAR(20), amount INTEGER)");
    for (const char* row :
         {"1, 'same', 10", "2, 'old', 20", "3, 'gone', 30", "5, 'x', NULL", "6, 'both', 60"}) {
        other->exec(QString("INSERT INTO before_t VALUES (%1)").arg(row));
    }
    for (const char* row :
         {"1, 'same', 10", "2, 'new', 20", "4, 'added', 40", "5, 'x', 0", "6, 'BOTH', 61"}) {
        other->exec(QString("INSERT INTO after_t VALUES (%1)").arg(row));
    }
    load(left, "SELECT id, name, amount FROM before_t ORDER BY id");
    load(right, "SELECT amount, name, id FROM after_t ORDER BY id DESC");  // other order
    ASSERT_TRUE(left.description().key_is_primary);

    QStringList unpaired;
    const auto columns = compare_columns(left.description(), right.description(), &unpaired);
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_TRUE(unpaired.isEmpty());
    EXPECT_TRUE(columns[0].key);  // id, and only id
    EXPECT_FALSE(columns[1].key);
    EXPECT_FALSE(columns[2].key);
    EXPECT_EQ(columns[2].right, 1);  // amount is right's first column

    result_compare comparison(left.storage(), right.storage(), columns);
    ASSERT_TRUE(comparison.run());
    const compare_counts& counts = comparison.counts();
    EXPECT_EQ(counts.only_left, 1);
    EXPECT_EQ(counts.only_right, 1);
    EXPECT_EQ(counts.changed, 3);
    EXPECT_EQ(counts.same, 1);
    EXPECT_EQ(counts.cells, 4);
    // Left by id 1..6 without 4; right by id 6 down to 1 without 3, columns amount, name, id.
    EXPECT_EQ(marks_of(comparison.left_marks(), left.storage()),
              (QStringList{"-", "2", "only", "3", "2,3"}));
    EXPECT_EQ(marks_of(comparison.right_marks(), right.storage()),
              (QStringList{"1,2", "1", "only", "2", "-"}));
}

TEST_P(grid_compare, without_a_primary_key_every_column_is_the_key_and_duplicates_pair_off) {
    other->exec("CREATE TABLE l (a INTEGER, b VARCHAR(10))");
    other->exec("CREATE TABLE r (a INTEGER, b VARCHAR(10))");
    for (const char* row : {"1, 'a'", "1, 'a'", "2, 'b'", "3, NULL"}) {
        other->exec(QString("INSERT INTO l VALUES (%1)").arg(row));
    }
    for (const char* row : {"1, 'a'", "2, 'b'", "2, 'b'", "3, NULL"}) {
        other->exec(QString("INSERT INTO r VALUES (%1)").arg(row));
    }
    load(left, "SELECT a, b FROM l");
    load(right, "SELECT a, b FROM r");
    const auto columns = compare_columns(left.description(), right.description(), nullptr);
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_TRUE(columns[0].key && columns[1].key);

    result_compare comparison(left.storage(), right.storage(), columns);
    ASSERT_TRUE(comparison.run());
    EXPECT_EQ(comparison.counts().only_left, 1);
    EXPECT_EQ(comparison.counts().only_right, 1);
    EXPECT_EQ(comparison.counts().same, 3);  // NULL matches NULL
    EXPECT_EQ(comparison.counts().changed, 0);
    // The first of two equal rows pairs with the first of its kind on the other side.
    EXPECT_EQ(marks_of(comparison.left_marks(), left.storage()),
              (QStringList{"-", "only", "-", "-"}));
    EXPECT_EQ(marks_of(comparison.right_marks(), right.storage()),
              (QStringList{"-", "-", "only", "-"}));
}

TEST_P(grid_compare, values_match_by_what_they_are_and_columns_pair_by_name) {
    // The same numbers kept as an integer, a decimal and a double; dates as the product keeps
    // them. A column of one side only is left out and named.
    other->exec(
        "CREATE TABLE l (id INTEGER PRIMARY KEY, n INTEGER, d NUMERIC(6,2), day DATE, "
        "only_left VARCHAR(5))");
    other->exec(
        "CREATE TABLE r (id INTEGER PRIMARY KEY, day DATE, D NUMERIC(8,3), N NUMERIC(8,2))");
    other->exec("INSERT INTO l VALUES (1, 10, 1.50, '2024-01-02', 'x')");
    other->exec("INSERT INTO l VALUES (2, -3, 0, '2024-01-03', 'y')");
    other->exec("INSERT INTO r VALUES (1, '2024-01-02', 1.5, 10.00)");
    other->exec("INSERT INTO r VALUES (2, '2024-01-04', 0.000, -3)");
    load(left, "SELECT id, n, d, day, only_left FROM l ORDER BY id");
    load(right, "SELECT id, day, D, N FROM r ORDER BY id");
    QStringList unpaired;
    const auto columns = compare_columns(left.description(), right.description(), &unpaired);
    EXPECT_EQ(unpaired, QStringList{"only_left"});
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[1].right, 4);  // n and N
    EXPECT_EQ(columns[2].right, 3);

    result_compare comparison(left.storage(), right.storage(), columns);
    ASSERT_TRUE(comparison.run());
    EXPECT_EQ(comparison.counts().same, 1);
    EXPECT_EQ(comparison.counts().changed, 1);
    EXPECT_EQ(comparison.counts().cells, 1);
    EXPECT_EQ(marks_of(comparison.left_marks(), left.storage()), (QStringList{"-", "4"}));
    EXPECT_EQ(marks_of(comparison.right_marks(), right.storage()), (QStringList{"-", "2"}));
}

TEST_P(grid_compare, a_stop_leaves_no_marks) {
    other->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v INTEGER)");
    load(left, "SELECT id, v FROM t");
    // Enough rows that the stop is looked at: written straight into the storage.
    grid_storage many(left.description());
    const std::uint32_t first = many.add_rows(20000);
    for (std::uint32_t i = 0; i < 20000; ++i) {
        many.put_integer(0, first + i, i);
        many.put_integer(1, first + i, i);
    }
    const auto columns = compare_columns(left.description(), left.description(), nullptr);
    result_compare comparison(many, many, columns);
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(comparison.run(&stop));
    EXPECT_TRUE(comparison.left_marks().empty());
    EXPECT_EQ(comparison.left_marks().row_mark(1), compare_mark::none);
    EXPECT_EQ(comparison.counts().only_left, 0);
    ASSERT_TRUE(comparison.run());
    EXPECT_EQ(comparison.counts().same, 20000);
}

}  // namespace
