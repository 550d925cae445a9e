#pragma once
// One worksheet: SQL editor, message log with status line, result grid and two splitter bars.
// Geometry is kept in layout units (4 units = 1 pixel) and applied in pixels.

#include <QElapsedTimer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "grid/core/grid_description.h"
#include "worksheet/history_entry.h"

class datawindow;
class grid_cursor;
class grid_document;
struct grid_update_counts;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QTabWidget;
class worksheet_host;

class u_tabpage : public QWidget {
    Q_OBJECT

  public:
    // tab_control is the tab control that shows this page; its tab carries the page's tooltip,
    // text colour and background colour (the background as a QColor in the tab's data).
    // host is the window that holds the page; it must outlive the page.
    u_tabpage(QTabWidget* tab_control, worksheet_host* host, QWidget* parent = nullptr);
    worksheet_host* host() const { return host_; }

    void uf_tabpage_init();
    // p_call_obj is the main window on a window resize or page selection: then the bars are
    // clamped to the page.
    void uf_resize(const QObject* p_call_obj, bool p_do_redraw);

    void uf_bar_dragbegin(QWidget* p_obj);
    // Follows the mouse pointer; the overload takes the pointer position on the page in units.
    void uf_bar_dragwithin(QWidget* p_obj);
    void uf_bar_dragwithin(QWidget* p_obj, QPoint p_mouse);
    void uf_bar_dragend(QWidget* p_obj);
    bool uf_is_bar_xy_valid(QWidget* p_obj, QPoint p_mouse);

    void uf_add_msg(const QString& p_str);
    void uf_set_msg(const QString& p_str);
    void uf_continue_msg(const QString& p_str);
    // A line added to the log now, or after the retrieve's count when the grid is retrieving.
    void uf_add_msg_after_retrieve(const QString& p_str);
    // The message log's text, lines ended by CR LF.
    QString uf_get_msg() const;
    // The counts of a grid update: " > ﾃﾞｰﾀｳｨﾝﾄﾞｳ", " > UPDATE n", " > INSERT n",
    // " > DELETE n".
    void uf_add_msg_dw_update(const grid_update_counts& p_counts);

    // The SQL editor's text, lines ended by CR LF.
    QString uf_get_sql() const;
    void uf_set_sql(const QString& p_sql);

    // Sets the SQL editor's font size in points (0 or less leaves it: Qt has no such size).
    void uf_set_sql_fontsize(int p_size);

    void uf_set_powertip_sql();
    int uf_get_tabbackcolor_index() const { return iv_tabbackcolor_index; }
    void uf_set_tabbackcolor_index(int p_index) { iv_tabbackcolor_index = p_index; }
    void uf_set_tabbackcolor();
    void uf_set_tabtextcolor(long p_color);
    long uf_get_tabbackcolor() const;
    long uf_get_tabtextcolor() const;
    // Position of the page's tab, 1 to the number of pages (0 when not in a tab control).

    void uf_set_sql_source(const QString& p_sql) { iv_sql_source = p_sql; }
    QString uf_get_sql_source() const { return iv_sql_source; }
    // The grid's SELECT described without presentation (for a second, invisible grid).
    void uf_set_ds_syntaxfromsql(const grid_description& p_syntax) { iv_syntaxfromsql = p_syntax; }
    const grid_description& uf_get_ds_syntaxfromsql() const { return iv_syntaxfromsql; }

    // Whether the result grid has a description (a statement built it).
    bool uf_is_dwobj_valid() const;
    // The result grid's data, and the place the user works at in it: what the commands on the
    // worksheet's rows hold.
    grid_document& uf_grid_document() const;
    grid_cursor& uf_grid_cursor() const;

    // ---- the grid's elements, marks and mouse and keys (grid_interaction.cpp) ----
    // Element names of the grid: entry i (from 1) is the heading label of column i.
    void uf_make_dwobj_objs();
    QString uf_get_dwobj_objs(long p_i) const;
    // Remakes the grid's headings from its database names: numbered ("n)") and/or upper-cased.
    void uf_set_column_text(bool p_order, bool p_upper);
    // Position of the element name in the list, 0 when absent.
    int uf_get_column_num(const QString& p_dwo) const;
    // p_col_num 0: every column; p_obj "head", "body" or "both"; p_color_index 0 plain, 1 marked.
    void uf_set_dwcolor(long p_col_num, const QString& p_obj, int p_color_index);
    bool uf_is_marked_column(int p_column) const;
    int uf_get_color_column_min() const;
    // p_xpos: pixels from the grid's left edge (of the pane's data area).
    bool uf_is_border_clicked(int p_xpos, int p_column_num) const;
    // The heading's column name into the editor at the caret; the clipboard is left alone.
    void uf_copy_column_name(int p_col);
    // The condition "name = value" of a cell into the editor at the caret.
    void uf_sql_filter(long p_row, int p_col);
    // Replaces the editor's selection (or inserts at the caret) and gives it the focus.
    void uf_insert_sql_text(const QString& p_text);
    // The editor's background colour.
    void uf_set_sql_backcolor(long p_color);
    long uf_get_sql_backcolor() const;

    // Grid notifications, public so that tests can drive them as the grid does.
    int ue_clicked(int p_x, long p_row, const QString& p_element, Qt::KeyboardModifiers p_mods);
    void ue_doubleclicked(int p_x, long p_row, const QString& p_element,
                          Qt::KeyboardModifiers p_mods);
    void ue_rbuttondown(long p_row, const QString& p_element);
    void ue_key(int p_key, Qt::KeyboardModifiers p_mods);
    void ue_rowfocuschanged(long p_row);
    int ue_itemerror(long p_row, int p_column, const QString& p_text);
    // The user is about to edit a cell: the status line says why one cannot be edited, and the
    // first edit of a grid writes its note (iv_first_edit_note).
    void ue_editorwanted(long p_row, int p_column);
    // Stops the grid's running retrieve; its end then logs the cancel. False when none runs.
    bool uf_cancel_retrieve();
    bool uf_is_cancelling_retrieve() const { return iv_is_in_dbcancel; }
    // The notes of the grid a statement builds: both cleared for a new grid, then the first
    // edit's (what the update cannot know about its table) and an empty result's, which the
    // running retrieve's end writes when it read no row.
    void uf_clear_grid_notes();
    void uf_set_first_edit_note(const QString& p_note) { iv_first_edit_note = p_note; }
    void uf_set_empty_result_note(const QString& p_note) { iv_empty_result_note = p_note; }
    void ue_retrievestart();
    void ue_retrieverows(long p_first, long p_last);
    void ue_retrieveend(long p_rows);
    // The statement whose retrieve starts now, told to the statement history at its end with
    // the rows read; p_clock runs since the statement started.
    void uf_history_retrieve_started(history_entry p_entry, QElapsedTimer p_clock);

    // Geometry of one of the page's controls in layout units, as last laid out.
    QRect uf_get_units_rect(const QWidget* p_control) const;

    // Controls, named as their objectName.
    QPlainTextEdit* mle_sql = nullptr;
    QPlainTextEdit* mle_1 = nullptr;
    QLabel* st_1 = nullptr;
    datawindow* dw_1 = nullptr;
    QFrame* st_bar = nullptr;
    QFrame* st_bar_2 = nullptr;

    int iv_tabbackcolor_index = 1;
    long iv_bar_2_right_margin = 816;
    QString iv_sql_source;
    grid_description iv_syntaxfromsql;
    QStringList iv_objs;  // iv_objs[0] is element 1
    bool iv_is_dw_focus_changing = false;
    // A catalog command's note for an empty result ("(Not Found)"), written when the
    // retrieve that is still running ends with no row.
    QString iv_empty_result_note;
    // Written into the log when the user first edits the grid, then cleared: what the update
    // cannot know about the table it writes.
    QString iv_first_edit_note;
    // The reason the status line shows after the row position, until the cell is left.
    QString iv_not_editable_note;
    bool iv_is_in_dbcancel = false;
    bool iv_is_column_order = false;
    bool iv_is_column_upper = false;

  private:
    void connect_grid();
    // The log and the status line at the retrieve's end.
    void tell_retrieve_end(long p_rows);
    // Column number of the heading element uf_get_dwobj_objs(p_col), 0 when none.
    int heading_column(long p_col) const;
    void apply_geometry();
    void set_bar_color(QWidget* bar, long color);
    QRect& units_rect(const QWidget* control);
    int tab_index() const;

    QTabWidget* tab_control_;
    worksheet_host* host_;
    QString after_retrieve_msg_;      // written after the running retrieve's count
    history_entry history_retrieve_;  // sql empty: no retrieve waits to be told
    QElapsedTimer history_clock_;
    QRect r_mle_sql_{0, 7, 1576, 476};
    QRect r_mle_1_{1588, 7, 704, 402};
    QRect r_st_1_{1588, 420, 704, 64};
    QRect r_dw_1_{0, 498, 2296, 836};
    QRect r_st_bar_{4, 400, 2280, 11};
    QRect r_st_bar_2_{1576, 7, 12, 484};
};
