#include "editing/grid_commit.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "grid/view/datawindow.h"
#include "platform/session/sqlca.h"
#include "platform/ui/long_work.h"
#include "platform/ui/ui.h"
#include "worksheet/u_tabpage.h"

grid_commit::grid_commit(u_tabpage& page, transaction& session) : page_(page), session_(session) {
    datawindow* dw = page_.dw_1;
    connect(dw, &datawindow::update_start, this, [this] {
        page_.iv_updatedrows = 0;
        page_.iv_insertedrows = 0;
        page_.iv_deletedrows = 0;
    });
    connect(dw, &datawindow::update_progress, this,
            [this](long sent) { page_.st_1->setText(QString::number(sent)); });
    connect(dw, &datawindow::update_end, this, [this](long inserted, long updated, long deleted) {
        page_.iv_updatedrows = updated;
        page_.iv_insertedrows = inserted;
        page_.iv_deletedrows = deleted;
    });
}

bool grid_commit::commit_and_log() {
    // A COMMIT may wait for a lock (SQLite: for another connection's read to end). No driver
    // cancels a COMMIT: Esc has nothing to stop here.
    ui::run_off_thread([this] { session_.commit(); }, {}, page_.st_1);
    if (session_.SQLCode != 0) {
        page_.uf_add_msg(QStringLiteral("エラー"));
        page_.uf_add_msg(session_.SQLErrText);
        return false;
    }
    page_.uf_add_msg(QStringLiteral("完了"));
    return true;
}

void grid_commit::run(bool send_grid) {
    page_.uf_continue_msg(QStringLiteral("COMMIT..."));
    datawindow* dw = page_.dw_1;
    if (!send_grid || !page_.uf_is_dwobj_valid()) {
        commit_and_log();
        return;
    }
    // The change marks stay until the commit itself succeeded: after a failed COMMIT the
    // changes can be sent again. The status line counts the statements sent meanwhile.
    const QString status = page_.st_1->text();
    const int updated = dw->update_rows(true, false);
    page_.st_1->setText(status);
    if (updated > 0) {
        if (commit_and_log()) {
            dw->reset_update();
        }
        page_.uf_add_msg_dw_update();
        return;
    }
    page_.uf_add_msg(dw->update_stopped() ? QStringLiteral("キャンセル")
                                          : QStringLiteral("エラー"));
    page_.uf_add_msg_dw_update();
    page_.uf_add_msg(QStringLiteral("(要ROLLBACK)"));
    QScrollBar* bar = page_.mle_1->verticalScrollBar();
    bar->setValue(bar->value() - 1);
}
