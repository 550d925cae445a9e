#pragma once
// What the connected database says about itself through its driver.

#include <QString>

class transaction;

// The product name the driver reports (SQLGetInfo SQL_DBMS_NAME: "PostgreSQL", "SQLite",
// "Oracle", "Microsoft SQL Server" …); empty when not connected or while another operation
// holds the connection.
QString driver_dbms_name(transaction& session);
