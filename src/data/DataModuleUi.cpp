// The operations of TShareDM that touch widgets. They live in the GUI library so that the
// admin tool links the data module without any widget code.

#include "DataModule.h"

#include "BalloonUtil.h"
#include "ExportToExcelUnit.h"
#include "ReportGrid.h"
#include "ReportPrint.h"
#include "WorkProgress.h"
#include "xUtils.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextEdit>

using namespace Qt::StringLiterals;

namespace {

// Reads the text of the input kinds the screens use: a line edit's text, a combo box's shown or
// typed text, and the plain text of plain and rich text edits. Any other widget answers through
// its "text" property, and a null control gives an empty string, which RequireText treats as
// missing input.
QString controlText(QWidget *control)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->currentText();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(control))
        return plain->toPlainText();
    if (auto *rich = qobject_cast<QTextEdit *>(control))
        return rich->toPlainText();
    // Our own inputs publish their text as a property.
    return control ? control->property("text").toString() : QString();
}

// Selects a control's whole text so that typing replaces it. A combo box has text to select only
// when it is editable and so owns a line edit. Another widget is called by name only when its
// meta-object declares selectAll(); otherwise, or for a null control, nothing happens.
void selectAllText(QWidget *control)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        edit->selectAll();
    } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        if (combo->lineEdit())
            combo->lineEdit()->selectAll();
    } else if (control && control->metaObject()->indexOfMethod("selectAll()") >= 0) {
        QMetaObject::invokeMethod(control, "selectAll");
    }
}

} // namespace

int TShareDM::ShowMessageBox(const QString &msg, TMsgDlgType type, int buttons, int helpCtx, int defaultButton)
{
    Q_UNUSED(helpCtx);
    // Every message is logged before it is answered or shown, so tests can read what the person
    // would have seen.
    m_messageLog.append(msg);
    // Queued test answers are used first in, first out and returned exactly as queued, without any
    // box.
    if (!m_nextAnswers.isEmpty())
        return m_nextAnswers.takeFirst();

    // The box has no parent; application modality still blocks every window of the program,
    // whichever one is active.
    QMessageBox box(nullptr);
    box.setWindowModality(Qt::ApplicationModal);
    switch (type) {
    case mtWarning:
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(u"警告"_s);
        break;
    case mtError:
        box.setIcon(QMessageBox::Critical);
        box.setWindowTitle(u"错误"_s);
        break;
    case mtInformation:
        box.setIcon(QMessageBox::Information);
        box.setWindowTitle(u"信息"_s);
        break;
    case mtConfirmation:
        box.setIcon(QMessageBox::Question);
        box.setWindowTitle(u"确认"_s);
        break;
    }
    box.setText(msg);
    // Each bit of `buttons` adds one button with a role, and the roles decide the platform's
    // button order. Example: mbYes | mbCancel (0x1 | 0x8 = 9) gives 是 and 取消 only.
    QPushButton *yes = (buttons & mbYes) ? box.addButton(u"是"_s, QMessageBox::YesRole) : nullptr;
    QPushButton *no = (buttons & mbNo) ? box.addButton(u"否"_s, QMessageBox::NoRole) : nullptr;
    QPushButton *ok = (buttons & mbOK) ? box.addButton(u"确定"_s, QMessageBox::AcceptRole) : nullptr;
    QPushButton *cancel = (buttons & mbCancel) ? box.addButton(u"取消"_s, QMessageBox::RejectRole) : nullptr;
    // With no known bit (buttons 0) the box would have no button at all, so 确定 is added.
    if (!yes && !no && !ok && !cancel)
        ok = box.addButton(u"确定"_s, QMessageBox::AcceptRole);
    QPushButton *preferred = nullptr;
    // A defaultButton that names a button not in `buttons` leaves preferred null. The default then
    // falls back to 确定, else 是, so Enter keeps its usual meaning.
    switch (defaultButton) {
    case mbYes:
        preferred = yes;
        break;
    case mbNo:
        preferred = no;
        break;
    case mbOK:
        preferred = ok;
        break;
    case mbCancel:
        preferred = cancel;
        break;
    default:
        break;
    }
    box.setDefaultButton(preferred ? preferred : (ok ? ok : yes));
    // Escape presses 取消 only when that button exists.
    if (cancel)
        box.setEscapeButton(cancel);
    box.exec();
    // Buttons are compared by identity. Anything other than 是, 否 or 确定, such as 取消 or a closed
    // window, ends as mrCancel.
    QAbstractButton *pressed = box.clickedButton();
    if (pressed && pressed == yes)
        return mrYes;
    if (pressed && pressed == no)
        return mrNo;
    if (pressed && pressed == ok)
        return mrOk;
    return mrCancel;
}

void TShareDM::FillDistinctList(QWidget *control, const QString &table, const QString &field,
                                const QString &condition, const QString &prefill, bool clear)
{
    // The values are read before the control is touched. A null control still runs the query, but
    // the result is dropped.
    const QStringList values = DistinctValues(table, field, condition, prefill);
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        if (clear)
            combo->clear();
        combo->addItems(values);
        // Even when clear is false and items are appended, the selection moves to the first item
        // of the whole list, not to the first new one.
        if (combo->count() > 0)
            combo->setCurrentIndex(0);
    } else if (auto *list = qobject_cast<QListWidget *>(control)) {
        if (clear)
            list->clear();
        list->addItems(values);
        if (list->count() > 0)
            list->setCurrentRow(0);
    } else if (control) {
        // Our customer input keeps its own item list.
        QStringList items = clear ? QStringList() : control->property("Items").toStringList();
        items += values;
        control->setProperty("Items", items);
    }
}

void TShareDM::FillParameterList(QComboBox *combo, const QString &parameterName, const QString &prefill)
{
    // The list is always cleared first, so calling this again for the same combo box never doubles
    // its items.
    FillDistinctList(combo, u"Parameter"_s, u"ParameterValue"_s, ParameterCondition(parameterName), prefill, true);
}

bool TShareDM::CheckUnique(QLineEdit *edit, const QString &table, const QString &field, const QString &message,
                           qint64 keyValue)
{
    // `edit` must not be null because its text is read directly. An unused value, or the edited
    // row's own value, passes at once.
    if (!ValueTaken(table, field, edit->text(), keyValue))
        return true;
    // Icon 1 with an empty title lets ShowBalloon supply the program's caption.
    ShowBalloon(edit, message, 1, QString());
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    return false;
}

bool TShareDM::RequireText(QWidget *control, const QString &message, int icon, const QString &title)
{
    // The text is not trimmed, so input of only spaces counts as given.
    if (!controlText(control).isEmpty())
        return true;
    return RejectInput(control, message, icon, title);
}

bool TShareDM::RejectInput(QWidget *control, const QString &message, int icon, const QString &title)
{
    // Unlike controlText, this dereferences the control, so it must not be null.
    control->setFocus(Qt::OtherFocusReason);
    selectAllText(control);
    ShowBalloon(control, message, icon, title);
    return false;
}

void TShareDM::ClearInputs(QWidget *form)
{
    // findChildren searches recursively, so editors inside group boxes and pages are reset too.
    const QList<QWidget *> children = form->findChildren<QWidget *>();
    for (QWidget *w : children) {
        // The inner editors of combo and spin boxes belong to their owners.
        QWidget *parent = w->parentWidget();
        // Without this skip, the line edit inside an editable combo box or a date edit would be
        // cleared apart from its owner.
        if (qobject_cast<QComboBox *>(parent) || qobject_cast<QAbstractSpinBox *>(parent))
            continue;
        // QDateEdit is tested first. It is a spin box, not a line edit, and it takes today's date
        // rather than being emptied.
        if (auto *date = qobject_cast<QDateEdit *>(w)) {
            date->setDate(QDate::currentDate());
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            if (combo->isEditable()) {
                // An editable list loses its items as well as its typed text; a pick-only list
                // keeps its items, and one without items is left alone.
                combo->clear();
                combo->clearEditText();
            } else if (combo->count() > 0) {
                combo->setCurrentIndex(0);
            }
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            edit->clear();
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
            plain->clear();
        } else if (auto *rich = qobject_cast<QTextEdit *>(w)) {
            rich->clear();
        }
    }
}

void TShareDM::SetControlsEnabled(const QList<QWidget *> &controls, bool value)
{
    // Every entry must be a live widget; there is no null check.
    for (QWidget *w : controls)
        w->setEnabled(value);
}

void TShareDM::SetControlsHint(const QList<QWidget *> &controls, const QString &hint)
{
    for (QWidget *w : controls)
        w->setToolTip(hint);
}

bool TShareDM::CheckCreateRight()
{
    // Each right check reads one flag of the logged-in user. Without the right, an information box
    // with only 确定 is shown and the command is refused.
    if (m_loginUser.UserCreate)
        return true;
    ShowMessageBox(u"你不具有没有【单据新增】权限"_s, mtInformation, mbOK);
    return false;
}

bool TShareDM::CheckModifyRight()
{
    if (m_loginUser.UserModify)
        return true;
    ShowMessageBox(u"你不具有没有【单据修改】权限"_s, mtInformation, mbOK);
    return false;
}

bool TShareDM::CheckDeleteRight()
{
    if (m_loginUser.UserDelete)
        return true;
    ShowMessageBox(u"你不具有没有【单据删除】权限"_s, mtInformation, mbOK);
    return false;
}

void TShareDM::ShowBalloon(QWidget *control, const QString &text, int icon, const QString &title)
{
    // The tooltip is made on first use and kept as a plain QObject. The cast below holds because
    // this is the only place that creates it.
    if (!m_balloon)
        m_balloon = std::make_unique<TXpTooltip>();
    // Example: icon 1 with an empty title gets the program's caption, while icon 0 with an empty
    // title keeps the empty caption.
    const QString caption = title.isEmpty() && icon != 0 ? u"青柚流水帐"_s : title;
    static_cast<TXpTooltip *>(m_balloon.get())->Show(control, icon, text, caption);
}

QString TShareDM::GetSaveFileName(const QString &title, const QString &proposedName, const QString &filter,
                                  const QString &defaultSuffix)
{
    // One test queue serves the save, open and folder pickers in the order they are called; an
    // empty queued name acts as a cancel.
    if (!m_nextFileNames.isEmpty())
        return m_nextFileNames.takeFirst();
    QFileDialog dialog(QApplication::activeWindow(), title, proposedName, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog adds the suffix to a typed name that has none; names taken from the test queue
    // skip this step.
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.selectFile(proposedName);
    // A cancelled dialog, or one with no file chosen, gives an empty string, which callers read as
    // cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QString TShareDM::GetOpenFileName(const QString &title, const QString &filter)
{
    if (!m_nextFileNames.isEmpty())
        return m_nextFileNames.takeFirst();
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, QString(), filter);
}

QString TShareDM::GetExistingDirectory(const QString &title, const QString &start)
{
    if (!m_nextFileNames.isEmpty())
        return m_nextFileNames.takeFirst();
    // A start folder that does not exist is replaced by an empty one, so the dialog picks its own
    // starting place.
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title,
                                             QDir(start).exists() ? start : QString());
}

QString TShareDM::AskServerPassword(const QString &server, bool *ok, bool again)
{
    // A queued null string cancels; an empty but non-null string is an answer (an empty password).
    // `ok` must not be null.
    if (!m_nextPasswords.isEmpty()) {
        const QString answer = m_nextPasswords.takeFirst();
        *ok = !answer.isNull();
        return answer;
    }
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(u"ServerPasswordDialog"_s);
    dialog.setWindowTitle(u"连接数据库"_s);
    // A URI's '&' would otherwise turn into a shortcut's underline.
    dialog.setLabelText((again ? u"密码不正确，请重新输入。\n\n"_s : QString())
                        + u"请输入数据库 %1 的密码："_s.arg(QString(server).replace(u'&', u"&&"_s)));
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setOkButtonText(u"连接"_s);
    dialog.setCancelButtonText(u"退出"_s);
    *ok = dialog.exec() == QDialog::Accepted;
    // A cancelled dialog returns an empty string with *ok false, so the caller can tell a cancel
    // from an empty password.
    return *ok ? dialog.textValue() : QString();
}

void TShareDM::BackupDataAs()
{
    // Does nothing until CreateMaintenance has made the maintenance object.
    if (!m_maintenance)
        return;
    QString file = GetSaveFileName(u"备份数据"_s, ProposedBackupName(QDate::currentDate()) + u".qy"_s, FileFilter(),
                                   u"qy"_s);
    if (file.isEmpty())
        return;
    // Covers names that skip the dialog's default suffix, such as test answers: "save" becomes
    // "save.qy".
    if (QFileInfo(file).suffix().isEmpty())
        file += u".qy"_s;
    if (m_maintenance->Backup(file)) {
        ShowMessageBox(u"恭喜您：数据备份成功！\r\n备份路径："_s + QDir::toNativeSeparators(file), mtInformation, mbOK);
    } else {
        // Saying nothing would look like success.
        ShowMessageBox(u"数据备份失败：\r\n"_s + m_maintenance->LastError(), mtError, mbOK);
    }
}

bool TShareDM::RestoreData()
{
    if (!m_maintenance)
        return false;
    const QString file = GetOpenFileName(u"恢复数据"_s, FileFilter());
    if (file.isEmpty())
        return false;
    // The two ways differ. A data file is staged and changes at the next start, while a server's
    // books are replaced at once after a stronger warning.
    if (!m_maintenance->RestoresAtOnce()) {
        // A data file is replaced at the next start, when no other program holds it.
        if (!m_maintenance->Restore(file)) {
            ShowMessageBox(u"数据恢复失败：\r\n"_s + m_maintenance->LastError(), mtError, mbOK);
            return false;
        }
        // 取消 is the default, so Enter does not restart the program; only 是 returns true.
        return ShowMessageBox(u"恭喜您：数据恢复成功，但要重启软件数据才会生效。是否现在重启软件？"_s, mtInformation,
                              mbYes | mbCancel, 0, mbCancel)
               == mrYes;
    }
    // A server's books are replaced at once, for every PC that works on them.
    if (ShowMessageBox(u"恢复数据会用备份文件中的数据替换数据库服务器上的全部账目：\r\n%1\r\n\r\n"
                       "所有使用这套账的电脑都会受到影响，备份之后录入的单据将不再存在。"
                       "请先让其他电脑上的青柚流水帐退出，再继续。\r\n\r\n确定要现在恢复吗？"_s
                           .arg(QDir::toNativeSeparators(file)),
                       mtWarning, mbYes | mbCancel, 0, mbCancel)
        != mrYes)
        return false;
    // The wait cursor covers only the blocking restore and is put back before any message box
    // appears, whether the restore failed or worked.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool restored = m_maintenance->Restore(file);
    QApplication::restoreOverrideCursor();
    if (!restored) {
        ShowMessageBox(u"数据恢复失败，服务器上的账目没有任何改变：\r\n"_s + m_maintenance->LastError(), mtError, mbOK);
        return false;
    }
    // The users and their rights came with the backup too: the program starts again and asks
    // who is working.
    ShowMessageBox(u"恭喜您：数据恢复成功！\r\n服务器上的账目已换成备份文件中的数据，其他电脑重新启动青柚流水帐后"
                   "即可看到。\r\n原来的数据保存在：%1\r\n本程序现在重新启动，请重新登录。"_s
                       .arg(QDir::toNativeSeparators(m_maintenance->KeptPrevious())),
                   mtInformation, mbOK);
    // Always true after a server restore, so the caller restarts and the person logs in again
    // against the restored users.
    return true;
}

bool TShareDM::OpenUrl(const QUrl &url, const std::function<void()> &onFailure)
{
    // Every address is recorded, even one that then fails, so tests can see what was asked for.
    m_openedUrls.append(url);
    // Runs the caller's failure action and gives false, so `x || fail()` returns false exactly
    // when the opener failed.
    const auto fail = [&onFailure] {
        if (onFailure)
            onFailure();
        return false;
    };
    // The test opener answers at once; its false also runs onFailure.
    if (UrlOpener)
        return UrlOpener(url) || fail();
    // Qt only says whether it could ask the desktop; xdg-open also says whether a program took
    // the page. It runs in the background and is left alone once it has taken longer than a
    // few seconds (a browser it started in the foreground), so the page stays open whatever
    // this program does next.
    const QString opener = QStandardPaths::findExecutable(u"xdg-open"_s);
    // Without xdg-open, only Qt's immediate answer is known, so a later failure never reaches
    // onFailure.
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url) || fail();
    // The process belongs to the module, so it is freed with the module if it is still running
    // then; otherwise it is freed after it finishes.
    auto *process = new QProcess(this);
    process->setProgram(u"/bin/sh"_s);
    // $0 is "sh", $1 the opener and $2 the target: a local file's path, or the encoded address.
    // The opener runs in the background and is polled every 0.1 s up to 50 times (about five
    // seconds). If it still runs after that, the script exits 0 and leaves it; otherwise `wait`
    // returns the opener's own exit status.
    process->setArguments({u"-c"_s,
                           u"\"$1\" \"$2\" </dev/null >/dev/null 2>&1 & p=$!; i=0;"
                           " while kill -0 $p 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i+1)); done;"
                           " kill -0 $p 2>/dev/null && exit 0; wait $p"_s,
                           u"sh"_s, opener, url.isLocalFile() ? url.toLocalFile() : QString::fromUtf8(url.toEncoded())});
    // onFailure is copied into the lambda because OpenUrl returns long before the process ends.
    const auto finished = [process, onFailure](bool ok) {
        process->deleteLater();
        if (!ok && onFailure)
            onFailure();
    };
    connect(process, &QProcess::finished, this, [finished](int code, QProcess::ExitStatus status) {
        // Only a normal exit with code 0 counts as opened; a crash or a non-zero code runs
        // onFailure.
        finished(status == QProcess::NormalExit && code == 0);
    });
    connect(process, &QProcess::errorOccurred, this, [finished](QProcess::ProcessError error) {
        // Only a failed start is handled here; a process that started and then failed is judged
        // when it finishes.
        if (error == QProcess::FailedToStart)
            finished(false);
    });
    process->start();
    // True only means the attempt began; a failure found later reaches onFailure asynchronously.
    return true;
}

bool TShareDM::OpenPage(const QUrl &url, const QString &what)
{
    const bool local = url.isLocalFile();
    const QString where = local ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
    // A local page that does not exist is reported at once and never handed to the opener.
    if (local && !QFileInfo::exists(url.toLocalFile())) {
        ShowMessageBox(u"没有找到"_s + what + u"：\n"_s + where, mtInformation, mbOK);
        return false;
    }
    // The message is built now and copied into the failure action, because that action may run
    // after this method has returned. Example: for a web page it ends with "网址：" and the address.
    const QString text = u"没有找到能打开"_s + what + u"的程序。\n"_s + (local ? what + u"位置："_s : u"网址："_s) + where;
    return OpenUrl(url, [this, text] { ShowMessageBox(text, mtInformation, mbOK); });
}

void TShareDM::SortByTitle(TReportGrid *grid, int column)
{
    // A null grid is ignored.
    if (grid)
        grid->SortByTitle(column);
}

bool TShareDM::AddGridColumn(TReportGrid *grid, const QString &fieldName, const QString &caption, int width,
                             bool visible, int footerValueType, const QString &displayFormat)
{
    // Null grid gives false. The footer kind arrives as an int and is cast to the grid's footer
    // type without checking its range.
    return grid && grid->AddGridColumn(fieldName, caption, width, visible,
                                       TGridColumn::FooterType(footerValueType), displayFormat);
}

bool TShareDM::RunWithProgress(const QString &label, const std::function<void()> &work)
{
    TWorkProgress progress(QApplication::activeWindow(), label, ProgressDelayMs);
    // Step(0, 0) reports no known total. The handler holds the dialog on the stack by reference,
    // which is why it is removed before the dialog goes out of scope.
    SetProgressHandler([&progress] { return progress.Step(0, 0); });
    work();
    SetProgressHandler({});
    // The result reflects only whether the dialog was cancelled; the work itself does not report
    // success here.
    return !progress.WasCancelled();
}

QString TShareDM::ExportFolder()
{
    // Falls back to the home folder when the system names no documents folder.
    QString base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    return base + u"/青柚流水帐导出"_s;
}

QString TShareDM::ExportGrid(TReportGrid *grid)
{
    TQuery *query = grid ? grid->Query() : nullptr;
    if (!query || !query->isOpen() || query->isEmpty())
        return QString();
    const TRecordSet &rows = query->records();
    QList<ExportToExcelUnit::ExportColumn> columns;
    // Columns follow the on-screen order, not the query's order.
    for (const int c : grid->VisualOrder()) {
        const TGridColumn &column = grid->Column(c);
        // Hidden and calculated columns (no field of the statement) stay out.
        if (!column.Visible || column.RowNumber || rows.fieldIndex(column.FieldName) < 0)
            continue;
        columns.append({column.FieldName, column.Title});
    }
    // Fewer than two data columns: nothing is exported and no message is shown.
    if (columns.size() < 2)
        return QString();
    const QString folder = ExportFolder();
    QDir().mkpath(folder);
    // The timestamp includes milliseconds, so two exports in the same second still get different
    // file names.
    const QString file = folder + u"/青柚流水帐导出"_s + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss-zzz"_s)
                         + u".xlsx"_s;
    QString error;
    bool cancelled = false;
    bool ok = false;
    {
        TWorkProgress progress(QApplication::activeWindow(), u"正在导出到电子表格…"_s, ProgressDelayMs);
        ok = ExportToExcelUnit::ExportRecordSet(
            rows, columns, file, &error, u"宋体"_s,
            [&progress](int written, int total) { return progress.Step(written, total); }, &cancelled);
    }
    // A cancelled export writes nothing and is not reported.
    if (cancelled)
        return QString();
    if (!ok) {
        ShowMessageBox(u"导出失败：\n"_s + error, mtError, mbOK);
        return QString();
    }
    const QString unopened = u"没有找到能打开电子表格的程序。\n导出的文件保存在："_s + QDir::toNativeSeparators(file);
    // The opener's result is not checked. The file is returned even when no program opens it, and
    // the failure message then says where it is.
    OpenUrl(QUrl::fromLocalFile(file), [this, unopened] { ShowMessageBox(unopened, mtInformation, mbOK); });
    return file;
}

void TShareDM::PrintGrid(TReportGrid *grid, const QString &billKind)
{
    TQuery *query = grid ? grid->Query() : nullptr;
    if (!query || !query->isOpen() || query->isEmpty())
        return;
    std::vector<int> logical;
    // `logical` maps each printed column to the grid's own column index for cellText.
    const QList<TPrintColumn> columns = grid->PrintColumns(&logical);
    // Pages may be painted while the preview is open; if the grid is destroyed meanwhile, its
    // cells print empty instead of touching a dead object.
    const QPointer<TReportGrid> guard(grid);
    auto cellText = [guard, logical](int row, int column) {
        return guard ? guard->CellText(row, logical.at(std::size_t(column))) : QString();
    };
    QString error;
    std::unique_ptr<TGridReportDocument> document;
    {
        TWorkProgress progress(QApplication::activeWindow(), u"正在准备打印…"_s, ProgressDelayMs);
        document = ReportPrint::BuildDocument(columns, grid->FooterVisible(), grid->RowCount(), cellText, GetAppPath(),
            ReportPrint::HeaderMemo(*this, billKind), &error,
            [&progress](qint64 done, qint64 total) { return progress.Step(done, total); });
    }
    // A null document with no error text means the person cancelled, and that is not reported.
    if (!document) {
        if (!error.isEmpty())
            ShowMessageBox(u"无法打印：\n"_s + error, mtError, mbOK);
        return;
    }

    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(document->PageLayout());
    // Full-page mode leaves the margins to the document's own page layout.
    printer.setFullPage(true);
    printer.setDocName(billKind);
    printer.setCreator(u"青柚流水帐"_s);
    QPrintPreviewDialog preview(&printer, QApplication::activeWindow());
    preview.setObjectName(u"PrintPreview"_s);
    preview.setWindowTitle(u"打印预览 - "_s + billKind);
    const TGridReportDocument &report = *document;
    // Called on every preview refresh and on printing, so each repaint builds all pages again
    // under its own progress dialog. `report` and `preview` live on this stack frame until exec
    // returns.
    connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&report, &preview, this](QPrinter *device) {
        QPainter painter(device);
        TWorkProgress progress(&preview, u"正在生成打印页面…"_s, ProgressDelayMs);
        if (report.PaintAll(&painter, device, [&progress](qint64 done, qint64 total) { return progress.Step(done, total); }))
            return;
        // Cancelled: a preview or a print job with only some of the pages would pass for the
        // whole list, so neither is left behind.
        device->abort();
        // The dialog is closed through a queued call, after this paint handler has returned.
        QMetaObject::invokeMethod(&preview, &QDialog::reject, Qt::QueuedConnection);
    });
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        preview.resize(screen->availableSize() * 9 / 10);
    if (QToolBar *bar = preview.findChild<QToolBar *>()) {
        // Print (Qt puts it last) and PDF first on the bar, so that a small screen never hides
        // them behind the overflow arrow.
        auto *pdf = new QAction(preview.style()->standardIcon(QStyle::SP_DialogSaveButton), u"导出PDF"_s, bar);
        const QList<QAction *> actions = bar->actions();
        if (!actions.isEmpty()) {
            // Example: actions [A … P] become [P, PDF, separator, A …]; print and PDF are moved
            // ahead of the old first action.
            bar->insertAction(actions.constFirst(), actions.constLast());
            bar->insertAction(actions.constFirst(), pdf);
            bar->insertSeparator(actions.constFirst());
        } else {
            bar->addAction(pdf);
        }
        pdf->setObjectName(u"actionExportPdf"_s);
        pdf->setToolTip(u"把报表保存为 PDF 文件"_s);
        connect(pdf, &QAction::triggered, &preview, [&report, &preview, billKind, this] {
            // The dialog opens in the proposed folder only when it exists.
            QDir().mkpath(ExportFolder());
            // billKind is copied into the handler; the proposed name adds a timestamp to seconds
            // under the export folder.
            const QString file = GetSaveFileName(u"导出PDF"_s,
                ExportFolder() + u'/' + billKind + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s) + u".pdf"_s,
                u"PDF 文件 (*.pdf)"_s, u"pdf"_s);
            if (file.isEmpty())
                return;
            // The chosen folder may not exist yet, for example when a new folder name was typed,
            // so it is made before writing.
            QDir().mkpath(QFileInfo(file).absolutePath());
            QString failure;
            bool written = false;
            {
                TWorkProgress progress(&preview, u"正在导出 PDF…"_s, ProgressDelayMs);
                written = report.WritePdf(file, &failure,
                    [&progress](qint64 done, qint64 total) { return progress.Step(done, total); });
            }
            if (written)
                ShowMessageBox(u"已导出到：\n"_s + QDir::toNativeSeparators(file), mtInformation, mbOK);
            else if (!failure.isEmpty())
                ShowMessageBox(u"导出失败：\n"_s + failure, mtError, mbOK);
        });
    }
    // Blocks until the preview closes; the document and printer are freed afterwards, once nothing
    // can paint with them any more.
    preview.exec();
}
