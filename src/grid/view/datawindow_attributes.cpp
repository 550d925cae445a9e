// The grid's column and heading attributes: widths, names, keys, update flags, pointers, tab
// order and colours, read from and written to the description and shown in the views.
#include "grid/view/datawindow.h"
#include "grid/view/grid_view.h"
#include "platform/units/layout_units.h"

using namespace grid_internal;

// Column numbers start at 1 and the description's lists at 0, so column 3 is columns[2]; column_ok
// has to come before the subtraction is used as an index. A refused column answers 0, which a
// caller can't tell from a width really set to 0.
int datawindow::column_width(int column) const {
    return column_ok(column) ? document_.description().columns[column - 1].width : 0;
}

// A negative width leaves everything as it was, while 0 is accepted and stored.
void datawindow::set_column_width(int column, int units) {
    if (!column_ok(column) || units < 0) {
        return;
    }
    document_.description().columns[column - 1].width = units;
    // Runs after the new width is stored, so the layout works from it and not from the old one.
    document_.description().lay_out();
    // The description keeps layout units and the header wants pixels. A small width can round to 0
    // pixels, so the section is held at 1 or more.
    left_->header()->resizeSection(column - 1, std::max(1, ui::units_to_px(units)));
}

int datawindow::column_x(int column) const {
    return column_ok(column) ? document_.description().columns[column - 1].x : 0;
}

QString datawindow::column_type(int column) const {
    return column_ok(column) ? document_.description().columns[column - 1].type : QString();
}

QString datawindow::column_dbname(int column) const {
    return column_ok(column) ? document_.description().columns[column - 1].dbname : QString();
}

// save_as falls back on this name for the heading of a column that was given none, so a change
// here also shows in saved files.
void datawindow::set_column_dbname(int column, const QString& name) {
    if (column_ok(column)) {
        document_.description().columns[column - 1].dbname = name;
    }
}

QString datawindow::column_name(int column) const {
    return column_ok(column) ? document_.description().columns[column - 1].name : QString();
}

bool datawindow::column_key(int column) const {
    return column_ok(column) && document_.description().columns[column - 1].key;
}

// Turning a key off clears key_is_primary as well, and the flag belongs to the whole description,
// not to this column.
void datawindow::set_column_key(int column, bool on) {
    if (column_ok(column)) {
        document_.description().columns[column - 1].key = on;
        document_.description().key_is_primary = false;  // a key set by hand may find several rows
    }
}

bool datawindow::column_update(int column) const {
    return column_ok(column) && document_.description().columns[column - 1].update;
}

void datawindow::set_column_update(int column, bool on) {
    if (column_ok(column)) {
        document_.description().columns[column - 1].update = on;
    }
}

// This is a pointer name, not a cursor: cursor_of turns it into a shape, and a name it doesn't
// know gives the grid's own pointer.
QString datawindow::column_pointer(int column) const {
    return column_ok(column) ? document_.description().columns[column - 1].pointer : QString();
}

int datawindow::column_tab_order(int column) const {
    return column_ok(column) ? document_.description().columns[column - 1].tab_order : 0;
}

// grid_model::flags makes a cell editable only when the order is above 0. An order of -5 is stored
// as 0 and so takes the column out of editing.
void datawindow::set_column_tab_order(int column, int order) {
    if (column_ok(column)) {
        document_.description().columns[column - 1].tab_order = std::max(0, order);
    }
}

grid_color datawindow::column_background(int column) const {
    return column_ok(column) ? document_.description().columns[column - 1].background : 0;
}

// The row rule goes too, otherwise the row it names would keep its own colour over the new
// background.
void datawindow::set_column_background(int column, grid_color color) {
    if (column_ok(column)) {
        document_.description().columns[column - 1].background = color;
        document_.description().columns[column - 1].row_rule = {};
        left_->viewport()->update();
        right_->viewport()->update();
    }
}

// A column holds one rule: a second call replaces the first, and column_background then answers
// the colour for the other rows. A row of 0 or less matches nothing, so the whole column shows
// that colour.
void datawindow::set_column_background_rule(int column, grid_color others, long row,
                                            grid_color color) {
    if (column_ok(column)) {
        document_.description().columns[column - 1].background = others;
        document_.description().columns[column - 1].row_rule = {row, color};
        left_->viewport()->update();
        right_->viewport()->update();
    }
}

grid_color datawindow::cell_background(long row, int column) const {
    if (!column_ok(column)) {
        return 0;
    }
    const grid_column& c = document_.description().columns[column - 1];
    // With a rule for row 5, row 5 gets the rule's colour and row 6 the column's background. The
    // test for a row above 0 keeps a rule without a row from matching.
    return (c.row_rule.row > 0 && c.row_rule.row == row) ? c.row_rule.color : c.background;
}

QString datawindow::heading_text(int column) const {
    return column_ok(column) ? document_.description().headings[column - 1].text : QString();
}

void datawindow::set_heading_text(int column, const QString& text) {
    if (column_ok(column)) {
        document_.description().headings[column - 1].text = text;
        // The text must be stored first, because the headers read it back through heading_text
        // when they paint.
        model_->headings_changed();
    }
}

int datawindow::heading_width(int column) const {
    return column_ok(column) ? document_.description().headings[column - 1].width : 0;
}

// Only the description takes this width; the section on screen is sized by set_column_width.
void datawindow::set_heading_width(int column, int units) {
    if (column_ok(column) && units >= 0) {
        document_.description().headings[column - 1].width = units;
    }
}

grid_color datawindow::heading_background(int column) const {
    return column_ok(column) ? document_.description().headings[column - 1].background : 0;
}

void datawindow::set_heading_background(int column, grid_color color) {
    if (column_ok(column)) {
        document_.description().headings[column - 1].background = color;
        // Headings are painted by grid_header::paintSection, so the headers' viewports need the
        // repaint, not the cells'.
        left_->header()->viewport()->update();
        right_->header()->viewport()->update();
    }
}

QString datawindow::heading_pointer(int column) const {
    return column_ok(column) ? document_.description().headings[column - 1].pointer : QString();
}

// No refresh is needed: grid_header::mouseMoveEvent reads the name at each move, so the new
// pointer appears when the mouse next moves over the heading.
void datawindow::set_heading_pointer(int column, const QString& pointer) {
    if (column_ok(column)) {
        document_.description().headings[column - 1].pointer = pointer;
    }
}

void datawindow::set_pointer(const QString& pointer) {
    document_.description().pointer = pointer;
    apply_pointers();
}
