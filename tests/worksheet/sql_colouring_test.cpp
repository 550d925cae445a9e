// The SQL editor's colouring as the settings switch it, and a block comment opener in a long
// script, whose colours reach the last line from the event loop.
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include "shell/shell_fixture.h"
#include "worksheet/sql_highlighter.h"
#include "worksheet/u_tabpage.h"

namespace {

class sql_colouring_test : public shell_test {
  protected:
    QPlainTextEdit* editor(int page = 1) { return window->wf_get_tabpage(page)->mle_sql; }

    // The format at a position of a line, as painted.
    static QTextCharFormat format_at(const QTextBlock& block, int position) {
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            if (position >= range.start && position < range.start + range.length) {
                return range.format;
            }
        }
        return {};
    }

    // Runs the event loop until the colouring has reached every line (bounded, in case it never
    // does).
    static void settle(QPlainTextEdit* edit) {
        QElapsedTimer clock;
        clock.start();
        do {
            QApplication::processEvents();
        } while (sql_colouring_of(edit) && sql_colouring_of(edit)->is_pending() &&
                 clock.elapsed() < 120000);
    }
};

TEST_F(sql_colouring_test, IsOffWithoutTheKeyAndFollowsTheKeyOnReload) {
    window->wf_get_tabpage(1)->uf_set_sql("SELECT 'x' FROM t -- c");
    QApplication::processEvents();
    EXPECT_EQ(sql_colouring_of(editor()), nullptr);
    EXPECT_TRUE(editor()->document()->firstBlock().layout()->formats().isEmpty());

    reload_with({"SQLCOLOR=YES"});
    settle(editor());
    for (int i = 1; i <= w_main::page_count; ++i) {
        EXPECT_NE(sql_colouring_of(editor(i)), nullptr) << i;
    }
    const QTextBlock line = editor()->document()->firstBlock();
    EXPECT_EQ(format_at(line, 0).fontWeight(), QFont::Bold);                      // SELECT
    EXPECT_EQ(format_at(line, 7).foreground(), format_at(line, 9).foreground());  // 'x'
    EXPECT_NE(format_at(line, 7).foreground(), format_at(line, 0).foreground());
    EXPECT_TRUE(format_at(line, 18).fontItalic());  // -- c
    EXPECT_FALSE(format_at(line, 6).hasProperty(QTextFormat::ForegroundBrush));

    reload_with({"SQLCOLOR=NO"});
    EXPECT_EQ(sql_colouring_of(editor()), nullptr);
    EXPECT_TRUE(editor()->document()->firstBlock().layout()->formats().isEmpty());
}

TEST_F(sql_colouring_test, SwitchingOnOrChangingTheRulesColoursALongScriptFromTheEventLoop) {
    constexpr int lines = 20000;
    window->wf_get_tabpage(1)->uf_set_sql(
        QStringLiteral("SELECT 'a' FROM emp; -- c\r\n").repeated(lines).chopped(2));
    QApplication::processEvents();
    QTextDocument* document = editor()->document();
    ASSERT_EQ(document->blockCount(), lines);

    // Switched on: the first lines coloured at once, the rest waiting for the event loop.
    set_sql_colouring(editor(), true);
    ASSERT_NE(sql_colouring_of(editor()), nullptr);
    EXPECT_TRUE(sql_colouring_of(editor())->is_pending());
    EXPECT_EQ(format_at(document->firstBlock(), 0).fontWeight(), QFont::Bold);
    EXPECT_FALSE(format_at(document->lastBlock(), 0).hasProperty(QTextFormat::FontWeight));
    // An edit meanwhile, to a line already coloured, is coloured too.
    QTextCursor typed(document->findBlockByNumber(10));
    typed.insertText(QStringLiteral("x "));
    settle(editor());
    EXPECT_EQ(format_at(document->findBlockByNumber(10), 2).fontWeight(), QFont::Bold);
    EXPECT_FALSE(
        format_at(document->findBlockByNumber(10), 0).hasProperty(QTextFormat::FontWeight));
    for (const int line : {1, lines / 2, lines - 1}) {
        const QTextBlock block = document->findBlockByNumber(line);
        EXPECT_EQ(format_at(block, 0).fontWeight(), QFont::Bold) << line;  // SELECT
        EXPECT_TRUE(format_at(block, 22).fontItalic()) << line;            // -- c
    }
    QTextCursor(document->lastBlock()).insertText(QStringLiteral("/* "));
    settle(editor());
    EXPECT_TRUE(format_at(document->lastBlock(), 4).fontItalic());

    // Other rules: the same, and the lines not yet reached keep their colours meanwhile.
    set_sql_colouring(editor(), true, sql_dialect::postgresql);
    EXPECT_TRUE(sql_colouring_of(editor())->is_pending());
    EXPECT_EQ(format_at(document->findBlockByNumber(lines - 2), 0).fontWeight(), QFont::Bold);
    settle(editor());
    EXPECT_EQ(sql_colouring_of(editor())->dialect(), sql_dialect::postgresql);
    EXPECT_TRUE(format_at(document->findBlockByNumber(lines - 2), 22).fontItalic());
}

TEST_F(sql_colouring_test, ABlockCommentOpenerRecoloursTheRestOfALongScript) {
    reload_with({"SQLCOLOR=YES"});
    constexpr int lines = 20000;
    window->wf_get_tabpage(1)->uf_set_sql(
        QStringLiteral("SELECT empno FROM emp;\r\n").repeated(lines).chopped(2));
    settle(editor());
    QTextDocument* document = editor()->document();
    ASSERT_EQ(document->blockCount(), lines);
    EXPECT_FALSE(format_at(document->lastBlock(), 0).fontItalic());

    QTextCursor cursor(document);
    cursor.insertText(QStringLiteral("/*"));  // as typed at the top
    settle(editor());
    EXPECT_TRUE(format_at(document->lastBlock(), 0).fontItalic());
    EXPECT_TRUE(format_at(document->findBlockByNumber(lines / 2), 10).fontItalic());

    // Closed again in the middle: the lines before it stay a comment, those after come back.
    QTextCursor middle(document->findBlockByNumber(lines / 2));
    middle.insertText(QStringLiteral("*/"));
    settle(editor());
    EXPECT_TRUE(format_at(document->findBlockByNumber(lines / 2 - 1), 0).fontItalic());
    EXPECT_FALSE(format_at(document->findBlockByNumber(lines / 2), 3).fontItalic());
    EXPECT_EQ(format_at(document->lastBlock(), 0).fontWeight(), QFont::Bold);
}

}  // namespace
