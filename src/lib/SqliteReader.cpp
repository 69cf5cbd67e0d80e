/*
 * Reads and steps SQL statements through the raw SQLite handle behind a Qt SQL connection, without
 * going through the driver's per-cell result path. Every public function first calls handleOf, and
 * fails or does nothing when it yields null. ReadSqliteRows prepares one statement and builds
 * field descriptions from the column metadata. It then steps the rows, appending each cell by its
 * storage class into the record set's columns. StepSqliteRows steps the same way but only touches
 * the values. The data stamp and the progress-handler pair let callers detect outside changes and
 * interrupt a running statement.
 */
#include "SqliteReader.h"

#include "RecordSet.h"

#include <QSqlDatabase>
#include <QSqlDriver>

#include <sqlite3.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Gives the engine handle only when the connection is open and its driver's handle variant carries
// the type name "sqlite3*"; a closed connection or any other driver gives null.
sqlite3 *handleOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The variant stores the pointer itself, so data() points at a sqlite3* that is dereferenced
    // once.
    return *static_cast<sqlite3 *const *>(v.data());
}

// Matches substrings of the declared type in a fixed order: "bool" is tested before "int", and
// "int" before the real types. So "BIGINT" gives LongLong, "DOUBLE PRECISION" gives Double and
// "VARCHAR(20)" gives QString. An expression column has no declaration and gets UnknownType.
QMetaType::Type typeOfDeclaration(const char *declared)
{
    if (!declared)
        return QMetaType::UnknownType;
    const QByteArray d = QByteArray(declared).toLower();
    if (d.contains("bool"))
        return QMetaType::Bool;
    if (d.contains("int"))
        return QMetaType::LongLong;
    if (d.contains("real") || d.contains("floa") || d.contains("doub") || d.contains("numeric") || d.contains("decimal"))
        return QMetaType::Double;
    if (d.contains("blob"))
        return QMetaType::QByteArray;
    return QMetaType::QString;
}

} // namespace

bool CanReadSqliteRows(const QSqlDatabase &db)
{
    return handleOf(db) != nullptr;
}

bool ReadSqliteRows(const QSqlDatabase &db, const QString &sql, TRecordSet *rows, QString *error, int *changes)
{
    sqlite3 *handle = handleOf(db);
    if (!handle) {
        if (error)
            *error = u"not an open SQLite connection"_s;
        return false;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    // Only the first statement of the text is prepared; tail is not looked at, so anything after
    // it never runs.
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, &tail) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(handle));
        // Finalizing a null statement does nothing, so this call needs no check of what prepare
        // left.
        sqlite3_finalize(stmt);
        return false;
    }
    // Prepare succeeded without a statement; the record set gets no fields, and *changes is left
    // as the caller set it.
    if (!stmt) { // only blanks or a comment
        rows->setFields({});
        return true;
    }
    const int columns = sqlite3_column_count(stmt);
    QList<TRecordSet::Field> fields;
    for (int c = 0; c < columns; ++c) {
        TRecordSet::Field f;
        // The name is the one the result gives the column, alias included.
        f.name = QString::fromUtf8(sqlite3_column_name(stmt, c));
        f.type = typeOfDeclaration(sqlite3_column_decltype(stmt, c));
        const char *table = sqlite3_column_table_name(stmt, c);
        const char *origin = sqlite3_column_origin_name(stmt, c);
        const char *database = sqlite3_column_database_name(stmt, c);
        int primaryKey = 0, autoIncrement = 0;
        // Table and origin names are null for expressions and computed columns, so those never get
        // autoValue. A column declared "id INTEGER PRIMARY KEY" gets true; "code TEXT PRIMARY KEY"
        // gets false, because its type is not LongLong.
        if (table && origin
            && sqlite3_table_column_metadata(handle, database, table, origin, nullptr, nullptr, nullptr, &primaryKey,
                                             &autoIncrement)
                   == SQLITE_OK)
            f.autoValue = primaryKey && f.type == QMetaType::LongLong;
        fields.append(f);
    }
    // Fields are set before the first row so that column(c) exists for every index the loop uses.
    rows->setFields(fields);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            TColumnData &column = rows->column(c);
            // One call into the statement per cell; the value is read on this thread only.
            sqlite3_value *value = sqlite3_column_value(stmt, c);
            // The branch follows each value's own storage class, not the declared type. An INTEGER
            // column that holds text in one row appends text for that row.
            switch (sqlite3_value_type(value)) {
            case SQLITE_INTEGER:
                column.appendInteger(sqlite3_value_int64(value));
                break;
            case SQLITE_FLOAT:
                column.appendReal(sqlite3_value_double(value));
                break;
            case SQLITE_TEXT: {
                // Kept as the engine gives it; converted when a cell is shown, sorted or exported.
                const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(value));
                column.appendText(bytes, sqlite3_value_bytes(value));
                break;
            }
            case SQLITE_BLOB:
                column.append(QVariant(QByteArray(static_cast<const char *>(sqlite3_value_blob(value)),
                                                  sqlite3_value_bytes(value))));
                break;
            default:
                column.appendNull();
                break;
            }
        }
        // Called once per row, after every column has received exactly one cell.
        rows->endRow();
    }
    // A step that ends in anything but DONE (error, busy, interrupt) drops the rows read so far,
    // so a failed read never leaves partial data.
    if (rc != SQLITE_DONE) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_finalize(stmt);
        rows->clear();
        return false;
    }
    // The count of rows changed by the connection's most recent insert, update or delete; a plain
    // select leaves the previous count in place.
    if (changes)
        *changes = sqlite3_changes(handle);
    sqlite3_finalize(stmt);
    // Reached only after the statement ran to DONE.
    rows->finishAppending();
    return true;
}

qint64 StepSqliteRows(const QSqlDatabase &db, const QString &sql, QString *error)
{
    sqlite3 *handle = handleOf(db);
    if (!handle) {
        if (error)
            *error = u"not an open SQLite connection"_s;
        return -1;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_finalize(stmt);
        return -1;
    }
    // A blank or comment-only text counts as zero rows, not as a failure.
    if (!stmt)
        return 0;
    const int columns = sqlite3_column_count(stmt);
    qint64 rows = 0;
    // Something the compiler cannot prove unused, so every value is really read.
    volatile quint64 sink = 0;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        ++rows;
        // Each cell's integer, nonzero flag, length and buffer address are summed so that every
        // accessor really runs. The total itself means nothing.
        quint64 seen = 0;
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                seen += quint64(sqlite3_column_int64(stmt, c));
                break;
            case SQLITE_FLOAT:
                // Converting the double to a 0/1 flag avoids turning a huge or NaN value into an
                // integer, which is undefined.
                seen += quint64(sqlite3_column_double(stmt, c) != 0.0);
                break;
            case SQLITE_TEXT:
                seen += quint64(sqlite3_column_bytes(stmt, c)) + quintptr(sqlite3_column_text(stmt, c));
                break;
            case SQLITE_BLOB:
                seen += quint64(sqlite3_column_bytes(stmt, c)) + quintptr(sqlite3_column_blob(stmt, c));
                break;
            default:
                break;
            }
        }
        sink = sink + seen;
    }
    if (rc != SQLITE_DONE) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_finalize(stmt);
        return -1;
    }
    sqlite3_finalize(stmt);
    return rows;
}

TDataStamp SqliteDataStamp(const QSqlDatabase &db)
{
    sqlite3 *handle = handleOf(db);
    // A connection inside an open transaction gets an empty stamp, since a rollback there could
    // undo changes the counter already counted.
    if (!handle || !sqlite3_get_autocommit(handle))
        return {};
    TDataStamp stamp;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(handle, "PRAGMA data_version", -1, &stmt, nullptr) == SQLITE_OK && stmt
        && sqlite3_step(stmt) == SQLITE_ROW)
        stamp.version = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    // The change total is filled only when the data_version read produced a non-negative version.
    if (stamp.version >= 0)
        stamp.changes = sqlite3_total_changes64(handle);
    return stamp;
}

namespace {

// Adapts the std::function to the engine's C callback. A true result returns 0, so the statement
// continues; false returns 1, which aborts it with SQLITE_INTERRUPT.
int callProgressHandler(void *handler)
{
    return (*static_cast<std::function<bool()> *>(handler))() ? 0 : 1;
}

} // namespace

void SetSqliteProgressHandler(const QSqlDatabase &db, std::function<bool()> *handler)
{
    sqlite3 *handle = handleOf(db);
    if (!handle)
        return;
    // About a millisecond of work between calls.
    constexpr int kSteps = 20000;
    // A null pointer or an empty function removes any handler. Only the pointer is registered, so
    // the function object must stay alive as long as it is set.
    if (handler && *handler)
        sqlite3_progress_handler(handle, kSteps, &callProgressHandler, handler);
    else
        sqlite3_progress_handler(handle, 0, nullptr, nullptr);
}

// Reads the connection's latest error code, so the answer holds only until the next call changes
// that code.
bool SqliteWasInterrupted(const QSqlDatabase &db)
{
    sqlite3 *handle = handleOf(db);
    return handle && sqlite3_errcode(handle) == SQLITE_INTERRUPT;
}
