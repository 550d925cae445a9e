#pragma once
// Keeps the twenty worksheets in the state file while the program runs: a short moment after a
// change and at closing, the texts and tab colours are handed to a writer thread.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include "worksheet/document_mirror.h"

#include "worksheet/worksheet_state_file.h"

class QTextDocument;
class QTimer;
class u_tabpage;
class w_main;

class sheet_keeper : public QObject {
  public:
    static constexpr int interval_ms = 1000;  // the short moment after a change

    // shared_path: the state file of the workbench that runs alone; a second running workbench
    // keeps a file of its own beside it.
    sheet_keeper(w_main* window, const QString& shared_path);
    ~sheet_keeper() override;

    // The worksheets the newest state file holds come back; a damaged file is set aside,
    // worksheet 1 says so, and also which file a second workbench keeps and which files other
    // workbenches left.
    void restore();
    // Hands the worksheets to the writer when anything changed since the last time; p_wait:
    // returns once they are written.
    void keep(bool p_wait);

  private:
    // Tells worksheet 1 once when the state file could not be written, and a worksheet once
    // what of its text the file cannot give back, so that nobody trusts a copy that is not there.
    void tell_write_outcome();

    // The newest file, left by a workbench that has ended, becomes the shared one; the shared
    // file's own older text stays beside it under another workbench's name.
    void take_over(const QString& newest);

    w_main* window_;
    const QString shared_path_;
    worksheet_state_claim claim_;
    const QString path_;
    QTimer* timer_ = nullptr;
    worksheet_state_writer writer_;
    // The editors' texts, followed edit by edit: taking them costs typing nothing.
    QList<QPointer<document_mirror>> mirrors_;
    QSet<const QTextDocument*> changed_;
    QList<const u_tabpage*> kept_order_;
    QList<int> kept_colors_;
    bool kept_once_ = false;
    bool failure_told_ = false;
    QHash<int, QString> problems_told_;  // by position: the problems last told
};
