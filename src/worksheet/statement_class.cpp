#include "worksheet/statement_class.h"

namespace {

QString without_leading_blanks(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace()) {
        ++start;
    }
    return text.mid(start);
}

// The text before the first blank of a flattened statement, or the whole of it.
QString first_word(const QString& flattened) {
    const qsizetype blank = flattened.indexOf(' ');
    return blank < 0 ? flattened : flattened.left(blank);
}

// The text after the first blank of a flattened statement, blanks removed; empty without one.
QString after_first_word(const QString& flattened) {
    const qsizetype blank = flattened.indexOf(' ');
    return blank < 0 ? QString() : flattened.mid(blank + 1).trimmed();
}

struct catalog_word {
    const char* beginning;
    statement_kind kind;
    const char* mode;
};

// Tested in this order; the first beginning that matches decides.
const catalog_word catalog_words[] = {
    {"SELECT", statement_kind::query, "SELECT"}, {"DESC", statement_kind::desc, "DESC"},
    {"TAB", statement_kind::tables, "TABLES"},   {"SYS", statement_kind::systables, "SYSTABLES"},
    {"KEY", statement_kind::pkey, "PKEY"},       {"PK", statement_kind::pkey, "PKEY"},
};

}  // namespace

statement_class classify_statement(const QString& p_sql, const cut_options& options) {
    statement_class out;
    out.statement = without_leading_blanks(p_sql);
    if (out.statement.size() < 3) {
        return out;
    }
    const QString upper = out.statement.toUpper();
    for (const catalog_word& word : catalog_words) {
        if (upper.startsWith(QLatin1String(word.beginning))) {
            out.kind = word.kind;
            out.mode = QLatin1String(word.mode);
            out.log_line = out.mode + QStringLiteral("実行中…");
            if (word.kind == statement_kind::desc || word.kind == statement_kind::pkey) {
                out.name = after_first_word(flatten_statement(out.statement, options));
            }
            return out;
        }
    }
    out.kind = statement_kind::other;
    out.flattened = flatten_statement(out.statement, options);
    out.op = first_word(out.flattened).toUpper();
    out.log_line = out.op + "...";
    return out;
}
