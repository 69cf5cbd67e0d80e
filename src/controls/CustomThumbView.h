#pragma once

#include <QListView>
#include <QStyle>
#include <QVariant>

#include <functional>

class QAbstractListModel;
class QPainter;

// A list of equal cells that holds no items of its own: the owner says how many there are,
// gives each its data on demand (OnData), paints every cell itself (OnThumbCustomDrawItem) and
// hears which cell was clicked (ItemClick). The cell under the mouse pointer is the selected
// one, so the owner can draw it "hot".
class TCustomThumbView : public QListView
{
    Q_OBJECT
public:
    explicit TCustomThumbView(QWidget *parent = nullptr);
    ~TCustomThumbView() override;

    int ThumbWidth() const { return m_thumbWidth; }
    int ThumbHeight() const { return m_thumbHeight; }
    void SetThumbWidth(int width);
    void SetThumbHeight(int height);
    // Extra room between cells, across and down.
    static constexpr int SpacingX = 17;
    static constexpr int SpacingY = 10;

    int ItemCount() const;
    // Sets the number of cells and repaints them all.
    void SetItemCount(int count);
    // The data of a cell, as OnData gives it; invalid when out of range or without OnData.
    QVariant ItemData(int index) const;
    // The cell at a point of the view's viewport, or -1 on empty area.
    int ItemAt(const QPoint &point) const;
    // The thumb rectangle of a cell in viewport coordinates: ThumbWidth × ThumbHeight centred
    // in the cell.
    QRect ThumbRect(int index) const;
    // The hot cell (under the pointer), or -1.
    int SelectedIndex() const;
    void SetSelectedIndex(int index);

    // The data of cell `index`.
    std::function<QVariant(int index)> OnData;
    // Paints cell `index` into `boundRect` (thumb size); `state` has State_Selected for the hot
    // cell. The view draws nothing of its own in a cell, whatever `defaultDraw` says.
    std::function<void(QPainter *painter, int index, const QRect &boundRect, QStyle::State state, bool &defaultDraw)>
        OnThumbCustomDrawItem;

Q_SIGNALS:
    // A click (or Enter) on a cell: the cell's data. Clicks on empty area give nothing.
    void ItemClick(const QVariant &data);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class TThumbDelegate;
    void ApplyCellSize();
    QRect CentredThumb(const QRect &cell) const;
    void DrawThumb(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);

    QAbstractListModel *m_model = nullptr;
    int m_thumbWidth = 220;
    int m_thumbHeight = 90;
};

// The tile view as the forms use it.
class TThumbView : public TCustomThumbView
{
    Q_OBJECT
public:
    using TCustomThumbView::TCustomThumbView;
};
