#pragma once
// Inner parts of the result grid's view: the model that reads cells on demand, the two panes
// with their headings, and the cell editor. Only datawindow*.cpp and grid_view.cpp use them.

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

class datawindow;

namespace grid_internal {

Qt::CursorShape cursor_of(const QString& pointer, Qt::CursorShape fallback);

class grid_model : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit grid_model(datawindow* owner) : QAbstractTableModel(nullptr), owner_(owner) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void reset_begin() { beginResetModel(); }
    void reset_end() { endResetModel(); }
    void insert_begin(int first, int last) { beginInsertRows({}, first, last); }
    void insert_end() { endInsertRows(); }
    void remove_begin(int first, int last) { beginRemoveRows({}, first, last); }
    void remove_end() { endRemoveRows(); }
    void cell_changed(int row0, int col0) {
        emit dataChanged(index(row0, col0), index(row0, col0));
    }
    void row_changed(int row0) { emit dataChanged(index(row0, 0), index(row0, columnCount() - 1)); }
    void headings_changed() { emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); }

  private:
    bool marked_null(long row, int column) const;  // a NULL shown as the grid's marker
    datawindow* owner_;
};

// Heading labels painted in their own colours and font; clicks go to the grid first.
class grid_header : public QHeaderView {
    Q_OBJECT

  public:
    explicit grid_header(datawindow* owner, QWidget* parent);

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    datawindow* owner_;
};

class grid_view : public QTableView {
    Q_OBJECT

  public:
    grid_view(datawindow* owner, QWidget* parent);
    grid_header* header() const { return header_; }
    void open_editor_at(const QModelIndex& index) { edit(index); }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    using QTableView::edit;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    datawindow* owner_;
    grid_header* header_;
};

// The box at the left end of the first pane's horizontal scroll bar: dragging it to the right
// splits the grid into two panes at the pointer, back to the left edge makes one pane again.
class split_box : public QWidget {
    Q_OBJECT

  public:
    split_box(datawindow* owner, QWidget* parent);
    QSize sizeHint() const override { return {8, 8}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    datawindow* owner_;
    bool dragging_ = false;
};

// The cell editor: a line edit whose keys reach the grid's key notification first, and whose
// value is validated by the grid before the focus may leave the cell.
class grid_delegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    explicit grid_delegate(datawindow* owner) : QStyledItemDelegate(nullptr), owner_(owner) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    QWidget* editor() const { return editor_; }

  protected:
    bool eventFilter(QObject* object, QEvent* event) override;

  private:
    datawindow* owner_;
    mutable QWidget* editor_ = nullptr;
};

}  // namespace grid_internal
