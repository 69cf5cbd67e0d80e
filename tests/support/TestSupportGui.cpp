/*
 * Helpers for widget tests: bringing a window to the front so its shortcuts fire, typing
 * characters as key events, pointing HOME and the offscreen platform's screen at test-owned places
 * through environment variables, and measuring how text looks in a grabbed image. InkIn samples
 * the ink and background of an area, and ColourDistance and Contrast compare those colours.
 * DisabledLook combines all three to judge an enabled and a disabled command side by side.
 * CutGridText asks a report grid's header, view and footer whether any text is wider than the room
 * it gets.
 */
#include "TestSupportGui.h"

#include "ReportGrid.h"

#include <QDir>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryFile>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace TestSupport {

bool ShowActive(QWidget *window)
{
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    // Returns false when the window does not become active within the wait's default timeout, so a
    // caller can QVERIFY the result before relying on shortcuts.
    return QTest::qWaitForWindowActive(window);
}

void TypeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // Key code 0 with the character as the event's text: a widget that inserts the event text
        // gets the character without any key mapping, so characters that have no key of their own
        // still arrive. Each character gets one press and one release, in that order.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

void UseHome(const QString &path)
{
    // The folder is made first, so it exists before anything looks under the new HOME; encodeName
    // gives the local file-name bytes the variable holds.
    QDir().mkpath(path);
    qputenv("HOME", QFile::encodeName(path));
}

void UseOffscreenScreen(int width, int height)
{
    // Lives until the program ends: the platform reads it when the application starts.
    static QTemporaryFile config(QDir::tempPath() + u"/qybook-screen-XXXXXX.json"_s);
    // When the temporary file cannot be opened nothing is set, and QT_QPA_PLATFORM keeps whatever
    // value it had.
    if (!config.open())
        return;
    config.write(u"{\"windowFrameMargins\": false, \"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0,"
                 " \"width\": %1, \"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}"_s
                     .arg(width)
                     .arg(height)
                     .toUtf8());
    // Flushed so the JSON is on disk when the platform reads the file by name; the file itself
    // stays open and in place because it is static.
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
}

TInk InkIn(const QImage &image, const QRect &area)
{
    // The background is what the area's edge shows (texts are drawn inside, often on a gradient);
    // the ink is the colour farthest from it.
    const QRect r = area.intersected(image.rect());
    // Only the border pixels are summed, so for a 10×4 area the average comes from 2×10 + 2×2 = 24
    // pixels and the text inside does not pull it.
    long red = 0, green = 0, blue = 0, n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (y != r.top() && y != r.bottom() && x != r.left() && x != r.right())
                continue;
            const QColor c = image.pixelColor(x, y);
            red += c.red();
            green += c.green();
            blue += c.blue();
            ++n;
        }
    }
    TInk result;
    // No pixels when the area lies wholly outside the image: both colours stay
    // default-constructed, which is an invalid QColor.
    if (n == 0)
        return result;
    result.back = QColor(int(red / n), int(green / n), int(blue / n));
    // far starts below any possible distance, so the first pixel always becomes the ink; on a tie
    // the earlier pixel, top row first, is kept.
    int far = -1;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int d = ColourDistance(c, result.back);
            if (d > far) {
                far = d;
                result.ink = c;
            }
        }
    }
    return result;
}

double Contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            v /= 255.0;
            // The sRGB linearisation of one channel scaled to 0..1, as the contrast-ratio formula
            // uses it: dark values are divided linearly, the rest go through the 2.4 power.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter luminance always goes on top, so the ratio is at least 1: white on black gives
    // (1 + 0.05) / (0 + 0.05) = 21, and a colour against itself gives 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int ColourDistance(const QColor &a, const QColor &b)
{
    // Sums the channel differences, so the result runs from 0 to 765: pure red against pure blue
    // gives 255 + 0 + 255 = 510.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

QString CutGridText(TReportGrid *grid, const QList<int> &skip)
{
    QTableView *view = grid->View();
    for (int c = 0; c < grid->ColumnCount(); ++c) {
        // Columns the caller skips and hidden columns are never measured.
        if (skip.contains(c) || !grid->Column(c).Visible)
            continue;
        const QString title = grid->Column(c).Title;
        // The title, with room for a sort marker.
        const int titleSpace = grid->Header()->sectionSize(c) - 4 - 11;
        if (grid->Header()->fontMetrics().horizontalAdvance(TitleWords(title).constLast()) > titleSpace)
            return title;
        // Every value, as the view lays out its text.
        for (int row = 0; row < grid->RowCount(); ++row) {
            const QModelIndex index = view->model()->index(row, c);
            QStyleOptionViewItem option;
            option.initFrom(view);
            option.rect = view->visualRect(index);
            option.font = view->font();
            option.features |= QStyleOptionViewItem::HasDisplay;
            option.text = grid->CellText(row, c);
            // The option is filled as the view fills it when painting, so the style's
            // subElementRect gives the text rectangle left after its margins and decoration; text
            // wider than that rectangle is drawn cut.
            const QRect text = view->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, view);
            if (view->fontMetrics().horizontalAdvance(option.text) > text.width())
                return title + u": "_s + option.text;
        }
        // The footer: sums and the row count.
        const QString footer = grid->FooterDisplayText(c);
        if (!footer.isEmpty() && grid->Footer()->fontMetrics().horizontalAdvance(footer) > grid->FooterCellRect(c).width() - 5)
            return title + u" footer: "_s + footer;
    }
    return QString();
}

QString DisabledLook(const TInk &enabled, const TInk &disabled)
{
    const double on = Contrast(enabled.ink, enabled.back);
    const double off = Contrast(disabled.ink, disabled.back);
    const QString seen = u" (enabled %1 on %2, disabled %3 on %4)"_s.arg(enabled.ink.name(), enabled.back.name(),
                                                                        disabled.ink.name(), disabled.back.name());
    // The checks run in order and the first failure is returned. Black on white as enabled (21)
    // with #808080 on white as disabled (about 3.9) passes every check: the inks are 384 apart,
    // 3.9 is below 21, grey has saturation 0, and 3.9 is at least 1.4.
    if (on < 3.0)
        return u"enabled text is hard to read"_s + seen;
    if (ColourDistance(enabled.ink, disabled.ink) < 60 || off >= on)
        return u"disabled text looks like enabled text"_s + seen;
    if (disabled.ink.hsvSaturation() > 60)
        return u"disabled text %1 is not grey"_s.arg(disabled.ink.name());
    if (off < 1.4)
        return u"disabled text %1 on %2 is invisible"_s.arg(disabled.ink.name(), disabled.back.name());
    return QString();
}

} // namespace TestSupport
