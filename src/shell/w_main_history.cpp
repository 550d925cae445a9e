// The main window's side of the statement history: the store the settings ask for, the entries
// the pages report, and the history window.
#include <QAction>
#include <QLineEdit>
#include <QRegularExpression>

#include "app/settings.h"
#include "platform/session/sqlca.h"
#include "shell/m_menu.h"
#include "shell/w_history.h"
#include "shell/w_main.h"
#include "worksheet/statement_history.h"
#include "worksheet/u_tabpage.h"

namespace {

// The connection as the history names it: its data source (or server and database) and its
// user. The password is read from nowhere.
void name_connection(const transaction& session, QString& source, QString& user) {
    if (session.DBMS == QLatin1String("ODBC")) {
        static const QRegularExpression dsn(QStringLiteral("DSN=([^;']*)"));
        static const QRegularExpression uid(QStringLiteral("UID=([^;']*)"));
        // The parameters of the connect: DBParm itself changes with each asynchronous retrieve.
        const QString connect_string = session.connect_parameter(QStringLiteral("ConnectString"));
        source = dsn.match(connect_string).captured(1);
        user = uid.match(connect_string).captured(1);
    } else {
        source = session.Database.isEmpty() ? session.ServerName
                                            : session.ServerName + "/" + session.Database;
        user = session.LogId;
    }
}

}  // namespace

void w_main::reflect_history() {
    const int limit = history_limit(iv_ini);
    if (limit == 0) {
        history_.reset();
        if (history_window_) {
            history_window_->hide();
        }
    } else if (!history_ || history_->limit() != limit) {
        history_.reset();  // the old writer ends before the new one opens the file
        history_ = std::make_unique<statement_history>(statement_history_path(), limit);
        if (!history_->set_aside_as().isEmpty()) {
            wf_get_tabpage(1)->uf_add_msg(
                QStringLiteral(
                    "SQL履歴のファイルが壊れているため、読み込まずに別名で残しました: ") +
                history_->set_aside_as());
        }
    }
    menu().item(QStringLiteral("m_history"))->setVisible(limit > 0);
    menu().item(QStringLiteral("m_history"))->setEnabled(limit > 0);
}

void w_main::wf_history_add(history_entry p_entry) {
    if (!history_) {
        return;
    }
    name_connection(sqlca(), p_entry.data_source, p_entry.user);
    if (history_window_) {
        history_window_->add_newest(p_entry);
    }
    history_->add(std::move(p_entry));
}

void w_main::open_history_window() {
    if (!history_) {
        return;
    }
    if (!history_window_) {
        history_window_ = new w_history(this, [this](const QString& sql) { insert_keyword(sql); });
    }
    history_->flush();  // what was just run is in the file
    history_window_->set_entries(history_->newest());
    history_window_->show();
    history_window_->raise();
    history_window_->activateWindow();
    history_window_->sle_filter->setFocus();
}

w_history* w_main::history_window() const {
    return history_window_.data();
}
