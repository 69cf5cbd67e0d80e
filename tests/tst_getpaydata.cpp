#include "DataModule.h"
#include "DemoData.h"
#include "ReportQueries.h"
#include "ReportStatements.h"
#include "TestSupport.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The settlement list as first written: a correlated running sum per row.
QString CorrelatedSettlements(qint64 index, const QString &restriction)
{
    const QString n = QString::number(index);
    return u"select *,(GetPaySum-TotalSum) as BalanceSum from (select *,(select Sum(MoneySum) from MoneyRecord as t2"
           " where ((t2.MoneyDate=t1.MoneyDate and t2.MoneyIndex<=t1.MoneyIndex) or (t2.MoneyDate<t1.MoneyDate))"
           " and t2.MoneyGetPay="_s
        + n
        + u") as TotalSum from MoneyRecord As t1,GetPayRecord where t1.MoneyGetPay=GetPayIndex and t1.MoneyGetPay="_s
        + n + u' ' + restriction + u") as t3 Order by MoneyDate,MoneyIndex"_s;
}

// Rows of some fields, money in cents, one line per row.
QStringList Lines(const TRecordSet &rows, const QStringList &fields, const QStringList &money)
{
    QStringList lines;
    for (int r = 0; r < rows.recordCount(); ++r) {
        QStringList cells;
        for (const QString &f : fields) {
            const QVariant v = rows.value(r, f);
            cells << (money.contains(f) ? QString::number(qRound64(v.toDouble() * 100)) : v.toString());
        }
        lines << cells.join(u'|');
    }
    return lines;
}

} // namespace

// The receivable/payable statements on demo data with awkward settlements added, against the
// statements as they were first written (correlated sums), which give the meaning.
class TestGetPayData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { TestSupport::AddEngines(); }
    void initTestCase();
    void init();
    void settlementsAsFirstWritten_data();
    void settlementsAsFirstWritten();
    void reportAsFirstWritten_data();
    void reportAsFirstWritten();

private:
    struct Engine;
    void prepare(Engine &e);

private:
    // The same data on each engine (0: file, 1: server).
    struct Engine : TestSupport::TEngineData
    {
        QList<qint64> getPays;
        QString day; // a day with several receivables and payables
    };
    Engine m_engines[2];
    Engine &engine() { return m_engines[TestSupport::OnServer() ? 1 : 0]; }
};

void TestGetPayData::initTestCase()
{
    TDemoOptions options;
    options.vouchers = 2000;
    options.getPays = 300;
    options.seed = 3;
    options.end = QDate(2024, 6, 30);
    options.years = 2;
    for (const bool server : {false, true}) {
        Engine &e = m_engines[server ? 1 : 0];
        if (!e.prepare(server))
            continue;
        QString error;
        QVERIFY2(TestSupport::CreateDemo(*e.set, options, &error), qPrintable(error));
        QVERIFY2(e.open(&error), qPrintable(error));
        prepare(e);
    }
}

void TestGetPayData::init()
{
    if (!engine().problem.isEmpty())
        QSKIP(qPrintable(engine().problem));
}

void TestGetPayData::prepare(Engine &e)
{
    TShareDM &dm = *e.dm;
    QString error;
    // On the first receivable/payable of each user: a settlement dated before it, two on one
    // day, one of the other kind, and more than is owed.
    TRecordSet firsts;
    QVERIFY(dm.RunQuery(u"select min(GetPayIndex) as i from GetPayRecord group by GetPayAdmin"_s, &firsts, &error));
    int serial = 0;
    for (int r = 0; r < firsts.recordCount(); ++r) {
        const QString i = firsts.value(r, 0).toString();
        for (const QString &values : { u"'财务收入', '2000-01-01', 10.1"_s, u"'财务收入', '2023-03-03', 20.2"_s,
                 u"'财务支出', '2023-03-03', 30.3"_s, u"'财务收入', '2024-06-30', 99999.99"_s }) {
            int affected = 0;
            QVERIFY2(
                dm.RunCommand(u"insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneySum, MoneyBook,"
                                 " MoneyAdmin, MoneyGetPay) select 'T"_s
                        + QString::number(++serial) + u"', "_s + values
                        + u", GetPayBook, '出纳', GetPayIndex from GetPayRecord where GetPayIndex="_s + i,
                    &affected, &error),
                qPrintable(error));
        }
    }
    TRecordSet all;
    QVERIFY(dm.RunQuery(u"select GetPayIndex from GetPayRecord order by GetPayIndex"_s, &all, &error));
    for (int r = 0; r < all.recordCount(); ++r)
        e.getPays << all.value(r, 0).toLongLong();
    QCOMPARE(e.getPays.size(), 300);
    QVERIFY(dm.RunQuery(
        u"select GetPayDate from GetPayRecord group by GetPayDate order by count(*) desc limit 1"_s, &all, &error));
    e.day = all.value(0, 0).toString();
}

void TestGetPayData::settlementsAsFirstWritten_data()
{
    QTest::addColumn<QString>("user");
    QTest::newRow("everyone") << QString();
    QTest::newRow("出纳") << u"出纳"_s;
    QTest::newRow("管理员 without review") << u"管理员"_s;
}

void TestGetPayData::settlementsAsFirstWritten()
{
    QFETCH(QString, user);
    TLoginUser login;
    login.UserName = user;
    login.UserCheck = user.isEmpty();
    engine().dm->LoginUser() = login;
    const QStringList fields = { u"MoneyIndex"_s, u"MoneyDate"_s, u"MoneySum"_s, u"TotalSum"_s, u"BalanceSum"_s };
    const QStringList money = { u"MoneySum"_s, u"TotalSum"_s, u"BalanceSum"_s };
    int shown = 0;
    for (qint64 index : std::as_const(engine().getPays)) {
        TRecordSet ours, theirs;
        QString error;
        QVERIFY2(engine().dm->RunQuery(ReportQueries::Settlements(*engine().dm, index), &ours, &error), qPrintable(error));
        QVERIFY2(engine().dm->RunQuery(
                     CorrelatedSettlements(index, login.RestrictGetPay() + login.RestrictMoney()), &theirs, &error),
            qPrintable(error));
        QCOMPARE(Lines(ours, fields, money), Lines(theirs, fields, money));
        shown += ours.recordCount();
    }
    QVERIFY(shown > 50);
}

void TestGetPayData::reportAsFirstWritten_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("getPay");
    QTest::addColumn<QString>("money");
    QTest::newRow("everything") << QString() << QString() << QString();
    QTest::newRow("a day, settled up to it")
        << QString() << u" and GetPayDate = #"_s + engine().day + u'#' << u" and MoneyDate <= #"_s + engine().day + u'#';
    QTest::newRow("up to a day, 出纳") << u"出纳"_s << u" and GetPayDate <= #2023-09-30#"_s
                                       << u" and MoneyDate <= #2023-09-30#"_s;
    QTest::newRow("a book's payables") << QString() << u" and  InStr(GetPayBook,'银行') and GetPayKind='待付记账'"_s
                                       << QString();
}

void TestGetPayData::reportAsFirstWritten()
{
    QFETCH(QString, user);
    QFETCH(QString, getPay);
    QFETCH(QString, money);
    TLoginUser login;
    login.UserName = user;
    login.UserCheck = user.isEmpty();
    engine().dm->LoginUser() = login;
    const QString a = getPay + login.RestrictGetPay(), b = money + login.RestrictMoney();
    const QString firstWritten
        = u"select *,iif(GetPayKind='待收记账',GetPaySum,0) as GetSum,iif(GetPayKind='待付记账',-GetPaySum,0) as "
          u"PaySum,"
          "iif(IsNull(s1),0,s1) as GetPayMoney,+(iif(GetPayKind='待收记账',GetPaySum,-GetPaySum)- GetPayMoney) as "
          "GetPayBalance"
          " from (select * from GetPayRecord where 0=0 "_s
        + a
        + u") as t1 left join (select MoneyGetPay,Sum(iif(MoneyKind='财务收入',MoneySum,-MoneySum)) as s1"
          " from GetPayRecord,MoneyRecord where GetPayIndex=MoneyGetPay "_s
        + a + b + u" group by MoneyGetPay) as t2 on t1.GetPayIndex=t2.MoneyGetPay"_s;
    TRecordSet ours, theirs;
    QString error;
    QVERIFY2(engine().dm->RunQuery(ReportQueries::GetPayReport(*engine().dm, getPay, money), &ours, &error), qPrintable(error));
    QVERIFY2(engine().dm->RunQuery(firstWritten, &theirs, &error), qPrintable(error));
    QVERIFY(ours.recordCount() > 0);
    // In the order they were entered on either engine: rows of one day tie on every column the
    // grid sorts by, and a date filter leads the engine through the date index.
    for (int r = 1; r < ours.recordCount(); ++r)
        QVERIFY2(ours.value(r - 1, u"GetPayIndex"_s).toLongLong() < ours.value(r, u"GetPayIndex"_s).toLongLong(),
            qPrintable(u"row %1"_s.arg(r)));
    const QStringList fields
        = QStringList { u"GetPayIndex"_s } + ReportStatements::FieldsOf(ReportStatements::GetPayReportColumns());
    const QStringList sums = { u"GetSum"_s, u"PaySum"_s, u"GetPayMoney"_s, u"GetPayBalance"_s };
    ours.sort(u"GetPayIndex"_s);
    theirs.sort(u"GetPayIndex"_s);
    QCOMPARE(Lines(ours, fields, sums), Lines(theirs, fields, sums));
    // To the cent, without floating-point noise.
    for (int r = 0; r < ours.recordCount(); ++r) {
        for (const QString &f : sums) {
            const double v = ours.value(r, f).toDouble();
            QCOMPARE(v, double(qRound64(v * 100)) / 100);
        }
    }
}

QTEST_GUILESS_MAIN(TestGetPayData)
#include "tst_getpaydata.moc"
