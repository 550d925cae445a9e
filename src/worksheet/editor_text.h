#pragma once
// The texts of the plain-text editors as the user typed them, with lines ended by CR LF.
// QPlainTextEdit::toPlainText is not exact: it turns a non-breaking space (U+00A0) into a space
// and a line separator (U+2028) into a line break.

#include <QString>

class QPlainTextEdit;

QString editor_text(const QPlainTextEdit* p_edit);
// Replaces the editor's text; CR LF (and a lone LF) break lines.
void set_editor_text(QPlainTextEdit* p_edit, const QString& p_text);
