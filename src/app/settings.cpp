#include "app/settings.h"

#include "app/constants.h"
#include "platform/textfile/textfile.h"
#include "text/string_functions.h"

namespace {

// Blanks are space characters only; tabs and other white space stay part of keys and values.
QStringView left_trim(QStringView s) {
    qsizetype b = 0;
    while (b < s.size() && s[b] == u' ')
        ++b;
    return s.mid(b);
}

QStringView trim(QStringView s) {
    s = left_trim(s);
    qsizetype e = s.size();
    while (e > 0 && s[e - 1] == u' ')
        --e;
    return s.first(e);
}

// Only the letters a to z: keys are compared as the user wrote them otherwise.
QString upper_ascii(QStringView s) {
    QString out = s.toString();
    for (QChar& c : out) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return out;
}

}  // namespace

const QString pass_placeholder = QStringLiteral("(Password)");

int u_class_ini::uf_ini_readfile(const QString& p_inifile) {
    textfile::line_reader reader;
    if (!reader.open(p_inifile))
        return 0;
    QString line;
    // A read error ends the reading; the entries read before it stay.
    while (reader.read_line(line) == 1) {
        if (line.startsWith(u';'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        iv_items.append(upper_ascii(trim(QStringView(line).first(eq))));
        iv_values.append(left_trim(QStringView(line).mid(eq + 1)).toString());
    }
    reader.close();
    return 0;
}

QString u_class_ini::uf_ini_getvalue(const QString& p_item) const {
    const qsizetype i = iv_items.indexOf(p_item);
    return i < 0 ? QString() : iv_values.at(i);
}

ini_settings read_ini_settings(const QString& path) {
    u_class_ini ini;
    ini.uf_ini_readfile(path);

    // The keys in the order of the settings table, with their defaults ("" = none).
    struct key_entry {
        const char* key;
        QString ini_settings::*value;
        QString fallback;
    };
    const key_entry keys[] = {
        {"DBMS", &ini_settings::iv_ini_dbms, kavot::dbms_oracle},
        {"CONNWAY", &ini_settings::iv_ini_connway, kavot::connway_oracle},
        {"CONNECT", &ini_settings::iv_ini_connect, "(ConnectString)"},
        {"CONNECT2", &ini_settings::iv_ini_connect2, ""},
        {"ID", &ini_settings::iv_ini_id, "(UserID)"},
        {"PASS", &ini_settings::iv_ini_pass, pass_placeholder},
        {"DEFSQL", &ini_settings::iv_ini_defsql, "SELECT * FROM "},
        {"FONTSIZE", &ini_settings::iv_ini_fontsize, "11"},
        {"FONTNAME", &ini_settings::iv_ini_fontname, "ＭＳ 明朝"},
        {"READONLY", &ini_settings::iv_ini_readonly, "YES"},
        {"ASYNC", &ini_settings::iv_ini_async, "YES"},
        {"COLTXT_O", &ini_settings::iv_ini_coltxtorder, "NO"},
        {"COLTXT_U", &ini_settings::iv_ini_coltxtupper, "NO"},
        {"SHEETSTATE", &ini_settings::iv_ini_sheetstate, "NO"},
        {"SQLCOLOR", &ini_settings::iv_ini_sqlcolor, "NO"},
        {"CATALOG_ODBC", &ini_settings::iv_ini_catalog_odbc, "NO"},
        {"CUT_BY_DBMS", &ini_settings::iv_ini_cut_by_dbms, "NO"},
        {"NATIVE", &ini_settings::iv_ini_native, "NO"},
        {"NULLTEXT", &ini_settings::iv_ini_nulltext, ""},
        {"EVIDENCE", &ini_settings::iv_ini_evidence, "NO"},
        {"COMPARE", &ini_settings::iv_ini_compare, "NO"},
        {"HISTORY", &ini_settings::iv_ini_history, "NO"},
        {"TXGUARD", &ini_settings::iv_ini_txguard, "NO"},
        {"RUNSTOP", &ini_settings::iv_ini_runstop, "NO"},
        {"FINDFOLD", &ini_settings::iv_ini_findfold, "NO"},
        {"SETNULL", &ini_settings::iv_ini_setnull, "NO"},
    };

    ini_settings s;
    for (const key_entry& k : keys) {
        s.*k.value = ini.uf_ini_getvalue(k.key);
    }
    for (int i = 1; i <= 5; ++i)
        s.iv_ini_keyword.append(ini.uf_ini_getvalue(QString("KEYWORD%1").arg(i)));

    // "\n" in the file is a line break; "\\n" stands for the two characters backslash and n.
    s.iv_ini_defsql = resolve_line_break_escapes(s.iv_ini_defsql);

    // An empty value counts as missing (for DEFSQL after its escapes).
    for (const key_entry& k : keys) {
        if ((s.*k.value).isEmpty())
            s.*k.value = k.fallback;
    }
    if (s.iv_ini_keyword[0].isEmpty())
        s.iv_ini_keyword[0] = "SELECT * FROM ;;SELECT COUNT(*) FROM ;;WHERE ;;GROUP BY ;;ORDER BY ";
    return s;
}

int history_limit(const ini_settings& settings) {
    if (ini_settings::is_on(settings.iv_ini_history)) {
        return history_default_limit;
    }
    bool number = false;
    const int limit = settings.iv_ini_history.toInt(&number);
    return number && limit > 0 ? limit : 0;
}

QString ini_file_path(const QString& exe_dir) {
    return exe_dir.size() > 2 ? exe_dir + kavot::iv_ini_file : kavot::iv_ini_file;
}
