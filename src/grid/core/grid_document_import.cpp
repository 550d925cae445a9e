// The document's import: rows of tab-separated text from a string or a file, added after the
// others as new rows. Each record is converted by the bulk append (append_text_row) straight
// into the storage and held there, not yet counted by row_count(), until the observer is told
// of all of them at once. All or nothing: a line that fails takes back the held rows of this
// call, which no observer has seen. The CSV command, which reads its own lines, holds its rows
// the same way and has them announced as it goes.
#include "grid/core/grid_document.h"
#include "platform/textfile/textfile.h"

long grid_document::import_string(const QString& text, long first_line, grid_import::quoting mode) {
    grid_import::record_reader reader(text, mode);
    return import_records(reader, first_line);
}

long grid_document::import_file(const QString& path, long first_line) {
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

long grid_document::import_records(grid_import::record_reader& reader, long first_line) {
    import_failure_ = {};
    nulled_texts_ = 0;
    if (!can_add_rows()) {
        import_failure_.code = grid_import::cannot_add;
        return grid_import::cannot_add;
    }
    const grid_storage::append_mark before = storage_.end_mark();
    // In a grid of one column an empty line is that column's NULL; elsewhere it holds no row.
    const bool empty_line_is_row = column_count() == 1;
    std::vector<QStringView> fields;
    grid_import::record_pipeline records(reader);  // the lines are cut while rows convert
    for (;;) {
        const int got = records.next(fields);
        if (got < 0) {
            import_failure_ = records.failed();
            break;
        }
        if (got == 0) {
            return announce_held_rows();
        }
        if (records.line() >= first_line && !(records.blank() && !empty_line_is_row) &&
            !hold_row(fields.data(), fields.size(), nullptr, &nulled_texts_)) {
            import_failure_.line = records.line();
            break;
        }
    }
    storage_.drop_appended(before);  // nothing of this call was announced: nothing to take back
    held_rows_ = 0;
    return import_failure_.code;
}

bool grid_document::hold_row(const QStringView* fields, std::size_t count,
                             const std::vector<std::size_t>* empty_texts, long* nulled_texts) {
    const grid_storage::append_mark before = storage_.end_mark();
    std::vector<cell_error> refused;
    if (!append_text_row(storage_, fields, count, storage_.row_count() + 1, refused,
                         &description_.columns, empty_texts, nulled_texts)) {
        storage_.drop_appended(before);
        import_failure_ = {};
        import_failure_.code = grid_import::refused_value;
        import_failure_.column = refused.front().column;
        import_failure_.field = refused.front().text;
        return false;
    }
    ++held_rows_;
    return true;
}

bool grid_document::hold_import_row(const std::vector<QStringView>& fields,
                                    const std::vector<std::size_t>& empty_texts) {
    if (!can_add_rows()) {
        import_failure_ = {};
        import_failure_.code = grid_import::cannot_add;
        return false;
    }
    return hold_row(fields.data(), fields.size(), &empty_texts, nullptr);
}

long grid_document::announce_held_rows() {
    const long count = held_rows_;
    if (count > 0) {
        const long first = row_count() + 1;
        const long last = first + count - 1;
        observer_->rows_inserting(first, last);
        held_rows_ = 0;  // the rows are the grid's from here on
        observer_->rows_inserted(first, last);
    }
    return count;
}
