// The grid as the user meets it on the offscreen platform: clicks and keys with their element
// names, the cell editor and item errors, colours as painted, selection, scrolling and panes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTest>

#include "grid/core/grid_rows.h"
#include "grid/core/grid_values.h"
#include "grid/view/datawindow.h"
#include "grid/view/grid_widths.h"
#include "platform/units/layout_units.h"
#include "support/scripted_ui.h"

namespace {

// Colours are packed with red in the lowest byte, then green, then blue. 14737632 is 224 * 65536 +
// 224 * 256 + 224, which the heading test reads back from the painted image as QColor(224, 224,
// 224).
constexpr grid_color white = 16777215;
constexpr grid_color grey = 14737632;
constexpr grid_color cyan = 16776960;  // R 0, G 255, B 255

// Columns "num" (long), "name" (char(20)) and "born" (date), 400 units wide each.
grid_description three_columns() {
    grid_description d;
    d.select = "SELECT num, name, born FROM t";
    const struct {
        const char* name;
        const char* type;
        value_kind kind;
    } columns[] = {{"num", "long", value_kind::integer},
                   {"name", "char(20)", value_kind::text},
                   {"born", "date", value_kind::date}};
    for (const auto& c : columns) {
        // Column and heading are appended as a pair, so the same number addresses both: column 2
        // is "name", and heading 2 is "name_h" with the text "NAME".
        grid_column column;
        column.name = c.name;
        column.dbname = QString("t.") + c.name;
        column.type = c.type;
        column.kind = c.kind;
        column.size = 10;
        column.width = 400;
        column.background = white;
        grid_heading heading;
        heading.name = QString(c.name) + "_h";
        heading.text = QString(c.name).toUpper();
        heading.width = 400;
        heading.background = grey;
        d.columns << column;
        d.headings << heading;
    }
    d.heading_style.border = 1;
    d.lay_out();
    return d;
}

// The fixture the tests drive: a shown grid of three columns whose pixels can be hit with QTest
// and read back from a grab. Its helpers take rows and columns counted from 1, as the grid does,
// and turn them into the zero-based indexes of the Qt model and header. Cell and heading positions
// are in the coordinates of the pane's or header's viewport, so mouse events have to be sent to
// that viewport.
struct shown_grid {
    datawindow grid;
    // Row r holds r * 10 in column 1, so a row can be recognised by its value after rows move; the
    // other two columns are left unset. The checks are EXPECT because the ASSERT macros return
    // from the function, which a constructor does not allow.
    explicit shown_grid(long rows = 5) {
        grid.setObjectName("dw_1");
        EXPECT_EQ(grid.create(three_columns()), 1);
        for (long r = 1; r <= rows; ++r) {
            grid.insert_row(0);
            grid.set_item(r, 1, qlonglong(r * 10));
        }
        // Clears the marks left by the inserts above. Without it an edit would leave a row
        // new_modified instead of data_modified, and deleting a filled row would not count as a
        // deletion.
        grid.reset_update();
        grid.resize(600, 300);
        grid.show();
        // Positions are read from the live widgets, so the window has to be laid out before a test
        // asks for a cell or heading.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    // Looks the pane up by object name on each call. The result is not checked for null, so the
    // other helpers need a grid that has its panes.
    QTableView* pane(int n = 1) const {
        return grid.findChild<QTableView*>(n == 1 ? "pane_1" : "pane_2");
    }
    QHeaderView* header(int n = 1) const { return pane(n)->horizontalHeader(); }
    QPoint cell_centre(long row, int column) const {
        return pane()->visualRect(pane()->model()->index(int(row - 1), column - 1)).center();
    }
    // Half a section past its left edge. At 4 units to a pixel a column of 400 units is 100 pixels
    // wide, so with no scrolling heading 2 is hit at x = 100 + 50 = 150.
    QPoint heading_centre(int column) const {
        return QPoint(
            header()->sectionViewportPosition(column - 1) + header()->sectionSize(column - 1) / 2,
            header()->height() / 2);
    }
    // A pixel inside a cell near its left edge, away from its text and borders.
    QColor cell_pixel(const QImage& image, long row, int column) const {
        // The cell's rectangle is relative to the pane's viewport while the image is a grab of the
        // whole grid, so the point is mapped to the grid before the pixel is read.
        const QRect r = pane()->visualRect(pane()->model()->index(int(row - 1), column - 1));
        const QPoint at = pane()->viewport()->mapTo(&grid, QPoint(r.left() + 2, r.top() + 2));
        return image.pixelColor(at);
    }
};

// The row starts at -1 because 0 is a real answer: headings and the space below the rows report
// row 0.
struct mouse_record {
    QString kind, element;
    long row = -1;
};

// All three notifications append to one list, so the order in which they arrive is tested along
// with their contents.
TEST(grid_view, clicks_report_the_row_and_element_that_was_hit) {
    shown_grid g;
    std::vector<mouse_record> seen;
    // Answer 0 lets the grid go on with its own handling of the click, which the checks on the
    // current row and column at the end depend on.
    QObject::connect(&g.grid, &datawindow::clicked,
                     [&](int, int, long row, const QString& element, int* answer) {
                         seen.push_back({"click", element, row});
                         *answer = 0;
                     });
    QObject::connect(&g.grid, &datawindow::rbutton_down,
                     [&](int, int, long row, const QString& element) {
                         seen.push_back({"right", element, row});
                     });
    QObject::connect(&g.grid, &datawindow::double_clicked,
                     [&](int, int, long row, const QString& element) {
                         seen.push_back({"double", element, row});
                     });

    QTest::mouseClick(g.header()->viewport(), Qt::LeftButton, {}, g.heading_centre(2));
    QTest::mouseClick(g.pane()->viewport(), Qt::LeftButton, {}, g.cell_centre(3, 1));
    QTest::mouseClick(g.pane()->viewport(), Qt::LeftButton, {}, QPoint(10, 290));  // below rows
    // The three columns end at 300 pixels, so x = 580 is beside the cells but still at the height
    // of row 2.
    QTest::mouseClick(g.pane()->viewport(), Qt::LeftButton, {},
                      QPoint(580, g.cell_centre(2, 1).y()));  // right of the last column
    QTest::mouseClick(g.header()->viewport(), Qt::RightButton, {}, g.heading_centre(3));
    QTest::mouseDClick(g.pane()->viewport(), Qt::LeftButton, {}, g.cell_centre(4, 2));

    // A click outside the cells names the element "datawindow". The row is still reported when the
    // click is level with one, so the space to the right of row 2 gives 2 and the space below the
    // rows gives 0.
    const std::vector<std::tuple<QString, QString, long>> expected{
        {"click", "name_h", 0},     {"click", "num", 3},    {"click", "datawindow", 0},
        {"click", "datawindow", 2}, {"right", "born_h", 0}, {"double", "name", 4}};
    // More records than expected are allowed, since the double click also produces a plain click.
    ASSERT_GE(seen.size(), expected.size());
    std::size_t i = 0;
    // Walks both lists in step and skips records of another kind only. A record of the right kind
    // with a wrong element or row is therefore compared and fails, not passed over.
    for (const auto& [kind, element, row] : expected) {
        // A double click is a press, a release and the double click itself.
        while (i < seen.size() && seen[i].kind != kind) {
            ++i;
        }
        ASSERT_LT(i, seen.size()) << kind.toStdString();
        EXPECT_EQ(seen[i].element, element) << kind.toStdString();
        EXPECT_EQ(seen[i].row, row) << element.toStdString();
        ++i;
    }
    // The double click on row 4, column 2 was the last click on a cell, so it decides the current
    // cell.
    EXPECT_EQ(g.grid.get_row(), 4);
    EXPECT_EQ(g.grid.get_column(), 2);
    EXPECT_EQ(g.grid.get_clicked_column(), 2);
    // The clicked column is kept apart from the current one: a heading click sets it to 3, and a
    // click in empty space sets it back to 0.
    QTest::mouseClick(g.header()->viewport(), Qt::LeftButton, {}, g.heading_centre(3));
    EXPECT_EQ(g.grid.get_clicked_column(), 3);
    QTest::mouseClick(g.pane()->viewport(), Qt::LeftButton, {}, QPoint(10, 290));
    EXPECT_EQ(g.grid.get_clicked_column(), 0);
}

TEST(grid_view, a_click_the_handler_answers_with_1_is_not_handled_by_the_grid) {
    shown_grid g;
    // Row 1 is made current before row_focus_changed is connected, so the list holds only changes
    // caused by the click.
    g.grid.set_row(1);
    std::vector<long> rows_changed;
    QObject::connect(&g.grid, &datawindow::row_focus_changed,
                     [&](long row) { rows_changed.push_back(row); });
    QObject::connect(&g.grid, &datawindow::clicked,
                     [&](int, int, long, const QString&, int* answer) { *answer = 1; });
    // The click lands on row 3, so both checks below would fail if the grid still moved its
    // current row after the answer 1.
    QTest::mouseClick(g.pane()->viewport(), Qt::LeftButton, {}, g.cell_centre(3, 2));
    EXPECT_EQ(g.grid.get_row(), 1);
    EXPECT_TRUE(rows_changed.empty());
}

TEST(grid_view, keys_reach_the_key_notification_from_the_grid_and_from_the_cell_editor) {
    shown_grid g;
    std::vector<int> keys;
    QObject::connect(&g.grid, &datawindow::key,
                     [&](int key, Qt::KeyboardModifiers) { keys.push_back(key); });
    g.grid.set_row(2);
    g.pane()->setFocus();
    // These two keys go to the pane while no column has been made editable by the test; the later
    // ones go to the line edit. The single list compared below shows that both routes end in the
    // same notification, in typing order.
    QTest::keyClick(g.pane(), Qt::Key_F5);
    QTest::keyClick(g.pane(), Qt::Key_Escape);

    g.grid.set_column_tab_order(2, 2);  // editable: the current cell gets an editor
    g.grid.set_column(2);
    g.grid.set_focus();
    auto* edit = g.grid.findChild<QLineEdit*>("dw_edit");
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "xy");
    QTest::keyClick(edit, Qt::Key_F2);
    EXPECT_EQ(keys,
              (std::vector<int>{Qt::Key_F5, Qt::Key_Escape, Qt::Key_X, Qt::Key_Y, Qt::Key_F2}));
    EXPECT_EQ(g.grid.get_text(), "xy");
    // Positions in the edit count from 1, so after the two characters of "xy" the caret is at 3.
    EXPECT_EQ(g.grid.selected_start(), 3) << "the caret after the last character";
    // A length of 0 selects nothing and only places the caret, here before the first character.
    EXPECT_EQ(g.grid.select_text(1, 0), 1);
    EXPECT_EQ(g.grid.selected_start(), 1);
    EXPECT_EQ(g.grid.selected_length(), 0);
    EXPECT_EQ(g.grid.select_text(1, 2), 1);
    EXPECT_EQ(g.grid.selected_length(), 2);

    // Tab accepts the text and moves to the next column.
    std::vector<std::pair<long, int>> focus;
    QObject::connect(&g.grid, &datawindow::item_focus_changed,
                     [&](long row, int column) { focus.emplace_back(row, column); });
    QTest::keyClick(g.grid.findChild<QLineEdit*>("dw_edit"), Qt::Key_Tab);
    EXPECT_EQ(g.grid.get_item_text(2, 2), "xy");
    // The status is data_modified and not new_modified because the fixture had reset the row's
    // marks.
    EXPECT_EQ(g.grid.get_item_status(2), row_state::data_modified);
    EXPECT_EQ(g.grid.get_column(), 3);
    // One move gives one notification, with the row unchanged and the new column.
    EXPECT_EQ(focus, (std::vector<std::pair<long, int>>{{2, 3}}));
}

// The window's shortcuts run while a cell is being edited, also where the line edit has a key
// of its own for the same combination (Ctrl+A selects its text on every platform, Ctrl+E goes
// to the end of the line under X11); the edit keeps the keys they leave.
TEST(grid_view, the_window_s_shortcuts_win_over_the_cell_editor_s_keys) {
    shown_grid g;
    // Qt runs a window's shortcuts only while that window is active, so the test makes it active
    // itself.
    QApplication::setActiveWindow(&g.grid);
    int triggered = 0;
    auto* select_all = new QAction(&g.grid);
    select_all->setShortcut(QKeySequence("Ctrl+A"));
    g.grid.addAction(select_all);
    QObject::connect(select_all, &QAction::triggered, [&] { ++triggered; });

    g.grid.set_column_tab_order(2, 2);
    g.grid.set_column(2);
    g.grid.set_focus();
    auto* edit = g.grid.findChild<QLineEdit*>("dw_edit");
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "abc");
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(triggered, 1);
    // The empty selection shows that the edit did not act on the key as well; had it done so,
    // "abc" would be selected here.
    EXPECT_EQ(edit->selectedText(), "");

    select_all->setEnabled(false);  // a disabled item leaves the key to the edit
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(edit->selectedText(), "abc");
}

// Item errors: the handler's answer decides between the grid's message and rejection.
TEST(grid_view, item_error_answers_show_the_message_or_reject_quietly) {
    shown_grid g;
    // A tab order above 0 makes a column editable, and each of the three is edited in turn below.
    for (int c = 1; c <= 3; ++c) {
        g.grid.set_column_tab_order(c, c);
    }
    struct error_seen {
        long row;
        int column;
        QString text;
    };
    std::vector<error_seen> errors;
    // The handler may write to the cell during the notification: the null is stored first, and
    // answer 3 then rejects the text without a message. Answer 0 leaves the message to the grid.
    // In both cases accept_text returns -1.
    QObject::connect(&g.grid, &datawindow::item_error,
                     [&](long row, int column, const QString& text, int* answer) {
                         errors.push_back({row, column, text});
                         // The worksheet's rule: an emptied number or date becomes null.
                         if (text.isEmpty()) {
                             g.grid.set_item(row, column, QVariant());
                             *answer = 3;
                         } else {
                             *answer = 0;
                         }
                     });
    g.grid.set_row(2);
    g.grid.set_column(1);
    g.grid.set_focus();

    {
        // Two message boxes are scripted because the same bad text is tried twice, first by
        // accept_text and then by the Tab key.
        test_support::scripted_boxes boxes({1, 1});
        g.grid.set_text("12x");
        EXPECT_EQ(g.grid.accept_text(), -1);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, "入力エラー");
        EXPECT_EQ(g.grid.get_item_text(2, 1), "20") << "the refused value is not stored";
        EXPECT_EQ(g.grid.get_text(), "12x") << "the edit keeps the text";
        QTest::keyClick(g.grid.findChild<QLineEdit*>("dw_edit"), Qt::Key_Tab);
        EXPECT_EQ(g.grid.get_column(), 1) << "the focus stays in the cell";
        EXPECT_EQ(boxes.shown().size(), 2u) << "Tab tries the value again: the message again";
    }
    {
        // No box is scripted here, and the checks on shown() require that none appeared, neither
        // for the emptied number nor for the accepted values.
        test_support::scripted_boxes none;
        g.grid.set_text("");
        // The text is still refused, so the result is -1 even though the handler has just set the
        // cell to null.
        EXPECT_EQ(g.grid.accept_text(), -1);
        EXPECT_TRUE(g.grid.is_item_null(2, 1));
        EXPECT_TRUE(none.shown().empty());
        // The same empty text now meets a cell that is already null, so there is nothing to
        // convert or store and no error is raised.
        g.grid.set_text("");
        EXPECT_EQ(g.grid.accept_text(), 1) << "an empty text on a null cell changes nothing";

        g.grid.set_column(2);  // text: an empty text is a value
        g.grid.set_text("abc");
        EXPECT_EQ(g.grid.accept_text(), 1);
        g.grid.set_text("");
        EXPECT_EQ(g.grid.accept_text(), 1);
        // The empty string is stored as such; only the number column turned it into null, through
        // the handler.
        EXPECT_FALSE(g.grid.is_item_null(2, 2));

        g.grid.set_column(3);
        g.grid.set_text("2024/02/29");
        EXPECT_EQ(g.grid.accept_text(), 1);
        EXPECT_EQ(g.grid.get_item(2, 3).toDate(), QDate(2024, 2, 29));
        EXPECT_TRUE(none.shown().empty());
    }
    // The first record is the first try of "12x". The last is the emptied number, as no value
    // entered after it is refused.
    ASSERT_GE(errors.size(), 2u);
    EXPECT_EQ(errors[0].text, "12x");
    EXPECT_EQ(errors[0].row, 2);
    EXPECT_EQ(errors[0].column, 1);
    EXPECT_EQ(errors.back().text, "");
}

TEST(grid_view, the_row_colour_rule_paints_exactly_one_cell) {
    shown_grid g;
    // Column 2 is white except in row 3, where it is cyan. The loop reads all 15 cells, so a rule
    // that spilled over the row or the column would show up as well.
    g.grid.set_column_background_rule(2, white, 3, cyan);
    const QImage image = g.grid.grab().toImage();
    for (long row = 1; row <= 5; ++row) {
        for (int column = 1; column <= 3; ++column) {
            const bool hit = row == 3 && column == 2;
            EXPECT_EQ(g.cell_pixel(image, row, column),
                      hit ? QColor(0, 255, 255) : QColor(Qt::white))
                << row << "," << column;
        }
    }
    EXPECT_EQ(g.grid.column_background(2), white) << "the colour read back is the default";
    g.grid.set_column_background(2, white);  // restoring drops the rule
    // A new grab is needed, because the earlier image still holds the cyan cell.
    EXPECT_EQ(g.cell_pixel(g.grid.grab().toImage(), 3, 2), QColor(Qt::white));
}

TEST(grid_view, heading_colours_and_selected_rows_show_as_painted) {
    shown_grid g;
    g.grid.set_heading_background(2, cyan);
    g.grid.select_row(4, true);
    const QImage image = g.grid.grab().toImage();
    // Three pixels in from the section's left and top edge keeps the sample clear of the heading's
    // border and centre. Section 1 is heading 2.
    const QPoint heading_2 = g.header()->viewport()->mapTo(
        &g.grid, QPoint(g.header()->sectionViewportPosition(1) + 3, 3));
    const QPoint heading_1 = g.header()->viewport()->mapTo(&g.grid, QPoint(3, 3));
    EXPECT_EQ(image.pixelColor(heading_2), QColor(0, 255, 255));
    EXPECT_EQ(image.pixelColor(heading_1), QColor(224, 224, 224));
    // The highlight is read in column 3, away from the heading coloured above, and row 5 shows
    // that it ends with the selected row.
    EXPECT_EQ(g.cell_pixel(image, 4, 3), QColor(0, 0, 128)) << "a selected row is highlighted";
    EXPECT_EQ(g.cell_pixel(image, 5, 3), QColor(Qt::white));
}

TEST(grid_view, rows_count_from_1_and_scrolling_stops_at_the_end) {
    {
        shown_grid empty(0);
        // Row 0 means that there is no current row, and with no rows there is nothing to select or
        // scroll to.
        EXPECT_EQ(empty.grid.get_row(), 0);
        EXPECT_EQ(empty.grid.set_row(1), -1);
        EXPECT_EQ(empty.grid.scroll_to_row(5), -1);
    }
    shown_grid g(1000);
    // Scrolling limits the row to the existing range, so 5000 becomes 1000 and -3 becomes 1.
    // set_row does not: 1001 is refused and the current row stays.
    EXPECT_EQ(g.grid.scroll_to_row(5000), 1);
    EXPECT_EQ(g.grid.get_row(), 1000);
    // A bound instead of an exact number, since the first visible row depends on how many rows fit
    // into the grid's height.
    EXPECT_GT(g.grid.first_visible_row(), 900);
    EXPECT_EQ(g.grid.scroll_to_row(-3), 1);
    EXPECT_EQ(g.grid.get_row(), 1);
    EXPECT_EQ(g.grid.first_visible_row(), 1);
    EXPECT_EQ(g.grid.set_row(1001), -1);
    EXPECT_EQ(g.grid.get_row(), 1);
}

TEST(grid_view, insert_and_delete_keep_the_current_row_on_its_values) {
    shown_grid g;
    g.grid.set_row(3);  // value 30
    // Inserting before row 2 gives 10, empty, 20, 30, 40, 50. The current row moves from 3 to 4
    // and so stays on the value 30.
    EXPECT_EQ(g.grid.insert_row(2), 2);
    EXPECT_EQ(g.grid.get_row(), 4);
    EXPECT_EQ(g.grid.get_item(4, 1).toLongLong(), 30);
    // One past the last row appends: six rows are present, so the new one is row 7.
    EXPECT_EQ(g.grid.insert_row(g.grid.row_count() + 1), 7);
    EXPECT_EQ(g.grid.get_item_status(7), row_state::new_row);
    EXPECT_EQ(g.grid.delete_row(4), 1);
    EXPECT_EQ(g.grid.row_count(), 6);
    EXPECT_EQ(g.grid.get_row(), 4) << "the next row becomes current";
    EXPECT_EQ(g.grid.get_item(4, 1).toLongLong(), 40);
    EXPECT_EQ(g.grid.deleted_count(), 1);
    g.grid.delete_row(2);  // the inserted row: nothing to delete in the database
    EXPECT_EQ(g.grid.deleted_count(), 1);
    // Row 6 is still an inserted row without values, and such a row is new but not counted as
    // modified.
    EXPECT_EQ(g.grid.modified_count(), 0);
    g.grid.reset_update();
    g.grid.remove_description();
    EXPECT_EQ(g.grid.column_count(), 0);
    EXPECT_EQ(g.grid.row_count(), 0);
    EXPECT_EQ(g.grid.deleted_count(), 0);
    EXPECT_FALSE(g.grid.has_description());
}

TEST(grid_view, rows_of_texts_are_appended_as_new_rows_all_or_none) {
    shown_grid g(2);
    // The second row gives fewer texts than there are columns, which is allowed. The third fails
    // twice: "x" is not a number and February 2024 has no day 30.
    const append_result r =
        g.grid.append_texts({{"7", "seven", "2024/02/29"}, {"8"}, {"x", "bad", "2024/02/30"}});
    EXPECT_EQ(r.appended, 0) << "a refused row: no row of the call is added";
    EXPECT_EQ(g.grid.row_count(), 2);
    EXPECT_EQ(g.pane()->model()->rowCount(), 2);
    ASSERT_EQ(r.errors.size(), 2u);
    // Errors give the row number the text would have had in the grid: two rows present plus the
    // third of the call is 5.
    EXPECT_EQ(r.errors[0].row, 5);
    EXPECT_EQ(r.errors[0].column, 1);
    EXPECT_EQ(r.errors[1].column, 3);
    EXPECT_EQ(g.grid.modified_count(), 0);

    EXPECT_EQ(g.grid.append_texts({{"7", "seven", "2024/02/29"}, {"8"}}).appended, 2);
    EXPECT_EQ(g.grid.row_count(), 4);
    EXPECT_EQ(g.pane()->model()->rowCount(), 4) << "the view shows the added rows";
    EXPECT_EQ(g.grid.get_item_status(3), row_state::new_modified);
    EXPECT_EQ(g.grid.get_item_status(4), row_state::new_modified);
    EXPECT_EQ(g.grid.get_item_text(3, 3), "2024/02/29");
    // The columns for which the short row had no text are null.
    EXPECT_TRUE(g.grid.is_item_null(4, 2));
    EXPECT_EQ(g.grid.modified_count(), 2);
}

TEST(grid_view, an_empty_description_builds_no_grid) {
    datawindow grid;
    EXPECT_EQ(grid.create(grid_description()), -1);
    EXPECT_FALSE(grid.has_description());
}

TEST(grid_view, widths_are_measured_from_display_size_or_heading_in_the_cell_font) {
    grid_description d = three_columns();
    // A width of 0 asks set_default_widths to measure the column. The larger of display size and
    // heading length counts: 21 characters of heading against 2 here, and 36 characters of data
    // against the 4 of "NAME" in the next column.
    d.columns[0].width = 0;  // a number of 2 characters under a longer heading
    d.columns[0].display_chars = 2;
    d.headings[0].text = "a much longer heading";
    d.columns[1].width = 0;  // a text the driver says is 36 characters
    d.columns[1].display_chars = 36;
    set_default_widths(d);
    EXPECT_EQ(d.columns[0].width, column_width_units(d.column_style.font, 21));
    EXPECT_EQ(d.headings[0].width, d.columns[0].width);
    EXPECT_EQ(d.columns[1].width, column_width_units(d.column_style.font, 36));
    EXPECT_EQ(d.columns[2].width, 400) << "a width already set stays";
    // Measured widths move the columns after them, so the third starts where the first two end.
    EXPECT_EQ(d.columns[2].x, d.columns[0].width + d.columns[1].width);
}

TEST(grid_view, a_long_text_is_shown_cut_and_edited_whole) {
    shown_grid g(2);
    const QString long_text = QString::fromUtf8("長い値").repeated(20000);  // 60,000 characters
    ASSERT_EQ(g.grid.set_item(1, 2, long_text), 1);
    // Starts the row as unmodified, so the status read at the end depends only on the edit.
    g.grid.reset_update();
    const QString shown =
        g.pane()->model()->data(g.pane()->model()->index(0, 1), Qt::DisplayRole).toString();
    // The model hands out the text cut at display_limit plus one more character, not the whole
    // value.
    EXPECT_EQ(shown.size(), display_limit + 1);
    g.grid.set_column_tab_order(2, 1);
    g.grid.set_row(1);
    g.grid.set_column(2);
    auto* edit = g.grid.findChild<QLineEdit*>("dw_edit");
    ASSERT_NE(edit, nullptr);
    // A QLineEdit holds 32767 characters by default. With that limit the 60,000 would be cut, and
    // leaving the cell would store the shortened text.
    EXPECT_EQ(edit->text().size(), long_text.size());
    g.grid.set_row(2);  // leaving the cell accepts its edit
    EXPECT_EQ(g.grid.get_item_text(1, 2), long_text);
    // Accepting a text equal to the stored one does not mark the row as changed.
    EXPECT_EQ(g.grid.get_item_status(1), row_state::not_modified);
}

TEST(grid_view, a_removed_description_leaves_no_heading_band_behind) {
    // A grid that never had a description gives the height to compare with, so no pixel number is
    // fixed in the test.
    datawindow fresh;
    fresh.resize(600, 300);
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    shown_grid g;
    ASSERT_GT(g.header()->height(), 0);
    g.grid.remove_description();
    QApplication::processEvents();
    // The shown pane (the second is hidden until the grid is split).
    EXPECT_EQ(g.header()->height(),
              fresh.findChild<QTableView*>("pane_1")->horizontalHeader()->height());
    EXPECT_EQ(g.grid.create(three_columns()), 1);  // a new description brings the band back
    QApplication::processEvents();
    EXPECT_GT(g.header()->height(), 0);
}

TEST(grid_view, two_panes_keep_their_own_horizontal_scroll_position) {
    shown_grid g(50);
    for (int c = 1; c <= 3; ++c) {
        // Three columns of 2000 units are 1500 pixels in a grid of 600, so both panes have room to
        // scroll after the split.
        g.grid.set_column_width(c, 2000);  // wider than either pane
    }
    EXPECT_EQ(g.grid.horizontal_split(), 0);
    g.grid.set_horizontal_split(1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(g.grid.horizontal_split(), 1000);
    ASSERT_TRUE(g.pane(2)->isVisible());
    g.grid.set_horizontal_scroll_position2(800);
    // Each position is checked after the other pane has moved as well, so a shared scroll value
    // would fail here or two checks further down.
    EXPECT_EQ(g.grid.horizontal_scroll_position2(), 800);
    EXPECT_EQ(g.grid.horizontal_scroll_position(), 0);
    g.grid.set_horizontal_scroll_position(400);
    EXPECT_EQ(g.grid.horizontal_scroll_position(), 400);
    EXPECT_EQ(g.grid.horizontal_scroll_position2(), 800);
    // Both panes scroll together vertically.
    g.grid.scroll_to_row(50);
    EXPECT_EQ(g.pane(1)->verticalScrollBar()->value(), g.pane(2)->verticalScrollBar()->value());
    g.grid.set_horizontal_split(0);
    EXPECT_EQ(g.grid.horizontal_split(), 0);
    EXPECT_FALSE(g.pane(2)->isVisible());
}

// The user splits the grid with the box at the left end of the horizontal scroll bar, scrolls
// the right pane alone, and makes one pane again with the box or the bar between the panes.
TEST(grid_view, the_split_box_and_the_bar_split_and_join_the_panes) {
    shown_grid g(50);
    for (int c = 1; c <= 3; ++c) {
        g.grid.set_column_width(c, 2000);  // wider than either pane
    }
    QApplication::processEvents();
    auto* box = g.grid.findChild<QWidget*>("split_box");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    const QScrollBar* bar = g.pane(1)->horizontalScrollBar();
    // Both rectangles are mapped to the grid, because box and scroll bar may have different
    // parents and their own coordinates could not be compared.
    const QRect box_rect(box->mapTo(&g.grid, QPoint(0, 0)), box->size());
    const QRect bar_rect(bar->mapTo(&g.grid, QPoint(0, 0)), bar->size());
    EXPECT_LT(box_rect.left(), 4) << "at the grid's left edge";
    EXPECT_LE(box_rect.right(), bar_rect.left()) << "left of the scroll bar";
    EXPECT_TRUE(box_rect.intersects(QRect(0, bar_rect.top(), g.grid.width(), bar_rect.height())));

    // Drag the box (x in the grid's pixels) and let go.
    const auto drag_box = [&](std::initializer_list<int> xs) {
        const int y = box_rect.center().y();
        QTest::mousePress(box, Qt::LeftButton, {}, box->rect().center());
        int last = 0;
        for (int x : xs) {
            // The point is mapped to the box again at each step, so x remains a position in the
            // grid even if the box moves during the drag.
            QTest::mouseMove(box, box->mapFrom(&g.grid, QPoint(x, y)));
            last = x;
        }
        QTest::mouseRelease(box, Qt::LeftButton, {}, box->mapFrom(&g.grid, QPoint(last, y)));
        QApplication::processEvents();
    };
    drag_box({100, 200, 250});
    // The split follows the last position of the drag: 250 pixels are 1000 units.
    EXPECT_EQ(g.grid.horizontal_split(), int(ui::px_to_units(250)));
    ASSERT_TRUE(g.pane(2)->isVisible());
    EXPECT_GT(g.pane(2)->width(), 250);
    EXPECT_EQ(g.pane(1)->viewport()->height(), g.pane(2)->viewport()->height())
        << "both panes show the same rows";

    // The right pane's own scroll bar moves it alone; rows stay side by side.
    g.pane(2)->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_GT(g.grid.horizontal_scroll_position2(), 0);
    EXPECT_EQ(g.grid.horizontal_scroll_position(), 0);
    g.pane(2)->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_GT(g.pane(1)->verticalScrollBar()->value(), 0);
    EXPECT_EQ(g.pane(1)->verticalScrollBar()->value(), g.pane(2)->verticalScrollBar()->value());

    // The box back to the left edge: one pane.
    drag_box({100, 2});
    EXPECT_EQ(g.grid.horizontal_split(), 0);
    EXPECT_FALSE(g.pane(2)->isVisible());

    // Split again, then drag the bar between the panes to the left edge: one pane, full width.
    drag_box({300});
    ASSERT_EQ(g.grid.horizontal_split(), int(ui::px_to_units(300)));
    auto* splitter = g.grid.findChild<QSplitter*>();
    ASSERT_NE(splitter, nullptr);
    // Handle 1 lies between the first and the second pane; QSplitter keeps handle 0 hidden.
    QSplitterHandle* handle = splitter->handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, handle->mapFrom(&g.grid, QPoint(150, grip.y())));
    QTest::mouseMove(handle, handle->mapFrom(&g.grid, QPoint(1, grip.y())));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFrom(&g.grid, QPoint(1, grip.y())));
    QApplication::processEvents();
    EXPECT_EQ(g.grid.horizontal_split(), 0);
    EXPECT_FALSE(g.pane(2)->isVisible());
    EXPECT_EQ(g.pane(1)->width(), g.grid.width());
}

TEST(grid_view, attributes_read_back_what_was_set) {
    shown_grid g;
    // Headings come first and then the columns, each in column order and separated by TABs.
    EXPECT_EQ(g.grid.objects(), "num_h\tname_h\tborn_h\tnum\tname\tborn");
    g.grid.set_column_width(1, 1000);
    EXPECT_EQ(g.grid.column_width(1), 1000);
    // Columns lie side by side from 0, so widening the first to 1000 moves the second to 1000.
    EXPECT_EQ(g.grid.column_x(2), 1000);
    EXPECT_EQ(g.header()->sectionSize(0), 250) << "4 layout units to a pixel";
    g.grid.set_heading_text(2, "2)NAME");
    EXPECT_EQ(g.grid.heading_text(2), "2)NAME");
    EXPECT_EQ(g.pane()->model()->headerData(1, Qt::Horizontal).toString(), "2)NAME");
    g.grid.set_column_dbname(2, "NAME");
    EXPECT_EQ(g.grid.column_dbname(2), "NAME");
    g.grid.set_column_key(3, true);
    g.grid.set_column_update(3, true);
    EXPECT_TRUE(g.grid.column_key(3) && g.grid.column_update(3));
    g.grid.set_update_table("t");
    g.grid.set_update_key_in_place(true);
    g.grid.set_update_where(0);
    EXPECT_EQ(g.grid.update_table(), "t");
    EXPECT_TRUE(g.grid.update_key_in_place());
    g.grid.set_pointer("beam!");
    g.grid.set_heading_pointer(1, "arrow!");
    EXPECT_EQ(g.pane()->viewport()->cursor().shape(), Qt::IBeamCursor);
    EXPECT_EQ(g.grid.heading_pointer(1), "arrow!");
    EXPECT_EQ(g.grid.column_type(3), "date");

    // The range asks for rows 1 to 99 and is cut to the five that exist. Each line of the text
    // ends with CR LF, the last one included.
    g.grid.set_selected_range(1, 99, 1, 1);
    EXPECT_EQ(g.grid.selected_range_text(), "10\r\n20\r\n30\r\n40\r\n50\r\n");
    // A value holding a TAB or a line break stays one field, as the tab text writes it.
    g.grid.set_item(2, 2, QString("a\tb"));
    g.grid.set_item(3, 2, QString("line\r\nbreak \"q\""));
    g.grid.set_selected_range(2, 3, 1, 2);
    // A field with a TAB, a line break or a quote is put in quotes and its own quotes are doubled,
    // so "q" inside the value becomes ""q"".
    EXPECT_EQ(g.grid.selected_range_text(), "20\t\"a\tb\"\r\n30\t\"line\r\nbreak \"\"q\"\"\"\r\n");
    g.grid.clear_selected_range();
    EXPECT_EQ(g.grid.selected_range_text(), "");
}

TEST(grid_view, rows_copy_adds_new_rows_to_a_second_grid_built_from_the_plain_description) {
    shown_grid g;
    datawindow invisible;
    ASSERT_EQ(invisible.create(g.grid.plain_description()), 1);
    EXPECT_EQ(invisible.description().column_style.background, white);
    // Copied rows go in before the given row of the target, so row_count() + 1 appends. They
    // arrive as new_modified, whatever their status in the source.
    EXPECT_EQ(g.grid.rows_copy(4, 4, invisible, 1), 1);
    EXPECT_EQ(g.grid.rows_copy(2, 2, invisible, invisible.row_count() + 1), 1);
    ASSERT_EQ(invisible.row_count(), 2);
    EXPECT_EQ(invisible.get_item_text(1, 1), "40");
    EXPECT_EQ(invisible.get_item_text(2, 1), "20");
    EXPECT_EQ(invisible.get_item_status(1), row_state::new_modified);
    // A range reaching past the last row is refused as a whole, unlike the selected range, which
    // is cut.
    EXPECT_EQ(g.grid.rows_copy(5, 6, invisible, 0), -1) << "no row 6";
    EXPECT_EQ(g.grid.row_count(), 5) << "the source keeps its rows";
}

}  // namespace
