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

// Appends the rows of a statement to a record set as they arrive: the columns from its first
// result, then the cells of each row in the same forms.
class TRowSink
{
public:
    explicit TRowSink(TRecordSet *rows) : m_rows(rows) {}

    // One result of a statement: a row of it, or its end (with the rows it held, if any). A row
    // after an end starts the next statement, which replaces what the earlier one gave.
    void take(const PGresult *result, bool last)
    {
        if (!m_open)
            begin(result);
        const int columns = PQnfields(result);
        const int count = PQntuples(result);
        for (int r = 0; r < count; ++r) {
            for (int c = 0; c < columns; ++c) {
                TColumnData &column = m_rows->column(c);
                if (PQgetisnull(result, r, c))
                    column.appendNull();
                else
                    appendCell(column, m_how[std::size_t(c)], m_types[std::size_t(c)], PQgetvalue(result, r, c),
                               PQgetlength(result, r, c));
            }
            m_rows->endRow();
        }
        if (last) {
            m_rows->finishAppending();
            m_open = false;
        }
    }

private:
    void begin(const PGresult *result)
    {
        const int columns = PQnfields(result);
        QList<TRecordSet::Field> fields;
        fields.reserve(columns);
        m_how.assign(std::size_t(columns), Reading::Text);
        m_types.assign(std::size_t(columns), 0);
        for (int c = 0; c < columns; ++c) {
            m_types[std::size_t(c)] = PQftype(result, c);
            m_how[std::size_t(c)] = readingOf(m_types[std::size_t(c)]);
            fields.append(TRecordSet::Field{QString::fromUtf8(PQfname(result, c)),
                                            TRecordSet::StoredType(driverType(m_types[std::size_t(c)])), false});
        }
        m_rows->setFields(fields);
        m_open = true;
    }

    TRecordSet *m_rows;
    std::vector<Reading> m_how;
    std::vector<Oid> m_types;
    bool m_open = false;
};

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

// How a statement's results went: stopped by the progress handler, or the first failure.
struct TOutcome
{
    bool stopped = false;
    bool failed = false;
    QString failure;
    int changes = 0;
};

// Reads the statement's results one by one as they arrive (a row at a time in single-row mode)
// until the connection is free again, handing each to `take` with whether it ends a statement.
// `progress`, when given, is called every few milliseconds, while the server works and while
// rows stream in; when it says stop the statement is cancelled. After a stop or a failure the
// rest is read and dropped, so the connection is clean for the next statement.
template<typename Take>
TOutcome streamResults(PGconn *conn, const std::function<bool()> *progress, Take &&take)
{
    TOutcome out;
    const bool calling = progress && *progress;
    const int socket = PQsocket(conn);
    QElapsedTimer clock;
    clock.start();
    qint64 nextCall = 0;
    const auto tick = [&] {
        if (out.stopped || clock.elapsed() < nextCall)
            return;
        nextCall = clock.elapsed() + kTickMs;
        if (!(*progress)()) {
            out.stopped = true;
            cancelRunning(conn);
        }
    };
    for (unsigned seen = 0;; ++seen) {
        if (calling) {
            // Rows already buffered come without waiting: look at the clock every so many.
            if (seen % 64 == 0)
                tick();
            while (PQisBusy(conn)) {
                tick();
                pollfd wait{socket, POLLIN, 0};
                if (::poll(&wait, 1, kTickMs) < 0 && errno != EINTR)
                    break;
                if (!PQconsumeInput(conn))
                    break; // the connection failed: PQgetResult tells
            }
        }
        const Result result(PQgetResult(conn));
        if (!result)
            break;
        PGresult *r = result.get();
        const bool taking = !out.stopped && !out.failed;
        switch (PQresultStatus(r)) {
        case PGRES_SINGLE_TUPLE:
            if (taking)
                take(r, false);
            break;
        case PGRES_TUPLES_OK:
        case PGRES_COMMAND_OK:
        case PGRES_EMPTY_QUERY:
            if (taking) {
                take(r, true);
                out.changes = QByteArray(PQcmdTuples(r)).toInt();
            }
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
            if (!out.failed) {
                out.failed = true;
                out.failure = driverError(conn, r, u"Unable to create query"_s);
            }
            break;
        }
    }
    return out;
}

bool sendStatement(PGconn *conn, const QString &sql, QString *error)
{
    // What a query of the driver left unread goes, as the driver's own next statement does.
    while (PGresult *stale = PQgetResult(conn))
        PQclear(stale);
    if (PQsendQuery(conn, sql.toUtf8().constData())) {
        // Rows one at a time as they arrive: only one row's result lives beside the record set.
        PQsetSingleRowMode(conn);
        return true;
    }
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
    TRowSink sink(rows);
    const TOutcome out = streamResults(conn, progress, [&sink](const PGresult *r, bool last) { sink.take(r, last); });
    if (out.stopped || out.failed) {
        // Nothing half read: whatever came before a failure, or before the cancel arrived, goes.
        rows->clear();
        if (cancelled)
            *cancelled = out.stopped;
        if (error)
            *error = out.failure.isEmpty() ? driverError(conn, nullptr, u"Unable to create query"_s) : out.failure;
        return false;
    }
    if (changes)
        *changes = out.changes;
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
    // Read the way ReadPgRows reads, a row at a time, so the comparison is fair.
    qint64 rows = 0;
    bool open = false;
    // Something the compiler cannot prove unused, so every cell is really touched.
    volatile quint64 sink = 0;
    const TOutcome out = streamResults(conn, nullptr, [&](const PGresult *r, bool last) {
        if (!open)
            rows = 0; // a later statement's rows replace an earlier one's
        open = !last;
        const int count = PQntuples(r);
        const int columns = PQnfields(r);
        for (int row = 0; row < count; ++row) {
            quint64 seen = 0;
            for (int c = 0; c < columns; ++c)
                seen += quint64(PQgetlength(r, row, c)) + quint64(PQgetvalue(r, row, c)[0]);
            sink = sink + seen;
        }
        rows += count;
    });
    if (out.failed) {
        if (error)
            *error = out.failure;
        return -1;
    }
    return rows;
}
