#pragma once
// The commit of a worksheet (OK of the commit window): the grid's changes go to the database
// through the document's update, then the session commits, and the worksheet's log tells how it
// went. Bound to the worksheet it started on for its whole run.
//
// The document sends each statement itself (grid_update.h: the one-row check, the retry without
// the first pair of double quotes where a name was not found) and counts what reached the
// database by kind; the commit shows its progress, its failure and those counts.

#include <QObject>
#include <QString>
#include <optional>

#include "grid/core/grid_document.h"
#include "platform/ui/long_work.h"

class transaction;
class u_tabpage;

class grid_commit : public QObject, private grid_update_listener {
  public:
    grid_commit(u_tabpage& page, transaction& session);

    // send_grid: the commit window's check box.
    void run(bool send_grid);

  private:
    // Commits and completes the "COMMIT..." line; false when the commit failed.
    bool commit_and_log();

    // What the update reports.
    bool ready_to_update() override;
    preview_answer preview(grid_statement_kind, long, QString&) override {
        return preview_answer::send;
    }
    bool previews() const override { return false; }
    void sending_started(std::function<void()> stop) override;
    void sending_ended() override;
    void progress(long sent) override;
    void failed(const grid_update_failure& failure) override;
    void update_ended(const grid_update_counts& counts) override { counts_ = counts; }

    u_tabpage& page_;
    transaction& session_;
    grid_update_counts counts_;
    std::optional<ui::input_hold> hold_;  // while the statements go out: Esc stops them
};
