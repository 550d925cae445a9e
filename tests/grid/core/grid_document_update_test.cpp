// The document's update on real PostgreSQL and SQLite, without any widget: a changed, a new
// and a deleted row reach the table (read back over a second connection); a statement that
// reaches two rows is undone and reported; a stop ends the sending with nothing reported and
// every change mark kept.
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>

#include "core_fixture.h"
#include "grid/core/grid_document.h"
#include "grid/core/grid_fetch.h"
#include "grid/core/grid_update.h"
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
    std::function<preview_answer(long n)> on_preview;   // n: the statement's number, from 1
    std::function<void(long n, QString& sql)> rewrite;  // changes a statement's text

    void update_started() override { events << "start"; }
    preview_answer preview(grid_statement_kind, long, QString& sql) override {
        if (rewrite) {
            rewrite(statements.size() + 1, sql);
        }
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

// The grid's own commit: it looks at no statement.
struct quiet_listener : recording_listener {
    bool previews() const override { return false; }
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

// The values go beside prepared statements: what a literal has to escape arrives unchanged,
// in a changed row, a new one and the WHERE of a deleted one, and a NULL set stays NULL.
TEST_P(grid_document_update, values_a_literal_escapes_arrive_unchanged_as_parameters) {
    const bool pg = GetParam().pg;
    other->exec(QString("CREATE TABLE v (id INTEGER PRIMARY KEY, txt VARCHAR(200), bin %1, "
                        "n INTEGER, amount NUMERIC(12,2))")
                    .arg(pg ? "BYTEA" : "BLOB"));
    other->exec("INSERT INTO v VALUES (1, 'a', NULL, 1, 1)");
    other->exec("INSERT INTO v VALUES (2, 'it''s \\ gone', NULL, 2, 2)");
    load("SELECT id, txt, bin, n, amount FROM v ORDER BY id");
    const QString tricky = QStringLiteral("it's \"q\" \\ \\\\ E'x' $1 ?\r\nline 2\n日本語");
    const QString bytes = QStringLiteral("0x275C0A22FF01");
    ASSERT_TRUE(document.storage().set_item(1, 2, tricky));
    ASSERT_TRUE(document.storage().set_item(1, 3, bytes));
    ASSERT_TRUE(document.storage().set_item(1, 4, QVariant()));
    ASSERT_TRUE(document.storage().set_item(1, 5, QString("-1234.56")));
    ASSERT_TRUE(document.storage().delete_row(2));  // found by its text with a backslash
    const long added = document.storage().insert_row(0);
    ASSERT_TRUE(document.storage().set_item(added, 1, 3));
    ASSERT_TRUE(document.storage().set_item(added, 2, tricky));
    ASSERT_TRUE(document.storage().set_item(added, 3, bytes));
    ASSERT_TRUE(document.storage().set_item(added, 5, QString("-1234.56")));

    recording_listener listener;
    ASSERT_TRUE(document.update(listener, true))
        << (listener.failures.empty() ? "" : listener.failures[0].text.toStdString());
    session->commit();
    EXPECT_EQ(listener.counts.deleted, 1);
    EXPECT_GT(session->prepare_count(), 0u);
    const QString hex = pg ? "upper(encode(bin, 'hex'))" : "hex(bin)";
    const QStringList rows =
        other->rows("SELECT id, txt, " + hex + ", COALESCE(n, -1), amount FROM v WHERE txt = '" +
                    QString(tricky).replace("'", "''") + "' ORDER BY id");
    const QString rest = "|275C0A22FF01|-1|-1234.56";
    EXPECT_EQ(rows, (QStringList{"1|" + tricky + rest, "3|" + tricky + rest}));
    EXPECT_EQ(other->rows("SELECT count(*) FROM v").join(","), "2");
}

// One prepare per statement shape, kept across commits for the connection's life; a statement
// whose text a preview changed goes as that text; a new connection prepares anew.
TEST_P(grid_document_update, each_statement_shape_is_prepared_once_for_the_connection) {
    other->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))");
    for (int id = 1; id <= 6; ++id) {
        other->exec(QString("INSERT INTO t VALUES (%1, 'old')").arg(id));
    }
    const auto server_statements = [&] {
        QVariant count;
        session->select_value("SELECT count(*) FROM pg_prepared_statements", {}, count);
        return count.toLongLong();
    };
    const bool pg_native = GetParam().pg && GetParam().native;
    const long long before = pg_native ? server_statements() : 0;
    // Rows 1 and 2 changed (two UPDATEs, one shape), row 3 deleted, two rows added (one shape).
    const auto edit_and_update = [&](const QString& name, int new_id) {
        load("SELECT id, name FROM t ORDER BY id");
        for (long row = 1; row <= 2; ++row) {
            ASSERT_TRUE(document.storage().set_item(row, 2, name));
        }
        ASSERT_TRUE(document.storage().delete_row(3));
        for (int id : {new_id, new_id + 1}) {
            const long added = document.storage().insert_row(0);
            ASSERT_TRUE(document.storage().set_item(added, 1, id));
            ASSERT_TRUE(document.storage().set_item(added, 2, name));
        }
        recording_listener listener;
        ASSERT_TRUE(document.update(listener, true))
            << (listener.failures.empty() ? "" : listener.failures[0].text.toStdString());
        session->commit();
        ASSERT_EQ(session->SQLCode, 0) << session->SQLErrText.toStdString();
    };
    edit_and_update("first", 10);
    EXPECT_EQ(session->prepare_count(), 3u);
    edit_and_update("second", 40);
    EXPECT_EQ(session->prepare_count(), 3u);
    if (pg_native) {
        EXPECT_EQ(server_statements() - before, 3);
    }
    EXPECT_EQ(other->rows("SELECT id, name FROM t ORDER BY id").join(","),
              "1|second,2|second,5|old,6|old,10|first,11|first,40|second,41|second");

    session->disconnect();
    session = grid_test::connect(db, GetParam().native);
    document.set_session(session.get());
    EXPECT_EQ(session->prepare_count(), 0u);
    load("SELECT id, name FROM t ORDER BY id");
    ASSERT_TRUE(document.storage().set_item(1, 2, QString("third")));
    ASSERT_TRUE(document.storage().set_item(2, 2, QString("third")));
    recording_listener changing;
    changing.rewrite = [](long n, QString& sql) {
        if (n == 2) {  // the handler's text goes as it stands
            sql.replace("'third'", "'by hand'");
        }
    };
    ASSERT_TRUE(document.update(changing, true));
    session->commit();
    EXPECT_EQ(session->prepare_count(), 1u);
    EXPECT_EQ(other->rows("SELECT name FROM t WHERE id <= 2 ORDER BY id").join(","),
              "third,by hand");
}

// A DEALLOCATE ALL of the user's drops the statements the session prepared: the next commit
// prepares them again instead of failing.
TEST_P(grid_document_update, statements_dropped_by_the_user_are_prepared_again) {
    if (!GetParam().pg) {
        GTEST_SKIP() << "PostgreSQL's DEALLOCATE";
    }
    other->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))");
    other->exec("INSERT INTO t VALUES (1, 'old')");
    for (const char* name : {"first", "second"}) {
        load("SELECT id, name FROM t ORDER BY id");
        ASSERT_TRUE(document.storage().set_item(1, 2, QString(name)));
        const long added = document.storage().insert_row(0);
        ASSERT_TRUE(document.storage().set_item(added, 1, name == QLatin1String("first") ? 2 : 3));
        ASSERT_TRUE(document.storage().set_item(added, 2, QString(name)));
        recording_listener listener;
        ASSERT_TRUE(document.update(listener, true))
            << (listener.failures.empty() ? "" : listener.failures[0].text.toStdString());
        session->execute_immediate("DEALLOCATE ALL");
        ASSERT_EQ(session->SQLCode, 0) << session->SQLErrText.toStdString();
    }
    session->commit();
    EXPECT_EQ(other->rows("SELECT id, name FROM t ORDER BY id").join(","),
              "1|second,2|first,3|second");
}

// Statements sent together (one round trip where the session pipelines them) stop where they
// stop one by one: a row gone since the retrieve ends the batch with its count and leaves the
// rows after it untouched; a failing INSERT ends it with the database's own error.
TEST_P(grid_document_update, a_batch_stops_at_its_first_statement_not_sent_as_one_by_one) {
    other->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))");
    for (int id = 1; id <= 4; ++id) {
        other->exec(QString("INSERT INTO t VALUES (%1, 'old')").arg(id));
    }
    load("SELECT id, name FROM t ORDER BY id");
    other->exec("DELETE FROM t WHERE id = 2");
    for (long row = 1; row <= 4; ++row) {
        ASSERT_TRUE(document.storage().set_item(row, 2, QString("new")));
    }
    const grid_update_writer writer(document.description(), session_product(*session));
    std::vector<grid_statement> batch;
    for (row_cursor row(document.storage()); row.next();) {
        for (const grid_statement& statement : writer.for_row(row)) {
            batch.push_back(statement);
        }
    }
    ASSERT_EQ(batch.size(), 4u);
    ASSERT_TRUE(std::all_of(batch.begin(), batch.end(), pipelinable));
    send_result result = send_result::sent;
    EXPECT_EQ(send_grid_statements(*session, session_product(*session), batch, result), 1u);
    EXPECT_EQ(result, send_result::wrong_rows);
    EXPECT_EQ(session->SQLNRows, 0);
    session->commit();
    EXPECT_EQ(other->rows("SELECT id, name FROM t ORDER BY id").join(","), "1|new,3|old,4|old");

    load("SELECT id, name FROM t ORDER BY id");
    batch.clear();
    for (int id : {10, 1, 11}) {  // 1 is taken
        const long added = document.storage().insert_row(0);
        ASSERT_TRUE(document.storage().set_item(added, 1, id));
        ASSERT_TRUE(document.storage().set_item(added, 2, QString("added")));
    }
    for (row_cursor row(document.storage()); row.next();) {
        for (const grid_statement& statement : writer.for_row(row)) {
            batch.push_back(statement);
        }
    }
    ASSERT_EQ(batch.size(), 3u);
    EXPECT_EQ(send_grid_statements(*session, session_product(*session), batch, result), 1u);
    EXPECT_EQ(result, send_result::failed);
    EXPECT_LT(session->SQLCode, 0);
    EXPECT_TRUE(session->SQLErrText.contains("unique", Qt::CaseInsensitive) ||
                session->SQLErrText.contains("duplicate", Qt::CaseInsensitive))
        << session->SQLErrText.toStdString();
    session->rollback();
}

// The grid's own commit looks at no statement: they go out in groups, new rows of one shape as
// one INSERT of several rows where the session runs batches. A failing row still ends the
// update where sending row by row ends it: the rows before it are in the transaction, none
// after it, and the count says so.
TEST_P(grid_document_update, new_rows_sent_together_stop_at_the_row_that_fails) {
    other->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20), note VARCHAR(20))");
    other->exec("INSERT INTO t VALUES (250, 'there', NULL)");
    load("SELECT id, name, note FROM t WHERE id <> 250 ORDER BY id");
    for (int id = 1; id <= 300; ++id) {  // 250 is taken; some rows leave the note empty
        const long added = document.storage().insert_row(0);
        ASSERT_TRUE(document.storage().set_item(added, 1, id));
        ASSERT_TRUE(document.storage().set_item(added, 2, QString("n'%1").arg(id)));
        if (id % 7 != 0) {
            ASSERT_TRUE(document.storage().set_item(added, 3, QString("x")));
        }
    }
    quiet_listener failing;
    EXPECT_FALSE(document.update(failing, true));
    EXPECT_TRUE(failing.statements.isEmpty());  // nothing previewed
    ASSERT_EQ(failing.failures.size(), 1u);
    EXPECT_EQ(failing.counts.inserted, 249);
    EXPECT_TRUE(session->SQLErrText.contains("unique", Qt::CaseInsensitive) ||
                session->SQLErrText.contains("duplicate", Qt::CaseInsensitive))
        << session->SQLErrText.toStdString();
    const auto read = [this](const QString& sql) {
        QVariant value;
        session->select_value(sql, {}, value);
        return value.toString();
    };
    EXPECT_EQ(read("SELECT count(*) FROM t WHERE id < 250"), "249");
    EXPECT_EQ(read("SELECT count(*) FROM t WHERE id > 250"), "0");
    EXPECT_EQ(read("SELECT count(*) FROM t WHERE note IS NULL"), "36");  // 35 below 250, and 250
    EXPECT_EQ(read("SELECT name FROM t WHERE id = 77"), "n'77");
    session->rollback();

    ASSERT_TRUE(document.storage().delete_row(250));  // the row that failed, and nothing else
    quiet_listener passing;
    EXPECT_TRUE(document.update(passing, true));
    EXPECT_EQ(passing.counts.inserted, 299);
    if (GetParam().native) {  // INSERTs of several rows, each count a shape of its own
        EXPECT_GT(session->prepare_count(), 2u);
    }
    session->commit();
    EXPECT_EQ(other->rows("SELECT count(*), sum(id) FROM t").join(","),
              QString("300|%1").arg(300 * 301 / 2));
}

// A PostgreSQL table whose statement trigger counts statements gets one INSERT per new row, as
// it always did: its rows go one statement each.
TEST_P(grid_document_update, a_table_with_a_statement_trigger_gets_one_insert_per_row) {
    if (!GetParam().pg) {
        GTEST_SKIP() << "SQLite has row triggers only";
    }
    other->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))");
    other->exec("CREATE TABLE seen (n INTEGER)");
    other->exec("INSERT INTO seen VALUES (0)");
    other->exec(
        "CREATE FUNCTION count_statement() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN UPDATE seen SET n = n + 1; RETURN NULL; END $$");
    other->exec(
        "CREATE TRIGGER counted AFTER INSERT ON t FOR EACH STATEMENT EXECUTE FUNCTION "
        "count_statement()");
    load("SELECT id, name FROM t ORDER BY id");
    for (int id = 1; id <= 20; ++id) {
        const long added = document.storage().insert_row(0);
        ASSERT_TRUE(document.storage().set_item(added, 1, id));
        ASSERT_TRUE(document.storage().set_item(added, 2, QString("new")));
    }
    quiet_listener listener;
    EXPECT_TRUE(document.update(listener, true));
    session->commit();
    EXPECT_EQ(other->rows("SELECT n FROM seen").join(","), "20");
    EXPECT_EQ(other->rows("SELECT count(*) FROM t").join(","), "20");
}

// Where no listener reads the statements, the box of a row gone since the retrieve still
// shows its statement with the values written in, as a listener would have read it: for a
// changed row and for a row of the delete buffer.
TEST_P(grid_document_update, a_row_gone_shows_its_statement_also_where_nobody_read_it) {
    const struct {
        bool deleted;
        const char* statement;  // after its schema
    } cases[] = {
        {false, "\"t\" SET \"name\" = 'it''s' WHERE \"id\" = 2"},
        {true, "\"t\" WHERE \"id\" = 2"},
    };
    other->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))");
    for (const auto& c : cases) {
        other->exec("DELETE FROM t");
        other->exec("INSERT INTO t VALUES (1, 'a')");
        other->exec("INSERT INTO t VALUES (2, 'b')");
        load("SELECT id, name FROM t ORDER BY id");
        other->exec("DELETE FROM t WHERE id = 2");
        if (c.deleted) {
            ASSERT_TRUE(document.storage().delete_row(2));
        } else {
            ASSERT_TRUE(document.storage().set_item(2, 2, QString("it's")));
        }
        ASSERT_TRUE(document.storage().set_item(1, 2, QString("first")));
        recording_listener reading;
        EXPECT_FALSE(document.update(reading, true));
        session->rollback();
        quiet_listener quiet;
        EXPECT_FALSE(document.update(quiet, true));
        session->rollback();
        ASSERT_EQ(reading.failures.size(), 1u);
        ASSERT_EQ(quiet.failures.size(), 1u);
        EXPECT_TRUE(reading.failures[0].text.endsWith(c.statement))
            << reading.failures[0].text.toStdString();
        EXPECT_EQ(quiet.failures[0].text, reading.failures[0].text);
    }
}

// A table the grid names in quotes that the database knows only in its folded case: the
// statement goes again without the quotes, also where it went as its shape alone.
TEST_P(grid_document_update, a_table_known_only_in_its_folded_case_is_written_without_quotes) {
    if (!GetParam().pg) {
        GTEST_SKIP() << "SQLite finds a quoted name in any case";
    }
    other->exec("CREATE TABLE emp (id INTEGER PRIMARY KEY, name VARCHAR(20))");
    other->exec("INSERT INTO emp VALUES (1, 'a')");
    load("SELECT id, name FROM emp ORDER BY id");
    document.description().update_table = "EMP";
    ASSERT_TRUE(document.storage().set_item(1, 2, QString("changed")));
    for (int id : {2, 3}) {
        const long added = document.storage().insert_row(0);
        ASSERT_TRUE(document.storage().set_item(added, 1, id));
        ASSERT_TRUE(document.storage().set_item(added, 2, QString("new")));
    }
    quiet_listener listener;
    ASSERT_TRUE(document.update(listener, true))
        << (listener.failures.empty() ? "" : listener.failures[0].text.toStdString());
    session->commit();
    EXPECT_EQ(other->rows("SELECT id, name FROM emp ORDER BY id").join(","),
              "1|changed,2|new,3|new");
}

TEST(grid_document_update_unbound, without_a_session_or_a_description_nothing_is_reported) {
    grid_document document;
    recording_listener listener;
    EXPECT_FALSE(document.update(listener, true));
    EXPECT_TRUE(listener.events.isEmpty());
}

}  // namespace
