// The grid's update: one statement per changed row, sent on the grid's session, with the
// notifications its handlers answer.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <optional>

#include "grid/core/grid_literals.h"
#include "grid/core/grid_update.h"
#include "grid/core/grid_update_run.h"
#include "grid/view/datawindow.h"
#include "platform/session/sqlca.h"
#include "platform/ui/long_work.h"
#include "platform/ui/ui.h"

// ---- the update run -----------------------------------------------------------------------

int datawindow::update_rows(bool accept, bool reset_flags) {
    if (session_ == nullptr || !has_description()) {
        return -1;
    }
    // Update start comes first, so that whatever ends the update, its handlers count from 0.
    update_stopped_ = false;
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
    // The statements go to a thread of their own; this thread writes them, paints and takes
    // Esc (which stops the sending) while it waits, and reports at the end.
    const sql_product product = session_product(*session_);
    grid_update_run run(*session_, product, [this] {
        QMetaObject::invokeMethod(
            this, [] {}, Qt::QueuedConnection);  // wakes the wait below
    });
    std::optional<ui::input_hold> hold(std::in_place, [&run] { run.stop(); });
    QElapsedTimer since_progress;
    since_progress.start();
    // Lets events through until `done` says so or the sending ended.
    const auto wait = [this, &run, &since_progress](const auto& done) {
        while (!run.ended() && !done()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (since_progress.elapsed() >= progress_millis) {
                emit update_progress(run.sent());
                since_progress.restart();
            }
        }
    };
    bool handler_stopped = false;
    // False ends the writing: the sending ended or the handler stopped the update.
    const auto send = [&](grid_statement statement) {
        preview_answer answer = preview_answer::send;
        emit sql_preview(statement.kind, statement.row, &statement.sql, &answer);
        if (answer == preview_answer::stop) {
            handler_stopped = true;
            return false;
        }
        if (answer == preview_answer::skip) {  // the handler sent it
            ++counts[int(statement.kind)];
            return true;
        }
        wait([&run] { return run.has_room(); });
        if (run.ended()) {
            return false;
        }
        run.add(std::move(statement));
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
    run.close();
    wait([] { return false; });
    hold.reset();  // the messages below take the user's answer
    const grid_update_run::outcome& sent = run.result();
    for (int kind = 0; kind < 3; ++kind) {
        counts[kind] += sent.counts[kind];
    }
    ok = !handler_stopped && !sent.stopped && sent.result == send_result::sent;
    if (!sent.stopped) {  // a stop by the user needs no message
        switch (sent.result) {
            case send_result::sent:
                break;
            case send_result::failed:
                report_db_error(session_->SQLCode, session_->SQLErrText);
                break;
            case send_result::wrong_rows:
                // One row, no more and no less: else someone changed it since the retrieve, or
                // the key does not single it out.
                report_db_error(
                    -1, affected_rows_error(session_->SQLNRows) + "\r\n" + sent.statement.sql);
                break;
        }
    }
    update_stopped_ = sent.stopped;
    if (ok && reset_flags) {
        reset_update();
    }
    return finish(ok);
}
