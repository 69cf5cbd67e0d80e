#include "MoneyCustomStatFrame.h"

#include "DataModule.h"
#include "ReportGrid.h"
#include "ReportQueries.h"


using namespace Qt::StringLiterals;

TFrameCustomStat::TFrameCustomStat(TShareDM &dm, QWidget *parent)
    : TReportFrame(dm, u"TFrameCustomStat1"_s, parent)
{
    // Printing and the grouping dialog are not in this version yet.
    NotYet(btnPrint, u"打印功能将在后续版本中提供"_s);
    NotYet(btnSearch, u"分组统计的条件设置将在后续版本中提供"_s);
    ADOQueryMoneyStat.setReusable(true);
    DBGridEh1->SetQuery(&ADOQueryMoneyStat);
}

void TFrameCustomStat::BuildStatistics()
{
    ++m_buildCount;
    const QVariant mark = ADOQueryMoneyStat.bookmark();
    ReportStatements::TStatGrouping grouping;
    const QString sql = ReportQueries::CustomStatistics(m_dm, FilterList, &grouping);
    FilterList.setValue(u"StatField"_s, grouping.StatField);
    FilterList.setValue(u"StatGroup"_s, grouping.StatGroup);
    FilterList.setValue(u"StatFieldAs"_s, grouping.StatFieldAs);
    m_dm.RunWithProgress(u"正在统计…"_s, [&] { m_dm.OpenQuery(ADOQueryMoneyStat, sql); });
    if (ADOQueryMoneyStat.wasReused())
        return; // same statement, same data: the grid stays as the user left it

    // The columns follow the grouping: a column whose field the result lacks is left out.
    DBGridEh1->ClearColumns();
    struct Column
    {
        QString field, caption;
        int width;
        bool sum;
        QString sample = {}; // a typical text the column starts wide enough for
    };
    const QList<Column> columns = {
        {u"DateStr"_s, u"日期"_s, 80, false, u"2026年12月31日"_s}, {u"weekStr"_s, u"周"_s, 80, false, u"2026年52周"_s},
        {u"monthStr"_s, u"月份"_s, 80, false, u"2026年12月"_s},    {u"quarterStr"_s, u"季度"_s, 80, false, u"2026年第4季"_s},
        {u"MoneyBook"_s, u"账簿名称"_s, 100, false},   {u"MoneyUser"_s, u"客户名称"_s, 100, false},
        {u"MoneyClerk"_s, u"业务员"_s, 60, false},     {u"MoneyReason"_s, u"收支种类"_s, 80, false},
        {u"SumMoneyIn"_s, u"财务收支|收入"_s, 60, true}, {u"SumMoneyOut"_s, u"财务收支|支出"_s, 60, true},
        {u"MoneyBalance"_s, u"财务收支|差额"_s, 60, true}, {u"SumShouldGet"_s, u"待收记账|待收款"_s, 60, true},
        {u"SumRealGet"_s, u"待收记账|实收款"_s, 60, true}, {u"SumGetBalance"_s, u"待收记账|待收余"_s, 60, true},
        {u"SumShouldPay"_s, u"待付记账|待付款"_s, 60, true}, {u"SumRealPay"_s, u"待付记账|实付款"_s, 60, true},
        {u"SumPayBalance"_s, u"待付记账|待付余"_s, 60, true},
    };
    TGridColumn number;
    number.FieldName = u"AutoCalc"_s;
    number.Title = u"序号"_s;
    number.Width = 50;
    number.RowNumber = true;
    number.Footer = TGridColumn::FooterStatic;
    number.SampleText = u"共 9999 条"_s;
    DBGridEh1->AddColumn(number);
    for (const Column &c : columns) {
        if (m_dm.AddGridColumn(DBGridEh1, c.field, c.caption, c.width, true,
                               c.sum ? TGridColumn::FooterSum : TGridColumn::FooterNone, c.sum ? u"0.##"_s : QString())
            && !c.sample.isEmpty()) {
            DBGridEh1->Column(DBGridEh1->ColumnCount() - 1).SampleText = c.sample;
        }
    }
    DBGridEh1->UpdateColumns();
    ShowRowCount(ADOQueryMoneyStat.recordCount());
    ADOQueryMoneyStat.gotoBookmark(mark);
}

void TFrameCustomStat::LoadColumnLayout()
{
    LoadLayout(LayoutSection());
}

void TFrameCustomStat::SaveColumnLayout()
{
    // Never built in this run: the stored layout stays as it is.
    if (DBGridEh1->ColumnCount() > 0)
        SaveLayout(LayoutSection());
}
