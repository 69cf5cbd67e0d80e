/*
 * Tests the tile stamp (TePanelView with its named TeView elements) and TThumbView, the grid that
 * lays out, paints and hit-tests tiles. Most stamp tests set up a panel, call Render and check
 * pixels of the returned image with the count and inkRows helpers. The view tests show a real
 * widget, grab its viewport and drive it with simulated mouse input. init restores the default
 * skin before every test, because some tests switch the process-wide skin. Palette changes made
 * with QGuiApplication::setPalette stay in place for the tests that follow.
 */
#include "CustomThumbView.h"
#include "PanelView.h"
#include "SkinManager.h"

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The tile stamp and the tile view as controls: no data file, only pictures and clicks.
class TestTiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void itemByName();
    void captionRemovesPicture();
    void assignKeepsName();
    void layoutTiles();
    void gradientTable();
    void plainAndHotGradient();
    void bevels_data();
    void bevels();
    void plainColourWithoutGradation();
    void skinnedLook();
    void pictureScaling_data();
    void pictureScaling();
    void bitmapTransparency();
    void iconFromFile();
    void rightAlignedValueKeepsItsEdge();
    void ampersandUnderlinesNextCharacter();
    void misspeltNameDrawsNothing();
    void viewCellsAndClicks();
    void viewHoverMakesHot();
    void viewBackground();

private:
    // Gives an image of one colour. It is RGB32 unless a test needs an alpha channel, as the icon
    // test does.
    static QImage solid(const QSize &size, const QColor &colour, QImage::Format format = QImage::Format_RGB32)
    {
        QImage image(size, format);
        image.fill(colour);
        return image;
    }
    // Pixels of `image` inside `area` whose colour is `colour` (within a small tolerance).
    static int count(const QImage &image, const QRect &area, const QColor &colour)
    {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The distance is the sum of the three channel differences, and alpha is ignored.
                // For example, (214,230,250) against (214,232,255) is 0+2+5=7, which is within 24
                // and counts.
                if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                        + std::abs(c.blue() - colour.blue())
                    <= 24)
                    ++n;
            }
        return n;
    }
    // Rows of `area` that hold at least one pixel far from the background colour.
    static QList<int> inkRows(const QImage &image, const QRect &area, const QColor &back)
    {
        // A row is recorded at its first distant pixel, then the scan moves to the next row. So
        // each row appears once, in rising order, and the last entry is the lowest inked row.
        QList<int> rows;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - back.red()) + std::abs(c.green() - back.green())
                        + std::abs(c.blue() - back.blue())
                    > 120) {
                    rows << y;
                    break;
                }
            }
        return rows;
    }
};

void TestTiles::init()
{
    // Runs before every test, so each one starts from the default skin whatever the previous test
    // chose.
    TSkinManager::Instance().SetCurrentSkin(TSkinManager::DefaultName());
}

void TestTiles::itemByName()
{
    TePanelView panel;
    // IndexOfName only looks up and gives -1 for an absent name. ItemByName creates and appends
    // the element when it is missing.
    QCOMPARE(panel.IndexOfName(u"Value1"_s), -1);
    TeView &made = panel.ItemByName(u"Value1"_s);
    QCOMPARE(panel.Items.Count(), 1);
    QCOMPARE(made.Name, u"Value1"_s);
    // Found again without regard to case, not appended twice.
    QCOMPARE(&panel.ItemByName(u"VALUE1"_s), &made);
    QCOMPARE(panel.IndexOfName(u"value1"_s), 0);
    QCOMPARE(panel.Items.Count(), 1);
    // A new element has the defaults: an empty, transparent, auto-sized text in 10 pt.
    QCOMPARE(made.Caption(), QString());
    QCOMPARE(made.Font.pointSize(), 10);
    QVERIFY(made.Transparent);
    QVERIFY(made.AutoSize);
    QVERIFY(!made.ShowPicture);
    QVERIFY(made.Proportional);
    QVERIFY(made.Center);
    QCOMPARE(made.Alignment, TeView::taLeftJustify);
    // A new element has zero size until text or a layout gives it one.
    QCOMPARE(made.BoundsRect(), QRect(0, 0, 0, 0));
    // The stamp's own defaults.
    QCOMPARE(panel.Width, 220);
    QCOMPARE(panel.Height, 90);
    QCOMPARE(panel.ColorBegin, QColor(136, 174, 228));
    QCOMPARE(panel.HotColorBegin, QColor(0, 128, 0));
    QCOMPARE(panel.BevelOuter, TePanelView::bvRaised);
}

void TestTiles::captionRemovesPicture()
{
    TeView view;
    view.Picture.Image = solid(QSize(4, 4), Qt::red);
    view.SetCaption(QString());
    QVERIFY(!view.Picture.isEmpty()); // empty text leaves the picture
    // Non-empty text clears the picture, while the empty text above left it in place.
    view.SetCaption(u"现金"_s);
    QVERIFY(view.Picture.isEmpty());
}

void TestTiles::assignKeepsName()
{
    TePanelView panel;
    TeView &source = panel.ItemByName(u"A"_s);
    source.SetCaption(u"x"_s);
    source.Left = 3;
    source.FontColor = Qt::red;
    source.Alignment = TeView::taCenter;
    // SetItem creates the element named B and copies the checked properties from source into it,
    // but the copy keeps its own name.
    TeView &copy = panel.SetItem(u"B"_s, source);
    QCOMPARE(copy.Name, u"B"_s);
    QCOMPARE(copy.Caption(), u"x"_s);
    QCOMPARE(copy.Left, 3);
    QCOMPARE(copy.FontColor, QColor(Qt::red));
    QCOMPARE(copy.Alignment, TeView::taCenter);
    QCOMPARE(panel.Items.Count(), 2);
}

void TestTiles::layoutTiles()
{
    TePanelView panel;
    // From the results, the arguments are picture width 64, caption width 36, four rows and value
    // width 100. Caption1 sits at x 74 = 5+64+5, Value1 at 115 = 74+36+5, and rows step by 20 from
    // y 7, so the last row spans 67 to 87, which becomes the height.
    panel.LayoutTiles(64, 36, 4, 100);
    QCOMPARE(panel.Width, 220);
    QCOMPARE(panel.Height, 87);
    QStringList names;
    for (int i = 0; i < panel.Items.Count(); ++i)
        names << panel.Items.Item(i).Name;
    QCOMPARE(names,
        (QStringList { u"Caption1"_s, u"Value1"_s, u"Caption2"_s, u"Value2"_s, u"Caption3"_s, u"Value3"_s,
            u"Caption4"_s, u"Value4"_s, u"Type"_s, u"Pic"_s }));
    const TeView &caption1 = panel.ItemByName(u"Caption1"_s);
    QCOMPARE(caption1.BoundsRect(), QRect(74, 7, 36, 20));
    QCOMPARE(caption1.Alignment, TeView::taRightJustify);
    QCOMPARE(caption1.FontColor, QColor(0, 0, 255));
    QCOMPARE(panel.ItemByName(u"Value1"_s).BoundsRect(), QRect(115, 7, 100, 20));
    QCOMPARE(panel.ItemByName(u"Caption3"_s).BoundsRect(), QRect(74, 47, 36, 20));
    QCOMPARE(panel.ItemByName(u"Value4"_s).BoundsRect(), QRect(115, 67, 100, 20));
    const TeView &type = panel.ItemByName(u"Type"_s);
    // The type line starts where the picture box (y 7 to 67) ends and is 13 high, so it ends at
    // 80.
    QCOMPARE(type.BoundsRect(), QRect(5, 67, 64, 13));
    QCOMPARE(type.Alignment, TeView::taCenter);
    QVERIFY(!type.AutoSize);
    const TeView &pic = panel.ItemByName(u"Pic"_s);
    QCOMPARE(pic.BoundsRect(), QRect(5, 7, 64, 60));
    QVERIFY(pic.ShowPicture);
    QVERIFY(!pic.AutoSize);
}

void TestTiles::gradientTable()
{
    const std::vector<QColor> t = TePanelView::GradientTable(QColor(136, 174, 228), QColor(218, 234, 253));
    // The table has 256 entries from start to end inclusive. Entry i is start + i*(end-start)/255
    // per channel, in integer arithmetic.
    QCOMPARE(t.size(), std::size_t(256));
    QCOMPARE(t.front(), QColor(136, 174, 228));
    QCOMPARE(t.back(), QColor(218, 234, 253));
    // Integer steps, truncated: 136 + 100 * 82 / 255 = 168.
    QCOMPARE(t[100], QColor(136 + 100 * 82 / 255, 174 + 100 * 60 / 255, 228 + 100 * 25 / 255));
    // Falling colours truncate toward the start too.
    QCOMPARE(TePanelView::GradientTable(QColor(200, 0, 0), QColor(0, 0, 0))[1], QColor(200 - 200 / 255, 0, 0));
}

void TestTiles::plainAndHotGradient()
{
    TePanelView panel;
    // Without a bevel the edge rows show the gradient itself, not a frame.
    panel.BevelOuter = TePanelView::bvNone;
    const QImage plain = panel.Render(false);
    // Hot() reports the flag of the last Render call: false here, true after Render(true).
    QVERIFY(!panel.Hot());
    QCOMPARE(plain.size(), QSize(220, 90));
    // The 256-row strip stretched onto 90 rows: the first and last rows are (next to) the ends.
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1
            && std::abs(a.blue() - b.blue()) <= 1;
    };
    QVERIFY(near(plain.pixelColor(110, 0), QColor(136, 174, 228)));
    QVERIFY(near(plain.pixelColor(110, 89), QColor(218, 234, 253)));
    // Halfway down: about halfway between the two colours, the same across the tile.
    const QColor middle = plain.pixelColor(110, 45);
    QVERIFY(std::abs(middle.red() - (136 + 218) / 2) <= 2);
    // The gradient varies by row only, so x 3 and x 110 on the same row match.
    QCOMPARE(plain.pixelColor(3, 45), middle);
    const QImage hot = panel.Render(true);
    QVERIFY(panel.Hot());
    // The hot look starts at HotColorBegin and ends at the same colour as the plain one.
    QVERIFY(near(hot.pixelColor(110, 0), QColor(0, 128, 0)));
    QVERIFY(near(hot.pixelColor(110, 89), QColor(218, 234, 253)));
}

void TestTiles::bevels_data()
{
    QTest::addColumn<int>("outer");
    QTest::addColumn<int>("inner");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("lowered"); // the first frame's top is the shadow
    QTest::addColumn<int>("lines"); // bevel lines from the edge inwards
    QTest::newRow("raised") << int(TePanelView::bvRaised) << int(TePanelView::bvNone) << 1 << false << 1;
    QTest::newRow("lowered, 2 wide") << int(TePanelView::bvLowered) << int(TePanelView::bvNone) << 2 << true << 2;
    QTest::newRow("raised and lowered") << int(TePanelView::bvRaised) << int(TePanelView::bvLowered) << 1 << false << 2;
    QTest::newRow("inner only") << int(TePanelView::bvNone) << int(TePanelView::bvRaised) << 1 << false << 1;
}

void TestTiles::bevels()
{
    QFETCH(int, outer);
    QFETCH(int, inner);
    QFETCH(int, width);
    QFETCH(bool, lowered);
    QFETCH(int, lines);
    // Fixing the Light and Dark colours makes the bevel pixels exactly predictable. The palette
    // stays changed for later tests.
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Light, QColor(255, 255, 255));
    palette.setColor(QPalette::Dark, QColor(100, 100, 100));
    QGuiApplication::setPalette(palette);
    TePanelView panel;
    panel.Gradation = false;
    panel.Color = QColor(10, 20, 30);
    panel.BevelOuter = TePanelView::TBevelCut(outer);
    panel.BevelInner = TePanelView::TBevelCut(inner);
    panel.BevelWidth = width;
    const QImage tile = panel.Render(false);
    const QColor light(255, 255, 255), dark(100, 100, 100);
    // A raised first frame is light on top and left and dark on bottom and right; a lowered one
    // swaps them.
    QCOMPARE(tile.pixelColor(50, 0), lowered ? dark : light);
    QCOMPARE(tile.pixelColor(0, 50), lowered ? dark : light);
    QCOMPARE(tile.pixelColor(50, 89), lowered ? light : dark);
    QCOMPARE(tile.pixelColor(219, 50), lowered ? light : dark);
    // The frames stop where they should: the plain colour inside them.
    QVERIFY(tile.pixelColor(50, lines - 1) != QColor(10, 20, 30));
    QCOMPARE(tile.pixelColor(50, lines), QColor(10, 20, 30));
    QCOMPARE(tile.pixelColor(219 - lines, 50), QColor(10, 20, 30));
}

void TestTiles::plainColourWithoutGradation()
{
    TePanelView panel;
    panel.Gradation = false;
    // With gradation off, the hot look also falls back to Color.
    const QImage tile = panel.Render(true);
    // The default Color is black, hot or not.
    QCOMPARE(tile.pixelColor(110, 45), QColor(0, 0, 0));
}

void TestTiles::skinnedLook()
{
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Button, QColor(214, 232, 255));
    palette.setColor(QPalette::Highlight, QColor(255, 213, 112));
    // The colours set in the palette just above are what the skinned tile is expected to show.
    QGuiApplication::setPalette(palette);
    TSkinManager::Instance().SetCurrentSkin(u"Office 2007 Blue"_s);
    TePanelView panel;
    const QImage plain = panel.Render(false);
    const QImage hot = panel.Render(true);
    // No gradient of the stamp's own colours: the skin's button colour, its highlight when hot.
    QCOMPARE(count(plain, QRect(2, 80, 216, 8), QColor(214, 232, 255)), 216 * 8);
    QCOMPARE(count(hot, QRect(2, 80, 216, 8), QColor(255, 213, 112)), 216 * 8);
    // Near the top, neither gradient start colour appears.
    QVERIFY(plain.pixelColor(110, 2) != QColor(136, 174, 228));
    QVERIFY(hot.pixelColor(110, 2) != QColor(0, 128, 0));
}

void TestTiles::pictureScaling_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("stretch");
    QTest::addColumn<bool>("proportional");
    QTest::addColumn<bool>("center");
    QTest::addColumn<QRect>("expected"); // in a 64 × 60 box
    QTest::newRow("small icon, own size, centred") << QSize(32, 32) << false << true << true << QRect(16, 14, 32, 32);
    // 128×64 into 64×60: the width scale 0.5 is the smaller one, giving 64×32, centred at y
    // (60-32)/2 = 14.
    QTest::newRow("wide, scaled to the width") << QSize(128, 64) << false << true << true << QRect(0, 14, 64, 32);
    // 30×120: the height scale 0.5 gives 15×60, centred at x (64-15)/2 = 24 after truncation.
    QTest::newRow("tall, scaled to the height") << QSize(30, 120) << false << true << true << QRect(24, 0, 15, 60);
    // 100×98 scaled to the width would be about 63 high, too tall for 60. So the height rules
    // instead: 100*60/98 = 61 wide, at x (64-61)/2 = 1.
    QTest::newRow("wide but flat box: width then height")
        << QSize(100, 98) << false << true << true << QRect(1, 0, 61, 60);
    // Stretch enlarges a small picture too. Proportional keeps its 2:1 shape, giving 64×32.
    QTest::newRow("small, stretched proportionally") << QSize(16, 8) << true << true << true << QRect(0, 14, 64, 32);
    QTest::newRow("stretched to the box") << QSize(16, 8) << true << false << true << QRect(0, 0, 64, 60);
    // Neither stretched nor proportional, an oversized picture keeps its size, centred at negative
    // offsets (64-100)/2 = -18 and (60-100)/2 = -20.
    QTest::newRow("too large, not proportional: own size")
        << QSize(100, 100) << false << false << true << QRect(-18, -20, 100, 100);
    QTest::newRow("not centred") << QSize(32, 32) << false << true << false << QRect(0, 0, 32, 32);
}

void TestTiles::pictureScaling()
{
    QFETCH(QSize, picture);
    QFETCH(bool, stretch);
    QFETCH(bool, proportional);
    QFETCH(bool, center);
    QFETCH(QRect, expected);
    TeView view;
    view.Width = 64;
    view.Height = 60;
    view.Picture.Image = solid(picture, Qt::red);
    view.Stretch = stretch;
    view.Proportional = proportional;
    view.Center = center;
    QCOMPARE(view.PictureRect(), expected);

    // Painted there, offset by the element's place in the tile.
    TePanelView panel;
    panel.Gradation = false;
    panel.Color = Qt::white;
    panel.BevelOuter = TePanelView::bvNone;
    TeView &pic = panel.ItemByName(u"Pic"_s);
    // Assign takes the picture and fit flags from view. The element then gets its place at (5,7)
    // and an opaque background.
    pic.Assign(view);
    pic.ShowPicture = true;
    pic.Transparent = false;
    pic.Left = 5;
    pic.Top = 7;
    const QImage tile = panel.Render(false);
    // Only the part inside the 220×90 tile is painted. For the -18,-20 case the rect starts at
    // (-13,-13) and is clipped to 87×87 from the origin.
    const QRect painted = expected.translated(5, 7).intersected(QRect(0, 0, 220, 90));
    QCOMPARE(count(tile, painted, Qt::red), painted.width() * painted.height());
    // Counting the whole tile as well shows no red was painted outside the expected rect.
    QCOMPARE(count(tile, QRect(0, 0, 220, 90), Qt::red), painted.width() * painted.height());
}

void TestTiles::bitmapTransparency()
{
    // A bitmap with magenta where its bottom-left pixel is magenta: that colour shows through.
    QImage bitmap = solid(QSize(20, 20), QColor(255, 0, 255));
    // A 10×10 red square in the middle leaves 400-100 = 300 magenta pixels around it.
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x)
            bitmap.setPixelColor(x, y, Qt::red);
    TePanelView panel;
    panel.Gradation = false;
    panel.Color = Qt::white;
    panel.BevelOuter = TePanelView::bvNone;
    TeView &pic = panel.ItemByName(u"Pic"_s);
    pic.ShowPicture = true;
    pic.Width = 20;
    pic.Height = 20;
    pic.Picture.Image = bitmap;
    QImage tile = panel.Render(false);
    // Transparent is on by default, so no magenta shows and only the 100 red pixels remain.
    QCOMPARE(count(tile, QRect(0, 0, 20, 20), QColor(255, 0, 255)), 0);
    QCOMPARE(count(tile, QRect(0, 0, 20, 20), Qt::red), 100);
    // Not transparent: the whole bitmap shows.
    pic.Transparent = false;
    tile = panel.Render(false);
    QCOMPARE(count(tile, QRect(0, 0, 20, 20), QColor(255, 0, 255)), 300);
}

void TestTiles::iconFromFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An icon keeps its own transparency, even where its corner is opaque.
    QImage image = solid(QSize(32, 32), QColor(0, 0, 200), QImage::Format_ARGB32);
    // Saving as ICO relies on Qt's ICO image plugin being present.
    QVERIFY(image.save(dir.filePath(u"a.ico"_s), "ICO"));
    TePicture picture;
    QVERIFY(picture.LoadFromFile(dir.filePath(u"a.ico"_s)));
    // Icon is set for a picture loaded from an icon file. Here every pixel is opaque blue, corner
    // included, yet all 1024 still show instead of the corner colour dropping out.
    QVERIFY(picture.Icon);
    QCOMPARE(picture.Image.size(), QSize(32, 32));
    TePanelView panel;
    panel.LayoutTiles(64, 36, 4, 100);
    TeView &pic = panel.ItemByName(u"Pic"_s);
    pic.Picture = picture;
    const QImage tile = panel.Render(false);
    // 32 × 32 in the 64 × 60 box at (5, 7): own size, centred.
    QCOMPARE(count(tile, QRect(5 + 16, 7 + 14, 32, 32), QColor(0, 0, 200)), 32 * 32);
    // The count over the whole tile equals the box count, so nothing blue lies outside the centred
    // 32×32.
    QCOMPARE(count(tile, QRect(0, 0, 220, 90), QColor(0, 0, 200)), 32 * 32);
    // A missing file leaves the element empty.
    QVERIFY(!picture.LoadFromFile(dir.filePath(u"missing.ico"_s)));
    // The failed load also clears what the picture held from the earlier load.
    QVERIFY(picture.isEmpty());
}

void TestTiles::rightAlignedValueKeepsItsEdge()
{
    TePanelView panel;
    panel.LayoutTiles(64, 36, 4, 100);
    TeView &value = panel.ItemByName(u"Value2"_s);
    const int right = value.Left + value.Width; // 215
    value.SetCaption(u"¥1.00"_s);
    // Render measures the auto-sized text and changes Width. For this right-justified value it
    // moves Left as well, so the right edge stays at 215.
    panel.Render(false);
    QCOMPARE(value.Left + value.Width, right);
    const int shortWidth = value.Width;
    value.SetCaption(u"¥1,234,567.89"_s);
    const QImage tile = panel.Render(false);
    QCOMPARE(value.Left + value.Width, right);
    QVERIFY(value.Width > shortWidth);
    // The ink ends at the value column's right margin.
    const QColor back = tile.pixelColor(217, 30);
    int rightmost = -1;
    for (int x = 0; x < 218; ++x) // the bevel is no ink
        for (int y = value.Top; y < value.Top + value.Height; ++y)
            if (std::abs(tile.pixelColor(x, y).blue() - back.blue())
                    + std::abs(tile.pixelColor(x, y).red() - back.red())
                > 120)
                rightmost = std::max(rightmost, x);
    // The last ink must fall in x 211 to 214: no more than 4 pixels left of the edge, and never
    // past it.
    QVERIFY2(rightmost >= right - 4 && rightmost < right, qPrintable(QString::number(rightmost)));
}

void TestTiles::ampersandUnderlinesNextCharacter()
{
    TePanelView panel;
    panel.Gradation = false;
    panel.Color = Qt::white;
    panel.BevelOuter = TePanelView::bvNone;
    TeView &text = panel.ItemByName(u"T"_s);
    text.Left = 10;
    text.Top = 10;
    text.SetCaption(u"AB"_s);
    // copy() keeps a separate image of each render before the caption changes and the panel
    // renders again.
    const QImage plain = panel.Render(false).copy();
    const int plainWidth = text.Width;
    text.SetCaption(u"&AB"_s);
    const QImage underlined = panel.Render(false).copy();
    // The "&" is not shown: the same width; an underline adds ink below the letters.
    QCOMPARE(text.Width, plainWidth);
    const QRect area(0, 0, 220, 60);
    const QList<int> plainRows = inkRows(plain, area, Qt::white);
    const QList<int> underlinedRows = inkRows(underlined, area, Qt::white);
    QVERIFY(!plainRows.isEmpty());
    // The underline adds at least one inked row below the lowest row of the plain text.
    QVERIFY2(underlinedRows.last() > plainRows.last(), qPrintable(QString::number(underlinedRows.last())));
    // Only under the first letter.
    const int line = underlinedRows.last();
    int inkEnd = 0;
    for (int x = 0; x < 220; ++x)
        if (underlined.pixelColor(x, line).lightness() < 128)
            inkEnd = x;
    // The underline must end before three quarters of the plain width from x 10, so it sits under
    // A but not under B.
    QVERIFY(inkEnd < 10 + plainWidth * 3 / 4);
    // "&&" shows one ampersand.
    text.SetCaption(u"&&"_s);
    panel.Render(false);
    // The doubled ampersand still yields visible text, so the measured width is above zero.
    QVERIFY(text.Width > 0);
}

void TestTiles::misspeltNameDrawsNothing()
{
    TePanelView panel;
    panel.LayoutTiles(64, 36, 4, 100);
    panel.ItemByName(u"Caption1"_s).SetCaption(u"账簿："_s);
    const QImage before = panel.Render(false).copy();
    // Looking up a misspelt name appends an empty element, 11 in all. The rendered image must stay
    // identical to the one from before.
    panel.ItemByName(u"Vlaue1"_s); // appended empty
    QCOMPARE(panel.Items.Count(), 11);
    QCOMPARE(panel.Render(false), before);
}

void TestTiles::viewCellsAndClicks()
{
    TThumbView view;
    view.resize(800, 400);
    // OnData gives the value that ItemClick carries for an index: index 3 gives 30.
    view.OnData = [](int index) { return QVariant(index * 10); };
    QList<int> drawn;
    // The callback records each painted index and fills its cell blue, so the grab below shows
    // which cells were painted.
    view.OnThumbCustomDrawItem = [&drawn](QPainter *painter, int index, const QRect &rect, QStyle::State, bool &) {
        drawn << index;
        painter->fillRect(rect, QColor(0, 0, 255));
    };
    view.SetItemCount(7);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.ItemCount(), 7);
    // Equal cells with the extra spacing: 237 × 100 each, three across in 800 pixels.
    const QRect first = view.ThumbRect(0), second = view.ThumbRect(1), fourth = view.ThumbRect(3);
    QCOMPARE(first.size(), QSize(220, 90));
    QCOMPARE(second.left() - first.left(), 220 + 17);
    QCOMPARE(fourth.top() - first.top(), 90 + 10);
    // Cells step 237 across and 100 down. Three fit in 800 (711) but four do not (948), so index 3
    // opens the second row under index 0.
    QCOMPARE(fourth.left(), first.left());
    // Only the owner paints a cell.
    const QImage shot = view.viewport()->grab().toImage();
    QCOMPARE(shot.pixelColor(first.center()), QColor(0, 0, 255));
    QCOMPARE(shot.pixelColor(first.topLeft() + QPoint(1, 1)), QColor(0, 0, 255));
    // Index 6, the last of 7, sits in the third row; three rows of 100 fit in 400, so every cell
    // was painted.
    QVERIFY(drawn.contains(6));

    QSignalSpy clicks(&view, &TThumbView::ItemClick);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, fourth.center());
    QCOMPARE(clicks.count(), 1);
    // The click on index 3's centre emits a single ItemClick carrying OnData(3) = 30.
    QCOMPARE(clicks.takeFirst().at(0).toInt(), 30);
    // Empty area past the last cell: nothing.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.ThumbRect(6).center() + QPoint(240, 0));
    // The bottom-right corner lies past every cell.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(790, 390));
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(view.ItemAt(QPoint(790, 390)), -1);
    // A fresh count empties the view.
    view.SetItemCount(0);
    // After a count of 0 no point hits a cell, not even the first cell's old centre.
    QCOMPARE(view.ItemAt(first.center()), -1);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(clicks.count(), 0);
}

void TestTiles::viewHoverMakesHot()
{
    TThumbView view;
    view.resize(800, 400);
    // The Selected state marks the hovered tile, which the callback paints in the hot green.
    view.OnThumbCustomDrawItem = [](QPainter *painter, int, const QRect &rect, QStyle::State state, bool &) {
        painter->fillRect(rect, state.testFlag(QStyle::State_Selected) ? QColor(0, 128, 0) : QColor(136, 174, 228));
    };
    view.SetItemCount(4);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QRect second = view.ThumbRect(1);
    QTest::mouseMove(view.viewport(), second.center());
    // QTRY_COMPARE retries until the hover event has been handled and the selection follows the
    // mouse.
    QTRY_COMPARE(view.SelectedIndex(), 1);
    QImage shot = view.viewport()->grab().toImage();
    QCOMPARE(shot.pixelColor(second.center()), QColor(0, 128, 0));
    QCOMPARE(shot.pixelColor(view.ThumbRect(0).center()), QColor(136, 174, 228));
    // Off the tiles: none is hot.
    QTest::mouseMove(view.viewport(), QPoint(790, 390));
    QTRY_COMPARE(view.SelectedIndex(), -1);
    shot = view.viewport()->grab().toImage();
    QCOMPARE(shot.pixelColor(second.center()), QColor(136, 174, 228));
}

void TestTiles::viewBackground()
{
    QWidget parent;
    QPalette p = parent.palette();
    p.setColor(QPalette::Window, QColor(240, 200, 160));
    parent.setPalette(p);
    parent.resize(500, 300);
    // The parent owns the view and deletes it with itself.
    auto *view = new TThumbView(&parent);
    view->resize(500, 300);
    view->SetItemCount(0);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    // The parent's colour under the plain look.
    QCOMPARE(view->viewport()->grab().toImage().pixelColor(250, 150), QColor(240, 200, 160));
    // A skin paints its own background, and the view repaints when the skin changes.
    TSkinManager::Instance().SetCurrentSkin(u"Office 2007 Black"_s);
    const QImage skinned = view->viewport()->grab().toImage();
    // The top and bottom rows differ, so the skin paints more than one flat colour. The grab after
    // the switch shows that the view picked up the new skin.
    QVERIFY(skinned.pixelColor(250, 2) != skinned.pixelColor(250, 297));
}

QTEST_MAIN(TestTiles)
#include "tst_tiles.moc"
