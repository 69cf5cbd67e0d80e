/*
 * Holds what the voucher editors share: a reset on each program-made showing, a close that turns
 * into OK and asks for a refresh when data changed, reading a typed amount, and checking serials.
 * Writes are guarded against changes by another PC: RememberRow keeps the row as opened in
 * m_loaded, and PostVoucher and DeleteVoucher hand it to the data module, which refuses the write
 * when the stored row differs. A refused write leads to ShowConflict, which either reloads the
 * form or closes it. A subclass has to call RememberRow when it loads an existing voucher, before
 * saving or deleting it.
 */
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
    // Only a show the program asked for starts afresh; restoring a minimized window keeps the
    // input.
    if (!event->spontaneous())
        FormShow();
}

void TEditorDialog::done(int result)
{
    // Presets are dropped on every close, OK or not, so the next caller starts from none.
    ClearPresets();
    // The flag is reset here so the next showing starts clean. For example, a voucher saved with
    // 下一单 and then Esc turns Rejected into Accepted, and the refresh signal goes out once.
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
    // Clearing it makes the following RequireText report the amount as missing rather than as out
    // of range.
    if (sum.status == InputText::DecimalInput::Status::Empty)
        edit->clear(); // a lone point is no amount
    if (!m_dm.RequireText(edit, missing))
        return false;
    if (!sum.ok())
        return m_dm.RejectInput(edit, u"金额超出范围"_s);
    *value = sum.value;
    return true;
}

bool TEditorDialog::CheckSerial(QLineEdit *edit, const QString &table, const QString &field, const QString &message,
                                qint64 key)
{
    // A serial passes untested only for a new voucher and only while the text still equals exactly
    // what was proposed; once the user edits it, the full uniqueness check runs. An empty proposal
    // never matches.
    if (key == 0 && !m_proposedSerial.isEmpty() && edit->text() == m_proposedSerial)
        return true;
    return m_dm.CheckUnique(edit, table, field, message, key);
}

void TEditorDialog::ProposeSerial(QLineEdit *edit, const QString &serial)
{
    m_proposedSerial = serial;
    edit->setText(serial);
}

void TEditorDialog::RememberRow(const QString &table, const QString &keyField, qint64 key)
{
    // Replaces whatever an earlier load kept, so the conflict checks always compare against the
    // latest load.
    m_loaded = m_dm.ReadRow(table, keyField, key);
}

void TEditorDialog::ShowConflict(const QString &what)
{
    if (m_dm.LastWriteConflict() == TShareDM::WriteConflict::Gone) {
        m_dm.ShowMessageBox(u"这张单据已经被别人删除了，"_s + what + u"没有完成。"_s, mtWarning, mbOK);
        // The lists behind this dialog must show it gone.
        DataChanged = true;
        // Rejected here still ends as OK with a refresh request, because done sees DataChanged
        // set.
        done(Rejected);
        return;
    }
    m_dm.ShowMessageBox(u"这张单据在您打开之后已被别人修改，"_s + what
                            + u"没有完成。现在显示的是它最新的内容，请核对后再操作。"_s,
                        mtWarning, mbOK);
    DataChanged = true;
    // The dialog stays open and the subclass reloads the current row, so the user checks it before
    // trying again.
    FormShow();
}

bool TEditorDialog::PostVoucher(const QString &table, const QString &keyField, qint64 key,
                                const QList<TFieldValue> &values, QLineEdit *serialEdit, const QString &serialField,
                                const QString &prefix, const QDate &date)
{
    QString error;
    if (key == 0) {
        QString used;
        // The save reports in used the serial it finally stored, which can differ from the one
        // typed.
        if (m_dm.PostNewVoucher(table, keyField, serialField, prefix, date, values, &used, &error) < 0) {
            m_dm.ShowMessageBox(u"单据没有保存：\n"_s + m_dm.ExplainFailure(error), mtError, mbOK);
            return false;
        }
        // Another PC took the serial between the check and the save: the user is told both
        // serials, and the field shows the stored one.
        if (used != serialEdit->text()) {
            m_dm.ShowMessageBox(u"单据编号【%1】刚被别人使用了，这张单据已保存为【%2】。"_s.arg(serialEdit->text(), used),
                                mtInformation, mbOK);
            serialEdit->setText(used);
        }
        return true;
    }
    // The kept row goes with the update so that a changed row is refused. After success it is read
    // again, so a second save in the same showing compares against what was just written.
    if (m_dm.PostRow(table, keyField, key, values, &error, &m_loaded) >= 0) {
        m_loaded = m_dm.ReadRow(table, keyField, key);
        return true;
    }
    const TShareDM::WriteConflict conflict = m_dm.LastWriteConflict();
    // Only a changed or deleted row leads to the conflict path; any other failure gets the generic
    // message and the form keeps its input.
    if (conflict == TShareDM::WriteConflict::Changed || conflict == TShareDM::WriteConflict::Gone) {
        ShowConflict(u"保存"_s);
        return false;
    }
    m_dm.ShowMessageBox(u"单据没有保存：\n"_s + m_dm.ExplainFailure(error), mtError, mbOK);
    return false;
}

bool TEditorDialog::DeleteVoucher(const QString &table, const QString &keyField, qint64 key)
{
    QString error;
    if (m_dm.DeleteRow(table, keyField, key, m_loaded, &error))
        return true;
    const TShareDM::WriteConflict conflict = m_dm.LastWriteConflict();
    if (conflict == TShareDM::WriteConflict::Changed || conflict == TShareDM::WriteConflict::Gone) {
        ShowConflict(u"删除"_s);
        return false;
    }
    // The table name is noted with the error, since no statement text is at hand here.
    m_dm.NoteFailedStatement(error, table);
    m_dm.ShowMessageBox(u"单据没有删除：\n"_s + m_dm.ExplainFailure(error), mtError, mbOK);
    return false;
}

void TEditorDialog::PickUpRemarkAmount(const QLineEdit *remark, TSpTBXNumberEdit *sum)
{
    // Three outcomes: set the amount, clear it, or, for any other action, leave it as typed.
    const InputText::RemarkAmountResult r = InputText::RemarkAmount(remark->text());
    if (r.action == InputText::RemarkAmountResult::Action::Set)
        sum->SetValue(r.value);
    else if (r.action == InputText::RemarkAmountResult::Action::Clear)
        sum->clear();
}
