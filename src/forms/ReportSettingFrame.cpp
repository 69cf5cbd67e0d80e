/*
 * Builds the company details page: four text fields and an update button. LoadPage fills each
 * field from its stored setting, using an empty default. Nothing is written until the button is
 * pressed, and then all four fields are stored one after another, with a single message at the end
 * reporting success or the store's last error.
 */
#include "ReportSettingFrame.h"

#include "DataModule.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFrameReportSetting::TFrameReportSetting(TShareDM &dm, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
{
    setObjectName(u"TFrameReportSetting1"_s);
    auto *group = new QGroupBox(u"公司基本资料"_s, this);
    auto *form = new QFormLayout(group);
    // The fields widen with the page instead of keeping their size hint.
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const auto edit = [group, form](const char *name, const QString &caption) {
        auto *e = new QLineEdit(group);
        e->setObjectName(QString::fromLatin1(name));
        form->addRow(caption, e);
        return e;
    };
    edCompanyName = edit("edCompanyName", u"公司名称："_s);
    edCompanyAddr = edit("edCompanyAddr", u"公司地址："_s);
    edCompanyPhone = edit("edCompanyPhone", u"公司电话："_s);
    edCompanyFax = edit("edCompanyFax", u"公司传真："_s);
    SpTBXButton1 = new QPushButton(u"更新"_s, group);
    SpTBXButton1->setObjectName(u"SpTBXButton1"_s);
    // autoDefault is turned off so the button does not become the dialog's default button when it
    // takes focus.
    SpTBXButton1->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SpTBXButton1);
    form->addRow(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(group);
    layout->addStretch();
    connect(SpTBXButton1, &QPushButton::clicked, this, &TFrameReportSetting::SpTBXButton1Click);
}

void TFrameReportSetting::LoadPage()
{
    edCompanyName->setText(m_dm.ReadStringSetting(u"CompanyName"_s, QString()));
    edCompanyAddr->setText(m_dm.ReadStringSetting(u"CompanyAddr"_s, QString()));
    edCompanyFax->setText(m_dm.ReadStringSetting(u"CompanyFax"_s, QString()));
    edCompanyPhone->setText(m_dm.ReadStringSetting(u"CompanyPhone"_s, QString()));
}

void TFrameReportSetting::SpTBXButton1Click()
{
    // Every write is attempted even after an earlier one fails, because each call sits before "&&
    // stored" and short-circuiting never skips it. For example, if the address write fails, the
    // fax and phone are still written, stored ends up false, and the error message is shown.
    bool stored = m_dm.WriteStringSetting(u"CompanyName"_s, edCompanyName->text());
    stored = m_dm.WriteStringSetting(u"CompanyAddr"_s, edCompanyAddr->text()) && stored;
    stored = m_dm.WriteStringSetting(u"CompanyFax"_s, edCompanyFax->text()) && stored;
    stored = m_dm.WriteStringSetting(u"CompanyPhone"_s, edCompanyPhone->text()) && stored;
    if (!stored) {
        // The store's last error follows the message after a line break.
        m_dm.ShowMessageBox(u"公司基本资料没有保存：\n"_s + m_dm.Settings().LastError(), mtError, mbOK);
        return;
    }
    m_dm.ShowMessageBox(u"公司基本资料更新成功！"_s, mtInformation, mbOK);
}
