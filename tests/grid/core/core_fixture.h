#pragma once
// A session connected to a test database, and the presentation text the worksheet gives its
// grids: what the grid's core needs in tests, without any widget.

#include <gtest/gtest.h>

#include <QString>
#include <memory>

#include "platform/session/sqlca.h"
#include "support/databases.h"

namespace grid_test {

inline const QString presentation = QStringLiteral(
    "style (type=grid Header_Top_Margin=8 Header_Bottom_Margin=4 Detail_Top_Margin=0 "
    "Detail_Bottom_Margin=8 Left_Margin=0 ) "
    "text  (border=1 alignment=0 font.face='IPAGothic' font.height=-10 font.weight=400 "
    "font.family=3 font.pitch=1 font.charset=128 background.mode=0 background.color=14737632 ) "
    "column(border=1 edit.autoselect=yes font.face='IPAGothic' font.height=-10 font.weight=400 "
    "font.family=3 font.pitch=1 font.charset=128 background.mode=0 background.color=16777215 ) ");

// Connects a session the way the connection window does for an ODBC data source.
inline std::unique_ptr<transaction> connect(const test_support::test_database& db) {
    auto session = std::make_unique<transaction>();
    session->DBMS = "ODBC";
    session->DBParm = "ConnectString='" + db.connect_string() + "'";
    session->connect();
    EXPECT_EQ(session->SQLCode, 0) << session->SQLErrText.toStdString();
    return session;
}

}  // namespace grid_test
