/*
 * Builds the receivable/payable filter dialog and turns its fields into one condition text. Each
 * time the program shows it, FormShow resets it: the date range is switched off and set by
 * SetMonthRange from the working date, the drop-downs are refilled from the data with the all item
 * first, and the text fields are cleared. OK joins the date range, the drop-down and text
 * conditions and the kind into FilterCondition and then accepts. The report frame reads
 * FilterCondition only after exec returns Accepted.
 */
#include "GetPaySearchForm.h"

#include "DataModule.h"
#include "FormParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

using namespace Qt::StringLiterals;

TFormGetPaySearch::TFormGetPaySearch(TShareDM &dm, QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_dm(dm)
{
    setObjectName(u"FormGetPaySearch"_s);
    setWindowTitle(u"单据筛选"_s);
    setModal(true);

    QWidget *header = FormParts::MakeHeader(this, u"待收待付单据筛选"_s, u"通过各条件的组合，筛选相应的待收待付记录"_s);

    auto *body = new QWidget(this);
    auto *grid = new QGridLayout(body);
    cbDateCheck = new QCheckBox(u"单据日期"_s, body);
    cbDateCheck->setObjectName(u"cbDateCheck"_s);
    FormParts::AddDateRange(
        grid, cbDateCheck, &dtGetPayDateStart, "dtGetPayDateStart", &dtGetPayDateEnd, "dtGetPayDateEnd");
    cbxGetPayKind = FormParts::MakeCombo(body, "cbxGetPayKind");
    cbxGetPayBook = FormParts::MakeCombo(body, "cbxGetPayBook");
    cbxGetPayUser = FormParts::MakeCombo(body, "cbxGetPayUser");
    cbxGetPayReason = FormParts::MakeCombo(body, "cbxGetPayReason");
    cbxGetPayClerk = FormParts::MakeCombo(body, "cbxGetPayClerk");
    edGetPaySerial = new QLineEdit(body);
    edGetPaySerial->setObjectName(u"edGetPaySerial"_s);
    edGetPayRemark = new QLineEdit(body);
    edGetPayRemark->setObjectName(u"edGetPayRemark"_s);
    const auto add = [grid](const QString &caption, QWidget *w, int row, int column) {
        FormParts::AddLabelled(grid, caption, w, row, column);
    };
    add(u"单据类型"_s, cbxGetPayKind, 1, 0);
    add(u"账簿名称"_s, cbxGetPayBook, 1, 1);
    add(u"客户名称"_s, cbxGetPayUser, 2, 0);
    add(u"收支种类"_s, cbxGetPayReason, 2, 1);
    add(u"业务员"_s, cbxGetPayClerk, 2, 2);
    add(u"单据编号"_s, edGetPaySerial, 3, 0);
    add(u"备注"_s, edGetPayRemark, 3, 1);
    FormParts::LayoutFilterDialog(this, header, body, &btnOK, &btnCancel);

    connect(cbDateCheck, &QCheckBox::clicked, this, &TFormGetPaySearch::cbDateCheckClick);
    connect(btnOK, &QPushButton::clicked, this, &TFormGetPaySearch::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFormGetPaySearch::btnCancelClick);
}

void TFormGetPaySearch::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show the program asks for resets the fields. A spontaneous show, which comes from the
    // window system, keeps what the user had chosen.
    if (!event->spontaneous())
        FormShow();
}

void TFormGetPaySearch::FormShow()
{
    const QString all = FormParts::AllItem();
    cbDateCheck->setChecked(false);
    FormParts::SetMonthRange(dtGetPayDateStart, dtGetPayDateEnd, m_dm.WorkDate());
    // Called directly because setChecked does not emit clicked, so the date editors would
    // otherwise keep whatever enabled state they had before.
    cbDateCheckClick();
    m_dm.FillDistinctList(cbxGetPayBook, u"Book"_s, u"BookName"_s, QString(), all, true);
    m_dm.FillDistinctList(cbxGetPayUser, u"GetPayRecord"_s, u"GetPayUser"_s, QString(), all, true);
    m_dm.FillDistinctList(cbxGetPayKind, u"GetPayRecord"_s, u"GetPayKind"_s, QString(), all, true);
    m_dm.FillParameterList(cbxGetPayReason, u"收支种类"_s, all);
    m_dm.FillParameterList(cbxGetPayClerk, u"业务员"_s, all);
    edGetPaySerial->clear();
    edGetPayRemark->clear();
}

void TFormGetPaySearch::cbDateCheckClick()
{
    dtGetPayDateStart->setEnabled(cbDateCheck->isChecked());
    dtGetPayDateEnd->setEnabled(cbDateCheck->isChecked());
}

void TFormGetPaySearch::btnOKClick()
{
    const QString a = u" and "_s;
    // Cleared first so that no condition from an earlier OK carries into this one. If nothing is
    // chosen, the text stays empty.
    FilterCondition.clear();
    // The date range leads the same text as the other conditions.
    if (cbDateCheck->isChecked())
        FilterCondition = SqlText::BetweenDatesCondition(u"GetPayDate"_s, SqlText::DateText(dtGetPayDateStart->date()),
            SqlText::DateText(dtGetPayDateEnd->date()), a);
    // FormParts::TextConditions turns the four drop-downs and two text fields into conditions and
    // the result is appended after the date range. The kind is handled on its own below.
    FilterCondition
        += FormParts::TextConditions({ { cbxGetPayBook, u"GetPayBook"_s }, { cbxGetPayUser, u"GetPayUser"_s },
                                         { cbxGetPayClerk, u"GetPayClerk"_s }, { cbxGetPayReason, u"GetPayReason"_s } },
            { { edGetPaySerial, u"GetPaySerial"_s }, { edGetPayRemark, u"GetPayRemark"_s } });
    // A kind equal to the all item adds no condition, so every kind matches.
    if (cbxGetPayKind->currentText() != FormParts::AllItem())
        FilterCondition += SqlText::EqualsCondition(u"GetPayKind"_s, cbxGetPayKind->currentText(), a);
    // accept() comes last, so the caller finds the finished text when exec returns.
    accept();
}

void TFormGetPaySearch::btnCancelClick()
{
    // FilterCondition keeps what the last OK left, but the report frame ignores it because exec
    // does not return Accepted.
    reject();
}
