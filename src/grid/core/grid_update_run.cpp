/*
 * Passes statements from the owner's thread through a locked queue to one sending thread, and
 * keeps how the sending ended. add() gathers statements, hand_over() moves them in under the
 * mutex, and send_all() takes the whole queue and sends it in order with the lock released.
 * close() lets what is queued go out, while stop() gives up the rest. The owner may read outcome_
 * once ended_ is set.
 */
#include "grid/core/grid_update_run.h"

#include <iterator>
#include <span>

#include "platform/session/sqlca.h"

grid_update_run::grid_update_run(transaction& session, sql_product product,
                                 std::function<void()> wake, std::size_t handoff,
                                 bool group_inserts)
    : session_(session),
      product_(product),
      wake_(std::move(wake)),
      handoff_(handoff),
      group_inserts_(group_inserts) {
    pending_.reserve(handoff_);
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

// pending_ is touched without the lock, so add() and close() belong to the one owner's thread.
void grid_update_run::add(grid_statement statement) {
    pending_.push_back(std::move(statement));
    if (pending_.size() >= handoff_) {
        hand_over();
    }
}

void grid_update_run::hand_over() {
    if (pending_.empty()) {
        return;
    }
    std::vector<std::vector<grid_statement>> spent;  // freed here, after the lock
    {
        std::lock_guard lock(mutex_);
        // Swapping into an empty queue keeps the time under the lock short; otherwise the new
        // statements go behind the queued ones, which keeps their order.
        if (queue_.empty()) {
            queue_.swap(pending_);
        } else {
            std::move(pending_.begin(), pending_.end(), std::back_inserter(queue_));
        }
        spent.swap(spent_);
    }
    // After the move the emptied statements are still in the vector and would be queued again.
    pending_.clear();
    pending_.reserve(handoff_);
    arrived_.notify_one();
}

void grid_update_run::close() {
    hand_over();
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
    const bool batches = session_.runs_batches();
    for (;;) {
        // The sending thread takes all that is queued at once, and leaves the statements to
        // the owner's thread to free.
        std::vector<grid_statement> taken;
        bool room_again = false;
        {
            std::unique_lock lock(mutex_);
            arrived_.wait(lock, [this] { return stopping_.load() || closed_ || !queue_.empty(); });
            // Without a stop, an empty queue here means closed_ is set. A stop wins even with
            // statements queued.
            if (stopping_.load() || queue_.empty()) {
                outcome_.stopped = stopping_.load();
                break;
            }
            // has_room() says no only from max_queued on, so a shorter queue held nobody up.
            room_again = queue_.size() >= max_queued;  // the owner may be waiting for room
            taken.swap(queue_);
        }
        if (room_again) {
            wake_();
        }
        bool ended = false;
        for (std::size_t first = 0; first < taken.size() && !ended;) {
            if (stopping_.load()) {
                outcome_.stopped = true;
                ended = true;
                break;
            }
            // What is taken goes together, as long as each may (no waiting for more).
            std::size_t end = first + 1;
            // Of 300 pipelinable statements taken, 256 go first, then 44; one that is not
            // pipelinable goes alone.
            if (batches && pipelinable(taken[first])) {
                while (end < taken.size() && end - first < max_pipelined &&
                       pipelinable(taken[end])) {
                    ++end;
                }
            }
            const std::span<grid_statement> batch(taken.data() + first, end - first);
            send_result result = send_result::sent;
            const std::size_t sent =
                send_grid_statements(session_, product_, batch, result, group_inserts_);
            for (std::size_t i = 0; i < sent; ++i) {
                ++outcome_.counts[int(batch[i].kind)];
                ++sent_;
            }
            if (result != send_result::sent) {
                outcome_.result = result;
                outcome_.stopped = stopping_.load();
                // The count sent is also the index of the first statement not sent.
                outcome_.statement = std::move(batch[sent]);
                ended = true;
            }
            first = end;
        }
        std::lock_guard lock(mutex_);
        spent_.push_back(std::move(taken));
        if (ended) {
            break;
        }
    }
    // Set after the last write to outcome_ and before the wake, so that the woken owner finds
    // ended() true.
    ended_ = true;
    wake_();
}
