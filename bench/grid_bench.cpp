// Result grid with a million rows: retrieve speed against a plain ODBC block-fetch loop and the
// databases' own command-line clients, memory against the raw size of the values, the storage
// of a 1-row x 50-column result, the longest pause of the user-interface thread during an
// asynchronous retrieve, and the cost of scrolling to the last row for 1,000 and 1,000,000
// rows. Every figure is measured in this run: the retrieve and the baseline are warmed up
// once, then run in turns (the order changing every round) KAVOT_BENCH_ROUNDS times
// (default 5); min and median are printed, and the ratios of both.
//
// It starts its own PostgreSQL cluster (tests/support/pg_cluster.sh) and makes its own SQLite
// file; both hold the same 1,000,000 rows of 10 columns. Rows: KAVOT_BENCH_ROWS (default 1M).

#include <libpq-fe.h>
#include <malloc.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench_support.h"
#include "grid/core/grid_description.h"
#include "grid/core/grid_fetch.h"
#include "grid/core/grid_native_fetch.h"
#include "grid/core/grid_retriever.h"
#include "grid/core/grid_storage.h"
#include "grid/core/grid_values.h"
#include "grid/view/datawindow.h"
#include "platform/session/sqlca.h"

#ifndef KAVOT_SOURCE_DIR
#error KAVOT_SOURCE_DIR must name the source tree
#endif

using bench::peak_meter;
using bench::samples;
using bench::status_kb;

namespace {

// An unset, unparsable, zero or negative setting falls back to the default: "250000" gives 250,000
// rows, while "-5" and "1e5" both give 1,000,000.
long rows_wanted() {
    bool ok = false;
    const long n = qEnvironmentVariable("KAVOT_BENCH_ROWS").toLong(&ok);
    return ok && n > 0 ? n : 1000000;
}

// The result is at least 1, so the measuring loops below add at least one sample before a min or a
// median is taken from them.
int rounds_wanted() {
    bool ok = false;
    const int n = qEnvironmentVariable("KAVOT_BENCH_ROUNDS").toInt(&ok);
    return ok && n > 0 ? n : 5;
}

// One text shared by the description, the baselines, the grid and the command-line clients, so
// they all read the same columns in the same order. main() appends a WHERE clause to it for the
// small scrolling grid, so it has to end after the table name.
const QString query = QStringLiteral("SELECT c1, c2, c3, c4, c5, c6, c7, c8, c9, c10 FROM b");

// ---- memory ---------------------------------------------------------------------------------

// ---- baseline: a plain block-fetch loop copying the values into vectors -------------------

struct baseline_result {
    long rows = 0;
    double raw_bytes = 0;  // 8 a number or date, UTF-16 bytes of texts, a bit a null
    double seconds = 0;
    double first_row_seconds = 0;  // from the execute's start to the first block fetched
};

// The driver's target buffers for one column, bound column-wise: row r of a block lies at data + r
// * width, and its length or null mark in ind[r]. ODBC keeps the raw addresses of both vectors, so
// neither may be resized between SQLBindCol and the freeing of the statement.
struct bound_column {
    SQLSMALLINT c_type;
    SQLLEN width;
    std::vector<unsigned char> data;
    std::vector<SQLLEN> ind;
};

// Executes the query through ODBC on the session's own connection, has blocks of rows written into
// bound buffers and copies each value out, counting the raw bytes on the way. The description has
// to belong to the same query, because columns are bound by their position in it.
baseline_result baseline_fetch(transaction& session, const grid_description& d) {
    baseline_result out;
    QElapsedTimer clock;
    clock.start();
    // Held until the function returns, so nothing else that takes this mutex uses the connection
    // while the statement is open. The clock already runs, so a wait for the lock would count as
    // well.
    std::lock_guard lock(session.operation_mutex());
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, session.hdbc(), &stmt);
    // Rows per SQLFetch: a million rows take 1,000 successful calls and one more that reports the
    // end of the data.
    constexpr SQLULEN block = 1000;
    SQLULEN fetched = 0;
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, SQLPOINTER(SQL_BIND_BY_COLUMN), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, SQLPOINTER(block), 0);
    // The driver writes the number of rows of each block here. The last block may be short, and
    // rows beyond this count in the buffers are left over from the block before.
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    const std::u16string sql = query.toStdU16String();
    SQLExecDirectW(stmt, (SQLWCHAR*)sql.c_str(), SQL_NTS);
    std::vector<bound_column> cols;
    for (const grid_column& c : d.columns) {
        bound_column b;
        switch (c.kind) {
            case value_kind::integer:
                b.c_type = SQL_C_SBIGINT;
                b.width = 8;
                break;
            case value_kind::real:
                b.c_type = SQL_C_DOUBLE;
                b.width = 8;
                break;
            case value_kind::decimal:
                // Decimals come as text, which keeps their exact digits; the copy loop below turns
                // the digits into an integer.
                b.c_type = SQL_C_CHAR;
                b.width = 40;
                break;
            case value_kind::date:
                b.c_type = SQL_C_TYPE_DATE;
                b.width = sizeof(SQL_DATE_STRUCT);
                break;
            case value_kind::datetime:
                b.c_type = SQL_C_TYPE_TIMESTAMP;
                b.width = sizeof(SQL_TIMESTAMP_STRUCT);
                break;
            case value_kind::time:
                b.c_type = SQL_C_TYPE_TIME;
                b.width = sizeof(SQL_TIME_STRUCT);
                break;
            default:
                b.c_type = SQL_C_WCHAR;
                // Room for the declared length plus a terminator, two bytes a character, capped at
                // 4,000 characters: a varchar(20) gets (20 + 1) * 2 = 42 bytes a row.
                b.width = (std::min(c.size, 4000) + 1) * 2;
                break;
        }
        b.data.resize(b.width * block);
        b.ind.resize(block);
        cols.push_back(std::move(b));
    }
    // Binding waits until cols is complete, as the driver keeps these addresses. ODBC numbers
    // columns from 1, hence i + 1.
    for (std::size_t i = 0; i < cols.size(); ++i) {
        SQLBindCol(stmt, SQLUSMALLINT(i + 1), cols[i].c_type, cols[i].data.data(), cols[i].width,
                   cols[i].ind.data());
    }
    // The copies: a vector of 8-byte values per column, one text buffer with offsets, nulls.
    std::vector<std::vector<std::int64_t>> values(cols.size());
    // vector<bool> packs its entries, which matches the one bit a value that raw_bytes counts for
    // nulls.
    std::vector<std::vector<bool>> nulls(cols.size());
    std::vector<char16_t> texts;
    std::vector<std::uint64_t> offsets;
    // SQL_SUCCEEDED also accepts SQL_SUCCESS_WITH_INFO, so a block with a truncated text is still
    // copied. The loop ends at SQL_NO_DATA or on an error.
    while (SQL_SUCCEEDED(SQLFetch(stmt))) {
        // rows is raised only after a block has been copied, so this holds for the first block
        // alone: the time is that of up to 1,000 rows arriving, before the first copy.
        if (out.rows == 0) {
            out.first_row_seconds = clock.nsecsElapsed() / 1e9;
        }
        for (std::size_t c = 0; c < cols.size(); ++c) {
            const bound_column& b = cols[c];
            for (SQLULEN r = 0; r < fetched; ++r) {
                const SQLLEN ind = b.ind[r];
                nulls[c].push_back(ind == SQL_NULL_DATA);
                // The null bit is counted for present values too, since a column needs it for
                // every row.
                out.raw_bytes += 1.0 / 8;
                if (ind == SQL_NULL_DATA) {
                    values[c].push_back(0);
                    continue;
                }
                const unsigned char* at = b.data.data() + r * b.width;
                if (b.c_type == SQL_C_WCHAR) {
                    // For a truncated text the indicator holds the full length, or a negative mark
                    // when the driver doesn't know it. Both are cut to what the buffer holds
                    // without its terminator: with a width of 42, an indicator of 60 copies 40
                    // bytes, or 20 UTF-16 units.
                    const SQLLEN bytes = (ind < 0 || ind > b.width - 2) ? b.width - 2 : ind;
                    const std::size_t n = std::size_t(bytes) / 2;
                    offsets.push_back(texts.size());
                    texts.insert(texts.end(), (const char16_t*)at, (const char16_t*)at + n);
                    // Taken after the push, so this is a position counted from 1: the first text
                    // stores 1, and 0 is left to stand for nulls. A text's end is the next offset,
                    // or the end of the buffer for the last one.
                    values[c].push_back(std::int64_t(offsets.size()));
                    out.raw_bytes += double(n * 2);
                } else if (b.c_type == SQL_C_CHAR) {
                    // Keeps the digits and drops the point and the sign, so "12.50" becomes 1250.
                    // The scale is not stored beside it.
                    std::int64_t m = 0;
                    for (SQLLEN k = 0; k < ind && k < b.width; ++k) {
                        if (at[k] >= '0' && at[k] <= '9')
                            m = m * 10 + (at[k] - '0');
                    }
                    values[c].push_back(m);
                    out.raw_bytes += 8;
                } else {
                    // Every byte of the value: a timestamp's 16 (its fraction included) too.
                    for (SQLLEN k = 0; k < b.width; k += 8) {
                        std::int64_t v = 0;
                        // The last piece may be shorter than 8 bytes: a date structure has 6, and
                        // the zeroed v fills the rest. A 16-byte timestamp goes round twice and
                        // adds two entries a row, so values[c] can't be indexed by row number for
                        // such a column.
                        std::memcpy(&v, at + k, std::min<SQLLEN>(8, b.width - k));
                        values[c].push_back(v);
                    }
                    // Fixed at 8 whatever the structure's real size, so that the raw size follows
                    // the same rule for each kind of number and date.
                    out.raw_bytes += 8;
                }
            }
        }
        out.rows += long(fetched);
    }
    // Freed before the clock is read, so closing the cursor is part of the measured time.
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    out.seconds = clock.nsecsElapsed() / 1e9;
    return out;
}

// ---- baseline of the native paths: the libraries' own loops, the same rows read typed ------

// The copies of a typed loop: 8-byte values per column, one text buffer, nulls; the same
// conversions as the grid's (numbers and dates from their text, texts to UTF-16).
struct typed_copies {
    // Sizes everything by the description. The column indexes passed to the methods below must
    // stay under that count, so the select list has to match the description.
    explicit typed_copies(const grid_description& d)
        : kinds(d.columns.size()), values(d.columns.size()), nulls(d.columns.size()) {
        for (int c = 0; c < d.columns.size(); ++c) {
            kinds[std::size_t(c)] = d.columns[c].kind;
        }
    }
    // The zero is a placeholder. Each of the three methods adds one entry to nulls[c] and one to
    // values[c], which keeps both indexed by row; in the raw size a null costs only its bit.
    void null(std::size_t c, baseline_result& out) {
        nulls[c].push_back(true);
        values[c].push_back(0);
        out.raw_bytes += 1.0 / 8;
    }
    // Converts one value from its text by the column's described kind. The length is passed along,
    // so the text needs no terminator, and v stays 0 when from_chars finds no number. An integer
    // "42" is stored as 42, a double as its bit pattern.
    void text(std::size_t c, const char* t, std::size_t n, baseline_result& out) {
        nulls[c].push_back(false);
        out.raw_bytes += 1.0 / 8;
        std::int64_t v = 0;
        switch (kinds[c]) {
            case value_kind::integer:
                std::from_chars(t, t + n, v);
                break;
            case value_kind::real: {
                double d = 0;
                std::from_chars(t, t + n, d);
                std::memcpy(&v, &d, sizeof v);
                break;
            }
            // Digits only, as in the ODBC loop: "12.50" gives 1250.
            case value_kind::decimal:
                for (std::size_t k = 0; k < n; ++k) {
                    if (t[k] >= '0' && t[k] <= '9')
                        v = v * 10 + (t[k] - '0');
                }
                break;
            case value_kind::date:
                parse_date_text(t, n, v);
                break;
            case value_kind::datetime:
                parse_datetime_text(t, n, v);
                break;
            case value_kind::time:
                parse_time_text(t, n, v);
                break;
            default: {
                // Raw size is defined on UTF-16, so the bytes added come from the converted string
                // and not from n: "name1" arrives as 5 bytes and counts as 10.
                const QString s = QString::fromUtf8(t, qsizetype(n));
                offsets.push_back(texts.size());
                texts.insert(texts.end(), (const char16_t*)s.utf16(),
                             (const char16_t*)s.utf16() + s.size());
                v = std::int64_t(offsets.size());
                out.raw_bytes += double(s.size() * 2);
                values[c].push_back(v);
                // Leaves before the common ending, which would add the fixed 8 bytes of a number
                // on top of the text's own length.
                return;
            }
        }
        values[c].push_back(v);
        out.raw_bytes += 8;
    }
    // For values that are already 64 bits wide: integers as they are, doubles as their bits copied
    // by the caller. Each adds 8.125 bytes to the raw size, 8 for the value and an eighth for its
    // null bit.
    void number(std::size_t c, std::int64_t v, baseline_result& out) {
        nulls[c].push_back(false);
        values[c].push_back(v);
        out.raw_bytes += 8 + 1.0 / 8;
    }
    // Also read by sqlite3_baseline, which has to tell a decimal column from a real one when
    // SQLite hands over a double.
    std::vector<value_kind> kinds;
    std::vector<std::vector<std::int64_t>> values;
    std::vector<std::vector<bool>> nulls;
    std::vector<char16_t> texts;
    std::vector<std::uint64_t> offsets;
};

// Where the benchmark's PostgreSQL and SQLite are, for the libraries' own loops.
struct native_places {
    // pg_dir serves as the host as well: libpq takes a host that starts with a slash as the
    // directory of a Unix socket.
    QString pg_dir, pg_port, sqlite_file;
};
// Filled in main() before any native baseline runs. It is a global because the baseline_loop
// signature carries just a session and a description, with no place for connection settings.
native_places places;

// Reads the query with libpq on a connection of its own; the unnamed session parameter is there
// only to fit baseline_loop. Rows arrive one result at a time and go through typed_copies as text.
baseline_result libpq_baseline(transaction&, const grid_description& d) {
    baseline_result out;
    QElapsedTimer clock;
    clock.start();
    // Named variables, because the values array below keeps pointers into them until the
    // connection call has returned.
    const QByteArray host = places.pg_dir.toUtf8(), port = places.pg_port.toUtf8();
    const char* keys[] = {"host", "port", "dbname", "user", "options", nullptr};
    // Pairs up with keys by position, and both arrays end in a null pointer. The options fix the
    // text form of the values whatever the server's defaults: floats with enough digits to read
    // back the same double, and dates in ISO order.
    const char* values[] = {host.constData(),
                            port.constData(),
                            "postgres",
                            "postgres",
                            "-c extra_float_digits=3 -c DateStyle=ISO",
                            nullptr};
    PGconn* conn = PQconnectdbParams(keys, values, 0);
    clock.restart();  // the session is connected before its retrieve, too
    PQsendQuery(conn, query.toUtf8().constData());
    // Has to come right after the send and before the first PQgetResult. Without it libpq collects
    // the whole result first, and the first row would be seen only once the last had arrived.
    PQsetSingleRowMode(conn);
    typed_copies copies(d);
    // PQgetResult must be called until it returns null. After the last row comes one more result,
    // with no rows and a different status, so n rows make n + 1 results; the status test skips
    // that one, but it is cleared like the others.
    while (PGresult* r = PQgetResult(conn)) {
        if (PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
            if (out.rows == 0) {
                out.first_row_seconds = clock.nsecsElapsed() / 1e9;
            }
            for (int c = 0; c < PQnfields(r); ++c) {
                // Asked first because PQgetvalue returns an empty string for a null, which could
                // not be told from an empty text.
                if (PQgetisnull(r, 0, c)) {
                    copies.null(std::size_t(c), out);
                } else {
                    copies.text(std::size_t(c), PQgetvalue(r, 0, c),
                                std::size_t(PQgetlength(r, 0, c)), out);
                }
            }
            ++out.rows;
        }
        // Each PGresult is owned by the caller. The values point into it, so it is cleared only
        // after they have been copied.
        PQclear(r);
    }
    // Read before PQfinish: neither opening nor closing the connection belongs to the figure.
    out.seconds = clock.nsecsElapsed() / 1e9;
    PQfinish(conn);
    return out;
}

// Steps through the query with SQLite's own library on a separate read-only connection; the
// session parameter only fits baseline_loop. The storage class of each value decides how it is
// copied.
baseline_result sqlite3_baseline(transaction&, const grid_description& d) {
    baseline_result out;
    sqlite3* db = nullptr;
    // Without the library's lock on every call, as the session opens its connection.
    sqlite3_open_v2(places.sqlite_file.toUtf8().constData(), &db,
                    SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // Started once the file is open, so the timing covers prepare, stepping and finalize, but
    // neither open nor close.
    QElapsedTimer clock;
    clock.start();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, query.toUtf8().constData(), -1, &stmt, nullptr);
    typed_copies copies(d);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        if (out.rows == 0) {
            out.first_row_seconds = clock.nsecsElapsed() / 1e9;
        }
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const auto i = std::size_t(c);
            // Asked for every value, since SQLite types values and not columns. c3 mixes two
            // classes: for i = 150 it holds 1.5, a float, while for i = 100 the 1.0 is stored as
            // the integer 1 by the column's numeric affinity. The type is read before the value
            // because a conversion could make the answer undefined.
            switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_NULL:
                    copies.null(i, out);
                    break;
                case SQLITE_INTEGER:
                    copies.number(i, sqlite3_column_int64(stmt, c), out);
                    break;
                case SQLITE_FLOAT: {
                    const double v = sqlite3_column_double(stmt, c);
                    if (copies.kinds[i] == value_kind::decimal) {
                        // A decimal's digits, as the grid keeps them.
                        const QByteArray t =
                            QByteArray::number(v, 'g', QLocale::FloatingPointShortest);
                        // Through the text path, which gathers the digits: 1.5 becomes "1.5" and
                        // is stored as 15.
                        copies.text(i, t.constData(), std::size_t(t.size()), out);
                    } else {
                        std::int64_t bits;
                        std::memcpy(&bits, &v, sizeof bits);
                        copies.number(i, bits, out);
                    }
                    break;
                }
                default:
                    // Dates and timestamps come this way too, as SQLite holds them as text here;
                    // typed_copies parses them by the described kind. The pointer is good only
                    // until the next step, so the bytes are copied at once.
                    copies.text(i, reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                std::size_t(sqlite3_column_bytes(stmt, c)), out);
                    break;
            }
        }
        ++out.rows;
    }
    sqlite3_finalize(stmt);
    out.seconds = clock.nsecsElapsed() / 1e9;
    sqlite3_close(db);
    return out;
}

// ---- helpers --------------------------------------------------------------------------------

double run_seconds(const QString& program, const QStringList& args) {
    // Times a whole process, from its start to its exit. Its standard output goes straight to the
    // null device, so no time is spent passing it through this program, while standard error stays
    // readable for the message below.
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    // -1 waits without a limit; the default would give up after 30 seconds.
    p.waitForFinished(-1);
    const double s = clock.nsecsElapsed() / 1e9;
    if (p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     p.readAllStandardError().constData());
    }
    return s;
}

// For the setup steps: waits as long as the program takes, keeps its output to itself and prints
// it only when the exit code is not 0. The return value is true for exit code 0.
bool run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    if (p.exitCode() != 0) {
        std::fprintf(stderr, "%s %s failed:\n%s%s\n", qPrintable(program),
                     qPrintable(args.join(' ')), p.readAllStandardOutput().constData(),
                     p.readAllStandardError().constData());
    }
    return p.exitCode() == 0;
}

// The settings are assigned before connect(), which reports its outcome in SQLCode. On failure the
// whole program ends here, so callers go on with a connected session.
void connect_session(transaction& s, const QString& dsn, bool autocommit, bool native = false) {
    s.DBMS = "ODBC";
    s.set_native_paths(native);
    s.DBParm = "ConnectString='DSN=" + dsn + ";'";
    s.AutoCommit = autocommit;
    s.connect();
    if (s.SQLCode != 0) {
        std::fprintf(stderr, "connect %s: %s\n", qPrintable(dsn), qPrintable(s.SQLErrText));
        std::exit(1);
    }
}

// An empty description means failure and ends the program. One description is then passed to the
// baseline and the grid alike, so both work from the same column kinds and sizes.
grid_description describe(transaction& s) {
    QString error;
    grid_description d = describe_select(s, query, "", error);
    if (d.empty()) {
        std::fprintf(stderr, "describe: %s\n", qPrintable(error));
        std::exit(1);
    }
    return d;
}

// Figures of one retrieve. A synchronous run leaves max_pause_ms and first_row_seconds at 0, since
// nothing measures them there.
struct grid_result {
    double seconds = 0;
    double peak_bytes = 0;
    double storage_bytes = 0;  // what the grid's storage holds at the end
    long rows = 0;
    double max_pause_ms = 0;
    double first_row_seconds = 0;  // asynchronous: from the retrieve's start to the first row shown
};

grid_result grid_retrieve(transaction& s, const grid_description& d, bool async) {
    grid_result out;
    // Created before the grid and read while the grid is still alive, so the growth takes in what
    // the grid allocates for itself and its rows.
    peak_meter meter;
    {
        // A fresh grid for each run, in a scope of its own: it is destroyed before the session is
        // switched back to synchronous work below.
        datawindow grid;
        grid.create(d);
        grid.set_transaction(&s);
        s.set_async(async);
        QElapsedTimer clock, tick;
        QTimer timer;
        qint64 longest = 0;
        if (async) {
            // A 5 ms timer shows how long the event loop was held up: tick restarts at each
            // timeout, so the longest gap between two timeouts is the longest pause. Undisturbed,
            // the gaps stay near 5 ms; work that blocks this thread for 40 ms shows as a gap of
            // about 40.
            timer.setInterval(5);
            QObject::connect(&timer, &QTimer::timeout,
                             [&] { longest = std::max(longest, tick.restart()); });
            timer.start();
            tick.start();
        }
        clock.start();
        grid.retrieve();
        if (async) {
            while (grid.is_retrieving()) {
                // Runs the timer and other waiting events on this thread, for about 5 ms at most,
                // then returns so that the row count can be looked at again.
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                // A value of 0 doubles as "no row seen yet", so the time is taken once, on the
                // first pass that finds rows.
                if (out.first_row_seconds == 0 && grid.row_count() > 0) {
                    out.first_row_seconds = clock.nsecsElapsed() / 1e9;
                }
                // Counts the gap still open as well, so a pause that the retrieve's end cuts off
                // before another timeout is not missed. elapsed() reads tick without restarting
                // it.
                longest = std::max(longest, tick.elapsed());
            }
            timer.stop();
        }
        out.seconds = clock.nsecsElapsed() / 1e9;
        out.rows = grid.row_count();
        out.peak_bytes = meter.growth_bytes();
        out.storage_bytes = double(grid.storage().bytes());
        out.max_pause_ms = double(longest);
    }
    s.set_async(false);
    return out;
}

// Scrolling to the last row and back, painting each time, 100 times, for two grids: the best
// of five rounds each, the rounds of the two grids taking turns so that a busy moment of the
// machine does not fall on one of them only.
std::pair<double, double> scroll_costs(transaction& s, const QString& small_sql,
                                       const QString& large_sql) {
    // Index 0 is the small grid and index 1 the large one, the same order as in best and in the
    // returned pair. They are held by pointer because widgets can't be copied or moved.
    std::vector<std::unique_ptr<datawindow>> grids;
    for (const QString& sql : {small_sql, large_sql}) {
        QString error;
        auto grid = std::make_unique<datawindow>();
        grid->create(describe_select(s, sql, "", error));
        grid->set_transaction(&s);
        grid->retrieve();
        // The same window size for both, so they paint a similar number of visible rows and differ
        // mainly in how many rows lie behind them.
        grid->resize(1000, 600);
        grid->show();
        grids.push_back(std::move(grid));
    }
    // Lets the events of showing the windows run now, so that they don't fall into the first timed
    // round.
    QCoreApplication::processEvents();
    // Starts above any real time, so the first round always replaces it.
    double best[2] = {1e9, 1e9};
    for (int round = 0; round < 5; ++round) {
        for (int g = 0; g < 2; ++g) {
            datawindow& grid = *grids[g];
            auto* pane = grid.findChild<QTableView*>("pane_1");
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; i < 100; ++i) {
                // Rows count from 1, so row_count() is the last row and 1 the first.
                grid.scroll_to_row(grid.row_count());
                // repaint() paints at once. update() would only queue a request, so painting could
                // merge or fall outside the clock. A round is thus 200 scrolls and 200 paints.
                pane->viewport()->repaint();
                grid.scroll_to_row(1);
                pane->viewport()->repaint();
            }
            best[g] = std::min(best[g], clock.nsecsElapsed() / 1e9);
        }
    }
    return {best[0], best[1]};
}

// The grid's fetch alone, on this thread, into a storage: the retrieve without its thread,
// batches and notifications.
double core_fetch_seconds(transaction& s, const grid_description& d) {
    QElapsedTimer clock;
    clock.start();
    // Built after the clock starts, so setting up the storage counts as part of the fetch.
    grid_storage storage(d);
    std::lock_guard lock(s.operation_mutex());
    // Generic because the two fetch classes are driven the same way, with read() adding up to
    // 1,000 rows to the storage. A fetch that didn't open reads nothing; otherwise the loop ends
    // when read() returns 0 or less.
    const auto read_all = [&](auto& fetch, bool opened) {
        while (opened && fetch.read(storage, 1000) > 0) {
        }
    };
    // The session decides the path: with a native connection the library's own fetch is timed,
    // otherwise the ODBC one, so the figure matches the path the session was set up for.
    if (s.native() != nullptr) {
        grid_native_fetch fetch(s, d);
        read_all(fetch, fetch.execute(d.select));
    } else {
        grid_fetch fetch(s, d);
        read_all(fetch, fetch.open(d.select));
    }
    // The fetch object is gone by now, so its cleanup is included; the storage is released only
    // after this reading.
    return clock.nsecsElapsed() / 1e9;
}

// Each sample set gains one value a round. The plain numbers are overwritten by every run, so the
// report shows those of the last one.
struct measured {
    baseline_result base;  // the last baseline run (rows, raw bytes)
    samples base_seconds, grid_seconds, grid_peak, core_seconds;
    samples base_first_row, async_first_row, async_seconds, async_pause;
    long grid_rows = 0;
    long async_rows = 0;
    double storage_bytes = 0;
};

using baseline_loop = std::function<baseline_result(transaction&, const grid_description&)>;

// Warm-up, then baseline, synchronous and asynchronous retrieve in turns (the order rotating).
measured measure(transaction& s, const grid_description& d,
                 const baseline_loop& baseline = baseline_fetch) {
    measured m;
    // Results of these two runs are dropped. They bring caches and connection to a working state,
    // so the first measured round isn't charged for it.
    baseline(s, d);
    grid_retrieve(s, d, false);
    for (int round = 0; round < rounds_wanted(); ++round) {
        // Runs first in each round, outside the rotation of the three below.
        m.core_seconds.add(core_fetch_seconds(s, d));
        for (int turn = 0; turn < 3; ++turn) {
            // 0 is the baseline, 1 the synchronous and 2 the asynchronous retrieve. Round 0 runs
            // them as 0, 1, 2, round 1 as 1, 2, 0 and round 2 as 2, 0, 1, so over three rounds
            // each one takes each place once.
            const int which = (turn + round) % 3;
            if (which == 0) {
                m.base = baseline(s, d);
                m.base_seconds.add(m.base.seconds);
                m.base_first_row.add(m.base.first_row_seconds);
            } else if (which == 1) {
                const grid_result g = grid_retrieve(s, d, false);
                m.grid_seconds.add(g.seconds);
                m.grid_peak.add(g.peak_bytes);
                m.grid_rows = g.rows;
                m.storage_bytes = g.storage_bytes;
            } else {
                const grid_result g = grid_retrieve(s, d, true);
                m.async_seconds.add(g.seconds);
                m.async_first_row.add(g.first_row_seconds);
                m.async_pause.add(g.max_pause_ms);
                m.async_rows = g.rows;
            }
        }
    }
    return m;
}

// Whole processes, as a user times them: the database's own client writing every row to
// /dev/null, and this program's retrieve mode (connect, retrieve into the grid's core, exit).
struct process_times {
    samples client, ours;
};
process_times time_processes(const QString& client, const QStringList& client_args,
                             const QString& dsn, bool native = false) {
    // This same executable is started again; main() sees the flag and goes to retrieve_process.
    // The child inherits ODBCINI from this process, which is how it finds the data source name, so
    // main() must set that variable first.
    const QString self = QCoreApplication::applicationFilePath();
    const QStringList our_args{native ? "--retrieve-native" : "--retrieve", dsn};
    process_times t;
    // One discarded run of each side as a warm-up.
    run_seconds(client, client_args);
    run_seconds(self, our_args);
    for (int round = 0; round < rounds_wanted(); ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            // The side that starts changes each round: in round 0 the client runs first and then
            // ours, in round 1 ours first and then the client.
            if ((turn == 0) == (round % 2 == 0)) {
                t.client.add(run_seconds(client, client_args));
            } else {
                t.ours.add(run_seconds(self, our_args));
            }
        }
    }
    return t;
}

// What a report compares against, and its targets.
struct report_terms {
    // The defaults suit the ODBC reports. The native ones pass their own label and targets in this
    // order: label, retrieve target, process target.
    const char* baseline = "baseline block fetch";
    double baseline_target = 1.1;
    double process_target = 1.5;
};

// Only prints: a target stands beside its figure and nothing depends on whether it is met. Ratios
// divide min by min and median by median, so the two halves of a ratio needn't come from the same
// round. With a baseline median of 2.0 s and a grid median of 2.1 s it prints 1.05.
void report(const char* name, const measured& m, const process_times& processes,
            const char* cli_name, const report_terms& terms = {}) {
    // Megabytes are 1,000,000 bytes throughout the report, and the raw size is that of the last
    // baseline run.
    std::printf("%s: %ld rows x 10 columns, raw %.1f MB, %d rounds\n", name, m.base.rows,
                m.base.raw_bytes / 1e6, int(m.base_seconds.values.size()));
    std::printf("  %-25s min %7.3f s  median %7.3f s\n", terms.baseline, m.base_seconds.min(),
                m.base_seconds.median());
    std::printf("  grid retrieve             min %7.3f s  median %7.3f s  rows %ld\n",
                m.grid_seconds.min(), m.grid_seconds.median(), m.grid_rows);
    std::printf("  grid fetch alone          min %7.3f s  median %7.3f s  (%.2f x baseline)\n",
                m.core_seconds.min(), m.core_seconds.median(),
                m.core_seconds.min() / m.base_seconds.min());
    std::printf("  grid / baseline           min %7.2f    median %7.2f    (target <= %.1f)\n",
                m.grid_seconds.min() / m.base_seconds.min(),
                m.grid_seconds.median() / m.base_seconds.median(), terms.baseline_target);
    std::printf("  first row: baseline       min %7.3f s  median %7.3f s\n", m.base_first_row.min(),
                m.base_first_row.median());
    std::printf("  first row: grid (async)   min %7.3f s  median %7.3f s  (target <= 0.1)\n",
                m.async_first_row.min(), m.async_first_row.median());
    std::printf("  whole process: %-10s min %7.3f s  median %7.3f s\n", cli_name,
                processes.client.min(), processes.client.median());
    std::printf("  whole process: ours       min %7.3f s  median %7.3f s\n", processes.ours.min(),
                processes.ours.median());
    std::printf("  ours / %-17s min %7.2f    median %7.2f    (target <= %.1f)\n", cli_name,
                processes.ours.min() / processes.client.min(),
                processes.ours.median() / processes.client.median(), terms.process_target);
    // Growth is set against the raw size, so 150 MB of growth over 100 MB of values prints as 1.50
    // x raw.
    std::printf(
        "  peak memory growth        min %7.1f MB = %.2f x raw, median %.2f x raw "
        "(target <= 1.5)\n",
        m.grid_peak.min() / 1e6, m.grid_peak.min() / m.base.raw_bytes,
        m.grid_peak.median() / m.base.raw_bytes);
    // Taken at the end of the last synchronous retrieve, while the peak above may include memory
    // used only on the way.
    std::printf("  of which the storage      %7.1f MB = %.2f x raw\n", m.storage_bytes / 1e6,
                m.storage_bytes / m.base.raw_bytes);
    std::printf(
        "  async retrieve            min %7.3f s  median %7.3f s  rows %ld, longest UI pause "
        "median %.0f ms (target < 50)\n",
        m.async_seconds.min(), m.async_seconds.median(), m.async_rows, m.async_pause.median());
}

// A result of one row and 50 columns of every kind: what its storage holds.
void report_one_wide_row(transaction& s) {
    // types and literals are matched by position and repeat every ten columns: c0, c10, c20, c30
    // and c40 are integers holding 1, and each type appears five times. An entry added to one
    // array needs its partner in the other, and the 10 in the loop has to follow.
    QStringList columns, values;
    const char* types[] = {"integer",   "numeric(12,2)",    "varchar(20)", "date",
                           "timestamp", "double precision", "text",        "time",
                           "bigint",    "numeric"};
    const char* literals[] = {
        "1",   "12.5",   "'abc'",      "'2024-01-02'", "'2024-01-02 03:04:05'",
        "1.5", "'text'", "'12:00:00'", "42",           "3.25"};
    for (int c = 0; c < 50; ++c) {
        columns << QString("c%1 %2").arg(c).arg(types[c % 10]);
        values << literals[c % 10];
    }
    s.execute_immediate("CREATE TABLE wide (" + columns.join(", ") + ")");
    s.execute_immediate("INSERT INTO wide VALUES (" + values.join(", ") + ")");
    QString error;
    const grid_description d = describe_select(s, "SELECT * FROM wide", "", error);
    // Created after the description has been made, so only the grid's own growth is counted.
    peak_meter meter;
    datawindow grid;
    grid.create(d);
    grid.set_transaction(&s);
    // Synchronous, so that the row is in the storage when its size is read just after retrieve().
    s.set_async(false);
    grid.retrieve();
    std::printf("1 row x 50 columns: storage %.1f KB, peak growth %.1f KB (target < 1 MB)\n",
                grid.storage().bytes() / 1e3, meter.growth_bytes() / 1e3);
}

// What the cursor the session asks psqlODBC for costs and gains: the grid's retrieve through
// the plain DSN and through one with UseDeclareFetch=0 (the driver reads the whole result at
// execute), in turns on two open connections after a warm-up of each.
void report_cursor_cost(const char* cursor_dsn, const char* whole_dsn) {
    transaction cursor, whole;
    connect_session(cursor, cursor_dsn, false);
    connect_session(whole, whole_dsn, false);
    // One description serves both sessions, since they reach the same table with the same query
    // and differ only in how the driver fetches.
    const grid_description d = describe(cursor);
    samples cursor_seconds, whole_seconds, cursor_peak, whole_peak;
    grid_retrieve(cursor, d, false);
    grid_retrieve(whole, d, false);
    for (int round = 0; round < rounds_wanted(); ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            // Round 0 goes cursor, whole result; round 1 whole result, cursor; and so on, so
            // neither side always runs second.
            const bool through_cursor = (turn == 0) == (round % 2 == 0);
            const grid_result g = grid_retrieve(through_cursor ? cursor : whole, d, false);
            (through_cursor ? cursor_seconds : whole_seconds).add(g.seconds);
            (through_cursor ? cursor_peak : whole_peak).add(g.peak_bytes);
        }
    }
    std::printf(
        "PostgreSQL: the session's cursor (plain DSN) against the whole-result read "
        "(UseDeclareFetch=0), in turns, %d rounds\n",
        int(cursor_seconds.values.size()));
    std::printf("  retrieve, cursor          min %7.3f s  median %7.3f s  peak median %.1f MB\n",
                cursor_seconds.min(), cursor_seconds.median(), cursor_peak.median() / 1e6);
    std::printf("  retrieve, whole result    min %7.3f s  median %7.3f s  peak median %.1f MB\n",
                whole_seconds.min(), whole_seconds.median(), whole_peak.median() / 1e6);
    // Above 1 the cursor costs time, below 1 it saves some; the peak figures above show what it
    // does to memory.
    std::printf("  cursor / whole result     min %7.2f    median %7.2f    (target <= 1.1)\n",
                cursor_seconds.min() / whole_seconds.min(),
                cursor_seconds.median() / whole_seconds.median());
}

// The retrieve mode, "grid_bench --retrieve DSN": a whole process of ours to time beside the
// clients. It connects as the program does, retrieves the query into the grid's core (the
// retriever's batches appended to one storage, no window) and exits.
int retrieve_process(int argc, char** argv, bool native) {
    // No window is made here, so the core application is enough and the process doesn't load a
    // display platform. main() has already checked that argv[2] exists.
    QCoreApplication app(argc, argv);
    transaction s;
    connect_session(s, QString::fromLocal8Bit(argv[2]), false, native);
    const grid_description d = describe(s);
    grid_storage storage(d);
    // The mutex, the condition and the flag are declared before the retriever, whose callback
    // refers to them. They are therefore destroyed after it.
    std::mutex mutex;
    std::condition_variable arrived;
    bool ready = false;
    // The callback only raises the flag and wakes the loop below; the batches themselves are
    // fetched with take().
    grid_retriever retriever(s, d, [&] {
        std::lock_guard lock(mutex);
        ready = true;
        arrived.notify_one();
    });
    retriever.start();
    for (;;) {
        {
            std::unique_lock lock(mutex);
            // Testing the flag makes the wait return at once when a notification came before it,
            // and go back to sleep on a spurious wake-up.
            arrived.wait(lock, [&] { return ready; });
            // Cleared before the queue is emptied, not after. A batch that arrives during the
            // emptying sets the flag again and the next wait returns at once; clearing it
            // afterwards could wipe out that signal and leave the loop waiting.
            ready = false;
        }
        retrieve_item item;
        // Takes until nothing is left, because one raised flag may stand for several batches.
        while (retriever.take(item)) {
            // An item without rows marks the end, with an error when its code is not 0. The
            // retriever is joined before the process reports and returns.
            if (!item.rows) {
                retriever.join();
                if (item.code != 0) {
                    std::fprintf(stderr, "retrieve: %s\n", qPrintable(item.text));
                    return 1;
                }
                std::printf("%ld rows\n", storage.row_count());
                return 0;
            }
            // Appended before the batch is handed back: after recycle() the rows belong to the
            // retriever again and must not be read here.
            storage.append(*item.rows);
            retriever.recycle(std::move(item.rows));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The two retrieve modes come before the rest of main(), so a timed child process starts no
    // cluster, fills no tables and creates no widgets.
    if (argc == 3 && std::strcmp(argv[1], "--retrieve") == 0) {
        return retrieve_process(argc, argv, false);
    }
    if (argc == 3 && std::strcmp(argv[1], "--retrieve-native") == 0) {
        return retrieve_process(argc, argv, true);
    }
    // Has to be set before QApplication is constructed, which reads it. A platform the user has
    // chosen is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const long n = rows_wanted();
    // The process id in both directory names keeps runs at the same time apart.
    const QString dir = QDir::tempPath() + "/kavot-bench-" + QString::number(getpid());
    QDir().mkpath(dir);
    const QString pg_dir = "/tmp/kavot-bench-pg-" + QString::number(getpid());
    // Gives a port from 5500 to 5899: process 12345 has a remainder of 345 and uses 5845.
    const QString port = QString::number(5500 + getpid() % 400);  // apart from the tests' 5439
    const QString cluster = QStringLiteral(KAVOT_SOURCE_DIR) + "/tests/support/pg_cluster.sh";
    if (!run("bash", {cluster, "start", pg_dir, port})) {
        return 1;
    }
    const QString sqlite_file = dir + "/bench.db";
    places = {pg_dir, port, sqlite_file};
    {
        // The block closes the file, and so writes it out, before any session looks up a data
        // source. The three-argument arg() fills %1, %2 and %3 in one pass, wherever they repeat
        // in the sections.
        QFile ini(dir + "/odbc.ini");
        ini.open(QIODevice::WriteOnly);
        ini.write(QString("[bench_sqlite]\nDriver=SQLite3\nDatabase=%1\nStepAPI=1\nTimeout=5000\n\n"
                          "[bench_pg]\nDriver=PostgreSQL Unicode\nServername=%2\nPort=%3\n"
                          "Database=postgres\nUsername=postgres\nUID=postgres\nUseDeclareFetch=1\n"
                          "Fetch=10000\n\n"
                          "[bench_pg_default]\nDriver=PostgreSQL Unicode\nServername=%2\nPort=%3\n"
                          "Database=postgres\nUsername=postgres\nUID=postgres\n\n"
                          "[bench_pg_whole]\nDriver=PostgreSQL Unicode\nServername=%2\nPort=%3\n"
                          "Database=postgres\nUsername=postgres\nUID=postgres\nUseDeclareFetch=0\n")
                      .arg(sqlite_file, pg_dir, port)
                      .toUtf8());
        // Names the file for the ODBC driver manager in this process and in the child processes,
        // which inherit the environment.
        qputenv("ODBCINI", (dir + "/odbc.ini").toLocal8Bit());
    }

    std::printf("filling %ld rows into PostgreSQL and SQLite...\n", n);
    // Output to a pipe or file is buffered, and the filling takes a while; without the flush the
    // line would show up only much later.
    std::fflush(stdout);
    // Shared connection options. Each use below copies the list first, as << would otherwise add
    // its arguments to this one.
    const QStringList psql{"-q", "-h", pg_dir, "-p", port, "-U", "postgres", "-d", "postgres"};
    // The row number i decides every column, so each run has the same data: row 12345 has c3 =
    // 123.45. c7 is null in every tenth row and c10 in every seventh, both in row 70. c1 runs from
    // 1 to n, which the WHERE clause for the small scrolling grid relies on.
    run("psql",
        QStringList(psql)
            << "-c"
            << QString("CREATE TABLE b AS SELECT i::int AS c1, (i * 7) % 1000 AS c2, "
                       "((i % 100000) / 100.0)::numeric(12,2) AS c3, ((i % 7919) / "
                       "1000.0)::numeric(10,3) AS c4, "
                       "('name' || i)::varchar(20) AS c5, ('k' || (i % 1000))::varchar(10) AS c6, "
                       "CASE WHEN i % 10 = 0 THEN NULL ELSE ('text ' || (i % 5000))::varchar(20) "
                       "END AS c7, "
                       "DATE '2000-01-01' + (i % 9000) AS c8, TIMESTAMP '2000-01-01' + i * "
                       "INTERVAL '1 second' AS c9, "
                       "CASE WHEN i % 7 = 0 THEN NULL ELSE i * 0.5 END::float8 AS c10 "
                       "FROM generate_series(1, %1) i")
                   .arg(n));
    // A call of its own, since VACUUM can't run inside a transaction block. It also gets the
    // table's upkeep done before the reads are timed.
    run("psql", QStringList(psql) << "-c"
                                  << "VACUUM ANALYZE b");
    // The same formulas in SQLite's dialect, with a recursive query counting i from 1 to n in
    // place of generate_series. Row 9 has the date 2000-01-10 in both databases. A change to one
    // table's columns or formulas has to be made in the other too.
    run("sqlite3",
        {sqlite_file,
         QString("CREATE TABLE b (c1 INTEGER, c2 INTEGER, c3 NUMERIC(12,2), c4 NUMERIC(10,3), "
                 "c5 VARCHAR(20), c6 VARCHAR(10), c7 VARCHAR(20), c8 DATE, c9 TIMESTAMP, "
                 "c10 DOUBLE); INSERT INTO b WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL "
                 "SELECT i + 1 FROM s WHERE i < %1) SELECT i, (i * 7) % 1000, "
                 "(i % 100000) / 100.0, (i % 7919) / 1000.0, 'name' || i, 'k' || (i % 1000), "
                 "CASE WHEN i % 10 = 0 THEN NULL ELSE 'text ' || (i % 5000) END, "
                 "date('2000-01-01', '+' || (i % 9000) || ' days'), "
                 "datetime('2000-01-01', '+' || i || ' seconds'), "
                 "CASE WHEN i % 7 = 0 THEN NULL ELSE i * 0.5 END FROM s")
             .arg(n)});

    // PostgreSQL: a DSN asking for the cursor itself, a plain DSN as users have (the session
    // asks for the cursor), and one that turns it off (the driver reads the whole result).
    const QStringList psql_dump = QStringList(psql) << "-A"
                                                    << "-t"
                                                    << "-o"
                                                    << "/dev/null"
                                                    << "-c" << query;
    // Timed once and shown in all three ODBC reports that follow, so their whole-process lines are
    // the same and belong to the plain data source.
    const process_times pg_processes = time_processes("psql", psql_dump, "bench_pg_default");
    for (const auto& [dsn, name] :
         {std::pair{"bench_pg", "PostgreSQL (psqlODBC, DSN UseDeclareFetch=1 Fetch=10000)"},
          std::pair{"bench_pg_default", "PostgreSQL (psqlODBC, default DSN: the session asks)"},
          std::pair{"bench_pg_whole", "PostgreSQL (psqlODBC, DSN UseDeclareFetch=0)"}}) {
        transaction s;
        connect_session(s, dsn, false);
        const grid_description d = describe(s);
        report(name, measure(s, d), pg_processes, "psql -A -t");
        s.disconnect();
    }
    report_cursor_cost("bench_pg_default", "bench_pg_whole");
    {
        transaction s;
        connect_session(s, "bench_pg", false);
        report_one_wide_row(s);
        // The WHERE clause leaves 1,000 rows of a table that has at least as many. A ratio near 1
        // means that going to the last row costs the same however many rows lie above it.
        const auto [small, large] = scroll_costs(s, query + " WHERE c1 <= 1000", query);
        std::printf(
            "scroll to the last row and paint, 100 times: 1,000 rows %.4f s, %ld rows %.4f s, "
            "ratio %.2f (target about 1)\n",
            small, n, large, large / small);
        s.disconnect();
    }
    // SQLite: in the session's own mode (its transaction held with BEGIN and COMMIT, the
    // driver in autocommit so that it streams), and with the session in autocommit.
    const process_times sqlite_processes =
        time_processes("sqlite3", {sqlite_file, query}, "bench_sqlite");
    // Starts with the session's own mode and repeats everything on a new connection in autocommit;
    // the client's times are shared by both reports.
    for (const bool autocommit : {false, true}) {
        transaction s;
        connect_session(s, "bench_sqlite", autocommit);
        const grid_description d = describe(s);
        report(autocommit ? "SQLite (sqliteodbc, StepAPI=1, autocommit)"
                          : "SQLite (sqliteodbc, StepAPI=1, in a transaction as the session runs)",
               measure(s, d), sqlite_processes, "sqlite3");
        s.disconnect();
    }

    // The native paths (the NATIVE setting) on the same data sources, against the libraries'
    // own typed loops and the same clients.
    const report_terms native_terms{"typed native loop", 1.3, 1.0};
    {
        // The last argument starts our child process with --retrieve-native, so the whole-process
        // figure uses the native path as the session below does.
        const process_times processes = time_processes("psql", psql_dump, "bench_pg_default", true);
        transaction s;
        connect_session(s, "bench_pg_default", false, true);
        const grid_description d = describe(s);
        // libpq_baseline takes the place of the ODBC loop and opens its own connection, so only
        // the grid's side uses this session.
        report("PostgreSQL (libpq, single-row mode, NATIVE=YES)", measure(s, d, libpq_baseline),
               processes, "psql -A -t", native_terms);
        s.disconnect();
    }
    {
        const process_times processes =
            time_processes("sqlite3", {sqlite_file, query}, "bench_sqlite", true);
        transaction s;
        connect_session(s, "bench_sqlite", false, true);
        const grid_description d = describe(s);
        report("SQLite (its own library, NATIVE=YES)", measure(s, d, sqlite3_baseline), processes,
               "sqlite3", native_terms);
        s.disconnect();
    }

    // The sessions above are closed by now, each at the end of its block, so the server stops
    // without clients of this process. The directory removed next holds the SQLite file and
    // odbc.ini.
    run("bash", {cluster, "stop", pg_dir, port});
    QDir(dir).removeRecursively();
    return 0;
}
