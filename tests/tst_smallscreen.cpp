/*
 * Checks that the main window fits a 780 × 580 available screen. The test logs in as '出纳' through
 * the login dialog, waits until the window is maximised to the whole available area, then checks
 * the layout's minimum size against the screen. It also checks that the status bar, both panels
 * and the central widget lie fully on it. The login handler must be registered before show(),
 * because showing the form brings up the login dialog.
 */
#include "AppSetup.h"
#include "DataModule.h"
#include "LoginForm.h"
#include "MainForm.h"
#include "TestSupport.h"
#include "TestSupportGui.h"

#include <QComboBox>
#include <QDockWidget>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

using namespace Qt::StringLiterals;

// The main window on a screen narrower than 800 pixels (780 × 580): it opens maximised and
// everything is on the screen.
class TestSmallScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void fitsTheScreen();
};

void TestSmallScreen::initTestCase()
{
    // Application setup and settings reset run once, before the test, so no saved window state
    // affects the opening size.
    AppSetup::Initialise(*qobject_cast<QApplication *>(QCoreApplication::instance()));
    TestSupport::ResetSettings();
}

void TestSmallScreen::fitsTheScreen()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(screen.size(), QSize(780, 580));
    TestSupport::TProgramFolder folder;
    TestSupport::UseHome(folder.filePath(u"home"_s));
    QString error;
    QVERIFY2(folder.createDataFile(&error), qPrintable(error));
    TShareDM dm(folder.path());
    TFormMain form(dm);
    // A minimum of 780 × 540 fits the 780 × 580 screen in both directions.
    QCOMPARE(form.minimumSize(), QSize(780, 540));
    TestSupport::WhenShown<TFormLogin>([](TFormLogin *login) {
        login->cbxUserName->setCurrentIndex(login->cbxUserName->findText(u"出纳"_s));
        QTest::mouseClick(login->btnOK, Qt::LeftButton);
    });
    form.show();
    QTRY_VERIFY(dm.LoggedIn());
    QTRY_VERIFY(form.isMaximized());
    QTRY_COMPARE(form.geometry(), screen);

    // What the parts need fits; the docks and the status bar are on the screen.
    const QSize needed = form.layout()->minimumSize();
    QVERIFY2(needed.width() <= screen.width() && needed.height() <= screen.height(),
             qPrintable(u"%1x%2"_s.arg(needed.width()).arg(needed.height())));
    for (QWidget *part : {static_cast<QWidget *>(form.statusBar()), static_cast<QWidget *>(form.PanelDayStat),
                          static_cast<QWidget *>(form.PanelSystime), form.centralWidget()}) {
        // Each part's rectangle is mapped to global coordinates so it can be compared with the
        // screen's available geometry.
        const QRect r(part->mapToGlobal(QPoint(0, 0)), part->size());
        QVERIFY2(screen.contains(r), qPrintable(part->objectName()));
    }
    form.close();
}

QY_TEST_MAIN_ON_SCREEN(TestSmallScreen, 780, 580)
#include "tst_smallscreen.moc"
