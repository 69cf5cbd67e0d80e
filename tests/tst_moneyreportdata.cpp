/*
 * Checks that the money report (each voucher with a running balance) matches a balance worked out
 * in plain C++ from every MoneyRecord row, once on a file engine and once on a server engine.
 * initTestCase builds the same seeded demo data on both engines and copies every voucher into
 * Engine::all, and init skips an engine whose problem text is set. In balance, each data row pairs
 * a base condition, which decides which vouchers count toward the balance, with a date condition,
 * which decides which vouchers are listed. It also gives the two predicates that expectedRows uses
 * to mirror those conditions. The remaining tests compare the report with a correlated running-sum
 * statement, check that an empty result keeps its columns, and check how a bad condition fails
 * through OpenMoneyReport.
 */
#include "DataModule.h"
#include "DemoData.h"
#include "MoneyReport.h"
#include "ReportStatements.h"
#include "TestSupport.h"

#include <QTest>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// One MoneyRecord row as read back in initTestCase; the brace initializer there fills the fields
// in declaration order.
struct Voucher
{
    qint64 index;
    // Dates stay text: the sort and the filters compare them as strings in the yyyy-MM-dd form
    // their literals use.
    QString date, kind, book, admin;
    double sum;
};

// The running balance the way a person would work it out: every voucher of the base set in
// (date, index) order, summed up one after the other.
QList<QPair<qint64, double>> expectedRows(const QList<Voucher> &all, const std::function<bool(const Voucher &)> &base,
                                          const std::function<bool(const Voucher &)> &shown)
{
    // Sorted by date, then by index within a day, which is the same order the correlated statement
    // uses to decide which vouchers lie before a given one.
    QList<Voucher> sorted = all;
    std::sort(sorted.begin(), sorted.end(), [](const Voucher &a, const Voucher &b) {
        return a.date != b.date ? a.date < b.date : a.index < b.index;
    });
    QList<QPair<qint64, double>> rows;
    double running = 0;
    for (const Voucher &v : std::as_const(sorted)) {
        // A voucher outside the base set neither appears nor moves the balance.
        if (!base(v))
            continue;
        // Income adds and any other kind subtracts: income 100 then an expense of 30 gives 100,
        // then 70.
        running += v.kind == u"财务收入"_s ? v.sum : -v.sum;
        // A listed voucher carries the balance of every earlier base voucher, listed or not,
        // rounded to cents as the SQL Round(...,2) does (70.004 becomes 70.0).
        if (shown(v))
            rows.append({v.index, std::round(running * 100.0) / 100.0});
    }
    return rows;
}

} // namespace

// Each slot runs once per engine, because initTestCase_data adds the engines as global test data.
class TestMoneyReportData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { TestSupport::AddEngines(); }
    void initTestCase();
    void init();
    void balance_data();
    void balance();
    void agreesWithTheSingleStatement();
    void emptyResultKeepsTheFields();
    void failureIsSwallowedLikeOpenQuery();

private:
    // The same demo data on each engine (0: file, 1: server).
    struct Engine : TestSupport::TEngineData
    {
        QList<Voucher> all;
    };
    Engine m_engines[2];
    // Slot 1 when TestSupport::OnServer() is true, otherwise slot 0, so each test reads the data
    // of the engine currently being run.
    Engine &engine() { return m_engines[TestSupport::OnServer() ? 1 : 0]; }
    TShareDM &dm() { return *engine().dm; }
};

void TestMoneyReportData::initTestCase()
{
    // A fixed seed and count give both engines identical vouchers, and the range (two years to
    // 2024-06-30) covers every date the data rows filter on.
    TDemoOptions options;
    options.vouchers = 3000;
    options.seed = 11;
    options.end = QDate(2024, 6, 30);
    options.years = 2;
    for (const bool server : {false, true}) {
        Engine &e = m_engines[server ? 1 : 0];
        // An engine that cannot be prepared gets no demo data; init skips the tests for an engine
        // whose problem text is set.
        if (!e.prepare(server))
            continue;
        QString error;
        QVERIFY2(TestSupport::CreateDemo(*e.set, options, &error), qPrintable(error));
        QVERIFY2(e.open(&error), qPrintable(error));
        TRecordSet rows;
        // Every row is read back so that expectedRows works from the data as stored, not from the
        // generator's options.
        QVERIFY(e.dm->RunQuery(u"select * from MoneyRecord"_s, &rows, &error));
        for (int r = 0; r < rows.recordCount(); ++r)
            e.all.append({rows.value(r, u"MoneyIndex"_s).toLongLong(), rows.value(r, u"MoneyDate"_s).toString(),
                          rows.value(r, u"MoneyKind"_s).toString(), rows.value(r, u"MoneyBook"_s).toString(),
                          rows.value(r, u"MoneyAdmin"_s).toString(), rows.value(r, u"MoneySum"_s).toDouble()});
        QCOMPARE(e.all.size(), 3000);
    }
}

void TestMoneyReportData::init()
{
    if (!engine().problem.isEmpty())
        QSKIP(qPrintable(engine().problem));
}

using Filter = std::function<bool(const Voucher &)>;
// The metatype lets std::function predicates travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(Filter)

void TestMoneyReportData::balance_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("date");
    QTest::addColumn<Filter>("inBase");
    QTest::addColumn<Filter>("isShown");
    const Filter all = [](const Voucher &) { return true; };
    const Filter cashier = [](const Voucher &v) { return v.admin == u"出纳"_s; };
    const Filter banks = [](const Voucher &v) { return v.book.contains(u"银行"_s); };
    const Filter day = [](const Voucher &v) { return v.date == u"2024-03-15"_s; };
    const Filter march = [](const Voucher &v) { return v.date >= u"2024-03-01"_s && v.date <= u"2024-03-31"_s; };
    const Filter upTo = [](const Voucher &v) { return v.date <= u"2023-12-31"_s; };
    const Filter twoDays = [](const Voucher &v) { return v.date == u"2023-05-02"_s || v.date == u"2024-02-01"_s; };
    // Every condition is appended to an existing where clause, so each one begins with " and ".
    const QString a = u" and "_s;
    // Empty strings add no restriction, so every voucher counts and every voucher is listed.
    QTest::newRow("everything") << QString() << QString() << all << all;
    QTest::newRow("one day") << QString() << SqlText::OnDateCondition(u"MoneyDate"_s, u"2024-03-15"_s, a) << all << day;
    QTest::newRow("a month") << QString()
                             << SqlText::BetweenDatesCondition(u"MoneyDate"_s, u"2024-03-01"_s, u"2024-03-31"_s, a) << all
                             << march;
    QTest::newRow("up to a date") << QString() << SqlText::UpToDateCondition(u"MoneyDate"_s, u"2023-12-31"_s, a) << all
                                  << upTo;
    // Only the cashier's vouchers count toward the balance, so the figures differ from the
    // unrestricted day listing.
    QTest::newRow("user without review right") << u" and MoneyAdmin='出纳'"_s
                                               << SqlText::OnDateCondition(u"MoneyDate"_s, u"2024-03-15"_s, a) << cashier
                                               << day;
    QTest::newRow("books, everything") << SqlText::InStrCondition(u"MoneyBook"_s, u"银行"_s, a) << QString() << banks
                                       << all;
    QTest::newRow("books and user, a month")
        << SqlText::InStrCondition(u"MoneyBook"_s, u"银行"_s, a) + u" and MoneyAdmin='出纳'"_s
        << SqlText::BetweenDatesCondition(u"MoneyDate"_s, u"2024-03-01"_s, u"2024-03-31"_s, a)
        << Filter([](const Voucher &v) { return v.book.contains(u"银行"_s) && v.admin == u"出纳"_s; }) << march;
    // Days far apart: the vouchers between them count in the balance but are not shown.
    QTest::newRow("two separate days") << QString()
                                       << u" and (MoneyDate = #2023-05-02# or MoneyDate = #2024-02-01#)"_s << all
                                       << twoDays;
}

void TestMoneyReportData::balance()
{
    QFETCH(QString, base);
    QFETCH(QString, date);
    QFETCH(Filter, inBase);
    QFETCH(Filter, isShown);
    // A non-empty expectation guards against a filter that matches nothing and makes the
    // comparison pass without proving anything.
    const auto expected = expectedRows(engine().all, inBase, isShown);
    QVERIFY(!expected.isEmpty());
    TRecordSet rows;
    QString error;
    QVERIFY2(RunMoneyReport(dm(), base, date, &rows, &error), qPrintable(error));
    // Count first, then order by MoneyIndex and the balance of each row; QCOMPARE on doubles is a
    // fuzzy comparison.
    QCOMPARE(rows.recordCount(), int(expected.size()));
    const int index = rows.fieldIndex(u"MoneyIndex"_s);
    const int balance = rows.fieldIndex(u"MoneyBalance"_s);
    for (int r = 0; r < rows.recordCount(); ++r) {
        QCOMPARE(rows.value(r, index).toLongLong(), expected.at(r).first);
        QCOMPARE(rows.value(r, balance).toDouble(), expected.at(r).second);
    }
    // The signed amount and the split into income and expense.
    const int in = rows.fieldIndex(u"MoneyIn"_s), out = rows.fieldIndex(u"MoneyOut"_s),
              sum2 = rows.fieldIndex(u"MoneySum2"_s);
    for (int r = 0; r < rows.recordCount(); ++r) {
        // Income 50 gives MoneyIn 50, MoneyOut 0 and MoneySum2 50; an expense of 30 gives 0, 30
        // and -30.
        QCOMPARE(rows.value(r, in).toDouble() - rows.value(r, out).toDouble(), rows.value(r, sum2).toDouble());
        QVERIFY(rows.value(r, in).toDouble() >= 0 && rows.value(r, out).toDouble() >= 0);
    }
    // fieldIndex returns -1, meaning the result exposes no MoneyShown column.
    QCOMPARE(rows.fieldIndex(u"MoneyShown"_s), -1);
}

void TestMoneyReportData::agreesWithTheSingleStatement()
{
    // The statement that defines the report (the classic correlated running sum, run on a
    // small range) and the one the program runs give the same rows and figures.
    const QString a = u" and "_s;
    const QString base = u" and MoneyAdmin='管理员'"_s;
    // One user and one month keep the correlated subquery, which rescans the table for every row,
    // small.
    const QString date = SqlText::BetweenDatesCondition(u"MoneyDate"_s, u"2024-06-01"_s, u"2024-06-30"_s, a);
    // For each listed row, the subquery sums the signed amounts of base vouchers on earlier dates,
    // or on the same date with an index not above its own.
    const QString correlated =
        u"select *,iif(MoneyKind='财务收入',MoneySum,0) as MoneyIn,iif(MoneyKind='财务支出',MoneySum,0) as MoneyOut,"
        "iif(MoneyKind='财务收入',MoneySum,-MoneySum) as MoneySum2,(select Round(Sum(iif(MoneyKind='财务收入',MoneySum,"
        "-MoneySum)),2) from MoneyRecord as t2 where ((t2.MoneyDate=t1.MoneyDate and t2.MoneyIndex<=t1.MoneyIndex) or"
        " (t2.MoneyDate<t1.MoneyDate)) "_s
        + base + u") as MoneyBalance from MoneyRecord as t1 where 0=0 "_s + base + date
        + u" Order by MoneyDate,MoneyIndex"_s;
    TRecordSet reference, window, program;
    QString error;
    QVERIFY2(dm().RunQuery(correlated, &reference, &error), qPrintable(error));
    // The window statement is also run directly through RunQuery, so that a difference can be
    // traced to the statement or to RunMoneyReport.
    QVERIFY2(dm().RunQuery(ReportStatements::MoneyReport(base, date), &window, &error), qPrintable(error));
    QVERIFY2(RunMoneyReport(dm(), base, date, &program, &error), qPrintable(error));
    // More than ten rows make the agreement meaningful.
    QVERIFY(reference.recordCount() > 10);
    QCOMPARE(program.fieldNames(), reference.fieldNames());
    QCOMPARE(window.fieldNames(), reference.fieldNames());
    // ToTsv turns the whole result into text, so every field of every row must match.
    QCOMPARE(ToTsv(program), ToTsv(reference));
    QCOMPARE(ToTsv(window), ToTsv(reference));
}

void TestMoneyReportData::emptyResultKeepsTheFields()
{
    TRecordSet rows;
    QString error;
    // 1999-01-01 lies before the demo data, so no row matches; this still counts as success, not
    // failure.
    QVERIFY(RunMoneyReport(dm(), QString(), SqlText::OnDateCondition(u"MoneyDate"_s, u"1999-01-01"_s, u" and "_s), &rows,
                           &error));
    QCOMPARE(rows.recordCount(), 0);
    for (const QString &f : ReportStatements::MoneyReportFields())
        QVERIFY2(rows.fieldIndex(f) >= 0, qPrintable(f));
}

void TestMoneyReportData::failureIsSwallowedLikeOpenQuery()
{
    // A separate TShareDM on the same data file, so the failed-query state recorded here stays off
    // the shared engine.
    TShareDM dm(engine().set->folder().path());
    QString error;
    QVERIFY(dm.OpenDataFile(engine().set->target(), false, &error));
    TQuery q;
    // OpenMoneyReport returns nothing, so failure shows only as a closed query, dm.QueryFailed(),
    // and the failing statement still held in q.sql().
    OpenMoneyReport(dm, q, u" and NoSuchColumn=1"_s, QString());
    QVERIFY(!q.isOpen());
    QVERIFY(dm.QueryFailed());
    QVERIFY(q.sql().contains(u"NoSuchColumn"_s));
}

QTEST_GUILESS_MAIN(TestMoneyReportData)
#include "tst_moneyreportdata.moc"
