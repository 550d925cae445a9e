#pragma once
// Line-by-line text files in cp932 with CR LF line ends, as the settings, SQL, CSV and
// tab-separated files of the workbench are. Reading accepts CR LF and a bare LF and strips the
// line end; writing ends every line with CR LF. What the code page cannot carry is reported,
// never dropped silently (see cp932.h), and so is a file that is UTF-8 (see utf8_sniff.h).

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>

#include "platform/textfile/file_replacement.h"

namespace textfile {

// What a read or write lost in the code page conversion.
struct file_report {
    static constexpr qsizetype listed_lines = 100;  // line numbers kept per kind

    qsizetype lost = 0;              // characters written as "?" (no cp932 form)
    QString lost_chars;              // those characters, each once
    QList<qsizetype> lost_lines;     // lines (from 1) with a lost character, the first ones
    qsizetype invalid = 0;           // byte sequences read that are not cp932, shown as U+FFFD
    QList<qsizetype> invalid_lines;  // lines (from 1) with such bytes, the first ones
    // A file read that is UTF-8, not cp932: its first line beyond ASCII (0: none such). The lines
    // beyond ASCII of such a file read as cp932 without an error, into other characters.
    qsizetype utf8_line = 0;

    bool clean() const { return lost == 0 && invalid == 0 && utf8_line == 0; }
};

class line_reader {
  public:
    // False when the file cannot be opened; error() tells why.
    bool open(const QString& path);
    // 1: `line` holds the next line; 0: end of file; -1: read error (error() tells why).
    int read_line(QString& line);
    void close();

    qsizetype line_number() const { return lines_; }  // lines read so far
    // What ended the line last read: "\r\n", "\n", or "" for a last line without a line end
    // (a reader that keeps line breaks inside values puts back exactly what the file held).
    const char* line_end() const { return line_end_; }
    // False when the line last read is no cp932 text: it holds bytes that are not cp932 (read
    // as U+FFFD), or it goes beyond ASCII in a file that is UTF-8. The file's bytes decide that
    // at its first line beyond ASCII, from there to the end (or for sniff_bytes, so that a
    // window waits no longer for the answer).
    bool line_is_cp932() const { return line_is_cp932_; }
    const file_report& report() const { return report_; }
    QString error() const { return error_; }

    static constexpr qsizetype sniff_bytes = qsizetype(4) << 20;

  private:
    // Whether the file is UTF-8, from the bytes of the line about to be decoded on.
    void decide_utf8();

    const char* line_end_ = "";
    bool line_is_cp932_ = true;
    bool utf8_decided_ = false;
    bool utf8_ = false;
    QFile file_;
    QByteArray buf_;
    qsizetype pos_ = 0;   // start of the unread bytes in buf_
    qsizetype scan_ = 0;  // where the search for the next LF goes on
    bool eof_ = false;
    qsizetype lines_ = 0;
    file_report report_;
    QString error_;
};

class line_writer {
  public:
    line_writer();
    ~line_writer();  // an unclosed file in replace mode is discarded, the old one stays
    // Replace mode writes a new file that takes the old one's place only at close(), so a failed
    // write never leaves a half-written file behind (file_replacement.h; `access` says who may
    // read a new one); append mode adds to the end of the file.
    bool open(const QString& path, bool append = false,
              file_access access = file_access::as_new_file);
    bool write_line(QStringView line);  // the line and CR LF
    bool close();                       // false when anything could not be written

    qsizetype line_number() const { return lines_; }  // lines written so far
    const file_report& report() const { return report_; }
    QString error() const { return error_; }

  private:
    bool flush();

    std::unique_ptr<QFile> appended_;
    std::unique_ptr<file_replacement> replacement_;
    QByteArray buf_;
    bool failed_ = false;
    qsizetype lines_ = 0;
    file_report report_;
    QString error_;
};

struct file_result {
    bool ok = false;
    QString error;
    file_report report;
};

// Reads every line; on a read error `lines` keeps the lines read before it.
file_result read_lines(const QString& path, QStringList& lines);
// Writes every line (replacing the file).
file_result write_lines(const QString& path, const QStringList& lines,
                        file_access access = file_access::as_new_file);

}  // namespace textfile
