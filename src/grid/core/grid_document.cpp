#include "grid/core/grid_document.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include "grid/core/grid_literals.h"
#include "grid/core/grid_rows.h"
#include "grid/core/grid_update_run.h"
#include "platform/session/sqlca.h"

bool grid_document::update(grid_update_listener& listener, bool reset_flags) {
    if (session_ == nullptr || !has_description()) {
        return false;
    }
    update_stopped_ = false;
    listener.update_started();
    long counts[3] = {0, 0, 0};  // by grid_statement_kind
    const auto finish = [&listener, &counts](bool ok) {
        listener.update_ended({counts[int(grid_statement_kind::insert_row)],
                               counts[int(grid_statement_kind::update_row)],
                               counts[int(grid_statement_kind::delete_row)]});
        return ok;
    };
    if (!listener.ready_to_update()) {
        return finish(false);
    }
    // Identifiers go in double quotes unless the connection asked for them plain.
    const bool delimit = session_->connect_parameter(QStringLiteral("DelimitIdentifier"))
                             .compare(QLatin1String("no"), Qt::CaseInsensitive) != 0;
    const sql_product product = session_product(*session_);
    const grid_update_writer writer(description_, product, delimit);
    // Rows that exist in the database need a key to be found again; new rows do not.
    bool needs_key = storage_.deleted_count() > 0;
    for (row_cursor row(storage_); !needs_key && row.next();) {
        needs_key = row.state() == row_state::data_modified;
    }
    if (needs_key || storage_.modified_count() > 0) {
        if (const QString problem = writer.problem(needs_key); !problem.isEmpty()) {
            listener.failed({grid_update_failure::origin::description, -1, problem});
            return finish(false);
        }
    }
    // The statements go to a thread of their own; this thread writes them and runs its events
    // while it waits, and reports at the end.
    // The wake-up hands nothing over: the event dispatcher of this thread is woken, which Qt
    // allows from any thread (an event made on the sending thread would be read here behind
    // Qt's locks, which ThreadSanitizer cannot see).
    QAbstractEventDispatcher* const dispatcher = QAbstractEventDispatcher::instance();
    grid_update_run run(*session_, product, [dispatcher] {
        if (dispatcher != nullptr) {
            dispatcher->wakeUp();  // ends the wait below
        }
    });
    listener.sending_started([&run] { run.stop(); });
    QElapsedTimer since_progress;
    since_progress.start();
    // Lets events through until `done` says so or the sending ended.
    const auto wait = [&run, &since_progress, &listener](const auto& done) {
        while (!run.ended() && !done()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (since_progress.elapsed() >= progress_millis) {
                listener.progress(run.sent());
                since_progress.restart();
            }
        }
    };
    bool listener_stopped = false;
    // False ends the writing: the sending ended or the listener stopped the update.
    const auto send = [&](grid_statement statement) {
        const preview_answer answer =
            listener.preview(statement.kind, statement.row, statement.sql);
        if (answer == preview_answer::stop) {
            listener_stopped = true;
            return false;
        }
        if (answer == preview_answer::skip) {  // the listener sent it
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
    listener.sending_ended();
    const grid_update_run::outcome& sent = run.result();
    for (int kind = 0; kind < 3; ++kind) {
        counts[kind] += sent.counts[kind];
    }
    ok = !listener_stopped && !sent.stopped && sent.result == send_result::sent;
    if (!sent.stopped) {  // a stop by the user needs no message
        switch (sent.result) {
            case send_result::sent:
                break;
            case send_result::failed:
                listener.failed({grid_update_failure::origin::database, session_->SQLCode,
                                 session_->SQLErrText});
                break;
            case send_result::wrong_rows:
                // One row, no more and no less: else someone changed it since the retrieve, or
                // the key does not single it out.
                listener.failed(
                    {grid_update_failure::origin::database, -1,
                     affected_rows_error(session_->SQLNRows) + "\r\n" + sent.statement.sql});
                break;
        }
    }
    update_stopped_ = sent.stopped;
    if (ok && reset_flags) {
        storage_.reset_update();
    }
    return finish(ok);
}
