#pragma once
// The evidence workbook: every worksheet that holds a result in one Excel file the user names,
// as testers hand over what they ran and what came back. Its first sheet lists each worksheet's
// number, SQL text, rows and the time its rows were read; then a sheet per worksheet holds its
// SQL text, one line a row, above its headings as displayed and its rows, typed as the Excel
// export types them. While the rows are written the selected worksheet's status line counts
// them and the window stays painted.

#include <vector>

class u_tabpage;

struct evidence_worksheet {
    int number = 0;  // the worksheet's tab position
    u_tabpage* page = nullptr;
};

class evidence_export {
  public:
    // `shown`: the worksheet whose status line counts the rows.
    evidence_export(std::vector<evidence_worksheet> sheets, u_tabpage* shown)
        : sheets_(std::move(sheets)), shown_(shown) {}
    // 1 when written, 0 when the user cancelled the dialog, -1 when it failed (the user was
    // told why).
    int run();

  private:
    std::vector<evidence_worksheet> sheets_;
    u_tabpage* shown_;
};
