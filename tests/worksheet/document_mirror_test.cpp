// The copy of an editor's text kept edit by edit: after every kind of edit it equals the text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>

#include "worksheet/document_mirror.h"
#include "worksheet/sql_highlighter.h"

namespace {

// The steps run in order on one document, each starting from the text the one before left, so
// moving a step changes what the later ones test. The large deletion needs the long text set
// earlier.
TEST(DocumentMirror, FollowsEveryKindOfEdit) {
    QPlainTextEdit editor;
    QTextDocument* document = editor.document();
    editor.setPlainText("SELECT 1;");
    auto* mirror = new document_mirror(document);
    new sql_highlighter(document);  // its colours are changes too, of formats only
    // One line is 31 characters, so the text has 155,000, and positions 70000 and 120000 used
    // below fall inside it.
    const QString long_text = QStringLiteral("SELECT empno FROM emp; /* x */\n").repeated(5000);

    const auto at = [&](int position) {
        QTextCursor cursor(document);
        // characterCount() includes the final paragraph mark, so the last valid position is one
        // less. That makes 1 << 30 mean the end of the text, and gives 0 when the text is empty.
        cursor.setPosition(std::min(position, document->characterCount() - 1));
        return cursor;
    };
    const struct {
        const char* what;
        std::function<void()> edit;
    } steps[] = {
        {"a character typed", [&] { at(3).insertText("x"); }},
        {"the whole text replaced", [&] { editor.setPlainText(long_text); }},
        {"a line break in the middle", [&] { at(70000).insertText("\n"); }},
        {"lines pasted at the start", [&] { at(0).insertText("a\nb\u00a0c\u2028d\n"); }},
        {"typed at the end", [&] { at(1 << 30).insertText("/*"); }},
        {"a selection over many pieces deleted",
         [&] {
             QTextCursor cursor = at(10);
             cursor.setPosition(120000, QTextCursor::KeepAnchor);
             cursor.removeSelectedText();
         }},
        {"a selection replaced by text of the same length",
         [&] {
             // Three characters, 5 to 8, give way to three others: the length stays the same, so a
             // copy that watched only the length would miss it.
             QTextCursor cursor = at(5);
             cursor.setPosition(8, QTextCursor::KeepAnchor);
             cursor.insertText("abc");
         }},
        {"undone", [&] { document->undo(); }},
        {"undone again", [&] { document->undo(); }},
        {"redone", [&] { document->redo(); }},
        {"the last line deleted",
         [&] {
             QTextCursor cursor = at(1 << 30);
             cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
             // Reaching back over the separator removes the line itself, not just its characters.
             cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
             cursor.removeSelectedText();
         }},
        {"emptied", [&] { editor.clear(); }},
        {"typed into the empty text", [&] { at(0).insertText("x"); }},
    };
    for (const auto& step : steps) {
        step.edit();
        QApplication::processEvents();  // the colouring's slices
        // toRawText() keeps U+00A0 and U+2028, which toPlainText() would turn into a space and a
        // line break.
        EXPECT_TRUE(document_mirror::joined(mirror->pieces()) == document->toRawText())
            << step.what;
    }
}

}  // namespace
