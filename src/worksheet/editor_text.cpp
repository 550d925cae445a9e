#include "worksheet/editor_text.h"

#include <QPlainTextEdit>
#include <QTextDocument>

QString editor_text(const QPlainTextEdit* p_edit) {
    // The raw text keeps every character; lines are separated by U+2029 there.
    QString text = p_edit->document()->toRawText();
    return text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
}

void set_editor_text(QPlainTextEdit* p_edit, const QString& p_text) {
    QString text = p_text;
    p_edit->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}
