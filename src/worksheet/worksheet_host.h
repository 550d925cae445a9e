#pragma once
// What a worksheet asks of the window that holds it. The worksheet folder lies below the main
// window's, so the page reaches the window's commands through this interface and never writes
// the window's fields itself.

#include <QString>

struct history_entry;
struct ini_settings;
class QWidget;

class worksheet_host {
  public:
    // True, after telling the user, while a retrieve runs.
    virtual bool wf_is_in_retrieve() = 0;
    virtual const ini_settings& wf_get_ini() const = 0;
    virtual QString wf_get_fontname() const = 0;
    virtual int wf_get_fontsize() const = 0;
    // The product chosen in the connection window ("Oracle", "SQLServer", "その他").
    virtual QString wf_get_dbms() const = 0;
    // The presentation a new grid is built with (the settings' font, the editor's size).
    virtual QString wf_get_dw_presen() const = 0;
    // The heading options of the menu.
    virtual bool wf_is_column_order_checked() const = 0;
    virtual bool wf_is_column_upper_checked() const = 0;
    // Finds a table named in a DESC or PKEY command on the session and completes its owner.
    virtual bool wf_convert_owner_table(QString& p_owner, QString& p_table) = 0;

    // The commands the page's keys and clicks give.
    virtual void wf_act_sql_exec(const QString& p_sql = QString()) = 0;
    virtual void wf_act_sql_stop() = 0;
    virtual void wf_dw_select_a_row(long p_row) = 0;
    virtual void wf_dw_select_all_row(bool p_is_select) = 0;
    virtual void wf_dw_select_rows(long p_row) = 0;
    // A heading click: the data search starts afresh at the top and forgets its painted hit.
    virtual void find_start_afresh() = 0;
    // A statement the page ran, for the statement history (kept only with HISTORY on); the
    // window names the connection.
    virtual void wf_history_add(history_entry p_entry) = 0;

    // The drag of a splitter bar, one at a time over all pages: false when one is on already.
    virtual bool wf_drag_begin(QWidget* p_bar) = 0;
    virtual void wf_drag_end() = 0;
    virtual QWidget* wf_get_dragobj() const = 0;

  protected:
    ~worksheet_host() = default;
};
