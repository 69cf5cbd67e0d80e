/*
 * Prepares printed grid reports. It picks the small or large page template by the grid's printed
 * width, fills the template's named header objects from the company settings, lays out the columns
 * and paginates. ColumnsOf turns report column definitions into print columns with formats, footer
 * sums and widths. CellTextOf returns the per-cell text function the document calls while
 * printing; it reads the record set by reference, so the rows must outlive the document.
 */
#include "ReportPrint.h"

#include "DataModule.h"
#include "DisplayFormat.h"
#include "RecordSet.h"

#include <QFontMetricsF>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ReportPrint {

QString SmallTemplateFile(const QString &programFolder)
{
    // programFolder must end with a separator, since the path is joined without one.
    return programFolder + u"Report/SReport.fr3"_s;
}

QString LargeTemplateFile(const QString &programFolder)
{
    return programFolder + u"Report/LReport.fr3"_s;
}

QStringList HeaderMemo(const TShareDM &dm, const QString &billKind)
{
    return ReportHeaderMemo(billKind, dm.ReadStringSetting(u"CompanyName"_s, QString()),
        dm.ReadStringSetting(u"CompanyAddr"_s, QString()), dm.ReadStringSetting(u"CompanyPhone"_s, QString()),
        dm.ReadStringSetting(u"CompanyFax"_s, QString()));
}

std::unique_ptr<TGridReportDocument> BuildDocument(const QList<TPrintColumn> &columns, bool hasFooter, int rowCount,
    TCellTextFunction cellText, const QString &programFolder, const QStringList &memo, QString *error,
    const TReportProgress &progress)
{
    const TGridReportOptions options;
    // Default options decide the cut-off width; a grid too wide for the small template prints on
    // the large one.
    const QString file = UsesLargeTemplate(PrintedGridWidth(columns), options) ? LargeTemplateFile(programFolder)
                                                                               : SmallTemplateFile(programFolder);
    TReportTemplate page;
    if (!ReadReportTemplate(file, &page, error))
        return nullptr;
    FillNamedObjects(&page, ParseMemoLines(memo));
    TGridReportLayout layout;
    if (!BuildGridReportLayout(columns, hasFooter, page.PrintableWidth(), options, &layout, error))
        return nullptr;
    auto document = std::make_unique<TGridReportDocument>(std::move(page), std::move(layout), rowCount,
        std::move(cellText));
    // A pagination failure returns null with the error text cleared, which lets callers tell it
    // apart from a template or layout error.
    if (!document->Paginate(progress)) {
        if (error)
            error->clear();
        return nullptr;
    }
    return document;
}

QList<TPrintColumn> ColumnsOf(const QList<ReportStatements::TReportColumn> &columns, const TRecordSet &rows,
    const QString &numberFormat)
{
    // A default template supplies the cell font that widths are measured with.
    const TReportTemplate page;
    const QFontMetricsF metrics(ReportFont(page.CellFontFamily, page.CellFontSize));
    QList<TPrintColumn> result;
    for (const ReportStatements::TReportColumn &c : columns) {
        TPrintColumn column;
        column.FieldName = c.Field;
        column.Title = c.Title;
        column.Width = c.Width;
        column.DisplayFormat = c.Money || c.Sum ? numberFormat : QString();
        const int field = rows.fieldIndex(c.Field);
        // The footer sum needs the field in the rows; a missing field leaves the footer empty.
        if (c.Sum && field >= 0)
            column.FooterText = FormatDisplayNumber(ColumnSum(rows, field),
                column.DisplayFormat.isEmpty() ? u"0.##"_s : column.DisplayFormat);
        // Wide enough for its title, a typical value and a large amount, as the grid starts.
        QStringList samples = {c.Title.section(u'|', -1, -1, QString::SectionSkipEmpty), c.Sample};
        if (!column.DisplayFormat.isEmpty())
            samples << FormatDisplayNumber(-99999999.99, column.DisplayFormat);
        for (const QString &sample : std::as_const(samples))
            column.Width = std::max(column.Width, metrics.horizontalAdvance(sample) + 8);
        result.append(column);
    }
    return result;
}

TCellTextFunction CellTextOf(const TRecordSet &rows, const QList<TPrintColumn> &columns)
{
    std::vector<int> fields;
    QStringList formats;
    for (const TPrintColumn &column : columns) {
        // -2 marks the AutoCalc column, which prints 1-based row numbers; any other negative index
        // prints empty text.
        fields.push_back(column.FieldName.compare(u"AutoCalc"_s, Qt::CaseInsensitive) == 0
                ? -2
                : rows.fieldIndex(column.FieldName));
        formats.append(column.DisplayFormat);
    }
    return [&rows, fields, formats](int row, int column) {
        const int field = fields.at(std::size_t(column));
        if (field == -2)
            return QString::number(row + 1);
        return field < 0 ? QString() : FormatCellValue(rows.value(row, field), formats.at(column));
    };
}

} // namespace ReportPrint
