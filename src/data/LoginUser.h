#pragma once

#include <QString>

class TRecordSet;

// The logged-in user: his name and six rights. One record for the whole run, replaced as a
// whole at each successful login.
struct TLoginUser
{
    QString UserName;
    bool UserSetting = false;
    bool UserModify = false;
    bool UserDelete = false;
    bool UserCreate = false;
    bool UserCheck = false;
    bool UserRestore = false;

    // Fills name and rights from row `row` of a LoginUser result.
    static TLoginUser FromRecord(const TRecordSet &rows, int row);

    // The six rights as one word of 0/1 digits in the order UserCheck, UserCreate, UserModify,
    // UserDelete, UserRestore, UserSetting ("110100"): what scripts read and write.
    QString RightsWord() const;
    // Sets the six rights from such a word; false (nothing changed) unless it is exactly six
    // digits 0 or 1.
    bool SetRightsWord(const QString &word);
    bool SameRights(const TLoginUser &other) const { return RightsWord() == other.RightsWord(); }

    // Visibility: without UserCheck a user sees only the rows stamped with his name. Each
    // returns the fragment to append (" and MoneyAdmin='name'"), or empty text.
    QString RestrictMoney() const;
    QString RestrictGetPay() const;
    QString RestrictBook() const;

    // The password test of the login: an empty stored key accepts only an empty password;
    // otherwise the deciphered key must equal the typed text exactly. A stored key that is
    // not valid cipher text fails with *error set.
    static bool PasswordMatches(const QString &storedKey, const QString &typed, QString *error = nullptr);

    // Why a password could not be typed back at login once stored, or empty text when it can
    // be set (an empty password means none). The stored form holds the 8-bit (GBK) bytes of the
    // text and drops every character up to a blank at either end, so characters GBK lacks
    // (emoji, rare ideographs) and blanks or control characters at either end are refused.
    // Every place that sets a password asks this.
    static QString PasswordProblem(const QString &password);

    // The reserved users that always exist and keep their rights.
    static bool IsReserved(const QString &userName);
    static QString AdminName();   // "管理员"
    static QString CashierName(); // "出纳"
};
