#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class QSqlDatabase;

// The data file: its objects, its version, how a new one is made, how an older one is
// upgraded and how one is checked.
namespace Schema {

// The schema version this program writes. A file of a later version is refused; an earlier
// one is upgraded when it is opened for writing. Files made by hand may carry 0 (read as 1).
inline constexpr int Version = 3;
// PRAGMA application_id of our files: "QYBK". Files made by hand may carry 0.
inline constexpr int ApplicationId = 0x5159424B;

enum class ObjectType { Table, Index, Trigger, View };
// The type as sqlite_master spells it: "table", "index", "trigger", "view".
QString TypeName(ObjectType type);

// One object of the data file as this program creates it.
struct Object
{
    ObjectType type;
    QString name;
    QString table; // the table it belongs to (for a table, itself)
    QString sql; // the CREATE statement
    int since = 1; // the schema version that brought it
    // The statements that make it on a server, where they differ from the file's beyond the words
    // ServerDdl changes (triggers run functions there); empty: ServerDdl(sql).
    QStringList serverSql = {};
};

// The data can be a file (SQLite) or a PostgreSQL database: one description, two forms.
// A file's column declaration or CREATE statement as a server takes it: its types, its
// case-blind text (the collation qy_nocase), its auto-numbered keys, its dates as dates.
QString ServerDdl(const QString &sql);
// What a server database needs before any object: the collation of case-blind text.
QStringList ServerSetup();
// The statements that make `object` on a server.
QStringList ServerStatements(const Object &object);
// Whether `db` is a server connection.
bool IsServer(const QSqlDatabase &db);

// Takes an open file from version `from` to from + 1 inside the upgrade's transaction. The
// objects of version from + 1 already exist when it runs; it may run further statements and
// fill the new tables from the rows already there. False with the reason in *error.
using UpgradeFunction = std::function<bool(const QSqlDatabase &db, QString *error)>;
struct UpgradeStep
{
    int from;
    UpgradeFunction run; // may be empty when creating the new objects is all there is to do
};

// A schema: its version, every object it has (in creation order, tables before what refers
// to them) and the ordered upgrade steps from version 1 up to it.
struct Definition
{
    int version = Version;
    QList<Object> objects;
    QList<UpgradeStep> steps;

    // The objects a file of `fileVersion` holds (those that came with it or before).
    QList<Object> objectsOf(int fileVersion) const;
};

// This program's schema. A later version adds its own objects to the list in Schema.cpp
// (with `since` set to it) and appends one upgrade step: new files get the objects, older
// files get them through the step, and every open and check expects them.
const Definition &Current();

// The five tables and the columns every screen relies on; other columns may exist.
struct Table
{
    QString name;
    QStringList columns;
};
const QList<Table> &Tables();

// Date columns hold yyyy-MM-dd text.
bool IsDateField(const QString &fieldName);

// The statements that create an empty data file (on a server: an empty database): every object,
// the application id and the version.
QStringList CreateStatements(const Definition &definition = Current(), bool server = false);

// The table a server database keeps its application id and version in (a file has PRAGMAs).
inline constexpr const char *VersionTable = "QYBookSchema";

// Creates the tables, the reserved users, starter input lists and one book in an empty database
// on a server (`uri`), in one transaction. Refuses a database that holds tables already.
bool CreateServerData(const QString &uri, QString *error);
// CreateDataFile or CreateServerData, by what `target` names.
bool CreateData(const QString &target, QString *error);

// Creates a new data file with the reserved users, starter input lists and one book.
// Refuses an existing file; leaves nothing behind when it fails.
bool CreateDataFile(const QString &fileName, QString *error);

// Runs statements in order; false with the failing one and the engine's words in *error.
bool RunStatements(const QSqlDatabase &db, const QStringList &statements, QString *error);

// Brings an open file of an older version up to the definition's version in one
// transaction (all steps or none). True when the file is current afterwards; *upgradedFrom
// gets the version it had when it was upgraded, else 0.
bool Upgrade(
    const QSqlDatabase &db, QString *error, int *upgradedFrom = nullptr, const Definition &definition = Current());

// How far a check goes. Open: what every open does, cheap at any size (header,
// application id, version, schema objects, columns and relations). Quick adds quick_check and
// the foreign key check (backups and restores); Full uses integrity_check instead (the
// admin tool's check).
enum class Depth { Open, Quick, Full };

// What is wrong with a file, told apart because each asks something else of the person.
enum class Health {
    Ok,
    Missing, // no such file
    NotDataFile, // not an SQLite database, not ours, or without our tables
    Damaged, // pages or rows broken
    Incomplete, // relations, triggers or views of ours missing
    Foreign, // tables, triggers or views that this program does not create
    Newer, // made by a later version of the program
    Busy, // locked by another program for longer than we wait
    NeedsRecovery, // a crash left a journal that a read-write open rolls back
    Unreadable // cannot be opened or read for another reason
};

struct Report
{
    Health health = Health::Ok; // the kind of the first problem
    QStringList problems; // why the file is refused; empty when it is sound
    QStringList notes; // what is tolerated (extra indexes) or will happen (upgrade)
    int version = 0; // the file's PRAGMA user_version
    QList<std::pair<QString, qint64>> rowCounts; // rows of each of the five tables (Depth::Full)
    bool ok() const { return problems.isEmpty(); }
};

// Checks an open connection. The connection must have foreign keys on (as ours do).
Report Inspect(const QSqlDatabase &db, Depth depth, const Definition &definition = Current());

// Opens `fileName` read-only on a private connection and checks it. Waits up to
// `busyTimeoutMs` for another program's write lock. A server URI is checked the same way over a
// connection of its own.
Report InspectFile(const QString &fileName, Depth depth, int busyTimeoutMs = 5000);

// The validation of backups and restores: InspectFile at Depth::Quick; the message names
// the file and every problem.
bool IsDataFile(const QString &fileName, QString *error);

// The starter content of a new file (also used by the demo data).
QStringList StarterReasons();
QStringList StarterClerks();
QStringList StarterPayMethods();

} // namespace Schema
