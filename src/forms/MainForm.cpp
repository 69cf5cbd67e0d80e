/*
 * Builds the main window of the bookkeeping program and runs its start, login and shutdown. The
 * constructor creates the actions, menus and toolbar, four report tabs between two splitter bars
 * and five panels docked on the left and right sides. It then creates each dialog once and hands
 * it to the frames that open it. After the first show, a queued StartSequence opens the data, asks
 * for a server password if one is needed and runs the login. Closing saves the window, dock and
 * column layouts to an ini file in the program path, and RestoreLayout reads them back at start.
 * Each side keeps its width and per-panel heights in a TSideLayout, which is captured before a
 * side or panel goes away and applied again when it comes back.
 */
#include "MainForm.h"

#include "AppImages.h"
#include "BookControlForm.h"
#include "BookEditorForm.h"
#include "BookHouseFrame.h"
#include "DataModule.h"
#include "FinanceStatFrame.h"
#include "GetPayEditorForm.h"
#include "GetPayReportFrame.h"
#include "Maker.h"
#include "GetPaySearchForm.h"
#include "LoginForm.h"
#include "MoneyCustomStatFrame.h"
#include "MoneyCustomStatSearchForm.h"
#include "MoneyEditorForm.h"
#include "MoneySearchForm.h"
#include "MoneyReportFrame.h"
#include "ReportQueries.h"
#include "Schema.h"
#include "ServerUri.h"
#include "Skins.h"
#include "SoftSettingForm.h"
#include "BillImportForm.h"
#include "SpTBXMonthDate.h"
#include "UserGuideFrame.h"
#include "xUtils.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A dock title with the caption and a button that folds the panel to its title (▲) and unfolds
// it again (▼). The main window does the folding, so that the side keeps its layout.
class TDockTitle : public QWidget
{
public:
    // The button only calls fold with the opposite of the current state. The window then calls
    // ShowFolded, so m_folded changes only through ShowFolded.
    TDockTitle(QDockWidget *dock, std::function<void(bool)> fold)
        : QWidget(dock)
    {
        setObjectName(u"DockTitle"_s);
        setAttribute(Qt::WA_StyledBackground); // the skins draw the caption bar
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(6, 2, 2, 2);
        m_caption = new QLabel(dock->windowTitle(), this);
        QFont f = m_caption->font();
        f.setBold(true);
        m_caption->setFont(f);
        m_button = new QToolButton(this);
        m_button->setObjectName(u"btnFold"_s);
        m_button->setAutoRaise(true);
        m_button->setFixedSize(16, 16);
        layout->addWidget(m_caption, 1);
        layout->addWidget(m_button);
        ShowFolded(false);
        QObject::connect(m_button, &QToolButton::clicked, this, [this, fold] { fold(!m_folded); });
    }
    bool Folded() const { return m_folded; }
    // Changes only the flag, the arrow and the tooltip. The panel's height is changed by the
    // window's SetFolded, which calls this.
    void ShowFolded(bool folded)
    {
        m_folded = folded;
        m_button->setArrowType(folded ? Qt::DownArrow : Qt::UpArrow);
        m_button->setToolTip(folded ? u"还原"_s : u"最小化"_s);
    }

private:
    QLabel *m_caption;
    QToolButton *m_button;
    bool m_folded = false;
};

// The feature list leaves out DockWidgetClosable, so a panel can be moved and floated but has no
// close button; panels are hidden only through the window's own commands.
QDockWidget *makePanel(TFormMain *window, const QString &name, const QString &caption, QWidget *content)
{
    auto *dock = new QDockWidget(caption, window);
    dock->setObjectName(name);
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    dock->setWidget(content);
    // A click on the fold button reaches FoldPanel, which also keeps the side's sizes.
    dock->setTitleBarWidget(new TDockTitle(dock, [window, dock](bool folded) { window->FoldPanel(dock, folded); }));
    return dock;
}

// A summary panel scrolls when the window leaves it less room than its figures need, rather
// than being drawn over its neighbours or the status bar; it is as wide as its figures.
class TPanelScroll : public QScrollArea
{
public:
    // widgetResizable lets the content follow the viewport, and the horizontal bar is always off,
    // so the panel's width has to come from minimumSizeHint below.
    TPanelScroll(QWidget *content, QWidget *parent)
        : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidget(content);
        viewport()->setAutoFillBackground(false);
        viewport()->installEventFilter(this);
        content->setAutoFillBackground(false);
    }
    QSize minimumSizeHint() const override
    {
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        // The width is the content's minimum plus room for a vertical scroll bar, so the bar never
        // covers the figures. For example, a content minimum of 140 and a 16-pixel bar ask for
        // 156.
        return QSize(widget()->minimumSizeHint().width() + bar, QScrollArea::minimumSizeHint().height());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Longer figures need a wider panel: tell the dock.
        if (event->type() == QEvent::LayoutRequest && (watched == viewport() || watched == widget()))
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

TDockTitle *titleOf(const QDockWidget *panel)
{
    // dynamic_cast gives null for a dock whose title bar is not a TDockTitle, and a null panel
    // gives null too, so callers test one pointer.
    return panel ? dynamic_cast<TDockTitle *>(panel->titleBarWidget()) : nullptr;
}

// Only when a browser is set up; never in a headless run.
bool browserConfigured()
{
    // The offscreen and minimal platforms draw no windows, so no browser is looked for.
    if (QGuiApplication::platformName() == u"offscreen"_s || QGuiApplication::platformName() == u"minimal"_s)
        return false;
    // A non-empty BROWSER variable counts as a browser being set up, without asking anything else.
    if (!qEnvironmentVariableIsEmpty("BROWSER"))
        return true;
    // Asks xdg-settings for the default browser. A process that fails to start, runs longer than
    // 1.5 seconds, exits with an error or prints nothing counts as no browser.
    QProcess p;
    p.start(u"xdg-settings"_s, {u"get"_s, u"default-web-browser"_s});
    if (!p.waitForFinished(1500))
        return false;
    return p.exitCode() == 0 && !p.readAllStandardOutput().trimmed().isEmpty();
}

// Gives the area names written as DockedTo in the layout file. Any area other than the four sides,
// NoDockWidgetArea included, gives None.
const char *kDockArea(Qt::DockWidgetArea area)
{
    switch (area) {
    case Qt::LeftDockWidgetArea:
        return "Left";
    case Qt::RightDockWidgetArea:
        return "Right";
    case Qt::TopDockWidgetArea:
        return "Top";
    case Qt::BottomDockWidgetArea:
        return "Bottom";
    default:
        return "None";
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

TSplitterBar::TSplitterBar(Qt::ArrowType pointing, QWidget *parent)
    : QWidget(parent)
    , m_pointing(pointing)
{
    // Seven pixels wide; the arrow drawn in paintEvent spans x 1 to 5.
    setFixedWidth(7);
    setCursor(Qt::PointingHandCursor);
    setToolTip(u"点击收起"_s);
}

void TSplitterBar::SetCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    setToolTip(collapsed ? u"点击展开"_s : u"点击收起"_s);
    // update() repaints the bar so the arrow turns over at once.
    update();
}

void TSplitterBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor base = palette().color(QPalette::Window);
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, base.lighter(112));
    g.setColorAt(1, base.darker(108));
    p.fillRect(rect(), g);
    p.setPen(base.darker(130));
    p.drawLine(0, 0, 0, height());
    p.drawLine(width() - 1, 0, width() - 1, height());
    // A small arrow in the middle pointing where a click moves the side.
    const bool left = (m_pointing == Qt::LeftArrow) != m_collapsed;
    const int cy = height() / 2;
    QPolygon arrow;
    if (left)
        arrow << QPoint(1, cy) << QPoint(5, cy - 5) << QPoint(5, cy + 5);
    else
        arrow << QPoint(5, cy) << QPoint(1, cy - 5) << QPoint(1, cy + 5);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(palette().color(QPalette::WindowText));
    p.setPen(Qt::NoPen);
    p.drawPolygon(arrow);
}

void TSplitterBar::mouseReleaseEvent(QMouseEvent *event)
{
    // A click counts only when the left button is released over the bar, so pressing and then
    // dragging off the bar cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

// ---------------------------------------------------------------------------------------------

TFormMain::TFormMain(TShareDM &dm, QWidget *parent)
    : QMainWindow(parent)
    , m_dm(dm)
{
    FormCreate();
}

TFormMain::~TFormMain()
{
    // Closing the window from the base destructor hides the docks; their signals must not
    // reach this half-destroyed window any more.
    const QList<QDockWidget *> docks = findChildren<QDockWidget *>();
    for (QDockWidget *dock : docks)
        disconnect(dock, nullptr, this, nullptr);
    // The tab control and the calendar are disconnected as well, so a current-tab or date change
    // while the children are torn down no longer calls this window's handlers.
    disconnect(SpTBXTabControl1, nullptr, this, nullptr);
    disconnect(SpTBXMonthDate1, nullptr, this, nullptr);
}

QString TFormMain::HomePage()
{
    return Maker::HomePage();
}

QString TFormMain::SupportEmail()
{
    return Maker::SupportEmail();
}

// The minimum is 850 by 540, with each value capped by the available area. A 1366 by 500 area
// gives 850 by 500.
QSize TFormMain::MinimumSizeOn(const QRect &available)
{
    return QSize(std::min(850, available.width()), std::min(540, available.height()));
}

void TFormMain::RestoreWindowGeometry()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a 1024 by 768 area is assumed.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    setMinimumSize(MinimumSizeOn(area));
    // Where the window was last time, maximised or not (kept on the screen it now has).
    bool restored = false;
    if (QFileInfo::exists(LayoutFile())) {
        const QSettings ini(LayoutFile(), QSettings::IniFormat);
        // restored is true only when the ini file reads without error and restoreGeometry accepts
        // the stored bytes. A missing key gives empty bytes, which restoreGeometry rejects.
        restored = ini.status() == QSettings::NoError && restoreGeometry(ini.value(u"FormMain/Geometry"_s).toByteArray());
    }
    // A screen narrower than 800 pixels always gets a maximised window, even after a restore.
    // Otherwise a window with no saved geometry is centred in the available area.
    if (area.width() < 800)
        setWindowState(windowState() | Qt::WindowMaximized);
    else if (!restored)
        move(area.center() - QPoint(width() / 2, height() / 2));
}

void TFormMain::FormCreate()
{
    setObjectName(u"FormMain"_s);
    setWindowIcon(AppImages::AppIcon());
    // This is the starting size, which a restored geometry later replaces.
    resize(900, 540);
    setDockNestingEnabled(true);
    m_selectedDate = QDate::currentDate();

    // createActions must run first, because createMenus and createDocks connect the actions it
    // makes. The frames made by createCentre must exist before the dialogs are handed to them
    // below.
    createActions();
    createMenus();
    createCentre();
    createDocks();
    createStatusBar();

    // Every dialog is made once and reused.
    FormLogin = new TFormLogin(m_dm, this);
    FormMoneyEditor = new TFormMoneyEditor(m_dm, this);
    FormMoneySearch = new TFormMoneySearch(m_dm, this);
    FormGetPayEditor = new TFormGetPayEditor(m_dm, this);
    FormGetPaySearch = new TFormGetPaySearch(m_dm, this);
    FormMoneyCustomStatSearch = new TFormMoneyCustomStatSearch(m_dm, this);
    FormSoftSetting = new TFormSoftSetting(m_dm, this);
    FormBillImport = new TFormBillImport(m_dm, this);
    connect(FormMoneyEditor, &TFormMoneyEditor::RefreshStatRequested, this, &TFormMain::PostRefreshStat);
    connect(FormGetPayEditor, &TFormGetPayEditor::RefreshStatRequested, this, &TFormMain::PostRefreshStat);
    // Settlements are entered in the one voucher editor.
    FormGetPayEditor->SetMoneyEditor(FormMoneyEditor);
    TFrameMoneyReport1->SetDialogs(FormMoneyEditor, FormMoneySearch);
    TFrameGetPayReport1->SetDialogs(FormGetPayEditor, FormGetPaySearch);
    TFrameCustomStat1->SetDialog(FormMoneyCustomStatSearch);
    FormBookEditor = new TFormBookEditor(m_dm, this);
    FormBookControl = new TFormBookControl(m_dm, *this, this);
    FormBookControl->SetEditors(FormMoneyEditor, FormGetPayEditor, FormBookEditor);
    TFrameBookHouse1->SetBookForms(FormBookControl, FormBookEditor);

    RestoreWindowGeometry();
    // Kind 0 goes to the frame in PanelDayStat, kind 1 to the frame in PanelMonthStat and kind 2
    // to the frame in PanelQuarterStat.
    TFrameFinanceStat1->SetPeriodKind(0);
    FrameFinanceStat1->SetPeriodKind(1);
    FrameFinanceStat2->SetPeriodKind(2);
    UpdateActions();
}

void TFormMain::createActions()
{
    // An image index below zero leaves the action without an icon. Those actions are placed only
    // in menus, and every toolbar action has an icon.
    const auto make = [this](const char *name, const QString &caption, int image) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        if (image >= 0)
            a->setIcon(AppImages::Icon32(image));
        return a;
    };
    ActionMoneyIn = make("ActionMoneyIn", u"财务收入"_s, 0);
    ActionMoneyOut = make("ActionMoneyOut", u"财务支出"_s, 1);
    ActionGet = make("ActionGet", u"待收记账"_s, 2);
    ActionPay = make("ActionPay", u"待付记账"_s, 3);
    ActionLeft = make("ActionLeft", u"左侧栏"_s, 10);
    ActionRight = make("ActionRight", u"右侧栏"_s, 11);
    ActionExit = make("ActionExit", u"退出系统"_s, 12);
    ActionReLogin = make("ActionReLogin", u"重新登录"_s, -1);
    ActionBackupData = make("ActionBackupData", u"备份数据"_s, -1);
    ActionRestoreData = make("ActionRestoreData", u"恢复数据"_s, -1);
    ActionClearData = make("ActionClearData", u"清空数据"_s, -1);
    ActionSetting = make("ActionSetting", u"参数设置"_s, -1);
    ActionImportBill = make("ActionImportBill", u"导入账单…"_s, -1);
    ActiontSysExit = make("ActiontSysExit", u"退出系统"_s, -1);
    ActionTime = make("ActionTime", u"系统时间"_s, -1);
    ActionGuide = make("ActionGuide", u"操作指南"_s, -1);
    ActionDay = make("ActionDay", u"当日财务状况"_s, -1);
    ActionMonth = make("ActionMonth", u"本月财务状况"_s, -1);
    ActionQutory = make("ActionQutory", u"本季度财务状况"_s, -1);
    // The side and panel actions are checkable, and UpdateActions sets their checks from the sides
    // and the panels.
    for (QAction *a : {ActionLeft, ActionRight, ActionTime, ActionGuide, ActionDay, ActionMonth, ActionQutory})
        a->setCheckable(true);

    connect(ActionMoneyIn, &QAction::triggered, this, &TFormMain::ActionMoneyInExecute);
    connect(ActionMoneyOut, &QAction::triggered, this, &TFormMain::ActionMoneyOutExecute);
    connect(ActionGet, &QAction::triggered, this, &TFormMain::ActionGetExecute);
    connect(ActionPay, &QAction::triggered, this, &TFormMain::ActionPayExecute);
    connect(ActionLeft, &QAction::triggered, this, [this] { ToggleSide(Qt::LeftDockWidgetArea); });
    connect(ActionRight, &QAction::triggered, this, [this] { ToggleSide(Qt::RightDockWidgetArea); });
    // ActionExit on the toolbar and ActiontSysExit in the 系统 menu both only close the window,
    // which runs closeEvent and so saves the layout.
    connect(ActionExit, &QAction::triggered, this, &QWidget::close);
    connect(ActiontSysExit, &QAction::triggered, this, &QWidget::close);
    connect(ActionReLogin, &QAction::triggered, this, &TFormMain::ActionReLoginExecute);
    connect(ActionBackupData, &QAction::triggered, this, &TFormMain::ActionBackupDataExecute);
    connect(ActionRestoreData, &QAction::triggered, this, &TFormMain::ActionRestoreDataExecute);
    connect(ActionClearData, &QAction::triggered, this, &TFormMain::ActionClearDataExecute);
    connect(ActionSetting, &QAction::triggered, this, &TFormMain::ActionSettingExecute);
    connect(ActionImportBill, &QAction::triggered, this, &TFormMain::ActionImportBillExecute);
}

void TFormMain::createMenus()
{
    QMenu *system = menuBar()->addMenu(u"系统"_s);
    system->addAction(ActionReLogin);
    system->addSeparator();
    system->addAction(ActionBackupData);
    system->addAction(ActionRestoreData);
    system->addAction(ActionClearData);
    system->addAction(ActionImportBill);
    system->addSeparator();
    SkinMenu = system->addMenu(u"更换皮肤"_s);
    SkinGroup = new QActionGroup(this);
    // Each skin name gets one checkable entry, and the exclusive group keeps one checked. The name
    // in the action's data is what ApplySkin compares with the skin actually applied.
    for (const QString &skin : Skins::SkinNames()) {
        QAction *a = SkinMenu->addAction(skin);
        a->setCheckable(true);
        a->setData(skin);
        SkinGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, skin] { ApplySkin(skin); });
    }
    system->addAction(ActionSetting);
    system->addSeparator();
    system->addAction(ActiontSysExit);

    QMenu *view = menuBar()->addMenu(u"查看"_s);
    for (QAction *a : {ActionTime, ActionGuide, ActionDay, ActionMonth, ActionQutory})
        view->addAction(a);
    QMenu *help = menuBar()->addMenu(u"帮助"_s);
    SpTBXItem7 = help->addAction(u"在线服务"_s);
    // 在线服务 opens the home page through the same handler as the status-bar item.
    connect(SpTBXItem7, &QAction::triggered, this, &TFormMain::SpTBXItem5Click);
    // The states follow the user and the panels whenever a menu opens.
    for (QMenu *m : {system, view, help})
        connect(m, &QMenu::aboutToShow, this, &TFormMain::UpdateActions);

    Toolbar1 = addToolBar(u"工具栏"_s);
    Toolbar1->setObjectName(u"Toolbar1"_s);
    Toolbar1->setIconSize(QSize(32, 32));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Toolbar1->setMovable(false);
    Toolbar1->addAction(ActionMoneyIn);
    Toolbar1->addAction(ActionMoneyOut);
    Toolbar1->addAction(ActionGet);
    Toolbar1->addAction(ActionPay);
    Toolbar1->addSeparator();
    Toolbar1->addAction(ActionLeft);
    Toolbar1->addAction(ActionRight);
    Toolbar1->addSeparator();
    Toolbar1->addAction(ActionExit);
}

void TFormMain::createCentre()
{
    auto *centre = new QWidget(this);
    auto *layout = new QHBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Splitter1 sits left of the tabs and points left; Splitter2 sits right and points right. A
    // click on either one toggles its own side.
    Splitter1 = new TSplitterBar(Qt::LeftArrow, centre);
    Splitter1->setObjectName(u"Splitter1"_s);
    Splitter2 = new TSplitterBar(Qt::RightArrow, centre);
    Splitter2->setObjectName(u"Splitter2"_s);
    connect(Splitter1, &TSplitterBar::clicked, this, [this] { ToggleSide(Qt::LeftDockWidgetArea); });
    connect(Splitter2, &TSplitterBar::clicked, this, [this] { ToggleSide(Qt::RightDockWidgetArea); });

    SpTBXTabControl1 = new QTabWidget(centre);
    SpTBXTabControl1->setObjectName(u"SpTBXTabControl1"_s);
    SpTBXTabControl1->setIconSize(QSize(20, 20));
    TFrameBookHouse1 = new TFrameBookHouse(m_dm, *this, this);
    TFrameMoneyReport1 = new TFrameMoneyReport(m_dm, this);
    TFrameGetPayReport1 = new TFrameGetPayReport(m_dm, this);
    TFrameCustomStat1 = new TFrameCustomStat(m_dm, *this, this);
    // The sheet numbers do not follow the tab order: sheet 3 is the first tab, then sheet 2, sheet
    // 1 and sheet 4. RefreshActiveTab compares the current widget with these pointers.
    SpTBXTabSheet3 = TFrameBookHouse1;
    SpTBXTabSheet2 = TFrameMoneyReport1;
    SpTBXTabSheet1 = TFrameGetPayReport1;
    SpTBXTabSheet4 = TFrameCustomStat1;
    SpTBXTabControl1->addTab(SpTBXTabSheet3, AppImages::Icon32(6), u"账簿管理"_s);
    SpTBXTabControl1->addTab(SpTBXTabSheet2, AppImages::Icon32(7), u"收支单据报表"_s);
    SpTBXTabControl1->addTab(SpTBXTabSheet1, AppImages::Icon32(8), u"待收待付单据报表"_s);
    SpTBXTabControl1->addTab(SpTBXTabSheet4, AppImages::Icon32(9), u"财务统计"_s);
    SpTBXTabControl1->setCurrentIndex(0);
    // Connected after the tabs are added and the first tab is chosen, so building the tabs loads
    // no report before login.
    connect(SpTBXTabControl1, &QTabWidget::currentChanged, this, &TFormMain::SpTBXTabControl1ActiveTabChange);

    layout->addWidget(Splitter1);
    layout->addWidget(SpTBXTabControl1, 1);
    layout->addWidget(Splitter2);
    setCentralWidget(centre);
}

void TFormMain::createDocks()
{
    SpTBXMonthDate1 = new TSpTBXMonthDate(this);
    SpTBXMonthDate1->setObjectName(u"SpTBXMonthDate1"_s);
    TFrameUserGuide1 = new TFrameUserGuide(m_dm, this);
    // The left side holds the calendar above the guide; the right side stacks the day, month and
    // quarter summaries.
    PanelSystime = makePanel(this, u"PanelSystime"_s, u"系统时间"_s, SpTBXMonthDate1);
    PanelGuide = makePanel(this, u"PanelGuide"_s, u"操作指南"_s, TFrameUserGuide1);
    addDockWidget(Qt::LeftDockWidgetArea, PanelSystime);
    splitDockWidget(PanelSystime, PanelGuide, Qt::Vertical);

    TFrameFinanceStat1 = new TFrameFinanceStat(m_dm, *this, this);
    FrameFinanceStat1 = new TFrameFinanceStat(m_dm, *this, this);
    FrameFinanceStat2 = new TFrameFinanceStat(m_dm, *this, this);
    TFrameFinanceStat1->setObjectName(u"TFrameFinanceStat1"_s);
    FrameFinanceStat1->setObjectName(u"FrameFinanceStat1"_s);
    FrameFinanceStat2->setObjectName(u"FrameFinanceStat2"_s);
    PanelDayStat = makePanel(this, u"PanelDayStat"_s, u"当日财务状况"_s, new TPanelScroll(TFrameFinanceStat1, this));
    PanelMonthStat = makePanel(this, u"PanelMonthStat"_s, u"本月财务状况"_s, new TPanelScroll(FrameFinanceStat1, this));
    PanelQuarterStat =
        makePanel(this, u"PanelQuarterStat"_s, u"本季度财务状况"_s, new TPanelScroll(FrameFinanceStat2, this));
    addDockWidget(Qt::RightDockWidgetArea, PanelDayStat);
    splitDockWidget(PanelDayStat, PanelMonthStat, Qt::Vertical);
    splitDockWidget(PanelMonthStat, PanelQuarterStat, Qt::Vertical);
    // The design layout, fitted to the window when the layout is restored.
    m_leftLayout.width = 185;
    // Heights are in pixels per panel. RestoreLayout may replace them with saved values, and
    // ApplySide passes them on to resizeDocks.
    m_leftLayout.heights = {{PanelSystime, 230}, {PanelGuide, 160}};
    m_rightLayout.width = 152;
    m_rightLayout.heights = {{PanelDayStat, 200}, {PanelMonthStat, 200}, {PanelQuarterStat, 200}};
    // Applied once now, so the sides start at the design sizes even when no layout file exists.
    ApplySide(Qt::LeftDockWidgetArea, m_leftLayout);
    ApplySide(Qt::RightDockWidgetArea, m_rightLayout);

    const QList<QPair<QAction *, QDockWidget *>> views = {
        {ActionTime, PanelSystime}, {ActionGuide, PanelGuide}, {ActionDay, PanelDayStat},
        {ActionMonth, PanelMonthStat}, {ActionQutory, PanelQuarterStat}};
    // Each view action shows or hides its panel through SetPanelShown. Any visibility change of a
    // panel, including one caused by a collapse, updates the checks of all actions.
    for (const auto &[action, dock] : views) {
        QDockWidget *panel = dock;
        connect(action, &QAction::triggered, this, [this, panel](bool checked) { SetPanelShown(panel, checked); });
        connect(panel, &QDockWidget::visibilityChanged, this, &TFormMain::UpdateActions);
    }
    connect(SpTBXMonthDate1, &TSpTBXMonthDate::DateChanged, this, &TFormMain::SpTBXMonthDate1DateChanged);
}

void TFormMain::createStatusBar()
{
    tbxItemLoginUser = new QLabel(u"当前用户："_s, this);
    tbxItemLoginUser->setObjectName(u"tbxItemLoginUser"_s);
    tbxItemLoginUser->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tbxItemLoginUser->setMinimumWidth(140);
    SpTBXItem5 = new QLabel(this);
    SpTBXItem5->setObjectName(u"SpTBXItem5"_s);
    // The email label gets its text now; the home-page label SpTBXItem5 gets its text later, in
    // RestoreLayout.
    SpTBXItem22 = new QLabel(u"Email："_s + SupportEmail(), this);
    SpTBXItem22->setObjectName(u"SpTBXItem22"_s);
    for (QLabel *l : {SpTBXItem5, SpTBXItem22}) {
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }
    SpTBXItem5->setToolTip(u"打开官方网站"_s);
    SpTBXItem22->setToolTip(u"复制邮件地址"_s);
    statusBar()->addWidget(tbxItemLoginUser);
    statusBar()->addPermanentWidget(SpTBXItem5);
    statusBar()->addPermanentWidget(SpTBXItem22);
    // The clickable items are labels; their clicks come through this window's event filter.
}

bool TFormMain::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on one of the two labels counts as a click. Every event still
    // goes on to the base class filter.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == SpTBXItem5)
            SpTBXItem5Click();
        else if (watched == SpTBXItem22)
            SpTBXItem22Click();
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- showing, closing and the start sequence ---------------------------------------------------

void TFormMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // m_started lets only the first show start the sequence; every later show does nothing more.
    if (!m_started) {
        m_started = true;
        // After the window is on screen, as the first show handler of the program.
        QMetaObject::invokeMethod(this, &TFormMain::StartSequence, Qt::QueuedConnection);
    }
}

void TFormMain::StartSequence()
{
    m_started = true;
    // The home page opens with one chance in five per start, since bounded(5) gives 0 to 4, and
    // only where a browser is set up.
    if (QRandomGenerator::global()->bounded(5) == 3 && browserConfigured())
        m_dm.OpenUrl(QUrl(HomePage()));
    setWindowTitle(u"青柚流水帐"_s);
    // The layout, the skin and the column layouts are restored before the data is opened, so they
    // do not wait for the login.
    RestoreLayout();

    // Any connection left open is closed first, so the open below starts fresh.
    if (m_dm.IsConnected())
        m_dm.CloseConnection();
    // The data file of the program folder, or the server its connection file names.
    QString error;
    const QString target = m_dm.StartTarget(&error);
    // An empty target means there is nothing to open. StartTarget's error text is shown and the
    // window closes.
    if (target.isEmpty()) {
        m_dm.ShowMessageBox(error, mtError, mbOK);
        close();
        return;
    }
    // The open takes the data file's lock first; a restore chosen in the last run is applied
    // only then, and only when no other program has the file open.
    TShareDM::OpenError code = TShareDM::OpenError::None;
    const auto open = [&] { return m_dm.OpenDataFile(target, true, &error, &code); };
    bool opened = open();
    // A server whose password ~/.pgpass does not give: ask until it is right or the person gives
    // up, which ends the program without a word (nothing was opened, nothing is written).
    for (bool again = false; !opened && code == TShareDM::OpenError::NeedsPassword; again = true) {
        bool ok = false;
        const QString password = m_dm.AskServerPassword(ServerUri::Display(target), &ok, again);
        if (!ok) {
            m_dm.SetServerPassword(QString());
            close();
            return;
        }
        m_dm.SetServerPassword(password);
        opened = open();
    }
    // The password is cleared once the loop ends, whether or not the open worked, so it is held
    // only while opening.
    m_dm.SetServerPassword(QString());
    const TRestoreOutcome &restore = m_dm.StagedRestoreOutcome();
    // A staged restore is reported only when it was tried. None and Blocked show nothing, Applied
    // shows an information box and any other state shows an error box.
    if (restore.state != TRestoreOutcome::State::None && restore.state != TRestoreOutcome::State::Blocked)
        m_dm.ShowMessageBox(restore.message,
                            restore.state == TRestoreOutcome::State::Applied ? mtInformation : mtError, mbOK);
    if (!opened) {
        // A missing data file gets its own message; every other failure shows the open's error
        // text.
        if (code == TShareDM::OpenError::Missing)
            m_dm.ShowMessageBox(u"数据库文件丢失！"_s, mtInformation, mbOK);
        else
            m_dm.ShowMessageBox(error, mtError, mbOK);
        close();
        return;
    }
    m_dm.CreateMaintenance();
    // Cancelling the first login closes the window.
    if (!LoginStep())
        close();
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    // The close is always accepted, after the layout has been saved.
    SaveLayout();
    event->accept();
}

bool TFormMain::LoginStep()
{
    // A cancelled login returns false. ActionReLoginExecute ignores the result, so a cancelled
    // re-login leaves the window open.
    if (FormLogin->exec() != QDialog::Accepted)
        return false;
    ShowTab(u"账簿管理"_s);
    RefreshActiveTab();
    PostRefreshStat();
    // The status bar names the user only after a successful login.
    tbxItemLoginUser->setText(u"当前用户："_s + m_dm.LoginUser().UserName);
    UpdateActions();
    return true;
}

// --- tabs, calendar and the summary message ------------------------------------------------------

void TFormMain::RefreshActiveTab()
{
    // Nothing to show before a user logged in.
    if (!m_dm.LoggedIn())
        return;
    QWidget *active = SpTBXTabControl1->currentWidget();
    // Each tab has its own reload call. A current widget that matches none of the sheets, or no
    // current tab at all, does nothing.
    if (active == SpTBXTabSheet1)
        TFrameGetPayReport1->RefreshReport();
    else if (active == SpTBXTabSheet2)
        TFrameMoneyReport1->RefreshReport();
    else if (active == SpTBXTabSheet3)
        TFrameBookHouse1->LoadBooks();
    else if (active == SpTBXTabSheet4)
        TFrameCustomStat1->BuildStatistics();
}

void TFormMain::ShowTab(const QString &caption)
{
    // Tabs are found by their caption; a caption that matches no tab does nothing.
    for (int i = 0; i < SpTBXTabControl1->count(); ++i) {
        if (SpTBXTabControl1->tabText(i) != caption)
            continue;
        // Choosing the tab that is already current emits no currentChanged, so that tab is
        // refreshed directly.
        if (SpTBXTabControl1->currentIndex() == i)
            RefreshActiveTab();
        else
            SpTBXTabControl1->setCurrentIndex(i); // the tab change reloads it
        return;
    }
}

void TFormMain::SpTBXTabControl1ActiveTabChange(int)
{
    RefreshActiveTab();
}

// All three report frames get the filters for the picked date at once, whatever tab shows, so a
// later tab switch already loads that date. The get-pay frame's MoneyFilter is set here and
// cleared again by a confirmed search in that frame.
void TFormMain::SpTBXMonthDate1DateChanged(const QDate &date)
{
    m_selectedDate = date;
    const ReportQueries::TCalendarFilters f = ReportQueries::CalendarFilters(date);
    TFrameMoneyReport1->FilterList.setValue(u"MoneyBaseFilter"_s, f.MoneyBaseFilter);
    TFrameMoneyReport1->FilterList.setValue(u"MoneyDateFilter"_s, f.MoneyDateFilter);
    TFrameGetPayReport1->FilterList.setValue(u"GetPayFilter"_s, f.GetPayFilter);
    TFrameGetPayReport1->FilterList.setValue(u"MoneyFilter"_s, f.MoneyFilter);
    TFrameCustomStat1->FilterList.setValue(u"MoneyBaseFilter"_s, f.StatMoneyBaseFilter);
    TFrameCustomStat1->FilterList.setValue(u"MoneyDateFilter"_s, f.StatMoneyDateFilter);
    TFrameCustomStat1->FilterList.setValue(u"GetPayRecordFilter"_s, f.StatGetPayRecordFilter);
    if (m_dm.LoggedIn() && !m_reloadPending) {
        // The calendar may report one pick twice; the reports reload once per pick.
        m_reloadPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The flag drops before the reload, so a pick made during the reload queues a new
                // one.
                m_reloadPending = false;
                RefreshActiveTab();
                PostRefreshStat();
            },
            Qt::QueuedConnection);
    }
}

TFilterList &TFormMain::MoneyReportFilter()
{
    // Hands out the frame's own filter list, so changes made through it take effect at that
    // frame's next refresh.
    return TFrameMoneyReport1->FilterList;
}

TFilterList &TFormMain::GetPayReportFilter()
{
    return TFrameGetPayReport1->FilterList;
}

void TFormMain::PostRefreshStat()
{
    // Posted rather than run at once, so the refresh happens after the caller has returned to the
    // event loop. Each call posts its own event.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(WM_REFRESHSTAT)));
}

void TFormMain::customEvent(QEvent *event)
{
    // Any other custom event goes on to the base class.
    if (int(event->type()) != WM_REFRESHSTAT) {
        QMainWindow::customEvent(event);
        return;
    }
    if (m_dm.IsBusy()) {
        // Arrived while a long report lets its progress dialog breathe: once it is done.
        QTimer::singleShot(50, this, &TFormMain::PostRefreshStat);
        return;
    }
    TFrameFinanceStat1->RefreshSummary();
    FrameFinanceStat1->RefreshSummary();
    FrameFinanceStat2->RefreshSummary();
    // The count rises only for a refresh that ran, just before SummaryRefreshed is emitted.
    ++m_refreshStatCount;
    Q_EMIT SummaryRefreshed();
}

// --- layout ----------------------------------------------------------------------------------------

QString TFormMain::LayoutFile() const
{
    // GetAppPath's result is joined directly to the file name, so it has to end in a separator.
    return m_dm.GetAppPath() + u"Postion.ini"_s;
}

void TFormMain::RestoreLayout()
{
    SpTBXItem5->setText(u"官方网站："_s + HomePage());
    QString path = m_dm.ReadStringSetting(u"AutoPath"_s, QString());
    // With no AutoPath setting yet, a folder path is built from LastFixedDrive, written back and
    // created on disk, so later runs find the setting already there.
    if (path.isEmpty()) {
        path = TShareDM::LastFixedDrive() + u"青柚流水帐"_s + u"备份"_s;
        m_dm.WriteStringSetting(u"AutoPath"_s, path);
        QDir().mkpath(path);
    }
    // The quarter panel's wish to be shown starts from the FinanceQutory setting, which defaults
    // to hidden. A Visible entry in the ini file below overrides it.
    m_panelShown[PanelQuarterStat] = m_dm.ReadBoolSetting(u"FinanceQutory"_s, false);

    if (QFileInfo::exists(LayoutFile())) {
        QSettings ini(LayoutFile(), QSettings::IniFormat);
        if (ini.status() == QSettings::NoError) {
            // restoreState puts the docks back in their places before the side widths, fold states
            // and heights are read.
            restoreState(ini.value(u"FormMain/State"_s).toByteArray());
            // Files of earlier versions name the panels that a collapse hid, as hidden ones.
            QStringList hiddenByCollapse;
            // Reads one side's width, its collapsed state and the old CollapsedPanels list.
            // Missing keys keep the design width and leave the side expanded.
            const auto side = [&](const QString &key, TSplitterBar *bar, TSideLayout &layout) {
                layout.width = ini.value(key + u"/SplitterRestorePos"_s, layout.width).toInt();
                bar->SetCollapsed(ini.value(key + u"/Collapsed"_s, false).toBool());
                hiddenByCollapse += ini.value(key + u"/CollapsedPanels"_s).toStringList();
            };
            side(u"FormMain.Splitter1"_s, Splitter1, m_leftLayout);
            side(u"FormMain.Splitter2"_s, Splitter2, m_rightLayout);
            const QList<QDockWidget *> docks = findChildren<QDockWidget *>();
            for (QDockWidget *dock : docks) {
                const QString group = u"FormMain."_s + dock->objectName() + u'/';
                if (ini.contains(group + u"Visible"_s))
                    m_panelShown[dock] = ini.value(group + u"Visible"_s).toBool();
                if (hiddenByCollapse.contains(dock->objectName()))
                    m_panelShown[dock] = true;
                // The fold is set before any heights are applied, because ApplySide skips folded
                // panels.
                SetFolded(dock, ini.value(group + u"Minimized"_s, false).toBool());
                const int height = ini.value(group + u"Height"_s, 0).toInt();
                // Only a positive saved height replaces the design height. The side is found after
                // restoreState, so the height goes to the side the panel now sits on.
                if (height > 0)
                    (SideOf(dock) == Qt::LeftDockWidgetArea ? m_leftLayout : m_rightLayout).heights[dock] = height;
            }
        }
    }
    const QList<QDockWidget *> docks = findChildren<QDockWidget *>();
    // Visibility is applied only after both sides' collapsed states are known, because a panel on
    // a collapsed side stays hidden.
    for (QDockWidget *dock : docks)
        ApplyPanelVisibility(dock);
    // Sizes saved in a larger (say maximised) window are weights for the window as it is now.
    for (const Qt::DockWidgetArea area : {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea}) {
        if (!SideCollapsed(area))
            ApplySide(area, area == Qt::LeftDockWidgetArea ? m_leftLayout : m_rightLayout);
    }
    // The second argument is the skin used when none has been saved.
    ApplySkin(m_dm.ReadStringSetting(u"SoftSkin"_s, u"Office 2007 Blue"_s));
    // The working date is today at every start, whatever date was picked in the last run.
    m_dm.SetWorkDate(QDate::currentDate());
    TFrameMoneyReport1->LoadColumnLayout();
    TFrameGetPayReport1->LoadColumnLayout();
    TFrameCustomStat1->LoadColumnLayout();
    UpdateActions();
}

void TFormMain::SaveLayout()
{
    m_dm.WriteStringSetting(u"SoftSkin"_s, Skins::CurrentSkin());
    m_dm.WriteBoolSetting(u"FinanceQutory"_s, PanelShown(PanelQuarterStat));

    // An expanded side's current sizes are captured first. A collapsed side keeps the sizes
    // captured when it collapsed, because its panels are hidden now.
    for (const Qt::DockWidgetArea area : {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea}) {
        if (!SideCollapsed(area))
            (area == Qt::LeftDockWidgetArea ? m_leftLayout : m_rightLayout) = CaptureSide(area);
    }
    QSettings ini(LayoutFile(), QSettings::IniFormat);
    // clear() removes every key first, so keys that are no longer written, such as
    // CollapsedPanels, do not stay in the file.
    ini.clear();
    ini.setValue(u"FormMain/Geometry"_s, saveGeometry());
    ini.setValue(u"FormMain/State"_s, saveState());
    const QList<QDockWidget *> docks = findChildren<QDockWidget *>();
    for (QDockWidget *dock : docks) {
        const QString group = u"FormMain."_s + dock->objectName() + u'/';
        // Visible stores the wish, not whether the dock shows; a panel hidden by a collapsed side
        // is still saved as shown.
        ini.setValue(group + u"Visible"_s, PanelShown(dock));
        ini.setValue(group + u"DockedTo"_s, QString::fromLatin1(kDockArea(dockWidgetArea(dock))));
        ini.setValue(group + u"Floating"_s, dock->isFloating());
        ini.setValue(group + u"Minimized"_s, PanelFolded(dock));
        const TSideLayout &layout = SideOf(dock) == Qt::LeftDockWidgetArea ? m_leftLayout : m_rightLayout;
        // A height is written only when it is positive, which matches RestoreLayout ignoring zero.
        if (layout.heights.value(dock) > 0)
            ini.setValue(group + u"Height"_s, layout.heights.value(dock));
    }
    const auto side = [&](const QString &key, Qt::DockWidgetArea area, const TSideLayout &layout) {
        ini.setValue(key + u"/SplitterRestorePos"_s, layout.width);
        ini.setValue(key + u"/Collapsed"_s, SideCollapsed(area));
    };
    side(u"FormMain.Splitter1"_s, Qt::LeftDockWidgetArea, m_leftLayout);
    side(u"FormMain.Splitter2"_s, Qt::RightDockWidgetArea, m_rightLayout);
    // sync() writes the file now, before the frames save their own column layouts.
    ini.sync();
    TFrameMoneyReport1->SaveColumnLayout();
    TFrameGetPayReport1->SaveColumnLayout();
    TFrameCustomStat1->SaveColumnLayout();
}

void TFormMain::ApplySkin(const QString &name)
{
    // The menu check and the calendar follow the name Skins::ApplySkin returns, not the name that
    // was asked for.
    const QString applied = Skins::ApplySkin(name);
    for (QAction *a : SkinGroup->actions())
        a->setChecked(a->data().toString() == applied);
    SpTBXMonthDate1->SetSkinName(applied);
}

// --- side docks ----------------------------------------------------------------------------------

QList<QDockWidget *> TFormMain::Docks(Qt::DockWidgetArea area) const
{
    QList<QDockWidget *> out;
    const QList<QDockWidget *> docks = findChildren<QDockWidget *>();
    for (QDockWidget *d : docks) {
        // A floating dock belongs to neither side.
        if (!d->isFloating() && dockWidgetArea(d) == area)
            out << d;
    }
    return out;
}

QList<QDockWidget *> TFormMain::SidePanels(Qt::DockWidgetArea area) const
{
    QList<QDockWidget *> panels = Docks(area);
    // Panels are sorted from top to bottom by y. stable_sort keeps the creation order for docks
    // with equal y.
    std::stable_sort(panels.begin(), panels.end(),
                     [](const QDockWidget *a, const QDockWidget *b) { return a->y() < b->y(); });
    return panels;
}

Qt::DockWidgetArea TFormMain::SideOf(QDockWidget *panel) const
{
    // A null or floating panel gives NoDockWidgetArea, and SideCollapsed treats that area as never
    // collapsed.
    return panel && !panel->isFloating() ? dockWidgetArea(panel) : Qt::NoDockWidgetArea;
}

bool TFormMain::SideCollapsed(Qt::DockWidgetArea area) const
{
    if (area == Qt::LeftDockWidgetArea)
        return Splitter1->Collapsed();
    if (area == Qt::RightDockWidgetArea)
        return Splitter2->Collapsed();
    return false;
}

void TFormMain::ApplyPanelVisibility(QDockWidget *panel)
{
    // A panel shows only when it is wanted and its side is expanded. For example, 当日财务状况 wanted on
    // a collapsed right side stays hidden.
    const bool show = PanelShown(panel) && !SideCollapsed(SideOf(panel));
    // isHidden equal to show means the current state is wrong, so setVisible runs only when
    // something changes.
    if (panel->isHidden() == show)
        panel->setVisible(show);
}

void TFormMain::SetPanelShown(QDockWidget *panel, bool shown)
{
    m_panelShown[panel] = shown;
    const Qt::DockWidgetArea area = SideOf(panel);
    // A panel asked for on a collapsed side brings the side back.
    if (shown && SideCollapsed(area))
        ToggleSide(area);
    else
        ApplyPanelVisibility(panel);
    UpdateActions();
}

bool TFormMain::PanelFolded(QDockWidget *panel) const
{
    const TDockTitle *title = titleOf(panel);
    return title && title->Folded();
}

void TFormMain::SetFolded(QDockWidget *panel, bool folded)
{
    TDockTitle *title = titleOf(panel);
    // A dock without a TDockTitle or without content is left as it is.
    if (!title || !panel->widget())
        return;
    // Folded, the panel is its caption only and the rest of the side goes to its neighbours.
    // The content stays (at no height): a hidden one would make the panel, and with it the
    // whole side, as narrow as the caption.
    panel->widget()->setMaximumHeight(folded ? 0 : QWIDGETSIZE_MAX);
    title->ShowFolded(folded);
}

void TFormMain::FoldPanel(QDockWidget *panel, bool folded)
{
    // A fold to the state the panel already has does nothing, so the sizes are never captured over
    // an existing fold.
    if (!panel || PanelFolded(panel) == folded)
        return;
    const Qt::DockWidgetArea area = SideOf(panel);
    // Size handling applies only to a panel docked on an expanded left or right side; any other
    // panel only folds.
    const bool side = (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea) && !SideCollapsed(area);
    TSideLayout &layout = area == Qt::LeftDockWidgetArea ? m_leftLayout : m_rightLayout;
    // The sizes are captured before a fold, while the panel still has its height, and an unfold
    // applies them again.
    if (side && folded)
        layout = CaptureSide(area);
    SetFolded(panel, folded);
    // The side keeps its width; unfolding gives back the heights from before the fold.
    if (side)
        ApplySide(area, layout);
}

TFormMain::TSideLayout TFormMain::CaptureSide(Qt::DockWidgetArea area) const
{
    // Panels that are folded or hidden now keep the sizes they had before.
    TSideLayout layout = area == Qt::LeftDockWidgetArea ? m_leftLayout : m_rightLayout;
    int width = 0;
    for (QDockWidget *panel : SidePanels(area)) {
        if (panel->isHidden())
            continue;
        // The side's width is the width of its widest visible panel. With no visible panel the
        // stored width stays.
        width = std::max(width, panel->width());
        if (!PanelFolded(panel))
            layout.heights[panel] = panel->height();
    }
    if (width > 0)
        layout.width = width;
    return layout;
}

void TFormMain::ApplySide(Qt::DockWidgetArea area, const TSideLayout &layout)
{
    QList<QDockWidget *> panels;
    QList<int> heights;
    QDockWidget *first = nullptr;
    for (QDockWidget *panel : SidePanels(area)) {
        if (panel->isHidden())
            continue;
        // The width is set through the first visible panel alone, for the whole column.
        if (!first)
            first = panel;
        // Folded panels and panels with no stored height get no size of their own; resizeDocks
        // fits them around the others.
        if (!PanelFolded(panel) && layout.heights.value(panel) > 0) {
            panels << panel;
            heights << layout.heights.value(panel);
        }
    }
    // A side with no visible panel is left unchanged.
    if (!first)
        return;
    if (layout.width > 0)
        resizeDocks({first}, {layout.width}, Qt::Horizontal);
    if (!panels.isEmpty())
        resizeDocks(panels, heights, Qt::Vertical);
}

void TFormMain::ToggleSide(Qt::DockWidgetArea area)
{
    TSplitterBar *bar = area == Qt::LeftDockWidgetArea ? Splitter1 : Splitter2;
    TSideLayout &layout = area == Qt::LeftDockWidgetArea ? m_leftLayout : m_rightLayout;
    // The side goes and comes back as it was; each panel keeps its own visibility.
    const bool collapse = !bar->Collapsed();
    // The sizes are captured before collapsing, while the panels still show. Expanding applies
    // them again after the panels are visible.
    if (collapse)
        layout = CaptureSide(area);
    bar->SetCollapsed(collapse);
    for (QDockWidget *panel : Docks(area))
        ApplyPanelVisibility(panel);
    if (!collapse)
        ApplySide(area, layout);
    UpdateActions();
}

QMenu *TFormMain::createPopupMenu()
{
    // The panels are shown and hidden through their own commands, never behind their backs.
    auto *menu = new QMenu(this);
    for (QAction *a : {ActionTime, ActionGuide, ActionDay, ActionMonth, ActionQutory})
        menu->addAction(a);
    menu->addSeparator();
    menu->addAction(ActionLeft);
    menu->addAction(ActionRight);
    return menu;
}

void TFormMain::UpdateActions()
{
    const TLoginUser &user = m_dm.LoginUser();
    // Restore, clear and settings follow the logged-in user's rights, and clearing needs the admin
    // user name itself.
    ActionRestoreData->setEnabled(user.UserRestore);
    ActionClearData->setEnabled(user.UserName == TLoginUser::AdminName());
    ActionSetting->setEnabled(user.UserSetting);
    // The side actions are checked while their side is expanded. The panel actions follow
    // PanelShown, so a panel hidden by a collapse stays checked.
    ActionLeft->setChecked(!SideCollapsed(Qt::LeftDockWidgetArea));
    ActionRight->setChecked(!SideCollapsed(Qt::RightDockWidgetArea));
    ActionTime->setChecked(PanelShown(PanelSystime));
    ActionGuide->setChecked(PanelShown(PanelGuide));
    ActionDay->setChecked(PanelShown(PanelDayStat));
    ActionMonth->setChecked(PanelShown(PanelMonthStat));
    ActionQutory->setChecked(PanelShown(PanelQuarterStat));
}

// --- commands ----------------------------------------------------------------------------------------

void TFormMain::SpTBXItem5Click()
{
    m_dm.OpenPage(QUrl(HomePage()), u"网页"_s);
}

void TFormMain::SpTBXItem22Click()
{
    // Copies the support address to the clipboard and then confirms this in a message.
    QGuiApplication::clipboard()->setText(SupportEmail());
    m_dm.ShowMessageBox(u"E-mail:"_s + SupportEmail() + u"已经复制到粘贴板"_s, mtInformation, mbOK);
}

void TFormMain::OpenMoneyEditor(const QString &kind)
{
    // CheckCreateRight gates every new voucher, and only an accepted editor reloads the current
    // tab.
    if (!m_dm.CheckCreateRight())
        return;
    FormMoneyEditor->VoucherKind = kind;
    // OpenMode is 0 here, where a double click in the get-pay report sets 1.
    FormMoneyEditor->OpenMode = 0;
    if (FormMoneyEditor->exec() == QDialog::Accepted)
        RefreshActiveTab();
}

void TFormMain::ActionMoneyInExecute()
{
    OpenMoneyEditor(u"财务收入"_s);
}

void TFormMain::ActionMoneyOutExecute()
{
    OpenMoneyEditor(u"财务支出"_s);
}

void TFormMain::OpenGetPayEditor(const QString &kind)
{
    if (!m_dm.CheckCreateRight())
        return;
    FormGetPayEditor->OpenMode = 0;
    FormGetPayEditor->VoucherKind = kind;
    if (FormGetPayEditor->exec() == QDialog::Accepted)
        RefreshActiveTab();
}

void TFormMain::ActionGetExecute()
{
    OpenGetPayEditor(u"待收记账"_s);
}

void TFormMain::ActionPayExecute()
{
    OpenGetPayEditor(u"待付记账"_s);
}

void TFormMain::ActionReLoginExecute()
{
    // The result is ignored, so a cancelled re-login leaves the window open.
    LoginStep();
}

void TFormMain::ActionBackupDataExecute()
{
    m_dm.BackupDataAs();
}

void TFormMain::ActionRestoreDataExecute()
{
    // The right is checked here again, besides the action being disabled without it.
    if (!m_dm.LoginUser().UserRestore)
        return;
    if (!m_dm.RestoreData())
        return;
    // The program ends normally (automatic backup included) and starts again.
    m_restartRequested = true;
    // A zero-delay timer closes the window only after this handler and the menu have returned.
    QTimer::singleShot(0, this, &QWidget::close);
}

void TFormMain::ActionClearDataExecute()
{
    // Only the admin user name may clear the data, and Cancel is the default answer to the
    // question.
    if (m_dm.LoginUser().UserName != TLoginUser::AdminName())
        return;
    if (m_dm.ShowMessageBox(u"确定要清空当前数据？\n\r警告：数据清空后无法恢复！！"_s, mtWarning, mbYes | mbCancel, 0,
                            mbCancel)
        != mrYes)
        return;
    m_dm.ClearData();
    // Not showing vouchers that no longer exist.
    RefreshActiveTab();
    PostRefreshStat();
}

void TFormMain::ActionImportBillExecute()
{
    if (!m_dm.CheckCreateRight())
        return;
    FormBillImport->exec();
    // Imported() decides whether to reload, and the result of exec is not used.
    if (FormBillImport->Imported()) {
        RefreshActiveTab();
        PostRefreshStat();
    }
}

void TFormMain::ActionSettingExecute()
{
    // The setting right is checked again here, even though the action is disabled without it.
    if (!m_dm.LoginUser().UserSetting)
        return;
    FormSoftSetting->exec();
    // A renamed list value shows in the vouchers at once.
    RefreshActiveTab();
}
