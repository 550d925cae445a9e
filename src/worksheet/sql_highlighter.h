#pragma once
// Colouring of SQL in the editor: keywords, quoted texts, quoted names, numbers and comments,
// found by the statement cutter's own rules (sql_scanner.h).

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextCursor>

class QPlainTextEdit;

enum class sql_colour {
    keyword,
    number,
    quoted_text,
    quoted_name,
    line_comment,
    block_comment,
    dropped,  // after a ";" on its line: the cutter runs none of it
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

// Colours a document line by line. A block comment opener changes every line after it: those
// lines are coloured in slices of a few milliseconds from the event loop, so typing never waits
// for the rest of a long script.
class sql_highlighter : public QSyntaxHighlighter {
    Q_OBJECT

  public:
    explicit sql_highlighter(QTextDocument* document);

    // Whether lines are still waiting for their colours.
    bool is_pending() const { return !pending_from_.isNull(); }

  protected:
    void highlightBlock(const QString& text) override;

  private:
    // Leaves the current block as it is, to be coloured from the event loop.
    void defer_current_block();
    void resume();

    QElapsedTimer slice_;        // since this turn of the event loop began colouring
    QTextCursor pending_from_;   // first block left for later; null when none
    QTextCursor pending_until_;  // last block left for later (cursors move with edits)
    bool resume_posted_ = false;
};

// Switches the colouring of an editor on or off.
void set_sql_colouring(QPlainTextEdit* editor, bool on);
// The editor's colouring, null when it is off.
sql_highlighter* sql_colouring_of(const QPlainTextEdit* editor);
