#include "grid/core/grid_retriever.h"

#include <time.h>

#include <chrono>

#include "grid/core/grid_fetch.h"
#include "grid/core/grid_native_fetch.h"
#include "platform/session/sqlca.h"

grid_retriever::grid_retriever(transaction& session, grid_description description,
                               std::function<void()> ready)
    : session_(session),
      description_(std::move(description)),
      ready_(std::move(ready)),
      cancel_baseline_(session.cancel_requests()) {}

grid_retriever::~grid_retriever() {
    cancel();
    join();
}

void grid_retriever::start() {
    thread_ = std::thread([this] { run(); });
}

void grid_retriever::join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void grid_retriever::cancel() {
    cancelled_ = true;
    queue_space_.notify_all();
    std::lock_guard lock(statement_mutex_);
    if (statement_ != nullptr) {
        session_.interrupt(SQLHSTMT(statement_));
    } else if (native_running_) {
        session_.interrupt_native();
    }
}

// Cancelled here, or through the session (its disconnect cancels whatever runs on it).
bool grid_retriever::stopping() const {
    return cancelled_ || session_.cancel_requests() != cancel_baseline_;
}

bool grid_retriever::take(retrieve_item& item) {
    std::lock_guard lock(queue_mutex_);
    if (queue_.empty()) {
        ready_posted_ = false;
        return false;
    }
    item = std::move(queue_.front());
    queue_.pop_front();
    queue_space_.notify_all();
    return true;
}

void grid_retriever::recycle(std::shared_ptr<grid_storage> batch) {
    if (!batch || batch.use_count() > 1) {
        return;  // still read elsewhere: let it go
    }
    batch->clear_rows(true);
    std::lock_guard lock(queue_mutex_);
    if (spare_.size() < 2) {  // the fetch fills one while the owner appends another
        spare_.push_back(std::move(batch));
    }
}

std::shared_ptr<grid_storage> grid_retriever::fresh_batch() {
    {
        std::lock_guard lock(queue_mutex_);
        if (!spare_.empty()) {
            auto batch = std::move(spare_.back());
            spare_.pop_back();
            return batch;
        }
    }
    return std::make_shared<grid_storage>(description_);
}

bool grid_retriever::hand_over(retrieve_item item, std::unique_lock<std::mutex>* session_lock) {
    // The connection is read only under the session's mutex: a disconnect writes it.
    const auto connection_now = [this] {
        return session_.native() != nullptr ? static_cast<const void*>(session_.native())
                                            : static_cast<const void*>(session_.hdbc());
    };
    const void* connection = session_lock != nullptr ? connection_now() : nullptr;
    bool dropped = false;
    {
        std::unique_lock lock(queue_mutex_);
        if (queue_.size() >= max_queued && !stopping()) {
            // The owner is busy (perhaps in a handler that waits for the connection): let the
            // connection go while waiting for room. The session's cancel does not notify this
            // queue, hence the short waits.
            if (session_lock != nullptr) {
                session_lock->unlock();
            }
            while (queue_.size() >= max_queued && !stopping()) {
                queue_space_.wait_for(lock, std::chrono::milliseconds(20));
            }
            lock.unlock();
            if (session_lock != nullptr) {
                session_lock->lock();
                // A disconnect in the meantime freed the statement with the connection.
                dropped = connection_now() != connection || !session_.is_connected();
            }
            lock.lock();
        }
        queue_.push_back(std::move(item));
        if (ready_posted_) {
            return !dropped;
        }
        ready_posted_ = true;
    }
    ready_();
    return !dropped;
}

namespace {

// The clock read after every row: its coarse form costs a fraction of the precise one, and a
// batch of some milliseconds needs no finer steps.
long long coarse_millis() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

}  // namespace

template <class fetch_type>
bool grid_retriever::read_batches(fetch_type& fetch, retrieve_item& end,
                                  std::unique_lock<std::mutex>& session_lock) {
    bool more = !stopping();
    while (more && !stopping()) {
        std::shared_ptr<grid_storage> batch = fresh_batch();
        const long long started = coarse_millis();
        while (batch->row_count() < batch_max_rows && coarse_millis() - started < batch_millis &&
               !stopping()) {
            const long n = fetch.read(*batch, 1);
            if (n <= 0) {
                more = false;
                if (n < 0) {
                    end.code = fetch.error_code();
                    end.text = fetch.error_text();
                }
                break;
            }
        }
        if (batch->row_count() > 0 &&
            !hand_over({std::move(batch), 0, {}, false}, more ? &session_lock : nullptr)) {
            return false;
        }
    }
    return true;
}

void grid_retriever::run_native(retrieve_item& end, std::unique_lock<std::mutex>& session_lock) {
    grid_native_fetch fetch(session_, description_);
    session_.set_native_running(true);
    {
        std::lock_guard statement_lock(statement_mutex_);
        native_running_ = true;
    }
    if (stopping() || !fetch.execute(description_.select)) {
        end.code = fetch.error_code();
        end.text = fetch.error_text();
    } else {
        read_batches(fetch, end, session_lock);
    }
    {
        std::lock_guard statement_lock(statement_mutex_);  // no cancel reaches it now
        native_running_ = false;
    }
    fetch.close();
    session_.set_native_running(false);
}

void grid_retriever::run() {
    retrieve_item end;
    {
        std::unique_lock session_lock(session_.operation_mutex());
        if (session_.native() != nullptr) {
            run_native(end, session_lock);
        } else {
            run_odbc(end, session_lock);
        }
    }  // the statement is closed and the connection free before the end is announced
    end.cancelled = stopping();
    hand_over(std::move(end), nullptr);
}

void grid_retriever::run_odbc(retrieve_item& end, std::unique_lock<std::mutex>& session_lock) {
    {
        grid_fetch fetch(session_, description_);
        const bool allocated = fetch.allocate();
        if (allocated) {
            std::lock_guard statement_lock(statement_mutex_);
            statement_ = fetch.statement();
        }
        session_.set_running_statement(fetch.statement());
        if (!allocated || (!stopping() && !fetch.execute(description_.select))) {
            end.code = fetch.error_code();
            end.text = fetch.error_text();
        } else if (!read_batches(fetch, end, session_lock)) {
            fetch.abandon();  // the connection is gone, and its statement with it
        }
        session_.set_running_statement(SQL_NULL_HSTMT);
        std::lock_guard statement_lock(statement_mutex_);  // no cancel uses it now
        statement_ = nullptr;
    }
}
