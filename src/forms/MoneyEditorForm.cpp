/*
 * Adds or edits one income or expense voucher in MoneyRecord. The caller sets OpenMode (1 edits
 * the record at RecordIndex, 0 adds), VoucherKind and the preset fields before showing. FormShow
 * then fills the lists, applies presets or the last-used values and, when editing, loads the
 * record. Saving validates the inputs, posts them through PostVoucher and stores the last-used
 * choices. Delete asks for confirmation and removes the record. After any successful write
 * DataChanged is set for the caller.
 */
#include "MoneyEditorForm.h"

#include "AppImages.h"
#include "DataModule.h"
#include "FormParts.h"
#include "SpTBXIECombobox.h"
#include "SpTBXNumberEdit.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>


using namespace Qt::StringLiterals;
using FormParts::SelectText;
using FormParts::TwoLines;

TFormMoneyEditor::TFormMoneyEditor(TShareDM &dm, QWidget *parent)
    : TEditorDialog(dm, parent)
{
    setObjectName(u"FormMoneyEditor"_s);

    img1 = new QLabel(this);
    img1->setObjectName(u"img1"_s);
    img1->setFixedSize(497, 73);

    auto *group = new QGroupBox(this);
    auto *grid = new QGridLayout(group);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(3);
    const auto add = [grid](const QString &caption, QWidget *input, int row, int column, int span = 1) {
        FormParts::AddLabelled(grid, caption, input, row, column, span);
    };
    edMoneySerial = new QLineEdit(group);
    edMoneySerial->setObjectName(u"edMoneySerial"_s);
    dtMoneyDate = new QDateEdit(group);
    dtMoneyDate->setObjectName(u"dtMoneyDate"_s);
    dtMoneyDate->setCalendarPopup(true);
    dtMoneyDate->setDisplayFormat(u"yyyy-MM-dd"_s);
    cbxMoneyBook = new QComboBox(group);
    cbxMoneyBook->setObjectName(u"cbxMoneyBook"_s);
    cbxMoneyUser = new TSpTBXIECombobox(group);
    cbxMoneyUser->setObjectName(u"cbxMoneyUser"_s);
    cbxMoneyUser->setPyEnable(true);
    cbxMoneyUser->setDropDownCount(12);
    edMoneySum = new TSpTBXNumberEdit(group);
    edMoneySum->setObjectName(u"edMoneySum"_s);
    // Shows the amount with thousands separators and up to two decimals.
    edMoneySum->setDisplayFormat(u",#.##"_s);
    cbxMoneyReason = new QComboBox(group);
    cbxMoneyReason->setObjectName(u"cbxMoneyReason"_s);
    cbxMoneyClerk = new QComboBox(group);
    cbxMoneyClerk->setObjectName(u"cbxMoneyClerk"_s);
    cbxMoneyPay = new QComboBox(group);
    cbxMoneyPay->setObjectName(u"cbxMoneyPay"_s);
    edMoneyRemark = new QLineEdit(group);
    edMoneyRemark->setObjectName(u"edMoneyRemark"_s);
    add(u"单据编号"_s, edMoneySerial, 0, 0);
    add(u"单据日期"_s, dtMoneyDate, 0, 1);
    add(u"账簿名称"_s, cbxMoneyBook, 0, 2);
    add(u"客户名称"_s, cbxMoneyUser, 1, 0, 2);
    add(u"金额"_s, edMoneySum, 1, 2);
    add(u"收支种类"_s, cbxMoneyReason, 2, 0);
    add(u"业务员"_s, cbxMoneyClerk, 2, 1);
    add(u"支付方式"_s, cbxMoneyPay, 2, 2);
    add(u"备注"_s, edMoneyRemark, 3, 0, 3);
    // The three grid columns share the width equally.
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    // The tab order follows the grid row by row, left to right.
    setTabOrder(edMoneySerial, dtMoneyDate);
    setTabOrder(dtMoneyDate, cbxMoneyBook);
    setTabOrder(cbxMoneyBook, cbxMoneyUser);
    setTabOrder(cbxMoneyUser, edMoneySum);
    setTabOrder(edMoneySum, cbxMoneyReason);
    setTabOrder(cbxMoneyReason, cbxMoneyClerk);
    setTabOrder(cbxMoneyClerk, cbxMoneyPay);
    setTabOrder(cbxMoneyPay, edMoneyRemark);

    const auto action = [this](const char *name, const QString &caption, const QList<QKeySequence> &keys) {
        return FormParts::MakeAction(this, name, caption, keys);
    };
    ActionNewMoney = action("ActionNewMoney", u"下一单"_s, {QKeySequence(Qt::CTRL | Qt::Key_N)});
    // Both the main Return key and the keypad Enter save.
    ActionSaveMoney = action("ActionSaveMoney", u"保存"_s,
                             {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    ActionDeleteMoney = action("ActionDeleteMoney", u"删除"_s, {QKeySequence(Qt::CTRL | Qt::Key_Delete)});
    ActionCancel = action("ActionCancel", u"取消"_s, {QKeySequence(Qt::Key_Escape)});
    connect(ActionNewMoney, &QAction::triggered, this, &TFormMoneyEditor::ActionNewMoneyExecute);
    connect(ActionSaveMoney, &QAction::triggered, this, &TFormMoneyEditor::ActionSaveMoneyExecute);
    connect(ActionDeleteMoney, &QAction::triggered, this, &TFormMoneyEditor::ActionDeleteMoneyExecute);
    connect(ActionCancel, &QAction::triggered, this, &TFormMoneyEditor::ActionCancelExecute);

    const auto button = [this](const char *name, QAction *a) { return FormParts::MakeButton(this, name, a); };
    btnNewNext = button("btnNewNext", ActionNewMoney);
    btnSave = button("btnSave", ActionSaveMoney);
    btnDelete = button("btnDelete", ActionDeleteMoney);
    btnCancel = button("btnCancel", ActionCancel);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnDelete);
    buttons->addStretch();
    buttons->addWidget(btnNewNext);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(13, 8, 13, 10);
    layout->addWidget(img1, 0, Qt::AlignHCenter);
    layout->addWidget(group);
    layout->addLayout(buttons);
    setFixedSize(524, 384);

    // A new date proposes a new serial (see dtMoneyDateChange).
    connect(dtMoneyDate, &QDateEdit::dateChanged, this, &TFormMoneyEditor::dtMoneyDateChange);
    // Only what the user types is picked up: a remark loaded with a voucher must not
    // overwrite the amount stored with it.
    connect(edMoneyRemark, &QLineEdit::textEdited, this, &TFormMoneyEditor::edMoneyRemarkChange);
}

void TFormMoneyEditor::FormShow()
{
    FormParts::SetHint(ActionNewMoney, btnNewNext, TwoLines(u"添加下一单同类型的财务单据"_s, u"快捷键：Ctrl+N"_s));
    FormParts::SetHint(ActionSaveMoney, btnSave,
                         TwoLines(u"保存当前财务单据，并关闭当前录入窗口"_s, u"快捷键：Ctrl+Enter(回车键)"_s));
    FormParts::SetHint(ActionCancel, btnCancel, TwoLines(u"不保存单据直接关闭窗口"_s, u"快捷键：Esc"_s));
    FormParts::SetHint(ActionDeleteMoney, btnDelete, TwoLines(u"删除当前财务单据"_s, u"快捷键：Ctrl+Del"_s));

    // The blocker lasts until FormShow returns. It silences dateChanged while inputs are cleared
    // and the record's date is set, so the serial is proposed once, by the explicit call further
    // down.
    const QSignalBlocker block(dtMoneyDate);
    m_dm.ClearInputs(this);

    m_dm.FillDistinctList(cbxMoneyBook, u"Book"_s, u"BookName"_s, QString(), QString(), true);
    // The book combo is locked only when the preset book was selected. Otherwise it stays open and
    // falls back to the last saved book.
    SelectText(cbxMoneyBook, PresetBook);
    cbxMoneyBook->setEnabled(cbxMoneyBook->currentIndex() < 0);
    if (cbxMoneyBook->isEnabled())
        SelectText(cbxMoneyBook, m_dm.ReadStringSetting(u"LastMoneyBook"_s, QString()));

    QStringList customers;
    m_dm.LoadDistinctValues(customers, u"select distinct MoneyUser from MoneyRecord Order by MoneyUser"_s, true,
                            QString(), u"MoneyUser"_s);
    cbxMoneyUser->setItems(customers);
    // A preset customer locks the customer box. Without one, the box is free and shows the last
    // customer saved.
    cbxMoneyUser->setEnabled(PresetCustomer.isEmpty());
    cbxMoneyUser->setText(!PresetCustomer.isEmpty() ? PresetCustomer
                                                    : m_dm.ReadStringSetting(u"LastMoneyUser"_s, QString()));

    m_dm.FillParameterList(cbxMoneyReason, u"收支种类"_s, QString());
    SelectText(cbxMoneyReason, PresetReason);
    // The preset category and clerk take precedence over the last saved values, but these combos
    // are never locked.
    if (cbxMoneyReason->currentIndex() < 0)
        SelectText(cbxMoneyReason, m_dm.ReadStringSetting(u"LastMoneyReason"_s, QString()));
    m_dm.FillParameterList(cbxMoneyClerk, u"业务员"_s, QString());
    SelectText(cbxMoneyClerk, PresetClerk);
    if (cbxMoneyClerk->currentIndex() < 0)
        SelectText(cbxMoneyClerk, m_dm.ReadStringSetting(u"LastMoneyClerk"_s, QString()));
    m_dm.FillParameterList(cbxMoneyPay, u"支付方式"_s, QString());
    SelectText(cbxMoneyPay, m_dm.ReadStringSetting(u"LastMoneyPay"_s, QString()));

    // Called explicitly because the blocker above stops the signal. In add mode this proposes the
    // serial for the date now shown.
    dtMoneyDateChange();

    // Delete is offered only when editing, and "next voucher" only when adding.
    FormParts::SetAvailable(ActionDeleteMoney, btnDelete, OpenMode == 1);
    FormParts::SetAvailable(ActionNewMoney, btnNewNext, OpenMode == 0);

    if (OpenMode == 1) {
        m_dm.OpenQuery(m_dm.ADOQueryTemp, u"select * from MoneyRecord where MoneyIndex="_s + QString::number(RecordIndex));
        const TQuery &q = m_dm.ADOQueryTemp;
        edMoneySerial->setText(q.fieldText(u"MoneySerial"_s));
        dtMoneyDate->setDate(SqlText::ParseDate(q.fieldText(u"MoneyDate"_s)));
        SelectText(cbxMoneyBook, q.fieldText(u"MoneyBook"_s));
        cbxMoneyUser->setText(q.fieldText(u"MoneyUser"_s));
        // The amount and the kind are taken only if the record was found, so a missing record
        // leaves the caller's VoucherKind in place.
        if (!q.eof())
            edMoneySum->SetValue(q.fieldValue(u"MoneySum"_s).toDouble());
        SelectText(cbxMoneyReason, q.fieldText(u"MoneyReason"_s));
        SelectText(cbxMoneyClerk, q.fieldText(u"MoneyClerk"_s));
        SelectText(cbxMoneyPay, q.fieldText(u"MoneyPay"_s));
        edMoneyRemark->setText(q.fieldText(u"MoneyRemark"_s));
        if (!q.eof())
            VoucherKind = q.fieldText(u"MoneyKind"_s);
        m_dm.ADOQueryTemp.close();
        RememberRow(u"MoneyRecord"_s, u"MoneyIndex"_s, RecordIndex);
    }
    edMoneySum->setFocus(Qt::OtherFocusReason);
    setWindowTitle(VoucherKind);
    // Any kind other than income gets the expense picture.
    const bool income = VoucherKind == u"财务收入"_s;
    const QString picture = m_dm.GetAppPath() + (income ? u"images/TitleIn.bmp"_s : u"images/TitleOut.bmp"_s);
    QPixmap title(picture);
    // A missing picture file must not leave the dialog without its header.
    img1->setPixmap(title.isNull() ? AppImages::TitlePicture(VoucherKind) : title);
}

void TFormMoneyEditor::dtMoneyDateChange()
{
    // An edited voucher keeps its stored serial, even when its date changes.
    if (OpenMode == 1)
        return;
    ProposeSerial(edMoneySerial, m_dm.NextSerial(u"MoneyRecord"_s, u"MoneySerial"_s, dtMoneyDate->date(), u"SZ-"_s, 3));
}

void TFormMoneyEditor::edMoneyRemarkChange()
{
    PickUpRemarkAmount(edMoneyRemark, edMoneySum);
}

bool TFormMoneyEditor::SaveMoney()
{
    // The modify right is checked only when editing an existing voucher.
    if (OpenMode == 1 && !m_dm.CheckModifyRight())
        return false;
    if (!m_dm.RequireText(edMoneySerial, u"请输入单据编号"_s))
        return false;
    // Except in add mode, the record's own index is passed, so its unchanged serial does not count
    // as taken.
    if (!CheckSerial(edMoneySerial, u"MoneyRecord"_s, u"MoneySerial"_s, u"该单据编号已经被占用，请输入其它的单据编号！"_s,
                     OpenMode != 0 ? RecordIndex : 0))
        return false;
    if (!m_dm.RequireText(cbxMoneyBook, u"请选择账簿名称，以标记该单据所属的账簿！"_s))
        return false;
    if (!m_dm.RequireText(cbxMoneyReason, u"请输入单据的收支种类！"_s))
        return false;
    if (!m_dm.RequireText(cbxMoneyPay, u"请选择单据的支付方式"_s))
        return false;
    // ReadAmount writes the amount here only when the input passes.
    double sum = 0;
    if (!ReadAmount(edMoneySum, u"请输入单据金额"_s, &sum))
        return false;
    QList<TFieldValue> values = {
        {u"MoneySerial"_s, edMoneySerial->text()},   {u"MoneyDate"_s, dtMoneyDate->date()},
        {u"MoneyBook"_s, cbxMoneyBook->currentText()}, {u"MoneyUser"_s, cbxMoneyUser->text()},
        {u"MoneySum"_s, sum},                      {u"MoneyReason"_s, cbxMoneyReason->currentText()},
        {u"MoneyClerk"_s, cbxMoneyClerk->currentText()}, {u"MoneyPay"_s, cbxMoneyPay->currentText()},
        {u"MoneyRemark"_s, edMoneyRemark->text()},
    };
    // A key of 0 marks the post as a new record.
    const qint64 key = OpenMode == 1 ? RecordIndex : 0;
    if (OpenMode != 1) {
        // Added only for new records, and prepended in reverse, giving MoneyKind, MoneyAdmin,
        // MoneyGetPay first. With no link, a typed null long long is written.
        values.prepend({u"MoneyGetPay"_s, GetPayLink.isNull() ? QVariant(QMetaType(QMetaType::LongLong)) : GetPayLink});
        values.prepend({u"MoneyAdmin"_s, m_dm.LoginUser().UserName});
        values.prepend({u"MoneyKind"_s, VoucherKind});
    }
    if (!PostVoucher(u"MoneyRecord"_s, u"MoneyIndex"_s, key, values, edMoneySerial, u"MoneySerial"_s, u"SZ-"_s,
                     dtMoneyDate->date()))
        return false;
    // Saved only after a successful post. FormShow reads these back as the defaults for the next
    // voucher.
    m_dm.WriteStringSetting(u"LastMoneyBook"_s, cbxMoneyBook->currentText());
    m_dm.WriteStringSetting(u"LastMoneyUser"_s, cbxMoneyUser->text());
    m_dm.WriteStringSetting(u"LastMoneyReason"_s, cbxMoneyReason->currentText());
    m_dm.WriteStringSetting(u"LastMoneyClerk"_s, cbxMoneyClerk->currentText());
    m_dm.WriteStringSetting(u"LastMoneyPay"_s, cbxMoneyPay->currentText());
    DataChanged = true;
    return true;
}

void TFormMoneyEditor::ActionSaveMoneyExecute()
{
    if (SaveMoney())
        done(Accepted);
}

void TFormMoneyEditor::ActionNewMoneyExecute()
{
    if (OpenMode != 0)
        return;
    // Saves, then refills the form for the next voucher. The presets and GetPayLink are not
    // cleared here, so the next voucher receives them too.
    if (SaveMoney())
        FormShow();
}

void TFormMoneyEditor::ActionDeleteMoneyExecute()
{
    if (OpenMode != 1)
        return;
    if (!m_dm.CheckDeleteRight())
        return;
    // Cancel is the default button, so pressing Enter does not delete.
    if (m_dm.ShowMessageBox(u"确定要删除该单据，删除单据的同时会影响单据相关的账簿的收支余额！"_s, mtInformation,
                            mbYes | mbCancel, 0, mbCancel)
        != mrYes)
        return;
    if (!DeleteVoucher(u"MoneyRecord"_s, u"MoneyIndex"_s, RecordIndex))
        return;
    DataChanged = true;
    done(Accepted);
}

void TFormMoneyEditor::ActionCancelExecute()
{
    done(Rejected);
}

void TFormMoneyEditor::ClearPresets()
{
    // An invalid QVariant counts as null, so SaveMoney then writes no link.
    GetPayLink = QVariant();
    PresetBook.clear();
    PresetCustomer.clear();
    PresetReason.clear();
    PresetClerk.clear();
}
