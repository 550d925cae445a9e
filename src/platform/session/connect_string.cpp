#include "platform/session/connect_string.h"

#include <QFileInfo>
#include <vector>

namespace session {
namespace {

bool is_name_start(QChar c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool is_name_char(QChar c) {
    return is_name_start(c) || (c >= '0' && c <= '9');
}
// Where the text from each position on reads as a parameter list, worked out from the end of the
// text back to its start, so that every position is decided once and nothing recurses: a list
// of any length costs linear time and constant stack.
//
// A list is blanks, then the end, or "," and a list (an empty entry), or an entry: a name,
// blanks, "=", blanks and a value. A plain value runs to the next "," and holds no quote; a
// quoted value ends at the first quote after which the text is again blanks and the end, or
// "," and a list.
class dbparm_scan {
  public:
    explicit dbparm_scan(const QString& s) : s_(s), n_(int(s.size())) {
        const std::size_t size = std::size_t(n_) + 2;
        blank_end_.assign(size, n_);
        name_end_.assign(size, n_);
        next_comma_.assign(size, n_);
        next_quote_.assign(size, n_);
        list_.assign(size, false);
        quote_end_.assign(size, none);
        list_[std::size_t(n_)] = true;
        for (int i = n_ - 1; i >= 0; --i) {
            const QChar c = s_[i];
            blank_end_[i] = c == ' ' ? blank_end_[i + 1] : i;
            name_end_[i] = is_name_char(c) ? name_end_[i + 1] : i;
            next_comma_[i] = c == ',' ? i : next_comma_[i + 1];
            next_quote_[i] = c == '\'' ? i : next_quote_[i + 1];
            // Both need only positions after i, which are decided already.
            quote_end_[i] = (c == '\'' && rest_is_list(i + 1)) ? i : quote_end_[i + 1];
            list_[i] = list_from(i);
        }
    }

    bool is_list(int pos) const { return list_[std::size_t(pos)]; }

    // The entries of a list that starts at `pos` (is_list(pos) must hold), in order.
    QVector<parameter> entries(int pos) const {
        QVector<parameter> out;
        for (;;) {
            pos = blank_end_[pos];
            if (pos == n_) {
                return out;
            }
            if (s_[pos] == ',') {  // empty entry
                ++pos;
                continue;
            }
            const entry e = entry_at(pos);
            out.push_back(
                e.value_quoted
                    ? parameter{e.name, s_.mid(e.value_start + 1, e.value_end - e.value_start - 1),
                                s_.mid(pos, e.value_end + 1 - pos)}
                    : parameter{e.name,
                                s_.mid(e.value_start, e.value_end - e.value_start).trimmed(),
                                s_.mid(pos, e.value_end - pos).trimmed()});
            pos = e.value_quoted ? e.value_end + 1 : e.value_end;
            pos = blank_end_[pos];
            if (pos < n_) {
                ++pos;  // the comma after the entry
            }
        }
    }

  private:
    static constexpr int none = -1;

    struct entry {
        bool ok = false;
        QString name;
        int value_start = 0;
        bool value_quoted = false;
        int value_end = 0;  // the closing quote, or the end of a plain value
    };

    // After an entry: blanks and the end, or "," and a list.
    bool rest_is_list(int after) const {
        after = blank_end_[after];
        return after == n_ || (s_[after] == ',' && list_[std::size_t(after) + 1]);
    }

    // The entry beginning at `pos` (a non-blank), when one ends where the rest is a list.
    entry entry_at(int pos) const {
        entry e;
        if (!is_name_start(s_[pos])) {
            return e;
        }
        const int name_end = name_end_[pos];
        const int equals = blank_end_[name_end];
        if (equals == n_ || s_[equals] != '=') {
            return e;
        }
        e.name = s_.mid(pos, name_end - pos);
        e.value_start = blank_end_[equals + 1];
        if (e.value_start < n_ && s_[e.value_start] == '\'') {
            e.value_quoted = true;
            e.value_end = quote_end_[e.value_start + 1];
            e.ok = e.value_end != none;
            return e;
        }
        e.value_end = next_comma_[e.value_start];
        e.ok = next_quote_[e.value_start] >= e.value_end && rest_is_list(e.value_end);
        return e;
    }

    bool list_from(int pos) const {
        pos = blank_end_[pos];
        if (pos == n_) {
            return true;
        }
        if (s_[pos] == ',') {
            return list_[std::size_t(pos) + 1];
        }
        return entry_at(pos).ok;
    }

    const QString& s_;
    const int n_;
    std::vector<int> blank_end_;   // the first position at or after i that is no blank
    std::vector<int> name_end_;    // the first position at or after i that is no name character
    std::vector<int> next_comma_;  // the first "," at or after i
    std::vector<int> next_quote_;  // the first quote at or after i
    std::vector<int> quote_end_;   // the first quote at or after i after which a list follows
    std::vector<bool> list_;       // the text from i on is a list
};

const QStringList& mss_driver_names() {
    static const QStringList names{"ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server",
                                   "FreeTDS"};
    return names;
}

}  // namespace

std::optional<QVector<parameter>> parse_dbparm(const QString& text) {
    const dbparm_scan scan(text);
    if (!scan.is_list(0)) {
        return std::nullopt;
    }
    return scan.entries(0);
}

std::optional<QString> find_parameter(const QVector<parameter>& list, const QString& name) {
    std::optional<QString> found;
    for (const parameter& p : list) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
            found = p.value;
        }
    }
    return found;
}

QString with_async(const QString& text, bool on) {
    const QString entry = on ? "Async=1" : "Async=0";
    const auto list = parse_dbparm(text);
    if (!list) {
        return entry;
    }
    QStringList kept;
    for (const parameter& p : *list) {
        if (p.name.compare("Async", Qt::CaseInsensitive) != 0) {
            kept << p.raw;
        }
    }
    kept << entry;
    return kept.join(",");
}

QString odbc_value(const QString& value) {
    const bool needs_braces = value.contains(';') || value.contains('{') || value.contains('}') ||
                              value.startsWith(' ') || value.endsWith(' ');
    if (!needs_braces) {
        return value;
    }
    QString doubled = value;
    doubled.replace("}", "}}");
    return "{" + doubled + "}";
}

QString odbc_connect_string(const QVector<attribute>& attributes) {
    QString out;
    for (const attribute& a : attributes) {
        if (a.value.isEmpty()) {
            continue;
        }
        if (a.key.compare("DRIVER", Qt::CaseInsensitive) == 0) {
            QString doubled = a.value;
            doubled.replace("}", "}}");
            out += a.key + "={" + doubled + "};";
        } else {
            out += a.key + "=" + odbc_value(a.value) + ";";
        }
    }
    return out;
}

std::optional<QString> connect_string_attribute(const QString& connect_string,
                                                const QStringList& keys) {
    std::optional<QString> found;
    const QString& s = connect_string;
    qsizetype at = 0;
    while (at < s.size()) {
        const qsizetype equals = s.indexOf('=', at);
        if (equals < 0) {
            break;
        }
        const QString key = s.mid(at, equals - at).trimmed();
        QString value;
        qsizetype end = equals + 1;
        if (end < s.size() && s[end] == '{') {
            // A braced value runs to the first '}' not doubled; it may hold ';'.
            for (++end; end < s.size(); ++end) {
                if (s[end] == '}') {
                    if (end + 1 < s.size() && s[end + 1] == '}') {
                        value += '}';
                        ++end;
                        continue;
                    }
                    ++end;
                    break;
                }
                value += s[end];
            }
            end = s.indexOf(';', end);
        } else {
            end = s.indexOf(';', end);
            value = s.mid(equals + 1, end < 0 ? -1 : end - equals - 1).trimmed();
        }
        if (keys.contains(key, Qt::CaseInsensitive)) {
            found = value;
        }
        if (end < 0) {
            break;
        }
        at = end + 1;
    }
    return found;
}

QString odbc_from_connect_parameter(const QString& connect_parameter) {
    const QString& s = connect_parameter;
    if (!s.startsWith("DSN=", Qt::CaseInsensitive)) {
        return s;
    }
    const int uid = s.indexOf(";UID=", 4, Qt::CaseInsensitive);
    const int pwd = uid < 0 ? -1 : s.indexOf(";PWD=", uid + 5, Qt::CaseInsensitive);
    if (pwd < 0) {
        return s;
    }
    return odbc_connect_string({{"DSN", s.mid(4, uid - 4)},
                                {"UID", s.mid(uid + 5, pwd - uid - 5)},
                                {"PWD", s.mid(pwd + 5)}});
}

QString choose_driver(const QString& product, const QStringList& installed,
                      const QString& override_name) {
    const auto installed_as = [&](const QString& name) -> QString {
        for (const QString& i : installed) {
            if (i.compare(name, Qt::CaseInsensitive) == 0) {
                return i;
            }
        }
        return {};
    };
    if (!override_name.isEmpty()) {
        const QString found = installed_as(override_name);
        if (!found.isEmpty()) {
            return found;
        }
        return override_name.contains('/') && QFileInfo(override_name).isFile() ? override_name
                                                                                : QString();
    }
    if (product == "MSS") {
        for (const QString& name : mss_driver_names()) {
            const QString found = installed_as(name);
            if (!found.isEmpty()) {
                return found;
            }
        }
    } else if (product == "O84") {
        for (const QString& i : installed) {
            if (i.startsWith("Oracle", Qt::CaseInsensitive)) {
                return i;
            }
        }
    }
    return {};
}

QString missing_driver_text(const QString& product, const QString& override_name) {
    const QString what = product == "MSS" ? "SQL Server" : "Oracle";
    QString looked_for;
    if (!override_name.isEmpty()) {
        looked_for = "\"" + override_name + "\" (" + driver_setting_name(product) + ")";
    } else if (product == "MSS") {
        looked_for = "\"" + mss_driver_names().join("\", \"") + "\"";
    } else {
        looked_for = "\"Oracle…\"";
    }
    return "IM002 " + what + " の ODBC ドライバーがインストールされていません: " + looked_for;
}

QString driver_setting_name(const QString& product) {
    return product == "MSS" ? "KAVOT_MSS_DRIVER" : "KAVOT_O84_DRIVER";
}

}  // namespace session
