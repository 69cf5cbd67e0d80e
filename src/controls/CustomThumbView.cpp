/*
 * Turns a QListView into a wrapping grid of equal cells that stores no items. TThumbModel holds
 * only a row count and forwards each Qt::UserRole request to the view's OnData. TThumbDelegate
 * reports every cell at the thumb size and hands painting to DrawThumb, which centres a thumb
 * rectangle in the cell and calls OnThumbCustomDrawItem. The grid size adds SpacingX and SpacingY
 * to the thumb size, so cells stand apart. The pointer drives selection: moving over a cell
 * selects it and leaving the view clears it, while a left release or Return, Enter or Space emits
 * ItemClick with the cell's data.
 */
#include "CustomThumbView.h"

#include "SkinManager.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

// The cells: a count and nothing else; their data comes from the owner each time it is asked.
class TThumbModel : public QAbstractListModel
{
public:
    explicit TThumbModel(TCustomThumbView *view)
        : QAbstractListModel(view)
        , m_view(view)
    {
    }
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : m_count; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // ItemData asks with Qt::UserRole. Any other role, an invalid index or an unset OnData
        // answers with an invalid QVariant.
        if (role != Qt::UserRole || !index.isValid() || !m_view->OnData)
            return QVariant();
        return m_view->OnData(index.row());
    }
    void SetCount(int count)
    {
        // A full reset rather than row inserts makes the view drop every item and ask for data
        // again, so even a count equal to the old one shows fresh data.
        beginResetModel();
        // Negative counts become 0; SetCount(-3) shows no cells.
        m_count = std::max(0, count);
        endResetModel();
    }
    int Count() const { return m_count; }

private:
    TCustomThumbView *m_view;
    int m_count = 0;
};

// Every cell is the owner's painting.
class TThumbDelegate : public QStyledItemDelegate
{
public:
    explicit TThumbDelegate(TCustomThumbView *view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        m_view->DrawThumb(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // Every cell reports the thumb size; the grid size set in ApplyCellSize adds the spacing
        // around it.
        return QSize(m_view->ThumbWidth(), m_view->ThumbHeight());
    }

private:
    TCustomThumbView *m_view;
};

TCustomThumbView::TCustomThumbView(QWidget *parent)
    : QListView(parent)
{
    m_model = new TThumbModel(this);
    setModel(m_model);
    setItemDelegate(new TThumbDelegate(this));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    // Uniform sizes let the view use one size for every item instead of asking the delegate about
    // each cell.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    // Mouse tracking delivers move events with no button pressed, which the hover selection in
    // mouseMoveEvent depends on.
    setMouseTracking(true);
    setSpacing(0);
    // The viewport does not clear itself, because paintEvent fills the background first.
    viewport()->setAutoFillBackground(false);
    // Until a size is set, the cells use the default 220 × 90 thumb.
    ApplyCellSize();
    connect(&TSkinManager::Instance(), &TSkinManager::SkinChanged, this, [this] { viewport()->update(); });
}

TCustomThumbView::~TCustomThumbView() = default;

void TCustomThumbView::ApplyCellSize()
{
    setIconSize(QSize(m_thumbWidth, m_thumbHeight));
    // Each grid cell is the thumb plus the spacing; with the defaults that is 220 + 17 by 90 + 10,
    // so 237 × 100.
    setGridSize(QSize(m_thumbWidth + SpacingX, m_thumbHeight + SpacingY));
    viewport()->update();
}

void TCustomThumbView::SetThumbWidth(int width)
{
    // Widths below 1 are clamped to 1, so the grid never has zero-width cells.
    m_thumbWidth = std::max(1, width);
    ApplyCellSize();
}

void TCustomThumbView::SetThumbHeight(int height)
{
    m_thumbHeight = std::max(1, height);
    ApplyCellSize();
}

int TCustomThumbView::ItemCount() const
{
    // m_model is set only in the constructor, and always to a TThumbModel.
    return static_cast<TThumbModel *>(m_model)->Count();
}

void TCustomThumbView::SetItemCount(int count)
{
    static_cast<TThumbModel *>(m_model)->SetCount(count);
    viewport()->update();
}

QVariant TCustomThumbView::ItemData(int index) const
{
    if (index < 0 || index >= ItemCount())
        return QVariant();
    // Going through the model's data applies the same role check and OnData check as the view's
    // own requests.
    return m_model->data(m_model->index(index), Qt::UserRole);
}

int TCustomThumbView::ItemAt(const QPoint &point) const
{
    const QModelIndex index = indexAt(point);
    return index.isValid() ? index.row() : -1;
}

QRect TCustomThumbView::ThumbRect(int index) const
{
    const QRect cell = visualRect(m_model->index(index));
    // An index outside the model has an invalid visual rect, and the result is then an empty
    // QRect.
    return cell.isValid() ? CentredThumb(cell) : QRect();
}

QRect TCustomThumbView::CentredThumb(const QRect &cell) const
{
    // Integer centring puts an odd spare pixel on the left and top. A 237-wide cell with a 220
    // thumb gives (17 + 1) / 2 = 9 on the left and 8 on the right.
    return QRect(cell.left() + (cell.width() - m_thumbWidth + 1) / 2,
        cell.top() + (cell.height() - m_thumbHeight + 1) / 2, m_thumbWidth, m_thumbHeight);
}

int TCustomThumbView::SelectedIndex() const
{
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    // Single selection means at most one index is selected, so the first one is the hot cell.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TCustomThumbView::SetSelectedIndex(int index)
{
    // Returning early keeps moves within one cell from repainting on every event.
    if (index == SelectedIndex())
        return;
    if (index < 0 || index >= ItemCount())
        selectionModel()->clearSelection();
    else
        selectionModel()->select(m_model->index(index), QItemSelectionModel::ClearAndSelect);
    // The repaint lets the owner redraw the old and new hot cells with their changed
    // State_Selected.
    viewport()->update();
}

void TCustomThumbView::DrawThumb(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // option.rect is the whole grid cell; the owner paints only into the thumb centred in it.
    const QRect bound = CentredThumb(option.rect);
    bool defaultDraw = true;
    if (OnThumbCustomDrawItem)
        OnThumbCustomDrawItem(painter, index.row(), bound, option.state, defaultDraw);
    // The list's own drawing of the item (icon, text, focus frame) never shows.
}

void TCustomThumbView::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before QListView::paintEvent opens its own painter on
        // the viewport, because one device takes only one active painter at a time.
        QPainter painter(viewport());
        const QRect area = viewport()->rect();
        if (TSkinManager::Instance().IsDefault()) {
            painter.fillRect(area, palette().color(QPalette::Window));
        } else {
            // The skin's panel background: its window colour, lighter at the top.
            QLinearGradient fill(area.topLeft(), area.bottomLeft());
            fill.setColorAt(0, palette().color(QPalette::Window).lighter(110));
            fill.setColorAt(1, palette().color(QPalette::Window));
            painter.fillRect(area, fill);
        }
    }
    QListView::paintEvent(event);
}

void TCustomThumbView::mouseMoveEvent(QMouseEvent *event)
{
    // The base class runs first, then the hot cell follows the pointer. Empty area gives -1, which
    // clears the selection.
    QListView::mouseMoveEvent(event);
    SetSelectedIndex(ItemAt(event->position().toPoint()));
}

void TCustomThumbView::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    // Only a left release can emit ItemClick; other buttons do just what the base class does.
    if (event->button() != Qt::LeftButton)
        return;
    const int index = ItemAt(event->position().toPoint());
    if (index >= 0)
        Q_EMIT ItemClick(ItemData(index));
}

void TCustomThumbView::leaveEvent(QEvent *event)
{
    QListView::leaveEvent(event);
    // Leaving the view clears the hot cell, so no tile stays highlighted after the pointer is
    // gone.
    SetSelectedIndex(-1);
}

void TCustomThumbView::keyPressEvent(QKeyEvent *event)
{
    // The keyboard activates the current index, which arrow keys move, not the hot cell under the
    // pointer. Every other key goes to the list's own navigation.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        && currentIndex().isValid()) {
        Q_EMIT ItemClick(ItemData(currentIndex().row()));
        return;
    }
    QListView::keyPressEvent(event);
}
