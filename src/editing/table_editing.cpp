#include "editing/table_editing.h"

#include <QLabel>
#include <QVector>

#include "grid/view/datawindow.h"
#include "platform/session/sqlca.h"
#include "platform/ui/ui.h"
#include "worksheet/u_tabpage.h"

namespace {

const QString crlf = QStringLiteral("\r\n");

bool ask_delete(long rows) {
    return ui::message_box(QStringLiteral("DELETE"),
                           QString::number(rows) + "件 削除します。" + crlf + "よろしいですか？",
                           ui::icon::question, ui::buttons::yes_no) == 1;
}

// " 3/10": the current row and the number of rows.
void show_row_status(u_tabpage& page) {
    page.st_1->setText(" " + QString::number(page.dw_1->get_row()) + "/" +
                       QString::number(page.dw_1->row_count()));
}

}  // namespace

void table_retrieve(u_tabpage& page, transaction& session, bool async) {
    if (async) {
        session.DBParm = QStringLiteral("Async=1");
    }
    page.dw_1->retrieve();
}

void table_insert(u_tabpage& page) {
    datawindow* dw = page.dw_1;
    const long row = dw->insert_row(dw->row_count() == 0 ? 1 : dw->get_row() + 1);
    if (row < 1) {
        return;  // a retrieve is filling the grid
    }
    dw->scroll_to_row(row);
    dw->set_row(row);
    page.uf_add_msg(QStringLiteral("INSERT しました"));
    dw->set_focus();
}

void table_set_null(u_tabpage& page) {
    datawindow* dw = page.dw_1;
    const long row = dw->get_row();
    const int column = dw->get_column();
    if (dw->is_retrieving() || row < 1 || column < 1 || column > dw->column_count()) {
        return;
    }
    if (dw->column_tab_order(column) <= 0) {
        page.ue_editorwanted(row, column);  // tells why, as a try to edit it does
        return;
    }
    // An edit under way goes in first, so that it cannot come back over the NULL.
    if (dw->accept_text() != 1) {
        return;
    }
    dw->set_item(row, column, QVariant());
}

void table_delete(u_tabpage& page) {
    datawindow* dw = page.dw_1;
    QVector<long> selected;
    for (long row = dw->get_selected_row(0); row > 0; row = dw->get_selected_row(row)) {
        selected << row;
    }
    if (!selected.isEmpty()) {
        if (!ask_delete(selected.size())) {
            return;
        }
        // From the last to the first, so the earlier row numbers stay valid.
        for (auto it = selected.crbegin(); it != selected.crend(); ++it) {
            dw->delete_row(*it);
        }
        page.uf_add_msg(QString::number(selected.size()) + "件 DELETE しました");
        show_row_status(page);
        dw->set_focus();
        return;
    }
    const long row = dw->get_row();
    if (row < 1) {
        return;  // an empty grid: no row to ask about
    }
    dw->select_row(row, true);
    dw->scroll_to_row(row);
    if (ask_delete(1) && dw->delete_row(row) == 1) {
        page.uf_add_msg(QStringLiteral("1件 DELETE しました"));
        show_row_status(page);
        dw->set_focus();
    }
    dw->select_row(0, false);
}

void table_rollback(u_tabpage& page, transaction& session) {
    if (ui::message_box(QStringLiteral("ROLLBACK"), "ROLLBACKします。" + crlf + "よろしいですか？",
                        ui::icon::question, ui::buttons::yes_no) != 1) {
        return;
    }
    page.uf_continue_msg(QStringLiteral("ROLLBACK..."));
    session.rollback();
    if (session.SQLCode == 0) {
        page.uf_add_msg(QStringLiteral("完了"));
    } else {
        page.uf_add_msg(QStringLiteral("エラー"));
        page.uf_add_msg(session.SQLErrText);
    }
}
