#include "search/keyword_list.h"

#include <algorithm>

#include "text/string_functions.h"

namespace {

// Reversed twice, a surrogate pair comes back as it was; ";;" holds none.
QString reversed(QString text) {
    std::reverse(text.begin(), text.end());
    return text;
}

}  // namespace

QStringList keyword_list(const QString& p_value) {
    const QString cut = reversed(f_string_replace(reversed(p_value), ";;", "\r"));
    return f_string_split(cut, "\r");
}

QString keyword_insert_text(const QString& p_keyword) {
    return resolve_line_break_escapes(p_keyword);
}
