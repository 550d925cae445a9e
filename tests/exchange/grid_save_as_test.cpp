// The save as of a grid's rows: the save dialog of each format, the heading line of database
// names, the clipboard.
#include "exchange/grid_save_as.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "grid/core/grid_document.h"
#include "support/exported_files.h"
#include "support/scripted_ui.h"

namespace {

using test_support::parse_delimited;

// Calls save_grid_rows on a grid built in memory, without a main window or a database. SetUp gives
// every test the same three columns and two rows, holding TABs and quotes that the output has to
// protect. The tests then pass either a path or an empty one, which opens the scripted save dialog
// unless the format is the clipboard. The result is 1 for a save, 0 for a cancelled dialog and -1
// for a failure, with row count or error text in the optional save_report.
class grid_save_as : public ::testing::Test {
  protected:
    QString path(const QString& name) const { return folder.filePath(name); }
    void SetUp() override {
        grid_description d;
        for (int i = 0; i < 3; ++i) {
            grid_column c;
            c.name = QStringLiteral("c%1").arg(i + 1);
            // Name, database name and heading text all differ (c1, t.c1, c1_t), so the heading
            // line shows which one was written.
            c.dbname = QStringLiteral("t.c%1").arg(i + 1);
            c.kind = i == 1 ? value_kind::integer : value_kind::text;
            c.type = i == 1 ? "long" : "char(20)";
            d.columns << c;
            d.headings << grid_heading{c.name + "_t", c.name, 0, 0, 16777215, {}};
        }
        ASSERT_TRUE(grid.create(d));
        for (long r = 1; r <= 2; ++r) {
            // Row 0 adds the new row at the end, which is why the following lines can address it
            // as r.
            grid.insert_row(0);
            grid.set_item(r, 1, QStringLiteral("x\ty%1").arg(r));
            grid.set_item(r, 2, qlonglong(r * 10));
            grid.set_item(r, 3, QStringLiteral("\"q\""));
        }
    }
    QTemporaryDir folder;
    grid_document grid;
};

TEST_F(grid_save_as, the_clipboard_gets_tab_text_with_the_database_names_as_heading) {
    ASSERT_EQ(save_grid_rows(grid, QString(), save_format::clipboard, true), 1);
    bool ok = false;
    const QList<QStringList> records =
        parse_delimited(QGuiApplication::clipboard()->text(), u'\t', &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(records,
              (QList<QStringList>{
                  {"t.c1", "t.c2", "t.c3"}, {"x\ty1", "10", "\"q\""}, {"x\ty2", "20", "\"q\""}}));
    ASSERT_EQ(save_grid_rows(grid, QString(), save_format::clipboard, false), 1);
    // Only the two data rows remain when no heading is asked for.
    EXPECT_EQ(parse_delimited(QGuiApplication::clipboard()->text(), u'\t').size(), 2);
}

TEST_F(grid_save_as, an_empty_name_asks_with_the_formats_own_dialog_and_a_cancel_writes_nothing) {
    struct {
        save_format format;
        const char* suffix;
    } cases[] = {
        {save_format::excel, "xlsx"}, {save_format::csv, "csv"}, {save_format::text, "txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix);
        // The first call gets the cancel and the second a path, so both outcomes run with the same
        // format.
        test_support::scripted_file_dialogs dialogs({QString(), path(QString("out.") + c.suffix)});
        EXPECT_EQ(save_grid_rows(grid, QString(), c.format, true), 0);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        save_report report;
        EXPECT_EQ(save_grid_rows(grid, QString(), c.format, true, &report), 1);
        // The heading line is not counted as a row.
        EXPECT_EQ(report.rows, 2);
        EXPECT_TRUE(QFile::exists(path(QString("out.") + c.suffix)));
        ASSERT_EQ(dialogs.shown().size(), 2u);
        const ui::file_dialog_request& request = dialogs.shown()[0];
        EXPECT_TRUE(request.save);
        EXPECT_EQ(request.title, "名前を付けて保存");
        EXPECT_EQ(request.default_suffix, c.suffix);
        EXPECT_TRUE(request.filter.contains(QString("(*.") + c.suffix + ")"));
        // The next dialog opens in the folder of the file saved last.
        EXPECT_EQ(dialogs.shown()[1].initial_path, dialogs.shown()[0].initial_path);
        // The next case again expects an empty folder after its cancel.
        QFile::remove(path(QString("out.") + c.suffix));
    }
    // Now a file has been saved, so the dialog has to start in that file's folder.
    test_support::scripted_file_dialogs dialogs({QString()});
    save_grid_rows(grid, QString(), save_format::csv, true);
    EXPECT_EQ(dialogs.shown()[0].initial_path, QDir(folder.path()).absolutePath());
}

TEST_F(grid_save_as, a_grid_without_a_description_saves_nothing) {
    // Never given a description through create(), unlike the grid of the fixture. A path is
    // passed, so the failure comes without any dialog.
    grid_document empty;
    save_report report;
    EXPECT_EQ(save_grid_rows(empty, path("x.csv"), save_format::csv, true, &report), -1);
    EXPECT_FALSE(QFile::exists(path("x.csv")));
    EXPECT_FALSE(report.error.isEmpty());
}

}  // namespace
