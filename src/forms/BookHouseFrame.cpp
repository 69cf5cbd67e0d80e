/*
 * Lists every account book in a grid with its money, receivable and payable balances up to the
 * workbench's selected date, filtered by part of the name typed below. The grid reads the Books
 * query, which LoadBooks reopens with the SQL from ReportQueries::BookHouse. Typing only restarts
 * a single-shot timer; its timeout, or Enter while it is still running, calls LoadBooks. The add
 * button is built disabled, and m_loadCount counts the reloads.
 */
#include "BookHouseFrame.h"

#include "AppImages.h"
#include "DataModule.h"
#include "ReportGrid.h"
#include "ReportQueries.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFrameBookHouse::TFrameBookHouse(TShareDM &dm, IWorkbench &workbench, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_workbench(workbench)
{
    setObjectName(u"TFrameBookHouse1"_s);
    // The books as a list with their three balances; the tiles of the overview come with the
    // book editor and control panel.
    BookGrid = new TReportGrid(this);
    BookGrid->setObjectName(u"BookGrid"_s);
    // A column given a display format also gets a summed footer, so the three balance columns
    // total at the bottom; column 0 is then switched to a static footer that LoadBooks fills with
    // the book count.
    const auto column = [this](const QString &field, const QString &title, int width, const QString &format = QString()) {
        TGridColumn c;
        c.FieldName = field;
        c.Title = title;
        c.Width = width;
        c.DisplayFormat = format;
        if (!format.isEmpty())
            c.Footer = TGridColumn::FooterSum;
        BookGrid->AddColumn(c);
    };
    column(u"BookName"_s, u"账簿名称"_s, 120);
    column(u"BookKind"_s, u"账簿类型"_s, 70);
    column(u"BalanceMoney"_s, u"收支余额"_s, 108, u"%.2m"_s);
    column(u"BalanceGet"_s, u"待收余额"_s, 108, u"%.2m"_s);
    column(u"BalancePay"_s, u"待付余额"_s, 108, u"%.2m"_s);
    BookGrid->Column(0).Footer = TGridColumn::FooterStatic;
    BookGrid->UpdateColumns();
    Books.setReusable(true);
    BookGrid->SetQuery(&Books);
    // Negative balances in red, as on the tiles.
    BookGrid->SetRowColorFunction([](const TRecordSet &rows, int row) {
        // The colour of a whole row follows the money balance only: -0.01 gives red, while 0 or
        // more gives blue, whatever the other two balances are.
        return rows.value(row, u"BalanceMoney"_s).toDouble() < 0 ? QColor(255, 0, 0) : QColor(0, 0, 255);
    });

    auto *bottom = new QWidget(this);
    bottom->setObjectName(u"SpTBXPanel1"_s);
    bottom->setFixedHeight(48);
    auto *img1 = new QLabel(bottom);
    img1->setPixmap(AppImages::BookIcon(40));
    SpTBXLabel1 = new QLabel(u"账簿筛选"_s, bottom);
    edAccountInfo = new QLineEdit(bottom);
    edAccountInfo->setObjectName(u"edAccountInfo"_s);
    edAccountInfo->setPlaceholderText(u"输入账簿名称的一部分"_s);
    SpTBXButton1 = new QPushButton(u"新增账簿"_s, bottom);
    SpTBXButton1->setObjectName(u"SpTBXButton1"_s);
    SpTBXButton1->setEnabled(false);
    SpTBXButton1->setToolTip(u"账簿的新增和修改将在后续版本中提供"_s);
    auto *filter = new QVBoxLayout;
    filter->setSpacing(2);
    filter->addWidget(SpTBXLabel1);
    filter->addWidget(edAccountInfo);
    auto *row = new QHBoxLayout(bottom);
    row->setContentsMargins(6, 2, 6, 2);
    row->addWidget(img1);
    row->addLayout(filter, 1);
    row->addWidget(SpTBXButton1, 0, Qt::AlignBottom);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BookGrid, 1);
    layout->addWidget(bottom);
    m_typingPause = new QTimer(this);
    m_typingPause->setSingleShot(true);
    m_typingPause->setInterval(TypingPauseMs);
    connect(m_typingPause, &QTimer::timeout, this, &TFrameBookHouse::LoadBooks);
    connect(edAccountInfo, &QLineEdit::textChanged, this, &TFrameBookHouse::edAccountInfoChange);
    // Enter reloads only while a reload is pending; with the timer idle the list already matches
    // the filter text, so Enter does nothing.
    connect(edAccountInfo, &QLineEdit::returnPressed, this, [this] {
        if (m_typingPause->isActive()) {
            m_typingPause->stop();
            LoadBooks();
        }
    });
}

void TFrameBookHouse::edAccountInfoChange()
{
    m_typingPause->start(); // restarted by every keystroke
}

void TFrameBookHouse::LoadBooks()
{
    // A direct call also cancels a pending timer, so the same filter is not loaded a second time
    // when the timer would have fired.
    m_typingPause->stop();
    ++m_loadCount;
    const QString sql = ReportQueries::BookHouse(m_dm, m_workbench.SelectedDate(), edAccountInfo->text());
    // The query is opened under the progress message, since adding up the balances of every book
    // can take a while.
    m_dm.RunWithProgress(u"正在计算账簿余额…"_s, [&] { m_dm.OpenQuery(Books, sql); });
    // The count is taken from the reopened query, for instance 共 3 个账簿 after three books matched
    // the filter.
    BookGrid->SetFooterText(0, u"共 "_s + QString::number(Books.recordCount()) + u" 个账簿"_s);
}
