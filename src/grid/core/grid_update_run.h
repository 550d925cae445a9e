#pragma once
// The sending of one grid update: the owner's thread writes the statements and queues them,
// a thread of its own sends them in order (send_grid_statement), so that a statement waiting
// for a lock or a long list of rows never holds up the windows. The queue is bounded: the
// owner waits for room while the sending catches up.
//
// The sending stops at the first statement that fails or reaches the wrong number of rows, and
// at stop() between two statements; stop() also cancels the statement running then (SQLCancel
// through the session, where the driver allows it).

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "grid/core/grid_update.h"

class transaction;

class grid_update_run {
  public:
    static constexpr std::size_t max_queued = 512;
    // The most statements sent in one batch where the session runs batches.
    static constexpr std::size_t max_pipelined = 256;
    // Statements handed to the sending thread together: one wake-up of that thread per row
    // costs more than sending the row to a local database.
    static constexpr std::size_t handoff_size = 64;

    // `wake` runs on the sending thread whenever the owner may go on: room again in the queue,
    // or the end of the sending. `handoff`: how many added statements wait for each other
    // before the sending thread gets them (1: each goes at once). group_inserts: as
    // send_grid_statements takes it.
    grid_update_run(transaction& session, sql_product product, std::function<void()> wake,
                    std::size_t handoff = handoff_size, bool group_inserts = false);
    ~grid_update_run();  // stops and waits for the sending thread
    grid_update_run(const grid_update_run&) = delete;
    grid_update_run& operator=(const grid_update_run&) = delete;

    bool has_room();
    void add(grid_statement statement);
    // No more statements: the sending ends after the added ones.
    void close();
    void stop();
    bool ended() const { return ended_.load(); }
    // Statements sent so far, from any thread.
    long sent() const { return sent_.load(); }

    // After the end: how it ended, and the statement that ended it when it was not sent (its
    // text as sent; the session's fields describe its failure, SQLNRows its count).
    struct outcome {
        send_result result = send_result::sent;
        bool stopped = false;  // by stop()
        grid_statement statement;
        long counts[3] = {0, 0, 0};  // statements sent, by grid_statement_kind
    };
    const outcome& result() const { return outcome_; }

  private:
    void send_all();
    void hand_over();  // the pending statements into the queue

    transaction& session_;
    const sql_product product_;
    const std::function<void()> wake_;
    const std::size_t handoff_;
    const bool group_inserts_;
    std::vector<grid_statement> pending_;  // the owner's, not yet queued
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<grid_statement> queue_;
    // Sent, for the owner to free: its allocations freed on the sending thread would wait on
    // the allocator's lock of the owner's thread, row by row.
    std::vector<std::vector<grid_statement>> spent_;
    bool closed_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> ended_{false};
    std::atomic<long> sent_{0};
    outcome outcome_;  // written by the sending thread until ended_
    std::thread thread_;
};
