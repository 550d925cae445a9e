#include "search/grid_search.h"

#include <QElapsedTimer>
#include <array>
#include <bitset>
#include <string_view>
#include <type_traits>

#include "grid/core/grid_storage.h"
#include "grid/core/grid_values.h"

namespace {

constexpr int check_every_cells = 256;  // cells visited between two looks at the clock

}  // namespace

// Upper case of each UTF-16 unit, and the units whose upper case as QString::toUpper makes it
// is not that single unit (ß becomes SS): a text free of those, and of surrogates, can be
// compared unit by unit in place, exactly as its toUpper() would compare.
struct upper_case_table {
    std::array<char16_t, 65536> upper{};
    std::bitset<65536> not_simple;

    upper_case_table() {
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

namespace {

const upper_case_table& uppers() {
    static const upper_case_table table;
    return table;
}

// Hiragana (and their iteration marks) as katakana, after NFKC.
QString hiragana_as_katakana(QString text) {
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3041 && u <= 0x3096) || u == 0x309D || u == 0x309E) {
            c = QChar(char16_t(u + 0x60));
        }
    }
    return text;
}

}  // namespace

QString folded_text(const QString& text, bool match_case) {
    const QString folded = hiragana_as_katakana(text.normalized(QString::NormalizationForm_KC));
    return match_case ? folded : folded.toUpper();
}

// The fold of each UTF-16 unit, exact and upper-cased, and the units a text must not hold to be
// folded unit by unit in place as folded_text folds it whole: those NFKC turns into more than
// one unit, those that join the unit before them (voiced marks, combining marks, conjoining
// jamo), and those whose upper case is not a single unit.
struct fold_table {
    std::array<char16_t, 65536> exact{};
    std::array<char16_t, 65536> upper{};
    std::bitset<65536> not_simple;

    fold_table() {
        for (char32_t u = 0; u < 65536; ++u) {
            const QChar c{char16_t(u)};
            exact[u] = upper[u] = char16_t(u);
            if (u < 0x80) {
                upper[u] = QChar::toUpper(char16_t(u));
                continue;
            }
            if (c.isSurrogate() || c.combiningClass() != 0 ||
                c.category() == QChar::Mark_NonSpacing ||
                c.category() == QChar::Mark_SpacingCombining || (u >= 0x1100 && u <= 0x11FF) ||
                u == 0xFF9E || u == 0xFF9F) {
                not_simple.set(u);
                continue;
            }
            // Only a unit with a decomposition changes under NFKC: the others need no look-up.
            const QString exact_fold = c.decompositionTag() == QChar::NoDecomposition
                                           ? hiragana_as_katakana(QString(c))
                                           : folded_text(QString(c), true);
            const QString upper_fold = exact_fold.toUpper();
            if (exact_fold.size() != 1 || upper_fold.size() != 1 ||
                QChar(exact_fold[0]).combiningClass() != 0) {
                not_simple.set(u);
                continue;
            }
            exact[u] = exact_fold[0].unicode();
            upper[u] = upper_fold[0].unicode();
        }
    }
};

namespace {

const fold_table& folds() {
    static const fold_table table;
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
        case value_kind::binary:
            return u"0123456789ABCDEFabcdefxX";
        case value_kind::text:
            break;
    }
    return {};
}

// Whether the candidate holds the needle, each candidate unit compared as `units` maps it.
template <typename Char>
bool contains_mapped(const std::array<char16_t, 65536>& units, const Char* c, qsizetype size,
                     QStringView needle) {
    const char16_t* n = needle.utf16();
    const qsizetype m = needle.size();
    const auto unit = [&](qsizetype i) { return units[std::make_unsigned_t<Char>(c[i])]; };
    for (qsizetype i = 0; i <= size - m; ++i) {
        if (unit(i) != n[0]) {
            continue;
        }
        qsizetype k = 1;
        while (k < m && unit(i + k) == n[k]) {
            ++k;
        }
        if (k == m) {
            return true;
        }
    }
    return false;
}

bool is_simple(const std::bitset<65536>& not_simple, QStringView text) {
    const char16_t* units = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (units[i] >= 0x80 && not_simple[units[i]]) {
            return false;
        }
    }
    return true;
}

// Characters of an integer written in decimal, its sign included.
qsizetype written_length(std::int64_t n) {
    qsizetype length = n < 0 ? 2 : 1;
    for (std::uint64_t rest = n < 0 ? 0 - std::uint64_t(n) : std::uint64_t(n); rest >= 10;
         rest /= 10) {
        ++length;
    }
    return length;
}

// Whether one cell matches. Texts are compared where the storage keeps them, as is a value kept
// as the database's own text ("NaN", "24:00:00"), which may hold any character whatever its
// column's kind. Any other value is matched by its exact text, written on the stack only when
// the search text could be part of it.
bool cell_matches(const grid_value& v, const text_matcher& matcher, bool could_match) {
    if (v.null) {
        return false;
    }
    if (stored_as_text(v.kind) || v.kept_as_text) {
        return matcher.matches(v.text);
    }
    if (!could_match) {
        return false;
    }
    if (v.kind == value_kind::integer && written_length(v.number) < matcher.length()) {
        return false;  // too few digits to hold the search text
    }
    if (matcher.digit_run() > digit_run_bound(v)) {
        return false;  // more digits in a row than the text has
    }
    number_text written;
    return write_exact_text(v, written) ? matcher.matches(written.view()) : matcher.matches(v.text);
}

}  // namespace

text_matcher::text_matcher(const QString& find, bool match_case, bool fold)
    : needle_(fold         ? folded_text(find, match_case)
              : match_case ? find
                           : find.toUpper()),
      match_case_(match_case),
      fold_(fold),
      uppers_(uppers()),
      folds_(fold ? &folds() : nullptr) {
    int run = 0;
    for (const QChar c : needle_) {
        run = c >= '0' && c <= '9' ? run + 1 : 0;
        digit_run_ = std::max(digit_run_, run);
        ascii_needle_ = ascii_needle_ && c.unicode() < 0x80;
        folds_letters_ = folds_letters_ || (!match_case && c.isLetter());
        ascii_ += char(c.unicode());
    }
}

bool text_matcher::matches(QStringView candidate) const {
    if (needle_.isEmpty()) {
        return false;
    }
    if (fold_) {
        // NFKC may make a text many times longer (㍻ is two characters): no length bound.
        if (is_simple(folds_->not_simple, candidate)) {
            return contains_mapped(match_case_ ? folds_->exact : folds_->upper, candidate.utf16(),
                                   candidate.size(), needle_);
        }
        return folded_text(candidate.toString(), match_case_).contains(needle_, Qt::CaseSensitive);
    }
    if (candidate.size() < needle_.size() / 3) {
        return false;  // an upper-case text is at most three times as long as its original
    }
    if (match_case_) {
        return candidate.contains(needle_, Qt::CaseSensitive);
    }
    if (is_simple(uppers_.not_simple, candidate)) {
        return contains_mapped(uppers_.upper, candidate.utf16(), candidate.size(), needle_);
    }
    return candidate.toString().toUpper().contains(needle_, Qt::CaseSensitive);
}

bool text_matcher::matches(QLatin1StringView candidate) const {
    if (needle_.isEmpty()) {
        return false;
    }
    unsigned char any_bits = 0;
    for (const char ch : candidate) {
        any_bits |= uchar(ch);
    }
    if (any_bits >= 0x80) {
        return matches(QString(candidate));  // beyond ASCII: ß, for one, grows in upper case
    }
    if (!ascii_needle_) {
        return false;
    }
    std::string_view text(candidate.data(), std::size_t(candidate.size()));
    char folded[number_text::capacity];
    if (folds_letters_) {
        if (text.size() > sizeof folded) {
            return matches(QString(candidate));
        }
        for (std::size_t i = 0; i < text.size(); ++i) {
            folded[i] = text[i] >= 'a' && text[i] <= 'z' ? char(text[i] - 'a' + 'A') : text[i];
        }
        text = std::string_view(folded, text.size());
    }
    return text.find(ascii_) != std::string_view::npos;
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
        can_match_.push_back(exists && matcher_.can_match(storage_.kind(column)));
    }
}

data_search_result data_search::run(long from_row, int& within_row, const bool& stop,
                                    const std::function<void()>& breathe) const {
    const int listed = int(columns_.size());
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
            if (cell_matches(storage_.value(row, column), matcher_, can_match_[position - 1])) {
                return {data_search_result::hit, row, position};
            }
        }
        ++unchecked;  // a row of no visited column still costs its look
        within_row = 1;
    }
    return {data_search_result::none};
}
