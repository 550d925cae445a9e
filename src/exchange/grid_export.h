#pragma once
// Exports of a worksheet's result grid: to a file in one of the six modes, and to the clipboard
// (all rows, the selected rows, the current column). The main window's functions open and close
// the heading bracket around these and pick the worksheet.

#include <QString>
#include <QStringList>
#include <optional>

#include "grid/core/grid_save.h"

class grid_document;
class u_tabpage;

struct export_mode {
    save_format format = save_format::csv;
    bool heading = false;
};

// "excel_head_on", "excel_head_off", "csv_head_on", "csv_head_off", "tabtext_head_on",
// "tabtext_head_off" (exact text); nothing for any other text.
std::optional<export_mode> export_mode_of(const QString& p_mode);

// Saves the worksheet's grid to a file the user names. While the rows are written the worksheet's
// status line counts them and the window stays painted; the user is told when the file could not
// be written, and which characters the format could not carry.
class file_export {
  public:
    explicit file_export(u_tabpage* page) : page_(page) {}
    void run(const export_mode& mode);

  private:
    u_tabpage* page_;
};

// The heading line of an export: the column headings as the grid displays them.
QStringList displayed_headings(const grid_document& rows);
// The rows written so far on the worksheet's status line, the window painted.
void show_export_progress(u_tabpage* page, long rows);
// Tells the user of a failed save (result -1) and of what the format could not carry; nothing
// for a cancelled dialog (0).
void report_export_outcome(int result, const save_report& report, save_format format);

// Puts every row on the clipboard in the tab-text layout and says whether it worked.
void copy_all_rows(u_tabpage* page, bool p_can_head);

// Puts the selected rows on the clipboard in ascending order (the current row when none is
// selected), through a second grid that holds only those rows.
class selected_rows_copy {
  public:
    explicit selected_rows_copy(u_tabpage* page) : page_(page) {}
    void run(bool p_is_head_on);

  private:
    u_tabpage* page_;
};

// Puts every value of the current column on the clipboard, one a line.
void copy_current_column(u_tabpage* page);
