#pragma once
// The grid's "save as": every row of a grid to an Excel workbook, a CSV or tab-separated text
// file, or the clipboard's text, after an optional heading line. One writer per format behind
// save_rows().
//
// CSV and tab text are cp932 with CR LF, written through the text-file layer. A CSV field that
// holds a comma, a double quote, a TAB or a line break is enclosed in double quotes, inner quotes
// doubled (RFC 4180), as the CSV import reads it back; an empty text is "" there, apart from
// NULL, an empty field (as the databases' own CSV writes them). A tab-text field (the clipboard's
// too) that holds a TAB or a line break or begins with a double quote is enclosed the same way, as
// spreadsheet programs do on the clipboard, so that a row stays one row for the reader; there
// an empty text and NULL are both an empty field. Values are in the grid's display form.
//
// Excel: an .xlsx written in constant memory (its temporary files in the system's temp folder).
// Numbers are numbers when no digit is lost (at most 15 significant digits, what a double and a
// spreadsheet keep), otherwise texts; dates and times are spreadsheet dates with a date format;
// texts are texts, never formulas. More rows than one sheet holds continue on further sheets,
// each with the heading line. A text longer than a cell holds is cut, and counted.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "grid/core/grid_storage.h"
#include "platform/textfile/textfile.h"

enum class save_format : int { excel, csv, text, clipboard };

// What a save did, and why it failed.
struct save_report {
    QString file;    // the file written, or tried; empty for the clipboard
    long rows = 0;   // data rows written
    int sheets = 0;  // worksheets of a workbook
    QString error;   // why the save failed; empty on success
    // Characters the file could not carry: cp932 has no form for them (written as "?"), or a
    // workbook cannot hold them (written as U+FFFD).
    textfile::file_report losses;
    long cut_texts = 0;  // texts longer than a workbook cell holds, cut to its size
};

struct save_options {
    // Called with the number of rows written so far: every progress_millis while a file is
    // written (on the caller's thread, the file's last stretch included: a window painted from
    // here stays painted), once more when it is complete.
    std::function<void(long rows)> progress;
    int progress_millis = 20;   // often enough for a window painted on time
    long sheet_rows = 1048576;  // rows of one worksheet, its heading line included
};

// The most characters a workbook cell holds.
constexpr qsizetype workbook_cell_chars = 32767;

// The one place a stored value becomes a CSV or tab-text field (the clipboard's layout is tab
// text, the grid's copy of a range too): its text as the grid shows it but whole (exact_text:
// every digit, and a text longer than a cell paints kept to its end), quoted as the format
// needs.
QString text_field(const grid_value& value, save_format format);
void append_text_field(QString& line, const grid_value& value, save_format format);
// `text` enclosed in double quotes (inner ones doubled) when the format needs it, else as is.
QString quote_field(QStringView text, save_format format);

// Writes the rows to `path` as Excel, CSV or tab text, on a thread of its own while the caller
// waits (the rows must not change meanwhile). The rows go to a temporary file beside it that
// takes the file's place only when complete, so a failure leaves the old file as it was.
bool save_rows(const grid_storage& rows, const QStringList& headings, bool with_heading,
               save_format format, const QString& path, save_report& report,
               const save_options& options = {});

// One sheet of a workbook of several results: lines of text (one a row, in the first column),
// then the heading line when there are headings, then the rows, typed as save_rows types them.
struct workbook_part {
    QString name;  // the sheet's name; the sheets that continue it past sheet_rows: "name (2)"
    QStringList lines;
    const grid_storage* rows = nullptr;
    QStringList headings;
};

// Writes the parts into one workbook at `path`, a sheet each (more past sheet_rows), on a
// thread of its own while the caller waits, as save_rows does; the progress counts the rows
// of all parts. report.rows: every part's rows.
bool save_workbook(const std::vector<workbook_part>& parts, const QString& path,
                   save_report& report, const save_options& options = {});

// The rows in the tab-text layout, each line ended by CR LF: the clipboard's text.
QString rows_text(const grid_storage& rows, const QStringList& headings, bool with_heading,
                  const save_options& options = {});
