// The main window's export commands: the selected worksheet's grid to a file or the clipboard
// (the headings as displayed go out as the heading line).
#include "exchange/grid_export.h"
#include "platform/ui/ui.h"
#include "shell/w_main.h"
#include "worksheet/u_tabpage.h"

void w_main::wf_act_exp_file(const QString& p_mode) {
    if (!wf_is_dwobj_valid()) {
        return;
    }
    if (const std::optional<export_mode> mode = export_mode_of(p_mode)) {
        file_export(wf_get_tabpage()).run(*mode);
    }
}

void w_main::wf_act_exp_clip(bool p_can_head) {
    if (!wf_is_dwobj_valid()) {
        return;
    }
    copy_all_rows(wf_get_tabpage(), p_can_head);
}

void w_main::wf_act_exp_clip_selected(bool p_is_head_on) {
    if (!wf_is_dwobj_valid()) {
        return;
    }
    selected_rows_copy(wf_get_tabpage()).run(p_is_head_on);
}

void w_main::wf_act_exp_clip_column() {
    if (!wf_is_dwobj_valid()) {
        return;
    }
    copy_current_column(wf_get_tabpage());
}
