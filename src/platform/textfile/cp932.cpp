#include "platform/textfile/cp932.h"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <memory>

namespace textfile {

namespace {

constexpr char16_t no_char = 0xFFFF;    // a byte sequence that is not cp932
constexpr uint16_t no_bytes = 0xFFFF;   // a character that has no cp932 form
constexpr qsizetype listed_chars = 64;  // how many distinct lost characters a report names

bool is_lead(unsigned b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool is_trail(unsigned b) {
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

// The conversion tables, built once from the C library's CP932 converter, which follows
// Microsoft's table (controls, NEC and IBM extensions, user-defined area) and, when encoding,
// Microsoft's choice among duplicate codes, except for five single bytes added below. Table lookups
// keep large files fast.
struct tables {
    bool ok = false;
    std::array<char16_t, 256> single{};
    std::array<char16_t, 65536> dbl{};  // index lead * 256 + trail
    std::array<uint16_t, 65536> enc{};  // one byte when < 0x100, else lead * 256 + trail

    tables() {
        single.fill(no_char);
        dbl.fill(no_char);
        enc.fill(no_bytes);
        iconv_t dec = iconv_open("UTF-16LE", "CP932");
        iconv_t to = iconv_open("CP932", "UTF-16LE");
        if (dec == iconv_t(-1) || to == iconv_t(-1)) {
            if (dec != iconv_t(-1))
                iconv_close(dec);
            if (to != iconv_t(-1))
                iconv_close(to);
            return;
        }
        auto decode = [&](const unsigned char* in, size_t len) -> char16_t {
            char16_t out[2];
            char* ip = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
            char* op = reinterpret_cast<char*>(out);
            size_t il = len, ol = sizeof out;
            iconv(dec, nullptr, nullptr, nullptr, nullptr);
            if (iconv(dec, &ip, &il, &op, &ol) == size_t(-1) || il != 0 || ol != 2) {
                return no_char;
            }
            return out[0];
        };
        auto encode = [&](char16_t c) -> uint16_t {
            unsigned char out[4];
            char* ip = reinterpret_cast<char*>(&c);
            char* op = reinterpret_cast<char*>(out);
            size_t il = 2, ol = sizeof out;
            iconv(to, nullptr, nullptr, nullptr, nullptr);
            if (iconv(to, &ip, &il, &op, &ol) == size_t(-1))
                return no_bytes;
            const size_t n = sizeof out - ol;
            return n == 1 ? out[0] : n == 2 ? uint16_t(out[0] << 8 | out[1]) : no_bytes;
        };
        // Every character of the table gets the code Microsoft's encoder picks; a code that does
        // not decode back to the character (a best fit) is not taken.
        auto add_encoding = [&](char16_t c, uint16_t seen) {
            if (enc[c] != no_bytes)
                return;
            const uint16_t code = encode(c);
            const bool two = code != no_bytes && code > 0xFF;
            const unsigned char b[2] = {static_cast<unsigned char>(two ? code >> 8 : code),
                                        static_cast<unsigned char>(code & 0xFF)};
            const bool round_trip = code != no_bytes && decode(two ? b : b + 1, two ? 2 : 1) == c;
            enc[c] = round_trip ? code : seen;
        };
        for (unsigned b = 0; b < 256; ++b) {
            if (is_lead(b))
                continue;
            const unsigned char in = static_cast<unsigned char>(b);
            single[b] = decode(&in, 1);
        }
        for (unsigned l = 0; l < 256; ++l) {
            if (!is_lead(l))
                continue;
            for (unsigned t = 0; t < 256; ++t) {
                if (!is_trail(t))
                    continue;
                const unsigned char in[2] = {static_cast<unsigned char>(l),
                                             static_cast<unsigned char>(t)};
                dbl[l * 256 + t] = decode(in, 2);
            }
        }
        for (unsigned b = 0; b < 256; ++b) {
            if (single[b] != no_char)
                add_encoding(single[b], uint16_t(b));
        }
        for (unsigned i = 0; i < 65536; ++i) {
            if (dbl[i] != no_char)
                add_encoding(dbl[i], uint16_t(i));
        }
        iconv_close(dec);
        iconv_close(to);
        // The look-alikes Windows writes as the cp932 character of the same shape.
        const char16_t look_alikes[][2] = {
            {0x2212, 0xFF0D},  // − MINUS SIGN           -> － FULLWIDTH HYPHEN-MINUS
            {0x301C, 0xFF5E},  // 〜 WAVE DASH            -> ～ FULLWIDTH TILDE
            {0x2016, 0x2225},  // ‖ DOUBLE VERTICAL LINE -> ∥ PARALLEL TO
            {0x2014, 0x2015},  // — EM DASH              -> ― HORIZONTAL BAR
            {0x00A2, 0xFFE0},  // ¢                      -> ￠
            {0x00A3, 0xFFE1},  // £                      -> ￡
            {0x00AC, 0xFFE2},  // ¬                      -> ￢
        };
        for (const auto& pair : look_alikes)
            enc[pair[0]] = enc[pair[1]];
        // Five single bytes that the C library rejects but Microsoft's table maps, so that a file
        // holding them reads and writes back as Windows does.
        const char16_t windows_singles[][2] = {
            {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3},
        };
        for (const auto& pair : windows_singles) {
            single[pair[0]] = pair[1];
            enc[pair[1]] = pair[0];
        }
        ok = single[u'A'] == u'A' && enc[u'A'] == u'A';
    }
};

const tables& cp932() {
    static const std::unique_ptr<tables> t = std::make_unique<tables>();
    return *t;
}

void note_lost(encode_loss* loss, QStringView c) {
    if (!loss)
        return;
    ++loss->count;
    if (loss->chars.size() < listed_chars * 2 && !loss->chars.contains(c))
        loss->chars += c;
}

}  // namespace

bool cp932_available() {
    return cp932().ok;
}

void encode_cp932(QStringView text, QByteArray& out, encode_loss* loss) {
    const tables& t = cp932();
    const qsizetype start = out.size();
    out.resize(start + text.size() * 2);
    char* w = out.data() + start;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            note_lost(loss, text.mid(i, 2));  // outside the BMP: never in cp932
            *w++ = '?';
            ++i;
            continue;
        }
        const uint16_t code = t.ok ? t.enc[c] : no_bytes;
        if (code == no_bytes) {
            note_lost(loss, text.mid(i, 1));
            *w++ = '?';
        } else if (code > 0xFF) {
            *w++ = char(code >> 8);
            *w++ = char(code & 0xFF);
        } else {
            *w++ = char(code);
        }
    }
    out.truncate(w - out.data());
}

QByteArray encode_cp932(QStringView text, encode_loss* loss) {
    QByteArray out;
    encode_cp932(text, out, loss);
    return out;
}

qsizetype decode_cp932(QByteArrayView bytes, QString& out) {
    const tables& t = cp932();
    const qsizetype start = out.size();
    out.resize(start + bytes.size());
    QChar* w = out.data() + start;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype invalid = 0;
    for (qsizetype i = 0; i < n;) {
        const unsigned b = in[i];
        char16_t c;
        if (is_lead(b)) {
            if (i + 1 < n && is_trail(in[i + 1])) {
                c = t.dbl[b * 256 + in[i + 1]];
                i += 2;
            } else {
                c = no_char;  // a lead byte without its trail: the next byte starts afresh
                i += 1;
            }
        } else {
            c = t.single[b];
            i += 1;
        }
        if (c == no_char) {
            ++invalid;
            c = QChar::ReplacementCharacter;
        }
        *w++ = QChar(c);
    }
    out.truncate(w - out.data());
    return invalid;
}

QString decode_cp932(QByteArrayView bytes, qsizetype* invalid) {
    QString out;
    const qsizetype bad = decode_cp932(bytes, out);
    if (invalid)
        *invalid = bad;
    return out;
}

}  // namespace textfile
