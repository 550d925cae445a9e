#pragma once
// The texts of the plain-text editors as the user typed them, with lines ended by CR LF.
// QPlainTextEdit::toPlainText is not exact: it turns a non-breaking space (U+00A0) into a space
// and a line separator (U+2028) into a line break.

#include <QPlainTextEdit>
#include <QString>

// A plain-text editor whose copy and drag carry the selected characters exactly, lines ended by
// CR LF (QPlainTextEdit's own copy converts them as toPlainText does).
class exact_text_edit : public QPlainTextEdit {
  public:
    using QPlainTextEdit::QPlainTextEdit;

  protected:
    QMimeData* createMimeDataFromSelection() const override;
};

QString editor_text(const QPlainTextEdit* p_edit);
// The editor text of a document's raw text (QTextDocument::toRawText), for work done away from
// the editor: the copy of the raw text is cheap, turning its line breaks into CR LF is not.
QString editor_text_of_raw(QString p_raw);
// Replaces the editor's text; CR LF (and a lone LF) break lines.
void set_editor_text(QPlainTextEdit* p_edit, const QString& p_text);
// At most p_max_length characters of the editor's first line, read without copying the rest of
// the text (a script may be many megabytes).
QString editor_first_line(const QPlainTextEdit* p_edit, int p_max_length);
