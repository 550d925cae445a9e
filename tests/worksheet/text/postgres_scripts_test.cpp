// The SQL scripts of the PostgreSQL 15 server package (the six of the server's own folder and
// every extension script), cut as the executor cuts the editor text (statements shorter than 3
// characters are skipped there), against the statements PostgreSQL's own client sends for the
// same text.
//
// PostgreSQL's split: psql reads each file from standard input and echoes every statement it
// sends (-e) to the run's cluster, inside a transaction that is already aborted, so the server
// runs none of them and answers each with one error line: the echo up to that line is one
// statement. Extension scripts reach psql as CREATE EXTENSION hands them to the server, with
// their "\echo" lines emptied. The two splits are compared with comments dropped (by
// PostgreSQL's rules, below) and every run of white space made one blank.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>

#include "support/databases.h"
#include "worksheet/sql_highlighter.h"
#include "worksheet/statement_cutter.h"

namespace {

const QString scripts_folder = QStringLiteral("/usr/share/postgresql/15");

QStringList script_files() {
    QStringList files;
    const QDir server(scripts_folder);
    for (const QString& name : server.entryList({"*.sql"}, QDir::Files, QDir::Name))
        files << server.filePath(name);
    const QDir extensions(scripts_folder + "/extension");
    for (const QString& name : extensions.entryList({"*.sql"}, QDir::Files, QDir::Name))
        files << extensions.filePath(name);
    return files;
}

// Comments dropped as PostgreSQL's lexer reads them: "--" to the line end, nesting block
// comments, nothing inside '...', E'...' (backslash escapes), "..." and $tag$...$tag$.
QString without_comments(const QString& sql) {
    QString out;
    const qsizetype n = sql.size();
    auto word_char = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c == u'-' && next == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && next == u'*') {
            int depth = 0;
            do {
                if (sql.mid(i, 2) == u"/*") {
                    ++depth;
                    i += 2;
                } else if (sql.mid(i, 2) == u"*/") {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            } while (i < n && depth > 0);
        } else if (c == u'\'' || c == u'"') {
            const bool escapes = c == u'\'' && i > 0 && sql[i - 1].toLower() == u'e' &&
                                 (i == 1 || !word_char(sql[i - 2]));
            qsizetype j = i + 1;
            while (j < n && sql[j] != c)
                j += escapes && sql[j] == u'\\' ? 2 : 1;
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == u'$' && (i == 0 || !word_char(sql[i - 1]))) {
            static const QRegularExpression tag(QStringLiteral("^\\$([A-Za-z_][A-Za-z0-9_]*)?\\$"));
            const auto m = tag.match(QStringView(sql).sliced(i));
            const qsizetype close =
                m.hasMatch() ? sql.indexOf(m.captured(), i + m.capturedLength()) : -1;
            const qsizetype to = !m.hasMatch() ? i + 1 : close < 0 ? n : close + m.capturedLength();
            out += sql.mid(i, to - i);
            i = to;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

QString blanks_collapsed(QString sql) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return sql.replace(space, QStringLiteral(" ")).trimmed();
}

// The statements psql sends for the text, each without its comments and final ";".
QStringList psql_statements(const QString& text) {
    const auto server = test_support::pg_cluster();
    QProcess psql;
    psql.setProcessChannelMode(QProcess::MergedChannels);
    psql.start("psql", {"-X", "-q", "-e", "-o", "/dev/null", "-v", "VERBOSITY=terse", "-h",
                        server.dir, "-p", server.port, "-U", "postgres", "-d", "postgres", "-c",
                        "BEGIN; SELECT 1/0", "-f", "-"});
    if (!psql.waitForStarted())
        return {"psql did not start"};
    psql.write(text.toUtf8());
    psql.closeWriteChannel();
    psql.waitForFinished(120000);
    const QStringList lines = QString::fromUtf8(psql.readAll()).split(u'\n');

    static const QRegularExpression answer(QStringLiteral("^psql:<stdin>:\\d+: ERROR:  "));
    QStringList statements;
    QString current;
    bool begun = false;
    for (const QString& line : lines) {
        if (!begun) {
            begun = line.startsWith(QLatin1String("ERROR:  division by zero"));
        } else if (answer.match(line).hasMatch()) {
            QString statement = blanks_collapsed(without_comments(current));
            if (statement.endsWith(u';'))
                statement = blanks_collapsed(statement.chopped(1));
            statements << statement;
            current.clear();
        } else {
            current += line + u'\n';
        }
    }
    return statements;
}

QStringList cut_statements(QString text, const cut_options& options) {
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));  // the editor's line ends
    text += QStringLiteral("\r\n;\r\n");
    QStringList statements;
    while (!text.isEmpty()) {
        const QString statement = wf_get_a_sql(text, options);
        if (statement.size() >= 3)  // the executor skips shorter ones
            statements << blanks_collapsed(statement);
    }
    return statements;
}

struct tally {
    int statements = 0;
    int right = 0;
    int files_differing = 0;
};

// Statements of `cut` that PostgreSQL has too, each of its statements counted once.
int right_statements(const QStringList& reference, const QStringList& cut) {
    QHash<QString, int> left;
    for (const QString& statement : reference)
        ++left[statement];
    int right = 0;
    for (const QString& statement : cut) {
        if (left.value(statement) > 0) {
            --left[statement];
            ++right;
        }
    }
    return right;
}

TEST(PostgresScripts, CutAsPostgresqlSplitsThem) {
    const QStringList files = script_files();
    ASSERT_GT(files.size(), 100) << "the postgresql-15 package's scripts";
    int expected = 0;
    tally plain, dialect;
    QStringList wrong;
    for (const QString& path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        QString server_text = text;
        static const QRegularExpression echo(QStringLiteral("^\\\\echo.*$"),
                                             QRegularExpression::MultilineOption);
        server_text.replace(echo, QString());

        const QStringList reference = psql_statements(server_text);
        ASSERT_FALSE(reference.isEmpty()) << path.toStdString();
        expected += reference.size();
        const QStringList by_plain_rules = cut_statements(text, cut_options{});
        const QStringList by_postgresql = cut_statements(text, {sql_dialect::postgresql});
        const std::pair<tally*, const QStringList*> both[] = {{&plain, &by_plain_rules},
                                                              {&dialect, &by_postgresql}};
        for (auto [t, cut] : both) {
            t->statements += cut->size();
            const int right = right_statements(reference, *cut);
            t->right += right;
            t->files_differing += right != reference.size() || cut->size() != reference.size();
        }
        if (by_postgresql != reference)
            wrong << QFileInfo(path).fileName();
    }
    std::printf("PostgreSQL 15 scripts: %lld files, %d statements as PostgreSQL splits them\n",
                static_cast<long long>(files.size()), expected);
    std::printf("  plain rules:      %d statements, %d right, %d files differ\n", plain.statements,
                plain.right, plain.files_differing);
    std::printf("  PostgreSQL rules: %d statements, %d right, %d files differ\n",
                dialect.statements, dialect.right, dialect.files_differing);
    EXPECT_EQ(dialect.statements, expected);
    EXPECT_EQ(dialect.right, expected);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(", ").toStdString();
    // The plain rules are what the scripts need the dialect for.
    EXPECT_LT(plain.right, expected);
}

// The text without white space and ";" (which the cutter keeps inside bodies and drops at a
// statement's end), so that only what is kept and what is dropped is compared.
QString kept_characters(QStringView text) {
    QString out;
    for (const QChar c : text) {
        if (!c.isSpace() && c != u';')
            out += c;
    }
    return out;
}

// What the editor colours as SQL: every line without what it shows as comments or dropped.
QString coloured_as_sql(const QString& text, sql_dialect dialect) {
    QString out;
    sql_line_state state;
    for (const QStringView line : QStringView(text).tokenize(u'\n')) {
        qsizetype kept_from = 0;
        for (const sql_colour_span& span : sql_colour_spans(line, dialect, state)) {
            if (span.colour == sql_colour::line_comment ||
                span.colour == sql_colour::block_comment || span.colour == sql_colour::dropped) {
                out += kept_characters(line.sliced(kept_from, span.start - kept_from));
                kept_from = span.start + span.length;
            }
        }
        out += kept_characters(line.sliced(kept_from));
    }
    return out;
}

// The same scripts walked by the editor's colouring: what it shows as a comment (or as text
// the cutter runs none of) is exactly what the cutter drops, by either rules.
TEST(PostgresScripts, ColouredAsTheCutterCutsThem) {
    const QStringList files = script_files();
    ASSERT_GT(files.size(), 100) << "the postgresql-15 package's scripts";
    for (const sql_dialect dialect : {sql_dialect::standard, sql_dialect::postgresql}) {
        QStringList differing;
        for (const QString& path : files) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QString text = QString::fromUtf8(file.readAll());
            QString rest = QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")) +
                           QStringLiteral("\r\n;\r\n");
            QString cut;
            while (!rest.isEmpty())
                cut += kept_characters(wf_get_a_sql(rest, cut_options{dialect}));
            if (cut != coloured_as_sql(text, dialect))
                differing << QFileInfo(path).fileName();
        }
        EXPECT_TRUE(differing.isEmpty())
            << int(dialect) << ": " << differing.join(", ").toStdString();
    }
}

}  // namespace
