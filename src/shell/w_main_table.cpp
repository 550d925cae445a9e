// The main window's table commands: read again, insert, delete, roll back and the commit
// window. The checks are here; the work is the editing folder's.
#include "editing/grid_commit.h"
#include "editing/table_editing.h"
#include "editing/w_commit.h"
#include "platform/session/sqlca.h"
#include "shell/w_main.h"
#include "worksheet/u_tabpage.h"

void w_main::wf_act_table_retrieve() {
    if (!wf_is_dwobj_valid() || wf_is_in_retrieve() || !wf_dw_change_ok()) {
        return;
    }
    table_retrieve(*wf_get_tabpage(), sqlca(), iv_ini.iv_ini_async == QLatin1String("YES"));
}

void w_main::wf_act_table_insert() {
    if (wf_is_dwobj_valid()) {
        table_insert(*wf_get_tabpage());
    }
}

void w_main::wf_act_table_set_null() {
    if (wf_is_dwobj_valid() && ini_settings::is_on(iv_ini.iv_ini_setnull)) {
        table_set_null(*wf_get_tabpage());
    }
}

void w_main::wf_act_table_delete() {
    if (wf_is_dwobj_valid()) {
        table_delete(*wf_get_tabpage());
    }
}

void w_main::wf_act_table_rollback() {
    if (!wf_is_connect() || wf_is_in_retrieve()) {
        return;
    }
    table_rollback(*wf_get_tabpage(), sqlca());
}

void w_main::open_commit_window() {
    if (!wf_is_connect()) {
        return;
    }
    w_commit window(this, [this](bool p_send_grid) {
        grid_commit(*wf_get_tabpage(), sqlca()).run(p_send_grid);
    });
    window.exec();
}
