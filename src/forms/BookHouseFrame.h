#pragma once

#include "RecordSet.h"
#include "Workbench.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TReportGrid;
class TShareDM;

// The book overview: every account book with its balance, receivables and payables up to the
// picked date, filtered by name.
class TFrameBookHouse : public QWidget
{
    Q_OBJECT
public:
    TFrameBookHouse(TShareDM &dm, IWorkbench &workbench, QWidget *parent = nullptr);

    void LoadBooks();
    int LoadCount() const { return m_loadCount; }
    // Typing in 账簿筛选 reloads once the typing pauses (or at Enter), never per keystroke.
    void edAccountInfoChange();
    static constexpr int TypingPauseMs = 200;
    TQuery Books;
    TReportGrid *BookGrid = nullptr;
    QLabel *SpTBXLabel1 = nullptr;
    QLineEdit *edAccountInfo = nullptr;
    QPushButton *SpTBXButton1 = nullptr;

private:
    TShareDM &m_dm;
    IWorkbench &m_workbench;
    QTimer *m_typingPause = nullptr;
    int m_loadCount = 0;
};
