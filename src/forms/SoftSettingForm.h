#pragma once

#include <QDialog>

#include <array>

class QButtonGroup;
class QLabel;
class QStackedWidget;
class QToolButton;
class TFrameInputSetting;
class TFrameParameterSetting;
class TFramePowerSetting;
class TFrameReportSetting;
class TShareDM;

// A page of the settings dialog: it fills itself from the stored data every time it is
// brought forward, and stores its changes itself.
class ISettingPage
{
public:
    virtual ~ISettingPage() = default;
    virtual void LoadPage() = 0;
};

// The settings dialog: users and rights, input lists, system parameters and company
// information behind one column of page buttons. Made once; it reopens on the page that was
// open when it was last closed, freshly loaded.
class TFormSoftSetting : public QDialog
{
    Q_OBJECT
public:
    explicit TFormSoftSetting(TShareDM &dm, QWidget *parent = nullptr);

    void FormShow();
    // Brings page `tag` (1..4) forward and loads it.
    void SpTBXSpeedButton1Click(int tag);
    // The page in front (1..4), 0 before the first showing.
    int CurrentPage() const;

    // Indexed by tag, 1..4 (element 0 is unused).
    std::array<QWidget *, 5> Pages{};
    std::array<QToolButton *, 5> PageButtons{};
    QToolButton *btnClose = nullptr;
    QLabel *lblPageCaption = nullptr;
    QStackedWidget *PagePanel = nullptr;
    TFramePowerSetting *TFramePowerSetting1 = nullptr;
    TFrameInputSetting *TFrameInputSetting1 = nullptr;
    TFrameParameterSetting *TFrameParameterSetting1 = nullptr;
    TFrameReportSetting *TFrameReportSetting1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QButtonGroup *m_group = nullptr;
};
