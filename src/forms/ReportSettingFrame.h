#pragma once

#include "SoftSettingForm.h"

#include <QWidget>

class QLineEdit;
class QPushButton;

// The company information page of the settings dialog: the name, address, telephone and fax
// that head every printed list. Nothing is stored until "更新".
class TFrameReportSetting : public QWidget, public ISettingPage
{
    Q_OBJECT
public:
    explicit TFrameReportSetting(TShareDM &dm, QWidget *parent = nullptr);

    void LoadPage() override;
    // "更新".
    void SpTBXButton1Click();

    QLineEdit *edCompanyName = nullptr;
    QLineEdit *edCompanyAddr = nullptr;
    QLineEdit *edCompanyPhone = nullptr;
    QLineEdit *edCompanyFax = nullptr;
    QPushButton *SpTBXButton1 = nullptr;

private:
    TShareDM &m_dm;
};
