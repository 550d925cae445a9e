#pragma once
// Telling a UTF-8 file that was read as cp932. Many UTF-8 byte sequences are also valid cp932,
// so such a file decodes without errors into wrong characters. Japanese cp932 text, on the
// other hand, practically never forms valid UTF-8 (its lead bytes 81-9F are UTF-8 continuation
// bytes, its half-width katakana lone ones), so a line whose bytes are valid UTF-8 with at least
// one character beyond ASCII comes from a UTF-8 file.

#include <QStringView>

namespace textfile {

// `line`: a line decoded from cp932 without errors.
bool looks_like_utf8(QStringView line);

// The lines of one file, in order: the first line beyond ASCII decides for the whole file (the
// check costs an encoding, so it is not repeated on every line).
class utf8_sniffer {
  public:
    // True when this line shows the file to be UTF-8.
    bool is_utf8(QStringView line);

  private:
    bool decided_ = false;
};

}  // namespace textfile
