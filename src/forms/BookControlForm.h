#pragma once

#include <QDialog>

class IWorkbench;
class QLabel;
class QPushButton;
class TFormBookEditor;
class TFormGetPayEditor;
class TFormMoneyEditor;
class TShareDM;

// The control panel of one account book: its name and three balances up to the picked date,
// the four kinds of vouchers entered straight into it, its editor, and each balance opening its
// report filtered to the book. Returns OK when something that changes the overview was saved.
class TFormBookControl : public QDialog
{
    Q_OBJECT
public:
    TFormBookControl(TShareDM &dm, IWorkbench &workbench, QWidget *parent = nullptr);

    // The editors the panel opens (made once, shared with the main window).
    void SetEditors(TFormMoneyEditor *money, TFormGetPayEditor *getPay, TFormBookEditor *book);

    // Input: the book to show.
    qint64 RecordIndex = 0;

    void FormShow();
    void btnMoneyInClick();
    void btnMoneyOutClick();
    void btnMoneyGetClick();
    void btnMoneyPayClick();
    void btnBookInfoClick();
    void btnCancelClick();
    void lblMoneyBalanceClick();
    void lblGetBalanceClick();
    void lblPayBalanceClick();

    QLabel *img = nullptr;
    QLabel *lblBookName = nullptr, *lblMoneyBalance = nullptr, *lblGetBalance = nullptr, *lblPayBalance = nullptr;
    QPushButton *btnMoneyIn = nullptr, *btnMoneyOut = nullptr, *btnMoneyGet = nullptr, *btnMoneyPay = nullptr,
                *btnBookInfo = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OpenMoneyEditor(const QString &kind);
    void OpenGetPayEditor(const QString &kind);
    void ShowGetPay(const QString &kind);

    TShareDM &m_dm;
    IWorkbench &m_workbench;
    TFormMoneyEditor *m_moneyEditor = nullptr;
    TFormGetPayEditor *m_getPayEditor = nullptr;
    TFormBookEditor *m_bookEditor = nullptr;
};
