#include "BookHouseFrame.h"

#include "AnsiText.h"
#include "AppImages.h"
#include "BookControlForm.h"
#include "BookEditorForm.h"
#include "CustomThumbView.h"
#include "DataModule.h"
#include "DisplayFormat.h"
#include "PanelView.h"
#include "ReportQueries.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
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

    ThumbView1 = new TThumbView(this);
    ThumbView1->setObjectName(u"ThumbView1"_s);
    ThumbView1->SetThumbWidth(220);
    ThumbView1->SetThumbHeight(90);
    ThumbView1->OnData = [this](int index) {
        return index >= 0 && index < m_books.size() ? QVariant::fromValue(m_books.at(index)) : QVariant();
    };
    ThumbView1->OnThumbCustomDrawItem
        = [this](QPainter *painter, int index, const QRect &rect, QStyle::State state, bool &defaultDraw) {
              defaultDraw = false;
              ThumbView1ThumbCustomDrawItem(painter, index, rect, state.testFlag(QStyle::State_Selected));
          };
    connect(ThumbView1, &TThumbView::ItemClick, this, &TFrameBookHouse::ThumbView1ItemClick);

    // One stamp for every tile: a book picture with the type under it, four captions and values.
    PanelView1 = new TePanelView(this);
    PanelView1->LayoutTiles(64, 36, 4, 100);
    // Rendered at the cell's size, so a tile is never stretched.
    PanelView1->Height = ThumbView1->ThumbHeight();
    PanelView1->ItemByName(u"Caption1"_s).SetCaption(u"账簿："_s);
    PanelView1->ItemByName(u"Caption2"_s).SetCaption(u"收支："_s);
    PanelView1->ItemByName(u"Caption3"_s).SetCaption(u"待收："_s);
    PanelView1->ItemByName(u"Caption4"_s).SetCaption(u"待付："_s);
    PanelView1->ItemByName(u"Value3"_s).FontColor = QColor(0, 0, 255);
    PanelView1->ItemByName(u"Value4"_s).FontColor = QColor(255, 0, 0);
    PanelView1->ItemByName(u"Pic"_s).Picture.LoadFromFile(m_dm.GetAppPath() + u"Resource/Account.ico"_s);
    PanelView1->Render(false);

    lblLoadError = new QLabel(this);
    lblLoadError->setObjectName(u"lblLoadError"_s);
    lblLoadError->setWordWrap(true);
    lblLoadError->hide();

    auto *bottom = new QWidget(this);
    bottom->setObjectName(u"SpTBXPanel1"_s);
    bottom->setFixedHeight(48);
    img1 = new QLabel(bottom);
    img1->setObjectName(u"img1"_s);
    img1->setPixmap(AppImages::BookIcon(40));
    SpTBXLabel1 = new QLabel(u"账簿筛选"_s, bottom);
    edAccountInfo = new QLineEdit(bottom);
    edAccountInfo->setObjectName(u"edAccountInfo"_s);
    edAccountInfo->setPlaceholderText(u"输入账簿名称的一部分"_s);
    edAccountInfo->setClearButtonEnabled(true);
    SpTBXLabel1->setBuddy(edAccountInfo);
    SpTBXButton1 = new QPushButton(u"新增账簿"_s, bottom);
    SpTBXButton1->setObjectName(u"SpTBXButton1"_s);
    SpTBXButton1->setToolTip(u"新建一个账簿"_s);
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
    layout->setSpacing(0);
    layout->addWidget(lblLoadError);
    layout->addWidget(ThumbView1, 1);
    layout->addWidget(bottom);
    m_typingPause = new QTimer(this);
    m_typingPause->setSingleShot(true);
    m_typingPause->setInterval(TypingPauseMs);
    connect(m_typingPause, &QTimer::timeout, this, &TFrameBookHouse::LoadBooks);
    connect(edAccountInfo, &QLineEdit::textChanged, this, &TFrameBookHouse::edAccountInfoChange);
    connect(edAccountInfo, &QLineEdit::returnPressed, this, [this] {
        if (m_typingPause->isActive())
            LoadBooks();
    });
    connect(SpTBXButton1, &QPushButton::clicked, this, &TFrameBookHouse::SpTBXButton1Click);
    Books.setReusable(true);
}

TFrameBookHouse::~TFrameBookHouse() = default;

void TFrameBookHouse::SetBookForms(TFormBookControl *control, TFormBookEditor *editor)
{
    m_control = control;
    m_editor = editor;
}

void TFrameBookHouse::ClearBooks()
{
    m_books.clear();
    ThumbView1->SetItemCount(0);
}

void TFrameBookHouse::LoadBooks()
{
    m_typingPause->stop();
    ++m_loadCount;
    ClearBooks();
    const QString sql = ReportQueries::BookHouse(m_dm, m_workbench.SelectedDate(), edAccountInfo->text());
    m_dm.RunWithProgress(u"正在计算账簿余额…"_s, [&] { m_dm.OpenQuery(Books, sql); });
    m_books = BooksOf(Books);
    // A failed statement shows no tiles, and says so; so does an empty overview of a user who
    // sees only his own books.
    QString note;
    if (!Books.isOpen())
        note = u"账簿没有读出：\n"_s + m_dm.LastSqlError();
    else if (m_books.isEmpty() && edAccountInfo->text().isEmpty() && !m_dm.LoginUser().UserCheck)
        note = u"没有登记在你名下的账簿。没有「单据审查」权限的用户只看到自己新建或最后保存过的账簿。"_s;
    lblLoadError->setStyleSheet(Books.isOpen() ? u"padding: 6px;"_s : u"color: #c00000; padding: 6px;"_s);
    lblLoadError->setText(note);
    lblLoadError->setVisible(!note.isEmpty());
    ThumbView1->SetItemCount(int(m_books.size()));
}

const QImage &TFrameBookHouse::RenderTile(int index, bool hot)
{
    const TBookhouse &book = m_books.at(index);
    const auto money = [](double value) { return FormatDisplayNumber(value, u"%.2m"_s); };
    // The name as far as 16 bytes of the 8-bit text go: 8 Chinese or 16 Latin characters.
    PanelView1->ItemByName(u"Value1"_s).SetCaption(AnsiText::LeftBytes(book.BookName, 16));
    TeView &balance = PanelView1->ItemByName(u"Value2"_s);
    balance.SetCaption(money(book.BalanceMoney));
    balance.FontColor = book.BalanceMoney >= 0 ? QColor(0, 0, 255) : QColor(255, 0, 0);
    PanelView1->ItemByName(u"Value3"_s).SetCaption(money(book.BalanceGet));
    PanelView1->ItemByName(u"Value4"_s).SetCaption(money(book.BalancePay));
    PanelView1->ItemByName(u"Type"_s).SetCaption(book.BookKind);
    return PanelView1->Render(hot);
}

void TFrameBookHouse::ThumbView1ThumbCustomDrawItem(QPainter *painter, int index, const QRect &boundRect, bool hot)
{
    if (index < 0 || index >= m_books.size())
        return;
    painter->drawImage(boundRect, RenderTile(index, hot));
}

void TFrameBookHouse::ThumbView1ItemClick(const QVariant &data)
{
    if (!m_control || !data.canConvert<TBookhouse>())
        return;
    m_control->RecordIndex = data.value<TBookhouse>().BookIndex;
    if (m_control->exec() == QDialog::Accepted)
        LoadBooks();
}

void TFrameBookHouse::SpTBXButton1Click()
{
    if (!m_editor)
        return;
    m_editor->OpenMode = 0;
    if (m_editor->exec() == QDialog::Accepted)
        LoadBooks();
}

void TFrameBookHouse::edAccountInfoChange()
{
    m_typingPause->start(); // restarted by every keystroke
}
