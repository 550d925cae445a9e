#pragma once
// The clear window: resets the selected worksheet or all of them (OK), or nothing (ｷｬﾝｾﾙ, Esc).

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class w_clear : public QDialog {
    Q_OBJECT

  public:
    explicit w_clear(QWidget* parent = nullptr);

    bool rb_nowpage_checked() const;

  signals:
    // OK was pressed; the window that opened this one resets the chosen pages.
    void clear_chosen();

  public:
    QLabel* st_1 = nullptr;
    QGroupBox* gb_2 = nullptr;
    QRadioButton* rb_nowpage = nullptr;
    QRadioButton* rb_allpage = nullptr;
    QPushButton* cb_clear = nullptr;
    QPushButton* cb_cancel = nullptr;
};
