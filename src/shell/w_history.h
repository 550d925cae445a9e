#pragma once
// The history window: the statements the worksheets ran, newest first, filtered as the user
// types; Enter or a double-click puts the chosen statement into the selected worksheet at the
// caret. Made once, then only hidden and shown.

#include <QAbstractTableModel>
#include <QWidget>
#include <functional>
#include <vector>

#include "worksheet/statement_history.h"

class QLineEdit;
class QTableView;

// The entries as the window's table shows them: all of them, and those the filter lets through.
class history_model : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;

    void set_entries(std::vector<history_entry> entries);
    // The newest entry, ahead of the others.
    void add_newest(history_entry entry);
    // Words apart by blanks; an entry is shown when each word is in its SQL, data source, user
    // or outcome (letter case aside).
    void set_filter(const QString& p_filter);
    const history_entry& shown_entry(int row) const { return entries_[shown_[row]]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    bool passes(const history_entry& entry) const;
    void refilter();

    std::vector<history_entry> entries_;  // newest first
    std::vector<int> shown_;
    QStringList words_;
};

class w_history : public QWidget {
    Q_OBJECT

  public:
    // p_insert puts a chosen statement into the selected worksheet.
    w_history(QWidget* parent, std::function<void(const QString&)> p_insert);

    void set_entries(std::vector<history_entry> entries);
    void add_newest(history_entry entry);
    // The statement of the current row into the worksheet; nothing without a row.
    void choose_current();

    QLineEdit* sle_filter = nullptr;
    QTableView* lv_history = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    history_model model_;
    std::function<void(const QString&)> insert_;
};
