/*
 * Provides the common base for report tabs. It lays out a button bar for export, print and search
 * over a report grid, and offers a helper that turns report column descriptions into grid columns,
 * a row-count footer, and loading and saving of the grid's column layout. Export and print are
 * wired here and hand the grid to the data module, while the search button is created here but
 * connected by each subclass. Column layouts are kept in DBGrid.ini in the application folder, one
 * section per report, under the name DBGridEh1.
 */
#include "ReportFrame.h"

#include "DataModule.h"
#include "ReportGrid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TReportFrame::TReportFrame(TShareDM &dm, const QString &name, const QString &billKind, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_billKind(billKind)
{
    setObjectName(name);
    btnExport = new QPushButton(u"导出Excel"_s, this);
    btnExport->setObjectName(u"btnExport"_s);
    btnPrint = new QPushButton(u"打印列表"_s, this);
    btnPrint->setObjectName(u"btnPrint"_s);
    btnSearch = new QPushButton(u"查找单据"_s, this);
    btnSearch->setObjectName(u"btnSearch"_s);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 4, 4, 0);
    bar->addStretch();
    bar->addWidget(btnExport);
    bar->addWidget(btnPrint);
    bar->addWidget(btnSearch);

    DBGridEh1 = new TReportGrid(this);
    DBGridEh1->setObjectName(u"DBGridEh1"_s);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(DBGridEh1, 1);
    connect(btnExport, &QPushButton::clicked, this, &TReportFrame::btnExportClick);
    connect(btnPrint, &QPushButton::clicked, this, &TReportFrame::btnPrintClick);
}

void TReportFrame::btnExportClick()
{
    m_dm.ExportGrid(DBGridEh1);
}

void TReportFrame::btnPrintClick()
{
    m_dm.PrintGrid(DBGridEh1, m_billKind);
}

void TReportFrame::AddColumns(TReportGrid *grid, const QList<ReportStatements::TReportColumn> &columns)
{
    for (const ReportStatements::TReportColumn &c : columns) {
        TGridColumn column;
        column.FieldName = c.Field;
        column.Title = c.Title;
        column.Width = c.Width;
        // The footer choice reads the grid's current column count. So the first column added to an
        // empty grid gets the static footer that ShowRowCount writes into, whatever its Sum flag;
        // later columns show a sum only when Sum is set.
        column.Footer = grid->ColumnCount() == 0 ? TGridColumn::FooterStatic
                                                 : (c.Sum ? TGridColumn::FooterSum : TGridColumn::FooterNone);
        // Money columns use #,##0.00, so 1234.5 shows as 1,234.50; all other columns get no
        // format.
        column.DisplayFormat = c.Money ? u"#,##0.00"_s : QString();
        column.SampleText = c.Sample;
        grid->AddColumn(column);
    }
}

void TReportFrame::ShowRowCount(TReportGrid *grid, int rows)
{
    // Footer 0 is the static footer that AddColumns gave the first column; for example, 12 rows
    // show as 共 12 条.
    grid->SetFooterText(0, u"共 "_s + QString::number(rows) + u" 条"_s);
}

void TReportFrame::ShowRowCount(int rows)
{
    ShowRowCount(DBGridEh1, rows);
}

void TReportFrame::LoadLayout(const QString &section)
{
    DBGridEh1->LoadColumnLayout(m_dm.GetAppPath() + u"DBGrid.ini"_s, section, u"DBGridEh1"_s);
}

void TReportFrame::SaveLayout(const QString &section)
{
    DBGridEh1->SaveColumnLayout(m_dm.GetAppPath() + u"DBGrid.ini"_s, section, u"DBGridEh1"_s);
}
