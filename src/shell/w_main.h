#pragma once
// The main window: menu and toolbar, the tab control tab_1 with twenty worksheet pages, and the
// commands, which work on the selected page. Positions count from 1, from the left.

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "app/settings.h"
#include "connect/w_connect.h"
#include "worksheet/history_entry.h"
#include "worksheet/worksheet_host.h"

class QLabel;
class QTabWidget;
class QTimer;
class datawindow;
struct bound_query;
class m_menu;
class u_tabpage;
class w_find;
class w_sqlview;
class sql_run;
class sheet_keeper;
struct sql_file_load;
class w_keyword;
class w_history;
class statement_history;

class w_main : public QMainWindow, public worksheet_host {
    Q_OBJECT

  public:
    static constexpr int page_count = 20;

    // Builds the window and runs its open handler: title, settings, size, twenty fresh pages.
    explicit w_main(QWidget* parent = nullptr);
    ~w_main() override;

    // 0: the selected page; 1 to 20: the page at that position.
    u_tabpage* wf_get_tabpage(int p_index = 0) const;
    QString wf_get_title() const;
    // Runs the closing steps (stop a retrieve, disconnect, close the tool windows), then ends.
    void wf_exit();
    // "clear", "commit", "connect", "find", "keyword", "sqlview", "version".
    void wf_open_win(const QString& p_win_name);
    // "left" or "right".
    void wf_tab_show(const QString& p_str);
    void wf_tab_move(const QString& p_str);
    int wf_get_fontsize() const override { return iv_int_fontsize; }
    void wf_set_fontsize(int p_size);
    QString wf_get_fontname() const override { return iv_ini.iv_ini_fontname; }
    const ini_settings& wf_get_ini() const override { return iv_ini; }

    void wf_ini_read();
    void wf_reflect_ini_setting();
    void wf_ini_reload();
    void wf_ini_fileopen();

    // Resets the pages chosen in the open clear window; nothing when it is not open.
    void wf_act_table_clear();

    // True, after telling the user, while a retrieve runs.
    bool wf_is_in_retrieve() override;
    // Whether the grid of any page is retrieving.
    bool is_in_retrieve() const;
    // Whether the grid of page p_tab_index (0: the selected one) has a description.
    bool wf_is_dwobj_valid(int p_tab_index = 0) const;

    bool wf_is_connect() const;
    void wf_disconnect();
    bool wf_is_column_order_checked() const override;
    bool wf_is_column_upper_checked() const override;
    // The product chosen in the connection window ("Oracle", "SQLServer", "その他").
    QString wf_get_dbms() const override;

    // ---- running SQL (w_main_sql_exec.cpp) ----
    // Runs p_sql, or the selected page's editor text when p_sql is empty.
    void wf_act_sql_exec(const QString& p_sql = QString()) override;
    void wf_act_sql_stop() override;
    // Builds the selected page's grid for a query and retrieves it; p_sql is flattened in place.
    QString wf_get_dw_presen() const override;
    // Whether the selected page's grid may be replaced (asks when it holds unsaved changes).
    bool wf_dw_change_ok();

    // ---- SQL files of the twenty worksheets (w_main_sqlfile.cpp) ----
    void wf_act_sql_filesave();
    // Reads and checks the whole file before it changes a worksheet.
    void wf_act_sql_fileload();
    // Gives every worksheet what a read SQL file holds for it (p_load.ok).
    void wf_apply_sql_file(const sql_file_load& p_load);

    // ---- rows, headings and table names (w_main_headings.cpp) ----
    // p_row 0: the current row.
    void wf_dw_select_a_row(long p_row) override;
    void wf_dw_select_all_row(bool p_is_select) override;
    // Selects from the topmost selected row (else the current row) to p_row.
    void wf_dw_select_rows(long p_row) override;
    // Remakes the headings of page p_index (0: the selected one) from the menu's options.
    void wf_set_column_text(int p_index = 0);
    // 1: the heading texts become the database names; 0: the saved names come back.
    void wf_set_column_dbname(int p_mode);
    void wf_copy_column_name();
    // The current cell's condition into the editor.
    void wf_sql_filter();
    QString wf_get_tablename(const datawindow* p_dw) const;
    bool wf_exist_table(const QString& p_ownername, const QString& p_tablename);
    bool wf_exist_table(const QString& p_tablename);
    bool wf_convert_owner_table(QString& p_owner, QString& p_table) override;

    // ---- table editing and commit (w_main_table.cpp) ----
    void wf_act_table_retrieve();
    void wf_act_table_insert();
    void wf_act_table_delete();
    // SETNULL: the current cell of the selected page's grid becomes NULL.
    void wf_act_table_set_null();
    void wf_act_table_rollback();
    // The commit window, only when connected; its OK commits the selected page.
    void open_commit_window();

    // ---- export (w_main_export.cpp) ----
    // p_mode: "excel_head_on", "excel_head_off", "csv_head_on", "csv_head_off",
    // "tabtext_head_on" or "tabtext_head_off"; any other text saves nothing.
    void wf_act_exp_file(const QString& p_mode);
    void wf_act_exp_clip(bool p_can_head);
    void wf_act_exp_clip_selected(bool p_is_head_on);
    void wf_act_exp_clip_column();

    // ---- results of several worksheets (w_main_results.cpp) ----
    // Every worksheet that holds a result into one workbook the user names (EVIDENCE).
    void wf_act_exp_evidence();
    // The selected worksheet's result against the next worksheet to its right (round to the
    // first) that holds one (COMPARE).
    void wf_act_compare();
    // Shows the two commands' menu items when their keys are on.
    void reflect_result_commands();

    // ---- data search (w_main_find.cpp) ----
    // The search window, made on first use; false (after telling the user) when the selected
    // page has no result grid.
    bool make_find_window();
    // Null until the search window has been made.
    w_find* find_window() const;
    // The search starts afresh at the top and forgets its painted hit (a heading click).
    void find_start_afresh() override;
    // The selected page was p_oldindex: a running search stops, and one that was on a grid
    // starts afresh.
    void find_page_left(int p_oldindex);
    // Asks the search window to close: a running search only stops.
    void close_find_window();

    // ---- import into the selected page's grid (w_main_import.cpp) ----
    // p_head: the file's first line is a heading.
    void wf_act_imp_csv(bool p_head);
    void wf_act_imp_tabtext(bool p_head);
    // p_mode: "head_on" or "head_off".
    void wf_act_imp_clip(const QString& p_mode);
    void wf_act_imp_clip_column();

    // The drag of a splitter bar: its timer moves the bar every 1/18 second.
    bool wf_drag_begin(QWidget* p_bar) override;
    void wf_drag_end() override;
    QWidget* wf_get_dragobj() const override { return iv_dragobj; }
    void wf_start_drag_timer();
    void wf_stop_drag_timer();
    bool wf_is_drag_timer_active() const;

    // Handlers, public so that they can be driven as the platform drives them.
    // p_sizetype: 0 restored, 1 minimised, 2 maximised.
    void ue_resize(int p_sizetype);
    // p_index: position of the tab, 0 when the click was not on a tab.
    void ue_tab_doubleclicked(int p_index, bool p_shift);
    // The key handler; true when the key was handled.
    bool ue_key(int p_key, Qt::KeyboardModifiers p_modifiers);

    m_menu& menu() const { return *menu_; }
    w_connect* connect_window() const;

    // ---- the keyword window (w_main_keyword.cpp) ----
    // The keyword window once it has been opened, else null.
    w_keyword* keyword_window() const;
    // Inserts a chosen keyword at the caret of the selected page's editor, which takes the focus;
    // the clipboard is left alone.
    void insert_keyword(const QString& p_text);

    // ---- worksheets kept across closing and crashes (w_main_sheet_state.cpp) ----
    // Start-up, with the key on: the worksheets of the last run come back.
    void restore_kept_worksheets();
    // Starts or stops keeping the worksheets as the settings say.
    void reflect_sheet_keeping();

    // ---- the statement history (w_main_history.cpp) ----
    // Starts or stops keeping the statements run as the settings say (HISTORY).
    void reflect_history();
    // Null while the statements are not kept.
    statement_history* history() const { return history_.get(); }
    void wf_history_add(history_entry p_entry) override;
    // The history window, made on first use; nothing while the statements are not kept.
    void open_history_window();
    // Null until the history window has been made.
    w_history* history_window() const;

    // ---- the open transaction shown (w_main_transaction.cpp) ----
    // With TXGUARD on, while the session holds uncommitted work the title and the status line
    // say "未COMMIT" and the tab of the worksheet that sent the work is marked; else neither.
    void reflect_transaction_state();
    // The worksheet whose run left work uncommitted, when it is the first to do so.
    void note_transaction_page(u_tabpage* p_page);
    // The status line's "未COMMIT"; null while TXGUARD has not been on.
    QLabel* transaction_label() const { return transaction_label_; }

    // ---- the editors' SQL colouring (w_main_sql_colouring.cpp) ----
    // Colours every editor as the settings say, by the rules the connection cuts its SQL by.
    void reflect_sql_colouring();

    QTabWidget* tab_1 = nullptr;
    ini_settings iv_ini;
    bool iv_is_opened = false;
    int iv_int_fontsize = 0;
    QString iv_curfilename;
    bool iv_is_in_drag = false;
    QWidget* iv_dragobj = nullptr;
    QStringList iv_save_dbname;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QMenu* createPopupMenu() override;

  private:
    void build_tab_control();
    void connect_menu();
    void ue_selectionchanged(int p_oldindex, int p_newindex);
    void close_query();
    void size_tab_control();
    // A counting query of the existence checks on the session: 0 when it fails.
    long count_on_session(const bound_query& query);

    std::unique_ptr<m_menu> menu_;
    QTimer* drag_timer_ = nullptr;
    int selected_position_ = 1;
    bool closing_steps_done_ = false;
    sql_run* run_ = nullptr;  // the run that is cutting or executing statements
    QPointer<w_connect> connect_window_;
    QPointer<w_sqlview> sqlview_window_;
    QPointer<w_keyword> keyword_window_;
    QPointer<w_find> find_window_;
    sheet_keeper* sheet_keeper_ = nullptr;  // null while the worksheets are not kept
    std::unique_ptr<statement_history> history_;
    QTimer* transaction_timer_ = nullptr;  // runs while TXGUARD is on
    QLabel* transaction_label_ = nullptr;
    QPointer<u_tabpage> transaction_page_;
    QPointer<w_history> history_window_;
};

// The main window of the program (the hub that pages and windows reach), null before it exists.
w_main* main_window();
