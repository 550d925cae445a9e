// The grid's "save as": its own save dialog, the heading line of database names, the writers of
// grid_save and the clipboard.
#include <QDir>
#include <QFileInfo>

#include "grid/core/grid_save.h"
#include "grid/view/datawindow.h"
#include "platform/ui/ui.h"

namespace {

struct file_kind {
    const char* filter;
    const char* suffix;
};

file_kind kind_of(save_format format) {
    switch (format) {
        case save_format::excel:
            return {"Excel ブック (*.xlsx)", "xlsx"};
        case save_format::csv:
            return {"CSV (カンマ区切り) (*.csv)", "csv"};
        default:
            return {"テキスト (タブ区切り) (*.txt)", "txt"};
    }
}

// The folder of the last file saved in this run: the next dialog opens there.
QString& last_folder() {
    static QString folder;
    return folder;
}

// The file the user names in the save dialog (which asks before replacing one); empty when the
// dialog was cancelled.
QString ask_file_name(save_format format) {
    const file_kind kind = kind_of(format);
    ui::file_dialog_request request;
    request.save = true;
    request.title = QStringLiteral("名前を付けて保存");
    request.initial_path = last_folder().isEmpty() ? QDir::currentPath() : last_folder();
    request.filter = QString::fromUtf8(kind.filter) + QStringLiteral(";;すべてのファイル (*)");
    request.default_suffix = QString::fromLatin1(kind.suffix);
    const ui::file_dialog_result chosen = ui::file_dialog(request);
    if (!chosen.accepted || chosen.path.isEmpty()) {
        return {};
    }
    last_folder() = QFileInfo(chosen.path).absolutePath();
    return chosen.path;
}

}  // namespace

int datawindow::save_as(const QString& file, save_format format, bool heading, save_report* report,
                        const QStringList& given_headings) {
    save_report own;
    save_report& out = report != nullptr ? *report : own;
    out = {};
    if (!has_description()) {
        out.error = QStringLiteral("データウィンドウがありません");
        return -1;
    }
    QStringList headings = given_headings;
    for (int c = int(headings.size()) + 1; c <= column_count(); ++c) {
        headings << column_dbname(c);
    }
    save_options options;
    options.progress = [this](long rows) { emit save_progress(rows); };
    if (format == save_format::clipboard) {
        const QString text = rows_text(document_.storage(), headings, heading, options);
        ui::set_clipboard_text(text);
        if (ui::clipboard_text() != text) {
            out.error = QStringLiteral("クリップボードに書き込めません");
            return -1;
        }
        out.rows = row_count();
        return 1;
    }
    const QString path = file.isEmpty() ? ask_file_name(format) : file;
    if (path.isEmpty()) {
        return 0;
    }
    return save_rows(document_.storage(), headings, heading, format, path, out, options) ? 1 : -1;
}
