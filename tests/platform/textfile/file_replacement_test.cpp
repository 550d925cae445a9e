// Files replaced through a temporary beside them: who may read the temporary and the file in
// place, and which temporaries left behind the next replacement removes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/textfile/file_replacement.h"
#include "platform/textfile/textfile.h"

namespace {

using textfile::file_access;
using textfile::file_replacement;

// Only the permission bits are kept, so results compare directly with octal literals such as 0600.
// If stat fails, the test is marked failed and the zeroed struct gives 0.
mode_t mode_of(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

// The mode is set by chmod after writing because the umask cuts the mode of a newly created file:
// under 022 a file cannot be created as 0664. A failed ASSERT here leaves only this helper, and
// the calling test runs on.
void put_bytes(const QString& path, const QByteArray& bytes, mode_t mode) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// QDir::Hidden adds dot files to the ordinary ones, so the list holds targets as well as
// temporaries, sorted by name. Folders are left out.
QStringList hidden_entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A process id that no process has: a child's, after it has ended.
pid_t ended_process() {
    const pid_t child = fork();
    // _exit skips the exit handlers and the buffered output that the child inherited from the test
    // process.
    if (child == 0) {
        _exit(0);
    }
    // The wait also reaps the child. Until then its id would still belong to a zombie, and a check
    // for a living process would find it.
    waitpid(child, nullptr, 0);
    return child;
}

class FileReplacement : public ::testing::Test {
  protected:
    // The umask belongs to the whole process, so it is fixed here and put back in TearDown. With
    // 022 a new file gets 0666 & ~022 = 0644, the mode expected of as_new_file.
    void SetUp() override { old_mask_ = ::umask(022); }
    void TearDown() override { ::umask(old_mask_); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    mode_t old_mask_ = 0;
};

TEST_F(FileReplacement, TheTemporaryIsTheOwnersAloneAndTheFileInPlaceGetsItsDuePermissions) {
    const struct {
        const char* name;
        int old_mode;  // -1: no old file
        file_access access;
        mode_t expected;
    } cases[] = {
        {"new.csv", -1, file_access::as_new_file, 0644},       // as the umask makes a new file
        {"shared.csv", 0664, file_access::as_new_file, 0664},  // a replaced file keeps its own
        {"state.sql", -1, file_access::owner_only, 0600},
        {"old_state.sql", 0644, file_access::owner_only, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.old_mode >= 0) {
            put_bytes(path(c.name), "old", mode_t(c.old_mode));
        }
        file_replacement file;
        ASSERT_TRUE(file.open(path(c.name), c.access)) << file.error().toStdString();
        // Checked before the first write, so the content never stands in a file that others may
        // read.
        EXPECT_EQ(mode_of(file.temporary_path()), 0600u);
        EXPECT_TRUE(file.temporary_path().startsWith(dir.path() + "/."));
        ASSERT_TRUE(file.write("new", 3));
        ASSERT_TRUE(file.commit()) << file.error().toStdString();
        EXPECT_EQ(mode_of(path(c.name)), c.expected);
        EXPECT_FALSE(QFile::exists(file.temporary_path()));
    }
    // A name as long as a folder takes still finds room for its temporary.
    const QString longest = QString(255, u'n');
    // 255 one-byte letters already fill the usual limit for a file name. A temporary that added
    // its dot and ending to the full name would be too long to create.
    file_replacement file;
    ASSERT_TRUE(file.open(path(longest))) << file.error().toStdString();
    ASSERT_TRUE(file.commit());
    // The full list also proves that no temporary is left by any of the five replacements.
    EXPECT_EQ(hidden_entries(dir.path()),
              (QStringList{"new.csv", longest, "old_state.sql", "shared.csv", "state.sql"}));
}

TEST_F(FileReplacement, TheTextFileWriterReplacesThroughATemporaryAndDropsItWhenNotClosed) {
    {
        textfile::line_writer writer;
        ASSERT_TRUE(writer.open(path("w.txt"), false, file_access::owner_only));
        ASSERT_TRUE(writer.write_line(u"行"));
        // The single entry is the temporary, since the target does not exist before close().
        EXPECT_EQ(hidden_entries(dir.path()).size(), 1);
        EXPECT_FALSE(QFile::exists(path("w.txt")));
        ASSERT_TRUE(writer.close());
    }
    EXPECT_EQ(mode_of(path("w.txt")), 0600u);
    {
        // Leaving this block without close() must remove the temporary in the destructor. The
        // w.txt listed afterwards is the one from the first block.
        textfile::line_writer writer;
        ASSERT_TRUE(writer.open(path("w.txt")));
        ASSERT_TRUE(writer.write_line(u"never"));
    }
    EXPECT_EQ(hidden_entries(dir.path()), QStringList{"w.txt"});
}

TEST_F(FileReplacement, TemporariesOfEndedProcessesGoAndNothingElse) {
    // A replacement killed midway, as a killed export is: its temporary stays behind.
    const pid_t killed = fork();
    if (killed == 0) {
        file_replacement file;
        // The result is kept in a variable because a failing ASSERT would return from the test
        // body and let the child carry on as a second test run.
        const bool opened = file.open(path("report.xlsx"));
        if (opened) {
            file.write("half", 4);
        }
        // SIGKILL cannot be caught, so no destructor gets to remove the temporary.
        kill(getpid(), SIGKILL);
    }
    int status = 0;
    waitpid(killed, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const QStringList left = hidden_entries(dir.path());
    ASSERT_EQ(left.size(), 1);
    // The process id in the name is what ties a temporary to its writer, running or ended.
    EXPECT_TRUE(left[0].startsWith(".report.xlsx.kavot-" + QString::number(killed) + "-"));

    const QString ended = QString::number(ended_process());
    const QString running = QString::number(getppid());  // alive while this test runs
    const QStringList kept = {
        ".other.csv.kavot-" + running + "-abc.tmp",  // another program still writing it
        ".report.xlsx.tmp",                          // not of this program's making
        ".report.xlsx.kavot-x1.tmp",
        "report.xlsx.kavot-" + ended + "-abc.tmp",  // not hidden: the user's own file
        ".report.xlsx.kavot-" + ended + "-abc.txt",
    };
    for (const QString& name : kept) {
        put_bytes(path(name), "x", 0600);
    }
    // This one must go along with the killed child's. Neither belongs to another.csv, so the
    // removal covers the folder and not just the target's own leftovers.
    put_bytes(path(".other.csv.kavot-" + ended + "-zz9.tmp"), "x", 0600);

    file_replacement next;
    ASSERT_TRUE(next.open(path("another.csv")));
    ASSERT_TRUE(next.commit());
    QStringList expected = kept;
    expected << "another.csv";
    expected.sort();
    EXPECT_EQ(hidden_entries(dir.path()), expected);
}

TEST_F(FileReplacement, ATargetThatCannotBeWrittenSaysWhyInJapanese) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    put_bytes(path("plain"), "x", 0644);
    const struct {
        const char* name;
        const char* cause;
    } cases[] = {
        {"folder", "同じ名前のフォルダがあります"},
        {"plain/out.csv", "途中の名前がフォルダではありません"},
        {"missing/out.csv", "フォルダがありません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        file_replacement file;
        EXPECT_FALSE(file.open(path(c.name)));
        EXPECT_EQ(file.error(), QString::fromUtf8(c.cause));
    }
    // The folder is missing from the list because only files are listed. No failed open left a
    // temporary behind.
    EXPECT_EQ(hidden_entries(dir.path()), QStringList{"plain"});
}

}  // namespace
