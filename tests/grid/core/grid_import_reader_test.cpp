// Cutting records: the character search that finds the fields' ends, at every place in a line.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "grid/core/grid_import.h"

namespace {

TEST(grid_import_reader, finds_a_character_at_every_place_from_every_start) {
    for (int length = 0; length <= 40; ++length) {
        for (int at = -1; at < length; ++at) {  // -1: not in the text
            QString text(length, QLatin1Char('x'));
            if (at >= 0) {
                text[at] = QLatin1Char('\t');
            }
            text += QLatin1Char('y');  // the view ends before it
            const QStringView view = QStringView(text).first(length);
            for (int from = 0; from <= length; ++from) {
                const qsizetype expected = at >= from ? at : -1;
                ASSERT_EQ(grid_import::find_char(view, from, u'\t'), expected)
                    << "length " << length << ", at " << at << ", from " << from;
            }
        }
    }
    // A character beyond Latin-1 and one that shares a byte with the one looked for.
    const QString japanese = QStringLiteral("日本\u0909語\t");
    EXPECT_EQ(grid_import::find_char(japanese, 0, u'\t'), 4);
    EXPECT_EQ(grid_import::find_char(japanese, 0, u'\u0009'), 4);
    EXPECT_EQ(grid_import::find_char(japanese, 0, u'\u0900'), -1);
}

}  // namespace

namespace {

struct record {
    long line;
    bool blank;
    QStringList fields;
    bool operator==(const record& other) const {
        return line == other.line && blank == other.blank && fields == other.fields;
    }
};

// Every record of a text, and the reader's last answer, read directly or through the pipeline.
template <typename Reader>
std::vector<record> read_all(Reader& reader, int& last) {
    std::vector<record> records;
    std::vector<QStringView> fields;
    while ((last = reader.next(fields)) == 1) {
        record r{reader.line(), reader.blank(), {}};
        for (const QStringView field : fields) {
            r.fields << field.toString();
        }
        records.push_back(r);
    }
    return records;
}

// The pipeline gives the records, their lines and the reader's failure exactly as the reader
// itself does, across its batches, and stops cleanly when dropped in the middle.
TEST(grid_import_reader, the_pipeline_reads_what_the_reader_reads) {
    QString text;
    for (int i = 1; i <= 10000; ++i) {
        text += QString::number(i) + "\t\"quoted\ttab\"\tname " + QString::number(i) + "\r\n";
        if (i % 3000 == 0) {
            text +=
                "\r\n\"two\r\nlines\"\t\"a \"\"quote\"\"\"\r\n";  // a blank line, a record of two
        }
    }
    for (const QString& ending : {QString(), QString("\"unclosed\r\nto the end")}) {
        const QString input = text + ending;
        grid_import::record_reader direct(input, grid_import::quoting::tab_text);
        int direct_last = 0;
        const std::vector<record> expected = read_all(direct, direct_last);

        grid_import::record_reader piped(input, grid_import::quoting::tab_text);
        grid_import::record_pipeline pipeline(piped);
        int piped_last = 0;
        const std::vector<record> got = read_all(pipeline, piped_last);
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
        EXPECT_EQ(piped_last, direct_last);
        EXPECT_EQ(pipeline.failed().code, direct.failed().code);
        EXPECT_EQ(pipeline.failed().line, direct.failed().line);
    }
    EXPECT_EQ(text.count("\r\n"), 10000 + 3 * 3);

    // Dropped after a few records, with the reading thread still at work.
    grid_import::record_reader reader(text, grid_import::quoting::tab_text);
    {
        grid_import::record_pipeline pipeline(reader);
        std::vector<QStringView> fields;
        ASSERT_EQ(pipeline.next(fields), 1);
        EXPECT_EQ(fields.size(), 3u);
        EXPECT_EQ(fields[1], u"quoted\ttab");
    }
}

}  // namespace
