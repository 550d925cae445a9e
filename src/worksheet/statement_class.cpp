/*
 * Sorts a statement by its beginning, tells whether it has a WHERE at its outer level, and masks
 * passwords in it. Classification compares only the start of the text and flattens it just where a
 * name or first word is wanted. The other two jobs feed the text line by line to the dialect's
 * scanner, which hands typed spans to a callback. Scan state and the callback's variables outlive
 * a line, so open quotes, comments and parentheses carry over.
 */
#include "worksheet/statement_class.h"

#include <utility>
#include <vector>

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
    // Searching for ' ' is enough, since flattening turns TABs and line ends outside quotes into
    // blanks.
    const qsizetype blank = flattened.indexOf(' ');
    return blank < 0 ? flattened : flattened.left(blank);
}

// The text after the first blank of a flattened statement, blanks removed; empty without one.
QString after_first_word(const QString& flattened) {
    const qsizetype blank = flattened.indexOf(' ');
    return blank < 0 ? QString() : flattened.mid(blank + 1).trimmed();
}

// The beginning must be upper case, as it is compared with the upper-cased statement. Two rows may
// share a kind, as KEY and PK do.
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
    // Blank or very short text leaves with kind none; only the trimmed statement is filled in.
    if (out.statement.size() < 3) {
        return out;
    }
    const QString upper = out.statement.toUpper();
    for (const catalog_word& word : catalog_words) {
        // A longer word matches too: DESCRIBE emp counts as DESC and gives the name emp.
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

// Counts parentheses and tests whole words in plain spans, stopping at the first WHERE at depth 0.
// In UPDATE t SET a = (SELECT b FROM s WHERE c = 1) the depth is already 1 at WHERE, so the result
// is false.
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

// A small state machine: next holds what the words so far allow to follow, and each match is noted
// as an offset and length. Replacing waits until the scan is over, so the offsets refer to the
// unchanged p_sql.
template <sql_dialect dialect>
QString hide_passwords(const QString& p_sql) {
    enum class expect { nothing, password_text, identified_by, secret };
    const char16_t* const start = QStringView(p_sql).utf16();
    std::vector<std::pair<qsizetype, qsizetype>> secrets;  // offset and length, in order
    bool first_word = true;
    bool sets_passwords = false;  // a CREATE or ALTER statement
    expect next = expect::nothing;
    sql_scan_state scan;
    const auto read_span = [&](sql_span_kind kind, const char16_t* p, const char16_t* to) {
        if (kind == sql_span_kind::quoted_text || kind == sql_span_kind::quoted_name) {
            if (next == expect::secret ||
                (next == expect::password_text && kind == sql_span_kind::quoted_text)) {
                secrets.emplace_back(p - start, to - p);
            } else if (!secrets.empty() &&
                       secrets.back().first + secrets.back().second == p - start) {
                // With 'a''b' at offset 5, the first span is noted as (5, 3); the second begins at
                // 8, so the entry grows to (5, 6) and gets one mask.
                secrets.back().second += to - p;  // the same text after a doubled quote
            }
            next = expect::nothing;
            first_word = false;
            return true;
        }
        if (kind != sql_span_kind::plain) {
            return true;  // comments change nothing
        }
        while (p < to) {
            if (!sql_scan_detail::is_word_char(*p)) {
                const bool blank = *p == u' ' || *p == u'\t';
                // Blanks keep the expectation alive, and so does = after PASSWORD; other
                // punctuation ends it. Line ends are not part of a span, so PASSWORD may end one
                // line and its text begin the next.
                if (!blank && !(*p == u'=' && next == expect::password_text)) {
                    next = expect::nothing;
                }
                ++p;
                continue;
            }
            const char16_t* word = p;
            while (p < to && sql_scan_detail::is_word_char(*p))
                ++p;
            const QStringView w(word, p);
            const auto is = [&w](const char* name) {
                return w.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
            };
            if (first_word) {
                sets_passwords = is("CREATE") || is("ALTER");
                first_word = false;
            }
            if (!sets_passwords) {
                continue;
            }
            // Tested before the keywords, so that in IDENTIFIED BY password the last word is
            // masked and not read as a new PASSWORD clause.
            if (next == expect::secret) {
                secrets.emplace_back(word - start, p - word);
                next = expect::nothing;
            } else if (is("PASSWORD")) {
                next = expect::password_text;
            } else if (is("IDENTIFIED")) {
                next = expect::identified_by;
            } else {
                next = next == expect::identified_by && is("BY") ? expect::secret : expect::nothing;
            }
        }
        return true;
    };
    for (QStringView rest(p_sql);;) {
        const qsizetype crlf = rest.indexOf(QLatin1String("\r\n"));
        const QStringView line = crlf < 0 ? rest : rest.first(crlf);
        sql_scan_line<dialect>(line.utf16(), line.utf16() + line.size(), scan, read_span);
        if (crlf < 0)
            break;
        rest = rest.sliced(crlf + 2);
    }
    QString out = p_sql;
    // Goes back to front because a mask can change the length: with secrets at (20, 3) and (40,
    // 3), masking the first one first would add 7 characters and push the second to 47.
    for (auto it = secrets.crbegin(); it != secrets.crend(); ++it) {
        const QChar quote = out[it->first];
        const bool quoted = quote == u'\'' || quote == u'"';
        out.replace(
            it->first, it->second,
            quoted ? quote + QStringLiteral("********") + quote : QStringLiteral("********"));
    }
    return out;
}

}  // namespace

QString without_passwords(const QString& p_sql, const cut_options& options) {
    // The lambda's argument carries the dialect as a compile-time constant, so its value can
    // select the template instance.
    return with_dialect(options.dialect,
                        [&](auto dialect) { return hide_passwords<dialect.value>(p_sql); });
}

bool has_own_where(const QString& p_sql, const cut_options& options) {
    return with_dialect(options.dialect,
                        [&](auto dialect) { return own_where<dialect.value>(p_sql); });
}
