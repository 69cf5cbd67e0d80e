#pragma once

#include <QDialog>
#include <QList>

class QLineEdit;
class TShareDM;
class TSpTBXNumberEdit;
struct TFieldValue;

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
    // Inserts (key 0) or updates a row; false after telling the user why it was not saved.
    bool PostVoucher(const QString &table, const QString &keyField, qint64 key, const QList<TFieldValue> &values);
    // Amounts typed into the remark and ended with "$" or "￥" are summed into the amount.
    static void PickUpRemarkAmount(const QLineEdit *remark, TSpTBXNumberEdit *sum);

    TShareDM &m_dm;
};
