/*
 * Builds grouped money statistics from the conditions kept in FilterList and lets the user drill
 * from a result row into the voucher reports. btnSearchClick copies the dialog's results into
 * FilterList, then BuildStatistics derives the grouping, probes the statement's columns through
 * ADOQueryTemp, runs the statement in ADOQueryMoneyStat and rebuilds the grid's columns from the
 * fields found. The two drill-down actions read the current row of ADOQueryMoneyStat, turn its
 * period and grouping values into conditions, write them into the workbench's filter lists and
 * switch tabs. The search button does nothing until SetDialog has supplied the dialog.
 */
#include "MoneyCustomStatFrame.h"

#include "DataModule.h"
#include "MoneyCustomStatSearchForm.h"
#include "ReportGrid.h"
#include "Statistics.h"
#include "Workbench.h"

#include <QMenu>
#include <QPushButton>

using namespace Qt::StringLiterals;

TFrameCustomStat::TFrameCustomStat(TShareDM &dm, IWorkbench &workbench, QWidget *parent)
    : TReportFrame(dm, u"TFrameCustomStat1"_s, u"财务统计"_s, parent)
    , m_workbench(workbench)
{
    // Works with the wasReused check in BuildStatistics: a rebuild with an unchanged statement
    // returns before the grid is touched.
    ADOQueryMoneyStat.setReusable(true);
    DBGridEh1->SetQuery(&ADOQueryMoneyStat);
    // The columns follow the grouping: the stored layout orders them, it does not place them.
    DBGridEh1->SetPlacesAsOrder(true);

    SpTBXPopupMenu1 = new QMenu(this);
    SpTBXPopupMenu1->setObjectName(u"SpTBXPopupMenu1"_s);
    SpTBXItem1 = SpTBXPopupMenu1->addAction(u"反查财务收支"_s);
    SpTBXItem1->setObjectName(u"SpTBXItem1"_s);
    SpTBXItem2 = SpTBXPopupMenu1->addAction(u"反查待收待付"_s);
    SpTBXItem2->setObjectName(u"SpTBXItem2"_s);
    // The default item, as a double click does it.
    SpTBXPopupMenu1->setDefaultAction(SpTBXItem1);
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);

    connect(btnSearch, &QPushButton::clicked, this, &TFrameCustomStat::btnSearchClick);
    connect(SpTBXItem1, &QAction::triggered, this, &TFrameCustomStat::SpTBXItem1Click);
    connect(SpTBXItem2, &QAction::triggered, this, &TFrameCustomStat::SpTBXItem2Click);
    // A double click on a row runs the same handler as the first menu item, which is also the
    // menu's default action.
    connect(DBGridEh1, &TReportGrid::RowDoubleClicked, this, &TFrameCustomStat::SpTBXItem1Click);
    connect(DBGridEh1, &QWidget::customContextMenuRequested, this, &TFrameCustomStat::ShowPopupMenu);
}

void TFrameCustomStat::BuildStatistics()
{
    // Counted on every call, including calls that return early because the query was reused.
    ++m_buildCount;
    // Taken before the query is reopened, so the same row can be made current again once the grid
    // is rebuilt.
    const QVariant mark = ADOQueryMoneyStat.bookmark();
    Statistics::TStatRequest request;
    request.MoneyBaseFilter = FilterList.value(u"MoneyBaseFilter"_s);
    request.MoneyDateFilter = FilterList.value(u"MoneyDateFilter"_s);
    request.GetPayRecordFilter = FilterList.value(u"GetPayRecordFilter"_s);
    request.StatType = Statistics::StatTypeOf(FilterList.value(u"StatType"_s));
    request.UserStatField = FilterList.value(u"UserStatField"_s);
    const ReportStatements::TStatGrouping grouping
        = ReportStatements::StatGrouping(request.StatType, request.UserStatField);
    // The derived grouping is written back into FilterList next to the inputs it came from.
    FilterList.setValue(u"StatField"_s, grouping.StatField);
    FilterList.setValue(u"StatGroup"_s, grouping.StatGroup);
    FilterList.setValue(u"StatFieldAs"_s, grouping.StatFieldAs);
    const QString statement = Statistics::StatisticsFor(m_dm.HasTotals(), m_dm.LoginUser(), request);

    // The result's columns depend on the grouping: learn them without computing a row.
    m_dm.OpenQuery(m_dm.ADOQueryTemp, Statistics::ColumnProbe(statement));
    // Cleared first, so a probe that does not open leaves the list empty, and the code below
    // treats that as a failed statement.
    m_fields.clear();
    if (m_dm.ADOQueryTemp.isOpen()) {
        for (const QString &field : m_dm.ADOQueryTemp.records().fieldNames()) {
            // Period helper columns get no grid column and do not count as found fields.
            if (!Statistics::IsPeriodHelper(field))
                m_fields << field;
        }
    }
    m_dm.ADOQueryTemp.close();

    if (!m_fields.isEmpty()) {
        m_dm.RunWithProgress(u"正在统计…"_s, [&] { m_dm.OpenQuery(ADOQueryMoneyStat, statement); });
        if (ADOQueryMoneyStat.wasReused())
            return; // same statement, same data: the grid stays as the user left it
    }
    // Columns are rebuilt from scratch because the set of fields changes with the grouping.
    DBGridEh1->ClearColumns();
    if (m_fields.isEmpty())
        ADOQueryMoneyStat.close(); // the statement failed; the probe has said so

    TGridColumn number;
    number.FieldName = u"AutoCalc"_s;
    number.Title = u"序号"_s;
    number.Width = 50;
    number.RowNumber = true;
    number.Footer = TGridColumn::FooterStatic;
    number.SampleText = u"共 9999 条"_s;
    DBGridEh1->AddColumn(number);
    // Columns come in the fixed order of StatColumns, each kept only if the probe returned its
    // field (case-insensitively). With only customers grouped, for example, the book, category and
    // clerk columns are skipped.
    for (const ReportStatements::TReportColumn &c : Statistics::StatColumns()) {
        if (!m_fields.contains(c.Field, Qt::CaseInsensitive))
            continue;
        // Summing columns get a sum footer formatted as "0.##". The sample text goes on the last
        // column only when AddGridColumn reports that it added one.
        if (m_dm.AddGridColumn(DBGridEh1, c.Field, c.Title, c.Width, true,
                c.Sum ? TGridColumn::FooterSum : TGridColumn::FooterNone, c.Sum ? u"0.##"_s : QString())
            && !c.Sample.isEmpty()) {
            DBGridEh1->Column(DBGridEh1->ColumnCount() - 1).SampleText = c.Sample;
        }
    }
    DBGridEh1->UpdateColumns();
    // The row count and the restored row both come from the query as it now stands, reused or
    // freshly run.
    ShowRowCount(ADOQueryMoneyStat.recordCount());
    ADOQueryMoneyStat.gotoBookmark(mark);
}

QString TFrameCustomStat::RowPeriodCondition(const QString &fieldName) const
{
    // The stat type picks which result column holds the row's period. Its text and the target
    // field name go to Statistics to form the condition.
    const int statType = Statistics::StatTypeOf(FilterList.value(u"StatType"_s));
    return Statistics::RowPeriodCondition(
        statType, ADOQueryMoneyStat.fieldText(Statistics::PeriodColumn(statType)), fieldName);
}

QString TFrameCustomStat::RowFieldConditions(int side) const
{
    QHash<QString, QVariant> values;
    // All four grouping fields are read from the current row, whatever the grouping. UserStatField
    // is passed along with them.
    for (const QString &field : { u"MoneyBook"_s, u"MoneyUser"_s, u"MoneyClerk"_s, u"MoneyReason"_s })
        values.insert(field, ADOQueryMoneyStat.fieldValue(field));
    return Statistics::RowFieldConditions(FilterList.value(u"UserStatField"_s), values, side);
}

void TFrameCustomStat::btnSearchClick()
{
    // With no dialog set, or on Cancel, FilterList and the grid stay as they were.
    if (!m_search || m_search->exec() != QDialog::Accepted)
        return;
    FilterList.setValue(u"UserStatField"_s, m_search->UserStatField);
    FilterList.setValue(u"MoneyBaseFilter"_s, m_search->MoneyBaseFilter);
    FilterList.setValue(u"MoneyDateFilter"_s, m_search->MoneyDateFilter);
    FilterList.setValue(u"GetPayRecordFilter"_s, m_search->GetPayRecordFilter);
    FilterList.setValue(u"StatType"_s, m_search->StatType);
    BuildStatistics();
}

void TFrameCustomStat::SpTBXItem1Click()
{
    if (!HasRow())
        return;
    TFilterList &list = m_workbench.MoneyReportFilter();
    list.setValue(u"MoneyDateFilter"_s, RowPeriodCondition(u"MoneyDate"_s));
    // The row's voucher-side conditions (side 0) are appended to the statistics' own base filter,
    // so the report is narrowed to what the row counted.
    list.setValue(u"MoneyBaseFilter"_s, FilterList.value(u"MoneyBaseFilter"_s) + RowFieldConditions(0));
    m_workbench.ShowTab(u"收支单据报表"_s);
}

void TFrameCustomStat::SpTBXItem2Click()
{
    if (!HasRow())
        return;
    TFilterList &list = m_workbench.GetPayReportFilter();
    list.setValue(u"GetPayFilter"_s,
        FilterList.value(u"GetPayRecordFilter"_s) + RowPeriodCondition(u"GetPayDate"_s) + RowFieldConditions(1));
    // Limits the vouchers to those dated up to the workbench's selected date.
    list.setValue(u"MoneyFilter"_s,
        SqlText::UpToDateCondition(u"MoneyDate"_s, SqlText::DateText(m_workbench.SelectedDate()), u" and "_s));
    m_workbench.ShowTab(u"待收待付单据报表"_s);
}

void TFrameCustomStat::ShowPopupMenu(const QPoint &position)
{
    // The menu acts on the row clicked.
    const int row = DBGridEh1->RowAt(position);
    // A click outside any row keeps the current row, and the items are then enabled only if the
    // result has rows at all.
    if (row >= 0)
        DBGridEh1->SetCurrentRow(row);
    SpTBXItem1->setEnabled(HasRow());
    SpTBXItem2->setEnabled(HasRow());
    SpTBXPopupMenu1->popup(DBGridEh1->mapToGlobal(position));
}

void TFrameCustomStat::LoadColumnLayout()
{
    LoadLayout(LayoutSection());
}

// Only saves once a build has made columns.
void TFrameCustomStat::SaveColumnLayout()
{
    // Never built in this run: the stored layout stays as it is.
    if (DBGridEh1->ColumnCount() > 0)
        SaveLayout(LayoutSection());
}
