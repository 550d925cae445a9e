/*
 * Shows the rows of a grid_document in one or two table panes and carries the current cell, the
 * cell editor, the selected range and mouse presses between the panes, the document and the signal
 * handlers. Commands go down to document_, which answers through the observer functions; these
 * bracket each change of rows for model_ and then correct current_row_. Both panes read the same
 * model and share one delegate, which holds the open editor. Moving to another cell goes through
 * set_current, which takes the open edit before the current cell changes, because accept_text
 * stores into whatever cell is current. While syncing_current_ is set, the panes must follow the
 * grid instead of reporting a move by the user.
 */
#include "grid/view/datawindow.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QSplitter>

#include "grid/core/cell_value.h"
#include "grid/core/grid_save.h"
#include "grid/view/grid_view.h"
#include "grid/view/grid_widths.h"
#include "platform/session/sqlca.h"
#include "platform/ui/ui.h"
#include "platform/units/layout_units.h"

namespace {

constexpr int split_handle_pixels = 5;  // the bar between the two panes
constexpr int min_split_pixels = 8;     // a split nearer the left edge makes one pane again

}  // namespace

using namespace grid_internal;

// ---- construction -------------------------------------------------------------------------

datawindow::datawindow(QWidget* parent) : QWidget(parent) {
    model_ = new grid_model(this);
    model_->setParent(this);
    delegate_ = new grid_delegate(this);
    delegate_->setParent(this);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(false);
    splitter_->setHandleWidth(split_handle_pixels);
    left_ = new grid_view(this, splitter_);
    right_ = new grid_view(this, splitter_);
    left_->setModel(model_);
    for (grid_view* view : {left_, right_}) {
        view->setItemDelegate(delegate_);
        connect(view->header(), &QHeaderView::sectionResized, this,
                [this, view](int logical, int, int size) {
                    // Qt counts sections from 0, the grid counts columns from 1. A resize for a
                    // section the document has no column for must not index the description.
                    if (!column_ok(logical + 1)) {
                        return;
                    }
                    document_.description().columns[logical].width = int(ui::px_to_units(size));
                    document_.description().headings[logical].width = int(ui::px_to_units(size));
                    document_.description().lay_out();
                    grid_view* other = view == left_ ? right_ : left_;
                    // Resizing the other pane's section raises this same signal for that pane. The
                    // comparison ends the exchange, since by then both sections have the same
                    // size.
                    if (other->header()->sectionSize(logical) != size) {
                        other->header()->resizeSection(logical, size);
                    }
                });
    }
    left_->setObjectName("pane_1");
    right_->setObjectName("pane_2");
    right_->hide();
    // The split box sits at the left end of the first pane's scroll bar, so that bar always shows.
    auto* box = new split_box(this, left_);
    box->setObjectName("split_box");
    left_->addScrollBarWidget(box, Qt::AlignLeft);
    // The second pane's bar too: both panes show the same rows, side by side.
    left_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    right_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The bar between the panes dragged to the left edge folds the first pane away: one pane.
    splitter_->setCollapsible(0, true);
    connect(splitter_, &QSplitter::splitterMoved, this, [this](int position, int) {
        if (position < min_split_pixels) {
            set_horizontal_split(0);
        }
    });
    // The two bars drive each other without a loop, because a scroll bar emits valueChanged only
    // when its value really changes.
    connect(left_->verticalScrollBar(), &QScrollBar::valueChanged, right_->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(right_->verticalScrollBar(), &QScrollBar::valueChanged, left_->verticalScrollBar(),
            &QScrollBar::setValue);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
    setFocusProxy(left_);
    document_.set_observer(this);
}

// The order matters: first the retrieve ends, then the document loses its observer, then the views
// go, and the model and delegate they use go last.
datawindow::~datawindow() {
    document_.give_up_retrieve();  // a synchronous retrieve waiting returns -1
    document_.set_observer(nullptr);
    // The views ask this object for cells and headings until they are gone: remove them while
    // it is still whole.
    delete splitter_;
    // Both are children of this widget, but QWidget's destructor would delete them only after
    // document_ and the other members are gone.
    delete model_;
    delete delegate_;
}

int datawindow::create(const grid_description& description) {
    if (!document_.create(description)) {
        return -1;
    }
    // The widths must be in the description before apply_layout turns them into section sizes.
    set_default_widths(document_.description());
    // There is no current row yet; the column is remembered and used when the first row becomes
    // current.
    current_column_ = 1;
    clear_selected_range();
    apply_layout();
    apply_pointers();
    return 1;
}

void datawindow::remove_description() {
    document_.remove_description();
    current_column_ = 0;
    // The heading row goes with the description: no empty band of the old grid's height.
    for (grid_view* view : {left_, right_}) {
        // setFixedHeight in apply_layout pins both the minimum and the maximum, so both limits
        // have to be released.
        view->header()->setMinimumHeight(0);
        view->header()->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

// ---- what the document tells ----------------------------------------------------------------

void datawindow::rows_resetting() {
    model_->reset_begin();
}

// Clears the current row and the range before the model ends its reset, so views that ask again at
// that moment do not find row numbers of the old rows.
void datawindow::rows_reset() {
    current_row_ = 0;
    range_first_row_ = range_last_row_ = 0;
    model_->reset_end();
}

void datawindow::rows_inserting(long first, long last) {
    syncing_current_ = true;  // the views must not move the current row themselves
    // The document counts rows from 1 and the model from 0: inserting rows 3 to 4 is announced to
    // the model as 2 to 3.
    model_->insert_begin(int(first - 1), int(last - 1));
}

void datawindow::rows_inserted(long first, long last) {
    model_->insert_end();
    syncing_current_ = false;
    // With row 5 current, inserting rows 3 to 4 makes it row 7. No signal goes out, since the
    // current row is still the same data under a new number.
    if (current_row_ >= first) {
        move_current_silently(current_row_ + (last - first + 1));  // the same row, further down
    }
}

// Runs while the rows still exist. It keeps the current row's number for rows_removed, and if that
// row is to go it puts the stored text back into the editor, so that closing the editor finds no
// change to store.
void datawindow::rows_removing(long first, long last) {
    current_before_removal_ = current_row_;
    if (current_row_ >= first && current_row_ <= last) {
        delete_editor_text();
    }
    syncing_current_ = true;
    model_->remove_begin(int(first - 1), int(last - 1));
}

void datawindow::rows_removed(long first, long last) {
    model_->remove_end();
    syncing_current_ = false;
    // The row after a removed current row takes its place; rows above keep theirs.
    const long current = current_before_removal_;
    const long count = last - first + 1;
    // Removing rows 3 to 5 turns current row 10 into 7 and leaves row 2 alone. If row 4 was
    // current, row 3 is next, or the new last row when fewer remain; an emptied grid gives 0.
    long next = current > last ? current - count : std::min(current, first);
    next = std::min(next, row_count());
    if (current >= first && current <= last) {
        // The number may be unchanged although the row is another, so -1 makes set_current see a
        // change. It also makes accept_text return at once, so an edit left open by the removed
        // row is not stored in its successor.
        current_row_ = -1;  // the row is another one now: tell the handlers
        set_current(next, std::max(1, current_column_), true);
    } else {
        move_current_silently(next);
    }
}

void datawindow::cell_changed(long row, int column) {
    model_->cell_changed(int(row - 1), column - 1);
    // An open editor holds its own copy of the text. Without this it would keep showing the old
    // value and accept_text would later write that back.
    if (row == current_row_ && column == current_column_) {
        if (auto* edit = qobject_cast<QLineEdit*>(delegate_->editor())) {
            edit->setText(document_.storage().item_text(row, column));
        }
    }
}

void datawindow::row_changed(long row) {
    model_->row_changed(int(row - 1));
}

void datawindow::selection_changed() {
    left_->viewport()->update();
    right_->viewport()->update();
}

void datawindow::retrieve_started() {
    emit retrieve_start();
}

void datawindow::rows_retrieved(long first, long last) {
    // Taken before the first signal, so that the checks after each one ask about this retrieve and
    // not about whichever is running by then.
    const std::uint64_t generation = document_.retrieve_generation();
    // A handler may remove the description while the rows are announced: stop at once then.
    for (long r = first; r <= last && document_.retrieving(generation); ++r) {
        emit retrieve_row(r);
    }
    if (!document_.retrieving(generation)) {
        return;
    }
    emit retrieve_rows(first, last);
    if (!document_.retrieving(generation)) {
        return;
    }
    // Only the batch that begins at row 1 picks a current cell, after its handlers have run. The
    // last argument keeps the editor closed, so the user's first key or click decides about
    // editing.
    if (first == 1) {
        set_current(1, std::max(1, current_column_), true, false);
    }
}

void datawindow::retrieve_ended() {
    const retrieve_outcome& outcome = document_.last_retrieve();
    // A cancelled retrieve may carry an error code too, but it is not reported as a database
    // error.
    if (outcome.code != 0 && !outcome.cancelled) {
        report_db_error(outcome.code, outcome.text);
    }
    // Covers a result whose rows came in without a current row being set; otherwise the handlers
    // of retrieve_end would find row 0.
    if (row_count() > 0 && current_row_ == 0) {
        set_current(1, std::max(1, current_column_), true, false);
    }
    emit retrieve_end(document_.storage().row_count());
}

// The handler writes its answer through a pointer to a local variable, so it must be done before
// emit returns. Anything but 0 suppresses the message box.
bool datawindow::report_db_error(long code, const QString& text) {
    int answer = 0;
    emit db_error(code, text, &answer);
    if (answer != 0) {
        return false;
    }
    ui::message_box(database_error_title(), database_error_text(code, text), ui::icon::stop);
    return true;
}

// ---- retrieve -------------------------------------------------------------------------------

long datawindow::retrieve() {
    // Tested before accept_text, so that a refused retrieve leaves the open edit as it is.
    if (!document_.can_retrieve()) {
        return -1;
    }
    accept_text();
    return document_.retrieve();
}

int datawindow::db_cancel() {
    return document_.cancel_retrieve() ? 0 : -1;
}

// Computes heights from the fonts plus the margins, which are converted from layout units. A cell
// font 16 pixels high with margins of 8 and 8 units gives 16 + 4 + 2 = 22 pixels. An empty face
// falls back to the application's family, and sizes below 1 point are raised because QFont needs a
// positive size.
void datawindow::apply_layout() {
    const QFont cell_font(document_.description().column_style.font.face.isEmpty()
                              ? QFont().family()
                              : document_.description().column_style.font.face,
                          std::max(1, document_.description().column_style.font.points));
    const QFont head_font(document_.description().heading_style.font.face.isEmpty()
                              ? QFont().family()
                              : document_.description().heading_style.font.face,
                          std::max(1, document_.description().heading_style.font.points));
    const int row_height = QFontMetrics(cell_font).height() +
                           ui::units_to_px(document_.description().detail_top_margin +
                                           document_.description().detail_bottom_margin) +
                           2;
    const int head_height = QFontMetrics(head_font).height() +
                            ui::units_to_px(document_.description().header_top_margin +
                                            document_.description().header_bottom_margin) +
                            4;
    for (grid_view* view : {left_, right_}) {
        view->verticalHeader()->setMinimumSectionSize(1);
        view->verticalHeader()->setDefaultSectionSize(row_height);
        view->header()->setFixedHeight(head_height);
        for (int i = 0; i < document_.description().columns.size(); ++i) {
            // A changed size comes back through the sectionResized handler, which writes the width
            // into the description again in whole pixels: a width of 0 units is shown as 1 pixel
            // and stored as 4 units.
            view->header()->resizeSection(
                i, std::max(1, ui::units_to_px(document_.description().columns[i].width)));
        }
    }
}

void datawindow::apply_pointers() {
    const Qt::CursorShape shape = cursor_of(document_.description().pointer, Qt::ArrowCursor);
    left_->viewport()->setCursor(shape);
    right_->viewport()->setCursor(shape);
}

// ---- rows and cells -----------------------------------------------------------------------

void datawindow::set_current(long row, int column, bool notify, bool edit) {
    if (row < 0 || row > row_count() || column < 0 || column > column_count()) {
        return;
    }
    const bool row_changed = row != current_row_;
    const bool changed = row_changed || column != current_column_;
    // Must come before the members change: accept_text reads current_row_ and current_column_ to
    // know where the text belongs.
    if (changed && delegate_->editor() != nullptr) {
        accept_text();
    }
    current_row_ = row;
    current_column_ = column;
    // Cleared before the signals below, so a text that a focus handler sets with set_text while no
    // editor is open stays pending until open_editor puts it into the new editor.
    has_pending_text_ = false;
    edit_current_ = edit;
    if (row > 0 && column > 0) {
        move_current_silently(row);
    }
    if (changed && notify) {
        if (row_changed) {
            emit row_focus_changed(row);
        }
        emit item_focus_changed(row, column);
    }
    // The handlers above may have moved on to another cell. open_editor takes its cell from the
    // members, not from the arguments, and so follows them.
    if (changed && edit) {
        open_editor();
    }
}

void datawindow::open_editor() {
    if (current_row_ < 1 || !column_ok(current_column_)) {
        return;
    }
    // Sent before the tab order is looked at, so handlers also hear of cells that are not
    // editable, and a tab order they set here already counts.
    emit editor_wanted(current_row_, current_column_);
    if (document_.description().columns[current_column_ - 1].tab_order <= 0) {
        return;
    }
    grid_view* view = right_->isVisible() && right_->hasFocus() ? right_ : left_;
    const QModelIndex index = model_->index(int(current_row_ - 1), current_column_ - 1);
    view->open_editor_at(index);
    if (auto* edit = qobject_cast<QLineEdit*>(delegate_->editor())) {
        if (has_pending_text_) {
            edit->setText(pending_text_);  // set while the cell was not yet being edited
            has_pending_text_ = false;
        }
        // The editor takes the focus only if the grid had it. Otherwise a program that merely
        // moves the row would pull the keyboard away from another control.
        if (hasFocus() || view->hasFocus() || left_->hasFocus() || right_->hasFocus()) {
            edit->setFocus();
        }
    }
}

int datawindow::set_row(long row) {
    if (row < 1 || row > row_count()) {
        return -1;
    }
    set_current(row, std::max(1, current_column_), true);
    left_->scrollTo(model_->index(int(row - 1), std::max(0, current_column_ - 1)));
    return 1;
}

int datawindow::set_column(int column) {
    if (!column_ok(column)) {
        return -1;
    }
    if (current_row_ == 0) {
        current_column_ = column;  // remembered for the first row
        return 1;
    }
    set_current(current_row_, column, true);
    return 1;
}

// Unlike set_row this clamps instead of refusing: with 10 rows, row 50 becomes 10 and row 0
// becomes 1. Only an empty grid returns -1.
int datawindow::scroll_to_row(long row) {
    if (row_count() == 0) {
        return -1;
    }
    row = std::clamp<long>(row, 1, row_count());
    const QModelIndex index = model_->index(int(row - 1), std::max(0, current_column_ - 1));
    left_->scrollTo(index);
    set_current(row, std::max(1, current_column_), true);
    return 1;
}

long datawindow::first_visible_row() const {
    // rowAt gives -1 when no row lies at the top edge, as in an empty grid; that becomes 0.
    const int row = left_->rowAt(0);
    return row < 0 ? 0 : row + 1;
}

void datawindow::set_redraw(bool on) {
    redraw_ = on;
    left_->setUpdatesEnabled(on);
    right_->setUpdatesEnabled(on);
    if (on) {
        left_->viewport()->update();
        right_->viewport()->update();
    }
}

void datawindow::set_focus() {
    // The pane gets the focus first, and the editor then takes it over if there is one. After a
    // retrieve picked the first cell, edit_current_ is false and the focus stays in the pane.
    left_->setFocus();
    if (QWidget* edit = delegate_->editor()) {
        edit->setFocus();
    } else if (edit_current_) {
        begin_edit();
    }
}

// Marks the cell as one to edit even if no editor opens, so a later set_focus tries again. The
// result is false when open_editor declined, for example for a tab order of 0 or no current row.
bool datawindow::begin_edit() {
    edit_current_ = true;
    if (delegate_->editor() == nullptr) {
        open_editor();
    }
    QWidget* edit = delegate_->editor();
    if (edit != nullptr) {
        edit->setFocus();
    }
    return edit != nullptr;
}

void datawindow::set_null_marker(const QString& text) {
    null_marker_ = text;
    left_->viewport()->update();
    right_->viewport()->update();
}

int datawindow::set_item(long row, int column, const QVariant& value) {
    return document_.set_item(row, column, value) ? 1 : -1;
}

long datawindow::insert_row(long before) {
    if (!document_.can_add_rows()) {
        return -1;
    }
    accept_text();
    return document_.insert_row(before);
}

// Does not take the open edit first, as insert_row does; when the current row is deleted, what was
// typed in it is dropped by rows_removing.
int datawindow::delete_row(long row) {
    return document_.delete_row(row) ? 1 : -1;
}

void datawindow::move_current_silently(long row) {
    current_row_ = row;
    syncing_current_ = true;
    if (row > 0 && column_ok(current_column_)) {
        // NoUpdate moves only Qt's current index and leaves its selection alone. The second pane
        // follows because it shares this selection model.
        left_->selectionModel()->setCurrentIndex(model_->index(int(row - 1), current_column_ - 1),
                                                 QItemSelectionModel::NoUpdate);
    }
    syncing_current_ = false;
}

// Does not empty the editor: it drops a pending text and shows the stored value again.
void datawindow::delete_editor_text() {
    has_pending_text_ = false;
    if (auto* edit = qobject_cast<QLineEdit*>(delegate_->editor())) {
        edit->setText(document_.storage().item_text(current_row_, current_column_));
    }
}

append_result datawindow::append_texts(const std::vector<QStringList>& rows) {
    if (!document_.can_add_rows()) {
        return {};
    }
    accept_text();
    return document_.append_texts(rows);
}

int datawindow::rows_copy(long first, long last, datawindow& target, long before) const {
    return document_.rows_copy(first, last, target.document_, before) ? 1 : -1;
}

int datawindow::select_row(long row, bool on) {
    return document_.select_row(row, on) ? 1 : -1;
}

// ---- edit ---------------------------------------------------------------------------------

QString datawindow::get_text() const {
    // What the user sees comes first: the open editor, then a text waiting for one, then the
    // stored value.
    if (auto* edit = qobject_cast<QLineEdit*>(delegate_->editor())) {
        return edit->text();
    }
    return has_pending_text_ ? pending_text_
                             : document_.storage().item_text(current_row_, current_column_);
}

// Nothing is checked or stored here; accept_text does that later, for a pending text as well as
// for one in the editor.
int datawindow::set_text(const QString& text) {
    if (current_row_ < 1 || !column_ok(current_column_)) {
        return -1;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(delegate_->editor())) {
        edit->setText(text);
    } else {
        pending_text_ = text;
        has_pending_text_ = true;
    }
    return 1;
}

int datawindow::select_text(int start, int length) {
    auto* edit = qobject_cast<QLineEdit*>(delegate_->editor());
    if (edit == nullptr || start < 1) {
        return -1;
    }
    if (length <= 0) {
        // Positions count from 1 here and from 0 in QLineEdit. In "abc" a start of 10 puts the
        // caret at 3, behind the last character.
        edit->setCursorPosition(std::min<int>(start - 1, int(edit->text().size())));
    } else {
        edit->setSelection(start - 1, length);
    }
    return 1;
}

int datawindow::selected_start() const {
    auto* edit = qobject_cast<QLineEdit*>(delegate_->editor());
    if (edit == nullptr) {
        return 0;
    }
    return (edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition()) + 1;
}

int datawindow::selected_length() const {
    auto* edit = qobject_cast<QLineEdit*>(delegate_->editor());
    return edit == nullptr ? 0 : int(edit->selectedText().size());
}

// Returns 1 both when the text was stored and when there was nothing to do, -1 only for a refused
// value. Text that equals the stored text is not written again, so leaving an untouched cell does
// not count as a change.
int datawindow::accept_text() {
    reject_keeps_focus_ = false;
    auto* edit = qobject_cast<QLineEdit*>(delegate_->editor());
    if ((edit == nullptr && !has_pending_text_) || in_item_error_ || current_row_ < 1 ||
        !column_ok(current_column_)) {
        return 1;
    }
    const QString text = edit != nullptr ? edit->text() : pending_text_;
    // Copied because the signals below run handlers that may move the current cell; the text still
    // belongs to this one.
    const long row = current_row_;
    const int column = current_column_;
    if (text == document_.storage().item_text(row, column)) {
        has_pending_text_ = false;
        return 1;  // nothing changed
    }
    const grid_column& c = document_.description().columns[column - 1];
    QVariant value;
    if (cell_value(c, text, value)) {
        has_pending_text_ = false;
        set_item(row, column, text);  // the text itself: a date-time keeps its microseconds
        return 1;
    }
    // The handler or the message box can lead back into accept_text, for instance by moving the
    // focus. The flag makes that inner call return 1 instead of reporting the same text again.
    in_item_error_ = true;
    int answer = 0;
    emit item_error(row, column, text, &answer);
    if (answer == 0) {
        ui::message_box(QStringLiteral("入力エラー"), refused_value_text(c), ui::icon::stop);
    }
    in_item_error_ = false;
    // Answers 0 and 1 hold the focus with the refused text still in the editor; any other, such as
    // 3, lets it leave.
    reject_keeps_focus_ = answer == 0 || answer == 1;
    if (!reject_keeps_focus_) {
        delete_editor_text();  // the cell's value (perhaps set by the handler) shows again
    }
    return -1;
}

// ---- selected range and panes (the column and heading attributes: datawindow_attributes.cpp)

void datawindow::set_selected_range(long first_row, long last_row, int first_column,
                                    int last_column) {
    if (first_row < 1 || last_row < first_row || !column_ok(first_column) ||
        last_column < first_column) {
        clear_selected_range();
        return;
    }
    range_first_row_ = first_row;
    range_last_row_ = std::min(last_row, row_count());
    range_first_column_ = first_column;
    range_last_column_ = std::min(last_column, column_count());
    left_->viewport()->update();
    right_->viewport()->update();
}

void datawindow::clear_selected_range() {
    // A first row of 0 is what the tests for a selected range read as no range.
    range_first_row_ = range_last_row_ = 0;
    range_first_column_ = range_last_column_ = 0;
    left_->viewport()->update();
    right_->viewport()->update();
}

int datawindow::horizontal_split() const {
    // isVisibleTo asks whether the pane would show within the grid, so the split is also reported
    // while the grid itself is hidden.
    return right_->isVisibleTo(const_cast<datawindow*>(this))
               ? int(ui::px_to_units(splitter_->sizes().value(0)))
               : 0;
}

// Opens, moves or closes the second pane. The model is attached only on opening; later calls just
// move the bar between the panes.
void datawindow::set_horizontal_split(int units) {
    if (units <= 0) {
        right_->hide();
        right_->setModel(nullptr);
        left_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        splitter_->setSizes({std::max(1, width()), 0});  // also after the first pane was folded
        return;
    }
    if (right_->model() == nullptr) {
        // The second pane reads the model only while it shows: a million rows cost its
        // headings memory too.
        right_->setModel(model_);
        // Must follow setModel, which gives the view a selection model of its own. Sharing the
        // first pane's keeps the current cell the same in both.
        right_->setSelectionModel(left_->selectionModel());
        // The sections of a newly attached model have Qt's default sizes; this gives them the
        // widths and heights of the first pane.
        apply_layout();
        // The linked scroll bars pass on changes only, so the position reached before the split
        // has to be copied once.
        right_->verticalScrollBar()->setValue(left_->verticalScrollBar()->value());
    }
    right_->show();
    left_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // In a grid 600 pixels wide, 400 units ask for 100 pixels on the left and 600 - 100 - 5 = 495
    // on the right. If the left part nearly fills or exceeds the grid, the extra 40 still asks for
    // 35 pixels on the right.
    const int total = std::max(width(), ui::units_to_px(units) + 40);
    splitter_->setSizes(
        {ui::units_to_px(units), total - ui::units_to_px(units) - split_handle_pixels});
}

void datawindow::drag_split_to(int x) {
    // With a width of 600 pixels, x is limited to 600 - 8 - 5 = 587. A grid narrower than 21
    // pixels has no room for two panes and stays at one.
    const int widest = width() - min_split_pixels - split_handle_pixels;
    if (x < min_split_pixels || widest < min_split_pixels) {
        set_horizontal_split(0);
        return;
    }
    set_horizontal_split(int(ui::px_to_units(std::min(x, widest))));
}

int datawindow::horizontal_scroll_position() const {
    return int(ui::px_to_units(left_->horizontalScrollBar()->value()));
}

void datawindow::set_horizontal_scroll_position(int units) {
    left_->horizontalScrollBar()->setValue(ui::units_to_px(units));
}

int datawindow::horizontal_scroll_position2() const {
    return int(ui::px_to_units(right_->horizontalScrollBar()->value()));
}

void datawindow::set_horizontal_scroll_position2(int units) {
    right_->horizontalScrollBar()->setValue(ui::units_to_px(units));
}

QWidget* datawindow::cell_editor() const {
    return delegate_->editor();
}

// ---- mouse --------------------------------------------------------------------------------

QString datawindow::element_at(const QWidget* source, const QPoint& pos, long* row) const {
    *row = 0;
    // The source widget decides how pos is read, since headings and data areas each have their own
    // coordinates. A press beside the last column but level with a row still reports that row,
    // with the element "datawindow".
    for (grid_view* view : {left_, right_}) {
        if (source == view->header()) {
            const int logical = view->header()->logicalIndexAt(pos);
            return logical >= 0 ? document_.description().headings[logical].name
                                : QStringLiteral("datawindow");
        }
        if (source == view->viewport()) {
            const int r = view->rowAt(pos.y());
            *row = r < 0 ? 0 : r + 1;
            const int c = view->columnAt(pos.x());
            return (r >= 0 && c >= 0) ? document_.description().columns[c].name
                                      : QStringLiteral("datawindow");
        }
    }
    return QStringLiteral("datawindow");
}

void datawindow::pane_mouse_event(const QWidget* source, const QPoint& pos, int kind) {
    // Reset for each press, so a double click or right press does not leave the answer of an
    // earlier click standing.
    last_click_answer_ = 0;
    if (!has_description()) {
        return;
    }
    long row = 0;
    const QString element = element_at(source, pos, &row);
    // Set before the signals, so a handler can already read the column of the press. The name is
    // looked up among the columns and the headings, and the larger number is the one that matched.
    clicked_column_ = std::max(document_.description().column_number(element),
                               document_.description().heading_number(element));
    // x counts from the left edge of the pane's data area (the right pane begins after the
    // split bar); y from the grid's top edge.
    const QPoint in_grid = source->mapTo(this, pos);
    // With a first pane of 200 pixels, a press at 30 in the second pane is reported as x = 200 + 5
    // + 30 = 235. Headings count as part of their pane.
    const bool right_pane = source == right_->viewport() || source == right_->header();
    const int x =
        right_pane ? splitter_->sizes().value(0) + split_handle_pixels + pos.x() : pos.x();
    const int y = in_grid.y();
    switch (kind) {
        case 0: {
            int answer = 0;
            emit clicked(x, y, row, element, &answer);
            // Kept for the pane, which asks last_click_handled_by_handler whether to leave the
            // press alone.
            last_click_answer_ = answer;
            break;
        }
        case 1:
            emit double_clicked(x, y, row, element);
            break;
        default:
            emit rbutton_down(x, y, row, element);
            break;
    }
}
