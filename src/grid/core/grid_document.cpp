#include "grid/core/grid_document.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include "grid/core/grid_literals.h"
#include "grid/core/grid_retriever.h"
#include "grid/core/grid_rows.h"
#include "grid/core/grid_update_run.h"
#include "platform/session/sqlca.h"

QString database_error_title() {
    return QStringLiteral("データベースエラー");
}

QString database_error_text(long code, const QString& text) {
    return QStringLiteral("SQLDBCode = %1\r\n%2").arg(code).arg(text);
}

QString grid_update_failure::title() const {
    return from == origin::description ? QStringLiteral("データウィンドウエラー")
                                       : database_error_title();
}

QString grid_update_failure::message() const {
    return from == origin::description ? text : database_error_text(code, text);
}

grid_document::grid_document() = default;

grid_document::~grid_document() {
    if (sync_loop_ != nullptr) {
        sync_loop_->quit();  // a synchronous retrieve waiting in it returns -1
    }
    retriever_.reset();  // cancels and waits for a running fetch
    retired_.reset();
}

// ---- description --------------------------------------------------------------------------

bool grid_document::create(const grid_description& description) {
    if (description.empty()) {
        return false;
    }
    give_up_retrieve();  // a handler may build a new grid while rows still arrive
    observer_->rows_resetting();
    description_ = description;
    if (description_.headings.size() != description_.columns.size()) {
        description_.headings.resize(description_.columns.size());
    }
    storage_.reset_columns(description_);
    held_rows_ = 0;
    retrieve_started_at_ = QDateTime();
    observer_->rows_reset();
    return true;
}

void grid_document::remove_description() {
    give_up_retrieve();
    observer_->rows_resetting();
    description_ = grid_description();
    storage_.reset({});
    held_rows_ = 0;
    observer_->rows_reset();
}

grid_description grid_document::plain_description() const {
    grid_description d = description_;
    d.heading_style = grid_style();
    d.column_style = grid_style();
    for (grid_heading& h : d.headings) {
        h.background = d.heading_style.background;
    }
    for (grid_column& c : d.columns) {
        c.background = d.column_style.background;
        c.row_rule = {};
    }
    return d;
}

// ---- rows ---------------------------------------------------------------------------------

bool grid_document::set_item(long row, int column, const QVariant& value) {
    if (!storage_.set_item(row, column, value)) {
        return false;
    }
    observer_->cell_changed(row, column);
    return true;
}

long grid_document::insert_row(long before) {
    if (!can_add_rows()) {
        return -1;
    }
    const long at = (before <= 0 || before > row_count()) ? row_count() + 1 : before;
    observer_->rows_inserting(at, at);
    storage_.insert_row(at);
    observer_->rows_inserted(at, at);
    return at;
}

bool grid_document::delete_row(long row) {
    if (row < 1 || row > row_count() || retrieving_) {
        return false;
    }
    observer_->rows_removing(row, row);
    storage_.delete_row(row);
    observer_->rows_removed(row, row);
    return true;
}

bool grid_document::select_row(long row, bool on) {
    if (row < 0 || row > row_count()) {
        return false;
    }
    storage_.select_row(row, on);
    observer_->selection_changed();
    return true;
}

append_result grid_document::append_texts(const std::vector<QStringList>& rows) {
    if (!can_add_rows()) {
        return {};
    }
    // The rows are converted first, so the observer hears of exactly the rows added.
    grid_storage added(description_);
    append_result result = ::append_texts(added, rows);
    if (result.appended > 0) {
        const long first = row_count() + 1;
        const long last = first + result.appended - 1;
        observer_->rows_inserting(first, last);
        storage_.append(added);
        observer_->rows_inserted(first, last);
    }
    for (cell_error& e : result.errors) {
        e.row = row_count() + (e.row - result.appended);
    }
    return result;
}

bool grid_document::rows_copy(long first, long last, grid_document& target, long before) const {
    if (first < 1 || last < first || last > row_count() ||
        target.column_count() != column_count()) {
        return false;
    }
    for (int c = 1; c <= column_count(); ++c) {
        if (target.storage_.kind(c) != storage_.kind(c)) {
            return false;
        }
    }
    for (long r = first; r <= last; ++r) {
        const long at = target.insert_row(before <= 0 ? 0 : before + (r - first));
        for (int c = 1; c <= column_count(); ++c) {
            // The stored value itself: a date-time keeps its microseconds.
            target.storage_.copy_item(at, c, storage_, r);
        }
        target.observer_->row_changed(at);
    }
    return true;
}

// ---- save ---------------------------------------------------------------------------------

QStringList grid_document::headings(const QStringList& given) const {
    QStringList headings = given;
    for (int c = int(headings.size()) + 1; c <= column_count(); ++c) {
        headings << description_.columns[c - 1].dbname;
    }
    return headings;
}

bool grid_document::save(const QString& path, save_format format, bool heading,
                         const QStringList& headings, save_report& report,
                         const save_options& options) const {
    return save_rows(storage_, headings, heading, format, path, report, options);
}

QString grid_document::range_text(long first_row, long last_row, int first_column,
                                  int last_column) const {
    QString out;
    if (first_column < 1) {
        return out;
    }
    last_row = std::min(last_row, row_count());
    last_column = std::min(last_column, column_count());
    for (long r = first_row; r >= 1 && r <= last_row; ++r) {
        for (int c = first_column; c <= last_column; ++c) {
            if (c > first_column) {
                out += u'\t';
            }
            append_text_field(out, storage_.value(r, c), save_format::clipboard);
        }
        out += QStringLiteral("\r\n");
    }
    return out;
}

QString grid_document::rows_text(bool heading, const QStringList& headings,
                                 const save_options& options) const {
    return ::rows_text(storage_, headings, heading, options);
}

// ---- update -------------------------------------------------------------------------------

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
    if (retrieving_) {  // the connection is the fetch's until it ends
        listener.failed({grid_update_failure::origin::description, -1,
                         QStringLiteral("データベースから読込中です")});
        return finish(false);
    }
    if (!listener.ready_to_update()) {
        return finish(false);
    }
    // Identifiers go in double quotes unless the connection asked for them plain.
    const bool delimit = session_->connect_parameter(QStringLiteral("DelimitIdentifier"))
                             .compare(QLatin1String("no"), Qt::CaseInsensitive) != 0;
    const sql_product product = session_product(*session_);
    grid_update_writer writer(description_, product, delimit);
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
    // Where nothing reads the statements one by one, they go as shapes alone, and new rows of
    // one shape as one INSERT.
    const bool previews = listener.previews();
    if (!previews && session_->runs_batches()) {
        writer.write_shapes_alone();
    }
    const bool group_inserts = !previews && session_->runs_batches() &&
                               storage_.modified_count() > 1 &&
                               inserts_may_group(*session_, product, writer.table());
    grid_update_run run(
        *session_, product,
        [dispatcher] {
            if (dispatcher != nullptr) {
                dispatcher->wakeUp();  // ends the wait below
            }
        },
        previews ? 1 : grid_update_run::handoff_size, group_inserts);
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
        preview_answer answer = preview_answer::send;
        if (previews) {
            const QString written = statement.sql;
            answer = listener.preview(statement.kind, statement.row, statement.sql);
            if (statement.sql != written) {
                statement.shape.clear();  // the handler's text goes as it stands
            }
        }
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
        for (grid_statement& statement : writer.for_row(row)) {
            if (ok) {
                ok = send(std::move(statement));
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
    if (!sent.stopped && sent.result != send_result::sent) {  // a stop needs no message
        // One row, no more and no less: else someone changed it since the retrieve, or the key
        // does not single it out.
        const grid_update_failure failure =
            sent.result == send_result::failed
                ? grid_update_failure{grid_update_failure::origin::database, session_->SQLCode,
                                      session_->SQLErrText}
                : grid_update_failure{grid_update_failure::origin::database, -1,
                                      affected_rows_error(session_->SQLNRows) + "\r\n" +
                                          writer.text_of(sent.statement, storage_)};
        session_->SQLCode = -1;  // the session tells the grid's failure as its own
        session_->SQLErrText = failure.text;
        listener.failed(failure);
    }
    update_stopped_ = sent.stopped;
    if (ok && reset_flags) {
        storage_.reset_update();
    }
    return finish(ok);
}
