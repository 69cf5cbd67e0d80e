#pragma once

#include <QString>

#include <functional>

class QSqlDatabase;
class TRecordSet;
struct TDataStamp;

// Reads a statement's rows straight from an SQLite connection into a record set: the same
// values the Qt driver yields (integers as qlonglong, reals as double, text as QString, null
// as a null variant), without its per-cell overhead: texts are kept as the engine's UTF-8 bytes.
// Returns false with the engine's message when the statement fails; a statement that returns no
// rows leaves an empty record set.
bool ReadSqliteRows(const QSqlDatabase &db, const QString &sql, TRecordSet *rows, QString *error, int *changes = nullptr);

// Whether `db` is an open SQLite connection this reader can use.
bool CanReadSqliteRows(const QSqlDatabase &db);

// What SQLite itself needs for a statement, the yardstick of the benchmark: prepare, step every
// row and read each cell's value in its storage class, keeping nothing. The number of rows, or
// -1 with the engine's message.
qint64 StepSqliteRows(const QSqlDatabase &db, const QString &sql, QString *error);

// Whether the data behind a connection may have changed: PRAGMA data_version moves when another
// connection commits, the change counter when this connection writes (triggers and cascades
// included). Invalid for a connection that is not SQLite, and inside an open transaction: a
// rollback takes changes back without the counter going down.
TDataStamp SqliteDataStamp(const QSqlDatabase &db);

// While set, `handler` is called every few thousand engine steps of any statement on `db`; when it
// returns false the statement stops with SQLITE_INTERRUPT. The handler must not use the
// connection. Null removes it; the caller keeps the handler alive while it is set.
void SetSqliteProgressHandler(const QSqlDatabase &db, std::function<bool()> *handler);
// True when the last failure of `db` was such an interruption.
bool SqliteWasInterrupted(const QSqlDatabase &db);
