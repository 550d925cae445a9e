// Handlers of the retrieve's notifications may use the grid and the session again: run a query,
// build another grid, start another retrieve. Synchronous and asynchronous retrieves alike.
#include <gtest/gtest.h>

#include <QThread>
#include <QTimer>

#include "grid/core/grid_retriever.h"
#include "grid_fixture.h"

namespace {

using grid_test::build;
using grid_test::wait_for_end;

constexpr long many = 60000;  // rows enough for several batches and a full queue

// The bool parameter is the session's async mode, so each TEST_P body runs once synchronously and
// once asynchronously and branches on async() only where the two differ.
class grid_reentry : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        db_ = test_support::make_pg_database();
        session_ = grid_test::connect(db_);
        // Set on the session before any grid is built, so the retrieves of a test follow the mode
        // without further set-up.
        session_->set_async(async());
    }
    bool async() const { return GetParam(); }
    // Runs the retrieve to its end whichever kind it is; what a synchronous one returned.
    long retrieve_to_end(datawindow& grid) {
        // A synchronous retrieve returns the row count once it is over. An asynchronous one
        // returns 1 for "started", so callers compare the result with a row count only when
        // async() is false.
        const long result = grid.retrieve();
        if (async()) {
            EXPECT_EQ(result, 1);
            wait_for_end(grid);
        }
        return result;
    }
    // The value of column 1 equals the row number, so the content of a row can be checked by its
    // position.
    const QString big = QString("SELECT i FROM generate_series(1, %1) i").arg(many);

    test_support::test_database db_;
    // Declared after db_ and therefore destroyed before it: the session is gone before its
    // database object.
    std::unique_ptr<transaction> session_;
};

TEST_P(grid_reentry, a_row_handler_may_run_a_query_on_the_session) {
    datawindow grid;
    ASSERT_TRUE(build(grid, *session_, big));
    QVariant answer;
    long asked_at = 0;
    QObject::connect(&grid, &datawindow::retrieve_row, [&](long row) {
        // Asks once at the very first row and once at row 30000, well inside the delivery.
        // asked_at keeps the later of the two, so comparing it with many / 2 proves that the
        // second query ran too.
        if (row == 1 || row == many / 2) {
            session_->select_value("SELECT 40 + 2", {}, answer);
            EXPECT_EQ(session_->SQLCode, 0) << session_->SQLErrText.toStdString();
            asked_at = row;
        }
    });
    // No row count can be -1, so an end that never comes fails the comparison.
    long ended = -1;
    QObject::connect(&grid, &datawindow::retrieve_end, [&](long n) { ended = n; });
    const long result = retrieve_to_end(grid);
    EXPECT_EQ(answer.toLongLong(), 42);
    EXPECT_EQ(asked_at, many / 2);
    EXPECT_EQ(ended, many);
    EXPECT_EQ(grid.row_count(), many);
    // A row lost or doubled around the nested queries would change the count or shift the value
    // 60000 away from the last row.
    EXPECT_EQ(grid.get_item(many, 1).toLongLong(), many);
    if (!async()) {
        EXPECT_EQ(result, many);
    }
}

TEST_P(grid_reentry, a_row_handler_may_build_another_grid) {
    datawindow grid;
    ASSERT_TRUE(build(grid, *session_, big));
    QString error;
    // Described before the retrieve starts, so the handler has nothing left to do but create().
    const grid_description other =
        describe_select(*session_, "SELECT 'a' AS x, 'b' AS y", grid_test::presentation, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    int ends = 0;
    QObject::connect(&grid, &datawindow::retrieve_end, [&](long) { ++ends; });
    QObject::connect(&grid, &datawindow::retrieve_row, [&](long row) {
        if (row == 10) {
            EXPECT_EQ(grid.create(other), 1);
        }
    });
    const long result = grid.retrieve();
    if (async()) {
        EXPECT_EQ(result, 1);
        QDeadlineTimer deadline(30000);
        // No end is announced here, so the loop watches is_retrieving() instead. The deadline
        // turns a hang into a failed expectation after 30 seconds.
        while (grid.is_retrieving() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    } else {
        EXPECT_EQ(result, -1) << "the retrieve was given up";
    }
    EXPECT_FALSE(grid.is_retrieving());
    EXPECT_EQ(ends, 0) << "the given-up retrieve announces nothing more";
    // The columns are x and y of the new description, and the nine or more rows already announced
    // for the old one are gone.
    EXPECT_EQ(grid.column_count(), 2);
    EXPECT_EQ(grid.row_count(), 0);
    // The connection is free again and the new grid retrieves.
    EXPECT_EQ(grid.retrieve(), async() ? 1 : 1);
    if (async()) {
        wait_for_end(grid);
    }
    EXPECT_EQ(grid.row_count(), 1);
    EXPECT_EQ(grid.get_item_text(1, 2), "b");
}

TEST_P(grid_reentry, an_end_handler_may_start_another_retrieve) {
    datawindow grid;
    ASSERT_TRUE(build(grid, *session_, "SELECT i FROM generate_series(1, 5) i"));
    std::vector<long> ends;
    QObject::connect(&grid, &datawindow::retrieve_end, [&](long n) {
        ends.push_back(n);
        // The end is recorded before this test, so the nested retrieve's own end finds two entries
        // and stops. Without the condition each end would start one more retrieve. In the
        // synchronous mode the nested end arrives while the first handler is still running.
        if (ends.size() == 1) {
            EXPECT_EQ(grid.retrieve(), async() ? 1 : 5);
        }
    });
    retrieve_to_end(grid);
    if (async()) {
        QDeadlineTimer deadline(30000);
        // Counts the ends, as the second retrieve may still be running when the first wait
        // returns.
        while (ends.size() < 2 && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
    EXPECT_EQ(ends, (std::vector<long>{5, 5}));
    EXPECT_FALSE(grid.is_retrieving());
    EXPECT_EQ(grid.row_count(), 5);
}

INSTANTIATE_TEST_SUITE_P(modes, grid_reentry, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "async" : "sync"; });

TEST(grid_sync_retrieve, keeps_timers_and_painting_going_and_returns_when_all_rows_are_in) {
    const auto db = test_support::make_pg_database();
    auto session = grid_test::connect(db);
    session->set_async(false);
    datawindow grid;
    ASSERT_TRUE(build(grid, *session, QString("SELECT i FROM generate_series(1, %1) i").arg(many)));
    int ticks = 0;
    long rows_at_first_tick = -1;
    QTimer timer;
    // An interval of 0 fires whenever the event loop runs, so a tick during the retrieve means
    // that events were processed inside the call.
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The increment is reached only while a retrieve runs, so ticks outside it do not count,
        // and the row count is taken at the first counted tick alone.
        if (grid.is_retrieving() && ticks++ == 0) {
            rows_at_first_tick = grid.row_count();
        }
    });
    timer.start();
    EXPECT_EQ(grid.retrieve(), many);
    timer.stop();
    EXPECT_GT(ticks, 0) << "the window thread ran its timers during the retrieve";
    EXPECT_LT(rows_at_first_tick, many) << "a timer saw the rows while they arrived";
    EXPECT_FALSE(grid.is_retrieving());
    EXPECT_EQ(grid.row_count(), many);
}

}  // namespace

namespace {

// A window thread that does not take the batches holds the fetch back: the queue is bounded,
// and a cancel still reaches the waiting fetch.
TEST(grid_async_retrieve, a_busy_window_thread_holds_the_fetch_back_and_cancel_reaches_it) {
    const auto db = test_support::make_pg_database();
    auto session = grid_test::connect(db);
    session->set_async(true);
    datawindow grid;
    ASSERT_TRUE(build(grid, *session, "SELECT i FROM generate_series(1, 50000000) i"));
    ASSERT_EQ(grid.retrieve(), 1);
    QThread::msleep(1500);  // busy: no event is processed, no batch taken
    EXPECT_EQ(grid.db_cancel(), 0);
    wait_for_end(grid);
    EXPECT_FALSE(grid.is_retrieving());
    // The limit is the queue's capacity plus two batches, all taken as full. It depends neither on
    // the length of the sleep nor on the size of the result.
    EXPECT_LE(grid.row_count(),
              long(grid_retriever::max_queued + 2) * grid_retriever::batch_max_rows);
}

}  // namespace
