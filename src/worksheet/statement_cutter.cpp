#include "worksheet/statement_cutter.h"

#include <QElapsedTimer>
#include <cstdint>
#include <cstring>
#include <string>

#include "text/string_functions.h"

namespace {

constexpr qsizetype check_every = 4096;  // characters between two looks at the clock
constexpr qint64 breathe_ms = 10;        // longest stretch without letting the UI breathe

qsizetype find_crlf(QStringView text) {
    for (qsizetype i = text.indexOf(u'\r'); i >= 0; i = text.indexOf(u'\r', i + 1)) {
        if (i + 1 < text.size() && text[i + 1] == u'\n')
            return i;
    }
    return -1;
}

// Position of the first "*/" in [from, end), or nullptr.
const char16_t* find_comment_end(const char16_t* from, const char16_t* end) {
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

bool is_special(char16_t c) {
    return c == u'\'' || c == u'"' || c == u'-' || c == u'/' || c == u';';
}

// The first character at or after p that the walk must look at: a quote, "-", "/" or ";".
// Eight characters are compared at a time, as most of a script is plain text.
const char16_t* skip_plain(const char16_t* p, const char16_t* end) {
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

bool is_blank(QChar c) {
    return c == u' ' || c == u'\t';  // a TAB counts as the blank it is replaced by
}

QStringView trim_blanks(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && is_blank(s[b]))
        ++b;
    while (e > b && is_blank(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

// Appends `part` with every TAB turned into a blank.
void append_line_text(QString& out, QStringView part) {
    const qsizetype from = out.size();
    out.append(part);
    char16_t* p = reinterpret_cast<char16_t*>(out.data()) + from;
    for (char16_t* end = p + part.size(); p != end; ++p)
        *p = *p == u'\t' ? u' ' : *p;
}

}  // namespace

QString wf_get_a_sql(QString& p_mysql, const std::function<void()>& breathe) {
    QString asql;
    asql.reserve(256);
    bool isincomment = false;
    bool isend = false;
    // The text is walked by index and shortened once at the end: taking "the rest" line by
    // line would copy a long script once per line.
    qsizetype pos = 0;
    qsizetype unchecked = 0;
    QElapsedTimer clock;  // started at the first check, so short texts never read the clock

    for (;;) {
        if (breathe && unchecked >= check_every) {
            unchecked = 0;
            if (!clock.isValid()) {
                clock.start();
            } else if (clock.elapsed() >= breathe_ms) {
                breathe();
                clock.restart();
            }
        }
        // Taken afresh every line, as nothing may point into the text across breathe().
        const QStringView rest = QStringView(p_mysql).sliced(pos);
        const qsizetype crlf = find_crlf(rest);
        QStringView line = crlf < 0 ? rest : rest.first(crlf);
        // Text without a final CR LF still makes a last line.
        pos = crlf < 0 ? p_mysql.size() : pos + crlf + 2;
        if (line.isEmpty() && pos == p_mysql.size())
            break;
        unchecked += line.size() + 2;

        line = trim_blanks(line);
        if (isincomment) {
            const char16_t* close = find_comment_end(line.utf16(), line.utf16() + line.size());
            if (!close)
                continue;
            line = QStringView(close + 2, line.utf16() + line.size());
            isincomment = false;
        }

        const qsizetype line_start = asql.size();
        const char16_t* const begin = line.utf16();
        const char16_t* const end = begin + line.size();
        const char16_t* p = begin;
        const char16_t* run = begin;  // start of the text not yet appended
        const char16_t* stop = end;   // where the kept text of the line ends
        while ((p = skip_plain(p, end)) < end) {
            const char16_t c = *p;
            if (c == u'\'' || c == u'"') {
                // Quoted text is kept as it is; an unclosed quote keeps the rest of the line.
                const char16_t* close = std::char_traits<char16_t>::find(p + 1, end - p - 1, c);
                p = close ? close + 1 : end;
            } else if ((c == u'-' || c == u'/') && p + 1 < end && p[1] == c) {
                stop = p;  // "--" or "//": the rest of the line is a comment
                break;
            } else if (c == u'/' && p + 1 < end && p[1] == u'*') {
                // The search starts at the "*", so "/*/" is a whole comment.
                const char16_t* close = find_comment_end(p + 1, end);
                if (!close) {
                    isincomment = true;
                    stop = p;
                    break;
                }
                append_line_text(asql, QStringView(run, p));
                p = run = close + 2;
            } else if (c == u';') {
                isend = true;
                stop = p;
                break;
            } else {
                ++p;  // a single "-" or "/"
            }
        }
        append_line_text(asql, QStringView(run, stop));
        if (asql.size() > line_start)
            asql += u"\r\n";
        if (isend)
            break;
    }

    // Cutting the consumed front off an unshared QString only moves its start in Qt 6.
    if (pos >= p_mysql.size()) {
        p_mysql.clear();
    } else {
        p_mysql.remove(0, pos);
    }
    while (asql.endsWith(u"\r\n"))
        asql.chop(2);
    return asql;
}

QString flatten_statement(const QString& p_sql) {
    QString flat = f_string_replace(p_sql, "\r\n", " ");
    flat = f_string_replace(flat, "\t", " ");
    qsizetype b = 0, e = flat.size();
    while (b < e && flat[b] == u' ')
        ++b;
    while (e > b && flat[e - 1] == u' ')
        --e;
    return flat.sliced(b, e - b);
}
