#pragma once

#include "JetSql.h"

#include <QString>

class QSqlDatabase;
class QSqlRecord;

// The data can live in a file (SQLite) or on a PostgreSQL server, named by a connection URI
// ("postgresql://user@host:port/database?sslmode=require", or
// "postgresql:///database?host=/run/postgresql" for a local socket). The password is never part of
// what we store: libpq reads it from ~/.pgpass (or PGPASSWORD), or the program asks for it.
namespace ServerUri {

// Whether `text` names a server database rather than a file.
bool IsServerUri(const QString &text);

// What a URI says, split up the way Qt's QPSQL driver takes it.
struct TAddress
{
    QString host; // a name, an address or a socket folder; empty: libpq's default
    int port = -1;
    QString database;
    QString user;
    QString password; // only when the URI carries one
    QString options; // the other parameters, as "key=value;key=value"
};

// Parses a URI; false with the reason in *error for a malformed one.
bool Parse(const QString &uri, TAddress *address, QString *error);

// Sets a QPSQL connection (not yet open) to the URI's server and database.
bool Apply(QSqlDatabase &db, const QString &uri, QString *error);

// The URI with any password left out, for messages and logs.
QString Display(const QString &uri);

// The same URI naming another database on the same server (tests and copies make databases).
QString WithDatabase(const QString &uri, const QString &database);

// The dialect statements are translated to on this connection.
JetSql::Dialect DialectOf(const QSqlDatabase &db);
bool IsServer(const QSqlDatabase &db);

// The columns of a table as the driver describes them. A server keeps unquoted names in lower
// case, and so must be asked.
QSqlRecord TableRecord(const QSqlDatabase &db, const QString &table);

} // namespace ServerUri
