/*
 * Collects a voucher filter from a date range, six drop-down lists and two text fields. On OK it
 * turns them into two SQL condition strings, DateCondition and BaseCondition, which the caller
 * reads after exec returns Accepted. Each time the program shows the dialog, the fields are reset:
 * the date range is unticked and set around the work date, the lists are refilled with a leading
 * all-item entry, and the text fields are cleared. So no earlier choice survives a reopen.
 */
#include "MoneySearchForm.h"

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

namespace {

// This is the text of the entry that means no restriction; a list left on it adds no condition.
const QString kAll = FormParts::AllItem();

} // namespace

TFormMoneySearch::TFormMoneySearch(TShareDM &dm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_dm(dm)
{
    setObjectName(u"FormMoneySearch"_s);
    setWindowTitle(u"单据筛选"_s);
    setModal(true);

    QWidget *header = FormParts::MakeHeader(this, u"财务单据筛选"_s, u"通过各条件的组合，筛选相应的财务记录"_s);

    auto *body = new QWidget(this);
    auto *grid = new QGridLayout(body);
    cbDateCheck = new QCheckBox(u"单据日期"_s, body);
    cbDateCheck->setObjectName(u"cbDateCheck"_s);
    FormParts::AddDateRange(grid, cbDateCheck, &dtMoneyDateStart, "dtMoneyDateStart", &dtMoneyDateEnd, "dtMoneyDateEnd");

    cbxMoneyKind = FormParts::MakeCombo(body, "cbxMoneyKind");
    cbxMoneyBook = FormParts::MakeCombo(body, "cbxMoneyBook");
    cbxMoneyCustomer = FormParts::MakeCombo(body, "cbxMoneyCustomer");
    cbxMoneyReason = FormParts::MakeCombo(body, "cbxMoneyReason");
    cbxMoneyClerk = FormParts::MakeCombo(body, "cbxMoneyClerk");
    cbxMoneyPay = FormParts::MakeCombo(body, "cbxMoneyPay");
    edMoneySerial = new QLineEdit(body);
    edMoneySerial->setObjectName(u"edMoneySerial"_s);
    edMoneyRemark = new QLineEdit(body);
    edMoneyRemark->setObjectName(u"edMoneyRemark"_s);
    // Label rows and input rows under the date range.
    const auto add = [grid](const QString &caption, QWidget *w, int row, int column) {
        FormParts::AddLabelled(grid, caption, w, row, column);
    };
    add(u"单据类型"_s, cbxMoneyKind, 1, 0);
    add(u"账簿名称"_s, cbxMoneyBook, 1, 1);
    add(u"客户名称"_s, cbxMoneyCustomer, 2, 0);
    add(u"收支种类"_s, cbxMoneyReason, 2, 1);
    add(u"业务员"_s, cbxMoneyClerk, 2, 2);
    add(u"支付方式"_s, cbxMoneyPay, 3, 0);
    add(u"单据编号"_s, edMoneySerial, 3, 1);
    add(u"备注"_s, edMoneyRemark, 3, 2);
    FormParts::LayoutFilterDialog(this, header, body, &btnOK, &btnCancel);

    connect(cbDateCheck, &QCheckBox::clicked, this, &TFormMoneySearch::cbDateCheckClick);
    connect(btnOK, &QPushButton::clicked, this, &TFormMoneySearch::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFormMoneySearch::btnCancelClick);
}

void TFormMoneySearch::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when the window is restored
    // from minimised. Only a show the program asks for resets the fields, so restoring the window
    // keeps what was entered.
    if (!event->spontaneous())
        FormShow();
}

void TFormMoneySearch::FormShow()
{
    cbDateCheck->setChecked(false);
    FormParts::SetMonthRange(dtMoneyDateStart, dtMoneyDateEnd, m_dm.WorkDate());
    // This is called directly because setChecked does not emit clicked, so the date edits would
    // otherwise keep their old enabled state.
    cbDateCheckClick();
    // Book names come from the Book table, customers and kinds from values already present in
    // MoneyRecord, and the last three lists from the named parameter lists.
    m_dm.FillDistinctList(cbxMoneyBook, u"Book"_s, u"BookName"_s, QString(), kAll, true);
    m_dm.FillDistinctList(cbxMoneyCustomer, u"MoneyRecord"_s, u"MoneyUser"_s, QString(), kAll, true);
    m_dm.FillDistinctList(cbxMoneyKind, u"MoneyRecord"_s, u"MoneyKind"_s, QString(), kAll, true);
    m_dm.FillParameterList(cbxMoneyReason, u"收支种类"_s, kAll);
    m_dm.FillParameterList(cbxMoneyClerk, u"业务员"_s, kAll);
    m_dm.FillParameterList(cbxMoneyPay, u"支付方式"_s, kAll);
    edMoneySerial->clear();
    edMoneyRemark->clear();
}

void TFormMoneySearch::cbDateCheckClick()
{
    dtMoneyDateStart->setEnabled(cbDateCheck->isChecked());
    dtMoneyDateEnd->setEnabled(cbDateCheck->isChecked());
}

void TFormMoneySearch::btnOKClick()
{
    const QString a = u" and "_s;
    // Both conditions are cleared first, so a search with nothing chosen yields empty strings
    // rather than the previous search's.
    DateCondition.clear();
    BaseCondition.clear();
    // The dates count only when the box is ticked. Unticked, DateCondition stays empty even though
    // the date edits still hold values.
    if (cbDateCheck->isChecked())
        DateCondition = SqlText::BetweenDatesCondition(u"MoneyDate"_s, SqlText::DateText(dtMoneyDateStart->date()),
                                                       SqlText::DateText(dtMoneyDateEnd->date()), a);
    BaseCondition = FormParts::TextConditions({{cbxMoneyBook, u"MoneyBook"_s},
                                               {cbxMoneyCustomer, u"MoneyUser"_s},
                                               {cbxMoneyReason, u"MoneyReason"_s},
                                               {cbxMoneyClerk, u"MoneyClerk"_s},
                                               {cbxMoneyPay, u"MoneyPay"_s}},
                                              {{edMoneySerial, u"MoneySerial"_s}, {edMoneyRemark, u"MoneyRemark"_s}});
    // The kind is matched on its own with EqualsCondition, while the five other lists and the two
    // text fields go through TextConditions together.
    if (cbxMoneyKind->currentText() != kAll)
        BaseCondition += SqlText::EqualsCondition(u"MoneyKind"_s, cbxMoneyKind->currentText(), a);
    accept();
}

void TFormMoneySearch::btnCancelClick()
{
    reject();
}
