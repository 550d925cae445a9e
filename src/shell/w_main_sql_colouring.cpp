// The editors' SQL colouring, by the rules the connection cuts its SQL by.
#include "platform/session/sqlca.h"
#include "shell/w_main.h"
#include "worksheet/connection_dialect.h"
#include "worksheet/sql_highlighter.h"
#include "worksheet/u_tabpage.h"

void w_main::reflect_sql_colouring() {
    const bool on = iv_ini.iv_ini_sqlcolor.toUpper() == QLatin1String("YES");
    const sql_dialect dialect =
        on ? connection_dialect(iv_ini, wf_get_dbms(), sqlca()) : sql_dialect::standard;
    for (int i = 1; i <= page_count; ++i) {
        set_sql_colouring(wf_get_tabpage(i)->mle_sql, on, dialect);
    }
}
