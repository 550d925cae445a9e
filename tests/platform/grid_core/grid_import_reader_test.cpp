// Cutting records: the character search that finds the fields' ends, at every place in a line.
#include <gtest/gtest.h>

#include <QString>

#include "platform/grid/grid_import.h"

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
