#pragma once
// Colouring of SQL in the editor: keywords, quoted texts, quoted names, numbers and comments,
// found by the statement cutter's own rules (sql_scanner.h), the plain ones or a database's.

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextCursor>

#include "worksheet/sql_dialect.h"
#include "worksheet/sql_scanner.h"
#include "worksheet/statement_words.h"

class QPlainTextEdit;

enum class sql_colour {
    keyword,
    number,
    quoted_text,
    quoted_name,
    line_comment,
    block_comment,
    // What the cutter runs none of: after a ";" on its line (by the plain rules), a client's
    // command (psql's, SQL*Plus's)
    dropped,
};

struct sql_colour_span {
    int start = 0;
    int length = 0;
    sql_colour colour = sql_colour::keyword;

    bool operator==(const sql_colour_span&) const = default;
};

// The coloured spans of one line, in order (plain text between them). `in_comment`: whether the
// line starts inside a block comment; left saying whether the next one does.
QList<sql_colour_span> sql_colour_spans(QStringView line, bool& in_comment);

// What a line leaves open for the next: a block comment, a quoted text going on over lines, a
// statement whose body keeps its ";"s, a client's command going on, COPY's data.
struct sql_line_state {
    bool operator==(const sql_line_state&) const = default;

    sql_scan_state scan;
    statement_words words;
    bool client_line_goes_on = false;  // a SQL*Plus command ending with "-"
    bool copy_data = false;            // the data lines of a COPY ... FROM STDIN
};

// The same by the rules of `dialect`; `state` says what the line starts inside and is left
// saying what the next one does.
QList<sql_colour_span> sql_colour_spans(QStringView line, sql_dialect dialect,
                                        sql_line_state& state);

// Colours a document line by line. A block comment opener changes every line after it: those
// lines are coloured in slices of a few milliseconds from the event loop, so typing never waits
// for the rest of a long script.
class sql_highlighter : public QSyntaxHighlighter {
    Q_OBJECT

  public:
    explicit sql_highlighter(QTextDocument* document, sql_dialect dialect = sql_dialect::standard);
    ~sql_highlighter() override;

    // Whether lines are still waiting for their colours.
    bool is_pending() const { return !pending_from_.isNull(); }

    sql_dialect dialect() const { return dialect_; }
    // Colours by the rules of `dialect` from now on, the whole document afresh when they change.
    void set_dialect(sql_dialect dialect);

  protected:
    void highlightBlock(const QString& text) override;
    bool event(QEvent* event) override;

  private:
    // Colours the whole document afresh: a slice now, the rest from the event loop.
    void colour_all_in_slices();
    // Colours the lines an edit changed (the document's contentsChange).
    void colour_edit(int from, int removed, int added);
    // Leaves the current block as it is, to be coloured from the event loop.
    void defer_current_block();
    void resume();
    // A line's end state as a block state, and back: 0 for a fresh one (as Qt's -1), else one
    // more than its place in states_.
    int block_state_of(const sql_line_state& state);
    sql_line_state line_state_of(int block_state) const;

    sql_dialect dialect_ = sql_dialect::standard;
    QList<sql_line_state> states_;  // the line end states seen so far but the fresh one

    QElapsedTimer slice_;        // since this turn of the event loop began colouring
    QTextCursor pending_from_;   // first block left for later; null when none
    QTextCursor pending_until_;  // last block left for later (cursors move with edits)
    bool resume_posted_ = false;

    // Qt colours a document with text in one pass over every line from the event loop, and
    // leaves edits uncoloured until then; that pass is dropped, the edits coloured here.
    const bool qt_pass_dropped_;
    QMetaObject::Connection edits_;
    bool colouring_ = false;  // the format changes of colouring are no edits
    QObject turn_;            // the context of this object's calls from the event loop
};

// Switches the colouring of an editor on or off; on, it colours by the rules of `dialect`.
void set_sql_colouring(QPlainTextEdit* editor, bool on,
                       sql_dialect dialect = sql_dialect::standard);
// The editor's colouring, null when it is off.
sql_highlighter* sql_colouring_of(const QPlainTextEdit* editor);
