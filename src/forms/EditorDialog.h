#pragma once

#include "DataModule.h"

#include <QDate>
#include <QDialog>
#include <QList>

class QLineEdit;
class TSpTBXNumberEdit;

// What the voucher editors have in common as dialogs: each showing starts afresh (FormShow), and
// a change made during a showing (DataChanged) ends it with OK, whatever closed it, and asks the
// summaries to recompute.
class TEditorDialog : public QDialog
{
    Q_OBJECT
public:
    bool DataChanged = false;

    virtual void FormShow() = 0;

Q_SIGNALS:
    // Something changed during this showing: the summaries should recompute.
    void RefreshStatRequested();

public Q_SLOTS:
    void done(int result) override;

protected:
    TEditorDialog(TShareDM &dm, QWidget *parent);
    void showEvent(QShowEvent *event) override;
    // Forgets what the caller preset for this showing (on every close).
    virtual void ClearPresets() = 0;

    // The amount as typed, rounded once in decimal; false after a balloon at the input when it
    // is missing (`missing` says so) or out of range.
    bool ReadAmount(TSpTBXNumberEdit *edit, const QString &missing, double *value);
    // The serial check before a save (key 0: a new voucher). A serial this dialog proposed
    // (ProposeSerial) is left to the save, which steps on when another PC took it meanwhile; one
    // the user typed must be free, else a balloon says so.
    bool CheckSerial(QLineEdit *edit, const QString &table, const QString &field, const QString &message, qint64 key);
    void ProposeSerial(QLineEdit *edit, const QString &serial);
    // Keeps the row a showing opened as it is now, so that saving or deleting it can tell whether
    // someone (another PC) changed it since.
    void RememberRow(const QString &table, const QString &keyField, qint64 key);
    // Inserts a new voucher (key 0) or updates the remembered row; false after telling the user
    // why it was not saved. A new voucher whose serial (`serialField`, shown in `serialEdit`)
    // another PC took meanwhile is saved under the day's next serial, and the user is told which.
    // A row changed since it was opened is not overwritten: the user is told and the dialog shows
    // it afresh (or closes, when it was deleted).
    bool PostVoucher(const QString &table, const QString &keyField, qint64 key, const QList<TFieldValue> &values,
                     QLineEdit *serialEdit, const QString &serialField, const QString &prefix, const QDate &date);
    // Deletes the remembered row while it is as it was opened; false after telling the user.
    bool DeleteVoucher(const QString &table, const QString &keyField, qint64 key);
    // Amounts typed into the remark and ended with "$" or "￥" are summed into the amount.
    static void PickUpRemarkAmount(const QLineEdit *remark, TSpTBXNumberEdit *sum);

    TShareDM &m_dm;

private:
    // After a refused write: says why and shows the row as it is now.
    void ShowConflict(const QString &what);
    QList<TFieldValue> m_loaded;
    QString m_proposedSerial;
};
