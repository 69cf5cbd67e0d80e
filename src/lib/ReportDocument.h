#pragma once

#include "GridReport.h"
#include "ReportTemplate.h"

#include <QColor>
#include <QFont>
#include <QPageLayout>

#include <functional>
#include <vector>

class QFontMetricsF;
class QPagedPaintDevice;
class QPainter;

// The text of a printed cell as the grid shows it; `column` indexes the TPrintColumn list.
using TCellTextFunction = std::function<QString(int row, int column)>;
// `done` of `total`; false stops the work.
using TReportProgress = std::function<bool(qint64 done, qint64 total)>;

// A grid report on pages: the template's bands (named texts filled beforehand), the title block
// at the foot of the page header on every page, one band per record, the totals after the last
// record and the page footer with "[Page#]/[TotalPages#]". Row heights and page breaks are
// settled once by Paginate; a page is painted only when it is asked for, so a long report costs
// one pass over its texts and nothing per page that is never looked at.
class TGridReportDocument
{
public:
    struct TPage
    {
        int FirstRow = 0;
        int EndRow = 0; // one past the last
        bool Totals = false;
    };

    TGridReportDocument(TReportTemplate page, TGridReportLayout layout, int rowCount, TCellTextFunction cellText,
        QColor headerColor = QColor(240, 240, 240));

    // Settles row heights (stretched rows grow to their longest text) and page breaks; false
    // when the progress function stopped it.
    bool Paginate(const TReportProgress &progress = {});
    int PageCount() const { return int(m_pages.size()); }
    const TPage &Page(int index) const { return m_pages.at(std::size_t(index)); }
    double RowHeight(int row) const;
    const TReportTemplate &Template() const { return m_template; }
    const TGridReportLayout &Layout() const { return m_layout; }

    // The template's paper, no margins (they are painted).
    QPageLayout PageLayout() const;
    // One page in report units, (0,0) the paper's top-left corner.
    void PaintPage(QPainter *painter, int pageIndex) const;
    // Every page onto a device whose painter is active; the paper is fitted to the device's page
    // (a person may choose other paper in the print dialog). False when stopped.
    bool PaintAll(QPainter *painter, QPagedPaintDevice *device, const TReportProgress &progress = {}) const;
    // The whole report as a PDF file.
    bool WritePdf(const QString &fileName, QString *error, const TReportProgress &progress = {}) const;

    // "[Page#]" and "[TotalPages#]" of a template text.
    static QString PageText(const QString &text, int page, int pageCount);

private:
    double MeasureRow(int row, const QFontMetricsF &metrics) const;
    void PaintBand(QPainter *painter, const TReportBand &band, double top, int page) const;
    void PaintCell(QPainter *painter, const QRectF &rect, const QString &text, Qt::Alignment alignment, bool wrap,
        const QColor &fill) const;

    TReportTemplate m_template;
    TGridReportLayout m_layout;
    int m_rowCount = 0;
    TCellTextFunction m_cellText;
    QColor m_headerColor;
    QFont m_cellFont;
    std::vector<float> m_rowHeights; // only when some row is taller than RowHeight
    std::vector<TPage> m_pages;
};

// The font of a template object or of the cells: a comma-separated family list, pixel size.
QFont ReportFont(const QString &families, double pixelSize, bool bold = false);
