// The main window's commands for running SQL: each is the entry point of a run bound to the
// selected page (sql_run does the steps), and the stop command.
#include "app/constants.h"
#include "grid/view/datawindow.h"
#include "platform/session/sqlca.h"
#include "platform/ui/ui.h"
#include "shell/w_main.h"
#include "worksheet/presentation.h"
#include "worksheet/sql_run.h"
#include "worksheet/u_tabpage.h"

void w_main::wf_act_sql_exec(const QString& p_sql) {
    if (!wf_is_connect()) {
        ui::message_box(QStringLiteral("エラー"), QStringLiteral("データベースに未接続です"),
                        ui::icon::stop);
        return;
    }
    if (wf_is_in_retrieve()) {
        return;
    }
    // The run lets pending events through between statements; a second F5 meanwhile must not
    // start a second run on the same session.
    if (run_) {
        return;
    }
    u_tabpage* page = wf_get_tabpage();
    sql_run run(page, this, sqlca(), run_settings_of(*this));
    run_ = &run;
    if (p_sql.isEmpty()) {
        run.run(page->uf_get_sql(), true);
    } else {
        run.run(p_sql);
    }
    run_ = nullptr;
    note_transaction_page(page);
}

QString w_main::wf_get_dw_presen() const {
    return ::wf_get_dw_presen(iv_ini.iv_ini_fontname, iv_int_fontsize,
                              kavot::colors().color_column_def, kavot::colors().color_row_def);
}

void w_main::wf_act_sql_stop() {
    // A run of statements stops wherever it is; a retrieve it started is its grid's own.
    if (run_ && !is_in_retrieve()) {
        run_->cancel();
        return;
    }
    u_tabpage* page = wf_get_tabpage();
    if (!wf_is_dwobj_valid() || !is_in_retrieve() || page->uf_is_cancelling_retrieve()) {
        return;
    }
    // Only a grid that is retrieving can be cancelled; the flag waits for its retrieve's end.
    page->uf_cancel_retrieve();
}

bool w_main::wf_dw_change_ok() {
    return sql_run(wf_get_tabpage(), this, sqlca(), run_settings_of(*this)).dw_change_ok();
}
