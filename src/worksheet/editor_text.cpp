#include "worksheet/editor_text.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

QMimeData* exact_text_edit::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    // The selection's raw text; its lines are separated by U+2029.
    QString text = textCursor().selectedText();
    data->setText(text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n")));
    return data;
}

QString editor_text(const QPlainTextEdit* p_edit) {
    return editor_text_of_raw(p_edit->document()->toRawText());
}

QString editor_text_of_raw(QString p_raw) {
    // The raw text keeps every character; lines are separated by U+2029 there.
    return p_raw.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
}

void set_editor_text(QPlainTextEdit* p_edit, const QString& p_text) {
    QString text = p_text;
    p_edit->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

QString editor_first_line(const QPlainTextEdit* p_edit, int p_max_length) {
    const QTextBlock first = p_edit->document()->firstBlock();
    const int line_length = first.length() - 1;  // a block's length counts its line break
    if (line_length <= p_max_length) {
        return first.text();
    }
    QTextCursor cursor(first);
    cursor.setPosition(first.position() + std::max(p_max_length, 0), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}
