#pragma once

#include "SoftSettingForm.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
struct TLoginUser;

// The user page of the settings dialog: the users, their passwords and six rights. Browse mode
// edits the chosen user; add mode enters a new one. The reserved users 管理员 and 出纳 keep
// their rights and cannot be deleted.
class TFramePowerSetting : public QWidget, public ISettingPage
{
    Q_OBJECT
public:
    explicit TFramePowerSetting(TShareDM &dm, QWidget *parent = nullptr);

    // Reloads the list and shows its first user.
    void LoadPage() override;
    void lbxUserListClick();
    void btnAddClick();
    void btnOKClick();
    void btnDeleteClick();
    void btnCancelClick();
    bool AddMode() const;

    QListWidget *lbxUserList = nullptr;
    QLineEdit *edUserName = nullptr;
    QLineEdit *edUserKey = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnDelete = nullptr;
    QCheckBox *cbxCheck = nullptr;
    QCheckBox *cbxCreate = nullptr;
    QCheckBox *cbxModify = nullptr;
    QCheckBox *cbxDelete = nullptr;
    QCheckBox *cbxRestore = nullptr;
    QCheckBox *cbxSetting = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void ReloadList(const QString &select);
    void SetMode(bool add, bool rightsEditable);
    TLoginUser CheckedRights() const;
    QList<QWidget *> RightBoxes() const;

    TShareDM &m_dm;
    // The shown user's stored key is no cipher text: an empty password field keeps it.
    bool m_keyDamaged = false;
};
