#pragma once
// Reading a statement's structure from its words, as the statement cutter needs it beyond the
// lexical rules: which ";"s belong to a PostgreSQL BEGIN ATOMIC body or an Oracle PL/SQL block
// or a SQLite trigger body or, by PostgreSQL's rules, a pair of parentheses, rather than ending
// the statement, and whether a COPY reads its data from the script. The cutter and the editor's
// colouring both read with statement_reader, so what the editor shows as cut off is exactly what
// the cutter drops.

#include <QStringView>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "worksheet/sql_scanner.h"

// What the leading words make of a statement and, inside a BEGIN ATOMIC body, how deep the
// walk is. It is fed the statement's words in order, from outside quotes and comments.
class statement_words {
  public:
    bool operator==(const statement_words&) const = default;

    bool wants_words() const {
        return state_ == state::undecided || state_ == state::routine || state_ == state::trigger ||
               state_ == state::copy;
    }
    // A ";" here belongs to the statement's body and does not end it.
    bool keeps_semicolons() const {
        return state_ == state::block || (state_ == state::routine && atomic_depth_ > 0) ||
               (state_ == state::trigger && !end_after_semicolon_) || paren_depth_ > 0;
    }
    // A PostgreSQL COPY ... FROM STDIN: the script's lines after it are its data.
    bool copies_from_stdin() const { return from_stdin_; }
    // Whether the statement has begun: a word of it has been read.
    bool has_begun() const { return stage_ != stage::first || state_ != state::undecided; }

    // Reads the words of [from, to) by the rules of `dialect`.
    void feed(sql_dialect dialect, const char16_t* from, const char16_t* to) {
        pg_ = dialect == sql_dialect::postgresql;
        sqlite_ = dialect == sql_dialect::sqlite;
        oracle_ = dialect == sql_dialect::oracle;
        while (from < to && wants_words()) {
            while (from < to && !sql_scan_detail::is_word_char(*from))
                ++from;
            const char16_t* word = from;
            while (from < to && sql_scan_detail::is_word_char(*from))
                ++from;
            if (from > word)
                take(QStringView(word, from));
        }
    }

    // A ";" the statement kept: a trigger's END may come next.
    void semicolon_kept() {
        semicolon_before_ = true;
        end_after_semicolon_ = false;
    }

    // PostgreSQL: the parentheses of the plain SQL [from, to), which keep the ";"s inside them.
    // Eight characters are looked at a time: most of them are none.
    void count_parentheses(const char16_t* from, const char16_t* to) {
        using lanes = short __attribute__((vector_size(16)));
        while (from < to) {
            if (to - from >= 8) {
                lanes v;
                std::memcpy(&v, from, sizeof v);
                const lanes hit = (v == '(') | (v == ')');
                uint64_t half[2];
                std::memcpy(half, &hit, sizeof half);
                if (!(half[0] | half[1])) {
                    from += 8;
                    continue;
                }
            }
            for (const char16_t* block_end = std::min(from + 8, to); from < block_end; ++from) {
                if (*from == u'(')
                    ++paren_depth_;
                else if (*from == u')' && paren_depth_ > 0)
                    --paren_depth_;
            }
        }
    }

  private:
    static bool word_is(QStringView word, const char* keyword) {
        return word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
    }

    // plain: cut at every ";"; routine: a PostgreSQL function or procedure, whose BEGIN
    // ATOMIC body keeps its ";"s; block: a PL/SQL block, which runs to a "/" line; trigger: a
    // SQLite trigger, ended by a ";" right after "; END"; copy: a PostgreSQL COPY until it is
    // known whether it reads STDIN.
    enum class state { undecided, plain, routine, block, trigger, copy };

    void take(QStringView w) {
        if (state_ == state::trigger) {
            end_after_semicolon_ = semicolon_before_ && word_is(w, "END");
            semicolon_before_ = false;
            return;
        }
        if (state_ == state::copy) {
            if (from_seen_ && word_is(w, "STDIN")) {
                from_stdin_ = true;
                state_ = state::plain;
            }
            from_seen_ = word_is(w, "FROM");
            return;
        }
        if (state_ == state::routine) {
            if (begin_seen_ && word_is(w, "ATOMIC")) {
                ++atomic_depth_;
            } else if (atomic_depth_ > 0 && word_is(w, "CASE")) {
                ++atomic_depth_;  // a CASE ends with END as well
            } else if (atomic_depth_ > 0 && word_is(w, "END")) {
                --atomic_depth_;
            }
            begin_seen_ = word_is(w, "BEGIN");
            return;
        }
        switch (stage_) {
            case stage::first:
                if (word_is(w, "CREATE")) {
                    stage_ = stage::after_create;
                } else if (pg_ && word_is(w, "COPY")) {
                    state_ = state::copy;
                } else {
                    decide(oracle_ && (word_is(w, "DECLARE") || word_is(w, "BEGIN")));
                }
                break;
            case stage::after_create:
                if (word_is(w, "OR")) {
                    stage_ = stage::after_or;
                } else {
                    object_word(w);
                }
                break;
            case stage::after_or:
                stage_ = stage::object;
                if (!word_is(w, "REPLACE"))
                    decide(false);
                break;
            case stage::object:
                object_word(w);
                break;
            case stage::after_type:
                decide(word_is(w, "BODY"));
                break;
        }
    }

    // The word naming what CREATE [OR REPLACE] makes.
    void object_word(QStringView w) {
        if (sqlite_) {
            if (word_is(w, "TEMP") || word_is(w, "TEMPORARY")) {
                stage_ = stage::object;
            } else if (word_is(w, "TRIGGER")) {
                state_ = state::trigger;
            } else {
                decide(false);
            }
        } else if (word_is(w, "FUNCTION") || word_is(w, "PROCEDURE")) {
            decide(true);
        } else if (pg_) {
            decide(false);
        } else if (word_is(w, "EDITIONABLE") || word_is(w, "NONEDITIONABLE")) {
            stage_ = stage::object;
        } else if (word_is(w, "TYPE")) {
            stage_ = stage::after_type;
        } else {
            decide(word_is(w, "PACKAGE") || word_is(w, "TRIGGER"));
        }
    }

    void decide(bool has_body) {
        state_ = !has_body ? state::plain : pg_ ? state::routine : state::block;
    }

    enum class stage { first, after_create, after_or, object, after_type };

    bool pg_ = false;
    bool sqlite_ = false;
    bool oracle_ = false;
    state state_ = state::undecided;
    stage stage_ = stage::first;
    bool begin_seen_ = false;
    int atomic_depth_ = 0;
    int paren_depth_ = 0;
    bool semicolon_before_ = false;     // trigger: the last of its words was a ";"
    bool end_after_semicolon_ = false;  // trigger: the words since the last ";" are "END"
    bool from_seen_ = false;            // copy: the last word was FROM
    bool from_stdin_ = false;
};

// Feeds the words of a statement's lines to statement_words from the spans of sql_scan_line
// (outside quotes and comments) and says which ";"s end the statement.
template <sql_dialect dialect>
class statement_reader {
  public:
    explicit statement_reader(statement_words& words) : words_(words) {}

    void start_line(const char16_t* begin) { unfed_ = begin; }

    // Reads a span of the line walk; false when it is a ";" that ends the statement.
    bool read(sql_span_kind kind, const char16_t* from, const char16_t* to) {
        if constexpr (dialect == sql_dialect::standard) {
            return kind != sql_span_kind::statement_end;
        } else if constexpr (dialect == sql_dialect::sqlserver) {
            return true;  // only a GO line ends the batch
        } else {
            if constexpr (dialect == sql_dialect::postgresql) {
                if (kind == sql_span_kind::plain)
                    words_.count_parentheses(from, to);
            }
            feed(kind == sql_span_kind::plain ? to : from);
            switch (kind) {
                case sql_span_kind::plain:
                    break;
                case sql_span_kind::statement_end:
                    if (!words_.keeps_semicolons())
                        return false;
                    words_.semicolon_kept();  // inside a body: part of the statement
                    break;
                default:
                    unfed_ = to;  // quotes and comments hold no words of the statement
                    break;
            }
            return true;
        }
    }

    // The line's SQL ended at `stop` (its end, or the ";" that ended the statement).
    void end_line(const char16_t* stop) {
        if constexpr (dialect != sql_dialect::standard && dialect != sql_dialect::sqlserver) {
            if (unfed_ < stop)
                feed(stop);
        }
    }

  private:
    void feed(const char16_t* to) {
        if (words_.wants_words())
            words_.feed(dialect, unfed_, to);
        unfed_ = to;
    }

    statement_words& words_;
    const char16_t* unfed_ = nullptr;  // start of the text whose words are not yet fed
};
