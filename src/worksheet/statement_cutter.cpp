#include "worksheet/statement_cutter.h"

#include <QElapsedTimer>

#include "worksheet/sql_scanner.h"
#include "worksheet/statement_words.h"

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

template <sql_dialect dialect>
QString cut(QString& p_mysql, const std::function<void()>& breathe) {
    constexpr bool long_quotes = quotes_span_lines(dialect);
    constexpr bool oracle = dialect == sql_dialect::oracle;

    QString asql;
    asql.reserve(256);
    bool isend = false;
    sql_scan_state scan;  // what the last line left open: a block comment, a quoted text
    statement_words words;
    statement_reader<dialect> reader(words);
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
        QStringView line = scan.in_quote() ? trim_right(whole_line) : sql_trim_blanks(whole_line);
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
        const char16_t* run = begin;  // start of the text not yet appended
        const char16_t* stop = end;   // where the kept text of the line ends
        reader.start_line(begin);
        // Each span of the line: what it keeps of the line's text, and whether the walk goes on.
        const auto take_span = [&](sql_span_kind kind, const char16_t* from, const char16_t* to) {
            const bool goes_on = reader.read(kind, from, to);
            switch (kind) {
                case sql_span_kind::plain:
                    return true;
                case sql_span_kind::quoted_text:
                case sql_span_kind::quoted_name:
                    // Kept exactly as written (an unclosed one ending on its line keeps the rest
                    // of the line): what came before it is appended first.
                    append_line_text(asql, QStringView(run, from));
                    asql.append(QStringView(from, to));
                    run = to;
                    return true;
                case sql_span_kind::block_comment:
                    if (scan.in_comment()) {
                        stop = from;  // the comment goes on past the line
                        return false;
                    }
                    append_line_text(asql, QStringView(run, from));
                    run = to;
                    return true;
                case sql_span_kind::line_comment:
                    stop = from;
                    return false;
                case sql_span_kind::statement_end:
                    if (goes_on)
                        return true;
                    isend = true;
                    stop = from;
                    return false;
            }
            return true;
        };
        sql_scan_line<dialect>(begin, end, scan, take_span);
        reader.end_line(stop);
        if (long_quotes && scan.in_quote()) {
            // The blanks at the line's end lie inside the quoted text.
            asql.append(QStringView(end, whole_line.utf16() + whole_line.size()));
            asql += u"\r\n";
            continue;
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

template <sql_dialect dialect>
QString flatten(const QString& p_sql, QStringView quoted_line_end) {
    QString flat;
    flat.reserve(p_sql.size());
    sql_scan_state scan;
    const auto keep_span = [&](sql_span_kind kind, const char16_t* from, const char16_t* to) {
        if (kind == sql_span_kind::quoted_text || kind == sql_span_kind::quoted_name) {
            flat.append(QStringView(from, to));
        } else if (kind != sql_span_kind::statement_end) {
            append_line_text(flat, QStringView(from, to));
        }  // a ";" the walk goes past comes again with the plain SQL after it
        return true;
    };
    for (qsizetype pos = 0;;) {
        const QStringView rest = QStringView(p_sql).sliced(pos);
        const qsizetype crlf = find_crlf(rest);
        const QStringView line = crlf < 0 ? rest : rest.first(crlf);
        sql_scan_line<dialect>(line.utf16(), line.utf16() + line.size(), scan, keep_span);
        if (crlf < 0)
            break;
        pos += crlf + 2;
        if (scan.in_quote()) {
            flat += quoted_line_end;
        } else {
            flat += u' ';
        }
    }
    qsizetype b = 0, e = flat.size();
    while (b < e && flat[b] == u' ')
        ++b;
    while (!scan.in_quote() && e > b && flat[e - 1] == u' ')
        --e;
    return flat.sliced(b, e - b);
}

}  // namespace

QString wf_get_a_sql(QString& p_mysql, const std::function<void()>& breathe) {
    return cut<sql_dialect::standard>(p_mysql, breathe);
}

QString wf_get_a_sql(QString& p_mysql, const cut_options& options,
                     const std::function<void()>& breathe) {
    return with_dialect(options.dialect,
                        [&](auto dialect) { return cut<dialect.value>(p_mysql, breathe); });
}

QString flatten_statement(const QString& p_sql, const cut_options& options) {
    return with_dialect(options.dialect, [&](auto dialect) {
        return flatten<dialect.value>(p_sql, options.lf_in_quotes ? u"\n" : u"\r\n");
    });
}
