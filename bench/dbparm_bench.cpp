// Reading DBParm is linear in its length: the time per entry of a 50,000-entry text (about
// 200 KB, what a password field can carry) against that of a 5,000-entry text, both measured
// in this run, interleaved and repeated. A ratio near 1 is linear; the recursive reader it
// replaced ran out of stack at 50,000 entries.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "platform/session/connect_string.h"

using bench::median;

namespace {

QString make_text(int entries) {
    QString text = "ConnectString='DSN=db;UID=u;PWD=p'";
    for (int i = 0; i < entries; ++i)
        text += ",P" + QString::number(i) + "='v" + QString::number(i) + "'";
    return text;
}

// Seconds per entry of one parse.
double per_entry(const QString& text, int entries) {
    const auto start = std::chrono::steady_clock::now();
    const auto list = session::parse_dbparm(text);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!list || list->size() != entries + 1)
        std::printf("unexpected parse of %d entries\n", entries);
    return seconds / entries;
}

}  // namespace

int main() {
    const int small_entries = 5000, large_entries = 50000;
    const QString small = make_text(small_entries), large = make_text(large_entries);
    per_entry(small, small_entries);  // warm-up
    per_entry(large, large_entries);
    std::vector<double> small_times, large_times;
    for (int round = 0; round < 9; ++round) {
        small_times.push_back(per_entry(small, small_entries));
        large_times.push_back(per_entry(large, large_entries));
    }
    const double small_min = *std::min_element(small_times.begin(), small_times.end());
    const double large_min = *std::min_element(large_times.begin(), large_times.end());
    std::printf("DBParm %6d entries: %.3f us/entry min, %.3f median\n", small_entries,
                small_min * 1e6, median(small_times) * 1e6);
    std::printf("DBParm %6d entries: %.3f us/entry min, %.3f median\n", large_entries,
                large_min * 1e6, median(large_times) * 1e6);
    std::printf("per entry, %d / %d entries: %.2f min, %.2f median (linear: about 1)\n",
                large_entries, small_entries, large_min / small_min,
                median(large_times) / median(small_times));
    return 0;
}
