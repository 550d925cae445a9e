#pragma once
// The CSV import of one worksheet: a file the user picks, read line by line, one row a line,
// the rows appended to the worksheet's grid a batch at a time (at each breath of the window).
// Every comma separates two values and TABs are deleted, except in a value that begins with a
// double quote: it is read as the CSV export writes it, up to its closing quote, with its commas,
// line breaks, TABs and doubled quotes (""). Other double quotes stay data. An empty field is
// NULL, a quoted one ("") an empty text. Values beyond the grid's columns are not read, and a
// line with fewer values than columns leaves the rest NULL: the log names such lines. Reading stops
// at the first line the grid refuses or the file's code page cannot decode; the rows before it
// stay.
//
// A long file keeps the window alive: pending events are let through on a time budget, and Esc
// stops the import between two lines. While it runs, other input is held back, so that no
// command can change the grid under it.

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class u_tabpage;

class csv_import : public QObject {
    Q_OBJECT

  public:
    // p_head: the file's first line is a heading and is never imported.
    csv_import(u_tabpage* page, bool p_head);

    // Asks for the file, imports it and reports in the worksheet's log.
    void run();

    // The longest the window waits for its events while lines are imported.
    static constexpr int breath_millis = 20;
    static constexpr long clock_lines = 64;  // lines between two looks at the clock

    // Lines of one kind among those read: the first, and how many.
    struct line_tally {
        long first_line = 0;
        long lines = 0;
        void count(long line) {
            if (lines++ == 0) {
                first_line = line;
            }
        }
    };

  private:
    // Reads and appends the lines; the log's reason line when it stopped at a line, else "".
    QString import_lines(const QString& path, bool& opened);
    void breathe(long lines_read);

    u_tabpage* page_;
    bool head_;
    bool stop_requested_ = false;
    bool stopped_ = false;  // by Esc or a line that failed
    long rows_added_ = 0;
    line_tally surplus_;  // added rows whose line held values beyond the last column
    line_tally short_;    // added rows whose line held fewer values than columns
    QElapsedTimer since_breath_;
};
