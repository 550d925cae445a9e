// The grid's update: one statement per changed row, sent on the grid's session, with the
// notifications its handlers answer.
#include "platform/grid/datawindow.h"
#include "platform/grid/grid_literals.h"
#include "platform/grid/grid_update.h"
#include "platform/session/sqlca.h"
#include "platform/ui/ui.h"

// ---- the update run -----------------------------------------------------------------------

int datawindow::update_rows(bool accept, bool reset_flags) {
    if (session_ == nullptr || !has_description()) {
        return -1;
    }
    // Update start comes first, so that whatever ends the update, its handlers count from 0.
    emit update_start();
    long counts[3] = {0, 0, 0};  // by grid_statement_kind
    const auto finish = [this, &counts](bool ok) {
        emit update_end(counts[int(grid_statement_kind::insert_row)],
                        counts[int(grid_statement_kind::update_row)],
                        counts[int(grid_statement_kind::delete_row)]);
        return ok ? 1 : -1;
    };
    if (retrieving_) {  // the connection is the fetch's until it ends
        ui::message_box(QStringLiteral("データウィンドウエラー"),
                        QStringLiteral("データベースから読込中です"), ui::icon::stop);
        return finish(false);
    }
    if (accept && accept_text() != 1) {
        return finish(false);
    }
    // Identifiers go in double quotes unless the connection asked for them plain.
    const bool delimit = session_->connect_parameter(QStringLiteral("DelimitIdentifier"))
                             .compare(QLatin1String("no"), Qt::CaseInsensitive) != 0;
    const grid_update_writer writer(description_, session_product(*session_), delimit);
    // Rows that exist in the database need a key to be found again; new rows do not.
    bool needs_key = storage_.deleted_count() > 0;
    for (row_cursor row(storage_); !needs_key && row.next();) {
        needs_key = row.state() == row_state::data_modified;
    }
    if (needs_key || storage_.modified_count() > 0) {
        if (const QString problem = writer.problem(needs_key); !problem.isEmpty()) {
            ui::message_box(QStringLiteral("データウィンドウエラー"), problem, ui::icon::stop);
            return finish(false);
        }
    }
    const sql_product product = session_product(*session_);
    // False ends the update: the statement failed or the handler stopped it.
    const auto send = [this, &counts, product](grid_statement statement) {
        int answer = 0;
        emit sql_preview(statement.kind, statement.row, &statement.sql, &answer);
        if (answer == 1) {
            return false;
        }
        if (answer != 2) {
            switch (send_grid_statement(*session_, product, statement)) {
                case send_result::sent:
                    break;
                case send_result::failed:
                    report_db_error(session_->SQLCode, session_->SQLErrText);
                    return false;
                case send_result::wrong_rows:
                    // One row, no more and no less: else someone changed it since the
                    // retrieve, or the key does not single it out.
                    report_db_error(
                        -1, affected_rows_error(session_->SQLNRows) + "\r\n" + statement.sql);
                    return false;
            }
        }
        ++counts[int(statement.kind)];
        return true;
    };
    bool ok = true;
    for (row_cursor deleted(storage_, row_cursor::which::deleted_rows); ok && deleted.next();) {
        ok = send(writer.for_deleted(deleted));
    }
    for (row_cursor row(storage_); ok && row.next();) {
        for (const grid_statement& statement : writer.for_row(row)) {
            if (ok) {
                ok = send(statement);
            }
        }
    }
    if (ok && reset_flags) {
        reset_update();
    }
    return finish(ok);
}
