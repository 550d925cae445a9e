#include "text/column_headings.h"

#include <QRegularExpression>

#include "text/string_functions.h"

namespace {

// The grid names a column the query computes "compute_" and its number of four or more digits
// and keeps that as its database name; a real column's name is "table.column", and a table may
// well be named "computers".
bool is_computed_column(const QString& p_dbname) {
    static const QRegularExpression computed(QStringLiteral("^compute_[0-9]{4,}$"));
    return computed.match(p_dbname).hasMatch();
}

}  // namespace

column_heading make_column_heading(int p_column, const heading_source& p_source, bool p_order,
                                   bool p_upper) {
    column_heading out{p_source.dbname, QString()};
    QString name = p_source.dbname;
    if (is_computed_column(name)) {
        name = p_source.label;
        if (name.startsWith(' ')) {
            name = f_string_replace(name, " ", "_");
        }
        out.dbname = name;
    }
    const qsizetype dot = name.indexOf('.');
    if (dot >= 0) {
        name = name.mid(dot + 1);
    }
    if (p_upper) {
        name = name.toUpper();
    }
    out.text = p_order ? QString::number(p_column) + ")" + name : name;
    return out;
}

QVector<column_heading> make_column_headings(const QVector<heading_source>& p_columns, bool p_order,
                                             bool p_upper) {
    QVector<column_heading> out;
    out.reserve(p_columns.size());
    for (qsizetype i = 0; i < p_columns.size(); ++i) {
        out << make_column_heading(int(i + 1), p_columns[i], p_order, p_upper);
    }
    return out;
}

QString heading_column_name(const QString& p_heading, bool p_is_column_order) {
    if (!p_is_column_order) {
        return p_heading;
    }
    const qsizetype paren = p_heading.indexOf(')');
    return paren < 0 ? p_heading : p_heading.mid(paren + 1);
}
