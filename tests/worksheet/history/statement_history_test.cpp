// The statement history's file: newest first and bounded, whole after the program was killed in
// the middle of writing, and set aside when it is damaged.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "worksheet/statement_history.h"

namespace {

// Fills every field with a fixed value except the statement, the row count and the time. The first
// test compares kavot_sample, scott and 12 literally after reading the file back, so a change here
// must be made there too.
history_entry entry_of(const QString& sql, long rows = 1) {
    history_entry entry;
    entry.ran_at = QDateTime::currentDateTime();
    entry.data_source = QStringLiteral("kavot_sample");
    entry.user = QStringLiteral("scott");
    entry.duration_ms = 12;
    entry.rows = rows;
    entry.outcome = QStringLiteral("完了");
    entry.sql = sql;
    return entry;
}

// Keeps the order of the entries, so one list comparison checks their order, their number and
// their text together.
QStringList sqls_of(const std::vector<history_entry>& entries) {
    QStringList sqls;
    for (const history_entry& e : entries) {
        sqls << e.sql;
    }
    return sqls;
}

// GoogleTest builds a new fixture for each test, so each starts in an empty temporary directory
// that is removed with it.
class statement_history_file : public ::testing::Test {
  protected:
    QString path() const { return dir.filePath(QStringLiteral("history.sqlite")); }
    QTemporaryDir dir;
};

TEST_F(statement_history_file, keeps_the_newest_entries_newest_first_up_to_its_limit) {
    {
        // The inner scope destroys this object before the file is looked at, so what is read below
        // comes from the file and not from its memory.
        statement_history history(path(), 3);
        EXPECT_TRUE(history.is_open());
        for (int i = 1; i <= 5; ++i) {
            history.add(entry_of(QStringLiteral("INSERT INTO 社員 VALUES (%1)").arg(i), i));
        }
        // The sixth entry against a limit of 3: this one, 5 and 4 stay, while 1 to 3 drop out. The
        // line break inside the statement has to survive the round trip.
        history_entry failed = entry_of(QStringLiteral("UPDATE t\r\nSET a = 'x'"), -1);
        failed.outcome = QStringLiteral("エラー");
        failed.error_text = QStringLiteral("no such table: t");
        history.add(failed);
    }
    EXPECT_EQ(QFileInfo(path()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());

    // Read again by the next run: the limit held, the fields as they were handed over.
    statement_history again(path(), 3);
    const std::vector<history_entry> entries = again.newest();
    EXPECT_EQ(sqls_of(entries),
              (QStringList{"UPDATE t\r\nSET a = 'x'", "INSERT INTO 社員 VALUES (5)",
                           "INSERT INTO 社員 VALUES (4)"}));
    // Stops here on a wrong count, since the indexes below would run past the end.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].outcome, "エラー");
    EXPECT_EQ(entries[0].error_text, "no such table: t");
    EXPECT_EQ(entries[0].rows, -1);
    EXPECT_EQ(entries[1].rows, 5);
    EXPECT_EQ(entries[1].data_source, "kavot_sample");
    EXPECT_EQ(entries[1].user, "scott");
    EXPECT_EQ(entries[1].duration_ms, 12);
    EXPECT_TRUE(entries[1].ran_at.isValid());
    EXPECT_TRUE(again.set_aside_as().isEmpty());
}

// A writer killed at any moment of its writing leaves a file that opens with whole entries.
TEST_F(statement_history_file, a_writer_killed_in_the_middle_leaves_whole_entries) {
    // A long text makes each write large, so the kill is likely to land inside one.
    const QString long_text = QString(20000, u'あ');
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child never leaves this loop, so it cannot return into the test runner, and no
    // destructor tidies up the file for it.
    if (child == 0) {
        statement_history writer(path(), 100000);
        for (int i = 0;; ++i) {
            writer.add(entry_of(QStringLiteral("SELECT '%1' -- %2").arg(long_text).arg(i)));
        }
    }
    // Killed once a good number of entries went in, while it goes on writing.
    QElapsedTimer clock;
    clock.start();
    size_t seen = 0;
    // Looks every 20 ms while the child writes, and gives up after 60 seconds.
    while (seen < 50 && clock.elapsed() < 60000) {
        usleep(20000);
        if (QFileInfo::exists(path())) {
            seen = statement_history(path(), 100000).newest().size();
        }
    }
    // Comes before the check on seen, so a timeout does not leave the child running.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GE(seen, 50u);

    statement_history reopened(path(), 100000);
    EXPECT_TRUE(reopened.set_aside_as().isEmpty());
    const std::vector<history_entry> entries = reopened.newest();
    // The child may have added more between the last look and the kill, but entries already seen
    // must not vanish.
    ASSERT_GE(entries.size(), seen);
    for (const history_entry& e : entries) {
        // The closing quote and dashes follow the long text, so a statement cut off inside it
        // fails here.
        ASSERT_TRUE(e.sql.startsWith("SELECT '" + long_text + "' -- "));
    }
    reopened.add(entry_of(QStringLiteral("SELECT 1")));
    reopened.flush();
    EXPECT_EQ(reopened.newest().front().sql, "SELECT 1");
}

// A file SQLite cannot read stays beside the fresh one, as it was.
TEST_F(statement_history_file, a_damaged_file_is_set_aside_and_a_fresh_one_kept) {
    QByteArray whole;
    {
        statement_history history(path(), 1000);
        for (int i = 0; i < 300; ++i) {
            // 300 statements of over 500 characters exceed 150,000 characters, enough for the size
            // check below.
            history.add(entry_of(QString(500, u'x') + QString::number(i)));
        }
    }
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    whole = file.readAll();
    file.close();
    ASSERT_GT(whole.size(), 100000);

    // The last two cases keep the start of a real database, so the damage lies further in; the
    // first has no valid start at all.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"not a database", QByteArray("garbage, no database at all\n").repeated(100)},
        {"cut short", whole.left(whole.size() / 2)},
        {"pages overwritten", whole.left(8192) + QByteArray(whole.size() - 8192, '\xa5')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the fresh file the previous case left under this name.
        QFile::remove(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();

        statement_history history(path(), 1000);
        ASSERT_FALSE(history.set_aside_as().isEmpty());
        EXPECT_TRUE(history.set_aside_as().startsWith(path() + ".damaged-"));
        QFile aside(history.set_aside_as());
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), c.bytes);
        EXPECT_TRUE(history.newest().empty());
        history.add(entry_of(QStringLiteral("SELECT 2")));
        history.flush();
        EXPECT_EQ(sqls_of(history.newest()), QStringList{"SELECT 2"});
        QFile::remove(history.set_aside_as());
    }
}

}  // namespace
