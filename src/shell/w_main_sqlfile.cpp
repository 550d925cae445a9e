// Saving the twenty worksheets into one SQL file and loading them back.
#include <QFileInfo>
#include <QTabWidget>

#include "app/constants.h"
#include "platform/textfile/textfile.h"
#include "platform/ui/ui.h"
#include "shell/w_main.h"
#include "worksheet/sql_file.h"
#include "worksheet/u_tabpage.h"

static_assert(w_main::page_count == sql_file_sheet_count);

namespace {

const QString sql_file_filter = QStringLiteral("SQLファイル(*.sql);;SQLファイル(*.txt)");
const QString sql_file_suffix = QStringLiteral("sql");

// The action, and the last file's name in double quotes once there is one.
QString dialog_title(const QString& action, const QString& curfilename) {
    return curfilename.isEmpty() ? action
                                 : action + QStringLiteral(" \"") + curfilename + QLatin1Char('"');
}

}  // namespace

void w_main::wf_act_sql_filesave() {
    const QString title = QStringLiteral("ファイル保存");
    ui::file_dialog_request request{true, dialog_title(title, iv_curfilename), QString(),
                                    sql_file_filter, sql_file_suffix};
    request.confirm_overwrite = false;  // asked below, in the program's own words
    const ui::file_dialog_result chosen = ui::file_dialog(request);
    if (!chosen.accepted) {
        return;
    }
    const QString name = QFileInfo(chosen.path).fileName();
    if (QFileInfo::exists(chosen.path) &&
        ui::message_box(QStringLiteral("上書き確認"),
                        QLatin1Char('"') + name + QStringLiteral("\" は\r\nすでに存在します。") +
                            QStringLiteral("\r\n上書きしますか？"),
                        ui::icon::question, ui::buttons::yes_no) != 1) {
        return;
    }

    QList<sql_file_sheet> sheets;
    for (int i = 1; i <= page_count; ++i) {
        const u_tabpage* page = wf_get_tabpage(i);
        sheets.append({page->uf_get_sql(), page->uf_get_tabbackcolor_index()});
    }
    // A text that would not come back as it is is saved only when the user says so.
    const sql_file_save_problems problems = sql_file_check(sheets, iv_ini.iv_ini_defsql);
    if (!problems.empty() && ui::message_box(title, sql_file_save_question(problems),
                                             ui::icon::question, ui::buttons::yes_no, 2) != 1) {
        return;
    }
    // The file is written beside the old one and takes its place only once complete.
    if (!textfile::write_lines(chosen.path, sql_file_lines(sheets, iv_ini.iv_ini_defsql)).ok) {
        ui::message_box(title, QStringLiteral("保存できませんでした"));
        return;
    }
    iv_curfilename = name;
}

void w_main::wf_act_sql_fileload() {
    if (wf_is_in_retrieve()) {
        return;
    }
    const QString title = QStringLiteral("ファイル読込");
    const ui::file_dialog_result chosen = ui::file_dialog(
        {false, dialog_title(title, iv_curfilename), QString(), sql_file_filter, sql_file_suffix});
    if (!chosen.accepted) {
        return;
    }
    iv_curfilename = QFileInfo(chosen.path).fileName();

    // The whole file is read and checked first: a wrong file changes no worksheet. Bytes that
    // are not cp932, or a UTF-8 file, mean a file of another code page (or no text at all).
    QStringList lines;
    const textfile::file_result read = textfile::read_lines(chosen.path, lines);
    const sql_file_load load = read.ok && read.report.clean()
                                   ? sql_file_read(lines, iv_ini.iv_ini_defsql)
                                   : sql_file_load{};
    if (!load.ok) {
        ui::message_box(title, QStringLiteral("ファイル形式が不正です"));
        return;
    }

    wf_apply_sql_file(load);
}

void w_main::wf_apply_sql_file(const sql_file_load& p_load) {
    setUpdatesEnabled(false);
    for (int i = 1; i <= page_count; ++i) {
        wf_get_tabpage(i)->uf_tabpage_init();  // a page cancelling a retrieve refuses and says so
    }
    for (int i = 1; i <= page_count; ++i) {
        const sql_file_loaded_sheet& sheet = p_load.sheets[i - 1];
        u_tabpage* page = wf_get_tabpage(i);
        if (sheet.named) {
            page->uf_set_tabbackcolor_index(sheet.color_index);
            page->uf_set_tabbackcolor();
        }
        if (sheet.filled) {
            page->uf_set_sql(sheet.text);
            if (sheet.own_text) {
                page->uf_set_tabtextcolor(kavot::colors().color_tabtext_04);
            }
            page->uf_set_powertip_sql();
        }
    }
    wf_get_tabpage(1)->uf_resize(this, true);
    tab_1->setCurrentIndex(0);
    setUpdatesEnabled(true);
}
