// The grid's import: rows of tab-separated text from a string, a file or the clipboard, added
// after the others as new rows. All or nothing: rows are converted and appended in batches, and
// a line that fails takes back the rows this call added, before anything is painted.
#include <QFile>

#include "platform/grid/datawindow.h"
#include "platform/grid/grid_view.h"
#include "platform/textfile/textfile.h"
#include "platform/ui/ui.h"

namespace {

constexpr std::size_t import_batch_rows = 4096;

}  // namespace

long datawindow::import_string(const QString& text, long first_line, grid_import::quoting mode) {
    grid_import::record_reader reader(text, mode);
    return import_records(reader, first_line);
}

long datawindow::import_file(const QString& path, long first_line) {
    import_failure_ = {};
    if (!grid_import::readable_extension(path)) {
        import_failure_.code = grid_import::bad_extension;
        return grid_import::bad_extension;
    }
    textfile::line_reader file;
    if (!file.open(path)) {
        import_failure_.code = grid_import::cannot_open;
        return grid_import::cannot_open;
    }
    grid_import::record_reader reader(file, grid_import::quoting::tab_text);
    const long result = import_records(reader, first_line);
    file.close();
    return result;
}

long datawindow::import_clipboard(long first_line) {
    return import_string(ui::clipboard_text(), first_line);
}

long datawindow::import_records(grid_import::record_reader& reader, long first_line) {
    import_failure_ = {};
    if (!has_description() || retrieving_) {
        import_failure_.code = grid_import::cannot_add;
        return grid_import::cannot_add;
    }
    const long before = row_count();
    // In a grid of one column an empty line is that column's NULL; elsewhere it holds no row.
    const bool empty_line_is_row = column_count() == 1;
    std::vector<std::vector<QVariant>> batch;
    std::size_t in_batch = 0;
    std::vector<QString> fields;
    for (;;) {
        const int got = reader.next(fields);
        if (got == 0) {
            break;
        }
        grid_import::failure refused;
        if (got < 0) {
            refused = reader.failed();
        } else if (reader.line() < first_line || (reader.blank() && !empty_line_is_row)) {
            continue;
        } else {
            if (in_batch == batch.size()) {
                batch.emplace_back();
            }
            if (grid_import::row_values(description_.columns, fields, batch[in_batch], refused)) {
                if (++in_batch == import_batch_rows) {
                    append_imported(batch, in_batch);
                    in_batch = 0;
                }
                continue;
            }
            refused.line = reader.line();
        }
        drop_rows_after(before);
        import_failure_ = refused;
        return refused.code;
    }
    append_imported(batch, in_batch);
    return row_count() - before;
}

void datawindow::append_imported(const std::vector<std::vector<QVariant>>& rows,
                                 std::size_t count) {
    if (count == 0) {
        return;
    }
    const long first = row_count() + 1;
    syncing_current_ = true;  // the views must not move the current row themselves
    model_->insert_begin(int(first - 1), int(first - 1 + long(count) - 1));
    for (std::size_t i = 0; i < count; ++i) {
        const long row = storage_.insert_row(0);
        for (int c = 1; c <= column_count(); ++c) {
            // Every cell is set, so that even a row of NULLs is a changed new row.
            storage_.set_item(row, c, rows[i][std::size_t(c - 1)]);
        }
    }
    model_->insert_end();
    syncing_current_ = false;
}

void datawindow::drop_rows_after(long last_kept) {
    const long last = row_count();
    if (last <= last_kept) {
        return;
    }
    syncing_current_ = true;
    model_->remove_begin(int(last_kept), int(last - 1));
    for (long row = last; row > last_kept; --row) {
        storage_.delete_row(row);  // a new row leaves nothing to delete in the database
    }
    model_->remove_end();
    syncing_current_ = false;
}
