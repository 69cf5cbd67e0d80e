#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QPushButton;
class TShareDM;

// The statistics' filter dialog: what to group by (books, customers, categories, clerks and a
// period) and which vouchers to count. Made once for the run, so the grouping boxes and the
// period keep what the user last chose; the filters start afresh at every showing.
class TFormMoneyCustomStatSearch : public QDialog
{
    Q_OBJECT
public:
    explicit TFormMoneyCustomStatSearch(TShareDM &dm, QWidget *parent = nullptr);

    // Results, read after OK, one per key of the statistics' filter list.
    QString MoneyBaseFilter; // text matches on the vouchers
    QString MoneyDateFilter; // the date range of the vouchers, separately
    QString GetPayRecordFilter; // date range and text matches on the receivables and payables
    QString StatType; // the period's index in decimal ("0" to "4")
    QString UserStatField; // ",MoneyBook,MoneyUser,MoneyReason,MoneyClerk" as checked

    void FormShow();
    void cbDateCheckClick();
    void btnOKClick();
    void btnCancelClick();

    QGroupBox *grpStatAngle = nullptr, *grpStatType = nullptr, *grpStatFilter = nullptr;
    QCheckBox *cbBookName = nullptr, *cbStatUser = nullptr, *cbStatReason = nullptr, *cbStatClerk = nullptr;
    QComboBox *cbxStatType = nullptr;
    QCheckBox *cbDateCheck = nullptr;
    QDateEdit *dtMoneyDateStart = nullptr, *dtMoneyDateEnd = nullptr;
    QComboBox *cbxBookName = nullptr, *cbxStatUser = nullptr, *cbxStatReason = nullptr, *cbxStatClerk = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TShareDM &m_dm;
};
