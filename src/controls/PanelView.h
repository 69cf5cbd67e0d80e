#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class QPainter;

// The picture of a tile element and the kind of file it came from: a bitmap takes the
// element's transparency (its bottom-left colour shows through), an icon or a picture with
// its own alpha keeps what it has.
struct TePicture
{
    QImage Image;
    bool Icon = false;

    bool isEmpty() const { return Image.isNull(); }
    void Clear();
    // Loads an image file; an icon file gives its largest image. False (and empty) when the
    // file is missing or unreadable.
    bool LoadFromFile(const QString &fileName);
};

// One named element of a tile: a text or a picture with its bounds inside the tile.
class TeView
{
public:
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    enum TTextLayout { tlTop, tlCenter, tlBottom };

    TeView();

    QString Name; // found without regard to case
    QFont Font; // 宋体 10 pt
    QColor FontColor = Qt::black;
    QColor Color = QColor(240, 240, 240); // button face; the fill when not Transparent
    bool Transparent = true;
    TAlignment Alignment = taLeftJustify;
    TTextLayout Layout = tlTop;
    bool WordWrap = false;
    bool AutoSize = true; // fit the bounds to the text before painting
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool ShowPicture = false;
    TePicture Picture;
    bool Stretch = false;
    bool Proportional = true;
    bool Center = true;

    QString Caption() const { return m_caption; }
    // A text that is not empty removes the element's picture.
    void SetCaption(const QString &text);
    QRect BoundsRect() const { return QRect(Left, Top, Width, Height); }
    // Copies every property but the name.
    void Assign(const TeView &source);

    // Paints the element (text or picture) in tile coordinates. A text element with AutoSize
    // takes the size of its text first.
    void Paint(QPainter &painter);
    // Where the picture goes inside the bounds: its own size, or scaled down (Proportional) or
    // to the bounds (Stretch), centred with Center. Relative to the element's top-left corner.
    QRect PictureRect() const;

private:
    QString m_caption;
};

// The elements of a tile, painted in their order.
class TeViews
{
public:
    int Count() const { return int(m_items.size()); }
    TeView &Item(int index) { return *m_items.at(std::size_t(index)); }
    const TeView &Item(int index) const { return *m_items.at(std::size_t(index)); }
    TeView &Add();
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TeView>> m_items;
};

// A stamp that paints one tile into a picture: a gradient (or, under a skin, the skin's)
// background with bevels and the named elements on it. The caller fills the elements for one
// record, renders, and copies the picture where the tile goes; one stamp serves every tile.
class TePanelView : public QObject
{
    Q_OBJECT
public:
    enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

    explicit TePanelView(QObject *owner = nullptr);

    TeViews Items;
    int Width = 220;
    int Height = 90;
    QColor Color = QColor(0, 0, 0); // the plain background when not Gradation
    QColor ColorBegin = QColor(136, 174, 228);
    QColor ColorEnd = QColor(218, 234, 253);
    bool Gradation = true;
    QColor HotColorBegin = QColor(0, 128, 0);
    QColor HotColorEnd = QColor(218, 234, 253);
    int BevelWidth = 1;
    TBevelCut BevelOuter = bvRaised;
    TBevelCut BevelInner = bvNone;

    bool Hot() const { return m_hot; }

    // The element of that name (without regard to case), appended with the defaults when
    // there is none.
    TeView &ItemByName(const QString &name);
    int IndexOfName(const QString &name) const;
    // Copies `source` into the element of that name, appending it when missing.
    TeView &SetItem(const QString &name, const TeView &source);

    // The standard tile: a picture column of P pixels with a type text under it, then R rows of
    // a right-aligned caption (C pixels) and a right-aligned value (V pixels), 20 pixels apart.
    // Elements Caption1..R, Value1..R, Type and Pic; all texts blue.
    void LayoutTiles(int pictureWidth, int captionWidth, int rows, int valueWidth);

    // Paints the tile, hot or plain, into the stamp's picture (Width × Height) and returns it;
    // the next Render overwrites it.
    const QImage &Render(bool hot);
    // Paints the tile onto `painter` at (0, 0).
    void Paint(QPainter &painter);

    // The 256 colours of a gradient from `begin` to `end`, in integer steps.
    static std::vector<QColor> GradientTable(const QColor &begin, const QColor &end);

private:
    void PaintBackground(QPainter &painter, const QRect &tile);

    bool m_hot = false;
    QImage m_strip; // 50 × 256, row i in colour i of the gradient
    QImage m_tile;
};
