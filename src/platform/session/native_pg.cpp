// PostgreSQL through libpq: queries in single-row mode (the server's rows arrive one by one, no
// cursor, no whole result in memory), every value as the server's own text.

#include <libpq-fe.h>

#include <QByteArray>
#include <QHash>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/session/native_connection.h"

namespace session {

std::unique_ptr<native_connection> pg_connect(const native_target& target, native_failure& failure);

namespace {

// The ?-marked parameters as $1, $2 …: outside literals, quoted names, comments and
// dollar-quoted bodies.
// The first words of a statement, upper-cased.
QStringList first_words(const QString& sql, int count) {
    return sql.simplified().toUpper().split(u' ').mid(0, count);
}

// SAVEPOINT, RELEASE [SAVEPOINT] or ROLLBACK [WORK|TRANSACTION] TO: a statement on savepoints,
// which the statement's own savepoint must not wrap.
bool on_savepoints(const QString& sql) {
    const QStringList w = first_words(sql, 4);
    return w.value(0) == QLatin1String("SAVEPOINT") || w.value(0) == QLatin1String("RELEASE") ||
           (w.value(0) == QLatin1String("ROLLBACK") && w.contains(QLatin1String("TO")));
}

// BEGIN, START TRANSACTION, COMMIT, END, ROLLBACK, ABORT, PREPARE/COMMIT PREPARED …: a
// statement that begins or ends the transaction (not ROLLBACK TO).
bool on_transaction(const QString& sql) {
    const QStringList w = first_words(sql, 4);
    const QString& first = w.value(0);
    return first == QLatin1String("BEGIN") || first == QLatin1String("START") ||
           first == QLatin1String("COMMIT") || first == QLatin1String("END") ||
           first == QLatin1String("ABORT") || first == QLatin1String("PREPARE") ||
           (first == QLatin1String("ROLLBACK") && !w.contains(QLatin1String("TO")));
}

QByteArray numbered_parameters(const QByteArray& sql) {
    QByteArray out;
    out.reserve(sql.size() + 16);
    int number = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const char ch = sql[i];
        const auto copy_to = [&](qsizetype end) {
            out += sql.mid(i, end - i);
            i = end - 1;
        };
        if (ch == '\'' || ch == '"') {
            qsizetype end = i + 1;
            while (end < sql.size() && sql[end] != ch) {
                ++end;
            }
            copy_to(std::min(end + 1, sql.size()));  // a doubled quote is two such runs
        } else if (ch == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            const qsizetype end = sql.indexOf('\n', i);
            copy_to(end < 0 ? sql.size() : end);
        } else if (ch == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const qsizetype end = sql.indexOf("*/", i + 2);
            copy_to(end < 0 ? sql.size() : end + 2);
        } else if (ch == '$' &&
                   (i == 0 || !(std::isalnum(uchar(sql[i - 1])) || sql[i - 1] == '_'))) {
            qsizetype tag_end = i + 1;
            while (tag_end < sql.size() &&
                   (std::isalnum(uchar(sql[tag_end])) || sql[tag_end] == '_')) {
                ++tag_end;
            }
            if (tag_end < sql.size() && sql[tag_end] == '$') {
                const QByteArray tag = sql.mid(i, tag_end - i + 1);
                const qsizetype end = sql.indexOf(tag, tag_end + 1);
                copy_to(end < 0 ? sql.size() : end + tag.size());
            } else {
                out += ch;
            }
        } else if (ch == '?') {
            out += '$' + QByteArray::number(++number);
        } else {
            out += ch;
        }
    }
    return out;
}

class pg_connection;

// The values of a prepared statement as libpq takes them: every value as its text, typed by
// the server from where it stands as a literal's is (bytes as \x hex), NULL as null.
struct parameter_texts {
    explicit parameter_texts(const QVector<sql_parameter>& values) {
        texts.reserve(std::size_t(values.size()));
        for (const sql_parameter& v : values) {
            if (v.kind == sql_parameter::type::null) {
                pointers.push_back(nullptr);
                continue;
            }
            texts.push_back(v.kind == sql_parameter::type::binary ? "\\x" + v.bytes.toHex()
                                                                  : v.text.toUtf8());
            pointers.push_back(texts.back().constData());
        }
    }
    std::vector<QByteArray> texts;
    std::vector<const char*> pointers;
};

class pg_query final : public native_query {
  public:
    pg_query(pg_connection& owner, std::shared_ptr<bool> owner_open, PGresult* first)
        : owner_(owner),
          owner_open_(std::move(owner_open)),
          row_(first),
          columns_(PQnfields(first)) {
        for (int i = 0; i < columns_; ++i) {
            types_.push_back(PQftype(first, i));
        }
    }
    ~pg_query() override;
    int column_count() const override { return columns_; }
    int step() override;
    number_kind numbers(int index) const override {
        switch (types_[std::size_t(index)]) {
            case 20:  // int8
            case 21:  // int2
            case 23:  // int4
            case 26:  // oid
                return number_kind::integer;
            case 700:  // float4
            case 701:  // float8
                return number_kind::real;
            default:
                return number_kind::none;
        }
    }
    native_cell cell(int index) const override {
        native_cell c;
        if (!PQgetisnull(row_, 0, index)) {
            c.kind = native_cell::type::text;
            c.data = PQgetvalue(row_, 0, index);
            c.size = std::size_t(PQgetlength(row_, 0, index));
        }
        return c;
    }

  private:
    pg_connection& owner_;
    const std::shared_ptr<bool> owner_open_;  // false once the connection is closed
    PGresult* row_;  // the current row, or the first result before the first step
    const int columns_;
    std::vector<Oid> types_;
    bool first_ = true;   // row_ is the first result, not yet stepped to
    bool ended_ = false;  // the server said the last word
};

class pg_connection final : public native_connection {
  public:
    pg_connection(PGconn* conn) : conn_(conn), cancel_(PQgetCancel(conn)) {
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
    }
    ~pg_connection() override {
        *open_ = false;
        PQfreeCancel(cancel_);
        PQfinish(conn_);
    }

    QString dbms_name() const override { return QStringLiteral("PostgreSQL"); }
    QString library_name() const override { return QStringLiteral("libpq"); }

    bool run(const QString& sql, long& rows) override {
        rows = 0;
        if (busy()) {
            return false;
        }
        if (on_transaction(sql)) {
            statement_savepoint_ = false;  // the transaction's end takes every savepoint
        }
        PGresult* r = PQexec(conn_, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT) {
            PQclear(r);
            return refuse_copy(status);
        }
        bool ok =
            status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY;
        if (ok) {
            rows = atol(PQcmdTuples(r));
            // A transaction an error had aborted ends in a ROLLBACK whatever ended it: the
            // COMMIT did not commit, and must not read as if it had.
            const QString first = first_words(sql, 1).value(0);
            if ((first == QLatin1String("COMMIT") || first == QLatin1String("END")) &&
                std::strcmp(PQcmdStatus(r), "ROLLBACK") == 0) {
                ok = false;
                failure_ = {};
                failure_.state = QStringLiteral("25P02");
                failure_.text = QStringLiteral(
                    "25P02 COMMIT できませんでした: トランザクションはエラーのためデータベースが"
                    "取り消しました（ROLLBACK されました）");
            }
        } else {
            fail(r);
        }
        PQclear(r);
        return ok;
    }

    bool run_atomic(const QString& sql, long& rows) override {
        rows = 0;
        if (on_transaction(sql) || !in_transaction()) {
            return run(sql, rows);
        }
        if (on_savepoints(sql)) {
            // The statement's savepoint goes first: released later, it would take every newer
            // savepoint (this one's) with it.
            return release_statement_savepoint() && run(sql, rows);
        }
        if (!open_statement_savepoint()) {
            return false;
        }
        const bool ran = run(sql, rows);
        finish_statement();
        return ran;
    }

    bool takes_copy_data() const override { return true; }

    bool copy_in(const QString& sql, const QString& data, long& rows) override {
        rows = 0;
        if (busy()) {
            return false;
        }
        if (in_transaction() && !open_statement_savepoint()) {
            return false;
        }
        const bool copied = copy_data(sql, data, rows);
        finish_statement();
        return copied;
    }

    bool copy_data(const QString& sql, const QString& data, long& rows) {
        PGresult* r = PQexec(conn_, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_COPY_IN) {
            if (status == PGRES_COPY_OUT) {
                PQclear(r);
                return refuse_copy(status);
            }
            // Not a COPY FROM STDIN after all: it ran, or failed, as any statement.
            const bool ran = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
            if (ran) {
                rows = atol(PQcmdTuples(r));
            } else {
                fail(r);
            }
            PQclear(r);
            return ran;
        }
        PQclear(r);
        // In pieces, so that no one call hands libpq more than it buffers at once.
        constexpr qsizetype piece_chars = 1 << 20;
        bool sent = true;
        for (qsizetype at = 0; sent && at < data.size(); at += piece_chars) {
            const QByteArray bytes = QStringView(data).mid(at, piece_chars).toUtf8();
            sent = PQputCopyData(conn_, bytes.constData(), int(bytes.size())) == 1;
        }
        sent = PQputCopyEnd(conn_, sent ? nullptr : "the data could not be sent") == 1 && sent;
        bool ok = sent;
        if (!sent) {
            fail(nullptr);
        }
        while (PGresult* result = PQgetResult(conn_)) {
            if (PQresultStatus(result) == PGRES_COMMAND_OK) {
                rows = atol(PQcmdTuples(result));
            } else if (ok) {
                ok = false;
                fail(result);
            }
            PQclear(result);
        }
        return ok;
    }

    bool run_prepared(const QString& shape, const QVector<sql_parameter>& values,
                      long& rows) override {
        rows = 0;
        if (busy()) {
            return false;
        }
        // Its own savepoint, as for a statement of the user's: a failure (of the prepare too)
        // undoes it alone.
        if (in_transaction() && !open_statement_savepoint()) {
            return false;
        }
        const parameter_texts texts(values);
        const auto run_once = [&] {
            const QByteArray name = prepared_name(shape, values.size());
            if (name.isEmpty()) {
                return false;
            }
            PGresult* r = PQexecPrepared(conn_, name.constData(), int(texts.pointers.size()),
                                         texts.pointers.data(), nullptr, nullptr, 0);
            const bool ok = ran(r, rows);
            if (!ok) {
                prepared_.remove(shape);  // prepared again on its next run
            }
            PQclear(r);
            return ok;
        };
        bool ok = run_once();
        // Gone from the server (a DEALLOCATE of the user's): prepared again at once.
        if (!ok && failure_.state == QLatin1String("26000")) {
            finish_statement();
            ok = run_once();
        }
        finish_statement();
        return ok;
    }

    bool pipelines() const override { return true; }
    std::optional<insert_dialect> typed_inserts() const override {
        // With the old escapes a backslash in a string would mean something else.
        const char* plain = PQparameterStatus(conn_, "standard_conforming_strings");
        if (plain == nullptr || std::strcmp(plain, "on") != 0) {
            return std::nullopt;
        }
        return insert_dialect::postgresql;
    }

    std::size_t run_pipeline(const std::vector<prepared_call>& calls,
                             std::vector<long>& rows) override {
        rows.clear();
        std::vector<QByteArray> names;
        for (const prepared_call& call : calls) {
            names.push_back(busy() ? QByteArray() : prepared_name(call.shape, call.values.size()));
            if (names.back().isEmpty()) {
                return 0;
            }
        }
        if (PQenterPipelineMode(conn_) == 0) {
            fail(nullptr);
            return 0;
        }
        bool sent = true;
        for (std::size_t i = 0; sent && i < calls.size(); ++i) {
            const parameter_texts texts(calls[i].values);
            sent = PQsendQueryPrepared(conn_, names[i].constData(), int(texts.pointers.size()),
                                       texts.pointers.data(), nullptr, nullptr, 0) != 0;
        }
        sent = sent && PQpipelineSync(conn_) != 0;
        if (!sent) {
            fail(nullptr);
        }
        // Each statement's result and a null after it, then the sync; after a failure the
        // server skips the rest up to the sync. Two nulls in a row: nothing more will come.
        bool failed = !sent;
        std::size_t index = 0;
        bool after_null = false;
        for (;;) {
            PGresult* r = PQgetResult(conn_);
            if (r == nullptr) {
                if (after_null) {
                    break;
                }
                after_null = true;
                continue;
            }
            after_null = false;
            const ExecStatusType status = PQresultStatus(r);
            if (status == PGRES_PIPELINE_SYNC) {
                PQclear(r);
                break;
            }
            if (status != PGRES_PIPELINE_ABORTED && !failed) {
                long count = 0;
                if (ran(r, count)) {
                    rows.push_back(count);
                } else {
                    failed = true;
                    prepared_.remove(calls[index].shape);
                }
            }
            ++index;
            PQclear(r);
        }
        PQexitPipelineMode(conn_);
        return rows.size();
    }

    std::optional<QVector<native_column>> describe(const QString& sql) override;
    std::optional<QVector<native_column>> describe_columns(const QString& sql);

    std::unique_ptr<native_query> query(const QString& sql,
                                        const QVector<QString>& parameters) override {
        if (busy()) {
            return nullptr;
        }
        const QByteArray text =
            parameters.isEmpty() ? sql.toUtf8() : numbered_parameters(sql.toUtf8());
        std::vector<QByteArray> values;
        std::vector<const char*> pointers;
        for (const QString& p : parameters) {
            values.push_back(p.toUtf8());
            pointers.push_back(p.isNull() ? nullptr : values.back().constData());
        }
        // A query that fails (or is cancelled) inside the transaction would abort it too.
        if (in_transaction() && !open_statement_savepoint()) {
            return nullptr;
        }
        if (!PQsendQueryParams(conn_, text.constData(), int(pointers.size()), nullptr,
                               pointers.data(), nullptr, nullptr, 0)) {
            fail(nullptr);
            finish_statement();
            return nullptr;
        }
        PQsetSingleRowMode(conn_);
        PGresult* first = PQgetResult(conn_);
        const ExecStatusType status = PQresultStatus(first);
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) {
            fail(first);
            PQclear(first);
            drain();
            finish_statement();
            return nullptr;
        }
        open_queries_ = 1;
        return std::make_unique<pg_query>(*this, open_, first);
    }

    void interrupt_running() override {
        char message[256];
        PQcancel(cancel_, message, sizeof message);
    }

    bool answers() override {
        if (open_queries_ != 0) {
            return PQstatus(conn_) == CONNECTION_OK;
        }
        PGresult* r = PQexec(conn_, "SELECT 1");
        const ExecStatusType status = PQresultStatus(r);
        // An aborted transaction refuses it: the server answered all the same.
        const bool ok =
            status == PGRES_TUPLES_OK || (PQresultErrorField(r, PG_DIAG_SQLSTATE) != nullptr &&
                                          PQstatus(conn_) == CONNECTION_OK);
        PQclear(r);
        return ok;
    }

    // The name of the statement prepared for `shape`, preparing it on its first use; empty
    // with failure_ when the server refused it.
    QByteArray prepared_name(const QString& shape, qsizetype parameters) {
        auto found = prepared_.constFind(shape);
        if (found != prepared_.constEnd()) {
            return found.value();
        }
        // A new name each time: the name of a statement that failed may still be taken on the
        // server, where only an open transaction could drop it.
        const QByteArray name = "kavot_" + QByteArray::number(++names_);
        PGresult* r =
            PQprepare(conn_, name.constData(), numbered_parameters(shape.toUtf8()).constData(),
                      int(parameters), nullptr);
        const bool prepared = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!prepared) {
            fail(r);
        }
        PQclear(r);
        if (!prepared) {
            return {};
        }
        ++prepares_;
        prepared_.insert(shape, name);
        return name;
    }

    // The rows a statement's result says it changed; false with failure_ when it failed.
    bool ran(const PGresult* r, long& rows) {
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            fail(r);
            return false;
        }
        rows = atol(PQcmdTuples(const_cast<PGresult*>(r)));
        return true;
    }

    // The failure of `r` (or of the connection, when null) in failure_.
    void fail(const PGresult* r) {
        failure_ = {};
        failure_.lost = PQstatus(conn_) == CONNECTION_BAD;
        const char* state = r != nullptr ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        failure_.state = state != nullptr ? QString::fromLatin1(state)
                         : failure_.lost  ? QStringLiteral("08S01")
                                          : QStringLiteral("HY000");
        QString message = QString::fromUtf8(r != nullptr ? PQresultErrorMessage(r) : "").trimmed();
        if (message.isEmpty()) {
            message = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
        }
        failure_.text = failure_.state + " " + message;
    }

    // The savepoint of the statement about to run, in one round trip with the release of the
    // previous statement's (kept until now so that a success costs no round trip of its own).
    bool open_statement_savepoint() {
        statement_savepoint_ = session_statement(
            statement_savepoint_ ? "RELEASE SAVEPOINT kavot_statement; SAVEPOINT kavot_statement"
                                 : "SAVEPOINT kavot_statement");
        return statement_savepoint_;
    }
    bool release_statement_savepoint() {
        if (!statement_savepoint_) {
            return true;
        }
        statement_savepoint_ = false;
        return session_statement("RELEASE SAVEPOINT kavot_statement");
    }
    // After the statement failed: the transaction as it was before it, the statement's failure
    // kept for the caller.
    void undo_statement() {
        const native_failure failed = failure_;
        if (!session_statement("ROLLBACK TO SAVEPOINT kavot_statement")) {
            statement_savepoint_ = false;
        }
        failure_ = failed;
    }
    // One of the session's own statements; false with failure() when it failed.
    bool session_statement(const char* sql) {
        PGresult* r = PQexec(conn_, sql);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok) {
            fail(r);
        }
        PQclear(r);
        return ok;
    }

    // A COPY the statement alone cannot feed or take (its data is not in the statement): ended
    // at once, so the connection is free for the next statement, and refused.
    bool refuse_copy(ExecStatusType status) {
        if (status == PGRES_COPY_IN) {
            PQputCopyEnd(conn_, "no data given");
        } else {
            char* row = nullptr;
            while (PQgetCopyData(conn_, &row, 0) > 0) {
                PQfreemem(row);
            }
        }
        drain();
        failure_ = {};
        failure_.state = QStringLiteral("0A000");
        failure_.text = status == PGRES_COPY_IN
                            ? QStringLiteral("0A000 COPY … FROM STDIN のデータがありません")
                            : QStringLiteral("0A000 COPY … TO STDOUT は実行できません");
        return false;
    }

    // Reads whatever the server still sends for the query, so the connection is free again.
    void drain() {
        while (PGresult* r = PQgetResult(conn_)) {
            PQclear(r);
        }
    }

    PGconn* conn() const { return conn_; }
    void query_ended() {
        open_queries_ = 0;
        finish_statement();
    }
    bool in_transaction() const { return PQtransactionStatus(conn_) == PQTRANS_INTRANS; }
    // After a statement of the user's: a failure that aborted the transaction is undone, back
    // to the statement's savepoint.
    void finish_statement() {
        if (statement_savepoint_ && PQtransactionStatus(conn_) == PQTRANS_INERROR) {
            undo_statement();
        }
    }

    // A query still sends its rows (a retrieve waiting for the grid to take them): libpq
    // would drop them unread to run anything else, so nothing else runs until it ends.
    bool busy() {
        if (open_queries_ == 0) {
            return false;
        }
        failure_ = {};
        failure_.state = QStringLiteral("HY010");
        failure_.text = QStringLiteral("HY010 データベースから読込中です");
        return true;
    }

  private:
    bool statement_savepoint_ = false;  // "kavot_statement" stands in the transaction
    PGconn* conn_;
    PGcancel* cancel_;
    int open_queries_ = 0;
    QHash<QString, QByteArray> prepared_;  // shape: the name of its prepared statement
    std::uint64_t names_ = 0;
    const std::shared_ptr<bool> open_ = std::make_shared<bool>(true);
};

pg_query::~pg_query() {
    PQclear(row_);
    if (!ended_ && *owner_open_) {
        owner_.interrupt_running();  // a million rows need not cross the wire to be dropped
        owner_.drain();
        owner_.query_ended();
    }
}

int pg_query::step() {
    if (ended_) {
        return 0;
    }
    if (!first_) {
        PQclear(row_);
        row_ = PQgetResult(owner_.conn());
    }
    first_ = false;
    const ExecStatusType status = PQresultStatus(row_);
    if (status == PGRES_SINGLE_TUPLE) {
        return 1;
    }
    ended_ = true;
    if (status != PGRES_TUPLES_OK) {
        owner_.fail(row_);
    }
    PQclear(row_);
    row_ = nullptr;
    owner_.drain();
    owner_.query_ended();
    return status == PGRES_TUPLES_OK ? 0 : -1;
}

// The server's own names for the columns' types, tables and base columns, in one round trip.
constexpr char column_facts_query[] =
    "SELECT pg_catalog.format_type(x.ty, NULLIF(x.md, -1)), n.nspname, c.relname, a.attname,"
    " a.attnotnull"
    " FROM unnest($1::pg_catalog.oid[], $2::pg_catalog.int4[], $3::pg_catalog.oid[],"
    " $4::pg_catalog.int2[]) WITH ORDINALITY AS x(ty, md, tb, k, i)"
    " LEFT JOIN pg_catalog.pg_class c ON c.oid = x.tb"
    " LEFT JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
    " LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = x.tb AND a.attnum = x.k"
    " ORDER BY x.i";

std::optional<QVector<native_column>> pg_connection::describe(const QString& sql) {
    if (busy()) {
        return std::nullopt;
    }
    // A statement that does not parse would abort the transaction it is described in.
    if (in_transaction() && !open_statement_savepoint()) {
        return std::nullopt;
    }
    std::optional<QVector<native_column>> columns = describe_columns(sql);
    finish_statement();
    return columns;
}

std::optional<QVector<native_column>> pg_connection::describe_columns(const QString& sql) {
    PGresult* prepared = PQprepare(conn_, "", sql.toUtf8().constData(), 0, nullptr);
    if (PQresultStatus(prepared) != PGRES_COMMAND_OK) {
        fail(prepared);
        PQclear(prepared);
        return std::nullopt;
    }
    PQclear(prepared);
    PGresult* d = PQdescribePrepared(conn_, "");
    if (PQresultStatus(d) != PGRES_COMMAND_OK) {
        fail(d);
        PQclear(d);
        return std::nullopt;
    }
    QVector<native_column> columns;
    QStringList types, modifiers, tables, numbers;
    for (int i = 0; i < PQnfields(d); ++i) {
        native_column c;
        const char* name = PQfname(d, i);
        c.name = utf8_text(name, std::strlen(name));
        c.type_oid = PQftype(d, i);
        c.type_modifier = PQfmod(d, i);
        columns << c;
        types << QString::number(c.type_oid);
        modifiers << QString::number(c.type_modifier);
        tables << QString::number(PQftable(d, i));
        numbers << QString::number(PQftablecol(d, i));
    }
    PQclear(d);
    if (columns.isEmpty()) {
        return columns;
    }
    const auto array = [](const QStringList& items) { return "{" + items.join(',') + "}"; };
    auto facts = query(QString::fromLatin1(column_facts_query),
                       {array(types), array(modifiers), array(tables), array(numbers)});
    if (!facts) {
        return std::nullopt;
    }
    for (native_column& c : columns) {
        if (facts->step() != 1) {
            return std::nullopt;
        }
        const auto text = [&](int i) {
            const native_cell v = facts->cell(i);
            return utf8_text(v.data, v.size);
        };
        c.declared_type = text(0);
        if (facts->cell(3).kind != native_cell::type::null) {
            c.schema = text(1);
            c.table = text(2);
            c.column = text(3);
            c.nullable = text(4) != QLatin1String("t");
        }
    }
    while (facts->step() == 1) {
    }
    return columns;
}

}  // namespace

std::unique_ptr<native_connection> pg_connect(const native_target& target,
                                              native_failure& failure) {
    // Shortest exact reals (every server since 12 does so; older ones need 3) and ISO dates,
    // which keep BC and years past 9999 in the server's text.
    QStringList keywords = target.keywords;
    QStringList values = target.values;
    keywords << "client_encoding"
             << "options";
    values << "UTF8"
           << "-c extra_float_digits=3 -c DateStyle=ISO";
    std::vector<QByteArray> texts;
    std::vector<const char*> keys, vals;
    for (int i = 0; i < keywords.size(); ++i) {
        texts.push_back(keywords[i].toUtf8());
        texts.push_back(values[i].toUtf8());
    }
    for (std::size_t i = 0; i < texts.size(); i += 2) {
        keys.push_back(texts[i].constData());
        vals.push_back(texts[i + 1].constData());
    }
    keys.push_back(nullptr);
    vals.push_back(nullptr);
    PGconn* conn = PQconnectdbParams(keys.data(), vals.data(), 0);
    for (QByteArray& t : texts) {
        t.fill('\0');  // the password among them
    }
    if (conn == nullptr || PQstatus(conn) != CONNECTION_OK) {
        failure = {};
        failure.state = QStringLiteral("08001");
        failure.text =
            "08001 " +
            QString::fromUtf8(conn != nullptr ? PQerrorMessage(conn) : "out of memory").trimmed();
        PQfinish(conn);
        return nullptr;
    }
    return std::make_unique<pg_connection>(conn);
}

}  // namespace session
