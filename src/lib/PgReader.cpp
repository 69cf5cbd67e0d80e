#include "PgReader.h"

#include "RecordSet.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlDriver>

#include <libpq-fe.h>

#include <charconv>
#include <memory>
#include <vector>

#include <cerrno>
#include <poll.h>

using namespace Qt::StringLiterals;

namespace {

// How long the reader waits on the server's socket between calls of the progress handler.
constexpr int kTickMs = 2;

// Type numbers of the server's built-in types (pg_type.oid; fixed across versions).
enum : Oid {
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    RegProcOid = 24,
    Int4Oid = 23,
    OidOid = 26,
    XidOid = 28,
    CidOid = 29,
    Float4Oid = 700,
    Float8Oid = 701,
    DateOid = 1082,
    TimeOid = 1083,
    TimestampOid = 1114,
    TimestampTzOid = 1184,
    TimeTzOid = 1266,
    NumericOid = 1700,
};

struct ResultDeleter
{
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

PGconn *handleOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    // PGconn is libpq's name for struct pg_conn; the variant carries the latter.
    if (!v.isValid() || (qstrcmp(v.typeName(), "pg_conn*") != 0 && qstrcmp(v.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(v.data());
}

// The type the Qt driver gives a column of this server type.
QMetaType::Type driverType(Oid type)
{
    switch (type) {
    case BoolOid:
        return QMetaType::Bool;
    case Int8Oid:
        return QMetaType::LongLong;
    case Int2Oid:
    case Int4Oid:
    case OidOid:
    case RegProcOid:
    case XidOid:
    case CidOid:
        return QMetaType::Int;
    case NumericOid:
    case Float4Oid:
    case Float8Oid:
        return QMetaType::Double;
    case DateOid:
        return QMetaType::QDate;
    case TimeOid:
    case TimeTzOid:
        return QMetaType::QTime;
    case TimestampOid:
    case TimestampTzOid:
        return QMetaType::QDateTime;
    case ByteaOid:
        return QMetaType::QByteArray;
    default:
        return QMetaType::QString;
    }
}

// A cell of a type the fast paths leave alone, the way the driver reads it.
QVariant driverValue(Oid type, const char *text, int length)
{
    const QString s = QString::fromUtf8(text, length);
    switch (driverType(type)) {
    case QMetaType::QDate:
        return QDate::fromString(s, Qt::ISODate);
    case QMetaType::QTime:
        return QTime::fromString(s, Qt::ISODate);
    case QMetaType::QDateTime: {
        QString iso = s;
        // The server writes a zone as +08; the ISO reader wants +08:00.
        if (iso.size() >= 3 && (iso.at(iso.size() - 3) == u'+' || iso.at(iso.size() - 3) == u'-'))
            iso += u":00"_s;
        return QDateTime::fromString(iso, Qt::ISODate).toLocalTime();
    }
    case QMetaType::QByteArray: {
        size_t size = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
        const QByteArray value(reinterpret_cast<const char *>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return value;
    }
    default:
        return s;
    }
}

double realOf(const char *text, int length)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(text, text + length, value);
    if (ec == std::errc() && end == text + length)
        return value;
    return QByteArray::fromRawData(text, length).toDouble(); // a form from_chars does not take
}

// How a column's cells are read: the program's own types straight from the text, the rest the
// way the driver reads them.
enum class Reading { Integer, Boolean, Real, Date, Text, Driver };

Reading readingOf(Oid type)
{
    switch (driverType(type)) {
    case QMetaType::Bool:
        return Reading::Boolean;
    case QMetaType::Int:
    case QMetaType::LongLong:
        return Reading::Integer;
    case QMetaType::Double:
        return Reading::Real;
    case QMetaType::QDate:
        return Reading::Date;
    case QMetaType::QString:
        return Reading::Text;
    default:
        return Reading::Driver;
    }
}

void appendCell(TColumnData &column, Reading how, Oid type, const char *text, int length)
{
    switch (how) {
    case Reading::Integer: {
        qint64 value = 0;
        std::from_chars(text, text + length, value);
        column.appendInteger(value);
        return;
    }
    case Reading::Boolean:
        column.appendInteger(text[0] == 't' ? 1 : 0);
        return;
    case Reading::Real:
        column.appendReal(realOf(text, length));
        return;
    case Reading::Date:
        // The connection writes dates as ISO: already the yyyy-MM-dd a data file holds.
        if (length == 10) {
            column.appendText(text, length);
            return;
        }
        break;
    case Reading::Text:
        column.appendText(text, length);
        return;
    case Reading::Driver:
        break;
    }
    column.append(TRecordSet::StoredForm(driverValue(type, text, length)));
}

void fillRows(const PGresult *result, TRecordSet *rows)
{
    const int columns = PQnfields(result);
    const int count = PQntuples(result);
    QList<TRecordSet::Field> fields;
    fields.reserve(columns);
    std::vector<Reading> how(std::size_t(columns), Reading::Text);
    std::vector<Oid> types(std::size_t(columns), 0);
    for (int c = 0; c < columns; ++c) {
        types[std::size_t(c)] = PQftype(result, c);
        how[std::size_t(c)] = readingOf(types[std::size_t(c)]);
        fields.append(TRecordSet::Field{QString::fromUtf8(PQfname(result, c)),
                                        TRecordSet::StoredType(driverType(types[std::size_t(c)])), false});
    }
    rows->setFields(fields);
    for (int c = 0; c < columns; ++c) {
        const Reading h = how[std::size_t(c)];
        const TColumnData::Kind kind = h == Reading::Integer || h == Reading::Boolean ? TColumnData::Integer
                                       : h == Reading::Real                             ? TColumnData::Real
                                                                                        : TColumnData::Text;
        rows->column(c).reserve(std::size_t(count), kind);
    }
    // Row by row, in the order the result holds them: a row's cells lie together there.
    for (int r = 0; r < count; ++r) {
        for (int c = 0; c < columns; ++c) {
            TColumnData &column = rows->column(c);
            if (PQgetisnull(result, r, c))
                column.appendNull();
            else
                appendCell(column, how[std::size_t(c)], types[std::size_t(c)], PQgetvalue(result, r, c),
                           PQgetlength(result, r, c));
        }
        rows->endRow();
    }
    rows->finishAppending();
}

// The driver's wording of a failure: the server's message, its SQLSTATE, then what failed.
QString driverError(PGconn *conn, const PGresult *result, const QString &what)
{
    QString message = QString::fromUtf8(PQerrorMessage(conn));
    if (result)
        message += u"(%1)"_s.arg(QLatin1StringView(PQresultErrorField(result, PG_DIAG_SQLSTATE)));
    if (!message.isEmpty() && !message.endsWith(u'\n'))
        message += u' ';
    return message + u"QPSQL: "_s + what;
}

void cancelRunning(PGconn *conn)
{
    PGcancel *cancel = PQgetCancel(conn);
    if (!cancel)
        return;
    char why[256];
    PQcancel(cancel, why, int(sizeof why)); // the server's answer is the statement's failure
    PQfreeCancel(cancel);
}

// Waits for the server while calling `progress`; cancels the statement when it says stop. True
// when it did.
bool waitCalling(PGconn *conn, const std::function<bool()> &progress)
{
    bool stopped = false;
    const int socket = PQsocket(conn);
    while (PQisBusy(conn)) {
        if (!stopped && !progress()) {
            stopped = true;
            cancelRunning(conn);
        }
        pollfd wait{socket, POLLIN, 0};
        if (::poll(&wait, 1, kTickMs) < 0 && errno != EINTR)
            break;
        if (!PQconsumeInput(conn))
            break; // the connection failed: PQgetResult tells
    }
    return stopped;
}

// Takes every result of the statement until the connection is free again; the last one that
// succeeded, or null with the first failure in *failure.
Result collectResults(PGconn *conn, QString *failure)
{
    Result last;
    bool failed = false;
    while (PGresult *next = PQgetResult(conn)) {
        Result r(next);
        switch (PQresultStatus(next)) {
        case PGRES_TUPLES_OK:
        case PGRES_COMMAND_OK:
        case PGRES_EMPTY_QUERY:
            last = std::move(r);
            break;
        case PGRES_COPY_OUT: {
            char *buffer = nullptr;
            while (PQgetCopyData(conn, &buffer, 0) > 0)
                PQfreemem(buffer);
            break;
        }
        case PGRES_COPY_IN:
            PQputCopyEnd(conn, "no data from this program");
            break;
        default:
            if (!failed) {
                failed = true;
                *failure = driverError(conn, next, u"Unable to create query"_s);
            }
            break;
        }
    }
    if (failed)
        last.reset();
    return last;
}

bool sendStatement(PGconn *conn, const QString &sql, QString *error)
{
    // What a query of the driver left unread goes, as the driver's own next statement does.
    while (PGresult *stale = PQgetResult(conn))
        PQclear(stale);
    if (PQsendQuery(conn, sql.toUtf8().constData()))
        return true;
    if (error)
        *error = driverError(conn, nullptr, u"Unable to send query"_s);
    return false;
}

} // namespace

bool CanReadPgRows(const QSqlDatabase &db)
{
    return handleOf(db) != nullptr;
}

bool ReadPgRows(const QSqlDatabase &db, const QString &sql, TRecordSet *rows, QString *error,
                const std::function<bool()> *progress, bool *cancelled, int *changes)
{
    if (cancelled)
        *cancelled = false;
    if (changes)
        *changes = 0;
    rows->clear();
    PGconn *conn = handleOf(db);
    if (!conn) {
        if (error)
            *error = u"not an open PostgreSQL connection"_s;
        return false;
    }
    if (!sendStatement(conn, sql, error))
        return false;
    const bool stopped = progress && *progress && waitCalling(conn, *progress);
    QString failure;
    Result result = collectResults(conn, &failure);
    if (stopped) {
        // Whatever the server managed before the cancel arrived, the person asked for nothing.
        if (cancelled)
            *cancelled = true;
        if (error)
            *error = failure.isEmpty() ? driverError(conn, nullptr, u"Unable to create query"_s) : failure;
        return false;
    }
    if (!result) {
        if (error)
            *error = failure.isEmpty() ? driverError(conn, nullptr, u"Unable to create query"_s) : failure;
        return false;
    }
    if (changes)
        *changes = QByteArray(PQcmdTuples(result.get())).toInt();
    fillRows(result.get(), rows);
    return true;
}

qint64 StepPgRows(const QSqlDatabase &db, const QString &sql, QString *error)
{
    PGconn *conn = handleOf(db);
    if (!conn) {
        if (error)
            *error = u"not an open PostgreSQL connection"_s;
        return -1;
    }
    if (!sendStatement(conn, sql, error))
        return -1;
    QString failure;
    const Result result = collectResults(conn, &failure);
    if (!result) {
        if (error)
            *error = failure;
        return -1;
    }
    const int rows = PQntuples(result.get());
    const int columns = PQnfields(result.get());
    // Something the compiler cannot prove unused, so every cell is really touched.
    volatile quint64 sink = 0;
    for (int r = 0; r < rows; ++r) {
        quint64 seen = 0;
        for (int c = 0; c < columns; ++c)
            seen += quint64(PQgetlength(result.get(), r, c)) + quint64(PQgetvalue(result.get(), r, c)[0]);
        sink = sink + seen;
    }
    return rows;
}
