#pragma once
// The main window: menu and toolbar, the tab control tab_1 with twenty worksheet pages, and the
// commands, which work on the selected page. Positions count from 1, from the left.

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "app/settings.h"
#include "connect/w_connect.h"

class QTabWidget;
class QTimer;
class datawindow;
struct bound_query;
class m_menu;
class u_tabpage;
class w_sqlview;
class w_keyword;

class w_main : public QMainWindow {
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
    int wf_get_fontsize() const { return iv_int_fontsize; }
    void wf_set_fontsize(int p_size);
    QString wf_get_fontname() const { return iv_ini.iv_ini_fontname; }

    void wf_ini_read();
    void wf_reflect_ini_setting();
    void wf_ini_reload();
    void wf_ini_fileopen();

    // Resets the pages chosen in the open clear window; nothing when it is not open.
    void wf_act_table_clear();

    // True, after telling the user, while a retrieve runs.
    bool wf_is_in_retrieve();
    // Whether the grid of page p_tab_index (0: the selected one) has a description.
    bool wf_is_dwobj_valid(int p_tab_index = 0) const;

    bool wf_is_connect() const;
    void wf_disconnect();
    bool wf_is_column_order_checked() const;
    bool wf_is_column_upper_checked() const;
    // The product chosen in the connection window ("Oracle", "SQLServer", "その他").
    QString wf_get_dbms() const;

    // ---- running SQL (sql_exec.cpp) ----
    // Runs p_sql, or the selected page's editor text when p_sql is empty.
    void wf_act_sql_exec(const QString& p_sql = QString());
    void wf_act_sql_stop();
    // Builds the selected page's grid for a query and retrieves it; p_sql is flattened in place.
    int wf_dw_create(const QString& p_mode, QString& p_sql);
    QString wf_get_dw_presen() const;
    // Whether the selected page's grid may be replaced (asks when it holds unsaved changes).
    bool wf_dw_change_ok();

    // ---- SQL files of the twenty worksheets (w_main_sqlfile.cpp) ----
    void wf_act_sql_filesave();
    // Reads and checks the whole file before it changes a worksheet.
    void wf_act_sql_fileload();

    // ---- rows, headings and table names (selection_headings.cpp) ----
    // p_row 0: the current row.
    void wf_dw_select_a_row(long p_row);
    void wf_dw_select_all_row(bool p_is_select);
    // Selects from the topmost selected row (else the current row) to p_row.
    void wf_dw_select_rows(long p_row);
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
    bool wf_convert_owner_table(QString& p_owner, QString& p_table);

    // The drag timer of the splitter bars (every 1/18 second while a bar is dragged).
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

    QTabWidget* tab_1 = nullptr;
    ini_settings iv_ini;
    bool iv_is_opened = false;
    int iv_int_fontsize = 0;
    bool iv_is_in_retrieve = false;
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
    // One statement of a run; false ends the run (a grid was built or refused).
    bool run_statement(u_tabpage* page, const QString& statement);
    void run_other_statement(u_tabpage* page, const QString& flattened, const QString& op);
    // Builds and starts the retrieve; false when the description could not be made.
    bool build_grid(const QString& p_mode, QString& p_sql);
    // A counting query of the existence checks on the session: 0 when it fails.
    long count_on_session(const bound_query& query);

    std::unique_ptr<m_menu> menu_;
    QTimer* drag_timer_ = nullptr;
    int selected_position_ = 1;
    bool closing_steps_done_ = false;
    bool running_ = false;  // a run is cutting or executing statements
    QPointer<w_connect> connect_window_;
    QPointer<w_sqlview> sqlview_window_;
    QPointer<w_keyword> keyword_window_;
};

// The main window of the program (the hub that pages and windows reach), null before it exists.
w_main* main_window();
