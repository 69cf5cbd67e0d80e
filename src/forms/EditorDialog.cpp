#include "EditorDialog.h"

#include "DataModule.h"
#include "InputText.h"
#include "SpTBXNumberEdit.h"

#include <QLineEdit>
#include <QShowEvent>

using namespace Qt::StringLiterals;

TEditorDialog::TEditorDialog(TShareDM &dm, QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_dm(dm)
{
    setModal(true);
}

void TEditorDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TEditorDialog::done(int result)
{
    ClearPresets();
    if (DataChanged) {
        // Saved with "下一单" or a settlement entered, then cancelled: the caller still refreshes.
        DataChanged = false;
        result = Accepted;
        Q_EMIT RefreshStatRequested();
    }
    QDialog::done(result);
}

bool TEditorDialog::ReadAmount(TSpTBXNumberEdit *edit, const QString &missing, double *value)
{
    // Read once from the typed text: what is stored is what the input shows.
    const InputText::DecimalInput sum = InputText::ParseAmount(edit->text());
    if (sum.status == InputText::DecimalInput::Status::Empty)
        edit->clear(); // a lone point is no amount
    if (!m_dm.RequireText(edit, missing))
        return false;
    if (!sum.ok())
        return m_dm.RejectInput(edit, u"金额超出范围"_s);
    *value = sum.value;
    return true;
}

bool TEditorDialog::PostVoucher(
    const QString &table, const QString &keyField, qint64 key, const QList<TFieldValue> &values)
{
    QString error;
    if (m_dm.PostRow(table, keyField, key, values, &error) >= 0)
        return true;
    m_dm.ShowMessageBox(u"单据没有保存：\n"_s + error, mtError, mbOK);
    return false;
}

void TEditorDialog::PickUpRemarkAmount(const QLineEdit *remark, TSpTBXNumberEdit *sum)
{
    const InputText::RemarkAmountResult r = InputText::RemarkAmount(remark->text());
    if (r.action == InputText::RemarkAmountResult::Action::Set)
        sum->SetValue(r.value);
    else if (r.action == InputText::RemarkAmountResult::Action::Clear)
        sum->clear();
}
