#pragma once
// The global string functions. Positions count characters from 1.

#include <QString>
#include <QStringList>

// p_target with every occurrence of p_old replaced by p_new; the search goes on behind the
// inserted text. An empty p_old leaves the text unchanged.
QString f_string_replace(QString p_target, const QString& p_old, const QString& p_new);

// n separators give n + 1 elements, empty ones included; an empty p_sep gives {p_str}.
QStringList f_string_split(const QString& p_str, const QString& p_sep);

// The characters from p_start to p_end, both included (1-based); empty when p_start > p_end.
QString f_string_mid(const QString& p_str, long p_start, long p_end);

// Resolves the line-break escape of settings values: backslash-n becomes CR LF, and a backslash
// written before that pair keeps it as the two characters backslash and n.
QString resolve_line_break_escapes(const QString& p_str);
