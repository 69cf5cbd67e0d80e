#pragma once

#include "ReportGrid.h"
#include "ReportStatements.h"

#include <QWidget>

class QPushButton;
class TShareDM;

// What the report tabs share: the bar with "导出Excel", "打印列表" and "查找单据" over a
// report grid, the row-count footer and the grid's column layout in DBGrid.ini.
class TReportFrame : public QWidget
{
    Q_OBJECT
public:
    TReportGrid *DBGridEh1 = nullptr;
    QPushButton *btnExport = nullptr, *btnPrint = nullptr, *btnSearch = nullptr;

    void btnExportClick();
    void btnPrintClick();

    // Adds a report's columns to a grid: the first column's footer holds the row count, summed
    // columns a sum, money shows two decimals.
    static void AddColumns(TReportGrid *grid, const QList<ReportStatements::TReportColumn> &columns);
    // "共 n 条" in a grid's first footer.
    static void ShowRowCount(TReportGrid *grid, int rows);

protected:
    // `billKind` names the list in the printed header.
    TReportFrame(TShareDM &dm, const QString &name, const QString &billKind, QWidget *parent);
    // "共 n 条" in the first column's footer.
    void ShowRowCount(int rows);
    void LoadLayout(const QString &section);
    void SaveLayout(const QString &section);
    TShareDM &m_dm;
    QString m_billKind;
};
