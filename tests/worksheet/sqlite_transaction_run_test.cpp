// F5 on SQLite inside the session's transaction: a large query streams into the grid, Esc keeps
// the rows read so far, and the change made before it still waits for COMMIT.
#include <QElapsedTimer>

#include "app/constants.h"
#include "worksheet/run_fixture.h"

namespace {

using test_support::raw_connection;

class sqlite_transaction_run : public run_test {};

TEST_F(sqlite_transaction_run, esc_during_a_large_query_keeps_the_rows_and_the_transaction) {
    const auto db = test_support::make_sqlite_database();
    raw_connection other(db.connect_string());
    other.exec("CREATE TABLE t (a INTEGER)");
    connect_as(kavot::dbms_other, db);
    window->iv_ini.iv_ini_readonly = "NO";
    window->iv_ini.iv_ini_async = "YES";
    type_and_run("INSERT INTO t VALUES (1)");
    ASSERT_EQ(log(), "INSERT...完了 1件\r\n");

    // 5,000,000 rows, made as they are read: only Esc ends the retrieve soon.
    page()->uf_set_sql(
        "SELECT x AS id, printf('%040d', x) AS label FROM (WITH RECURSIVE c(x) AS (SELECT 1 "
        "UNION ALL SELECT x + 1 FROM c LIMIT 5000000) SELECT x FROM c)");
    page()->mle_sql->setFocus();
    QTest::keyClick(page()->mle_sql, Qt::Key_F5);
    ASSERT_TRUE(window->is_in_retrieve());
    QElapsedTimer clock;
    clock.start();
    while (grid()->row_count() == 0 && clock.elapsed() < 60000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_GT(grid()->row_count(), 0);
    page()->mle_sql->setFocus();
    QTest::keyClick(page()->mle_sql, Qt::Key_Escape);
    wait_for_retrieve();
    const long kept = grid()->row_count();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 5000000);
    EXPECT_EQ(log(), QString::number(kept) + "件 表示されました\r\n(読込中止)\r\n");
    EXPECT_EQ(grid()->get_item_text(1, 1), "1");

    EXPECT_TRUE(other.rows("SELECT a FROM t").isEmpty());  // still waiting for COMMIT
    type_and_run("COMMIT");
    EXPECT_EQ(other.rows("SELECT a FROM t"), QStringList{"1"});
}

}  // namespace
