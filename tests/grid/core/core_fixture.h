#pragma once
// A session connected to a test database, and the presentation text the worksheet gives its
// grids: what the grid's core needs in tests, without any widget.

#include <gtest/gtest.h>

#include <QString>
#include <memory>

#include "grid/core/grid_fetch.h"
#include "grid/core/grid_native_fetch.h"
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

// Connects a session the way the connection window does for an ODBC data source; `native`: as
// with the NATIVE setting on.
inline std::unique_ptr<transaction> connect(const test_support::test_database& db,
                                            bool native = false) {
    auto session = std::make_unique<transaction>();
    session->DBMS = "ODBC";
    session->DBParm = "ConnectString='" + db.connect_string() + "'";
    session->set_native_paths(native);
    session->connect();
    EXPECT_EQ(session->SQLCode, 0) << session->SQLErrText.toStdString();
    return session;
}

// The products and paths a test of the grid's core runs on: PostgreSQL or SQLite, through the
// ODBC driver or the database's own library.
struct database_path {
    bool pg = false;
    bool native = false;
};
inline const auto all_paths =
    ::testing::Values(database_path{false, false}, database_path{false, true},
                      database_path{true, false}, database_path{true, true});
inline std::string path_name(const ::testing::TestParamInfo<database_path>& info) {
    return std::string(info.param.pg ? "postgresql" : "sqlite") +
           (info.param.native ? "_native" : "_odbc");
}
inline test_support::test_database make_database(const database_path& path) {
    return path.pg ? test_support::make_pg_database() : test_support::make_sqlite_database();
}

// Reads every row of the query into `storage` on the path the session's connection took, as
// the retrieve's fetch thread does; false with `error` on failure.
inline bool read_rows(transaction& session, const grid_description& d, const QString& sql,
                      grid_storage& storage, QString& error) {
    std::lock_guard lock(session.operation_mutex());
    const auto read_all = [&](auto& fetch, bool opened) {
        while (opened && fetch.read(storage, 1000) > 0) {
        }
        error = fetch.error_text();
        return opened && fetch.error_code() == 0;
    };
    if (session.native() != nullptr) {
        grid_native_fetch fetch(session, d);
        return read_all(fetch, fetch.execute(sql));
    }
    grid_fetch fetch(session, d);
    return read_all(fetch, fetch.open(sql));
}

}  // namespace grid_test
