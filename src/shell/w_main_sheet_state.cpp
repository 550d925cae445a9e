// Keeping the twenty worksheets across closing and crashes.
#include "shell/sheet_keeper.h"
#include "shell/w_main.h"

void w_main::restore_kept_worksheets() {
    if (sheet_keeper_) {
        sheet_keeper_->restore();
    }
}

void w_main::reflect_sheet_keeping() {
    const bool on = iv_ini.iv_ini_sheetstate.toUpper() == QLatin1String("YES");
    if (on && !sheet_keeper_) {
        sheet_keeper_ = new sheet_keeper(this, worksheet_state_path());
    } else if (!on && sheet_keeper_) {
        sheet_keeper_->keep(true);  // what was typed until now is not lost
        delete sheet_keeper_;
        sheet_keeper_ = nullptr;
    }
}
