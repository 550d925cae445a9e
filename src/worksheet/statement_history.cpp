/*
 * Keeps a log of run statements in SQLite without making callers wait for the disk. Callers push
 * entries onto a queue, and one thread takes the whole queue at a time, writes it in a single
 * transaction and trims the oldest rows. A mutex guards the queue and two flags, and one condition
 * variable serves both the writer and callers waiting in flush(). The writer's connection is
 * opened before its thread starts and closed only after the thread is joined. Reading back goes
 * through a separate short-lived connection, so it sees committed rows only.
 */
#include "worksheet/statement_history.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "worksheet/worksheet_state_file.h"

QString statement_history_path() {
    return QFileInfo(worksheet_state_path()).path() + QStringLiteral("/history.sqlite");
}

namespace {

const char* const create_table =
    "CREATE TABLE IF NOT EXISTS history (id INTEGER PRIMARY KEY, ran_at TEXT NOT NULL, "
    "data_source TEXT, user_name TEXT, duration_ms INTEGER, rows_count INTEGER, outcome TEXT, "
    "error_text TEXT, sql_text TEXT)";

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// What SQLite finds wrong with the file, beyond a page it cannot read at all.
bool passes_quick_check(sqlite3* db) {
    // quick_check answers with the single row "ok" for a sound file and with descriptions of
    // problems otherwise, so the first row decides.
    sqlite3_stmt* stmt = nullptr;
    bool ok = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr) == SQLITE_OK &&
              sqlite3_step(stmt) == SQLITE_ROW &&
              QLatin1String(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) ==
                  QLatin1String("ok");
    sqlite3_finalize(stmt);
    return ok;
}

// The file opened and checked, its table made; null when it cannot be used.
sqlite3* open_history_file(const QString& path) {
    sqlite3* db = nullptr;
    // FULLMUTEX because the connection is opened on the constructing thread and then used by the
    // writer thread.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle that has to be closed; closing null does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    // Another running workbench may be writing: it is waited for rather than taken for damage.
    sqlite3_busy_timeout(db, 5000);
    // The write-ahead log keeps the file whole when the program is killed in the middle of a
    // write; the next open rolls the unfinished entry back.
    if (!exec(db, "PRAGMA journal_mode=WAL") || !passes_quick_check(db) ||
        !exec(db, create_table)) {
        // SQLite reads the file lazily: something that is no database may pass the open and fail
        // only at these first statements.
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

QString text_of(sqlite3_stmt* stmt, int column) {
    // The byte count is passed along, so text containing a NUL character is read whole. An SQL
    // NULL becomes a null string.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
}

void bind_text(sqlite3_stmt* stmt, int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes: utf8 is gone when this function returns,
    // before the statement is stepped.
    sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

}  // namespace

statement_history::statement_history(QString path, int limit)
    : path_(std::move(path)), limit_(limit) {
    // SQLite creates a missing file but not a missing folder.
    QDir().mkpath(QFileInfo(path_).path());
    // Asked before opening, which would create the file. If there was no file, a failed open
    // leaves nothing to set aside.
    const bool existed = QFileInfo::exists(path_);
    db_ = open_history_file(path_);
    if (!db_ && existed) {
        const QString aside =
            path_ + QStringLiteral(".damaged-") +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        // When the rename fails, db_ stays null and the file is left where it is.
        if (QFile::rename(path_, aside)) {
            set_aside_as_ = aside;
            // The log of the damaged file goes with it: the fresh file must not replay it.
            for (const char* suffix : {"-wal", "-shm"}) {
                if (QFileInfo::exists(path_ + suffix)) {
                    QFile::rename(path_ + suffix, aside + suffix);
                }
            }
            db_ = open_history_file(path_);
        }
    }
    if (db_) {
        QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Started last, since run() uses db_ without a lock; from here on db_ is not reassigned.
    thread_ = std::thread([this] { run(); });
}

statement_history::~statement_history() {
    {
        // Set under the lock, or the writer could test its condition, miss this wake-up and sleep
        // on while join() waits.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    sqlite3_close(db_);
}

void statement_history::add(history_entry entry) {
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(entry));
    }
    // notify_all, since flush() callers sleep on the same condition variable and a single wake-up
    // could reach one of them instead of the writer.
    wake_.notify_all();
}

void statement_history::flush() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough: the writer empties it before it writes, and writing_ covers
    // that interval.
    wake_.wait(lock, [this] { return waiting_.empty() && !writing_; });
}

void statement_history::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return !waiting_.empty() || stopping_; });
        // The queue is tested rather than stopping_, so entries added before the destructor ran
        // are still handled.
        if (waiting_.empty()) {
            return;  // stopping with nothing left to write
        }
        std::deque<history_entry> entries;
        entries.swap(waiting_);
        writing_ = true;
        // The lock is released during the file work, so add() is held up only for the swap and not
        // for a slow disk.
        lock.unlock();

        if (db_) {
            exec(db_, "BEGIN");
            for (const history_entry& entry : entries) {
                write(entry);
            }
            exec(db_, "COMMIT");
        }

        lock.lock();
        writing_ = false;
        wake_.notify_all();
    }
}

void statement_history::write(const history_entry& entry) {
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "INSERT INTO history (ran_at, data_source, user_name, duration_ms, "
                           "rows_count, outcome, error_text, sql_text) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                           -1, &insert, nullptr) == SQLITE_OK) {
        bind_text(insert, 1, entry.ran_at.toString(Qt::ISODateWithMs));
        bind_text(insert, 2, entry.data_source);
        bind_text(insert, 3, entry.user);
        sqlite3_bind_int64(insert, 4, entry.duration_ms);
        sqlite3_bind_int64(insert, 5, entry.rows);
        bind_text(insert, 6, entry.outcome);
        bind_text(insert, 7, entry.error_text);
        bind_text(insert, 8, entry.sql);
        sqlite3_step(insert);
    }
    sqlite3_finalize(insert);
    // The oldest entries go first once the file holds more than the limit.
    sqlite3_stmt* trim = nullptr;
    // Counts by id: with a limit of 100 and a newest id of 250, ids up to 150 go and 151 to 250
    // stay.
    if (sqlite3_prepare_v2(db_, "DELETE FROM history WHERE id <= (SELECT max(id) FROM history) - ?",
                           -1, &trim, nullptr) == SQLITE_OK) {
        sqlite3_bind_int(trim, 1, limit_);
        sqlite3_step(trim);
    }
    sqlite3_finalize(trim);
}

// Does not wait for the queue; call flush() first to see entries just added. A file that cannot be
// opened or queried gives an empty list.
std::vector<history_entry> statement_history::newest() const {
    std::vector<history_entry> entries;
    // Opened without the CREATE flag, so a missing file is not made by reading.
    sqlite3* db = nullptr;
    // A connection of the caller's own: the writer's stays with its thread.
    if (sqlite3_open_v2(path_.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return entries;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT ran_at, data_source, user_name, duration_ms, rows_count, "
                           "outcome, error_text, sql_text FROM history ORDER BY id DESC LIMIT ?",
                           -1, &select, nullptr) == SQLITE_OK) {
        // The file can hold more rows than limit_ if it was filled under a larger one, until the
        // next write trims it.
        sqlite3_bind_int(select, 1, limit_);
        while (sqlite3_step(select) == SQLITE_ROW) {
            history_entry entry;
            // Must be the same format that write() stores.
            entry.ran_at = QDateTime::fromString(text_of(select, 0), Qt::ISODateWithMs);
            entry.data_source = text_of(select, 1);
            entry.user = text_of(select, 2);
            entry.duration_ms = sqlite3_column_int64(select, 3);
            entry.rows = long(sqlite3_column_int64(select, 4));
            entry.outcome = text_of(select, 5);
            entry.error_text = text_of(select, 6);
            entry.sql = text_of(select, 7);
            entries.push_back(std::move(entry));
        }
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return entries;
}
