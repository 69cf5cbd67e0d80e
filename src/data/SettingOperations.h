#pragma once

#include "LoginUser.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TShareDM;

// What a change to the users or the input lists came to: done, or why it was refused, with
// the text the settings pages and the admin tool show. A refusal changes nothing.
struct TSettingOutcome
{
    enum Kind {
        Done,
        NameMissing, // no user name, no list name, no user chosen
        NameInvalid, // control characters in a user name
        NameTaken, // a user of that name exists
        PasswordRefused, // a password the stored form cannot give back
        Reserved, // 管理员 and 出纳 keep their rights and cannot be deleted
        NotFound, // no such user, list or value
        ValueMissing,
        ValueInvalid, // control characters in a list value
        ValueTaken, // the value is already in its list
        Failed // the database refused; nothing changed
    };
    Kind kind = Done;
    QString message;
    int rows = 0; // vouchers a rename carried the new value into, entries a delete removed

    bool ok() const { return kind == Done; }
};

// The users and their rights, for the user page and `qybook-admin user`.
class TUserAdmin
{
public:
    explicit TUserAdmin(TShareDM &dm);

    // Every user with his rights, in name order; false with the reason in *error.
    bool Users(QList<TLoginUser> *users, QString *error);

    // One user as the page shows him: rights and the deciphered password. A stored key that is
    // not cipher text leaves the password empty, with keyDamaged set.
    struct TStoredUser
    {
        TLoginUser user;
        QString password;
        bool keyDamaged = false;
    };
    std::optional<TStoredUser> ReadUser(const QString &name);

    // A new user with the rights of `user` (its name, surrounding blanks dropped) and a password
    // (empty: none).
    TSettingOutcome AddUser(const TLoginUser &user, const QString &password);
    // Stores the password (when given; empty text: none) and the rights (when given) of an
    // existing user. The reserved users' rights are refused.
    TSettingOutcome SaveUser(const QString &name, const std::optional<QString> &password,
                             const std::optional<TLoginUser> &rights);
    TSettingOutcome DeleteUser(const QString &name);

private:
    TSettingOutcome failed(const QString &what, const QString &error, const QString &sql);
    TShareDM &m_dm;
};

// The input lists (收支种类, 业务员, 支付方式) in table Parameter, for the input list page and
// `qybook-admin list`.
class TInputLists
{
public:
    explicit TInputLists(TShareDM &dm);

    static QStringList BuiltInNames();
    // The prefills of the page's two list-name drop-downs.
    static QString AllPrefill(); // "所有": the filter that shows every list
    static QString NamesPrefill(); // "收支种类,业务员,支付方式"
    // The voucher column that holds a list's values (MoneyReason, MoneyClerk, MoneyPay), or
    // empty text for any other list.
    static QString VoucherField(const QString &listName);
    // The page's grid: every entry ("所有" or empty) or one list's, by list name.
    static QString EntriesSql(const QString &listName);

    // The lists a value can be added to: the three built-in ones first, then any other in use.
    QStringList ListNames();
    // One list's values in the grid's order; false with the reason in *error.
    bool Values(const QString &listName, QStringList *values, QString *error);

    static QString RenameQuestion(const QString &oldValue, const QString &newValue);
    static QString DeleteQuestion(const QString &listName, const QString &value);

    // Whether a typed value can be stored (surrounding blanks are dropped): Done, or
    // ValueMissing / ValueInvalid with the message. Checked before a rename is asked about.
    static TSettingOutcome CheckValue(const QString &value);
    // Surrounding blanks of a new value are dropped.
    TSettingOutcome AddValue(const QString &listName, const QString &value);
    // Renames every entry of `oldValue` in the list and, in the same transaction, the income and
    // expense vouchers that hold it (receivables and payables keep their text).
    TSettingOutcome RenameValue(const QString &listName, const QString &oldValue, const QString &newValue);
    // Removes the entry `key` (its auto-number, which must still hold that list and value), or
    // with key 0 every entry of the value in the list. Vouchers keep the value.
    TSettingOutcome DeleteValue(const QString &listName, const QString &value, qint64 key = 0);

private:
    TSettingOutcome failed(const QString &what, const QString &error, const QString &sql);
    TShareDM &m_dm;
};
