#pragma once
// The connection window: product, method, login ID, password and one or two targets; fills
// the session sqlca() from them and connects. Modeless, created once and then only hidden and
// shown; the main window's title carries the outcome.

#include <QWidget>

struct ini_settings;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class w_connect : public QWidget {
    Q_OBJECT

  public:
    // `settings` are the main window's current settings values (read at opening and by
    // wf_load_inidata); both pointers must outlive the window.
    w_connect(QWidget* main_window, const ini_settings* settings);

    // Fills the session, connects and reports; true when connected.
    bool wf_connect();
    // Refills the four remembered-value lists from the settings, keeping the typed texts.
    void wf_load_inidata();
    QString wf_get_dbms() const;
    QString wf_get_connect_way() const;
    QString wf_get_id() const;
    void wf_set_ddlb_dbms();
    void wf_set_ddlb_connect_way();
    void wf_set_connect_string();
    void wf_save_connect_info();
    void wf_back_connect_info();
    void wf_selecttext(QWidget* p_obj);

    // The snapshot that cancel restores.
    QString iv_dbms;
    QString iv_connect_way;
    QString iv_id;
    QString iv_pass;
    QString iv_connect_string;
    QString iv_connect_string2;

  signals:
    // wf_connect connected the session.
    void connected();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build_controls();
    void on_dbms_changed();
    void on_pass_chosen(int index);
    void cancel();
    bool enter_pressed();

    QWidget* main_window_;
    const ini_settings* settings_;

    QGroupBox* gb_1;
    QLabel* st_dbms;
    QComboBox* ddlb_dbms;
    QLabel* st_connect_way;
    QComboBox* ddlb_connect_way;
    QLabel* st_id;
    QComboBox* ddlb_id;
    QLabel* st_pass;
    QLineEdit* sle_pass;
    QComboBox* ddlb_pass;
    QLabel* st_connect_string;
    QComboBox* ddlb_connect_string;
    QLabel* st_connect_string2;
    QComboBox* ddlb_connect_string2;
    QPushButton* cb_1;
    QPushButton* cb_2;
};
