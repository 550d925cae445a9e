#pragma once
// A copy of a document's raw text (QTextDocument::toRawText) kept up to date edit by edit, in
// pieces: taking it shares the pieces instead of walking the document, which for a long script
// costs the user interface tens of milliseconds.

#include <QList>
#include <QObject>
#include <QString>

class QTextDocument;

class document_mirror : public QObject {
    Q_OBJECT

  public:
    // Follows `document` from now on; a child of it.
    explicit document_mirror(QTextDocument* document);

    // The raw text in order, shared: cheap to take, cheap to hand to another thread.
    const QList<QString>& pieces() const { return pieces_; }
    static QString joined(const QList<QString>& pieces);

  private:
    void follow(int from, int removed, int added);
    void replace(qsizetype from, qsizetype to, const QString& text);
    void take_whole_text();
    qsizetype raw_length() const;

    QTextDocument* document_;
    QList<QString> pieces_;
    qsizetype length_ = 0;
};
