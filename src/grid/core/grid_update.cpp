#include "grid/core/grid_update.h"

#include <QStringList>
#include <algorithm>
#include <optional>
#include <vector>

#include "grid/core/grid_description.h"
#include "grid/core/grid_storage.h"
#include "platform/session/sqlca.h"

namespace {

// The closing character of a quoted name part that begins with `open`; 0 when it is no quote.
QChar closing_quote(QChar open) {
    switch (open.unicode()) {
        case u'"':
            return u'"';
        case u'[':
            return u']';
        case u'`':
            return u'`';
        default:
            return {};
    }
}

// What a quoted part stands for; false when `part` is not one whole quoted part.
bool unquoted_part(QStringView part, QString& name) {
    const QChar close = part.isEmpty() ? QChar() : closing_quote(part.front());
    if (close.isNull() || part.size() < 2 || part.back() != close) {
        return false;
    }
    name.clear();
    const QStringView inside = part.sliced(1, part.size() - 2);
    for (qsizetype i = 0; i < inside.size(); ++i) {
        if (inside[i] == close) {
            if (i + 1 >= inside.size() || inside[i + 1] != close) {
                return false;  // a lone closing quote: not one part
            }
            ++i;
        }
        name += inside[i];
    }
    return true;
}

}  // namespace

QString quoted_name(QStringView name) {
    return QLatin1Char('"') + name.toString().replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

bool is_regular_identifier(QStringView name) {
    if (name.isEmpty() || !(name.front().isLetter() || name.front() == u'_')) {
        return false;
    }
    for (const QChar ch : name) {
        if (!(ch.isLetterOrNumber() || ch == u'_' || ch == u'$' || ch == u'#')) {
            return false;
        }
    }
    return true;
}

QStringList name_parts(const QString& name) {
    // Dots inside quotes belong to the name.
    QStringList pieces;
    QString piece;
    QChar close;
    const QString text = name.trimmed();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (!close.isNull()) {
            if (ch == close) {
                close = QChar();  // a doubled quote opens again at once
            }
        } else if (const QChar opening = closing_quote(ch); !opening.isNull()) {
            close = opening;
        } else if (ch == u'.') {
            pieces << piece;
            piece.clear();
            continue;
        }
        piece += ch;
    }
    pieces << piece;
    QStringList parts;
    for (const QString& p : pieces) {
        QString inside;
        parts << (unquoted_part(p, inside) ? inside : p);
    }
    return parts;
}

QString quoted_identifier(const QString& name) {
    QStringList parts = name_parts(name);
    for (QString& part : parts) {
        part = quoted_name(part);
    }
    return parts.join(QLatin1Char('.'));
}

QString qualified_name(const QStringList& parts) {
    QStringList quoted;
    for (const QString& part : parts) {
        if (!part.isEmpty()) {
            quoted << quoted_name(part);
        }
    }
    return quoted.join(QLatin1Char('.'));
}

QString affected_rows_error(long rows) {
    if (rows == 0) {
        return QStringLiteral(
            "更新する行がデータベースにありません。読み込んだ後に変更または削除されています。");
    }
    return QStringLiteral("%1 行が更新の対象になりました。キーで 1 行に特定できません。").arg(rows);
}

grid_update_writer::grid_update_writer(const grid_description& description, sql_product product,
                                       bool delimit)
    : description_(description), product_(product), delimit_(delimit) {
    table_ = identifier(description_.update_table);
    for (int column = 1; column <= int(description_.columns.size()); ++column) {
        names_ << name_of(column);
    }
}

QString grid_update_writer::identifier(const QString& name) const {
    QStringList parts = name_parts(name);
    // Plain where the connection asked so, as long as plain names the same thing.
    for (QString& part : parts) {
        part = delimit_ || !is_regular_identifier(part) ? quoted_name(part) : part;
    }
    return parts.join(QLatin1Char('.'));
}

QString grid_update_writer::problem(bool needs_key) const {
    const QString table = description_.update_table.trimmed();
    if (table.isEmpty() || table == QLatin1String("?")) {
        return QStringLiteral("更新するテーブルがありません。");
    }
    bool updatable = false;
    bool key = false;
    for (int column = 1; column <= int(description_.columns.size()); ++column) {
        updatable = updatable || written(column);
        key = key || description_.columns[column - 1].key;
    }
    if (!updatable) {
        return QStringLiteral("更新できる列がありません。");
    }
    if (needs_key && !key) {
        return QStringLiteral("キーの列がありません。");
    }
    return {};
}

QString grid_update_writer::name_of(int column) const {
    const grid_column& c = description_.columns[column - 1];
    // The driver's name is the column's own, never read as SQL.
    const QString name = !c.base_column.isEmpty()
                             ? c.base_column
                             // A column set up by hand: its database name without the table.
                             : name_parts(c.dbname.isEmpty() ? c.name : c.dbname).constLast();
    return delimit_ || !is_regular_identifier(name) ? quoted_name(name) : name;
}

bool grid_update_writer::written(int column) const {
    const grid_column& c = description_.columns[column - 1];
    return c.update && !c.generated;
}

const QString& grid_update_writer::column_name(int column) const {
    return names_[column - 1];
}

// A statement written twice at once: with its values as literals (what the hooks, the log and
// the retry see) and as its shape with a ? for each value, the values beside it.
class statement_writing {
  public:
    // values: how many the statement holds, for the room it takes.
    // shapes_alone: without `sql` (every value of the product has a parameter).
    statement_writing(sql_product product, bool shapes_alone, qsizetype values = 0)
        : product_(product), shapes_alone_(shapes_alone), values_(values) {
        parameters_.reserve(values);
    }
    void words(const QString& text) {
        if (shape_.isEmpty()) {  // room for the values at once, instead of growing value by value
            shape_.reserve(text.size() + 3 * values_ + 8);
            if (!shapes_alone_) {
                sql_.reserve(text.size() + 24 * values_ + 8);
            }
        }
        if (!shapes_alone_) {
            sql_ += text;
        }
        shape_ += text;
    }
    // An INSERT's row of values begins here.
    void row_values_begin() { row_values_at_ = shape_.size(); }
    void value(const grid_value& v) {
        if (!shapes_alone_) {
            sql_ += sql_literal(product_, v);
        }
        if (std::optional<sql_parameter> parameter = sql_parameter_of(product_, v)) {
            shape_ += QLatin1Char('?');
            parameters_ << std::move(*parameter);
        } else {
            literal_kept_ = true;  // a shape of one value alone: the text goes as it stands
        }
    }
    grid_statement statement(grid_statement_kind kind, long row, bool one_row_at_most) && {
        grid_statement s;
        s.kind = kind;
        s.row = row;
        s.sql = std::move(sql_);
        s.one_row_at_most = one_row_at_most;
        if (!literal_kept_) {
            s.shape = std::move(shape_);
            s.parameters = std::move(parameters_);
            s.row_values_at = row_values_at_;
        }
        return s;
    }

  private:
    sql_product product_;
    bool shapes_alone_;
    qsizetype values_;
    QString sql_;
    QString shape_;
    QVector<sql_parameter> parameters_;
    bool literal_kept_ = false;
    qsizetype row_values_at_ = -1;
};

void grid_update_writer::write_where(statement_writing& out, const row_cursor& row, bool deleted,
                                     const std::vector<bool>& changed_columns) const {
    out.words(QStringLiteral(" WHERE "));
    bool first = true;
    for (int column = 1; column <= int(description_.columns.size()); ++column) {
        const grid_column& c = description_.columns[column - 1];
        const bool wanted =
            c.key || (description_.update_where == 1 && c.update) ||
            (description_.update_where == 2 && c.update && !deleted && changed_columns[column - 1]);
        if (!wanted) {
            continue;
        }
        if (!first) {
            out.words(QStringLiteral(" AND "));
        }
        first = false;
        out.words(column_name(column));
        const grid_value v = row.original(column);
        if (v.null) {
            out.words(QStringLiteral(" IS NULL"));
        } else {
            out.words(QStringLiteral(" = "));
            out.value(v);
        }
    }
}

bool grid_update_writer::by_primary_key(const row_cursor& row) const {
    if (!description_.key_is_primary) {
        return false;
    }
    // A null key value (SQLite lets a primary key hold several) finds whatever IS NULL finds.
    for (int column = 1; column <= int(description_.columns.size()); ++column) {
        if (description_.columns[column - 1].key && row.original(column).null) {
            return false;
        }
    }
    return true;
}

grid_statement grid_update_writer::for_deleted(const row_cursor& deleted) const {
    statement_writing out(product_, shapes_alone_);
    out.words("DELETE FROM " + table_);
    write_where(out, deleted, true, {});
    grid_statement statement = std::move(out).statement(
        grid_statement_kind::delete_row, deleted.position(), by_primary_key(deleted));
    statement.from_delete_buffer = true;
    return statement;
}

QString grid_update_writer::text_of(const grid_statement& statement,
                                    const grid_storage& storage) const {
    if (!statement.sql.isEmpty()) {
        return statement.sql;
    }
    const grid_update_writer texts(description_, product_, delimit_);
    QString text;
    row_cursor row(storage, statement.from_delete_buffer ? row_cursor::which::deleted_rows
                                                         : row_cursor::which::grid_rows);
    while (row.next() && row.position() != statement.row) {
    }
    if (row.position() == statement.row) {
        if (statement.from_delete_buffer) {
            text = texts.for_deleted(row).sql;
        } else {
            for (const grid_statement& written : texts.for_row(row)) {
                if (written.kind == statement.kind) {  // a changed key: its DELETE or INSERT
                    text = written.sql;
                }
            }
        }
    }
    return statement.sent_without_quotes ? without_first_quotes(text) : text;
}

grid_statement grid_update_writer::insert_for(const row_cursor& row) const {
    std::vector<int>& columns = insert_columns_;
    columns.clear();
    for (int column = 1; column <= int(description_.columns.size()); ++column) {
        // Columns left empty are left out, so that the table's defaults apply.
        if (written(column) && !row.value(column).null) {
            columns.push_back(column);
        }
    }
    const bool all_null = columns.empty();  // every value emptied again: a row of nulls
    // Rows of an import mostly leave the same columns empty: their head is written once.
    if (columns != insert_head_columns_ || insert_head_.isEmpty()) {
        QStringList names;
        for (int column = 1; column <= int(description_.columns.size()); ++column) {
            if (written(column) &&
                (all_null || std::find(columns.begin(), columns.end(), column) != columns.end())) {
                names << column_name(column);
            }
        }
        insert_head_ =
            "INSERT INTO " + table_ + " (" + names.join(QLatin1String(", ")) + ") VALUES ";
        insert_head_columns_ = columns;
        insert_head_names_ = names.size();
    }
    statement_writing out(product_, shapes_alone_, qsizetype(columns.size()));
    out.words(insert_head_);
    out.row_values_begin();
    out.words(QStringLiteral("("));
    if (all_null) {
        QStringList nulls;
        for (qsizetype i = 0; i < insert_head_names_; ++i) {
            nulls << QStringLiteral("NULL");
        }
        out.words(nulls.join(QLatin1String(", ")));
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            out.words(QStringLiteral(", "));
        }
        out.value(row.value(columns[i]));
    }
    out.words(QStringLiteral(")"));
    return std::move(out).statement(grid_statement_kind::insert_row, row.position(), false);
}

QVector<grid_statement> grid_update_writer::for_row(const row_cursor& row) const {
    switch (row.state()) {
        case row_state::not_modified:
        case row_state::new_row:  // inserted and never given a value: nothing to write
            return {};
        case row_state::new_modified:
            return {insert_for(row)};
        case row_state::data_modified:
            break;
    }
    std::vector<int> set_columns;
    std::vector<bool> changed_columns(description_.columns.size(), false);
    bool key_changed = false;
    for (int column = 1; column <= int(description_.columns.size()); ++column) {
        const grid_column& c = description_.columns[column - 1];
        if (!written(column) || !row.modified(column)) {
            continue;
        }
        changed_columns[column - 1] = true;
        key_changed = key_changed || c.key;
        set_columns.push_back(column);
    }
    if (set_columns.empty()) {
        return {};  // changed only in columns that are not written, or back to the original
    }
    const bool one_row = by_primary_key(row);
    statement_writing out(product_, shapes_alone_);
    if (key_changed && !description_.update_key_in_place) {
        out.words("DELETE FROM " + table_);
        write_where(out, row, false, changed_columns);
        return {std::move(out).statement(grid_statement_kind::delete_row, row.position(), one_row),
                insert_for(row)};
    }
    out.words("UPDATE " + table_ + " SET ");
    for (std::size_t i = 0; i < set_columns.size(); ++i) {
        if (i > 0) {
            out.words(QStringLiteral(", "));
        }
        out.words(column_name(set_columns[i]) + " = ");
        out.value(row.value(set_columns[i]));
    }
    write_where(out, row, false, changed_columns);
    return {std::move(out).statement(grid_statement_kind::update_row, row.position(), one_row)};
}

// ---- sending -------------------------------------------------------------------------------

QString without_first_quotes(const QString& sql) {
    const qsizetype first = sql.indexOf(QLatin1Char('"'));
    if (first < 0) {
        return {};
    }
    const qsizetype second = sql.indexOf(QLatin1Char('"'), first + 2);
    if (second < 0 || sql.mid(second + 1, 1) == QLatin1String("\"") ||
        !is_regular_identifier(QStringView(sql).sliced(first + 1, second - first - 1))) {
        return {};
    }
    QString text = sql;
    text.remove(second, 1);  // the later one first: the earlier position stays valid
    text.remove(first, 1);
    return text;
}

bool says_name_not_found(const transaction& session) {
    static const QStringList states{"42P01", "42703", "42S02", "42S22", "S0002", "S0022"};
    if (states.contains(session.SQLState)) {
        return true;
    }
    // Oracle's own codes (table or view, identifier); SQLite's driver gives only its text.
    const QString& text = session.SQLErrText;
    return session.SQLDBCode == 942 || session.SQLDBCode == 904 ||
           text.contains(QLatin1String("ORA-00942")) || text.contains(QLatin1String("ORA-00904")) ||
           text.contains(QLatin1String("no such table:")) ||
           text.contains(QLatin1String("no such column:"));
}

namespace {

// The savepoint a statement that may reach several rows runs under, in the product's words.
struct savepoint_words {
    QString set, undo, release;  // release empty: the product keeps it until the transaction ends
};

savepoint_words savepoint_for(sql_product product, const QString& name = "kavot_row") {
    switch (product) {
        case sql_product::sqlserver:
            return {"SAVE TRANSACTION " + name, "ROLLBACK TRANSACTION " + name, {}};
        case sql_product::oracle:
            return {"SAVEPOINT " + name, "ROLLBACK TO SAVEPOINT " + name, {}};
        case sql_product::postgresql:
        case sql_product::sqlite:
        case sql_product::other:
            break;
    }
    return {"SAVEPOINT " + name, "ROLLBACK TO SAVEPOINT " + name, "RELEASE SAVEPOINT " + name};
}

// The session's fields of a failure, kept while the savepoint is undone after it.
struct failure_fields {
    explicit failure_fields(const transaction& s)
        : code(s.SQLCode),
          db_code(s.SQLDBCode),
          rows(s.SQLNRows),
          text(s.SQLErrText),
          state(s.SQLState) {}
    void restore(transaction& s) const {
        s.SQLCode = code;
        s.SQLDBCode = db_code;
        s.SQLNRows = rows;
        s.SQLErrText = text;
        s.SQLState = state;
    }
    long code, db_code, rows;
    QString text, state;
};

}  // namespace

send_result send_grid_statement(transaction& session, sql_product product,
                                grid_statement& statement) {
    const bool counted = statement.kind != grid_statement_kind::insert_row;
    bool guarded = counted && !statement.one_row_at_most;
    const savepoint_words savepoint = guarded ? savepoint_for(product) : savepoint_words{};
    if (guarded) {
        session.execute_immediate(savepoint.set);
        if (session.SQLCode < 0) {
            if (product != sql_product::other) {
                return send_result::failed;
            }
            guarded = false;  // a database without savepoints: sent as it always was
        }
    }
    // Ends the savepoint, undoing the statement first when `undo`; the statement's own outcome
    // stays in the session's fields.
    const auto end_savepoint = [&](bool undo) {
        if (!guarded) {
            return;
        }
        const failure_fields outcome(session);
        if (undo) {
            session.execute_immediate(savepoint.undo);
        }
        if (!savepoint.release.isEmpty()) {
            session.execute_immediate(savepoint.release);
        }
        outcome.restore(session);
    };
    // A statement written as its shape alone is read by the session from its shape.
    const bool shape_alone = statement.sql.isEmpty();
    if (statement.shape.isEmpty()) {
        session.execute_immediate(statement.sql);
    } else {
        session.execute_prepared(statement.shape, statement.parameters,
                                 shape_alone ? statement.shape : statement.sql);
    }
    if (session.SQLCode < 0 && says_name_not_found(session)) {
        if (const QString retry =
                without_first_quotes(shape_alone ? statement.shape : statement.sql);
            !retry.isEmpty()) {
            if (guarded) {  // where a failure ends the transaction's work, the savepoint mends it
                session.execute_immediate(savepoint.undo);
            }
            statement.sent_without_quotes = true;
            if (shape_alone) {
                statement.shape = retry;
                session.execute_prepared(retry, statement.parameters, retry);
            } else {
                statement.sql = retry;
                statement.shape.clear();
                session.execute_immediate(retry);
            }
        }
    }
    if (session.SQLCode < 0) {
        end_savepoint(true);
        return send_result::failed;
    }
    if (counted && session.SQLNRows != 1) {
        end_savepoint(true);
        return send_result::wrong_rows;
    }
    end_savepoint(false);
    return send_result::sent;
}

bool pipelinable(const grid_statement& statement) {
    return !statement.shape.isEmpty() &&
           (statement.kind == grid_statement_kind::insert_row || statement.one_row_at_most);
}

bool inserts_may_group(transaction& session, sql_product product, const QString& table) {
    switch (product) {
        case sql_product::sqlite:
            return true;
        case sql_product::postgresql:
            break;
        case sql_product::oracle:
        case sql_product::sqlserver:
        case sql_product::other:
            return false;
    }
    // Statement triggers (tgtype's first bit clear) and rules other than a view's own.
    QVariant seen;
    session.select_value(QStringLiteral("SELECT (SELECT count(*) FROM pg_trigger t WHERE "
                                        "t.tgrelid = c.oid AND (t.tgtype & 1) = 0) + (SELECT "
                                        "count(*) FROM pg_rewrite r WHERE r.ev_class = c.oid AND "
                                        "r.ev_type <> '1') FROM pg_class c WHERE c.oid = "
                                        "to_regclass(?)"),
                         {table}, seen);
    return session.SQLCode == 0 && seen.isValid() && seen.toLongLong() == 0;
}

namespace {

// One call of a batch: the statements from `first` on, `count` of them (INSERTs of one shape
// as one INSERT of several rows when more than one).
struct batch_call {
    std::size_t first = 0;
    std::size_t count = 1;
};

// How many INSERTs from `first` on go as one: those of the same shape, as a power of two so
// that each shape is prepared for a few counts only, within the values one statement takes.
std::size_t insert_group_size(std::span<grid_statement> batch, std::size_t first) {
    const grid_statement& head = batch[first];
    if (head.row_values_at < 0) {
        return 1;
    }
    constexpr qsizetype max_values = 999;  // what every SQLite takes, far below PostgreSQL's
    const std::size_t most = std::min(
        max_grouped_rows, std::size_t(max_values / std::max<qsizetype>(1, head.parameters.size())));
    std::size_t same = 1;
    while (same < most && first + same < batch.size() && batch[first + same].shape == head.shape) {
        ++same;
    }
    std::size_t size = 1;
    while (size * 2 <= same) {
        size *= 2;
    }
    return size;
}

prepared_call call_of(std::span<grid_statement> batch, const batch_call& call) {
    const grid_statement& head = batch[call.first];
    if (call.count == 1) {
        return {head.shape, head.parameters};
    }
    const QStringView row = QStringView(head.shape).sliced(head.row_values_at);
    prepared_call grouped;
    grouped.shape.reserve(head.shape.size() + (row.size() + 2) * qsizetype(call.count));
    grouped.shape = head.shape;
    grouped.values.reserve(head.parameters.size() * qsizetype(call.count));
    for (std::size_t i = 0; i < call.count; ++i) {
        if (i > 0) {
            grouped.shape += QLatin1String(", ");
            grouped.shape += row;
        }
        grouped.values += batch[call.first + i].parameters;
    }
    return grouped;
}

}  // namespace

std::size_t send_grid_statements(transaction& session, sql_product product,
                                 std::span<grid_statement> batch, send_result& result,
                                 bool group_inserts) {
    const auto one_by_one = [&] {
        for (std::size_t i = 0; i < batch.size(); ++i) {
            result = send_grid_statement(session, product, batch[i]);
            if (result != send_result::sent) {
                return i;
            }
        }
        return batch.size();
    };
    result = send_result::sent;
    if (batch.size() < 2 || !session.runs_batches() ||
        !std::all_of(batch.begin(), batch.end(), pipelinable)) {
        return one_by_one();
    }
    // The batch's own savepoint undoes what ran after a statement that was not sent as it
    // must be: in a pipeline the statements after a wrong count have run already, and an
    // INSERT of several rows is undone whole.
    const savepoint_words savepoint = savepoint_for(product, QStringLiteral("kavot_rows"));
    session.execute_immediate(savepoint.set);
    if (session.SQLCode < 0) {
        result = send_result::failed;
        return 0;
    }
    std::vector<batch_call> parts;
    for (std::size_t first = 0; first < batch.size();) {
        const std::size_t count = group_inserts ? insert_group_size(batch, first) : 1;
        parts.push_back({first, count});
        first += count;
    }
    std::vector<prepared_call> calls;
    calls.reserve(parts.size());
    for (const batch_call& part : parts) {
        calls.push_back(call_of(batch, part));
    }
    std::vector<long> rows;
    const std::size_t ran = session.execute_pipeline(calls, rows);
    bool all_sent = ran == calls.size();
    for (std::size_t i = 0; all_sent && i < ran; ++i) {
        all_sent = batch[parts[i].first].kind == grid_statement_kind::insert_row || rows[i] == 1;
    }
    const bool cancelled = !all_sent && session.SQLState == QLatin1String("57014");
    const failure_fields outcome(session);
    if (!all_sent) {
        session.execute_immediate(savepoint.undo);
        if (session.SQLCode < 0) {  // the transaction is gone with it: nothing may go again
            outcome.restore(session);
            result = send_result::failed;
            return 0;
        }
    }
    session.execute_immediate(savepoint.release);
    if (all_sent) {
        if (session.SQLCode < 0) {
            result = send_result::failed;
            return 0;
        }
        return batch.size();
    }
    if (cancelled) {  // stopped: nothing of the batch is left, and nothing more goes
        outcome.restore(session);
        result = send_result::failed;
        return 0;
    }
    // Undone: one by one, the batch stops where and as it stops without the pipeline.
    return one_by_one();
}
