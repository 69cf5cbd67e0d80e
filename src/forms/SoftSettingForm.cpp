/*
 * Builds the fixed-size settings dialog: a column of four exclusive, checkable page buttons and a
 * close button, beside a panel holding a caption label and a stacked widget with the four setting
 * frames. Buttons and pages share the tags 1..4, which serve as the ids in m_group and as the
 * indexes into PageButtons and Pages. A click, or FormShow, goes through SpTBXSpeedButton1Click,
 * which checks the button, brings its page forward, copies the button's text to the caption and
 * calls LoadPage on a page that implements ISettingPage. Because the dialog is reused, the checked
 * button survives closing, and each programmatic show reloads that page.
 */
#include "SoftSettingForm.h"

#include "InputSettingFrame.h"
#include "ParameterSettingFrame.h"
#include "PowerSettingFrame.h"
#include "ReportSettingFrame.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// These window flags give a title bar with a system menu, minimise and close buttons, and no
// maximise button; setFixedSize below keeps the size fixed.
TFormSoftSetting::TFormSoftSetting(TShareDM &dm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(u"FormSoftSetting"_s);
    setWindowTitle(u"参数设置"_s);
    setModal(true);

    // Every button is parented to the dialog, has a 100×44 minimum size and shows its text only.
    const auto pageButton = [this](const QString &name, const QString &caption) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        b->setMinimumSize(100, 44);
        return b;
    };
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    // Caption tag-1 goes with tag. The pairing of tags with frames is set by the order of Pages
    // below: 1 power, 2 input, 3 parameter, 4 report.
    const QStringList captions = {u"用户授权管理"_s, u"录入参数设置"_s, u"系统配置"_s, u"公司信息"_s};
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    // tag serves both as the button's id in m_group and as its index in PageButtons, whose element
    // 0 stays null.
    for (int tag = 1; tag <= 4; ++tag) {
        QToolButton *b = pageButton(u"SpTBXSpeedButton%1"_s.arg(tag), captions.at(tag - 1));
        b->setCheckable(true);
        // The open page's button stands out in every look.
        connect(b, &QToolButton::toggled, b, [b](bool down) {
            QFont f = b->font();
            f.setBold(down);
            b->setFont(f);
        });
        // The id equals the tag, so idClicked hands SpTBXSpeedButton1Click the tag directly.
        m_group->addButton(b, tag);
        PageButtons[std::size_t(tag)] = b;
        column->addWidget(b);
    }
    // The stretch keeps the page buttons at the top and pushes the close button to the bottom.
    column->addStretch();
    btnClose = pageButton(u"btnClose"_s, u"关闭"_s);
    column->addWidget(btnClose);

    auto *panel = new QFrame(this);
    panel->setObjectName(u"PanelPages"_s);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    lblPageCaption = new QLabel(panel);
    lblPageCaption->setObjectName(u"lblPageCaption"_s);
    lblPageCaption->setFixedHeight(27);
    lblPageCaption->setIndent(8);
    QFont bold = lblPageCaption->font();
    bold.setBold(true);
    lblPageCaption->setFont(bold);
    auto *rule = new QFrame(panel);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    PagePanel = new QStackedWidget(panel);
    PagePanel->setObjectName(u"PagePanel"_s);
    TFramePowerSetting1 = new TFramePowerSetting(dm, PagePanel);
    TFrameInputSetting1 = new TFrameInputSetting(dm, PagePanel);
    TFrameParameterSetting1 = new TFrameParameterSetting(dm, PagePanel);
    TFrameReportSetting1 = new TFrameReportSetting(dm, PagePanel);
    // Element 0 is null so that Pages[tag] lines up with PageButtons[tag]. Pages are shown with
    // setCurrentWidget, so the stack's own indexes do not matter.
    Pages = {nullptr, TFramePowerSetting1, TFrameInputSetting1, TFrameParameterSetting1, TFrameReportSetting1};
    for (int tag = 1; tag <= 4; ++tag)
        PagePanel->addWidget(Pages[std::size_t(tag)]);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->setSpacing(0);
    panelLayout->addWidget(lblPageCaption);
    panelLayout->addWidget(rule);
    panelLayout->addWidget(PagePanel, 1);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    layout->addLayout(column);
    layout->addWidget(panel, 1);
    // At a fixed 569×379 the layout cannot grow, so every page must fit the panel's space.
    setFixedSize(569, 379);

    // idClicked fires only on user clicks, not on setChecked. That is why SpTBXSpeedButton1Click
    // is also called from FormShow.
    connect(m_group, &QButtonGroup::idClicked, this, &TFormSoftSetting::SpTBXSpeedButton1Click);
    // Every page stores its own changes: closing confirms nothing.
    connect(btnClose, &QToolButton::clicked, this, &QDialog::accept);
}

void TFormSoftSetting::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example restoring from minimised. Only
    // show() or exec() reloads the page, so edits on screen are not overwritten by a restore.
    if (!event->spontaneous())
        FormShow();
}

void TFormSoftSetting::FormShow()
{
    // The first checked button wins. Since the dialog is reused, this is the page that was open
    // when it last closed.
    for (int tag = 1; tag <= 4; ++tag) {
        if (PageButtons[std::size_t(tag)]->isChecked()) {
            SpTBXSpeedButton1Click(tag);
            return;
        }
    }
    // On the first showing no button is checked yet, so page 1 opens.
    PageButtons[1]->setChecked(true);
    SpTBXSpeedButton1Click(1);
}

void TFormSoftSetting::SpTBXSpeedButton1Click(int tag)
{
    // Tags outside 1..4, such as idClicked's -1, are ignored, so Pages[0] is never read.
    if (tag < 1 || tag > 4)
        return;
    QWidget *page = Pages[std::size_t(tag)];
    // Also needed when called from FormShow. The exclusive group unchecks the previous button, and
    // its toggled handler removes the bold.
    PageButtons[std::size_t(tag)]->setChecked(true);
    PagePanel->setCurrentWidget(page);
    lblPageCaption->setText(PageButtons[std::size_t(tag)]->text());
    // A page that is not an ISettingPage is only shown, not reloaded.
    if (auto *settingPage = dynamic_cast<ISettingPage *>(page))
        settingPage->LoadPage();
}

int TFormSoftSetting::CurrentPage() const
{
    // checkedId is -1 while no button is checked, which is reported as 0.
    const int id = m_group->checkedId();
    return id > 0 ? id : 0;
}
