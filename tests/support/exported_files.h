#pragma once
// Readers for exported files that share nothing with the program's writers: an RFC 4180 parser
// for CSV and tab text (the clipboard's too), Qt's own cp932 decoder, and an .xlsx reader that
// unzips the workbook with the unzip program and parses its XML.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

namespace test_support {

// Records of RFC 4180 text: fields separated by `separator`, records ended by CR LF (the last one
// may lack it); a field in double quotes may hold separators, quotes doubled and line breaks.
// `ok` is false when a quoted field is not closed, or a line break (in CSV also a quote) appears
// inside an unquoted field: tab text, as spreadsheets put it on the clipboard, quotes only a
// field that begins with a quote.
QList<QStringList> parse_delimited(const QString& text, QChar separator, bool* ok = nullptr);

// The bytes of a file, and the file's text decoded as cp932 by Qt (not the program's table).
QByteArray file_bytes(const QString& path);
QString cp932_file_text(const QString& path);

struct workbook_cell {
    bool is_number = false;
    double number = 0;
    QString text;           // strings, with the file's _xHHHH_ escapes decoded
    QString number_format;  // the format code of the cell's style ("General" when none)
    bool has_formula = false;
};

struct workbook_sheet {
    QString name;
    QMap<QPair<int, int>, workbook_cell> cells;  // (row, column), both from 1
    int row_count() const;                       // the highest row that holds a cell
    const workbook_cell* cell(int row, int column) const;
};

struct workbook {
    bool ok = false;  // false when the file could not be unzipped or parsed
    QString error;
    QList<workbook_sheet> sheets;
};

workbook read_workbook(const QString& path);

}  // namespace test_support
