/*
 * Decides from the text of one line alone, with no state kept between calls, whether a database
 * client acts on that line. Most tests cut a leading run of letters or digits off the view and
 * then judge what stands behind it, so that a longer word is not taken for a command. The helpers
 * return views into the caller's text, which has to outlive them.
 */
#include "worksheet/client_commands.h"

#include <QLatin1StringView>

namespace {

// ASCII letters only, so a digit, an underscore or an accented letter ends a word.
bool is_letter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool is_blank(QChar c) {
    return c == u' ' || c == u'\t';
}

QStringView leading_word(QStringView text) {
    qsizetype n = 0;
    while (n < text.size() && is_letter(text[n]))
        ++n;
    return text.first(n);
}

QStringView without_leading_blanks(QStringView text) {
    qsizetype n = 0;
    while (n < text.size() && is_blank(text[n]))
        ++n;
    return text.sliced(n);
}

struct sqlplus_command {
    // In capitals: abbreviates() compares the first letter with a capital.
    const char* name;
    int shortest;  // the shortest abbreviation SQL*Plus takes
};

// DESCRIBE is left out: the worksheet runs DESC as its own catalog command. The one- and
// two-letter editing commands (A, C, DEL, I, L, R) are left out too: no script relies on them.
constexpr sqlplus_command sqlplus_commands[] = {
    {"ACCEPT", 3},     {"ARCHIVE", 7},   {"ATTRIBUTE", 4}, {"BREAK", 3},    {"BTITLE", 3},
    {"CLEAR", 2},      {"COLUMN", 3},    {"COMPUTE", 4},   {"CONNECT", 4},  {"DEFINE", 3},
    {"DISCONNECT", 4}, {"EXECUTE", 4},   {"EXIT", 4},      {"HOST", 2},     {"PASSWORD", 5},
    {"PAUSE", 3},      {"PRINT", 3},     {"PROMPT", 3},    {"QUIT", 4},     {"REMARK", 3},
    {"REPFOOTER", 4},  {"REPHEADER", 4}, {"SET", 3},       {"SHOW", 3},     {"SHUTDOWN", 8},
    {"SPOOL", 3},      {"START", 3},     {"STARTUP", 7},   {"STORE", 5},    {"TIMING", 4},
    {"TTITLE", 3},     {"UNDEFINE", 5},  {"VARIABLE", 3},  {"WHENEVER", 8}, {"XQUERY", 6},
};

// The word must not be empty and must hold ASCII letters only: clearing bit 0x20 then gives the
// capital, as "p" (0x70) becomes "P" (0x50).
bool abbreviates(QStringView word, const sqlplus_command& command) {
    // The first letter first: most lines begin no command, and are told so at once.
    if ((word[0].unicode() & ~0x20) != command.name[0])
        return false;
    const QLatin1StringView name(command.name);
    return word.size() >= command.shortest && word.size() <= name.size() &&
           name.startsWith(word, Qt::CaseInsensitive);
}

bool is_word(QStringView word, const char* keyword) {
    return word.compare(QLatin1StringView(keyword), Qt::CaseInsensitive) == 0;
}

}  // namespace

bool is_sqlplus_command(QStringView line) {
    if (line.startsWith(u'@'))
        return true;
    const QStringView word = leading_word(line);
    // The emptiness test also keeps word[0] in abbreviates() valid. "exit;" passes, while "set_x"
    // fails at the underscore.
    if (word.isEmpty() ||
        (word.size() < line.size() && !is_blank(line[word.size()]) && line[word.size()] != u';'))
        return false;
    for (const sqlplus_command& command : sqlplus_commands) {
        if (!abbreviates(word, command))
            continue;
        if (is_word(word, "SET")) {
            // The word is exactly SET here, so three characters can be cut off. "SET ROLE x" is
            // SQL, "SET ECHO ON" and a bare "SET" are commands.
            const QStringView second = leading_word(without_leading_blanks(line.sliced(3)));
            return !is_word(second, "TRANSACTION") && !is_word(second, "ROLE") &&
                   !is_word(second, "CONSTRAINT") && !is_word(second, "CONSTRAINTS");
        }
        return true;
    }
    return false;
}

bool is_sqlplus_remark(QStringView line) {
    const QStringView word = leading_word(line);
    // The full name is searched for the word, so REM and REMA pass but REMARKS does not. The
    // minimum of 3 also shuts out the empty word, a prefix of everything.
    return word.size() >= 3 && QLatin1StringView("REMARK").startsWith(word, Qt::CaseInsensitive);
}

bool sqlplus_command_goes_on(QStringView line) {
    return line.endsWith(u'-');
}

int go_line_count(QStringView line) {
    if (line.size() < 2 || !is_word(line.first(2), "GO"))
        return 0;
    QStringView rest = without_leading_blanks(line.sliced(2));
    // Equal sizes mean that no blank was skipped after GO.
    if (rest.size() == line.size() - 2 && !rest.isEmpty() && !rest.startsWith(u"--"))
        return 0;  // "GOTO", "GO1": a word of its own
    qsizetype digits = 0;
    while (digits < rest.size() && rest[digits] >= u'0' && rest[digits] <= u'9')
        ++digits;
    bool ok = false;
    // A number too large for int leaves ok false and so ends as 0, as does "GO 0".
    const int count = digits > 0 ? rest.first(digits).toInt(&ok) : 1;
    rest = without_leading_blanks(rest.sliced(digits));
    if (!rest.isEmpty() && !rest.startsWith(u"--"))
        return 0;
    return digits == 0 ? 1 : ok && count > 0 ? count : 0;
}

bool psql_command_sends(QStringView command) {
    // Needs at least the backslash. The names are compared with their case: "\g out.txt" gives "g"
    // and matches, "\G" does not.
    const QStringView name = leading_word(command.sliced(1));
    return name == u"g" || name == u"gx" || name == u"gset" || name == u"gexec" ||
           name == u"gdesc" || name == u"crosstabview" || name == u"watch";
}

bool psql_command_only_sends(QStringView command) {
    // Compared whole, so "\g out.txt" is false here though psql_command_sends() accepts it.
    const QStringView trimmed = command.trimmed();
    return trimmed == u"\\g" || trimmed == u"\\gx";
}
