#include "search/grid_search.h"

#include <QElapsedTimer>
#include <array>
#include <bitset>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/grid/grid_storage.h"
#include "platform/grid/grid_values.h"

namespace {

constexpr int check_every_cells = 256;  // cells visited between two looks at the clock

// Upper case of each UTF-16 unit, and the units whose upper case as QString::toUpper makes it
// is not that single unit (ß becomes SS): a text free of those, and of surrogates, can be
// compared unit by unit in place, exactly as its toUpper() would compare.
struct upper_table {
    std::array<char16_t, 65536> upper{};
    std::bitset<65536> not_simple;

    upper_table() {
        for (char32_t u = 0; u < 65536; ++u) {
            const QChar c{char16_t(u)};
            upper[u] = QChar::toUpper(char16_t(u));
            if (c.isSurrogate()) {
                not_simple.set(u);
            } else if (u >= 0x80 && QString(c).toUpper() != QString(QChar(upper[u]))) {
                not_simple.set(u);
            }
        }
    }
};

const upper_table& uppers() {
    static const upper_table table;
    return table;
}

// Characters the text of a value of each kind is written with (a superset: numbers in
// exponent form and "inf", "nan"; dates with either separator).
QStringView characters_of(value_kind kind) {
    switch (kind) {
        case value_kind::integer:
            return u"0123456789-+";
        case value_kind::real:
            return u"0123456789-+.eEiInNfFtTyYaA";  // also "Infinity", "NaN" in either case
        case value_kind::decimal:
            return u"0123456789-+.eE";
        case value_kind::date:
            return u"0123456789/-.";
        case value_kind::datetime:
            return u"0123456789/-.: T";
        case value_kind::time:
            return u"0123456789:.";
        case value_kind::text:
            break;
    }
    return {};
}

bool contains_upper(QStringView candidate, QStringView needle) {
    const upper_table& t = uppers();
    const char16_t* c = candidate.utf16();
    const char16_t* n = needle.utf16();
    const qsizetype m = needle.size();
    const qsizetype last = candidate.size() - m;
    for (qsizetype i = 0; i <= last; ++i) {
        if (t.upper[c[i]] != n[0]) {
            continue;
        }
        qsizetype k = 1;
        while (k < m && t.upper[c[i + k]] == n[k]) {
            ++k;
        }
        if (k == m) {
            return true;
        }
    }
    return false;
}

bool is_simple(QStringView text) {
    const upper_table& t = uppers();
    const char16_t* units = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (units[i] >= 0x80 && t.not_simple[units[i]]) {
            return false;
        }
    }
    return true;
}

// How the cells of one visited column are matched. Texts are compared where the storage keeps
// them, as is a value kept as the database's own text ("NaN", "24:00:00"), which may hold any
// character whatever its column's kind. Any other value is matched by its exact text, made only
// when the search text could be part of it; reals, dates and times read as the same text
// whenever they hold the same value, and making that text costs far more than comparing it, so
// they are matched once per distinct value (up to a bound: a lookup costs little beside a
// conversion even when it finds nothing).
class column_matcher {
  public:
    column_matcher(value_kind kind, bool could_match) : could_match_(could_match) {
        remembers_ = could_match && kind != value_kind::text && kind != value_kind::integer &&
                     kind != value_kind::decimal;
    }

    bool matches(const grid_value& v, const text_matcher& matcher) {
        if (v.null) {
            return false;
        }
        if (v.kind == value_kind::text || v.kept_as_text) {
            return matcher.matches(v.text);
        }
        if (!could_match_) {
            return false;
        }
        if (v.kind == value_kind::integer && written_length(v.number) < matcher.length()) {
            return false;  // too few digits to hold the search text
        }
        if (!remembers_) {
            return matcher.matches(exact_text(v));
        }
        std::uint64_t key = std::uint64_t(v.number);
        if (v.kind == value_kind::real) {
            std::memcpy(&key, &v.real, sizeof key);
        }
        if (const auto it = results_.find(key); it != results_.end()) {
            return it->second;
        }
        const bool matched = matcher.matches(exact_text(v));
        if (results_.size() < max_values) {
            results_.emplace(key, matched);
        }
        return matched;
    }

  private:
    // Characters of an integer written in decimal, its sign included.
    static qsizetype written_length(std::int64_t n) {
        qsizetype length = n < 0 ? 2 : 1;
        for (std::uint64_t rest = n < 0 ? 0 - std::uint64_t(n) : std::uint64_t(n); rest >= 10;
             rest /= 10) {
            ++length;
        }
        return length;
    }

    static constexpr std::size_t max_values = 1 << 16;
    bool could_match_;
    bool remembers_ = false;
    std::unordered_map<std::uint64_t, bool> results_;
};

}  // namespace

text_matcher::text_matcher(const QString& find, bool match_case)
    : needle_(match_case ? find : find.toUpper()), match_case_(match_case) {
    uppers();  // built once, before the first candidate
}

bool text_matcher::matches(QStringView candidate) const {
    if (needle_.isEmpty() || candidate.size() < needle_.size() / 3) {
        return false;  // an upper-case text is at most three times as long as its original
    }
    if (match_case_) {
        return candidate.contains(needle_, Qt::CaseSensitive);
    }
    if (is_simple(candidate)) {
        return candidate.size() >= needle_.size() && contains_upper(candidate, needle_);
    }
    return candidate.toString().toUpper().contains(needle_, Qt::CaseSensitive);
}

bool text_matcher::can_match(value_kind kind) const {
    const QStringView allowed = characters_of(kind);
    if (allowed.isEmpty()) {
        return true;
    }
    for (const QChar c : needle_) {
        if (!allowed.contains(c)) {
            return false;
        }
    }
    return true;
}

data_search::data_search(const grid_storage& storage, const text_matcher& matcher,
                         std::vector<int> columns, bool only_selected_rows)
    : storage_(storage),
      matcher_(matcher),
      columns_(std::move(columns)),
      only_selected_rows_(only_selected_rows) {
    for (const int column : columns_) {
        const bool exists = column >= 1 && column <= storage_.column_count();
        kinds_.push_back(exists ? storage_.kind(column) : value_kind::text);
        can_match_.push_back(exists && matcher_.can_match(kinds_.back()));
    }
}

data_search_result data_search::run(long from_row, int& within_row, const bool& stop,
                                    const std::function<void()>& breathe) const {
    const int listed = int(columns_.size());
    std::vector<column_matcher> cells;
    cells.reserve(columns_.size());
    for (size_t k = 0; k < columns_.size(); ++k) {
        cells.emplace_back(kinds_[k], can_match_[k]);
    }
    int unchecked = 0;
    QElapsedTimer clock;
    clock.start();
    for (long row = std::max(1L, from_row);; ++row) {
        if (unchecked >= check_every_cells) {
            unchecked = 0;
            if (breathe && clock.elapsed() >= breathe_ms) {
                breathe();
                clock.restart();
            }
        }
        if (stop) {
            return {data_search_result::stopped};
        }
        if (only_selected_rows_) {
            row = storage_.next_selected(row - 1);
            if (row == 0) {
                break;
            }
        }
        if (row > storage_.row_count()) {
            break;
        }
        for (int position = std::max(1, within_row); position <= listed; ++position) {
            ++unchecked;
            const int column = columns_[position - 1];
            if (cells[position - 1].matches(storage_.value(row, column), matcher_)) {
                return {data_search_result::hit, row, position};
            }
        }
        ++unchecked;  // a row of no visited column still costs its look
        within_row = 1;
    }
    return {data_search_result::none};
}
