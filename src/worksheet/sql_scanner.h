#pragma once
// The lexical rules by which a script is cut into statements, one line at a time: quoted texts
// and quoted names end on their line, "--" and "//" comment out the rest of the line, a block
// comment runs over lines, and ";" ends the statement (the rest of its line belongs to none).
// A database's rules add quoted texts and names over line ends; PostgreSQL's also dollar-quoted
// bodies, E'...' with its backslash escapes, nested block comments and psql's backslash
// commands (to the line's end); Oracle's q'[...]' quotes; SQL Server's nested block comments.
// The statement cutter and the editor's colouring
// both walk lines with sql_scan_line, so what the editor shows as a comment is exactly what the
// cutter drops.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <cstring>
#include <string>

#include "worksheet/sql_dialect.h"

enum class sql_span_kind {
    plain,           // SQL outside quotes and comments (split where the walk looked closer)
    quoted_text,     // '…' or a dollar-quoted body (an unclosed quote runs to the line's end)
    quoted_name,     // "…"
    line_comment,    // "--" or "//" to the end of the line
    block_comment,   // "/*" to "*/", or to the end of the line when it goes on
    statement_end,   // the ";"
    client_command,  // PostgreSQL: a psql command, from its "\" to the end of the line
};

// What a line leaves open for the next one.
struct sql_scan_state {
    int comment_depth = 0;  // open block comments (above 1 only where they nest)
    // ', " or $ of a quoted text going on past the line end, q of an Oracle q'[...]'; 0: none
    char16_t quote = 0;
    bool escapes = false;  // E'...': a backslash takes the character after it
    // What closes a dollar quote ("$tag$") or a q-quote ("]'"); a copy, as the text may move.
    QString tag;

    bool in_comment() const { return comment_depth > 0; }
    bool in_quote() const { return quote != 0; }
    bool operator==(const sql_scan_state&) const = default;
};

namespace sql_scan_detail {

// Position of the first "*/" in [from, end), or nullptr.
inline const char16_t* find_comment_end(const char16_t* from, const char16_t* end) {
    while (end - from >= 2) {
        from = std::char_traits<char16_t>::find(from, end - from - 1, u'*');
        if (!from)
            return nullptr;
        if (from[1] == u'/')
            return from;
        ++from;
    }
    return nullptr;
}

// PostgreSQL's block comments nest. From inside a comment `depth` deep: the position after the
// "*/" that closes the outermost one, or nullptr with `depth` as the line leaves it.
inline const char16_t* nested_comment_end(const char16_t* p, const char16_t* end, int& depth) {
    while (p + 1 < end) {
        if (p[0] == u'/' && p[1] == u'*') {
            ++depth;
            p += 2;
        } else if (p[0] == u'*' && p[1] == u'/') {
            p += 2;
            if (--depth == 0)
                return p;
        } else {
            ++p;
        }
    }
    return nullptr;
}

// A character of a word or name: letters (any script), digits, "_" and "$".
inline bool is_word_char(char16_t c) {
    return c == u'_' || c == u'$' || (c >= u'0' && c <= u'9') ||
           ((c | 0x20) >= u'a' && (c | 0x20) <= u'z') || c >= 0x80;
}

template <bool pg>
bool is_special(char16_t c) {
    return c == u'\'' || c == u'"' || c == u'-' || c == u'/' || c == u';' ||
           (pg && (c == u'$' || c == u'\\'));
}

// The first character at or after p that the walk must look at: a quote, "-", "/" or ";"
// (and "$" and "\" by PostgreSQL's rules). Eight characters are compared at a time, as most
// of a script is plain text.
template <bool pg>
const char16_t* skip_plain(const char16_t* p, const char16_t* end) {
    using lanes = short __attribute__((vector_size(16)));
    while (end - p >= 8) {
        lanes v;
        std::memcpy(&v, p, sizeof v);
        lanes hit = (v == '\'') | (v == '"') | (v == '-') | (v == '/') | (v == ';');
        if constexpr (pg)
            hit |= (v == '$') | (v == '\\');
        uint64_t half[2];
        std::memcpy(half, &hit, sizeof half);
        if (half[0] | half[1])
            break;
        p += 8;
    }
    while (p < end && !is_special<pg>(*p))
        ++p;
    return p;
}

// The position after the end of the open quote of `state` in [from, end), or nullptr.
inline const char16_t* quote_end(const sql_scan_state& state, const char16_t* from,
                                 const char16_t* end) {
    if (state.quote == u'$' || state.quote == u'q') {
        const qsizetype at = QStringView(from, end).indexOf(state.tag);
        return at < 0 ? nullptr : from + at + state.tag.size();
    }
    if (!state.escapes) {
        const char16_t* close = std::char_traits<char16_t>::find(from, end - from, state.quote);
        return close ? close + 1 : nullptr;
    }
    for (; from < end; ++from) {
        if (*from == u'\\')
            ++from;
        else if (*from == state.quote)
            return from + 1;
    }
    return nullptr;
}

// When the "$" at p opens a dollar quote ("$$" or "$tag$"; not "$1", nor a "$" inside a name):
// the position after its opening tag; otherwise nullptr.
inline const char16_t* dollar_tag_end(const char16_t* p, const char16_t* line_begin,
                                      const char16_t* end) {
    if (p > line_begin && is_word_char(p[-1]))
        return nullptr;
    const char16_t* q = p + 1;
    if (q < end && *q >= u'0' && *q <= u'9')
        return nullptr;
    while (q < end && *q != u'$' && is_word_char(*q))
        ++q;
    return q < end && *q == u'$' ? q + 1 : nullptr;
}

// When the "'" at p opens an Oracle q-quote (q'[...]', Q'{...}', Nq'!...!'): the characters that
// close it; otherwise empty.
inline QString q_quote_close(const char16_t* p, const char16_t* line_begin, const char16_t* end) {
    if (p == line_begin || (p[-1] | 0x20) != u'q' || p + 1 >= end)
        return {};
    const char16_t* before = p - 1;  // the "q", or the "n" before it
    if (before > line_begin && (before[-1] | 0x20) == u'n')
        --before;
    if (before > line_begin && is_word_char(before[-1]))
        return {};
    const char16_t open = p[1];
    if (open == u' ' || open == u'\t')
        return {};
    const char16_t close = open == u'['   ? u']'
                           : open == u'{' ? u'}'
                           : open == u'(' ? u')'
                           : open == u'<' ? u'>'
                                          : open;
    return QString(QChar(close)) + u'\'';
}

inline sql_span_kind kind_of_quote(char16_t quote) {
    return quote == u'"' ? sql_span_kind::quoted_name : sql_span_kind::quoted_text;
}

}  // namespace sql_scan_detail

// From a line [from, end) that starts inside a block comment: the position after the comment's
// end, with `state` left outside it; nullptr when the comment goes on past the line.
template <sql_dialect dialect>
const char16_t* sql_comment_end(const char16_t* from, const char16_t* end, sql_scan_state& state) {
    using namespace sql_scan_detail;
    if constexpr (comments_nest(dialect)) {
        return nested_comment_end(from, end, state.comment_depth);
    } else {
        const char16_t* close = find_comment_end(from, end);
        if (!close)
            return nullptr;
        state.comment_depth = 0;
        return close + 2;
    }
}

// The line without the blanks around it (a TAB counts as the blank it is replaced by).
inline QStringView sql_trim_blanks(QStringView line) {
    qsizetype b = 0, e = line.size();
    while (b < e && (line[b] == u' ' || line[b] == u'\t'))
        ++b;
    while (e > b && (line[e - 1] == u' ' || line[e - 1] == u'\t'))
        --e;
    return line.sliced(b, e - b);
}

// Walks the line [begin, end) (without its line end) by the rules of `dialect`. `state` says
// what the line starts inside and is left saying what the next one does. Calls
// on_span(kind, from, to) for each span in order, the plain SQL between them included; the walk
// ends after a quote, comment or ";" for which on_span returns false (a ";" it is false for
// ends the statement). Returns where the walk ended: `end`, or just after that span.
template <sql_dialect dialect, typename on_span_fn>
const char16_t* sql_scan_line(const char16_t* begin, const char16_t* end, sql_scan_state& state,
                              on_span_fn&& on_span) {
    using namespace sql_scan_detail;
    constexpr bool pg = dialect == sql_dialect::postgresql;
    constexpr bool long_quotes = quotes_span_lines(dialect);
    const char16_t* p = begin;
    if (state.in_comment()) {
        const char16_t* after = sql_comment_end<dialect>(p, end, state);
        if (!after) {
            on_span(sql_span_kind::block_comment, p, end);
            return end;
        }
        if (!on_span(sql_span_kind::block_comment, p, after))
            return after;
        p = after;
    } else if (long_quotes && state.in_quote()) {
        const char16_t* close = quote_end(state, p, end);
        const sql_span_kind kind = kind_of_quote(state.quote);
        if (!close) {
            on_span(kind, p, end);
            return end;
        }
        state = sql_scan_state();
        if (!on_span(kind, p, close))
            return close;
        p = close;
    }
    const char16_t* plain_from = p;
    while ((p = skip_plain<pg>(p, end)) < end) {
        const char16_t c = *p;
        QString q_close;  // an Oracle q-quote's closing characters; its span starts at the "q"
        if constexpr (dialect == sql_dialect::oracle) {
            if (c == u'\'')
                q_close = q_quote_close(p, begin, end);
        }
        const char16_t* span_from = q_close.isEmpty() ? p : p - 1;
        if (span_from > plain_from)
            on_span(sql_span_kind::plain, plain_from, span_from);
        plain_from = span_from;           // what is no span below goes on as plain SQL from here
        const char16_t* after = nullptr;  // the end of the span found at p, if any
        sql_span_kind kind = sql_span_kind::plain;
        if (!q_close.isEmpty()) {
            kind = sql_span_kind::quoted_text;
            sql_scan_state quoted{0, u'q', false, std::move(q_close)};
            after = quote_end(quoted, p + 2, end);
            if (!after) {
                state = std::move(quoted);
                on_span(kind, span_from, end);
                return end;
            }
            p = span_from;
        } else if (c == u'\'' || c == u'"') {
            kind = kind_of_quote(c);
            if constexpr (long_quotes) {
                // Quoted text may run over lines; PostgreSQL's E'...' has backslash escapes.
                const bool escapes = pg && c == u'\'' && p > begin && (p[-1] | 0x20) == u'e' &&
                                     (p - 1 == begin || !is_word_char(p[-2]));
                sql_scan_state quoted{0, c, escapes, {}};
                after = quote_end(quoted, p + 1, end);
                if (!after) {
                    state = std::move(quoted);
                    on_span(kind, p, end);
                    return end;
                }
            } else {
                const char16_t* close = std::char_traits<char16_t>::find(p + 1, end - p - 1, c);
                after = close ? close + 1 : end;
            }
        } else if (pg && c == u'$') {
            const char16_t* tag_end = dollar_tag_end(p, begin, end);
            if (!tag_end) {
                ++p;  // "$1", or a "$" inside a name
                continue;
            }
            kind = sql_span_kind::quoted_text;
            sql_scan_state body{0, u'$', false, QStringView(p, tag_end).toString()};
            after = quote_end(body, tag_end, end);
            if (!after) {
                state = std::move(body);
                on_span(kind, p, end);
                return end;
            }
        } else if (pg && c == u'\\') {
            on_span(sql_span_kind::client_command, p, end);
            return end;
        } else if ((c == u'-' || c == u'/') && p + 1 < end && p[1] == c) {
            on_span(sql_span_kind::line_comment, p, end);
            return end;
        } else if (c == u'/' && p + 1 < end && p[1] == u'*') {
            kind = sql_span_kind::block_comment;
            if constexpr (comments_nest(dialect)) {
                state.comment_depth = 1;
                after = nested_comment_end(p + 2, end, state.comment_depth);
            } else {
                // The search starts at the "*", so "/*/" is a whole comment.
                const char16_t* close = find_comment_end(p + 1, end);
                after = close ? close + 2 : nullptr;
                state.comment_depth = close ? 0 : 1;
            }
            if (!after) {
                on_span(kind, p, end);
                return end;
            }
        } else if (c == u';') {
            if (!on_span(sql_span_kind::statement_end, p, p + 1))
                return p + 1;
            ++p;  // a ";" the statement keeps
            continue;
        } else {
            ++p;  // a single "-" or "/"
            continue;
        }
        if (!on_span(kind, p, after))
            return after;
        p = plain_from = after;
    }
    if (end > plain_from)
        on_span(sql_span_kind::plain, plain_from, end);
    return end;
}
