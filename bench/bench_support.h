#pragma once
// What every benchmark needs: its sizes from the environment, repeated measures with their
// minimum and median, and the peak memory of a piece of work.

#include <malloc.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/ui/ui.h"

namespace bench {

// A positive number from the environment (KAVOT_BENCH_ROWS, KAVOT_BENCH_ROUNDS, ...), else
// the fallback.
inline long env_number(const char* name, long fallback) {
    bool ok = false;
    const long n = qEnvironmentVariable(name).toLong(&ok);
    return ok && n > 0 ? n : fallback;
}

// The median of some measures (of the middle two for an even count).
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Repeated measurements of one figure.
struct samples {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double min() const { return *std::min_element(values.begin(), values.end()); }
    double max() const { return *std::max_element(values.begin(), values.end()); }
    double median() const { return bench::median(values); }
};

// Message boxes the measured commands raise are answered with OK and written to stderr.
inline void answer_message_boxes() {
    ui::set_message_box_handler([](const ui::message_box_request& box) {
        std::fprintf(stderr, "message box: %s: %s\n", qPrintable(box.title), qPrintable(box.text));
        return 1;
    });
}

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:").
inline long status_kb(const char* field) {
    QFile f("/proc/self/status");
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toLong();
        }
    }
    return 0;
}

// Peak resident growth of a piece of work, in bytes: the kernel's high-water mark is reset
// first (clear_refs 5), so the peak belongs to this piece alone.
struct peak_meter {
    long start_kb = 0;
    peak_meter() {
        malloc_trim(0);
        QFile refs("/proc/self/clear_refs");
        if (refs.open(QIODevice::WriteOnly)) {
            refs.write("5");
        }
        start_kb = status_kb("VmRSS:");
    }
    double growth_bytes() const { return double(status_kb("VmHWM:") - start_kb) * 1024.0; }
};

// The longest gap between the ticks of a 1 ms timer while `work` runs from the event loop.
inline double longest_pause_of(const std::function<void()>& work) {
    QElapsedTimer since_tick;
    double longest_ms = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest_ms = std::max(longest_ms, double(since_tick.nsecsElapsed()) / 1e6);
        since_tick.restart();
    });
    QEventLoop loop;
    QTimer::singleShot(20, [&] {
        work();
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
    });
    since_tick.start();
    ticker.start();
    loop.exec();
    ticker.stop();
    return longest_ms;
}

}  // namespace bench
