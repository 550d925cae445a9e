// The main window's side of the keyword window: the chosen keyword goes into the selected page.
#include <QPlainTextEdit>

#include "search/w_keyword.h"
#include "shell/w_main.h"
#include "worksheet/u_tabpage.h"

w_keyword* w_main::keyword_window() const {
    return keyword_window_.data();
}

void w_main::insert_keyword(const QString& p_text) {
    u_tabpage* page = wf_get_tabpage();
    if (p_text.isEmpty()) {
        page->mle_sql->setFocus();  // nothing to insert: the selection stays
    } else {
        page->uf_insert_sql_text(p_text);
    }
    activateWindow();  // the focus is the editor's, also while the keyword window stays open
}
