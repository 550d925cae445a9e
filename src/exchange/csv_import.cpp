#include "exchange/csv_import.h"

#include <QLabel>
#include <optional>

#include "platform/grid/datawindow.h"
#include "platform/grid/grid_import.h"
#include "platform/textfile/textfile.h"
#include "platform/textfile/utf8_sniff.h"
#include "platform/ui/long_work.h"
#include "platform/ui/ui.h"
#include "worksheet/u_tabpage.h"

namespace {

// Without its leading and trailing spaces, a line with nothing else is blank.
bool is_blank(const QString& line) {
    for (const QChar ch : line) {
        if (ch != QLatin1Char(' ')) {
            return false;
        }
    }
    return true;
}

// The fields the grid reads: no TAB of the line survives, every comma separates two values.
// They point into the line, or into `without_tabs` when it had TABs to delete.
void cut_fields(const QString& line, QString& without_tabs, std::vector<QStringView>& fields) {
    QStringView rest = line;
    if (line.contains(QLatin1Char('\t'))) {
        without_tabs = line;
        without_tabs.remove(QLatin1Char('\t'));
        rest = without_tabs;
    }
    fields.clear();
    for (;;) {
        const qsizetype comma = grid_import::find_char(rest, 0, u',');
        if (comma < 0) {
            fields.push_back(rest);
            return;
        }
        fields.push_back(rest.first(comma));
        rest = rest.sliced(comma + 1);
    }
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
    datawindow* dw = page_->dw_1;
    const long old_count = dw->row_count();
    bool opened = false;
    const QString reason = import_lines(chosen.path, opened);
    if (!opened) {
        ui::message_box(QStringLiteral("エラー"), QStringLiteral("ファイルを開くことができません"),
                        ui::icon::stop);
        page_->uf_add_msg(QStringLiteral("エラー"));
        return;
    }
    dw->scroll_to_row(old_count + 1);
    dw->set_row(old_count + 1);
    dw->set_focus();
    page_->uf_add_msg(stopped_ ? QStringLiteral("未完") : QStringLiteral("完了"));
    if (!reason.isEmpty()) {
        page_->uf_add_msg(reason);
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
    datawindow* dw = page_->dw_1;
    long lines_read = 0;
    bool heading_pending = head_;
    QString reason;
    QString line;
    QString without_tabs;
    std::vector<QStringView> fields;
    textfile::utf8_sniffer utf8;
    dw->set_redraw(false);
    std::optional<ui::input_hold> hold(std::in_place, [this] { stop_requested_ = true; });
    since_breath_.start();
    for (;;) {
        const qsizetype invalid_before = file.report().invalid;
        const int got = file.read_line(line);
        if (got == 0) {
            break;
        }
        grid_import::failure failed;
        if (got < 0) {
            failed.code = grid_import::cannot_open;
        } else if (heading_pending) {
            heading_pending = false;  // the first line, whatever it holds
            continue;
        } else if (is_blank(line)) {
            continue;
        } else {
            ++lines_read;
            if (file.report().invalid > invalid_before || utf8.is_utf8(line)) {
                failed.code = grid_import::not_cp932;
            } else if (cut_fields(line, without_tabs, fields);
                       fields.size() == 1 && fields[0].isEmpty() && dw->column_count() != 1) {
                // Nothing but TABs: no row, and the import ends there without a reason.
            } else if (dw->hold_import_row(fields)) {
                ++rows_added_;
                // The clock is read every few lines: reading it costs as much as a line.
                if (lines_read % clock_lines == 0 && since_breath_.elapsed() >= breath_millis) {
                    dw->announce_held_rows();  // the rows so far, in one announcement
                    breathe(lines_read);
                }
                if (!stop_requested_) {
                    continue;
                }
            } else {
                failed = dw->import_failure();
            }
        }
        stopped_ = true;
        if (failed.code != 0) {
            failed.line = file.line_number();
            reason = failed.text();
        }
        break;
    }
    dw->announce_held_rows();  // the rows before the line that stopped it stay
    hold.reset();
    page_->st_1->setText(QString::number(lines_read));
    dw->set_redraw(true);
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
