// Typing in a 20 MB script with the SQL colouring on: the longest pause of the event loop while
// the colouring is switched on, while keys arrive at typing speed at the end and in the middle
// of the script, and while a block comment opener typed in the middle turns the rest of the
// script into a comment. Baseline: the same typing with the colouring off, measured in the same
// run, interleaved. Prints min and
// median of the longest pause per case and the ratio of the medians (target: under 50 ms).
//
// Also: what keeping the worksheets costs the user interface after a change in the 20 MB
// worksheet (the copy handed to the writer thread) against the whole write, and the longest
// pause while typing with the worksheets kept (the baseline: the same typing without).
//
// Rounds: KAVOT_BENCH_ROUNDS (default 3) of KAVOT_BENCH_KEYS keystrokes (default 20) per case.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "shell/kavotapp.h"
#include "shell/sheet_keeper.h"
#include "shell/w_main.h"
#include "worksheet/sql_highlighter.h"
#include "worksheet/u_tabpage.h"

using bench::env_number;
using bench::median;

namespace {

QString script_of(qsizetype bytes) {
    const QString line = QStringLiteral(
        "SELECT emp.empno, emp.ename, 'x--y' FROM emp, dept WHERE emp.deptno = 10; -- c\r\n");
    return line.repeated(std::max<qsizetype>(1, bytes / line.size())).chopped(2);
}

// Runs the event loop until the colouring has reached every line.
void settle(QPlainTextEdit* edit) {
    QApplication::processEvents();
    while (sql_colouring_of(edit) && sql_colouring_of(edit)->is_pending()) {
        QApplication::processEvents();
    }
}

// Keys posted every `gap_ms` while a heartbeat timer measures how long the loop was away.
// Returns the longest pause in ms, from the first key until the colouring is done.
double longest_pause(QPlainTextEdit* edit, const QString& keys, int gap_ms) {
    QEventLoop loop;
    QElapsedTimer since_beat;
    double longest = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(0);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longest = std::max(longest, since_beat.nsecsElapsed() / 1e6);
        since_beat.restart();
    });
    qsizetype next = 0;
    QTimer typist;
    typist.setInterval(gap_ms);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        if (next < keys.size()) {
            const QString text(keys[next++]);
            QApplication::postEvent(edit, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, text));
            QApplication::postEvent(edit,
                                    new QKeyEvent(QEvent::KeyRelease, 0, Qt::NoModifier, text));
        } else if (!sql_colouring_of(edit) || !sql_colouring_of(edit)->is_pending()) {
            loop.quit();
        }
    });
    since_beat.start();
    heartbeat.start();
    typist.start();
    loop.exec();
    return longest;
}

struct typing_case {
    const char* name;
    bool middle;
    bool opener;  // types "/*" first, so that the rest of the script becomes a comment
    std::vector<double> off, on;
};

void place_caret(QPlainTextEdit* edit, bool middle) {
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    if (middle) {
        cursor.setPosition(edit->document()->findBlockByNumber(edit->blockCount() / 2).position());
    }
    edit->setTextCursor(cursor);
}

// Page 1 holds the script coloured, page 2 the same script plain.
double run_case(w_main& window, const typing_case& c, long keys, int page) {
    window.tab_1->setCurrentIndex(page - 1);
    QPlainTextEdit* edit = window.wf_get_tabpage(page)->mle_sql;
    settle(edit);
    edit->setFocus();
    place_caret(edit, c.middle);
    const int before = edit->document()->characterCount();
    const QString typed =
        (c.opener ? QStringLiteral("/*") : QString()) + QString(keys, QLatin1Char('x'));
    const double pause = longest_pause(edit, typed, 30);
    QTextCursor cursor = edit->textCursor();
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor,
                        edit->document()->characterCount() - before);
    cursor.removeSelectedText();
    settle(edit);  // the comment taken back again, outside the measurement
    return pause;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir state;
    qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
    QApplication app(argc, argv);
    kavotapp::install_font_substitutes();
    w_main window;
    window.iv_is_opened = true;
    window.show();
    window.activateWindow();
    const QString big = script_of(20 * 1024 * 1024);
    QPlainTextEdit* edit = window.wf_get_tabpage(1)->mle_sql;
    window.wf_get_tabpage(1)->uf_set_sql(big);
    window.wf_get_tabpage(2)->uf_set_sql(big);
    QApplication::processEvents();
    std::printf("script: %lld characters in %d lines\n", static_cast<long long>(big.size()),
                edit->blockCount());

    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(0, [edit] { set_sql_colouring(edit, true); });
    const double switched_on = longest_pause(edit, QString(), 30);
    std::printf(
        "colouring switched on: longest event-loop pause %.1f ms (target < 50 ms), %.1f ms "
        "until every line is coloured\n",
        switched_on, clock.nsecsElapsed() / 1e6);

    const long rounds = env_number("KAVOT_BENCH_ROUNDS", 3);
    const long keys = env_number("KAVOT_BENCH_KEYS", 20);
    typing_case cases[] = {{"end", false, false, {}, {}},
                           {"middle", true, false, {}, {}},
                           {"middle, /* first", true, true, {}, {}}};
    for (long r = 0; r < rounds; ++r) {
        for (typing_case& c : cases) {  // interleaved: the machine's noise hits all alike
            c.off.push_back(run_case(window, c, keys, 2));
            c.on.push_back(run_case(window, c, keys, 1));
        }
    }
    for (const typing_case& c : cases) {
        std::printf(
            "%-17s longest pause: off min %7.1f median %7.1f ms | on min %7.1f median %7.1f ms"
            " | ratio %.2f\n",
            c.name, *std::min_element(c.off.begin(), c.off.end()), median(c.off),
            *std::min_element(c.on.begin(), c.on.end()), median(c.on),
            median(c.on) / median(c.off));
    }

    // Keeping the worksheets: the user interface's part after a change, against the whole write.
    sheet_keeper keeper(&window, state.filePath("kavot/worksheets.sql"));
    std::vector<double> handed, written;
    for (long r = 0; r < rounds; ++r) {
        QTextCursor(edit->document()).insertText(QStringLiteral("x"));
        clock.restart();
        keeper.keep(false);
        handed.push_back(clock.nsecsElapsed() / 1e6);
        keeper.keep(true);
        written.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf(
        "keeping the worksheets after a change: user interface min %.1f median %.1f ms,"
        " whole write min %.1f median %.1f ms\n",
        *std::min_element(handed.begin(), handed.end()), median(handed),
        *std::min_element(written.begin(), written.end()), median(written));

    // Typing while the worksheets are kept: each edit followed, a write every second.
    std::vector<double> kept_typing;
    for (long r = 0; r < rounds; ++r) {
        kept_typing.push_back(run_case(window, cases[1], keys, 2));
    }
    std::printf(
        "middle, kept      longest pause: off median %7.1f ms | kept min %7.1f median"
        " %7.1f ms | ratio %.2f\n",
        median(cases[1].off), *std::min_element(kept_typing.begin(), kept_typing.end()),
        median(kept_typing), median(kept_typing) / median(cases[1].off));
    return 0;
}
