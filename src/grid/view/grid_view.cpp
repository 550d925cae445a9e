/*
 * Shows the grid's cells and headings and turns mouse, key, input method and drop events into
 * calls and signals on the owning datawindow, which holds the values, the current cell and the
 * selection. The model keeps no copy: it adds 1 to Qt's row and column numbers and asks the owner.
 * The panes report a click to the owner first and go on to Qt's own handling only if no handler
 * took it. The delegate makes a line edit for the cell being edited and filters its events, so
 * that text is accepted before the current cell moves. Moves made by Qt reach the owner through
 * currentChanged, which stays quiet while the owner itself is moving.
 */
#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <limits>

#include "grid/view/datawindow.h"
#include "grid/view/grid_view.h"

#include "grid/core/grid_values.h"
#include "platform/ui/qt_color.h"

namespace grid_internal {

// Case doesn't matter, so "Beam!" and "beam!" are the same. An unknown name gives the fallback,
// which lets callers chain the choice: the column's or heading's pointer, then the grid's, then
// the arrow.
Qt::CursorShape cursor_of(const QString& pointer, Qt::CursorShape fallback) {
    const QString p = pointer.toLower();
    if (p == "arrow!")
        return Qt::ArrowCursor;
    if (p == "beam!")
        return Qt::IBeamCursor;
    if (p == "hand!")
        return Qt::PointingHandCursor;
    if (p == "hourglass!")
        return Qt::WaitCursor;
    if (p == "cross!")
        return Qt::CrossCursor;
    if (p == "sizens!")
        return Qt::SizeVerCursor;
    if (p == "sizewe!")
        return Qt::SizeHorCursor;
    if (p == "sizenwse!")
        return Qt::SizeFDiagCursor;
    if (p == "sizenesw!")
        return Qt::SizeBDiagCursor;
    if (p == "uparrow!")
        return Qt::UpArrowCursor;
    return fallback;
}

namespace {
// An empty face means the application's default family. Weights collapse to two: 400 gives normal
// and 700 bold. Qt refuses a point size of 0 or less, hence the lower bound of 1.
QFont qt_font(const grid_font& f) {
    QFont font(f.face.isEmpty() ? QFont().family() : f.face);
    font.setPointSize(std::max(1, f.points));
    font.setWeight(f.weight >= 700 ? QFont::Bold : QFont::Normal);
    return font;
}
}  // namespace

// ---- model ------------------------------------------------------------------------------

int grid_model::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children, so the answer there is 0.
    return parent.isValid() ? 0 : int(owner_->row_count());
}

int grid_model::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : owner_->column_count();
}

// Qt calls this for each role of each cell it paints, so whatever the owner does here is repeated
// very often.
QVariant grid_model::data(const QModelIndex& index, int role) const {
    const long row = index.row() + 1;
    const int column = index.column() + 1;
    const bool selected = owner_->is_selected(row) || owner_->in_selected_range(row, column);
    switch (role) {
        // The null marker is for display only; the edit role and the delegate's editor ask
        // get_item_text instead.
        case Qt::DisplayRole:
            return marked_null(row, column) ? owner_->null_marker()
                                            : display_text(owner_->storage().value(row, column));
        case Qt::EditRole:
            return owner_->get_item_text(row, column);
        // This brush is what shows the selection: the panes run with NoSelection and the delegate
        // removes the selected state before painting.
        case Qt::BackgroundRole:
            return selected ? QBrush(QColor(0, 0, 128))
                            : QBrush(ui::to_qcolor(owner_->painted_background(row, column)));
        case Qt::ForegroundRole:
            // The marker is grey, and lighter on the dark selection, so it can't be mistaken for a
            // value that reads the same; the italic font below serves the same end.
            if (marked_null(row, column)) {
                return selected ? QBrush(QColor(192, 192, 192)) : QBrush(QColor(128, 128, 128));
            }
            return selected ? QBrush(Qt::white) : QBrush(Qt::black);
        case Qt::FontRole: {
            QFont font = qt_font(owner_->description().column_style.font);
            font.setItalic(marked_null(row, column));
            return font;
        }
        // createEditor reads this role too, so a number stays at the right edge when its cell
        // opens for editing.
        case Qt::TextAlignmentRole: {
            const value_kind k = owner_->storage().kind(column);
            const bool number =
                k == value_kind::integer || k == value_kind::real || k == value_kind::decimal;
            return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        default:
            return {};
    }
}

// An empty marker turns the marking off, and nulls then go through display_text like other values.
bool grid_model::marked_null(long row, int column) const {
    return !owner_->null_marker().isEmpty() && owner_->is_item_null(row, column);
}

QVariant grid_model::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return owner_->heading_text(section + 1);
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) {
        return section + 1;
    }
    return {};
}

// A column with tab order 0 stays enabled and selectable, so its cells can still be clicked and
// become current, but Qt opens no editor on them.
Qt::ItemFlags grid_model::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (owner_->column_tab_order(index.column() + 1) > 0) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

// ---- headings ---------------------------------------------------------------------------

grid_header::grid_header(datawindow* owner, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), owner_(owner) {
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setMinimumSectionSize(4);
    // Moves must arrive with no button held, or the pointer would not follow the heading under the
    // mouse.
    setMouseTracking(true);
}

// The base class is not called, so nothing of the style's own heading look appears. The painter is
// shared with the other sections, so its pen and font are put back at the end.
void grid_header::paintSection(QPainter* painter, const QRect& rect, int logical) const {
    const int column = logical + 1;
    const grid_style& style = owner_->description().heading_style;
    painter->save();
    painter->fillRect(rect, ui::to_qcolor(owner_->heading_background(column)));
    if (style.border != 0) {
        painter->setPen(QColor(128, 128, 128));
        // A one-pixel outline reaches one pixel beyond its rectangle at the right and bottom. For
        // a section 100 wide the -1 puts the right line on pixel 99, inside the section.
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
    }
    painter->setPen(Qt::black);
    painter->setFont(qt_font(style.font));
    const Qt::Alignment align = style.alignment == 1   ? Qt::AlignRight
                                : style.alignment == 2 ? Qt::AlignHCenter
                                                       : Qt::AlignLeft;
    painter->drawText(rect.adjusted(3, 0, -3, 0), int(align | Qt::AlignVCenter),
                      owner_->heading_text(column));
    painter->restore();
}

// The kind passed on is 2 for the right button, 0 for another button and 1 for a double click. The
// owner must hear of the click before last_click_handled_by_handler is asked, since the answer is
// about this click.
void grid_header::mousePressEvent(QMouseEvent* event) {
    owner_->pane_mouse_event(this, event->position().toPoint(),
                             event->button() == Qt::RightButton ? 2 : 0);
    if (event->button() == Qt::RightButton) {
        return;
    }
    if (!owner_->last_click_handled_by_handler()) {
        QHeaderView::mousePressEvent(event);  // resizing by the border, as usual
    }
}

void grid_header::mouseDoubleClickEvent(QMouseEvent* event) {
    owner_->pane_mouse_event(this, event->position().toPoint(), 1);
}

void grid_header::mouseMoveEvent(QMouseEvent* event) {
    const int logical = logicalIndexAt(event->position().toPoint());
    const Qt::CursorShape fallback = cursor_of(owner_->pointer(), Qt::ArrowCursor);
    // The split cursor is the base class's sign that the mouse is on a border that can be dragged,
    // so it is left alone. Past the last section the logical index is -1 and the grid's pointer
    // applies.
    if (cursor().shape() != Qt::SplitHCursor) {
        setCursor(logical >= 0 ? cursor_of(owner_->heading_pointer(logical + 1), fallback)
                               : fallback);
    }
    QHeaderView::mouseMoveEvent(event);
}

// ---- panes ------------------------------------------------------------------------------

grid_view::grid_view(datawindow* owner, QWidget* parent)
    : QTableView(parent), owner_(owner), header_(new grid_header(owner, this)) {
    setHorizontalHeader(header_);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Selection belongs to the owner and is drawn through the model's brushes; Qt's own would be a
    // second one beside it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Qt starts no edit by itself: the press, key and input method handlers below ask the owner's
    // begin_edit.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab has to reach keyPressEvent, which moves by the owner's set_column.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setMouseTracking(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setFrameShape(QFrame::NoFrame);
    setCornerButtonEnabled(false);
}

// A left press first stores the text being edited. If that is refused and the focus must stay, the
// click ends here: no notification goes out and the current cell doesn't move. A right press
// leaves the edit alone.
void grid_view::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && owner_->accept_text() < 0 &&
        owner_->reject_keeps_focus()) {
        return;  // the rejected value keeps the focus in its cell
    }
    const int kind = event->button() == Qt::RightButton ? 2 : 0;
    owner_->pane_mouse_event(viewport(), event->position().toPoint(), kind);
    if (kind == 2 || owner_->last_click_handled_by_handler()) {
        return;
    }
    const QModelIndex hit = indexAt(event->position().toPoint());
    // Must be worked out before the base class handles the press, because that makes the clicked
    // cell current and the comparison would then hold for every cell.
    const bool on_current = hit.isValid() && hit == currentIndex();
    QTableView::mousePressEvent(event);
    // A click on another cell moves there with its editor; one on the current cell, which
    // waits to be edited, starts the edit.
    if (on_current && owner_->cell_editor() == nullptr) {
        owner_->begin_edit();
    }
}

void grid_view::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) {
        // The cell becomes current before the double click is reported, so a handler that asks for
        // the current row finds the one clicked.
        owner_->make_current(index.row() + 1, index.column() + 1);
    }
    owner_->pane_mouse_event(viewport(), event->position().toPoint(), 1);
}

void grid_view::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    const Qt::CursorShape fallback = cursor_of(owner_->pointer(), Qt::ArrowCursor);
    viewport()->setCursor(index.isValid()
                              ? cursor_of(owner_->column_pointer(index.column() + 1), fallback)
                              : fallback);
    QTableView::mouseMoveEvent(event);
}

void grid_view::keyPressEvent(QKeyEvent* event) {
    if (QWidget* edit = owner_->cell_editor(); edit != nullptr && edit->hasFocus()) {
        return;  // a key the cell editor left: its notification went out already
    }
    // A character typed on a cell that is not yet being edited starts the edit with it (the
    // editor's key notification reports it).
    const Qt::KeyboardModifiers commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // Tab and Enter carry control characters as their text, which are not printable, so they go on
    // to the navigation below. Shift is not among the commands, so capitals start an edit.
    // begin_edit comes last, so it is tried for real characters only; if it refuses, the key is
    // reported and handled as usual.
    if (!event->text().isEmpty() && event->text().front().isPrint() &&
        !(event->modifiers() & commands) && owner_->begin_edit()) {
        // The delegate's filter emits key for this event, so the return below is needed to keep it
        // from being reported twice.
        QKeyEvent typed(event->type(), event->key(), event->modifiers(), event->text());
        QCoreApplication::sendEvent(owner_->cell_editor(), &typed);
        return;
    }
    emit owner_->key(event->key(), event->modifiers());
    // Read after the signal: a handler may have moved the current cell, and the step counts from
    // where it is now.
    const long row = owner_->get_row();
    const int column = owner_->get_column();
    switch (event->key()) {
        case Qt::Key_Tab:
            owner_->set_column(column + 1);
            return;
        case Qt::Key_Backtab:
            owner_->set_column(column - 1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            owner_->set_row(row + 1);
            return;
        default:
            // Arrow and page keys end up here; Qt moves its current index and currentChanged
            // passes the move to the owner.
            QTableView::keyPressEvent(event);
    }
}

// Preedit text alone is enough, so the editor opens at the first composed character and the whole
// composition takes place in it.
void grid_view::inputMethodEvent(QInputMethodEvent* event) {
    // Text composed by an input method starts the edit like a typed character.
    if ((!event->commitString().isEmpty() || !event->preeditString().isEmpty()) &&
        owner_->begin_edit()) {
        QCoreApplication::sendEvent(owner_->cell_editor(), event);
        return;
    }
    QTableView::inputMethodEvent(event);
}

void grid_view::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // While the owner moves the current cell itself, this call is an echo of its own move; without
    // the test make_current would be entered again from inside it.
    if (current.isValid() && !owner_->moving_current()) {
        owner_->make_current(current.row() + 1, current.column() + 1);
    }
}

bool grid_view::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    return QTableView::edit(index, trigger, event);
}

// Takes whatever is dragged. The base class would accept only data the model declares it can take.
void grid_view::dragEnterEvent(QDragEnterEvent* event) {
    event->acceptProposedAction();
}

void grid_view::dragMoveEvent(QDragMoveEvent* event) {
    event->acceptProposedAction();
}

void grid_view::dropEvent(QDropEvent* event) {
    QObject* source = event->source();
    // Qt gives a source only for a drag begun in this same application, and then its object name
    // is sent. A drag from another program has none, so its text is sent. The model is not changed
    // here.
    emit owner_->drop(source != nullptr ? source->objectName() : event->mimeData()->text());
    event->acceptProposedAction();
}

// ---- split box --------------------------------------------------------------------------

split_box::split_box(datawindow* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    setCursor(Qt::SplitHCursor);
    setAccessibleName(QStringLiteral("分割"));
}

void split_box::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    painter.setPen(palette().dark().color());
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void split_box::mousePressEvent(QMouseEvent* event) {
    // Pressing another button during a drag ends it, since the flag is set anew by each press.
    dragging_ = event->button() == Qt::LeftButton;
}

void split_box::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) {
        // The position is taken in the grid's coordinates because the box can move along with the
        // split, which would shift its own. mapTo requires the grid to be an ancestor of this
        // widget.
        owner_->drag_split_to(mapTo(owner_, event->position().toPoint()).x());
    }
}

void split_box::mouseReleaseEvent(QMouseEvent* event) {
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        owner_->drag_split_to(mapTo(owner_, event->position().toPoint()).x());
    }
}

// ---- editor -----------------------------------------------------------------------------

namespace {

// Whether the key is the shortcut of one of the window's actions (its menu's Ctrl+E). The line
// edit's own Ctrl combinations (Ctrl+E: end of line) give way to them.
bool is_window_shortcut(const QWidget* editor, const QKeyEvent& key) {
    if (!(key.modifiers() & Qt::ControlModifier)) {
        return false;
    }
    // The whole combination is compared, so Ctrl+Shift+E does not count as Ctrl+E. A disabled
    // action doesn't match, and the line edit then keeps the key.
    const QKeySequence pressed(key.keyCombination());
    const QList<QAction*> actions = editor->window()->findChildren<QAction*>();
    return std::any_of(actions.begin(), actions.end(), [&](const QAction* action) {
        return action->isEnabled() && action->shortcuts().contains(pressed);
    });
}

}  // namespace

QWidget* grid_delegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                     const QModelIndex& index) const {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName("dw_edit");
    edit->setFrame(false);
    edit->setAlignment(Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()));
    // A line edit keeps 32,767 characters by default: a longer value would be cut short the
    // moment the cell was left, and the cut value stored.
    edit->setMaxLength(std::numeric_limits<int>::max());
    edit->setFont(qt_font(owner_->description().column_style.font));
    // Qt declares createEditor const, but an event filter must be a non-const object, hence the
    // cast.
    edit->installEventFilter(const_cast<grid_delegate*>(this));
    editor_ = edit;
    return edit;
}

void grid_delegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    // Cells show their own colours only: no focus or hover tint of the style.
    QStyleOptionViewItem plain(option);
    // The selected state goes as well, because the style's highlight would cover the background
    // and text colours the model gives.
    plain.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Selected);
    QStyledItemDelegate::paint(painter, plain, index);
}

void grid_delegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* edit = static_cast<QLineEdit*>(editor);
    edit->setText(owner_->get_item_text(index.row() + 1, index.column() + 1));
    if (owner_->description().column_style.autoselect) {
        edit->selectAll();
    }
}

void grid_delegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // Another editor may have been created before this one is destroyed; clearing without the test
    // would forget the new one.
    if (editor_ == editor) {
        editor_ = nullptr;
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

// Returning true keeps the event from the line edit, false lets it through. Key presses are
// reported first, then either left to the line edit for typing and caret movement or turned into a
// move of the current cell.
bool grid_delegate::eventFilter(QObject* object, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride &&
        is_window_shortcut(static_cast<QWidget*>(object), *static_cast<QKeyEvent*>(event))) {
        event->ignore();  // the line edit does not claim it, so the window's shortcut runs
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        emit owner_->key(key->key(), key->modifiers());
        // Taken after the key signal but before accept_text, so the move counts from the cell
        // where the handler left it, even if accepting the text shifts the current cell.
        const long row = owner_->get_row();
        const int column = owner_->get_column();
        int move_row = 0, move_column = 0;
        switch (key->key()) {
            case Qt::Key_Tab:
                move_column = 1;
                break;
            case Qt::Key_Backtab:
                move_column = -1;
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Down:
                move_row = 1;
                break;
            case Qt::Key_Up:
                move_row = -1;
                break;
            case Qt::Key_PageDown:
            case Qt::Key_PageUp:
                // A page is a fixed 20 rows here, whatever the height of the pane.
                move_row = key->key() == Qt::Key_PageDown ? 20 : -20;
                break;
            case Qt::Key_Escape:
                return true;  // the edit stays; the grid's key notification had it
            default:
                return false;
        }
        // The text is settled before the move. A refused value that keeps the focus swallows the
        // key, and the cell stays current; a refused value that doesn't lets the move go on.
        if (owner_->accept_text() < 0 && owner_->reject_keeps_focus()) {
            return true;
        }
        if (move_column != 0) {
            owner_->set_column(column + move_column);
        } else {
            // Rows stop at the ends: Up on row 1 asks for 0 and stays on 1, and PageDown on row 95
            // of 100 asks for 115 and lands on 100.
            owner_->set_row(std::clamp<long>(row + move_row, 1, owner_->row_count()));
        }
        return true;
    }
    if (event->type() == QEvent::FocusOut) {
        if (owner_->accept_text() < 0 && owner_->reject_keeps_focus()) {
            if (auto* widget = qobject_cast<QWidget*>(object)) {
                // The focus change is still under way while this event is delivered, so the editor
                // takes the focus back from the event loop afterwards. Qt drops the queued call if
                // the editor is gone by then.
                QMetaObject::invokeMethod(widget, qOverload<>(&QWidget::setFocus),
                                          Qt::QueuedConnection);
            }
            return true;
        }
        return false;  // the editor may close; its value is stored
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

}  // namespace grid_internal
