// The open transaction made visible (TXGUARD): the session is asked a few times a second, so
// every way work is left or ended (a run, the grid's commit, COMMIT, ROLLBACK, a disconnect, a
// lost connection) shows without each of them telling the window.
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include "app/settings.h"
#include "platform/session/sqlca.h"
#include "shell/w_main.h"
#include "worksheet/u_tabpage.h"

namespace {

const QString uncommitted_text = QStringLiteral("未COMMIT");
const QString title_suffix = QStringLiteral(" - ") + uncommitted_text;
const QString tab_mark = QStringLiteral("*");

}  // namespace

void w_main::note_transaction_page(u_tabpage* p_page) {
    if (ini_settings::is_on(iv_ini.iv_ini_txguard) && !transaction_page_ &&
        sqlca().has_uncommitted_work()) {
        transaction_page_ = p_page;
    }
    reflect_transaction_state();
}

void w_main::reflect_transaction_state() {
    const bool on = ini_settings::is_on(iv_ini.iv_ini_txguard);
    if (on && !transaction_timer_) {
        transaction_timer_ = new QTimer(this);
        transaction_timer_->setInterval(250);
        connect(transaction_timer_, &QTimer::timeout, this, &w_main::reflect_transaction_state);
        transaction_label_ = new QLabel(this);
        transaction_label_->setObjectName(QStringLiteral("st_txguard"));
        statusBar()->addPermanentWidget(transaction_label_);
    }
    if (!transaction_timer_) {
        return;  // never on: the window is as it always was
    }
    if (on != transaction_timer_->isActive()) {
        on ? transaction_timer_->start() : transaction_timer_->stop();
        statusBar()->setVisible(on);
    }
    const bool open = on && sqlca().has_uncommitted_work();
    if (!open) {
        transaction_page_ = nullptr;
    }
    QString title = windowTitle();
    if (title.endsWith(title_suffix)) {
        title.chop(title_suffix.size());
    }
    if (open) {
        title += title_suffix;
    }
    if (title != windowTitle()) {
        setWindowTitle(title);
    }
    transaction_label_->setText(open ? uncommitted_text : QString());
    transaction_label_->setAccessibleName(transaction_label_->text());
    for (int i = 1; i <= page_count; ++i) {
        const QString text =
            QString::number(i) + (open && wf_get_tabpage(i) == transaction_page_ ? tab_mark : "");
        if (tab_1->tabText(i - 1) != text) {
            tab_1->setTabText(i - 1, text);
        }
    }
}
