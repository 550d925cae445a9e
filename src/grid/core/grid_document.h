#pragma once
// The grid's data without any widget: its description, its rows and the session they come
// from, and the work on them: the retrieve of a SELECT's rows, the row edits, the imports of
// tab text, the file writers and the update that sends the rows' changes. Whoever shows the
// grid observes it: the document tells of every change of its rows before and after it
// (grid_document_observer) and reports its long work through listeners, which show the
// messages and take the answers.

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "grid/core/grid_description.h"
#include "grid/core/grid_import.h"
#include "grid/core/grid_rows.h"
#include "grid/core/grid_save.h"
#include "grid/core/grid_storage.h"
#include "grid/core/grid_update.h"

class QEventLoop;
class grid_retriever;
class transaction;

// How a retrieve ended.
struct retrieve_outcome {
    long code = 0;  // 0, or the database's error code
    QString text;   // the database's error text
    bool cancelled = false;
    bool connection_lost = false;  // the failure was the end of the connection
};

// Who shows the document hears of every change of its rows, before and after it, and of the
// retrieve's steps. Rows count from 1. The handlers may change the document again (the retrieve
// checks retrieving() after each of them).
class grid_document_observer {
  public:
    virtual ~grid_document_observer() = default;
    // Every row goes (a new description, a retrieve's start): and with them the current row.
    virtual void rows_resetting() {}
    virtual void rows_reset() {}
    virtual void rows_inserting(long first, long last) { (void)first, (void)last; }
    virtual void rows_inserted(long first, long last) { (void)first, (void)last; }
    virtual void rows_removing(long first, long last) { (void)first, (void)last; }
    virtual void rows_removed(long first, long last) { (void)first, (void)last; }
    virtual void cell_changed(long row, int column) { (void)row, (void)column; }
    virtual void row_changed(long row) { (void)row; }
    // The row selection changed.
    virtual void selection_changed() {}
    // A retrieve began: its rows are gone, none has arrived yet.
    virtual void retrieve_started() {}
    // Rows first..last arrived (after rows_inserted).
    virtual void rows_retrieved(long first, long last) { (void)first, (void)last; }
    // The retrieve ended; last_retrieve() tells how (a failure is the observer's to show).
    virtual void retrieve_ended() {}
};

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
    // The box that tells it.
    QString title() const;
    QString message() const;
};

class grid_update_listener {
  public:
    virtual ~grid_update_listener() = default;
    // First of all, so that whatever ends the update, the counting starts from 0.
    virtual void update_started() {}
    // Whether the update may go on (the open edit taken); a false ends it as failed, without a
    // failure report: the listener said why itself.
    virtual bool ready_to_update() { return true; }
    // Each statement before it is sent; the listener may change its text.
    virtual preview_answer preview(grid_statement_kind kind, long row, QString& sql) = 0;
    // Whether preview() is to see the statements: then each goes out as soon as it is let
    // through; else preview() is not called and they go out in groups.
    virtual bool previews() const { return true; }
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

// The box that tells a database's failure.
QString database_error_title();
QString database_error_text(long code, const QString& text);

class grid_document : public QObject {
    Q_OBJECT

  public:
    grid_document();
    ~grid_document() override;  // cancels and waits for a running fetch
    grid_document(const grid_document&) = delete;
    grid_document& operator=(const grid_document&) = delete;

    void set_observer(grid_document_observer* observer) {
        observer_ = observer != nullptr ? observer : &no_observer_;
    }

    // ---- description ----
    grid_description& description() { return description_; }
    const grid_description& description() const { return description_; }
    bool has_description() const { return !description_.empty(); }
    // A new description (a copy, headings one a column, default widths) with no rows; a
    // running retrieve is given up. False when it has no columns.
    bool create(const grid_description& description);
    // No columns and no rows afterwards.
    void remove_description();
    // The same columns without presentation (default font and colours), for a second grid.
    grid_description plain_description() const;

    // ---- rows ----
    grid_storage& storage() { return storage_; }
    const grid_storage& storage() const { return storage_; }
    // The grid's rows, not counting imported rows held back (hold_import_row).
    long row_count() const { return storage_.row_count() - held_rows_; }
    int column_count() const { return storage_.column_count(); }
    bool column_ok(int column) const { return column >= 1 && column <= column_count(); }
    // Rows may be added: there are columns and no retrieve fills them.
    bool can_add_rows() const { return has_description() && !retrieving_; }
    // False when out of range or the value does not fit the column's type.
    bool set_item(long row, int column, const QVariant& value);
    // The new row's number (count + 1 or 0 appends); -1 with no description or while retrieving.
    long insert_row(long before);
    bool delete_row(long row);           // false when out of range or while retrieving
    bool select_row(long row, bool on);  // row 0: every row
    void reset_update() { storage_.reset_update(); }
    // Appends rows of texts converted by column type (grid_values.h, append_texts): all or
    // nothing, a refused row's bad cells reported by their row in this document.
    append_result append_texts(const std::vector<QStringList>& rows);
    // Copies rows first..last as new rows into `target` (same columns and kinds) before its
    // row `before` (count + 1 or 0 appends). False when the rows or columns do not fit.
    bool rows_copy(long first, long last, grid_document& target, long before) const;

    // ---- database ----
    transaction* session() const { return session_; }
    void set_session(transaction* session) { session_ = session; }

    // Replaces all rows by the rows of the SELECT, fetched on a thread of their own either
    // way. Synchronous: returns at the end with the row count, or -1 after a database error
    // (or when a handler gave the retrieve up); meanwhile this thread runs its events but takes
    // no user input. Asynchronous (the session's "Async=1"): 1 when started; the rows and the
    // end arrive through the observer. -1 when not bound, not built or already retrieving.
    long retrieve();
    bool is_retrieving() const { return retrieving_; }
    // A retrieve may start: bound to a session, with columns, none running.
    bool can_retrieve() const { return session_ != nullptr && can_add_rows(); }
    // The retrieve that began as `generation` still runs.
    bool retrieving(std::uint64_t generation) const {
        return retrieving_ && generation == generation_;
    }
    std::uint64_t retrieve_generation() const { return generation_; }
    const retrieve_outcome& last_retrieve() const { return last_retrieve_; }
    // When the last retrieve began (invalid before the first), in local time.
    const QDateTime& retrieve_started_at() const { return retrieve_started_at_; }
    // Whether the last retrieve ended on a database error (not on a cancel).
    bool retrieve_failed() const { return last_retrieve_.code != 0 && !last_retrieve_.cancelled; }
    // Asks the running retrieve to stop (SQLCancel); the rows read so far stay. False when
    // none runs.
    bool cancel_retrieve();
    // Cancels a running retrieve and drops what it still sends; a synchronous one returns -1.
    void give_up_retrieve();

    // Sends one statement per deleted, changed and inserted row, in that order, each through
    // the listener's preview, on a thread of its own; this thread runs its events meanwhile.
    // Stops at the first statement that fails or reaches other than one row (undone then).
    // True when every statement went; `reset_flags` then clears the change marks. Nothing is
    // reported, and false returned, when there is no session or no description; while a
    // retrieve runs the failure says so.
    bool update(grid_update_listener& listener, bool reset_flags);
    // The last update was stopped through sending_started's `stop`.
    bool update_stopped() const { return update_stopped_; }
    static constexpr int progress_millis = 100;

    // ---- import ----
    // Appends the rows of tab-separated text after the others, reading from line `first_line`
    // (from 1; 2 skips a heading line). The rows added, 0 when there were none, or a negative
    // code of grid_import.h; a line that fails adds nothing at all and import_failure() names
    // it. The new rows reach the database at the next update.
    long import_string(const QString& text, long first_line = 1,
                       grid_import::quoting mode = grid_import::quoting::tab_text);
    // A .txt file in cp932 (-8 for another extension, -5 when it cannot be opened or read).
    long import_file(const QString& path, long first_line = 1);
    const grid_import::failure& import_failure() const { return import_failure_; }
    // The empty fields the last import_string/file made NULL in text columns: tab text writes
    // an empty text and NULL alike, so each may have been an empty text.
    long import_nulled_texts() const { return nulled_texts_; }
    // For an import that reads its own lines (the CSV command): converts one row of fields and
    // holds it back after the others, not yet a row of the grid (false when a field is refused:
    // import_failure() names it, and the row is not held); announce_held_rows() makes the rows
    // held so far the grid's, in one announcement, and returns their count. `empty_texts`: the
    // fields that are empty texts, not NULL (see append_text_row).
    bool hold_import_row(const std::vector<QStringView>& fields,
                         const std::vector<std::size_t>& empty_texts);
    long announce_held_rows();

    // ---- save ----
    // The heading line's texts: `given` first, then each further column's database name.
    QStringList headings(const QStringList& given) const;
    // Writes every row, after a heading line of `headings` when `heading`, to the file `path`
    // (grid_save.h). False with report.error set when it failed.
    bool save(const QString& path, save_format format, bool heading, const QStringList& headings,
              save_report& report, const save_options& options) const;
    // The values of rows first..last, columns first..last: a line per row, the columns
    // separated by TAB, each value a tab-text field (a TAB or line break in it stays inside its
    // field). Empty when first_row or first_column is 0.
    QString range_text(long first_row, long last_row, int first_column, int last_column) const;
    // The rows in the clipboard's layout.
    QString rows_text(bool heading, const QStringList& headings, const save_options& options) const;

  private:
    void finish_retrieve(std::uint64_t generation, long code, const QString& text, bool cancelled);
    void append_batch(std::uint64_t generation, const grid_storage& rows);
    void drain_batches(std::uint64_t generation);  // takes what the fetch thread queued
    // The fetch thread's call of drain_batches, queued by name and without arguments: nothing
    // made on the fetch thread is read here (ThreadSanitizer cannot see the locks of Qt's event
    // queue and would take it for a race). A call that comes late, from a retrieve given up,
    // takes the running retrieve's batches, which its own call would take as well.
    Q_INVOKABLE void drain_posted_batches() { drain_batches(generation_); }
    long import_records(grid_import::record_reader& reader, long first_line);
    // Converts one record into the storage after the others and holds it there; false (and
    // nothing held) when a field is refused. `empty_texts` and `nulled_texts` as
    // append_text_row takes them.
    bool hold_row(const QStringView* fields, std::size_t count,
                  const std::vector<std::size_t>* empty_texts, long* nulled_texts);

    grid_description description_;
    grid_storage storage_;
    transaction* session_ = nullptr;
    grid_document_observer no_observer_;
    grid_document_observer* observer_ = &no_observer_;
    bool update_stopped_ = false;

    bool retrieving_ = false;
    std::uint64_t generation_ = 0;  // of the running retrieve; late batches of older ones drop
    std::unique_ptr<grid_retriever> retriever_;
    std::unique_ptr<grid_retriever> retired_;  // ended, its thread finishing
    retrieve_outcome last_retrieve_;
    QDateTime retrieve_started_at_;
    QEventLoop* sync_loop_ = nullptr;  // where a synchronous retrieve waits
    long sync_result_ = 0;             // what the synchronous retrieve returns

    grid_import::failure import_failure_;  // of the last import
    long held_rows_ = 0;     // imported rows at the storage's end that no observer was told of
    long nulled_texts_ = 0;  // of the last import_records
};
