#pragma once
// One run of the editor's statements, bound to the page it started on: every step (the log, the
// confirmation of unsaved edits, the grid and its retrieve) works on that page, whichever page
// the user selects meanwhile. Pending events are let through between statements, so the run can
// be stopped: the window's close stops it before the next statement, Esc (cancel()) too.
// Each call on the database runs off the window thread (ui::run_off_thread): a statement that
// waits for a lock leaves the window painted, the status line says it waits, and Esc cancels it.

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <functional>

#include "worksheet/history_entry.h"
#include "worksheet/statement_cutter.h"

struct grid_description;
struct statement_class;
class transaction;
class u_tabpage;
class worksheet_host;

// What a run reads of the settings, the connection window and the menu: taken once when it
// starts, so that a run works by one set of them whatever the window changes meanwhile.
struct run_settings {
    QString dbms;           // the product chosen in the connection window
    bool read_only = true;  // READONLY is not "NO": only queries and the catalog commands run
    bool async = false;     // ASYNC: grids are read in the background
    bool catalog_by_odbc = false;    // CATALOG_ODBC
    bool ask_without_where = false;  // TXGUARD: an UPDATE or DELETE without WHERE asks first
    bool stop_at_failure = false;    // RUNSTOP: the run ends at its first failing statement
    QString presentation;            // the look a new grid is built with
    bool column_order = false;       // the menu's heading options
    bool column_upper = false;
};
run_settings run_settings_of(const worksheet_host& host);

class sql_run {
  public:
    sql_run(u_tabpage* page, worksheet_host* host, transaction& session,
            const run_settings& settings);

    // Cuts the script into statements and runs them until one builds a grid, one is refused,
    // the script ends or stop() is called. p_from_editor: the script is the page's editor text,
    // in which a failing statement can be shown (RUNSTOP).
    void run(QString script, bool p_from_editor = false);
    void stop() { stopped_ = true; }
    bool is_stopped() const { return stopped_; }
    // The user's stop: the run ends before its next statement, the statement running now is
    // cancelled, and the log tells how many statements ran.
    void cancel();

    // Builds the page's grid for a query and starts its retrieve; p_sql is flattened in place.
    // False when the description could not be made.
    bool dw_create(const QString& p_mode, QString& p_sql);
    // Whether the page's grid may be replaced (asks when it holds unsaved changes).
    bool dw_change_ok();

  private:
    // Builds the page's grid from a description and starts its retrieve; `error` is the
    // session's text for a description that could not be made (then empty).
    bool build_grid(const QString& p_mode, const grid_description& description,
                    const QString& error);
    // Names the table after FROM as the update table of a grid the description gave none.
    void update_table_after_from();
    // One piece of the cut script: the client commands passed over on the way are logged, a
    // COPY hands the session its data where the path can and is refused elsewhere, a batch runs
    // as often as its GO line says; false ends the run.
    bool run_piece(const cut_piece& piece);
    // One statement (a COPY … FROM STDIN with `copy_data`); false ends the run (a grid was
    // built or refused).
    bool run_statement(const QString& statement, const QString* copy_data = nullptr);
    // TXGUARD: an UPDATE or DELETE without a WHERE of its own runs only when the user says Yes.
    bool change_of_every_row_confirmed(const statement_class& s);
    // Executes `sql` (the flattened statement, or as cut where line breaks matter), a COPY with
    // its data.
    void run_other_statement(const QString& sql, const QString& op,
                             const QString* copy_data = nullptr);
    // RUNSTOP: the statement that failed is selected in the editor; it was cut from
    // [from, to) of the script.
    void select_failed_statement(const QString& script, qsizetype from, qsizetype to) const;
    // RUNSTOP: the line that ends a run of more than one statement.
    QString run_summary(qint64 ms) const;
    // Runs `call` on the session off the window thread; Esc cancels it.
    void on_session(const std::function<void()>& call);
    // The statement running now as the statement history keeps it, from its start till now.
    history_entry history_of(long rows, const QString& outcome, const QString& error) const;

    u_tabpage* page_;
    worksheet_host* host_;  // for the look-up of a DESC or PKEY command's table
    const run_settings settings_;
    transaction& session_;
    bool stopped_ = false;
    bool cancelled_ = false;      // by cancel()
    long statements_run_ = 0;     // sent and ended on their own (cancelled ones not)
    long statements_sent_ = 0;    // every statement sent to the database, grids' included
    long statements_failed_ = 0;  // of those, the ones the database refused
    bool failed_now_ = false;     // the statement just run failed
    // The connected database's rules when the settings ask for them, and its line breaks.
    cut_options cut_;
    // The statement running now, as cut from the script, and when it started.
    QString statement_;
    QDateTime started_;
    QElapsedTimer clock_;
};
