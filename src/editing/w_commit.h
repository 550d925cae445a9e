#pragma once
// The commit window: OK sends the grid's changes (when cbx_1 is checked) and commits; ｷｬﾝｾﾙ
// closes it. Modal and made afresh for each opening, so cbx_1 starts checked every time.
// Esc is not bound to ｷｬﾝｾﾙ: it does nothing here.

#include <QDialog>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

class w_commit : public QDialog {
    Q_OBJECT

  public:
    // on_ok runs the commit, told whether to send the grid's changes first.
    w_commit(QWidget* parent, std::function<void(bool p_send_grid)> on_ok);

    QGroupBox* gb_1 = nullptr;
    QLabel* st_1 = nullptr;
    QPushButton* cb_ok = nullptr;
    QPushButton* cb_cancel = nullptr;
    QCheckBox* cbx_1 = nullptr;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    std::function<void(bool)> on_ok_;
};
