#pragma once

#include "ReportDocument.h"
#include "ReportStatements.h"

#include <QStringList>

#include <memory>

class TRecordSet;
class TShareDM;

// Printing a report list, shared by the program's "打印列表" and the command-line tool: the
// templates beside the program, the header from the company settings, the page document.
namespace ReportPrint {

// "Report/SReport.fr3" and "Report/LReport.fr3" of a program folder (ending in "/").
QString SmallTemplateFile(const QString &programFolder);
QString LargeTemplateFile(const QString &programFolder);

// The header's "name=value" lines for a list kind ("收支单据报表", "待收待付报表", "财务统计"),
// from the company settings with their fallbacks.
QStringList HeaderMemo(const TShareDM &dm, const QString &billKind);

// A report ready to paint: the template chosen by the grid's width loaded from the program
// folder, its named texts filled from `memo`, the grid's cells laid out and paginated. Null with
// a message naming the file when a template is missing or broken; null without a message when
// `progress` stopped it.
std::unique_ptr<TGridReportDocument> BuildDocument(const QList<TPrintColumn> &columns, bool hasFooter, int rowCount,
    TCellTextFunction cellText, const QString &programFolder, const QStringList &memo, QString *error,
    const TReportProgress &progress = {});

// The columns of a report's table as its grid starts (no layout stored): the footer of every
// summed column holds the sum over `rows` in the column's format. `numberFormat` is the format
// of summed columns ("#,##0.00" for money, "0.##" for the statistics).
QList<TPrintColumn> ColumnsOf(const QList<ReportStatements::TReportColumn> &columns, const TRecordSet &rows,
    const QString &numberFormat);
// The text of a cell of `rows` for columns built by ColumnsOf; a column named "AutoCalc" shows the
// row number.
TCellTextFunction CellTextOf(const TRecordSet &rows, const QList<TPrintColumn> &columns);

} // namespace ReportPrint
