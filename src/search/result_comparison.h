#pragma once
// "結果の比較": the selected worksheet's result against another worksheet's. Rows are matched
// by their key (grid_compare.h: the update table's primary key when known, else every column
// both share); the rows only in one result and the cells a matched row has otherwise are
// painted in both grids until their rows change, and each worksheet's log counts them. The
// comparison runs off the window thread; Esc stops it.

class u_tabpage;

class result_comparison {
  public:
    // Worksheets by their tab numbers: `page` the selected one, `other` the one it is
    // compared with.
    result_comparison(u_tabpage* page, int number, u_tabpage* other, int other_number)
        : page_(page), number_(number), other_(other), other_number_(other_number) {}
    // False when nothing was compared (no shared column, stopped); the user was told why.
    bool run();

  private:
    u_tabpage* page_;
    int number_;
    u_tabpage* other_;
    int other_number_;
};
