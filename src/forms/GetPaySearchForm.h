#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class TShareDM;

// The receivable/payable filter dialog: a date range and text matches on the columns of the
// receivables and payables, returned as one condition text for the receivable/payable report.
class TFormGetPaySearch : public QDialog
{
    Q_OBJECT
public:
    explicit TFormGetPaySearch(TShareDM &dm, QWidget *parent = nullptr);

    // Result, read after OK: the condition fragments, date range included, or empty text.
    QString FilterCondition;

    void FormShow();
    void cbDateCheckClick();
    void btnOKClick();
    void btnCancelClick();

    QCheckBox *cbDateCheck = nullptr;
    QDateEdit *dtGetPayDateStart = nullptr, *dtGetPayDateEnd = nullptr;
    QComboBox *cbxGetPayKind = nullptr, *cbxGetPayBook = nullptr, *cbxGetPayUser = nullptr, *cbxGetPayReason = nullptr,
              *cbxGetPayClerk = nullptr;
    QLineEdit *edGetPaySerial = nullptr, *edGetPayRemark = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TShareDM &m_dm;
};
