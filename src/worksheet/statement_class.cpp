#include "worksheet/statement_class.h"

#include "worksheet/sql_scanner.h"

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

namespace {

template <sql_dialect dialect>
bool own_where(const QString& p_sql) {
    int depth = 0;
    bool found = false;
    sql_scan_state scan;
    const auto read_span = [&](sql_span_kind kind, const char16_t* p, const char16_t* to) {
        if (kind != sql_span_kind::plain) {
            return true;
        }
        while (p < to && !found) {
            if (*p == u'(') {
                ++depth;
            } else if (*p == u')') {
                --depth;
            }
            if (!sql_scan_detail::is_word_char(*p)) {
                ++p;
                continue;
            }
            const char16_t* word = p;
            while (p < to && sql_scan_detail::is_word_char(*p))
                ++p;
            found = depth == 0 &&
                    QStringView(word, p).compare(QLatin1String("WHERE"), Qt::CaseInsensitive) == 0;
        }
        return true;
    };
    for (QStringView rest(p_sql); !found;) {
        const qsizetype crlf = rest.indexOf(QLatin1String("\r\n"));
        const QStringView line = crlf < 0 ? rest : rest.first(crlf);
        sql_scan_line<dialect>(line.utf16(), line.utf16() + line.size(), scan, read_span);
        if (crlf < 0)
            break;
        rest = rest.sliced(crlf + 2);
    }
    return found;
}

}  // namespace

bool has_own_where(const QString& p_sql, const cut_options& options) {
    return with_dialect(options.dialect,
                        [&](auto dialect) { return own_where<dialect.value>(p_sql); });
}
