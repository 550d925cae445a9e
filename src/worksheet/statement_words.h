#pragma once
// Reading a statement's structure from its words, as the statement cutter needs it beyond the
// lexical rules: which ";"s belong to a PostgreSQL BEGIN ATOMIC body or an Oracle PL/SQL block
// rather than ending the statement. The cutter and the editor's colouring both read with
// statement_reader, so what the editor shows as cut off is exactly what the cutter drops.

#include <QStringView>

#include "worksheet/sql_scanner.h"

// What the leading words make of a statement and, inside a BEGIN ATOMIC body, how deep the
// walk is. It is fed the statement's words in order, from outside quotes and comments.
class statement_words {
  public:
    bool operator==(const statement_words&) const = default;

    bool wants_words() const { return state_ == state::undecided || state_ == state::routine; }
    // A ";" here belongs to the statement's body and does not end it.
    bool keeps_semicolons() const {
        return state_ == state::block || (state_ == state::routine && atomic_depth_ > 0);
    }

    // Reads the words of [from, to) by the rules of `dialect`.
    void feed(sql_dialect dialect, const char16_t* from, const char16_t* to) {
        pg_ = dialect == sql_dialect::postgresql;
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

  private:
    static bool word_is(QStringView word, const char* keyword) {
        return word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
    }

    // plain: cut at every ";"; routine: a PostgreSQL function or procedure, whose BEGIN
    // ATOMIC body keeps its ";"s; block: a PL/SQL block, which runs to a "/" line.
    enum class state { undecided, plain, routine, block };

    void take(QStringView w) {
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
                } else {
                    decide(!pg_ && (word_is(w, "DECLARE") || word_is(w, "BEGIN")));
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
        if (word_is(w, "FUNCTION") || word_is(w, "PROCEDURE")) {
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
    state state_ = state::undecided;
    stage stage_ = stage::first;
    bool begin_seen_ = false;
    int atomic_depth_ = 0;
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
        if constexpr (dialect == sql_dialect::standard || dialect == sql_dialect::sqlite) {
            return kind != sql_span_kind::statement_end;
        } else {
            feed(kind == sql_span_kind::plain ? to : from);
            switch (kind) {
                case sql_span_kind::quoted_text:
                case sql_span_kind::quoted_name:
                    // Where quotes may run over lines they are passed over; elsewhere their
                    // text goes with the plain SQL after them.
                    if constexpr (dialect == sql_dialect::postgresql)
                        unfed_ = to;
                    break;
                case sql_span_kind::line_comment:
                case sql_span_kind::block_comment:
                    unfed_ = to;
                    break;
                case sql_span_kind::statement_end:
                    return words_.keeps_semicolons();  // inside a body: part of the statement
                default:
                    break;
            }
            return true;
        }
    }

    // The line's SQL ended at `stop` (its end, or the ";" that ended the statement).
    void end_line(const char16_t* stop) {
        if constexpr (dialect != sql_dialect::standard && dialect != sql_dialect::sqlite) {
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
