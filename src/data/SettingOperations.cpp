/*
 * The user and input-list operations of the settings screens. Each operation returns a
 * TSettingOutcome holding a kind, a message and a count of rows. TUserAdmin and TInputLists each
 * keep a reference to a TShareDM and run every query, bound statement, row insert and transaction
 * through it. When the engine fails, they record the statement on it through failed() before
 * returning. Most operations check their input before they change anything. Renaming an entry of a
 * built-in list also rewrites the vouchers that carry the old value, inside one transaction.
 */
#include "SettingOperations.h"

#include "DataModule.h"
#include "SqlText.h"

using namespace Qt::StringLiterals;

namespace {

// The outcome of a refusal, always with a count of 0; failed() also builds its Failed outcome
// here.
TSettingOutcome refused(TSettingOutcome::Kind kind, const QString &message)
{
    return {kind, message, 0};
}

// Tabs and line breaks would split the lines that scripts read and show as nothing in a list.
bool hasControlCharacters(const QString &text)
{
    for (const QChar c : text) {
        // Other_Control is the Unicode Cc category: tab, line feed, carriage return and the other
        // C0 and C1 controls. Format characters such as zero-width ones fall in another category,
        // so they pass this check.
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// The prefix that names a list and a value in the messages of adding, renaming and deleting.
QString entry(const QString &listName, const QString &value)
{
    return u"参数类别：【"_s + listName + u"】参数值：【"_s + value + u'】';
}

// The NotFound message shared by RenameValue and DeleteValue.
QString missingValue(const QString &listName, const QString &value)
{
    return u"参数类别：【"_s + listName + u"】中没有参数值：【"_s + value + u'】';
}

QString noSuchUser(const QString &name)
{
    return u"没有这个用户："_s + name;
}

} // namespace

// --- users ---------------------------------------------------------------------------------------

TUserAdmin::TUserAdmin(TShareDM &dm)
    : m_dm(dm)
{
}

// Hands the failing statement and the engine's words to the data module, then returns a message
// with the caption on its first line and the engine's text on the second.
TSettingOutcome TUserAdmin::failed(const QString &what, const QString &error, const QString &sql)
{
    m_dm.NoteFailedStatement(error, sql);
    return refused(TSettingOutcome::Failed, what + u'\n' + error);
}

// *users is cleared and refilled only after the query succeeds; when it fails the caller's list is
// left as it was.
bool TUserAdmin::Users(QList<TLoginUser> *users, QString *error)
{
    TRecordSet rows;
    if (!m_dm.RunQuery(u"select * from LoginUser Order by UserName"_s, &rows, error))
        return false;
    users->clear();
    for (int r = 0; r < rows.recordCount(); ++r)
        users->append(TLoginUser::FromRecord(rows, r));
    return true;
}

// Returns nullopt both when the query fails (the statement is noted) and when no row matches, so
// the result alone cannot tell these two cases apart.
std::optional<TUserAdmin::TStoredUser> TUserAdmin::ReadUser(const QString &name)
{
    TRecordSet rows;
    QString error;
    const QString sql = u"select * from LoginUser where UserName="_s + SqlText::QuotedStr(name);
    if (!m_dm.RunQuery(sql, &rows, &error)) {
        m_dm.NoteFailedStatement(error, sql);
        return std::nullopt;
    }
    if (rows.recordCount() == 0)
        return std::nullopt;
    TStoredUser stored;
    stored.user = TLoginUser::FromRecord(rows, 0);
    const QString key = rows.value(0, u"UserKey"_s).toString();
    // An empty UserKey means the user has no password and nothing is decrypted. A key that does
    // not decrypt sets keyDamaged and leaves the password empty.
    if (!key.isEmpty()) {
        const std::optional<QString> plain = TShareDM::DecryptText(key);
        stored.keyDamaged = !plain.has_value();
        stored.password = plain.value_or(QString());
    }
    return stored;
}

// The name is trimmed before any check and stored trimmed, so " 张三 " is checked and saved as "张三".
// The order of refusals is: empty, control characters, name already taken, password rule.
TSettingOutcome TUserAdmin::AddUser(const TLoginUser &user, const QString &password)
{
    const QString name = user.UserName.trimmed();
    if (name.isEmpty())
        return refused(TSettingOutcome::NameMissing, u"请输入用户名称"_s);
    if (hasControlCharacters(name))
        return refused(TSettingOutcome::NameInvalid, u"用户名称不能包含制表符、换行等控制字符。"_s);
    if (m_dm.ValueTaken(u"LoginUser"_s, u"UserName"_s, name, 0))
        return refused(TSettingOutcome::NameTaken, u"该用户信息已经存在"_s);
    if (const QString problem = TLoginUser::PasswordProblem(password); !problem.isEmpty())
        return refused(TSettingOutcome::PasswordRefused, problem);
    QString error;
    // An empty password stores a null key rather than an encrypted empty text, which matches the
    // empty-key case in ReadUser. A negative result from PostRow counts as failure.
    const qint64 key = m_dm.PostRow(u"LoginUser"_s, u"UserIndex"_s, 0,
                                    {{u"UserName"_s, name},
                                     {u"UserKey"_s, password.isEmpty() ? QString() : TShareDM::EncryptText(password)},
                                     {u"UserCheck"_s, user.UserCheck},
                                     {u"UserCreate"_s, user.UserCreate},
                                     {u"UserModify"_s, user.UserModify},
                                     {u"UserDelete"_s, user.UserDelete},
                                     {u"UserRestore"_s, user.UserRestore},
                                     {u"UserSetting"_s, user.UserSetting}},
                                    &error);
    if (key < 0)
        return failed(u"用户没有添加："_s, error, u"insert into LoginUser"_s);
    return {TSettingOutcome::Done, u"用户【"_s + name + u"】添加成功！"_s, 1};
}

// Each optional chooses which columns change. A password that is present but empty sets UserKey to
// empty text, and a missing one leaves the key untouched. Reserved users are refused only when
// rights are given, so their passwords can still change. The name is matched exactly, without
// trimming.
TSettingOutcome TUserAdmin::SaveUser(const QString &name, const std::optional<QString> &password,
                                     const std::optional<TLoginUser> &rights)
{
    if (rights && TLoginUser::IsReserved(name))
        return refused(TSettingOutcome::Reserved, u"【管理员】与【出纳】是系统保留用户，不允许修改权限！"_s);
    if (password) {
        if (const QString problem = TLoginUser::PasswordProblem(*password); !problem.isEmpty())
            return refused(TSettingOutcome::PasswordRefused, problem);
    }
    QStringList sets;
    QVariantList values;
    if (password) {
        sets << u"UserKey = ?"_s;
        values << (password->isEmpty() ? QString(u""_s) : TShareDM::EncryptText(*password));
    }
    if (rights) {
        sets << u"UserCheck = ?"_s << u"UserCreate = ?"_s << u"UserModify = ?"_s << u"UserDelete = ?"_s
             << u"UserRestore = ?"_s << u"UserSetting = ?"_s;
        values << rights->UserCheck << rights->UserCreate << rights->UserModify << rights->UserDelete
               << rights->UserRestore << rights->UserSetting;
    }
    // Nothing to store still needs the user to exist.
    const QString sql = sets.isEmpty() ? u"UPDATE LoginUser SET UserName = UserName WHERE UserName = ?"_s
                                       : u"UPDATE LoginUser SET "_s + sets.join(u", "_s) + u" WHERE UserName = ?"_s;
    // The name is bound last because the WHERE placeholder comes after every SET placeholder. The
    // values must follow the order of `sets`.
    values << name;
    int rows = 0;
    QString error;
    if (!m_dm.RunBound(sql, values, &rows, &error))
        return failed(u"用户信息没有保存："_s, error, sql);
    // No row changed means no user has exactly this name.
    if (rows < 1)
        return refused(TSettingOutcome::NotFound, noSuchUser(name));
    return {TSettingOutcome::Done, u"用户【"_s + name + u"】信息及授权修改成功！"_s, rows};
}

// Reserved names are refused before any statement runs. The name is matched as given, without
// trimming.
TSettingOutcome TUserAdmin::DeleteUser(const QString &name)
{
    if (name.isEmpty())
        return refused(TSettingOutcome::NameMissing, u"请选择要删除的用户！"_s);
    if (TLoginUser::IsReserved(name))
        return refused(TSettingOutcome::Reserved, u"【管理员】与【出纳】是系统保留用户，不允许删除！"_s);
    const QString sql = u"DELETE FROM LoginUser WHERE UserName = ?"_s;
    int rows = 0;
    QString error;
    if (!m_dm.RunBound(sql, {name}, &rows, &error))
        return failed(u"用户没有删除："_s, error, sql);
    if (rows < 1)
        return refused(TSettingOutcome::NotFound, noSuchUser(name));
    return {TSettingOutcome::Done, u"用户【"_s + name + u"】删除成功！"_s, rows};
}

// --- input lists ---------------------------------------------------------------------------------

TInputLists::TInputLists(TShareDM &dm)
    : m_dm(dm)
{
}

TSettingOutcome TInputLists::failed(const QString &what, const QString &error, const QString &sql)
{
    m_dm.NoteFailedStatement(error, sql);
    return refused(TSettingOutcome::Failed, what + u'\n' + error);
}

// The three lists that are built in; VoucherField ties each of them to a MoneyRecord column.
QStringList TInputLists::BuiltInNames()
{
    return {u"收支种类"_s, u"业务员"_s, u"支付方式"_s};
}

// The name that EntriesSql reads as every list at once.
QString TInputLists::AllPrefill()
{
    return u"所有"_s;
}

// Passed to DistinctValues as its prefill argument in ListNames; AddValue accepts only names that
// ListNames returns.
QString TInputLists::NamesPrefill()
{
    return BuiltInNames().join(u','); // "收支种类,业务员,支付方式"
}

// An empty result for any other list tells RenameValue to leave the vouchers alone.
QString TInputLists::VoucherField(const QString &listName)
{
    if (listName == u"收支种类"_s)
        return u"MoneyReason"_s;
    if (listName == u"业务员"_s)
        return u"MoneyClerk"_s;
    if (listName == u"支付方式"_s)
        return u"MoneyPay"_s;
    return QString();
}

// An empty name or "所有" adds no condition. Any other name appends EqualsCondition's clause after
// "0=0", which is why the clause begins with " and ".
QString TInputLists::EntriesSql(const QString &listName)
{
    const QString condition = listName.isEmpty() || listName == AllPrefill()
                                  ? QString()
                                  : SqlText::EqualsCondition(u"ParameterName"_s, listName, u" and "_s);
    // Within a list, the entries in the order they were added.
    return u"select * from Parameter where 0=0"_s + condition + u" Order By ParameterName, ParameterIndex"_s;
}

QStringList TInputLists::ListNames()
{
    return m_dm.DistinctValues(u"Parameter"_s, u"ParameterName"_s, QString(), NamesPrefill());
}

// The column index is looked up once for all rows; *values is replaced only after the query
// succeeds.
bool TInputLists::Values(const QString &listName, QStringList *values, QString *error)
{
    TRecordSet rows;
    if (!m_dm.RunQuery(EntriesSql(listName), &rows, error))
        return false;
    values->clear();
    const int column = rows.fieldIndex(u"ParameterValue"_s);
    for (int r = 0; r < rows.recordCount(); ++r)
        values->append(rows.value(r, column).toString());
    return true;
}

QString TInputLists::RenameQuestion(const QString &oldValue, const QString &newValue)
{
    return u"确定要修改参数值：【"_s + oldValue + u"】修改为：【"_s + newValue + u"】？"_s;
}

QString TInputLists::DeleteQuestion(const QString &listName, const QString &value)
{
    return u"确定要删除参数类别：【"_s + listName + u"】参数值：【"_s + value + u"】吗？"_s;
}

// Returns a default outcome when the trimmed value is acceptable; callers carry on when its ok()
// holds.
TSettingOutcome TInputLists::CheckValue(const QString &value)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return refused(TSettingOutcome::ValueMissing, u"请输入参数值"_s);
    if (hasControlCharacters(v))
        return refused(TSettingOutcome::ValueInvalid, u"参数值不能包含制表符、换行等控制字符。"_s);
    return {};
}

// The duplicate check compares the trimmed value exactly within one list. Adding " 现金 " to 支付方式
// when "现金" is already there is refused as ValueTaken.
TSettingOutcome TInputLists::AddValue(const QString &listName, const QString &value)
{
    if (listName.isEmpty())
        return refused(TSettingOutcome::NameMissing, u"请选择参数类别"_s);
    if (const TSettingOutcome check = CheckValue(value); !check.ok())
        return check;
    const QString v = value.trimmed();
    if (!ListNames().contains(listName))
        return refused(TSettingOutcome::NotFound, u"没有这个参数类别："_s + listName);
    const QString sql = u"select ParameterIndex from Parameter where ParameterName="_s + SqlText::QuotedStr(listName)
                        + u" and ParameterValue="_s + SqlText::QuotedStr(v);
    TRecordSet rows;
    QString error;
    if (!m_dm.RunQuery(sql, &rows, &error))
        return failed(u"参数没有添加："_s, error, sql);
    if (rows.recordCount() > 0)
        return refused(TSettingOutcome::ValueTaken, entry(listName, v) + u"该参数已经存在！"_s);
    if (m_dm.PostRow(u"Parameter"_s, u"ParameterIndex"_s, 0,
                     {{u"ParameterName"_s, listName}, {u"ParameterValue"_s, v}}, &error)
        < 0)
        return failed(u"参数没有添加："_s, error, u"insert into Parameter"_s);
    return {TSettingOutcome::Done, entry(listName, v) + u"添加成功"_s, 1};
}

// Only the new value is trimmed; oldValue must match the stored text exactly. The entries and the
// vouchers change in one transaction, so a failure at either step rolls both back.
TSettingOutcome TInputLists::RenameValue(const QString &listName, const QString &oldValue, const QString &newValue)
{
    if (const TSettingOutcome check = CheckValue(newValue); !check.ok())
        return check;
    const QString v = newValue.trimmed();
    QString error;
    if (!m_dm.BeginTransaction(&error))
        return failed(u"参数值没有修改："_s, error, u"BEGIN"_s);
    // Every early return after BEGIN goes through this lambda, so no return leaves the transaction
    // open.
    const auto rollback = [this](const TSettingOutcome &outcome) {
        m_dm.RollbackTransaction();
        return outcome;
    };
    QString sql = u"UPDATE Parameter SET ParameterValue = ? WHERE ParameterName = ? AND ParameterValue = ?"_s;
    int entries = 0;
    if (!m_dm.RunBound(sql, {v, listName, oldValue}, &entries, &error))
        return rollback(failed(u"参数值没有修改："_s, error, sql));
    if (entries < 1)
        return rollback(refused(TSettingOutcome::NotFound, missingValue(listName, oldValue)));
    int vouchers = 0;
    const QString field = VoucherField(listName);
    // An empty entry stands for no value: vouchers without one keep it.
    if (!field.isEmpty() && !oldValue.isEmpty()) {
        sql = u"UPDATE MoneyRecord SET "_s + field + u" = ? WHERE "_s + field + u" = ?"_s;
        if (!m_dm.RunBound(sql, {v, oldValue}, &vouchers, &error))
            return rollback(failed(u"参数值没有修改："_s, error, sql));
    }
    if (!m_dm.CommitTransaction(&error))
        return failed(u"参数值没有修改："_s, error, u"COMMIT"_s);
    // The count is the number of vouchers rewritten, not entries. It stays 0 for lists outside
    // VoucherField or when the old value was empty.
    return {TSettingOutcome::Done, entry(listName, oldValue) + u"修改为：【"_s + v + u"】修改成功！"_s, vouchers};
}

// A non-zero key narrows the delete to that one row. Key 0 removes every entry with this value in
// the list. Vouchers keep the value either way.
TSettingOutcome TInputLists::DeleteValue(const QString &listName, const QString &value, qint64 key)
{
    const QString sql = key != 0 ? u"DELETE FROM Parameter WHERE ParameterIndex = ? AND ParameterName = ? AND ParameterValue = ?"_s
                                 : u"DELETE FROM Parameter WHERE ParameterName = ? AND ParameterValue = ?"_s;
    QVariantList values;
    if (key != 0)
        values << key;
    values << listName << value;
    int rows = 0;
    QString error;
    if (!m_dm.RunBound(sql, values, &rows, &error))
        return failed(u"参数没有删除："_s, error, sql);
    if (rows < 1)
        return refused(TSettingOutcome::NotFound, missingValue(listName, value));
    return {TSettingOutcome::Done, entry(listName, value) + u"删除成功"_s, rows};
}
