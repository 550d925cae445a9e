#pragma once
// The lexical rules by which a script is cut into statements, one line at a time: quoted texts
// and quoted names end on their line, "--" and "//" comment out the rest of the line, a block
// comment runs over lines, and ";" ends the statement (the rest of its line belongs to none).
// The statement cutter and the editor's colouring both walk lines with sql_scan_line, so what
// the editor shows as a comment is exactly what the cutter drops.

#include <cstdint>
#include <cstring>
#include <string>

enum class sql_span_kind {
    quoted_text,    // '…' (an unclosed quote runs to the end of the line)
    quoted_name,    // "…"
    line_comment,   // "--" or "//" to the end of the line
    block_comment,  // "/*" to "*/", or to the end of the line when it goes on
    statement_end,  // the ";"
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

inline bool is_special(char16_t c) {
    return c == u'\'' || c == u'"' || c == u'-' || c == u'/' || c == u';';
}

// The first character at or after p that the walk must look at: a quote, "-", "/" or ";".
// Eight characters are compared at a time, as most of a script is plain text.
inline const char16_t* skip_plain(const char16_t* p, const char16_t* end) {
    using lanes = short __attribute__((vector_size(16)));
    while (end - p >= 8) {
        lanes v;
        std::memcpy(&v, p, sizeof v);
        const lanes hit = (v == '\'') | (v == '"') | (v == '-') | (v == '/') | (v == ';');
        uint64_t half[2];
        std::memcpy(half, &hit, sizeof half);
        if (half[0] | half[1])
            break;
        p += 8;
    }
    while (p < end && !is_special(*p))
        ++p;
    return p;
}

}  // namespace sql_scan_detail

// Walks the line [begin, end) (without its line end). `in_comment` says whether the line starts
// inside a block comment and is left saying whether the next one does. Calls
// on_span(kind, from, to) for each span in order; the text between spans is plain SQL. The walk
// ends after a statement end; returns where it ended (`end`, or just after the ";").
template <typename on_span_fn>
const char16_t* sql_scan_line(const char16_t* begin, const char16_t* end, bool& in_comment,
                              on_span_fn&& on_span) {
    using namespace sql_scan_detail;
    const char16_t* p = begin;
    if (in_comment) {
        const char16_t* close = find_comment_end(p, end);
        if (!close) {
            on_span(sql_span_kind::block_comment, p, end);
            return end;
        }
        in_comment = false;
        on_span(sql_span_kind::block_comment, p, close + 2);
        p = close + 2;
    }
    while ((p = skip_plain(p, end)) < end) {
        const char16_t c = *p;
        if (c == u'\'' || c == u'"') {
            const char16_t* close = std::char_traits<char16_t>::find(p + 1, end - p - 1, c);
            const char16_t* after = close ? close + 1 : end;
            on_span(c == u'\'' ? sql_span_kind::quoted_text : sql_span_kind::quoted_name, p, after);
            p = after;
        } else if ((c == u'-' || c == u'/') && p + 1 < end && p[1] == c) {
            on_span(sql_span_kind::line_comment, p, end);
            return end;
        } else if (c == u'/' && p + 1 < end && p[1] == u'*') {
            // The search starts at the "*", so "/*/" is a whole comment.
            const char16_t* close = find_comment_end(p + 1, end);
            if (!close) {
                in_comment = true;
                on_span(sql_span_kind::block_comment, p, end);
                return end;
            }
            on_span(sql_span_kind::block_comment, p, close + 2);
            p = close + 2;
        } else if (c == u';') {
            on_span(sql_span_kind::statement_end, p, p + 1);
            return p + 1;
        } else {
            ++p;  // a single "-" or "/"
        }
    }
    return end;
}
