// The session on psqlODBC: a data source that leaves UseDeclareFetch alone streams its rows
// through a cursor instead of the driver reading the whole result at execute; what the user's
// data source, driver entry or connect string says is kept.
#include <gtest/gtest.h>

#include <QFile>

#include "platform/session/odbc_diag.h"
#include "platform/session/sqlca.h"
#include "support/databases.h"

namespace {

// psqlODBC's own connection attributes.
constexpr SQLINTEGER use_declare_fetch = 65539;
constexpr SQLINTEGER fetch_rows = 65541;

const QString million_rows =
    QStringLiteral("SELECT i, repeat('x', 40) || i FROM generate_series(1, 1000000) i");

void connect_to(transaction& session, const QString& connect_string) {
    session.DBMS = "ODBC";
    session.DBParm = "ConnectString='" + connect_string +
                     "',CommitOnDisconnect='NO',DisableBind=1,DelimitIdentifier='yes'";
    session.AutoCommit = false;
    session.connect();
    ASSERT_EQ(session.SQLCode, 0) << session.SQLErrText.toStdString();
}

SQLINTEGER connection_attribute(transaction& session, SQLINTEGER attribute) {
    SQLINTEGER value = -1;
    SQLGetConnectAttrW(session.hdbc(), attribute, &value, 0, nullptr);
    return value;
}

long status_kb(const char* field) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

// The highest resident size since it was made, over the size it started at: the kernel's
// high-water mark is reset first.
struct peak_growth {
    long start_kb;
    peak_growth() {
        QFile refs("/proc/self/clear_refs");
        if (refs.open(QIODevice::WriteOnly)) {
            refs.write("5");
        }
        start_kb = status_kb("VmRSS:");
    }
    long kb() const { return status_kb("VmHWM:") - start_kb; }
};

// Executes `sql` and fetches blocks of 1,000 rows until `rows` were read (0: to the end);
// returns the rows read, and in `growth_kb` the peak growth of memory meanwhile.
long read_rows(transaction& session, const QString& sql, long rows, long& growth_kb) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    EXPECT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, session.hdbc(), &stmt)));
    constexpr SQLULEN block = 1000;
    SQLULEN fetched = 0;
    std::vector<SQLINTEGER> ids(block);
    std::vector<SQLLEN> indicators(block);
    SQLSetStmtAttrW(stmt, SQL_ATTR_ROW_ARRAY_SIZE, SQLPOINTER(block), 0);
    SQLSetStmtAttrW(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    const peak_growth meter;
    auto text = odbc::wide(sql);
    EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirectW(stmt, text.data(), SQL_NTS)))
        << odbc::diagnostics(SQL_HANDLE_STMT, stmt).toStdString();
    SQLBindCol(stmt, 1, SQL_C_SLONG, ids.data(), 0, indicators.data());
    long read = 0;
    while ((rows == 0 || read < rows) && SQL_SUCCEEDED(SQLFetch(stmt))) {
        EXPECT_EQ(ids[0], read + 1);
        read += long(fetched);
    }
    growth_kb = meter.kb();
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return read;
}

class PgCursorFetch : public ::testing::Test {
  protected:
    void SetUp() override { db = test_support::make_pg_database(); }
    void TearDown() override { session.disconnect(); }
    QString dsn_with(const QString& name, const QStringList& lines) {
        return test_support::add_pg_dsn(db, db.name + "_" + name, lines).connect_string();
    }

    test_support::test_database db;
    transaction session;
};

// A million rows of about 50 bytes. The data source that says nothing reads them through a
// cursor, the one that says UseDeclareFetch=0 at execute. Peaks are compared with each other,
// not with a fixed size: the sanitizer's allocator keeps freed memory for a while.
TEST_F(PgCursorFetch, ADataSourceThatSaysNothingStreamsOneThatTurnsItOffIsRespected) {
    transaction whole;
    connect_to(whole, dsn_with("off", {"UseDeclareFetch=0"}));
    EXPECT_EQ(connection_attribute(whole, use_declare_fetch), 0);
    long whole_kb = 0;
    EXPECT_EQ(read_rows(whole, million_rows, 1000, whole_kb), 1000);
    whole.disconnect();

    connect_to(session, dsn_with("plain", {}));
    EXPECT_EQ(connection_attribute(session, use_declare_fetch), 1);
    long streamed_kb = 0;
    EXPECT_EQ(read_rows(session, million_rows, 20000, streamed_kb), 20000);
    EXPECT_LT(streamed_kb * 3, whole_kb) << "20,000 rows through the cursor " << streamed_kb
                                         << " kB, 1,000 of a whole read " << whole_kb << " kB";
    EXPECT_EQ(read_rows(session, million_rows, 0, streamed_kb), 1000000);
}

// What the user set wins, wherever it is set; the batch size is the user's when given.
TEST_F(PgCursorFetch, TheUsersOwnSettingsStay) {
    struct row {
        const char* name;
        QStringList dsn_lines;
        QString connect_extra;
        SQLINTEGER declare_fetch;
        SQLINTEGER rows;  // the batch; -1 where it does not matter
    } rows[] = {
        {"nothing", {}, "", 1, 10000},
        {"off", {"UseDeclareFetch=0"}, "", 0, -1},
        {"short", {"B6=0"}, "", 0, -1},
        {"own_batch", {"Fetch=500"}, "", 1, 500},
        {"on_own_batch", {"UseDeclareFetch=1", "Fetch=300"}, "", 1, 300},
        {"string_off", {}, "UseDeclareFetch=0;", 0, -1},
        {"string_batch", {}, "Fetch=200;", 1, 200},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        connect_to(session, dsn_with(r.name, r.dsn_lines) + r.connect_extra);
        EXPECT_EQ(connection_attribute(session, use_declare_fetch), r.declare_fetch);
        if (r.rows >= 0) {
            EXPECT_EQ(connection_attribute(session, fetch_rows), r.rows);
        }
        session.disconnect();
    }
}

}  // namespace
