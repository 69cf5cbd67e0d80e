/*
 * Paints record tiles into images. TePicture loads an image file, keeps the largest frame of a
 * multi-image file, and notes whether the format carries its own transparency. TeView paints one
 * element: either a picture placed by PictureRect, or a caption placed by alignment, vertical
 * layout and AutoSize, which rewrites the element's bounds on each paint. TeViews owns the
 * elements in paint order. TePanelView builds the standard element set in LayoutTiles; Render then
 * clears its reusable tile image, PaintBackground draws a gradient or skin fill with bevels, and
 * each element paints on top in turn.
 */
#include "PanelView.h"

#include "SkinManager.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>

using namespace Qt::StringLiterals;

// --- TePicture ---------------------------------------------------------------------------------

void TePicture::Clear()
{
    Image = QImage();
    Icon = false;
}

bool TePicture::LoadFromFile(const QString &fileName)
{
    // Clearing first means every failure below leaves an empty picture and Icon false.
    Clear();
    QImageReader reader(fileName);
    const QByteArray format = reader.format();
    // An empty format means Qt found no reader for the file, whether it is missing or of an
    // unknown type.
    if (format.isEmpty())
        return false;
    QImage best;
    // An icon file holds several sizes: the largest looks best in a tile.
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        // The reader starts at image 0; later images need a jump, and a failed jump ends the scan
        // with the best found so far.
        if (i > 0 && !reader.jumpToImage(i))
            break;
        const QImage image = reader.read();
        // The winner is the largest by pixel area. Of 16×16, 32×32 and 48×48 frames, the 48×48
        // (2304 pixels) wins; on a tie the earlier frame stays.
        if (!image.isNull() && image.width() * image.height() > best.width() * best.height())
            best = image;
    }
    if (best.isNull())
        return false;
    Image = best;
    // These formats keep their own alpha: Paint never applies the bottom-left colour key to them.
    Icon = format == "ico" || format == "svg" || format == "svgz";
    return true;
}

// --- TeView ------------------------------------------------------------------------------------

TeView::TeView()
{
    Font.setFamilies(
        { u"宋体"_s, u"SimSun"_s, u"Noto Sans CJK SC"_s, u"Noto Serif CJK SC"_s, u"WenQuanYi Micro Hei"_s });
    Font.setPointSize(10);
}

void TeView::SetCaption(const QString &text)
{
    m_caption = text;
    // An empty caption leaves the picture alone; only a non-empty text removes it.
    if (!text.isEmpty())
        Picture.Clear();
}

void TeView::Assign(const TeView &source)
{
    // Name is saved and put back, so copying a template such as Caption1 into Value1 leaves the
    // copy under its own name.
    const QString name = Name;
    *this = source;
    Name = name;
}

QRect TeView::PictureRect() const
{
    int a = Picture.Image.width();
    int b = Picture.Image.height();
    // Scaling happens with Stretch, or with Proportional when the picture is larger than the
    // bounds in either direction. A smaller picture keeps its own size.
    if (Stretch || (Proportional && (a > Width || b > Height))) {
        if (Proportional && a > 0 && b > 0) {
            const int w = a, h = b;
            if (w > h) {
                // Landscape: fit the width, then the height if still too tall.
                a = Width;
                // For a 400×200 picture in 100×40 bounds: the width fit gives 100×50, which is too
                // tall, so the height becomes 40 and the width 400 × 40 / 200 = 80, giving 80×40.
                b = h * Width / w;
                if (b > Height) {
                    b = Height;
                    a = w * Height / h;
                }
            } else {
                // Portrait or square pictures fit the height first, then the width if still too
                // wide.
                b = Height;
                a = w * Height / h;
                if (a > Width) {
                    a = Width;
                    b = h * Width / w;
                }
            }
        } else {
            // Stretch without Proportional, or a picture with a zero side, fills the bounds
            // exactly and ignores the aspect ratio.
            a = Width;
            b = Height;
        }
    }
    int x = 0, y = 0;
    if (Center) {
        // Center splits the spare room equally; with Center off, the picture sits at the element's
        // top-left corner.
        x = (Width - a) / 2;
        y = (Height - b) / 2;
    }
    return QRect(x, y, a, b);
}

void TeView::Paint(QPainter &painter)
{
    if (ShowPicture) {
        if (Picture.isEmpty())
            return;
        QImage image = Picture.Image;
        // The colour key applies only to a transparent element showing a bitmap that has no alpha
        // of its own.
        if (Transparent && !Picture.Icon && !image.hasAlphaChannel()) {
            // A bitmap shows through where it has the colour of its bottom-left pixel.
            const QRgb key = image.pixel(0, image.height() - 1);
            image = image.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < image.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                // Pixels are compared on RGB only. Every pixel of the key colour becomes fully
                // transparent, including ones inside the picture.
                for (int x = 0; x < image.width(); ++x)
                    if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                        line[x] = 0;
            }
        }
        // Save and restore keep the smooth-scaling hint from carrying over to the elements painted
        // after this one.
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // PictureRect is relative to the element, so it is moved by Left and Top into tile
        // coordinates.
        painter.drawImage(PictureRect().translated(Left, Top), image);
        painter.restore();
        return;
    }

    painter.setFont(Font);
    const QFontMetrics metrics = painter.fontMetrics();
    // With TextShowMnemonic, "&" underlines the next letter and "&&" shows one ampersand.
    int flags = Qt::TextShowMnemonic | Qt::TextExpandTabs;
    if (WordWrap)
        flags |= Qt::TextWordWrap;
    if (AutoSize) {
        // The text is measured from the element's corner within its current bounds (at least 1×1),
        // so word wrap uses the width the element has now.
        const QRect measured = metrics.boundingRect(
            QRect(Left, Top, std::max(Width, 1), std::max(Height, 1)), flags | Qt::AlignLeft | Qt::AlignTop, m_caption);
        // An empty caption takes no width but keeps one line of height.
        const int width = m_caption.isEmpty() ? 0 : measured.width();
        const int height = m_caption.isEmpty() ? metrics.height() : measured.height();
        // Right-justified auto-sizing keeps the right edge in place. With Left 100 and Width 80, a
        // text 30 wide gives Left 150 and Width 30.
        if (Alignment == taRightJustify)
            Left += Width - width;
        Width = width;
        Height = height;
    }
    // The fill comes after auto-sizing, so an opaque element covers only its new bounds.
    if (!Transparent)
        painter.fillRect(BoundsRect(), Color);
    switch (Alignment) {
    case taRightJustify:
        flags |= Qt::AlignRight;
        break;
    case taCenter:
        flags |= Qt::AlignHCenter;
        break;
    default:
        flags |= Qt::AlignLeft;
        break;
    }
    QRect text = BoundsRect();
    if (Layout != tlTop) {
        // The text height is measured in a very tall box of the element's width. The text then
        // moves down by half the spare height (centre) or all of it (bottom); with Height 20 and a
        // text 14 high, centring moves it 3 down.
        const int textHeight
            = metrics.boundingRect(QRect(0, 0, std::max(Width, 1), 0x10000), flags, m_caption).height();
        text.translate(0, Layout == tlCenter ? (Height - textHeight) / 2 : Height - textHeight);
    }
    painter.setPen(FontColor);
    // A text larger than its bounds still shows whole.
    painter.drawText(text, flags | Qt::AlignTop | Qt::TextDontClip, m_caption);
}

// --- TeViews -----------------------------------------------------------------------------------

TeView &TeViews::Add()
{
    // Each element is held through a unique_ptr, so references from Add and ItemByName stay valid
    // when the vector grows; LayoutTiles relies on this while it appends.
    m_items.push_back(std::make_unique<TeView>());
    return *m_items.back();
}

// --- TePanelView -------------------------------------------------------------------------------

TePanelView::TePanelView(QObject *owner)
    : QObject(owner)
{
}

int TePanelView::IndexOfName(const QString &name) const
{
    // The search is linear and ignores case, and the first match wins.
    for (int i = 0; i < Items.Count(); ++i)
        if (Items.Item(i).Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TeView &TePanelView::ItemByName(const QString &name)
{
    const int index = IndexOfName(name);
    if (index >= 0)
        return Items.Item(index);
    TeView &item = Items.Add();
    item.Name = name;
    return item;
}

TeView &TePanelView::SetItem(const QString &name, const TeView &source)
{
    TeView &item = ItemByName(name);
    // An element whose name finds the source itself is left as it is rather than assigned to
    // itself.
    if (&item != &source)
        item.Assign(source);
    return item;
}

void TePanelView::LayoutTiles(int pictureWidth, int captionWidth, int rows, int valueWidth)
{
    constexpr int margin = 5, top = 7, pitch = 20;
    // LayoutTiles(64, 60, 4, 80) gives Height 4 × 20 + 7 = 87 and Width 20 + 64 + 60 + 80 = 224.
    Height = rows * pitch + top;
    Width = 4 * margin + pictureWidth + captionWidth + valueWidth;

    TeView &caption1 = ItemByName(u"Caption1"_s);
    caption1.Alignment = TeView::taRightJustify;
    caption1.Top = top;
    caption1.AutoSize = true;
    caption1.FontColor = QColor(0, 0, 255);
    // The captions start after the picture column and two margins: 64 + 10 = 74 in that example.
    caption1.Left = pictureWidth + 2 * margin;
    caption1.Width = captionWidth;
    caption1.Height = pitch;

    // Value1 copies everything from Caption1 (alignment, AutoSize, colour, Top, Height) and then
    // moves right, to 64 + 60 + 15 = 139 in the example.
    TeView &value1 = SetItem(u"Value1"_s, caption1);
    value1.Left = pictureWidth + captionWidth + 3 * margin;
    value1.Width = valueWidth;

    for (int k = 2; k <= rows; ++k) {
        const int rowTop = pitch * (k - 1) + top;
        // Each later row copies its row-1 template and changes only Top; row 3 sits at 20 × 2 + 7
        // = 47.
        SetItem(u"Caption"_s + QString::number(k), ItemByName(u"Caption1"_s)).Top = rowTop;
        SetItem(u"Value"_s + QString::number(k), ItemByName(u"Value1"_s)).Top = rowTop;
    }

    // Type copies the last caption row, so it shares that row's Top (67 with four rows) while
    // sitting under the picture column, centred.
    TeView &type = SetItem(u"Type"_s, ItemByName(u"Caption"_s + QString::number(rows)));
    type.Left = margin;
    type.Width = pictureWidth;
    type.Alignment = TeView::taCenter;
    type.AutoSize = false;
    type.Height = 13;

    TeView &pic = SetItem(u"Pic"_s, ItemByName(u"Caption1"_s));
    pic.Top = top;
    pic.Left = margin;
    // The picture spans every row but the last, which is left to Type. With four rows it is 60
    // high, from 7 down to 67.
    pic.Height = pitch * (rows - 1);
    pic.Width = pictureWidth;
    pic.ShowPicture = true;
    pic.AutoSize = false;
}

std::vector<QColor> TePanelView::GradientTable(const QColor &begin, const QColor &end)
{
    std::vector<QColor> table(256);
    const int r = begin.red(), g = begin.green(), b = begin.blue();
    const int dr = end.red() - r, dg = end.green() - g, db = end.blue() - b;
    // Entry i is begin + i × (end − begin) / 255 in integers, so entry 0 is begin and entry 255 is
    // end. For red from 136 to 218, entry 128 is 136 + 10496 / 255 = 136 + 41 = 177.
    for (int i = 0; i < 256; ++i)
        table[std::size_t(i)] = QColor(r + i * dr / 255, g + i * dg / 255, b + i * db / 255);
    return table;
}

const QImage &TePanelView::Render(bool hot)
{
    m_hot = hot;
    // The image is reallocated only when the size changes; the transparent fill below clears the
    // last render every time.
    if (m_tile.size() != QSize(Width, Height))
        m_tile = QImage(std::max(Width, 1), std::max(Height, 1), QImage::Format_ARGB32_Premultiplied);
    m_tile.fill(Qt::transparent);
    QPainter painter(&m_tile);
    Paint(painter);
    return m_tile;
}

void TePanelView::PaintBackground(QPainter &painter, const QRect &tile)
{
    const QPalette palette = QGuiApplication::palette();
    // Any skin other than the default overrides Gradation and all the tile colours.
    if (!TSkinManager::Instance().IsDefault()) {
        // Under a skin the tile looks like the skin's buttons: its button colour, and its
        // highlight when hot, with its frame.
        const QColor base = m_hot ? palette.color(QPalette::Highlight) : palette.color(QPalette::Button);
        QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
        fill.setColorAt(0, base.lighter(118));
        fill.setColorAt(0.45, base.lighter(104));
        fill.setColorAt(1, base);
        painter.fillRect(tile, fill);
        painter.setPen(palette.color(QPalette::Mid));
        // The rectangle is one pixel smaller, so the frame's right and bottom lines fall inside
        // the tile.
        painter.drawRect(tile.adjusted(0, 0, -1, -1));
        return;
    }
    if (!Gradation) {
        painter.fillRect(tile, Color);
    } else {
        const std::vector<QColor> table
            = m_hot ? GradientTable(HotColorBegin, HotColorEnd) : GradientTable(ColorBegin, ColorEnd);
        // The strip is allocated once but refilled on every paint, because hot and plain tiles use
        // different tables.
        if (m_strip.isNull())
            m_strip = QImage(50, 256, QImage::Format_RGB32);
        for (int i = 0; i < 256; ++i) {
            auto *line = reinterpret_cast<QRgb *>(m_strip.scanLine(i));
            std::fill(line, line + 50, table[std::size_t(i)].rgb());
        }
        // The 50 × 256 strip is stretched over the tile; all its columns are alike, so only the
        // vertical gradient shows, each tile row taking the nearest of the 256 colours.
        painter.drawImage(tile, m_strip);
    }
    // Each bevel: light top and left, shadow bottom and right (the other way round when
    // lowered), BevelWidth lines, each one inside the last.
    const QColor light = palette.color(QPalette::Light);
    const QColor shadow = palette.color(QPalette::Dark);
    QRect r = tile;
    // The outer bevel starts at the tile edge, and the inner one continues inward from where the
    // outer one stopped.
    for (const TBevelCut bevel : { BevelOuter, BevelInner }) {
        if (bevel == bvNone)
            continue;
        const QColor topLeft = bevel == bvLowered ? shadow : light;
        const QColor bottomRight = bevel == bvLowered ? light : shadow;
        // The loop stops early once the rectangle collapses, so a wide bevel on a tiny tile draws
        // only what fits.
        for (int i = 0; i < BevelWidth && r.width() > 0 && r.height() > 0; ++i) {
            painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
            painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
            // Bottom and right lines are drawn after top and left, so the bottom-right colour wins
            // at the top-right and bottom-left corners.
            painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
            painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
            r.adjust(1, 1, -1, -1);
        }
    }
}

void TePanelView::Paint(QPainter &painter)
{
    // The background covers the tile from (0, 0); elements then paint in list order, so later ones
    // cover earlier ones where they overlap.
    const QRect tile(0, 0, Width, Height);
    PaintBackground(painter, tile);
    for (int i = 0; i < Items.Count(); ++i)
        Items.Item(i).Paint(painter);
}
