/*
 * Exercises the receivable/payable report frame, the custom statistics frame and the period
 * summary frame against a fixture data set, plus the group-by text helpers in ReportStatements.
 * Before every case, init builds the data set, opens the fixture through TShareDM and logs in, and
 * cleanup drops the data module, so each case starts from the same data. Frames take their filters
 * from FilterList entries or from a fake workbench and are refreshed explicitly. They are then
 * checked through their grid's cells, footers, colours and column titles.
 */
#include "DataModule.h"
#include "FinanceStatFrame.h"
#include "GetPayReportFrame.h"
#include "MoneyCustomStatFrame.h"
#include "ReportGrid.h"
#include "ReportStatements.h"
#include "TestSupport.h"
#include "TestSupportGui.h"

#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

// The receivable/payable report and the custom statistics as far as this version shows them.
class TestOtherReports : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs every test function once per row of this global data, so each case repeats for
    // each row AddEngines adds.
    void initTestCase_data() { TestSupport::AddEngines(); }
    void init();
    void cleanup();
    void getPayReport();
    void getPayReportForOneUser();
    void statisticsTotals();
    void statisticsGrouping_data();
    void statisticsGrouping();
    void dropGroupComma_data();
    void dropGroupComma();
    void summaryWithoutTheWindow();

private:
    // Looks the column up by field name and returns the grid's formatted display text, e.g.
    // "1,000.00", not the stored number.
    QString cell(TReportGrid *grid, const QString &field, int row) const
    {
        return grid->CellText(row, grid->ColumnIndexOfField(field));
    }
    // Owns the fixture data; each init replaces it, and cleanup leaves it alone.
    std::unique_ptr<TestSupport::TDataSet> m_set;
    // Points into m_set's folder, so it is valid only while m_set holds the same data set.
    const TestSupport::TProgramFolder *m_folder = nullptr;
    // Declared after m_set, so it is destroyed first when the test object goes; cleanup also
    // resets it after every case.
    std::unique_ptr<TShareDM> m_dm;
};

void TestOtherReports::init()
{
    m_set = std::make_unique<TestSupport::TDataSet>();
    // An unusable data set skips the case with its reason instead of failing it.
    if (!m_set->isValid())
        QSKIP(qPrintable(m_set->reason()));
    m_folder = &m_set->folder();
    QString error;
    m_dm = TestSupport::OpenFixture(*m_set, false, &error);
    QVERIFY2(m_dm, qPrintable(error));
    // Every case starts logged in as this user; a case may log in again as another.
    QVERIFY(TestSupport::LogIn(*m_dm, u"管理员"_s));
}

void TestOtherReports::cleanup()
{
    // Only the data module is released here; m_set lives on until the next init replaces it.
    m_dm.reset();
}

void TestOtherReports::getPayReport()
{
    TFrameGetPayReport frame(*m_dm);
    frame.show();
    // The grid is read only after RefreshReport fills it.
    frame.RefreshReport();
    TReportGrid *grid = frame.DBGridEh1;
    QCOMPARE(grid->RowCount(), 2);
    // Sorting by serial puts the payable (DF...) in row 0 and the receivable (DS...) in row 1, so
    // the row indexes below are fixed.
    frame.ADOQueryGetPayReport.sort(u"GetPaySerial"_s);
    // A receivable of 1000 with 300 and 200 received; a payable of 500 with 120 paid.
    QCOMPARE(cell(grid, u"GetPaySerial"_s, 1), u"DS20090104001"_s);
    QCOMPARE(cell(grid, u"GetSum"_s, 1), u"1,000.00"_s);
    QCOMPARE(cell(grid, u"GetPayMoney"_s, 1), u"500.00"_s);
    QCOMPARE(cell(grid, u"GetPayBalance"_s, 1), u"500.00"_s);
    // Payable figures carry a minus sign: -500 with -120 paid leaves -380.
    QCOMPARE(cell(grid, u"PaySum"_s, 0), u"-500.00"_s);
    QCOMPARE(cell(grid, u"GetPayMoney"_s, 0), u"-120.00"_s);
    QCOMPARE(cell(grid, u"GetPayBalance"_s, 0), u"-380.00"_s);
    QCOMPARE(grid->FooterDisplayText(0), u"共 2 条"_s);
    // The balance footer sums the rows: 500 + (-380) = 120.
    QCOMPARE(grid->FooterDisplayText(grid->ColumnIndexOfField(u"GetPayBalance"_s)), u"120.00"_s);
    // Rows are coloured by kind: the receivable in blue, the payable in red.
    QCOMPARE(grid->RowTextColor(1), QColor(0, 0, 255));
    QCOMPARE(grid->RowTextColor(0), QColor(255, 0, 0));

    // The calendar's filter: settlements only up to the day count.
    frame.FilterList.setValue(u"GetPayFilter"_s, u" and GetPayDate <= #2009-01-05#"_s);
    frame.FilterList.setValue(u"MoneyFilter"_s, u" and MoneyDate <= #2009-01-05#"_s);
    frame.RefreshReport();
    // Refreshing reloads the query, so it is sorted again before rows are read by index.
    frame.ADOQueryGetPayReport.sort(u"GetPaySerial"_s);
    // With settlements cut at 2009-01-05, only 300 of the receipts count (1000 - 300 = 700) and
    // none of the 120 paid (balance -500).
    QCOMPARE(cell(grid, u"GetPayBalance"_s, 1), u"700.00"_s);
    QCOMPARE(cell(grid, u"GetPayBalance"_s, 0), u"-500.00"_s);
}

void TestOtherReports::getPayReportForOneUser()
{
    // Logging in again on the same data module changes what the frame created next shows.
    QVERIFY(TestSupport::LogIn(*m_dm, u"出纳"_s));
    TFrameGetPayReport frame(*m_dm);
    // The frame is never shown here; RefreshReport alone fills its grid.
    frame.RefreshReport();
    // His own payable, with his own settlement only.
    QCOMPARE(frame.DBGridEh1->RowCount(), 1);
    QCOMPARE(cell(frame.DBGridEh1, u"GetPaySerial"_s, 0), u"DF20090105001"_s);
    QCOMPARE(cell(frame.DBGridEh1, u"GetPayMoney"_s, 0), u"-120.00"_s);
}

void TestOtherReports::statisticsTotals()
{
    TestSupport::TFakeWorkbench bench;
    TFrameCustomStat frame(*m_dm, bench);
    frame.show();
    // With no StatType or UserStatField set, the statistics come out as one total row.
    frame.BuildStatistics();
    TReportGrid *grid = frame.DBGridEh1;
    QCOMPARE(grid->RowCount(), 1);
    QCOMPARE(grid->FooterDisplayText(0), u"共 1 条"_s);
    // Statistics cells are plain numbers, unlike the report's; the balance is in minus out: 600 -
    // 170.5 = 429.5.
    QCOMPARE(cell(grid, u"SumMoneyIn"_s, 0), u"600"_s);
    QCOMPARE(cell(grid, u"SumMoneyOut"_s, 0), u"170.5"_s);
    QCOMPARE(cell(grid, u"MoneyBalance"_s, 0), u"429.5"_s);
    QCOMPARE(cell(grid, u"SumShouldGet"_s, 0), u"1000"_s);
    QCOMPARE(cell(grid, u"SumRealGet"_s, 0), u"500"_s);
    // Receivable balance 1000 - 500 = 500; the payable balance below is 500 - 120 = 380, positive
    // here although the report shows -380.
    QCOMPARE(cell(grid, u"SumGetBalance"_s, 0), u"500"_s);
    QCOMPARE(cell(grid, u"SumPayBalance"_s, 0), u"380"_s);
    QCOMPARE(grid->ColumnIndexOfField(u"MoneyBook"_s), -1); // not grouped by book
    // The title holds two parts joined by '|'.
    QCOMPARE(grid->Column(grid->ColumnIndexOfField(u"SumRealGet"_s)).Title, u"待收记账|实收款"_s);
}

void TestOtherReports::statisticsGrouping_data()
{
    // statType chooses the period grouping and fields adds grouping columns, each with a leading
    // comma; periodField and firstPeriod are checked only when a period is grouped.
    QTest::addColumn<int>("statType");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("periodField");
    QTest::addColumn<QString>("firstPeriod");
    QTest::addColumn<int>("rows");
    QTest::newRow("by book") << 0 << u",MoneyBook"_s << QString() << QString() << 3;
    QTest::newRow("by day") << 1 << QString() << u"DateStr"_s << u"2009年1月4日"_s << 3;
    QTest::newRow("by week") << 2 << QString() << u"weekStr"_s << u"2009年2周"_s << 1; // 4 January 2009 is a Sunday
    // Adding the customer column splits the single January month into four rows.
    QTest::newRow("by month and customer") << 3 << u",MoneyUser"_s << u"monthStr"_s << u"2009年1月"_s << 4;
    QTest::newRow("by quarter") << 4 << QString() << u"quarterStr"_s << u"2009年第1季"_s << 1;
}

void TestOtherReports::statisticsGrouping()
{
    QFETCH(int, statType);
    QFETCH(QString, fields);
    QFETCH(QString, periodField);
    QFETCH(QString, firstPeriod);
    QFETCH(int, rows);
    TestSupport::TFakeWorkbench bench;
    TFrameCustomStat frame(*m_dm, bench);
    // Both settings go in as text through FilterList before BuildStatistics reads them.
    frame.FilterList.setValue(u"StatType"_s, QString::number(statType));
    frame.FilterList.setValue(u"UserStatField"_s, fields);
    frame.BuildStatistics();
    // Checking QueryFailed first tells a failed grouping statement apart from a wrong row count.
    QVERIFY(!m_dm->QueryFailed());
    QCOMPARE(frame.DBGridEh1->RowCount(), rows);
    if (!periodField.isEmpty()) {
        // Sorted by period text, row 0 holds the earliest period.
        frame.ADOQueryMoneyStat.sort(periodField);
        QCOMPARE(cell(frame.DBGridEh1, periodField, 0), firstPeriod);
    }
    // Whatever the grouping, the groups add up to the totals.
    double in = 0;
    for (int r = 0; r < frame.DBGridEh1->RowCount(); ++r)
        in += frame.ADOQueryMoneyStat.records().value(r, u"SumMoneyIn"_s).toDouble();
    QCOMPARE(in, 600.0);
    // No year1 column reaches the grid for any grouping.
    QCOMPARE(frame.DBGridEh1->ColumnIndexOfField(u"year1"_s), -1);
}

void TestOtherReports::dropGroupComma_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Only the comma right after "group by" goes; as the third row shows, blanks before it stay.
    QTest::newRow("grouping columns only") << u" group by ,MoneyBook,MoneyUser"_s << u" group by MoneyBook,MoneyUser"_s;
    // A clause that starts with a period expression has no leading comma and is left as is.
    QTest::newRow("period first") << u" group by year(MoneyDate),MoneyBook"_s << u" group by year(MoneyDate),MoneyBook"_s;
    QTest::newRow("blanks before the comma") << u" group by   ,MoneyBook"_s << u" group by   MoneyBook"_s;
    QTest::newRow("no group") << u""_s << u""_s;
}

void TestOtherReports::dropGroupComma()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The StatGrouping checks below do not depend on the data row and run again for each one.
    QCOMPARE(ReportStatements::DropGroupComma(text), expected);
    // Type 0 adds no period, so only the extra column remains once the leading comma is dropped;
    // type 1 puts the year, month and day of MoneyDate before it.
    QCOMPARE(ReportStatements::StatGrouping(0, u",MoneyBook"_s).StatGroup, u" group by MoneyBook"_s);
    QCOMPARE(ReportStatements::StatGrouping(1, u",MoneyBook"_s).StatGroup,
             u" group by year(MoneyDate),month(MoneyDate),day(MoneyDate),MoneyBook"_s);
    // No period and no extra fields give an empty string, not a bare "group by".
    QCOMPARE(ReportStatements::StatGrouping(0, QString()).StatGroup, QString());
}

QTEST_MAIN(TestOtherReports)
// The summary frame lives on what it is given: the date it sums up to, and the tab and filter a
// figure's click asks for.
void TestOtherReports::summaryWithoutTheWindow()
{
    TestSupport::TFakeWorkbench bench;
    TFrameFinanceStat month(*m_dm, bench);
    // Kind 1 sums by the calendar month of the workbench date.
    month.SetPeriodKind(1);
    month.RefreshSummary();
    const QString january = month.lblMoneyIn->text();
    // The workbench's initial date lies in January 2009, so the tooltip covers that month.
    QCOMPARE(month.lblMoneyIn->toolTip(), u"时间段2009-01-01~2009-01-31,财务总收入"_s);

    // Changing only the workbench date moves the period on the next refresh; February 2009 ends on
    // the 28th.
    bench.Date = QDate(2009, 2, 5);
    month.RefreshSummary();
    QCOMPARE(month.lblMoneyIn->toolTip(), u"时间段2009-02-01~2009-02-28,财务总收入"_s);

    // The click asks the workbench for the other report's tab and hands it a filter for the
    // payable kind up to the period's last day.
    month.lblPayBalanceClick();
    QCOMPARE(bench.TabsShown, QStringList{u"待收待付单据报表"_s});
    QCOMPARE(bench.GetPayFilter.value(u"GetPayFilter"_s), u" and GetPayKind='待付记账' and GetPayDate <= #2009-02-28#"_s);
    // TabsShown keeps every tab asked for, newest last.
    month.lblMoneyInClick();
    QCOMPARE(bench.TabsShown.last(), u"收支单据报表"_s);
    QVERIFY(bench.MoneyFilter.count() > 0);
    QVERIFY(!january.isEmpty());
}

#include "tst_otherreports.moc"
