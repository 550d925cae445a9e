#pragma once
// The imports of a worksheet's grid that run in one go: a tab-separated text file, the
// clipboard's rows, and the clipboard's lines pasted into the current column. Each reports in
// the worksheet's log or in a message box; the CSV import is csv_import.

#include <QString>

class u_tabpage;

// p_head: the file's first line is a heading and is not imported. The log counts the empty
// values that became NULL in text columns (tab text writes an empty text as an empty value),
// unless `empty_text_is_null`: the database keeps an empty text as NULL anyway.
void import_tabtext_file(u_tabpage& page, bool p_head, bool empty_text_is_null);
// p_mode: "head_on" (the first line is a heading) or "head_off".
void import_clipboard_rows(u_tabpage& page, const QString& p_mode);
// Overwrites the current column from the current row down, one clipboard line a row, each value
// validated as if typed; no rows are added.
void paste_clipboard_column(u_tabpage& page);
