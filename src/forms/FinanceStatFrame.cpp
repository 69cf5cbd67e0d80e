/*
 * Shows nine summary figures for the workbench's selected date, either for that day or for the
 * period chosen with SetPeriodKind: money in, money out and balance, then the sum, settled amount
 * and balance of receivables, and the same for payables. RefreshSummary sets the captions, writes
 * tooltips that carry the dates, and fills in values from Statistics::SummaryValues. Clicking a
 * figure reads its dates back from its tooltip through HintDates, writes SQL condition fragments
 * into a workbench report filter and opens the money report tab or the receivable and payable
 * report tab. Clicks depend on an earlier RefreshSummary: before it the tooltips hold no dates,
 * and HintDates gives empty strings.
 */
#include "FinanceStatFrame.h"

#include "AppSetup.h"
#include "DataModule.h"
#include "DisplayFormat.h"
#include "FilterList.h"
#include "ReportStatements.h"
#include "Statistics.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>

using namespace Qt::StringLiterals;

namespace {

// "%m": the Chinese (China) currency format, whatever the machine's locale.
QString currencyText(double value)
{
    return FormatDisplayNumber(value, u"%m"_s);
}

} // namespace

TFrameFinanceStat::TFrameFinanceStat(TShareDM &dm, IWorkbench &workbench, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_workbench(workbench)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(3);
    // 11-pixel MS Sans Serif where it exists; the figures and captions are Chinese, so an
    // installed CJK face follows it.
    QFont font;
    font.setFamilies(QStringList { u"MS Sans Serif"_s } + AppSetup::CjkFallbackFamilies());
    font.setPixelSize(11);
    // Each row gets a caption and a value label with the same font and blue text; only the value
    // label is filtered, so only the figures underline on hover and react to clicks.
    const auto row = [&](int r, const QString &name, const QString &caption, QLabel *&cap, QLabel *&value) {
        cap = new QLabel(caption, this);
        cap->setObjectName(u"cap"_s + name);
        // Before the first refresh a figure reads as it will after it: zero in the currency format.
        value = new QLabel(currencyText(0), this);
        value->setObjectName(u"lbl"_s + name);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setCursor(Qt::PointingHandCursor);
        for (QLabel *l : {cap, value}) {
            l->setFont(font);
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, Qt::blue);
            l->setPalette(p);
        }
        value->installEventFilter(this);
        grid->addWidget(cap, r, 0);
        grid->addWidget(value, r, 1);
    };
    row(0, u"MoneyIn"_s, u"当日收入："_s, capMoneyIn, lblMoneyIn);
    row(1, u"MoneyOut"_s, u"当日支出："_s, capMoneyOut, lblMoneyOut);
    row(2, u"MoneyBalance"_s, u"累计收支："_s, capMoneyBalance, lblMoneyBalance);
    row(3, u"GetSum"_s, u"当日待收："_s, capGetSum, lblGetSum);
    row(4, u"GetRealSum"_s, u"当日收款："_s, capGetRealSum, lblGetRealSum);
    row(5, u"GetBalance"_s, u"累待收余："_s, capGetBalance, lblGetBalance);
    row(6, u"PaySum"_s, u"当日记账："_s, capPaySum, lblPaySum);
    row(7, u"PayRealSum"_s, u"当日付款："_s, capPayRealSum, lblPayRealSum);
    row(8, u"PayBalance"_s, u"累待付余："_s, capPayBalance, lblPayBalance);
    // The empty last row takes the spare height, keeping the nine rows at the top, and the value
    // column takes the spare width.
    grid->setRowStretch(9, 1);
    grid->setColumnStretch(1, 1);
}

void TFrameFinanceStat::SetPeriodKind(int kind)
{
    // Only stored: the captions, tooltips and values change at the next RefreshSummary, and clicks
    // use the new kind at once, with the old tooltip dates until that refresh.
    m_kind = kind;
}

QDate TFrameFinanceStat::QuarterStart(const QDate &date)
{
    // Takes the start of SummaryPeriod kind 2 for the date.
    return ReportStatements::SummaryPeriod(2, date).start;
}

QDate TFrameFinanceStat::QuarterEnd(const QDate &date)
{
    return ReportStatements::SummaryPeriod(2, date).end;
}

// Walks the tooltip and keeps only digits, '-', ',' and '~', so the Chinese text drops out. At a
// separator, text collected so far that is 10 characters long and parses as a date is stored as
// the next date; after anything else the separator is kept as text. For a tooltip of the form
// 时间段S~E,财务总收入, index 0 gives S and index 1 gives E. A date counts only when a separator follows
// it, which these tooltips provide with their comma. An index past the end gives an empty string.
QString TFrameFinanceStat::HintDates(const QLabel *label, int index)
{
    QStringList dates;
    QString acc;
    const QString hint = label->toolTip();
    for (const QChar c : hint) {
        const bool separator = c == u',' || c == u'~';
        if (!c.isDigit() && c != u'-' && !separator)
            continue;
        if (separator && !acc.isEmpty() && SqlText::ParseDate(acc).isValid() && acc.size() == 10) {
            dates << acc;
            acc.clear();
        } else {
            acc += c;
        }
    }
    return dates.value(index);
}

void TFrameFinanceStat::RefreshSummary()
{
    const QDate d = m_workbench.SelectedDate();
    const ReportStatements::TPeriod period = ReportStatements::SummaryPeriod(m_kind, d);
    const QString ds = SqlText::DateText(d), ss = SqlText::DateText(period.start), es = SqlText::DateText(period.end);

    const QList<QLabel *> captionLabels = { capMoneyIn, capMoneyOut, capMoneyBalance, capGetSum, capGetRealSum,
        capGetBalance, capPaySum, capPayRealSum, capPayBalance };
    const QList<QLabel *> valueLabels = { lblMoneyIn, lblMoneyOut, lblMoneyBalance, lblGetSum, lblGetRealSum,
        lblGetBalance, lblPaySum, lblPayRealSum, lblPayBalance };
    const QList<Statistics::TSummaryFigure> &figures = Statistics::SummaryFigures();
    // Captions are set by position, so SummaryFigures has to list its figures in the order of
    // these labels, and no more than nine of them.
    for (qsizetype i = 0; i < figures.size(); ++i)
        captionLabels.at(i)->setText(figures.at(i).Caption(m_kind));

    struct Hint
    {
        QLabel *cap, *value;
        QString day, period;
        bool balance;
    };
    const QList<Hint> hints = {
        {capMoneyIn, lblMoneyIn, u"%1,财务总收入"_s, u"时间段%1,财务总收入"_s, false},
        {capMoneyOut, lblMoneyOut, u"%1,财务总支出"_s, u"时间段%1,财务总支出"_s, false},
        {capMoneyBalance, lblMoneyBalance, u"截止%1,财务收支总余额"_s, u"截止%1,财务收支总余额"_s, true},
        {capGetSum, lblGetSum, u"%1,待收总额"_s, u"时间段%1,待收总额"_s, false},
        {capGetRealSum, lblGetRealSum, u"%1,待收款入账总额"_s, u"时间段%1,待收款入账总额"_s, false},
        {capGetBalance, lblGetBalance, u"截止%1,待收款累计总余额"_s, u"截止%1,待收款累计总余额"_s, true},
        {capPaySum, lblPaySum, u"%1,待付总额"_s, u"时间段%1,待付总额"_s, false},
        {capPayRealSum, lblPayRealSum, u"%1,待付款出账总额"_s, u"时间段%1,待付款出账总额"_s, false},
        {capPayBalance, lblPayBalance, u"截止%1,待付款累计总余额"_s, u"截止%1,待付款累计总余额"_s, true},
    };
    for (const Hint &h : hints) {
        // Per day every hint carries the selected date. Per period the balance hints carry only
        // the end date and the others carry start~end, which is how the click handlers read index
        // 0 and index 1 back.
        const QString text = m_kind == 0 ? h.day.arg(ds) : h.period.arg(h.balance ? es : ss + u'~' + es);
        TShareDM::SetControlsHint({h.cap, h.value}, text);
    }

    QString error, failed;
    // One entry per figure; a figure whose statement failed comes back empty.
    const QList<std::optional<double>> values
        = Statistics::SummaryValues(m_dm, m_kind, d, &error, &failed);
    // Only the single error and statement returned are noted, even when more figures failed.
    if (!error.isEmpty())
        m_dm.NoteFailedStatement(error, failed);
    // A figure whose statement failed keeps what it showed.
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values.at(i))
            valueLabels.at(i)->setText(currencyText(*values.at(i)));
    }
}

bool TFrameFinanceStat::eventFilter(QObject *watched, QEvent *event)
{
    auto *label = qobject_cast<QLabel *>(watched);
    if (!label)
        return QWidget::eventFilter(watched, event);
    // Underlines the figure while the pointer is over it, so it reads as a link.
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        QFont f = label->font();
        f.setUnderline(event->type() == QEvent::Enter);
        label->setFont(f);
    } else if (event->type() == QEvent::MouseButtonRelease
               && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // Dispatches a left-button release to the handler of the figure it happened on; other
        // buttons only underline.
        if (label == lblMoneyIn)
            lblMoneyInClick();
        else if (label == lblMoneyOut)
            lblMoneyOutClick();
        else if (label == lblMoneyBalance)
            lblMoneyBalanceClick();
        else if (label == lblGetSum)
            lblGetSumClick();
        else if (label == lblGetRealSum)
            lblGetRealSumClick();
        else if (label == lblGetBalance)
            lblGetBalanceClick();
        else if (label == lblPaySum)
            lblPaySumClick();
        else if (label == lblPayRealSum)
            lblPayRealSumClick();
        else if (label == lblPayBalance)
            lblPayBalanceClick();
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

QString periodCondition(int kind, const QString &field, const QString &t0, const QString &t1)
{
    // Per day, the condition is on t0 alone; otherwise it spans t0 to t1. Each fragment begins
    // with " and " so that the report can append it to its own where clause.
    return kind == 0 ? SqlText::OnDateCondition(field, t0, u" and "_s)
                     : SqlText::BetweenDatesCondition(field, t0, t1, u" and "_s);
}

} // namespace

void TFrameFinanceStat::lblMoneyInClick()
{
    TFilterList &list = m_workbench.MoneyReportFilter();
    list.setValue(u"MoneyBaseFilter"_s, u" and MoneyKind='财务收入'"_s);
    list.setValue(u"MoneyDateFilter"_s,
                  periodCondition(m_kind, u"MoneyDate"_s, HintDates(lblMoneyIn, 0), HintDates(lblMoneyIn, 1)));
    m_workbench.ShowTab(u"收支单据报表"_s);
}

void TFrameFinanceStat::lblMoneyOutClick()
{
    TFilterList &list = m_workbench.MoneyReportFilter();
    list.setValue(u"MoneyBaseFilter"_s, u" and MoneyKind='财务支出'"_s);
    list.setValue(u"MoneyDateFilter"_s,
                  periodCondition(m_kind, u"MoneyDate"_s, HintDates(lblMoneyOut, 0), HintDates(lblMoneyOut, 1)));
    m_workbench.ShowTab(u"收支单据报表"_s);
}

void TFrameFinanceStat::lblMoneyBalanceClick()
{
    TFilterList &list = m_workbench.MoneyReportFilter();
    // The base filter is emptied so income and expenses both count, limited to dates up to the
    // single date a balance hint carries.
    list.setValue(u"MoneyBaseFilter"_s, QString());
    list.setValue(u"MoneyDateFilter"_s,
                  SqlText::UpToDateCondition(u"MoneyDate"_s, HintDates(lblMoneyBalance, 0), u" and "_s));
    m_workbench.ShowTab(u"收支单据报表"_s);
}

void TFrameFinanceStat::getPayClick(const QLabel *label, const QString &kind, bool balance)
{
    const QString t0 = HintDates(label, 0);
    // Empty for a day figure or a balance, whose hints carry only one date.
    const QString t1 = HintDates(label, 1);
    TFilterList &list = m_workbench.GetPayReportFilter();
    const QString kindCondition = u" and GetPayKind="_s + SqlText::QuotedStr(kind);
    if (balance) {
        // A balance shows the entries up to the date together with the payments settled up to the
        // same date.
        list.setValue(u"GetPayFilter"_s, kindCondition + SqlText::UpToDateCondition(u"GetPayDate"_s, t0, u" and "_s));
        list.setValue(u"MoneyFilter"_s, SqlText::UpToDateCondition(u"MoneyDate"_s, t0, u" and "_s));
    } else {
        list.setValue(u"GetPayFilter"_s, kindCondition + periodCondition(m_kind, u"GetPayDate"_s, t0, t1));
        // A period sum shows the entries inside the period, but the settlements up to its end: t0
        // per day, t1 per period.
        list.setValue(u"MoneyFilter"_s,
                      SqlText::UpToDateCondition(u"MoneyDate"_s, m_kind == 0 ? t0 : t1, u" and "_s));
    }
    m_workbench.ShowTab(u"待收待付单据报表"_s);
}

void TFrameFinanceStat::lblGetSumClick()
{
    getPayClick(lblGetSum, u"待收记账"_s, false);
}

void TFrameFinanceStat::lblPaySumClick()
{
    getPayClick(lblPaySum, u"待付记账"_s, false);
}

void TFrameFinanceStat::lblGetBalanceClick()
{
    getPayClick(lblGetBalance, u"待收记账"_s, true);
}

void TFrameFinanceStat::lblPayBalanceClick()
{
    getPayClick(lblPayBalance, u"待付记账"_s, true);
}

void TFrameFinanceStat::settledClick(const QLabel *label, bool receivable)
{
    const QString p = periodCondition(m_kind, u"MoneyDate"_s, HintDates(label, 0), HintDates(label, 1));
    // Collects the money vouchers that settle a receivable (or payable) entry and fall in the
    // figure's period.
    m_dm.OpenQuery(m_dm.ADOQueryTemp,
                   u"select MoneyIndex from GetPayRecord,MoneyRecord where GetPayIndex=MoneyGetPay and GetPayKind="_s
                       + SqlText::QuotedStr(receivable ? u"待收记账"_s : u"待付记账"_s) + p);
    QString keys;
    const TRecordSet &rows = m_dm.ADOQueryTemp.records();
    for (int r = 0; r < m_dm.ADOQueryTemp.recordCount(); ++r)
        keys += rows.value(r, 0).toString() + u',';
    // The shared temporary query is closed once its keys are copied out.
    m_dm.ADOQueryTemp.close();
    // With no keys a MoneyIndex=0 condition is used instead, since "in ()" is not valid SQL.
    const QString l = keys.isEmpty() ? u" and MoneyIndex=0"_s : u" and MoneyIndex in ("_s + keys.chopped(1) + u')';
    TFilterList &list = m_workbench.MoneyReportFilter();
    // The keys are narrowed further by kind: income for settled receivables, expenses for settled
    // payables.
    list.setValue(u"MoneyBaseFilter"_s, l + (receivable ? u" and MoneyKind='财务收入'"_s : u" and MoneyKind='财务支出'"_s));
    list.setValue(u"MoneyDateFilter"_s, p);
    m_workbench.ShowTab(u"收支单据报表"_s);
}

void TFrameFinanceStat::lblGetRealSumClick()
{
    settledClick(lblGetRealSum, true);
}

void TFrameFinanceStat::lblPayRealSumClick()
{
    settledClick(lblPayRealSum, false);
}
