/*
 * Runs the main window end to end for each global engine row. init creates the data set with the
 * fixture and gives 管理员 the password admin. Tests then build a TFormMain over a TShareDM and log
 * in through the real login dialog, which start answers from a WhenShown callback. Message boxes
 * and file prompts are answered in advance with SetNextMessageBoxAnswer and SetNextFileName, and
 * checked through MessageLog. URLs go to m_opened instead of a browser. restart tears down the
 * window and data module and builds them again on the same folder, which is how the tests see what
 * persists: settings, Postion.ini, DBGrid.ini and staged restores. Several tests grab widgets as
 * images and measure pixels.
 */
#include "AppSetup.h"
#include "BookHouseFrame.h"
#include "DataModule.h"
#include "FinanceStatFrame.h"
#include "GetPayEditorForm.h"
#include "GetPayReportFrame.h"
#include "GetPaySearchForm.h"
#include "LoginForm.h"
#include "MainForm.h"
#include "MoneyCustomStatFrame.h"
#include "MoneyEditorForm.h"
#include "MoneyReportFrame.h"
#include "MoneySearchForm.h"
#include "ReportFrame.h"
#include "ReportGrid.h"
#include "SpTBXNumberEdit.h"
#include "Skins.h"
#include "SpTBXIECombobox.h"
#include "SpTBXMonthDate.h"
#include "TestSupport.h"
#include "TestSupportGui.h"
#include "UserGuideFrame.h"
#include "xUtils.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// mapTo requires window to be an ancestor of widget. The result is the widget's rectangle in the
// window's coordinates, so parts from different parents can be compared.
QRect RectIn(const QWidget *widget, const QWidget *window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// Where each panel is, by name ("hidden" for a hidden one), for comparing whole layouts.
QStringList PanelLayout(const TFormMain *form)
{
    // The five docks are listed in a fixed order, so two layouts compare element by element. A
    // dock that moved or resized changes its entry.
    QStringList out;
    for (QDockWidget *dock : {form->PanelSystime, form->PanelGuide, form->PanelDayStat, form->PanelMonthStat,
                              form->PanelQuarterStat}) {
        const QRect r = dock->geometry();
        // Hidden docks give no geometry, so whatever stale rectangle a hidden panel keeps never
        // makes two layouts differ.
        out << dock->objectName()
                   + (dock->isHidden() ? u" hidden"_s : u" %1,%2 %3x%4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
    }
    return out;
}

using TestSupport::DisabledLook;

// Horizontal runs of the label's text colour at least `length` pixels long, by row.
QList<int> RowsWithLine(const QImage &image, const QColor &colour, int length)
{
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        // run counts matching pixels in a row and resets to zero at each mismatch. best keeps the
        // longest run. Example: 50 matches, a gap, then 30 gives best 50, which passes a length of
        // 45.
        int run = 0, best = 0;
        for (int x = 0; x < image.width(); ++x) {
            // The distance threshold 120 lets anti-aliased pixels near the colour count as part of
            // the line.
            run = TestSupport::ColourDistance(image.pixelColor(x, y), colour) < 120 ? run + 1 : 0;
            best = std::max(best, run);
        }
        if (best >= length)
            rows << y;
    }
    return rows;
}

} // namespace

// Because of initTestCase_data, each slot runs once per engine row; init gives each row a new data
// set and program folder.
class TestMainForm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { TestSupport::AddEngines(); }
    void initTestCase();
    void init();
    void cleanup();
    void missingDataFile();
    void unusableDataFile();
    void cancelledLoginEndsProgram();
    void loginShowsUserAndBooks();
    void reLoginAndRights();
    void calendarRewritesFilters();
    void showTab();
    void refreshStatIsQueued();
    void summaryPanels();
    void layoutSurvivesRestart();
    void unknownSkinFallsBack();
    void backupRestoreAndClear();
    void statusItemsAndGuide();
    void sideBars();
    void voucherWorkflow();
    void getPayWorkflow();
    void tabSwitchKeepsTheOpenReport();
    void bookFilterWaitsForAPause();
    void panelsWaitForALongReport();
    void skinsShowDisabledAndChecked_data();
    void skinsShowDisabledAndChecked();
    void panelsNeverOverlap_data();
    void panelsNeverOverlap();
    void windowGeometrySurvivesRestart();
    void dockSizesFitTheWindow();
    void foldAndCollapseGiveBackTheLayout();
    void collapseKeepsPanelsOwnVisibility();
    void pagesThatCannotBeOpened();
    void desktopOpenerThatGivesUp();
    void destructiveConfirmationsDefaultToSafe();
    void guideUnderlineIsDrawn();
    void reportColumnsHiddenAndShown_data();
    void reportColumnsHiddenAndShown();
    void reportColumnsShowTheirTexts_data();
    void reportColumnsShowTheirTexts();

private:
    // Closes the window (saving its layout) and starts the program again as `user`.
    void restart(const QString &user, const QString &password = QString());
    // Starts the window and logs in through the real dialog; empty user cancels.
    void start(const QString &user, const QString &password = QString());
    // Logs in again on the existing window through ActionReLogin. An empty user cancels. The
    // checks right after each call rely on the dialog being handled before trigger() returns.
    void relogin(const QString &user, const QString &password = QString());
    std::unique_ptr<TestSupport::TDataSet> m_set;
    // Points into m_set, so it is valid only while m_set lives. All paths, ini files and the fake
    // home sit under it.
    const TestSupport::TProgramFolder *m_folder = nullptr;
    std::unique_ptr<TShareDM> m_dm;
    std::unique_ptr<TFormMain> m_form;
    // Every URL handed to UrlOpener by the current or an earlier data module of the same row.
    // restart adds to it and does not clear it.
    QList<QUrl> m_opened;
};

// Called once before the slots, so every window built later gets the application-wide setup.
void TestMainForm::initTestCase()
{
    // As the program is set up: Chinese, the CJK font, the icon.
    AppSetup::Initialise(*qobject_cast<QApplication *>(QCoreApplication::instance()));
}

void TestMainForm::restart(const QString &user, const QString &password)
{
    // Closing first lets the window save its layout. The form holds a reference to m_dm, so it is
    // destroyed before the data module.
    m_form->close();
    m_form.reset();
    m_dm.reset();
    // The new data module starts from the same folder, so it reads back whatever the closed window
    // wrote.
    m_dm = std::make_unique<TShareDM>(m_folder->path());
    // The opener belongs to the data module that was destroyed, so it has to be installed again.
    m_dm->UrlOpener = [this](const QUrl &url) {
        m_opened << url;
        return true;
    };
    start(user, password);
}

void TestMainForm::init()
{
    TestSupport::ResetSettings();
    m_set = std::make_unique<TestSupport::TDataSet>();
    if (!m_set->isValid())
        QSKIP(qPrintable(m_set->reason()));
    // Taken before create so the fake home below can be placed inside the set's folder.
    m_folder = &m_set->folder();
    // Moves the home directory into the test folder. The automatic backup folder, home/青柚流水帐备份 as
    // loginShowsUserAndBooks checks, is then made there and not in the real home.
    TestSupport::UseHome(m_folder->filePath(u"home"_s));
    QString error;
    QVERIFY2(m_set->create(&error), qPrintable(error));
    {
        // The scope ends this data module before the one the tests use is made, so the fixture and
        // password are written by a module that is already gone.
        TShareDM dm(m_folder->path());
        QVERIFY(dm.OpenDataFile(m_set->target()));
        QVERIFY2(TestSupport::AddFixture(dm, &error), qPrintable(error));
        QVERIFY(dm.SetUserKey(u"管理员"_s, u"admin"_s));
    }
    // m_dm is left unopened. TFormMain opens the data file itself when shown, which
    // missingDataFile and unusableDataFile rely on.
    m_dm = std::make_unique<TShareDM>(m_folder->path());
    m_opened.clear();
    // Reporting success without starting anything keeps the tests off the desktop.
    // pagesThatCannotBeOpened swaps in a failing opener.
    m_dm->UrlOpener = [this](const QUrl &url) {
        m_opened << url;
        return true;
    };
}

// m_set is not reset here; the next init replaces it.
void TestMainForm::cleanup()
{
    m_form.reset();
    m_dm.reset();
}

void TestMainForm::start(const QString &user, const QString &password)
{
    m_form = std::make_unique<TFormMain>(*m_dm);
    // Registered before show, because the login dialog appears during the window's start-up.
    TestSupport::WhenShown<TFormLogin>([user, password](TFormLogin *login) {
        if (user.isEmpty()) {
            QTest::mouseClick(login->btnCancel, Qt::LeftButton);
            return;
        }
        login->cbxUserName->setCurrentIndex(login->cbxUserName->findText(user));
        // setText puts the password in directly without key events; only the OK click goes through
        // QTest.
        login->edUserKey->setText(password);
        QTest::mouseClick(login->btnOK, Qt::LeftButton);
    });
    m_form->show();
    // Started() comes true only after the posted start-up has run, hence the wait.
    QTRY_VERIFY(m_form->Started());
    // A cancelled login ends the program, which here means the window hides. Otherwise the wait is
    // for the data module to report a logged-in user.
    QTRY_VERIFY(user.isEmpty() ? !m_form->isVisible() : m_dm->LoggedIn());
}

void TestMainForm::relogin(const QString &user, const QString &password)
{
    TestSupport::WhenShown<TFormLogin>([user, password](TFormLogin *login) {
        if (user.isEmpty()) {
            QTest::mouseClick(login->btnCancel, Qt::LeftButton);
            return;
        }
        login->cbxUserName->setCurrentIndex(login->cbxUserName->findText(user));
        login->edUserKey->setText(password);
        QTest::mouseClick(login->btnOK, Qt::LeftButton);
    });
    // The handler registered above answers the dialog this action opens. Nothing here waits or
    // checks the result.
    m_form->ActionReLogin->trigger();
}

void TestMainForm::missingDataFile()
{
    // The engine row says whether the data lives in a server database. Removing or rewriting a
    // file means something only for a file.
    if (m_set->isServer())
        QSKIP("a data file's own: a server database is not a file in the program folder");
    QFile::remove(m_folder->dataFile());
    // Answers the error box the start-up shows. MessageLog keeps its text for the comparison
    // below.
    m_dm->SetNextMessageBoxAnswer(mrOk);
    m_form = std::make_unique<TFormMain>(*m_dm);
    m_form->show();
    // The window closes itself after the message, without ever showing the login.
    QTRY_VERIFY(!m_form->isVisible());
    QCOMPARE(m_dm->MessageLog(), QStringList{u"数据库文件丢失！"_s});
    QVERIFY(!m_form->FormLogin->isVisible());
    QVERIFY(!m_dm->IsConnected());
    QVERIFY(!QFile::exists(m_folder->dataFile())); // never made behind the user's back
}

void TestMainForm::unusableDataFile()
{
    if (m_set->isServer())
        QSKIP("a data file's own: a server database is not a file in the program folder");
    QFile f(m_folder->dataFile());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Plain text in place of the data file: the start-up has to recognise it as foreign and stop.
    f.write("this is not a database at all");
    f.close();
    m_dm->SetNextMessageBoxAnswer(mrOk);
    m_form = std::make_unique<TFormMain>(*m_dm);
    m_form->show();
    QTRY_VERIFY(!m_form->isVisible());
    QCOMPARE(m_dm->MessageLog().size(), 1);
    QVERIFY(m_dm->MessageLog().first().contains(u"不是青柚流水帐的数据文件"_s));
    QVERIFY(!m_dm->LoggedIn());
}

void TestMainForm::cancelledLoginEndsProgram()
{
    start(QString());
    QVERIFY(!m_dm->LoggedIn());
    // No automatic backup after a cancelled login.
    m_dm->WriteStringSetting(u"AutoPath"_s, m_folder->filePath(u"auto"_s));
    m_form.reset();
    m_dm.reset();
    // The folder is never created, and a missing directory also lists as empty.
    QVERIFY(QDir(m_folder->filePath(u"auto"_s)).entryList(QDir::Files).isEmpty());
}

void TestMainForm::loginShowsUserAndBooks()
{
    start(u"出纳"_s);
    QCOMPARE(m_form->windowTitle(), u"青柚流水帐"_s);
    QCOMPARE(m_form->tbxItemLoginUser->text(), u"当前用户：出纳"_s);
    QCOMPARE(m_form->SpTBXTabControl1->tabText(m_form->SpTBXTabControl1->currentIndex()), u"账簿管理"_s);
    // Some loading is guaranteed after login; the exact count is not.
    QVERIFY(m_form->TFrameBookHouse1->LoadCount() >= 1);
    // The cashier sees only his own book.
    QCOMPARE(m_form->TFrameBookHouse1->Books.recordCount(), 1);
    QCOMPARE(m_form->TFrameBookHouse1->Books.fieldText(u"BookName"_s), u"现金2"_s);
    // The summaries refresh from a posted event, so the count rises only after the event loop
    // runs.
    QTRY_VERIFY(m_form->RefreshStatCount() >= 1);
    QVERIFY(m_dm->Maintenance());
    QVERIFY(!m_dm->QueryFailed());
    // The first start wrote the backup folder and made it.
    const QString autoPath = m_dm->ReadStringSetting(u"AutoPath"_s, QString());
    // Built from the fake home that init set with UseHome.
    QCOMPARE(autoPath, m_folder->filePath(u"home"_s) + u"/青柚流水帐备份"_s);
    QVERIFY(QDir(autoPath).exists());

    // Closing writes the automatic backup there.
    m_form->close();
    m_form.reset();
    m_dm.reset();
    // Exactly one .qy file: destroying the window and data module after close writes a single
    // automatic backup.
    QCOMPARE(QDir(autoPath).entryList({u"*.qy"_s}, QDir::Files).size(), 1);
}

void TestMainForm::reLoginAndRights()
{
    start(u"出纳"_s);
    // 出纳's rights leave both data-wide actions off; the admin login below turns them on.
    QVERIFY(!m_form->ActionClearData->isEnabled());
    QVERIFY(!m_form->ActionRestoreData->isEnabled());

    relogin(QString()); // cancelled: the cashier stays
    QCOMPARE(m_dm->LoginUser().UserName, u"出纳"_s);
    QCOMPARE(m_form->tbxItemLoginUser->text(), u"当前用户：出纳"_s);

    relogin(u"管理员"_s, u"admin"_s);
    QCOMPARE(m_form->tbxItemLoginUser->text(), u"当前用户：管理员"_s);
    QVERIFY(m_form->ActionClearData->isEnabled());
    QVERIFY(m_form->ActionRestoreData->isEnabled());
    // 管理员 sees all four books, where 出纳 saw only 现金2.
    QCOMPARE(m_form->TFrameBookHouse1->Books.recordCount(), 4);

    // Rights are the user's; the name alone gates clearing.
    QCOMPARE(m_dm->ExecSQL(u"insert into LoginUser (UserName, UserCheck, UserCreate, UserModify, UserDelete,"
                           " UserRestore, UserSetting) values ('总经理', 1, 1, 1, 1, 1, 1)"_s),
             1);
    // No password is passed, since the inserted row sets no UserKey.
    relogin(u"总经理"_s);
    QVERIFY(m_form->ActionRestoreData->isEnabled());
    QVERIFY(!m_form->ActionClearData->isEnabled());

    // A user without the create right gets the message and no editor.
    relogin(u"出纳"_s);
    // LoginUser() returns a modifiable reference, so this removes the right only from the
    // in-memory login record and not from the table.
    m_dm->LoginUser().UserCreate = false;
    m_dm->SetNextMessageBoxAnswer(mrOk);
    // Cleared so the comparison sees this one message and none from the logins before it.
    m_dm->ClearMessageLog();
    m_form->ActionMoneyIn->trigger();
    QCOMPARE(m_dm->MessageLog(), QStringList{u"你不具有没有【单据新增】权限"_s});
}

void TestMainForm::calendarRewritesFilters()
{
    // Built but neither shown nor logged in, so the date pick can reach only the filter lists.
    m_form = std::make_unique<TFormMain>(*m_dm);
    // Before login: only the filter lists change.
    m_form->SpTBXMonthDate1->SetDate(QDate(2009, 1, 5));
    QCOMPARE(m_form->SelectedDate(), QDate(2009, 1, 5));
    // Each frame's FilterList holds key=value lines with the date written as #yyyy-MM-dd#. The
    // money report filters on equality; the other frames filter up to the picked day.
    QCOMPARE(m_form->TFrameMoneyReport1->FilterList.lines(), QStringList{u"MoneyDateFilter= and MoneyDate = #2009-01-05#"_s});
    QCOMPARE(m_form->TFrameGetPayReport1->FilterList.lines(),
             (QStringList{u"GetPayFilter= and GetPayDate = #2009-01-05#"_s, u"MoneyFilter= and MoneyDate <= #2009-01-05#"_s}));
    QCOMPARE(m_form->TFrameCustomStat1->FilterList.lines(),
             (QStringList{u"MoneyDateFilter= and MoneyDate <= #2009-01-05#"_s,
                          u"GetPayRecordFilter= and GetPayDate <= #2009-01-05#"_s}));
    // Lets any posted work run before checking that nothing was loaded or refreshed.
    QCoreApplication::processEvents();
    QCOMPARE(m_form->TFrameBookHouse1->LoadCount(), 0);
    QCOMPARE(m_form->RefreshStatCount(), 0);

    // A base filter set by a drill-down is emptied by the next pick.
    m_form->TFrameMoneyReport1->FilterList.setValue(u"MoneyBaseFilter"_s, u" and MoneyKind='财务收入'"_s);
    start(u"管理员"_s, u"admin"_s);
    m_form->ShowTab(u"收支单据报表"_s);
    const int refreshes = m_form->TFrameMoneyReport1->RefreshCount();
    const int stats = m_form->RefreshStatCount();
    // After login, one pick gives exactly one report refresh and one summary refresh.
    m_form->SpTBXMonthDate1->SetDate(QDate(2009, 1, 6));
    QTRY_COMPARE(m_form->TFrameMoneyReport1->RefreshCount(), refreshes + 1);
    QTRY_COMPARE(m_form->RefreshStatCount(), stats + 1);
    // With the base filter gone only the date filter remains. The fixture has two vouchers on 6
    // January.
    QCOMPARE(m_form->TFrameMoneyReport1->ADOQueryMoneyReport.recordCount(), 2);
    QCOMPARE(m_form->TFrameMoneyReport1->FilterList.value(u"MoneyBaseFilter"_s), QString());
}

void TestMainForm::showTab()
{
    start(u"管理员"_s, u"admin"_s);
    TFrameBookHouse *books = m_form->TFrameBookHouse1;
    TFrameGetPayReport *getPay = m_form->TFrameGetPayReport1;
    int loads = books->LoadCount();
    m_form->ShowTab(u"账簿管理"_s); // already active: reloaded once
    QCOMPARE(books->LoadCount(), loads + 1);
    const int getPayLoads = getPay->RefreshCount();
    m_form->ShowTab(u"待收待付单据报表"_s);
    QCOMPARE(m_form->SpTBXTabControl1->currentWidget(), m_form->SpTBXTabSheet1);
    QCOMPARE(getPay->RefreshCount(), getPayLoads + 1);
    QCOMPARE(getPay->ADOQueryGetPayReport.isOpen(), true);
    // An unknown name leaves the current tab and its data alone: no switch and no refresh.
    m_form->ShowTab(u"没有这一页"_s);
    QCOMPARE(m_form->SpTBXTabControl1->currentWidget(), m_form->SpTBXTabSheet1);
    QCOMPARE(getPay->RefreshCount(), getPayLoads + 1);
    loads = books->LoadCount();
    m_form->ShowTab(u"账簿管理"_s);
    QCOMPARE(books->LoadCount(), loads + 1);
}

void TestMainForm::refreshStatIsQueued()
{
    start(u"出纳"_s);
    QTRY_VERIFY(m_form->RefreshStatCount() >= 1);
    const int before = m_form->RefreshStatCount();
    // Two posts produce two refreshes later: they are not merged into one.
    m_form->PostRefreshStat();
    m_form->PostRefreshStat();
    QCOMPARE(m_form->RefreshStatCount(), before); // posted, not sent
    QTRY_COMPARE(m_form->RefreshStatCount(), before + 2);
}

void TestMainForm::summaryPanels()
{
    start(u"管理员"_s, u"admin"_s);
    m_form->SpTBXMonthDate1->SetDate(QDate(2009, 1, 5));
    // The day panel fills in from a queued refresh, so wait for a known value before reading the
    // rest.
    QTRY_VERIFY(m_form->TFrameFinanceStat1->lblMoneyIn->text() == u"¥300.00"_s);
    TFrameFinanceStat *day = m_form->TFrameFinanceStat1;
    // Three finance panels share the frame type: TFrameFinanceStat1 for the day, FrameFinanceStat1
    // for the month, FrameFinanceStat2 for the quarter, as their captions show.
    TFrameFinanceStat *month = m_form->FrameFinanceStat1;
    QCOMPARE(day->capMoneyIn->text(), u"当日收入："_s);
    QCOMPARE(month->capMoneyIn->text(), u"本月收入："_s);
    QCOMPARE(m_form->FrameFinanceStat2->capMoneyIn->text(), u"本季收入："_s);
    QCOMPARE(day->lblMoneyOut->text(), u"¥30.50"_s);
    QCOMPARE(day->lblMoneyBalance->text(), u"¥349.50"_s);      // 100 - 20 + 300 - 30.5
    QCOMPARE(month->lblMoneyIn->text(), u"¥600.00"_s);
    QCOMPARE(month->lblMoneyBalance->text(), u"¥429.50"_s);    // up to 31 January
    QCOMPARE(day->lblGetSum->text(), u"¥0.00"_s);
    QCOMPARE(day->lblPaySum->text(), u"¥500.00"_s);
    QCOMPARE(day->lblGetRealSum->text(), u"¥300.00"_s);
    QCOMPARE(day->lblGetBalance->text(), u"¥700.00"_s);
    QCOMPARE(month->lblGetBalance->text(), u"¥500.00"_s);
    QCOMPARE(month->lblPayBalance->text(), u"¥380.00"_s);
    QCOMPARE(day->lblMoneyIn->toolTip(), u"2009-01-05,财务总收入"_s);
    QCOMPARE(month->lblMoneyIn->toolTip(), u"时间段2009-01-01~2009-01-31,财务总收入"_s);
    QCOMPARE(month->lblMoneyBalance->toolTip(), u"截止2009-01-31,财务收支总余额"_s);
    // With index 1 the helper takes the period's end from the month tooltip: 2009-01-31 out of
    // 2009-01-01~2009-01-31.
    QCOMPARE(TFrameFinanceStat::HintDates(month->lblMoneyIn, 1), u"2009-01-31"_s);

    // A figure opens the report behind it.
    month->lblGetRealSumClick();
    QCOMPARE(m_form->SpTBXTabControl1->currentWidget(), m_form->SpTBXTabSheet2);
    QCOMPARE(m_form->TFrameMoneyReport1->FilterList.value(u"MoneyBaseFilter"_s),
             u" and MoneyIndex in (3,5) and MoneyKind='财务收入'"_s);
    QCOMPARE(m_form->TFrameMoneyReport1->ADOQueryMoneyReport.recordCount(), 2);
    // The day panel's payable balance opens the get-pay report for payables up to the picked day.
    day->lblPayBalanceClick();
    QCOMPARE(m_form->SpTBXTabControl1->currentWidget(), m_form->SpTBXTabSheet1);
    QCOMPARE(m_form->TFrameGetPayReport1->FilterList.value(u"GetPayFilter"_s),
             u" and GetPayKind='待付记账' and GetPayDate <= #2009-01-05#"_s);

    // The cashier sees only his own figures.
    relogin(u"出纳"_s);
    // Waits for the refresh that follows the re-login. Income by others now counts as zero for 出纳,
    // while the 30.50 paid out is still his.
    QTRY_COMPARE(day->lblMoneyIn->text(), u"¥0.00"_s);
    QCOMPARE(day->lblMoneyOut->text(), u"¥30.50"_s);
}

void TestMainForm::layoutSurvivesRestart()
{
    start(u"出纳"_s);
    // First start: the quarter panel hidden, the default look.
    QVERIFY(m_form->PanelQuarterStat->isHidden());
    QCOMPARE(Skins::CurrentSkin(), u"Office 2007 Blue"_s);
    // The quarter panel is hidden by default; the action shows it, and closing must store that.
    m_form->ActionQutory->trigger();
    QVERIFY(!m_form->PanelQuarterStat->isHidden());
    m_form->SkinMenu->actions().at(2)->trigger(); // Office 2007 Black
    QCOMPARE(Skins::CurrentSkin(), u"Office 2007 Black"_s);
    m_form->close();
    // The window writes its settings on close, so they can be read back before anything is
    // destroyed.
    QCOMPARE(m_dm->ReadBoolSetting(u"FinanceQutory"_s, false), true);
    QCOMPARE(m_dm->ReadStringSetting(u"SoftSkin"_s, QString()), u"Office 2007 Black"_s);
    QVERIFY(QFile::exists(m_folder->filePath(u"Postion.ini"_s)));

    m_form.reset();
    m_dm.reset();
    // Built by hand instead of through restart, because the window is already closed. This module
    // reads what the last one stored.
    m_dm = std::make_unique<TShareDM>(m_folder->path());
    start(u"出纳"_s);
    QVERIFY(!m_form->PanelQuarterStat->isHidden());
    QVERIFY(m_form->ActionQutory->isChecked());
    QCOMPARE(Skins::CurrentSkin(), u"Office 2007 Black"_s);
}

void TestMainForm::unknownSkinFallsBack()
{
    // A name outside the skin list has to fall back to the default and not stay unset.
    m_dm->WriteStringSetting(u"SoftSkin"_s, u"Windows 95"_s);
    start(u"出纳"_s);
    QCOMPARE(Skins::CurrentSkin(), u"Office 2007 Blue"_s);
    // Action 1 of the skin menu is the fallback skin and shows as checked.
    QVERIFY(m_form->SkinMenu->actions().at(1)->isChecked());
}

void TestMainForm::backupRestoreAndClear()
{
    start(u"管理员"_s, u"admin"_s);
    const QString backup = m_folder->filePath(u"手工备份.qy"_s);
    // The next file prompt returns this path, so no dialog is shown.
    m_dm->SetNextFileName(backup);
    m_dm->SetNextMessageBoxAnswer(mrOk);
    m_form->ActionBackupData->trigger();
    QVERIFY(QFile::exists(backup));
    QCOMPARE(m_dm->MessageLog().last(), u"恭喜您：数据备份成功！\r\n备份路径："_s + backup);

    // Clearing: a warning first; Cancel keeps everything.
    m_dm->SetNextMessageBoxAnswer(mrCancel);
    m_form->ActionClearData->trigger();
    QCOMPARE(m_dm->MessageLog().last(), u"确定要清空当前数据？\n\r警告：数据清空后无法恢复！！"_s);
    TQuery q;
    m_dm->OpenQuery(q, u"select count(*) as n from MoneyRecord"_s);
    QCOMPARE(q.fieldValue(u"n"_s).toInt(), 6);
    // Yes clears books and vouchers but keeps both login users.
    m_dm->SetNextMessageBoxAnswer(mrYes);
    m_form->ActionClearData->trigger();
    m_dm->OpenQuery(q, u"select (select count(*) from Book) + (select count(*) from MoneyRecord) as n,"
                       " (select count(*) from LoginUser) as u"_s);
    QCOMPARE(q.fieldValue(u"n"_s).toInt(), 0);
    QCOMPARE(q.fieldValue(u"u"_s).toInt(), 2);
    QCOMPARE(m_form->TFrameBookHouse1->Books.recordCount(), 0);

    // Restore: staged, then the restart question; Yes ends the program. A server database is
    // replaced at once for every PC: a warning to confirm first, then what happened, then the
    // program starts again.
    m_dm->SetNextFileName(backup);
    // Answers are used in order. A file gets Yes to the restart question. A server gets Yes to its
    // warning and then OK to the result.
    m_dm->SetNextMessageBoxAnswer(mrYes);
    if (m_set->isServer())
        m_dm->SetNextMessageBoxAnswer(mrOk);
    m_form->ActionRestoreData->trigger();
    if (m_set->isServer()) {
        const QStringList log = m_dm->MessageLog();
        QVERIFY2(log.size() >= 2 && log.at(log.size() - 2).contains(u"所有使用这套账的电脑都会受到影响"_s), qPrintable(log.join(u'|')));
        QVERIFY(log.last().startsWith(u"恭喜您：数据恢复成功！"_s));
    } else {
        QCOMPARE(m_dm->MessageLog().last(), u"恭喜您：数据恢复成功，但要重启软件数据才会生效。是否现在重启软件？"_s);
    }
    // Only a data file is staged beside the original for the next start; a server database is
    // replaced at once.
    QCOMPARE(QFile::exists(TAccessDatabase::StagedRestoreName(m_dm->DataFileName())), !m_set->isServer());
    QTRY_VERIFY(!m_form->isVisible());
    // The window closes itself after Yes, and RestartRequested tells the caller to start again.
    QVERIFY(m_form->RestartRequested()); // the program main starts it again
    m_form.reset();
    m_dm.reset();

    // The next start puts the backup in place.
    m_dm = std::make_unique<TShareDM>(m_folder->path());
    // The next start reports the restore from the staged file, and this answers that box.
    if (!m_set->isServer())
        m_dm->SetNextMessageBoxAnswer(mrOk); // "数据已从备份恢复"
    start(u"管理员"_s, u"admin"_s);
    m_dm->OpenQuery(q, u"select count(*) as n from MoneyRecord"_s);
    QCOMPARE(q.fieldValue(u"n"_s).toInt(), 6);
    if (m_set->isServer())
        return;
    QVERIFY(m_dm->MessageLog().first().startsWith(u"数据已从备份恢复"_s));
    // It says where the replaced data is kept.
    const QString kept = QDir::fromNativeSeparators(m_dm->MessageLog().first().section(u"原来的数据保存在："_s, 1));
    QVERIFY2(kept.contains(u"QYBook.qy.before-restore-"_s) && QFile::exists(kept), qPrintable(kept));
}

void TestMainForm::statusItemsAndGuide()
{
    start(u"出纳"_s);
    QCOMPARE(m_form->SpTBXItem5->text(), u"官方网站："_s + TFormMain::HomePage());
    m_dm->SetNextMessageBoxAnswer(mrOk);
    // Clicking this status item copies the support address to the clipboard and confirms with a
    // message.
    QTest::mouseClick(m_form->SpTBXItem22, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), TFormMain::SupportEmail());
    QCOMPARE(m_dm->MessageLog().last(), u"E-mail:"_s + TFormMain::SupportEmail() + u"已经复制到粘贴板"_s);
    QTest::mouseClick(m_form->SpTBXItem5, Qt::LeftButton);
    QCOMPARE(m_opened.last(), QUrl(TFormMain::HomePage()));

    // The guide opens its pages from the program folder, whatever the current directory.
    QVERIFY(QDir().mkpath(m_folder->filePath(u"UserGuide"_s)));
    QFile page(m_folder->filePath(u"UserGuide/权限设置.htm"_s));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.close();
    // With the current directory moved away, a relative path would miss the page. Only a path
    // built from the program folder finds it.
    QDir::setCurrent(QDir::tempPath());
    QLabel *link = m_form->TFrameUserGuide1->Link(5);
    QCOMPARE(link->text(), u"用户及权限设置"_s);
    QTest::mouseClick(link, Qt::LeftButton);
    // m_folder->path() is joined with no slash, so it already ends in a separator.
    QCOMPARE(m_opened.last(), QUrl::fromLocalFile(m_folder->path() + u"UserGuide/权限设置.htm"_s));
    QEvent enter(QEvent::Enter);
    // Hover is simulated with sent Enter and Leave events, which switch the underline on and off.
    QCoreApplication::sendEvent(link, &enter);
    QVERIFY(link->font().underline());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(link, &leave);
    QVERIFY(!link->font().underline());
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
}

void TestMainForm::sideBars()
{
    start(u"出纳"_s);
    QVERIFY(m_form->ActionLeft->isChecked());
    // ActionLeft hides both left panels and unchecks itself; a second trigger brings them back.
    m_form->ActionLeft->trigger();
    QVERIFY(m_form->PanelSystime->isHidden());
    QVERIFY(m_form->PanelGuide->isHidden());
    QVERIFY(!m_form->ActionLeft->isChecked());
    m_form->ActionLeft->trigger();
    QVERIFY(!m_form->PanelSystime->isHidden());
    QVERIFY(m_form->ActionLeft->isChecked());
    // The panels hidden through the view menu stay hidden when the side comes back.
    m_form->ActionDay->trigger();
    QVERIFY(m_form->PanelDayStat->isHidden());
    // A click on the right splitter collapses the right side and unchecks ActionRight. A second
    // click opens it again, with the day panel still hidden.
    QTest::mouseClick(m_form->Splitter2, Qt::LeftButton);
    QVERIFY(m_form->PanelMonthStat->isHidden());
    QVERIFY(!m_form->ActionRight->isChecked());
    QTest::mouseClick(m_form->Splitter2, Qt::LeftButton);
    QVERIFY(!m_form->PanelMonthStat->isHidden());
    QVERIFY(m_form->PanelDayStat->isHidden());
}

void TestMainForm::voucherWorkflow()
{
    start(u"管理员"_s, u"admin"_s);
    m_form->ShowTab(u"收支单据报表"_s);
    TFrameMoneyReport *report = m_form->TFrameMoneyReport1;
    QCOMPARE(report->DBGridEh1->RowCount(), 0); // today has no vouchers yet

    // Toolbar: a new income voucher for today.
    const int stats = m_form->RefreshStatCount();
    // The editor is opened by the action, so its handler has to be waiting before the trigger.
    TestSupport::WhenShown<TFormMoneyEditor>([](TFormMoneyEditor *editor) {
        QCOMPARE(editor->windowTitle(), u"财务收入"_s);
        editor->cbxMoneyBook->setCurrentIndex(editor->cbxMoneyBook->findText(u"现金"_s));
        editor->edMoneySum->setText(u"1234.5"_s);
        editor->cbxMoneyReason->setCurrentIndex(0);
        editor->cbxMoneyPay->setCurrentIndex(0);
        editor->ActionSaveMoney->trigger();
    });
    m_form->ActionMoneyIn->trigger();
    QCOMPARE(report->DBGridEh1->RowCount(), 1);
    // Column 4 shows the sum with thousands separators and two decimals.
    QCOMPARE(report->DBGridEh1->CellText(0, 4), u"1,234.50"_s);
    QTRY_VERIFY(m_form->RefreshStatCount() > stats); // the summaries follow
    QTRY_COMPARE(m_form->TFrameFinanceStat1->lblMoneyIn->text(), u"¥1,234.50"_s);

    // The filter dialog: everything in January 2009.
    m_dm->SetWorkDate(QDate(2009, 1, 15));
    TestSupport::WhenShown<TFormMoneySearch>([](TFormMoneySearch *search) {
        search->cbDateCheck->click();
        QTest::mouseClick(search->btnOK, Qt::LeftButton);
    });
    report->btnSearchClick();
    // The six fixture vouchers of January 2009 show; today's new one does not.
    QCOMPARE(report->DBGridEh1->RowCount(), 6);

    // Double click: change, then delete.
    report->ADOQueryMoneyReport.setRecNo(0);
    TestSupport::WhenShown<TFormMoneyEditor>([](TFormMoneyEditor *editor) {
        editor->edMoneySum->setText(u"150"_s);
        editor->ActionSaveMoney->trigger();
    });
    report->DBGridEh1DblClick();
    QCOMPARE(report->DBGridEh1->CellText(0, 4), u"150.00"_s);
    report->ADOQueryMoneyReport.setRecNo(1);
    // Yes answers the delete confirmation the editor raises.
    m_dm->SetNextMessageBoxAnswer(mrYes);
    TestSupport::WhenShown<TFormMoneyEditor>([](TFormMoneyEditor *editor) { editor->ActionDeleteMoney->trigger(); });
    report->DBGridEh1DblClick();
    QCOMPARE(report->DBGridEh1->RowCount(), 5);

    // The column layout survives the restart.
    TReportGrid *grid = report->DBGridEh1;
    // Column widths are kept with the layout, and the same field is looked up again after the
    // restart.
    grid->SetColumnWidth(grid->ColumnIndexOfField(u"MoneyBook"_s), 123);
    m_form->close();
    m_form.reset();
    m_dm.reset();
    m_dm = std::make_unique<TShareDM>(m_folder->path());
    start(u"管理员"_s, u"admin"_s);
    grid = m_form->TFrameMoneyReport1->DBGridEh1;
    QCOMPARE(grid->Column(grid->ColumnIndexOfField(u"MoneyBook"_s)).Width, 123);
}

void TestMainForm::getPayWorkflow()
{
    start(u"管理员"_s, u"admin"_s);
    m_form->ShowTab(u"待收待付单据报表"_s);
    TFrameGetPayReport *report = m_form->TFrameGetPayReport1;
    TReportGrid *grid = report->DBGridEh1;
    QCOMPARE(grid->RowCount(), 0); // nothing owed today yet
    // Reads row 0 of a field, looked up by name, so column order does not matter.
    const auto cell = [grid](const QString &field) { return grid->CellText(0, grid->ColumnIndexOfField(field)); };
    // New serials are DS or DF, then today as yyyyMMdd, then a three-digit number starting at 001.
    const QString today = QDate::currentDate().toString(u"yyyyMMdd"_s);

    // Toolbar: a new receivable for today.
    int stats = m_form->RefreshStatCount();
    TestSupport::WhenShown<TFormGetPayEditor>([today](TFormGetPayEditor *editor) {
        QCOMPARE(editor->windowTitle(), u"待收记账"_s);
        QCOMPARE(editor->edGetPaySerial->text(), u"DS"_s + today + u"001"_s);
        editor->cbxGetPayBook->setCurrentIndex(editor->cbxGetPayBook->findText(u"现金"_s));
        editor->cbxGetPayUser->setText(u"赵六"_s);
        editor->cbxGetPayReason->setCurrentIndex(editor->cbxGetPayReason->findText(u"销售收入"_s));
        editor->edGetPaySum->setText(u"800"_s);
        editor->ActionSaveMoney->trigger();
    });
    m_form->ActionGet->trigger();
    QCOMPARE(grid->RowCount(), 1);
    QCOMPARE(cell(u"GetSum"_s), u"800.00"_s);
    QCOMPARE(cell(u"GetPayBalance"_s), u"800.00"_s);
    QTRY_VERIFY(m_form->RefreshStatCount() > stats);
    QTRY_COMPARE(m_form->TFrameFinanceStat1->lblGetSum->text(), u"¥800.00"_s);
    QCOMPARE(m_form->TFrameFinanceStat1->lblGetBalance->text(), u"¥1,300.00"_s); // 500 still owed from 2009

    // Settled twice in one go, from the report's double click.
    stats = m_form->RefreshStatCount();
    // The money editor's handler is registered inside the get-pay editor's, so it is waiting
    // before ActionMoneyInOut opens it.
    TestSupport::WhenShown<TFormGetPayEditor>([](TFormGetPayEditor *editor) {
        TestSupport::WhenShown<TFormMoneyEditor>([](TFormMoneyEditor *money) {
            QCOMPARE(money->cbxMoneyUser->text(), u"赵六"_s);
            QCOMPARE(money->cbxMoneyReason->currentText(), u"销售收入"_s);
            // 300 is saved with ActionNewMoney, which leads to the next entry; 200 is saved with
            // ActionSaveMoney, which ends the run.
            for (const QString &sum : {u"300"_s, u"200"_s}) {
                money->edMoneySum->setText(sum);
                money->cbxMoneyPay->setCurrentIndex(0);
                if (sum == u"300"_s)
                    money->ActionNewMoney->trigger(); // 下一单
                else
                    money->ActionSaveMoney->trigger();
            }
        });
        editor->ActionMoneyInOut->trigger();
        QCOMPARE(editor->DBGridEh1->RowCount(), 2);
        // Row 1 shows the balance after both payments: 800 − 300 − 200 = 300.
        QCOMPARE(editor->DBGridEh1->CellText(1, editor->DBGridEh1->ColumnIndexOfField(u"BalanceSum"_s)), u"300.00"_s);
        editor->ActionCancel->trigger();
    });
    report->DBGridEh1DblClick();
    // 500 settled (300 + 200) leaves 300 owed.
    QCOMPARE(cell(u"GetPayMoney"_s), u"500.00"_s);
    QCOMPARE(cell(u"GetPayBalance"_s), u"300.00"_s);
    QTRY_VERIFY(m_form->RefreshStatCount() > stats);
    // The day's receivable balance drops by the 500 received: 1,300 − 500 = 800.
    QTRY_COMPARE(m_form->TFrameFinanceStat1->lblGetBalance->text(), u"¥800.00"_s);

    // The filter: this customer's receivables of any date.
    TestSupport::WhenShown<TFormGetPaySearch>([](TFormGetPaySearch *search) {
        search->cbxGetPayUser->setEditText(u"赵六"_s);
        search->cbxGetPayKind->setCurrentIndex(search->cbxGetPayKind->findText(u"待收记账"_s));
        QTest::mouseClick(search->btnOK, Qt::LeftButton);
    });
    // A real click on btnSearch opens the search dialog, which the handler above fills in.
    QTest::mouseClick(report->btnSearch, Qt::LeftButton);
    QCOMPARE(grid->RowCount(), 1);
    QCOMPARE(cell(u"GetPayBalance"_s), u"300.00"_s);

    // Deleted with its settlements; the income report no longer lists them.
    m_dm->SetNextMessageBoxAnswer(mrYes);
    TestSupport::WhenShown<TFormGetPayEditor>([](TFormGetPayEditor *editor) { editor->ActionDeleteMoney->trigger(); });
    report->DBGridEh1DblClick();
    QCOMPARE(grid->RowCount(), 0);
    TQuery q;
    m_dm->OpenQuery(q, u"select count(*) as n from MoneyRecord"_s);
    // Deleting the receivable also removed its two settlements: 8 vouchers back to the fixture's
    // 6.
    QCOMPARE(q.fieldValue(u"n"_s).toInt(), 6);
    m_form->ShowTab(u"收支单据报表"_s);
    QCOMPARE(m_form->TFrameMoneyReport1->DBGridEh1->RowCount(), 0);

    // 待付记账 opens the payable editor; cancelled, nothing reloads. Without the create right it
    // does not open.
    const int refreshes = report->RefreshCount();
    m_form->ShowTab(u"待收待付单据报表"_s);
    TestSupport::WhenShown<TFormGetPayEditor>([today](TFormGetPayEditor *editor) {
        QCOMPARE(editor->windowTitle(), u"待付记账"_s);
        QCOMPARE(editor->edGetPaySerial->text(), u"DF"_s + today + u"001"_s);
        editor->ActionCancel->trigger();
    });
    m_form->ActionPay->trigger();
    QCOMPARE(report->RefreshCount(), refreshes + 1); // the tab change only
    // The in-memory right is removed for the rest of the test, so ActionPay is turned away with a
    // message.
    m_dm->LoginUser().UserCreate = false;
    m_dm->SetNextMessageBoxAnswer(mrOk);
    m_form->ActionPay->trigger();
    QCOMPARE(m_dm->MessageLog().last(), u"你不具有没有【单据新增】权限"_s);
    QVERIFY(!m_form->FormGetPayEditor->isVisible());
}

// Back on a tab whose data did not change, the user finds the rows as he left them; a change
// anywhere brings the report up to date.
void TestMainForm::tabSwitchKeepsTheOpenReport()
{
    start(u"管理员"_s, u"admin"_s);
    TFrameMoneyReport *report = m_form->TFrameMoneyReport1;
    // With the date filter empty, all six fixture vouchers are listed.
    report->FilterList.setValue(u"MoneyDateFilter"_s, QString());
    m_form->ShowTab(u"收支单据报表"_s);
    QCOMPARE(report->ADOQueryMoneyReport.recordCount(), 6);
    // The first open reads the data, so nothing is reused.
    QVERIFY(!report->ADOQueryMoneyReport.wasReused());
    TReportGrid *grid = report->DBGridEh1;
    // Sorts by MoneySum2 and moves to row 4. Both must still be there after the round trip.
    grid->SortByTitle(grid->ColumnIndexOfField(u"MoneySum2"_s));
    grid->SetCurrentRow(4);
    const QString shown = grid->CellText(4, grid->ColumnIndexOfField(u"MoneySerial"_s));

    const int refreshes = report->RefreshCount();
    m_form->ShowTab(u"账簿管理"_s);
    m_form->ShowTab(u"收支单据报表"_s);
    QCOMPARE(report->RefreshCount(), refreshes + 1);
    // The data is unchanged, so the refresh reuses the open result, and the current row, row
    // contents and sort marker stay as they were.
    QVERIFY(report->ADOQueryMoneyReport.wasReused());
    QCOMPARE(grid->CurrentRow(), 4);
    QCOMPARE(grid->CellText(4, grid->ColumnIndexOfField(u"MoneySerial"_s)), shown);
    QCOMPARE(grid->Marker(grid->ColumnIndexOfField(u"MoneySum2"_s)), TReportGrid::MarkerAscending);

    // A voucher written meanwhile: the report is read again.
    m_form->ShowTab(u"账簿管理"_s);
    // A voucher written outside the report has to make the next refresh read again: 6 + 1 = 7
    // rows.
    QCOMPARE(m_dm->ExecSQL(u"insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneySum, MoneyAdmin)"
                           " values ('SZ-20090107001', '财务收入', '2009-01-07', '现金', 8, '管理员')"_s),
             1);
    m_form->ShowTab(u"收支单据报表"_s);
    QVERIFY(!report->ADOQueryMoneyReport.wasReused());
    QCOMPARE(report->ADOQueryMoneyReport.recordCount(), 7);
    QCOMPARE(grid->RowCount(), 7);
}

// 账簿筛选 reads the books again once the typing pauses, not at every key.
void TestMainForm::bookFilterWaitsForAPause()
{
    start(u"管理员"_s, u"admin"_s);
    TFrameBookHouse *books = m_form->TFrameBookHouse1;
    QCOMPARE(books->Books.recordCount(), 4);
    const int loads = books->LoadCount();
    TestSupport::TypeText(books->edAccountInfo, u"现金"_s);
    // No load while typing; one load once the pause has passed.
    QCOMPARE(books->LoadCount(), loads);
    QTRY_COMPARE(books->LoadCount(), loads + 1);
    QCOMPARE(books->Books.recordCount(), 2);
    // Waits twice the pause to be sure the same typing does not load again.
    QTest::qWait(TFrameBookHouse::TypingPauseMs * 2);
    QCOMPARE(books->LoadCount(), loads + 1);

    // Enter does not wait.
    TestSupport::TypeText(books->edAccountInfo, u"2"_s);
    QTest::keyClick(books->edAccountInfo, Qt::Key_Return);
    // Checked without waiting: Return loads at once, the second load in all. Only 现金2 matches 现金2.
    QCOMPARE(books->LoadCount(), loads + 2);
    QCOMPARE(books->Books.recordCount(), 1);
    QCOMPARE(books->Books.fieldText(u"BookName"_s), u"现金2"_s);
}

// A summary refresh that arrives while a long report shows its progress runs once the report is
// done, with the data as it is then, rather than being turned away by the busy connection.
void TestMainForm::panelsWaitForALongReport()
{
    start(u"管理员"_s, u"admin"_s);
    m_form->SpTBXMonthDate1->SetDate(QDate(2009, 1, 5));
    TFrameFinanceStat *day = m_form->TFrameFinanceStat1;
    // The login's refresh and the pick's.
    QTRY_COMPARE(m_form->RefreshStatCount(), 2);
    QCOMPARE(day->lblMoneyIn->text(), u"¥300.00"_s);
    // As the voucher editor does: a voucher saved, the panels asked to recompute, the tab reloaded.
    QCOMPARE(m_dm->ExecSQL(u"insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneySum, MoneyAdmin)"
                           " values ('SZ-20090105009', '财务收入', '2009-01-05', '现金', 50, '管理员')"_s),
             1);
    TFrameMoneyReport *report = m_form->TFrameMoneyReport1;
    // Seven copies of MoneyRecord in a cross join slow every row down. With 7 vouchers, 6 from the
    // fixture plus the one above, that is 7^7 = 823,543 combinations per row.
    report->FilterList.setValue(u"MoneyBaseFilter"_s,
                                u" and (select count(*) from MoneyRecord a, MoneyRecord b, MoneyRecord c, MoneyRecord d,"
                                " MoneyRecord e, MoneyRecord f, MoneyRecord g) > 0"_s);
    // A zero delay shows the progress at once, so the posted refresh below arrives while the
    // progress is up.
    m_dm->ProgressDelayMs = 0;
    m_form->PostRefreshStat();
    m_form->ShowTab(u"收支单据报表"_s);
    QVERIFY(report->ADOQueryMoneyReport.isOpen());
    // The posted refresh ran once, after the report: count 3. It sees the new voucher: 300 + 50 =
    // 350.
    QTRY_COMPARE(m_form->RefreshStatCount(), 3);
    QCOMPARE(day->lblMoneyIn->text(), u"¥350.00"_s);
    QVERIFY(!m_dm->QueryFailed());
}

void TestMainForm::skinsShowDisabledAndChecked_data()
{
    QTest::addColumn<int>("skin"); // its place in 更换皮肤
    // One data row per skin, named after it, carrying its position in the skin menu.
    for (int i = 0; i < Skins::SkinNames().size(); ++i)
        QTest::newRow(qPrintable(Skins::SkinNames().at(i))) << i;
}

void TestMainForm::skinsShowDisabledAndChecked()
{
    QFETCH(int, skin);
    using TestSupport::InkIn;
    start(u"出纳"_s); // may neither restore nor clear
    m_form->SkinMenu->actions().at(skin)->trigger();
    QCOMPARE(Skins::CurrentSkin(), Skins::SkinNames().at(skin));
    QCoreApplication::processEvents();

    // Toolbar: the caption under the icon, on the bar as it is drawn. Every command of the bar is
    // on for this user, so one is switched off to see how that looks.
    m_form->ActionGet->setEnabled(false);
    QCoreApplication::processEvents();
    const QImage bar = m_form->Toolbar1->grab().toImage();
    m_form->ActionGet->setEnabled(true);
    const auto caption = [this, &bar](QAction *action) {
        const QRect button = m_form->Toolbar1->widgetForAction(action)->geometry();
        // The caption is taken from the lower two fifths of the button, inset 4 px at the sides
        // and 3 px at the bottom. For a button at y 0 and 60 px tall, the region starts at 36 and
        // is 20 px high.
        const int top = button.top() + button.height() * 3 / 5;
        return InkIn(bar, QRect(button.left() + 4, top, button.width() - 8, button.bottom() - 3 - top));
    };
    // DisabledLook compares an enabled sample with a disabled one. It returns text describing the
    // problem, or an empty string.
    QString problem = DisabledLook(caption(m_form->ActionMoneyIn), caption(m_form->ActionGet));
    QVERIFY2(problem.isEmpty(), qPrintable(u"toolbar: "_s + problem));
    // A checked command (左侧栏) stays readable.
    const TestSupport::TInk checked = caption(m_form->ActionLeft);
    // A checked command's text needs a contrast of at least 3.0 against its background.
    QVERIFY2(TestSupport::Contrast(checked.ink, checked.back) >= 3.0,
             qPrintable(u"checked: %1 on %2"_s.arg(checked.ink.name(), checked.back.name())));

    // Menu 系统: 备份数据 enabled, 清空数据 not.
    QMenu *system = m_form->menuBar()->actions().at(0)->menu();
    // Brings the enabled states up to date before the menu is grabbed without being opened.
    m_form->UpdateActions();
    system->ensurePolished();
    system->adjustSize();
    const QImage menu = system->grab().toImage();
    const auto item = [&](QAction *action) { return InkIn(menu, system->actionGeometry(action).adjusted(4, 2, -4, -2)); };
    QVERIFY(!m_form->ActionClearData->isEnabled());
    problem = DisabledLook(item(m_form->ActionBackupData), item(m_form->ActionClearData));
    QVERIFY2(problem.isEmpty(), qPrintable(u"menu: "_s + problem));

    // Buttons: a disabled one in the book overview's bottom panel next to 导出Excel.
    QPushButton add(u"新增账簿"_s, m_form->TFrameBookHouse1->SpTBXButton1->parentWidget());
    add.resize(m_form->TFrameBookHouse1->SpTBXButton1->size());
    add.setEnabled(false);
    const TestSupport::TInk off = InkIn(add.grab().toImage(), add.rect().adjusted(6, 5, -6, -5));
    m_form->ShowTab(u"收支单据报表"_s);
    QPushButton *exportButton = m_form->TFrameMoneyReport1->btnExport;
    const TestSupport::TInk on = InkIn(exportButton->grab().toImage(), exportButton->rect().adjusted(6, 5, -6, -5));
    problem = DisabledLook(on, off);
    QVERIFY2(problem.isEmpty(), qPrintable(u"button: "_s + problem));
}

void TestMainForm::panelsNeverOverlap_data()
{
    QTest::addColumn<QSize>("size"); // empty: the smallest the window allows
    QTest::newRow("minimum") << QSize();
    QTest::newRow("first start") << QSize(900, 540);
}

void TestMainForm::panelsNeverOverlap()
{
    QFETCH(QSize, size);
    start(u"管理员"_s, u"admin"_s);
    m_form->ActionQutory->trigger(); // all three summaries
    QVERIFY(!m_form->PanelQuarterStat->isHidden());
    // An empty size in the data row means the window's minimum, which has to be 850x540.
    const QSize target = size.isEmpty() ? m_form->minimumSize() : size;
    QCOMPARE(m_form->minimumSize(), QSize(850, 540));
    m_form->resize(target);
    QTRY_COMPARE(m_form->size(), target);
    QCoreApplication::processEvents();

    // What the parts need fits in the smallest window.
    const QSize needed = m_form->layout()->minimumSize();
    QVERIFY2(needed.width() <= m_form->minimumWidth() && needed.height() <= m_form->minimumHeight(),
             qPrintable(u"the parts need %1x%2"_s.arg(needed.width()).arg(needed.height())));

    QList<QPair<QString, QRect>> parts = {{u"menu"_s, RectIn(m_form->menuBar(), m_form.get())},
                                          {u"toolbar"_s, RectIn(m_form->Toolbar1, m_form.get())},
                                          {u"status bar"_s, RectIn(m_form->statusBar(), m_form.get())},
                                          {u"centre"_s, RectIn(m_form->centralWidget(), m_form.get())}};
    // Every dock takes part, so all three summaries have to be visible after ActionQutory.
    for (QDockWidget *dock : m_form->findChildren<QDockWidget *>()) {
        QVERIFY(dock->isVisible());
        parts.append({dock->objectName(), RectIn(dock, m_form.get())});
        // A panel's content stays inside it (the figures scroll instead).
        QVERIFY2(RectIn(dock, m_form.get()).contains(RectIn(dock->widget(), m_form.get())),
                 qPrintable(dock->objectName()));
    }
    // Every part lies inside the window, and no two of them intersect, each pair checked once.
    for (int i = 0; i < parts.size(); ++i) {
        QVERIFY2(m_form->rect().contains(parts.at(i).second), qPrintable(parts.at(i).first));
        for (int j = i + 1; j < parts.size(); ++j)
            QVERIFY2(!parts.at(i).second.intersects(parts.at(j).second),
                     qPrintable(parts.at(i).first + u" overlaps "_s + parts.at(j).first));
    }
    // The calendar keeps room for its day texts.
    QWidget *grid = m_form->SpTBXMonthDate1->DayGrid();
    // The calendar's day grid keeps at least its minimum size hint.
    QVERIFY(grid->height() >= grid->minimumSizeHint().height());
    QVERIFY(grid->width() >= grid->minimumSizeHint().width());
}

void TestMainForm::windowGeometrySurvivesRestart()
{
    start(u"出纳"_s);
    const QRect normal(120, 90, 1000, 620);
    // This normal geometry has to come back after a restart, and again after leaving maximised.
    m_form->setGeometry(normal);
    QTRY_COMPARE(m_form->geometry(), normal);
    restart(u"出纳"_s);
    QCOMPARE(m_form->geometry(), normal);
    QVERIFY(!m_form->isMaximized());

    m_form->showMaximized();
    QTRY_VERIFY(m_form->isMaximized());
    restart(u"出纳"_s);
    QTRY_VERIFY(m_form->isMaximized());
    // Maximised after restart means the window fills the screen's available area.
    QTRY_COMPARE(m_form->size(), m_form->screen()->availableGeometry().size());
    // Back from maximised: where it was before.
    m_form->showNormal();
    QTRY_COMPARE(m_form->geometry(), normal);
}

void TestMainForm::dockSizesFitTheWindow()
{
    start(u"出纳"_s);
    m_form->showMaximized();
    QTRY_VERIFY(m_form->isMaximized());
    QTRY_VERIFY(m_form->PanelGuide->height() > 200);
    // The calendar-to-guide height ratio in the maximised window, which later starts must keep.
    const double ratio = double(m_form->PanelSystime->height()) / m_form->PanelGuide->height();
    m_form->close();
    // A layout saved in a larger window (an earlier version kept no window size).
    {
        QSettings ini(m_folder->filePath(u"Postion.ini"_s), QSettings::IniFormat);
        QVERIFY(ini.contains(u"FormMain/Geometry"_s));
        // Without the stored geometry the window starts at its default size while the panel sizes
        // still come from the large window.
        ini.remove(u"FormMain/Geometry"_s);
    }
    QList<int> heights;
    for (int run = 0; run < 2; ++run) {
        restart(u"出纳"_s);
        QVERIFY(!m_form->isMaximized());
        // 900x540 is the default size without a stored geometry.
        QCOMPARE(m_form->size(), QSize(900, 540));
        QCoreApplication::processEvents();
        // The saved proportions, fitted to this window; the calendar never crushed.
        QWidget *grid = m_form->SpTBXMonthDate1->DayGrid();
        QVERIFY(grid->height() >= grid->minimumSizeHint().height());
        const int calendar = m_form->PanelSystime->height(), guide = m_form->PanelGuide->height();
        QVERIFY2(calendar + guide < 540, qPrintable(QString::number(calendar + guide)));
        // The ratio may differ by up to 25%, unless the calendar is at its minimum plus 2 px.
        // Example: ratio 0.8, calendar 150 and guide 200 give 0.75, 0.05 off, within 0.2.
        QVERIFY2(std::abs(double(calendar) / guide - ratio) < 0.25 * ratio || calendar <= m_form->PanelSystime->minimumSizeHint().height() + 2,
                 qPrintable(u"%1 : %2, was %3"_s.arg(calendar).arg(guide).arg(ratio)));
        heights << calendar;
    }
    // And no worse at every start.
    QCOMPARE(heights.at(1), heights.at(0));
}

void TestMainForm::foldAndCollapseGiveBackTheLayout()
{
    start(u"管理员"_s, u"admin"_s);
    m_form->ActionQutory->trigger();
    QTRY_VERIFY(m_form->PanelQuarterStat->isVisible());
    QCoreApplication::processEvents();
    // Every fold and collapse below has to return exactly this list of positions and sizes.
    const QStringList before = PanelLayout(m_form.get());

    // ▲ folds a panel to its caption: its neighbour takes the room, the side keeps its width;
    // ▼ gives back exactly the layout from before.
    for (QDockWidget *panel : {m_form->PanelSystime, m_form->PanelGuide, m_form->PanelMonthStat}) {
        const QString name = panel->objectName();
        auto *fold = panel->titleBarWidget()->findChild<QToolButton *>(u"btnFold"_s);
        QVERIFY(fold);
        const int width = panel->width();
        QTest::mouseClick(fold, Qt::LeftButton);
        QVERIFY(m_form->PanelFolded(panel));
        // Folded means no taller than the caption bar's size hint plus 2 px.
        QTRY_VERIFY2(panel->height() <= panel->titleBarWidget()->sizeHint().height() + 2, qPrintable(name));
        QCOMPARE(panel->width(), width);
        QTest::mouseClick(fold, Qt::LeftButton);
        QVERIFY(!m_form->PanelFolded(panel));
        QTRY_COMPARE(PanelLayout(m_form.get()), before);
    }

    // 左侧栏 twice, and each splitter clicked twice.
    m_form->ActionLeft->trigger();
    QTRY_VERIFY(m_form->PanelSystime->isHidden());
    m_form->ActionLeft->trigger();
    QTRY_COMPARE(PanelLayout(m_form.get()), before);
    for (TSplitterBar *bar : {m_form->Splitter1, m_form->Splitter2}) {
        QTest::mouseClick(bar, Qt::LeftButton);
        QTRY_VERIFY(bar->Collapsed());
        QTest::mouseClick(bar, Qt::LeftButton);
        QTRY_COMPARE(PanelLayout(m_form.get()), before);
    }
}

void TestMainForm::collapseKeepsPanelsOwnVisibility()
{
    start(u"管理员"_s, u"admin"_s);
    m_form->ActionQutory->trigger();
    // Collapsing the right side hides the quarter panel without changing its own setting:
    // FinanceQutory is still stored as true.
    QTest::mouseClick(m_form->Splitter2, Qt::LeftButton);
    QVERIFY(m_form->PanelQuarterStat->isHidden());
    QVERIFY(!m_form->ActionRight->isChecked());
    // 查看 shows what each panel is, not what the collapse hides.
    for (QAction *a : {m_form->ActionDay, m_form->ActionMonth, m_form->ActionQutory})
        QVERIFY2(a->isChecked(), qPrintable(a->text()));
    m_form->close();
    QCOMPARE(m_dm->ReadBoolSetting(u"FinanceQutory"_s, false), true);

    restart(u"管理员"_s, u"admin"_s);
    QVERIFY(!m_form->ActionRight->isChecked());
    QVERIFY(m_form->PanelQuarterStat->isHidden());
    QVERIFY(m_form->ActionQutory->isChecked());
    // Opening the side again shows all three summaries, because each of them is still switched on.
    m_form->ActionRight->trigger();
    for (QDockWidget *d : {m_form->PanelDayStat, m_form->PanelMonthStat, m_form->PanelQuarterStat})
        QVERIFY2(!d->isHidden(), qPrintable(d->objectName()));

    // A panel hidden through 查看 stays hidden across a collapse; asking for it again brings
    // its side back.
    m_form->ActionGuide->trigger();
    QVERIFY(m_form->PanelGuide->isHidden());
    // Collapsing the left side leaves ActionTime checked, since the calendar itself was not
    // switched off.
    m_form->ActionLeft->trigger();
    QVERIFY(m_form->PanelSystime->isHidden());
    QVERIFY(m_form->ActionTime->isChecked());
    QVERIFY(!m_form->ActionGuide->isChecked());
    // Switching on a panel whose side is collapsed opens the side again.
    m_form->ActionGuide->trigger();
    QVERIFY(m_form->ActionLeft->isChecked());
    QVERIFY(!m_form->PanelSystime->isHidden());
    QVERIFY(!m_form->PanelGuide->isHidden());
}

void TestMainForm::pagesThatCannotBeOpened()
{
    start(u"出纳"_s);
    const QString page = m_folder->filePath(u"UserGuide/账簿操作.htm"_s);
    m_dm->ClearMessageLog();

    // The page is not there.
    m_dm->SetNextMessageBoxAnswer(mrOk);
    QTest::mouseClick(m_form->TFrameUserGuide1->Link(0), Qt::LeftButton);
    // The message shows the path with native separators.
    QCOMPARE(m_dm->MessageLog().last(), u"没有找到帮助页面：\n"_s + QDir::toNativeSeparators(page));

    // The page is there, but nothing opens it; nor the web page, from the status bar or 在线服务.
    QVERIFY(QDir().mkpath(m_folder->filePath(u"UserGuide"_s)));
    QFile file(page);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // An opener that always fails, for the guide page and the home page alike.
    m_dm->UrlOpener = [](const QUrl &) { return false; };
    m_dm->SetNextMessageBoxAnswer(mrOk);
    QTest::mouseClick(m_form->TFrameUserGuide1->Link(0), Qt::LeftButton);
    QCOMPARE(m_dm->MessageLog().last(),
             u"没有找到能打开帮助页面的程序。\n帮助页面位置："_s + QDir::toNativeSeparators(page));
    const QString web = u"没有找到能打开网页的程序。\n网址："_s + TFormMain::HomePage();
    m_dm->SetNextMessageBoxAnswer(mrOk);
    QTest::mouseClick(m_form->SpTBXItem5, Qt::LeftButton);
    QCOMPARE(m_dm->MessageLog().last(), web);
    m_dm->ClearMessageLog();
    m_dm->SetNextMessageBoxAnswer(mrOk);
    // SpTBXItem7 gives the same web message as the status bar link, and is the only message after
    // the clear.
    m_form->SpTBXItem7->trigger();
    QCOMPARE(m_dm->MessageLog(), QStringList{web});
}

void TestMainForm::desktopOpenerThatGivesUp()
{
    // The desktop's opener (xdg-open) is started and says a moment later that no program took
    // the page: that is a message too. Here a stand-in opener writes what it was given.
    const QString bin = m_folder->filePath(u"bin"_s);
    const QString log = m_folder->filePath(u"opened.txt"_s);
    QVERIFY(QDir().mkpath(bin));
    const auto opener = [&](int exitCode) {
        QFile script(bin + u"/xdg-open"_s);
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The script appends its first argument to the log and exits with the given code, so the
        // program sees a started opener that fails or succeeds.
        script.write(u"#!/bin/sh\necho \"$1\" >> '%1'\nexit %2\n"_s.arg(log).arg(exitCode).toUtf8());
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    };
    const QByteArray path = qgetenv("PATH");
    // Prepending bin puts this xdg-open ahead of any other on PATH.
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    start(u"出纳"_s);
    // Without UrlOpener the data module uses the desktop's opener.
    m_dm->UrlOpener = nullptr;

    opener(3); // "a required tool could not be found"
    m_dm->ClearMessageLog();
    m_dm->SetNextMessageBoxAnswer(mrOk);
    QTest::mouseClick(m_form->SpTBXItem5, Qt::LeftButton);
    // The exit code arrives after the click returns, so the message is waited for.
    QTRY_COMPARE(m_dm->MessageLog(), QStringList{u"没有找到能打开网页的程序。\n网址："_s + TFormMain::HomePage()});

    opener(0);
    QTest::mouseClick(m_form->SpTBXItem5, Qt::LeftButton);
    const auto opened = [&log] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // The log holds two lines, one from the failing run and one from this run.
    QTRY_COMPARE(opened(), TFormMain::HomePage() + u'\n' + TFormMain::HomePage() + u'\n');
    QTest::qWait(300); // the opener's answer has come by now
    // Still only the message from the failing run: exit code 0 adds none.
    QCOMPARE(m_dm->MessageLog().size(), 1);
    qputenv("PATH", path);
}

void TestMainForm::destructiveConfirmationsDefaultToSafe()
{
    start(u"管理员"_s, u"admin"_s);
    // Enter on a confirmation that deletes or replaces data presses 取消.
    const auto pressEnter = [] {
        // The box is checked when it appears: its default button is 取消, and Return presses it.
        TestSupport::WhenShown<QMessageBox>([](QMessageBox *box) {
            QVERIFY(box->defaultButton());
            QCOMPARE(box->defaultButton()->text(), u"取消"_s);
            QTest::keyClick(box, Qt::Key_Return);
        });
    };
    TQuery q;
    pressEnter();
    m_form->ActionClearData->trigger();
    QCOMPARE(m_dm->MessageLog().last(), u"确定要清空当前数据？\n\r警告：数据清空后无法恢复！！"_s);
    m_dm->OpenQuery(q, u"select count(*) as n from MoneyRecord"_s);
    QCOMPARE(q.fieldValue(u"n"_s).toInt(), 6);

    // Restore: Enter keeps this run on the data it has; the restored data waits for the next start.
    // On a server Enter on the warning keeps the server's books as they are.
    const QString backup = m_folder->filePath(u"备份.qy"_s);
    // Made by the maintenance object directly, so the restore below has a real file to read.
    QVERIFY(m_dm->Maintenance()->Backup(backup));
    m_dm->SetNextFileName(backup);
    pressEnter();
    m_form->ActionRestoreData->trigger();
    if (m_set->isServer())
        QVERIFY(m_dm->MessageLog().last().contains(u"确定要现在恢复吗？"_s));
    else
        QCOMPARE(m_dm->MessageLog().last(), u"恭喜您：数据恢复成功，但要重启软件数据才会生效。是否现在重启软件？"_s);
    QCoreApplication::processEvents();
    // Choosing 取消 on the restart question leaves the window open and asks for no restart.
    QVERIFY(m_form->isVisible());
    QVERIFY(!m_form->RestartRequested());

    // Deleting a voucher.
    m_form->ShowTab(u"收支单据报表"_s);
    TFrameMoneyReport *report = m_form->TFrameMoneyReport1;
    report->FilterList.setValue(u"MoneyDateFilter"_s, QString());
    report->RefreshReport();
    QCOMPARE(report->DBGridEh1->RowCount(), 6);
    TestSupport::WhenShown<TFormMoneyEditor>([pressEnter](TFormMoneyEditor *editor) {
        // Registered inside the editor's handler, so it is waiting before the delete raises its
        // confirmation.
        pressEnter();
        editor->ActionDeleteMoney->trigger();
        editor->ActionCancel->trigger();
    });
    report->DBGridEh1DblClick();
    QCOMPARE(m_dm->MessageLog().last(), u"确定要删除该单据，删除单据的同时会影响单据相关的账簿的收支余额！"_s);
    m_dm->OpenQuery(q, u"select count(*) as n from MoneyRecord"_s);
    QCOMPARE(q.fieldValue(u"n"_s).toInt(), 6);

    // Deleting a receivable or payable with its settlements.
    m_form->ShowTab(u"待收待付单据报表"_s);
    TFrameGetPayReport *getPays = m_form->TFrameGetPayReport1;
    getPays->FilterList.setValue(u"GetPayFilter"_s, QString());
    getPays->RefreshReport();
    TestSupport::WhenShown<TFormGetPayEditor>([pressEnter](TFormGetPayEditor *editor) {
        pressEnter();
        editor->ActionDeleteMoney->trigger();
        editor->ActionCancel->trigger();
    });
    getPays->DBGridEh1DblClick();
    QVERIFY(m_dm->MessageLog().last().startsWith(u"是否确定要删除该"_s));
    m_dm->OpenQuery(q, u"select count(*) as n from GetPayRecord"_s);
    // Both get-pay records are still there after 取消.
    QCOMPARE(q.fieldValue(u"n"_s).toInt(), 2);
}

void TestMainForm::guideUnderlineIsDrawn()
{
    start(u"出纳"_s);
    // Under the mouse a link is underlined, and the underline is really drawn (not cut off by
    // the label's height in the CJK font).
    for (int i = 0; i < TFrameUserGuide::Captions().size(); ++i) {
        QLabel *link = m_form->TFrameUserGuide1->Link(i);
        // The width of the text as drawn. A line at least nine tenths as long counts as the
        // underline; for 100 px of text that is a 90 px run.
        const int textWidth = link->fontMetrics().horizontalAdvance(link->text());
        const QImage plain = link->grab().toImage();
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(link, &enter);
        QVERIFY(link->font().underline());
        const QImage hovered = link->grab().toImage();
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(link, &leave);
        // Without hover there is no such line, so the run found on hover is the underline and not
        // the letters.
        QVERIFY(RowsWithLine(plain, Qt::blue, textWidth * 9 / 10).isEmpty());
        QVERIFY2(!RowsWithLine(hovered, Qt::blue, textWidth * 9 / 10).isEmpty(), qPrintable(link->text()));
        // Labels never overlap one another.
        if (i > 0)
            QVERIFY(link->geometry().top() > m_form->TFrameUserGuide1->Link(i - 1)->geometry().bottom());
    }
}

void TestMainForm::reportColumnsHiddenAndShown_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("field");
    QTest::newRow("收支单据报表") << u"收支单据报表"_s << u"MoneyClerk"_s;
    QTest::newRow("待收待付单据报表") << u"待收待付单据报表"_s << u"GetPayClerk"_s;
    QTest::newRow("财务统计") << u"财务统计"_s << u"SumRealGet"_s;
}

void TestMainForm::reportColumnsHiddenAndShown()
{
    QFETCH(QString, tab);
    QFETCH(QString, field);
    start(u"管理员"_s, u"admin"_s);
    m_form->ShowTab(tab);
    // Looks the grid up again each time, because restart builds a new window.
    const auto grid = [this] {
        return qobject_cast<TReportFrame *>(m_form->SpTBXTabControl1->currentWidget())->DBGridEh1;
    };
    TReportGrid *g = grid();
    const int column = g->ColumnIndexOfField(field);
    QVERIFY(column >= 0);
    QVERIFY(g->Column(column).Visible);

    // The indicator title's drop-down lists every column; unticking one hides it.
    QVERIFY(g->IndicatorTitle()->isVisible());
    QTest::mouseClick(g->IndicatorTitle(), Qt::LeftButton);
    QTRY_VERIFY(g->ColumnMenu()->isVisible());
    const QList<QAction *> actions = g->ColumnMenu()->actions();
    QCOMPARE(actions.size(), g->ColumnCount());
    // Menu entries follow the visual order of the columns, so the entry for a column sits at its
    // position in VisualOrder.
    QAction *item = actions.at(g->VisualOrder().indexOf(column));
    QVERIFY(item->isChecked());
    // The entry's text ends with the last word of the column title.
    QVERIFY(item->text().endsWith(TitleWords(g->Column(column).Title).constLast()));
    item->trigger();
    g->ColumnMenu()->close();
    QVERIFY(!g->Column(column).Visible);
    QVERIFY(g->Header()->isSectionHidden(column));

    // Kept with the layout: hidden at the next start, and after the tab rebuilds its columns.
    restart(u"管理员"_s, u"admin"_s);
    m_form->ShowTab(tab);
    g = grid();
    QVERIFY(!g->Column(g->ColumnIndexOfField(field)).Visible);
    // Rebuilding the tab's columns keeps the hidden state.
    m_form->RefreshActiveTab();
    QVERIFY(!g->Column(g->ColumnIndexOfField(field)).Visible);

    // Ticked again, it is back; the last column shown cannot be unticked.
    g->ShowColumnMenu();
    QTRY_VERIFY(g->ColumnMenu()->isVisible());
    g->ColumnMenu()->actions().at(g->VisualOrder().indexOf(g->ColumnIndexOfField(field)))->trigger();
    g->ColumnMenu()->close();
    QVERIFY(g->Column(g->ColumnIndexOfField(field)).Visible);
    // Every column but 0 is hidden, so column 0 is the last one shown and its menu entry is
    // disabled.
    for (int c = 1; c < g->ColumnCount(); ++c)
        g->SetColumnVisible(c, false);
    g->ShowColumnMenu();
    QTRY_VERIFY(g->ColumnMenu()->isVisible());
    QVERIFY(!g->ColumnMenu()->actions().at(g->VisualOrder().indexOf(0))->isEnabled());
    g->ColumnMenu()->close();
}

void TestMainForm::reportColumnsShowTheirTexts_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<bool>("widthSaved"); // a width the person chose and DBGrid.ini kept
    QTest::newRow("收支单据报表") << u"收支单据报表"_s << false;
    QTest::newRow("待收待付单据报表") << u"待收待付单据报表"_s << false;
    QTest::newRow("财务统计") << u"财务统计"_s << false;
    QTest::newRow("收支单据报表, saved width") << u"收支单据报表"_s << true;
}

void TestMainForm::reportColumnsShowTheirTexts()
{
    QFETCH(QString, tab);
    QFETCH(bool, widthSaved);
    // Amounts as large as the program takes, the longest serial numbers of a day, and sums and a
    // running balance of ten digits before the point, as years of a busy shop reach.
    QStringList statements;
    // Eleven income vouchers with serials SZ-20090105901 to 911, each at 99,999,999.99, build a
    // large running balance on one day.
    for (int i = 1; i <= 11; ++i)
        statements << u"insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneyUser, MoneySum,"
                      " MoneyAdmin) values ('SZ-20090105%1', '财务收入', '2009-01-05', '现金', '张三', 99999999.99,"
                      " '管理员')"_s.arg(900 + i);
    statements << QStringList {
             u"insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneyUser, MoneySum, MoneyAdmin)"
             " values ('SZ-20090105998', '财务支出', '2009-01-05', '现金', '张三', 99999999.99, '管理员')"_s,
             u"insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneyUser, MoneySum, MoneyAdmin)"
             " values ('SZ-20090105999', '财务收入', '2009-01-05', '现金', '张三', 1268745.5, '管理员')"_s,
             u"insert into GetPayRecord (GetPaySerial, GetPayKind, GetPayDate, GetPayBook, GetPayUser, GetPaySum, GetPayAdmin)"
             " values ('DF20090105999', '待付记账', '2009-01-05', '现金', '李四', 99999999.99, '管理员')"_s};
    for (const QString &sql : std::as_const(statements)) {
        // Each statement goes through its own data module before start, so the window finds the
        // rows already written.
        TShareDM dm(m_folder->path());
        QVERIFY(dm.OpenDataFile(m_set->target()));
        QCOMPARE(dm.ExecSQL(sql), 1);
    }
    if (widthSaved) {
        QFile ini(m_folder->filePath(u"DBGrid.ini"_s));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // A saved width of 41 for MoneyOut in the money grid.
        ini.write("[MoneyDBGrid]\nDBGridEh1.MoneyOut=5,41,0,1,0,7,0\n");
    }
    start(u"管理员"_s, u"admin"_s);
    m_form->SpTBXMonthDate1->SetDate(QDate(2009, 1, 5));
    m_form->ShowTab(tab);
    QCoreApplication::processEvents();
    TReportGrid *grid = qobject_cast<TReportFrame *>(m_form->SpTBXTabControl1->currentWidget())->DBGridEh1;
    QVERIFY(grid->RowCount() > 0);

    const int saved = grid->ColumnIndexOfField(u"MoneyOut"_s);
    // A width the person saved is kept even when it is too narrow for the text.
    if (widthSaved)
        QCOMPARE(grid->Header()->sectionSize(saved), 41); // the person's choice wins
    // CutGridText lists the cells whose text does not fit, leaving out the given columns. Here
    // that is the saved column, whose narrow width is expected.
    const QString cut = TestSupport::CutGridText(grid, widthSaved ? QList<int>{saved} : QList<int>{});
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
}

QY_TEST_MAIN_ON_SCREEN(TestMainForm, 1366, 768)
#include "tst_mainform.moc"
