// The grid's retrieve: the fetch runs on the retriever's thread and hands over blocks of rows,
// which the user-interface thread appends a slice of time at a time; the synchronous retrieve
// waits for the same blocks in a loop that paints and runs timers but takes no user input.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include "grid/core/grid_retriever.h"
#include "grid/view/datawindow.h"
#include "grid/view/grid_view.h"
#include "platform/session/sqlca.h"
#include "platform/ui/ui.h"

namespace {

constexpr int drain_slice_millis = 10;  // the longest the user-interface thread appends at once

}  // namespace

using namespace grid_internal;

void datawindow::give_up_retrieve() {
    if (!retrieving_) {
        return;
    }
    retriever_.reset();  // cancels and waits; what it still posted is dropped
    retrieving_ = false;
    ++generation_;
    sync_result_ = -1;
    if (sync_loop_ != nullptr) {
        sync_loop_->quit();
    }
}

long datawindow::retrieve() {
    if (document_.session() == nullptr || !has_description() || retrieving_) {
        return -1;
    }
    accept_text();
    const bool async = document_.session()->async();
    retrieving_ = true;
    last_retrieve_ = {};
    const std::uint64_t generation = ++generation_;
    model_->reset_begin();
    document_.storage().clear_rows();
    held_rows_ = 0;
    current_row_ = 0;
    range_first_row_ = range_last_row_ = 0;
    model_->reset_end();
    emit retrieve_start();
    if (!retrieving_ || generation != generation_) {
        return -1;  // the start handler removed the grid or built another
    }

    // Both kinds fetch on the retriever's thread and take its batches here, between other
    // events; the synchronous one waits for the end in a loop of its own.
    retired_.reset();
    // The retriever lives no longer than this grid, and a queued call to a grid that is gone
    // is dropped: the fetch thread may post here at any time.
    retriever_ = std::make_unique<grid_retriever>(
        *document_.session(), document_.description(),
        [this] { QMetaObject::invokeMethod(this, "drain_posted_batches", Qt::QueuedConnection); });
    retriever_->start();
    if (async) {
        return 1;
    }
    // Painting and timers go on, so the running count shows; the user's input waits, so for
    // its caller the retrieve is as synchronous as before.
    QPointer<datawindow> self(this);
    QEventLoop loop;
    QEventLoop* outer = sync_loop_;
    sync_loop_ = &loop;
    while (self && retrieving_ && generation == generation_) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!self) {
        return -1;  // a handler deleted the grid
    }
    sync_loop_ = outer;
    return sync_result_;
}

void datawindow::drain_batches(std::uint64_t generation) {
    if (!retrieving_ || generation != generation_ || !retriever_) {
        return;
    }
    QElapsedTimer slice;
    slice.start();
    retrieve_item item;
    while (retriever_->take(item)) {
        if (!item.rows) {
            finish_retrieve(generation, item.code, item.text, item.cancelled);
            return;
        }
        append_batch(generation, *item.rows);
        if (!retrieving_ || generation != generation_ || !retriever_) {
            return;  // a row handler removed the description: the fetch is gone
        }
        retriever_->recycle(std::move(item.rows));
        if (slice.elapsed() >= drain_slice_millis) {
            // Timers, input and painting go first; the rest follows in the next slice.
            QTimer::singleShot(0, this, [this, generation] { drain_batches(generation); });
            return;
        }
    }
}

void datawindow::append_batch(std::uint64_t generation, const grid_storage& rows) {
    if (!retrieving_ || generation != generation_ ||
        rows.column_count() != document_.storage().column_count()) {
        return;
    }
    const long before = document_.storage().row_count();
    model_->insert_begin(int(before), int(before + rows.row_count() - 1));
    document_.storage().append(rows);
    model_->insert_end();
    const long last = document_.storage().row_count();
    // A handler may remove the description while the rows are announced: stop at once then.
    for (long r = before + 1; r <= last && retrieving_ && generation == generation_; ++r) {
        emit retrieve_row(r);
    }
    if (!retrieving_ || generation != generation_) {
        return;
    }
    emit retrieve_rows(before + 1, last);
    if (!retrieving_ || generation != generation_) {
        return;
    }
    if (before == 0 && document_.storage().row_count() > 0) {
        set_current(1, std::max(1, current_column_), true, false);
    }
}

void datawindow::finish_retrieve(std::uint64_t generation, long code, const QString& text,
                                 bool cancelled) {
    if (!retrieving_ || generation != generation_) {
        return;  // a retrieve given up by remove_description
    }
    // The fetch thread may still be tidying up after its last word (the driver freeing its
    // result): it is joined later, not while the user waits.
    retired_ = std::move(retriever_);
    retrieving_ = false;
    last_retrieve_ = {code, text, cancelled, code != 0 && document_.session()->connection_lost()};
    sync_result_ = code == 0 ? document_.storage().row_count() : -1;
    if (sync_loop_ != nullptr) {
        sync_loop_->quit();  // the waiting synchronous retrieve returns after these notifications
    }
    if (code != 0 && !cancelled) {
        report_db_error(code, text);
    }
    if (document_.storage().row_count() > 0 && current_row_ == 0) {
        set_current(1, std::max(1, current_column_), true, false);
    }
    emit retrieve_end(document_.storage().row_count());
}

bool datawindow::report_db_error(long code, const QString& text) {
    document_.session()->SQLCode = -1;
    document_.session()->SQLErrText = text;
    int answer = 0;
    emit db_error(code, text, &answer);
    if (answer != 0) {
        return false;
    }
    ui::message_box(QStringLiteral("データベースエラー"),
                    QStringLiteral("SQLDBCode = %1\r\n%2").arg(code).arg(text), ui::icon::stop);
    return true;
}

int datawindow::db_cancel() {
    if (!retrieving_ || !retriever_) {
        return -1;
    }
    retriever_->cancel();
    return 0;
}
