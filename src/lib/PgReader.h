#pragma once

#include <QString>

#include <functional>

class QSqlDatabase;
class TRecordSet;

// Reads a statement's rows from a PostgreSQL server into a record set, on the connection the Qt
// driver holds (same session, same transaction), in the forms a data file gives: dates as
// yyyy-MM-dd text, whole numbers and booleans (0/1) as integers, other numbers as reals, texts as
// the server's UTF-8 bytes. A failure reads the way the driver words it and leaves the record set
// empty. Of a text of several statements, the last one's rows are kept.
//
// Rows are taken one at a time as they arrive, so only the record set grows. While the server
// works and while rows arrive, `progress` (when given) is called every few milliseconds; when it
// returns false the statement is cancelled on the server, the reader waits until the connection
// is free again and returns false with *cancelled set. The handler must not use the connection.
// `changes` gets the rows an INSERT, UPDATE or DELETE touched.
bool ReadPgRows(const QSqlDatabase &db, const QString &sql, TRecordSet *rows, QString *error,
                const std::function<bool()> *progress = nullptr, bool *cancelled = nullptr, int *changes = nullptr);

// Whether `db` is an open PostgreSQL connection this reader can use.
bool CanReadPgRows(const QSqlDatabase &db);

// What the server and its client library alone need for a statement, the benchmark's yardstick:
// run it, then touch every cell's text, keeping nothing. The number of rows, or -1 with the
// server's message. Rows are read as ReadPgRows reads them, a row at a time.
qint64 StepPgRows(const QSqlDatabase &db, const QString &sql, QString *error);
