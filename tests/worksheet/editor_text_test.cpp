// The editor's and the SQL view's texts pass through exactly: a non-breaking space and a line
// separator are what the user typed, not a space and a line break; lines end in CR LF.
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/ui/ui.h"
#include "worksheet/run_fixture.h"
#include "worksheet/w_sqlview.h"

namespace {

// QTextDocument's plain text replaces both characters, U+00A0 by a space and U+2028 by a line
// feed, so a getter built on it alone would fail these tests.
const QString nbsp(QChar(0x00A0));
const QString line_separator(QChar(0x2028));

TEST_F(run_test, the_editor_gives_back_its_text_exactly) {
    const QString texts[] = {
        "WHERE x = 'A" + nbsp + "B'",
        "SELECT 'a" + line_separator + "b'",
        "SELECT 1\r\nFROM t\r\n",
        "",
        "\r\n\r\n",
        "\tx " + nbsp,
    };
    // The same page takes the texts in turn, so each must fully replace the last, the empty one
    // included.
    for (const QString& text : texts) {
        page()->uf_set_sql(text);
        EXPECT_EQ(page()->uf_get_sql(), text);
    }
}

TEST_F(run_test, typed_characters_stay_and_shift_enter_breaks_the_line) {
    window->show();
    window->activateWindow();
    // Key events need an active window with the focus in the editor, hence the wait before typing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    page()->uf_set_sql(QString());
    page()->mle_sql->setFocus();
    QTest::keyClicks(page()->mle_sql, "A" + nbsp + "B");
    // By default QPlainTextEdit inserts U+2028 for Shift+Enter; the expected text has CR LF
    // instead.
    QTest::keyClick(page()->mle_sql, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(page()->mle_sql, "C");
    EXPECT_EQ(page()->uf_get_sql(), "A" + nbsp + "B\r\nC");
}

TEST_F(run_test, the_statement_sent_holds_the_characters_typed) {
    const auto db = test_support::make_sqlite_database();
    connect_as(kavot::dbms_other, db);
    const QString query = "SELECT 'A" + nbsp + "B' AS v,\r\n'c" + line_separator + "d' AS w";
    // The row shows what the database received, the source what the page remembers; both must keep
    // the two characters, and the source its CR LF too.
    type_and_run(query);
    EXPECT_EQ(rows_of(grid()), QStringList{"A" + nbsp + "B|c" + line_separator + "d"});
    EXPECT_EQ(page()->uf_get_sql_source(), query);
}

TEST_F(run_test, the_sql_view_copies_its_text_exactly) {
    const QString source = "SELECT 'A" + nbsp + "B'\r\nFROM t -- " + line_separator;
    w_sqlview view(window.get(), source);
    // A known text goes in first, so a button that copies nothing cannot pass on an old clipboard.
    ui::set_clipboard_text("before");
    view.cb_copy->click();
    EXPECT_EQ(ui::clipboard_text(), source);
}

TEST_F(run_test, copy_and_paste_in_the_editor_keep_the_characters) {
    const QString text = "SELECT 'A" + nbsp + "B'\r\nFROM t -- c" + line_separator + "d";
    page()->uf_set_sql(text);
    page()->mle_sql->selectAll();
    page()->mle_sql->copy();
    EXPECT_EQ(ui::clipboard_text(), text);

    // The editor is emptied so that the text compared can come only from the paste.
    page()->uf_set_sql(QString());
    page()->mle_sql->paste();
    EXPECT_EQ(page()->uf_get_sql(), text);
}

}  // namespace
