#include "worksheet/document_mirror.h"

#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace {

// Small enough that an edit copies little, large enough that a long script has few pieces.
constexpr qsizetype piece_size = 32 * 1024;

}  // namespace

document_mirror::document_mirror(QTextDocument* document) : QObject(document), document_(document) {
    take_whole_text();
    connect(document, &QTextDocument::contentsChange, this, &document_mirror::follow);
}

QString document_mirror::joined(const QList<QString>& pieces) {
    qsizetype total = 0;
    for (const QString& piece : pieces) {
        total += piece.size();
    }
    QString text;
    text.reserve(total);
    for (const QString& piece : pieces) {
        text += piece;
    }
    return text;
}

qsizetype document_mirror::raw_length() const {
    return document_->characterCount() - 1;  // the last block's end is not part of the text
}

void document_mirror::take_whole_text() {
    const QString text = document_->toRawText();
    pieces_.clear();
    for (qsizetype at = 0; at < text.size(); at += piece_size) {
        pieces_.append(text.mid(at, piece_size));
    }
    length_ = text.size();
}

void document_mirror::follow(int from, int removed, int added) {
    const qsizetype to = std::min<qsizetype>(qsizetype(from) + removed, length_);
    const qsizetype new_length = raw_length();
    if (from < 0 || from > length_ || new_length != length_ - (to - from) + added) {
        take_whole_text();  // a change not told as expected: start again from the document
        return;
    }
    QTextCursor cursor(document_);
    cursor.setPosition(from);
    cursor.setPosition(from + added, QTextCursor::KeepAnchor);
    replace(from, to, cursor.selectedText());
}

void document_mirror::replace(qsizetype from, qsizetype to, const QString& text) {
    // The pieces that [from, to) touches: first to last, with the start of the first.
    qsizetype first = 0;
    qsizetype first_start = 0;
    while (first + 1 < pieces_.size() && first_start + pieces_[first].size() < from) {
        first_start += pieces_[first].size();
        ++first;
    }
    qsizetype last = first;
    qsizetype last_start = first_start;
    while (last + 1 < pieces_.size() && last_start + pieces_[last].size() < to) {
        last_start += pieces_[last].size();
        ++last;
    }
    if (pieces_.isEmpty()) {
        pieces_.append(QString());
    }
    // Colouring changes only formats: the text is told as replaced by itself.
    if (to - from == text.size() && first == last &&
        QStringView(pieces_[first]).sliced(from - first_start, to - from) == text) {
        return;
    }
    QString merged;
    merged.reserve(from - first_start + text.size() + last_start + pieces_[last].size() - to);
    merged.append(QStringView(pieces_[first]).first(from - first_start));
    merged.append(text);
    merged.append(QStringView(pieces_[last]).sliced(to - last_start));
    pieces_.remove(first, last - first + 1);
    qsizetype at = 0;
    qsizetype index = first;
    do {
        pieces_.insert(index++, merged.mid(at, piece_size));
        at += piece_size;
    } while (at < merged.size());
    length_ += text.size() - (to - from);
}
