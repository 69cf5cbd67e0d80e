#pragma once

#include "FilterList.h"
#include "RecordSet.h"
#include "ReportFrame.h"

class IWorkbench;
class QAction;
class QMenu;
class TFormMoneyCustomStatSearch;

// Grouped totals over vouchers, receivables and payables together: income, expense and their
// difference; receivables raised, received and outstanding; the same for payables. 查找单据
// chooses the grouping and filters; a row opens the income/expense report or the
// receivable/payable report on exactly the vouchers it counts.
class TFrameCustomStat : public TReportFrame
{
    Q_OBJECT
public:
    TFrameCustomStat(TShareDM &dm, IWorkbench &workbench, QWidget *parent = nullptr);

    // The shared filter dialog this frame opens (made once by the main window).
    void SetDialog(TFormMoneyCustomStatSearch *search) { m_search = search; }

    TFilterList FilterList;
    TQuery ADOQueryMoneyStat;
    QMenu *SpTBXPopupMenu1 = nullptr;
    QAction *SpTBXItem1 = nullptr; // 反查财务收支 (also the double click)
    QAction *SpTBXItem2 = nullptr; // 反查待收待付

    void BuildStatistics();
    int BuildCount() const { return m_buildCount; }
    // The fields the last build's probe found (the period's helper columns left out).
    QStringList StatFields() const { return m_fields; }

    // The current row's period as a date condition on `fieldName`; empty without a period.
    QString RowPeriodCondition(const QString &fieldName) const;
    // The current row's grouping values as conditions; side 0 on MoneyRecord, 1 on GetPayRecord.
    QString RowFieldConditions(int side) const;

    void btnSearchClick();
    void SpTBXItem1Click();
    void SpTBXItem2Click();

    // The grid's layout in DBGrid.ini; the columns follow the grouping and are made at every
    // build, so the stored layout is applied to them as they come.
    void LoadColumnLayout();
    void SaveColumnLayout();
    static QString LayoutSection() { return QStringLiteral("CustomStatDBGrid"); }

private:
    void ShowPopupMenu(const QPoint &position);
    bool HasRow() const { return ADOQueryMoneyStat.isOpen() && !ADOQueryMoneyStat.isEmpty(); }

    IWorkbench &m_workbench;
    TFormMoneyCustomStatSearch *m_search = nullptr;
    QStringList m_fields;
    int m_buildCount = 0;
};
