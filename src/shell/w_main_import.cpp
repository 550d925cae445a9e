// The import commands of the main window: each works on the selected page's grid.
#include "exchange/csv_import.h"
#include "exchange/import_commands.h"
#include "platform/session/sqlca.h"
#include "platform/ui/ui.h"
#include "shell/w_main.h"
#include "worksheet/connection_dialect.h"
#include "worksheet/u_tabpage.h"

namespace {

// The start every import shares: a result to import into, and no retrieve filling it.
bool import_may_start(w_main& window) {
    if (!window.wf_is_dwobj_valid()) {
        ui::message_box(QStringLiteral("インポート エラー"),
                        QStringLiteral("データウィンドウがありません"), ui::icon::stop);
        return false;
    }
    return !window.wf_is_in_retrieve();
}

}  // namespace

void w_main::wf_act_imp_csv(bool p_head) {
    if (import_may_start(*this)) {
        csv_import(wf_get_tabpage(), p_head).run();
    }
}

void w_main::wf_act_imp_tabtext(bool p_head) {
    if (import_may_start(*this)) {
        import_tabtext_file(*wf_get_tabpage(), p_head,
                            is_oracle_connection(wf_get_dbms(), sqlca()));
    }
}

void w_main::wf_act_imp_clip(const QString& p_mode) {
    if (import_may_start(*this)) {
        import_clipboard_rows(*wf_get_tabpage(), p_mode);
    }
}

void w_main::wf_act_imp_clip_column() {
    if (import_may_start(*this)) {
        paste_clipboard_column(*wf_get_tabpage());
    }
}
