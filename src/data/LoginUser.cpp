/*
 * Builds the user record from a LoginUser row and turns its six rights into a word of 0/1 digits
 * and back. Without UserCheck, it yields filter fragments that keep only rows stamped with the
 * user's name. It also tests a typed password against the stored cipher text, vets new passwords
 * and names the reserved users. RightsWord and SetRightsWord read one shared member-pointer table,
 * so its order fixes the digit positions of both.
 */
#include "LoginUser.h"

#include "AnsiText.h"
#include "Cipher.h"
#include "RecordSet.h"
#include "SqlText.h"

#include <QCoreApplication>

#include <array>

using namespace Qt::StringLiterals;

TLoginUser TLoginUser::FromRecord(const TRecordSet &rows, int row)
{
    TLoginUser u;
    u.UserName = rows.value(row, u"UserName"_s).toString();
    u.UserSetting = rows.value(row, u"UserSetting"_s).toBool();
    u.UserModify = rows.value(row, u"UserModify"_s).toBool();
    u.UserDelete = rows.value(row, u"UserDelete"_s).toBool();
    u.UserCreate = rows.value(row, u"UserCreate"_s).toBool();
    u.UserCheck = rows.value(row, u"UserCheck"_s).toBool();
    u.UserRestore = rows.value(row, u"UserRestore"_s).toBool();
    return u;
}

namespace {

// The rights in the order of their word.
std::array<bool TLoginUser::*, 6> rightsInOrder()
{
    // Reordering changes what each digit means in both directions; as listed, "100000" means
    // UserCheck only.
    return {&TLoginUser::UserCheck,  &TLoginUser::UserCreate,  &TLoginUser::UserModify,
            &TLoginUser::UserDelete, &TLoginUser::UserRestore, &TLoginUser::UserSetting};
}

} // namespace

QString TLoginUser::RightsWord() const
{
    QString word;
    for (bool TLoginUser::*right : rightsInOrder())
        word += this->*right ? u'1' : u'0';
    return word;
}

bool TLoginUser::SetRightsWord(const QString &word)
{
    const auto rights = rightsInOrder();
    // Both checks finish before any right is set, so a bad word such as "1101" or "11010x" leaves
    // every right unchanged.
    if (word.size() != qsizetype(rights.size()))
        return false;
    for (const QChar c : word) {
        if (c != u'0' && c != u'1')
            return false;
    }
    for (std::size_t i = 0; i < rights.size(); ++i)
        this->*rights[i] = word.at(qsizetype(i)) == u'1';
    return true;
}

QString TLoginUser::RestrictMoney() const
{
    // With UserCheck the fragment is empty and the caller's filter stands as it is.
    return UserCheck ? QString() : SqlText::EqualsCondition(u"MoneyAdmin"_s, UserName, u" and "_s);
}

QString TLoginUser::RestrictGetPay() const
{
    return UserCheck ? QString() : SqlText::EqualsCondition(u"GetPayAdmin"_s, UserName, u" and "_s);
}

QString TLoginUser::RestrictBook() const
{
    return UserCheck ? QString() : SqlText::EqualsCondition(u"BookAdmin"_s, UserName, u" and "_s);
}

bool TLoginUser::PasswordMatches(const QString &storedKey, const QString &typed, QString *error)
{
    // No stored key means no password, so only empty typed text passes.
    if (storedKey.isEmpty())
        return typed.isEmpty();
    // A key that fails to decipher yields no value, so the test fails.
    const std::optional<QString> plain = Cipher::DecryptText(storedKey, error);
    return plain && *plain == typed;
}

QString TLoginUser::PasswordProblem(const QString &password)
{
    if (password.isEmpty())
        return QString();
    // Comparing against u' ' also catches every control character, such as a trailing tab (9) or
    // newline (10).
    if (password.front().unicode() <= u' ' || password.back().unicode() <= u' ')
        return QCoreApplication::translate("TLoginUser", "密码的开头和结尾不能是空格或控制字符。");
    const QStringList missing = AnsiText::Unrepresentable(password);
    if (!missing.isEmpty())
        return QCoreApplication::translate("TLoginUser", "密码中的字符 %1 无法保存，请只用汉字、字母、数字和常用符号。")
            .arg(missing.join(u' '));
    return QString();
}

bool TLoginUser::IsReserved(const QString &userName)
{
    return userName == AdminName() || userName == CashierName();
}

QString TLoginUser::AdminName()
{
    return u"管理员"_s;
}

QString TLoginUser::CashierName()
{
    return u"出纳"_s;
}
