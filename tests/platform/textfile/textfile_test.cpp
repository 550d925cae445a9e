// cp932 + CR LF files: what round-trips, what Windows' look-alikes become, and that every loss
// and every invalid byte is reported rather than written or read as silent garbage.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/textfile/cp932.h"
#include "platform/textfile/textfile.h"

namespace {

QByteArray file_bytes(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void put_bytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class TextFile : public ::testing::Test {
  protected:
    QString path(const QString& name = "t.txt") const { return dir.filePath(name); }
    QTemporaryDir dir;
};

struct code_case {
    const char16_t* text;
    const char* bytes;  // cp932, as Windows writes it
};

// Microsoft's table, not strict Shift_JIS: NEC and IBM extensions, half-width katakana, and the
// ASCII controls left as they are.
TEST_F(TextFile, Cp932CharactersRoundTripThroughAFile) {
    const code_case cases[] = {
        {u"髙橋㈱", "\xFB\xFC\x8B\xB4\x87\x8A"},
        {u"Ⅰ①～", "\x87\x54\x87\x40\x81\x60"},
        {u"ｸﾗｲｱﾝﾄ", "\xB8\xD7\xB2\xB1\xDD\xC4"},
        {u"ⅰ∵≒￢", "\xFA\x40\x81\xE6\x81\xE0\x81\xCA"},
        {u"a\\b~c", "a\\b~c"},
        {u"\x1A\x1C\x7F", "\x1A\x1C\x7F"},
        // The single bytes Windows reads as U+0080 and the private-use U+F8F0 to U+F8F3.
        {u"\x80\xF8F0\xF8F1\xF8F2\xF8F3", "\x80\xA0\xFD\xFE\xFF"},
        {u"", ""},
    };
    QStringList lines;
    QByteArray expected;
    for (const auto& c : cases) {
        lines << QString::fromUtf16(c.text);
        expected += QByteArray(c.bytes) + "\r\n";
    }
    const auto written = textfile::write_lines(path(), lines);
    ASSERT_TRUE(written.ok) << written.error.toStdString();
    EXPECT_TRUE(written.report.clean());
    EXPECT_EQ(file_bytes(path()), expected);

    QStringList back;
    const auto read = textfile::read_lines(path(), back);
    ASSERT_TRUE(read.ok);
    EXPECT_TRUE(read.report.clean());
    EXPECT_EQ(back, lines);
}

TEST_F(TextFile, LookAlikesBecomeTheCharactersWindowsWrites) {
    const code_case cases[] = {
        {u"\u2212", "\x81\x7C"},  // − -> －
        {u"\u301C", "\x81\x60"},  // 〜 -> ～
        {u"\u2016", "\x81\x61"},  // ‖ -> ∥
        {u"\u2014", "\x81\x5C"},  // — -> ―
        {u"\u00A2", "\x81\x91"},  // ¢ -> ￠
        {u"\u00A3", "\x81\x92"},  // £ -> ￡
        {u"\u00AC", "\x81\xCA"},  // ¬ -> ￢
    };
    for (const auto& c : cases) {
        textfile::encode_loss loss;
        EXPECT_EQ(textfile::encode_cp932(QString::fromUtf16(c.text), &loss), QByteArray(c.bytes))
            << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(loss.count, 0);
    }
}

TEST_F(TextFile, CharactersOutsideTheTableAreWrittenAsQuestionMarksAndReported) {
    // ¥ and ‾ are not turned into "\" and "~", which would change what a statement means.
    const QStringList lines = {"ok", "¥100 ‾ 😀 µ ¥", "髙"};
    const auto written = textfile::write_lines(path(), lines);
    ASSERT_TRUE(written.ok);
    EXPECT_EQ(file_bytes(path()), QByteArray("ok\r\n?100 ? ? ? ?\r\n\xFB\xFC\r\n"));
    EXPECT_EQ(written.report.lost, 5);
    EXPECT_EQ(written.report.lost_chars, "¥‾😀µ");
    EXPECT_EQ(written.report.lost_lines, QList<qsizetype>{2});

    textfile::encode_loss loss;
    EXPECT_EQ(textfile::encode_cp932(u"a\xD800"
                                     "b",
                                     &loss),
              "a?b");  // a lone surrogate
    EXPECT_EQ(loss.count, 1);
}

TEST_F(TextFile, InvalidBytesAreReadAsReplacementCharactersAndReported) {
    // A lead byte at the line end, an unassigned double-byte code, a lead byte before a byte
    // that cannot follow it.
    put_bytes(path(), "ok\r\nx\x81\r\n\x85\x40y\r\nz\x81!\r\n\x82\xA0\r\n");
    QStringList lines;
    const auto read = textfile::read_lines(path(), lines);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(lines, (QStringList{"ok", "x\uFFFD", "\uFFFDy", "z\uFFFD!", "あ"}));
    EXPECT_EQ(read.report.invalid, 3);
    EXPECT_EQ(read.report.invalid_lines, (QList<qsizetype>{2, 3, 4}));
}

TEST_F(TextFile, ReaderAcceptsCrLfAndBareLfAndStripsThem) {
    const struct {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"a\r\nb\nc", {"a", "b", "c"}},
        {"a\r\n", {"a"}},
        {"\r\n\r\n", {"", ""}},
        {"a\rb\r\n", {"a\rb"}},  // a CR alone is no line end
        {"a\r\r\n", {"a\r"}},
    };
    for (const auto& c : cases) {
        put_bytes(path(), c.bytes);
        QStringList lines;
        ASSERT_TRUE(textfile::read_lines(path(), lines).ok);
        EXPECT_EQ(lines, c.lines) << c.bytes.toStdString();
    }
}

// Lines longer than the reader's buffer, and double-byte characters and CR LF pairs falling on
// its boundaries, come back whole.
TEST_F(TextFile, LongLinesAndManyLinesStreamThrough) {
    QStringList lines;
    lines << QString(70000, u'a') + "髙" << QString(65535, u'ｸ') << QString(131071, u'漢');
    for (int i = 0; i < 20000; ++i)
        lines << QString("行%1,①,%2").arg(i).arg(QString(i % 7, u'x'));
    ASSERT_TRUE(textfile::write_lines(path(), lines).ok);

    textfile::line_reader reader;
    ASSERT_TRUE(reader.open(path()));
    QString line;
    qsizetype n = 0;
    while (reader.read_line(line) == 1) {
        ASSERT_EQ(line, lines[n]) << "line " << n + 1;
        ++n;
    }
    EXPECT_EQ(n, lines.size());
    EXPECT_EQ(reader.line_number(), lines.size());
    EXPECT_EQ(reader.read_line(line), 0);
}

TEST_F(TextFile, OpenFailuresAreReported) {
    QStringList lines;
    const auto read = textfile::read_lines(path("missing.txt"), lines);
    EXPECT_FALSE(read.ok);
    EXPECT_FALSE(read.error.isEmpty());

    const auto written = textfile::write_lines(dir.filePath("no/such/dir/x.txt"), {"a"});
    EXPECT_FALSE(written.ok);
    EXPECT_FALSE(written.error.isEmpty());
}

TEST_F(TextFile, ReplaceTakesEffectOnlyAtCloseAndAppendAdds) {
    ASSERT_TRUE(textfile::write_lines(path(), {"old"}).ok);
    {
        textfile::line_writer writer;
        ASSERT_TRUE(writer.open(path()));
        ASSERT_TRUE(writer.write_line(u"new"));
        // destroyed without close(): the old file stays
    }
    EXPECT_EQ(file_bytes(path()), "old\r\n");

    textfile::line_writer writer;
    ASSERT_TRUE(writer.open(path(), /*append=*/true));
    ASSERT_TRUE(writer.write_line(u"次"));
    ASSERT_TRUE(writer.close());
    EXPECT_EQ(file_bytes(path()), "old\r\n\x8E\x9F\r\n");
}

// A file is UTF-8 or cp932 as a whole: half-width katakana pairs that are also UTF-8 read as
// cp932, Japanese UTF-8 that decodes as cp932 without an error is caught, and bytes far into the
// file take part. Only the lines beyond ASCII of a UTF-8 file are refused.
TEST_F(TextFile, TheFileAsAWholeTellsUtf8FromCp932) {
    const QByteArray utf8_japanese = QString("日本").toUtf8();
    ASSERT_EQ(textfile::decode_cp932(utf8_japanese).size(), 4);  // no error as cp932
    const QByteArray overlong("\xE0\x80\xB1\r\n");
    const QByteArray surrogate("\xED\xA0\xB1\r\n");
    for (const QByteArray& bytes : {overlong, surrogate}) {
        qsizetype invalid = -1;
        EXPECT_EQ(textfile::decode_cp932(bytes, &invalid).size(), 4);
        EXPECT_EQ(invalid, 0);
    }
    QByteArray far_ascii;
    while (far_ascii.size() < 200000) {
        far_ascii += "0123456789,abcdefghij\r\n";
    }
    const struct {
        const char* name;
        QByteArray bytes;
        qsizetype utf8_line;
        QList<qsizetype> refused;  // lines whose line_is_cp932() is false
    } cases[] = {
        {"cp932 katakana pair that is valid UTF-8", textfile::encode_cp932(u"95,ﾊｲ,X\r\n"), 0, {}},
        {"cp932 katakana, one pair valid UTF-8", textfile::encode_cp932(u"ﾊｲ\r\nｱｲｳ\r\n"), 0, {}},
        {"cp932 kanji", textfile::encode_cp932(u"1,日本語テキスト,①～\r\n"), 0, {}},
        {"UTF-8 that decodes as cp932",
         "SELECT 1\r\n" + utf8_japanese + "\r\nx\r\n" + utf8_japanese,
         2,
         {2, 4}},
        {"a UTF-8 byte order mark", "\xEF\xBB\xBFSELECT 1\r\n", 1, {1}},
        // Two-byte UTF-8 alone is taken for half-width katakana: «café» reads «cafﾃｩ».
        {"UTF-8 of two-byte characters only", QString("café\r\n").toUtf8(), 0, {}},
        {"cp932 shown far into the file",
         textfile::encode_cp932(u"ﾊｲ\r\n") + far_ascii + textfile::encode_cp932(u"ｱ\r\n"),
         0,
         {}},
        {"UTF-8 shown far into the file",
         textfile::encode_cp932(u"ﾊｲ\r\n") + far_ascii + utf8_japanese + "\r\n",
         1,
         {1, 2 + qsizetype(far_ascii.count('\n'))}},
        {"invalid bytes, no UTF-8", "a\r\n\x82\r\n", 0, {2}},
        // A kanji and a half-width katakana whose bytes are UTF-8's shape of a character that
        // UTF-8 forbids: an overlong form, a surrogate.
        {"cp932 shaped as an overlong UTF-8 form", overlong, 0, {}},
        {"cp932 shaped as a UTF-8 surrogate", surrogate, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put_bytes(path(), c.bytes);
        textfile::line_reader reader;
        ASSERT_TRUE(reader.open(path()));
        QStringList lines;
        QList<qsizetype> refused;
        QString line;
        while (reader.read_line(line) == 1) {
            lines << line;
            if (!reader.line_is_cp932()) {
                refused << reader.line_number();
            }
        }
        EXPECT_EQ(reader.report().utf8_line, c.utf8_line);
        EXPECT_EQ(refused, c.refused);
        // Every line is read once, in order, whatever the decision looked at.
        EXPECT_EQ(lines.join("\r\n") + "\r\n",
                  textfile::decode_cp932(c.bytes.endsWith('\n') ? c.bytes : c.bytes + "\r\n"));
    }
}

}  // namespace
