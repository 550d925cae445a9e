#pragma once
// The statements the worksheets ran, kept in a small SQLite file in the user's state folder
// beside the worksheets' state: written by a thread of its own, read back for the history
// window, bounded to the newest entries, and set aside like the state file when damaged.

#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "worksheet/history_entry.h"

struct sqlite3;

// history.sqlite beside the worksheets' state file.
QString statement_history_path();

class statement_history {
  public:
    // Opens (or makes) the file; a file SQLite cannot read is renamed beside itself
    // ("history.sqlite.damaged-<time>") and a fresh one made.
    statement_history(QString path, int limit);
    ~statement_history();  // writes what waits, then ends the thread
    statement_history(const statement_history&) = delete;
    statement_history& operator=(const statement_history&) = delete;

    // The damaged file's new path when opening set one aside, else empty.
    const QString& set_aside_as() const { return set_aside_as_; }
    int limit() const { return limit_; }
    // False when no file could be opened or made: entries are then dropped.
    bool is_open() const { return db_ != nullptr; }

    // Hands the entry to the writer thread.
    void add(history_entry entry);
    // Waits until every entry handed over has been written.
    void flush();
    // The entries in the file, newest first (at most the limit's number).
    std::vector<history_entry> newest() const;

  private:
    void run();
    void write(const history_entry& entry);

    const QString path_;
    const int limit_;
    QString set_aside_as_;
    sqlite3* db_ = nullptr;  // used by the writer thread once it runs
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<history_entry> waiting_;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
