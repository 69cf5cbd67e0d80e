/*
 * Builds the backup settings page: a check box that turns automatic backup on and a read-only
 * folder field with a browse button. Each is written to the settings store as soon as it changes.
 * LoadPage fills both from the stored values, showing automatic backup as on when nothing is
 * stored. If a write fails, the store's last error is shown and the control is either read back
 * from the store or left as it was.
 */
#include "ParameterSettingFrame.h"

#include "DataModule.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFrameParameterSetting::TFrameParameterSetting(TShareDM &dm, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
{
    setObjectName(u"TFrameParameterSetting1"_s);
    auto *group = new QGroupBox(u"数据维护"_s, this);
    cbxAutoSave = new QCheckBox(u"开启数据自动备份功能"_s, group);
    cbxAutoSave->setObjectName(u"cbxAutoSave"_s);
    edAutoPath = new QLineEdit(group);
    edAutoPath->setObjectName(u"edAutoPath"_s);
    // The field is read-only, so the folder can only change through the browser, and every change
    // goes through the write in edAutoPathButtonClick.
    edAutoPath->setReadOnly(true);
    btnAutoPath = new QToolButton(group);
    btnAutoPath->setObjectName(u"btnAutoPath"_s);
    btnAutoPath->setText(u"..."_s);
    btnAutoPath->setToolTip(u"选择自动备份路径"_s);
    auto *pathLabel = new QLabel(u"自动备份路径："_s, group);
    pathLabel->setBuddy(edAutoPath);

    auto *path = new QHBoxLayout;
    path->setSpacing(0);
    path->addWidget(edAutoPath, 1);
    path->addWidget(btnAutoPath);
    auto *grid = new QGridLayout(group);
    grid->addWidget(cbxAutoSave, 0, 0, 1, 2);
    grid->addWidget(pathLabel, 1, 0);
    grid->addLayout(path, 1, 1);
    grid->setColumnStretch(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(group);
    layout->addStretch();

    // Only the person's clicks are stored, not the state LoadPage shows.
    connect(cbxAutoSave, &QCheckBox::clicked, this, &TFrameParameterSetting::cbxAutoSaveClick);
    connect(btnAutoPath, &QToolButton::clicked, this, &TFrameParameterSetting::edAutoPathButtonClick);
}

void TFrameParameterSetting::LoadPage()
{
    // The default is true, so a missing AutoBackup setting shows as switched on.
    cbxAutoSave->setChecked(m_dm.ReadBoolSetting(u"AutoBackup"_s, true));
    edAutoPath->setText(m_dm.ReadStringSetting(u"AutoPath"_s, QString()));
}

void TFrameParameterSetting::cbxAutoSaveClick()
{
    if (m_dm.WriteBoolSetting(u"AutoBackup"_s, cbxAutoSave->isChecked()))
        return;
    // A switch that did not stick must not look as if it had.
    m_dm.ShowMessageBox(u"设置没有保存：\n"_s + m_dm.Settings().LastError(), mtError, mbOK);
    // The stored value is read back rather than the box simply being inverted, so the box ends up
    // matching whatever the store now holds, including the default of true.
    cbxAutoSave->setChecked(m_dm.ReadBoolSetting(u"AutoBackup"_s, true));
}

void TFrameParameterSetting::edAutoPathButtonClick()
{
    const QString folder = m_dm.GetExistingDirectory(u"自动备份路径"_s, edAutoPath->text());
    // An empty result, as when the browser is cancelled, leaves both the field and the setting as
    // they were.
    if (folder.isEmpty())
        return;
    if (!m_dm.WriteStringSetting(u"AutoPath"_s, folder)) {
        m_dm.ShowMessageBox(u"设置没有保存：\n"_s + m_dm.Settings().LastError(), mtError, mbOK);
        return;
    }
    // The field changes only after the write succeeded, so it never shows a folder that was not
    // stored.
    edAutoPath->setText(folder);
}
