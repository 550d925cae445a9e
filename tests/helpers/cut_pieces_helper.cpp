// The statement cutter run over a script file from outside, for the comparison of whole script
// collections with each database's own client (scripts/compare_cuts.py):
//   cut_pieces_helper RULES FILE
// RULES is plain, postgresql, oracle, sqlite or sqlserver. The file (UTF-8) is cut as the
// editor's text is (its lines joined by CR LF, then CR LF, ";" and CR LF appended); each piece is
// printed as one line of JSON: its kind, its statement, the client commands passed over on the
// way and, for COPY ... FROM STDIN, its data rows.
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "worksheet/statement_cutter.h"

extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QHash<QString, sql_dialect> rules = {
        {"plain", sql_dialect::standard},      {"postgresql", sql_dialect::postgresql},
        {"oracle", sql_dialect::oracle},       {"sqlite", sql_dialect::sqlite},
        {"sqlserver", sql_dialect::sqlserver},
    };
    if (args.size() != 3 || !rules.contains(args[1])) {
        std::fprintf(stderr,
                     "usage: cut_pieces_helper plain|postgresql|oracle|sqlite|sqlserver FILE\n");
        return 2;
    }
    QFile file(args[2]);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[2]));
        return 1;
    }
    QString script = QString::fromUtf8(file.readAll());
    script.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    script.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    script += QStringLiteral("\r\n;\r\n");
    const cut_options options{rules.value(args[1])};
    while (!script.isEmpty()) {
        const cut_piece piece = cut_next_piece(script, options);
        QJsonObject out;
        out["kind"] = piece.kind == piece_kind::copy_from_stdin ? "copy" : "statement";
        out["statement"] = piece.statement;
        out["passed_over"] = QJsonArray::fromStringList(piece.passed_over);
        out["copy_rows"] = qint64(piece.copy_rows);
        out["runs"] = piece.runs;
        std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    }
    return 0;
}
