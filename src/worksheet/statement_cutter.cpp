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
        const qsizetype line_start = asql.size();
        const char16_t* const end = line.utf16() + line.size();
        const char16_t* run = line.utf16();  // start of the text not yet appended
        // Quoted text is kept as it is; comments and what follows a ";" are dropped.
        sql_scan_line(
            run, end, isincomment,
            [&](sql_span_kind kind, const char16_t* from, const char16_t* to) {
                if (kind == sql_span_kind::quoted_text || kind == sql_span_kind::quoted_name)
                    return;
                isend = isend || kind == sql_span_kind::statement_end;
                append_line_text(asql, QStringView(run, from));
                run = to;
            });
        if (!isend)
            append_line_text(asql, QStringView(run, end));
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
