#include "worksheet/statement_cutter.h"

#include <QElapsedTimer>

#include "text/string_functions.h"
#include "worksheet/sql_scanner.h"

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

using sql_scan_detail::is_word_char;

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

template <sql_dialect dialect>
QString cut(QString& p_mysql, const std::function<void()>& breathe) {
    constexpr bool pg = dialect == sql_dialect::postgresql;
    constexpr bool oracle = dialect == sql_dialect::oracle;
    constexpr bool plain = dialect == sql_dialect::standard;

    QString asql;
    asql.reserve(256);
    bool isend = false;
    sql_scan_state scan;  // what the last line left open: a block comment, a quoted text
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
        QStringView line = scan.in_quote() ? trim_right(whole_line) : trim_blanks(whole_line);
        if (sql_is_meta_command<dialect>(line, scan))
            continue;  // a psql meta-command, not SQL
        if (scan.in_comment()) {
            const char16_t* after =
                sql_comment_end<dialect>(line.utf16(), line.utf16() + line.size(), scan);
            if (!after)
                continue;
            line = QStringView(after, line.utf16() + line.size());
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
        const char16_t* run = begin;    // start of the text not yet appended
        const char16_t* stop = end;     // where the kept text of the line ends
        const char16_t* unfed = begin;  // start of the text whose words are not yet fed
        const auto feed_words = [&](const char16_t* to) {
            if constexpr (!plain) {
                if (words.wants_words())
                    words.feed(unfed, to);
                unfed = to;
            }
        };
        sql_scan_line<dialect>(begin, end, scan,
                               [&](sql_span_kind kind, const char16_t* from, const char16_t* to) {
                                   switch (kind) {
                                       case sql_span_kind::plain:
                                           feed_words(to);
                                           return true;
                                       case sql_span_kind::quoted_text:
                                       case sql_span_kind::quoted_name:
                                           feed_words(from);
                                           if constexpr (pg) {
                                               // Kept exactly as written: what came before it is
                                               // appended first.
                                               append_line_text(asql, QStringView(run, from));
                                               asql.append(QStringView(from, to));
                                               run = unfed = to;
                                           }
                                           // Otherwise kept as it is, TABs turned to blanks with
                                           // the rest of the line; an unclosed quote keeps the rest
                                           // of the line.
                                           return true;
                                       case sql_span_kind::block_comment:
                                           feed_words(from);
                                           if (scan.in_comment()) {
                                               stop = from;  // the comment goes on past the line
                                               return false;
                                           }
                                           append_line_text(asql, QStringView(run, from));
                                           run = unfed = to;
                                           return true;
                                       case sql_span_kind::line_comment:
                                           feed_words(from);
                                           stop = from;
                                           return false;
                                       case sql_span_kind::statement_end:
                                           feed_words(from);
                                           if (!plain && words.keeps_semicolons())
                                               return true;  // inside a body: part of the statement
                                           isend = true;
                                           stop = from;
                                           return false;
                                   }
                                   return true;
                               });
        if (pg && scan.in_quote()) {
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
