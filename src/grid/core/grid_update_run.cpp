#include "grid/core/grid_update_run.h"

#include "platform/session/sqlca.h"

grid_update_run::grid_update_run(transaction& session, sql_product product,
                                 std::function<void()> wake)
    : session_(session), product_(product), wake_(std::move(wake)) {
    thread_ = std::thread([this] { send_all(); });
}

grid_update_run::~grid_update_run() {
    stop();
    thread_.join();
}

bool grid_update_run::has_room() {
    std::lock_guard lock(mutex_);
    return queue_.size() < max_queued;
}

void grid_update_run::add(grid_statement statement) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(statement));
    }
    arrived_.notify_one();
}

void grid_update_run::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    arrived_.notify_one();
}

void grid_update_run::stop() {
    if (ended_.load() || stopping_.exchange(true)) {
        return;
    }
    arrived_.notify_one();
    session_.cancel();  // a statement waiting for a lock ends now
}

void grid_update_run::send_all() {
    const bool pipelines = session_.pipelines();
    for (;;) {
        std::vector<grid_statement> batch;
        bool room_again = false;
        {
            std::unique_lock lock(mutex_);
            arrived_.wait(lock, [this] { return stopping_.load() || closed_ || !queue_.empty(); });
            if (stopping_.load() || queue_.empty()) {
                outcome_.stopped = stopping_.load();
                break;
            }
            const std::size_t queued = queue_.size();
            // What is queued now goes together, as long as each may (no waiting for more).
            do {
                batch.push_back(std::move(queue_.front()));
                queue_.pop_front();
            } while (pipelines && batch.size() < max_pipelined && !queue_.empty() &&
                     pipelinable(batch.front()) && pipelinable(queue_.front()));
            room_again = queued > max_queued / 2 && queue_.size() <= max_queued / 2;
        }
        if (room_again) {
            wake_();
        }
        send_result result = send_result::sent;
        const std::size_t sent = send_grid_statements(session_, product_, batch, result);
        for (std::size_t i = 0; i < sent; ++i) {
            ++outcome_.counts[int(batch[i].kind)];
            ++sent_;
        }
        if (result != send_result::sent) {
            outcome_.result = result;
            outcome_.stopped = stopping_.load();
            outcome_.statement = std::move(batch[sent]);
            break;
        }
    }
    ended_ = true;
    wake_();
}
