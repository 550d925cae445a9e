// The data search without widgets: the comparison rule against its literal form (both texts in
// upper case, then a substring), the kinds whose cells need no text, and the walk over a
// storage: start position, the position within a row, selected rows, null cells and the stop.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <limits>

#include "grid/core/grid_storage.h"
#include "search/grid_search.h"

namespace {

// The rule as written: a substring, both texts in upper case without the case option.
bool literal_rule(const QString& find, bool match_case, const QString& candidate) {
    // toUpper() may lengthen a text, as ß becomes SS, so the comparison has to be made on the
    // converted texts and not character by character.
    return match_case ? candidate.contains(find) : candidate.toUpper().contains(find.toUpper());
}

// Each row is checked twice, against the matcher and against literal_rule, so a wrong expectation
// in the table shows up as well.
TEST(text_matcher, follows_the_rule_for_cases_of_note) {
    const struct {
        const char* find;
        bool match_case;
        const char* candidate;
        bool matches;
    } cases[] = {
        {"ab", false, "xAbz", true},   {"ab", true, "xAbz", false},
        {"Ab", true, "xAbz", true},    {"ss", false, "Straße", true},  // ß is SS in upper case
        {"ß", false, "STRASSE", true}, {"é", false, "CAFÉ", true},
        {"ａ", false, "ＸＡＹ", true},  // full-width letters have cases too
        {"ｱﾝ", false, "ｸﾗｲｱﾝﾄ", true}, {"髙橋", false, "株式会社髙橋㈱", true},
        {"𐐨", false, "x𐐀y", true},  // outside the BMP: a surrogate pair
        {"𐐨", true, "x𐐀y", false},     {"  ", false, "a  b", true},
        {"  ", false, "a b", false},   {"abcdefghij", false, "abc", false},
        {"ab", false, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.find) + " in " + c.candidate);
        const QString find = QString::fromUtf8(c.find);
        const QString candidate = QString::fromUtf8(c.candidate);
        EXPECT_EQ(text_matcher(find, c.match_case).matches(candidate), c.matches);
        EXPECT_EQ(literal_rule(find, c.match_case, candidate), c.matches);
    }
}

TEST(text_matcher, agrees_with_the_literal_rule_for_every_character) {
    // Each character as the search text and inside a candidate, both ways round, against
    // its upper case: the in-place comparison must never differ from toUpper().
    for (char32_t u = 1; u < 0x10000; ++u) {
        // Half a surrogate pair is no character by itself. Pairs are covered by the 𐐨 rows of the
        // test above.
        if (QChar::isSurrogate(u)) {
            continue;
        }
        const QString c{QChar(char16_t(u))};
        const QString upper = c.toUpper();
        // The character stands between two letters, then its upper case does, and then its lower
        // case ends the text, where a comparison could run past the end. For ß the first two are
        // xßy and xSSy, so lengths differ between search text and candidate.
        const QString candidates[] = {"x" + c + "y", "x" + upper + "y", "q" + c.toLower()};
        for (const QString& candidate : candidates) {
            for (const QString& find : {c, upper}) {
                ASSERT_EQ(text_matcher(find, false).matches(candidate),
                          literal_rule(find, false, candidate))
                    << "U+" << std::hex << unsigned(u);
            }
        }
    }
}

// The fold option: look-alike pairs, each found by the other with the option and not without.
TEST(text_matcher, with_the_fold_option_look_alikes_find_each_other) {
    const struct {
        const char* one;
        const char* other;
    } look_alikes[] = {
        {"ｱ", "ア"},
        {"ア", "あ"},
        {"ｱ", "あ"},
        {"Ａ", "A"},
        {"ａ", "A"},
        {"１２３", "123"},
        {"ｶﾞｲﾄﾞ", "ガイド"},
        {"ﾊﾟﾝ", "ぱん"},
        {"か\u3099", "ガ"},  // a combining voiced mark
        {"ｸﾗｲｱﾝﾄ", "くらいあんと"},
        {"ゝ", "ヽ"},
        {"ＫＡＶＯＴ", "kavot"},
        {"①", "1"},
        {"㈱", "(株)"},
        {"　", " "},  // the ideographic space
        {"－", "-"},
        {"ｰ", "ー"},
    };
    // Both directions are tried because folding must apply to the search text and to the candidate
    // alike. The letters around the match make it a true substring search.
    for (const auto& pair : look_alikes) {
        const QString one = QString::fromUtf8(pair.one);
        const QString other = QString::fromUtf8(pair.other);
        SCOPED_TRACE((one + " / " + other).toStdString());
        EXPECT_TRUE(text_matcher(one, false, true).matches("x" + other + "y"));
        EXPECT_TRUE(text_matcher(other, false, true).matches("x" + one + "y"));
        // Without the third argument folding is off, and the same pair must stay apart.
        EXPECT_FALSE(text_matcher(one, false).matches("x" + other + "y"));
    }
    // The case option still tells letters apart after folding; other texts stay apart.
    EXPECT_FALSE(text_matcher("ａ", true, true).matches(QStringLiteral("A")));
    // Folding changes the width, ａ to a, but leaves the case to match_case, so a is found and A is
    // not.
    EXPECT_TRUE(text_matcher("ａ", true, true).matches(QStringLiteral("a")));
    EXPECT_FALSE(text_matcher("ア", false, true).matches(QStringLiteral("イ")));
    EXPECT_FALSE(text_matcher("ガ", false, true).matches(QStringLiteral("カ")));
    EXPECT_FALSE(text_matcher("ﾊﾟ", false, true).matches(QStringLiteral("ハ")));
    // A number's written text is found by full-width digits.
    grid_storage s({value_kind::integer});
    // insert_row(0) appends and returns the number of the new row. Rows and columns count from 1
    // here.
    ASSERT_TRUE(s.set_item(s.insert_row(0), 1, qlonglong(20240131)));
    // Folded, this is 013, which stands in 20240131 from the fifth digit on. The integer column
    // must not be ruled out because the digits typed were full-width.
    const text_matcher digits(QStringLiteral("０１３"), false, true);
    const bool stop = false;
    int within = 1;
    EXPECT_EQ(data_search(s, digits, {1}, false).run(1, within, stop, {}).end,
              data_search_result::hit);
}

TEST(text_matcher, with_the_fold_option_agrees_with_the_folded_texts_for_every_character) {
    for (char32_t u = 1; u < 0x10000; ++u) {
        if (QChar::isSurrogate(u)) {
            continue;
        }
        const QString c{QChar(char16_t(u))};
        // The neighbours are chosen for voiced marks, which fold together with the letter before
        // them. For ｶ the last candidate is ｶﾞ, which folds to one voiced character, so the search
        // for ｶ alone must miss. In the middle one the character itself may be the mark.
        for (const QString& candidate : {"x" + c + "y", "ｶ" + c, c + "ﾞ"}) {
            for (const bool match_case : {false, true}) {
                // The expected answer folds the whole candidate first and searches afterwards. A
                // matcher that folds one character at a time has to look ahead for a mark to
                // agree.
                ASSERT_EQ(text_matcher(c, match_case, true).matches(candidate),
                          folded_text(candidate, match_case).contains(folded_text(c, match_case)))
                    << "U+" << std::hex << unsigned(u) << " case " << match_case;
            }
        }
    }
}

// Cells of every kind, as the grid stores and writes them.
grid_storage storage_of_every_kind() {
    // One column for each kind other than text, so the column number picks the kind in the tests
    // that use this storage.
    grid_storage s({value_kind::integer, value_kind::real, value_kind::decimal, value_kind::date,
                    value_kind::datetime, value_kind::time});
    // The values sit at the edges of their kinds: the smallest integer, infinity and NaN, an
    // exponent, a decimal too long for 64 bits, years 1 and 9999, and milliseconds. An empty
    // QVariant makes a null cell.
    const QVariant rows[][6] = {
        {qlonglong(-5), 1.5, QString("-12.340"), QDate(2024, 1, 31),
         QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 123)), QTime(7, 8, 9)},
        {qlonglong(std::numeric_limits<qlonglong>::min()), -2.5e-300, QString("0.5"),
         QDate(1, 1, 1), QDateTime(QDate(1999, 12, 31), QTime(0, 0)), QTime(0, 0)},
        {qlonglong(0), std::numeric_limits<double>::infinity(), QString("12345678901234567890"),
         QDate(9999, 12, 31), QDateTime(QDate(2000, 1, 1), QTime(12, 0, 0, 5)), QTime(23, 59)},
        {qlonglong(7), std::numeric_limits<double>::quiet_NaN(), QString("-0.0001"), QVariant(),
         QVariant(), QVariant()},
        {qlonglong(8), 1e20, QVariant(), QVariant(), QVariant(), QVariant()},
    };
    for (const auto& row : rows) {
        const long r = s.insert_row(0);
        // Storage columns start at 1 and the array at 0, hence row[c - 1].
        for (int c = 1; c <= 6; ++c) {
            EXPECT_TRUE(s.set_item(r, c, row[c - 1])) << r << "," << c;
        }
    }
    return s;
}

// can_match rules out a whole kind before its cells are read. A wrong yes only costs time, but a
// wrong no would lose hits, so the first loop checks that no text really shown is ever refused.
TEST(text_matcher, numbers_and_dates_are_looked_at_only_when_their_text_could_match) {
    const grid_storage s = storage_of_every_kind();
    // Every cell's own text, and every character of it, may match its kind.
    for (long r = 1; r <= s.row_count(); ++r) {
        for (int c = 1; c <= s.column_count(); ++c) {
            const QString text = s.item_text(r, c);
            for (bool match_case : {false, true}) {
                // Null cells give an empty text, which is no search text and is passed over.
                EXPECT_TRUE(text.isEmpty() || text_matcher(text, match_case).can_match(s.kind(c)))
                    << text.toStdString();
                for (const QChar ch : text) {
                    // Single characters make sure that each one a kind can write is accepted by
                    // itself, signs and separators included.
                    EXPECT_TRUE(text_matcher(ch, match_case).can_match(s.kind(c)))
                        << text.toStdString();
                }
            }
        }
    }
    for (int c = 1; c <= s.column_count(); ++c) {
        // The letters b and c occur in no text of these six kinds, so the search can skip their
        // cells altogether.
        EXPECT_FALSE(text_matcher("abc", false).can_match(s.kind(c)));
        EXPECT_FALSE(text_matcher("１", false).can_match(s.kind(c)));  // a full-width digit
    }
    EXPECT_TRUE(text_matcher("abc", false).can_match(value_kind::text));
    // Reals are the kind with letters in their texts, from exponents and infinity, and without the
    // case option either case must pass.
    EXPECT_TRUE(text_matcher("E+", false).can_match(value_kind::real));
    EXPECT_TRUE(text_matcher("inf", false).can_match(value_kind::real));
}

TEST(data_search, numbers_and_dates_match_as_their_exact_text_would) {
    // Their texts are written and compared in place: every answer must be the literal rule's
    // on the text the grid shows, for search texts cut from those texts and a few others.
    const grid_storage s = storage_of_every_kind();
    // Handpicked texts, some of which match nowhere: exponents and the names of infinity and NaN
    // in both cases, a negative zero, and pieces that run across a separator.
    QStringList finds = {"e+", "E-3",   "inf",    "INFINITY", "nan",
                         "-0", "00:00", "/31 23", "99999999"};
    for (long r = 1; r <= s.row_count(); ++r) {
        for (int c = 1; c <= s.column_count(); ++c) {
            const QString text = s.item_text(r, c);
            // Pieces of four characters start at every third one, so neighbours overlap by one. A
            // text of ten characters gives pieces from 0, 3, 6 and 9, the last being a single
            // character.
            for (qsizetype from = 0; from < text.size(); from += 3) {
                finds << text.mid(from, 4);
            }
            // The whole text, the text without its first character, and its digits alone. From
            // -12.340 come -12.340, 12.340 and 12340, and the last must miss that cell because the
            // point is part of the text.
            finds << text << text.mid(1) << QString(text).remove(QRegularExpression("[^0-9]"));
        }
    }
    finds.removeIf([](const QString& find) { return find.isEmpty(); });  // refused before
    for (const QString& find : finds) {
        for (const bool match_case : {false, true}) {
            const text_matcher matcher(find, match_case);
            for (int c = 1; c <= s.column_count(); ++c) {
                // Searching a single column lets the row of the hit name one cell exactly.
                const data_search search(s, matcher, {c}, false);
                for (long r = 1; r <= s.row_count(); ++r) {
                    SCOPED_TRACE(QString("%1 in %2 (case %3)")
                                     .arg(find, s.item_text(r, c))
                                     .arg(match_case)
                                     .toStdString());
                    // run() takes this by reference and changes it, so it starts afresh for every
                    // cell.
                    int within = 1;
                    const bool stop = false;
                    const data_search_result hit = search.run(r, within, stop, {});
                    // The walk goes on below r when the cell there does not match, so a hit in a
                    // later row counts as a miss for this one.
                    const bool found_here = hit.end == data_search_result::hit && hit.row == r;
                    // The null check comes first because a null cell must not match whatever text
                    // stands for it.
                    EXPECT_EQ(found_here, !s.is_null(r, c) &&
                                              literal_rule(find, match_case, s.item_text(r, c)));
                }
            }
        }
    }
}

// Rows of three text columns; "" is a null cell.
grid_storage texts(const std::vector<std::vector<const char*>>& rows) {
    grid_storage s({value_kind::text, value_kind::text, value_kind::text});
    for (const auto& row : rows) {
        const long r = s.insert_row(0);
        for (int c = 1; c <= 3; ++c) {
            const QString text = QString::fromUtf8(row[c - 1]);
            // An empty string turns into an empty QVariant, so these tables cannot hold a text
            // cell that is empty without being null.
            s.set_item(r, c, text.isEmpty() ? QVariant() : QVariant(text));
        }
    }
    return s;
}

TEST(data_search, walks_rows_and_columns_from_the_start_position) {
    // Each case gets its own storage, since selecting rows changes it and would carry over into
    // the next case.
    const auto five_rows = [] {
        return texts({
            {"xAbz", "-", "-"},  // 1
            {"-", "ab", "AB"},   // 2: two hits
            {"", "", ""},        // 3: nulls
            {"-", "-", "abc"},   // 4
            {"ab", "-", "-"},    // 5
        });
    };
    // The position within a row counts places in the column list, not grid columns, and applies to
    // the start row only. Row 2 holds hits in columns 2 and 3: starting at 3 skips the first and
    // gives position 3, while starting at 4 leaves the row and finds row 4.
    const struct {
        const char* what;
        std::vector<int> columns;
        long from_row;
        int within;
        std::vector<long> selected;
        data_search_result::end_kind end;
        long row;
        int position;
        // It equals the position of a hit in the start row, and is 1 once the walk has moved on.
        // Starting at row 1 with 2, the hit is at row 2, position 2, yet 1 is left here.
        int within_after;  // what the walk leaves in the position within a row
    } cases[] = {
        {"first cell", {1, 2, 3}, 1, 1, {}, data_search_result::hit, 1, 1, 1},
        {"after it in the row", {1, 2, 3}, 1, 2, {}, data_search_result::hit, 2, 2, 1},
        {"the right one of two", {1, 2, 3}, 2, 3, {}, data_search_result::hit, 2, 3, 3},
        {"past the row", {1, 2, 3}, 2, 4, {}, data_search_result::hit, 4, 3, 1},
        {"past the end", {1, 2, 3}, 5, 2, {}, data_search_result::none, 0, 0, 1},
        {"a start row beyond the rows", {1, 2, 3}, 9, 1, {}, data_search_result::none, 0, 0, 1},
        {"listed columns in list order", {3}, 1, 1, {}, data_search_result::hit, 2, 1, 1},
        {"list position after a hit", {2, 3}, 2, 2, {}, data_search_result::hit, 2, 2, 2},
        {"selected rows 3 and 5 skip 4", {1, 2, 3}, 1, 1, {3, 5}, data_search_result::hit, 5, 1, 1},
        {"only selected rows, none after",
         {1, 2, 3},
         3,
         1,
         {1, 3},
         data_search_result::none,
         0,
         0,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        grid_storage storage = five_rows();
        for (long r : c.selected) {
            storage.select_row(r, true);
        }
        const text_matcher matcher("ab", false);
        // The last argument limits the walk to selected rows. Cases without a selection pass false
        // and walk them all.
        const data_search search(storage, matcher, c.columns, !c.selected.empty());
        int within = c.within;
        const bool stop = false;
        const data_search_result result = search.run(c.from_row, within, stop, {});
        EXPECT_EQ(result.end, c.end);
        EXPECT_EQ(result.row, c.row);
        EXPECT_EQ(result.position, c.position);
        EXPECT_EQ(within, c.within_after);
    }
}

// Row 1 is null in both columns and row 2 holds a zero in both. A null integer read as its stored
// number could pass for 0 and give a hit in row 1.
TEST(data_search, a_null_cell_never_matches) {
    grid_storage s({value_kind::integer, value_kind::text});
    s.insert_row(0);
    s.set_item(1, 1, QVariant());
    s.set_item(1, 2, QVariant());
    s.insert_row(0);
    s.set_item(2, 1, qlonglong(0));
    s.set_item(2, 2, QString("0"));
    const text_matcher matcher("0", true);
    const data_search search(s, matcher, {1, 2}, false);
    int within = 1;
    const bool stop = false;
    const data_search_result result = search.run(1, within, stop, {});
    EXPECT_EQ(result.end, data_search_result::hit);
    EXPECT_EQ(result.row, 2);
    EXPECT_EQ(result.position, 1);
}

TEST(data_search, finds_values_kept_as_the_databases_own_text) {
    // A time of 24:00:00 and a NaN decimal do not fit their typed forms: any character may be
    // in them, whatever their column's kind.
    grid_storage s({value_kind::time, value_kind::decimal});
    // add_rows returns the index of the first new row, and the put functions count columns from 0.
    // The hits below are given in rows and columns counted from 1.
    const std::uint32_t first = s.add_rows(2);
    const std::u16string day_end = u"24:00:00", nan = u"NaN";
    s.put_kept_text(0, first, day_end.data(), day_end.size());
    s.put_kept_text(1, first, nan.data(), nan.size());
    // 3723000000 microseconds are 3723 seconds: 3600 + 120 + 3, that is 01:02:03.
    s.put_micros(0, first + 1, 3723000000LL);  // 01:02:03
    s.put_decimal(1, first + 1, "1.5", 3);
    const struct {
        const char* find;
        long row;
        int position;
    } cases[] = {{"24:00", 1, 1}, {"nan", 1, 2}, {"01:02", 2, 1}, {"1.5", 2, 2}};
    // No typed decimal contains the letters of nan, so ruling the column out by its kind alone
    // would lose row 1. The row 2 cases show that typed values in the same columns are still
    // found.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.find);
        const text_matcher matcher(c.find, false);
        const data_search search(s, matcher, {1, 2}, false);
        int within = 1;
        const bool stop = false;
        const data_search_result result = search.run(1, within, stop, {});
        EXPECT_EQ(result.end, data_search_result::hit);
        EXPECT_EQ(result.row, c.row);
        EXPECT_EQ(result.position, c.position);
    }
}

TEST(data_search, integers_are_found_by_all_their_digits_and_sign) {
    grid_storage s({value_kind::integer});
    // Row numbers follow the order of this list, 1 to 7. The smallest value is there because its
    // digits without the sign, 9223372036854775808, do not fit in a qlonglong, so it cannot simply
    // be negated to write them.
    const qlonglong values[] = {std::numeric_limits<qlonglong>::min(), -1234567, 0, 9, 10, 99999999,
                                std::numeric_limits<qlonglong>::max()};
    for (const qlonglong v : values) {
        s.set_item(s.insert_row(0), 1, v);
    }
    // Digits are compared as text, not as numbers: 1234567 is found inside -1234567, and 0 inside
    // 10 and both extremes. Zero has no sign, so -0 finds nothing, and a search text of twenty
    // digits is longer than any value and must miss without overflowing.
    const struct {
        const char* find;
        std::vector<long> rows;
    } cases[] = {
        {"-9223372036854775808", {1}},
        {"9223372036854775807", {7}},
        {"-1234567", {2}},
        {"1234567", {2}},
        {"0", {1, 3, 5, 7}},
        {"99999999", {6}},
        {"10", {5}},
        {"-0", {}},
        {"92233720368547758070", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.find);
        const text_matcher matcher(c.find, false);
        const data_search search(s, matcher, {1}, false);
        std::vector<long> found;
        int within = 1;
        const bool stop = false;
        // Each search resumes in the row after the last hit, so all matching rows are collected in
        // order until the walk ends without one.
        for (data_search_result r = search.run(1, within, stop, {});
             r.end == data_search_result::hit; r = search.run(r.row + 1, within, stop, {})) {
            found.push_back(r.row);
            within = 1;
        }
        EXPECT_EQ(found, c.rows);
    }
}

TEST(data_search, repeated_dates_and_reals_give_the_same_answer_every_time) {
    // Such cells are matched once per distinct value: a remembered answer must be the answer.
    grid_storage s({value_kind::date, value_kind::real});
    const QDate d1(2024, 1, 31), d2(1999, 12, 1);
    // Values repeat both in adjacent rows and after a different one, so a remembered answer is
    // used again for hits and for misses. The null row 5 lies between repeats and must not take
    // over the answer of the row above.
    const QVariant rows[][2] = {
        {d1, 1.5}, {d1, 1.5}, {d2, 2.25}, {d1, 1.5}, {QVariant(), QVariant()},
        {d1, 1.5}, {d2, 2.25}};
    for (const auto& row : rows) {
        const long r = s.insert_row(0);
        s.set_item(r, 1, row[0]);
        s.set_item(r, 2, row[1]);
    }
    const struct {
        const char* find;
        std::vector<long> rows;
    } cases[] = {
        {"1999/12", {3, 7}}, {"2.2", {3, 7}}, {"/31", {1, 2, 4, 6}}, {"1.5", {1, 2, 4, 6}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.find);
        const text_matcher matcher(c.find, false);
        const data_search search(s, matcher, {1, 2}, false);
        std::vector<long> found;
        long from = 1;
        int within = 1;
        const bool stop = false;
        for (data_search_result r = search.run(from, within, stop, {});
             r.end == data_search_result::hit; r = search.run(from, within, stop, {})) {
            found.push_back(r.row);
            from = r.row + 1;  // one hit a row here: each text fits one column only
            within = 1;
        }
        EXPECT_EQ(found, c.rows);
    }
}

TEST(data_search, a_stop_ends_the_walk_before_the_next_row_and_keeps_the_position) {
    grid_storage s({value_kind::text});
    for (int i = 0; i < 5000; ++i) {
        s.insert_row(0);
        // The row was just appended, so row_count() is its number.
        s.set_item(s.row_count(), 1, QString("row %1").arg(i));
    }
    // The only match is in the last row, so a hit proves that the walk went through all 5000.
    s.set_item(5000, 1, QString("found"));
    const text_matcher matcher("found", false);
    data_search search(s, matcher, {1}, false);
    search.breathe_ms = 0;  // a breath at every look at the clock

    // The flag is passed by reference and read while the walk runs, which is how the callback
    // further down can end it.
    bool stop = true;  // asked before the walk: not one row is read
    int within = 1;
    EXPECT_EQ(search.run(1, within, stop, {}).end, data_search_result::stopped);

    stop = false;
    int breaths = 0;
    within = 1;
    const data_search_result stopped = search.run(1, within, stop, [&] {
        ++breaths;
        stop = true;  // the click on 中止 arrives in the first breath
    });
    EXPECT_EQ(stopped.end, data_search_result::stopped);
    // A second breath would mean that the walk went on after the flag was set.
    EXPECT_EQ(breaths, 1);

    stop = false;
    breaths = 0;
    // run() may have changed the position, so it is set back before the walk is repeated from row
    // 1.
    within = 1;
    const data_search_result found = search.run(1, within, stop, [&] { ++breaths; });
    EXPECT_EQ(found.end, data_search_result::hit);
    EXPECT_EQ(found.row, 5000);
    // The exact number is left open because it depends on how often the walk looks at the clock.
    EXPECT_GT(breaths, 1);  // between rows, all along the walk
}

// The callback may change the storage, so the walk has to look at the row count again after each
// breath before it reads another row. The clearing must also happen before row 2000 is reached, or
// the result would be a hit.
TEST(data_search, rows_that_vanish_during_a_breath_end_the_walk) {
    grid_storage s({value_kind::text});
    for (int i = 0; i < 2000; ++i) {
        s.insert_row(0);
        s.set_item(s.row_count(), 1, QString("x"));
    }
    s.set_item(2000, 1, QString("found"));
    const text_matcher matcher("found", false);
    data_search search(s, matcher, {1}, false);
    search.breathe_ms = 0;
    const bool stop = false;
    int within = 1;
    // Another command clears the grid while the window breathes.
    const data_search_result result = search.run(1, within, stop, [&] { s.clear_rows(); });
    // The end is none and not stopped, because the stop flag was never set: the walk simply ran
    // out of rows.
    EXPECT_EQ(result.end, data_search_result::none);
}

}  // namespace
