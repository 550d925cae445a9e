// Row storage: values of every kind, nulls, row states, the delete buffer and the selection.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>

#include "grid/core/grid_rows.h"
#include "grid/core/grid_storage.h"

namespace {

// A column number in the tests below is a position in this list, so reordering it breaks their
// tables. Cell reads and set_item count columns from 1, the put_ calls from 0: the decimal column
// is 4 in set_item and 3 in put_decimal.
const QVector<value_kind> all_kinds{value_kind::text,    value_kind::integer, value_kind::real,
                                    value_kind::decimal, value_kind::date,    value_kind::datetime,
                                    value_kind::time};

// Rows 1 to n hold the integer i and the text "row i". They are filled through the put_ calls and
// so start as not_modified, which the row state test relies on.
grid_storage with_rows(int n) {
    grid_storage s({value_kind::integer, value_kind::text});
    for (int i = 1; i <= n; ++i) {
        const std::uint32_t at = s.add_rows(1);
        s.put_integer(0, at, i);
        // This string is gone at the end of each pass, while the tests read the text much later,
        // so put_text must have copied the characters by the time it returns.
        const QString t = QString("row %1").arg(i);
        s.put_text(1, at, reinterpret_cast<const char16_t*>(t.utf16()), t.size());
    }
    return s;
}

// Each value goes in through set_item and must come out in the grid's form. A decimal loses its
// plus sign and leading zeros but keeps its trailing ones, so "+0012.3400" reads "12.3400", while
// the real "1.5e3" reads "1500".
TEST(grid_storage, stores_and_reads_every_kind_by_text_and_by_value) {
    struct item {
        int column;
        QVariant given;
        QString text;  // as the grid shows it
    };
    const std::vector<item> items{
        {1, QString("東京都 ｸﾗｲｱﾝﾄ ①"), "東京都 ｸﾗｲｱﾝﾄ ①"},
        {2, QString("-9223372036854775808"), "-9223372036854775808"},
        {3, QString("1.5e3"), "1500"},
        {4, QString("+0012.3400"), "12.3400"},
        {4, QString("-.5"), "-0.5"},
        {4, QString("12345678901234567890123456.0123456789"),
         "12345678901234567890123456.0123456789"},
        {5, QString("2024/2/29"), "2024/02/29"},
        {5, QDate(1999, 12, 31), "1999/12/31"},
        {6, QString("2024-01-02T03:04:05"), "2024/01/02 03:04:05"},
        {6, QString("2024/01/02"), "2024/01/02 00:00:00"},
        {7, QString("23:59:58"), "23:59:58"},
    };
    for (const item& it : items) {
        grid_storage s(all_kinds);
        // Row 0 means append, so the single row is number 1. A new storage for each item keeps one
        // value from affecting the next.
        s.insert_row(0);
        ASSERT_TRUE(s.set_item(1, it.column, it.given)) << it.given.toString().toStdString();
        EXPECT_EQ(s.item_text(1, it.column), it.text) << it.given.toString().toStdString();
        EXPECT_FALSE(s.is_null(1, it.column));
    }
}

TEST(grid_storage, refuses_values_that_do_not_fit_and_keeps_the_cell) {
    struct item {
        int column;
        QString given;
    };
    // An empty text is refused by the integer and decimal columns, and a well-formed date is still
    // refused when the calendar has no such day, as with 30 February.
    const std::vector<item> refused{{2, "12a"}, {2, ""},           {3, "x"},         {4, "1.2.3"},
                                    {4, ""},    {5, "2024/02/30"}, {6, "yesterday"}, {7, "25:00"}};
    for (const item& it : refused) {
        grid_storage s(all_kinds);
        s.insert_row(0);
        EXPECT_FALSE(s.set_item(1, it.column, it.given)) << it.given.toStdString();
        EXPECT_TRUE(s.is_null(1, it.column));
        // The state must stay new_row: a move to new_modified would make the row count as modified
        // although no value went in.
        EXPECT_EQ(s.state(1), row_state::new_row) << "a refused value changes nothing";
    }
    grid_storage s(all_kinds);
    s.insert_row(0);
    EXPECT_TRUE(s.set_item(1, 1, QString("")));
    EXPECT_FALSE(s.is_null(1, 1)) << "an empty text is a value, not null";
}

TEST(grid_storage, decimals_keep_every_digit_from_the_database) {
    grid_storage s({value_kind::decimal});
    const std::uint32_t at = s.add_rows(3);
    // The first value has 28 digits, more than a 64-bit integer or a double can hold exactly. The
    // last one shows that the trailing zero of "-42.50" survives.
    const char* values[] = {"-123456789012345678.9012345678", "0.0000000001", "-42.50"};
    for (std::uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(s.put_decimal(0, at + i, values[i], std::strlen(values[i])));
    }
    EXPECT_EQ(s.item_text(1, 1), "-123456789012345678.9012345678");
    EXPECT_EQ(s.item_text(2, 1), "0.0000000001");
    EXPECT_EQ(s.item_text(3, 1), "-42.50");
}

// A decimal reads the same from the database's bytes and from a typed or imported text: the
// digits that fit the mantissa as a number, longer ones as their exact digits, others refused.
TEST(grid_storage, decimals_read_alike_from_bytes_and_from_text) {
    struct decimal_case {
        const char* text;
        bool accepted;
        const char* shown;
    } cases[] = {
        {"0", true, "0"},
        {"+5", true, "5"},
        {"007.50", true, "7.50"},
        {".5", true, "0.5"},
        {"5.", true, "5"},
        {"0.000", true, "0.000"},
        {"-0.001", true, "-0.001"},
        {"-123456789012345678", true, "-123456789012345678"},
        {"1234567890123456789", true, "1234567890123456789"},
        {"0.0000000000000000000001", true, "0.0000000000000000000001"},
        {"1.2.3", false, ""},
        {".", false, ""},
        {"-", false, ""},
        {"12a", false, ""},
    };
    for (const decimal_case& c : cases) {
        grid_storage s({value_kind::decimal});
        // Of these two rows the first takes the bytes and the second is left unwritten.
        // append_text_row then adds its own row, which is why the text result is read from row 3.
        const std::uint32_t at = s.add_rows(2);
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(s.put_decimal(0, at, c.text, std::strlen(c.text)), c.accepted) << c.text;
        std::vector<cell_error> refused;
        const QStringView field = text;
        EXPECT_EQ(append_text_row(s, &field, 1, 3, refused), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(s.item_text(1, 1), QString(c.shown)) << c.text;
            EXPECT_EQ(s.item_text(3, 1), QString(c.shown)) << c.text;
        }
    }
}

TEST(grid_storage, long_texts_and_many_rows_cross_chunk_boundaries_intact) {
    grid_storage s({value_kind::text, value_kind::integer});
    // Ten rows more than one chunk holds, so the last rows fall into a second chunk.
    const long n = grid_storage::chunk_rows + 10;
    const QString big(200000, QChar(u'漢'));
    const std::uint32_t first = s.add_rows(std::uint32_t(n));
    for (long i = 0; i < n; ++i) {
        // One text of 200,000 characters sits among short ones. Index 7 is row 8, since rows count
        // from 1, and its neighbours must not be disturbed by it.
        const QString t = (i == 7) ? big : QString::number(i);
        s.put_text(0, first + std::uint32_t(i), reinterpret_cast<const char16_t*>(t.utf16()),
                   t.size());
        if (i % 3 == 0) {
            s.put_null(1, first + std::uint32_t(i));
        } else {
            s.put_integer(1, first + std::uint32_t(i), i);
        }
    }
    EXPECT_EQ(s.row_count(), n);
    EXPECT_EQ(s.item_text(8, 1), big);
    EXPECT_EQ(s.item_text(n, 1), QString::number(n - 1));
    // The rows checked include the last of the first chunk and the first of the second, where a
    // wrong split of the row number would show. Row r holds i = r - 1, and its integer is null
    // when i divides by 3.
    for (long row :
         {1L, 2L, long(grid_storage::chunk_rows), long(grid_storage::chunk_rows) + 1, n}) {
        const long i = row - 1;
        EXPECT_EQ(s.is_null(row, 2), i % 3 == 0) << row;
        EXPECT_EQ(s.item(row, 2), i % 3 == 0 ? QVariant() : QVariant(qlonglong(i))) << row;
    }
}

TEST(grid_storage, row_states_follow_inserts_changes_and_deletes) {
    grid_storage s = with_rows(3);
    EXPECT_EQ(s.state(2), row_state::not_modified);

    EXPECT_TRUE(s.set_item(2, 2, QString("changed")));
    EXPECT_EQ(s.state(2), row_state::data_modified);
    EXPECT_EQ(s.original_item(2, 2).toString(), "row 2");
    EXPECT_TRUE(s.set_item(2, 2, QVariant()));  // null is allowed
    EXPECT_TRUE(s.is_null(2, 2));
    EXPECT_EQ(s.original_item(2, 2).toString(), "row 2") << "the first original stays";

    // The insert pushes the others down: the changed row is now 3 and "row 3" is now 4. The
    // deletes further on use these numbers.
    EXPECT_EQ(s.insert_row(1), 1);
    EXPECT_EQ(s.state(1), row_state::new_row);
    EXPECT_TRUE(s.is_null(1, 1) && s.is_null(1, 2));
    s.set_item(1, 1, 99);
    EXPECT_EQ(s.state(1), row_state::new_modified);
    EXPECT_EQ(s.insert_row(s.row_count() + 1), 5) << "count + 1 appends";
    EXPECT_EQ(s.insert_row(0), 6);
    // The two counted are row 1 (new_modified) and row 3 (data_modified). The empty rows 5 and 6
    // are still new_row and do not count.
    EXPECT_EQ(s.modified_count(), 2);

    // Deleting from the highest number down keeps the lower numbers valid for the next calls. The
    // delete buffer is in order of deletion, so "row 3" becomes its entry 1 and "row 2" its entry
    // 2.
    EXPECT_TRUE(s.delete_row(4));  // "row 3", unchanged
    EXPECT_TRUE(s.delete_row(3));  // "row 2", changed
    EXPECT_TRUE(s.delete_row(1));  // a new row: nothing to delete in the database
    EXPECT_FALSE(s.delete_row(9));
    EXPECT_EQ(s.row_count(), 3);
    EXPECT_EQ(s.item_text(1, 2), "row 1");
    EXPECT_EQ(s.deleted_count(), 2);
    EXPECT_EQ(s.deleted_item(1, 2).toString(), "row 3");
    // The cell was null when its row was deleted, so this text can come only from the original
    // kept at the first change.
    EXPECT_EQ(s.deleted_item(2, 2).toString(), "row 2")
        << "a deleted changed row keeps its original";
    EXPECT_EQ(s.modified_count(), 0);

    // Afterwards the delete buffer is empty and every remaining row counts as unmodified,
    // including the two inserted rows that never got a value.
    s.reset_update();
    EXPECT_EQ(s.deleted_count(), 0);
    for (long r = 1; r <= s.row_count(); ++r) {
        EXPECT_EQ(s.state(r), row_state::not_modified);
    }
}

// Originals of changed and deleted rows, and cells copied into another grid, are the values
// retrieved, exactly: the update finds its rows by them.
TEST(grid_storage, originals_and_copied_cells_keep_the_exact_retrieved_values) {
    grid_storage s(all_kinds);
    const std::uint32_t at = s.add_rows(2);
    const QString text = QString(70000, QChar(u'字')) + "末";
    // Microseconds since 1970-01-01: 19,724 days, then 11,045 seconds for 03:04:05, then the
    // fraction 123456. put_days below takes a Julian day number instead, so the two must not be
    // mixed up.
    const std::int64_t micros =
        (QDate(2024, 1, 2).toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * 86400000000LL +
        ((3 * 60 + 4) * 60 + 5) * 1000000LL + 123456;
    const char* big = "-12345678901234567890.123456789012345";
    // Both rows get the same values, so one list of expected texts serves row 1 as changed and row
    // 2 as deleted.
    for (std::uint32_t i = at; i < at + 2; ++i) {
        s.put_text(0, i, reinterpret_cast<const char16_t*>(text.utf16()), text.size());
        s.put_integer(1, i, -9000000000LL);
        s.put_real(2, i, 0.1);
        ASSERT_TRUE(s.put_decimal(3, i, big, std::strlen(big)));
        s.put_days(4, i, QDate(1899, 12, 31).toJulianDay());
        s.put_micros(5, i, micros);
        s.put_null(6, i);
    }
    const QStringList retrieved{
        text, "-9000000000", "0.1", big, "1899/12/31", "2024/01/02 03:04:05.123456", ""};
    for (int c = 1; c <= 7; ++c) {
        ASSERT_EQ(s.item_text(1, c), retrieved[c - 1]) << c;
    }
    // A copy into another grid (the selected-rows export) takes the values themselves.
    grid_storage copy(all_kinds);
    copy.insert_row(0);
    for (int c = 1; c <= 7; ++c) {
        // The arguments are the target row and column, then the source and its row; the column is
        // the same in both grids. The null in column 7 is copied as a null, and the call still
        // succeeds.
        ASSERT_TRUE(copy.copy_item(1, c, s, 2)) << c;
        EXPECT_EQ(copy.item_text(1, c), retrieved[c - 1]) << c;
    }
    EXPECT_EQ(copy.state(1), row_state::new_modified);
    EXPECT_TRUE(copy.is_null(1, 7));
    grid_storage numbers({value_kind::integer});
    numbers.insert_row(0);
    EXPECT_FALSE(numbers.copy_item(1, 1, s, 1)) << "a number column takes no text";

    // Row 1 changed in every column, row 2 changed and then deleted.
    const QList<QVariant> changed{
        QString("x"),       qlonglong(1),      2.5,
        QString("3.5"),     QDate(2000, 1, 1), QString("2000/01/01 00:00:00"),
        QString("01:02:03")};
    for (int c = 1; c <= 7; ++c) {
        ASSERT_TRUE(s.set_item(1, c, changed[c - 1])) << c;
        ASSERT_TRUE(s.set_item(2, c, changed[c - 1])) << c;
    }
    // A second change to the same cell, this time to null. The original must still be the
    // retrieved timestamp, not the value set just before.
    s.set_item(1, 6, QVariant());
    ASSERT_TRUE(s.delete_row(2));
    for (int c = 1; c <= 7; ++c) {
        EXPECT_EQ(s.original_item_text(1, c), retrieved[c - 1]) << c;
        EXPECT_EQ(s.deleted_item_text(1, c), retrieved[c - 1]) << c;
    }
    // The text of a null is empty, like that of an empty string, so the loop above cannot tell
    // them apart; an invalid QVariant can.
    EXPECT_FALSE(s.original_item(1, 7).isValid()) << "a null original stays null";
}

TEST(grid_storage, selection_is_read_in_ascending_order_and_follows_its_rows) {
    grid_storage s = with_rows(8);
    for (long r : {7L, 2L, 5L}) {
        s.select_row(r, true);
    }
    std::vector<long> seen;
    // next_selected gives the first selected row after its argument and 0 when there is none, so
    // the walk both starts and ends with 0. The rows were selected as 7, 2, 5 and must come back
    // sorted.
    for (long r = s.next_selected(0); r != 0; r = s.next_selected(r)) {
        seen.push_back(r);
    }
    EXPECT_EQ(seen, (std::vector<long>{2, 5, 7}));
    EXPECT_EQ(s.next_selected(7), 0);

    // The selection 2, 5, 7 becomes 3, 6, 8. Deleting row 3 then drops one selected row and moves
    // the others to 5 and 7.
    s.insert_row(1);  // the selected rows move down with their values
    EXPECT_EQ(s.next_selected(0), 3);
    EXPECT_EQ(s.item_text(3, 2), "row 2");
    s.delete_row(3);
    EXPECT_EQ(s.next_selected(0), 5);

    // Row 0 stands for all rows here, both to select and to clear.
    s.select_row(0, true);
    EXPECT_EQ(s.next_selected(0), 1);
    s.select_row(0, false);
    EXPECT_EQ(s.next_selected(0), 0);
}

// The batch's rows follow the target's two, so batch row 2, whose text is null, is read as row 4,
// and batch row 3 as row 5.
TEST(grid_storage, append_moves_rows_of_a_batch_with_nulls_and_texts) {
    grid_storage target = with_rows(2);
    grid_storage batch = with_rows(3);
    batch.set_item(2, 2, QVariant());
    target.append(batch);
    EXPECT_EQ(target.row_count(), 5);
    EXPECT_EQ(target.item_text(3, 2), "row 1");
    EXPECT_TRUE(target.is_null(4, 2));
    EXPECT_EQ(target.item(5, 1).toLongLong(), 3);
}

// Rows appended after a mark go away whole, with their texts and kept cells; the rows before
// and what is added afterwards are as if they had never been there.
TEST(grid_storage, rows_appended_after_a_mark_are_taken_back_whole) {
    grid_storage s = with_rows(2);
    s.delete_row(1);  // the rows have an order vector, which the new rows join
    const std::size_t bytes_before = s.bytes();
    // The mark is taken after the delete and before the first add: whatever is appended from here
    // on is what drop_appended removes, while the earlier delete stays in the buffer.
    const grid_storage::append_mark mark = s.end_mark();
    for (int i = 0; i < 5000; ++i) {  // far past the text pool's first chunks
        const std::uint32_t at = s.add_rows(1, row_state::new_modified);
        s.put_integer(0, at, i);
        const QString text = QString(300, QChar(u'x'));
        s.put_text(1, at, reinterpret_cast<const char16_t*>(text.utf16()), 300);
        s.put_kept_text(0, at, "NaN", 3);
    }
    // Row 3 is one of the appended rows. Its selection has to go with it, or next_selected would
    // later return a row that no longer exists.
    s.select_row(3, true);
    s.drop_appended(mark);
    EXPECT_EQ(s.row_count(), 1);
    EXPECT_EQ(s.item_text(1, 2), "row 2");
    EXPECT_EQ(s.modified_count(), 0);
    EXPECT_EQ(s.next_selected(0), 0);
    // The 3 MB of dropped texts are given back (the row blocks keep the room they grew to).
    EXPECT_LT(s.bytes(), bytes_before + 500000);

    const std::uint32_t at = s.add_rows(1, row_state::new_modified);
    s.put_integer(0, at, 7);
    s.put_text(1, at, u"after", 5);
    EXPECT_EQ(s.row_count(), 2);
    EXPECT_EQ(s.item(2, 1).toLongLong(), 7);  // not the kept "NaN" of a dropped row
    EXPECT_EQ(s.item_text(2, 2), "after");
    EXPECT_EQ(s.state(2), row_state::new_modified);
    EXPECT_EQ(s.deleted_count(), 1);
}

}  // namespace

namespace {

TEST(grid_storage, grows_with_its_rows_from_a_small_first_block) {
    QVector<value_kind> kinds;
    for (int c = 0; c < 50; ++c) {
        kinds << (c % 2 == 0 ? value_kind::decimal : value_kind::text);
    }
    grid_storage one_row(kinds);
    const std::uint32_t at = one_row.add_rows(1);
    for (int c = 0; c < 50; ++c) {
        one_row.put_null(c, at);
    }
    // The limit averages 2,000 bytes a column, which fails if each column takes a large block for
    // its first row.
    EXPECT_LT(one_row.bytes(), std::size_t(100000)) << "1 row x 50 columns";

    // Values written before the first block doubles survive every doubling and the move to
    // whole blocks; a batch cleared for reuse keeps its memory and takes new rows.
    grid_storage s({value_kind::integer, value_kind::decimal});
    for (std::uint32_t i = 0; i < 70000; ++i) {
        const std::uint32_t index = s.add_rows(1);
        s.put_integer(0, index, i);
        if (i % 3 == 0) {
            s.put_null(1, index);
        } else {
            const QByteArray d = QByteArray::number(i) + ".5";
            s.put_decimal(1, index, d.constData(), std::size_t(d.size()));
        }
    }
    // 64 and 65, like 65536 and 65537, lie on either side of a power of two. Row 65 holds i = 64
    // and reads "64.5", and row 65537 reads "65536.5"; the other rows listed have an i that
    // divides by 3 and check the null.
    for (long row : {1L, 64L, 65L, 1000L, 65536L, 65537L, 70000L}) {
        EXPECT_EQ(s.item(row, 1).toLongLong(), row - 1);
        EXPECT_EQ(s.is_null(row, 2), (row - 1) % 3 == 0) << row;
        if ((row - 1) % 3 != 0) {
            EXPECT_EQ(s.item_text(row, 2), QString::number(row - 1) + ".5");
        }
    }
    const std::size_t held = s.bytes();
    // With true, the rows go but the memory stays, so bytes() must not fall below half of what was
    // held.
    s.clear_rows(true);
    EXPECT_EQ(s.row_count(), 0);
    EXPECT_GE(s.bytes(), held / 2) << "the blocks stay for the next rows";
    // Before the clear these two rows held the integers 0 and 1. The new 7 and the new null must
    // replace them, although the memory is reused.
    const std::uint32_t again = s.add_rows(2);
    s.put_integer(0, again, 7);
    s.put_null(0, again + 1);
    s.put_null(1, again);
    s.put_null(1, again + 1);
    EXPECT_EQ(s.item(1, 1).toLongLong(), 7);
    EXPECT_TRUE(s.is_null(2, 1));
}

}  // namespace
