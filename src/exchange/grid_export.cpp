#include "exchange/grid_export.h"

#include <QLabel>
#include <QObject>
#include <QStringList>

#include "grid/view/datawindow.h"
#include "platform/ui/long_work.h"
#include "platform/ui/ui.h"
#include "worksheet/u_tabpage.h"

namespace {

const QString export_title = QStringLiteral("エクスポート");

// "2, 5, 9" for the first rows named in a report, the heading line as "列名".
QString rows_named(const QList<qsizetype>& rows) {
    constexpr qsizetype shown = 10;
    QStringList names;
    for (qsizetype i = 0; i < rows.size() && i < shown; ++i) {
        names << (rows[i] == 0 ? QStringLiteral("列名") : QString::number(rows[i]));
    }
    QString text = names.join(QStringLiteral(", "));
    if (rows.size() > names.size()) {
        text += QStringLiteral(" …");
    }
    return text;
}

// A grid description that can take the rows of `grid`: the same columns of the same kinds.
bool takes_rows_of(const grid_description& description, const datawindow& grid) {
    if (description.columns.size() != grid.column_count()) {
        return false;
    }
    for (int c = 1; c <= grid.column_count(); ++c) {
        if (description.columns[c - 1].kind != grid.storage().kind(c)) {
            return false;
        }
    }
    return true;
}

// The heading line of an export: the column headings as the grid displays them.
QStringList displayed_headings(const datawindow& grid) {
    QStringList headings;
    for (int c = 1; c <= grid.column_count(); ++c) {
        headings << grid.heading_text(c);
    }
    return headings;
}

// While alive, the window repaints (input waits) whenever the grid's save reports its progress.
class breathing_save {
  public:
    explicit breathing_save(datawindow* grid)
        : connection_(QObject::connect(grid, &datawindow::save_progress, grid,
                                       [] { ui::process_pending_events_but_input(); })) {}
    ~breathing_save() { QObject::disconnect(connection_); }
    breathing_save(const breathing_save&) = delete;
    breathing_save& operator=(const breathing_save&) = delete;

  private:
    QMetaObject::Connection connection_;
};

}  // namespace

std::optional<export_mode> export_mode_of(const QString& p_mode) {
    static const struct {
        const char* name;
        export_mode mode;
    } modes[] = {
        {"excel_head_on", {save_format::excel, true}},
        {"excel_head_off", {save_format::excel, false}},
        {"csv_head_on", {save_format::csv, true}},
        {"csv_head_off", {save_format::csv, false}},
        {"tabtext_head_on", {save_format::text, true}},
        {"tabtext_head_off", {save_format::text, false}},
    };
    for (const auto& m : modes) {
        if (p_mode == QLatin1String(m.name)) {
            return m.mode;
        }
    }
    return std::nullopt;
}

// ---- file ---------------------------------------------------------------------------------

void file_export::run(const export_mode& mode) {
    datawindow* dw = page_->dw_1;
    // The hourglass from the first count on: not over the save dialog, which comes first.
    std::optional<ui::hourglass> busy;
    const QMetaObject::Connection progress =
        QObject::connect(dw, &datawindow::save_progress, dw, [this, &busy](long rows) {
            if (!busy) {
                busy.emplace();
            }
            show_progress(rows);
        });
    save_report report;
    const int result =
        dw->save_as(QString(), mode.format, mode.heading, &report, displayed_headings(*dw));
    QObject::disconnect(progress);
    // The running count gives way to the row position the status line shows otherwise.
    page_->ue_rowfocuschanged(dw->get_row());
    busy.reset();
    report_outcome(result, report, mode.format);
}

void file_export::show_progress(long rows) {
    page_->st_1->setText(QString::number(rows));
    ui::process_pending_events_but_input();
}

void file_export::report_outcome(int result, const save_report& report, save_format format) const {
    if (result == 0) {
        return;  // the dialog was cancelled
    }
    if (result < 0) {
        ui::message_box(export_title,
                        QStringLiteral("ファイルを保存できませんでした。\r\n") + report.file +
                            QStringLiteral("\r\n") + report.error,
                        ui::icon::stop);
        return;
    }
    const textfile::file_report& losses = report.losses;
    if (losses.lost > 0) {
        const QString where = format == save_format::excel
                                  ? QStringLiteral("Excelファイルに書けない文字")
                                  : QStringLiteral("Shift_JIS（cp932）にない文字");
        const QString replacement = format == save_format::excel
                                        ? QString(QChar::ReplacementCharacter)
                                        : QStringLiteral("?");
        ui::message_box(
            export_title,
            QStringLiteral("%1 %2文字を「%3」に置き換えて保存しました。\r\n文字: %4\r\n行: %5")
                .arg(where)
                .arg(losses.lost)
                .arg(replacement, losses.lost_chars, rows_named(losses.lost_lines)),
            ui::icon::exclamation);
    }
    if (report.cut_texts > 0) {
        ui::message_box(
            export_title,
            QStringLiteral("1セルに入る%1文字を超える値 %2件を、%1文字までにして保存しました。")
                .arg(workbook_cell_chars)
                .arg(report.cut_texts),
            ui::icon::exclamation);
    }
}

// ---- clipboard ----------------------------------------------------------------------------

void copy_all_rows(u_tabpage* page, bool p_can_head) {
    const breathing_save breathing(page->dw_1);
    if (page->dw_1->save_as(QString(), save_format::clipboard, p_can_head, nullptr,
                            displayed_headings(*page->dw_1)) == 1) {
        ui::message_box(QStringLiteral("全行コピー"),
                        QStringLiteral("クリップボードにコピーしました。"));
    } else {
        ui::message_box(QStringLiteral("エラー"),
                        QStringLiteral("クリップボードにコピーできませんでした。"));
    }
}

void selected_rows_copy::run(bool p_is_head_on) {
    datawindow* dw = page_->dw_1;
    long copied = 0;
    long search_start = 0;
    bool nothing_selected = false;
    bool copy_failed = false;

    // The invisible grid, from the description kept when the grid was built; the grid's own
    // columns when that one cannot take its rows (its columns described otherwise).
    datawindow ids;
    const grid_description& stored = page_->uf_get_ds_syntaxfromsql();
    ids.create(takes_rows_of(stored, *dw) ? stored : dw->plain_description());

    ui::breather breathe;
    for (;;) {
        const long row = dw->get_selected_row(search_start);
        if (row <= 0) {
            nothing_selected = copied == 0;
            break;
        }
        search_start = row;
        ++copied;
        copy_failed = copy_failed || dw->rows_copy(row, row, ids, copied) != 1;
        breathe();
    }
    const long current = dw->get_row();
    if (nothing_selected && current > 0) {
        copy_failed = dw->rows_copy(current, current, ids, 1) != 1;
        copied = 1;
        dw->select_row(current, true);
        dw->scroll_to_row(current);
    }

    const QString title = QStringLiteral("選択行コピー");
    const breathing_save breathing(&ids);
    if (!copy_failed && ids.save_as(QString(), save_format::clipboard, p_is_head_on, nullptr,
                                    displayed_headings(*dw)) == 1) {
        ui::message_box(
            title, QString::number(copied) + QStringLiteral("件 クリップボードにコピーしました。"));
    } else {
        ui::message_box(title, QStringLiteral("クリップボードにコピーできませんでした。"));
    }
    if (nothing_selected) {
        dw->select_row(0, false);
    }
    dw->set_focus();
}

void copy_current_column(u_tabpage* page) {
    datawindow* dw = page->dw_1;
    int column = 0;
    {
        const ui::hourglass busy;
        column = dw->get_column();
        dw->set_selected_range(1, dw->row_count(), column, column);
        ui::set_clipboard_text(dw->selected_range_text());
    }
    ui::message_box(
        QStringLiteral("現在列コピー"),
        QString::number(column) + QStringLiteral("列目をクリップボードにコピーしました。"));
    dw->clear_selected_range();
    dw->set_focus();
}
