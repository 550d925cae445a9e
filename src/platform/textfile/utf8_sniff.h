#pragma once
// Telling a UTF-8 file from a cp932 one. No line can tell alone: Japanese in UTF-8 (three bytes a
// character) often decodes as cp932 without an error into other characters, and a pair of cp932
// half-width katakana (two bytes from A1 to DF, «ﾊｲ») is also a valid two-byte UTF-8 character.
// So the file's bytes beyond ASCII decide together: they are UTF-8 text when they are valid
// UTF-8 and hold at least one character of three or four bytes (kana, kanji, full-width forms, a
// byte order mark). Valid UTF-8 made of two-byte characters only is taken for half-width
// katakana, in the files' own code page. cp932 text with kanji practically never stays valid
// UTF-8 for long: its lead bytes 81-9F are UTF-8 continuation bytes and many trail bytes ASCII.

#include <QByteArrayView>

namespace textfile {

class utf8_check {
  public:
    // Takes the next bytes; false once they show that the bytes are not UTF-8.
    bool feed(QByteArrayView bytes);
    // The bytes fed so far are UTF-8 text (a character cut off at their end is not held
    // against them: a check may stop anywhere).
    bool is_utf8_text() const { return valid_ && wide_; }

  private:
    int continuation_ = 0;  // continuation bytes the character being read still needs
    // The range of the next continuation byte: from low_ to BF less cut_ (narrower only after
    // some lead bytes, as RFC 3629 has it).
    unsigned low_ = 0x80;
    unsigned cut_ = 0;
    bool valid_ = true;
    bool wide_ = false;  // a character of three bytes or more was seen
};

}  // namespace textfile
