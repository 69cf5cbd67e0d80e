#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "FilterList.h"
#include "Workbench.h"

#include <functional>

class TReportGrid;

namespace TestSupport {

// Stands in for the main window where a frame needs one: the date is the test's, a tab switch
// is only recorded, and the two report filters are plain lists the test reads.
class TFakeWorkbench : public IWorkbench
{
public:
    QDate Date{2009, 1, 5};
    QStringList TabsShown;
    TFilterList MoneyFilter;
    TFilterList GetPayFilter;
    int RefreshStatPosts = 0;

    QDate SelectedDate() const override { return Date; }
    void ShowTab(const QString &caption) override { TabsShown << caption; }
    TFilterList &MoneyReportFilter() override { return MoneyFilter; }
    TFilterList &GetPayReportFilter() override { return GetPayFilter; }
    void PostRefreshStat() override { ++RefreshStatPosts; }
};

// Runs `action` on the first visible top-level widget of type T as soon as it shows (for modal
// dialogs opened by the code under test). Polls every 10 ms, gives up after `timeoutMs`.
template<typename T>
void WhenShown(std::function<void(T *)> action, int timeoutMs = 5000)
{
    auto *timer = new QTimer(qApp);
    auto remaining = std::make_shared<int>(timeoutMs / 10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, remaining, action] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *w : windows) {
            if (auto *t = qobject_cast<T *>(w); t && t->isVisible()) {
                timer->stop();
                timer->deleteLater();
                action(t);
                // A check that failed inside `action` returned early: close a dialog left
                // open so the test fails instead of waiting forever.
                if (t->isVisible() && t->inherits("QDialog"))
                    QMetaObject::invokeMethod(t, "reject", Qt::QueuedConnection);
                return;
            }
        }
        if (--*remaining <= 0) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

// Shows a window and makes it the active one, so its shortcuts work (offscreen too).
bool ShowActive(QWidget *window);

// Types any text (Chinese too) into a widget as key presses carrying the characters.
void TypeText(QWidget *widget, const QString &text);

// Points HOME at a folder of the test, so nothing is written into the real home.
void UseHome(const QString &path);

// Makes the offscreen platform show one screen of width × height pixels (all of it free for
// windows, no window frames). Call before the application object is made.
void UseOffscreenScreen(int width, int height);

// The colours of a text drawn in `area` of `image`: the background (the average of the area's
// edge) and the ink (the colour farthest from it).
struct TInk
{
    QColor back;
    QColor ink;
};
TInk InkIn(const QImage &image, const QRect &area);
// The contrast ratio of two colours as the accessibility guidelines define it (1 to 21).
double Contrast(const QColor &a, const QColor &b);
// Manhattan distance of two colours in RGB.
int ColourDistance(const QColor &a, const QColor &b);
// What is wrong with the look of a disabled command next to an enabled one; empty when nothing.
QString DisabledLook(const TInk &enabled, const TInk &disabled);

// The first text a report grid cuts, as "title: text" (a title with room for its sort marker,
// a cell as the view lays it out, a footer), or empty text when every one shows whole.
// Columns in `skip` are not looked at.
QString CutGridText(TReportGrid *grid, const QList<int> &skip = {});

} // namespace TestSupport

// QTEST_MAIN on a screen of the given size.
#define QY_TEST_MAIN_ON_SCREEN(TestObject, width, height)                                                             \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        TestSupport::UseOffscreenScreen(width, height);                                                                \
        QApplication app(argc, argv);                                                                                  \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
