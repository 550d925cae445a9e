#pragma once
// Rows of tab-separated text for a result grid: one row a line, values in column order.
//
// Reading: a field that begins with a double quote is enclosed in double quotes and may hold
// TABs, line breaks and doubled quotes (""), as the grid's tab text writes such values, so what
// was written reads back exactly; the plain reading (lines prepared from CSV) takes every
// character as data. Lines end with CR LF or LF.
//
// Values (converted by the grid's bulk append, append_text_row): an empty field is NULL for
// every type; any other field must be what a typed edit of that column accepts (numbers,
// decimals, dates, date-times and times in the grid's display form or in ISO form). Fields beyond
// the last column are ignored, missing ones are NULL. An empty line is no row, except in a grid of
// one column, where it is that column's NULL (the line the tab text writes for it).
//
// Results of an import: the number of rows added (0: the text held none), or a code below. An
// import is all or nothing: a line that fails adds no row at all, and the failure says which.

#include <QString>
#include <QStringView>
#include <deque>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/textfile/utf8_sniff.h"

namespace textfile {
class line_reader;
}

namespace grid_import {

constexpr long refused_value = -1;   // a field its column's type does not take
constexpr long cannot_add = -2;      // the grid has no columns, or is retrieving
constexpr long unclosed_quote = -3;  // a quoted field without its closing quote, or data after it
constexpr long cannot_open = -5;     // the file cannot be opened or read
constexpr long not_cp932 = -7;       // the file's bytes are not cp932 (a UTF-8 file, say)
constexpr long bad_extension = -8;   // the file is not a .txt file

enum class quoting { tab_text, none };

// Why an import added nothing.
struct failure {
    long code = 0;
    long line = 0;   // from 1, in the text or file; 0 when not about a line
    int column = 0;  // from 1; 0 when not about a field
    QString field;   // the refused field
    // One sentence for the user's log ("3行目 2列目: ..."); empty when nothing failed.
    QString text() const;
};

// Cuts a text or a file into records of fields.
class record_reader {
  public:
    record_reader(const QString& text, quoting mode);
    // Reads an open file (the lines' code page errors stop the reading).
    record_reader(textfile::line_reader& file, quoting mode);

    // 1: `fields` hold the next record; 0: the end; a negative code: failed() tells why. The
    // fields point into the text or into the reader: they stay valid until the next call.
    int next(std::vector<QStringView>& fields);
    long line() const { return record_line_; }  // the first line of the record last read
    bool blank() const { return blank_; }       // the record was an empty line
    const failure& failed() const { return failure_; }

  private:
    // 1, 0 at the end, or a code; `line_end` is what ended the line ("" at the end of the input).
    int next_line(QStringView& line, const char*& line_end);
    int fail(long code, long line);
    // Copies the fields that point into the file's line buffer, before it takes the next line.
    void keep_fields(std::vector<QStringView>& fields);

    const QString* text_ = nullptr;
    qsizetype text_pos_ = 0;
    textfile::line_reader* file_ = nullptr;
    textfile::utf8_sniffer utf8_;
    quoting mode_;
    long lines_ = 0;  // physical lines read
    long record_line_ = 0;
    bool blank_ = false;
    QString file_line_;
    std::deque<QString> kept_;  // quoted values and copied fields of the record last read
    failure failure_;
};

// Where `ch` next occurs in `text` from `from` on, or -1. Fields are short: eight characters
// compared at once, without the library's choice of method first, find most of their ends in
// one step.
inline qsizetype find_char(QStringView text, qsizetype from, char16_t ch) {
    const char16_t* chars = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(ch));
    for (; i + 8 <= size; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i));
        const int found = _mm_movemask_epi8(_mm_cmpeq_epi16(block, wanted));
        if (found != 0) {
            return i + __builtin_ctz(unsigned(found)) / 2;
        }
    }
#endif
    for (; i < size; ++i) {
        if (chars[i] == ch) {
            return i;
        }
    }
    return -1;
}

// Whether a file name has the extension the file import reads (.txt, in any letter case).
bool readable_extension(const QString& path);

}  // namespace grid_import
