#pragma once
// What a command asks of the grid that shows a document, beside the document's data: the
// current cell, the user's open edit, the focus and the painting. The grid widget is one; the
// commands that work on a worksheet's rows hold the document and this, never the widget.
// Rows and columns count from 1; 0 means none.

#include <QString>

class grid_cursor {
  public:
    virtual ~grid_cursor() = default;

    virtual long get_row() const = 0;
    virtual int get_column() const = 0;
    // Makes the row current (the column stays) and notifies: 1, or -1 when out of range.
    virtual int set_row(long row) = 0;
    // Scrolls the row into view and makes it current; past the end: the last row.
    virtual int scroll_to_row(long row) = 0;
    // Gives the grid the keyboard focus (the current cell's editor where it is open).
    virtual void set_focus() = 0;
    // Off: nothing is painted until it is on again.
    virtual void set_redraw(bool on) = 0;
    // The current cell's edit text, as if typed; accept_text validates and stores it: 1 when
    // stored (or nothing to store), -1 when rejected (the grid said why).
    virtual int set_text(const QString& text) = 0;
    virtual int accept_text() = 0;
    // The selected data range (not the row selection), shown marked: rows first..last of one
    // column range.
    virtual void set_selected_range(long first_row, long last_row, int first_column,
                                    int last_column) = 0;
    virtual void clear_selected_range() = 0;
};
