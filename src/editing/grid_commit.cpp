#include "editing/grid_commit.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "grid/core/grid_cursor.h"
#include "platform/session/sqlca.h"
#include "platform/ui/ui.h"
#include "worksheet/u_tabpage.h"

grid_commit::grid_commit(u_tabpage& page, transaction& session) : page_(page), session_(session) {}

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

bool grid_commit::ready_to_update() {
    return page_.uf_grid_cursor().accept_text() == 1;
}

void grid_commit::sending_started(std::function<void()> stop) {
    hold_.emplace(std::move(stop));
}

void grid_commit::sending_ended() {
    hold_.reset();  // the messages take the user's answer
}

void grid_commit::progress(long sent) {
    page_.st_1->setText(QString::number(sent));
}

void grid_commit::failed(const grid_update_failure& failure) {
    ui::message_box(failure.title(), failure.message(), ui::icon::stop);
}

void grid_commit::run(bool send_grid) {
    page_.uf_continue_msg(QStringLiteral("COMMIT..."));
    if (!send_grid || !page_.uf_is_dwobj_valid()) {
        commit_and_log();
        return;
    }
    grid_document& document = page_.uf_grid_document();
    // The change marks stay until the commit itself succeeded: after a failed COMMIT the
    // changes can be sent again. The status line counts the statements sent meanwhile.
    const QString status = page_.st_1->text();
    counts_ = {};
    const bool sent = document.update(*this, false);
    page_.st_1->setText(status);
    if (sent) {
        if (commit_and_log()) {
            document.reset_update();
        }
        page_.uf_add_msg_dw_update(counts_);
        return;
    }
    page_.uf_add_msg(document.update_stopped() ? QStringLiteral("キャンセル")
                                               : QStringLiteral("エラー"));
    page_.uf_add_msg_dw_update(counts_);
    page_.uf_add_msg(QStringLiteral("(要ROLLBACK)"));
    QScrollBar* bar = page_.mle_1->verticalScrollBar();
    bar->setValue(bar->value() - 1);
}
