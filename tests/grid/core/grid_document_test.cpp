// The document's retrieve, row edits and imports on real PostgreSQL and SQLite, without any
// widget: what its observer hears and in which order, the synchronous and the asynchronous
// retrieve, a failing query, the all-or-nothing import and the copy into a second document.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include "core_fixture.h"
#include "grid/core/grid_document.h"
#include "grid/core/grid_values.h"
#include "platform/session/sqlca.h"

namespace {

using test_support::raw_connection;

// Writes down what the document tells, with the row count it has at that moment.
struct recording_observer : grid_document_observer {
    // Keeps a reference, so the document must outlive the observer.
    explicit recording_observer(const grid_document& d) : document(d) {}
    // An event reads "text:count", such as "inserting 3-4:2". The count shows whether a call came
    // before or after the rows changed, which the order of the calls alone would not.
    void note(const QString& what) { events << what + ":" + QString::number(document.row_count()); }
    void rows_resetting() override { note("resetting"); }
    void rows_reset() override { note("reset"); }
    void rows_inserting(long first, long last) override {
        note(QStringLiteral("inserting %1-%2").arg(first).arg(last));
    }
    void rows_inserted(long first, long last) override {
        note(QStringLiteral("inserted %1-%2").arg(first).arg(last));
    }
    // Only the first row is written down, so the text does not tell how many rows go; the count in
    // the following removed event does.
    void rows_removing(long first, long) override {
        note(QStringLiteral("removing %1").arg(first));
    }
    void rows_removed(long first, long) override { note(QStringLiteral("removed %1").arg(first)); }
    void cell_changed(long row, int column) override {
        note(QStringLiteral("cell %1,%2").arg(row).arg(column));
    }
    void retrieve_started() override { note("started"); }
    void rows_retrieved(long first, long last) override {
        // Both ends belong to the range: rows 1 to 500 add 500. Only the portion that starts at
        // row 1 makes an event of its own; later ones just add to the sum.
        retrieved += last - first + 1;
        if (first == 1) {
            note("first rows");
        }
    }
    void retrieve_ended() override {
        note("ended");
        ended = true;
    }
    const grid_document& document;
    QStringList events;
    long retrieved = 0;
    bool ended = false;
};

// The parameter is true for PostgreSQL and false for SQLite.
class grid_document_test : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        db = GetParam() ? test_support::make_pg_database() : test_support::make_sqlite_database();
        raw_connection other(db.connect_string());
        other.exec("CREATE TABLE t (id INTEGER, name VARCHAR(20))");
        // Five INSERTs of 500 rows each, starting at 1, 501, 1001, 1501 and 2001, make the 2500
        // rows.
        for (int first = 1; first <= 2500; first += 500) {
            QStringList values;
            for (int i = first; i < first + 500; ++i) {
                // One arg() fills both places of %1, so 7 gives (7, 'n7').
                values << QStringLiteral("(%1, 'n%1')").arg(i);
            }
            other.exec("INSERT INTO t VALUES " + values.join(','));
        }
        session = grid_test::connect(db);
        document.set_session(session.get());
        document.set_observer(&observer);
    }
    void TearDown() override {
        // The observer is declared after the document and so is destroyed before it; taking it off
        // first leaves the document no pointer to a dead object.
        document.set_observer(nullptr);
        session->disconnect();
    }
    // Describes the query and creates the document from it without reading rows. An ASSERT here
    // leaves only this helper, not the test that called it.
    void build(const QString& sql) {
        QString error;
        const grid_description d = describe_select(*session, sql, grid_test::presentation, error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_TRUE(document.create(d));
        // Drops what create announced, so that a test sees only the events of its own steps.
        observer.events.clear();
    }

    test_support::test_database db;
    std::unique_ptr<transaction> session;
    grid_document document;
    // Must stay below document, which its initializer refers to.
    recording_observer observer{document};
};

INSTANTIATE_TEST_SUITE_P(products, grid_document_test, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "postgresql" : "sqlite"; });

TEST_P(grid_document_test, a_synchronous_retrieve_reads_every_row_and_tells_each_step_in_order) {
    build("SELECT id, name FROM t ORDER BY id");
    EXPECT_EQ(document.retrieve(), 2500);
    EXPECT_FALSE(document.is_retrieving());
    EXPECT_EQ(document.row_count(), 2500);
    EXPECT_EQ(observer.retrieved, 2500);
    // An ASSERT, because events[3] is read below and must exist.
    ASSERT_GE(observer.events.size(), 6);
    EXPECT_EQ(observer.events.mid(0, 3), (QStringList{"resetting:0", "reset:0", "started:0"}));
    // Only the start is compared: how many rows the first portion holds is not fixed here.
    EXPECT_TRUE(observer.events[3].startsWith("inserting 1-")) << observer.events[3].toStdString();
    EXPECT_EQ(observer.events.last(), "ended:2500");
    EXPECT_EQ(document.last_retrieve().code, 0);
    EXPECT_FALSE(document.retrieve_failed());
    EXPECT_EQ(document.storage().item_text(2500, 2), "n2500");
}

TEST_P(grid_document_test, an_asynchronous_retrieve_returns_at_once_and_ends_through_the_observer) {
    build("SELECT id, name FROM t ORDER BY id");
    session->set_async(true);
    // 1 means started, not a row count; the second call gets -1 and must not disturb the retrieve
    // that is running, which still brings all 2500 rows.
    EXPECT_EQ(document.retrieve(), 1);
    EXPECT_FALSE(document.can_retrieve()) << "one retrieve at a time";
    EXPECT_EQ(document.retrieve(), -1);
    QElapsedTimer waited;
    waited.start();
    // The end arrives through the event loop, so the test has to process events instead of just
    // sleeping. Each wait lasts at most 50 ms, and the whole loop gives up after 60 seconds rather
    // than hang.
    while (!observer.ended && waited.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    ASSERT_TRUE(observer.ended);
    EXPECT_EQ(document.row_count(), 2500);
    EXPECT_EQ(document.storage().item_text(1, 1), "1");
}

TEST_P(grid_document_test, a_failing_query_ends_the_retrieve_with_the_databases_words) {
    build("SELECT id, name FROM t");
    // The query is swapped after the description was made, so that describing succeeds and only
    // the retrieve meets the missing table.
    document.description().select = "SELECT id, name FROM no_such_table";
    EXPECT_EQ(document.retrieve(), -1);
    EXPECT_TRUE(document.retrieve_failed());
    EXPECT_NE(document.last_retrieve().code, 0);
    EXPECT_TRUE(document.last_retrieve().text.contains("no_such_table"))
        << document.last_retrieve().text.toStdString();
    EXPECT_EQ(session->SQLCode, -1);
    EXPECT_EQ(session->SQLErrText, document.last_retrieve().text);
    // The end is announced after a failure too, with no rows, so an observer that waits for it
    // does not wait forever.
    EXPECT_EQ(observer.events.last(), "ended:0");
}

TEST_P(grid_document_test, an_import_adds_its_rows_in_one_announcement_or_none_at_all) {
    build("SELECT id, name FROM t WHERE id <= 2 ORDER BY id");
    ASSERT_EQ(document.retrieve(), 2);
    observer.events.clear();
    // The last argument is the line to start from: 2 skips the header, and two rows are added.
    EXPECT_EQ(document.import_string("id\tname\r\n10\tten\r\n11\televen\r\n", 2), 2);
    EXPECT_EQ(observer.events, (QStringList{"inserting 3-4:2", "inserted 3-4:4"}));
    EXPECT_EQ(document.storage().state(4), row_state::new_modified);

    observer.events.clear();
    // The first line is good and the second fails at its id. The good one must not stay behind as
    // row 5, so the document's count and the storage's own are both checked to be 4.
    EXPECT_LT(document.import_string("12\ttwelve\r\nnot a number\tx\r\n"), 0);
    EXPECT_EQ(document.import_failure().line, 2);
    EXPECT_EQ(document.import_failure().column, 1);
    EXPECT_TRUE(observer.events.isEmpty()) << "a failed import announces nothing";
    EXPECT_EQ(document.row_count(), 4);
    EXPECT_EQ(document.storage().row_count(), 4) << "nothing held back is left behind";
}

TEST_P(grid_document_test, edits_are_told_and_rows_copy_into_a_second_document_with_their_values) {
    build("SELECT id, name FROM t WHERE id <= 3 ORDER BY id");
    ASSERT_EQ(document.retrieve(), 3);
    observer.events.clear();
    EXPECT_TRUE(document.set_item(2, 2, QString("changed")));
    EXPECT_FALSE(document.set_item(2, 1, QString("not a number")));
    EXPECT_EQ(document.insert_row(0), 4);
    EXPECT_TRUE(document.delete_row(1));
    EXPECT_FALSE(document.delete_row(9));
    // The refused edit of row 2 and the delete of row 9, which does not exist, leave no event.
    // Inserting before row 0 appends, hence row 4.
    EXPECT_EQ(observer.events, (QStringList{"cell 2,2:3", "inserting 4-4:3", "inserted 4-4:4",
                                            "removing 1:4", "removed 1:3"}));

    grid_document copy;
    ASSERT_TRUE(copy.create(document.plain_description()));
    EXPECT_TRUE(document.rows_copy(1, 2, copy, 0));
    // After the delete, the old rows 2 and 3 are rows 1 and 2, and the changed text is copied, not
    // the one retrieved. The arguments are first and last row, then first and last column; below,
    // 9 is cut to 2 in both directions.
    EXPECT_EQ(copy.range_text(1, 2, 1, 2), "2\tchanged\r\n3\tn3\r\n");
    EXPECT_EQ(copy.range_text(1, 9, 2, 9), "changed\r\nn3\r\n") << "a range ends at the grid's";
    grid_document other_columns;
    grid_description one = document.plain_description();
    // With one column fewer the two grids no longer match, and the copy is refused.
    one.columns.removeLast();
    ASSERT_TRUE(other_columns.create(one));
    EXPECT_FALSE(document.rows_copy(1, 1, other_columns, 0));
}

}  // namespace
