// The PostgreSQL result reader on the Qt driver's own connection: the values it keeps, the
// driver's wording of failures, the shared session, and a statement cancelled from its progress.
#include "PgReader.h"
#include "RecordSet.h"
#include "ServerUri.h"
#include "TestSupport.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// Runs ReadPgRows and StepPgRows beside QSqlQuery on one QPSQL connection, which init opens for
// each case from the server URI, and compares what each of them gives.
class TestPgReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void storedForms_data();
    void storedForms();
    void manyRowsWithNulls();
    void driverWording_data();
    void driverWording();
    void failureAfterManyRows_data();
    void failureAfterManyRows();
    void severalStatements_data();
    void severalStatements();
    void sharesTheDriversSession();
    void cancelledFromProgress();
    void progressWhileTheServerWorks();

private:
    // Looks the connection up by name on each use, so the fixture holds no copy of the handle
    // between cases.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name); }
    // Describes the test server; an invalid one skips the case.
    std::unique_ptr<TestSupport::TServerDatabase> m_server;
    // Stays empty until init names the connection, so cleanup after an early skip has nothing to
    // close.
    QString m_name;
};

void TestPgReader::init()
{
    m_server = std::make_unique<TestSupport::TServerDatabase>();
    if (!m_server->isValid())
        QSKIP(qPrintable(m_server->reason()));
    m_name = u"pgreader"_s;
    QSqlDatabase::removeDatabase(m_name); // left by a case whose init failed
    QSqlDatabase d = QSqlDatabase::addDatabase(u"QPSQL"_s, m_name);
    // CanReadPgRows answers false for a connection that is not yet open and true once it is.
    QVERIFY(!CanReadPgRows(d)); // not open yet
    QString why;
    // ServerUri::Apply fills the connection's settings from the URI and explains any failure in
    // why.
    QVERIFY2(ServerUri::Apply(d, m_server->uri(), &why), qPrintable(why));
    QVERIFY2(d.open(), qPrintable(d.lastError().text()));
    QVERIFY(CanReadPgRows(d));
}

void TestPgReader::cleanup()
{
    if (!m_name.isEmpty()) {
        // Closed before removal, through the temporary handle database() returns.
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
        m_name.clear();
    }
    // The server object goes only after the connection that uses it has been removed.
    m_server.reset();
}

// Each value as a data file keeps it, and as the driver's value in that form.
void TestPgReader::storedForms_data()
{
    // kind is the TColumnData kind the reader stores, type the QMetaType the field reports, and
    // expected the value read back; a null expected value stands for SQL NULL.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("expected");
    const int integer = TColumnData::Integer, real = TColumnData::Real, text = TColumnData::Text;
    const int longlong = QMetaType::LongLong, dbl = QMetaType::Double, str = QMetaType::QString;
    // Every integer width is kept as a 64-bit integer.
    QTest::newRow("bigint") << u"CAST(-9223372036854775807 AS bigint)"_s << integer << longlong
                            << QVariant(qlonglong(-9223372036854775807LL));
    QTest::newRow("integer") << u"CAST(2147483647 AS integer)"_s << integer << longlong << QVariant(qlonglong(2147483647));
    QTest::newRow("smallint") << u"CAST(-3 AS smallint)"_s << integer << longlong << QVariant(qlonglong(-3));
    // Booleans become 1 and 0 in an integer column.
    QTest::newRow("true") << u"true"_s << integer << longlong << QVariant(qlonglong(1));
    QTest::newRow("false") << u"1 > 2"_s << integer << longlong << QVariant(qlonglong(0));
    // Exact numerics are kept as doubles: numeric(18,2) reads as -1234567.89.
    QTest::newRow("numeric") << u"CAST(-1234567.89 AS numeric(18,2))"_s << real << dbl << QVariant(-1234567.89);
    // The server adds the numerics exactly, so the sum reads as the double nearest 0.3, while the
    // double row below keeps the binary result of 0.1 * 3.
    QTest::newRow("sum of numeric") << u"(SELECT SUM(x) FROM (VALUES (0.1), (0.2)) AS w(x))"_s << real << dbl
                                    << QVariant(0.3);
    QTest::newRow("double") << u"CAST(0.1 AS double precision) * 3"_s << real << dbl << QVariant(0.1 * 3);
    QTest::newRow("real") << u"CAST(1.5 AS real)"_s << real << dbl << QVariant(1.5);
    QTest::newRow("infinity") << u"CAST('-Infinity' AS double precision)"_s << real << dbl << QVariant(-qInf());
    // Dates and timestamps are kept as text.
    QTest::newRow("date") << u"CAST('2024-02-29' AS date)"_s << text << str << QVariant(u"2024-02-29"_s);
    // A timestamp at midnight drops its time and reads as a bare date.
    QTest::newRow("midnight") << u"CAST('2024-02-29 00:00:00' AS timestamp)"_s << text << str
                              << QVariant(u"2024-02-29"_s);
    // Fractions of a second are cut off: .75 does not round 09 up to 10.
    QTest::newRow("timestamp") << u"CAST('2024-02-29 13:05:09.75' AS timestamp)"_s << text << str
                               << QVariant(u"2024-02-29 13:05:09"_s);
    // Tab and backslash pass through unchanged, and non-ASCII text keeps its characters.
    QTest::newRow("text") << u"CAST('青柚 \t\\ 流水帐' AS text)"_s << text << str << QVariant(u"青柚 \t\\ 流水帐"_s);
    QTest::newRow("empty text") << u"CAST('' AS varchar(10))"_s << text << str << QVariant(u""_s);
    // For nulls the kind column is not compared, only the field type and the null itself.
    QTest::newRow("null bigint") << u"CAST(NULL AS bigint)"_s << integer << longlong << QVariant();
    // A null date leaves its column Empty, while the field type is still QString.
    QTest::newRow("null date") << u"CAST(NULL AS date)"_s << int(TColumnData::Empty) << str << QVariant();
}

void TestPgReader::storedForms()
{
    QFETCH(QString, expression);
    QFETCH(int, kind);
    QFETCH(int, type);
    QFETCH(QVariant, expected);
    // Each expression is read as the single column v.
    const QString sql = u"SELECT "_s + expression + u" AS v"_s;
    TRecordSet rows;
    QString error;
    QVERIFY2(ReadPgRows(db(), sql, &rows, &error), qPrintable(error));
    QCOMPARE(rows.fieldCount(), 1);
    QCOMPARE(rows.field(0).name, u"v"_s);
    QCOMPARE(int(rows.field(0).type), type);
    QCOMPARE(rows.recordCount(), 1);
    const QVariant got = rows.value(0, 0);
    if (expected.isNull()) {
        // A null shows both through isNull and as a null QVariant.
        QVERIFY(rows.isNull(0, 0));
        QVERIFY(got.isNull());
    } else {
        QCOMPARE(int(rows.kind(0)), kind);
        QCOMPARE(got.typeId(), expected.typeId());
        // Doubles go through QCOMPARE's floating-point comparison, which also counts equal
        // infinities as equal.
        if (expected.typeId() == QMetaType::Double)
            QCOMPARE(got.toDouble(), expected.toDouble());
        else
            QCOMPARE(got, expected);
    }

    // The driver's own reading, put in the stored form, is the same value.
    QSqlQuery q(db());
    QVERIFY2(q.exec(sql) && q.next(), qPrintable(q.lastError().text()));
    // StoredForm puts the driver's value into the reader's form, so a driver timestamp also comes
    // out as the same text.
    const QVariant driver = TRecordSet::StoredForm(q.value(0));
    QCOMPARE(driver.isNull(), got.isNull());
    if (!got.isNull())
        QCOMPARE(driver.toString(), got.toString());
}

// A result as long as a year's vouchers: every row, the nulls where they were, columns by kind.
void TestPgReader::manyRowsWithNulls()
{
    // Row i has a null amount when i is a multiple of 1000 (50 rows) and a null remark when it is
    // a multiple of 7 (50000 / 7 = 7142 rows); day cycles every 366 values from 2020-01-01.
    const QString sql = u"SELECT i AS MoneyIndex, CASE WHEN i % 1000 = 0 THEN NULL ELSE i * 0.01 END AS amount,"
                        " CAST(DATE '2020-01-01' + i % 366 AS date) AS day,"
                        " CASE WHEN i % 7 = 0 THEN NULL ELSE 'r' || i END AS remark"
                        " FROM generate_series(1, 50000) AS s(i) ORDER BY i"_s;
    TRecordSet rows;
    QString error;
    QVERIFY2(ReadPgRows(db(), sql, &rows, &error), qPrintable(error));
    QCOMPARE(rows.recordCount(), 50000);
    // The server folds the unquoted alias MoneyIndex to lower case, and the reader keeps that
    // spelling.
    QCOMPARE(rows.fieldNames(), QStringList({u"moneyindex"_s, u"amount"_s, u"day"_s, u"remark"_s}));
    // The first column is reported as the key field.
    QCOMPARE(rows.keyField(), u"moneyindex"_s);
    QCOMPARE(rows.kind(1), TColumnData::Real);
    QCOMPARE(rows.kind(2), TColumnData::Text);
    long double sum = 0;
    int nullAmounts = 0, nullRemarks = 0;
    // Row r holds i = r + 1 in its integer column.
    for (int r = 0; r < rows.recordCount(); ++r) {
        QCOMPARE(rows.columnData(0).integer(std::size_t(r)), qint64(r + 1));
        nullAmounts += rows.isNull(r, 1);
        nullRemarks += rows.isNull(r, 3);
        sum += rows.number(r, 1);
    }
    QCOMPARE(nullAmounts, 50);
    QCOMPARE(nullRemarks, 50000 / 7);
    // The long double sum over number() agrees with ColumnSum for the amount column.
    QCOMPARE(double(sum), ColumnSum(rows, 1));
    // Row 999 is i = 1000, a null amount, which reads as empty text; row 1000 is i = 1001, so it
    // reads 10.01.
    QCOMPARE(rows.text(999, 1), QString());
    QCOMPARE(rows.text(1000, 1), u"10.01"_s);
    // Row 0 is i = 1, one day after 2020-01-01; row 365 is i = 366, and 366 % 366 = 0 gives
    // 2020-01-01 again.
    QCOMPARE(rows.text(0, 2), u"2020-01-02"_s);
    QCOMPARE(rows.text(365, 2), u"2020-01-01"_s);
    QCOMPARE(rows.text(6, 3), QString());
    QCOMPARE(rows.text(49999, 3), u"r50000"_s);

    // Sorting and bookmarks work on what was read.
    QVERIFY(rows.sort(u"amount DESC"_s));
    // The largest non-null amount is at i = 49999, because i = 50000 is null.
    QCOMPARE(rows.value(0, 0), QVariant(qlonglong(49999)));
    // The 50 nulls fill the last positions in fetched order, and i = 1000 is the first of them:
    // 50000 - 50 = 49950.
    QCOMPARE(rows.findBookmark(QVariant(qlonglong(1000))), 50000 - 50); // nulls last, in fetched order
}

void TestPgReader::driverWording_data()
{
    QTest::addColumn<QString>("sql");
    // Each statement fails at a different stage: parsing, naming a table, naming a column, during
    // execution once i reaches 3, and casting an invalid date.
    QTest::newRow("syntax") << u"SELEKT 1"_s;
    QTest::newRow("unknown table") << u"SELECT * FROM NoSuchTable"_s;
    QTest::newRow("unknown column") << u"SELECT nothing FROM generate_series(1, 2)"_s;
    QTest::newRow("while running") << u"SELECT 1 / (i - 3) FROM generate_series(1, 5) AS s(i)"_s;
    QTest::newRow("bad cast") << u"SELECT CAST(x AS date) FROM (VALUES ('2024-02-30')) AS v(x)"_s;
}

// A failure reads the way the driver words it: messages shown and compared stay as they were.
void TestPgReader::driverWording()
{
    QFETCH(QString, sql);
    TRecordSet rows;
    // The set starts with a field and a row, so the check below shows that a failure clears it.
    rows.setFields({TRecordSet::Field{u"old"_s}});
    rows.appendRow({1});
    QString error;
    QVERIFY(!ReadPgRows(db(), sql, &rows, &error));
    QCOMPARE(rows.recordCount(), 0);
    QSqlQuery q(db());
    QVERIFY(!q.exec(sql));
    // The reader's error text is the driver's lastError().text() for the same statement, word for
    // word.
    QCOMPARE(error, q.lastError().text());
    QVERIFY2(error.contains(u"QPSQL: Unable to create query"_s), qPrintable(error));
    // StepPgRows reports a failure as -1 and words it the same way.
    QCOMPARE(StepPgRows(db(), sql, &error), qint64(-1));
    QCOMPARE(error, q.lastError().text());
}

void TestPgReader::failureAfterManyRows_data()
{
    // Runs the failing read once without a progress handler and once with one that always goes on.
    QTest::addColumn<bool>("withProgress");
    QTest::newRow("waiting") << false;
    QTest::newRow("calling progress") << true;
}

// Rows taken as they arrive, then the statement fails far down: nothing of it is kept, the
// failure reads as the driver's, and the connection is free for both readers.
void TestPgReader::failureAfterManyRows()
{
    QFETCH(bool, withProgress);
    // The division by zero comes only at i = 40000, after 39999 rows have been produced.
    const QString sql = u"SELECT i AS n, 'row ' || i AS label, 1 / (i - 40000) AS part"
                        " FROM generate_series(1, 100000) AS s(i)"_s;
    QSqlDatabase d = db();
    QVERIFY(d.transaction()); // the failure spoils it; the driver rolls it back
    TRecordSet rows;
    rows.setFields({TRecordSet::Field{u"old"_s}});
    rows.appendRow({1});
    int calls = 0;
    const std::function<bool()> goOn = [&calls] {
        ++calls;
        return true;
    };
    QString error;
    // Starts true, so the check below shows the reader sets it to false when the server fails
    // rather than a cancel.
    bool cancelled = true;
    QVERIFY(!ReadPgRows(d, sql, &rows, &error, withProgress ? &goOn : nullptr, &cancelled));
    QVERIFY(!cancelled);
    QCOMPARE(rows.recordCount(), 0);
    // Neither the old content nor any field of the failed result survives.
    QCOMPARE(rows.fieldCount(), 0);
    QVERIFY2(error.contains(u"(22012)"_s), qPrintable(error)); // division_by_zero
    // The handler is called only when one is passed.
    QCOMPARE(calls > 0, withProgress);
    // Ends the transaction, so both readers' next statements run outside it.
    QVERIFY(d.rollback());

    QSqlQuery q(d);
    QVERIFY(!q.exec(sql));
    QCOMPARE(error, q.lastError().text());
    QCOMPARE(StepPgRows(d, sql, &error), qint64(-1));
    QCOMPARE(error, q.lastError().text());

    // The same handler is reused; a successful read replaces the emptied set with the new field
    // and rows.
    QVERIFY2(ReadPgRows(d, u"SELECT i AS n FROM generate_series(1, 3) AS s(i)"_s, &rows, &error,
                        withProgress ? &goOn : nullptr),
             qPrintable(error));
    QCOMPARE(rows.fieldNames(), QStringList{u"n"_s});
    QCOMPARE(rows.recordCount(), 3);
    QCOMPARE(rows.value(2, 0), QVariant(qlonglong(3)));
    QVERIFY2(q.exec(u"SELECT 9"_s) && q.next(), qPrintable(q.lastError().text()));
    QCOMPARE(q.value(0).toInt(), 9);
}

void TestPgReader::severalStatements_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QVariantList>("column"); // the first column's values, or the failure's SQLSTATE
    // changes is the count the reader reports through its last pointer for the final statement.
    QTest::addColumn<int>("changes");
    const QVariantList none;
    // Only the last SELECT shapes the result: its field b and its three rows, with changes equal
    // to that row count.
    QTest::newRow("rows after a row") << u"SELECT 1 AS a; SELECT i AS b FROM generate_series(5, 7) AS s(i)"_s
                                      << QStringList{u"b"_s} << QVariantList{5LL, 6LL, 7LL} << 3;
    // A last SELECT with no rows still gives its fields b and c, after a first result of 20000
    // rows.
    QTest::newRow("no rows after many")
        << u"SELECT i AS a FROM generate_series(1, 20000) AS s(i); SELECT 'x' AS b, 2 AS c WHERE false"_s
        << QStringList{u"b"_s, u"c"_s} << none << 0;
    QTest::newRow("rows after no rows")
        << u"SELECT 1 AS a WHERE false; SELECT 'x' || i AS b FROM generate_series(1, 2) AS s(i)"_s
        << QStringList{u"b"_s} << QVariantList{u"x1"_s, u"x2"_s} << 2;
    // A command last leaves no fields and reports the four rows it inserted.
    QTest::newRow("a command last")
        << u"CREATE TEMP TABLE m (k int); SELECT i AS a FROM generate_series(1, 1000) AS s(i);"
           " INSERT INTO m SELECT i FROM generate_series(1, 4) AS s(i)"_s
        << QStringList() << none << 4;
    QTest::newRow("rows after a command")
        << u"CREATE TEMP TABLE m (k int); INSERT INTO m VALUES (3), (1); SELECT k FROM m ORDER BY k"_s
        << QStringList{u"k"_s} << QVariantList{1LL, 3LL} << 2;
    // The second statement fails at i = 500, after the first has returned 1000 rows.
    QTest::newRow("the second fails")
        << u"SELECT i AS a FROM generate_series(1, 1000) AS s(i); SELECT 1 / (i - 500) AS b FROM generate_series(1, 1000) AS s(i)"_s
        << QStringList() << QVariantList{u"22012"_s} << 0;
    QTest::newRow("the first fails") << u"SELECT 1 / 0 AS a; SELECT 2 AS b"_s << QStringList()
                                     << QVariantList{u"22012"_s} << 0;
}

// A text of several statements gives what its last one gives, as through the driver; a failure
// in any of them leaves nothing.
void TestPgReader::severalStatements()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, fields);
    QFETCH(QVariantList, column);
    QFETCH(int, changes);
    // A row with no fields but a column value is a failure case, and that value is the SQLSTATE to
    // find in the error.
    const bool fails = fields.isEmpty() && !column.isEmpty();
    const std::function<bool()> goOn = [] { return true; };
    for (const bool withProgress : {false, true}) {
        // Two rows create the temporary table m; dropping it before each pass lets the second pass
        // create it again.
        QSqlQuery(db()).exec(u"DROP TABLE IF EXISTS m"_s);
        TRecordSet rows;
        QString error;
        // Starts at -1 so a count the reader never sets shows up.
        int changed = -1;
        const bool read = ReadPgRows(db(), sql, &rows, &error, withProgress ? &goOn : nullptr, nullptr, &changed);
        if (fails) {
            QVERIFY(!read);
            QVERIFY2(error.contains(column.first().toString()), qPrintable(error));
            QCOMPARE(rows.fieldCount(), 0);
            QCOMPARE(rows.recordCount(), 0);
            // A failure leaves neither fields nor rows, whichever statement failed.
            continue;
        }
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(rows.fieldNames(), fields);
        QCOMPARE(rows.recordCount(), column.size());
        for (int r = 0; r < column.size(); ++r)
            QCOMPARE(rows.value(r, 0), column.at(r));
        QCOMPARE(changed, changes);
    }
    // Dropped again so StepPgRows can create m too.
    QSqlQuery(db()).exec(u"DROP TABLE IF EXISTS m"_s);
    QString error;
    // StepPgRows returns the row count of the last statement's result, 0 when that statement is a
    // command, or -1 on failure.
    QCOMPARE(StepPgRows(db(), sql, &error), fails ? qint64(-1) : qint64(column.size()));
}

// The reader runs in the driver's session: its transaction, its temporary tables, and a query
// of the driver left half read does not block it.
void TestPgReader::sharesTheDriversSession()
{
    QSqlDatabase d = db();
    QSqlQuery q(d);
    // The driver creates the temporary table, so the reader seeing it shows that both use the same
    // session.
    QVERIFY(q.exec(u"CREATE TEMP TABLE t (k bigint PRIMARY KEY, name text)"_s));
    QVERIFY(d.transaction());
    TRecordSet rows;
    QString error;
    int changes = -1;
    // An INSERT through the reader gives no fields and reports its two rows.
    QVERIFY2(ReadPgRows(d, u"INSERT INTO t VALUES (1, 'a'), (2, 'b')"_s, &rows, &error, nullptr, nullptr, &changes),
             qPrintable(error));
    QCOMPARE(changes, 2);
    QCOMPARE(rows.fieldCount(), 0);
    // The driver sees the reader's uncommitted rows within the same transaction.
    QVERIFY(q.exec(u"SELECT count(*) FROM t"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), 2);
    QVERIFY(d.rollback());
    // The rollback took the reader's insert with it: the count is 0.
    QVERIFY2(ReadPgRows(d, u"SELECT count(*) AS n FROM t"_s, &rows, &error), qPrintable(error));
    QCOMPARE(rows.value(0, 0), QVariant(qlonglong(0)));

    QSqlQuery half(d);
    // A forward-only query read to its first row leaves the rest of its result pending on the
    // connection.
    half.setForwardOnly(true);
    QVERIFY(half.exec(u"SELECT i FROM generate_series(1, 10000) AS s(i)"_s));
    QVERIFY(half.next());
    // The reader, StepPgRows and the driver's own next query all still run while that result is
    // pending.
    QVERIFY2(ReadPgRows(d, u"SELECT 7 AS seven"_s, &rows, &error), qPrintable(error));
    QCOMPARE(rows.value(0, 0), QVariant(qlonglong(7)));
    QCOMPARE(StepPgRows(d, u"SELECT i FROM generate_series(1, 3) AS s(i)"_s, &error), qint64(3));
    QVERIFY(q.exec(u"SELECT 8"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), 8);
}

// Cancelled from its progress: the server stops, the reader says so and the connection is free
// for the next statement of either reader.
void TestPgReader::cancelledFromProgress()
{
    QSqlDatabase d = db();
    int calls = 0;
    // Lets the first two calls go on and asks to stop on the third.
    const std::function<bool()> stop = [&calls] { return ++calls < 3; };
    TRecordSet rows;
    QString error;
    bool cancelled = false;
    // Far longer than any test may run: only the cancel ends it.
    QVERIFY(!ReadPgRows(d, u"SELECT pg_sleep(600) AS slept"_s, &rows, &error, &stop, &cancelled));
    // The reader tells a cancel apart from other failures through cancelled.
    QVERIFY(cancelled);
    // No call follows the one that asked to stop.
    QCOMPARE(calls, 3);
    QVERIFY2(error.contains(u"57014"_s), qPrintable(error)); // the server's "query_canceled"
    QCOMPARE(rows.recordCount(), 0);

    // A successful read sets cancelled back to false, so the flag reflects only the latest call.
    QVERIFY2(ReadPgRows(d, u"SELECT 1 AS one"_s, &rows, &error, nullptr, &cancelled), qPrintable(error));
    QVERIFY(!cancelled);
    QCOMPARE(rows.value(0, 0), QVariant(qlonglong(1)));
    QSqlQuery q(d);
    QVERIFY2(q.exec(u"SELECT 2"_s) && q.next(), qPrintable(q.lastError().text()));
    QCOMPARE(q.value(0).toInt(), 2);

    // Inside a transaction the cancel ends the statement; the transaction is then rolled back.
    QVERIFY(d.transaction());
    // Reset so that stop again cancels on its third call.
    calls = 0;
    QVERIFY(!ReadPgRows(d, u"SELECT pg_sleep(600)"_s, &rows, &error, &stop, &cancelled));
    QVERIFY(cancelled);
    // After the cancelled statement the transaction can still be rolled back, and the reader works
    // after it.
    QVERIFY(d.rollback());
    QVERIFY2(ReadPgRows(d, u"SELECT 3 AS three"_s, &rows, &error), qPrintable(error));
    QCOMPARE(rows.value(0, 0), QVariant(qlonglong(3)));
}

// The handler keeps being called while the server works, and a statement it lets run comes back
// whole.
void TestPgReader::progressWhileTheServerWorks()
{
    // Counts the calls and never asks to stop.
    int calls = 0;
    const std::function<bool()> goOn = [&calls] {
        ++calls;
        return true;
    };
    TRecordSet rows;
    QString error;
    // Starts true to show that a completed read clears it.
    bool cancelled = true;
    QVERIFY2(ReadPgRows(db(), u"SELECT 5 AS five FROM pg_sleep(0.2)"_s, &rows, &error, &goOn, &cancelled),
             qPrintable(error));
    QVERIFY(!cancelled);
    // At least five calls during the 0.2 s sleep, so the handler runs while the server has not yet
    // answered, not only as rows arrive.
    QVERIFY2(calls >= 5, qPrintable(QString::number(calls)));
    QCOMPARE(rows.recordCount(), 1);
    // The value can be reached by field name as well as by index.
    QCOMPARE(rows.value(0, u"five"_s), QVariant(qlonglong(5)));
}

QTEST_MAIN(TestPgReader)
#include "tst_pgreader.moc"
