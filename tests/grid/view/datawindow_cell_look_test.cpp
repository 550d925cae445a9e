// How cells look after a real retrieve: the focused first cell shown like its column until the
// user edits it, and NULL shown as the grid's marker text while values, copies and exports keep
// the NULL.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "grid/core/grid_save.h"
#include "grid_fixture.h"
#include "support/scripted_ui.h"

namespace {

using test_support::scripted_boxes;

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// t(id, name, amount) on SQLite: (105, 'abc', NULL), (7, '', 5), (8, NULL, NULL); every column
// editable, retrieved the way a worksheet does (the end gives the grid the focus).
class grid_cell_look : public ::testing::Test {
  protected:
    void SetUp() override {
        db_ = test_support::make_sqlite_database();
        test_support::raw_connection raw(db_.connect_string());
        raw.exec("CREATE TABLE t (id INTEGER, name VARCHAR(10), amount INTEGER)");
        raw.exec("INSERT INTO t VALUES (105, 'abc', NULL), (7, '', 5), (8, NULL, NULL)");
        session_ = grid_test::connect(db_);
    }

    void retrieve(bool autoselect = false) {
        QString error;
        grid_description d =
            describe_select(*session_, "SELECT id, name, amount FROM t ORDER BY rowid",
                            grid_test::presentation, error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        d.column_style.autoselect = autoselect;
        for (int c = 0; c < d.columns.size(); ++c) {
            d.columns[c].tab_order = c + 1;
        }
        ASSERT_EQ(grid.create(d), 1);
        grid.set_transaction(session_.get());
        grid.resize(600, 300);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        QObject::connect(&grid, &datawindow::retrieve_end, &grid, [this] { grid.set_focus(); });
        ASSERT_EQ(grid.retrieve(), 3);
        QApplication::processEvents();
    }

    QTableView* pane() const { return grid.findChild<QTableView*>("pane_1"); }
    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(grid.cell_editor()); }
    QVariant shown(long row, int column, int role) const {
        return pane()->model()->index(int(row - 1), column - 1).data(role);
    }
    QRect cell_rect(long row, int column) const {
        return pane()->visualRect(pane()->model()->index(int(row - 1), column - 1));
    }
    // Pixels of the cell (inside its borders) that differ from its background: the painted text.
    int text_pixels(long row, int column) const {
        const QImage image = pane()->viewport()->grab().toImage();
        const QRect r = cell_rect(row, column).adjusted(2, 2, -2, -2);
        const QColor background = image.pixelColor(r.topLeft());
        int count = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                count += image.pixelColor(x, y) != background;
            }
        }
        return count;
    }
    // What the clipboard copy and a CSV file hold of every row.
    std::pair<QString, QByteArray> exported() {
        const QStringList headings = grid.document().headings({});
        const QString copied = grid.document().rows_text(true, headings, {});
        const QString file = folder_.filePath("rows.csv");
        save_report report;
        EXPECT_TRUE(grid.document().save(file, save_format::csv, true, headings, report, {}));
        QFile csv(file);
        EXPECT_TRUE(csv.open(QIODevice::ReadOnly));
        return {copied, csv.readAll()};
    }

    test_support::test_database db_;
    std::unique_ptr<transaction> session_;
    QTemporaryDir folder_;
    datawindow grid;
};

TEST_F(grid_cell_look, the_focused_cell_after_a_retrieve_looks_like_its_column) {
    retrieve();
    EXPECT_EQ(grid.get_row(), 1);
    EXPECT_EQ(grid.get_column(), 1);
    EXPECT_EQ(editor(), nullptr) << "no open editor, no caret";
    EXPECT_EQ(QApplication::focusWidget(), pane()) << "the grid has the focus";
    EXPECT_EQ(shown(1, 1, Qt::DisplayRole).toString(), "105");
    EXPECT_TRUE(Qt::Alignment(shown(1, 1, Qt::TextAlignmentRole).toInt()) & Qt::AlignRight);
    // Painted in the right half of the cell, as the other numbers of the column.
    const QImage image = pane()->viewport()->grab().toImage();
    const QRect r = cell_rect(1, 1).adjusted(2, 2, -2, -2);
    const QColor background = image.pixelColor(r.topLeft());
    int left_half = 0, right_half = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (image.pixelColor(x, y) != background) {
                (x < r.center().x() ? left_half : right_half) += 1;
            }
        }
    }
    EXPECT_EQ(left_half, 0);
    EXPECT_GT(right_half, 0);
}

// Typing into the waiting cell starts the edit with the typed character, which replaces the
// value as in an editor just opened (its text selected); the next characters extend it. The key
// notification hears each key once, and Tab stores the value as before.
TEST_F(grid_cell_look, typing_into_the_focused_cell_starts_its_edit) {
    retrieve();
    ASSERT_EQ(editor(), nullptr);
    std::vector<int> keys;
    QObject::connect(&grid, &datawindow::key,
                     [&](int key, Qt::KeyboardModifiers) { keys.push_back(key); });
    QTest::keyClick(pane(), Qt::Key_7);
    ASSERT_NE(editor(), nullptr);
    EXPECT_TRUE(editor()->hasFocus());
    EXPECT_EQ(editor()->text(), "7");
    EXPECT_TRUE(editor()->alignment() & Qt::AlignRight) << "aligned as its column";
    QTest::keyClicks(editor(), "08");
    EXPECT_EQ(editor()->text(), "708");
    QTest::keyClick(editor(), Qt::Key_Tab);
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_7, Qt::Key_0, Qt::Key_8, Qt::Key_Tab}));
    EXPECT_EQ(grid.get_item_text(1, 1), "708");
    EXPECT_EQ(grid.get_item_status(1), row_state::data_modified);
    EXPECT_EQ(grid.get_column(), 2);
    EXPECT_EQ(editor()->text(), "abc") << "the next cell is being edited";

    // A refused value keeps the focus in its cell with the grid's message, as before.
    grid.set_column(1);
    scripted_boxes boxes({1});
    QTest::keyClicks(QApplication::focusWidget(), "x");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "入力エラー");
    EXPECT_EQ(grid.get_column(), 1);
    EXPECT_EQ(grid.get_item_text(1, 1), "708");
}

TEST_F(grid_cell_look, a_click_on_the_focused_cell_starts_its_edit) {
    retrieve();
    QTest::mouseClick(pane()->viewport(), Qt::LeftButton, {}, cell_rect(1, 1).center());
    ASSERT_NE(editor(), nullptr);
    EXPECT_TRUE(editor()->hasFocus());
    EXPECT_EQ(editor()->text(), "105");
    EXPECT_EQ(grid.get_row(), 1);
}

// A NULL cell shows the marker in grey italics, an empty text stays empty; values, the range
// text, the clipboard copy, a CSV file and the editor are the same as without the marker.
TEST_F(grid_cell_look, a_null_shows_the_marker_and_only_the_panes_see_it) {
    retrieve();
    const QString range_before = [&] {
        grid.set_selected_range(1, 3, 1, 3);
        return grid.selected_range_text();
    }();
    const auto [copied_before, csv_before] = exported();
    EXPECT_EQ(shown(1, 3, Qt::DisplayRole).toString(), "") << "no marker without the setting";
    EXPECT_EQ(text_pixels(1, 3), 0);

    grid.set_null_marker("(null)");
    QApplication::processEvents();
    const struct {
        long row;
        int column;
        const char* text;
        bool marker;
    } cells[] = {
        {1, 3, "(null)", true},  // NULL number
        {3, 2, "(null)", true},  // NULL text
        {2, 2, "", false},       // empty text
        {1, 2, "abc", false},   {2, 3, "5", false},
    };
    grid.clear_selected_range();
    QApplication::processEvents();
    for (const auto& c : cells) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        EXPECT_EQ(shown(c.row, c.column, Qt::DisplayRole).toString(), c.text);
        EXPECT_EQ(shown(c.row, c.column, Qt::FontRole).value<QFont>().italic(), c.marker);
        const QColor ink = shown(c.row, c.column, Qt::ForegroundRole).value<QBrush>().color();
        EXPECT_EQ(ink, c.marker ? QColor(128, 128, 128) : QColor(Qt::black));
        EXPECT_EQ(grid.is_item_null(c.row, c.column), c.marker);
        EXPECT_EQ(grid.get_item_text(c.row, c.column), QString(c.marker ? "" : c.text));
    }
    EXPECT_GT(text_pixels(1, 3), 0) << "the marker is painted";
    EXPECT_EQ(text_pixels(2, 2), 0) << "the empty text is not";

    grid.set_selected_range(1, 3, 1, 3);
    EXPECT_EQ(grid.selected_range_text(), range_before);
    const auto [copied, csv] = exported();
    EXPECT_EQ(copied, copied_before);
    EXPECT_EQ(csv, csv_before);
    EXPECT_FALSE(copied.contains("null"));
    EXPECT_FALSE(csv.contains("null"));

    // The editor of a NULL cell starts empty, and leaving it keeps the NULL.
    grid.set_row(3);
    grid.set_column(2);
    grid.set_focus();
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), "");
    EXPECT_EQ(grid.get_text(), "");
    grid.set_row(1);
    EXPECT_TRUE(grid.is_item_null(3, 2));
    EXPECT_EQ(grid.get_item_status(3), row_state::not_modified);

    grid.set_null_marker("");
    EXPECT_EQ(shown(1, 3, Qt::DisplayRole).toString(), "");
}

}  // namespace
