#pragma once
// The commit of a worksheet (OK of the commit window): the grid's changes go to the database
// through the update hooks, then the session commits, and the worksheet's log tells how it
// went. Bound to the worksheet it started on for its whole run.
//
// The hooks execute each statement the grid generates on the session themselves, count it by
// kind and tell the grid to skip it. A statement that fails is tried once more without its
// first pair of double quotes (the table name, when its case differs from the catalog's); if
// that fails too, the grid sends it itself and shows its own error message. An UPDATE or
// DELETE that reaches no row or several is a failure as well: the row changed since it was
// read, or the key does not single it out.

#include <QObject>
#include <QString>

#include "platform/grid/grid_update.h"

class transaction;
class u_tabpage;

class grid_commit : public QObject {
  public:
    grid_commit(u_tabpage& page, transaction& session);

    // send_grid: the commit window's check box.
    void run(bool send_grid);

    // The statement without its first pair of double quotes; the same text when it has none.
    static QString without_first_quotes(const QString& sql);

  private:
    enum class outcome { done, failed, wrong_rows };
    void on_sql_preview(grid_statement_kind kind, QString* sql, int* answer);
    outcome execute(grid_statement_kind kind, const QString& sql);
    void count(grid_statement_kind kind);
    // Commits and completes the "COMMIT..." line; false when the commit failed.
    bool commit_and_log();

    u_tabpage& page_;
    transaction& session_;
};
