#pragma once
// The grid's data without any widget: its description, its rows and the session they come
// from, and the update that sends the rows' changes. Whoever shows the grid listens: the
// document reports what happens and takes the answers, the listener shows the messages.

#include <QObject>
#include <functional>

#include "grid/core/grid_description.h"
#include "grid/core/grid_storage.h"
#include "grid/core/grid_update.h"

class transaction;

// The statements an update sent (or a preview handler sent for it), by kind.
struct grid_update_counts {
    long inserted = 0;
    long updated = 0;
    long deleted = 0;
};

// Why an update failed. `database` carries the database's code and text; `description` a text
// of the grid's own (a table or key missing), sent nothing.
struct grid_update_failure {
    enum class origin { description, database };
    origin from = origin::database;
    long code = -1;
    QString text;
};

class grid_update_listener {
  public:
    virtual ~grid_update_listener() = default;
    // First of all, so that whatever ends the update, the counting starts from 0.
    virtual void update_started() {}
    // Whether the update may go on (no retrieve running, the open edit taken); a false ends it
    // as failed, without a failure report: the listener said why itself.
    virtual bool ready_to_update() { return true; }
    // Each statement before it is sent; the listener may change its text.
    virtual preview_answer preview(grid_statement_kind kind, long row, QString& sql) = 0;
    // While the statements go out: `stop` ends the sending between two statements and cancels
    // the one waiting. sending_ended comes before any failure report.
    virtual void sending_started(std::function<void()> stop) { (void)stop; }
    virtual void sending_ended() {}
    // The statements sent so far, every so often while the sending runs.
    virtual void progress(long sent) { (void)sent; }
    virtual void failed(const grid_update_failure& failure) = 0;
    // Last of all, also after a failure.
    virtual void update_ended(const grid_update_counts& counts) { (void)counts; }
};

class grid_document {
  public:
    grid_document() = default;
    grid_document(const grid_document&) = delete;
    grid_document& operator=(const grid_document&) = delete;

    grid_description& description() { return description_; }
    const grid_description& description() const { return description_; }
    grid_storage& storage() { return storage_; }
    const grid_storage& storage() const { return storage_; }
    transaction* session() const { return session_; }
    void set_session(transaction* session) { session_ = session; }
    bool has_description() const { return !description_.empty(); }

    // Sends one statement per deleted, changed and inserted row, in that order, each through
    // the listener's preview, on a thread of its own; this thread runs its events meanwhile.
    // Stops at the first statement that fails or reaches other than one row (undone then).
    // True when every statement went; `reset_flags` then clears the change marks. Nothing is
    // reported, and false returned, when there is no session or no description.
    bool update(grid_update_listener& listener, bool reset_flags);
    // The last update was stopped through sending_started's `stop`.
    bool update_stopped() const { return update_stopped_; }
    static constexpr int progress_millis = 100;

  private:
    grid_description description_;
    grid_storage storage_;
    transaction* session_ = nullptr;
    bool update_stopped_ = false;
};
