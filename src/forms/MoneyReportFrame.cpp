/*
 * Shows money vouchers in a report grid, with rows coloured by kind. The grid's query is rebuilt
 * from the two filter strings that the search dialog leaves in FilterList, and a double-clicked
 * row opens the voucher editor. SetDialogs must be called first, because the search button and the
 * double click both return at once while their dialog pointer is null. A refresh keeps the user's
 * place: it takes a bookmark before the query reopens and goes back to it afterwards.
 */
#include "MoneyReportFrame.h"

#include "DataModule.h"
#include "MoneyEditorForm.h"
#include "MoneyReport.h"
#include "MoneySearchForm.h"
#include "ReportGrid.h"
#include "ReportStatements.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

TFrameMoneyReport::TFrameMoneyReport(TShareDM &dm, QWidget *parent)
    : TReportFrame(dm, u"TFrameMoneyReport1"_s, u"收支单据报表"_s, parent)
{
    // The columns come from the report's own list, so the first one gets the static footer that
    // ShowRowCount writes into.
    AddColumns(DBGridEh1, ReportStatements::MoneyReportColumns());
    ADOQueryMoneyReport.setReusable(true);
    DBGridEh1->SetQuery(&ADOQueryMoneyReport);
    // Whole rows in blue for income, red for expense.
    DBGridEh1->SetRowColorFunction([](const TRecordSet &rows, int row) {
        // Any MoneyKind other than 财务收入 is painted red, so a row with an empty or unexpected kind
        // looks like an expense.
        return rows.value(row, u"MoneyKind"_s).toString() == u"财务收入"_s ? QColor(0, 0, 255) : QColor(255, 0, 0);
    });

    connect(btnSearch, &QPushButton::clicked, this, &TFrameMoneyReport::btnSearchClick);
    connect(DBGridEh1, &TReportGrid::RowDoubleClicked, this, &TFrameMoneyReport::DBGridEh1DblClick);
}

void TFrameMoneyReport::SetDialogs(TFormMoneyEditor *editor, TFormMoneySearch *search)
{
    m_editor = editor;
    m_search = search;
}

void TFrameMoneyReport::RefreshReport()
{
    ++m_refreshCount;
    // The bookmark is taken before the reopen so the same row can be found again. The login user's
    // money restriction is appended to the base filter on every refresh, so a search never
    // replaces it.
    const QVariant mark = ADOQueryMoneyReport.bookmark();
    const QString base = FilterList.value(u"MoneyBaseFilter"_s) + m_dm.LoginUser().RestrictMoney();
    const QString date = FilterList.value(u"MoneyDateFilter"_s);
    m_dm.RunWithProgress(u"正在读取收支单据…"_s, [&] { OpenMoneyReport(m_dm, ADOQueryMoneyReport, base, date); });
    ShowRowCount(ADOQueryMoneyReport.recordCount());
    ADOQueryMoneyReport.gotoBookmark(mark);
}

void TFrameMoneyReport::LoadColumnLayout()
{
    LoadLayout(LayoutSection());
}

void TFrameMoneyReport::SaveColumnLayout()
{
    SaveLayout(LayoutSection());
}

void TFrameMoneyReport::btnSearchClick()
{
    if (!m_search || m_search->exec() != QDialog::Accepted)
        return;
    // Both strings stay in FilterList, so later refreshes, such as the one after an edit, reuse
    // the last search.
    FilterList.setValue(u"MoneyDateFilter"_s, m_search->DateCondition);
    FilterList.setValue(u"MoneyBaseFilter"_s, m_search->BaseCondition);
    RefreshReport();
}

void TFrameMoneyReport::DBGridEh1DblClick()
{
    if (!m_editor || !ADOQueryMoneyReport.isOpen() || ADOQueryMoneyReport.isEmpty())
        return;
    // OpenMode 1 makes the editor load RecordIndex. The report refreshes only when the editor
    // returns Accepted, which means something was saved or deleted.
    m_editor->OpenMode = 1;
    m_editor->RecordIndex = ADOQueryMoneyReport.fieldValue(u"MoneyIndex"_s).toLongLong();
    if (m_editor->exec() == QDialog::Accepted)
        RefreshReport();
}
