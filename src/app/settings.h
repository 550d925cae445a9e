#pragma once
// The settings file kavot.ini: a reader of key=value lines (u_class_ini) and the known keys with
// their defaults (read_ini_settings), which the main window's wf_ini_read calls.

#include <QString>
#include <QStringList>

class u_class_ini {
  public:
    // Reads the whole file (cp932). Always returns 0, also when the file cannot be opened.
    int uf_ini_readfile(const QString& p_inifile);
    // The value of the first entry whose key equals p_item (upper case), or "".
    QString uf_ini_getvalue(const QString& p_item) const;

    QStringList iv_items;   // keys in file order, trimmed and upper-cased
    QStringList iv_values;  // values, left-trimmed, parallel to iv_items
};

// The values of the settings keys, defaults applied, DEFSQL escapes resolved.
struct ini_settings {
    QString iv_ini_dbms;
    QString iv_ini_connway;
    QString iv_ini_connect;
    QString iv_ini_connect2;
    QString iv_ini_id;
    QString iv_ini_pass;
    QString iv_ini_defsql;
    QString iv_ini_fontsize;
    QString iv_ini_fontname;
    QString iv_ini_readonly;
    QString iv_ini_async;
    QString iv_ini_coltxtorder;
    QString iv_ini_coltxtupper;
    QStringList iv_ini_keyword;  // always 5 entries: KEYWORD1 to KEYWORD5
    QString iv_ini_sheetstate;   // "YES": the worksheets are kept across closing and crashes
    QString iv_ini_sqlcolor;     // "YES": the SQL editor colours SQL
    // Our own switches beyond the original settings: "YES" in any letter case turns each on.
    QString iv_ini_catalog_odbc;  // CATALOG_ODBC: DESC, TAB, SYS, KEY through ODBC's catalog
    QString iv_ini_cut_by_dbms;   // CUT_BY_DBMS: scripts cut by the connected database's rules
    // NATIVE: an ODBC data source of PostgreSQL or SQLite connects through the database's own
    // library.
    QString iv_ini_native;
    // NULLTEXT: the text NULL cells of the grids show, as written ("" = they show empty).
    QString iv_ini_nulltext;
    QString iv_ini_evidence;  // EVIDENCE: every worksheet's result into one workbook
    QString iv_ini_compare;   // COMPARE: the results of two worksheets compared
    // HISTORY: "YES" or a number of entries keeps the statements run (history_limit).
    QString iv_ini_history;
    QString iv_ini_txguard;   // TXGUARD: the open transaction shown, a WHERE-less change asked
    QString iv_ini_runstop;   // RUNSTOP: a run stops at its first failing statement
    QString iv_ini_findfold;  // FINDFOLD: the data search may fold widths and kana
    QString iv_ini_setnull;   // SETNULL: a grid cell can be set to NULL

    static bool is_on(const QString& p_switch) {
        return p_switch.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
    }
};

// HISTORY: "YES" keeps the default number of statements, a positive number that many; 0: off.
int history_limit(const ini_settings& settings);
constexpr int history_default_limit = 10000;

// The placeholder that stands in the password list when PASS is missing or empty.
extern const QString pass_placeholder;

// Reads the file at `path` into the settings, with every default applied.
ini_settings read_ini_settings(const QString& path);

// The path of the settings file: exe_dir + "kavot.ini" when exe_dir is longer than 2 characters,
// otherwise the bare name relative to the current folder.
QString ini_file_path(const QString& exe_dir);
