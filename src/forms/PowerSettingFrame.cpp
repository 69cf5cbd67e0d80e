/*
 * Builds the user administration page: a list of user names beside the chosen user's name,
 * password and six rights check boxes, with add, delete, OK and cancel buttons. Every read and
 * write goes through a fresh TUserAdmin. The outcome kind it returns decides which message is
 * shown, at which field, and whether the list is reloaded. The page has two modes, kept only in
 * the buttons' enabled state. In browse mode the name is fixed and OK saves the chosen user; in
 * add mode, entered by btnAddClick, OK creates a new user. Showing a user from the list, Cancel,
 * or a reload returns to browse mode.
 */
#include "PowerSettingFrame.h"

#include "DataModule.h"
#include "SettingOperations.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFramePowerSetting::TFramePowerSetting(TShareDM &dm, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
{
    setObjectName(u"TFramePowerSetting1"_s);

    lbxUserList = new QListWidget(this);
    lbxUserList->setObjectName(u"lbxUserList"_s);
    lbxUserList->setFixedWidth(120);

    auto *userGroup = new QGroupBox(u"用户信息"_s, this);
    edUserName = new QLineEdit(userGroup);
    edUserName->setObjectName(u"edUserName"_s);
    // Shown in clear text: the administrator reads and sets it here.
    edUserKey = new QLineEdit(userGroup);
    edUserKey->setObjectName(u"edUserKey"_s);
    auto *userGrid = new QGridLayout(userGroup);
    const auto addLabelled = [](QGridLayout *grid, int row, const QString &caption, QWidget *input) {
        auto *label = new QLabel(caption, input->parentWidget());
        label->setBuddy(input);
        grid->addWidget(label, row, 0, Qt::AlignRight);
        grid->addWidget(input, row, 1);
    };
    addLabelled(userGrid, 0, u"用户名称："_s, edUserName);
    addLabelled(userGrid, 1, u"登录密码："_s, edUserKey);

    const auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // autoDefault is turned off so none of these buttons becomes the dialog's default button
        // when it takes focus.
        b->setAutoDefault(false);
        return b;
    };
    btnAdd = button("btnAdd", u"新增用户"_s);
    btnDelete = button("btnDelete", u"删除用户"_s);
    btnOK = button("btnOK", u"确定"_s);
    btnCancel = button("btnCancel", u"取消"_s);

    auto *rightsGroup = new QGroupBox(u"授权信息"_s, this);
    const auto box = [rightsGroup](const char *name, const QString &caption) {
        auto *c = new QCheckBox(caption, rightsGroup);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    cbxCheck = box("cbxCheck", u"单据审查"_s);
    cbxCreate = box("cbxCreate", u"单据新增"_s);
    cbxModify = box("cbxModify", u"单据修改"_s);
    cbxDelete = box("cbxDelete", u"单据删除"_s);
    cbxRestore = box("cbxRestore", u"数据恢复"_s);
    cbxSetting = box("cbxSetting", u"参数设置"_s);
    auto *rightsGrid = new QGridLayout(rightsGroup);
    const QList<QWidget *> boxes = RightBoxes();
    // The six boxes fill two columns: index i goes to row i / 2, column i % 2. For example,
    // cbxRestore at index 4 lands on row 2, column 0.
    for (int i = 0; i < boxes.size(); ++i)
        rightsGrid->addWidget(boxes.at(i), i / 2, i % 2);

    auto *userButtons = new QHBoxLayout;
    userButtons->addStretch();
    userButtons->addWidget(btnAdd);
    userButtons->addWidget(btnDelete);
    auto *okButtons = new QHBoxLayout;
    okButtons->addStretch();
    okButtons->addWidget(btnOK);
    okButtons->addWidget(btnCancel);
    auto *right = new QVBoxLayout;
    right->addWidget(userGroup);
    right->addLayout(userButtons);
    right->addWidget(rightsGroup);
    right->addStretch();
    right->addLayout(okButtons);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(lbxUserList);
    layout->addLayout(right, 1);

    // currentRowChanged covers moving to another user, including by keyboard. It does not fire for
    // a click on the row that is already current, which is why the itemClicked handler below
    // exists.
    connect(lbxUserList, &QListWidget::currentRowChanged, this, &TFramePowerSetting::lbxUserListClick);
    // A click on the user already chosen leaves add mode too.
    connect(lbxUserList, &QListWidget::itemClicked, this, [this] {
        if (AddMode())
            lbxUserListClick();
    });
    connect(btnAdd, &QPushButton::clicked, this, &TFramePowerSetting::btnAddClick);
    connect(btnOK, &QPushButton::clicked, this, &TFramePowerSetting::btnOKClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFramePowerSetting::btnDeleteClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFramePowerSetting::btnCancelClick);
    // The page starts in browse mode with the rights boxes disabled until a user is shown.
    SetMode(false, false);
}

QList<QWidget *> TFramePowerSetting::RightBoxes() const
{
    return {cbxCheck, cbxCreate, cbxModify, cbxDelete, cbxRestore, cbxSetting};
}

TLoginUser TFramePowerSetting::CheckedRights() const
{
    TLoginUser rights;
    rights.UserCheck = cbxCheck->isChecked();
    rights.UserCreate = cbxCreate->isChecked();
    rights.UserModify = cbxModify->isChecked();
    rights.UserDelete = cbxDelete->isChecked();
    rights.UserRestore = cbxRestore->isChecked();
    rights.UserSetting = cbxSetting->isChecked();
    return rights;
}

bool TFramePowerSetting::AddMode() const
{
    // Add mode is read back from btnAdd: SetMode disables it exactly when add is true, so no
    // separate flag is kept.
    return !btnAdd->isEnabled();
}

// The password field and OK are always enabled. The name field and Cancel are enabled only in add
// mode, Add and Delete only in browse mode, and the rights boxes in add mode or when
// rightsEditable is set. For example, browsing a reserved user leaves the password editable but
// all six boxes disabled.
void TFramePowerSetting::SetMode(bool add, bool rightsEditable)
{
    TShareDM::SetControlsEnabled({edUserKey, btnOK}, true);
    TShareDM::SetControlsEnabled({edUserName, btnCancel}, add);
    TShareDM::SetControlsEnabled({btnAdd, btnDelete}, !add);
    TShareDM::SetControlsEnabled(RightBoxes(), add || rightsEditable);
}

void TFramePowerSetting::LoadPage()
{
    ReloadList(QString());
}

void TFramePowerSetting::ReloadList(const QString &select)
{
    {
        // Signals are blocked while the list is refilled and the selection set, so
        // currentRowChanged does not show each row on the way. The single lbxUserListClick after
        // the block shows the final one.
        const QSignalBlocker block(lbxUserList);
        m_dm.FillDistinctList(lbxUserList, u"LoginUser"_s, u"UserName"_s, QString(), QString(), true);
        const QList<QListWidgetItem *> found = lbxUserList->findItems(select, Qt::MatchExactly);
        // With no name given, or no exact match for it, the current item is left as the refill set
        // it.
        if (!select.isEmpty() && !found.isEmpty())
            lbxUserList->setCurrentItem(found.first());
    }
    lbxUserListClick();
}

void TFramePowerSetting::lbxUserListClick()
{
    const QListWidgetItem *item = lbxUserList->currentItem();
    // With no current user, as after an empty refill, the fields keep their old contents and the
    // mode does not change.
    if (!item)
        return;
    const QString name = item->text();
    // A user that cannot be read is still shown by name, with an empty password and all six rights
    // cleared.
    const std::optional<TUserAdmin::TStoredUser> stored = TUserAdmin(m_dm).ReadUser(name);
    m_keyDamaged = stored && stored->keyDamaged;
    edUserName->setText(name);
    edUserKey->setText(stored ? stored->password : QString());
    const TLoginUser rights = stored ? stored->user : TLoginUser();
    cbxCheck->setChecked(rights.UserCheck);
    cbxCreate->setChecked(rights.UserCreate);
    cbxModify->setChecked(rights.UserModify);
    cbxDelete->setChecked(rights.UserDelete);
    cbxRestore->setChecked(rights.UserRestore);
    cbxSetting->setChecked(rights.UserSetting);
    // Reserved users keep their rights boxes disabled, so only their password can be changed here.
    SetMode(false, !TLoginUser::IsReserved(name));
    if (m_keyDamaged)
        m_dm.ShowBalloon(edUserKey, u"这个用户保存的密码已损坏，无法显示。输入新密码后点「确定」即可重新设置。"_s, 2,
                         QString());
}

void TFramePowerSetting::btnAddClick()
{
    // The check boxes keep the rights shown: the new user gets them unless they are changed.
    SetMode(true, true);
    // The flag is cleared so that a value left by the previously shown user does not carry over to
    // the new entry.
    m_keyDamaged = false;
    edUserName->clear();
    edUserKey->clear();
    edUserName->setFocus(Qt::OtherFocusReason);
}

void TFramePowerSetting::btnOKClick()
{
    // In add mode, the typed name and the checked rights go to AddUser. Any outcome other than
    // Done, PasswordRefused or Failed is treated as a problem with the name and shown at the name
    // field.
    if (AddMode()) {
        TLoginUser user = CheckedRights();
        user.UserName = edUserName->text();
        const TSettingOutcome outcome = TUserAdmin(m_dm).AddUser(user, edUserKey->text());
        switch (outcome.kind) {
        case TSettingOutcome::Done:
            m_dm.ShowMessageBox(outcome.message, mtInformation, mbOK);
            // The name is trimmed before the exact-match search in ReloadList, so the list moves
            // to the user just added.
            ReloadList(user.UserName.trimmed());
            break;
        case TSettingOutcome::PasswordRefused:
            m_dm.RejectInput(edUserKey, outcome.message);
            break;
        case TSettingOutcome::Failed:
            m_dm.ShowMessageBox(outcome.message, mtError, mbOK);
            break;
        default:
            m_dm.RejectInput(edUserName, outcome.message);
            break;
        }
        return;
    }
    const QListWidgetItem *item = lbxUserList->currentItem();
    if (!item)
        return;
    const QString name = item->text();
    // A damaged key is kept until a new password is typed.
    const std::optional<QString> password =
        m_keyDamaged && edUserKey->text().isEmpty() ? std::nullopt : std::optional<QString>(edUserKey->text());
    // Reserved users send no rights, so SaveUser changes at most their password. For example, a
    // reserved user with a damaged key and an empty password field sends neither a password nor
    // rights.
    const std::optional<TLoginUser> rights =
        TLoginUser::IsReserved(name) ? std::nullopt : std::optional<TLoginUser>(CheckedRights());
    const TSettingOutcome outcome = TUserAdmin(m_dm).SaveUser(name, password, rights);
    switch (outcome.kind) {
    // A refused password returns without reloading, so what was typed stays in place for
    // correction.
    case TSettingOutcome::PasswordRefused:
        m_dm.RejectInput(edUserKey, outcome.message);
        return;
    case TSettingOutcome::Done:
        m_dm.ShowMessageBox(outcome.message, mtInformation, mbOK);
        break;
    default:
        // Gone or refused by the database: say so, then show the users as they are.
        m_dm.ShowMessageBox(outcome.message, outcome.kind == TSettingOutcome::Failed ? mtError : mtInformation, mbOK);
        break;
    }
    // The list reloads with no name to select, so the current row after the refill decides which
    // user is shown.
    ReloadList(QString());
}

void TFramePowerSetting::btnDeleteClick()
{
    const QListWidgetItem *item = lbxUserList->currentItem();
    // Deleting asks nothing: the reserved users are the ones that cannot go.
    const TSettingOutcome outcome = TUserAdmin(m_dm).DeleteUser(item ? item->text() : QString());
    switch (outcome.kind) {
    case TSettingOutcome::Done:
        m_dm.ShowMessageBox(outcome.message, mtInformation, mbOK);
        ReloadList(QString());
        break;
    case TSettingOutcome::NotFound:
        ReloadList(QString()); // already gone
        break;
    // On failure the list is not reloaded, and the page keeps showing what it showed.
    case TSettingOutcome::Failed:
        m_dm.ShowMessageBox(outcome.message, mtError, mbOK);
        break;
    default:
        m_dm.ShowMessageBox(outcome.message, mtInformation, mbOK);
        break;
    }
}

void TFramePowerSetting::btnCancelClick()
{
    // Cancel re-reads the current user from the store, which drops unsaved edits and leaves add
    // mode.
    lbxUserListClick();
}
