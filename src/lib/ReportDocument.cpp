/*
 * Lays a grid of records out on paper pages and paints them. Paginate must run first: when rows
 * are stretched it measures each row's wrapped text with the cell font, keeps per-row heights only
 * if some row grows past the layout's row height, and then packs rows into TPage ranges against
 * the room each page leaves after its fixed bands. PaintPage draws one page from those ranges,
 * reading the same heights through RowHeight and the same texts through the cell-text function.
 * PaintAll and WritePdf loop PaintPage over every page onto a paged device; before Paginate there
 * are no pages, so they paint nothing.
 */
#include "ReportDocument.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Text keeps this distance from a cell's left and right frame.
constexpr double CellGap = 2;
// Measuring and painting a stretched cell use the same flags, so a row is drawn exactly as tall as
// it was measured; TextWrapAnywhere breaks a word longer than the cell instead of letting it
// overflow.
constexpr int WrapFlags = Qt::TextWordWrap | Qt::TextWrapAnywhere;

} // namespace

// Families are split on commas, empty entries dropped and each trimmed, so "A, B,," gives A and B;
// with no names the default family stays. The size is rounded and held at 1 or more: 0.4 becomes 1
// and 11.6 becomes 12.
QFont ReportFont(const QString &families, double pixelSize, bool bold)
{
    QFont font;
    QStringList names;
    for (const QString &name : families.split(u',', Qt::SkipEmptyParts))
        names.append(name.trimmed());
    if (!names.isEmpty())
        font.setFamilies(names);
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setBold(bold);
    return font;
}

// A negative row count is taken as 0. Example: CellFontSize 12 with Scale 0.5 gives 12 × 0.5 = 6,
// raised to the floor min(12, 8) = 8; with Scale 1.2 the factor is capped at 1, so 12 stays. A
// size already under 8 is never shrunk, since it is its own floor.
TGridReportDocument::TGridReportDocument(TReportTemplate page, TGridReportLayout layout, int rowCount,
    TCellTextFunction cellText, QColor headerColor)
    : m_template(std::move(page))
    , m_layout(std::move(layout))
    , m_rowCount(std::max(0, rowCount))
    , m_cellText(std::move(cellText))
    , m_headerColor(headerColor)
    , m_cellFont(ReportFont(m_template.CellFontFamily,
          // A grid wider than the paper shrinks its text with its columns, so that what fitted
          // on one line on screen still does on paper (down to a size that stays legible).
          std::max(std::min(m_template.CellFontSize, 8.0), m_template.CellFontSize * std::min(1.0, m_layout.Scale))))
{
}

// Both placeholders are matched without regard to case, so "[page#]" works too; the caller passes
// a one-based page number.
QString TGridReportDocument::PageText(const QString &text, int page, int pageCount)
{
    QString result = text;
    result.replace(u"[Page#]"_s, QString::number(page), Qt::CaseInsensitive);
    result.replace(u"[TotalPages#]"_s, QString::number(pageCount), Qt::CaseInsensitive);
    return result;
}

// An empty vector means every row has the layout's height; otherwise row must lie in
// 0..rowCount-1, since at() throws outside it.
double TGridReportDocument::RowHeight(int row) const
{
    if (m_rowHeights.empty())
        return m_layout.RowHeight;
    return m_rowHeights.at(std::size_t(row));
}

// The result is the larger of the layout's row height and each wrapped cell's text height plus a
// gap above and below. The 1e6 height leaves the wrap unbounded, and the width is held at 1 or
// more so a cell narrower than its two gaps can still be measured.
double TGridReportDocument::MeasureRow(int row, const QFontMetricsF &metrics) const
{
    double height = m_layout.RowHeight;
    for (const TReportCell &cell : m_layout.DataCells) {
        const QString text = m_cellText(row, cell.Column);
        const double room = cell.Rect.width() - 2 * CellGap;
        // Most cells fit on one line; only the others are laid out.
        if (!text.contains(u'\n') && metrics.horizontalAdvance(text) <= room)
            continue;
        const QRectF bounds = metrics.boundingRect(QRectF(0, 0, std::max(room, 1.0), 1e6), WrapFlags, text);
        height = std::max(height, bounds.height() + 2 * CellGap);
    }
    return height;
}

bool TGridReportDocument::Paginate(const TReportProgress &progress)
{
    // Both results are cleared first, so Paginate can be run again; when stopped it leaves zero
    // pages.
    m_pages.clear();
    m_rowHeights.clear();
    if (m_layout.RowStretched && m_cellText) {
        const QFontMetricsF metrics(m_cellFont);
        std::vector<float> heights(static_cast<std::size_t>(m_rowCount));
        bool taller = false;
        for (int r = 0; r < m_rowCount; ++r) {
            // The progress function is asked only at rows 0, 256, 512 and so on, keeping its cost
            // small on long reports.
            if (progress && r % 256 == 0 && !progress(r, m_rowCount))
                return false;
            heights[std::size_t(r)] = float(MeasureRow(r, metrics));
            taller = taller || heights[std::size_t(r)] > m_layout.RowHeight;
        }
        // When no row outgrew the layout height the vector is dropped, and RowHeight falls back to
        // the single constant.
        if (taller)
            m_rowHeights = std::move(heights);
    }

    const double printable = m_template.PrintableHeight();
    const double fixed = m_template.PageHeader.Height + m_layout.TitleHeight + m_template.PageFooter.Height;
    // The first page also gives up the report title's height. Example: printable 700, fixed bands
    // 100, title 20 gives room 580 on page 0 and 600 on every other page.
    auto room = [&](int pageIndex) {
        return printable - fixed - (pageIndex == 0 ? m_template.ReportTitle.Height : 0);
    };
    TPage page;
    double used = 0;
    for (int r = 0; r < m_rowCount; ++r) {
        const double h = RowHeight(r);
        // A row taller than a whole page still gets a page of its own (clipped), never a loop.
        if (page.EndRow > page.FirstRow && used + h > room(int(m_pages.size()))) {
            m_pages.push_back(page);
            page = TPage{r, r, false};
            used = 0;
        }
        used += h;
        page.EndRow = r + 1;
    }
    // The totals take one layout row height; when they do not fit on a page that already holds
    // rows, they get a page of their own with no rows (FirstRow = EndRow = rowCount).
    if (!m_layout.TotalCells.isEmpty()) {
        if (page.EndRow > page.FirstRow && used + m_layout.RowHeight > room(int(m_pages.size()))) {
            m_pages.push_back(page);
            page = TPage{m_rowCount, m_rowCount, false};
        }
        page.Totals = true;
    }
    // The last page is pushed even with zero rows, so an empty report still prints its bands and
    // titles.
    m_pages.push_back(page);
    return true;
}

// QPageSize gets the short side first and the orientation comes from comparing width and height:
// 297 × 210 mm becomes a 210 × 297 page in landscape. The fuzzy match lets a near-standard size be
// taken as that named size. Margins are zero because PaintPage paints them itself.
QPageLayout TGridReportDocument::PageLayout() const
{
    const double w = m_template.PaperWidth;
    const double h = m_template.PaperHeight;
    const QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter, QString(),
        QPageSize::FuzzyOrientationMatch);
    return QPageLayout(size, w > h ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
        QPageLayout::Millimeter);
}

void TGridReportDocument::PaintCell(QPainter *painter, const QRectF &rect, const QString &text,
    Qt::Alignment alignment, bool wrap, const QColor &fill) const
{
    // A cell of no width draws nothing, not even its frame.
    if (rect.width() <= 0)
        return;
    // The fill goes down before the frame so the frame stays visible; the frame is drawn even for
    // empty text.
    if (fill.isValid())
        painter->fillRect(rect, fill);
    painter->drawRect(rect);
    if (text.isEmpty())
        return;
    const QRectF inner = rect.adjusted(CellGap, 0, -CellGap, 0);
    if (wrap) {
        painter->drawText(inner, int(alignment) | WrapFlags, text);
        return;
    }
    // One line that must stay inside its cell: shortened rather than clipped (a clip per cell
    // would make every page of a long preview several times bigger).
    const QFontMetricsF metrics(painter->font());
    painter->drawText(inner, int(alignment) | Qt::TextSingleLine,
        metrics.horizontalAdvance(text) <= inner.width() ? text
                                                         : metrics.elidedText(text, Qt::ElideRight, inner.width()));
}

// Object rectangles are relative to their band and shifted down by top. A line is drawn along the
// top edge of its rectangle, so only left, top and width matter. Each text object sets its own
// font, leaving it on the painter for the caller to replace.
void TGridReportDocument::PaintBand(QPainter *painter, const TReportBand &band, double top, int page) const
{
    for (const TReportObject &object : band.Objects) {
        const QRectF rect = object.Rect.translated(0, top);
        if (object.Type == TReportObject::LineObject) {
            painter->drawLine(QPointF(rect.left(), rect.top()), QPointF(rect.left() + rect.width(), rect.top()));
            continue;
        }
        painter->setFont(ReportFont(object.FontFamily, object.FontSize, object.Bold));
        if (object.Frame)
            painter->drawRect(rect);
        painter->drawText(rect, int(object.Alignment) | Qt::TextWordWrap, PageText(object.Text, page + 1, PageCount()));
    }
}

void TGridReportDocument::PaintPage(QPainter *painter, int pageIndex) const
{
    // A page index outside 0..PageCount()-1 paints nothing.
    if (pageIndex < 0 || pageIndex >= PageCount())
        return;
    const TPage &page = Page(pageIndex);
    const double unit = ReportUnitsPerMm;
    // Saved and restored around the page so the margin shift, pen and fonts set here do not reach
    // the next page.
    painter->save();
    painter->translate(m_template.LeftMargin * unit, m_template.TopMargin * unit);
    QPen pen(Qt::black);
    pen.setWidthF(1);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);

    double y = 0;
    // The report title is painted only on page 0, matching the extra room Paginate took from that
    // page alone.
    if (pageIndex == 0) {
        PaintBand(painter, m_template.ReportTitle, y, pageIndex);
        y += m_template.ReportTitle.Height;
    }
    PaintBand(painter, m_template.PageHeader, y, pageIndex);
    y += m_template.PageHeader.Height;

    // The cell font has to be set again here because PaintBand leaves the last text object's font
    // on the painter.
    painter->setFont(m_cellFont);
    for (const TReportCell &cell : m_layout.TitleCells)
        PaintCell(painter, cell.Rect.translated(0, y), cell.Text, cell.Alignment, true, m_headerColor);
    y += m_layout.TitleHeight;

    // Cells keep their left edge and width from the layout but take their top from the running y
    // and their height from RowHeight; text wraps only when rows are stretched.
    for (int r = page.FirstRow; r < page.EndRow; ++r) {
        const double h = RowHeight(r);
        for (const TReportCell &cell : m_layout.DataCells) {
            const QRectF rect(cell.Rect.left(), y, cell.Rect.width(), h);
            PaintCell(painter, rect, m_cellText ? m_cellText(r, cell.Column) : QString(), cell.Alignment,
                m_layout.RowStretched, QColor());
        }
        y += h;
    }
    // The totals follow directly below the last row painted on this page.
    if (page.Totals) {
        for (const TReportCell &cell : m_layout.TotalCells)
            PaintCell(painter, cell.Rect.translated(0, y), cell.Text, cell.Alignment, false, QColor());
    }

    // The footer is anchored to the bottom of the printable area, not placed after the rows.
    PaintBand(painter, m_template.PageFooter, m_template.PrintableHeight() - m_template.PageFooter.Height, pageIndex);
    painter->restore();
}

bool TGridReportDocument::PaintAll(QPainter *painter, QPagedPaintDevice *device, const TReportProgress &progress) const
{
    const double paperWidth = m_template.PaperWidth * ReportUnitsPerMm;
    const double paperHeight = m_template.PaperHeight * ReportUnitsPerMm;
    // The smaller ratio fits the whole paper onto the device page without distorting it. Example:
    // paper 1000 × 700 units on a 2000 × 2100 device gives min(2, 3) = 2.
    const double scale = std::min(device->width() / paperWidth, device->height() / paperHeight);
    for (int p = 0; p < PageCount(); ++p) {
        // Progress is checked before each page; newPage is called only between pages, since the
        // device already has a first page.
        if (progress && !progress(p, PageCount()))
            return false;
        if (p > 0)
            device->newPage();
        painter->save();
        painter->scale(scale, scale);
        PaintPage(painter, p);
        painter->restore();
    }
    return true;
}

bool TGridReportDocument::WritePdf(const QString &fileName, QString *error, const TReportProgress &progress) const
{
    QPdfWriter writer(fileName);
    writer.setCreator(u"青柚流水帐"_s);
    writer.setResolution(600);
    // The writer takes the template's paper size and orientation, so PaintAll's scale comes out at
    // the 600 dpi resolution set just above.
    writer.setPageLayout(PageLayout());
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error)
            *error = u"无法写入文件“%1”。"_s.arg(QFileInfo(fileName).absoluteFilePath());
        return false;
    }
    const bool done = PaintAll(&painter, &writer, progress);
    painter.end();
    // A stopped export deletes its partial file and clears the error, so the caller can tell a
    // stop (empty message) from a failure (a message).
    if (!done) {
        QFile::remove(fileName);
        if (error)
            error->clear();
    }
    return done;
}
