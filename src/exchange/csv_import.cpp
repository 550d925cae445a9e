#include "exchange/csv_import.h"

#include <QLabel>
#include <optional>

#include "grid/core/grid_cursor.h"
#include "grid/core/grid_document.h"
#include "platform/textfile/textfile.h"
#include "platform/ui/long_work.h"
#include "platform/ui/ui.h"
#include "worksheet/u_tabpage.h"

namespace {

// The start of a log line about some of the lines read: the first one and how many others.
QString lines_text(const csv_import::line_tally& tally) {
    QString text = QString::number(tally.first_line) + QStringLiteral("行目");
    if (tally.lines > 1) {
        text += QStringLiteral("ほか%1行").arg(tally.lines - 1);
    }
    return text + QStringLiteral(": ");
}

// Values beyond the grid's columns; empty fields there (a line ended by a comma) lose nothing.
bool has_surplus(const std::vector<QStringView>& fields, int columns) {
    for (std::size_t f = std::size_t(columns); f < fields.size(); ++f) {
        if (!fields[f].isEmpty()) {
            return true;
        }
    }
    return false;
}

}  // namespace

csv_import::csv_import(u_tabpage* page, bool p_head) : page_(page), head_(p_head) {}

void csv_import::run() {
    page_->uf_continue_msg(QStringLiteral("インポート..."));
    ui::file_dialog_request request;
    request.title = QStringLiteral("開く");
    request.default_suffix = QStringLiteral("csv");
    request.filter = QStringLiteral("CSVﾌｧｲﾙ (*.csv)");
    const ui::file_dialog_result chosen = ui::file_dialog(request);
    if (!chosen.accepted) {
        page_->uf_add_msg(QStringLiteral("キャンセル"));
        return;
    }
    grid_document& rows = page_->uf_grid_document();
    grid_cursor& at = page_->uf_grid_cursor();
    const long old_count = rows.row_count();
    bool opened = false;
    const QString reason = import_lines(chosen.path, opened);
    if (!opened) {
        ui::message_box(QStringLiteral("エラー"), QStringLiteral("ファイルを開くことができません"),
                        ui::icon::stop);
        page_->uf_add_msg(QStringLiteral("エラー"));
        return;
    }
    at.scroll_to_row(old_count + 1);
    at.set_row(old_count + 1);
    at.set_focus();
    page_->uf_add_msg(stopped_ ? QStringLiteral("未完") : QStringLiteral("完了"));
    if (!reason.isEmpty()) {
        page_->uf_add_msg(reason);
    }
    if (surplus_.lines > 0) {
        page_->uf_add_msg(lines_text(surplus_) +
                          QStringLiteral("%1列目から先の値は、データウィンドウに列がないため"
                                         "読み込みませんでした")
                              .arg(rows.column_count() + 1));
    }
    if (short_.lines > 0) {
        page_->uf_add_msg(lines_text(short_) +
                          QStringLiteral("値が%1列に足りないため、足りない列を NULL にしました")
                              .arg(rows.column_count()));
    }
    page_->uf_add_msg(QString::number(rows_added_) + QStringLiteral("件 追加しました"));
    page_->uf_add_msg(QStringLiteral("(要COMMIT)"));
}

QString csv_import::import_lines(const QString& path, bool& opened) {
    textfile::line_reader file;  // closed on every way out
    opened = file.open(path);
    if (!opened) {
        return {};
    }
    grid_document& rows = page_->uf_grid_document();
    grid_cursor& at = page_->uf_grid_cursor();
    const int columns = rows.column_count();
    long lines_read = 0;
    bool heading_pending = head_;
    QString reason;
    std::vector<QStringView> fields;
    grid_import::record_reader records(file, grid_import::quoting::csv);
    at.set_redraw(false);
    std::optional<ui::input_hold> hold(std::in_place, [this] { stop_requested_ = true; });
    since_breath_.start();
    for (;;) {
        const int got = records.next(fields);
        if (got == 0) {
            break;
        }
        grid_import::failure failed;
        if (got < 0) {
            failed = records.failed();
        } else if (heading_pending) {
            heading_pending = false;  // the first line, whatever it holds
            continue;
        } else if (records.blank()) {
            continue;
        } else {
            ++lines_read;
            if (fields.size() == 1 && fields[0].isEmpty() && records.empty_texts().empty() &&
                columns != 1) {
                // Nothing but TABs: no row, and the import ends there without a reason.
            } else if (rows.hold_import_row(fields, records.empty_texts())) {
                ++rows_added_;
                if (has_surplus(fields, columns)) {
                    surplus_.count(records.line());
                } else if (fields.size() < std::size_t(columns)) {
                    short_.count(records.line());
                }
                // The clock is read every few lines: reading it costs as much as a line.
                if (lines_read % clock_lines == 0 && since_breath_.elapsed() >= breath_millis) {
                    rows.announce_held_rows();  // the rows so far, in one announcement
                    breathe(lines_read);
                }
                if (!stop_requested_) {
                    continue;
                }
            } else {
                failed = rows.import_failure();
                failed.line = records.line();
            }
        }
        stopped_ = true;
        if (failed.code != 0) {
            reason = failed.text();
        }
        break;
    }
    rows.announce_held_rows();  // the rows before the line that stopped it stay
    hold.reset();
    page_->st_1->setText(QString::number(lines_read));
    at.set_redraw(true);
    return reason;
}

void csv_import::breathe(long lines_read) {
    // The count shown is the last multiple of 10 reached, as a label rewritten every 10 lines
    // would show it at this moment.
    if (lines_read >= 10) {
        page_->st_1->setText(QString::number(lines_read - lines_read % 10));
    }
    ui::process_pending_events();
    since_breath_.restart();
}
