/*
 * Shows one book's name and its cash, receivable and payable balances as of the workbench's
 * selected date, and starts work on that book from there. FormShow reloads the book named by
 * RecordIndex on each show. The buttons open the editors handed in by SetEditors with the book
 * preset, and accepting an editor closes the panel with accept. Clicking a balance sets the
 * workbench's report filters to that book up to the selected date, switches to the report tab and
 * closes the panel with reject.
 */
#include "BookControlForm.h"

#include "AppImages.h"
#include "BookData.h"
#include "BookEditorForm.h"
#include "DataModule.h"
#include "DisplayFormat.h"
#include "FilterList.h"
#include "GetPayEditorForm.h"
#include "MoneyEditorForm.h"
#include "ReportQueries.h"
#include "Workbench.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Blue marks income and receivables; red marks expense, payables and a negative cash balance.
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

// The colour is set through the palette's WindowText role, which a QLabel uses for its text.
void SetFontColour(QLabel *label, const QColor &colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

QString Money(double value)
{
    return FormatDisplayNumber(value, u"%.2m"_s);
}

} // namespace

// A fixed-size dialog with minimize and close buttons but no maximize button.
TFormBookControl::TFormBookControl(TShareDM &dm, IWorkbench &workbench, QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_dm(dm)
    , m_workbench(workbench)
{
    setObjectName(u"FormBookControl"_s);
    setModal(true);
    setWindowTitle(u"账簿控制面板"_s);
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);

    img = new QLabel(this);
    img->setObjectName(u"img"_s);
    img->setFixedSize(322, 47);
    img->setPixmap(AppImages::Banner(u"账簿控制面板"_s, QSize(322, 47)));

    auto *values = new QGroupBox(this);
    auto *grid = new QGridLayout(values);
    grid->setContentsMargins(24, 4, 24, 4);
    grid->setVerticalSpacing(3);
    // An invalid QColor, as passed for the first two rows, leaves the caption in the default
    // colour. The value text is a placeholder that FormShow replaces.
    const auto row = [&](int r, const QString &caption, const char *name, const QColor &captionColour) {
        auto *c = new QLabel(caption, values);
        if (captionColour.isValid())
            SetFontColour(c, captionColour);
        auto *v = new QLabel(u"000￥"_s, values);
        v->setObjectName(QString::fromLatin1(name));
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(c, r, 0);
        grid->addWidget(v, r, 1);
        return v;
    };
    lblBookName = row(0, u"账簿名称："_s, "lblBookName", QColor());
    lblMoneyBalance = row(1, u"现金余额："_s, "lblMoneyBalance", QColor());
    lblGetBalance = row(2, u"待收余额："_s, "lblGetBalance", kBlue);
    lblPayBalance = row(3, u"待付余额："_s, "lblPayBalance", kRed);
    grid->setColumnStretch(1, 1);
    // The receivable and payable values take their captions' colours; the cash value's colour
    // depends on its sign and is set in FormShow.
    SetFontColour(lblGetBalance, kBlue);
    SetFontColour(lblPayBalance, kRed);
    // Through eventFilter these three labels act as links.
    for (QLabel *l : { lblMoneyBalance, lblGetBalance, lblPayBalance }) {
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }
    lblMoneyBalance->setToolTip(u"查看该账簿的收支单据"_s);
    lblGetBalance->setToolTip(u"查看该账簿的待收单据"_s);
    lblPayBalance->setToolTip(u"查看该账簿的待付单据"_s);

    auto *buttonsBox = new QGroupBox(this);
    auto *buttons = new QGridLayout(buttonsBox);
    buttons->setContentsMargins(8, 4, 8, 4);
    buttons->setSpacing(4);
    // Six buttons fill a two-column grid: index 5 goes to row 5/2 = 2, column 5%2 = 1. With
    // autoDefault off, a focused button does not become the default button.
    const auto button = [&](int index, const QString &caption, const char *name, int image) {
        auto *b = new QPushButton(AppImages::Icon32(image), caption, buttonsBox);
        b->setObjectName(QString::fromLatin1(name));
        b->setIconSize(QSize(24, 24));
        b->setAutoDefault(false);
        b->setMinimumHeight(34);
        buttons->addWidget(b, index / 2, index % 2);
        return b;
    };
    btnMoneyIn = button(0, u"财务收入"_s, "btnMoneyIn", AppImages::ImgMoneyIn);
    btnMoneyOut = button(1, u"财务支出"_s, "btnMoneyOut", AppImages::ImgMoneyOut);
    btnMoneyGet = button(2, u"待收记账"_s, "btnMoneyGet", AppImages::ImgGet);
    btnMoneyPay = button(3, u"待付记账"_s, "btnMoneyPay", AppImages::ImgPay);
    btnBookInfo = button(4, u"账本信息"_s, "btnBookInfo", AppImages::ImgBookInfo);
    btnCancel = button(5, u"关闭窗口"_s, "btnCancel", AppImages::ImgCloseWindow);
    connect(btnMoneyIn, &QPushButton::clicked, this, &TFormBookControl::btnMoneyInClick);
    connect(btnMoneyOut, &QPushButton::clicked, this, &TFormBookControl::btnMoneyOutClick);
    connect(btnMoneyGet, &QPushButton::clicked, this, &TFormBookControl::btnMoneyGetClick);
    connect(btnMoneyPay, &QPushButton::clicked, this, &TFormBookControl::btnMoneyPayClick);
    connect(btnBookInfo, &QPushButton::clicked, this, &TFormBookControl::btnBookInfoClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFormBookControl::btnCancelClick);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(4);
    layout->addWidget(img);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 2, 10, 0);
    body->setSpacing(4);
    body->addWidget(values);
    body->addWidget(buttonsBox);
    layout->addLayout(body);
    // The design size, taller where the fonts of this desktop need it.
    setFixedSize(322, std::max(286, layout->minimumSize().height()));
}

// Any editor may be null; its buttons then do nothing.
void TFormBookControl::SetEditors(TFormMoneyEditor *money, TFormGetPayEditor *getPay, TFormBookEditor *book)
{
    m_moneyEditor = money;
    m_getPayEditor = getPay;
    m_bookEditor = book;
}

void TFormBookControl::showEvent(QShowEvent *event)
{
    // Only non-spontaneous shows requery, so restoring from minimized keeps the shown values.
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

bool TFormBookControl::eventFilter(QObject *watched, QEvent *event)
{
    auto *label = qobject_cast<QLabel *>(watched);
    // Hovering underlines the label. A left-button release inside the label counts as a click, so
    // pressing and then dragging off the label does nothing. A handled click is consumed; all
    // other events pass on.
    if (label && (label == lblMoneyBalance || label == lblGetBalance || label == lblPayBalance)) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            QFont f = label->font();
            f.setUnderline(event->type() == QEvent::Enter);
            label->setFont(f);
        } else if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
            && label->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
            if (label == lblMoneyBalance)
                lblMoneyBalanceClick();
            else if (label == lblGetBalance)
                lblGetBalanceClick();
            else
                lblPayBalanceClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormBookControl::FormShow()
{
    // RecordIndex must be set before showing; the query fetches that book with its balances at the
    // selected date.
    m_dm.OpenQuery(m_dm.ADOQueryTemp, ReportQueries::BookOf(m_dm, m_workbench.SelectedDate(), RecordIndex));
    const QList<TBookhouse> books = BooksOf(m_dm.ADOQueryTemp);
    // A book he may not see, one deleted meanwhile or a failed statement: nothing to act on.
    const TBookhouse book = books.isEmpty() ? TBookhouse() : books.first();
    // With no book the labels show a default TBookhouse, and every action except closing is
    // disabled.
    lblBookName->setText(book.BookName);
    SetFontColour(lblMoneyBalance, book.BalanceMoney >= 0 ? kBlue : kRed);
    lblMoneyBalance->setText(Money(book.BalanceMoney));
    lblGetBalance->setText(Money(book.BalanceGet));
    lblPayBalance->setText(Money(book.BalancePay));
    for (QWidget *w : std::initializer_list<QWidget *> { btnMoneyIn, btnMoneyOut, btnMoneyGet, btnMoneyPay, btnBookInfo,
             lblMoneyBalance, lblGetBalance, lblPayBalance })
        w->setEnabled(!books.isEmpty());
    // Every show starts with the links not underlined, whatever hover state was left when the
    // panel last closed.
    for (QLabel *l : { lblMoneyBalance, lblGetBalance, lblPayBalance }) {
        QFont f = l->font();
        f.setUnderline(false);
        l->setFont(f);
    }
    // Initial focus goes to the close button rather than to an action.
    btnCancel->setFocus(Qt::OtherFocusReason);
}

void TFormBookControl::OpenMoneyEditor(const QString &kind)
{
    // Creating a voucher needs the create right, and the book is preset by its shown name.
    if (!m_moneyEditor || !m_dm.CheckCreateRight())
        return;
    m_moneyEditor->PresetBook = lblBookName->text();
    m_moneyEditor->VoucherKind = kind;
    m_moneyEditor->OpenMode = 0;
    // Saving the voucher closes the panel with accept; cancelling the editor leaves the panel
    // open.
    if (m_moneyEditor->exec() == QDialog::Accepted)
        accept();
}

void TFormBookControl::OpenGetPayEditor(const QString &kind)
{
    if (!m_getPayEditor || !m_dm.CheckCreateRight())
        return;
    m_getPayEditor->OpenMode = 0;
    m_getPayEditor->PresetBook = lblBookName->text();
    m_getPayEditor->VoucherKind = kind;
    if (m_getPayEditor->exec() == QDialog::Accepted)
        accept();
}

void TFormBookControl::btnMoneyInClick()
{
    OpenMoneyEditor(u"财务收入"_s);
}

void TFormBookControl::btnMoneyOutClick()
{
    OpenMoneyEditor(u"财务支出"_s);
}

void TFormBookControl::btnMoneyGetClick()
{
    OpenGetPayEditor(u"待收记账"_s);
}

void TFormBookControl::btnMoneyPayClick()
{
    OpenGetPayEditor(u"待付记账"_s);
}

void TFormBookControl::btnBookInfoClick()
{
    if (!m_bookEditor)
        return;
    // The editor opens this panel's book through RecordIndex; saving it posts a statistics refresh
    // and closes the panel.
    m_bookEditor->OpenMode = 1;
    m_bookEditor->RecordIndex = RecordIndex;
    if (m_bookEditor->exec() != QDialog::Accepted)
        return;
    m_workbench.PostRefreshStat();
    accept();
}

void TFormBookControl::btnCancelClick()
{
    reject();
}

void TFormBookControl::lblMoneyBalanceClick()
{
    const QString a = u" and "_s;
    const QString d = SqlText::DateText(m_workbench.SelectedDate());
    TFilterList &filter = m_workbench.MoneyReportFilter();
    // Limits the money report to this book's vouchers up to the selected date, with each condition
    // built using " and " as its joiner.
    filter.setValue(u"MoneyDateFilter"_s, SqlText::UpToDateCondition(u"MoneyDate"_s, d, a));
    filter.setValue(u"MoneyBaseFilter"_s, SqlText::EqualsCondition(u"MoneyBook"_s, lblBookName->text(), a));
    m_workbench.ShowTab(u"收支单据报表"_s);
    // Only a report was opened and nothing changed, so the panel closes with reject.
    reject();
}

void TFormBookControl::ShowGetPay(const QString &kind)
{
    const QString a = u" and "_s;
    const QString d = SqlText::DateText(m_workbench.SelectedDate());
    TFilterList &filter = m_workbench.GetPayReportFilter();
    // Limits the get/pay report by book, kind and date, and limits its money part to the same
    // date.
    filter.setValue(u"GetPayFilter"_s,
        SqlText::EqualsCondition(u"GetPayBook"_s, lblBookName->text(), a)
            + SqlText::EqualsCondition(u"GetPayKind"_s, kind, a) + SqlText::UpToDateCondition(u"GetPayDate"_s, d, a));
    filter.setValue(u"MoneyFilter"_s, SqlText::UpToDateCondition(u"MoneyDate"_s, d, a));
    m_workbench.ShowTab(u"待收待付单据报表"_s);
    reject();
}

void TFormBookControl::lblGetBalanceClick()
{
    // The kinds passed here are the same texts btnMoneyGetClick and btnMoneyPayClick give new
    // vouchers, so the report filters on those values.
    ShowGetPay(u"待收记账"_s);
}

void TFormBookControl::lblPayBalanceClick()
{
    ShowGetPay(u"待付记账"_s);
}
