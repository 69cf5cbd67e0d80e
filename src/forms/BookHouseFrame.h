#pragma once

#include "BookData.h"
#include "RecordSet.h"
#include "Workbench.h"

#include <QImage>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TePanelView;
class TFormBookControl;
class TFormBookEditor;
class TShareDM;
class TThumbView;

// The book overview: every account book as a tile with its balance, receivables and payables
// up to the picked date, filtered by name as the user types. A click on a tile opens the book's
// control panel; "新增账簿" makes a new book.
class TFrameBookHouse : public QWidget
{
    Q_OBJECT
public:
    TFrameBookHouse(TShareDM &dm, IWorkbench &workbench, QWidget *parent = nullptr);
    ~TFrameBookHouse() override;

    // The dialogs the frame opens (made once by the window).
    void SetBookForms(TFormBookControl *control, TFormBookEditor *editor);

    void LoadBooks();
    void ClearBooks();
    // The tile of book `index`, plain or hot, at the size of a cell.
    const QImage &RenderTile(int index, bool hot);
    const QList<TBookhouse> &BookList() const { return m_books; }
    int LoadCount() const { return m_loadCount; }

    void ThumbView1ItemClick(const QVariant &data);
    void SpTBXButton1Click();
    // Typing in 账簿筛选 reloads once the typing pauses (or at Enter), never per keystroke.
    void edAccountInfoChange();
    static constexpr int TypingPauseMs = 200;

    TQuery Books;
    TThumbView *ThumbView1 = nullptr;
    TePanelView *PanelView1 = nullptr; // the tile stamp
    QLabel *lblLoadError = nullptr; // why there are no tiles, when it is not plain
    QLabel *img1 = nullptr;
    QLabel *SpTBXLabel1 = nullptr;
    QLineEdit *edAccountInfo = nullptr;
    QPushButton *SpTBXButton1 = nullptr;

private:
    void ThumbView1ThumbCustomDrawItem(QPainter *painter, int index, const QRect &boundRect, bool hot);

    TShareDM &m_dm;
    IWorkbench &m_workbench;
    TFormBookControl *m_control = nullptr;
    TFormBookEditor *m_editor = nullptr;
    QTimer *m_typingPause = nullptr;
    QList<TBookhouse> m_books;
    int m_loadCount = 0;
};
