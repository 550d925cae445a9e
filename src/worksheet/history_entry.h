#pragma once
// One statement of the statement history (statement_history.h).

#include <QDateTime>
#include <QString>

// One statement as it ran. The connection is named by its data source and user only: the
// password is never part of an entry.
struct history_entry {
    QDateTime ran_at;
    QString data_source;
    QString user;
    qint64 duration_ms = 0;
    long rows = -1;  // rows read or changed; -1 where the statement tells none
    QString outcome;  // "完了", "エラー" or "キャンセル", as the log ends the statement's line
    QString error_text;
    QString sql;
};
