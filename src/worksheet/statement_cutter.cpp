#include "worksheet/statement_cutter.h"

#include <QElapsedTimer>

#include "worksheet/client_commands.h"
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

// Whether the rest of a line after a ";" holds another statement, not only blanks or a line
// comment.
bool more_on_line(const char16_t* from, const char16_t* end) {
    while (from < end && (*from == u' ' || *from == u'\t'))
        ++from;
    return from < end && !((*from == u'-' || *from == u'/') && from + 1 < end && from[1] == *from);
}

// Lets the window breathe now and then, by the characters walked since the last look at the
// clock.
class breather {
  public:
    explicit breather(const std::function<void()>& breathe) : breathe_(breathe) {}

    void walked(qsizetype chars) { unchecked_ += chars; }

    void now_and_then() {
        if (!breathe_ || unchecked_ < check_every)
            return;
        unchecked_ = 0;
        if (!clock_.isValid()) {
            clock_.start();
        } else if (clock_.elapsed() >= breathe_ms) {
            breathe_();
            clock_.restart();
        }
    }

  private:
    const std::function<void()>& breathe_;
    qsizetype unchecked_ = 0;
    QElapsedTimer clock_;  // started at the first check, so short texts never read the clock
};

// The next line of `text` from `pos` (without its CR LF; text without a final CR LF still makes a
// last line); `pos` is moved past it.
QStringView take_line(const QString& text, qsizetype& pos) {
    // Taken afresh every line, as nothing may point into the text across breathe().
    const QStringView rest = QStringView(text).sliced(pos);
    const qsizetype crlf = find_crlf(rest);
    pos = crlf < 0 ? text.size() : pos + crlf + 2;
    return crlf < 0 ? rest : rest.first(crlf);
}

// The data lines of a COPY ... FROM STDIN from `pos` up to the line "\." (or the text's end),
// which is consumed too.
void take_copy_data(const QString& text, qsizetype& pos, breather& breath, cut_piece& piece) {
    while (pos < text.size()) {
        breath.now_and_then();
        const qsizetype line_pos = pos;
        const QStringView line = take_line(text, pos);
        breath.walked(line.size() + 2);
        if (line == u"\\.")
            return;
        if (line == u";" && pos == text.size()) {
            pos = line_pos;  // the executor's closing ";", no data
            return;
        }
        piece.copy_data.append(line);
        piece.copy_data.append(u'\n');
        ++piece.copy_rows;
    }
}

template <sql_dialect dialect>
cut_piece cut(QString& p_mysql, const std::function<void()>& breathe) {
    constexpr bool long_quotes = quotes_span_lines(dialect);
    constexpr bool oracle = dialect == sql_dialect::oracle;
    constexpr bool sqlserver = dialect == sql_dialect::sqlserver;
    constexpr bool by_dbms = dialect != sql_dialect::standard;

    cut_piece piece;
    QString& asql = piece.statement;
    asql.reserve(256);
    bool isend = false;
    sql_scan_state scan;  // what the last line left open: a block comment, a quoted text
    statement_words words;
    statement_reader<dialect> reader(words);
    // The text is walked by index and shortened once at the end: taking "the rest" line by
    // line would copy a long script once per line.
    qsizetype pos = 0;
    // Where the text goes on when the cut ends inside a line: the next statement on it, or a
    // psql command that comes after the statement it sends; -1: on the next line.
    qsizetype goes_on_at = -1;
    const auto index_of = [&p_mysql](const char16_t* at) {
        return at - reinterpret_cast<const char16_t*>(p_mysql.constData());
    };
    breather breath(breathe);

    for (;;) {
        breath.now_and_then();
        const QStringView whole_line = take_line(p_mysql, pos);
        if (whole_line.isEmpty() && pos == p_mysql.size())
            break;
        breath.walked(whole_line.size() + 2);

        // A line that begins inside a quoted text keeps its blanks: they are part of the text.
        QStringView line = scan.in_quote() ? trim_right(whole_line) : sql_trim_blanks(whole_line);
        const bool outside = !scan.in_quote() && !scan.in_comment();
        if constexpr (oracle) {
            if (outside && asql.isEmpty() && is_sqlplus_command(line)) {
                QString command = line.toString();
                while (sqlplus_command_goes_on(command) && pos < p_mysql.size()) {
                    command += u'\n';
                    command += sql_trim_blanks(take_line(p_mysql, pos));
                }
                if (!is_sqlplus_remark(command))
                    piece.passed_over << command;
                continue;
            }
        }
        if constexpr (sqlserver) {
            if (outside) {
                if (const int runs = go_line_count(line)) {
                    piece.runs = runs;
                    break;
                }
                if (line == u";" && pos == p_mysql.size())
                    break;  // the executor's closing ";": the batch needs none
            }
        }
        if (scan.in_comment()) {
            const char16_t* after =
                sql_comment_end<dialect>(line.utf16(), line.utf16() + line.size(), scan);
            if (!after)
                continue;
            line = QStringView(after, line.utf16() + line.size());
        }
        if constexpr (oracle) {
            if (!scan.in_quote() && line == u"/") {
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
                    if constexpr (by_dbms) {
                        // The words on either side of the comment stay apart.
                        if (from > begin && !is_blank(from[-1]) && to < end && !is_blank(*to))
                            asql += u' ';
                    }
                    run = to;
                    return true;
                case sql_span_kind::line_comment:
                    stop = from;
                    return false;
                case sql_span_kind::client_command: {
                    stop = from;
                    const QStringView command(from, end);
                    const bool has_sql =
                        !asql.isEmpty() || !sql_trim_blanks(QStringView(run, from)).isEmpty();
                    if (has_sql && psql_command_sends(command)) {
                        isend = true;
                        if (!psql_command_only_sends(command))
                            goes_on_at = index_of(from);  // passed over after the statement ran
                    } else {
                        piece.passed_over << command.toString();
                    }
                    return false;
                }
                case sql_span_kind::statement_end:
                    if (goes_on)
                        return true;
                    isend = true;
                    stop = from;
                    if constexpr (by_dbms) {
                        if (more_on_line(to, end))
                            goes_on_at = index_of(to);
                    }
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

    if (goes_on_at >= 0)
        pos = goes_on_at;
    if constexpr (dialect == sql_dialect::postgresql) {
        if (isend && words.copies_from_stdin()) {
            piece.kind = piece_kind::copy_from_stdin;
            take_copy_data(p_mysql, pos, breath, piece);
        }
    }
    // Cutting the consumed front off an unshared QString only moves its start in Qt 6.
    if (pos >= p_mysql.size()) {
        p_mysql.clear();
    } else {
        p_mysql.remove(0, pos);
    }
    while (asql.endsWith(u"\r\n"))
        asql.chop(2);
    return piece;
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
    return cut<sql_dialect::standard>(p_mysql, breathe).statement;
}

QString wf_get_a_sql(QString& p_mysql, const cut_options& options,
                     const std::function<void()>& breathe) {
    return cut_next_piece(p_mysql, options, breathe).statement;
}

cut_piece cut_next_piece(QString& p_mysql, const cut_options& options,
                         const std::function<void()>& breathe) {
    return with_dialect(options.dialect,
                        [&](auto dialect) { return cut<dialect.value>(p_mysql, breathe); });
}

QString flatten_statement(const QString& p_sql, const cut_options& options) {
    return with_dialect(options.dialect, [&](auto dialect) {
        return flatten<dialect.value>(p_sql, options.lf_in_quotes ? u"\n" : u"\r\n");
    });
}
