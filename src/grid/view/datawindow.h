#pragma once
// The result grid: a document (grid_document.h: the description, its rows, the session, the
// retrieve, update, import and save) shown in a Qt view with headings, two horizontal panes,
// in-place editing, the current cell and the selected range, and the notifications the windows
// handle. The functions on rows and data forward to the document, after taking the open edit
// where the user's typing must count.
//
// Rows and columns count from 1; 0 means none. Positions and sizes are layout units
// (4 units = 1 pixel). Notifications are Qt signals; those the handler answers carry an
// answer to write to (direct connections only):
//  - clicked: 0 = the grid handles the click as usual, 1 = it does not;
//  - item_error: 0 = the grid shows its message and keeps the focus in the cell, 3 = the value
//    is rejected without a message and the focus may leave (the handler may set the cell);
//  - db_error: 0 = the grid shows its message, 1 = no message;
//  - sql_preview: a preview_answer (grid_update.h). The statements before it may still be on
//    their way to the database.
// Element names: "datawindow" when a mouse event hit no element.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <memory>

#include "grid/core/grid_cursor.h"
#include "grid/core/grid_description.h"
#include "grid/core/grid_document.h"

class transaction;
class QSplitter;

namespace grid_internal {
class grid_model;
class grid_view;
class grid_header;
class grid_delegate;
}  // namespace grid_internal

class datawindow : public QWidget, public grid_cursor, private grid_document_observer {
    Q_OBJECT

  public:
    explicit datawindow(QWidget* parent = nullptr);
    ~datawindow() override;

    // ---- description ----
    // Builds the grid from a description: 1 on success, -1 when it has no columns.
    int create(const grid_description& description);
    // Removes the description and every row: no columns and nothing pending afterwards.
    void remove_description();
    bool has_description() const { return !document_.description().empty(); }
    const grid_description& description() const { return document_.description(); }
    // The same columns without presentation (default font and colours), for a second grid.
    grid_description plain_description() const { return document_.plain_description(); }
    // The data the grid shows, for the commands that work on it.
    grid_document& document() { return document_; }
    const grid_document& document() const { return document_; }
    QString select_text() const { return document_.description().select; }
    // TAB-separated element names: heading labels first in column order, then the columns.
    QString objects() const { return document_.description().element_names().join('\t'); }

    // ---- database ----
    void set_transaction(transaction* session) { document_.set_session(session); }
    // Replaces all rows by the rows of the SELECT, fetched on a thread of their own either way.
    // Synchronous: returns at the end with the row count, or -1 after a database error (or
    // when a handler gave the retrieve up); meanwhile this thread paints and runs timers but
    // takes no user input. Asynchronous (the session's "Async=1"): 1 when started; the rows
    // and the end arrive as notifications. -1 when not bound, not built or already retrieving.
    // Notification handlers may use the session and the grid again.
    long retrieve();
    bool is_retrieving() const { return document_.is_retrieving(); }
    // How the last retrieve ended, for the retrieve_end handler: a failure after some rows
    // leaves a result that is not whole.
    using retrieve_outcome = ::retrieve_outcome;
    const retrieve_outcome& last_retrieve() const { return document_.last_retrieve(); }
    // Whether the last retrieve ended on a database error (not on a cancel).
    bool retrieve_failed() const { return document_.retrieve_failed(); }
    // Asks the running retrieve to stop (SQLCancel); the rows read so far stay. 0 when asked.
    int db_cancel();
    // Sends one statement per deleted, changed and inserted row (grid_update.h), each through
    // sql_preview, stopping at the first that fails (db_error, the grid's message). 1 on
    // success, -1 on failure; `accept` takes the cell being edited first, `reset_flags` clears
    // the change marks after success (never after a failure).
    // (Not named update: that is QWidget's repaint.)
    // The statements are sent on a thread of their own: meanwhile this thread paints, runs
    // timers and notifications and drops the user's input, but Esc stops the sending between
    // two statements and cancels the one waiting (no message; update_stopped() tells).
    // update_progress reports the statements sent every so often.
    int update_rows(bool accept = true, bool reset_flags = true);
    // The last update_rows was stopped by Esc.
    bool update_stopped() const { return document_.update_stopped(); }
    static constexpr int progress_millis = grid_document::progress_millis;

    // ---- rows and cells ----
    long row_count() const { return document_.row_count(); }
    int column_count() const { return document_.storage().column_count(); }
    long get_row() const override { return current_row_; }
    // The column of the last mouse press on a heading or a cell; 0 when it hit neither.
    int get_clicked_column() const { return clicked_column_; }
    int get_column() const override { return current_column_; }
    int set_row(long row) override;        // 1, or -1 when out of range
    int set_column(int column);            // 1, or -1 when out of range
    int scroll_to_row(long row) override;  // past the end: the last row
    void set_redraw(bool on) override;
    // Gives the grid the keyboard focus: the current cell's editor when it is editable and was
    // moved to (not the first cell a retrieve picked, which waits for the user to edit it).
    void set_focus() override;

    // A text NULL cells show, grey and italic, in place of nothing ("" shows them empty). Only
    // the panes show it: values, exports, copies and the editor keep the NULL.
    void set_null_marker(const QString& text);
    const QString& null_marker() const { return null_marker_; }

    QVariant get_item(long row, int column) const { return document_.storage().item(row, column); }
    QString get_item_text(long row, int column) const {
        return document_.storage().item_text(row, column);
    }
    bool is_item_null(long row, int column) const {
        return document_.storage().is_null(row, column);
    }
    // 1 when stored; -1 when out of range or the value does not fit the column's type.
    int set_item(long row, int column, const QVariant& value);
    long insert_row(long before);  // the new row's number; count + 1 or 0 appends
    int delete_row(long row);      // 1, or -1 when out of range
    row_state get_item_status(long row) const { return document_.storage().state(row); }
    long modified_count() const { return document_.storage().modified_count(); }
    long deleted_count() const { return document_.storage().deleted_count(); }
    void reset_update() { document_.reset_update(); }
    // The rows, states and values without the widget (grid_values.h: texts; grid_rows.h:
    // row_cursor).
    const grid_storage& storage() const { return document_.storage(); }
    // Appends rows of texts as new rows, converted by column type (grid_values.h,
    // append_texts): all or nothing, a refused row's bad cells reported.
    append_result append_texts(const std::vector<QStringList>& rows);

    // Copies rows first..last as new rows into `target` (same columns) before its row
    // `before` (count + 1 or 0 appends). 1, or -1 when the rows or columns do not fit.
    int rows_copy(long first, long last, datawindow& target, long before) const;

    int select_row(long row, bool on);  // row 0: every row
    bool is_selected(long row) const { return document_.storage().is_selected(row); }
    long get_selected_row(long after) const { return document_.storage().next_selected(after); }

    // ---- the current cell's edit ----
    QString get_text() const;
    int set_text(const QString& text) override;
    // Selects `length` characters from position `start` (from 1); length 0 puts the caret.
    int select_text(int start, int length);
    int selected_start() const;   // caret or selection start, from 1
    int selected_length() const;  // 0 when nothing is selected
    // Validates and stores the edit text: 1 when stored (or nothing to store), -1 rejected.
    int accept_text() override;

    // ---- import (grid_document.h) ----
    long import_string(const QString& text, long first_line = 1,
                       grid_import::quoting mode = grid_import::quoting::tab_text) {
        return document_.import_string(text, first_line, mode);
    }
    long import_file(const QString& path, long first_line = 1) {
        return document_.import_file(path, first_line);
    }
    const grid_import::failure& import_failure() const { return document_.import_failure(); }
    long import_nulled_texts() const { return document_.import_nulled_texts(); }

    // ---- attributes ----
    int column_width(int column) const;
    void set_column_width(int column, int units);
    int column_x(int column) const;
    QString column_type(int column) const;
    QString column_dbname(int column) const;
    void set_column_dbname(int column, const QString& name);
    QString column_name(int column) const;
    bool column_key(int column) const;
    void set_column_key(int column, bool on);
    bool column_update(int column) const;
    void set_column_update(int column, bool on);
    QString column_pointer(int column) const;
    int column_tab_order(int column) const;
    void set_column_tab_order(int column, int order);
    grid_color column_background(int column) const;  // the colour outside a row rule
    // Plain background for every row (drops a row rule).
    void set_column_background(int column, grid_color color);
    // Background `color` in row `row` only, `others` elsewhere.
    void set_column_background_rule(int column, grid_color others, long row, grid_color color);
    grid_color cell_background(long row, int column) const;  // as painted, before selection

    // Heading labels, by column number.
    QString heading_text(int column) const;
    void set_heading_text(int column, const QString& text);
    int heading_width(int column) const;
    void set_heading_width(int column, int units);
    grid_color heading_background(int column) const;
    void set_heading_background(int column, grid_color color);
    QString heading_pointer(int column) const;
    void set_heading_pointer(int column, const QString& pointer);

    QString pointer() const { return document_.description().pointer; }
    void set_pointer(const QString& pointer);
    QString update_table() const { return document_.description().update_table; }
    // A name as SQL writes it (s1.t, "a.b"); its key is no longer known to be the primary one.
    void set_update_table(const QString& table) {
        document_.description().update_table = table;
        document_.description().key_is_primary = false;
    }
    bool update_key_in_place() const { return document_.description().update_key_in_place; }
    void set_update_key_in_place(bool on) { document_.description().update_key_in_place = on; }
    int update_where() const { return document_.description().update_where; }
    void set_update_where(int mode) { document_.description().update_where = mode; }

    // Selected data range (not the row selection): rows first..last of one column range.
    void set_selected_range(long first_row, long last_row, int first_column,
                            int last_column) override;
    void clear_selected_range() override;
    bool has_selected_range() const { return range_first_row_ > 0; }
    // The values of the range: a line per row, the columns separated by TAB, each value a
    // tab-text field (a TAB or line break in it stays inside its field).
    QString selected_range_text() const {
        return document_.range_text(range_first_row_, range_last_row_, range_first_column_,
                                    range_last_column_);
    }

    // Horizontal split (0: one pane) and the scroll position of each pane, in layout units.
    int horizontal_split() const;
    void set_horizontal_split(int units);
    int horizontal_scroll_position() const;
    void set_horizontal_scroll_position(int units);
    int horizontal_scroll_position2() const;
    void set_horizontal_scroll_position2(int units);
    // The user dragged the split box to x (pixels from the grid's left edge): split there, or
    // one pane again near the left edge.
    void drag_split_to(int x);
    // First row shown at the top of the panes.
    long first_visible_row() const;

    // ---- for the grid's own panes, headings and cell editor ----
    bool in_selected_range(long row, int column) const {
        return range_first_row_ > 0 && row >= range_first_row_ && row <= range_last_row_ &&
               column >= range_first_column_ && column <= range_last_column_;
    }
    // A mouse press (kind 0), double click (1) or right press (2) at pos of a pane or heading:
    // the grid sends its notification.
    void pane_mouse_event(const QWidget* source, const QPoint& pos, int kind);
    // The clicked handler answered the last press with 1: the grid does not handle it.
    bool last_click_handled_by_handler() const { return last_click_answer_ != 0; }
    // The last rejected value keeps the focus in its cell.
    bool reject_keeps_focus() const { return reject_keeps_focus_; }
    // The grid itself is moving the panes' current cell (or their rows): they follow quietly.
    bool moving_current() const { return syncing_current_; }
    // The user made a cell current: the grid accepts the open edit and notifies.
    void make_current(long row, int column) { set_current(row, column, true); }
    // The user starts to edit the current cell (a typed character, a click on it): its editor
    // opens with the focus. False when the cell cannot be edited.
    bool begin_edit();
    QWidget* cell_editor() const;

  signals:
    void retrieve_start();
    void retrieve_row(long row);
    void retrieve_rows(long first, long last);  // once per batch, after its retrieve_row
    void retrieve_end(long rows);
    void db_error(long code, const QString& text, int* answer);
    void update_start();
    void sql_preview(grid_statement_kind kind, long row, QString* sql, preview_answer* answer);
    void update_end(long inserted, long updated, long deleted);
    // While update_rows sends: the statements sent so far, every so often.
    void update_progress(long sent);

    void clicked(int x, int y, long row, const QString& element, int* answer);
    void double_clicked(int x, int y, long row, const QString& element);
    void rbutton_down(int x, int y, long row, const QString& element);
    void row_focus_changed(long row);
    void item_focus_changed(long row, int column);
    void item_error(long row, int column, const QString& text, int* answer);
    // The current cell is to be edited: sent before its editor opens, and also when its column
    // is not editable (tab order 0) and none opens.
    void editor_wanted(long row, int column);
    // A key pressed in the grid or its cell editor (Qt key code and modifiers).
    void key(int key, Qt::KeyboardModifiers modifiers);
    // Something dragged from another control was dropped on the grid (its object name).
    void drop(const QString& source);

  private:
    friend class datawindow_update_listener;
    // What the document tells of its rows and its retrieve.
    void rows_resetting() override;
    void rows_reset() override;
    void rows_inserting(long first, long last) override;
    void rows_inserted(long first, long last) override;
    void rows_removing(long first, long last) override;
    void rows_removed(long first, long last) override;
    void cell_changed(long row, int column) override;
    void row_changed(long row) override;
    void selection_changed() override;
    void retrieve_started() override;
    void rows_retrieved(long first, long last) override;
    void retrieve_ended() override;

    void apply_layout();  // widths, fonts, row height into the views
    void apply_pointers();
    // `edit`: the cell's editor opens; a retrieve's first cell waits for the user instead.
    void set_current(long row, int column, bool notify, bool edit = true);
    void open_editor();
    void delete_editor_text();
    void move_current_silently(long row);  // the views follow, no notification  // the editor shows
                                           // the cell's stored value again
    bool report_db_error(long code, const QString& text);  // true when a box was shown
    QString element_at(const QWidget* source, const QPoint& pos, long* row) const;
    bool column_ok(int column) const { return column >= 1 && column <= column_count(); }

    grid_document document_;
    long current_row_ = 0;
    int current_column_ = 0;
    bool redraw_ = true;
    bool in_item_error_ = false;
    int last_click_answer_ = 0;
    int clicked_column_ = 0;           // the clicked handler's answer to the last press
    bool reject_keeps_focus_ = false;  // the last rejected value keeps the focus in its cell
    bool syncing_current_ = false;     // moving the views' current cell ourselves, or rows
    bool has_pending_text_ = false;    // an edit text set while no editor was open
    bool edit_current_ = false;        // the current cell takes its editor with the focus
    QString null_marker_;
    QString pending_text_;
    long range_first_row_ = 0, range_last_row_ = 0;
    int range_first_column_ = 0, range_last_column_ = 0;

    QSplitter* splitter_ = nullptr;
    grid_internal::grid_model* model_ = nullptr;
    grid_internal::grid_view* left_ = nullptr;   // the only pane when not split
    grid_internal::grid_view* right_ = nullptr;  // shown when split
    grid_internal::grid_delegate* delegate_ = nullptr;
    long current_before_removal_ = 0;  // the current row while rows are being removed
};
