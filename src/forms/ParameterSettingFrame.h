#pragma once

#include "SoftSettingForm.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QToolButton;

// The system parameter page of the settings dialog: the automatic backup at exit and the
// folder it writes to. Each change is stored the moment it is made.
class TFrameParameterSetting : public QWidget, public ISettingPage
{
    Q_OBJECT
public:
    explicit TFrameParameterSetting(TShareDM &dm, QWidget *parent = nullptr);

    void LoadPage() override;
    void cbxAutoSaveClick();
    // "...": the folder browser titled "自动备份路径".
    void edAutoPathButtonClick();

    QCheckBox *cbxAutoSave = nullptr;
    QLineEdit *edAutoPath = nullptr;
    QToolButton *btnAutoPath = nullptr;

private:
    TShareDM &m_dm;
};
