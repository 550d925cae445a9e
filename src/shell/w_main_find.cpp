// The main window's side of the data search window: opening it, and the moments at which its
// search starts afresh or stops.
#include "app/settings.h"
#include "platform/ui/ui.h"
#include "search/w_find.h"
#include "shell/w_main.h"

bool w_main::make_find_window() {
    if (!wf_is_dwobj_valid()) {
        ui::message_box(wf_get_title(), QStringLiteral("データウィンドウがありません"));
        return false;
    }
    if (!find_window_) {
        find_window_ = new w_find(this, [this] { return wf_get_tabpage(); });
        find_window_->set_fold_offered(ini_settings::is_on(iv_ini.iv_ini_findfold));
    }
    return true;
}

w_find* w_main::find_window() const {
    return find_window_.data();
}

void w_main::find_start_afresh() {
    if (find_window_) {
        find_window_->wf_init_found_value();
        find_window_->wf_init_start_value();
    }
}

void w_main::find_page_left(int p_oldindex) {
    if (!find_window_) {
        return;
    }
    // A running search belongs to the page being left: its hit would be painted out of sight
    // and taken for the new page's.
    find_window_->stop_search();
    if (wf_is_dwobj_valid(p_oldindex)) {
        find_start_afresh();
    }
}

void w_main::close_find_window() {
    if (find_window_) {
        find_window_->close();  // during a search this only stops it
    }
}
