#pragma once

#include "EditorDialog.h"
#include "RecordSet.h"

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TFormMoneyEditor;
class TReportGrid;
class TSpTBXIECombobox;
class TSpTBXNumberEdit;

// The receivable and payable editor: enters a new receivable ("待收记账") or payable ("待付记账"),
// changes or deletes an existing one, and settles it with income or expense vouchers entered in
// the voucher editor; the list below shows each settlement with the running total and what is
// still outstanding. Callers set the inputs, then show it; a result of OK means something was
// saved or deleted or a settlement was entered or changed.
class TFormGetPayEditor : public TEditorDialog
{
    Q_OBJECT
public:
    explicit TFormGetPayEditor(TShareDM &dm, QWidget *parent = nullptr);

    // The voucher editor that settlements are entered and changed in (made once, shared).
    void SetMoneyEditor(TFormMoneyEditor *editor) { m_moneyEditor = editor; }

    // Inputs.
    int OpenMode = 0; // 0 new receivable/payable, 1 the row RecordIndex
    qint64 RecordIndex = 0;
    QString VoucherKind = QStringLiteral("待收记账");
    QString PresetBook; // cleared on every close

    void FormShow() override;
    void dtGetPayDateChange();
    void edGetPayRemarkChange();
    void RefreshSettlements();
    void DBGridEh1DblClick();
    void ActionMoneyInOutExecute();
    void ActionSaveMoneyExecute();
    void ActionDeleteMoneyExecute();
    void ActionCancelExecute();

    QLabel *img1 = nullptr;
    QLineEdit *edGetPaySerial = nullptr;
    QDateEdit *dtGetPayDate = nullptr;
    QComboBox *cbxGetPayBook = nullptr;
    TSpTBXIECombobox *cbxGetPayUser = nullptr;
    QComboBox *cbxGetPayReason = nullptr;
    TSpTBXNumberEdit *edGetPaySum = nullptr;
    QComboBox *cbxGetPayClerk = nullptr;
    QLineEdit *edGetPayRemark = nullptr;
    TReportGrid *DBGridEh1 = nullptr;
    TQuery ADOQueryMoney;
    QPushButton *btnMoneyInOut = nullptr, *btnSave = nullptr, *btnDelete = nullptr, *btnCancel = nullptr;
    QAction *ActionMoneyInOut = nullptr, *ActionSaveMoney = nullptr, *ActionDeleteMoney = nullptr,
            *ActionCancel = nullptr;

protected:
    void ClearPresets() override;

private:
    // The save checks and the write; false when a check stopped it (the dialog stays open).
    bool SaveGetPay();
    // The settling voucher kind of the row shown.
    QString SettleKind() const;

    TFormMoneyEditor *m_moneyEditor = nullptr;
};
