// A run of statements on its page: cutting, the catalog commands, the other statements with
// their log lines, the grid construction with its retrieve.
#include "worksheet/sql_run.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>

#include "app/constants.h"
#include "app/settings.h"
#include "grid/core/grid_catalog.h"
#include "grid/core/grid_literals.h"
#include "grid/view/datawindow.h"
#include "platform/session/sqlca.h"
#include "platform/ui/long_work.h"
#include "platform/ui/ui.h"
#include "worksheet/catalog_queries.h"
#include "worksheet/connection_dialect.h"
#include "worksheet/odbc_catalog_commands.h"
#include "worksheet/statement_class.h"
#include "worksheet/statement_cutter.h"
#include "worksheet/u_tabpage.h"
#include "worksheet/worksheet_host.h"

run_settings run_settings_of(const worksheet_host& host) {
    const ini_settings& ini = host.wf_get_ini();
    run_settings settings;
    settings.dbms = host.wf_get_dbms();
    settings.read_only = ini.iv_ini_readonly != QLatin1String("NO");
    settings.async = ini.iv_ini_async == QLatin1String("YES");
    settings.catalog_by_odbc = ini_settings::is_on(ini.iv_ini_catalog_odbc);
    settings.ask_without_where = ini_settings::is_on(ini.iv_ini_txguard);
    settings.stop_at_failure = ini_settings::is_on(ini.iv_ini_runstop);
    settings.presentation = host.wf_get_dw_presen();
    settings.column_order = host.wf_is_column_order_checked();
    settings.column_upper = host.wf_is_column_upper_checked();
    return settings;
}

sql_run::sql_run(u_tabpage* page, worksheet_host* host, transaction& session,
                 const run_settings& settings)
    : page_(page), host_(host), settings_(settings), session_(session) {
    cut_.dialect = connection_dialect(host_->wf_get_ini(), settings_.dbms, session_);
    // Line breaks inside texts go as their own clients send them.
    const sql_product product = session_product(session_);
    cut_.lf_in_quotes = product == sql_product::postgresql || product == sql_product::sqlite;
}

void sql_run::run(QString script, bool p_from_editor) {
    QElapsedTimer run_clock;
    run_clock.start();
    // The appended ";" ends the last statement even when the user wrote none.
    script += QStringLiteral("\r\n;\r\n");
    const QString whole = settings_.stop_at_failure && p_from_editor ? script : QString();
    while (!stopped_) {
        const qsizetype from = whole.size() - script.size();
        const cut_piece piece = cut_next_piece(script, cut_, ui::process_pending_events);
        // Cutting a long script lets events through too: the run may have been stopped meanwhile.
        // A lost connection ends it as well: every further statement would fail the same way.
        if (stopped_) {
            break;
        }
        failed_now_ = false;
        const bool go_on = run_piece(piece);
        if (failed_now_ && settings_.stop_at_failure) {
            if (!whole.isEmpty()) {
                select_failed_statement(whole, from, whole.size() - script.size());
            }
            break;
        }
        if (!go_on || script.isEmpty() || !session_.is_connected()) {
            break;
        }
        ui::process_pending_events();
    }
    if (cancelled_) {
        page_->uf_add_msg(QStringLiteral("(実行中止: %1件 実行済み)").arg(statements_run_));
    } else if (settings_.stop_at_failure && statements_sent_ > 1) {
        // A grid's retrieve that still runs writes its count over the log: the line follows it.
        page_->uf_add_msg_after_retrieve(run_summary(run_clock.elapsed()));
    }
}

QString sql_run::run_summary(qint64 ms) const {
    return QStringLiteral("(%1件 実行: 成功 %2件・エラー %3件 %4秒)")
        .arg(statements_sent_)
        .arg(statements_sent_ - statements_failed_)
        .arg(statements_failed_)
        .arg(QString::number(ms / 1000.0, 'f', 2));
}

void sql_run::select_failed_statement(const QString& script, qsizetype from, qsizetype to) const {
    // From the statement's first line to the end of its last one: the blank and comment lines
    // before it were cut with it but are none of it.
    const QStringView cut = QStringView(script).sliced(from, to - from);
    const QString first_line = statement_.section(QStringLiteral("\r\n"), 0, 0);
    const QString last_line = statement_.section(QStringLiteral("\r\n"), -1);
    qsizetype begin = cut.indexOf(first_line);
    qsizetype end = begin < 0 ? -1 : cut.lastIndexOf(last_line);
    if (begin < 0 || end < begin) {
        begin = 0;
        end = cut.size();
    } else {
        end += last_line.size();
    }
    // The editor holds one character where the script has CR LF.
    const auto editor_position = [&](qsizetype at) {
        return int(from + at - QStringView(script).first(from + at).count(QLatin1String("\r\n")));
    };
    QTextCursor cursor = page_->mle_sql->textCursor();
    cursor.setPosition(editor_position(begin));
    cursor.setPosition(editor_position(end), QTextCursor::KeepAnchor);
    page_->mle_sql->setTextCursor(cursor);
    page_->mle_sql->setFocus();
}

void sql_run::cancel() {
    stopped_ = true;
    cancelled_ = true;
    session_.cancel();  // where nothing runs now, the run ends before its next statement
}

void sql_run::on_session(const std::function<void()>& call) {
    ui::run_off_thread(
        call, [this] { cancel(); }, page_->st_1);
}

bool sql_run::run_piece(const cut_piece& piece) {
    const QString client =
        cut_.dialect == sql_dialect::oracle ? QStringLiteral("SQL*Plus") : QStringLiteral("psql");
    for (const QString& command : piece.passed_over) {
        page_->uf_add_msg(QStringLiteral("(%1 のコマンドは実行しません: %2)")
                              .arg(client, QString(command).replace(u'\n', u' ')));
    }
    if (piece.kind == piece_kind::copy_from_stdin && session_.takes_copy_data()) {
        return run_statement(piece.statement, &piece.copy_data) &&
               !(failed_now_ && settings_.stop_at_failure);
    }
    if (piece.kind == piece_kind::copy_from_stdin) {
        // The ODBC path has no way to hand COPY its data: the statement alone would wait for it.
        page_->uf_add_msg(
            QStringLiteral(
                "(COPY … FROM stdin はこの接続では実行できません: データ %1行を読み飛ばしました)")
                .arg(piece.copy_rows));
        return true;
    }
    for (int round = 0; round < piece.runs; ++round) {
        if (stopped_ || !run_statement(piece.statement) ||
            (failed_now_ && settings_.stop_at_failure)) {
            return false;
        }
    }
    return true;
}

history_entry sql_run::history_of(long rows, const QString& outcome, const QString& error) const {
    history_entry entry;
    entry.ran_at = started_;
    entry.duration_ms = clock_.elapsed();
    entry.rows = rows;
    entry.outcome = outcome;
    entry.error_text = error;
    entry.sql = without_passwords(statement_, cut_);
    return entry;
}

bool sql_run::run_statement(const QString& statement, const QString* copy_data) {
    const statement_class s = classify_statement(statement, cut_);
    statement_ = s.statement;
    started_ = QDateTime::currentDateTime();
    clock_.start();
    if (s.kind == statement_kind::none) {
        page_->uf_set_sql_source(QString());
        return true;
    }
    if (s.kind == statement_kind::other) {
        page_->uf_set_sql_source(QString());
        if (settings_.read_only) {
            ui::message_box(QStringLiteral("エラー"), QStringLiteral("参照以外のSQLは無効です。"),
                            ui::icon::stop);
            return true;
        }
        if (!change_of_every_row_confirmed(s)) {
            return false;  // the user said No: neither it nor the rest of the script runs
        }
        run_other_statement(s.flattened, s.op, copy_data);
        return true;
    }

    page_->uf_set_msg(s.log_line);
    page_->st_1->clear();
    const QString& dbms = settings_.dbms;
    // On any other product the catalog commands may ask the driver's catalog instead.
    const bool by_catalog =
        s.kind != statement_kind::query && dbms == kavot::dbms_other && settings_.catalog_by_odbc;
    QString query;
    catalog_call catalog;  // asked instead of the query when by_catalog
    QString empty_note;
    switch (s.kind) {
        case statement_kind::query:
            query = s.statement;
            break;
        case statement_kind::desc:
        case statement_kind::pkey: {
            auto [owner, table] = split_owner_table(s.name);
            if (by_catalog ? !find_catalog_table(session_, owner, table)
                           : !host_->wf_convert_owner_table(owner, table)) {
                page_->uf_add_msg(QStringLiteral("(Not Found)"));
                return false;
            }
            const bool desc = s.kind == statement_kind::desc;
            if (by_catalog) {
                catalog = catalog_command_call(s.kind, owner, table);
            } else {
                query = desc ? desc_query(dbms, owner, table, s.statement)
                             : pkey_query(dbms, owner, table, s.statement);
            }
            empty_note = desc ? QStringLiteral("(Not Found)") : QStringLiteral("(NO PKEY)");
            break;
        }
        case statement_kind::tables:
        case statement_kind::systables:
            if (by_catalog) {
                catalog = catalog_command_call(s.kind, QString(), QString());
            } else {
                query = s.kind == statement_kind::tables ? tables_query(dbms, s.statement)
                                                         : systables_query(dbms, s.statement);
            }
            break;
        default:
            return true;
    }
    // Every grid-building command replaces the grid, so unsaved edits are confirmed for all of
    // them, not only for queries.
    if (!dw_change_ok()) {
        return false;
    }
    bool built = false;
    if (by_catalog) {
        page_->uf_set_sql_source(catalog_call_text(catalog));
        built = build_grid(s.mode, describe_catalog(catalog, settings_.presentation), {});
    } else {
        page_->uf_set_sql_source(query);
        built = dw_create(s.mode, query);
    }
    if (!built || empty_note.isEmpty()) {
        return false;
    }
    if (page_->dw_1->is_retrieving()) {
        page_->uf_set_empty_result_note(empty_note);  // told by the retrieve's end
    } else if (page_->dw_1->row_count() == 0) {
        page_->uf_add_msg(empty_note);
    }
    return false;
}

bool sql_run::change_of_every_row_confirmed(const statement_class& s) {
    if (!settings_.ask_without_where ||
        (s.op != QLatin1String("UPDATE") && s.op != QLatin1String("DELETE")) ||
        has_own_where(s.statement, cut_)) {
        return true;
    }
    if (ui::message_box(QStringLiteral("確認"),
                        QStringLiteral("WHERE句がありません。全行が対象になります。実行しますか？"),
                        ui::icon::question, ui::buttons::yes_no, 2) == 1) {
        return true;
    }
    page_->uf_continue_msg(s.op + "...");
    page_->uf_add_msg(QStringLiteral("キャンセル"));
    return false;
}

void sql_run::run_other_statement(const QString& sql, const QString& op, const QString* copy_data) {
    page_->uf_continue_msg(op + "...");
    on_session([this, &sql, &op, copy_data] {
        if (copy_data != nullptr) {
            session_.copy_from_stdin(sql, *copy_data);
        } else if (op == QLatin1String("COMMIT")) {
            session_.commit();
        } else if (op == QLatin1String("ROLLBACK") && statement_ends_transaction(sql)) {
            session_.rollback();  // ROLLBACK TO a savepoint runs as the statement it is
        } else {
            session_.execute_immediate(sql);
        }
    });
    const bool cut_short = cancelled_ && session_.SQLCode != 0;
    if (!cut_short) {
        ++statements_run_;
        ++statements_sent_;
        if (session_.SQLCode != 0) {
            ++statements_failed_;
            failed_now_ = true;
        }
    }
    const bool counted = op == QLatin1String("INSERT") || op == QLatin1String("DELETE") ||
                         op == QLatin1String("UPDATE") || copy_data != nullptr;
    if (cut_short) {
        host_->wf_history_add(history_of(-1, QStringLiteral("キャンセル"), session_.SQLErrText));
        page_->uf_add_msg(QStringLiteral("キャンセル"));  // the user's stop needs no box
    } else if (session_.SQLCode != 0) {
        host_->wf_history_add(history_of(-1, QStringLiteral("エラー"), session_.SQLErrText));
        page_->uf_add_msg(QStringLiteral("エラー"));
        ui::message_box("エラー:" + QString::number(session_.SQLCode), session_.SQLErrText,
                        ui::icon::stop);
    } else if (counted) {
        host_->wf_history_add(history_of(session_.SQLNRows, QStringLiteral("完了"), {}));
        page_->uf_add_msg("完了 " + QString::number(session_.SQLNRows) + "件");
    } else {
        host_->wf_history_add(history_of(-1, QStringLiteral("完了"), {}));
        page_->uf_add_msg(QStringLiteral("完了"));
    }
    page_->uf_set_tabtextcolor(kavot::colors().color_tabtext_03);
    page_->uf_set_sql_backcolor(kavot::colors().color_textbg_02);
}

bool sql_run::dw_create(const QString& p_mode, QString& p_sql) {
    p_sql = flatten_statement(p_sql, cut_);
    ++statements_sent_;
    QString error;
    grid_description description;
    on_session(
        [&] { description = describe_select(session_, p_sql, settings_.presentation, error); });
    if (cancelled_ && description.empty()) {
        host_->wf_history_add(history_of(-1, QStringLiteral("キャンセル"), error));
        page_->uf_add_msg(QStringLiteral("キャンセル"));
        return false;
    }
    return build_grid(p_mode, description, error);
}

bool sql_run::build_grid(const QString& p_mode, const grid_description& description,
                         const QString& error) {
    datawindow* dw = page_->dw_1;
    if (description.empty() || dw->create(description) != 1) {
        ++statements_failed_;
        failed_now_ = true;
        host_->wf_history_add(history_of(-1, QStringLiteral("エラー"), error));
        page_->uf_add_msg(p_mode + "エラー");
        ui::message_box(QStringLiteral("エラー"), p_mode + "文を実行できませんでした。\r\n" + error,
                        ui::icon::stop);
        return false;
    }
    dw->set_transaction(&session_);
    const int n = dw->column_count();
    page_->uf_make_dwobj_objs();
    page_->uf_set_column_text(settings_.column_order, settings_.column_upper);
    for (int i = 1; i <= n; ++i) {
        if (dw->column_width(i) > 1000) {
            dw->set_heading_width(i, 1000);
            dw->set_column_width(i, 1000);
        }
    }
    page_->uf_set_tabtextcolor(kavot::colors().color_tabtext_02);
    page_->uf_set_sql_backcolor(kavot::colors().color_textbg_01);
    dw->set_pointer(QStringLiteral("beam!"));
    for (int i = 1; i <= n; ++i) {
        dw->set_heading_pointer(i, QStringLiteral("arrow!"));
        dw->set_column_tab_order(i, i);
    }
    if (settings_.async) {
        session_.set_async(true);
    }

    const QString& dbms = settings_.dbms;
    const bool from_catalog = description.catalog.function != catalog_function::none;
    const auto set_width = [dw](int column, int units) {
        dw->set_heading_width(column, units);
        dw->set_column_width(column, units);
    };
    page_->uf_clear_grid_notes();
    if (p_mode == QLatin1String("SELECT")) {
        if (dw->update_table() == QLatin1String("?")) {
            update_table_after_from();
        }
        dw->set_update_key_in_place(true);
        dw->set_update_where(0);
        // Only a cell whose value the update writes can be edited: an edit of any other would
        // be lost at COMMIT, or make it fail.
        for (int i = 1; i <= n; ++i) {
            if (!dw->column_update(i)) {
                dw->set_column_tab_order(i, 0);
            }
        }
    } else if (p_mode == QLatin1String("DESC")) {
        // The catalog's column list has the Oracle list's columns, so it gets its widths too.
        if (dbms == kavot::dbms_oracle || dbms == kavot::dbms_sqlserver || from_catalog) {
            set_width(1, 200);
            set_width(3, 500);
        }
    } else if (p_mode == QLatin1String("PKEY")) {
        set_width(1, 200);
    }

    // The plain description is asked for before the retrieve: a running asynchronous retrieve
    // holds the connection.
    QString plain_error;
    grid_description plain;
    if (from_catalog) {
        plain = describe_catalog(description.catalog, QString());
    } else {
        const QString select = dw->select_text();
        on_session([&] { plain = describe_select(session_, select, QString(), plain_error); });
    }
    page_->uf_set_ds_syntaxfromsql(plain);
    if (cancelled_) {  // Esc while the description was asked for: nothing is read
        host_->wf_history_add(history_of(-1, QStringLiteral("キャンセル"), {}));
        page_->uf_add_msg(QStringLiteral("キャンセル"));
        return false;
    }

    // The retrieve's end tells the history how many rows it read (also when it ends at once).
    page_->uf_history_retrieve_started(history_of(-1, QString(), {}), clock_);
    dw->retrieve();
    return true;
}

void sql_run::update_table_after_from() {
    // No single updatable table: the table is the one after FROM, the first nine columns serve
    // as the key and every column is updatable. Where the driver names the columns' tables,
    // only that table's own columns are: another table's value in its WHERE would find no row.
    // Where it names none (a view it cannot see through), the user is told at the first edit.
    datawindow* dw = page_->dw_1;
    const QString table = ::wf_get_tablename(dw->select_text());
    const QVector<grid_column>& columns = dw->description().columns;
    const sql_product product = session_product(session_);
    const bool tables_known = std::any_of(columns.begin(), columns.end(), [](const grid_column& c) {
        return !c.computed && !c.base_is_view;
    });
    for (int i = 1; i <= int(columns.size()); ++i) {
        const grid_column& c = columns[i - 1];
        if (tables_known && !column_of_table(c, table, product)) {
            continue;
        }
        if (i < 10) {
            dw->set_column_key(i, true);
        }
        dw->set_column_update(i, !c.generated);
    }
    dw->set_update_table(table);
    if (!tables_known) {
        page_->uf_set_first_edit_note(
            QStringLiteral("(列の元のテーブルが分かりません：%1 を先頭の列をキーにして更新します)")
                .arg(table));
    }
}

bool sql_run::dw_change_ok() {
    datawindow* dw = page_->dw_1;
    if (!dw->has_description()) {
        return true;
    }
    dw->accept_text();
    if (dw->modified_count() > 0 || dw->deleted_count() > 0) {
        return ui::message_box(QStringLiteral("確認"),
                               QStringLiteral("変更されている行があります。\r\n"
                                              "データウィンドウを読み込み直して\r\n"
                                              "よろしいですか？"),
                               ui::icon::question, ui::buttons::yes_no) == 1;
    }
    return true;
}
