#pragma once
// The menu bar of the main window and its toolbar. Every item is a QAction whose objectName is
// the item's name (m_sql_exec, m_-0 for a separator, m_cmd for a submenu's action). A toolbar
// button is its own action, named the item's name + "_toolbar", that triggers the item and
// follows its enabled state, so that a button can be hidden while its item stays in the menu.

#include <QHash>
#include <QList>
#include <QString>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class QWidget;

class m_menu {
  public:
    explicit m_menu(QMainWindow* window);

    // The item (or submenu action, or separator) of that name; null for an unknown name.
    QAction* item(const QString& name) const;
    QMenu* submenu(const QString& name) const;
    // The toolbar button of that item; null when the item has none.
    QAction* toolbar_item(const QString& name) const;
    QToolBar* toolbar() const { return toolbar_; }
    // The nine items of "文字サイズ", "16" down to "8".
    const QList<QAction*>& fontsize_items() const { return fontsize_items_; }

    bool mf_is_column_text_order() const;
    bool mf_is_column_text_upper() const;
    void mf_set_column_text_order(bool p_boolean);
    void mf_set_column_text_upper(bool p_boolean);

    // Shows and enables the editing commands (INSERT, DELETE, COMMIT, ROLLBACK, import) or hides
    // and disables them; set_null: also the item that sets a cell to NULL (SETNULL).
    void set_editing_allowed(bool allowed, bool set_null = false);

  private:
    QAction* add_item(QMenu* menu, const QString& name, const QString& caption,
                      const QString& shortcut = QString());
    // parent: the menu bar or a menu.
    QMenu* add_submenu(QWidget* parent, const QString& name, const QString& caption);
    void add_separator(QMenu* menu, const QString& name);
    void build_toolbar(QMainWindow* window);
    void set_toolbar_visible(const QString& name, bool visible);

    QHash<QString, QAction*> items_;
    QHash<QString, QMenu*> submenus_;
    QHash<QString, QAction*> toolbar_items_;
    QHash<QString, QAction*> toolbar_gaps_;  // the separator before a button with a gap
    QList<QAction*> fontsize_items_;
    QToolBar* toolbar_ = nullptr;
};
