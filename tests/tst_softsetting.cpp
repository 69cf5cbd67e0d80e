/*
 * Drives the soft-setting dialog through simulated mouse clicks and typing, and checks its four
 * pages against the data file and stored settings. Each test runs once per engine row from
 * initTestCase_data. init builds a fresh data set, adds two users and some clerk values by SQL,
 * sets passwords, logs in 管理员 and only then creates the form; cleanup destroys the form, the data
 * module and the set in that order. Message boxes are answered by queuing answers with
 * SetNextMessageBoxAnswer before the click, and their texts are read back from MessageLog;
 * refusals show in the balloon tooltip instead. One test repeats the same edits with the admin
 * tool on a second copy and compares every table.
 */
#include "AppSetup.h"
#include "BalloonUtil.h"
#include "BookHouseFrame.h"
#include "DataModule.h"
#include "InputSettingFrame.h"
#include "LoginForm.h"
#include "MainForm.h"
#include "ParameterSettingFrame.h"
#include "PowerSettingFrame.h"
#include "ReportGrid.h"
#include "ReportSettingFrame.h"
#include "SettingOperations.h"
#include "Skins.h"
#include "SoftSettingForm.h"
#include "TestSupport.h"
#include "TestSupportGui.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using TestSupport::TypeText;

namespace {

using TestSupport::TableRows;

// Concatenates the rows of the five tables, passing each table's index column to TableRows, so two
// data modules can be compared whole with one QCOMPARE.
QList<QStringList> AllTables(TShareDM &dm)
{
    // The tables stay in a fixed order in the list, so a difference in any table makes the whole
    // comparison fail.
    return TableRows(dm, u"Book"_s, u"BookIndex"_s) + TableRows(dm, u"MoneyRecord"_s, u"MoneyIndex"_s)
           + TableRows(dm, u"GetPayRecord"_s, u"GetPayIndex"_s) + TableRows(dm, u"LoginUser"_s, u"UserIndex"_s)
           + TableRows(dm, u"Parameter"_s, u"ParameterIndex"_s);
}

QString Scalar(TShareDM &dm, const QString &sql)
{
    TRecordSet rows;
    QString error;
    // Returns the first column of the first row when the query succeeds and yields at least one
    // row; otherwise it returns the error text, so a failed query shows its error in the failing
    // QCOMPARE.
    return dm.RunQuery(sql, &rows, &error) && rows.recordCount() > 0 ? rows.value(0, 0).toString() : error;
}

QStringList Items(const QListWidget *list)
{
    // Item texts in list order, so the comparisons check the order as well as the content.
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QStringList Items(const QComboBox *combo)
{
    // Same for a combo box: item texts in index order.
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

QString Rights(const TFramePowerSetting *page)
{
    // Builds one character per box in the fixed order Check, Create, Modify, Delete, Restore,
    // Setting; for example, Boss from init has only UserCheck and UserCreate set, so his word is
    // "110000".
    QString word;
    for (const QCheckBox *box :
         {page->cbxCheck, page->cbxCreate, page->cbxModify, page->cbxDelete, page->cbxRestore, page->cbxSetting})
        word += box->isChecked() ? u'1' : u'0';
    return word;
}

bool RightsEnabled(const TFramePowerSetting *page)
{
    // True only when all six boxes are enabled; browse and add mode enable them all, and the
    // administrator's fixed rights leave them disabled.
    return page->cbxCheck->isEnabled() && page->cbxCreate->isEnabled() && page->cbxModify->isEnabled()
           && page->cbxDelete->isEnabled() && page->cbxRestore->isEnabled() && page->cbxSetting->isEnabled();
}

// Left-clicks the widget the way a user would, so the widget's own click signals run rather than a
// direct setter.
void Click(QWidget *widget)
{
    // A check box takes clicks on its box and caption only, not on the rest of its width.
    if (auto *box = qobject_cast<QCheckBox *>(widget))
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    else
        QTest::mouseClick(widget, Qt::LeftButton);
}

// Text committed at once, as an input method does (characters outside the BMP too).
void Commit(QWidget *widget, const QString &text)
{
    // A key code of 0 together with the text makes the line edit insert the whole string from one
    // event, so a character outside the BMP arrives as a single surrogate pair.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    // sendEvent delivers synchronously, so the text is already in the widget when Commit returns.
    QApplication::sendEvent(widget, &press);
}

void SetText(QLineEdit *edit, const QString &text)
{
    // Select-all followed by Delete clears the old text through key input, so the edit's change
    // handling runs as it would for a user.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // With an empty text the edit is simply left empty, which is how the tests clear a password.
    TypeText(edit, text);
}

} // namespace

// Each private slot is one test; QTest calls init before and cleanup after every one, so each test
// starts with a fresh data set, data module and dialog.
class TestSoftSetting : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Global test data: every test below runs once for each row that AddEngines adds.
    void initTestCase_data() { TestSupport::AddEngines(); }
    void initTestCase();
    void init();
    void cleanup();
    void reopensOnTheLastPage();
    void systemParameters();
    void folderPickerStartsAtTheFolder();
    void companyInformation();
    void usersBrowseAndSave();
    void userAdded();
    void userAddRefused_data();
    void userAddRefused();
    void userCancelAndDelete();
    void userWithDamagedKey();
    void inputListsFilter();
    void inputListAdd();
    void inputListRename();
    void inputListDelete();
    void questionsDefaultToSafe();
    void sameResultsAsTheAdminTool();
    void menuCommandAndNewUsersLogin();
    void everySkin_data();
    void everySkin();

private:
    // The balloon that refusals are shown in; the static_cast takes the data module's balloon to
    // be a TXpTooltip.
    TXpTooltip *balloon() const { return static_cast<TXpTooltip *>(m_dm->Balloon()); }
    // The user rights page (tag 1) of the dialog.
    TFramePowerSetting *users() const { return m_form->TFramePowerSetting1; }
    // The input lists page (tag 2) of the dialog.
    TFrameInputSetting *lists() const { return m_form->TFrameInputSetting1; }
    void showPage(int tag);
    void selectUser(const QString &name);
    // Makes the grid row of the list entry current; false when the grid does not show it.
    bool selectEntry(const QString &list, const QString &value);
    // Owns the copied data set; m_folder points into it and m_dm is opened on it, so it must be
    // destroyed last.
    std::unique_ptr<TestSupport::TDataSet> m_set;
    // Borrowed from m_set and set back to null in cleanup, when the set goes.
    const TestSupport::TProgramFolder *m_folder = nullptr;
    // Opened in init; the form is built on it and keeps a reference, so the form must go before
    // it.
    std::unique_ptr<TShareDM> m_dm;
    std::unique_ptr<TFormSoftSetting> m_form;
};

void TestSoftSetting::initTestCase()
{
    // Run once for the whole test program, on the QApplication that QTEST_MAIN creates.
    AppSetup::Initialise(*qobject_cast<QApplication *>(QCoreApplication::instance()));
}

void TestSoftSetting::init()
{
    // Clears stored settings so remembered values such as the last page shown do not carry over
    // from an earlier test.
    TestSupport::ResetSettings();
    m_set = std::make_unique<TestSupport::TDataSet>();
    // QSKIP ends this test, not the run, when the data set cannot be prepared, and it reports the
    // set's reason.
    if (!m_set->isValid())
        QSKIP(qPrintable(m_set->reason()));
    m_folder = &m_set->folder();
    // Points the home folder into the set's own folder so this test's files stay inside the copy.
    TestSupport::UseHome(m_folder->filePath(u"home"_s));
    QString error;
    m_dm = TestSupport::OpenFixture(*m_set, false, &error);
    QVERIFY2(m_dm, qPrintable(error));
    // Fixture on top of the copied data: Boss gets Check and Create, 会计 gets Create and Modify,
    // two money records and every receivable and payable get the clerk 本人.
    for (const QString &sql : {
             u"insert into LoginUser (UserName, UserCheck, UserCreate) values ('Boss', 1, 1)"_s,
             u"insert into LoginUser (UserName, UserCreate, UserModify) values ('会计', 1, 1)"_s,
             u"update MoneyRecord set MoneyClerk='本人' where MoneySerial in ('SZ-20090104001', 'SZ-20090105002')"_s,
             u"update GetPayRecord set GetPayClerk='本人', GetPayReason='销售收入'"_s,
         }) {
        int affected = 0;
        // Each statement must touch at least one row, so a fixture that lacks the serials fails
        // here with the SQL in the message rather than later in a test.
        QVERIFY2(m_dm->RunCommand(sql, &affected, &error) && affected > 0, qPrintable(sql + error));
    }
    // 管理员's password is "admin" and 会计's is "kj"; 出纳 gets none and later logs in with an empty
    // password.
    QVERIFY(m_dm->SetUserKey(u"管理员"_s, u"admin"_s));
    QVERIFY(m_dm->SetUserKey(u"会计"_s, u"kj"_s));
    QVERIFY(TestSupport::LogIn(*m_dm, u"管理员"_s));
    // The form is built after logging in, so it opens as the administrator.
    m_form = std::make_unique<TFormSoftSetting>(*m_dm);
}

void TestSoftSetting::cleanup()
{
    // Reverse order of creation: the form holds a reference to the data module, and the module
    // works on the set's files.
    m_form.reset();
    m_dm.reset();
    m_set.reset();
    m_folder = nullptr;
}

void TestSoftSetting::showPage(int tag)
{
    // Shows the dialog on first use only; showing it again would not move it to another page.
    if (!m_form->isVisible())
        m_form->show();
    // Tags 1 to 4 index PageButtons; clicking the button is how the dialog switches pages, and the
    // next line checks it did.
    Click(m_form->PageButtons[std::size_t(tag)]);
    QCOMPARE(m_form->CurrentPage(), tag);
}

void TestSoftSetting::selectUser(const QString &name)
{
    // Exact match only, so "boss" would not find "Boss".
    const QList<QListWidgetItem *> found = users()->lbxUserList->findItems(name, Qt::MatchExactly);
    // QVERIFY and QCOMPARE inside a helper only leave the helper; the failure is still recorded
    // for the calling test.
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    QListWidget *list = users()->lbxUserList;
    // Clicks the centre of the item's rectangle on the viewport, as a mouse would, so the page's
    // selection handling fills the inputs.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
    // The name edit shows the chosen user once the page has handled the click.
    QCOMPARE(users()->edUserName->text(), name);
}

bool TestSoftSetting::selectEntry(const QString &list, const QString &value)
{
    TReportGrid *grid = lists()->DBGridEh1;
    // Column 0 holds the list name and column 1 the value.
    for (int row = 0; row < grid->RowCount(); ++row) {
        if (grid->CellText(row, 0) == list && grid->CellText(row, 1) == value) {
            // Arriving at the row shows it in the inputs, as a click does.
            if (grid->CurrentRow() == row)
                grid->SetCurrentRow(row == 0 ? 1 : 0);
            grid->SetCurrentRow(row);
            // Success means the value input now shows the entry, proving the page loaded it.
            return lists()->cbxParameterValue->text() == value;
        }
    }
    return false;
}

// Checks the dialog's first layout, page switching and that a reopened dialog starts on the page
// it was closed on.
void TestSoftSetting::reopensOnTheLastPage()
{
    m_form->show();
    QCOMPARE(m_form->windowTitle(), u"参数设置"_s);
    // The dialog keeps a fixed size of 569 by 379.
    QCOMPARE(m_form->size(), QSize(569, 379));
    // The first showing opens the user rights page.
    QCOMPARE(m_form->CurrentPage(), 1);
    QVERIFY(m_form->PageButtons[1]->isChecked());
    QCOMPARE(m_form->PagePanel->currentWidget(), users());
    QCOMPARE(m_form->lblPageCaption->text(), u"用户授权管理"_s);
    // Boss comes first in the user list, so he is the user shown on opening.
    QCOMPARE(users()->edUserName->text(), u"Boss"_s);

    // Written before the page is shown, so the company page must read the setting when it is
    // shown, not when the form is built.
    m_dm->WriteStringSetting(u"CompanyName"_s, u"青柚商行"_s);
    Click(m_form->PageButtons[4]);
    QCOMPARE(m_form->PagePanel->currentWidget(), m_form->TFrameReportSetting1);
    QCOMPARE(m_form->lblPageCaption->text(), u"公司信息"_s);
    QCOMPARE(m_form->TFrameReportSetting1->edCompanyName->text(), u"青柚商行"_s);
    // Clicking the open page's button again keeps it open.
    Click(m_form->PageButtons[4]);
    QVERIFY(m_form->PageButtons[4]->isChecked());
    QVERIFY(!m_form->PageButtons[1]->isChecked());

    Click(m_form->btnClose);
    QVERIFY(!m_form->isVisible());
    // The close button ends the dialog with Accepted.
    QCOMPARE(m_form->result(), int(QDialog::Accepted));

    // Reopened on the company page, loaded afresh.
    m_dm->WriteStringSetting(u"CompanyName"_s, u"青柚商行二店"_s);
    // The company name was changed while the dialog was hidden; the reopened page must show the
    // new value.
    m_form->show();
    QCOMPARE(m_form->CurrentPage(), 4);
    QCOMPARE(m_form->PagePanel->currentWidget(), m_form->TFrameReportSetting1);
    QCOMPARE(m_form->TFrameReportSetting1->edCompanyName->text(), u"青柚商行二店"_s);
    m_form->close();
    // Closing through the window rather than the button gives Rejected.
    QCOMPARE(m_form->result(), int(QDialog::Rejected));
}

// Checks the automatic backup switch and folder, which are stored at once without any save button.
void TestSoftSetting::systemParameters()
{
    TFrameParameterSetting *page = m_form->TFrameParameterSetting1;
    // A folder that does not exist, stored before the page is shown.
    const QString gone = m_folder->filePath(u"没有了"_s);
    m_dm->WriteStringSetting(u"AutoPath"_s, gone);
    showPage(3);
    // Nothing stored: automatic backup is on. A folder that is gone still shows.
    QVERIFY(page->cbxAutoSave->isChecked());
    QCOMPARE(page->edAutoPath->text(), gone);
    QVERIFY(page->edAutoPath->isReadOnly());

    // Stored on the click, kept when the window's close box ends the dialog.
    Click(page->cbxAutoSave);
    // The default passed is true, so a false result can only come from a stored value.
    QCOMPARE(m_dm->ReadBoolSetting(u"AutoBackup"_s, true), false);
    m_form->close();
    // close() rejects the dialog, yet the value written on the click stays.
    QCOMPARE(m_dm->ReadBoolSetting(u"AutoBackup"_s, true), false);
    m_form->show();
    QCOMPARE(m_form->CurrentPage(), 3);
    QVERIFY(!page->cbxAutoSave->isChecked());
    Click(page->cbxAutoSave);
    // Here the default passed is false, so true proves the second click stored the value.
    QCOMPARE(m_dm->ReadBoolSetting(u"AutoBackup"_s, false), true);

    // A folder picked is shown and stored at once; a cancelled picker changes nothing.
    const QString folder = m_folder->filePath(u"备份 'A'"_s);
    QVERIFY(QDir().mkpath(folder));
    // Queues the answer the folder picker gives; an empty string stands for a cancelled picker.
    m_dm->SetNextFileName(folder);
    Click(page->btnAutoPath);
    QCOMPARE(page->edAutoPath->text(), folder);
    QCOMPARE(m_dm->ReadStringSetting(u"AutoPath"_s, QString()), folder);
    m_dm->SetNextFileName(QString());
    Click(page->btnAutoPath);
    QCOMPARE(page->edAutoPath->text(), folder);
    QCOMPARE(m_dm->ReadStringSetting(u"AutoPath"_s, QString()), folder);
    // Neither the picked folder nor the cancelled one raises a message box.
    QVERIFY(m_dm->MessageLog().isEmpty());
}

void TestSoftSetting::folderPickerStartsAtTheFolder()
{
    TFrameParameterSetting *page = m_form->TFrameParameterSetting1;
    // Absolute, so it can be compared with the dialog's directory().absolutePath().
    const QString folder = QDir(m_folder->filePath(u"备份"_s)).absolutePath();
    QVERIFY(QDir().mkpath(folder));
    m_dm->WriteStringSetting(u"AutoPath"_s, folder);
    showPage(3);
    QString title, start;
    // Registered before the click so the handler catches the picker when it opens; it records the
    // title and start folder and then rejects the picker.
    TestSupport::WhenShown<QFileDialog>([&](QFileDialog *dialog) {
        title = dialog->windowTitle();
        start = dialog->directory().absolutePath();
        dialog->reject();
    });
    Click(page->btnAutoPath);
    QCOMPARE(title, u"自动备份路径"_s);
    QCOMPARE(start, folder);
    // A rejected picker leaves the stored folder unchanged.
    QCOMPARE(m_dm->ReadStringSetting(u"AutoPath"_s, QString()), folder);
}

// Checks that the four company fields are stored only by the update button, including quotes and
// empty texts.
void TestSoftSetting::companyInformation()
{
    TFrameReportSetting *page = m_form->TFrameReportSetting1;
    showPage(4);
    const QList<QLineEdit *> edits = {page->edCompanyName, page->edCompanyAddr, page->edCompanyPhone, page->edCompanyFax};
    const QStringList keys = {u"CompanyName"_s, u"CompanyAddr"_s, u"CompanyPhone"_s, u"CompanyFax"_s};
    // The first name holds an apostrophe, so the stored value must keep the quote as typed.
    const QStringList typed = {u"青柚商行 O'Brien"_s, u"杭州市西湖路1号"_s, u"0571-1234567"_s, u"0571-7654321"_s};
    for (int i = 0; i < edits.size(); ++i) {
        QVERIFY(edits.at(i)->text().isEmpty());
        TypeText(edits.at(i), typed.at(i));
    }
    // Leaving the page without 更新 stores nothing; coming back shows what is stored.
    Click(m_form->PageButtons[1]);
    // The default "none" comes back only when no value is stored under the key.
    for (const QString &key : keys)
        QCOMPARE(m_dm->ReadStringSetting(key, u"none"_s), u"none"_s);
    Click(m_form->PageButtons[4]);
    // Coming back reloads the page from storage, so the typed but unsaved texts are gone.
    for (QLineEdit *edit : edits)
        QVERIFY(edit->text().isEmpty());

    for (int i = 0; i < edits.size(); ++i)
        TypeText(edits.at(i), typed.at(i));
    // Answers the success message box that follows the update.
    m_dm->SetNextMessageBoxAnswer(mrOk);
    Click(page->SpTBXButton1);
    QCOMPARE(m_dm->MessageLog(), QStringList{u"公司基本资料更新成功！"_s});
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(m_dm->ReadStringSetting(keys.at(i), QString()), typed.at(i));

    // Empty texts are stored as they are.
    for (QLineEdit *edit : edits)
        edit->clear();
    m_dm->SetNextMessageBoxAnswer(mrOk);
    Click(page->SpTBXButton1);
    for (const QString &key : keys)
        QCOMPARE(m_dm->ReadStringSetting(key, u"none"_s), QString());
}

// Checks browse mode on the user page and saving of passwords and rights, including a refused
// password.
void TestSoftSetting::usersBrowseAndSave()
{
    TFramePowerSetting *page = users();
    showPage(1);
    // Users in list order, with the first row current when the page opens.
    QCOMPARE(Items(page->lbxUserList), (QStringList{u"Boss"_s, u"会计"_s, u"出纳"_s, u"管理员"_s}));
    QCOMPARE(page->lbxUserList->currentRow(), 0);
    // Browse mode.
    QVERIFY(!page->edUserName->isEnabled() && !page->btnCancel->isEnabled());
    QVERIFY(page->edUserKey->isEnabled() && page->btnAdd->isEnabled() && page->btnDelete->isEnabled());
    QVERIFY(page->btnOK->isEnabled() && RightsEnabled(page));
    QCOMPARE(Rights(page), u"110000"_s);

    // The administrator: password in clear text, rights shown but fixed.
    selectUser(u"管理员"_s);
    QCOMPARE(page->edUserKey->text(), u"admin"_s);
    // The administrator's password is shown in clear text.
    QCOMPARE(page->edUserKey->echoMode(), QLineEdit::Normal);
    QCOMPARE(Rights(page), u"111111"_s);
    QVERIFY(!page->cbxCheck->isEnabled() && !page->cbxSetting->isEnabled());
    // A password with an apostrophe must be stored as typed.
    SetText(page->edUserKey, u"新'密码"_s);
    m_dm->SetNextMessageBoxAnswer(mrOk);
    Click(page->btnOK);
    QCOMPARE(m_dm->MessageLog().last(), u"用户【管理员】信息及授权修改成功！"_s);
    const auto admin = TUserAdmin(*m_dm).ReadUser(u"管理员"_s);
    QCOMPARE(admin->password, u"新'密码"_s);
    QCOMPARE(admin->user.RightsWord(), u"111111"_s);
    // Saved: back on the first user.
    QCOMPARE(page->lbxUserList->currentRow(), 0);
    QCOMPARE(page->edUserName->text(), u"Boss"_s);

    // An ordinary user's rights, and an empty password (he then logs in without one).
    selectUser(u"会计"_s);
    QCOMPARE(page->edUserKey->text(), u"kj"_s);
    QCOMPARE(Rights(page), u"011000"_s);
    // Clicking Modify clears it and Delete sets it, so 会计's word goes from 011000 to 010100.
    Click(page->cbxModify);
    Click(page->cbxDelete);
    SetText(page->edUserKey, QString());
    m_dm->SetNextMessageBoxAnswer(mrOk);
    Click(page->btnOK);
    QCOMPARE(m_dm->MessageLog().last(), u"用户【会计】信息及授权修改成功！"_s);
    // The stored key is empty after saving an empty password.
    QCOMPARE(Scalar(*m_dm, u"select UserKey from LoginUser where UserName='会计'"_s), QString());
    QCOMPARE(TUserAdmin(*m_dm).ReadUser(u"会计"_s)->user.RightsWord(), u"010100"_s);
    QCOMPARE(page->edUserName->text(), u"Boss"_s);

    // A password the stored form cannot give back: the balloon, nothing stored, no message.
    m_dm->ClearMessageLog();
    // Boss's key before the refused save, to show it is left alone.
    const QString before = Scalar(*m_dm, u"select UserKey from LoginUser where UserName='Boss'"_s);
    // The trailing blank makes this password one that is refused.
    SetText(page->edUserKey, u"boss "_s);
    // The Restore tick is not stored either, because the whole save is refused.
    Click(page->cbxRestore);
    Click(page->btnOK);
    QCOMPARE(balloon()->CurrentControl(), page->edUserKey);
    QCOMPARE(balloon()->Text(), TLoginUser::PasswordProblem(u"boss "_s));
    QCOMPARE(Scalar(*m_dm, u"select UserKey from LoginUser where UserName='Boss'"_s), before);
    QCOMPARE(TUserAdmin(*m_dm).ReadUser(u"Boss"_s)->user.RightsWord(), u"110000"_s);
    QVERIFY(m_dm->MessageLog().isEmpty());
}

// Checks add mode and that a new user is stored with the rights shown and can log in.
void TestSoftSetting::userAdded()
{
    TFramePowerSetting *page = users();
    showPage(1);
    selectUser(u"出纳"_s);
    // 出纳 has 011000, which add mode takes over as the new user's starting rights.
    QCOMPARE(Rights(page), u"011000"_s);
    Click(page->btnAdd);
    // Add mode: the rights shown before stay ticked and become the new user's.
    QVERIFY(page->edUserName->isEnabled() && page->edUserKey->isEnabled() && page->btnCancel->isEnabled());
    QVERIFY(!page->btnAdd->isEnabled() && !page->btnDelete->isEnabled());
    QVERIFY(RightsEnabled(page));
    QVERIFY(page->edUserName->text().isEmpty() && page->edUserKey->text().isEmpty());
    QCOMPARE(Rights(page), u"011000"_s);
    TypeText(page->edUserName, u"O'Hara"_s);
    TypeText(page->edUserKey, u"p'1"_s);
    // Ticking Check turns 011000 into 111000.
    Click(page->cbxCheck);
    m_dm->SetNextMessageBoxAnswer(mrOk);
    Click(page->btnOK);
    QCOMPARE(m_dm->MessageLog(), QStringList{u"用户【O'Hara】添加成功！"_s});
    // The new user is chosen and shown in browse mode.
    QCOMPARE(page->lbxUserList->currentItem()->text(), u"O'Hara"_s);
    QCOMPARE(page->edUserName->text(), u"O'Hara"_s);
    QVERIFY(page->btnAdd->isEnabled() && !page->edUserName->isEnabled());
    const auto stored = TUserAdmin(*m_dm).ReadUser(u"O'Hara"_s);
    QVERIFY(stored);
    QCOMPARE(stored->user.RightsWord(), u"111000"_s);
    QCOMPARE(stored->password, u"p'1"_s);

    // He logs in with that password.
    TFormLogin login(*m_dm);
    login.show();
    login.cbxUserName->setCurrentIndex(login.cbxUserName->findText(u"O'Hara"_s));
    TypeText(login.edUserKey, u"p'1"_s);
    Click(login.btnOK);
    QCOMPARE(login.result(), int(QDialog::Accepted));
    QCOMPARE(m_dm->LoginUser().UserName, u"O'Hara"_s);
    QCOMPARE(m_dm->LoginUser().RightsWord(), u"111000"_s);
}

void TestSoftSetting::userAddRefused_data()
{
    // One row per refused add: the name, the password, where the balloon goes and the message it
    // shows.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("atName"); // the balloon at the name, else at the password
    QTest::addColumn<QString>("message");
    QTest::newRow("no name") << QString() << u"x"_s << true << u"请输入用户名称"_s;
    QTest::newRow("reserved name") << u"管理员"_s << QString() << true << u"该用户信息已经存在"_s;
    // "boss" collides with the stored "Boss", so names are compared without regard to case.
    QTest::newRow("name in other case") << u"boss"_s << QString() << true << u"该用户信息已经存在"_s;
    QTest::newRow("blank at the end of the password") << u"新人"_s << u"pw "_s << false
                                                      << TLoginUser::PasswordProblem(u"pw "_s);
    // The password holds a character outside the BMP; it is entered with Commit so that it arrives
    // whole.
    QTest::newRow("password outside GBK") << u"新人"_s << u"密😀"_s << false << TLoginUser::PasswordProblem(u"密😀"_s);
}

// Each row must be refused with a balloon, keep add mode and leave the user table unchanged.
void TestSoftSetting::userAddRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(bool, atName);
    QFETCH(QString, message);
    TFramePowerSetting *page = users();
    showPage(1);
    const QList<QStringList> before = TableRows(*m_dm, u"LoginUser"_s, u"UserIndex"_s);
    Click(page->btnAdd);
    TypeText(page->edUserName, name);
    // Commit inserts the password in one text event, which keeps the surrogate pair of the last
    // row together.
    Commit(page->edUserKey, password);
    // Confirms the edit holds exactly the password before 确定 is clicked.
    QCOMPARE(page->edUserKey->text(), password);
    Click(page->btnOK);
    QLineEdit *at = atName ? page->edUserName : page->edUserKey;
    QCOMPARE(balloon()->CurrentControl(), at);
    QCOMPARE(balloon()->Text(), message);
    // Icon 1 for these refusals; a damaged key shows icon 2 in a later test.
    QCOMPARE(balloon()->Icon(), 1);
    QCOMPARE(balloon()->Title(), u"青柚流水帐"_s);
    // The refused input has all its text selected so the user can type over it.
    QCOMPARE(at->selectedText(), at->text());
    QVERIFY(page->AddMode());
    QVERIFY(m_dm->MessageLog().isEmpty());
    QCOMPARE(TableRows(*m_dm, u"LoginUser"_s, u"UserIndex"_s), before);
}

// Checks that 取消 leaves add mode, that the reserved users cannot be deleted and that deleting asks
// no question.
void TestSoftSetting::userCancelAndDelete()
{
    TFramePowerSetting *page = users();
    showPage(1);
    selectUser(u"会计"_s);
    Click(page->btnAdd);
    TypeText(page->edUserName, u"小张"_s);
    // Cancelling returns to the user that was chosen before add mode.
    Click(page->btnCancel);
    // Back on the user still chosen.
    QVERIFY(!page->AddMode());
    QCOMPARE(page->edUserName->text(), u"会计"_s);
    QCOMPARE(page->edUserKey->text(), u"kj"_s);

    const QString reserved = u"【管理员】与【出纳】是系统保留用户，不允许删除！"_s;
    // Both reserved users are refused with the same message; the queued mrOk answers it.
    for (const QString &name : {u"管理员"_s, u"出纳"_s}) {
        selectUser(name);
        m_dm->SetNextMessageBoxAnswer(mrOk);
        Click(page->btnDelete);
        QCOMPARE(m_dm->MessageLog().last(), reserved);
    }
    // Still four users after both refusals.
    QCOMPARE(page->lbxUserList->count(), 4);

    // Deleting asks nothing.
    m_dm->ClearMessageLog();
    selectUser(u"会计"_s);
    m_dm->SetNextMessageBoxAnswer(mrOk);
    Click(page->btnDelete);
    // The log holds only the success message, so no confirmation was asked first.
    QCOMPARE(m_dm->MessageLog(), QStringList{u"用户【会计】删除成功！"_s});
    QCOMPARE(Items(page->lbxUserList), (QStringList{u"Boss"_s, u"出纳"_s, u"管理员"_s}));
    // After the delete the first user is chosen.
    QCOMPARE(page->edUserName->text(), u"Boss"_s);
    QCOMPARE(Scalar(*m_dm, u"select count(*) from LoginUser where UserName='会计'"_s), u"0"_s);

    // With no row chosen, delete reports that a user must be chosen and removes nothing.
    page->lbxUserList->setCurrentRow(-1);
    m_dm->SetNextMessageBoxAnswer(mrOk);
    Click(page->btnDelete);
    QCOMPARE(m_dm->MessageLog().last(), u"请选择要删除的用户！"_s);
    QCOMPARE(page->lbxUserList->count(), 3);
}

// Checks a user whose stored key cannot be shown: the page warns, keeps the key on a rights-only
// save and replaces it once a password is typed.
void TestSoftSetting::userWithDamagedKey()
{
    // ExecSQL returns the number of rows changed; 1 confirms Boss's row was overwritten.
    QCOMPARE(m_dm->ExecSQL(u"update LoginUser set UserKey='ZZZZ' where UserName='Boss'"_s), 1);
    TFramePowerSetting *page = users();
    showPage(1);
    QCOMPARE(page->edUserName->text(), u"Boss"_s);
    QVERIFY(page->edUserKey->text().isEmpty());
    QCOMPARE(balloon()->CurrentControl(), page->edUserKey);
    // Icon 2 marks this warning, not a refusal.
    QCOMPARE(balloon()->Icon(), 2);
    // Saving the rights keeps the damaged key until a new password is typed.
    Click(page->cbxSetting);
    m_dm->SetNextMessageBoxAnswer(mrOk);
    Click(page->btnOK);
    // The empty password edit did not replace the stored key.
    QCOMPARE(Scalar(*m_dm, u"select UserKey from LoginUser where UserName='Boss'"_s), u"ZZZZ"_s);
    QCOMPARE(TUserAdmin(*m_dm).ReadUser(u"Boss"_s)->user.RightsWord(), u"110001"_s);
    TypeText(page->edUserKey, u"new1"_s);
    m_dm->SetNextMessageBoxAnswer(mrOk);
    Click(page->btnOK);
    QCOMPARE(TUserAdmin(*m_dm).ReadUser(u"Boss"_s)->password, u"new1"_s);
}

// Checks the list filter, the grid's order and footer, and that the chosen row fills the inputs.
void TestSoftSetting::inputListsFilter()
{
    TFrameInputSetting *page = lists();
    showPage(2);
    // The filter offers 所有 first, then one item per list.
    QCOMPARE(Items(page->cbxSearchType), (QStringList{u"所有"_s, u"业务员"_s, u"支付方式"_s, u"收支种类"_s}));
    QCOMPARE(page->cbxSearchType->currentText(), u"所有"_s);
    // The list names in the input combo come in a different order from the filter.
    QCOMPARE(Items(page->cbxParameterName), (QStringList{u"收支种类"_s, u"业务员"_s, u"支付方式"_s}));
    const int all = Scalar(*m_dm, u"select count(*) from Parameter"_s).toInt();
    TReportGrid *grid = page->DBGridEh1;
    QCOMPARE(grid->RowCount(), all);
    // The footer counts the rows shown.
    QCOMPARE(grid->FooterDisplayText(0), u"共 %1 条"_s.arg(all));
    QCOMPARE(grid->Column(0).Title, u"参数类别"_s);
    QCOMPARE(grid->Column(1).Title, u"参数值"_s);
    // Ordered by list; within a list as the entries were added.
    QStringList names;
    for (int row = 0; row < grid->RowCount(); ++row)
        names << grid->CellText(row, 0);
    // First and last rows show the grid is sorted by list name; within a list, rows keep the order
    // the entries were added in.
    QCOMPARE(names.first(), u"业务员"_s);
    QCOMPARE(names.last(), u"收支种类"_s);
    QCOMPARE(grid->CellText(1, 1), u"现金"_s);
    QCOMPARE(grid->CellText(2, 1), u"银行转账"_s);
    // Browse mode on the first row.
    QVERIFY(!page->AddMode());
    QVERIFY(!page->cbxParameterName->isEnabled() && !page->btnCancel->isEnabled());
    QVERIFY(page->btnAdd->isEnabled() && page->btnDelete->isEnabled() && page->btnOK->isEnabled());
    QCOMPARE(page->cbxParameterName->currentText(), u"业务员"_s);
    QCOMPARE(page->cbxParameterValue->text(), u"本人"_s);

    // Choosing a list filters the grid to its five entries, and the footer follows.
    page->cbxSearchType->setCurrentIndex(page->cbxSearchType->findText(u"支付方式"_s));
    QCOMPARE(grid->RowCount(), 5);
    QCOMPARE(grid->FooterDisplayText(0), u"共 5 条"_s);
    for (int row = 0; row < grid->RowCount(); ++row)
        QCOMPARE(grid->CellText(row, 0), u"支付方式"_s);
    // A row picked in the grid shows in the inputs.
    grid->SetCurrentRow(3);
    QCOMPARE(page->cbxParameterName->currentText(), u"支付方式"_s);
    QCOMPARE(page->cbxParameterValue->text(), grid->CellText(3, 1));
}

// Checks adding a list entry: duplicates refused by message, empty inputs refused by balloon, and
// 取消 restoring the row.
void TestSoftSetting::inputListAdd()
{
    TFrameInputSetting *page = lists();
    showPage(2);
    const int all = Scalar(*m_dm, u"select count(*) from Parameter"_s).toInt();
    Click(page->btnAdd);
    QVERIFY(page->AddMode());
    QVERIFY(page->cbxParameterName->isEnabled() && page->btnCancel->isEnabled());
    QVERIFY(!page->btnDelete->isEnabled());
    QVERIFY(page->cbxParameterValue->text().isEmpty());
    // The list name stays as it was: the current row's.
    QCOMPARE(page->cbxParameterName->currentText(), u"业务员"_s);

    // 本人 already exists under 业务员, so it is refused by message and add mode stays.
    TypeText(page->cbxParameterValue, u"本人"_s);
    m_dm->SetNextMessageBoxAnswer(mrOk);
    Click(page->btnOK);
    QCOMPARE(m_dm->MessageLog().last(), u"参数类别：【业务员】参数值：【本人】该参数已经存在！"_s);
    QVERIFY(page->AddMode());

    // The same value in another list is accepted.
    page->cbxParameterName->setCurrentIndex(page->cbxParameterName->findText(u"支付方式"_s));
    m_dm->SetNextMessageBoxAnswer(mrOk);
    Click(page->btnOK);
    QCOMPARE(m_dm->MessageLog().last(), u"参数类别：【支付方式】参数值：【本人】添加成功"_s);
    QVERIFY(!page->AddMode());
    QCOMPARE(page->DBGridEh1->RowCount(), all + 1);
    // After the add the grid is reloaded with row 0 current.
    QCOMPARE(page->DBGridEh1->CurrentRow(), 0);
    QCOMPARE(page->DBGridEh1->FooterDisplayText(0), u"共 %1 条"_s.arg(all + 1));

    // Refusals at the inputs.
    m_dm->ClearMessageLog();
    Click(page->btnAdd);
    // 确定 with an empty value puts the balloon on the value input.
    Click(page->btnOK);
    QCOMPARE(balloon()->CurrentControl(), page->cbxParameterValue);
    QCOMPARE(balloon()->Text(), u"请输入参数值"_s);
    TypeText(page->cbxParameterValue, u"O'Neil"_s);
    // Index -1 leaves no list chosen, which is refused next.
    page->cbxParameterName->setCurrentIndex(-1);
    Click(page->btnOK);
    QCOMPARE(balloon()->CurrentControl(), page->cbxParameterName);
    QCOMPARE(balloon()->Text(), u"请选择参数类别"_s);
    QVERIFY(m_dm->MessageLog().isEmpty());
    // Neither refusal added a row.
    QCOMPARE(Scalar(*m_dm, u"select count(*) from Parameter"_s).toInt(), all + 1);

    // 取消 shows the current row again.
    Click(page->btnCancel);
    QVERIFY(!page->AddMode());
    QCOMPARE(page->cbxParameterName->currentText(), page->DBGridEh1->CellText(0, 0));
    QCOMPARE(page->cbxParameterValue->text(), page->DBGridEh1->CellText(0, 1));
}

// Checks renaming an entry: 否 changes nothing, 是 renames the entry and the money records holding
// it, and a clerk rename leaves receivables and payables alone.
void TestSoftSetting::inputListRename()
{
    TFrameInputSetting *page = lists();
    showPage(2);
    const QString pays = u"select MoneyPay from MoneyRecord order by MoneyIndex"_s;
    const QList<QStringList> getPays = TableRows(*m_dm, u"GetPayRecord"_s, u"GetPayIndex"_s);
    const QList<QStringList> moneyBefore = TableRows(*m_dm, u"MoneyRecord"_s, u"MoneyIndex"_s);
    QVERIFY(selectEntry(u"支付方式"_s, u"现金"_s));
    // The new value has an inner blank and an apostrophe, so both must survive into the stored
    // data.
    SetText(page->cbxParameterValue, u"现 金'"_s);

    // 否: nothing changes.
    m_dm->SetNextMessageBoxAnswer(mrNo);
    Click(page->btnOK);
    QCOMPARE(m_dm->MessageLog(), QStringList{u"确定要修改参数值：【现金】修改为：【现 金'】？"_s});
    QCOMPARE(TableRows(*m_dm, u"MoneyRecord"_s, u"MoneyIndex"_s), moneyBefore);
    QCOMPARE(Scalar(*m_dm, u"select count(*) from Parameter where ParameterValue='现金'"_s), u"1"_s);

    // 是: the entry and the vouchers that hold it.
    m_dm->SetNextMessageBoxAnswer(mrYes);
    m_dm->SetNextMessageBoxAnswer(mrOk);
    Click(page->btnOK);
    QCOMPARE(m_dm->MessageLog().last(), u"参数类别：【支付方式】参数值：【现金】修改为：【现 金'】修改成功！"_s);
    // In the SQL literal '' stands for one apostrophe, so this counts the four money records now
    // holding the new value.
    QCOMPARE(Scalar(*m_dm, u"select count(*) from MoneyRecord where MoneyPay='现 金'''"_s), u"4"_s);
    QCOMPARE(Scalar(*m_dm, u"select count(*) from MoneyRecord where MoneyPay='现金'"_s), u"0"_s);
    QCOMPARE(Scalar(*m_dm, u"select count(*) from Parameter where ParameterValue='现 金'''"_s), u"1"_s);
    // Renaming a payment method leaves receivables and payables untouched.
    QCOMPARE(TableRows(*m_dm, u"GetPayRecord"_s, u"GetPayIndex"_s), getPays);
    QVERIFY(selectEntry(u"支付方式"_s, u"现 金'"_s));

    // A clerk: receivables and payables keep the old name.
    QVERIFY(selectEntry(u"业务员"_s, u"本人"_s));
    SetText(page->cbxParameterValue, u"店长"_s);
    m_dm->SetNextMessageBoxAnswer(mrYes);
    m_dm->SetNextMessageBoxAnswer(mrOk);
    Click(page->btnOK);
    // The two money records given the clerk 本人 in init now hold 店长.
    QCOMPARE(Scalar(*m_dm, u"select count(*) from MoneyRecord where MoneyClerk='店长'"_s), u"2"_s);
    QCOMPARE(TableRows(*m_dm, u"GetPayRecord"_s, u"GetPayIndex"_s), getPays);
    // TableRows shows fields as Column=value; the first receivable still names the old clerk.
    QVERIFY(TableRows(*m_dm, u"GetPayRecord"_s, u"GetPayIndex"_s).first().contains(u"GetPayClerk=本人"_s));

    // No value: the balloon, and no question.
    m_dm->ClearMessageLog();
    QVERIFY(selectEntry(u"业务员"_s, u"店长"_s));
    // A value of blanks only counts as no value.
    SetText(page->cbxParameterValue, u"  "_s);
    Click(page->btnOK);
    QCOMPARE(balloon()->CurrentControl(), page->cbxParameterValue);
    QCOMPARE(balloon()->Text(), u"请输入参数值"_s);
    QVERIFY(m_dm->MessageLog().isEmpty());
    // The refused rename leaves the entry as it was.
    QCOMPARE(Scalar(*m_dm, u"select count(*) from Parameter where ParameterValue='店长'"_s), u"1"_s);
}

// Checks deleting an entry: the question, the cancel path, the grid and footer, and money records
// keeping the value.
void TestSoftSetting::inputListDelete()
{
    TFrameInputSetting *page = lists();
    showPage(2);
    const QList<QStringList> moneyBefore = TableRows(*m_dm, u"MoneyRecord"_s, u"MoneyIndex"_s);
    const int all = page->DBGridEh1->RowCount();
    QVERIFY(selectEntry(u"支付方式"_s, u"刷卡"_s));
    // The question names the entry that goes, whatever was typed meanwhile.
    SetText(page->cbxParameterValue, u"别的"_s);
    // Cancelling the question keeps the row.
    m_dm->SetNextMessageBoxAnswer(mrCancel);
    Click(page->btnDelete);
    QCOMPARE(m_dm->MessageLog(), QStringList{u"确定要删除参数类别：【支付方式】参数值：【刷卡】吗？"_s});
    QCOMPARE(page->DBGridEh1->RowCount(), all);

    m_dm->SetNextMessageBoxAnswer(mrYes);
    Click(page->btnDelete);
    // Two questions, the cancelled one and this one, and no success message after the delete.
    QCOMPARE(m_dm->MessageLog().size(), 2); // the question only
    QCOMPARE(page->DBGridEh1->RowCount(), all - 1);
    QCOMPARE(page->DBGridEh1->FooterDisplayText(0), u"共 %1 条"_s.arg(all - 1));
    QVERIFY(!selectEntry(u"支付方式"_s, u"刷卡"_s));
    QCOMPARE(Scalar(*m_dm, u"select count(*) from Parameter where ParameterValue='刷卡'"_s), u"0"_s);
    // Vouchers keep the value.
    QCOMPARE(TableRows(*m_dm, u"MoneyRecord"_s, u"MoneyIndex"_s), moneyBefore);
}

// Checks that Enter on the rename and delete questions picks the button that changes nothing.
void TestSoftSetting::questionsDefaultToSafe()
{
    // Enter on the rename and delete questions changes nothing.
    TFrameInputSetting *page = lists();
    showPage(2);
    const QList<QStringList> before = AllTables(*m_dm);
    QString defaultButton;
    // Each call registers a handler for the next message box; it records the default button's
    // caption and presses Return on it.
    const auto pressEnter = [&defaultButton] {
        TestSupport::WhenShown<QMessageBox>([&defaultButton](QMessageBox *box) {
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            QTest::keyClick(box, Qt::Key_Return);
        });
    };
    // No answer is queued here, so the handler sees the question box itself.
    QVERIFY(selectEntry(u"支付方式"_s, u"现金"_s));
    SetText(page->cbxParameterValue, u"现钞"_s);
    pressEnter();
    Click(page->btnOK);
    // Enter on the rename question chose 否.
    QCOMPARE(defaultButton, u"否"_s);
    QVERIFY(selectEntry(u"支付方式"_s, u"现金"_s));
    pressEnter();
    Click(page->btnDelete);
    // Enter on the delete question chose 取消.
    QCOMPARE(defaultButton, u"取消"_s);
    // All five tables are as they were before both questions.
    QCOMPARE(AllTables(*m_dm), before);
}

void TestSoftSetting::sameResultsAsTheAdminTool()
{
    // The same changes, once through the pages and once through qybook-admin, on two copies.
    const TestSupport::TDataSet other;
    QString error;
    {
        // Opened once in a block of its own; the module is destroyed at the end of the block,
        // before the tool works on the file.
        std::unique_ptr<TShareDM> dm = TestSupport::OpenFixture(other, false, &error);
        QVERIFY2(dm, qPrintable(error));
    }
    // The users added in init, through the tool.
    const QString file = other.target();
    const auto admin = [&file](QStringList arguments, const QByteArray &input = QByteArray()) {
        arguments.insert(2, file);
        const auto r = TestSupport::RunAdmin(arguments, input);
        return r.exitCode == 0 ? QString() : r.err + r.out;
    };
    QCOMPARE(admin({u"user"_s, u"add"_s, u"Boss"_s, u"110000"_s}), QString());
    // The password is given on standard input, ending in a newline.
    QCOMPARE(admin({u"user"_s, u"add"_s, u"会计"_s, u"011000"_s, u"--password-stdin"_s}, "kj\n"), QString());
    {
        // Repeats the rest of init on the copy, then checks both copies match before any changes
        // are made.
        TShareDM dm;
        QVERIFY(dm.OpenDataFile(file));
        QVERIFY(dm.SetUserKey(u"管理员"_s, u"admin"_s));
        QVERIFY(dm.ExecSQL(u"update MoneyRecord set MoneyClerk='本人' where MoneySerial in ('SZ-20090104001', "
                           "'SZ-20090105002')"_s)
                == 2);
        QVERIFY(dm.ExecSQL(u"update GetPayRecord set GetPayClerk='本人', GetPayReason='销售收入'"_s) == 2);
        QCOMPARE(AllTables(dm), AllTables(*m_dm));
    }

    // Through the pages.
    showPage(1);
    Click(users()->btnAdd);
    TypeText(users()->edUserName, u"小张"_s);
    TypeText(users()->edUserKey, u"zh'1"_s);
    // The page opens on Boss (110000); ticking Check, Delete and Setting gives 010101, the rights
    // the tool is given below.
    for (QCheckBox *box : {users()->cbxCheck, users()->cbxDelete, users()->cbxSetting})
        Click(box);
    m_dm->SetNextMessageBoxAnswer(mrOk);
    Click(users()->btnOK);
    selectUser(u"会计"_s);
    // 会计's 011000 with Restore ticked gives 011010, as the tool's rights command below sets.
    Click(users()->cbxRestore);
    m_dm->SetNextMessageBoxAnswer(mrOk);
    Click(users()->btnOK);
    selectUser(u"Boss"_s);
    m_dm->SetNextMessageBoxAnswer(mrOk);
    Click(users()->btnDelete);
    showPage(2);
    Click(lists()->btnAdd);
    lists()->cbxParameterName->setCurrentIndex(lists()->cbxParameterName->findText(u"收支种类"_s));
    TypeText(lists()->cbxParameterValue, u"O'Neil 货款"_s);
    m_dm->SetNextMessageBoxAnswer(mrOk);
    Click(lists()->btnOK);
    QVERIFY(selectEntry(u"业务员"_s, u"本人"_s));
    SetText(lists()->cbxParameterValue, u"店长"_s);
    m_dm->SetNextMessageBoxAnswer(mrYes);
    m_dm->SetNextMessageBoxAnswer(mrOk);
    Click(lists()->btnOK);
    // Only 是 is queued, because a delete shows no success message.
    QVERIFY(selectEntry(u"支付方式"_s, u"刷卡"_s));
    m_dm->SetNextMessageBoxAnswer(mrYes);
    Click(lists()->btnDelete);

    // Through the tool.
    QCOMPARE(admin({u"user"_s, u"add"_s, u"小张"_s, u"010101"_s, u"--password-stdin"_s}, "zh'1\n"), QString());
    // The tool gets the same rights word the clicks produced.
    QCOMPARE(admin({u"user"_s, u"rights"_s, u"会计"_s, u"011010"_s}), QString());
    QCOMPARE(admin({u"user"_s, u"delete"_s, u"Boss"_s}), QString());
    QCOMPARE(admin({u"list"_s, u"add"_s, u"收支种类"_s, u"O'Neil 货款"_s}), QString());
    QCOMPARE(admin({u"list"_s, u"rename"_s, u"业务员"_s, u"本人"_s, u"店长"_s}), QString());
    QCOMPARE(admin({u"list"_s, u"delete"_s, u"支付方式"_s, u"刷卡"_s}), QString());

    TShareDM dm;
    QVERIFY(dm.OpenDataFile(file));
    // Both copies must end up with identical rows in all five tables.
    QCOMPARE(AllTables(dm), AllTables(*m_dm));
    // The tool's user listing confirms the final users and rights words.
    QCOMPARE(TestSupport::RunAdmin({u"user"_s, u"list"_s, file}).out,
             u"会计\t011010\n出纳\t011000\n小张\t010101\n管理员\t111111\n"_s);
}

// Checks the setting dialog as the main window runs it, from the menu command to a new user's
// login.
void TestSoftSetting::menuCommandAndNewUsersLogin()
{
    // The program as it runs: the menu command, the dialog, a new user's login.
    m_form.reset();
    m_dm.reset();
    TShareDM dm(m_folder->path());
    TFormMain main(dm);
    // Each call registers a handler for the next login form; it chooses the user, sets the
    // password and clicks 确定.
    const auto login = [](const QString &user, const QString &password) {
        TestSupport::WhenShown<TFormLogin>([user, password](TFormLogin *form) {
            form->cbxUserName->setCurrentIndex(form->cbxUserName->findText(user));
            form->edUserKey->setText(password);
            QTest::mouseClick(form->btnOK, Qt::LeftButton);
        });
    };
    // Registered before show(), since showing the main window brings up the login.
    login(u"出纳"_s, QString());
    main.show();
    // QTRY_VERIFY waits for the login handled in the event loop.
    QTRY_VERIFY(dm.LoggedIn());
    main.UpdateActions();
    // 出纳's rights word 011000 ends in 0, the setting right, and the menu command is disabled.
    QVERIFY(!main.ActionSetting->isEnabled());
    QCOMPARE(main.ActionSetting->text(), u"参数设置"_s);

    login(u"管理员"_s, u"admin"_s);
    main.ActionReLogin->trigger();
    QCOMPARE(dm.LoginUser().UserName, u"管理员"_s);
    main.UpdateActions();
    QVERIFY(main.ActionSetting->isEnabled());

    // Registered before the command is triggered; it adds 小张 on the rights page and closes the
    // dialog.
    TestSupport::WhenShown<TFormSoftSetting>([&dm](TFormSoftSetting *form) {
        QCOMPARE(form->CurrentPage(), 1);
        TFramePowerSetting *page = form->TFramePowerSetting1;
        QTest::mouseClick(page->btnAdd, Qt::LeftButton);
        TypeText(page->edUserName, u"小张"_s);
        TypeText(page->edUserKey, u"zh1"_s);
        for (QCheckBox *box : {page->cbxCheck, page->cbxCreate, page->cbxModify, page->cbxDelete, page->cbxRestore,
                               page->cbxSetting})
            box->setChecked(box == page->cbxCreate || box == page->cbxSetting);
        dm.SetNextMessageBoxAnswer(mrOk);
        QTest::mouseClick(page->btnOK, Qt::LeftButton);
        QTest::mouseClick(form->btnClose, Qt::LeftButton);
    });
    // The handler runs while the dialog is shown, so when trigger returns the user has been added.
    main.ActionSetting->trigger();
    QCOMPARE(dm.MessageLog().last(), u"用户【小张】添加成功！"_s);

    // He logs in with his password and gets what his rights allow.
    login(u"小张"_s, u"zh1"_s);
    main.ActionReLogin->trigger();
    QCOMPARE(dm.LoginUser().UserName, u"小张"_s);
    // The rights saved in the dialog come back at login.
    QCOMPARE(dm.LoginUser().RightsWord(), u"010001"_s);
    main.UpdateActions();
    QVERIFY(main.ActionSetting->isEnabled());
    // Without the Restore right, restore is disabled.
    QVERIFY(!main.ActionRestoreData->isEnabled());
    QVERIFY(!main.ActionClearData->isEnabled());
    // Without the review right he sees only his own books: none yet.
    QCOMPARE(main.TFrameBookHouse1->Books.recordCount(), 0);
    main.close();
}

void TestSoftSetting::everySkin_data()
{
    QTest::addColumn<QString>("skin");
    // One data row per skin, named after the skin.
    for (const QString &skin : Skins::SkinNames())
        QTest::newRow(qPrintable(skin)) << skin;
}

// Checks under each skin that every page fits inside the dialog, that captions are not cut and
// that disabled inputs look disabled.
void TestSoftSetting::everySkin()
{
    QFETCH(QString, skin);
    Skins::ApplySkin(skin);
    m_form->show();
    // Tags 1 to 4, one per page.
    for (int tag = 1; tag <= 4; ++tag) {
        Click(m_form->PageButtons[std::size_t(tag)]);
        // Lets the page lay itself out before its geometry is read.
        QCoreApplication::processEvents();
        QWidget *page = m_form->Pages[std::size_t(tag)];
        // Every caption whole, inside the dialog.
        const QList<QWidget *> parts = page->findChildren<QWidget *>();
        for (QWidget *w : parts) {
            // Only captioned or framed controls are measured; plain container widgets are skipped.
            const bool control = qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)
                                 || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
                                 || qobject_cast<QGroupBox *>(w) || qobject_cast<QListWidget *>(w)
                                 || qobject_cast<TReportGrid *>(w);
            // Hidden controls, such as those on other modes, are not measured.
            if (!control || !w->isVisibleTo(m_form.get()))
                continue;
            // The control's rectangle in dialog coordinates, compared with the dialog's own
            // rectangle.
            const QRect inDialog(w->mapTo(m_form.get(), QPoint(0, 0)), w->size());
            QVERIFY2(m_form->rect().contains(inDialog), qPrintable(w->objectName() + u' ' + QString::fromLatin1(w->metaObject()->className())));
            // Labels and check boxes as wide as they ask; push buttons at least as wide as their
            // caption with a little room (the style's preferred width is wider still).
            if (auto *label = qobject_cast<QLabel *>(w); label && !label->text().isEmpty())
                QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(label->text()));
            if (auto *box = qobject_cast<QCheckBox *>(w))
                QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(box->text()));
            else if (auto *button = qobject_cast<QAbstractButton *>(w))
                QVERIFY2(w->width() >= w->fontMetrics().horizontalAdvance(button->text()) + 8, qPrintable(button->text()));
        }
    }
    // Entries of PageButtons may be null and are skipped.
    for (QToolButton *button : m_form->PageButtons) {
        if (button)
            QVERIFY(button->width() >= button->sizeHint().width());
    }

    // Disabled inputs look disabled: 取消 next to 确定, the name next to the password, the
    // reserved user's rights next to an ordinary user's.
    using TestSupport::InkIn;
    Click(m_form->PageButtons[1]);
    TFramePowerSetting *page = users();
    // Grabs the widget as an image and measures its ink in a rectangle inset by the given amount
    // at the sides and 4 pixels at top and bottom.
    const auto ink = [](QWidget *w, int inset) { return InkIn(w->grab().toImage(), w->rect().adjusted(inset, 4, -inset, -4)); };
    // In browse mode 确定 is enabled and 取消 disabled, so the two give one enabled and one disabled
    // sample.
    QString problem = TestSupport::DisabledLook(ink(page->btnOK, 6), ink(page->btnCancel, 6));
    QVERIFY2(problem.isEmpty(), qPrintable(u"button: "_s + problem));
    // 会计 has a password, so the enabled key edit has text to draw next to the disabled name edit.
    selectUser(u"会计"_s); // a password to show
    problem = TestSupport::DisabledLook(ink(page->edUserKey, 4), ink(page->edUserName, 4));
    QVERIFY2(problem.isEmpty(), qPrintable(u"edit: "_s + problem));
    // An ordinary user's Check box is enabled; 管理员's is disabled, giving the second sample.
    const TestSupport::TInk enabledBox = ink(page->cbxCheck, 1);
    selectUser(u"管理员"_s);
    problem = TestSupport::DisabledLook(enabledBox, ink(page->cbxCheck, 1));
    QVERIFY2(problem.isEmpty(), qPrintable(u"check box: "_s + problem));
    // Restores the default skin so the next row and the next tests start from it.
    Skins::ApplySkin(Skins::DefaultSkin());
}

// QTEST_MAIN creates the application object and runs every test slot of TestSoftSetting.
QTEST_MAIN(TestSoftSetting)
#include "tst_softsetting.moc"
