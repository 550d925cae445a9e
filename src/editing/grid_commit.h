#pragma once
// The commit of a worksheet (OK of the commit window): the grid's changes go to the database
// through the update hooks, then the session commits, and the worksheet's log tells how it
// went. Bound to the worksheet it started on for its whole run.
//
// The grid sends each statement itself (grid_update.h: the one-row check, the retry without the
// first pair of double quotes where a name was not found); the worksheet counts what reached
// the database by kind.

#include <QObject>
#include <QString>

#include "grid/core/grid_update.h"

class transaction;
class u_tabpage;

class grid_commit : public QObject {
  public:
    grid_commit(u_tabpage& page, transaction& session);

    // send_grid: the commit window's check box.
    void run(bool send_grid);

  private:
    // Commits and completes the "COMMIT..." line; false when the commit failed.
    bool commit_and_log();

    u_tabpage& page_;
    transaction& session_;
};
