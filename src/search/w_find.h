#pragma once
// The data search window: finds a text in the cell values or in the column headings of the
// selected worksheet's grid, one hit at a time; each step restores the colours of the previous
// hit, scrolls to the next one, makes it current and paints it. Modeless; created once, then
// only hidden and shown.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "grid/core/grid_description.h"

class datawindow;
class u_tabpage;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class w_find : public QWidget {
    Q_OBJECT

  public:
    // `selected_page` gives the worksheet selected in the main window, whose grid is searched.
    w_find(QWidget* main_window, std::function<u_tabpage*()> selected_page);

    // One search step with this text; true when a hit was found (and painted).
    bool wf_search(const QString& p_find_str);
    // Gives the painted hit column back its colours, if a hit is painted.
    void wf_recover_dw();
    void wf_init_start_value();
    // Forgets the painted hit without touching its colours.
    void wf_init_found_value();
    // Asks a running search to end before its next row (nothing when none runs).
    void stop_search();
    // FINDFOLD: the check box that folds widths and kana is shown (else hidden and unticked).
    void set_fold_offered(bool p_offered);

    QGroupBox* gb_1 = nullptr;
    QRadioButton* rb_data = nullptr;
    QRadioButton* rb_column_name = nullptr;
    QCheckBox* cbx_only_row = nullptr;
    QCheckBox* cbx_only_col = nullptr;
    QCheckBox* cbx_up_low = nullptr;
    QCheckBox* cbx_fold = nullptr;  // shown with FINDFOLD on
    QLineEdit* sle_find = nullptr;
    QPushButton* cb_search = nullptr;

    // The search state.
    long iv_start_row = 1;
    int iv_start_column = 1;
    int iv_start_mark = 1;
    int iv_found_column = 0;
    long iv_found_row = 0;
    long iv_save_column_head_color = 0;
    long iv_save_column_body_color = 0;
    bool iv_is_in_search = false;
    bool iv_is_search_stop = false;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void build_controls();
    void cb_search_clicked();
    bool search_headings(datawindow* dw, const QString& p_find_str);
    bool search_cells(datawindow* dw, const QString& p_find_str);
    void save_colors(datawindow* dw, int column);
    void scroll_to_column(datawindow* dw, int column);
    // Heading number of column `column`'s heading label on the selected worksheet; 0 if none.
    int heading_of(int column) const;
    // The start position and the painted hit belong to one grid: another grid starts afresh.
    void bind_grid(datawindow* dw);
    // The bound grid got new rows (a query or a retrieve): its search starts afresh.
    void grid_rows_replaced();
    // The painted hit still shows on the bound grid in the colours the search gave it.
    bool hit_is_painted() const;

    QWidget* main_window_;
    std::function<u_tabpage*()> selected_page_;
    QPointer<datawindow> iv_grid;             // the grid of the start position and the painted hit
    int iv_found_heading = 0;                 // heading number of the painted hit's heading label
    row_color_rule iv_save_column_body_rule;  // the hit column's row rule before painting
};
