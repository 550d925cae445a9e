#pragma once
// The workbook writer behind save_rows() and save_workbook() (inside the grid), and the progress
// clock the writers share.

#include <QElapsedTimer>

#include "grid/core/grid_save.h"

// Calls the progress function at most every progress_millis, so a row costs a clock read.
class progress_clock {
  public:
    explicit progress_clock(const save_options& options) : options_(options) { clock_.start(); }
    void rows_written(long rows) {
        if (options_.progress && clock_.elapsed() >= options_.progress_millis) {
            options_.progress(rows);
            clock_.restart();
        }
    }

  private:
    const save_options& options_;
    QElapsedTimer clock_;
};

// Writes the parts as an .xlsx to a temporary file beside `path` that takes its place when
// complete.
bool write_workbook(const std::vector<workbook_part>& parts, const QString& path,
                    save_report& report, const save_options& options);
