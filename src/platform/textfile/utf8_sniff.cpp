#include "platform/textfile/utf8_sniff.h"

#include <QByteArray>

#include "platform/textfile/cp932.h"

namespace textfile {

namespace {

// Valid UTF-8 holding at least one sequence of two bytes or more.
bool is_multibyte_utf8(const QByteArray& bytes) {
    bool multibyte = false;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int length = 0;
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
        } else {
            return false;
        }
        if (i + length > bytes.size()) {
            return false;
        }
        for (int k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xc0) != 0x80) {
                return false;
            }
        }
        multibyte |= length > 1;
        i += length;
    }
    return multibyte;
}

bool is_ascii(QStringView line) {
    for (const QChar ch : line) {
        if (ch.unicode() >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool looks_like_utf8(QStringView line) {
    // The decoded text encodes back to the file's bytes (or to an equal cp932 form of them).
    return !is_ascii(line) && is_multibyte_utf8(encode_cp932(line));
}

bool utf8_sniffer::is_utf8(QStringView line) {
    if (decided_ || is_ascii(line)) {
        return false;
    }
    decided_ = true;
    return looks_like_utf8(line);
}

}  // namespace textfile
