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

template <bool dollar>
bool is_special(char16_t c) {
    return c == u'\'' || c == u'"' || c == u'-' || c == u'/' || c == u';' || (dollar && c == u'$');
}

// The first character at or after p that the walk must look at: a quote, "-", "/" or ";"
// (and "$" where dollar quotes count). Eight characters are compared at a time, as most of a
// script is plain text.
template <bool dollar>
const char16_t* skip_plain(const char16_t* p, const char16_t* end) {
    using lanes = short __attribute__((vector_size(16)));
    while (end - p >= 8) {
        lanes v;
        std::memcpy(&v, p, sizeof v);
        lanes hit = (v == '\'') | (v == '"') | (v == '-') | (v == '/') | (v == ';');
        if constexpr (dollar)
            hit |= v == '$';
        uint64_t half[2];
        std::memcpy(half, &hit, sizeof half);
        if (half[0] | half[1])
            break;
        p += 8;
    }
    while (p < end && !is_special<dollar>(*p))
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

QStringView trim_right(QStringView s) {
    qsizetype e = s.size();
    while (e > 0 && is_blank(s[e - 1]))
        --e;
    return s.first(e);
}

// Appends `part` with every TAB turned into a blank.
void append_line_text(QString& out, QStringView part) {
    const qsizetype from = out.size();
    out.append(part);
    char16_t* p = reinterpret_cast<char16_t*>(out.data()) + from;
    for (char16_t* end = p + part.size(); p != end; ++p)
        *p = *p == u'\t' ? u' ' : *p;
}

// ---- what the other dialects add ------------------------------------------------------------

// A character of a word or name: letters (any script), digits, "_" and "$".
bool is_word_char(char16_t c) {
    return c == u'_' || c == u'$' || (c >= u'0' && c <= u'9') ||
           ((c | 0x20) >= u'a' && (c | 0x20) <= u'z') || c >= 0x80;
}

bool word_is(QStringView word, const char* keyword) {
    return word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

// What the leading words make of a statement and, inside a BEGIN ATOMIC body, how deep the
// walk is. It is fed the statement's words in order, from outside quotes and comments.
class statement_words {
  public:
    explicit statement_words(sql_dialect dialect) : pg_(dialect == sql_dialect::postgresql) {}

    bool wants_words() const { return state_ == state::undecided || state_ == state::routine; }
    // A ";" here belongs to the statement's body and does not end it.
    bool keeps_semicolons() const {
        return state_ == state::block || (state_ == state::routine && atomic_depth_ > 0);
    }

    void feed(const char16_t* from, const char16_t* to) {
        while (from < to && wants_words()) {
            while (from < to && !is_word_char(*from))
                ++from;
            const char16_t* word = from;
            while (from < to && is_word_char(*from))
                ++from;
            if (from > word)
                take(QStringView(word, from));
        }
    }

  private:
    // plain: cut at every ";"; routine: a PostgreSQL function or procedure, whose BEGIN
    // ATOMIC body keeps its ";"s; block: a PL/SQL block, which runs to a "/" line.
    enum class state { undecided, plain, routine, block };

    void take(QStringView w) {
        if (state_ == state::routine) {
            if (begin_seen_ && word_is(w, "ATOMIC")) {
                ++atomic_depth_;
            } else if (atomic_depth_ > 0 && word_is(w, "CASE")) {
                ++atomic_depth_;  // a CASE ends with END as well
            } else if (atomic_depth_ > 0 && word_is(w, "END")) {
                --atomic_depth_;
            }
            begin_seen_ = word_is(w, "BEGIN");
            return;
        }
        switch (stage_) {
            case stage::first:
                if (word_is(w, "CREATE")) {
                    stage_ = stage::after_create;
                } else {
                    decide(!pg_ && (word_is(w, "DECLARE") || word_is(w, "BEGIN")));
                }
                break;
            case stage::after_create:
                if (word_is(w, "OR")) {
                    stage_ = stage::after_or;
                } else {
                    object_word(w);
                }
                break;
            case stage::after_or:
                stage_ = stage::object;
                if (!word_is(w, "REPLACE"))
                    decide(false);
                break;
            case stage::object:
                object_word(w);
                break;
            case stage::after_type:
                decide(word_is(w, "BODY"));
                break;
        }
    }

    // The word naming what CREATE [OR REPLACE] makes.
    void object_word(QStringView w) {
        if (word_is(w, "FUNCTION") || word_is(w, "PROCEDURE")) {
            decide(true);
        } else if (pg_) {
            decide(false);
        } else if (word_is(w, "EDITIONABLE") || word_is(w, "NONEDITIONABLE")) {
            stage_ = stage::object;
        } else if (word_is(w, "TYPE")) {
            stage_ = stage::after_type;
        } else {
            decide(word_is(w, "PACKAGE") || word_is(w, "TRIGGER"));
        }
    }

    void decide(bool has_body) {
        state_ = !has_body ? state::plain : pg_ ? state::routine : state::block;
    }

    enum class stage { first, after_create, after_or, object, after_type };

    const bool pg_;
    state state_ = state::undecided;
    stage stage_ = stage::first;
    bool begin_seen_ = false;
    int atomic_depth_ = 0;
};

// PostgreSQL's block comments nest. From inside a comment `depth` deep: the position after the
// "*/" that closes the outermost one, or nullptr with `depth` as the line leaves it.
const char16_t* nested_comment_end(const char16_t* p, const char16_t* end, int& depth) {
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

// A quoted text or dollar-quoted body that runs on over line ends.
struct open_span {
    char16_t quote = 0;    // ', " or $; 0: none
    bool escapes = false;  // E'...': a backslash takes the character after it
    QString tag;           // "$tag$" of a dollar quote (a copy: the text may move meanwhile)
};

// The position after the end of the span in [from, end), or nullptr.
const char16_t* span_end(const open_span& span, const char16_t* from, const char16_t* end) {
    if (span.quote == u'$') {
        const qsizetype at = QStringView(from, end).indexOf(span.tag);
        return at < 0 ? nullptr : from + at + span.tag.size();
    }
    if (!span.escapes) {
        const char16_t* close = std::char_traits<char16_t>::find(from, end - from, span.quote);
        return close ? close + 1 : nullptr;
    }
    for (; from < end; ++from) {
        if (*from == u'\\')
            ++from;
        else if (*from == span.quote)
            return from + 1;
    }
    return nullptr;
}

// When the "$" at p opens a dollar quote ("$$" or "$tag$"; not "$1", nor a "$" inside a name):
// the position after its opening tag; otherwise nullptr.
const char16_t* dollar_tag_end(const char16_t* p, const char16_t* line_begin, const char16_t* end) {
    if (p > line_begin && is_word_char(p[-1]))
        return nullptr;
    const char16_t* q = p + 1;
    if (q < end && *q >= u'0' && *q <= u'9')
        return nullptr;
    while (q < end && *q != u'$' && is_word_char(*q))
        ++q;
    return q < end && *q == u'$' ? q + 1 : nullptr;
}

template <sql_dialect dialect>
QString cut(QString& p_mysql, const std::function<void()>& breathe) {
    constexpr bool pg = dialect == sql_dialect::postgresql;
    constexpr bool oracle = dialect == sql_dialect::oracle;
    constexpr bool plain = dialect == sql_dialect::standard;

    QString asql;
    asql.reserve(256);
    bool isincomment = false;
    bool isend = false;
    int comment_depth = 0;  // PostgreSQL: how deeply nested the open block comment is
    open_span span;         // PostgreSQL: the quoted text the last line ended in
    statement_words words(dialect);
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
        const QStringView whole_line = crlf < 0 ? rest : rest.first(crlf);
        // Text without a final CR LF still makes a last line.
        pos = crlf < 0 ? p_mysql.size() : pos + crlf + 2;
        if (whole_line.isEmpty() && pos == p_mysql.size())
            break;
        unchecked += whole_line.size() + 2;

        // A line that begins inside a quoted text keeps its blanks: they are part of the text.
        QStringView line = span.quote ? trim_right(whole_line) : trim_blanks(whole_line);
        if constexpr (pg) {
            if (!span.quote && comment_depth == 0 && line.startsWith(u'\\'))
                continue;  // a psql meta-command, not SQL
            if (comment_depth > 0) {
                const char16_t* close =
                    nested_comment_end(line.utf16(), line.utf16() + line.size(), comment_depth);
                if (!close)
                    continue;
                line = QStringView(close, line.utf16() + line.size());
            }
        } else if (isincomment) {
            const char16_t* close = find_comment_end(line.utf16(), line.utf16() + line.size());
            if (!close)
                continue;
            line = QStringView(close + 2, line.utf16() + line.size());
            isincomment = false;
        }
        if constexpr (oracle) {
            if (line == u"/") {
                break;  // the statement, PL/SQL block or not, ends here
            }
            // The executor's closing ";" line after a block that had no "/".
            if (words.keeps_semicolons() && line == u";" && pos == p_mysql.size())
                break;
        }

        const qsizetype line_start = asql.size();
        const char16_t* const begin = line.utf16();
        const char16_t* const end = begin + line.size();
        const char16_t* p = begin;
        const char16_t* run = begin;    // start of the text not yet appended
        const char16_t* stop = end;     // where the kept text of the line ends
        const char16_t* unfed = begin;  // start of the text whose words are not yet fed
        bool ends_in_span = false;
        const auto feed_words = [&](const char16_t* to) {
            if constexpr (!plain) {
                if (words.wants_words())
                    words.feed(unfed, to);
                unfed = to;
            }
        };
        // Quoted text kept exactly from `from` to `to`: what came before it is appended first.
        const auto keep_exactly = [&](const char16_t* from, const char16_t* to) {
            append_line_text(asql, QStringView(run, from));
            asql.append(QStringView(from, to));
            run = unfed = to;
        };
        if constexpr (pg) {
            if (span.quote) {
                const char16_t* close = span_end(span, begin, end);
                if (!close) {
                    asql.append(whole_line);
                    asql += u"\r\n";
                    continue;
                }
                keep_exactly(begin, close);
                p = close;
                span = open_span();
            }
        }
        while ((p = skip_plain<pg>(p, end)) < end) {
            const char16_t c = *p;
            feed_words(p);
            if (c == u'\'' || c == u'"') {
                if constexpr (pg) {
                    // Quoted text may run over lines; E'...' has backslash escapes.
                    const bool escapes = c == u'\'' && p > begin && (p[-1] | 0x20) == u'e' &&
                                         (p - 1 == begin || !is_word_char(p[-2]));
                    const open_span quoted{c, escapes, {}};
                    const char16_t* close = span_end(quoted, p + 1, end);
                    if (!close) {
                        span = quoted;
                        ends_in_span = true;
                        keep_exactly(p, end);
                        break;
                    }
                    keep_exactly(p, close);
                    p = close;
                } else {
                    // Quoted text is kept as it is; an unclosed quote keeps the rest of the line.
                    const char16_t* close = std::char_traits<char16_t>::find(p + 1, end - p - 1, c);
                    p = close ? close + 1 : end;
                }
            } else if (pg && c == u'$') {
                const char16_t* tag_end = dollar_tag_end(p, begin, end);
                if (!tag_end) {
                    ++p;  // "$1", or a "$" inside a name
                    continue;
                }
                open_span body{u'$', false, QStringView(p, tag_end).toString()};
                const char16_t* close = span_end(body, tag_end, end);
                if (!close) {
                    span = std::move(body);
                    ends_in_span = true;
                    keep_exactly(p, end);
                    break;
                }
                keep_exactly(p, close);
                p = close;
            } else if ((c == u'-' || c == u'/') && p + 1 < end && p[1] == c) {
                stop = p;  // "--" or "//": the rest of the line is a comment
                break;
            } else if (c == u'/' && p + 1 < end && p[1] == u'*') {
                const char16_t* after = nullptr;
                if constexpr (pg) {
                    comment_depth = 1;
                    after = nested_comment_end(p + 2, end, comment_depth);
                } else {
                    // The search starts at the "*", so "/*/" is a whole comment.
                    const char16_t* close = find_comment_end(p + 1, end);
                    after = close ? close + 2 : nullptr;
                    isincomment = !close;
                }
                if (!after) {
                    stop = p;
                    break;
                }
                append_line_text(asql, QStringView(run, p));
                p = run = unfed = after;
            } else if (c == u';') {
                if (!plain && words.keeps_semicolons()) {
                    ++p;  // inside a body: part of the statement
                    continue;
                }
                isend = true;
                stop = p;
                break;
            } else {
                ++p;  // a single "-" or "/"
            }
        }
        if (ends_in_span) {
            // The blanks at the line's end lie inside the quoted text.
            asql.append(QStringView(end, whole_line.utf16() + whole_line.size()));
            asql += u"\r\n";
            continue;
        }
        feed_words(stop);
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

}  // namespace

QString wf_get_a_sql(QString& p_mysql, const std::function<void()>& breathe) {
    return cut<sql_dialect::standard>(p_mysql, breathe);
}

QString wf_get_a_sql(QString& p_mysql, const cut_options& options,
                     const std::function<void()>& breathe) {
    switch (options.dialect) {
        case sql_dialect::postgresql:
            return cut<sql_dialect::postgresql>(p_mysql, breathe);
        case sql_dialect::oracle:
            return cut<sql_dialect::oracle>(p_mysql, breathe);
        case sql_dialect::standard:
            break;
    }
    return cut<sql_dialect::standard>(p_mysql, breathe);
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
