#pragma once
// The table commands on a worksheet's grid: read again, insert, delete and roll back. The main
// window checks first (a grid, no retrieve running, the connection) and calls these.

class transaction;
class u_tabpage;

// Reads the grid again; async sets "Async=1" first.
void table_retrieve(u_tabpage& page, transaction& session, bool async);
// An empty row after the current one, made current.
void table_insert(u_tabpage& page);
// SETNULL: the current cell becomes NULL (also in a text column, where an emptied cell keeps an
// empty text); a cell that cannot be edited stays, and the status line says why.
void table_set_null(u_tabpage& page);
// The selected rows, or the current row, after asking.
void table_delete(u_tabpage& page);
// After asking: rolls the session's transaction back; the grid keeps its rows and marks.
void table_rollback(u_tabpage& page, transaction& session);
