// The save dialog of each format, the clipboard's copy and the file writers of the document.
#include "exchange/grid_save_as.h"

#include <QDir>
#include <QFileInfo>

#include "grid/core/grid_document.h"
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

int save_grid_rows(const grid_document& document, const QString& file, save_format format,
                   bool heading, save_report* report, const QStringList& given_headings,
                   std::function<void(long rows)> progress) {
    save_report own;
    save_report& out = report != nullptr ? *report : own;
    out = {};
    if (!document.has_description()) {
        out.error = QStringLiteral("データウィンドウがありません");
        return -1;
    }
    const QStringList headings = document.headings(given_headings);
    save_options options;
    options.progress = std::move(progress);
    if (format == save_format::clipboard) {
        const QString text = document.rows_text(heading, headings, options);
        ui::set_clipboard_text(text);
        if (ui::clipboard_text() != text) {
            out.error = QStringLiteral("クリップボードに書き込めません");
            return -1;
        }
        out.rows = document.row_count();
        return 1;
    }
    const QString path = file.isEmpty() ? ask_file_name(format) : file;
    if (path.isEmpty()) {
        return 0;
    }
    return document.save(path, format, heading, headings, out, options) ? 1 : -1;
}
