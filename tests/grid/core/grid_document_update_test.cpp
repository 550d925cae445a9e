// The document's update on real PostgreSQL and SQLite, without any widget: a changed, a new
// and a deleted row reach the table (read back over a second connection); a statement that
// reaches two rows is undone and reported; a stop ends the sending with nothing reported and
// every change mark kept.
#include <gtest/gtest.h>

#include <QStringList>

#include "core_fixture.h"
#include "grid/core/grid_document.h"
#include "grid/core/grid_fetch.h"
#include "platform/session/sqlca.h"

namespace {

using test_support::raw_connection;

// Writes down what the document reports; `on_preview` may answer or act for a statement.
struct recording_listener : grid_update_listener {
    QStringList events;
    QStringList statements;
    std::vector<grid_update_failure> failures;
    grid_update_counts counts{-1, -1, -1};
    std::function<void()> stop;
    std::function<preview_answer(long n)> on_preview;  // n: the statement's number, from 1

    void update_started() override { events << "start"; }
    preview_answer preview(grid_statement_kind, long, QString& sql) override {
        statements << sql;
        return on_preview ? on_preview(statements.size()) : preview_answer::send;
    }
    void sending_started(std::function<void()> stop_sending) override {
        events << "sending";
        stop = std::move(stop_sending);
    }
    void sending_ended() override { events << "sent"; }
    void failed(const grid_update_failure& failure) override {
        events << "failed";
        failures.push_back(failure);
    }
    void update_ended(const grid_update_counts& c) override {
        events << "end";
        counts = c;
    }
};

class grid_document_update : public ::testing::TestWithParam<grid_test::database_path> {
  protected:
    void SetUp() override {
        db = grid_test::make_database(GetParam());
        other = std::make_unique<raw_connection>(db.connect_string());
        session = grid_test::connect(db, GetParam().native);
        document.set_session(session.get());
    }
    void TearDown() override { session->disconnect(); }

    // Describes the query and reads all its rows into the document, as a retrieve leaves them.
    void load(const QString& sql) {
        QString error;
        document.description() = describe_select(*session, sql, grid_test::presentation, error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        document.description().update_key_in_place = true;  // as the worksheet sets its grids
        document.storage().reset_columns(document.description());
        ASSERT_TRUE(
            grid_test::read_rows(*session, document.description(), sql, document.storage(), error))
            << error.toStdString();
    }
    long marks() const {
        return document.storage().modified_count() + document.storage().deleted_count();
    }

    test_support::test_database db;
    std::unique_ptr<raw_connection> other;  // reads back what was committed
    std::unique_ptr<transaction> session;
    grid_document document;
};

INSTANTIATE_TEST_SUITE_P(paths, grid_document_update, grid_test::all_paths, grid_test::path_name);

TEST_P(grid_document_update, changed_new_and_deleted_rows_reach_the_table_and_are_counted) {
    other->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))");
    other->exec("INSERT INTO t VALUES (1, 'one')");
    other->exec("INSERT INTO t VALUES (2, 'two')");
    other->exec("INSERT INTO t VALUES (3, 'three')");
    load("SELECT id, name FROM t ORDER BY id");
    ASSERT_EQ(document.storage().row_count(), 3);
    ASSERT_TRUE(document.storage().set_item(1, 2, QString("uno")));
    ASSERT_TRUE(document.storage().delete_row(2));
    const long added = document.storage().insert_row(0);
    ASSERT_TRUE(document.storage().set_item(added, 1, 4));
    ASSERT_TRUE(document.storage().set_item(added, 2, QString("four")));

    recording_listener listener;
    ASSERT_TRUE(document.update(listener, true));
    session->commit();
    EXPECT_EQ(listener.events, (QStringList{"start", "sending", "sent", "end"}));
    ASSERT_EQ(listener.statements.size(), 3);
    EXPECT_TRUE(listener.statements[0].startsWith("DELETE"))
        << listener.statements[0].toStdString();
    EXPECT_EQ(listener.counts.inserted, 1);
    EXPECT_EQ(listener.counts.updated, 1);
    EXPECT_EQ(listener.counts.deleted, 1);
    EXPECT_FALSE(document.update_stopped());
    EXPECT_EQ(marks(), 0);
    EXPECT_EQ(other->rows("SELECT id, name FROM t ORDER BY id").join(","), "1|uno,3|three,4|four");
}

TEST_P(grid_document_update, a_statement_reaching_two_rows_is_undone_and_reported) {
    // No primary key and two equal rows: both columns stand in as the key.
    other->exec("CREATE TABLE d (a INTEGER, b VARCHAR(10))");
    other->exec("INSERT INTO d VALUES (1, 'same')");
    other->exec("INSERT INTO d VALUES (1, 'same')");
    load("SELECT a, b FROM d");
    document.description().update_table = "d";
    for (grid_column& column : document.description().columns) {
        column.key = true;
        column.update = true;
    }
    ASSERT_TRUE(document.storage().set_item(1, 2, QString("changed")));

    recording_listener listener;
    EXPECT_FALSE(document.update(listener, true));
    EXPECT_EQ(listener.events, (QStringList{"start", "sending", "sent", "failed", "end"}));
    ASSERT_EQ(listener.failures.size(), 1u);
    EXPECT_EQ(listener.failures[0].from, grid_update_failure::origin::database);
    EXPECT_TRUE(listener.failures[0].text.contains("2 行が更新の対象になりました"))
        << listener.failures[0].text.toStdString();
    EXPECT_TRUE(listener.failures[0].text.contains(listener.statements[0]));
    EXPECT_EQ(listener.counts.updated, 0);
    EXPECT_EQ(marks(), 1);  // a failure keeps the marks
    session->commit();      // nothing of the undone statement is left to commit
    EXPECT_EQ(other->rows("SELECT a, b FROM d").join(","), "1|same,1|same");
}

TEST_P(grid_document_update, a_grid_without_an_update_table_reports_why_and_sends_nothing) {
    other->exec("CREATE TABLE n (a INTEGER, b VARCHAR(10))");
    other->exec("INSERT INTO n VALUES (1, 'x')");
    load("SELECT a, b FROM n");
    ASSERT_TRUE(document.storage().set_item(1, 2, QString("y")));

    recording_listener listener;
    EXPECT_FALSE(document.update(listener, true));
    EXPECT_EQ(listener.events, (QStringList{"start", "failed", "end"}));
    ASSERT_EQ(listener.failures.size(), 1u);
    EXPECT_EQ(listener.failures[0].from, grid_update_failure::origin::description);
    EXPECT_FALSE(listener.failures[0].text.isEmpty());
    EXPECT_TRUE(listener.statements.isEmpty());
    EXPECT_EQ(marks(), 1);
}

TEST_P(grid_document_update, a_stop_ends_the_sending_without_a_report_and_keeps_the_marks) {
    other->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))");
    for (int id = 1; id <= 3; ++id) {
        other->exec(QString("INSERT INTO t VALUES (%1, 'old')").arg(id));
    }
    load("SELECT id, name FROM t ORDER BY id");
    for (long row = 1; row <= 3; ++row) {
        ASSERT_TRUE(document.storage().set_item(row, 2, QString("new")));
    }
    recording_listener listener;
    // The user stops while the second statement is being written: it and the third never go.
    listener.on_preview = [&listener](long n) {
        if (n == 2) {
            listener.stop();
        }
        return preview_answer::send;
    };
    EXPECT_FALSE(document.update(listener, true));
    EXPECT_TRUE(document.update_stopped());
    EXPECT_TRUE(listener.failures.empty());
    EXPECT_EQ(listener.events.last(), "end");
    EXPECT_LE(listener.counts.updated, 1);
    EXPECT_EQ(marks(), 3);
    session->commit();
    EXPECT_EQ(other->rows("SELECT name FROM t WHERE id >= 2 ORDER BY id").join(","), "old,old");
}

TEST_P(grid_document_update, the_preview_may_stop_the_update_or_send_a_statement_itself) {
    other->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))");
    other->exec("INSERT INTO t VALUES (1, 'old')");
    other->exec("INSERT INTO t VALUES (2, 'old')");
    load("SELECT id, name FROM t ORDER BY id");
    for (long row = 1; row <= 2; ++row) {
        ASSERT_TRUE(document.storage().set_item(row, 2, QString("new")));
    }
    // Skipped statements count as sent; a stop fails the update with nothing reported.
    recording_listener skipping;
    skipping.on_preview = [](long) { return preview_answer::skip; };
    EXPECT_TRUE(document.update(skipping, false));
    EXPECT_EQ(skipping.counts.updated, 2);
    EXPECT_EQ(marks(), 2);  // reset_flags false: the marks stay after success

    recording_listener stopping;
    stopping.on_preview = [](long) { return preview_answer::stop; };
    EXPECT_FALSE(document.update(stopping, true));
    EXPECT_EQ(stopping.statements.size(), 1);
    EXPECT_TRUE(stopping.failures.empty());
    EXPECT_FALSE(document.update_stopped());
    EXPECT_EQ(marks(), 2);
    session->commit();
    EXPECT_EQ(other->rows("SELECT name FROM t ORDER BY id").join(","), "old,old");
}

TEST(grid_document_update_unbound, without_a_session_or_a_description_nothing_is_reported) {
    grid_document document;
    recording_listener listener;
    EXPECT_FALSE(document.update(listener, true));
    EXPECT_TRUE(listener.events.isEmpty());
}

}  // namespace
