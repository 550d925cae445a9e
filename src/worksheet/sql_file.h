#pragma once
// The SQL file that holds the twenty worksheets, as lines of text: what saving writes and what
// loading gives each worksheet. No widgets and no files here: the main window reads and writes
// the lines through the text-file layer (cp932, each line ended by CR LF).
//
// A file is a section per worksheet, in tab order: the header "### position,colour" and either
// the line "<DEFSQL>" (the text equals the default SQL text) or the text over its lines; then the
// line "### END".

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

inline constexpr int sql_file_sheet_count = 20;

// One worksheet as it is saved.
struct sql_file_sheet {
    QString text;  // the editor text, lines ended by CR LF
    int color_index = 1;
};

// The lines of the file for the worksheets in tab order.
QStringList sql_file_lines(const QList<sql_file_sheet>& sheets, const QString& defsql);

// What a saved file would not give back: characters without a cp932 form (written as "?") and
// text lines that loading would take for a section header.
struct sql_file_save_problems {
    struct sheet {
        int position = 0;
        QString lost_chars;        // each once
        QStringList header_lines;  // lines that begin with "### "
    };
    QList<sheet> sheets;  // only worksheets with a problem

    bool empty() const { return sheets.isEmpty(); }
};

sql_file_save_problems sql_file_check(const QList<sql_file_sheet>& sheets, const QString& defsql);

// The question that names the problems and asks whether to save anyway.
QString sql_file_save_question(const sql_file_save_problems& problems);

// What loading a file gives one worksheet.
struct sql_file_loaded_sheet {
    bool named = false;   // a header names it; color_index is the last one given
    int color_index = 1;  // any number, as written (only 1 to 5 have colours)
    bool filled = false;  // a section was completed; text is its editor text
    QString text;
    bool own_text = false;  // a completed section held a text other than the default
};

struct sql_file_load {
    bool ok = false;  // false: not an SQL file, nothing of it is to be applied
    std::array<sql_file_loaded_sheet, sql_file_sheet_count> sheets;  // [0]: worksheet 1
};

// Reads the file's lines. A section is completed by the next header, so text after the last
// header counts only when "### END" follows. Not an SQL file: no lines, a text line before the
// first header, or a header naming a worksheet outside 1 to 20.
sql_file_load sql_file_read(const QStringList& lines, const QString& defsql);
