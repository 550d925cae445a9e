// RUNSTOP: a run stops at its first failing statement, which the editor then selects, and a run
// of more than one statement ends with a line of its counts and time. Off, a run goes on after
// each error box, as it always did.
#include <QRegularExpression>
#include <QTextCursor>

#include "worksheet/run_fixture.h"

namespace {

using test_support::raw_connection;
using test_support::scripted_boxes;

const QString script = QStringLiteral(
    "INSERT INTO t VALUES (1);\r\n"
    "-- the next one fails\r\n"
    "  INSERT INTO nowhere\r\n"
    "  VALUES (2);\r\n"
    "INSERT INTO t VALUES (3);\r\n");

class runstop : public run_test, public ::testing::WithParamInterface<database_case> {
  protected:
    void start(const QStringList& settings) {
        reload_with(settings);
        db = GetParam().make();
        raw_connection(db.connect_string()).exec("CREATE TABLE t (a INTEGER)");
        connect_as(kavot::dbms_other, db);
    }
    // The log with the time of the summary line made "T".
    QString log_without_time() const {
        return QString(log()).replace(QRegularExpression(QStringLiteral(" \\d+\\.\\d\\d秒\\)")),
                                      QStringLiteral(" T秒)"));
    }
    QString selected() const {
        return page()->mle_sql->textCursor().selectedText().replace(QChar::ParagraphSeparator,
                                                                    u'\n');
    }
    test_support::test_database db;
};

TEST_P(runstop, on_the_run_stops_at_the_failing_statement_and_selects_it) {
    start({"READONLY=NO", "RUNSTOP=YES"});
    scripted_boxes boxes({1});
    type_and_run(script);
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(log_without_time(),
              "INSERT...完了 1件\r\nINSERT...エラー\r\n"
              "(2件 実行: 成功 1件・エラー 1件 T秒)\r\n");
    EXPECT_EQ(selected(), "INSERT INTO nowhere\n  VALUES (2)");
    type_and_run("SELECT a FROM t;");
    EXPECT_EQ(rows_of(grid()), QStringList{"1"});
}

TEST_P(runstop, on_a_run_ending_in_a_query_tells_its_counts_after_the_rows) {
    start({"READONLY=NO", "RUNSTOP=YES"});
    type_and_run("INSERT INTO t VALUES (1);\r\nINSERT INTO t VALUES (2);\r\nSELECT a FROM t;");
    EXPECT_EQ(log_without_time(), "2件 表示されました\r\n(3件 実行: 成功 3件・エラー 0件 T秒)\r\n");
    // One statement alone is no run to count.
    const QString before = log();
    type_and_run("INSERT INTO t VALUES (3);");
    EXPECT_EQ(log(), before + "INSERT...完了 1件\r\n");
}

TEST_P(runstop, off_the_run_goes_on_after_the_error) {
    start({"READONLY=NO"});
    scripted_boxes boxes({1});
    type_and_run(script);
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(log(), "INSERT...完了 1件\r\nINSERT...エラー\r\nINSERT...完了 1件\r\n");
    EXPECT_EQ(selected(), "");
    type_and_run("SELECT a FROM t ORDER BY a;");
    EXPECT_EQ(rows_of(grid()), (QStringList{"1", "3"}));
}

INSTANTIATE_TEST_SUITE_P(databases, runstop, both_databases(), database_name);

}  // namespace
