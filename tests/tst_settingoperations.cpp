/*
 * Checks user administration (TUserAdmin) and input-list maintenance (TInputLists) against a
 * fixture database, once for each engine row that TestSupport::AddEngines supplies. Before every
 * test, init() opens a fresh data set and seeds it: clerks on money vouchers, clerks and
 * categories on receivables, an extra list '颜色' whose value '现金' is the same text as a payment
 * method, and an ordinary user 'Boss'. Most tests snapshot whole tables with TableRows, run one
 * operation, and then check the outcome's kind and message. A refusal must leave the snapshot
 * unchanged, and a success must change exactly the expected cells. cleanup() releases the
 * connection before the data set it was opened on.
 */
#include "DataModule.h"
#include "SettingOperations.h"
#include "TestSupport.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using TestSupport::TableRows;

// Runs sql and returns column 0 of every row as text. The error text is not checked, so callers
// notice a failing query only through the list they compare.
QStringList Column(TShareDM &dm, const QString &sql)
{
    TRecordSet rows;
    QString error;
    dm.RunQuery(sql, &rows, &error);
    QStringList out;
    for (int r = 0; r < rows.recordCount(); ++r)
        out << rows.value(r, 0).toString();
    return out;
}

} // namespace

// Slots ending in _data feed rows to the slot of the same name, and init()/cleanup() wrap every
// row, so each row starts from the seeded fixture.
class TestSettingOperations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs the whole suite once per row added here, so every test below is repeated for
    // each engine.
    void initTestCase_data() { TestSupport::AddEngines(); }
    void init();
    void cleanup();
    void rightsWord_data();
    void rightsWord();
    void addUser_data();
    void addUser();
    void saveUser_data();
    void saveUser();
    void deleteUser_data();
    void deleteUser();
    void addValue_data();
    void addValue();
    void renameCarriesIntoVouchersOnly_data();
    void renameCarriesIntoVouchersOnly();
    void renameRefusals();
    void renameIsOneTransaction();
    void deleteValue();
    void listNamesAndOrder();

private:
    QString key(const QString &user) const;
    // Owns the data set; m_folder points into it, and m_dm is opened on it, so both must be
    // dropped first.
    std::unique_ptr<TestSupport::TDataSet> m_set;
    const TestSupport::TProgramFolder *m_folder = nullptr;
    std::unique_ptr<TShareDM> m_dm;
};

// Rebuilds the fixture for every test row, so changes made by one row never reach the next.
void TestSettingOperations::init()
{
    m_set = std::make_unique<TestSupport::TDataSet>();
    // Without a usable data set, the test is skipped with the set's own reason rather than failed.
    if (!m_set->isValid())
        QSKIP(qPrintable(m_set->reason()));
    m_folder = &m_set->folder();
    QString error;
    m_dm = TestSupport::OpenFixture(*m_set, false, &error);
    QVERIFY2(m_dm, qPrintable(error));
    // Clerks and categories on both kinds of voucher, and a list of our own.
    for (const QString &sql : {
             // Each seeding statement must touch at least one row; otherwise the voucher counts
             // that later tests expect (for example clerk '本人' on two money vouchers and '老王's' on
             // one) would not hold. Quotes inside literals are doubled for SQL.
             u"update MoneyRecord set MoneyClerk='本人' where MoneySerial in ('SZ-20090104001', 'SZ-20090105002')"_s,
             u"update MoneyRecord set MoneyClerk='老王''s' where MoneySerial='SZ-20090106001'"_s,
             u"update GetPayRecord set GetPayClerk='本人', GetPayReason='销售收入'"_s,
             u"insert into Parameter (ParameterName, ParameterValue) values ('颜色', '现金')"_s,
             u"insert into Parameter (ParameterName, ParameterValue) values ('业务员', '老王''s')"_s,
             u"insert into LoginUser (UserName, UserCheck, UserCreate) values ('Boss', 1, 1)"_s,
         }) {
        int affected = 0;
        QVERIFY2(m_dm->RunCommand(sql, &affected, &error) && affected > 0, qPrintable(sql + error));
    }
}

void TestSettingOperations::cleanup()
{
    // The connection is reset before the data set it was opened from.
    m_dm.reset();
    m_folder = nullptr;
    m_set.reset();
}

QString TestSettingOperations::key(const QString &user) const
{
    const QStringList keys = Column(*m_dm, u"select UserKey from LoginUser where UserName="_s + SqlText::QuotedStr(user));
    return keys.value(0, u"<none>"_s);
}

// A rights word is exactly six characters, each ASCII '0' or '1'; length, other digits and
// full-width digits are all refused.
void TestSettingOperations::rightsWord_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("valid");
    QTest::newRow("all") << u"111111"_s << true;
    QTest::newRow("none") << u"000000"_s << true;
    QTest::newRow("review and create") << u"110100"_s << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("five digits") << u"11010"_s << false;
    QTest::newRow("seven digits") << u"1101001"_s << false;
    QTest::newRow("other digit") << u"110200"_s << false;
    QTest::newRow("full-width digits") << u"１１０１００"_s << false;
}

void TestSettingOperations::rightsWord()
{
    QFETCH(QString, word);
    QFETCH(bool, valid);
    TLoginUser user;
    // Starting from delete-only ("000100") shows that a refused word leaves the flags as they
    // were.
    user.UserDelete = true; // 000100
    QCOMPARE(user.SetRightsWord(word), valid);
    QCOMPARE(user.RightsWord(), valid ? word : u"000100"_s);
    // Worked case "110100": position 1 gives review, 2 create, 3 modify off, 4 delete, 5 restore
    // off, 6 settings off.
    if (word == u"110100"_s) {
        // The order scripts rely on: review, create, modify, delete, restore, settings.
        QVERIFY(user.UserCheck && user.UserCreate && !user.UserModify && user.UserDelete);
        QVERIFY(!user.UserRestore && !user.UserSetting);
    }
}

// Names are trimmed before checks and storage, a name that is blank after trimming counts as
// missing, and a clash is found regardless of case ('BOSS' against the seeded 'Boss').
void TestSettingOperations::addUser_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored"); // the name stored, when added
    QTest::newRow("quotes in name and password") << u"O'Brien"_s << u"p'w\"1"_s << int(TSettingOutcome::Done)
                                                 << u"用户【O'Brien】添加成功！"_s << u"O'Brien"_s;
    QTest::newRow("surrounding blanks dropped") << u" 会计 "_s << QString() << int(TSettingOutcome::Done)
                                                << u"用户【会计】添加成功！"_s << u"会计"_s;
    QTest::newRow("no name") << QString() << QString() << int(TSettingOutcome::NameMissing) << u"请输入用户名称"_s
                             << QString();
    QTest::newRow("blanks only") << u"   "_s << QString() << int(TSettingOutcome::NameMissing) << u"请输入用户名称"_s
                                 << QString();
    QTest::newRow("reserved name taken") << u"管理员"_s << QString() << int(TSettingOutcome::NameTaken)
                                         << u"该用户信息已经存在"_s << QString();
    QTest::newRow("taken in other case") << u"BOSS"_s << QString() << int(TSettingOutcome::NameTaken)
                                         << u"该用户信息已经存在"_s << QString();
    QTest::newRow("tab in name") << u"张\t三"_s << QString() << int(TSettingOutcome::NameInvalid)
                                 << u"用户名称不能包含制表符、换行等控制字符。"_s << QString();
    // Password messages come from TLoginUser::PasswordProblem itself, so the test follows its
    // wording; a leading blank is refused here.
    QTest::newRow("padded password") << u"张三"_s << u" pw"_s << int(TSettingOutcome::PasswordRefused)
                                     << TLoginUser::PasswordProblem(u" pw"_s) << QString();
    QTest::newRow("password outside GBK") << u"张三"_s << u"密码😀"_s << int(TSettingOutcome::PasswordRefused)
                                          << TLoginUser::PasswordProblem(u"密码😀"_s) << QString();
}

// Adds a user with rights "101001". A refusal must leave LoginUser untouched, and a success must
// store the trimmed name, the rights and a key that matches the password.
void TestSettingOperations::addUser()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(int, kind);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    // Snapshot keyed on UserIndex, compared whole when the add is refused.
    const auto before = TableRows(*m_dm, u"LoginUser"_s, u"UserIndex"_s);
    TLoginUser user;
    QVERIFY(user.SetRightsWord(u"101001"_s));
    user.UserName = name;
    const TSettingOutcome outcome = TUserAdmin(*m_dm).AddUser(user, password);
    QCOMPARE(int(outcome.kind), kind);
    QCOMPARE(outcome.message, message);
    // Every outcome, success or refusal, carries a message for the page to show.
    QVERIFY(!message.isEmpty());
    if (kind != TSettingOutcome::Done) {
        QCOMPARE(TableRows(*m_dm, u"LoginUser"_s, u"UserIndex"_s), before);
        return;
    }
    QList<TLoginUser> users;
    QString error;
    QVERIFY(TUserAdmin(*m_dm).Users(&users, &error));
    // Looks the user up by the stored (trimmed) name, not the typed one.
    const auto it = std::find_if(users.cbegin(), users.cend(), [&](const TLoginUser &u) { return u.UserName == stored; });
    QVERIFY(it != users.cend());
    QCOMPARE(it->RightsWord(), u"101001"_s);
    QVERIFY(TLoginUser::PasswordMatches(key(stored), password));
    // An empty password is stored as an empty key, and any other password as a non-empty one.
    QCOMPARE(key(stored).isEmpty(), password.isEmpty());
}

// A null password means "keep the password" and an empty rights word means "keep the rights". The
// reserved users may change their password but not their rights.
void TestSettingOperations::saveUser_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("password"); // null: unchanged
    QTest::addColumn<QString>("rights"); // empty: unchanged
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("password and rights") << u"Boss"_s << QVariant(u"新密码"_s) << u"010110"_s
                                         << int(TSettingOutcome::Done) << u"用户【Boss】信息及授权修改成功！"_s;
    QTest::newRow("rights only") << u"Boss"_s << QVariant() << u"000001"_s << int(TSettingOutcome::Done)
                                 << u"用户【Boss】信息及授权修改成功！"_s;
    QTest::newRow("reserved: password") << u"管理员"_s << QVariant(u"admin'1"_s) << QString()
                                        << int(TSettingOutcome::Done) << u"用户【管理员】信息及授权修改成功！"_s;
    QTest::newRow("reserved: rights") << u"出纳"_s << QVariant(u"x"_s) << u"111111"_s << int(TSettingOutcome::Reserved)
                                      << u"【管理员】与【出纳】是系统保留用户，不允许修改权限！"_s;
    // A refused password also blocks the rights change in the same call, so LoginUser must stay as
    // it was.
    QTest::newRow("refused password keeps rights") << u"Boss"_s << QVariant(u"pw "_s) << u"000000"_s
                                                   << int(TSettingOutcome::PasswordRefused)
                                                   << TLoginUser::PasswordProblem(u"pw "_s);
    QTest::newRow("no such user") << u"O'Neil"_s << QVariant(u"x"_s) << u"111111"_s << int(TSettingOutcome::NotFound)
                                  << u"没有这个用户：O'Neil"_s;
}

// Saves a user, then reads them back to check that only the requested parts changed.
void TestSettingOperations::saveUser()
{
    QFETCH(QString, name);
    QFETCH(QVariant, password);
    QFETCH(QString, rights);
    QFETCH(int, kind);
    QFETCH(QString, message);
    // Gives the user a known key "old" first, so an unchanged password reads back as "old". The
    // missing user 'O'Neil' sets it on Boss instead, which keeps SetUserKey succeeding.
    QVERIFY(m_dm->SetUserKey(name == u"O'Neil"_s ? u"Boss"_s : name, u"old"_s));
    const auto before = TableRows(*m_dm, u"LoginUser"_s, u"UserIndex"_s);
    std::optional<TLoginUser> newRights;
    if (!rights.isEmpty()) {
        newRights = TLoginUser();
        QVERIFY(newRights->SetRightsWord(rights));
    }
    // Turns the null QVariant into nullopt, which SaveUser treats as "leave the password".
    const std::optional<QString> newPassword = password.isNull() ? std::nullopt : std::optional(password.toString());
    const TSettingOutcome outcome = TUserAdmin(*m_dm).SaveUser(name, newPassword, newRights);
    QCOMPARE(int(outcome.kind), kind);
    QCOMPARE(outcome.message, message);
    if (kind != TSettingOutcome::Done) {
        QCOMPARE(TableRows(*m_dm, u"LoginUser"_s, u"UserIndex"_s), before);
        return;
    }
    const auto stored = TUserAdmin(*m_dm).ReadUser(name);
    QVERIFY(stored);
    QCOMPARE(stored->password, newPassword.value_or(u"old"_s));
    if (newRights)
        QCOMPARE(stored->user.RightsWord(), rights);
    else
        QCOMPARE(stored->user.RightsWord(), name == u"管理员"_s ? u"111111"_s : u"110000"_s);
}

// An empty name and both reserved users are refused before any lookup. A name made of quotes and
// an SQL-like condition is still matched only as a name, so nothing is deleted.
void TestSettingOperations::deleteUser_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("ordinary user") << u"Boss"_s << int(TSettingOutcome::Done) << u"用户【Boss】删除成功！"_s;
    QTest::newRow("none chosen") << QString() << int(TSettingOutcome::NameMissing) << u"请选择要删除的用户！"_s;
    QTest::newRow("administrator") << u"管理员"_s << int(TSettingOutcome::Reserved)
                                   << u"【管理员】与【出纳】是系统保留用户，不允许删除！"_s;
    QTest::newRow("cashier") << u"出纳"_s << int(TSettingOutcome::Reserved)
                             << u"【管理员】与【出纳】是系统保留用户，不允许删除！"_s;
    QTest::newRow("no such user") << u"x' or '1'='1"_s << int(TSettingOutcome::NotFound) << u"没有这个用户：x' or '1'='1"_s;
}

// Compares the sorted list of user names before and after; only a Done outcome may drop exactly
// that name.
void TestSettingOperations::deleteUser()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QString, message);
    const QStringList before = Column(*m_dm, u"select UserName from LoginUser order by UserName"_s);
    const TSettingOutcome outcome = TUserAdmin(*m_dm).DeleteUser(name);
    QCOMPARE(int(outcome.kind), kind);
    QCOMPARE(outcome.message, message);
    QStringList expected = before;
    if (kind == TSettingOutcome::Done)
        expected.removeAll(name);
    QCOMPARE(Column(*m_dm, u"select UserName from LoginUser order by UserName"_s), expected);
    // The vouchers of a deleted user stay.
    QCOMPARE(Column(*m_dm, u"select count(*) from MoneyRecord"_s), QStringList{u"6"_s});
}

// Values are trimmed before the duplicate check and storage. Duplicates are refused only within
// one list, so '本人' may join '支付方式'. A list is known if it is built in or already has entries (as
// '颜色' does), and otherwise it is NotFound.
void TestSettingOperations::addValue_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored");
    QTest::newRow("new clerk with a quote") << u"业务员"_s << u" 老李's "_s << int(TSettingOutcome::Done)
                                            << u"参数类别：【业务员】参数值：【老李's】添加成功"_s << u"老李's"_s;
    QTest::newRow("same value in another list") << u"支付方式"_s << u"本人"_s << int(TSettingOutcome::Done)
                                                << u"参数类别：【支付方式】参数值：【本人】添加成功"_s << u"本人"_s;
    QTest::newRow("already in the list") << u"业务员"_s << u"本人"_s << int(TSettingOutcome::ValueTaken)
                                         << u"参数类别：【业务员】参数值：【本人】该参数已经存在！"_s << QString();
    QTest::newRow("quoted value already there") << u"业务员"_s << u"老王's"_s << int(TSettingOutcome::ValueTaken)
                                                << u"参数类别：【业务员】参数值：【老王's】该参数已经存在！"_s << QString();
    QTest::newRow("no list") << QString() << u"x"_s << int(TSettingOutcome::NameMissing) << u"请选择参数类别"_s
                             << QString();
    QTest::newRow("no value") << u"收支种类"_s << u"  "_s << int(TSettingOutcome::ValueMissing) << u"请输入参数值"_s
                              << QString();
    QTest::newRow("line break") << u"收支种类"_s << u"房\n租"_s << int(TSettingOutcome::ValueInvalid)
                                << u"参数值不能包含制表符、换行等控制字符。"_s << QString();
    QTest::newRow("unknown list") << u"客户"_s << u"x"_s << int(TSettingOutcome::NotFound) << u"没有这个参数类别：客户"_s
                                  << QString();
    QTest::newRow("a list in use") << u"颜色"_s << u"红"_s << int(TSettingOutcome::Done)
                                   << u"参数类别：【颜色】参数值：【红】添加成功"_s << u"红"_s;
}

// Adds one value and checks either an unchanged Parameter table or exactly one new row.
void TestSettingOperations::addValue()
{
    QFETCH(QString, list);
    QFETCH(QString, value);
    QFETCH(int, kind);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    const auto before = TableRows(*m_dm, u"Parameter"_s, u"ParameterIndex"_s);
    TInputLists lists(*m_dm);
    const TSettingOutcome outcome = lists.AddValue(list, value);
    QCOMPARE(int(outcome.kind), kind);
    QCOMPARE(outcome.message, message);
    const auto after = TableRows(*m_dm, u"Parameter"_s, u"ParameterIndex"_s);
    if (kind != TSettingOutcome::Done) {
        QCOMPARE(after, before);
        return;
    }
    // A success adds one row and nothing else.
    QCOMPARE(after.size(), before.size() + 1);
    QStringList values;
    QString error;
    QVERIFY(lists.Values(list, &values, &error));
    // Values returns a list's entries in the order they were added, so the new one is last.
    QCOMPARE(values.last(), stored); // within its list, the newest last
}

// 'vouchers' is how many money vouchers hold the old text in 'field' in the fixture (for example
// '现金' in MoneyPay on 4). '颜色' has no voucher column, so its rename touches no voucher even though
// '现金' is also a payment method.
void TestSettingOperations::renameCarriesIntoVouchersOnly_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("oldValue");
    QTest::addColumn<QString>("newValue");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("vouchers");
    QTest::newRow("payment method") << u"支付方式"_s << u"现金"_s << u"现 金'"_s << u"MoneyPay"_s << 4;
    QTest::newRow("category") << u"收支种类"_s << u"销售收入"_s << u"零售"_s << u"MoneyReason"_s << 3;
    QTest::newRow("clerk with a quote") << u"业务员"_s << u"老王's"_s << u"王'五"_s << u"MoneyClerk"_s << 1;
    QTest::newRow("clerk") << u"业务员"_s << u"本人"_s << u"店长"_s << u"MoneyClerk"_s << 2;
    QTest::newRow("onto a value in the list") << u"支付方式"_s << u"刷卡"_s << u"现金"_s << u"MoneyPay"_s << 1;
    QTest::newRow("a list of our own") << u"颜色"_s << u"现金"_s << u"黄"_s << QString() << 0;
}

// Renames one list value and checks that only that list's voucher column and that list's entry
// change, across five tables.
void TestSettingOperations::renameCarriesIntoVouchersOnly()
{
    QFETCH(QString, list);
    QFETCH(QString, oldValue);
    QFETCH(QString, newValue);
    QFETCH(QString, field);
    QFETCH(int, vouchers);
    const auto money = TableRows(*m_dm, u"MoneyRecord"_s, u"MoneyIndex"_s);
    const auto getPay = TableRows(*m_dm, u"GetPayRecord"_s, u"GetPayIndex"_s);
    const auto books = TableRows(*m_dm, u"Book"_s, u"BookIndex"_s);
    const auto users = TableRows(*m_dm, u"LoginUser"_s, u"UserIndex"_s);
    const auto entries = TableRows(*m_dm, u"Parameter"_s, u"ParameterIndex"_s);

    const TSettingOutcome outcome = TInputLists(*m_dm).RenameValue(list, oldValue, newValue);
    QVERIFY2(outcome.ok(), qPrintable(outcome.message));
    QCOMPARE(outcome.message,
             u"参数类别：【"_s + list + u"】参数值：【"_s + oldValue + u"】修改为：【"_s + newValue + u"】修改成功！"_s);
    // rows reports how many vouchers were rewritten.
    QCOMPARE(outcome.rows, vouchers);

    // Exactly the list's column of the income and expense vouchers holding the old text changed.
    QList<QStringList> expected = money;
    // TableRows cells read "Field=value". The expected money table swaps only cells of this list's
    // field that hold the old text and counts them, which also confirms the fixture's voucher
    // counts.
    int changed = 0;
    for (QStringList &row : expected) {
        for (QString &cell : row) {
            // An empty field means the list maps to no voucher column, so no cell may change.
            if (!field.isEmpty() && cell == field + u'=' + oldValue) {
                cell = field + u'=' + newValue;
                ++changed;
            }
        }
    }
    QCOMPARE(changed, vouchers);
    QCOMPARE(TableRows(*m_dm, u"MoneyRecord"_s, u"MoneyIndex"_s), expected);
    // Receivables and payables keep their text; nothing else moves.
    QCOMPARE(TableRows(*m_dm, u"GetPayRecord"_s, u"GetPayIndex"_s), getPay);
    QCOMPARE(TableRows(*m_dm, u"Book"_s, u"BookIndex"_s), books);
    QCOMPARE(TableRows(*m_dm, u"LoginUser"_s, u"UserIndex"_s), users);
    QList<QStringList> expectedEntries = entries;
    // Only the entry whose name is this list and whose value is the old text changes; '颜色'='现金'
    // survives a rename of the payment method '现金'.
    for (QStringList &row : expectedEntries) {
        if (row.contains(u"ParameterName="_s + list) && row.contains(u"ParameterValue="_s + oldValue))
            row.replace(row.indexOf(u"ParameterValue="_s + oldValue), u"ParameterValue="_s + newValue);
    }
    QCOMPARE(TableRows(*m_dm, u"Parameter"_s, u"ParameterIndex"_s), expectedEntries);
    // Renaming onto a value already in the list is not refused: the list then holds it twice.
    if (list == u"支付方式"_s && newValue == u"现金"_s)
        QCOMPARE(Column(*m_dm, u"select count(*) from Parameter where ParameterValue='现金' and ParameterName='支付方式'"_s),
                 QStringList{u"2"_s});
}

// Each refusal must leave vouchers and entries as they were.
void TestSettingOperations::renameRefusals()
{
    const auto money = TableRows(*m_dm, u"MoneyRecord"_s, u"MoneyIndex"_s);
    const auto entries = TableRows(*m_dm, u"Parameter"_s, u"ParameterIndex"_s);
    TInputLists lists(*m_dm);
    // A new value that is blank after trimming is ValueMissing, checked before any lookup.
    TSettingOutcome outcome = lists.RenameValue(u"支付方式"_s, u"现金"_s, u" "_s);
    QCOMPARE(int(outcome.kind), int(TSettingOutcome::ValueMissing));
    QCOMPARE(outcome.message, u"请输入参数值"_s);
    outcome = lists.RenameValue(u"支付方式"_s, u"支票"_s, u"本票"_s);
    QCOMPARE(int(outcome.kind), int(TSettingOutcome::NotFound));
    QCOMPARE(outcome.message, u"参数类别：【支付方式】中没有参数值：【支票】"_s);
    // A value of one list is not found in another.
    outcome = lists.RenameValue(u"收支种类"_s, u"现金"_s, u"本票"_s);
    QCOMPARE(int(outcome.kind), int(TSettingOutcome::NotFound));

    // An empty entry stands for no clerk: the vouchers without one keep having none.
    QVERIFY(m_dm->ExecSQL(u"insert into Parameter (ParameterName, ParameterValue) values ('业务员', '')"_s) == 1);
    // Renaming the empty entry rewrites no voucher, because vouchers without a clerk must keep
    // having none.
    outcome = lists.RenameValue(u"业务员"_s, QString(), u"李四"_s);
    QVERIFY(outcome.ok());
    QCOMPARE(outcome.rows, 0);
    QCOMPARE(TableRows(*m_dm, u"MoneyRecord"_s, u"MoneyIndex"_s), money);
    // The inserted empty entry stays as a row (now '李四'), so Parameter has one row more than
    // before.
    QCOMPARE(TableRows(*m_dm, u"Parameter"_s, u"ParameterIndex"_s).size(), entries.size() + 1);
    // None of these calls may record a failed query.
    QVERIFY(!m_dm->QueryFailed());
}

// Shows that the list entry and the voucher column are changed in a single transaction, and that a
// failure leaves no transaction open.
void TestSettingOperations::renameIsOneTransaction()
{
    // The vouchers refuse the change: the list keeps its old value too.
    QString error;
    // A trigger added on the target database refuses any update of MoneyPay, so the voucher half
    // of the rename fails.
    QVERIFY2(TestSupport::AddRefusingTrigger(m_set->target(), u"NoPayChange"_s, u"UPDATE OF MoneyPay"_s,
                                             u"MoneyRecord"_s, u"vouchers are locked"_s, &error),
             qPrintable(error));
    const auto money = TableRows(*m_dm, u"MoneyRecord"_s, u"MoneyIndex"_s);
    const auto entries = TableRows(*m_dm, u"Parameter"_s, u"ParameterIndex"_s);
    const TSettingOutcome outcome = TInputLists(*m_dm).RenameValue(u"支付方式"_s, u"现金"_s, u"现钞"_s);
    QCOMPARE(int(outcome.kind), int(TSettingOutcome::Failed));
    // The message passes on the database's own error text.
    QVERIFY2(outcome.message.contains(u"vouchers are locked"_s), qPrintable(outcome.message));
    // Parameter is unchanged too, so the entry update was rolled back together with the voucher
    // update.
    QCOMPARE(TableRows(*m_dm, u"Parameter"_s, u"ParameterIndex"_s), entries);
    QCOMPARE(TableRows(*m_dm, u"MoneyRecord"_s, u"MoneyIndex"_s), money);
    QVERIFY(m_dm->QueryFailed()); // no automatic backup after this run

    // No transaction was left open: the next rename is committed for everyone to see.
    QVERIFY(TInputLists(*m_dm).RenameValue(u"收支种类"_s, u"房租"_s, u"租金"_s).ok());
    // A separate raw connection sees the second rename, which proves it was committed rather than
    // held in a leftover transaction; '房租' was on one voucher.
    const TestSupport::RawConnection other(m_set->target());
    QCOMPARE(other.scalar(u"select count(*) from MoneyRecord where MoneyReason='租金'"_s).toInt(), 1);
}

// Deletes list entries by key or by value, and checks that vouchers and other lists keep their
// text.
void TestSettingOperations::deleteValue()
{
    TInputLists lists(*m_dm);
    // Renaming '刷卡' onto '现金' leaves '支付方式' with two '现金' entries, which lets deletion by key be
    // told apart from deletion by value.
    QVERIFY(lists.RenameValue(u"支付方式"_s, u"刷卡"_s, u"现金"_s).ok()); // 现金 twice now
    const auto money = TableRows(*m_dm, u"MoneyRecord"_s, u"MoneyIndex"_s);
    const QString count = u"select count(*) from Parameter where ParameterName='支付方式' and ParameterValue='现金'"_s;
    // Keys are ordered so that first() always names the same one of the two entries.
    const QStringList keys =
        Column(*m_dm, u"select ParameterIndex from Parameter where ParameterName='支付方式' and ParameterValue='现金'"
                      " order by ParameterIndex"_s);
    QCOMPARE(keys.size(), 2);

    // One entry by its key (the page's current row) ...
    TSettingOutcome outcome = lists.DeleteValue(u"支付方式"_s, u"现金"_s, keys.first().toLongLong());
    QVERIFY(outcome.ok());
    QCOMPARE(outcome.message, u"参数类别：【支付方式】参数值：【现金】删除成功"_s);
    QCOMPARE(Column(*m_dm, count), QStringList{u"1"_s});
    // ... a key that no longer holds that value removes nothing ...
    outcome = lists.DeleteValue(u"支付方式"_s, u"现金"_s, keys.first().toLongLong());
    QCOMPARE(int(outcome.kind), int(TSettingOutcome::NotFound));
    QCOMPARE(outcome.message, u"参数类别：【支付方式】中没有参数值：【现金】"_s);
    // ... and without a key every entry of the value in that list, no other list's.
    QVERIFY(lists.AddValue(u"业务员"_s, u"O'Hara"_s).ok());
    outcome = lists.DeleteValue(u"业务员"_s, u"O'Hara"_s);
    QVERIFY(outcome.ok());
    QCOMPARE(outcome.rows, 1);
    QVERIFY(lists.DeleteValue(u"支付方式"_s, u"现金"_s).ok());
    QCOMPARE(Column(*m_dm, count), QStringList{u"0"_s});
    // The same text in '颜色' is untouched.
    QCOMPARE(Column(*m_dm, u"select count(*) from Parameter where ParameterName='颜色' and ParameterValue='现金'"_s),
             QStringList{u"1"_s});
    // Vouchers keep the value.
    QCOMPARE(TableRows(*m_dm, u"MoneyRecord"_s, u"MoneyIndex"_s), money);
}

// Checks the order of list names, the values in one list, and the statement the page uses to show
// entries.
void TestSettingOperations::listNamesAndOrder()
{
    TInputLists lists(*m_dm);
    // The three built-in lists first, whether in use or not, then the others in use.
    QVERIFY(m_dm->ExecSQL(u"delete from Parameter where ParameterName='支付方式'"_s) > 0);
    // The three built-in lists come first in fixed order even after '支付方式' has no entries,
    // followed by lists found in use ('颜色').
    QCOMPARE(lists.ListNames(), (QStringList{u"收支种类"_s, u"业务员"_s, u"支付方式"_s, u"颜色"_s}));
    QStringList values;
    QString error;
    // Values come in entry order, and an empty list reads as success with no values.
    QVERIFY(lists.Values(u"业务员"_s, &values, &error));
    QCOMPARE(values, (QStringList{u"本人"_s, u"老王's"_s}));
    QVERIFY(lists.Values(u"支付方式"_s, &values, &error));
    QVERIFY(values.isEmpty());
    // The page's statement: every list by name, or one.
    QCOMPARE(TInputLists::EntriesSql(u"所有"_s), u"select * from Parameter where 0=0 Order By ParameterName, ParameterIndex"_s);
    QCOMPARE(TInputLists::EntriesSql(u"O'x"_s),
             u"select * from Parameter where 0=0 and ParameterName='O''x' Order By ParameterName, ParameterIndex"_s);
}

// Runs the suite without a GUI application object.
QTEST_GUILESS_MAIN(TestSettingOperations)
#include "tst_settingoperations.moc"
