/*
 * A modal dialog that collects the grouping choices and the filters, and turns them into condition
 * strings for the statistics frame to read after OK. The constructor builds the widgets. Each
 * program-driven show resets the date filter to the work date's month and refills the four filter
 * combos, while the grouping boxes and the period combo keep their state. btnOKClick recomputes
 * every result field from the widgets before it accepts, so a result never carries over from an
 * earlier OK.
 */
#include "MoneyCustomStatSearchForm.h"

#include "DataModule.h"
#include "FormParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// A fixed-size dialog with a title bar, system menu and close button.
TFormMoneyCustomStatSearch::TFormMoneyCustomStatSearch(TShareDM &dm, QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
    , m_dm(dm)
{
    setObjectName(u"FormMoneyCustomStatSearch"_s);
    setWindowTitle(u"单据筛选"_s);
    setModal(true);

    QWidget *header = FormParts::MakeHeader(this, u"财务单据筛选"_s, u"通过各条件的组合，筛选相应的财务记录"_s);
    auto *body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 6, 0, 0);

    // Creates a named check box owned by the given group box.
    const auto check = [](QWidget *owner, const char *name, const QString &caption) {
        auto *c = new QCheckBox(caption, owner);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    grpStatAngle = new QGroupBox(u"统计角度"_s, body);
    grpStatAngle->setObjectName(u"grpStatAngle"_s);
    cbBookName = check(grpStatAngle, "cbBookName", u"账簿名称"_s);
    cbStatUser = check(grpStatAngle, "cbStatUser", u"客户名称"_s);
    cbStatReason = check(grpStatAngle, "cbStatReason", u"收支种类"_s);
    cbStatClerk = check(grpStatAngle, "cbStatClerk", u"业务员"_s);
    auto *angle = new QHBoxLayout(grpStatAngle);
    for (QCheckBox *c : { cbBookName, cbStatUser, cbStatReason, cbStatClerk })
        angle->addWidget(c);
    angle->addStretch();

    grpStatType = new QGroupBox(u"统计方式"_s, body);
    grpStatType->setObjectName(u"grpStatType"_s);
    cbxStatType = new QComboBox(grpStatType);
    cbxStatType->setObjectName(u"cbxStatType"_s);
    // The item's index becomes StatType in btnOKClick, so this order (default, day, week, month,
    // quarter → "0" to "4") must stay in step with Statistics::StatTypeOf.
    cbxStatType->addItems({ u"默认"_s, u"按日统计"_s, u"按周统计"_s, u"按月统计"_s, u"按季度统计"_s });
    cbxStatType->setCurrentIndex(0);
    auto *type = new QHBoxLayout(grpStatType);
    type->addWidget(cbxStatType, 1);

    auto *top = new QHBoxLayout;
    top->addWidget(grpStatAngle, 2);
    top->addWidget(grpStatType, 1);
    bodyLayout->addLayout(top);

    grpStatFilter = new QGroupBox(u"统计过滤"_s, body);
    grpStatFilter->setObjectName(u"grpStatFilter"_s);
    auto *grid = new QGridLayout(grpStatFilter);
    cbDateCheck = check(grpStatFilter, "cbDateCheck", u"单据日期"_s);
    FormParts::AddDateRange(
        grid, cbDateCheck, &dtMoneyDateStart, "dtMoneyDateStart", &dtMoneyDateEnd, "dtMoneyDateEnd");
    cbxBookName = FormParts::MakeCombo(grpStatFilter, "cbxBookName");
    cbxStatUser = FormParts::MakeCombo(grpStatFilter, "cbxStatUser");
    cbxStatReason = FormParts::MakeCombo(grpStatFilter, "cbxStatReason");
    cbxStatClerk = FormParts::MakeCombo(grpStatFilter, "cbxStatClerk");
    FormParts::AddLabelled(grid, u"账簿名称"_s, cbxBookName, 1, 0);
    FormParts::AddLabelled(grid, u"客户名称"_s, cbxStatUser, 1, 1);
    FormParts::AddLabelled(grid, u"收支种类"_s, cbxStatReason, 1, 2);
    FormParts::AddLabelled(grid, u"业务员"_s, cbxStatClerk, 2, 0);
    bodyLayout->addWidget(grpStatFilter);

    FormParts::LayoutFilterDialog(this, header, body, &btnOK, &btnCancel);

    connect(cbDateCheck, &QCheckBox::clicked, this, &TFormMoneyCustomStatSearch::cbDateCheckClick);
    connect(btnOK, &QPushButton::clicked, this, &TFormMoneyCustomStatSearch::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFormMoneyCustomStatSearch::btnCancelClick);
}

void TFormMoneyCustomStatSearch::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore from minimized. Only
    // a show the program starts, like exec, resets the filters.
    if (!event->spontaneous())
        FormShow();
}

void TFormMoneyCustomStatSearch::FormShow()
{
    // The grouping boxes and the period are left as they are: they are the user's choice of
    // view and outlive the dialog's showing.
    const QString all = FormParts::AllItem();
    // setChecked does not emit clicked, so cbDateCheckClick is called by hand below to disable the
    // date editors to match.
    cbDateCheck->setChecked(false);
    FormParts::SetMonthRange(dtMoneyDateStart, dtMoneyDateEnd, m_dm.WorkDate());
    cbDateCheckClick();
    // Each combo gets an "all" item in front of its values from the database.
    m_dm.FillDistinctList(cbxBookName, u"Book"_s, u"BookName"_s, QString(), all, true);
    m_dm.FillDistinctList(cbxStatUser, u"MoneyRecord"_s, u"MoneyUser"_s, QString(), all, true);
    m_dm.FillParameterList(cbxStatReason, u"收支种类"_s, all);
    m_dm.FillParameterList(cbxStatClerk, u"业务员"_s, all);
}

void TFormMoneyCustomStatSearch::cbDateCheckClick()
{
    dtMoneyDateStart->setEnabled(cbDateCheck->isChecked());
    dtMoneyDateEnd->setEnabled(cbDateCheck->isChecked());
}

void TFormMoneyCustomStatSearch::btnOKClick()
{
    const QString a = u" and "_s;
    StatType = QString::number(cbxStatType->currentIndex());
    // Rebuilt from empty, each checked box adding a comma and a field. Book and clerk checked
    // gives ",MoneyBook,MoneyClerk"; nothing checked gives an empty string.
    UserStatField.clear();
    if (cbBookName->isChecked())
        UserStatField += u",MoneyBook"_s;
    if (cbStatUser->isChecked())
        UserStatField += u",MoneyUser"_s;
    if (cbStatReason->isChecked())
        UserStatField += u",MoneyReason"_s;
    if (cbStatClerk->isChecked())
        UserStatField += u",MoneyClerk"_s;
    // Both cleared, so with the date box unchecked neither table gets a date condition.
    MoneyDateFilter.clear();
    GetPayRecordFilter.clear();
    if (cbDateCheck->isChecked()) {
        const QString start = SqlText::DateText(dtMoneyDateStart->date());
        const QString end = SqlText::DateText(dtMoneyDateEnd->date());
        // The same start and end apply to both tables, each under its own date column.
        MoneyDateFilter = SqlText::BetweenDatesCondition(u"MoneyDate"_s, start, end, a);
        GetPayRecordFilter = SqlText::BetweenDatesCondition(u"GetPayDate"_s, start, end, a);
    }
    // The voucher side keeps its text matches apart from its date range, which stays in
    // MoneyDateFilter.
    MoneyBaseFilter
        = FormParts::TextConditions({ { cbxBookName, u"MoneyBook"_s }, { cbxStatUser, u"MoneyUser"_s },
                                        { cbxStatReason, u"MoneyReason"_s }, { cbxStatClerk, u"MoneyClerk"_s } },
            {});
    // Appended, so the receivable/payable filter holds its date range and its text matches
    // together, on the GetPay column names.
    GetPayRecordFilter
        += FormParts::TextConditions({ { cbxBookName, u"GetPayBook"_s }, { cbxStatUser, u"GetPayUser"_s },
                                         { cbxStatReason, u"GetPayReason"_s }, { cbxStatClerk, u"GetPayClerk"_s } },
            {});
    accept();
}

void TFormMoneyCustomStatSearch::btnCancelClick()
{
    reject();
}
