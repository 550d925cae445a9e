#pragma once
// The data search over a grid's stored values, without widgets: the comparison rule and the
// walk over rows and columns from a start position, which lets the window breathe on a time
// budget and ends before the next row once a stop has been asked for.

#include <QString>
#include <QStringView>
#include <functional>
#include <string>
#include <vector>

#include "grid/core/grid_description.h"

class grid_storage;
struct upper_case_table;
struct fold_table;

// A candidate matches when it contains the search text; without the case option both are
// compared in upper case (as QString::toUpper makes them). With the fold option both are first
// folded: NFKC (full-width letters and digits become ASCII, half-width katakana full-width, a
// voiced mark joins its kana) and hiragana become katakana, so ｱ = ア = あ, Ａ = A, １ = 1.
class text_matcher {
  public:
    text_matcher(const QString& find, bool match_case, bool fold = false);

    bool matches(QStringView candidate) const;
    // The same for a Latin-1 text, compared where it lies (the written text of a number).
    bool matches(QLatin1StringView candidate) const;
    // Whether the text of some value of this kind could contain the search text: numbers and
    // dates are written with a few characters only, so their cells need no text at all when
    // the search text holds any other.
    bool can_match(value_kind kind) const;
    // Characters of the search text as compared.
    qsizetype length() const { return needle_.size(); }
    // The most ASCII digits in a row in the search text.
    int digit_run() const { return digit_run_; }

  private:
    QString needle_;  // in upper case without the case option, folded with the fold option
    bool match_case_;
    bool fold_;
    // An ASCII text's upper case is ASCII: a needle beyond it is in none, and one within it is
    // looked for as bytes (after folding the text to upper case when the needle has letters).
    bool ascii_needle_ = true;
    bool folds_letters_ = false;
    std::string ascii_;  // the needle as bytes, when ascii_needle_
    int digit_run_ = 0;
    const upper_case_table& uppers_;
    const fold_table* folds_ = nullptr;  // with the fold option
};

// A text folded as the fold option compares it (upper-cased too unless match_case).
QString folded_text(const QString& text, bool match_case);

struct data_search_result {
    enum end_kind { hit, none, stopped };
    end_kind end = none;
    long row = 0;      // of the hit
    int position = 0;  // of the hit column in the visited column list, from 1
};

// One walk of the data search over a storage: rows from a start row (only the selected ones if
// asked), in each row the given columns in their order.
class data_search {
  public:
    // `columns`: column numbers to visit in each row, in this order.
    data_search(const grid_storage& storage, const text_matcher& matcher, std::vector<int> columns,
                bool only_selected_rows);

    // Walks from row `from_row`; within that row from list position `within_row` (from 1),
    // which is set back to 1 once the walk has visited a row to its end. `breathe` is called
    // between rows every few milliseconds (it may change `stop`, or the storage's rows); a set
    // `stop` ends the walk before the next row is read.
    data_search_result run(long from_row, int& within_row, const bool& stop,
                           const std::function<void()>& breathe) const;

    // The longest stretch between two breaths, in milliseconds (0: at every look at the clock).
    long long breathe_ms = 8;

  private:
    const grid_storage& storage_;
    const text_matcher& matcher_;
    std::vector<int> columns_;
    std::vector<char> can_match_;  // per entry of columns_
    bool only_selected_rows_;
};
