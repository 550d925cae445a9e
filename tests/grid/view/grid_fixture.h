#pragma once
// A session connected to a test database and a grid built from a query on it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <memory>

#include "grid/core/core_fixture.h"
#include "grid/view/datawindow.h"

namespace grid_test {

// Builds `grid` from the query and binds it; false (with a failure) when describing fails.
inline bool build(datawindow& grid, transaction& session, const QString& sql) {
    QString error;
    const grid_description d = describe_select(session, sql, presentation, error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    if (grid.create(d) != 1) {
        return false;
    }
    grid.set_transaction(&session);
    return true;
}

// Lets the event loop run until the grid's retrieve has ended (asynchronous retrieves).
inline void wait_for_end(datawindow& grid, int seconds = 60) {
    QDeadlineTimer deadline(seconds * 1000);
    while (grid.is_retrieving() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_FALSE(grid.is_retrieving()) << "the retrieve did not end";
}

// Every row of the grid as "a|b|<null>".
inline QStringList rows(const datawindow& grid) {
    QStringList out;
    for (long r = 1; r <= grid.row_count(); ++r) {
        QStringList values;
        for (int c = 1; c <= grid.column_count(); ++c) {
            values << (grid.is_item_null(r, c) ? QString("<null>") : grid.get_item_text(r, c));
        }
        out << values.join("|");
    }
    return out;
}

}  // namespace grid_test
