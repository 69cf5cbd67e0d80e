/*
 * The parts the report grid is built from. The model reads every cell, title and colour from the
 * grid on demand and keeps only the row count it last announced. The view allows only whole-row
 * selection and row-by-row movement, and reports Enter and layout changes through its callbacks.
 * The indicator header, corner title, delegate, title header and footer draw the current-row
 * triangle, column menu button, stripes, two-level titles with sort markers, and footer cells
 * aligned with the header sections. The grid must report changes through SetRows, RowsReordered,
 * ColumnsChanged and the paired Begin/End column calls.
 */
#include "ReportGridParts.h"

#include "ReportGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleOptionHeader>

#include <algorithm>

using namespace Qt::StringLiterals;

// ---------------------------------------------------------------------------
// Model

TReportGridModel::TReportGridModel(TReportGrid *grid)
    : QAbstractTableModel(grid)
    , m_grid(grid)
{
}

int TReportGridModel::rowCount(const QModelIndex &parent) const
{
    // m_rows is the count announced by SetRows, not the query's live count, so it always agrees
    // with the insert and remove notices the views have received.
    return parent.isValid() ? 0 : m_rows;
}

int TReportGridModel::columnCount(const QModelIndex &parent) const
{
    // The column count is read live from the grid, which is why appending and clearing columns
    // must be wrapped in the Begin/End calls below.
    return parent.isValid() ? 0 : m_grid->ColumnCount();
}

QVariant TReportGridModel::data(const QModelIndex &index, int role) const
{
    // Indexes beyond the announced rows or columns give a null value instead of reaching the grid.
    if (!index.isValid() || index.row() >= m_rows || index.column() >= m_grid->ColumnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_grid->CellText(index.row(), index.column());
    case Qt::EditRole:
        return m_grid->CellValue(index.row(), index.column());
    // Missing parts are filled in: Qt::AlignRight alone becomes right and vertically centred, and
    // an alignment of 0 is centred both ways.
    case Qt::TextAlignmentRole: {
        Qt::Alignment a = m_grid->Column(index.column()).Alignment;
        if (!(a & Qt::AlignHorizontal_Mask))
            a |= Qt::AlignHCenter;
        if (!(a & Qt::AlignVertical_Mask))
            a |= Qt::AlignVCenter;
        return a.toInt();
    }
    case Qt::ForegroundRole:
        // The row's text colour from the grid; the delegate keeps it because initStyleOption reads
        // this role.
        return QBrush(m_grid->RowTextColor(index.row()));
    default:
        return {};
    }
}

QVariant TReportGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= m_grid->ColumnCount())
        return {};
    if (role == Qt::DisplayRole)
        return m_grid->Column(section).Title;
    if (role == Qt::TextAlignmentRole)
        return Qt::Alignment(Qt::AlignCenter).toInt();
    return {};
}

Qt::ItemFlags TReportGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No ItemIsEditable: the grid is read-only.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void TReportGridModel::SetRows(int rows)
{
    // Negative counts become 0. The old rows are always removed and the new ones inserted, even
    // when the count is unchanged (5 to 5 removes 0..4, then inserts 0..4). m_rows changes only
    // between each begin and end call, as Qt's notices require.
    rows = std::max(rows, 0);
    if (m_rows > 0) {
        beginRemoveRows(QModelIndex(), 0, m_rows - 1);
        m_rows = 0;
        endRemoveRows();
    }
    if (rows > 0) {
        beginInsertRows(QModelIndex(), 0, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
}

void TReportGridModel::RowsReordered()
{
    // The query has already reordered its rows; the current row is placed by the grid. The hint
    // keeps the column header out of it (it would otherwise redo hidden sections).
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TReportGridModel::BeginAppendColumn()
{
    // Must run before the grid appends the column to its list: with 3 columns it announces an
    // insert at index 3, which is where the new one lands.
    const int n = m_grid->ColumnCount();
    beginInsertColumns(QModelIndex(), n, n);
}

void TReportGridModel::EndAppendColumn()
{
    endInsertColumns();
}

void TReportGridModel::BeginResetColumns()
{
    // m_rows is not touched, so after the reset the views see the same rows with the new columns.
    beginResetModel();
}

void TReportGridModel::EndResetColumns()
{
    endResetModel();
}

void TReportGridModel::ColumnsChanged()
{
    const int columns = m_grid->ColumnCount();
    // With no columns, there is no valid index range to report.
    if (columns == 0)
        return;
    // Refreshes every title and every shown cell, for changes made to columns in place.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columns - 1);
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, columns - 1));
}

// ---------------------------------------------------------------------------
// View

TReportGridView::TReportGridView(QWidget *parent)
    : QTableView(parent)
{
}

int TReportGridView::FirstVisibleColumn() const
{
    const QHeaderView *h = horizontalHeader();
    // Walks on-screen order; returns 0 when every column is hidden or none exist.
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical))
            return logical;
    }
    return 0;
}

QModelIndex TReportGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QAbstractItemModel *m = model();
    // With no rows or columns, no key moves the cursor.
    if (!m || m->rowCount() == 0 || m->columnCount() == 0)
        return {};
    const QModelIndex current = currentIndex();
    // The column is kept from the current index, or the first visible one when none, so moving
    // between rows never changes the column.
    const int column = current.isValid() ? current.column() : FirstVisibleColumn();
    switch (action) {
    case MoveHome:
        return m->index(0, column);
    case MoveEnd:
        return m->index(m->rowCount() - 1, column);
    case MoveLeft:
    case MoveRight:
    case MoveNext:
    case MovePrevious:
        return current; // rows only: the grid selects whole rows
    default:
        break;
    }
    const QModelIndex next = QTableView::moveCursor(action, modifiers);
    // The base class picks the row (Up, Down, PageUp, PageDown…); its column is replaced by the
    // kept one.
    return next.isValid() ? m->index(next.row(), column) : next;
}

void TReportGridView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (Activated)
            Activated();
        // Enter is consumed here, so the base class never handles it.
        event->accept();
        return;
    case Qt::Key_Left:
        // Left and Right scroll the grid by one step instead of moving the current cell.
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        event->accept();
        return;
    case Qt::Key_Right:
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        event->accept();
        return;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
    // Home on the first row scrolled out of sight moves nothing; show the row all the same.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // The base class may leave the current row out of view, as when Home is pressed with the
        // first row already current but scrolled away.
        if (currentIndex().isValid())
            scrollTo(currentIndex());
        break;
    default:
        break;
    }
}

QItemSelectionModel::SelectionFlags TReportGridView::selectionCommand(const QModelIndex &index, const QEvent *) const
{
    // Exactly one whole row is selected; a Ctrl+click must not leave the grid without one.
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    // Every valid index, whatever the mouse or key event, replaces the selection with its whole
    // row; an invalid one, such as a click below the last row, keeps the selection.
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

void TReportGridView::updateGeometries()
{
    QTableView::updateGeometries();
    if (CornerTitle) {
        const QHeaderView *rows = verticalHeader();
        const QHeaderView *titles = horizontalHeader();
        // Covers the corner: the indicator header's x and width, the title row's y and height.
        CornerTitle->setGeometry(rows->x(), titles->y(), rows->width(), titles->height());
        CornerTitle->setVisible(!rows->isHidden() && !titles->isHidden());
        // Raised so it stays above the view's own corner widget.
        CornerTitle->raise();
    }
    if (GeometriesChanged)
        GeometriesChanged();
}

// ---------------------------------------------------------------------------
// Indicator column and its title

namespace {

void FillTriangle(QPainter *painter, const QPointF (&points)[3], const QColor &color)
{
    QPainterPath path;
    path.moveTo(points[0]);
    path.lineTo(points[1]);
    path.lineTo(points[2]);
    path.closeSubpath();
    // save/restore keeps antialiasing from leaking into the caller's later painting.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(path, color);
    painter->restore();
}

} // namespace

TReportIndicator::TReportIndicator(QWidget *parent)
    : QHeaderView(Qt::Vertical, parent)
{
    // Rows cannot be resized, clicked or highlighted from this header.
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
}

QSize TReportIndicator::sizeHint() const
{
    // Fixed: measuring the sections of a long result would only cost time.
    return QSize(Width, defaultSectionSize());
}

void TReportIndicator::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QStyleOptionHeader opt;
    opt.initFrom(this);
    opt.rect = rect;
    opt.orientation = Qt::Vertical;
    opt.state |= QStyle::State_Raised;
    opt.position = QStyleOptionHeader::Middle;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    // The triangle needs the parent to be the item view; any other parent gives null and no
    // triangle is drawn.
    const auto *view = qobject_cast<const QAbstractItemView *>(parentWidget());
    if (view && view->currentIndex().isValid() && view->currentIndex().row() == logicalIndex) {
        // ▶ at the current row
        const QPointF c = QRectF(rect).center();
        // A right-pointing triangle 5 px wide and 8 px tall, centred in the section.
        FillTriangle(painter, {{c.x() - 2.5, c.y() - 4}, {c.x() + 2.5, c.y()}, {c.x() - 2.5, c.y() + 4}},
                     palette().color(QPalette::ButtonText));
    }
}

TIndicatorTitle::TIndicatorTitle(TReportGrid *grid, QWidget *parent)
    : QWidget(parent)
    , m_grid(grid)
{
    setObjectName(u"IndicatorTitle"_s);
    setCursor(Qt::PointingHandCursor);
    setToolTip(u"选择要显示的列"_s);
}

void TIndicatorTitle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionHeader opt;
    opt.initFrom(this);
    opt.rect = rect();
    opt.orientation = Qt::Horizontal;
    opt.state |= QStyle::State_Raised;
    opt.position = QStyleOptionHeader::OnlyOneSection;
    // Drawn as a lone raised section so it matches the title row beside it.
    style()->drawControl(QStyle::CE_HeaderSection, &opt, &painter, this);
    // ▼, the drop-down sign
    const QPointF c = QRectF(rect()).center();
    FillTriangle(&painter, {{c.x() - 4, c.y() - 2}, {c.x() + 4, c.y() - 2}, {c.x(), c.y() + 2.5}},
                 palette().color(QPalette::ButtonText));
}

void TIndicatorTitle::mousePressEvent(QMouseEvent *event)
{
    // Only the left button opens the menu; every press is accepted so it does not reach the
    // parent.
    if (event->button() == Qt::LeftButton)
        m_grid->ShowColumnMenu();
    event->accept();
}

// ---------------------------------------------------------------------------
// Cells

void TStripedDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // Row index 0 is record 1, so the first row takes the odd-record colour.
    painter->fillRect(option.rect, StripedRowColor(index.row() + 1, selected, option.palette));

    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Selection, focus, hover and the style's own background are cleared so the style draws only
    // text over the stripe; a selected row shows only through the stripe colour.
    opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    opt.backgroundBrush = QBrush();
    const QWidget *widget = option.widget;
    // Without a widget, the application style draws the cell.
    const QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

// ---------------------------------------------------------------------------
// Titles

TReportHeader::TReportHeader(TReportGrid *grid, QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
    , m_grid(grid)
{
}

int TReportHeader::LineHeight() const
{
    // Each title level is text height plus 8: with a 16 px font, one level is 24 px and two levels
    // are 48.
    return fontMetrics().height() + 8;
}

QSize TReportHeader::sizeHint() const
{
    return QSize(QHeaderView::sizeHint().width(), LineHeight() * m_grid->TitleLevels());
}

QRect TReportHeader::LowerRect(int logicalIndex, const QRect &full, QString *text) const
{
    const QStringList words = TitleWords(m_grid->Column(logicalIndex).Title);
    // Only in a two-level grid does a title with two or more words use the lower half: "A|B|C"
    // shows "B|C" there. Otherwise the cell keeps full height, and "A||B" in a one-level grid
    // shows "A|B".
    if (words.size() >= 2 && m_grid->TitleLevels() == 2) {
        *text = words.mid(1).join(u'|');
        return full.adjusted(0, full.height() / 2, 0, 0);
    }
    *text = words.join(u'|');
    return full;
}

void TReportHeader::DrawCell(QPainter *painter, const QRect &rect, const QString &text, int marker) const
{
    QStyleOptionHeader opt;
    opt.initFrom(this);
    opt.rect = rect;
    opt.orientation = Qt::Horizontal;
    opt.state |= QStyle::State_Raised | QStyle::State_Horizontal;
    opt.position = QStyleOptionHeader::Middle;
    opt.textAlignment = Qt::AlignCenter;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);

    // A marker reserves 11 px at the right; with 2 px insets, a 64 px cell leaves 64 - 2 - 13 = 49
    // px for the elided label.
    const int markerWidth = marker != TReportGrid::MarkerNone ? 11 : 0;
    const QRect label = rect.adjusted(2, 0, -2 - markerWidth, 0);
    opt.rect = label;
    opt.text = fontMetrics().elidedText(text, Qt::ElideRight, std::max(label.width(), 0));
    style()->drawControl(QStyle::CE_HeaderLabel, &opt, painter, this);

    if (markerWidth > 0) {
        // ▲ ascending, ▼ descending
        const qreal cx = rect.right() - 2 - markerWidth / 2.0;
        const qreal cy = rect.center().y() + 0.5;
        QPainterPath triangle;
        // Ascending points up, descending (any other non-none marker) points down.
        if (marker == TReportGrid::MarkerAscending) {
            triangle.moveTo(cx - 4, cy + 2.5);
            triangle.lineTo(cx + 4, cy + 2.5);
            triangle.lineTo(cx, cy - 2.5);
        } else {
            triangle.moveTo(cx - 4, cy - 2.5);
            triangle.lineTo(cx + 4, cy - 2.5);
            triangle.lineTo(cx, cy + 2.5);
        }
        triangle.closeSubpath();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(triangle, palette().color(QPalette::ButtonText));
        painter->restore();
    }
}

void TReportHeader::paintEvent(QPaintEvent *event)
{
    // Replaces QHeaderView's painting. Lower cells are drawn first, then the upper spans over
    // them; painting goes on the viewport.
    QPainter painter(viewport());
    const int height = viewport()->height();
    const QRect dirty = event->rect();
    int right = 0;
    for (int v = 0; v < count(); ++v) {
        const int logical = logicalIndex(v);
        if (isSectionHidden(logical))
            continue;
        const QRect full(sectionViewportPosition(logical), 0, sectionSize(logical), height);
        // right is taken from every visible section, even ones outside the dirty area, so the
        // empty-area fill below starts exactly after the last section.
        right = std::max(right, full.x() + full.width());
        if (!full.intersects(dirty))
            continue;
        QString text;
        const QRect lower = LowerRect(logical, full, &text);
        DrawCell(&painter, lower, text, m_grid->Marker(logical));
    }
    if (m_grid->TitleLevels() == 2) {
        for (const TTitleSpan &span : m_grid->TitleSpans()) {
            // A span runs from its first column's left edge to its last column's right edge. This
            // relies on TitleSpans listing adjacent visible columns in on-screen order.
            const int first = span.Columns.constFirst();
            const int last = span.Columns.constLast();
            const int x1 = sectionViewportPosition(first);
            const int x2 = sectionViewportPosition(last) + sectionSize(last);
            const QRect upper(x1, 0, x2 - x1, height / 2);
            if (upper.intersects(dirty))
                DrawCell(&painter, upper, span.Caption, TReportGrid::MarkerNone);
        }
    }
    // The strip right of the last section is filled like an empty header area.
    if (right < viewport()->width()) {
        QStyleOption opt;
        opt.initFrom(this);
        opt.rect = QRect(right, 0, viewport()->width() - right, height);
        style()->drawControl(QStyle::CE_HeaderEmptyArea, &opt, &painter, this);
    }
}

void TReportHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // Used for the picture that follows the mouse while a column is dragged.
    QString text;
    const QRect lower = LowerRect(logicalIndex, rect, &text);
    // A different rect means a two-level title: its first word is drawn in the upper half of this
    // column alone, since the drag picture is one section.
    if (lower != rect) {
        const QStringList words = TitleWords(m_grid->Column(logicalIndex).Title);
        DrawCell(painter, QRect(rect.x(), rect.y(), rect.width(), rect.height() / 2), words.value(0),
            TReportGrid::MarkerNone);
    }
    DrawCell(painter, lower, text, m_grid->Marker(logicalIndex));
}

void TReportHeader::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int logical = logicalIndexAt(pos);
    // A press lands on a group cell only in the top half of a two-level grid, over a column whose
    // title has two words. logicalIndexAt gives -1 outside any section. The flag is set before the
    // base handling, so it is ready when the click is reported.
    m_pressedOnGroup = logical >= 0 && m_grid->TitleLevels() == 2 && pos.y() < viewport()->height() / 2
        && TitleWords(m_grid->Column(logical).Title).size() >= 2;
    QHeaderView::mousePressEvent(event);
}

// ---------------------------------------------------------------------------
// Footer

TReportFooter::TReportFooter(TReportGrid *grid, QWidget *parent)
    : QWidget(parent)
    , m_grid(grid)
{
    // Fixed height, and opaque because paintEvent fills the whole rect.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize TReportFooter::sizeHint() const
{
    // The same text height plus 8 as one title level.
    return QSize(100, fontMetrics().height() + 8);
}

int TReportFooter::ViewportLeft() const
{
    const QWidget *viewport = m_grid->View()->viewport();
    // The offset from this widget's left edge to the view's viewport, both mapped into grid
    // coordinates. Cells therefore start past the frame and indicator column: a viewport at x 14
    // and a footer at x 1 give 13.
    return viewport->mapTo(m_grid, QPoint(0, 0)).x() - mapTo(m_grid, QPoint(0, 0)).x();
}

QRect TReportFooter::CellRect(int column) const
{
    const QHeaderView *header = m_grid->Header();
    // Takes a logical index. Out-of-range or hidden columns give an empty rect.
    if (column < 0 || column >= header->count() || header->isSectionHidden(column))
        return {};
    // sectionViewportPosition already reflects horizontal scrolling and the person's column order,
    // so the footer follows both.
    return QRect(ViewportLeft() + header->sectionViewportPosition(column), 0, header->sectionSize(column), height());
}

void TReportFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    const QWidget *viewport = m_grid->View()->viewport();
    const QRect area(ViewportLeft(), 0, viewport->width(), height());
    // Clipping to the area under the viewport keeps scrolled cells from painting over the part
    // beside the indicator column.
    painter.setClipRect(area);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(area.topLeft(), area.topRight());
    for (int c = 0; c < m_grid->ColumnCount(); ++c) {
        const QRect cell = CellRect(c);
        if (cell.width() <= 0 || !cell.intersects(area))
            continue;
        painter.setPen(palette().color(QPalette::Mid));
        // Each visible cell gets its right separator, even when its footer text is empty.
        painter.drawLine(cell.topRight(), cell.bottomRight());
        const QString text = m_grid->FooterDisplayText(c);
        if (text.isEmpty())
            continue;
        const QRect inner = cell.adjusted(2, 1, -3, 0);
        painter.setPen(m_grid->Column(c).FooterColor);
        // The text is centred in the column's footer colour, elided to fit inside 2 px and 3 px
        // side margins.
        painter.drawText(
            inner, Qt::AlignCenter, fontMetrics().elidedText(text, Qt::ElideRight, std::max(inner.width(), 0)));
    }
}
