#pragma once
// The twenty worksheets kept in the user's state folder, so that closing or a crash loses none
// of them: written as an SQL file (sql_file.h) by a worker thread, read back at start-up.

#include <QList>
#include <QLockFile>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "worksheet/sql_file.h"

// $XDG_STATE_HOME/kavot/worksheets.sql, else ~/.local/state/kavot/worksheets.sql (a relative
// XDG_STATE_HOME is ignored, as the XDG rules say).
QString worksheet_state_path();

// The state file one running workbench keeps its worksheets in: the shared one, or, while
// another running workbench keeps that, a file of its own beside it ("worksheets-2.sql" …)
// that no one has written yet. Held by a lock file (hidden, beside it) for the claim's life;
// the lock of a workbench that crashed is taken over.
class worksheet_state_claim {
  public:
    explicit worksheet_state_claim(const QString& shared_path);
    ~worksheet_state_claim();
    worksheet_state_claim(const worksheet_state_claim&) = delete;
    worksheet_state_claim& operator=(const worksheet_state_claim&) = delete;

    const QString& path() const { return path_; }
    bool is_shared() const { return path_ == shared_path_; }

  private:
    QString shared_path_;
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

// The first state file of another workbench's name ("worksheets-2.sql" …) that is not there.
QString unused_worksheet_state_path(const QString& shared_path);
// Every state file beside the shared one (itself included) that exists, newest first.
QStringList worksheet_state_files(const QString& shared_path);
// Whether a running workbench keeps its worksheets in `path` now.
bool worksheet_state_in_use(const QString& path);

// The worksheets as taken from the editors, in tab order.
struct worksheet_state_snapshot {
    QList<QList<QString>> raw_texts;  // each editor's raw text in pieces (document_mirror)
    QList<int> color_indexes;
    QString defsql;
};

// Writes snapshots on a thread of its own, the newest one only when several wait; each file is
// written beside the old one and takes its place complete.
class worksheet_state_writer {
  public:
    explicit worksheet_state_writer(QString path);
    ~worksheet_state_writer();  // writes what waits, then ends the thread

    void write(worksheet_state_snapshot snapshot);
    // Waits until every snapshot handed over has been written; false when the last write failed.
    bool flush();
    // Whether the last write (if any) succeeded, without waiting.
    bool last_write_ok();
    // What the last file written does not give back as it was typed.
    sql_file_save_problems last_problems();

  private:
    void run();

    const QString path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<worksheet_state_snapshot> waiting_;
    bool writing_ = false;
    bool last_ok_ = true;
    sql_file_save_problems last_problems_;
    bool stopping_ = false;
    std::thread thread_;
};

// What start-up finds in the state file.
struct worksheet_state_read {
    bool found = false;    // a state file was there
    sql_file_load load;    // load.ok: the worksheets to restore
    QString set_aside_as;  // a damaged file's new path; empty when it could not be moved
};

// Reads the state file; a damaged or unreadable one is renamed beside itself so that nothing is
// lost, and the worksheets start fresh.
worksheet_state_read read_worksheet_state(const QString& path, const QString& defsql);
