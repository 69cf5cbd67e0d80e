/*
 * Shows receivables and payables in a report grid, with each row coloured by its kind.
 * RefreshReport builds the statement from the GetPayFilter and MoneyFilter entries of FilterList,
 * runs it behind a progress dialog and goes back to the bookmarked row. A confirmed search and an
 * accepted edit after a double-click both end in RefreshReport. The two dialogs come from
 * SetDialogs; until it is called they are null and both handlers return without doing anything.
 */
#include "GetPayReportFrame.h"

#include "DataModule.h"
#include "GetPayEditorForm.h"
#include "GetPaySearchForm.h"
#include "ReportGrid.h"
#include "ReportQueries.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

TFrameGetPayReport::TFrameGetPayReport(TShareDM &dm, QWidget *parent)
    : TReportFrame(dm, u"TFrameGetPayReport1"_s, u"待收待付报表"_s, parent)
{
    AddColumns(DBGridEh1, ReportStatements::GetPayReportColumns());
    ADOQueryGetPayReport.setReusable(true);
    DBGridEh1->SetQuery(&ADOQueryGetPayReport);
    // Rows whose GetPayKind is 待收记账 are drawn blue; every other kind is drawn red.
    DBGridEh1->SetRowColorFunction([](const TRecordSet &rows, int row) {
        return rows.value(row, u"GetPayKind"_s).toString() == u"待收记账"_s ? QColor(0, 0, 255) : QColor(255, 0, 0);
    });

    connect(btnSearch, &QPushButton::clicked, this, &TFrameGetPayReport::btnSearchClick);
    connect(DBGridEh1, &TReportGrid::RowDoubleClicked, this, &TFrameGetPayReport::DBGridEh1DblClick);
}

void TFrameGetPayReport::SetDialogs(TFormGetPayEditor *editor, TFormGetPaySearch *search)
{
    m_editor = editor;
    m_search = search;
}

void TFrameGetPayReport::RefreshReport()
{
    ++m_refreshCount;
    // The bookmark is taken before the query reopens and is used afterwards to return to the same
    // row in the new result.
    const QVariant mark = ADOQueryGetPayReport.bookmark();
    const QString sql = ReportQueries::GetPayReport(m_dm, FilterList.value(u"GetPayFilter"_s),
                                                    FilterList.value(u"MoneyFilter"_s));
    // The lambda captures sql and the query by reference, which holds only because RunWithProgress
    // calls it before it returns.
    m_dm.RunWithProgress(u"正在读取待收待付单据…"_s, [&] { m_dm.OpenQuery(ADOQueryGetPayReport, sql); });
    ShowRowCount(ADOQueryGetPayReport.recordCount());
    ADOQueryGetPayReport.gotoBookmark(mark);
}

void TFrameGetPayReport::LoadColumnLayout()
{
    LoadLayout(LayoutSection());
}

void TFrameGetPayReport::SaveColumnLayout()
{
    SaveLayout(LayoutSection());
}

void TFrameGetPayReport::btnSearchClick()
{
    if (!m_search || m_search->exec() != QDialog::Accepted)
        return;
    // The search text replaces GetPayFilter whole, and a later calendar pick replaces it again.
    FilterList.setValue(u"GetPayFilter"_s, m_search->FilterCondition);
    // Settlements then count whatever their date.
    FilterList.setValue(u"MoneyFilter"_s, QString());
    RefreshReport();
}

void TFrameGetPayReport::DBGridEh1DblClick()
{
    if (!m_editor || !ADOQueryGetPayReport.isOpen() || ADOQueryGetPayReport.isEmpty())
        return;
    // Sets OpenMode to 1, where the main window's new-entry commands set 0, and sets the key of
    // the current row.
    m_editor->OpenMode = 1;
    m_editor->RecordIndex = ADOQueryGetPayReport.fieldValue(u"GetPayIndex"_s).toLongLong();
    // Only an accepted edit reloads the report; a cancel leaves the rows and the cursor as they
    // are.
    if (m_editor->exec() == QDialog::Accepted)
        RefreshReport();
}
