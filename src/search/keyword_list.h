#pragma once
// The keyword lists of the settings (KEYWORD1 to KEYWORD5) and the text a keyword inserts.

#include <QString>
#include <QStringList>

// The keywords of one settings value, in order: the parts between ";;" separators, spaces
// included. The separators are matched from the end of the value, so in a run of three
// semicolons the first one ends the keyword before it (a keyword can end with ";"). An empty
// value gives one empty keyword, a value ending in ";;" an empty last one.
QStringList keyword_list(const QString& p_value);

// The text a keyword puts into the editor: backslash-n is a line break (CR LF), a backslash
// before that pair keeps it as the two characters backslash and n.
QString keyword_insert_text(const QString& p_keyword);
