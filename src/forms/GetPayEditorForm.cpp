/*
 * Dialog that creates, changes and deletes one receivable or payable row of GetPayRecord and lists
 * the income or expense vouchers that settle it. The constructor only builds and wires widgets.
 * FormShow must run on each showing: it clears the inputs, fills the lists, restores the last-used
 * values and, when OpenMode is 1, loads row RecordIndex, then reloads the settlement grid.
 * VoucherKind decides receivable or payable throughout: serial prefix, settling kind, title
 * picture and hints. Saves, deletes and settlements entered or changed in the shared voucher
 * editor set DataChanged.
 */
#include "GetPayEditorForm.h"

#include "AppImages.h"
#include "DataModule.h"
#include "FormParts.h"
#include "MoneyEditorForm.h"
#include "ReportFrame.h"
#include "ReportQueries.h"
#include "ReportGrid.h"
#include "SpTBXIECombobox.h"
#include "SpTBXNumberEdit.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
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

namespace {

// The VoucherKind of a receivable; every comparison here treats any other value as a payable.
const QString kReceivable = u"待收记账"_s;

// A list that also takes free text: the item when it is there, else the text as typed.
void SetComboText(QComboBox *combo, const QString &text)
{
    // Unlike SelectText, a missing text is still shown as the box's edit text. This takes effect
    // only on an editable box such as cbxGetPayClerk, where a clerk no longer listed keeps showing
    // as typed.
    const int index = text.isEmpty() ? -1 : combo->findText(text);
    combo->setCurrentIndex(index);
    if (index < 0)
        combo->setEditText(text);
}

} // namespace

TFormGetPayEditor::TFormGetPayEditor(TShareDM &dm, QWidget *parent)
    : TEditorDialog(dm, parent)
{
    setObjectName(u"FormGetPayEditor"_s);

    img1 = new QLabel(this);
    img1->setObjectName(u"img1"_s);
    img1->setFixedSize(497, 73);

    auto *group = new QGroupBox(this);
    auto *grid = new QGridLayout(group);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(3);
    edGetPaySerial = new QLineEdit(group);
    edGetPaySerial->setObjectName(u"edGetPaySerial"_s);
    dtGetPayDate = new QDateEdit(group);
    dtGetPayDate->setObjectName(u"dtGetPayDate"_s);
    dtGetPayDate->setCalendarPopup(true);
    dtGetPayDate->setDisplayFormat(u"yyyy-MM-dd"_s);
    cbxGetPayBook = new QComboBox(group);
    cbxGetPayBook->setObjectName(u"cbxGetPayBook"_s);
    cbxGetPayUser = new TSpTBXIECombobox(group);
    cbxGetPayUser->setObjectName(u"cbxGetPayUser"_s);
    cbxGetPayUser->setPyEnable(true);
    cbxGetPayUser->setDropDownCount(8);
    cbxGetPayReason = new QComboBox(group);
    cbxGetPayReason->setObjectName(u"cbxGetPayReason"_s);
    edGetPaySum = new TSpTBXNumberEdit(group);
    edGetPaySum->setObjectName(u"edGetPaySum"_s);
    edGetPaySum->setDisplayFormat(u",#.##"_s);
    cbxGetPayClerk = new QComboBox(group);
    cbxGetPayClerk->setObjectName(u"cbxGetPayClerk"_s);
    cbxGetPayClerk->setEditable(true); // a clerk may be typed freely
    cbxGetPayClerk->setInsertPolicy(QComboBox::NoInsert);
    edGetPayRemark = new QLineEdit(group);
    edGetPayRemark->setObjectName(u"edGetPayRemark"_s);
    // The three logical rows take grid rows 0 to 5; the remark spans columns 1 and 2 of the last
    // one.
    const auto add = [grid](const QString &caption, QWidget *input, int row, int column, int span = 1) {
        FormParts::AddLabelled(grid, caption, input, row, column, span);
    };
    add(u"单据编号"_s, edGetPaySerial, 0, 0);
    add(u"单据日期"_s, dtGetPayDate, 0, 1);
    add(u"账簿名称"_s, cbxGetPayBook, 0, 2);
    add(u"客户名称"_s, cbxGetPayUser, 1, 0);
    add(u"收支种类"_s, cbxGetPayReason, 1, 1);
    add(u"金额"_s, edGetPaySum, 1, 2);
    add(u"业务员"_s, cbxGetPayClerk, 2, 0);
    add(u"备注"_s, edGetPayRemark, 2, 1, 2);
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);

    DBGridEh1 = new TReportGrid(group);
    DBGridEh1->setObjectName(u"DBGridEh1"_s);
    TReportFrame::AddColumns(DBGridEh1, ReportStatements::SettlementColumns());
    DBGridEh1->SetQuery(&ADOQueryMoney);
    // The list sits in grid row 6, below the six caption and input rows. Row 6 stretches so the
    // list takes all spare height.
    grid->addWidget(DBGridEh1, 6, 0, 1, 3);
    grid->setRowMinimumHeight(5, 6);
    grid->setRowStretch(6, 1);

    setTabOrder(edGetPaySerial, dtGetPayDate);
    setTabOrder(dtGetPayDate, cbxGetPayBook);
    setTabOrder(cbxGetPayBook, cbxGetPayUser);
    setTabOrder(cbxGetPayUser, cbxGetPayReason);
    setTabOrder(cbxGetPayReason, edGetPaySum);
    setTabOrder(edGetPaySum, cbxGetPayClerk);
    setTabOrder(cbxGetPayClerk, edGetPayRemark);
    // Tab follows the grid's reading order, then moves into the settlement list.
    setTabOrder(edGetPayRemark, DBGridEh1);

    using FormParts::MakeAction;
    // The caption here is replaced in FormShow by the settling kind, on the action and its button
    // alike.
    ActionMoneyInOut = MakeAction(this, "ActionMoneyInOut", u"财务收入"_s, { QKeySequence(Qt::CTRL | Qt::Key_I) });
    // Both Enter keys save: Return on the main block and Enter on the keypad.
    ActionSaveMoney = MakeAction(this, "ActionSaveMoney", u"保存"_s,
        { QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter) });
    ActionDeleteMoney = MakeAction(this, "ActionDeleteMoney", u"删除"_s, { QKeySequence(Qt::CTRL | Qt::Key_Delete) });
    ActionCancel = MakeAction(this, "ActionCancel", u"取消"_s, { QKeySequence(Qt::Key_Escape) });
    connect(ActionMoneyInOut, &QAction::triggered, this, &TFormGetPayEditor::ActionMoneyInOutExecute);
    connect(ActionSaveMoney, &QAction::triggered, this, &TFormGetPayEditor::ActionSaveMoneyExecute);
    connect(ActionDeleteMoney, &QAction::triggered, this, &TFormGetPayEditor::ActionDeleteMoneyExecute);
    connect(ActionCancel, &QAction::triggered, this, &TFormGetPayEditor::ActionCancelExecute);

    btnMoneyInOut = FormParts::MakeButton(this, "btnMoneyInOut", ActionMoneyInOut);
    btnSave = FormParts::MakeButton(this, "btnSave", ActionSaveMoney);
    btnDelete = FormParts::MakeButton(this, "btnDelete", ActionDeleteMoney);
    btnCancel = FormParts::MakeButton(this, "btnCancel", ActionCancel);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnDelete);
    buttons->addStretch();
    buttons->addWidget(btnMoneyInOut);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(13, 8, 13, 10);
    layout->addWidget(img1, 0, Qt::AlignHCenter);
    layout->addWidget(group, 1);
    layout->addLayout(buttons);
    setFixedSize(524, 471);

    // For a new row a date change proposes a fresh serial; an existing row ignores it.
    connect(dtGetPayDate, &QDateEdit::dateChanged, this, &TFormGetPayEditor::dtGetPayDateChange);
    // Only what the user types is picked up, never a remark loaded with the row.
    connect(edGetPayRemark, &QLineEdit::textEdited, this, &TFormGetPayEditor::edGetPayRemarkChange);
    connect(DBGridEh1, &TReportGrid::RowDoubleClicked, this, &TFormGetPayEditor::DBGridEh1DblClick);
}

QString TFormGetPayEditor::SettleKind() const
{
    return VoucherKind == kReceivable ? u"财务收入"_s : u"财务支出"_s;
}

void TFormGetPayEditor::FormShow()
{
    // The blocker stays until FormShow returns, so no date change below triggers a proposal. The
    // serial is proposed once, explicitly, from the date ClearInputs leaves.
    const QSignalBlocker block(dtGetPayDate);
    m_dm.ClearInputs(this);
    dtGetPayDateChange();
    // Settling and deleting apply only to an existing row.
    FormParts::SetAvailable(ActionMoneyInOut, btnMoneyInOut, OpenMode == 1);
    FormParts::SetAvailable(ActionDeleteMoney, btnDelete, OpenMode == 1);

    m_dm.FillDistinctList(cbxGetPayBook, u"Book"_s, u"BookName"_s, QString(), QString(), true);
    SelectText(cbxGetPayBook, PresetBook);
    // A preset book found in the list locks the box. With no preset, or one not found, the index
    // is -1, the box stays enabled and falls back to the last book used.
    cbxGetPayBook->setEnabled(cbxGetPayBook->currentIndex() < 0);
    if (cbxGetPayBook->isEnabled())
        SelectText(cbxGetPayBook, m_dm.ReadStringSetting(u"LastGetPayBook"_s, QString()));

    QStringList customers;
    m_dm.LoadDistinctValues(customers, u"select distinct GetPayUser from GetPayRecord Order by GetPayUser"_s, true,
        QString(), u"GetPayUser"_s);
    cbxGetPayUser->setItems(customers);
    cbxGetPayUser->setEnabled(true);
    cbxGetPayUser->setText(m_dm.ReadStringSetting(u"LastGetPayUser"_s, QString()));

    m_dm.FillParameterList(cbxGetPayReason, u"收支种类"_s, QString());
    SelectText(cbxGetPayReason, m_dm.ReadStringSetting(u"LastGetPayReason"_s, QString()));
    m_dm.FillParameterList(cbxGetPayClerk, u"业务员"_s, QString());
    SetComboText(cbxGetPayClerk, m_dm.ReadStringSetting(u"LastGetPayClerk"_s, QString()));

    // Loading the row overwrites the last-used values restored above. The sum and the kind are
    // read only when the query found the row; otherwise VoucherKind keeps the caller's value.
    if (OpenMode == 1) {
        m_dm.OpenQuery(
            m_dm.ADOQueryTemp, u"select * from GetPayRecord where GetPayIndex="_s + QString::number(RecordIndex));
        const TQuery &q = m_dm.ADOQueryTemp;
        edGetPaySerial->setText(q.fieldText(u"GetPaySerial"_s));
        dtGetPayDate->setDate(SqlText::ParseDate(q.fieldText(u"GetPayDate"_s)));
        SelectText(cbxGetPayBook, q.fieldText(u"GetPayBook"_s));
        cbxGetPayUser->setText(q.fieldText(u"GetPayUser"_s));
        if (!q.eof())
            edGetPaySum->SetValue(q.fieldValue(u"GetPaySum"_s).toDouble());
        // As text: a clerk that is no longer in the list still shows.
        SetComboText(cbxGetPayClerk, q.fieldText(u"GetPayClerk"_s));
        SelectText(cbxGetPayReason, q.fieldText(u"GetPayReason"_s));
        edGetPayRemark->setText(q.fieldText(u"GetPayRemark"_s));
        if (!q.eof())
            VoucherKind = q.fieldText(u"GetPayKind"_s);
        m_dm.ADOQueryTemp.close();
        RememberRow(u"GetPayRecord"_s, u"GetPayIndex"_s, RecordIndex);
    }

    // Read after loading, so the hints name the kind of the row actually shown.
    const QString &k = VoucherKind;
    FormParts::SetHint(ActionMoneyInOut, btnMoneyInOut, TwoLines(u"进行"_s + k + u"入账操作"_s, u"快捷键：Ctrl+I"_s));
    FormParts::SetHint(ActionSaveMoney, btnSave,
        TwoLines(u"保存当前"_s + k + u"，并关闭当前录入窗口"_s, u"快捷键：Ctrl+Enter(回车键)"_s));
    FormParts::SetHint(ActionCancel, btnCancel, TwoLines(u"不保存单据直接关闭窗口"_s, u"快捷键：Esc"_s));
    FormParts::SetHint(ActionDeleteMoney, btnDelete, TwoLines(u"删除当前"_s + k, u"快捷键：Ctrl+Del"_s));

    edGetPaySerial->setFocus(Qt::OtherFocusReason);
    setWindowTitle(VoucherKind);
    ActionMoneyInOut->setText(SettleKind());
    // Set on the button too, because MakeButton copied the action's caption only once.
    btnMoneyInOut->setText(SettleKind());
    const bool receivable = VoucherKind == kReceivable;
    const QPixmap title(m_dm.GetAppPath() + (receivable ? u"images/TitleGet.bmp"_s : u"images/TitlePay.bmp"_s));
    // A missing picture file must not leave the dialog without its header.
    img1->setPixmap(title.isNull() ? AppImages::TitlePicture(VoucherKind) : title);

    // Runs last, so the grid is loaded for the final OpenMode and RecordIndex.
    RefreshSettlements();
}

void TFormGetPayEditor::dtGetPayDateChange()
{
    if (OpenMode == 1)
        return;
    // DS for a receivable, DF for a payable.
    const QString prefix = VoucherKind == kReceivable ? u"DS"_s : u"DF"_s;
    ProposeSerial(edGetPaySerial, m_dm.NextSerial(u"GetPayRecord"_s, u"GetPaySerial"_s, dtGetPayDate->date(), prefix, 3));
}

void TFormGetPayEditor::edGetPayRemarkChange()
{
    PickUpRemarkAmount(edGetPayRemark, edGetPaySum);
}

void TFormGetPayEditor::RefreshSettlements()
{
    // A new row has no settlements.
    const qint64 index = OpenMode != 0 ? RecordIndex : 0;
    m_dm.OpenQuery(ADOQueryMoney, ReportQueries::Settlements(m_dm, index));
    // The row count shown goes with the query just opened.
    TReportFrame::ShowRowCount(DBGridEh1, ADOQueryMoney.recordCount());
}

bool TFormGetPayEditor::SaveGetPay()
{
    // Only changing an existing row checks a right here. The first failing check returns false and
    // the dialog stays open.
    if (OpenMode == 1 && !m_dm.CheckModifyRight())
        return false;
    if (!m_dm.RequireText(edGetPaySerial, u"请输入单据编号"_s))
        return false;
    if (!m_dm.RequireText(cbxGetPayBook, u"请选择记账的账簿名称"_s))
        return false;
    if (!m_dm.RequireText(cbxGetPayUser, u"请选择或输入记账的客户名称"_s))
        return false;
    if (!m_dm.RequireText(cbxGetPayReason, u"请输入收支种类"_s))
        return false;
    double sum = 0;
    if (!ReadAmount(edGetPaySum, u"请输入记账的金额"_s, &sum))
        return false;
    // The serial check comes last and passes the row's own index, so an existing row does not
    // clash with its own serial; a new row passes 0.
    if (!CheckSerial(edGetPaySerial, u"GetPayRecord"_s, u"GetPaySerial"_s,
            u"该记账单据编号已经被占用，请输入其它的记账编号！"_s, OpenMode != 0 ? RecordIndex : 0))
        return false;
    QList<TFieldValue> values = {
        { u"GetPaySerial"_s, edGetPaySerial->text() },
        { u"GetPayDate"_s, dtGetPayDate->date() },
        { u"GetPayUser"_s, cbxGetPayUser->text() },
        { u"GetPayBook"_s, cbxGetPayBook->currentText() },
        { u"GetPaySum"_s, sum },
        { u"GetPayClerk"_s, cbxGetPayClerk->currentText() },
        { u"GetPayReason"_s, cbxGetPayReason->currentText() },
        { u"GetPayRemark"_s, edGetPayRemark->text() },
    };
    // Key 0 asks PostVoucher for a new row; 1 gives RecordIndex for an update.
    const qint64 key = OpenMode == 1 ? RecordIndex : 0;
    if (OpenMode != 1) {
        // Kind and creator are set once, when the row is made.
        values.prepend({ u"GetPayAdmin"_s, m_dm.LoginUser().UserName });
        // Prepending twice leaves the kind first and the creator second.
        values.prepend({ u"GetPayKind"_s, VoucherKind });
    }
    if (!PostVoucher(u"GetPayRecord"_s, u"GetPayIndex"_s, key, values, edGetPaySerial, u"GetPaySerial"_s,
                     VoucherKind == kReceivable ? u"DS"_s : u"DF"_s, dtGetPayDate->date()))
        return false;
    // Saved only after a successful post; FormShow restores them for the next row.
    m_dm.WriteStringSetting(u"LastGetPayBook"_s, cbxGetPayBook->currentText());
    m_dm.WriteStringSetting(u"LastGetPayUser"_s, cbxGetPayUser->text());
    m_dm.WriteStringSetting(u"LastGetPayClerk"_s, cbxGetPayClerk->currentText());
    m_dm.WriteStringSetting(u"LastGetPayReason"_s, cbxGetPayReason->currentText());
    DataChanged = true;
    return true;
}

void TFormGetPayEditor::ActionSaveMoneyExecute()
{
    if (SaveGetPay())
        done(Accepted);
}

void TFormGetPayEditor::ActionMoneyInOutExecute()
{
    // Needs an existing row and a voucher editor set by SetMoneyEditor.
    if (OpenMode != 1 || !m_moneyEditor)
        return;
    if (!m_dm.CheckCreateRight())
        return;
    // Preset from what this dialog shows, saved or not.
    m_moneyEditor->VoucherKind = SettleKind();
    m_moneyEditor->PresetReason = cbxGetPayReason->currentText();
    m_moneyEditor->PresetClerk = cbxGetPayClerk->currentText();
    m_moneyEditor->PresetCustomer = cbxGetPayUser->text();
    m_moneyEditor->PresetBook = cbxGetPayBook->currentText();
    m_moneyEditor->OpenMode = 0;
    // The new voucher is linked to this row; this path does not save edits made in this dialog.
    m_moneyEditor->GetPayLink = RecordIndex;
    if (m_moneyEditor->exec() != Accepted)
        return;
    // Only when the voucher editor accepted: reload the list and mark the caller's view stale.
    RefreshSettlements();
    DataChanged = true;
}

void TFormGetPayEditor::DBGridEh1DblClick()
{
    if (!m_moneyEditor || !ADOQueryMoney.isOpen() || ADOQueryMoney.isEmpty())
        return;
    // The bookmark is taken before the editor runs and restored after the reload, so the cursor
    // goes back to it.
    const QVariant mark = ADOQueryMoney.bookmark();
    m_moneyEditor->OpenMode = 1;
    // The voucher editor opens the settlement under the grid's current row.
    m_moneyEditor->RecordIndex = ADOQueryMoney.fieldValue(u"MoneyIndex"_s).toLongLong();
    if (m_moneyEditor->exec() != Accepted)
        return;
    RefreshSettlements();
    ADOQueryMoney.gotoBookmark(mark);
    // A settlement changed or deleted changes what is outstanding: the caller's view too.
    DataChanged = true;
}

void TFormGetPayEditor::ActionDeleteMoneyExecute()
{
    if (OpenMode != 1)
        return;
    if (!m_dm.CheckDeleteRight())
        return;
    // Yes or Cancel with Cancel as the default; any answer but Yes stops the delete.
    if (m_dm.ShowMessageBox(u"是否确定要删除该"_s + VoucherKind
                + u"单据。\r\n提示：删除该单据的同时，与之相关的财务单据也会被删除！！"_s,
            mtInformation, mbYes | mbCancel, 0, mbCancel)
        != mrYes)
        return;
    // The settling vouchers go with it (the relation cascades).
    if (!DeleteVoucher(u"GetPayRecord"_s, u"GetPayIndex"_s, RecordIndex))
        return;
    DataChanged = true;
    // Closes with Accepted so the caller reloads without the deleted row.
    done(Accepted);
}

void TFormGetPayEditor::ActionCancelExecute()
{
    // Rejected leaves DataChanged as it is, so a settlement entered earlier stays marked.
    done(Rejected);
}

void TFormGetPayEditor::ClearPresets()
{
    // Only the book preset is cleared; OpenMode, RecordIndex and VoucherKind keep their values
    // until the caller sets them again.
    PresetBook.clear();
}
