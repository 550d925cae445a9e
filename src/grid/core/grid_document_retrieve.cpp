// The document's retrieve: the fetch runs on the retriever's thread and hands over blocks of
// rows, which this thread appends a slice of time at a time; the synchronous retrieve waits for
// the same blocks in a loop that runs events but takes no user input.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include "grid/core/grid_document.h"
#include "grid/core/grid_retriever.h"
#include "platform/session/sqlca.h"

namespace {

constexpr int drain_slice_millis = 10;  // the longest this thread appends at once

}  // namespace

void grid_document::give_up_retrieve() {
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

long grid_document::retrieve() {
    if (!can_retrieve()) {
        return -1;
    }
    const bool async = session_->async();
    retrieving_ = true;
    last_retrieve_ = {};
    const std::uint64_t generation = ++generation_;
    observer_->rows_resetting();
    storage_.clear_rows();
    held_rows_ = 0;
    observer_->rows_reset();
    observer_->retrieve_started();
    if (!retrieving(generation)) {
        return -1;  // the start handler removed the grid or built another
    }

    // Both kinds fetch on the retriever's thread and take its batches here, between other
    // events; the synchronous one waits for the end in a loop of its own.
    retired_.reset();
    // The retriever lives no longer than this document, and a queued call to a document that
    // is gone is dropped: the fetch thread may post here at any time.
    retriever_ = std::make_unique<grid_retriever>(*session_, description_, [this] {
        QMetaObject::invokeMethod(this, "drain_posted_batches", Qt::QueuedConnection);
    });
    retriever_->start();
    if (async) {
        return 1;
    }
    // Painting and timers go on, so the running count shows; the user's input waits, so for
    // its caller the retrieve is as synchronous as before.
    QPointer<grid_document> self(this);
    QEventLoop loop;
    QEventLoop* outer = sync_loop_;
    sync_loop_ = &loop;
    while (self && retrieving(generation)) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!self) {
        return -1;  // a handler deleted the grid
    }
    sync_loop_ = outer;
    return sync_result_;
}

void grid_document::drain_batches(std::uint64_t generation) {
    if (!retrieving(generation) || !retriever_) {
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
        if (!retrieving(generation) || !retriever_) {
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

void grid_document::append_batch(std::uint64_t generation, const grid_storage& rows) {
    if (!retrieving(generation) || rows.column_count() != storage_.column_count() ||
        rows.row_count() == 0) {
        return;
    }
    const long first = storage_.row_count() + 1;
    const long last = first + rows.row_count() - 1;
    observer_->rows_inserting(first, last);
    storage_.append(rows);
    observer_->rows_inserted(first, last);
    if (retrieving(generation)) {
        observer_->rows_retrieved(first, last);
    }
}

void grid_document::finish_retrieve(std::uint64_t generation, long code, const QString& text,
                                    bool cancelled) {
    if (!retrieving(generation)) {
        return;  // a retrieve given up by remove_description
    }
    // The fetch thread may still be tidying up after its last word (the driver freeing its
    // result): it is joined later, not while the user waits.
    retired_ = std::move(retriever_);
    retrieving_ = false;
    last_retrieve_ = {code, text, cancelled, code != 0 && session_->connection_lost()};
    sync_result_ = code == 0 ? storage_.row_count() : -1;
    if (code != 0 && !cancelled) {
        session_->SQLCode = -1;  // the session tells the grid's failure as its own
        session_->SQLErrText = text;
    }
    if (sync_loop_ != nullptr) {
        sync_loop_->quit();  // the waiting synchronous retrieve returns after the observer
    }
    observer_->retrieve_ended();
}

bool grid_document::cancel_retrieve() {
    if (!retrieving_ || !retriever_) {
        return false;
    }
    retriever_->cancel();
    return true;
}
