#pragma once
// One retrieve of a grid's SELECT. The fetch always runs on a thread of its own, for the
// synchronous retrieve (whose caller waits for the end) as for the asynchronous one: its rows
// come in batches through a bounded queue, and the end of the result is the queue's last item,
// so it always follows the last rows.
//
// The fetch thread holds the session's operation mutex while it works on the connection, and
// lets go of it while it waits for room in the queue: a notification handler on the owner's
// thread that runs a statement on the session waits at most until the queue is full, never
// for the whole result. A cancel (here, or the session's own) reaches the fetch at any time.
//
// The owner's thread takes the items with take() and hands each consumed batch back with
// recycle(), so the fetch reuses its blocks instead of allocating a batch per hand-over.

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "grid/core/grid_description.h"
#include "grid/core/grid_storage.h"

class transaction;

struct retrieve_item {
    std::shared_ptr<grid_storage> rows;  // null: the end of the retrieve
    long code = 0;                       // the end: 0, or the database's error code
    QString text;                        // the end: the database's error text
    bool cancelled = false;              // the end: stopped by a cancel
};

class grid_retriever {
  public:
    // Batches are handed over at least this often, and at most this large.
    static constexpr int batch_millis = 25;
    static constexpr long batch_max_rows = 10000;
    // Batches waiting for the owner at most; then the fetch waits.
    static constexpr std::size_t max_queued = 4;

    // `ready` runs on the fetch thread whenever an item arrives in an empty queue: the owner
    // then takes items on its own thread until take() gives false.
    grid_retriever(transaction& session, grid_description description, std::function<void()> ready);
    ~grid_retriever();  // cancels and waits for the fetch thread
    grid_retriever(const grid_retriever&) = delete;
    grid_retriever& operator=(const grid_retriever&) = delete;

    void start();
    // Asks the fetch to stop (SQLCancel on a running statement); the rows read stay.
    void cancel();
    // The next item; false when the queue is empty (the next arrival calls `ready` again).
    bool take(retrieve_item& item);
    // A batch the owner has consumed, for the fetch to fill again.
    void recycle(std::shared_ptr<grid_storage> batch);
    // Waits for the fetch thread to end (after the end item was queued).
    void join();

  private:
    bool stopping() const;
    void run();
    std::shared_ptr<grid_storage> fresh_batch();
    // Queues an item, waiting for room with the session's mutex let go; false when the
    // connection was dropped while waiting (its statement is gone).
    bool hand_over(retrieve_item item, std::unique_lock<std::mutex>* session_lock);
    // The fetch loop over either fetch (grid_fetch on ODBC, grid_native_fetch on a native
    // connection); false when the connection was dropped under it.
    template <class fetch_type>
    bool read_batches(fetch_type& fetch, retrieve_item& end,
                      std::unique_lock<std::mutex>& session_lock);
    void run_native(retrieve_item& end, std::unique_lock<std::mutex>& session_lock);
    void run_odbc(retrieve_item& end, std::unique_lock<std::mutex>& session_lock);

    transaction& session_;
    const grid_description description_;
    const std::function<void()> ready_;
    const std::uint64_t cancel_baseline_;
    std::thread thread_;
    std::atomic<bool> cancelled_{false};
    std::mutex statement_mutex_;   // guards statement_ against a cancel
    void* statement_ = nullptr;    // SQLHSTMT while the fetch runs
    bool native_running_ = false;  // a native fetch runs (guarded likewise)
    std::mutex queue_mutex_;
    std::condition_variable queue_space_;
    std::deque<retrieve_item> queue_;
    std::vector<std::shared_ptr<grid_storage>> spare_;  // recycled batches
    bool ready_posted_ = false;
};
