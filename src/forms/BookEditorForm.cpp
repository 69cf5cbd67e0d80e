/*
 * Builds the modal dialog that creates, edits or deletes one account book. The constructor lays
 * out a banner, a name field and an editable type combo, and ties three actions (OK on Enter,
 * Cancel on Esc, Delete on Del) to buttons. Each program-made showing runs FormShow, which clears
 * the inputs, refills the type list and, when OpenMode is 1, loads the book whose BookIndex is
 * RecordIndex. OK checks the name, saves through SaveBook and accepts; Delete asks first, calls
 * DeleteBook and accepts, so a caller sees OK only after a write went through.
 */
#include "BookEditorForm.h"

#include "AppImages.h"
#include "BookData.h"
#include "DataModule.h"
#include "FormParts.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFormBookEditor::TFormBookEditor(TShareDM &dm, QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_dm(dm)
{
    setObjectName(u"FormBookEditor"_s);
    setModal(true);
    setWindowTitle(u"账簿信息"_s);

    img1 = new QLabel(this);
    img1->setObjectName(u"img1"_s);
    img1->setFixedSize(322, 47);
    img1->setPixmap(AppImages::Banner(u"账簿信息"_s, QSize(322, 47)));

    auto *group = new QGroupBox(this);
    auto *form = new QFormLayout(group);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setContentsMargins(16, 10, 24, 10);
    form->setVerticalSpacing(8);
    edBookName = new QLineEdit(group);
    edBookName->setObjectName(u"edBookName"_s);
    cbxBookKind = new QComboBox(group);
    cbxBookKind->setObjectName(u"cbxBookKind"_s);
    cbxBookKind->setEditable(true);
    // Editable so that a new type can be typed, but typed text is not added to the list; the save
    // reads currentText, so the typed type is stored either way.
    cbxBookKind->setInsertPolicy(QComboBox::NoInsert);
    form->addRow(u"账簿名称："_s, edBookName);
    form->addRow(u"账簿类型："_s, cbxBookKind);

    // Only forwards this dialog as the owner, so every action lives on the dialog and its shortcut
    // works wherever the focus is inside it.
    const auto action = [this](const char *name, const QString &caption, const QList<QKeySequence> &keys) {
        return FormParts::MakeAction(this, name, caption, keys);
    };
    ActionOK = action("ActionOK", u"确定"_s, { QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter) });
    ActionCancel = action("ActionCancel", u"取消"_s, { QKeySequence(Qt::Key_Escape) });
    ActionDelete = action("ActionDelete", u"删除"_s, { QKeySequence(Qt::Key_Delete) });
    connect(ActionOK, &QAction::triggered, this, &TFormBookEditor::ActionOKExecute);
    connect(ActionCancel, &QAction::triggered, this, &TFormBookEditor::ActionCancelExecute);
    connect(ActionDelete, &QAction::triggered, this, &TFormBookEditor::ActionDeleteExecute);
    btnDelete = FormParts::MakeButton(this, "btnDelete", ActionDelete);
    btnCancel = FormParts::MakeButton(this, "btnCancel", ActionCancel);
    btnOK = FormParts::MakeButton(this, "btnOK", ActionOK);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnDelete);
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnOK);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->addWidget(img1);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 4, 10, 0);
    body->addWidget(group);
    body->addLayout(buttons);
    layout->addLayout(body);
    // The design size, taller where the fonts of this desktop need it.
    setFixedSize(322, std::max(211, layout->minimumSize().height()));

    // Del deletes an existing book even with the caret in a text: the command comes first.
    edBookName->installEventFilter(this);
    // Key presses typed into an editable combo arrive at its inner line edit, so the filter has to
    // sit there; lineEdit() gives null for a non-editable combo, hence the check.
    if (cbxBookKind->lineEdit())
        cbxBookKind->lineEdit()->installEventFilter(this);
}

void TFormBookEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimized window;
    // only a show the program asked for resets the form, so restoring keeps what was typed.
    if (!event->spontaneous())
        FormShow();
}

bool TFormBookEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only a plain Del, and only while deleting is available (an existing book); Shift+Del, or
        // Del on a new book, reaches the text and edits it. Returning true stops the text from
        // also losing a character.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier && ActionDelete->isEnabled()) {
            ActionDelete->trigger();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormBookEditor::FormShow()
{
    FormParts::SetHint(ActionOK, btnOK, FormParts::TwoLines(u"保存账簿信息"_s, u"快捷键：Enter(回车键)"_s));
    FormParts::SetHint(ActionCancel, btnCancel, FormParts::TwoLines(u"不保存直接关闭窗口"_s, u"快捷键：Esc"_s));
    FormParts::SetHint(ActionDelete, btnDelete, FormParts::TwoLines(u"删除该账簿及其全部单据"_s, u"快捷键：Del"_s));
    // Cleared before anything is loaded, so a new book never shows the name or type of the book
    // edited in the previous showing.
    m_dm.ClearInputs(this);
    FormParts::SetAvailable(ActionDelete, btnDelete, OpenMode == 1);
    setWindowTitle(u"账簿信息"_s);
    // The types already in use; a new book proposes the first.
    m_dm.FillDistinctList(cbxBookKind, u"Book"_s, u"BookKind"_s, QString(), QString(), true);
    if (OpenMode == 1) {
        m_dm.OpenQuery(m_dm.ADOQueryTemp, u"select * from Book where BookIndex="_s + QString::number(RecordIndex));
        // When the row is missing, for instance deleted meanwhile, the fields stay empty and the
        // title stays the generic one.
        if (m_dm.ADOQueryTemp.recordCount() > 0) {
            const QString name = m_dm.ADOQueryTemp.fieldText(u"BookName"_s);
            edBookName->setText(name);
            cbxBookKind->setEditText(m_dm.ADOQueryTemp.fieldText(u"BookKind"_s));
            setWindowTitle(name + u" -账簿信息"_s);
        }
    }
    edBookName->setFocus(Qt::OtherFocusReason);
}

void TFormBookEditor::ActionOKExecute()
{
    // A name of blanks only is no name.
    if (edBookName->text().trimmed().isEmpty())
        edBookName->clear();
    // Runs after the blank-only name was cleared, so a name of spaces fails here as a missing
    // name.
    if (!m_dm.RequireText(edBookName, u"请输入账簿名称"_s))
        return;
    // The book's own key is passed so that its row is not counted as a clash: renaming book 5
    // while keeping its current name passes, while a new book (key 0) must differ from every
    // existing name.
    const qint64 key = OpenMode != 0 ? RecordIndex : 0;
    if (!m_dm.CheckUnique(edBookName, u"Book"_s, u"BookName"_s, u"该账簿名称已经被占用，请输入其它的账簿名称！"_s, key))
        return;
    QString error;
    // A negative result is a failed save, with the reason in error; key 0 makes a new book.
    if (SaveBook(m_dm, OpenMode == 1 ? RecordIndex : 0, edBookName->text(), cbxBookKind->currentText(),
            m_dm.LoginUser().UserName, &error)
        < 0) {
        m_dm.ShowMessageBox(u"账簿没有保存：\n"_s + error, mtError, mbOK);
        return;
    }
    // Reached only after a successful save, so OK tells the caller to refresh.
    accept();
}

void TFormBookEditor::ActionCancelExecute()
{
    reject();
}

void TFormBookEditor::ActionDeleteExecute()
{
    // A new book has nothing to delete, even when the action is fired some other way than through
    // the disabled button.
    if (OpenMode != 1)
        return;
    // Any answer but Yes, Cancel or closing the box, leaves the book and its vouchers untouched.
    if (m_dm.ShowMessageBox(
            u"确定要删除该账簿？\r\n\r\n警告：删除账簿的同时，相关的财务收支记录，待收待付记录也会被删除！"_s,
            mtInformation, mbYes | mbCancel, 0, mbCancel)
        != mrYes)
        return;
    QString error;
    if (!DeleteBook(m_dm, RecordIndex, &error)) {
        // The reason is noted together with the statement text for this book's row, then shown to
        // the user; the dialog stays open.
        m_dm.NoteFailedStatement(error, u"delete from Book where BookIndex="_s + QString::number(RecordIndex));
        m_dm.ShowMessageBox(u"账簿没有删除：\n"_s + error, mtError, mbOK);
        return;
    }
    accept();
}
