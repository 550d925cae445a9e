// The grid's import: rows of tab-separated text from a string, a file or the clipboard, added
// after the others as new rows. All or nothing: rows are converted and appended in batches, and
// a line that fails takes back the rows this call added, before anything is painted.
#include "platform/grid/datawindow.h"
#include "platform/grid/grid_view.h"
#include "platform/textfile/textfile.h"
#include "platform/ui/ui.h"

namespace {

constexpr std::size_t import_batch_rows = 4096;  // rows announced to the views at once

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
    import_batch batch;
    std::vector<QString> fields;
    for (;;) {
        const int got = reader.next(fields);
        if (got < 0) {
            import_failure_ = reader.failed();
            break;
        }
        if (got == 0 || batch.records.size() == import_batch_rows) {
            if (!append_imported(batch)) {
                break;
            }
            batch.records.clear();
            batch.lines.clear();
            if (got == 0) {
                return row_count() - before;
            }
        }
        if (reader.line() >= first_line && !(reader.blank() && !empty_line_is_row)) {
            batch.records.push_back(std::move(fields));
            batch.lines.push_back(reader.line());
            fields = {};
        }
    }
    drop_rows_after(before);
    return import_failure_.code;
}

bool datawindow::append_imported(const import_batch& batch) {
    const long count = long(batch.records.size());
    if (count == 0) {
        return true;
    }
    const long first = row_count() + 1;
    bool stored = true;
    syncing_current_ = true;  // the views must not move the current row themselves
    model_->insert_begin(int(first - 1), int(first - 1 + count - 1));
    for (long i = 0; i < count; ++i) {
        // Every announced row is added, also after a refusal (the caller then drops them all).
        const long row = storage_.insert_row(0);
        if (stored && !grid_import::store_row(storage_, row, description_.columns,
                                              batch.records[std::size_t(i)], import_failure_)) {
            import_failure_.line = batch.lines[std::size_t(i)];
            stored = false;
        }
    }
    model_->insert_end();
    syncing_current_ = false;
    return stored;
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
