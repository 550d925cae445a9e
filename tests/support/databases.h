#pragma once
// Real databases for tests.
//  - make_sqlite_database(): a fresh SQLite file with its own DSN (SQLite3 driver, StepAPI=1)
//    in this test program's private odbc.ini (ODBCINI), never /etc or the home folder.
//  - make_pg_database(): a fresh database in the PostgreSQL cluster that ctest starts for the
//    run (KAVOT_PG_DIR / KAVOT_PG_PORT), with its own DSN (psqlODBC Unicode, streaming fetch).
// Both are reached by DSN name, as a user reaches a data source.

#include <QString>
#include <QStringList>
#include <memory>

namespace test_support {

struct test_database {
    QString dsn;               // data source name in the private odbc.ini
    QString name;              // file path (SQLite) or database name (PostgreSQL)
    QStringList server_lines;  // PostgreSQL: the DSN lines that reach the server and database
    QString connect_string() const { return "DSN=" + dsn + ";"; }
};

test_database make_sqlite_database();
test_database make_pg_database();

// A PostgreSQL server of one test's own (pg_cluster.sh in a private folder), for a test that
// stops it: the run's shared cluster stays up for the other tests.
class private_pg_cluster {
  public:
    private_pg_cluster();   // initialises and starts it; a failure fails the running test
    ~private_pg_cluster();  // stops it (when still running) and removes its folder
    private_pg_cluster(const private_pg_cluster&) = delete;
    private_pg_cluster& operator=(const private_pg_cluster&) = delete;

    test_database make_database();
    // Stops the server as an administrator does ("fast"): it ends every session with 57P01.
    void stop();
    // Stops the server at once, as a crash ends it, and starts it again: the sessions it had
    // are gone, their clients hear of it only when they next use them.
    void crash_and_restart();

  private:
    QString dir_;
};
// Where the run's PostgreSQL cluster listens: its socket folder and port (for psql).
struct pg_server {
    QString dir;
    QString port;
};
pg_server pg_cluster();

// Writes a further DSN into the private odbc.ini (for tests that need special attributes).
void add_dsn(const QString& dsn, const QStringList& attribute_lines);

// A further DSN named `dsn` for the PostgreSQL database `db`, with only the lines that reach it
// and `attribute_lines` (the fixture's own DSN also asks for the streaming fetch).
test_database add_pg_dsn(const test_database& db, const QString& dsn,
                         const QStringList& attribute_lines);

// A plain ODBC connection for setting up and checking fixtures, independent of the program's
// session. Fails the running test (ADD_FAILURE) on any error.
class raw_connection {
  public:
    explicit raw_connection(const QString& connect_string, bool autocommit = true);
    ~raw_connection();
    raw_connection(const raw_connection&) = delete;
    raw_connection& operator=(const raw_connection&) = delete;

    bool ok() const { return dbc_ != nullptr; }
    bool exec(const QString& sql);  // false and a failure on error
    // Runs a query and returns its rows, each as the column texts joined by "|" (NULL as "<null>").
    QStringList rows(const QString& sql);
    void commit();
    void rollback();

  private:
    void* env_ = nullptr;
    void* dbc_ = nullptr;
};

}  // namespace test_support
