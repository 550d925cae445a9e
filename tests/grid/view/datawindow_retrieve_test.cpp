// Retrieving real results into the grid: values of every type with NULLs and Japanese texts,
// texts longer than the driver declares, synchronous and asynchronous retrieves, cancel, and
// database errors in the middle of a result.
#include <gtest/gtest.h>

#include <QThread>
#include <QTimer>
#include "grid_fixture.h"

#include "support/scripted_ui.h"

namespace {

using grid_test::build;
using grid_test::rows;
using grid_test::wait_for_end;

// What the grid announced, in order: "start", "row n", "end n", "error".
struct recorder {
    // Rows are not entered here but followed by the two fields below, so the expected lists stay
    // short even for 25000 rows.
    std::vector<QString> events;
    long rows_seen = 0;
    bool rows_in_order = true;
    // Handed back to the grid through the pointer of db_error. A test that wants the grid's own
    // message box sets it to 0 before the retrieve.
    int error_answer = 1;
    QString error_text;

    // The handlers hold this object's address, so a recorder must stay where it was made while the
    // grid can still notify. Make it before the retrieve, or "start" is missed.
    explicit recorder(datawindow& grid) {
        QObject::connect(&grid, &datawindow::retrieve_start, [this] { events.push_back("start"); });
        QObject::connect(&grid, &datawindow::retrieve_row, [this](long r) {
            // Rows must come as 1, 2, 3 and so on: after 1 and 2 a 4 clears the flag, and &= keeps
            // it cleared. rows_seen is not reset by a new start, so the flag is meaningful for the
            // first retrieve of a recorder only.
            rows_in_order &= r == rows_seen + 1;
            rows_seen = r;
        });
        QObject::connect(&grid, &datawindow::retrieve_end,
                         [this](long n) { events.push_back("end " + QString::number(n)); });
        QObject::connect(&grid, &datawindow::db_error,
                         [this](long, const QString& text, int* answer) {
                             events.push_back("error");
                             error_text = text;
                             *answer = error_answer;
                         });
    }
};

// 5003 characters, or 15003 bytes in UTF-8, as the repeated character takes three bytes. The
// different tail shows that the text was not cut off.
const QString long_text = QString(5000, QChar(u'長')) + "end";

class grid_retrieve : public ::testing::TestWithParam<grid_test::database_path> {
  protected:
    void SetUp() override {
        db_ = grid_test::make_database(GetParam());
        test_support::raw_connection raw(db_.connect_string());
        // NUMERIC(38,10) leaves 28 digits before the point, and row 1 uses all 38 digits, far more
        // than a double can hold.
        raw.exec(
            QString("CREATE TABLE t (id INTEGER PRIMARY KEY, amount %1, ratio DOUBLE PRECISION, "
                    "name VARCHAR(3), born DATE, seen TIMESTAMP, at_time TIME, memo TEXT)")
                .arg(pg() ? "NUMERIC(38,10)" : "NUMERIC(12,2)"));
        // SQLite does not enforce VARCHAR(3), so its row stores eight characters in name, more
        // than the column declares. PostgreSQL would refuse them and gets exactly three.
        raw.exec(QString("INSERT INTO t VALUES (1, %1, 1.5, '%2', '2024-01-02', "
                         "'2024-01-02 03:04:05.5', '12:34:56', '%3')")
                     .arg(pg() ? "1234567890123456789012345678.0123456789" : "12.25",
                          pg() ? "日本語" : "日本語ﾃｷｽﾄ①", long_text));
        raw.exec("INSERT INTO t VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
        // Row 3 has an empty name where row 2 has NULL, so the two must stay distinct. It also
        // brings negative numbers and a time with a fraction of a second.
        raw.exec(
            "INSERT INTO t VALUES (3, -0.5, -2, '', '1999-12-31', '1999-12-31 23:59:59', "
            "'00:00:00.25', 'x')");
        // The table is filled through a separate raw connection; the session under test connects
        // only afterwards, by the path the parameter names.
        session_ = grid_test::connect(db_, GetParam().native);
    }
    bool pg() const { return GetParam().pg; }

    test_support::test_database db_;
    std::unique_ptr<transaction> session_;
};

TEST_P(grid_retrieve, every_type_with_nulls_and_japanese_texts_arrives_whole) {
    datawindow grid;
    ASSERT_TRUE(build(grid, *session_, "SELECT * FROM t ORDER BY id"));
    recorder seen(grid);
    EXPECT_EQ(grid.retrieve(), 3);
    // NULL is written as <null>, while the empty name of row 3 leaves nothing between two bars.
    // PostgreSQL pads -0.5 to the ten decimals of its column; SQLite returns it without padding.
    const QStringList expected{
        pg() ? "1|1234567890123456789012345678.0123456789|1.5|日本語|2024/01/02|"
               "2024/01/02 03:04:05.5|12:34:56|" +
                   long_text
             : "1|12.25|1.5|日本語ﾃｷｽﾄ①|2024/01/02|2024/01/02 03:04:05.5|12:34:56|" + long_text,
        "2|<null>|<null>|<null>|<null>|<null>|<null>|<null>",
        pg() ? "3|-0.5000000000|-2||1999/12/31|1999/12/31 23:59:59|00:00:00.25|x"
             : "3|-0.5|-2||1999/12/31|1999/12/31 23:59:59|00:00:00.25|x",
    };
    EXPECT_EQ(rows(grid), expected);
    EXPECT_EQ(seen.events, (std::vector<QString>{"start", "end 3"}));
    EXPECT_EQ(seen.rows_seen, 3);
    EXPECT_TRUE(seen.rows_in_order);
    EXPECT_EQ(grid.get_row(), 1);
    EXPECT_EQ(grid.get_item(1, 1).toLongLong(), 1);
    EXPECT_FALSE(grid.get_item(2, 3).isValid()) << "a NULL reads as no value";

    // A second retrieve replaces the rows, changes and selection.
    grid.set_item(1, 4, QString("new"));
    // With a changed value, an added row and a selection in place, the checks after the second
    // retrieve would notice whichever of them survived.
    grid.insert_row(0);
    grid.select_row(2, true);
    EXPECT_EQ(grid.retrieve(), 3);
    EXPECT_EQ(rows(grid), expected);
    EXPECT_EQ(grid.modified_count(), 0);
    EXPECT_EQ(grid.get_selected_row(0), 0);
}

// The ids are 1 to 3, so nothing matches. An empty result is still a success: retrieve() gives 0
// and not -1, and the end is announced, but the current row is 0 instead of 1.
TEST_P(grid_retrieve, an_empty_result_leaves_no_current_row) {
    datawindow grid;
    ASSERT_TRUE(build(grid, *session_, "SELECT id, name FROM t WHERE id > 100"));
    recorder seen(grid);
    EXPECT_EQ(grid.retrieve(), 0);
    EXPECT_EQ(grid.row_count(), 0);
    EXPECT_EQ(grid.get_row(), 0);
    EXPECT_EQ(seen.events, (std::vector<QString>{"start", "end 0"}));
}

TEST_P(grid_retrieve, asynchronous_retrieve_delivers_every_row_on_the_user_interface_thread) {
    datawindow grid;
    const QString sql = pg() ? "SELECT i, 'v' || i AS v FROM generate_series(1, 25000) i"
                             : "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
                               "WHERE i < 25000) SELECT i, 'v' || i AS v FROM c";
    ASSERT_TRUE(build(grid, *session_, sql));
    recorder seen(grid);
    bool off_thread = false;
    // A lambda connected without a context object runs in the thread that emits the signal, so it
    // sees where the row was really announced. One wrong thread among the 25000 rows is enough to
    // set the flag for good.
    QObject::connect(&grid, &datawindow::retrieve_row,
                     [&](long) { off_thread |= QThread::currentThread() != grid.thread(); });
    session_->set_async(true);
    EXPECT_EQ(grid.retrieve(), 1);
    // No event has been processed since the call, so the retrieve must still count as running
    // here.
    EXPECT_TRUE(grid.is_retrieving());
    wait_for_end(grid);
    EXPECT_FALSE(off_thread);
    EXPECT_EQ(seen.events, (std::vector<QString>{"start", "end 25000"}));
    EXPECT_TRUE(seen.rows_in_order);
    ASSERT_EQ(grid.row_count(), 25000);
    EXPECT_EQ(grid.get_item_text(25000, 2), "v25000");
    EXPECT_EQ(grid.get_row(), 1);
    // The connection is free again for the next statement.
    QString error;
    // An empty description would mean that the session was still held by the finished retrieve.
    EXPECT_FALSE(describe_select(*session_, "SELECT id FROM t", "", error).empty());
}

TEST_P(grid_retrieve, cancel_stops_a_long_asynchronous_retrieve_and_keeps_the_rows_read) {
    datawindow grid;
    if (!pg()) {
        test_support::raw_connection raw(db_.connect_string());
        // Joined with itself, this table of 1000 rows gives 1000 * 1000 = 1000000 rows without a
        // recursive query in the retrieve.
        raw.exec("CREATE TABLE n (i INTEGER PRIMARY KEY)");
        // (sqliteodbc with StepAPI=1 runs a statement that begins with WITH only when fetched)
        raw.exec(
            "INSERT INTO n WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
            "WHERE i < 1000) SELECT i FROM c");
    }
    // A million rows from SQLite, streamed: the fetch stops between two driver calls.
    const QString sql = pg() ? "SELECT i, repeat('x', 20) AS v FROM generate_series(1, 50000000) i"
                             : "SELECT a.i * 1000 + b.i AS i, 'xxxxxxxxxx' AS v FROM n a, n b";
    ASSERT_TRUE(build(grid, *session_, sql));
    recorder seen(grid);
    QObject::connect(&grid, &datawindow::retrieve_rows, [&](long, long) {
        // Each batch announced during the retrieve cancels again and must be answered with 0. The
        // condition leaves out a notification after the retrieve is over, when db_cancel() returns
        // -1.
        if (grid.is_retrieving()) {
            EXPECT_EQ(grid.db_cancel(), 0);
        }
    });
    session_->set_async(true);
    ASSERT_EQ(grid.retrieve(), 1);
    wait_for_end(grid);
    ASSERT_FALSE(seen.events.empty());
    const long n = grid.row_count();
    EXPECT_GT(n, 0) << seen.error_text.toStdString();
    // Fewer rows than the query yields proves that the fetch stopped early; how many arrive
    // depends on timing, so no exact number is expected.
    EXPECT_LT(n, pg() ? 50000000 : 1000000);
    EXPECT_EQ(seen.events.back(), "end " + QString::number(n));
    EXPECT_EQ(std::count(seen.events.begin(), seen.events.end(), QString("error")), 0)
        << "a cancel is no database error: " << seen.error_text.toStdString();
    // Only the PostgreSQL query numbers its rows from 1. The SQLite one starts at 1 * 1000 + 1 =
    // 1001 at the lowest, and its join promises no order.
    if (pg()) {
        EXPECT_EQ(grid.get_item(n, 1).toLongLong(), n) << "the rows read so far stay, in order";
    }
    EXPECT_EQ(grid.db_cancel(), -1) << "nothing left to cancel";

    // The session works on: a new retrieve of the same grid succeeds.
    session_->rollback();
    session_->set_async(false);
    // The next retrieve goes through a second grid on the same session, synchronously, so the 3 it
    // returns is the row count.
    datawindow again;
    ASSERT_TRUE(build(again, *session_, "SELECT id FROM t ORDER BY id"));
    EXPECT_EQ(again.retrieve(), 3);
}

INSTANTIATE_TEST_SUITE_P(paths, grid_retrieve, grid_test::all_paths, grid_test::path_name);

// PostgreSQL through psqlODBC (false) and through libpq (true).
class grid_retrieve_cancel : public ::testing::TestWithParam<bool> {};
class grid_retrieve_numbers : public ::testing::TestWithParam<bool> {};

// GoogleTest appends this to the test's name, so it has to be unique within the suite and made of
// letters, digits and underscores.
std::string pg_path_name(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "native" : "odbc";
}

TEST_P(grid_retrieve_cancel, reaches_a_postgresql_statement_still_executing) {
    const auto db = test_support::make_pg_database();
    auto session = grid_test::connect(db, GetParam());
    datawindow grid;
    // The only row is not ready before the sleep ends, so stopping between two fetches would not
    // help: the cancel has to reach the server while the statement executes.
    ASSERT_TRUE(build(grid, *session, "SELECT 1 AS one, pg_sleep(120) AS s"));
    recorder seen(grid);
    session->set_async(true);
    ASSERT_EQ(grid.retrieve(), 1);
    // The timer fires from the event processing of the wait below. With the grid as its context
    // the call is dropped if the grid is destroyed first.
    QTimer::singleShot(300, &grid, [&] { grid.db_cancel(); });
    wait_for_end(grid, 60);  // without the cancel the statement would wait two minutes
    EXPECT_EQ(seen.events, (std::vector<QString>{"start", "end 0"}));
}

// The disconnect waits for the connection: the fetch must stop for it, not read on to the end
// while the user-interface thread waits.
TEST_P(grid_retrieve_cancel, disconnecting_the_session_stops_a_running_retrieve) {
    const auto db = test_support::make_pg_database();
    auto session = grid_test::connect(db, GetParam());
    datawindow grid;
    ASSERT_TRUE(build(grid, *session, "SELECT i FROM generate_series(1, 50000000) i"));
    recorder seen(grid);
    bool disconnected = false;
    QObject::connect(&grid, &datawindow::retrieve_rows, [&](long, long) {
        if (!disconnected) {
            // Set before the call, so that a batch announced while the disconnect is under way
            // does not disconnect again.
            disconnected = true;
            session->disconnect();
        }
    });
    session->set_async(true);
    ASSERT_EQ(grid.retrieve(), 1);
    wait_for_end(grid);
    ASSERT_TRUE(disconnected);
    EXPECT_GT(grid.row_count(), 0);
    EXPECT_LT(grid.row_count(), 50000000);
    // Like a cancel, the disconnect ends the retrieve in the regular way: the end carries the
    // number of rows kept, and no error is announced.
    EXPECT_EQ(seen.events.back(), "end " + QString::number(grid.row_count()));
    EXPECT_EQ(std::count(seen.events.begin(), seen.events.end(), QString("error")), 0)
        << seen.error_text.toStdString();
    EXPECT_FALSE(session->is_connected());
}

TEST_P(grid_retrieve_cancel, removing_the_description_gives_up_a_running_retrieve_silently) {
    const auto db = test_support::make_pg_database();
    auto session = grid_test::connect(db, GetParam());
    datawindow grid;
    ASSERT_TRUE(build(grid, *session, "SELECT i FROM generate_series(1, 50000000) i"));
    recorder seen(grid);
    session->set_async(true);
    ASSERT_EQ(grid.retrieve(), 1);
    QDeadlineTimer deadline(30000);
    // Waits for the first rows, so the fetch is certainly under way when the description is asked
    // for and then removed.
    while (grid.row_count() == 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // While the fetch holds the connection a description is refused, not waited for.
    QString error;
    EXPECT_TRUE(describe_select(*session, "SELECT 1 AS one", "", error).empty());
    EXPECT_EQ(error, "データベースから読込中です");

    // Takes effect within the call: is_retrieving() is already false on the next line, before any
    // event is processed.
    grid.remove_description();
    EXPECT_FALSE(grid.is_retrieving());
    // Gives notifications still queued for this thread the chance to arrive; a late row batch or
    // end would show up in the checks below.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(seen.events, std::vector<QString>{"start"}) << "no end for a grid that is gone";
    EXPECT_EQ(grid.row_count(), 0);
    EXPECT_EQ(grid.column_count(), 0);

    // PostgreSQL refuses further statements in a transaction in which one was cancelled or failed,
    // until it is rolled back.
    session->rollback();
    session->set_async(false);
    ASSERT_TRUE(build(grid, *session, "SELECT i FROM generate_series(1, 3) i"));
    EXPECT_EQ(grid.retrieve(), 3);
}

TEST_P(grid_retrieve_cancel, a_row_handler_may_remove_the_description_while_rows_arrive) {
    const auto db = test_support::make_pg_database();
    auto session = grid_test::connect(db, GetParam());
    datawindow grid;
    ASSERT_TRUE(build(grid, *session, "SELECT i FROM generate_series(1, 50000000) i"));
    recorder seen(grid);
    long announced = 0;
    int batches_after_removal = 0;
    QObject::connect(&grid, &datawindow::retrieve_row, [&](long) {
        // The description disappears in the middle of the row announcements, so when this handler
        // returns the grid must not go on to row 6.
        if (++announced == 5) {
            grid.remove_description();
        }
    });
    // Counts only batches announced without a description; those before the removal add 0.
    QObject::connect(&grid, &datawindow::retrieve_rows,
                     [&](long, long) { batches_after_removal += grid.has_description() ? 0 : 1; });
    session->set_async(true);
    ASSERT_EQ(grid.retrieve(), 1);
    QDeadlineTimer deadline(30000);
    // The given-up retrieve sends no end, so the loop asks is_retrieving() and gives up after 30
    // seconds.
    while (grid.is_retrieving() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_FALSE(grid.is_retrieving());
    EXPECT_EQ(announced, 5) << "no row is announced after the description is gone";
    EXPECT_EQ(batches_after_removal, 0);
    EXPECT_EQ(seen.events, std::vector<QString>{"start"});
    EXPECT_EQ(grid.row_count(), 0);

    session->rollback();
    session->set_async(false);
    ASSERT_TRUE(build(grid, *session, "SELECT i FROM generate_series(1, 3) i"));
    EXPECT_EQ(grid.retrieve(), 3);
}

TEST_P(grid_retrieve_numbers, an_unconstrained_postgresql_numeric_keeps_all_its_digits) {
    const auto db = test_support::make_pg_database();
    auto session = grid_test::connect(db, GetParam());
    // Thirty digits on each side of the point. The zeros after the point and the final 0 would be
    // the first to go if the value passed through a floating-point number.
    const QString digits = "-123456789012345678901234567890.000000000012345678901234567890";
    datawindow grid;
    ASSERT_TRUE(build(grid, *session,
                      "SELECT CAST('" + digits + "' AS NUMERIC) AS n, CAST(NULL AS NUMERIC) AS z"));
    // Only the start of the type name is compared; whatever follows "decimal" is left open.
    EXPECT_EQ(grid.column_type(1).left(7), "decimal");
    EXPECT_EQ(grid.retrieve(), 1);
    EXPECT_EQ(grid.get_item_text(1, 1), digits);
    EXPECT_TRUE(grid.is_item_null(1, 2));
}

// A database error in the middle of a PostgreSQL result: the error notification comes first,
// then the end with the rows read before the failing block.
class grid_retrieve_error : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(grid_retrieve_error, raises_the_database_error_before_the_end_and_keeps_earlier_rows) {
    const auto [async, native] = GetParam();
    const auto db = test_support::make_pg_database();
    auto session = grid_test::connect(db, native);
    datawindow grid;
    // At i = 25000 the divisor is 25000 - 25000 = 0, while row 24999 still gives 100 / 1 = 100.
    // The failure therefore comes after many good rows and before the 40000th.
    ASSERT_TRUE(
        build(grid, *session, "SELECT i, 100 / (25000 - i) AS q FROM generate_series(1, 40000) i"));
    recorder seen(grid);
    seen.error_answer = 0;  // the grid shows its own message
    // Prepared before the retrieve, because the grid's message appears while the retrieve is being
    // processed.
    test_support::scripted_boxes boxes({1});
    session->set_async(async);
    // The synchronous call reports the failure as -1 although rows stay in the grid. The
    // asynchronous one has returned 1 before the error is known, so there the error shows only in
    // the notifications.
    const long result = grid.retrieve();
    if (async) {
        EXPECT_EQ(result, 1);
        wait_for_end(grid);
    } else {
        EXPECT_EQ(result, -1);
    }
    // Read from the grid and not fixed in advance: the block that fails is lost as a whole, so the
    // count can lie well below 24999.
    const long n = grid.row_count();
    EXPECT_GT(n, 0) << "rows fetched before the failing block stay";
    EXPECT_LT(n, 25000);
    EXPECT_EQ(seen.events, (std::vector<QString>{"start", "error", "end " + QString::number(n)}));
    // 22012 is the SQLSTATE for division by zero. Either the code or the word is accepted, so the
    // test does not depend on how a path words its errors.
    EXPECT_TRUE(seen.error_text.contains("22012") || seen.error_text.contains("division"))
        << seen.error_text.toStdString();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "データベースエラー");
    EXPECT_TRUE(boxes.shown()[0].text.contains("division")) << boxes.shown()[0].text.toStdString();
    EXPECT_EQ(session->SQLCode, -1);
}

// Combine crosses both flags into four runs: sync_odbc, sync_native, async_odbc and async_native.
INSTANTIATE_TEST_SUITE_P(modes, grid_retrieve_error,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "async" : "sync") +
                                    (std::get<1>(info.param) ? "_native" : "_odbc");
                         });

INSTANTIATE_TEST_SUITE_P(paths, grid_retrieve_cancel, ::testing::Bool(), pg_path_name);
INSTANTIATE_TEST_SUITE_P(paths, grid_retrieve_numbers, ::testing::Bool(), pg_path_name);

// Checks the two missing preconditions in turn: first neither description nor session, then a
// description of one column without a session. Both are answered with -1.
TEST(grid_retrieve_unbound, a_grid_without_session_or_description_does_not_retrieve) {
    datawindow grid;
    EXPECT_EQ(grid.retrieve(), -1);
    grid_description d;
    // Columns and headings are sized alike, one heading for the one column, so that create()
    // accepts the description and only the session is missing.
    d.columns.resize(1);
    d.headings.resize(1);
    ASSERT_EQ(grid.create(d), 1);
    EXPECT_EQ(grid.retrieve(), -1) << "not bound to a session";
}

}  // namespace
