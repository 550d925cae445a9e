// The evidence workbook in the real main window on PostgreSQL and SQLite results: every
// worksheet holding a result in one file read back with the independent reader (the list, each
// worksheet's SQL text above its headings and typed rows), the window's events running while
// another thread writes, and the key: off, there is no such command.
#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "shell/m_menu.h"
#include "support/exported_files.h"
#include "worksheet/run_fixture.h"

namespace {

using test_support::read_workbook;
using test_support::scripted_boxes;
using test_support::scripted_file_dialogs;

class evidence : public run_test {
  protected:
    void select_page(int number) { window->tab_1->setCurrentIndex(number - 1); }
    void run_on_page(int number, const QString& sql) {
        select_page(number);
        type_and_run(sql);
    }
    QAction* command() const { return window->menu().item("m_evidence"); }
    QString file(const QString& name) const { return files.filePath(name); }

    static QString text_at(const test_support::workbook_sheet& sheet, int row, int column) {
        const auto* cell = sheet.cell(row, column);
        return cell == nullptr ? QStringLiteral("<none>") : cell->text;
    }

    QTemporaryDir files;
};

// The spreadsheet's serial day of a date (its day 0 is 1899-12-30 from March 1900 on).
double serial_day(QDate date) {
    return double(QDate(1899, 12, 30).daysTo(date));
}

TEST_F(evidence, every_worksheet_with_a_result_goes_into_one_workbook_behind_a_list) {
    reload_with({"EVIDENCE=YES", "CUT_BY_DBMS=YES"});  // statements sent with their line breaks
    auto db = test_support::make_pg_database();
    test_support::raw_connection setup(db.connect_string());
    setup.exec(
        "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20), amount NUMERIC(8,2), "
        "at TIMESTAMP)");
    setup.exec("INSERT INTO t VALUES (1, 'one', 1.50, '2024-05-06 07:08:09')");
    setup.exec("INSERT INTO t VALUES (2, '=two', NULL, NULL)");
    connect_as(kavot::dbms_other, db);
    const QDate today = QDate::currentDate();
    run_on_page(1, "SELECT id, name, amount, at FROM t ORDER BY id");
    run_on_page(3, "SELECT name, 'a\r\nb' AS note\r\nFROM t\r\nWHERE id = 2");
    ASSERT_EQ(window->wf_get_tabpage(3)->dw_1->row_count(), 1);
    select_page(2);  // a worksheet without a result runs the command
    page()->st_1->setText("before");

    ASSERT_TRUE(command()->isVisible());
    scripted_boxes boxes;  // success says nothing
    scripted_file_dialogs dialogs({file("evidence.xlsx")});
    command()->trigger();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(status(), "before");

    const auto book = read_workbook(file("evidence.xlsx"));
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    ASSERT_EQ(book.sheets.size(), 3);
    EXPECT_EQ(book.sheets[0].name, "一覧");
    EXPECT_EQ(book.sheets[1].name, "ワークシート1");
    EXPECT_EQ(book.sheets[2].name, "ワークシート3");

    const auto& list = book.sheets[0];
    EXPECT_EQ(list.row_count(), 3);
    for (int c = 1; c <= 4; ++c) {
        EXPECT_EQ(text_at(list, 1, c),
                  (QStringList{"ワークシート", "SQL", "行数", "実行日時"})[c - 1]);
    }
    // The statements as the database received them: a line break inside a literal stays.
    const QString sql_3 = window->wf_get_tabpage(3)->dw_1->select_text();
    const QStringList lines_3 = sql_3.split(QRegularExpression("\r\n|\n"));
    ASSERT_EQ(lines_3.size(), 2) << sql_3.toStdString();
    const struct {
        int number;
        QString sql;
        int rows;
    } listed[] = {{1, "SELECT id, name, amount, at FROM t ORDER BY id", 2}, {3, sql_3, 1}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const int r = i + 2;
        ASSERT_NE(list.cell(r, 1), nullptr);
        EXPECT_TRUE(list.cell(r, 1)->is_number);
        EXPECT_EQ(list.cell(r, 1)->number, listed[i].number);
        EXPECT_EQ(text_at(list, r, 2).replace("\r\n", "\n"),
                  QString(listed[i].sql).replace("\r\n", "\n"));
        EXPECT_EQ(list.cell(r, 3)->number, listed[i].rows);
        // When its rows were read: today (or yesterday, run over midnight), as a date-time.
        const test_support::workbook_cell* ran = list.cell(r, 4);
        ASSERT_NE(ran, nullptr);
        EXPECT_TRUE(ran->is_number);
        EXPECT_TRUE(ran->number_format.contains("yyyy")) << ran->number_format.toStdString();
        EXPECT_GE(ran->number, serial_day(today));
        EXPECT_LT(ran->number, serial_day(today) + 2);
    }

    // The SQL text a line a row, a blank row, the headings as displayed, the rows typed.
    const auto& first = book.sheets[1];
    EXPECT_EQ(text_at(first, 1, 1), "SELECT id, name, amount, at FROM t ORDER BY id");
    EXPECT_EQ(first.cell(2, 1), nullptr);
    for (int c = 1; c <= 4; ++c) {
        EXPECT_EQ(text_at(first, 3, c), window->wf_get_tabpage(1)->dw_1->heading_text(c));
    }
    ASSERT_NE(first.cell(4, 1), nullptr);
    EXPECT_TRUE(first.cell(4, 1)->is_number);
    EXPECT_EQ(first.cell(4, 1)->number, 1);
    EXPECT_EQ(text_at(first, 4, 2), "one");
    EXPECT_TRUE(first.cell(4, 3)->is_number);
    EXPECT_EQ(first.cell(4, 3)->number, 1.5);
    EXPECT_EQ(first.cell(4, 3)->number_format, "0.00");
    EXPECT_TRUE(first.cell(4, 4)->is_number);
    EXPECT_DOUBLE_EQ(first.cell(4, 4)->number,
                     serial_day(QDate(2024, 5, 6)) + (7 * 3600 + 8 * 60 + 9) / 86400.0);
    EXPECT_EQ(text_at(first, 5, 2), "=two");  // a text, never a formula
    EXPECT_FALSE(first.cell(5, 2)->has_formula);
    EXPECT_EQ(first.cell(5, 3), nullptr);  // NULL: an empty cell
    EXPECT_EQ(first.row_count(), 5);

    const auto& third = book.sheets[2];
    EXPECT_EQ(lines_3, (QStringList{"SELECT name, 'a", "b' AS note FROM t WHERE id = 2"}));
    for (int r = 1; r <= 2; ++r) {
        EXPECT_EQ(text_at(third, r, 1), lines_3[r - 1]);
    }
    EXPECT_EQ(third.cell(3, 1), nullptr);
    EXPECT_EQ(text_at(third, 4, 1), window->wf_get_tabpage(3)->dw_1->heading_text(1));
    EXPECT_EQ(text_at(third, 5, 1), "=two");
    EXPECT_EQ(text_at(third, 5, 2), window->wf_get_tabpage(3)->dw_1->get_item_text(1, 2));
    EXPECT_EQ(third.row_count(), 5);
}

TEST_F(evidence, the_window_runs_its_events_while_another_thread_writes_the_file) {
    reload_with({"EVIDENCE=YES"});
    connect_as(kavot::dbms_other, test_support::make_pg_database());
    type_and_run("SELECT g, 'row ' || g FROM generate_series(1, 30000) g");
    ASSERT_EQ(grid()->row_count(), 30000);
    const QString target = file("held.xlsx");
    // Held in the first event this thread runs once the command has begun: the file, written
    // and moved into place by the other thread, arrives meanwhile.
    bool ran = false;
    bool written_meanwhile = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        QElapsedTimer clock;
        clock.start();
        while (!QFile::exists(target) && clock.elapsed() < 20000) {
            QThread::msleep(5);
        }
        written_meanwhile = QFile::exists(target);
    });
    scripted_boxes boxes;
    scripted_file_dialogs dialogs({target});
    window->wf_act_exp_evidence();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(written_meanwhile);
    const auto book = read_workbook(target);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    ASSERT_EQ(book.sheets.size(), 2);
    EXPECT_EQ(book.sheets[1].row_count(), 30000 + 3);  // the SQL text, a blank row, the headings
}

TEST_F(evidence, a_cancelled_dialog_writes_nothing_and_without_a_result_the_user_is_told) {
    reload_with({"EVIDENCE=YES"});
    {
        scripted_boxes boxes({1});
        scripted_file_dialogs dialogs;
        window->wf_act_exp_evidence();
        EXPECT_TRUE(dialogs.shown().empty());
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, "結果のあるワークシートがありません。");
    }
    connect_as(kavot::dbms_other, test_support::make_sqlite_database());
    type_and_run("SELECT 1 AS one");
    scripted_boxes boxes;
    scripted_file_dialogs dialogs({QString()});
    window->wf_act_exp_evidence();
    EXPECT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(QDir(files.path()).isEmpty());
}

TEST_F(evidence, with_the_key_off_there_is_no_command) {
    for (const QStringList& settings : {QStringList{"ID=x"}, QStringList{"EVIDENCE=NO"}}) {
        reload_with(settings);
        EXPECT_FALSE(command()->isVisible());
        EXPECT_FALSE(command()->isEnabled());
    }
    connect_as(kavot::dbms_other, test_support::make_sqlite_database());
    type_and_run("SELECT 1 AS one");
    scripted_boxes boxes;
    scripted_file_dialogs dialogs;
    window->wf_act_exp_evidence();
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_TRUE(boxes.shown().empty());
}

}  // namespace
