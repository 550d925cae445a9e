// The program as the user starts it, driven for the kept-worksheets tests: it starts up as
// kavot does (settings in the current folder, state in XDG_STATE_HOME) and then
//   type <ms>   types into worksheets 1 to 3 and colours tab 2, waits until the state file holds
//               what was typed (at most <ms>), prints "kept" or "not kept" and keeps running
//               until it is killed;
//   close       types the same and closes the window at once, as the user closing it;
//   hold <text> types <text> into worksheet 1, waits until a state file holds it, prints
//               "kept" or "not kept" and worksheet 1's log, and keeps running until killed;
//   show        prints what start-up restored and ends.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <cstdio>

#include "app/constants.h"
#include "shell/kavotapp.h"
#include "shell/w_main.h"
#include "worksheet/u_tabpage.h"
#include "worksheet/worksheet_state_file.h"

extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

void type_into(u_tabpage* page, const QStringList& lines) {
    QPlainTextEdit* edit = page->mle_sql;
    edit->setFocus();
    edit->selectAll();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            QTest::keyClick(edit, Qt::Key_Return);
        }
        for (const QChar c : lines[i]) {  // QTest's own key clicks know ASCII only
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
            QApplication::sendEvent(edit, &release);
        }
    }
}

void type_worksheets(w_main* window) {
    type_into(window->wf_get_tabpage(1), {"SELECT * FROM emp"});
    type_into(window->wf_get_tabpage(2), {"SELECT ename", "FROM emp -- 社員"});
    type_into(window->wf_get_tabpage(3), {"DELETE FROM dept"});
    window->wf_get_tabpage(2)->uf_set_tabbackcolor_index(3);
    window->wf_get_tabpage(2)->uf_set_tabbackcolor();
}

bool state_holds_typing() {
    QFile file(worksheet_state_path());
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = file.readAll();
    return bytes.contains("DELETE FROM dept") && bytes.contains("### 2,3");
}

QString escaped(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    w_main* window = kavotapp::instance().open();
    if (mode == QLatin1String("show")) {
        for (int i = 1; i <= w_main::page_count; ++i) {
            const u_tabpage* page = window->wf_get_tabpage(i);
            std::printf("sheet %d color %d restored %d text %s\n", i,
                        page->uf_get_tabbackcolor_index(),
                        page->uf_get_tabtextcolor() == kavot::colors().color_tabtext_04,
                        qPrintable(escaped(page->uf_get_sql())));
        }
        std::printf("log1 %s\n", qPrintable(escaped(window->wf_get_tabpage(1)->uf_get_msg())));
        kavotapp::instance().shutdown();
        return 0;
    }
    if (mode == QLatin1String("hold")) {
        const QString text = QString::fromLocal8Bit(argv[2]);
        type_into(window->wf_get_tabpage(1), {text});
        const auto held = [&text] {
            for (const QString& path : worksheet_state_files(worksheet_state_path())) {
                QFile file(path);
                if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toLatin1())) {
                    return true;
                }
            }
            return false;
        };
        QElapsedTimer clock;
        clock.start();
        while (!held() && clock.elapsed() < 60000) {
            QTest::qWait(50);
        }
        std::printf("%s\nlog1 %s\n", held() ? "kept" : "not kept",
                    qPrintable(escaped(window->wf_get_tabpage(1)->uf_get_msg())));
        std::fflush(stdout);
        return QApplication::exec();
    }
    type_worksheets(window);
    if (mode == QLatin1String("close")) {
        window->close();
        kavotapp::instance().shutdown();
        return 0;
    }
    const qint64 limit = argc > 2 ? QByteArray(argv[2]).toLongLong() : 10000;
    QElapsedTimer clock;
    clock.start();
    while (!state_holds_typing() && clock.elapsed() < limit) {
        QTest::qWait(50);
    }
    std::printf(state_holds_typing() ? "kept\n" : "not kept\n");
    std::fflush(stdout);
    return QApplication::exec();
}
