#pragma once
// Rows of tab-separated text or CSV for a result grid: one row a line, values in column order.
//
// Reading: a field that begins with a double quote is enclosed in double quotes and may hold
// separators, line breaks and doubled quotes (""), as the grid's tab text and CSV write such
// values, so what was written reads back exactly. In CSV the comma separates, and an unquoted
// field loses its TABs and keeps any double quote inside it as data. Lines end with CR LF or LF.
//
// Values (converted by the grid's bulk append, append_text_row): an empty field is NULL for
// every type, except a quoted one ("") in CSV, which is an empty text in a text column; any other
// field must be what a typed edit of that column accepts (numbers, decimals, dates, date-times and
// times in the grid's display form or in ISO form). Fields beyond the last column are ignored,
// missing ones are NULL. An empty line is no row, except in a grid of one column, where it is that
// column's NULL (the line the tab text writes for it).
//
// Results of an import: the number of rows added (0: the text held none), or a code below. An
// import is all or nothing: a line that fails adds no row at all, and the failure says which.

#include <QString>
#include <QStringView>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

enum class quoting { tab_text, csv };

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
    // The record was an empty line (in CSV: a line of nothing but spaces).
    bool blank() const { return blank_; }
    const failure& failed() const { return failure_; }
    // CSV: the fields of the record last read that were "" (an empty text, not NULL), in order.
    const std::vector<std::size_t>& empty_texts() const { return empty_texts_; }

  private:
    // 1, 0 at the end, or a code; `line_end` is what ended the line ("" at the end of the input).
    int next_line(QStringView& line, const char*& line_end);
    int fail(long code, long line);
    // Copies the fields that point into the file's line buffer, before it takes the next line.
    void keep_fields(std::vector<QStringView>& fields);
    // An unquoted field as read: in CSV without its TABs.
    QStringView plain_field(QStringView field);

    const QString* text_ = nullptr;
    qsizetype text_pos_ = 0;
    textfile::line_reader* file_ = nullptr;
    quoting mode_;
    char16_t separator_;
    bool line_has_tab_ = false;  // CSV: the line being cut holds a TAB
    long lines_ = 0;             // physical lines read
    long record_line_ = 0;
    bool blank_ = false;
    QString file_line_;
    std::deque<QString> kept_;  // quoted values and copied fields of the record last read
    std::vector<std::size_t> empty_texts_;
    failure failure_;
};

// The records of a reader, cut on a thread of its own a batch at a time while the caller
// converts the batch before: reading a large file and converting it then take about the time
// of the slower of the two instead of both. Reads like record_reader; the reader must not be
// used otherwise while the pipeline lives.
class record_pipeline {
  public:
    explicit record_pipeline(record_reader& reader);
    ~record_pipeline();  // stops the reading and waits for its thread
    record_pipeline(const record_pipeline&) = delete;
    record_pipeline& operator=(const record_pipeline&) = delete;

    // As record_reader::next: the fields stay valid until the next call.
    int next(std::vector<QStringView>& fields);
    long line() const { return line_; }
    bool blank() const { return blank_; }
    const failure& failed() const { return current_.failed; }

  private:
    struct batch {
        std::vector<char16_t> text;                               // the fields' characters
        std::vector<std::pair<std::size_t, std::size_t>> fields;  // start and length in `text`
        std::vector<std::size_t> ends;  // where each record's fields end in `fields`
        std::vector<long> lines;
        std::vector<bool> blanks;
        int last = 1;  // what the reader said after the last record: 1 (more), 0 or a code
        failure failed;
        void clear();
    };
    static constexpr std::size_t batch_records = 4096;
    static constexpr std::size_t batches_in_flight = 3;

    void read_batches();

    record_reader& reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<batch> full_;    // read, in order
    std::vector<batch> empty_;  // to be filled again
    bool stopping_ = false;
    batch current_;  // the one being converted
    std::size_t record_ = 0;
    bool have_batch_ = false;
    long line_ = 0;
    bool blank_ = false;
    std::thread thread_;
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
