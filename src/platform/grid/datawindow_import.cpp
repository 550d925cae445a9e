// The grid's import: rows of tab-separated text from a string, a file or the clipboard, added
// after the others as new rows, converted by the grid's bulk append (append_text_row) a batch
// of records at a time, each batch announced to the views at once. All or nothing: a line that
// fails takes back the rows this call added, before anything is painted. The CSV command, which
// reads its own lines, holds its converted rows apart until it appends them.
#include "platform/grid/datawindow.h"
#include "platform/grid/grid_view.h"
#include "platform/textfile/textfile.h"
#include "platform/ui/ui.h"

namespace {

constexpr long import_batch_rows = 4096;  // rows announced to the views at once

bool same_columns(const grid_storage& rows, const grid_description& description) {
    if (rows.column_count() != int(description.columns.size())) {
        return false;
    }
    for (int c = 1; c <= rows.column_count(); ++c) {
        const grid_column& column = description.columns[c - 1];
        if (rows.kind(c) != column.kind || rows.single(c) != column.single) {
            return false;
        }
    }
    return true;
}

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
    grid_import::record_batch batch;
    std::vector<QStringView> fields;
    for (;;) {
        const int got = reader.next(fields);
        if (got < 0) {
            import_failure_ = reader.failed();
            break;
        }
        if (got == 0 || long(batch.size()) == import_batch_rows) {
            if (!append_records(batch)) {
                break;
            }
            batch.clear();
            if (got == 0) {
                return row_count() - before;
            }
        }
        if (reader.line() >= first_line && !(reader.blank() && !empty_line_is_row)) {
            batch.add(reader, fields);
        }
    }
    drop_rows_after(before);
    return import_failure_.code;
}

bool datawindow::append_records(const grid_import::record_batch& batch) {
    const long count = long(batch.size());
    if (count == 0) {
        return true;
    }
    const long first = row_count() + 1;
    bool stored = true;
    std::vector<cell_error> refused;
    syncing_current_ = true;  // the views must not move the current row themselves
    model_->insert_begin(int(first - 1), int(first - 1 + count - 1));
    std::size_t begin = 0;
    for (long i = 0; i < count; ++i) {
        // Every announced row is added, also after a refusal (the caller then drops them all).
        const std::size_t end = batch.ends[std::size_t(i)];
        if (!append_text_row(storage_, batch.fields.data() + begin, stored ? end - begin : 0,
                             first + i, refused, &description_.columns) &&
            stored) {
            import_failure_ = {};
            import_failure_.code = grid_import::refused_value;
            import_failure_.line = batch.lines[std::size_t(i)];
            import_failure_.column = refused.front().column;
            import_failure_.field = refused.front().text;
            stored = false;
        }
        begin = end;
    }
    model_->insert_end();
    syncing_current_ = false;
    return stored;
}

bool datawindow::hold_import_row(const std::vector<QStringView>& fields) {
    if (!has_description() || retrieving_) {
        import_failure_ = {};
        import_failure_.code = grid_import::cannot_add;
        return false;
    }
    if (import_rows_.row_count() > import_held_) {
        append_held_rows();  // the rows before a refused one; the refused one is left out
    }
    if (import_held_ == 0 && !same_columns(import_rows_, description_)) {
        import_rows_.reset_columns(description_);  // the grid was created anew since
    }
    std::vector<cell_error> refused;
    if (!append_text_row(import_rows_, fields.data(), fields.size(), row_count() + import_held_ + 1,
                         refused, &description_.columns)) {
        import_failure_ = {};
        import_failure_.code = grid_import::refused_value;
        import_failure_.column = refused.front().column;
        import_failure_.field = refused.front().text;
        return false;
    }
    if (++import_held_ == import_batch_rows) {
        append_held_rows();
    }
    return true;
}

long datawindow::append_held_rows() {
    const long count = import_held_;
    import_held_ = 0;
    if (count > 0) {
        const long first = row_count() + 1;
        syncing_current_ = true;  // the views must not move the current row themselves
        model_->insert_begin(int(first - 1), int(first - 1 + count - 1));
        // A refused row at the end of the held rows is left out.
        storage_.append(import_rows_, count);
        model_->insert_end();
        syncing_current_ = false;
    }
    import_rows_.clear_rows(true);  // the next batch fills the same blocks
    return count;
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
