#pragma once

#include <QDate>
#include <QHash>
#include <QMainWindow>

#include "Workbench.h"

class QAction;
class QActionGroup;
class QScreen;
class QDockWidget;
class QLabel;
class QMenu;
class QTabWidget;
class QToolBar;
class TFormBookControl;
class TFormBookEditor;
class TFormGetPayEditor;
class TFormGetPaySearch;
class TFormLogin;
class TFormMoneyCustomStatSearch;
class TFormMoneyEditor;
class TFormMoneySearch;
class TFormSoftSetting;
class TFormBillImport;
class TFrameBookHouse;
class TFrameCustomStat;
class TFrameFinanceStat;
class TFrameGetPayReport;
class TFrameMoneyReport;
class TFrameUserGuide;
class TShareDM;
class TSpTBXMonthDate;
class TSplitterBar;

// The main window: menus and toolbar that start every command, the calendar and guide on the
// left, the three period summaries on the right and the four report tabs in the centre. It
// owns the picked date, rewrites the report filters on every date change and recomputes the
// summaries when WM_REFRESHSTAT arrives.
class TFormMain : public QMainWindow, public IWorkbench
{
    Q_OBJECT
public:
    // The private message that makes the summary panels recompute (posted, never sent).
    static constexpr int WM_REFRESHSTAT = 34777;

    explicit TFormMain(TShareDM &dm, QWidget *parent = nullptr);
    ~TFormMain() override;

    TShareDM &DataModule() const { return m_dm; }
    QDate SelectedDate() const override { return m_selectedDate; }

    void ShowTab(const QString &caption) override;
    TFilterList &MoneyReportFilter() override;
    TFilterList &GetPayReportFilter() override;
    void RefreshActiveTab();
    void RestoreLayout();
    void SaveLayout();
    // The login step: true when a user logged in (a cancelled re-login keeps the user).
    bool LoginStep();
    void PostRefreshStat() override;
    // The start sequence of the first show (public for tests that drive it step by step).
    void StartSequence();
    bool Started() const { return m_started; }
    // Re-evaluates the enabled and checked states of the actions.
    void UpdateActions();

    static QString HomePage();
    static QString SupportEmail();

    // The window's smallest size on a screen with this free area: 850 × 540, or the screen's
    // own size where it is smaller.
    static QSize MinimumSizeOn(const QRect &available);
    // A panel's own visibility, as 查看 shows it and the layout keeps it. A collapsed side hides
    // its panels without changing it.
    bool PanelShown(QDockWidget *panel) const { return m_panelShown.value(panel, true); }
    void SetPanelShown(QDockWidget *panel, bool shown);
    // Folds a panel to its caption (▲) or unfolds it (▼).
    void FoldPanel(QDockWidget *panel, bool folded);
    bool PanelFolded(QDockWidget *panel) const;
    bool SideCollapsed(Qt::DockWidgetArea area) const;
    // Set when the user asked to start the program again (after a restore); the program main
    // starts the new copy once this one has let go of its data file.
    bool RestartRequested() const { return m_restartRequested; }

    // Components, named as the program's documentation names them.
    QAction *ActionMoneyIn, *ActionMoneyOut, *ActionGet, *ActionPay, *ActionLeft, *ActionRight, *ActionExit;
    QAction *ActionReLogin, *ActionBackupData, *ActionRestoreData, *ActionClearData, *ActionSetting, *ActiontSysExit;
    QAction *ActionTime, *ActionGuide, *ActionDay, *ActionMonth, *ActionQutory;
    QAction *SpTBXItem7 = nullptr; // "在线服务"
    QMenu *SkinMenu = nullptr;
    QActionGroup *SkinGroup = nullptr;
    QToolBar *Toolbar1 = nullptr;
    QDockWidget *PanelSystime, *PanelGuide, *PanelDayStat, *PanelMonthStat, *PanelQuarterStat;
    TSpTBXMonthDate *SpTBXMonthDate1 = nullptr;
    TFrameUserGuide *TFrameUserGuide1 = nullptr;
    TFrameFinanceStat *TFrameFinanceStat1 = nullptr, *FrameFinanceStat1 = nullptr, *FrameFinanceStat2 = nullptr;
    QTabWidget *SpTBXTabControl1 = nullptr;
    QWidget *SpTBXTabSheet3, *SpTBXTabSheet2, *SpTBXTabSheet1, *SpTBXTabSheet4;
    TFrameBookHouse *TFrameBookHouse1 = nullptr;
    TFrameMoneyReport *TFrameMoneyReport1 = nullptr;
    TFrameGetPayReport *TFrameGetPayReport1 = nullptr;
    TFrameCustomStat *TFrameCustomStat1 = nullptr;
    TSplitterBar *Splitter1 = nullptr, *Splitter2 = nullptr;
    QLabel *tbxItemLoginUser = nullptr, *SpTBXItem5 = nullptr, *SpTBXItem22 = nullptr;
    TFormLogin *FormLogin = nullptr;
    TFormMoneyEditor *FormMoneyEditor = nullptr;
    TFormMoneySearch *FormMoneySearch = nullptr;
    TFormGetPayEditor *FormGetPayEditor = nullptr;
    TFormGetPaySearch *FormGetPaySearch = nullptr;
    TFormMoneyCustomStatSearch *FormMoneyCustomStatSearch = nullptr;
    TFormSoftSetting *FormSoftSetting = nullptr;
    TFormBookEditor *FormBookEditor = nullptr;
    TFormBookControl *FormBookControl = nullptr;
    TFormBillImport *FormBillImport = nullptr;
    QAction *ActionImportBill = nullptr;

    int RefreshStatCount() const { return m_refreshStatCount; }

Q_SIGNALS:
    // After a refresh of the summary panels (tests wait for it).
    void SummaryRefreshed();

protected:
    QMenu *createPopupMenu() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void FormCreate();
    void createActions();
    void createMenus();
    void createDocks();
    void createCentre();
    void createStatusBar();
    void SpTBXTabControl1ActiveTabChange(int index);
    void SpTBXMonthDate1DateChanged(const QDate &date);
    void ToggleSide(Qt::DockWidgetArea area);
    QList<QDockWidget *> Docks(Qt::DockWidgetArea area) const;
    // The panels of a side in their top-to-bottom order, docked there whether shown or not.
    QList<QDockWidget *> SidePanels(Qt::DockWidgetArea area) const;
    Qt::DockWidgetArea SideOf(QDockWidget *panel) const;
    // Shows or hides the panel as its own visibility and its side's state say.
    void ApplyPanelVisibility(QDockWidget *panel);
    // The width of a side and the heights of its unfolded panels as they are now, and putting
    // them back (sizes are weights: the side is fitted to the window as it is).
    struct TSideLayout
    {
        int width = 0;
        QHash<QDockWidget *, int> heights;
    };
    TSideLayout CaptureSide(Qt::DockWidgetArea area) const;
    void ApplySide(Qt::DockWidgetArea area, const TSideLayout &layout);
    void SetFolded(QDockWidget *panel, bool folded);
    void RestoreWindowGeometry();
    void SpTBXItem5Click();
    void SpTBXItem22Click();
    void ActionMoneyInExecute();
    void ActionMoneyOutExecute();
    void OpenMoneyEditor(const QString &kind);
    void ActionGetExecute();
    void ActionPayExecute();
    void OpenGetPayEditor(const QString &kind);
    void ActionReLoginExecute();
    void ActionBackupDataExecute();
    void ActionRestoreDataExecute();
    void ActionClearDataExecute();
    void ActionSettingExecute();
    void ActionImportBillExecute();
    void ApplySkin(const QString &name);
    QString LayoutFile() const;

    TShareDM &m_dm;
    QDate m_selectedDate;
    bool m_started = false;
    bool m_reloadPending = false;
    int m_refreshStatCount = 0;
    bool m_restartRequested = false;
    QHash<QDockWidget *, bool> m_panelShown;
    // Each side's layout from before it was collapsed or a panel of it was folded.
    TSideLayout m_leftLayout, m_rightLayout;
};

// The thin clickable bar between a side dock and the centre that collapses and restores it.
class TSplitterBar : public QWidget
{
    Q_OBJECT
public:
    TSplitterBar(Qt::ArrowType pointing, QWidget *parent = nullptr);
    void SetCollapsed(bool collapsed);
    bool Collapsed() const { return m_collapsed; }
Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Qt::ArrowType m_pointing;
    bool m_collapsed = false;
};
