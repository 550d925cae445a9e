#pragma once
// The keyword window: five pages of ready-made SQL fragments from the settings; the chosen one
// goes into the selected worksheet's editor at the caret. Modeless, created once and then only
// hidden and shown, so it keeps its page, selections and check box until the program ends.

#include <QWidget>

struct ini_settings;
class QCheckBox;
class QListWidget;
class QTabWidget;

// One page of the keyword window: its list of keywords.
class u_keyword : public QWidget {
    Q_OBJECT

  public:
    explicit u_keyword(QWidget* parent = nullptr);

    QListWidget* lb_1 = nullptr;
};

class w_keyword : public QWidget {
    Q_OBJECT

  public:
    static constexpr int page_count = 5;

    // `settings` are the main window's settings values (KEYWORD1 to KEYWORD5); they must outlive
    // the window. The open handler runs here: lists filled, pages coloured, the focus on the
    // first list.
    w_keyword(QWidget* main_window, const ini_settings* settings);

    // Refills the five lists from the settings and selects the first item of each.
    void wf_load_inidata();
    // Hands the selected keyword of the selected page, its line breaks resolved, to the window
    // that inserts it into the selected worksheet's editor (keyword_chosen), then hides this
    // window when cbx_close_win is checked.
    void wf_copy_keyword();
    // 0: the selected page; 1 to 5: that page.
    u_keyword* wf_get_tabpage(int p_index = 0) const;
    // "left" or "right", wrapping round at both ends.
    void wf_tab_show(const QString& p_str);

    QTabWidget* tab_1 = nullptr;
    QCheckBox* cbx_close_win = nullptr;

  signals:
    // The text to insert at the caret of the selected worksheet's editor (empty: nothing to
    // insert, the editor only takes the focus).
    void keyword_chosen(const QString& text);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    const ini_settings* settings_;
};
