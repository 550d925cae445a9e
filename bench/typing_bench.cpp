// Typing in a long script: the event-loop time of one keystroke (a character typed, until the
// loop is idle again, painting included) at the end and in the middle of a 20 MB script,
// against the same in a 1 KB script measured in the same run. Prints min and median of each and
// the ratios of the medians (target: at most 2).
//
// The typed characters are taken back after each round, outside the timing: Qt's plain-text
// layout looks through the lines before the widest one when that line gets narrower, which is
// Qt's cost for deleting, not the cost of a keystroke that types.
//
// Rounds: KAVOT_BENCH_ROUNDS (default 5) of KAVOT_BENCH_KEYS keystrokes (default 20) per case.

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "shell/kavotapp.h"
#include "shell/w_main.h"
#include "worksheet/u_tabpage.h"

using bench::env_number;

namespace {

// A script of about `bytes` characters in lines of a typical statement; its last line is a
// statement too (no empty line to type into at the end).
QString script_of(qsizetype bytes) {
    const QString line = QStringLiteral(
        "SELECT emp.empno, emp.ename, dept.dname FROM emp, dept WHERE emp.deptno = 10;\r\n");
    return line.repeated(std::max<qsizetype>(1, bytes / line.size())).chopped(2);
}

// One key pressed and released, then the event loop run until nothing is pending.
double keystroke_ms(QPlainTextEdit* edit, Qt::Key key, const QString& text) {
    QElapsedTimer clock;
    clock.start();
    QApplication::postEvent(edit, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QApplication::postEvent(edit, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    QApplication::processEvents();
    QApplication::sendPostedEvents();  // the repaints the keystroke asked for
    QApplication::processEvents();
    return clock.nsecsElapsed() / 1e6;
}

struct typing_case {
    const char* name;
    int page;     // 1: the 20 MB script, 2: the 1 KB script
    bool middle;  // caret in the middle, else at the end
    std::vector<double> times;
};

void place_caret(QPlainTextEdit* edit, bool middle) {
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    if (middle) {
        cursor.setPosition(cursor.position() / 2);
    }
    edit->setTextCursor(cursor);
}

void run_case(w_main& window, typing_case& c, long keys) {
    window.tab_1->setCurrentIndex(c.page - 1);
    u_tabpage* page = window.wf_get_tabpage(c.page);
    QPlainTextEdit* edit = page->mle_sql;
    edit->setFocus();
    place_caret(edit, c.middle);
    QApplication::processEvents();
    const int before = edit->document()->characterCount();
    for (int warm = 0; warm < 3; ++warm) {  // the page's layout and paint caches settle
        keystroke_ms(edit, Qt::Key_X, QStringLiteral("x"));
    }
    for (long i = 0; i < keys; ++i) {
        c.times.push_back(keystroke_ms(edit, Qt::Key_X, QStringLiteral("x")));
    }
    const int typed = edit->document()->characterCount() - before;
    if (typed != keys + 3) {
        std::fprintf(stderr, "%s: %d of %ld keystrokes typed\n", c.name, typed, keys + 3);
    }
    QTextCursor cursor = edit->textCursor();
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, typed);
    cursor.removeSelectedText();
    QApplication::processEvents();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kavotapp::install_font_substitutes();
    w_main window;
    window.iv_is_opened = true;
    window.show();
    window.activateWindow();
    const QString big = script_of(20 * 1024 * 1024);
    const QString small = script_of(1024);
    window.wf_get_tabpage(1)->uf_set_sql(big);
    window.wf_get_tabpage(2)->uf_set_sql(small);
    QApplication::processEvents();
    std::printf("scripts: %lld and %lld characters\n", static_cast<long long>(big.size()),
                static_cast<long long>(small.size()));

    const long rounds = env_number("KAVOT_BENCH_ROUNDS", 5);
    const long keys = env_number("KAVOT_BENCH_KEYS", 20);
    typing_case cases[] = {{"20 MB, end", 1, false, {}},
                           {"1 KB, end", 2, false, {}},
                           {"20 MB, middle", 1, true, {}},
                           {"1 KB, middle", 2, true, {}}};
    for (long r = 0; r < rounds; ++r) {
        for (typing_case& c : cases) {  // interleaved: the machine's noise hits all alike
            run_case(window, c, keys);
        }
    }
    for (const typing_case& c : cases) {
        std::printf("%-14s keystroke: min %8.3f ms, median %8.3f ms\n", c.name,
                    *std::min_element(c.times.begin(), c.times.end()), median(c.times));
    }
    std::printf("ratio 20 MB / 1 KB at the end:    %.2f (target at most 2)\n",
                median(cases[0].times) / median(cases[1].times));
    std::printf("ratio 20 MB / 1 KB in the middle: %.2f (target at most 2)\n",
                median(cases[2].times) / median(cases[3].times));
    return 0;
}
