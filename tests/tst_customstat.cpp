/*
 * Tests the custom statistics tab, its filter dialog, the finance summary panel and the admin
 * tool's report commands, all against one fixed set of vouchers, receivables and payables.
 * initTestCase writes kRows and kVouchers into a template data file once. init then copies that
 * file for each test, opens the copy with work date 5 January 2010 and logs in as 管理员, and cleanup
 * closes it again. Statement queries are checked against byHand, which regroups the raw rows in
 * C++, and each result row's drill-down conditions are rerun as SQL. Widget tests drive
 * TFrameCustomStat through FilterList and BuildStatistics, using a TFakeWorkbench that records the
 * tabs and filters a drill-down hands on; the admin tests run the tool on the copy once the data
 * module is closed.
 */
#include "DataModule.h"
#include "DisplayFormat.h"
#include "FinanceStatFrame.h"
#include "MoneyCustomStatFrame.h"
#include "MoneyCustomStatSearchForm.h"
#include "ReportGrid.h"
#include "Statistics.h"
#include "TestSupport.h"
#include "TestSupportGui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Vouchers around a leap February (2008) and a year end whose weeks split (1 January 2010 is a
// Friday: week 53 of 2009 is 27-31 December, week 1 of 2010 is 1-2 January), a receivable of
// 1000 settled by 300 and a payable of 50 settled by 0.2; a clerk left null, one left empty,
// a customer with a quote. 出纳 entered rows 3, 7 and the payable.
const QStringList kRows = {
    u"insert into Book (BookName, BookKind, BookAdmin) values ('现金', '现金', '管理员')"_s,
    u"insert into Book (BookName, BookKind, BookAdmin) values ('银行', '银行', '管理员')"_s,
    u"insert into GetPayRecord (GetPaySerial, GetPayKind, GetPayDate, GetPayBook, GetPayUser, GetPaySum, GetPayReason,"
    " GetPayClerk, GetPayAdmin) values ('DS20091230001', '待收记账', '2009-12-30', '现金', '张三', 1000, '销售收入',"
    " '小李', '管理员')"_s,
    u"insert into GetPayRecord (GetPaySerial, GetPayKind, GetPayDate, GetPayBook, GetPayUser, GetPaySum, GetPayReason,"
    " GetPayClerk, GetPayAdmin) values ('DF20100102001', '待付记账', '2010-01-02', '银行', '李四', 50, '进货支出',"
    " '小王', '出纳')"_s,
};

// One voucher of the fixture, turned into a MoneyRecord insert by initTestCase; the UTF-16
// literals let the table hold the Chinese texts as they are.
struct Voucher
{
    const char16_t *kind, *date, *book, *user;
    double sum;
    const char16_t *reason, *clerk; // clerk nullptr: left null
    const char16_t *admin;
    // Written to MoneyGetPay when above 0, and as null otherwise; byHand counts a voucher whose
    // MoneyGetPay is above 0 as a settlement, into realGet for an income and into realPay for an
    // expense.
    int getPay;
};
// The sums are chosen so the checks can be traced: incomes total 430.5 and expenses 122.95, which
// gives the ungrouped balance 307.55; the 300 income settles the receivable and the 0.2 expense
// settles the payable.
const Voucher kVouchers[] = {
    { u"财务收入", u"2008-02-28", u"现金", u"张三", 100, u"销售收入", u"小李", u"管理员", 0 },
    { u"财务支出", u"2008-02-29", u"银行", u"李四", 40.25, u"房租", nullptr, u"管理员", 0 },
    { u"财务收入", u"2008-03-01", u"现金", u"张三", 10.1, u"销售收入", u"小李", u"出纳", 0 },
    { u"财务收入", u"2009-12-26", u"现金", u"O'Brien", 20, u"销售收入", u"小王", u"管理员", 0 },
    { u"财务支出", u"2009-12-27", u"银行", u"张三", 5.5, u"水电费", u"小李", u"管理员", 0 },
    { u"财务收入", u"2009-12-31", u"现金", u"张三", 300, u"销售收入", u"小李", u"管理员", 1 },
    { u"财务收入", u"2010-01-01", u"银行", u"李四", 0.1, u"销售收入", u"小王", u"出纳", 0 },
    { u"财务支出", u"2010-01-02", u"银行", u"李四", 0.2, u"进货支出", u"小王", u"管理员", 2 },
    { u"财务收入", u"2010-01-03", u"现金", u"张三", 0.3, u"销售收入", u"", u"管理员", 0 },
    { u"财务支出", u"2010-04-01", u"银行", u"老王's店", 77, u"进货支出", u"小王", u"管理员", 0 },
};

// The Sunday-first week of a date counted by hand: week 1 holds 1 January, and every Sunday
// after it starts the next.
int weekOf(const QDate &date)
{
    // 1 January is always in week 1, so counting starts at 2 January. A year starting on a Sunday
    // still has 1-7 January as week 1, and 2000, which starts on a Saturday, reaches week 54 on
    // Sunday 31 December.
    int week = 1;
    for (QDate d(date.year(), 1, 2); d <= date; d = d.addDays(1)) {
        if (d.dayOfWeek() == 7)
            ++week;
    }
    return week;
}

// The text byHand expects in the statement's period column for statType 1 to 4 (day, week, month,
// quarter). Type 0 and any other value give an empty text, which is also the empty first key part
// statisticsMatchByHand uses when there is no period column.
QString periodText(int statType, const QDate &d)
{
    const QString y = QString::number(d.year());
    switch (statType) {
    case 1:
        return y + u"年"_s + QString::number(d.month()) + u"月"_s + QString::number(d.day()) + u"日"_s;
    case 2:
        return y + u"年"_s + QString::number(weekOf(d)) + u"周"_s;
    case 3:
        return y + u"年"_s + QString::number(d.month()) + u"月"_s;
    case 4:
        // Quarter from month: (12 + 2) / 3 = 4 and (7 + 2) / 3 = 3, so December 2009 reads
        // 2009年第4季.
        return y + u"年第"_s + QString::number((d.month() + 2) / 3) + u"季"_s;
    default:
        return QString();
    }
}

// A grouping value as a key part: null and empty text are different groups.
QString keyPart(const QVariant &v)
{
    // A null QVariant's toString is empty, so without the marker the voucher whose clerk is null
    // and the one whose clerk is empty would share a key.
    return v.isNull() ? u"<null>"_s : v.toString();
}

// The nine figures of a statement row, kept as the six raw sums; the three balances are derived
// only when text() formats them.
struct Sums
{
    double in = 0, out = 0, shouldGet = 0, realGet = 0, shouldPay = 0, realPay = 0;
    QString text() const
    {
        // Comparing formatted text rather than doubles lets sums such as 10.1 + 0.1 match the
        // query's figures at the at most two decimals the format 0.## keeps.
        const auto f = [](double v) { return FormatDisplayNumber(v, u"0.##"_s); };
        return QStringList { f(in), f(out), f(in - out), f(shouldGet), f(realGet), f(shouldGet - realGet), f(shouldPay),
            f(realPay), f(shouldPay - realPay) }
            .join(u' ');
    }
};

// The four grouping columns. statisticsMatchByHand hands each row's values for all four to
// RowFieldConditions, together with the request's UserStatField.
const QStringList kGroupFields = { u"MoneyBook"_s, u"MoneyUser"_s, u"MoneyClerk"_s, u"MoneyReason"_s };

} // namespace

// QtTest case; every slot runs once per engine row from initTestCase_data, and init gives each run
// a fresh copy of the fixture.
class TestCustomStat : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Global test data: every test function runs once for each row that TestSupport::AddEngines
    // adds.
    void initTestCase_data() { TestSupport::AddEngines(); }
    void initTestCase();
    void init();
    void cleanup();

    // The statement against a computation by hand, and each row's drill-down.
    void statisticsMatchByHand_data();
    void statisticsMatchByHand();
    void weekRange_data();
    void weekRange();
    void periodOfRow_data();
    void periodOfRow();

    // The tab through its widgets.
    void gridColumnsFollowTheGrouping();
    void regroupedColumnsKeepTheirPlaces();
    void drillDown_data();
    void drillDown();
    void doubleClickAndPopupMenu();
    void drillDownWithoutRows();

    // The filter dialog.
    void dialogTexts();
    void dialogResults();
    void dialogRemembersTheGrouping();
    void searchButtonRebuilds();

    // The summary panels' look before and after a refresh.
    void summaryLabels();

    // qybook-admin report summary and report stats.
    void adminSummary();
    void adminStats();
    void adminStatsUsage_data();
    void adminStatsUsage();

private:
    // The reference: every voucher, receivable and payable the user sees, grouped by hand.
    QMap<QString, Sums> byHand(int statType, const QStringList &groups, bool everyone) const;
    // Selects the grid row whose cells hold these texts (field -> text); false when none.
    bool selectRow(TFrameCustomStat &frame, const QHash<QString, QString> &cells) const;

    // The fixture's data file, made once; each test works on its own copy (on the server: its
    // rows copied into a database of the test's own).
    TestSupport::TProgramFolder m_template;
    // The copy the current test works on. It is null between tests, and init skips the test when
    // the copy cannot be made on this engine.
    std::unique_ptr<TestSupport::TDataSet> m_set;
    // Data module open on m_set's copy; the admin tests reset it early, before they run the tool
    // on the same file.
    std::unique_ptr<TShareDM> m_dm;
};

void TestCustomStat::initTestCase()
{
    QString error;
    QVERIFY2(m_template.createDataFile(&error), qPrintable(error));
    TShareDM dm(m_template.path());
    QVERIFY2(dm.OpenDataFile(m_template.dataFile(), false, &error), qPrintable(error));
    // The fixed rows go first, then one insert per voucher. Each serial ends in the count of
    // statements built so far, so the first voucher gets SZ-200802284 and no two serials repeat.
    QStringList statements = kRows;
    for (const Voucher &v : kVouchers) {
        const QString date = QString::fromUtf16(v.date);
        // MoneyClerk is left out of the column list when clerk is null, so that voucher's clerk
        // stays null, while an empty clerk is written as an empty quoted text. Every text goes
        // through SqlText::QuotedStr, so the names containing a quote are inserted as given.
        statements << u"insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneyUser, MoneySum,"
                      " MoneyReason, MoneyAdmin, MoneyGetPay"_s
                + (v.clerk ? u", MoneyClerk"_s : QString()) + u") values ("_s
                + SqlText::QuotedStr(u"SZ-"_s + QString(date).remove(u'-') + QString::number(statements.size())) + u','
                + SqlText::QuotedStr(QString::fromUtf16(v.kind)) + u',' + SqlText::QuotedStr(date) + u','
                + SqlText::QuotedStr(QString::fromUtf16(v.book)) + u',' + SqlText::QuotedStr(QString::fromUtf16(v.user))
                + u',' + QString::number(v.sum) + u',' + SqlText::QuotedStr(QString::fromUtf16(v.reason)) + u','
                + SqlText::QuotedStr(QString::fromUtf16(v.admin)) + u','
                + (v.getPay > 0 ? QString::number(v.getPay) : u"null"_s)
                + (v.clerk ? u',' + SqlText::QuotedStr(QString::fromUtf16(v.clerk)) : QString()) + u')';
    }
    // All inserts run in one transaction. Each must report exactly one affected row, and a failure
    // prints the error together with the statement.
    QVERIFY(dm.BeginTransaction(&error));
    for (const QString &sql : statements) {
        int affected = 0;
        QVERIFY2(dm.RunCommand(sql, &affected, &error) && affected == 1, qPrintable(error + u' ' + sql));
    }
    QVERIFY(dm.CommitTransaction(&error));
}

void TestCustomStat::init()
{
    // Reset first, so nothing an earlier test stored through the settings carries over, such as
    // the dialog's remembered grouping or a saved column layout.
    TestSupport::ResetSettings();
    m_set = std::make_unique<TestSupport::TDataSet>();
    // On an engine that is unavailable here, the test is skipped with the reason the data set
    // gives.
    if (!m_set->isValid())
        QSKIP(qPrintable(m_set->reason()));
    QString error;
    QVERIFY2(m_set->createFrom(m_template.dataFile(), &error), qPrintable(error));
    m_dm = std::make_unique<TShareDM>(m_set->folder().path());
    QVERIFY2(m_dm->OpenDataFile(m_set->target(), false, &error), qPrintable(error));
    // The work date decides the dialog's default month, January 2010, which dialogTexts checks.
    m_dm->SetWorkDate(QDate(2010, 1, 5));
    // 管理员 sees every row; statisticsMatchByHand switches to 出纳 for its restricted cases.
    QVERIFY(TestSupport::LogIn(*m_dm, u"管理员"_s));
}

void TestCustomStat::cleanup()
{
    // The data module is closed before the data set, so the open file is released before its copy
    // is dropped.
    m_dm.reset();
    m_set.reset();
}

QMap<QString, Sums> TestCustomStat::byHand(int statType, const QStringList &groups, bool everyone) const
{
    TRecordSet all;
    QString error;
    // The receivables and payables under the voucher names, MoneyGetPay 0.
    const QString sql = u"select MoneyKind,MoneyDate,MoneyBook,MoneyUser,MoneyClerk,MoneyReason,MoneySum,MoneyGetPay,"
                        "MoneyAdmin from MoneyRecord union all select GetPayKind,GetPayDate,GetPayBook,GetPayUser,"
                        "GetPayClerk,GetPayReason,GetPaySum,0,GetPayAdmin from GetPayRecord"_s;
    // A query failure aborts the whole run, since without the reference no comparison can pass or
    // fail meaningfully.
    if (!m_dm->RunQuery(sql, &all, &error))
        qFatal("%s", qPrintable(error));
    QMap<QString, Sums> out;
    for (int r = 0; r < all.recordCount(); ++r) {
        // The reference for a user without the review right keeps only rows whose admin is 出纳, the
        // user statisticsMatchByHand logs in as in that case: the 10.1 and 0.1 incomes and the
        // payable of 50.
        if (!everyone && all.value(r, u"MoneyAdmin"_s).toString() != u"出纳"_s)
            continue;
        // The key is the period text, then each group value, joined by '|'. Grouped weekly by
        // book, the 300 income of 31 December gives 2009年53周|现金, the same key as the receivable of
        // 1000 of 30 December.
        QStringList key { periodText(statType, SqlText::ParseDate(all.value(r, u"MoneyDate"_s).toString())) };
        for (const QString &g : groups)
            key << keyPart(all.value(r, g));
        Sums &s = out[key.join(u'|')];
        const QString kind = all.value(r, u"MoneyKind"_s).toString();
        const double sum = all.value(r, u"MoneySum"_s).toDouble();
        // Receivable and payable rows carry 0 here, so only a voucher with MoneyGetPay above 0
        // counts as a settlement. For the key above this gives in 300, realGet 300 and shouldGet
        // 1000.
        const bool settles = all.value(r, u"MoneyGetPay"_s).toInt() > 0;
        if (kind == u"财务收入"_s) {
            s.in += sum;
            if (settles)
                s.realGet += sum;
        } else if (kind == u"财务支出"_s) {
            s.out += sum;
            if (settles)
                s.realPay += sum;
        } else if (kind == u"待收记账"_s) {
            s.shouldGet += sum;
        } else {
            s.shouldPay += sum;
        }
    }
    return out;
}

void TestCustomStat::statisticsMatchByHand_data()
{
    QTest::addColumn<int>("statType");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<bool>("everyone");
    const QList<QStringList> groupings = { {}, { u"MoneyBook"_s }, { u"MoneyUser"_s, u"MoneyClerk"_s },
        { u"MoneyBook"_s, u"MoneyUser"_s, u"MoneyReason"_s, u"MoneyClerk"_s } };
    const QStringList periods = { u"no period"_s, u"day"_s, u"week"_s, u"month"_s, u"quarter"_s };
    // Five periods times four groupings, all as the reviewing user, give 20 rows; two more rows
    // cover the restricted user.
    for (int t = 0; t <= 4; ++t) {
        for (const QStringList &g : groupings) {
            const QString name = periods.at(t) + u" by "_s + (g.isEmpty() ? u"nothing"_s : g.join(u','));
            QTest::newRow(qPrintable(name)) << t << g << true;
        }
    }
    QTest::newRow("week by book, a user without the review right") << 2 << QStringList { u"MoneyBook"_s } << false;
    QTest::newRow("nothing, a user without the review right") << 0 << QStringList {} << false;
}

void TestCustomStat::statisticsMatchByHand()
{
    QFETCH(int, statType);
    QFETCH(QStringList, groups);
    QFETCH(bool, everyone);
    if (!everyone)
        QVERIFY(TestSupport::LogIn(*m_dm, u"出纳"_s));
    Statistics::TStatRequest request;
    request.StatType = statType;
    // Each grouping column is appended with a leading comma, the same ,MoneyBook form that the
    // frame and the dialog store.
    for (const QString &g : groups)
        request.UserStatField += u',' + g;
    TRecordSet rows;
    QString error;
    // The statement is the one the tab runs, built for the logged-in user's rights and for the
    // data module's HasTotals.
    QVERIFY2(m_dm->RunQuery(Statistics::StatisticsFor(m_dm->HasTotals(), m_dm->LoginUser(), request), &rows, &error), qPrintable(error));

    QMap<QString, Sums> got;
    // Empty for statType 0, so the key then starts with an empty part, just as periodText gives
    // byHand.
    const QString periodField = Statistics::PeriodColumn(statType);
    for (int r = 0; r < rows.recordCount(); ++r) {
        QStringList key { periodField.isEmpty() ? QString() : rows.value(r, periodField).toString() };
        for (const QString &g : groups)
            key << keyPart(rows.value(r, g));
        Sums s;
        s.in = rows.value(r, u"SumMoneyIn"_s).toDouble();
        s.out = rows.value(r, u"SumMoneyOut"_s).toDouble();
        s.shouldGet = rows.value(r, u"SumShouldGet"_s).toDouble();
        s.realGet = rows.value(r, u"SumRealGet"_s).toDouble();
        s.shouldPay = rows.value(r, u"SumShouldPay"_s).toDouble();
        s.realPay = rows.value(r, u"SumRealPay"_s).toDouble();
        // The statement's balance columns must equal the differences of its own sums, compared as
        // PlainMoney texts rather than as doubles.
        QCOMPARE(
            Statistics::PlainMoney(rows.value(r, u"MoneyBalance"_s).toDouble()), Statistics::PlainMoney(s.in - s.out));
        QCOMPARE(Statistics::PlainMoney(rows.value(r, u"SumGetBalance"_s).toDouble()),
            Statistics::PlainMoney(s.shouldGet - s.realGet));
        // Two statement rows with the same key would mean the grouping split one group in two; the
        // key is printed when that happens.
        QVERIFY2(!got.contains(key.join(u'|')), qPrintable(key.join(u'|')));
        got.insert(key.join(u'|'), s);

        // The row's drill-down selects exactly the vouchers and receivables/payables it counts.
        QHash<QString, QVariant> values;
        // The values of all four grouping columns go in. fields0 is appended to the MoneyRecord
        // query and fields1 to the GetPayRecord query below.
        for (const QString &f : kGroupFields)
            values.insert(f, rows.value(r, f));
        const QString fields0 = Statistics::RowFieldConditions(request.UserStatField, values, 0);
        const QString fields1 = Statistics::RowFieldConditions(request.UserStatField, values, 1);
        const QString period = periodField.isEmpty() ? QString() : rows.value(r, periodField).toString();
        TRecordSet money, getPay;
        // The row is rerun the way the drill-down sees it: the user's restriction, the row's
        // period on MoneyDate, and its field conditions. The 0=0 lets every fragment start with
        // and.
        QVERIFY2(m_dm->RunQuery(u"select Sum(iif(MoneyKind='财务收入',MoneySum,0)) as i,Sum(iif(MoneyKind='财务支出',"
                                "MoneySum,0)) as o from MoneyRecord where 0=0 "_s
                         + m_dm->LoginUser().RestrictMoney()
                         + Statistics::RowPeriodCondition(statType, period, u"MoneyDate"_s) + fields0,
                     &money, &error),
            qPrintable(error));
        QVERIFY2(
            m_dm->RunQuery(u"select Sum(iif(GetPayKind='待收记账',GetPaySum,0)) as g,Sum(iif(GetPayKind='待付记账',"
                           "GetPaySum,0)) as p from GetPayRecord where 0=0 "_s
                    + m_dm->LoginUser().RestrictGetPay()
                    + Statistics::RowPeriodCondition(statType, period, u"GetPayDate"_s) + fields1,
                &getPay, &error),
            qPrintable(error));
        // The key and the conditions are appended to both sides, so a failure shows which row and
        // which conditions disagree without changing what is compared.
        const QString what = key.join(u'|') + u": "_s + fields0;
        // Only the four raw sums are checked here, because these queries sum by kind alone and
        // never read MoneyGetPay, which decides the settled amounts.
        QCOMPARE(Statistics::PlainMoney(money.value(0, u"i"_s).toDouble()) + u' ' + what,
            Statistics::PlainMoney(s.in) + u' ' + what);
        QCOMPARE(Statistics::PlainMoney(money.value(0, u"o"_s).toDouble()) + u' ' + what,
            Statistics::PlainMoney(s.out) + u' ' + what);
        QCOMPARE(Statistics::PlainMoney(getPay.value(0, u"g"_s).toDouble()) + u' ' + what,
            Statistics::PlainMoney(s.shouldGet) + u' ' + what);
        QCOMPARE(Statistics::PlainMoney(getPay.value(0, u"p"_s).toDouble()) + u' ' + what,
            Statistics::PlainMoney(s.shouldPay) + u' ' + what);
    }
    // Last, the whole statement is checked against the reference: the same keys, and for each key
    // the nine figures as formatted text.
    const QMap<QString, Sums> expected = byHand(statType, groups, everyone);
    QCOMPARE(got.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(it.key() + u' ' + got.value(it.key()).text(), it.key() + u' ' + it.value().text());
}

void TestCustomStat::weekRange_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("week");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    // 1 January 2010 is a Friday, 1 January 2009 a Thursday, 31 December 2000 a Sunday.
    QTest::newRow("last week of 2009, cut at the year end") << 2009 << 53 << QDate(2009, 12, 27) << QDate(2009, 12, 31);
    QTest::newRow("first week of 2010, cut at 1 January") << 2010 << 1 << QDate(2010, 1, 1) << QDate(2010, 1, 2);
    QTest::newRow("second week of 2010") << 2010 << 2 << QDate(2010, 1, 3) << QDate(2010, 1, 9);
    QTest::newRow("first week of 2009") << 2009 << 1 << QDate(2009, 1, 1) << QDate(2009, 1, 3);
    // 2000 starts on a Saturday, so 2 January opens week 2. Sunday 31 December is then the 53rd
    // Sunday, and it opens a one-day week 54.
    QTest::newRow("a 54th week: leap 2000 ends on a Sunday")
        << 2000 << 54 << QDate(2000, 12, 31) << QDate(2000, 12, 31);
    // Here 1 January is itself the Sunday that opens week 1, so the week runs a full seven days.
    QTest::newRow("a year starting on Sunday") << 2006 << 1 << QDate(2006, 1, 1) << QDate(2006, 1, 7);
}

void TestCustomStat::weekRange()
{
    QFETCH(int, year);
    QFETCH(int, week);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    // WeekRange clips the Sunday-first week to its year, as the two rows around the 2009/2010 year
    // end show.
    const Statistics::TDateRange r = Statistics::WeekRange(year, week);
    QCOMPARE(r.start, start);
    QCOMPARE(r.end, end);
    // Every day of the range is numbered that week, by hand.
    for (QDate d = start; d <= end; d = d.addDays(1))
        QCOMPARE(weekOf(d), week);
}

void TestCustomStat::periodOfRow_data()
{
    QTest::addColumn<int>("statType");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("condition");
    // With no period, any text gives an empty condition, so the row's other conditions stand
    // alone.
    QTest::newRow("no period") << 0 << u"anything"_s << QString();
    // The conditions use #date# literals with between, which includes both ends, so a single day
    // is written as between itself and itself.
    QTest::newRow("leap day") << 1 << u"2008年2月29日"_s << u" and MoneyDate between #2008-02-29# and #2008-02-29#"_s;
    QTest::newRow("week across the year end")
        << 2 << u"2009年53周"_s << u" and MoneyDate between #2009-12-27# and #2009-12-31#"_s;
    QTest::newRow("leap February") << 3 << u"2008年2月"_s << u" and MoneyDate between #2008-02-01# and #2008-02-29#"_s;
    QTest::newRow("February") << 3 << u"2009年2月"_s << u" and MoneyDate between #2009-02-01# and #2009-02-28#"_s;
    QTest::newRow("third quarter") << 4 << u"2009年第3季"_s
                                   << u" and MoneyDate between #2009-07-01# and #2009-09-30#"_s;
    QTest::newRow("last quarter") << 4 << u"2009年第4季"_s << u" and MoneyDate between #2009-10-01# and #2009-12-31#"_s;
    // A text that is no period of the kind selects nothing rather than everything.
    QTest::newRow("not a date") << 1 << u"2009年2月30日"_s << u" and 0=1"_s;
    QTest::newRow("empty") << 3 << QString() << u" and 0=1"_s;
    QTest::newRow("no such quarter") << 4 << u"2009年第5季"_s << u" and 0=1"_s;
}

void TestCustomStat::periodOfRow()
{
    QFETCH(int, statType);
    QFETCH(QString, text);
    QFETCH(QString, condition);
    QCOMPARE(Statistics::RowPeriodCondition(statType, text, u"MoneyDate"_s), condition);
}

bool TestCustomStat::selectRow(TFrameCustomStat &frame, const QHash<QString, QString> &cells) const
{
    TReportGrid *grid = frame.DBGridEh1;
    for (int r = 0; r < grid->RowCount(); ++r) {
        bool all = true;
        for (auto it = cells.begin(); it != cells.end() && all; ++it)
            all = grid->CellText(r, grid->ColumnIndexOfField(it.key())) == it.value();
        if (all) {
            grid->SetCurrentRow(r);
            // Succeeds only when the query's record number follows the grid's current row.
            return frame.ADOQueryMoneyStat.recNo() == r;
        }
    }
    return false;
}

void TestCustomStat::gridColumnsFollowTheGrouping()
{
    TestSupport::TFakeWorkbench bench;
    TFrameCustomStat frame(*m_dm, bench);
    frame.resize(1100, 400);
    frame.show();
    // Monthly by book: StatType 3 with the ,MoneyBook grouping.
    frame.FilterList.setValue(u"StatType"_s, u"3"_s);
    frame.FilterList.setValue(u"UserStatField"_s, u",MoneyBook"_s);
    frame.BuildStatistics();
    TReportGrid *grid = frame.DBGridEh1;
    QStringList titles;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        titles << grid->Column(c).Title;
    // Twelve columns: the row number, the period, the book and nine money columns. The shared
    // money titles before '|' make the second title level checked next.
    QCOMPARE(titles,
        (QStringList { u"序号"_s, u"月份"_s, u"账簿名称"_s, u"财务收支|收入"_s, u"财务收支|支出"_s, u"财务收支|差额"_s,
            u"待收记账|待收款"_s, u"待收记账|实收款"_s, u"待收记账|待收余"_s, u"待付记账|待付款"_s,
            u"待付记账|实付款"_s, u"待付记账|待付余"_s }));
    QCOMPARE(grid->TitleLevels(), 2);
    // The period's helper columns are no fields of the tab.
    QVERIFY(!frame.StatFields().contains(u"year1"_s, Qt::CaseInsensitive));
    QVERIFY(!frame.StatFields().contains(u"month1"_s, Qt::CaseInsensitive));
    QVERIFY(frame.StatFields().contains(u"monthStr"_s));
    // Grouping goes by the year and month of MoneyDate, while the helper columns for them stay out
    // of the tab's fields.
    QCOMPARE(frame.FilterList.value(u"StatGroup"_s), u" group by year(MoneyDate),month(MoneyDate),MoneyBook"_s);
    // Months with vouchers, per book: 2008-02 ×2, 2008-03, 2009-12 ×2, 2010-01 ×2, 2010-04.
    QCOMPARE(grid->RowCount(), 8);
    QCOMPARE(grid->FooterDisplayText(0), u"共 8 条"_s);
    // The footers sum the whole column: incomes 430.5, and payables 50 less the settled 0.2, which
    // is 49.8.
    QCOMPARE(grid->FooterDisplayText(grid->ColumnIndexOfField(u"SumMoneyIn"_s)), u"430.5"_s);
    QCOMPARE(grid->FooterDisplayText(grid->ColumnIndexOfField(u"SumPayBalance"_s)), u"49.8"_s);
    QCOMPARE(grid->Column(grid->ColumnIndexOfField(u"SumMoneyIn"_s)).DisplayFormat, u"0.##"_s);
    // 序号 numbers the rows as they show, whatever the order.
    grid->SortByTitle(grid->ColumnIndexOfField(u"monthStr"_s));
    grid->SortByTitle(grid->ColumnIndexOfField(u"monthStr"_s));
    QCOMPARE(grid->CellText(0, 0), u"1"_s);
    QCOMPARE(grid->CellText(7, 0), u"8"_s);
    QCOMPARE(grid->CellText(0, grid->ColumnIndexOfField(u"monthStr"_s)), u"2010年4月"_s);
    QCOMPARE(TestSupport::CutGridText(grid), QString());

    // The next build without grouping makes the columns afresh: totals only.
    frame.FilterList.setValue(u"StatType"_s, u"0"_s);
    frame.FilterList.setValue(u"UserStatField"_s, QString());
    frame.BuildStatistics();
    // Ten columns: the row number and the nine money columns.
    QCOMPARE(grid->ColumnCount(), 10);
    QCOMPARE(grid->ColumnIndexOfField(u"monthStr"_s), -1);
    QCOMPARE(grid->ColumnIndexOfField(u"MoneyBook"_s), -1);
    QCOMPARE(grid->RowCount(), 1);
    QCOMPARE(grid->FooterDisplayText(0), u"共 1 条"_s);
    // The single totals row: 430.5 of income less 122.95 of expense gives 307.55.
    QCOMPARE(grid->CellText(0, grid->ColumnIndexOfField(u"MoneyBalance"_s)), u"307.55"_s);
    QCOMPARE(frame.FilterList.value(u"StatGroup"_s), QString());

    // A stored period outside 0..4 counts as none.
    frame.FilterList.setValue(u"StatType"_s, u"7"_s);
    frame.BuildStatistics();
    QCOMPARE(grid->RowCount(), 1);
    // The out-of-range type must not make the query fail either.
    QVERIFY(!m_dm->QueryFailed());
}

// The tab starts ungrouped; grouping later puts the period and grouping columns where they
// belong, while a move the person made among the money columns is kept.
void TestCustomStat::regroupedColumnsKeepTheirPlaces()
{
    TestSupport::TFakeWorkbench bench;
    TFrameCustomStat frame(*m_dm, bench);
    frame.resize(1100, 400);
    frame.show();
    frame.BuildStatistics();
    TReportGrid *grid = frame.DBGridEh1;
    QHeaderView *header = grid->Header();
    // The person's move: SumMoneyOut dragged in front of SumMoneyIn while the tab is still
    // ungrouped.
    header->moveSection(header->visualIndex(grid->ColumnIndexOfField(u"SumMoneyOut"_s)),
        header->visualIndex(grid->ColumnIndexOfField(u"SumMoneyIn"_s)));
    frame.FilterList.setValue(u"StatType"_s, u"3"_s);
    frame.FilterList.setValue(u"UserStatField"_s, u",MoneyBook"_s);
    frame.BuildStatistics();
    QStringList shown;
    for (const int c : grid->VisualOrder())
        shown << grid->Column(c).FieldName;
    QCOMPARE(shown.mid(0, 6),
        (QStringList {
            u"AutoCalc"_s, u"monthStr"_s, u"MoneyBook"_s, u"SumMoneyOut"_s, u"SumMoneyIn"_s, u"MoneyBalance"_s }));
    // The row number is the first column on screen too.
    QCOMPARE(grid->CellText(0, 0), u"1"_s);

    // The next run starts ungrouped with the layout stored grouped: the same order, no gaps.
    frame.SaveColumnLayout();
    TFrameCustomStat next(*m_dm, bench);
    next.resize(1100, 400);
    next.show();
    next.LoadColumnLayout();
    next.BuildStatistics();
    shown.clear();
    for (const int c : next.DBGridEh1->VisualOrder())
        shown << next.DBGridEh1->Column(c).FieldName;
    // The row number and the nine money columns, with the moved pair still swapped.
    QCOMPARE(shown,
        (QStringList { u"AutoCalc"_s, u"SumMoneyOut"_s, u"SumMoneyIn"_s, u"MoneyBalance"_s, u"SumShouldGet"_s,
            u"SumRealGet"_s, u"SumGetBalance"_s, u"SumShouldPay"_s, u"SumRealPay"_s, u"SumPayBalance"_s }));
}

void TestCustomStat::drillDown_data()
{
    QTest::addColumn<int>("statType");
    QTest::addColumn<QString>("groups");
    QTest::addColumn<QStringList>("row"); // field, text, field, text ...
    QTest::addColumn<QString>("moneyDate");
    QTest::addColumn<QString>("moneyBase");
    QTest::addColumn<QString>("getPay");

    // The frame's text filters, set again in drillDown. Every expected money condition begins with
    // base and every getpay condition with getPayBase.
    const QString base = u" and  InStr(MoneyBook,'现')"_s;
    const QString getPayBase = u" and GetPayDate <= #2010-12-31# and  InStr(GetPayBook,'现')"_s;
    // Without a period, the date condition handed on is empty, dropping both the frame's date
    // limit and the filter the bench held. The quote in O'Brien is doubled inside the literal, and
    // the field conditions come in the fixed order book, user, clerk, reason.
    QTest::newRow("no period: the report's date condition is empty")
        << 0 << u",MoneyBook,MoneyUser,MoneyReason,MoneyClerk"_s << QStringList { u"MoneyUser"_s, u"O'Brien"_s }
        << QString()
        << base + u" and MoneyBook='现金' and MoneyUser='O''Brien' and MoneyClerk='小王' and MoneyReason='销售收入'"_s
        << getPayBase
            + u" and GetPayBook='现金' and GetPayUser='O''Brien' and GetPayClerk='小王' and GetPayReason='销售收入'"_s;
    // The text 2009年53周 becomes 27 to 31 December on both tables. Only the book is grouped, so the
    // book is the only field condition.
    QTest::newRow("week across the year end, by book")
        << 2 << u",MoneyBook"_s << QStringList { u"weekStr"_s, u"2009年53周"_s }
        << u" and MoneyDate between #2009-12-27# and #2009-12-31#"_s << base + u" and MoneyBook='现金'"_s
        << getPayBase + u" and GetPayDate between #2009-12-27# and #2009-12-31# and GetPayBook='现金'"_s;
    // With no grouping, the money base filter is handed on unchanged.
    QTest::newRow("second week of 2010") << 2 << QString() << QStringList { u"weekStr"_s, u"2010年2周"_s }
                                         << u" and MoneyDate between #2010-01-03# and #2010-01-09#"_s << base
                                         << getPayBase + u" and GetPayDate between #2010-01-03# and #2010-01-09#"_s;
    QTest::newRow("leap February") << 3 << QString() << QStringList { u"monthStr"_s, u"2008年2月"_s }
                                   << u" and MoneyDate between #2008-02-01# and #2008-02-29#"_s << base
                                   << getPayBase + u" and GetPayDate between #2008-02-01# and #2008-02-29#"_s;
    // A day row whose only field condition is the customer.
    QTest::newRow("a day, by customer") << 1 << u",MoneyUser"_s << QStringList { u"DateStr"_s, u"2008年2月28日"_s }
                                        << u" and MoneyDate between #2008-02-28# and #2008-02-28#"_s
                                        << base + u" and MoneyUser='张三'"_s
                                        << getPayBase
            + u" and GetPayDate between #2008-02-28# and #2008-02-28# and GetPayUser='张三'"_s;
    // The reason is ticked before the clerk, yet the conditions put the clerk first and the reason
    // second.
    QTest::newRow("a quarter, by clerk and category, the conditions in their fixed order")
        << 4 << u",MoneyReason,MoneyClerk"_s
        << QStringList { u"quarterStr"_s, u"2009年第4季"_s, u"MoneyClerk"_s, u"小李"_s }
        << u" and MoneyDate between #2009-10-01# and #2009-12-31#"_s
        << base + u" and MoneyClerk='小李' and MoneyReason='销售收入'"_s
        << getPayBase
            + u" and GetPayDate between #2009-10-01# and #2009-12-31# and GetPayClerk='小李' and GetPayReason='销售收入'"_s;
}

void TestCustomStat::drillDown()
{
    QFETCH(int, statType);
    QFETCH(QString, groups);
    QFETCH(QStringList, row);
    QFETCH(QString, moneyDate);
    QFETCH(QString, moneyBase);
    QFETCH(QString, getPay);
    TestSupport::TFakeWorkbench bench;
    // The bench's date is the picked date, and the settlement limit for the getpay report is taken
    // from it.
    bench.Date = QDate(2010, 2, 3);
    TFrameCustomStat frame(*m_dm, bench);
    frame.show();
    frame.FilterList.setValue(u"StatType"_s, QString::number(statType));
    frame.FilterList.setValue(u"UserStatField"_s, groups);
    frame.FilterList.setValue(u"MoneyBaseFilter"_s, u" and  InStr(MoneyBook,'现')"_s);
    frame.FilterList.setValue(u"MoneyDateFilter"_s, u" and MoneyDate <= #2010-12-31#"_s);
    frame.FilterList.setValue(
        u"GetPayRecordFilter"_s, u" and GetPayDate <= #2010-12-31# and  InStr(GetPayBook,'现')"_s);
    frame.BuildStatistics();
    QHash<QString, QString> cells;
    // The row list is read as pairs of field and text; a trailing odd item is ignored.
    for (qsizetype i = 0; i + 1 < row.size(); i += 2)
        cells.insert(row.at(i), row.at(i + 1));
    QVERIFY(selectRow(frame, cells));
    // A stale date filter is put on the bench, so the check below shows the drill-down replaces
    // it, even with an empty condition.
    bench.MoneyFilter.setValue(u"MoneyDateFilter"_s, u" and MoneyDate = #2010-02-03#"_s);

    // SpTBXItem1Click hands the selected row to the income/expense report: one tab is shown, and
    // both of its filters are replaced.
    frame.SpTBXItem1Click();
    QCOMPARE(bench.TabsShown, QStringList { u"收支单据报表"_s });
    QCOMPARE(bench.MoneyFilter.value(u"MoneyDateFilter"_s), moneyDate);
    QCOMPARE(bench.MoneyFilter.value(u"MoneyBaseFilter"_s), moneyBase);

    // SpTBXItem2Click does the same for the receivable/payable report.
    frame.SpTBXItem2Click();
    QCOMPARE(bench.TabsShown.last(), u"待收待付单据报表"_s);
    QCOMPARE(bench.GetPayFilter.value(u"GetPayFilter"_s), getPay);
    // Settlements count up to the picked date.
    QCOMPARE(bench.GetPayFilter.value(u"MoneyFilter"_s), u" and MoneyDate <= #2010-02-03#"_s);
}

void TestCustomStat::doubleClickAndPopupMenu()
{
    TestSupport::TFakeWorkbench bench;
    TFrameCustomStat frame(*m_dm, bench);
    frame.resize(1000, 400);
    // The frame is shown and active so the simulated mouse input reaches the view.
    QVERIFY(TestSupport::ShowActive(&frame));
    frame.FilterList.setValue(u"StatType"_s, u"3"_s);
    // Monthly and ungrouped, so each row is one month.
    frame.BuildStatistics();
    QTableView *view = frame.DBGridEh1->View();
    QVERIFY(view);
    const int monthColumn = frame.DBGridEh1->ColumnIndexOfField(u"monthStr"_s);

    // Double click: the income/expense report on the row's month.
    const QString second = frame.DBGridEh1->CellText(1, monthColumn);
    const QRect rowRect = view->visualRect(view->model()->index(1, monthColumn));
    // A real double click: press, release, double-click press, release.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, rowRect.center());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, rowRect.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rowRect.center());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, rowRect.center());
    QCOMPARE(bench.TabsShown, QStringList { u"收支单据报表"_s });
    // The double click acts on the clicked row, row 1, and that row's month text gives the
    // expected condition.
    QCOMPARE(bench.MoneyFilter.value(u"MoneyDateFilter"_s), Statistics::RowPeriodCondition(3, second, u"MoneyDate"_s));

    // A right click on a row picks it and offers the two drill-downs, 反查财务收支 first.
    const QRect third = view->visualRect(view->model()->index(2, monthColumn));
    // A context menu event sent straight to the viewport at the centre of row 2, as a right click
    // there would raise it.
    QContextMenuEvent menuEvent(
        QContextMenuEvent::Mouse, third.center(), view->viewport()->mapToGlobal(third.center()));
    QCoreApplication::sendEvent(view->viewport(), &menuEvent);
    QTRY_VERIFY(frame.SpTBXPopupMenu1->isVisible());
    // The right click moved the query to row 2 before the menu appeared.
    QCOMPARE(frame.ADOQueryMoneyStat.recNo(), 2);
    QCOMPARE(frame.SpTBXPopupMenu1->actions().value(0)->text(), u"反查财务收支"_s);
    QCOMPARE(frame.SpTBXPopupMenu1->actions().value(1)->text(), u"反查待收待付"_s);
    QCOMPARE(frame.SpTBXPopupMenu1->defaultAction(), frame.SpTBXItem1);
    const QString thirdMonth = frame.DBGridEh1->CellText(2, monthColumn);
    // Clicking inside the second action's rectangle picks the receivable/payable drill-down, and
    // the menu must then close.
    QTest::mouseClick(
        frame.SpTBXPopupMenu1, Qt::LeftButton, {}, frame.SpTBXPopupMenu1->actionGeometry(frame.SpTBXItem2).center());
    QTRY_VERIFY(!frame.SpTBXPopupMenu1->isVisible());
    QCOMPARE(bench.TabsShown.last(), u"待收待付单据报表"_s);
    // The expected condition is the third row's month on GetPayDate alone.
    QCOMPARE(
        bench.GetPayFilter.value(u"GetPayFilter"_s), Statistics::RowPeriodCondition(3, thirdMonth, u"GetPayDate"_s));
}

void TestCustomStat::drillDownWithoutRows()
{
    TestSupport::TFakeWorkbench bench;
    TFrameCustomStat frame(*m_dm, bench);
    // Never built: nothing to drill into.
    frame.SpTBXItem1Click();
    frame.SpTBXItem2Click();
    QVERIFY(bench.TabsShown.isEmpty());
    // Grouped by day over a range without vouchers: no row either.
    frame.FilterList.setValue(u"StatType"_s, u"1"_s);
    // Every voucher and every receivable or payable is later than 2001, so the day grouping yields
    // no row at all.
    frame.FilterList.setValue(u"MoneyDateFilter"_s, u" and MoneyDate <= #2001-01-01#"_s);
    frame.FilterList.setValue(u"GetPayRecordFilter"_s, u" and GetPayDate <= #2001-01-01#"_s);
    frame.BuildStatistics();
    QCOMPARE(frame.DBGridEh1->RowCount(), 0);
    QCOMPARE(frame.DBGridEh1->FooterDisplayText(0), u"共 0 条"_s);
    frame.SpTBXItem1Click();
    QVERIFY(bench.TabsShown.isEmpty());
    // The bench's money filter is left without any line.
    QVERIFY(bench.MoneyFilter.lines().isEmpty());
}

void TestCustomStat::dialogTexts()
{
    TFormMoneyCustomStatSearch dialog(*m_dm);
    // WhenShown runs the checks once exec shows the dialog; the Escape at the end rejects it,
    // which the exec result confirms.
    TestSupport::WhenShown<TFormMoneyCustomStatSearch>([](TFormMoneyCustomStatSearch *d) {
        QCOMPARE(d->windowTitle(), u"单据筛选"_s);
        QStringList labels;
        for (const QLabel *l : d->findChildren<QLabel *>())
            labels << l->text();
        QVERIFY(labels.contains(u"财务单据筛选"_s));
        QVERIFY(labels.contains(u"通过各条件的组合，筛选相应的财务记录"_s));
        QCOMPARE(d->grpStatAngle->title(), u"统计角度"_s);
        QCOMPARE(d->grpStatType->title(), u"统计方式"_s);
        QCOMPARE(d->grpStatFilter->title(), u"统计过滤"_s);
        QCOMPARE((QStringList {
                     d->cbBookName->text(), d->cbStatUser->text(), d->cbStatReason->text(), d->cbStatClerk->text() }),
            (QStringList { u"账簿名称"_s, u"客户名称"_s, u"收支种类"_s, u"业务员"_s }));
        QStringList periods;
        for (int i = 0; i < d->cbxStatType->count(); ++i)
            periods << d->cbxStatType->itemText(i);
        QCOMPARE(periods, (QStringList { u"默认"_s, u"按日统计"_s, u"按周统计"_s, u"按月统计"_s, u"按季度统计"_s }));
        QVERIFY(!d->cbxStatType->isEditable());
        QCOMPARE(d->cbxStatType->currentIndex(), 0);
        QCOMPARE(d->cbDateCheck->text(), u"单据日期"_s);
        QCOMPARE(d->btnOK->text(), u"确定"_s);
        QCOMPARE(d->btnCancel->text(), u"取消"_s);
        // Each showing starts the filters afresh: no date range, the working month, every box on 全部.
        QVERIFY(!d->cbDateCheck->isChecked());
        QVERIFY(!d->dtMoneyDateStart->isEnabled() && !d->dtMoneyDateEnd->isEnabled());
        // The working month follows from the work date, 5 January 2010, that init sets.
        QCOMPARE(d->dtMoneyDateStart->date(), QDate(2010, 1, 1));
        QCOMPARE(d->dtMoneyDateEnd->date(), QDate(2010, 1, 31));
        for (QComboBox *box : { d->cbxBookName, d->cbxStatUser, d->cbxStatReason, d->cbxStatClerk }) {
            QCOMPARE(box->currentText(), u"全部"_s);
            QVERIFY(box->isEditable());
        }
        // The customer list is filled from the data, and O'Brien is found after the first entry.
        QVERIFY(d->cbxStatUser->findText(u"O'Brien"_s) > 0);
        // Ticking the date box enables both date edits.
        d->cbDateCheck->click();
        QVERIFY(d->dtMoneyDateStart->isEnabled() && d->dtMoneyDateEnd->isEnabled());
        // Nothing is cut in the dialog's fonts.
        for (QWidget *w : d->findChildren<QWidget *>()) {
            // The bar is the smaller of the two size hints, so a widget that is allowed to shrink
            // below its size hint still passes.
            if (w->isVisible())
                QVERIFY2(w->width() >= std::min(w->sizeHint().width(), w->minimumSizeHint().width()),
                    qPrintable(w->objectName()));
        }
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
}

void TestCustomStat::dialogResults()
{
    TFormMoneyCustomStatSearch dialog(*m_dm);
    // Nothing chosen: no grouping, no conditions.
    TestSupport::WhenShown<TFormMoneyCustomStatSearch>(
        [](TFormMoneyCustomStatSearch *d) { QTest::mouseClick(d->btnOK, Qt::LeftButton); });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(dialog.StatType, u"0"_s);
    QCOMPARE(dialog.UserStatField, QString());
    QCOMPARE(dialog.MoneyBaseFilter, QString());
    QCOMPARE(dialog.MoneyDateFilter, QString());
    QCOMPARE(dialog.GetPayRecordFilter, QString());

    TestSupport::WhenShown<TFormMoneyCustomStatSearch>([](TFormMoneyCustomStatSearch *d) {
        d->cbStatClerk->click();
        d->cbBookName->click();
        // Index 2 is 按周统计, hence StatType 2.
        d->cbxStatType->setCurrentIndex(2);
        d->cbDateCheck->click();
        d->dtMoneyDateStart->setDate(QDate(2009, 12, 27));
        d->dtMoneyDateEnd->setDate(QDate(2010, 1, 2));
        // The book is picked from the list, while the user and clerk are typed as partial text;
        // each becomes an InStr condition, with the quote doubled.
        d->cbxBookName->setCurrentIndex(d->cbxBookName->findText(u"现金"_s));
        d->cbxStatUser->setEditText(u"O'Br"_s);
        d->cbxStatClerk->setEditText(u"小王"_s);
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(dialog.StatType, u"2"_s);
    // The grouping columns in their fixed order, whatever order they were ticked in.
    QCOMPARE(dialog.UserStatField, u",MoneyBook,MoneyClerk"_s);
    QCOMPARE(dialog.MoneyDateFilter, u" and MoneyDate between #2009-12-27# and #2010-01-02#"_s);
    QCOMPARE(dialog.MoneyBaseFilter,
        u" and  InStr(MoneyBook,'现金') and  InStr(MoneyUser,'O''Br') and  InStr(MoneyClerk,'小王')"_s);
    QCOMPARE(dialog.GetPayRecordFilter,
        u" and GetPayDate between #2009-12-27# and #2010-01-02#"
        " and  InStr(GetPayBook,'现金') and  InStr(GetPayUser,'O''Br') and  InStr(GetPayClerk,'小王')"_s);

    // The conditions run: O'Brien's 20 on 26 December is the only voucher left.
    TestSupport::TFakeWorkbench bench;
    TFrameCustomStat frame(*m_dm, bench);
    frame.FilterList.setValue(u"MoneyBaseFilter"_s, dialog.MoneyBaseFilter);
    // The date range starts on 26 December rather than the dialog's 27th, so O'Brien's voucher
    // falls inside. The text conditions then leave only that voucher, and no receivable or payable
    // has O'Br in its user.
    frame.FilterList.setValue(u"MoneyDateFilter"_s, u" and MoneyDate between #2009-12-26# and #2010-01-02#"_s);
    frame.FilterList.setValue(u"GetPayRecordFilter"_s, dialog.GetPayRecordFilter);
    frame.BuildStatistics();
    // No StatType is set, so the result is one totals row.
    QCOMPARE(frame.DBGridEh1->RowCount(), 1);
    QCOMPARE(frame.ADOQueryMoneyStat.fieldValue(u"SumMoneyIn"_s).toDouble(), 20.0);
}

void TestCustomStat::dialogRemembersTheGrouping()
{
    TFormMoneyCustomStatSearch dialog(*m_dm);
    TestSupport::WhenShown<TFormMoneyCustomStatSearch>([](TFormMoneyCustomStatSearch *d) {
        d->cbStatUser->click();
        d->cbStatReason->click();
        // Index 4: quarterly.
        d->cbxStatType->setCurrentIndex(4);
        d->cbDateCheck->click();
        // A filter text that must not survive to the next showing.
        d->cbxStatReason->setEditText(u"房租"_s);
        d->btnOK->click();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));

    // Shown again: the grouping and the period as left, the filters afresh.
    TestSupport::WhenShown<TFormMoneyCustomStatSearch>([](TFormMoneyCustomStatSearch *d) {
        QVERIFY(!d->cbBookName->isChecked());
        QVERIFY(d->cbStatUser->isChecked());
        QVERIFY(d->cbStatReason->isChecked());
        QVERIFY(!d->cbStatClerk->isChecked());
        QCOMPARE(d->cbxStatType->currentText(), u"按季度统计"_s);
        QVERIFY(!d->cbDateCheck->isChecked());
        QCOMPARE(d->cbxStatReason->currentText(), u"全部"_s);
        d->cbStatUser->click(); // and left so by 取消
        d->btnCancel->click();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    // Accepted without changes, so the reported values are what the dialog kept: the reason
    // grouping only, quarterly.
    TestSupport::WhenShown<TFormMoneyCustomStatSearch>([](TFormMoneyCustomStatSearch *d) { d->btnOK->click(); });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(dialog.UserStatField, u",MoneyReason"_s);
    QCOMPARE(dialog.StatType, u"4"_s);
}

void TestCustomStat::searchButtonRebuilds()
{
    TestSupport::TFakeWorkbench bench;
    TFrameCustomStat frame(*m_dm, bench);
    TFormMoneyCustomStatSearch dialog(*m_dm, &frame);
    // With its dialog set, btnSearch shows the dialog and applies the result.
    frame.SetDialog(&dialog);
    frame.resize(1000, 400);
    frame.show();
    frame.FilterList.setValue(u"MoneyDateFilter"_s, u" and MoneyDate <= #2010-01-05#"_s);
    frame.FilterList.setValue(u"GetPayRecordFilter"_s, u" and GetPayDate <= #2010-01-05#"_s);
    frame.BuildStatistics();
    // BuildCount counts builds, so a cancelled search can be told apart from a rebuild.
    const int builds = frame.BuildCount();
    QVERIFY(frame.btnSearch->isEnabled());

    // 取消 changes nothing.
    TestSupport::WhenShown<TFormMoneyCustomStatSearch>([](TFormMoneyCustomStatSearch *d) { d->btnCancel->click(); });
    QTest::mouseClick(frame.btnSearch, Qt::LeftButton);
    QCOMPARE(frame.BuildCount(), builds);
    QCOMPARE(frame.FilterList.value(u"MoneyDateFilter"_s), u" and MoneyDate <= #2010-01-05#"_s);

    // 确定 replaces every key, empty ones included, and rebuilds.
    TestSupport::WhenShown<TFormMoneyCustomStatSearch>([](TFormMoneyCustomStatSearch *d) {
        d->cbBookName->click();
        d->cbxStatType->setCurrentIndex(3);
        d->btnOK->click();
    });
    QTest::mouseClick(frame.btnSearch, Qt::LeftButton);
    QCOMPARE(frame.BuildCount(), builds + 1);
    QCOMPARE(frame.FilterList.value(u"UserStatField"_s), u",MoneyBook"_s);
    QCOMPARE(frame.FilterList.value(u"StatType"_s), u"3"_s);
    // The dialog had no date range, so both stored date filters become empty rather than keeping
    // the old limit of 5 January.
    QCOMPARE(frame.FilterList.value(u"MoneyDateFilter"_s), QString());
    QCOMPARE(frame.FilterList.value(u"GetPayRecordFilter"_s), QString());
    QVERIFY(frame.DBGridEh1->ColumnIndexOfField(u"monthStr"_s) > 0);
    QVERIFY(frame.DBGridEh1->ColumnIndexOfField(u"MoneyBook"_s) > 0);
    QCOMPARE(frame.DBGridEh1->RowCount(), 8); // every date again
}

void TestCustomStat::summaryLabels()
{
    TestSupport::TFakeWorkbench bench;
    // 2 January 2010 is the day the 0.2 expense settles part of the payable.
    bench.Date = QDate(2010, 1, 2);
    TFrameFinanceStat day(*m_dm, bench);
    day.show();
    const QList<QLabel *> values = { day.lblMoneyIn, day.lblMoneyOut, day.lblMoneyBalance, day.lblGetSum,
        day.lblGetRealSum, day.lblGetBalance, day.lblPaySum, day.lblPayRealSum, day.lblPayBalance };
    // Before the first refresh a figure reads as it will after it.
    for (const QLabel *l : values)
        QCOMPARE(l->text(), u"¥0.00"_s);
    // 11-pixel MS Sans Serif, with a face that has the Chinese after it.
    for (const QLabel *l : day.findChildren<QLabel *>()) {
        QCOMPARE(l->font().pixelSize(), 11);
        QCOMPARE(l->font().families().value(0), u"MS Sans Serif"_s);
        const QFontMetrics metrics(l->font());
        for (const QChar c : l->text()) {
            // 0x4e00 is where the CJK Unified Ideographs block starts, so only Chinese characters
            // are checked for a glyph.
            if (c.unicode() >= 0x4e00)
                QVERIFY2(metrics.inFont(c), qPrintable(l->objectName() + u' ' + c));
        }
        // Every label, captions and figures alike, is drawn in blue.
        QCOMPARE(l->palette().color(QPalette::WindowText), QColor(Qt::blue));
    }
    // After the refresh, the day's payable figures are the 50 and the 0.2, and no income falls on
    // the 2nd.
    day.RefreshSummary();
    QCOMPARE(day.capPaySum->text(), u"当日待付："_s);
    QCOMPARE(day.lblPaySum->text(), u"¥50.00"_s);
    QCOMPARE(day.lblPayRealSum->text(), u"¥0.20"_s);
    QCOMPARE(day.lblMoneyIn->text(), u"¥0.00"_s);
    // Running totals: the receivable of 1000 less the 300 settled is 700, and incomes of 430.2
    // less expenses of 45.95 through 2 January give 384.25.
    QCOMPARE(day.lblGetBalance->text(), u"¥700.00"_s);
    QCOMPARE(day.lblMoneyBalance->text(), u"¥384.25"_s);
    // The rendered caption has ink: no missing glyphs drawn as nothing.
    const QImage image = day.capGetBalance->grab().toImage();
    const TestSupport::TInk ink = TestSupport::InkIn(image, image.rect());
    // A distance above 100 between the ink and background colours means text was actually drawn,
    // not an empty box.
    QVERIFY(TestSupport::ColourDistance(ink.ink, ink.back) > 100);
}

void TestCustomStat::adminSummary()
{
    // Closes the test's own connection before the tool opens the same file.
    m_dm.reset();
    const QString file = m_set->target();
    const TestSupport::AdminResult r
        = TestSupport::RunAdmin({ u"report"_s, u"summary"_s, file, u"--date"_s, u"2010-01-02"_s });
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    // 2010-01-02: income 0.1 on the 1st; expense 0.2 (settling the payable) on the 2nd; the
    // receivable of 1000 (30 Dec) settled by 300 (31 Dec).
    QCOMPARE(r.out,
        u"day\t当日收入\t0\n"
        "day\t当日支出\t0.2\n"
        "day\t累计收支\t384.25\n"
        "day\t当日待收\t0\n"
        "day\t当日收款\t0\n"
        "day\t累待收余\t700\n"
        "day\t当日待付\t50\n"
        "day\t当日付款\t0.2\n"
        "day\t累待付余\t49.8\n"
        "month\t本月收入\t0.4\n"
        "month\t本月支出\t0.2\n"
        "month\t累计收支\t384.55\n"
        "month\t本月待收\t0\n"
        "month\t本月收款\t0\n"
        "month\t累待收余\t700\n"
        "month\t本月待付\t50\n"
        "month\t本月付款\t0.2\n"
        "month\t累待付余\t49.8\n"
        "quarter\t本季收入\t0.4\n"
        "quarter\t本季支出\t0.2\n"
        "quarter\t累计收支\t384.55\n"
        "quarter\t本季待收\t0\n"
        "quarter\t本季收款\t0\n"
        "quarter\t累待收余\t700\n"
        "quarter\t本季待付\t50\n"
        "quarter\t本季付款\t0.2\n"
        "quarter\t累待付余\t49.8\n"_s);

    // 出纳 sees his own rows: the income of 0.1 and the payable (its settlement is not his).
    const TestSupport::AdminResult own = TestSupport::RunAdmin(
        { u"report"_s, u"summary"_s, file, u"--date"_s, u"2010-01-01"_s, u"--user"_s, u"出纳"_s });
    QCOMPARE(own.exitCode, 0);
    const QStringList lines = own.out.split(u'\n', Qt::SkipEmptyParts);
    // Three periods of nine figures each make 27 lines.
    QCOMPARE(lines.size(), 27);
    QCOMPARE(lines.at(0), u"day\t当日收入\t0.1"_s);
    // The 10.1 of March 2008 plus the 0.1 of 1 January.
    QCOMPARE(lines.at(2), u"day\t累计收支\t10.2"_s);
    // Entry 15 is the month's seventh figure (9 + 6): the payable of 50 counts for this user.
    QCOMPARE(lines.at(15), u"month\t本月待付\t50"_s);
    QCOMPARE(lines.at(16), u"month\t本月付款\t0"_s);

    // Each of these is a usage error and exits with 2: no --date, an impossible date, or no file.
    const QList<QStringList> wrong = {
        { u"report"_s, u"summary"_s, file },
        { u"report"_s, u"summary"_s, file, u"--date"_s, u"2010-02-30"_s },
        { u"report"_s, u"summary"_s, u"--date"_s, u"2010-01-02"_s },
    };
    for (const QStringList &arguments : wrong)
        QCOMPARE(TestSupport::RunAdmin(arguments).exitCode, 2);
    const TestSupport::AdminResult nobody = TestSupport::RunAdmin(
        { u"report"_s, u"summary"_s, file, u"--date"_s, u"2010-01-02"_s, u"--user"_s, u"谁"_s });
    // An unknown user exits with 1 instead, a failure that comes after the arguments were
    // accepted.
    QCOMPARE(nobody.exitCode, 1);
}

void TestCustomStat::adminStats()
{
    m_dm.reset();
    const QString file = m_set->target();
    // Weekly by book from 20 December to 9 January, with the date condition for each table passed
    // separately.
    const TestSupport::AdminResult r = TestSupport::RunAdmin({ u"report"_s, u"stats"_s, file, u"--type"_s, u"2"_s,
        u"--group"_s, u",MoneyBook"_s, u"--date"_s, u" and MoneyDate between #2009-12-20# and #2010-01-09#"_s,
        u"--getpay"_s, u" and GetPayDate between #2009-12-20# and #2010-01-09#"_s });
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0),
        u"weekStr\tMoneyBook\tSumMoneyIn\tSumMoneyOut\tMoneyBalance\tSumShouldGet\tSumRealGet\t"
        "SumGetBalance\tSumShouldPay\tSumRealPay\tSumPayBalance"_s);
    // The header is checked as printed, while the data lines are sorted, so the check does not
    // rest on the order in which the tool prints rows.
    lines.removeFirst();
    lines.sort();
    // Week 53 of 2009 at 现金 carries the 300 income and the receivable of 1000, leaving 700
    // unsettled. 27 December is a Sunday, which puts the 5.5 expense into week 53 as well.
    QCOMPARE(lines,
        (QStringList {
            u"2009年52周\t现金\t20\t0\t20\t0\t0\t0\t0\t0\t0"_s,
            u"2009年53周\t现金\t300\t0\t300\t1000\t300\t700\t0\t0\t0"_s,
            u"2009年53周\t银行\t0\t5.5\t-5.5\t0\t0\t0\t0\t0\t0"_s,
            u"2010年1周\t银行\t0.1\t0.2\t-0.1\t0\t0\t0\t50\t0.2\t49.8"_s,
            u"2010年2周\t现金\t0.3\t0\t0.3\t0\t0\t0\t0\t0\t0"_s,
        }));

    // No grouping, one user's rows, a text condition: one row of totals.
    const TestSupport::AdminResult own = TestSupport::RunAdmin(
        { u"report"_s, u"stats"_s, file, u"--user"_s, u"出纳"_s, u"--money"_s, u" and  InStr(MoneyUser,'李')"_s });
    QCOMPARE(own.exitCode, 0);
    // Of this user's rows, the InStr condition keeps the 0.1 income. The payable of 50 still
    // shows, while its 0.2 settlement, entered by 管理员, does not.
    QCOMPARE(own.out,
        u"SumMoneyIn\tSumMoneyOut\tMoneyBalance\tSumShouldGet\tSumRealGet\tSumGetBalance\tSumShouldPay\t"
        "SumRealPay\tSumPayBalance\n0.1\t0\t0.1\t0\t0\t0\t50\t0\t50\n"_s);
}

void TestCustomStat::adminStatsUsage_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    // Exit 2 marks arguments rejected before the data is queried, 1 a run that fails, and 0
    // success.
    QTest::newRow("period out of range") << QStringList { u"--type"_s, u"5"_s } << 2;
    QTest::newRow("period not a number") << QStringList { u"--type"_s, u"month"_s } << 2;
    QTest::newRow("unknown grouping column") << QStringList { u"--group"_s, u",MoneyPay"_s } << 2;
    // A grouping that closes the column list and appends a statement is rejected as a usage error.
    QTest::newRow("a statement in the grouping")
        << QStringList { u"--group"_s, u",MoneyBook) as t; drop table Book--"_s } << 2;
    QTest::newRow("a column twice") << QStringList { u"--group"_s, u",MoneyBook,MoneyBook"_s } << 2;
    QTest::newRow("unknown option") << QStringList { u"--book"_s, u"现金"_s } << 2;
    QTest::newRow("no such user") << QStringList { u"--user"_s, u"谁"_s } << 1;
    // A fragment naming a column that does not exist passes the argument checks and then fails in
    // the query.
    QTest::newRow("a fragment that fails") << QStringList { u"--money"_s, u" and NoSuchColumn=1"_s } << 1;
    QTest::newRow("every column, by quarter")
        << QStringList { u"--type"_s, u"4"_s, u"--group"_s, u",MoneyClerk,MoneyBook,MoneyUser,MoneyReason"_s } << 0;
}

void TestCustomStat::adminStatsUsage()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    m_dm.reset();
    const TestSupport::AdminResult r
        = TestSupport::RunAdmin(QStringList { u"report"_s, u"stats"_s, m_set->target() } + options);
    QCOMPARE(r.exitCode, exitCode);
    // Every failure explains itself on stderr.
    if (exitCode != 0)
        QVERIFY(!r.err.isEmpty());
    // The data is untouched whatever was asked.
    QCOMPARE(TestSupport::RunAdmin({ u"sql"_s, m_set->target(), u"select count(*) as n from Book"_s }).out,
        u"n\n3\n"_s);
}

// Creates the application object the widget tests need and runs every slot for each engine row.
QTEST_MAIN(TestCustomStat)
#include "tst_customstat.moc"
