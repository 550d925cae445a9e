/*
 * Turns an INSERT of literals into a shape with placeholders and a list of values, in one pass
 * from left to right. insert_with_parameters() makes a reader for a single call, and read() walks
 * the grammar through small matchers that move pos_ forward. Each string or number appends its
 * value and has replace() add the text before it and a placeholder to the shape. The first
 * mismatch ends the pass with nullopt, and the half-built call is dropped with the reader. For
 * PostgreSQL, INSERT INTO t VALUES (1, 'a', NULL) gives INSERT INTO t VALUES (?::int4, ?, NULL)
 * with the values 1 and a.
 */
#include "platform/session/typed_insert.h"

#include <limits>

namespace {

// Reads the statement from the start; every step is false where the text is not of the one
// form taken.
class insert_reader {
  public:
    insert_reader(const QString& sql, insert_dialect dialect) : sql_(sql), dialect_(dialect) {}

    std::optional<prepared_call> read() {
        if (!keyword(u"INSERT") || !keyword(u"INTO") || !name()) {
            return std::nullopt;
        }
        skip_space();
        if (at(u'(')) {
            ++pos_;
            // At least one name must follow the parenthesis, so an empty column list or a trailing
            // comma is refused.
            do {
                if (!name()) {
                    return std::nullopt;
                }
            } while (punct(u','));
            if (!punct(u')')) {
                return std::nullopt;
            }
        }
        if (!keyword(u"VALUES") || !punct(u'(')) {
            return std::nullopt;
        }
        do {
            if (!value()) {
                return std::nullopt;
            }
        } while (punct(u','));
        if (!punct(u')')) {
            return std::nullopt;
        }
        // The semicolon is optional, so the result is ignored. The end check below then refuses a
        // second row or a second statement.
        punct(u';');
        skip_space();
        // A row of nothing but NULL has no value to bind and is refused as well.
        if (pos_ != sql_.size() || call_.values.isEmpty()) {
            return std::nullopt;
        }
        // The tail is copied as typed, so statements that differ only in spacing or in the final
        // semicolon have different shapes.
        call_.shape += QStringView(sql_).sliced(copied_);
        // Moves the result out, so a reader serves for one read() only.
        return std::move(call_);
    }

  private:
    bool at(char16_t ch) const { return pos_ < sql_.size() && sql_[pos_] == ch; }
    static bool is_word_char(QChar ch) { return ch.isLetterOrNumber() || ch == u'_' || ch == u'$'; }
    void skip_space() {
        while (pos_ < sql_.size() && sql_[pos_].isSpace()) {
            ++pos_;
        }
    }
    bool punct(char16_t ch) {
        skip_space();
        if (!at(ch)) {
            return false;
        }
        ++pos_;
        return true;
    }
    // Takes the whole word before comparing, so INTOX does not pass for INTO. The word is consumed
    // even on a mismatch, so a caller cannot try another keyword at the same place.
    bool keyword(QStringView word) {
        skip_space();
        const qsizetype start = pos_;
        while (pos_ < sql_.size() && is_word_char(sql_[pos_])) {
            ++pos_;
        }
        return QStringView(sql_).sliced(start, pos_ - start).compare(word, Qt::CaseInsensitive) ==
               0;
    }
    // A name of parts joined by dots, each plain or in quotes.
    bool name() {
        for (;;) {
            skip_space();
            if (!name_part()) {
                return false;
            }
            skip_space();
            if (!at(u'.')) {
                return true;
            }
            ++pos_;
        }
    }
    bool name_part() {
        // Starts on the opening mark and ends just past the closing one. A doubled closing mark
        // belongs to the name, as in "a""b"; a name left open is refused.
        const auto quoted = [this](char16_t close) {
            for (++pos_; pos_ < sql_.size(); ++pos_) {
                if (sql_[pos_] == close) {
                    if (pos_ + 1 < sql_.size() && sql_[pos_ + 1] == close) {
                        ++pos_;
                        continue;
                    }
                    ++pos_;
                    return true;
                }
            }
            return false;
        };
        if (at(u'"')) {
            return quoted(u'"');
        }
        if (dialect_ == insert_dialect::sqlite && (at(u'[') || at(u'`'))) {
            return quoted(at(u'[') ? u']' : u'`');
        }
        const qsizetype start = pos_;
        while (pos_ < sql_.size() && is_word_char(sql_[pos_])) {
            ++pos_;
        }
        // A plain part must have at least one character and must not begin with a digit.
        return pos_ > start && !sql_[start].isDigit();
    }
    // The text from the last value on, then `replacement` for the value at [start, pos_).
    void replace(qsizetype start, const QString& replacement) {
        // In VALUES (1, 'x') the first call copies everything up to the 1, and the second only the
        // comma and space. A NULL makes no call, so it travels with the next stretch copied.
        call_.shape += QStringView(sql_).sliced(copied_, start - copied_);
        call_.shape += replacement;
        copied_ = pos_;
    }
    bool value() {
        skip_space();
        const qsizetype start = pos_;
        if (at(u'\'')) {
            return string_value(start);
        }
        if (at(u'-') || at(u'+') || at(u'.') || (pos_ < sql_.size() && sql_[pos_].isDigit())) {
            return number_value(start);
        }
        if (keyword(u"NULL")) {
            return true;  // stays in the shape as it is
        }
        return false;
    }
    // Collects the text without its outer quotes and with each doubled quote made single: 'it''s'
    // is bound as it's. Nothing is added to the call until the closing quote is found.
    bool string_value(qsizetype start) {
        QString text;
        for (++pos_; pos_ < sql_.size(); ++pos_) {
            if (sql_[pos_] == u'\'') {
                if (pos_ + 1 < sql_.size() && sql_[pos_ + 1] == u'\'') {
                    text += u'\'';
                    ++pos_;
                    continue;
                }
                ++pos_;
                sql_parameter p;
                p.kind = sql_parameter::type::text;
                p.text = std::move(text);
                call_.values << std::move(p);
                replace(start, QStringLiteral("?"));
                return true;
            }
            text += sql_[pos_];
        }
        return false;  // no closing quote
    }
    bool number_value(qsizetype start) {
        if (at(u'-') || at(u'+')) {
            ++pos_;
        }
        // Counts ASCII digits only. A digit of another script can pass the isDigit() test in
        // value(), but it counts as zero here and the number is refused.
        const auto digits = [this] {
            const qsizetype from = pos_;
            while (pos_ < sql_.size() && sql_[pos_] >= u'0' && sql_[pos_] <= u'9') {
                ++pos_;
            }
            return pos_ - from;
        };
        qsizetype count = digits();
        bool integer = true;
        if (at(u'.')) {
            ++pos_;
            count += digits();
            integer = false;
        }
        // The count covers both sides of the point, so 5. and .5 pass while a lone sign or point
        // does not.
        if (count == 0) {
            return false;
        }
        if (at(u'e') || at(u'E')) {
            ++pos_;
            if (at(u'-') || at(u'+')) {
                ++pos_;
            }
            if (digits() == 0) {
                return false;
            }
            integer = false;
        }
        if (pos_ < sql_.size() && (is_word_char(sql_[pos_]) || sql_[pos_] == u'.')) {
            return false;  // 1_000, 0x1f, 1.2.3: the database's own reading, not ours
        }
        const QString text = sql_.sliced(start, pos_ - start);
        sql_parameter p;
        QString placeholder = QStringLiteral("?");
        bool fits = false;
        // On overflow toLongLong() returns 0 and clears fits, so whole means nothing unless fits
        // is true.
        const qlonglong whole = integer ? text.toLongLong(&fits) : 0;
        if (dialect_ == insert_dialect::sqlite) {
            if (integer) {
                // Past 64 bits SQLite reads the digits as a REAL: left to it.
                if (!fits || whole == std::numeric_limits<qlonglong>::min()) {
                    return false;
                }
                p.kind = sql_parameter::type::integer;
                p.integer = whole;
            } else {
                // The digits are bound as text and the cast stands in the shape, so 1 and 1.5 in
                // the same column give two shapes.
                p.kind = sql_parameter::type::text;
                placeholder = QStringLiteral("CAST(? AS REAL)");
            }
        } else {
            p.kind = sql_parameter::type::text;
            // fits must be tested before the ranges, because an overflowed number has whole at 0
            // and would pass as int4. So 42 becomes int4, 3000000000 int8, and 9223372036854775808
            // numeric.
            if (!integer || !fits) {
                placeholder = QStringLiteral("?::numeric");
            } else if (whole >= std::numeric_limits<int>::min() &&
                       whole <= std::numeric_limits<int>::max()) {
                placeholder = QStringLiteral("?::int4");
            } else {
                placeholder = QStringLiteral("?::int8");
            }
        }
        p.text = text;
        call_.values << std::move(p);
        replace(start, placeholder);
        return true;
    }

    // Held by reference, so the statement must outlive the reader.
    const QString& sql_;
    const insert_dialect dialect_;
    qsizetype pos_ = 0;
    qsizetype copied_ = 0;  // the text before it is in the shape
    prepared_call call_;
};

}  // namespace

std::optional<prepared_call> insert_with_parameters(const QString& sql, insert_dialect dialect) {
    return insert_reader(sql, dialect).read();
}
