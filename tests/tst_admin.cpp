/*
 * Qt Test cases that run the admin tool as a separate process through RunAdmin, then check its
 * exit code (0 done, 1 refused or failed, 2 bad command line), its standard output and error, and
 * the data it leaves behind. initTestCase_data registers both engines as global data, so every
 * test function runs once on a data file and once on a server database. Before each run, init
 * builds a fresh TDataSet for the current engine. Tests that need only a data file skip the server
 * row through FILE_ONLY, and fixtureFile fills the data set with the shared fixture rows before
 * the tool sees it.
 */
#include "DataCopy.h"
#include "DataModule.h"
#include "Schema.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;
using TestSupport::RunAdmin;
using TestSupport::TProgramFolder;

class TestAdmin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each engine row is read back by TDataSet's default argument (OnServer()) in init, so no test
    // function has to pick the engine itself.
    void initTestCase_data() { TestSupport::AddEngines(); }
    void init();
    void usage_data();
    void usage();
    void initAndCheck();
    void checkRefusals_data();
    void checkRefusals();
    void checkRecoversHotJournal();
    void checkBusyFile();
    void passwd();
    void userCommands_data();
    void userCommands();
    void listCommands();
    void backup();
    void restore();
    void restoreIntoReadOnlyFolder();
    void demo();
    void sql();
    void reportMoney();
    void reportGetPay();
    void reportSettlements();
    void getPayFiguresOnDemoData();
    void calendar();
    void bench();
    void benchJson();
    void exportMoney_data();
    void exportMoney();
    void migrate();
    void serverBackupAndRestore();
    void printPdf_data();
    void printPdf();
    void printPdfTemplateProblems();

private:
    // qybook-admin at `admin` with no display and no Qt platform in its environment.
    static TestSupport::AdminResult RunHeadless(const QString &admin, const QStringList &arguments)
    {
        // Removing the platform variable as well as both display variables keeps the tool from
        // inheriting the test's offscreen setting, so the PDF tests run it with no display and no
        // platform choice at all.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &name : {u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s})
            environment.remove(name);
        QProcess p;
        p.setProcessEnvironment(environment);
        p.start(admin, arguments);
        TestSupport::AdminResult r;
        // Waits up to 10 s to start and 120 s to finish; on either timeout the result keeps
        // exitCode -1 and empty texts, which no test expects, so the comparison that follows
        // fails.
        if (!p.waitForStarted(10000) || !p.waitForFinished(120000))
            return r;
        // A crash reports -1 instead of exitCode(), which means nothing for a process that did not
        // exit normally.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    // The data set with the fixture rows (a file, or a server database); empty when it could
    // not be made.
    QString fixtureFile() const
    {
        QString error;
        // The data module only fills the data set and is released when the function returns, so
        // the tool never finds it held by this test.
        const std::unique_ptr<TShareDM> dm = TestSupport::OpenFixture(*m_set, false, &error);
        if (!dm)
            qWarning("%s", qPrintable(error));
        return dm ? m_set->target() : QString();
    }
    // For what only a data file has (its folder, journal, lock, backups) or what does not touch
    // the data.
    bool fileOnly()
    {
        // The engine is fixed for the whole test function by init, so the answer does not change
        // within one run.
        return !m_set->isServer();
    }
    std::unique_ptr<TestSupport::TDataSet> m_set;
    const TProgramFolder *m_folder = nullptr;
};

// A macro because QSKIP returns from the function it is written in; it has to expand inside the
// test function for the rest of that test to be skipped.
#define FILE_ONLY()                                                                                                    \
    if (!fileOnly())                                                                                                   \
        QSKIP("the same on either engine, or a data file's own");

void TestAdmin::init()
{
    // Runs before every test function and every data row; replacing m_set drops the previous run's
    // folder and server database, so no run sees another's files.
    m_set = std::make_unique<TestSupport::TDataSet>();
    if (!m_set->isValid())
        QSKIP(qPrintable(m_set->reason()));
    // m_folder points into m_set and is valid only while that data set lives; it is reset here
    // each time.
    m_folder = &m_set->folder();
    QVERIFY(m_folder->isValid());
}

// Each row is a malformed command line that must be rejected before any file is touched; usage()
// also checks that the relative x.qy never appears in the working folder.
void TestAdmin::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList();
    QTest::newRow("unknown command") << QStringList{u"frobnicate"_s};
    QTest::newRow("init without file") << QStringList{u"init"_s};
    QTest::newRow("unknown option") << QStringList{u"check"_s, u"x.qy"_s, u"--fast"_s};
    QTest::newRow("demo count not a number") << QStringList{u"demo"_s, u"x.qy"_s, u"--vouchers"_s, u"many"_s};
    QTest::newRow("demo option without value") << QStringList{u"demo"_s, u"x.qy"_s, u"--seed"_s};
    QTest::newRow("demo bad end date") << QStringList{u"demo"_s, u"x.qy"_s, u"--end"_s, u"2024-02-30"_s};
    QTest::newRow("unknown report") << QStringList{u"report"_s, u"nothing"_s, u"x.qy"_s};
    QTest::newRow("getpay with a money report's option")
        << QStringList{u"report"_s, u"getpay"_s, u"x.qy"_s, u"--base"_s, u" and 0=0"_s};
    QTest::newRow("settlements without an index") << QStringList{u"report"_s, u"settlements"_s, u"x.qy"_s};
    QTest::newRow("settlements index not a number") << QStringList{u"report"_s, u"settlements"_s, u"x.qy"_s, u"DS1"_s};
    // Zero as a settlements index is rejected at the command line, as a number that is not a
    // number is, since no receivable or payable can have it.
    QTest::newRow("settlements index zero") << QStringList{u"report"_s, u"settlements"_s, u"x.qy"_s, u"0"_s};
    QTest::newRow("user without command") << QStringList{u"user"_s};
    QTest::newRow("user unknown command") << QStringList{u"user"_s, u"show"_s, u"x.qy"_s};
    // Five digits where rights take six binary digits; the next row gives six digits but one of
    // them is not 0 or 1.
    QTest::newRow("user rights short") << QStringList{u"user"_s, u"rights"_s, u"x.qy"_s, u"张三"_s, u"11010"_s};
    QTest::newRow("user add rights not binary") << QStringList{u"user"_s, u"add"_s, u"x.qy"_s, u"张三"_s, u"120100"_s};
    QTest::newRow("user rights with a password") << QStringList{u"user"_s, u"rights"_s, u"x.qy"_s, u"张三"_s,
                                                                u"110100"_s, u"--password-stdin"_s};
    QTest::newRow("user delete without name") << QStringList{u"user"_s, u"delete"_s, u"x.qy"_s};
    QTest::newRow("list rename without new value") << QStringList{u"list"_s, u"rename"_s, u"x.qy"_s, u"业务员"_s, u"本人"_s};
    QTest::newRow("list show with a value") << QStringList{u"list"_s, u"show"_s, u"x.qy"_s, u"业务员"_s, u"本人"_s};
    QTest::newRow("list unknown command") << QStringList{u"list"_s, u"clear"_s, u"x.qy"_s, u"业务员"_s};
}

// Only on the file row, since these arguments never reach a data set and would test the same thing
// twice.
void TestAdmin::usage()
{
    FILE_ONLY();
    QFETCH(QStringList, arguments);
    const auto r = RunAdmin(arguments);
    // 2 is the exit code for a bad command line, kept apart from 1, which the tool uses for
    // refusals and failures.
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.err.contains(u"用法"_s));
    QVERIFY(!QFile::exists(u"x.qy"_s));
}

void TestAdmin::initAndCheck()
{
    FILE_ONLY();
    const QString file = m_folder->filePath(u"新账.qy"_s);
    auto r = RunAdmin({u"init"_s, file});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(Schema::IsDataFile(file, nullptr));
    // A second init on an existing file is refused with exit 1 and a message that it will not
    // overwrite; the file stays a data file.
    r = RunAdmin({u"init"_s, file});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(u"不会覆盖"_s));
    // A folder that does not exist is not made for the new file.
    r = RunAdmin({u"init"_s, m_folder->filePath(u"missing/x.qy"_s)});
    QCOMPARE(r.exitCode, 1);

    r = RunAdmin({u"check"_s, file});
    QCOMPARE(r.exitCode, 0);
    // check prints a count per table: a freshly initialised file holds two users and one book.
    QVERIFY(r.out.contains(u"LoginUser 2"_s));
    QVERIFY(r.out.contains(u"Book 1"_s));

    QFile junk(m_folder->filePath(u"junk.qy"_s));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("plain text, not a data file");
    junk.close();
    // A file of plain text is named as no data file, while a missing file gets a message of its
    // own.
    r = RunAdmin({u"check"_s, junk.fileName()});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(u"不是青柚流水帐的数据文件"_s));
    r = RunAdmin({u"check"_s, m_folder->filePath(u"none.qy"_s)});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(u"不存在"_s));
}

// Each row is a statement run on a fresh data file behind the tool's back, the exit code check
// must give, and the text it must print.
void TestAdmin::checkRefusals_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    QTest::newRow("foreign trigger") << u"CREATE TRIGGER wipe AFTER INSERT ON MoneyRecord BEGIN "
                                        "DELETE FROM MoneyRecord WHERE MoneyIndex <> new.MoneyIndex; END"_s
                                     << 1 << u"触发器 wipe"_s;
    QTest::newRow("foreign view") << u"CREATE VIEW Everything AS SELECT * FROM Book"_s << 1 << u"视图 Everything"_s;
    // One above Schema::Version in SQLite's user_version makes the file look written by a newer
    // schema, which check refuses.
    QTest::newRow("newer version") << u"PRAGMA user_version = %1"_s.arg(Schema::Version + 1) << 1
                                   << u"数据文件由更新版本的程序创建"_s;
    // An index of another program's is only noted: exit 0 and the note on standard output.
    QTest::newRow("extra index") << u"CREATE INDEX MyRemarks ON MoneyRecord (MoneyRemark)"_s << 0
                                 << u"注意：另外建立的索引 MyRemarks"_s;
}

void TestAdmin::checkRefusals()
{
    FILE_ONLY();
    QFETCH(QString, statement);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    QVERIFY(m_folder->createDataFile());
    {
        // The raw connection lives in its own block, so it is closed before the tool opens the
        // file.
        TestSupport::RawConnection raw(m_folder->dataFile());
        QVERIFY(raw.exec(statement));
    }
    const auto r = RunAdmin({ u"check"_s, m_folder->dataFile() });
    QCOMPARE(r.exitCode, exitCode);
    // Notes go to standard output with exit 0, refusals to standard error; both texts are printed
    // when the lookup fails.
    QVERIFY2((exitCode == 0 ? r.out : r.err).contains(says), qPrintable(r.out + r.err));
}

void TestAdmin::checkRecoversHotJournal()
{
    FILE_ONLY();
    QString error;
    // The fixture is opened and closed again only to write its rows, so the hot journal is left
    // over data the test knows.
    std::unique_ptr<TShareDM> dm = TestSupport::OpenFixture(*m_folder, false, &error);
    QVERIFY2(dm, qPrintable(error));
    dm.reset();
    const QString file = m_folder->dataFile();
    QVERIFY2(TestSupport::LeaveHotJournal(file, &error), qPrintable(error));

    // Read-only looks cannot roll it back: they say so, and never that it is no data file.
    QVERIFY(!Schema::IsDataFile(file, &error));
    QVERIFY2(error.contains(u"没有写完"_s) && !error.contains(u"不是青柚流水帐的数据文件"_s), qPrintable(error));

    // The check recovers it, says so, and finds every row as before the killed write.
    const auto r = RunAdmin({u"check"_s, file});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains(u"撤销了没有完成的写入"_s), qPrintable(r.out + r.err));
    // The fixture holds six vouchers; finding all six shows the rollback restored the rows as they
    // were before the killed write.
    QVERIFY(r.out.contains(u"MoneyRecord 6"_s));
    // After the rollback the journal beside the file is gone.
    QVERIFY(!QFileInfo::exists(file + u"-journal"_s));
}

void TestAdmin::checkBusyFile()
{
    FILE_ONLY();
    // Another program holds the write lock for longer than the check waits (5 s).
    QVERIFY(m_folder->createDataFile());
    TestSupport::RawConnection other(m_folder->dataFile());
    // The exclusive transaction keeps the write lock for the whole tool run, longer than check
    // waits.
    QVERIFY(other.exec(u"BEGIN EXCLUSIVE"_s));
    // A quick inspection with a short wait reports the file as busy rather than as damaged or as
    // no data file.
    const Schema::Report quick = Schema::InspectFile(m_folder->dataFile(), Schema::Depth::Quick, 100);
    QCOMPARE(quick.health, Schema::Health::Busy);
    const auto r = RunAdmin({u"check"_s, m_folder->dataFile()});
    // Rolled back right after the tool returns, before any comparison, so the lock is released
    // even when a later check fails.
    QVERIFY(other.exec(u"ROLLBACK"_s));
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(u"正在被另一个程序使用"_s), qPrintable(r.err));
    QVERIFY(!r.err.contains(u"不是青柚流水帐的数据文件"_s));
}

// Runs on both engines: passwords live in the LoginUser table of either.
void TestAdmin::passwd()
{
    QVERIFY(m_set->create());
    const QString file = m_set->target();
    // Reopens the data set on each call, so every read sees what the last tool run stored; errors
    // are not checked, and a failed read shows as a mismatch afterwards.
    const auto storedKey = [&] {
        TShareDM dm;
        dm.OpenDataFile(file);
        TRecordSet rows;
        QString error;
        dm.RunQuery(u"select UserKey from LoginUser where UserName='管理员'"_s, &rows, &error);
        return rows.value(0, 0).toString();
    };
    // The password comes on standard input and the trailing newline is not part of it.
    auto r = RunAdmin({u"passwd"_s, file, u"管理员"_s, u"--password-stdin"_s}, "新密码123\n");
    QCOMPARE(r.exitCode, 0);
    QVERIFY(TLoginUser::PasswordMatches(storedKey(), u"新密码123"_s));

    // What the stored form cannot give back is refused, and the old password kept: blanks at
    // either end, characters outside GBK.
    for (const QByteArray &typed : {" padded \n"_ba, "\x01ctrl\n"_ba, QString(u"密码😀\n"_s).toUtf8()}) {
        r = RunAdmin({u"passwd"_s, file, u"管理员"_s, u"--password-stdin"_s}, typed);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(u"密码没有修改"_s), qPrintable(r.err));
        QVERIFY(TLoginUser::PasswordMatches(storedKey(), u"新密码123"_s));
    }
    // The last refusal names the character that cannot be stored.
    QVERIFY(r.err.contains(u"😀"_s));

    // A user name that does not exist is refused with its own message.
    r = RunAdmin({u"passwd"_s, file, u"老板"_s, u"--password-stdin"_s}, "x\n");
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(u"没有这个用户"_s));

    // An empty line clears the password.
    r = RunAdmin({u"passwd"_s, file, u"管理员"_s, u"--password-stdin"_s}, "\n");
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(storedKey(), QString());

    // A missing data file fails the same command with exit 1.
    r = RunAdmin({u"passwd"_s, m_folder->filePath(u"none.qy"_s), u"管理员"_s, u"--password-stdin"_s}, "x\n");
    QCOMPARE(r.exitCode, 1);
}

// The expected `user list` text is sorted by name in code-point order: O'Hara (ASCII) comes first,
// then 会 (U+4F1A), 出 (U+51FA) and 管 (U+7BA1).
void TestAdmin::userCommands_data()
{
    // Each row runs on a file that has the user 会计 (110100, password kj'1) besides the two
    // reserved ones.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QString>("listed"); // `user list` afterwards
    const QString before = u"会计\t110100\n出纳\t011000\n管理员\t111111\n"_s;
    // An apostrophe in the name checks that names are quoted on their way into SQL.
    QTest::newRow("add without password") << QStringList{u"add"_s, u"O'Hara"_s, u"000001"_s} << QByteArray() << 0
                                          << u"用户【O'Hara】添加成功！"_s << u"O'Hara\t000001\n"_s + before;
    QTest::newRow("add taken name") << QStringList{u"add"_s, u"会计"_s, u"111111"_s} << QByteArray() << 1
                                    << u"该用户信息已经存在"_s << before;
    QTest::newRow("add refused password") << QStringList{u"add"_s, u"张三"_s, u"111111"_s, u"--password-stdin"_s}
                                          << QByteArray("pw \n") << 1
                                          << TLoginUser::PasswordProblem(u"pw "_s) << before;
    QTest::newRow("rights") << QStringList{u"rights"_s, u"会计"_s, u"011111"_s} << QByteArray() << 0
                            << u"用户【会计】信息及授权修改成功！"_s << QString(before).replace(u"110100"_s, u"011111"_s);
    // The two reserved users cannot have their rights changed or be deleted, and the list stays as
    // it was.
    QTest::newRow("rights of the cashier") << QStringList{u"rights"_s, u"出纳"_s, u"111111"_s} << QByteArray() << 1
                                           << u"【管理员】与【出纳】是系统保留用户，不允许修改权限！"_s
                                           << u"会计\t110100\n出纳\t011000\n管理员\t111111\n"_s;
    QTest::newRow("rights of nobody") << QStringList{u"rights"_s, u"老板"_s, u"111111"_s} << QByteArray() << 1
                                      << u"没有这个用户：老板"_s << u"会计\t110100\n出纳\t011000\n管理员\t111111\n"_s;
    QTest::newRow("delete") << QStringList{u"delete"_s, u"会计"_s} << QByteArray() << 0 << u"用户【会计】删除成功！"_s
                            << u"出纳\t011000\n管理员\t111111\n"_s;
    QTest::newRow("delete the administrator") << QStringList{u"delete"_s, u"管理员"_s} << QByteArray() << 1
                                              << u"【管理员】与【出纳】是系统保留用户，不允许删除！"_s
                                              << u"会计\t110100\n出纳\t011000\n管理员\t111111\n"_s;
    QTest::newRow("delete nobody") << QStringList{u"delete"_s, u"老板"_s} << QByteArray() << 1
                                   << u"没有这个用户：老板"_s << u"会计\t110100\n出纳\t011000\n管理员\t111111\n"_s;
}

void TestAdmin::userCommands()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    QFETCH(QString, listed);
    QVERIFY(m_set->create());
    const QString file = m_set->target();
    // Every row starts from the same extra user; the apostrophe in its password is quoted on the
    // way in and must still match at the end.
    auto r = RunAdmin({u"user"_s, u"add"_s, file, u"会计"_s, u"110100"_s, u"--password-stdin"_s}, "kj'1\n");
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, u"用户【会计】添加成功！\n"_s);

    // The file goes right after the sub-command, as `user <command> FILE ...` expects it.
    arguments.insert(1, file);
    r = RunAdmin(QStringList{u"user"_s} + arguments, input);
    QCOMPARE(r.exitCode, exitCode);
    // Refusals go to standard error, never as a question.
    const QString expected = (exitCode == 0 ? QString() : u"qybook-admin: "_s) + says + u'\n';
    QCOMPARE(exitCode == 0 ? r.out : r.err, expected);
    r = RunAdmin({u"user"_s, u"list"_s, file});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, listed);

    // The password went through the cipher and is the one the login accepts.
    TShareDM dm;
    QVERIFY(dm.OpenDataFile(file));
    TRecordSet rows;
    QString error;
    QVERIFY(dm.RunQuery(u"select UserName, UserKey from LoginUser"_s, &rows, &error));
    // Every user left must match the password it was given: 会计's own, and the empty password for
    // the others, O'Hara included.
    for (int i = 0; i < rows.recordCount(); ++i) {
        const QString name = rows.value(i, 0).toString();
        const QString key = rows.value(i, 1).toString();
        QVERIFY2(TLoginUser::PasswordMatches(key, name == u"会计"_s ? u"kj'1"_s : QString()), qPrintable(name));
    }
}

// Runs on both engines, since these parameter lists are rows in the data set.
void TestAdmin::listCommands()
{
    QString error;
    std::unique_ptr<TShareDM> dm = TestSupport::OpenFixture(*m_set, false, &error);
    QVERIFY2(dm, qPrintable(error));
    dm.reset();
    const QString file = m_set->target();
    const auto list = [&](const QStringList &arguments) {
        // Builds `list <command> FILE <category> [values]` from a list that starts with the
        // command.
        return RunAdmin(QStringList{u"list"_s, arguments.first(), file} + arguments.mid(1));
    };
    auto r = list({u"show"_s, u"支付方式"_s});
    QCOMPARE(r.exitCode, 0);
    const QString payMethods = u"现金\n银行转账\n微信支付\n支付宝\n刷卡\n"_s;
    // The fixture's payment methods, in the order the tool shows them.
    QCOMPARE(r.out, payMethods);

    r = list({u"add"_s, u"支付方式"_s, u"O'Neil 卡"_s});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, u"参数类别：【支付方式】参数值：【O'Neil 卡】添加成功\n"_s);
    // A value already in the category is refused with the tool-name prefix on standard error.
    r = list({u"add"_s, u"支付方式"_s, u"现金"_s});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, u"qybook-admin: 参数类别：【支付方式】参数值：【现金】该参数已经存在！\n"_s);
    r = list({u"add"_s, u"客户"_s, u"张三"_s});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(u"没有这个参数类别：客户"_s));
    // A value of only a blank counts as empty and is refused.
    r = list({u"add"_s, u"支付方式"_s, u" "_s});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(u"请输入参数值"_s));

    // A rename asks nothing and reaches the income and expense vouchers.
    r = list({u"rename"_s, u"支付方式"_s, u"现金"_s, u"现钞"_s});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, u"参数类别：【支付方式】参数值：【现金】修改为：【现钞】修改成功！\n"_s);
    r = RunAdmin({u"sql"_s, file, u"select MoneyPay, count(*) as n from MoneyRecord group by MoneyPay order by MoneyPay"_s});
    // Every voucher that had the old value now has the new one: four of them after the rename.
    QCOMPARE(r.out, u"MoneyPay\tn\n刷卡\t1\n现钞\t4\n银行转账\t1\n"_s);
    // Renaming from the old value again fails, since it is no longer in the category.
    r = list({u"rename"_s, u"支付方式"_s, u"现金"_s, u"现款"_s});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, u"qybook-admin: 参数类别：【支付方式】中没有参数值：【现金】\n"_s);

    r = list({u"delete"_s, u"支付方式"_s, u"刷卡"_s});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, u"参数类别：【支付方式】参数值：【刷卡】删除成功\n"_s);
    // A second delete of the same value fails.
    r = list({u"delete"_s, u"支付方式"_s, u"刷卡"_s});
    QCOMPARE(r.exitCode, 1);
    r = list({u"show"_s, u"支付方式"_s});
    // The value added earlier comes last in the list, after the values that were there before.
    QCOMPARE(r.out, u"现钞\n银行转账\n微信支付\n支付宝\nO'Neil 卡\n"_s);
    // Vouchers keep a deleted value.
    r = RunAdmin({u"sql"_s, file, u"select count(*) as n from MoneyRecord where MoneyPay='刷卡'"_s});
    QCOMPARE(r.out, u"n\n1\n"_s);

    // An unknown category fails for show as it did for add.
    r = list({u"show"_s, u"客户"_s});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(u"没有这个参数类别：客户"_s));
    r = list({u"show"_s, u"业务员"_s});
    QCOMPARE(r.out, u"本人\n"_s);
}

void TestAdmin::backup()
{
    FILE_ONLY();
    QVERIFY(m_folder->createDataFile());
    const QString dir = m_folder->filePath(u"备份"_s);
    QVERIFY(QDir().mkpath(dir));
    // Given a folder, the tool names the copy ProposedBackupName of today plus .qy and prints that
    // path.
    auto r = RunAdmin({u"backup"_s, m_folder->dataFile(), dir});
    QCOMPARE(r.exitCode, 0);
    const QString expected = QDir(dir).filePath(TShareDM::ProposedBackupName(QDate::currentDate()) + u".qy"_s);
    QVERIFY2(Schema::IsDataFile(expected, nullptr), qPrintable(r.out + r.err));
    QVERIFY(r.out.contains(expected));

    // Given a file path, the copy goes to exactly that path.
    r = RunAdmin({u"backup"_s, m_folder->dataFile(), m_folder->filePath(u"a.qy"_s)});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(Schema::IsDataFile(m_folder->filePath(u"a.qy"_s), nullptr));

    // A target whose folder does not exist fails with a message; a missing source fails too.
    r = RunAdmin({u"backup"_s, m_folder->dataFile(), m_folder->filePath(u"no/such/dir/b.qy"_s)});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(!r.err.isEmpty());
    r = RunAdmin({u"backup"_s, m_folder->filePath(u"none.qy"_s), dir});
    QCOMPARE(r.exitCode, 1);
}

void TestAdmin::restore()
{
    FILE_ONLY();
    QVERIFY(m_folder->createDataFile());
    const QString file = m_folder->dataFile();
    const QString backup = m_folder->filePath(u"backup.qy"_s);
    QCOMPARE(RunAdmin({u"backup"_s, file, backup}).exitCode, 0);
    {
        TShareDM dm;
        QVERIFY(dm.OpenDataFile(file));
        // The fresh file's one book is deleted, so the file (0 books) and the backup (1 book) can
        // be told apart by a count.
        QCOMPARE(dm.ExecSQL(u"delete from Book"_s), 1);
    }
    // Opens the given file anew for every count and ignores errors, so an unreadable file counts
    // as 0.
    const auto books = [&](const QString &f) {
        TShareDM dm;
        dm.OpenDataFile(f);
        TRecordSet rows;
        QString error;
        dm.RunQuery(u"select count(*) from Book"_s, &rows, &error);
        return rows.value(0, 0).toInt();
    };

    // Not while the program has the file open.
    {
        TShareDM running;
        // true opens the file exclusively, as the running program holds it, so restore must refuse
        // while it is open and leave the file unchanged.
        QVERIFY(running.OpenDataFile(file, true));
        const auto r = RunAdmin({u"restore"_s, backup, file});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains(u"正在被"_s));
        QCOMPARE(books(file), 0);
    }
    QFile junk(m_folder->filePath(u"junk.qy"_s));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("junk");
    junk.close();
    // A source that is not a data file is refused.
    auto r = RunAdmin({u"restore"_s, junk.fileName(), file});
    QCOMPARE(r.exitCode, 1);
    // A backup that carries its own trigger is refused, naming it.
    const QString armed = m_folder->filePath(u"armed.qy"_s);
    // A copy of a valid backup with a trigger of another program in it, to show that restore
    // inspects the source as check does.
    QVERIFY(QFile::copy(backup, armed));
    {
        TestSupport::RawConnection raw(armed);
        QVERIFY(raw.exec(u"CREATE TRIGGER wipe AFTER INSERT ON MoneyRecord BEGIN DELETE FROM MoneyRecord; END"_s));
    }
    r = RunAdmin({u"restore"_s, armed, file});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(u"触发器 wipe"_s), qPrintable(r.err));
    QCOMPARE(books(file), 0);
    // A target that is not a data file is not overwritten.
    r = RunAdmin({u"restore"_s, backup, junk.fileName()});
    QCOMPARE(r.exitCode, 1);
    // The four bytes "junk" are still there: the target was left as it was.
    QCOMPARE(QFileInfo(junk.fileName()).size(), qint64(4));

    // Every replaced file is kept under its own name, and the message says where.
    QStringList kept;
    // Two restores over the same file: the first replaces a file with 0 books, the second one with
    // 2 (the restored book plus the one inserted here). Each kept file must hold the count it had.
    for (const int before : {0, 2}) {
        if (before == 2) {
            TShareDM dm;
            QVERIFY(dm.OpenDataFile(file));
            QCOMPARE(dm.ExecSQL(u"insert into Book (BookName) values ('第二本')"_s), 1);
        }
        r = RunAdmin({u"restore"_s, backup, file});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(books(file), 1);
        const QRegularExpressionMatch m =
            QRegularExpression(u"原来的数据保存在：(.*QYBook\\.qy\\.before-restore-\\d{8}-\\d{6}(-\\d+)?)\n"_s).match(r.out);
        QVERIFY2(m.hasMatch(), qPrintable(r.out));
        kept << m.captured(1);
        QCOMPARE(books(kept.last()), before);
    }
    QVERIFY(kept.at(0) != kept.at(1));
    QCOMPARE(books(kept.at(0)), 0);
    // The staged copy used during the restore does not remain after it.
    QVERIFY(!QFileInfo::exists(TAccessDatabase::StagedRestoreName(file)));
    // Restoring into a folder that has no data file yet.
    r = RunAdmin({u"restore"_s, backup, m_folder->filePath(u"fresh.qy"_s)});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(books(m_folder->filePath(u"fresh.qy"_s)), 1);
}

void TestAdmin::restoreIntoReadOnlyFolder()
{
    FILE_ONLY();
    // No lock file can be made beside the data file: told as such, not as "in use".
    QVERIFY(m_folder->createDataFile());
    const QString backup = m_folder->filePath(u"backup.qy"_s);
    QCOMPARE(RunAdmin({u"backup"_s, m_folder->dataFile(), backup}).exitCode, 0);
    const QString folder = m_folder->filePath(u"readonly"_s);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(backup, folder + u"/QYBook.qy"_s));
    // The owner keeps full access to the test folder, while others may only enter and read it, so
    // the unprivileged user of the root case can reach the backup.
    QVERIFY(QFile::setPermissions(m_folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                        | QFile::ReadOther | QFile::ExeOther));
    QVERIFY(QFile::setPermissions(backup, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    // No write permission on the target folder, so no lock file can be made beside the data file.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    const QStringList arguments{u"restore"_s, backup, folder + u"/QYBook.qy"_s};
    TestSupport::AdminResult r;
    // Root ignores the permission bits, so the refusal would not happen; as root the tool runs as
    // uid and gid 65534 with no extra groups instead.
    if (::geteuid() != 0) {
        r = RunAdmin(arguments);
    } else {
        // Permissions do not hold for root: run it as nobody.
        const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_s);
        if (setpriv.isEmpty())
            QSKIP("running as root without setpriv");
        QProcess p;
        p.start(setpriv, QStringList{u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s,
                                     qEnvironmentVariable("QY_ADMIN")}
                             + arguments);
        QVERIFY(p.waitForFinished(60000));
        r.exitCode = p.exitCode();
        r.err = QString::fromUtf8(p.readAllStandardError());
    }
    // Write permission comes back before the checks, so the temporary folder can still be removed
    // when a check fails.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(r.exitCode, 1);
    // The reason given is the read-only folder, not a file in use by another program.
    QVERIFY2(r.err.contains(u"只读"_s) && !r.err.contains(u"正在被"_s), qPrintable(r.err));
}

void TestAdmin::demo()
{
    FILE_ONLY();
    const QString a = m_folder->filePath(u"a.qy"_s);
    const QString b = m_folder->filePath(u"b.qy"_s);
    // A fixed seed and end date: two runs with these options must produce the same data.
    const QStringList options{u"--vouchers"_s, u"2000"_s, u"--seed"_s, u"42"_s, u"--end"_s, u"2024-06-30"_s};
    auto r = RunAdmin(QStringList{u"demo"_s, a} + options);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(RunAdmin(QStringList{u"demo"_s, b} + options).exitCode, 0);
    QCOMPARE(RunAdmin({u"check"_s, a}).exitCode, 0);

    const QString all = u"select * from MoneyRecord order by MoneyIndex"_s;
    const auto ra = RunAdmin({u"sql"_s, a, all});
    QCOMPARE(ra.out, RunAdmin({u"sql"_s, b, all}).out); // same seed, same data
    // One header line plus one line per voucher: 2000 vouchers give 2001 newlines.
    QCOMPARE(ra.out.count(u'\n'), 2001);

    const auto stats = RunAdmin({u"sql"_s, a,
                                 u"select count(*) as n, min(MoneyDate) as first, max(MoneyDate) as last,"
                                 " count(distinct MoneyAdmin) as admins, count(distinct MoneyBook) as books,"
                                 " Sum(iif(MoneyGetPay>0,1,0)) as settlements from MoneyRecord"_s});
    const QStringList v = stats.out.split(u'\n').at(1).split(u'\t');
    QCOMPARE(v.at(0), u"2000"_s);
    // The earliest date may not be before the start of the ten years that end on the end date.
    QVERIFY(v.at(1) >= u"2014-07-01"_s);
    QCOMPARE(v.at(2) <= u"2024-06-30"_s, true);
    QCOMPARE(v.at(3), u"3"_s);
    QVERIFY(v.at(4).toInt() > 10);
    QVERIFY(v.at(5).toInt() > 0);
    // Settlements never exceed what they settle, and no voucher has a serial of another day.
    const auto over = RunAdmin({u"sql"_s, a,
                                u"select count(*) from (select GetPayIndex, GetPaySum, Sum(MoneySum) as s from GetPayRecord,"
                                " MoneyRecord where MoneyGetPay=GetPayIndex group by GetPayIndex, GetPaySum) as t"
                                " where s > GetPaySum + 0.001"_s});
    QCOMPARE(over.out.split(u'\n').at(1), u"0"_s);
    const auto serials = RunAdmin({u"sql"_s, a,
                                   u"select count(*) from MoneyRecord where substr(MoneySerial,4,8) <> replace(MoneyDate,'-','')"_s});
    QCOMPARE(serials.out.split(u'\n').at(1), u"0"_s);

    // demo, like init, will not write over an existing file.
    r = RunAdmin(QStringList{u"demo"_s, a} + options);
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(u"不会覆盖"_s));
}

void TestAdmin::sql()
{
    const QString file = fixtureFile();
    QVERIFY(!file.isEmpty());
    // The date between # signs and InStr are accepted on either engine. The expected row shows
    // that 'o''b' (one escaped quote) matches O'Brien regardless of case, and that a null
    // MoneyGetPay prints as an empty cell.
    auto r = RunAdmin({u"sql"_s, file,
                       u"select MoneySerial, MoneyDate, MoneyUser, MoneySum, MoneyGetPay from MoneyRecord where 0=0"
                       "  and  InStr(MoneyUser,'o''b') and MoneyDate <= #2009-01-05#"_s});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, u"MoneySerial\tMoneyDate\tMoneyUser\tMoneySum\tMoneyGetPay\n"
                    "SZ-20090105001\t2009-01-05\tO'Brien\t30.5\t\n"_s);

    r = RunAdmin({u"sql"_s, file, u"select nonsense from Nowhere"_s});
    QCOMPARE(r.exitCode, 1);
    // A failing statement names the table on standard error and prints no header on standard
    // output.
    QVERIFY(r.err.contains(u"Nowhere"_s));
    QVERIFY(r.out.isEmpty());

    r = RunAdmin({u"sql"_s, file, u"delete from MoneyRecord where MoneyDate = #2009-01-06#"_s});
    QCOMPARE(r.exitCode, 0);
    // The fixture has two vouchers on 2009-01-06, and the count of changed rows appears on
    // standard error.
    QVERIFY(r.err.contains(u"2"_s));
    r = RunAdmin({u"sql"_s, m_folder->filePath(u"none.qy"_s), u"select 1"_s});
    QCOMPARE(r.exitCode, 1);
}

void TestAdmin::reportMoney()
{
    const QString file = fixtureFile();
    QVERIFY(!file.isEmpty());
    auto r = RunAdmin({u"report"_s, u"money"_s, file});
    QCOMPARE(r.exitCode, 0);
    QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    // A header line and the fixture's six vouchers.
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines.at(0), u"MoneyIndex\tMoneySerial\tMoneyDate\tMoneyBook\tMoneyUser\tMoneyIn\tMoneyOut\tMoneySum2"
                          "\tMoneyBalance\tMoneyClerk\tMoneyReason\tMoneyPay\tMoneyRemark"_s);
    QCOMPARE(lines.at(1), u"1\tSZ-20090104001\t2009-01-04\t现金\t张三\t100\t0\t100\t100\t\t销售收入\t现金\t"_s);
    QVERIFY(lines.at(6).startsWith(u"6\tSZ-20090106002\t2009-01-06\t工商银行\t李四\t0\t120\t-120\t429.5\t"_s));

    // One day, as a user without the review right sees it.
    r = RunAdmin({u"report"_s, u"money"_s, file, u"--user"_s, u"出纳"_s, u"--date"_s, u" and MoneyDate = #2009-01-06#"_s});
    QCOMPARE(r.exitCode, 0);
    lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(1).section(u'\t', 8, 8), u"169.5"_s);
    QCOMPARE(lines.at(2).section(u'\t', 8, 8), u"49.5"_s);
    r = RunAdmin({u"report"_s, u"money"_s, file, u"--base"_s, u" and  InStr(MoneyBook,'现金')"_s});
    // With the book filter the last balance counts only that book's vouchers.
    QCOMPARE(r.out.split(u'\n', Qt::SkipEmptyParts).last().section(u'\t', 8, 8), u"569.5"_s);

    r = RunAdmin({u"report"_s, u"money"_s, file, u"--user"_s, u"老板"_s});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(u"没有这个用户"_s));
    // An SQL fragment that refers to no column makes the report fail instead of printing a partial
    // result.
    r = RunAdmin({u"report"_s, u"money"_s, file, u"--base"_s, u" and Nope=1"_s});
    QCOMPARE(r.exitCode, 1);
}

void TestAdmin::reportGetPay()
{
    const QString file = fixtureFile();
    QVERIFY(!file.isEmpty());
    // GetSum is the amount of a receivable, PaySum the negative amount of a payable, GetPayMoney
    // what is settled, and GetPayBalance what is left.
    const QString header = u"GetPayIndex\tGetPaySerial\tGetPayDate\tGetPayBook\tGetPayUser\tGetSum\tPaySum\tGetPayMoney"
                           "\tGetPayBalance\tGetPayClerk\tGetPayRemark\n"_s;
    auto r = RunAdmin({u"report"_s, u"getpay"_s, file});
    QCOMPARE(r.exitCode, 0);
    // Receivable 1000 with 500 settled leaves 500; payable −500 with −120 settled leaves −500 −
    // (−120) = −380.
    QCOMPARE(r.out, header + u"1\tDS20090104001\t2009-01-04\t现金\t张三\t1000\t0\t500\t500\t\t\n"
                             "2\tDF20090105001\t2009-01-05\t工商银行\t李四\t0\t-500\t-120\t-380\t\t\n"_s);

    // As the calendar on 2009-01-05 shows it: settlements up to that day.
    r = RunAdmin({u"report"_s, u"getpay"_s, file, u"--getpay"_s, u" and GetPayDate <= #2009-01-05#"_s, u"--money"_s,
                  u" and MoneyDate <= #2009-01-05#"_s});
    QCOMPARE(r.exitCode, 0);
    // Up to 2009-01-05 only the 300 settlement counts (1000 − 300 = 700), and the payable has no
    // settlement yet.
    QCOMPARE(r.out, header + u"1\tDS20090104001\t2009-01-04\t现金\t张三\t1000\t0\t300\t700\t\t\n"
                             "2\tDF20090105001\t2009-01-05\t工商银行\t李四\t0\t-500\t0\t-500\t\t\n"_s);

    // A user without the review right: his own rows with his own settlements.
    r = RunAdmin({u"report"_s, u"getpay"_s, file, u"--user"_s, u"出纳"_s});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, header + u"2\tDF20090105001\t2009-01-05\t工商银行\t李四\t0\t-500\t-120\t-380\t\t\n"_s);

    // Cents add up without noise.
    QCOMPARE(RunAdmin({u"sql"_s, file, u"update MoneyRecord set MoneySum=0.1 where MoneyIndex=3"_s}).exitCode, 0);
    QCOMPARE(RunAdmin({u"sql"_s, file, u"update MoneyRecord set MoneySum=0.2 where MoneyIndex=5"_s}).exitCode, 0);
    r = RunAdmin({u"report"_s, u"getpay"_s, file});
    QVERIFY2(r.out.contains(u"\t1000\t0\t0.3\t999.7\t"_s), qPrintable(r.out));

    r = RunAdmin({u"report"_s, u"getpay"_s, file, u"--user"_s, u"老板"_s});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(u"没有这个用户"_s));
    r = RunAdmin({u"report"_s, u"getpay"_s, file, u"--getpay"_s, u" and Nope=1"_s});
    QCOMPARE(r.exitCode, 1);
    // A failing fragment leaves standard output empty, with no header printed first.
    QVERIFY(r.out.isEmpty());
    QCOMPARE(RunAdmin({u"report"_s, u"getpay"_s, m_folder->filePath(u"none.qy"_s)}).exitCode, 1);
}

void TestAdmin::reportSettlements()
{
    const QString file = fixtureFile();
    QVERIFY(!file.isEmpty());
    const QString header = u"MoneyIndex\tMoneySerial\tMoneyDate\tMoneyBook\tMoneySum\tTotalSum\tBalanceSum\tMoneyClerk"
                           "\tMoneyReason\tMoneyPay\tMoneyRemark\n"_s;
    auto r = RunAdmin({u"report"_s, u"settlements"_s, file, u"1"_s});
    QCOMPARE(r.exitCode, 0);
    // TotalSum runs over the settlements and BalanceSum is what is left: 1000 − 300 = 700, then
    // 1000 − 500 = 500.
    QCOMPARE(r.out, header + u"3\tSZ-20090105002\t2009-01-05\t现金\t300\t300\t700\t\t销售收入\t现金\t\n"
                             "5\tSZ-20090106001\t2009-01-06\t现金\t200\t500\t500\t\t销售收入\t现金\t\n"_s);

    // 管理员 pays on 出纳's payable too: 出纳 sees his own settlements only, counted with every one.
    QCOMPARE(RunAdmin({u"sql"_s, file,
                       u"insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneySum, MoneyAdmin,"
                       " MoneyGetPay) values ('SZ-20090105009', '财务支出', '2009-01-05', '工商银行', 400, '管理员', 2),"
                       " ('SZ-20090107001', '财务支出', '2009-01-07', '工商银行', 80, '出纳', 2)"_s})
                 .exitCode,
             0);
    // The three settlements of payable 2 in date order are 400 (管理员, 01-05), 120 (01-06) and 80
    // (01-07). 出纳 sees only the 120 and the 80, but the totals still count the 400: 520 and 600,
    // leaving 500 − 520 = −20 and 500 − 600 = −100.
    r = RunAdmin({u"report"_s, u"settlements"_s, file, u"2"_s, u"--user"_s, u"出纳"_s});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, header + u"6\tSZ-20090106002\t2009-01-06\t工商银行\t120\t520\t-20\t\t进货支出\t银行转账\t\n"
                             "8\tSZ-20090107001\t2009-01-07\t工商银行\t80\t600\t-100\t\t\t\t\n"_s);
    // On a receivable someone else entered he sees none.
    r = RunAdmin({u"report"_s, u"settlements"_s, file, u"1"_s, u"--user"_s, u"出纳"_s});
    QCOMPARE(r.exitCode, 0);
    // Only the header: 出纳 did not enter receivable 1, so none of its settlements are shown to him.
    QCOMPARE(r.out, header);

    r = RunAdmin({u"report"_s, u"settlements"_s, file, u"99"_s});
    QCOMPARE(r.exitCode, 1);
    // An index with no receivable or payable is named in the error, and nothing is printed on
    // standard output.
    QVERIFY(r.err.contains(u"99"_s));
    QVERIFY(r.out.isEmpty());
}

void TestAdmin::getPayFiguresOnDemoData()
{
    // The demo is always made as a file; on the server row it is migrated into the test database
    // and the reports are read from there.
    const QString demo = m_folder->filePath(u"demo.qy"_s);
    QCOMPARE(RunAdmin({u"demo"_s, demo, u"--vouchers"_s, u"3000"_s, u"--getpays"_s, u"400"_s, u"--seed"_s, u"7"_s,
                       u"--end"_s, u"2024-06-30"_s})
                 .exitCode,
             0);
    // On a server: the same data copied there.
    const QString file = m_set->isServer() ? m_set->target() : demo;
    if (m_set->isServer())
        QCOMPARE(RunAdmin({u"migrate"_s, demo, file}).exitCode, 0);
    // The rows as they are stored, worked out by hand.
    struct Voucher
    {
        qint64 index, getPay;
        QString date, kind, admin;
        double sum;
    };
    struct GetPay
    {
        qint64 index;
        QString date, kind, admin;
        double sum;
    };
    QList<Voucher> vouchers;
    QMap<qint64, GetPay> getPays;
    {
        // Reads the stored rows over a plain connection, so the expected figures do not depend on
        // the code that makes the reports.
        TestSupport::RawConnection raw(file);
        QSqlQuery q(raw.db());
        QVERIFY(q.exec(u"select MoneyIndex, MoneyGetPay, MoneyDate, MoneyKind, MoneyAdmin, MoneySum from MoneyRecord"
                       " where MoneyGetPay is not null"_s));
        while (q.next())
            vouchers.append({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString(), q.value(3).toString(),
                             q.value(4).toString(), q.value(5).toDouble()});
        QVERIFY(q.exec(u"select GetPayIndex, GetPayDate, GetPayKind, GetPayAdmin, GetPaySum from GetPayRecord"_s));
        while (q.next())
            getPays.insert(q.value(0).toLongLong(), {q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                                                     q.value(3).toString(), q.value(4).toDouble()});
    }
    QCOMPARE(getPays.size(), 400);
    QVERIFY(vouchers.size() > 300);
    // Money is compared in whole cents, rounded, so differences in floating-point summation do not
    // matter.
    const auto cents = [](const QString &text) { return qRound64(text.toDouble() * 100); };
    const auto centsOf = [](double value) { return qRound64(value * 100); };

    // The report: for everyone, and as 出纳 sees it on a day in the middle.
    const QString day = u"2023-09-30"_s;
    // An empty user runs the full report; 出纳 runs with the date limits the calendar uses for that
    // day.
    for (const QString &user : {QString(), u"出纳"_s}) {
        QStringList arguments = {u"report"_s, u"getpay"_s, file};
        if (!user.isEmpty())
            arguments << u"--user"_s << user << u"--getpay"_s << u" and GetPayDate <= #"_s + day + u'#' << u"--money"_s
                      << u" and MoneyDate <= #"_s + day + u'#';
        const auto r = RunAdmin(arguments);
        QCOMPARE(r.exitCode, 0);
        const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
        QMap<qint64, QStringList> rows;
        for (const QString &line : lines.mid(1))
            rows.insert(line.section(u'\t', 0, 0).toLongLong(), line.split(u'\t'));
        int expectedRows = 0;
        for (const GetPay &g : std::as_const(getPays)) {
            // For 出纳 only his own receivables and payables up to the day count, and only his own
            // settlements up to the day are summed.
            if (!user.isEmpty() && (g.admin != user || g.date > day))
                continue;
            ++expectedRows;
            const bool receivable = g.kind == u"待收记账"_s;
            double settled = 0;
            for (const Voucher &v : std::as_const(vouchers)) {
                if (v.getPay != g.index || (!user.isEmpty() && (v.admin != user || v.date > day)))
                    continue;
                // Income counts as positive and expense as negative; for example, a payable of 500
                // settled by an expense of 120 gives −120 settled, −500 in PaySum and a balance of
                // −500 − (−120) = −380.
                settled += v.kind == u"财务收入"_s ? v.sum : -v.sum;
            }
            const QStringList row = rows.value(g.index);
            QVERIFY2(row.size() == 11, qPrintable(QString::number(g.index)));
            QCOMPARE(cents(row.at(5)), receivable ? centsOf(g.sum) : 0);
            QCOMPARE(cents(row.at(6)), receivable ? 0 : -centsOf(g.sum));
            QCOMPARE(cents(row.at(7)), centsOf(settled));
            QCOMPARE(cents(row.at(8)), centsOf((receivable ? g.sum : -g.sum) - settled));
            // Plain decimals: no grouping, no exponent, at most two places.
            for (int c = 5; c <= 8; ++c)
                QVERIFY2(QRegularExpression(u"^-?\\d+(\\.\\d{1,2})?$"_s).match(row.at(c)).hasMatch(), qPrintable(row.at(c)));
        }
        // No extra rows either: the report has exactly the rows the filter above lets through.
        QCOMPARE(rows.size(), expectedRows);
    }

    // The settlement lists of the receivables and payables with the most settlements.
    QMap<qint64, int> settlementCount;
    // Counts settlements per receivable or payable; the map's keys are in ascending index order.
    for (const Voucher &v : std::as_const(vouchers))
        settlementCount[v.getPay] += 1;
    int checked = 0;
    // Walks the indexes in ascending order and takes the first 15 that have at least two
    // settlements; the final comparison requires that 15 were found.
    for (auto it = settlementCount.cbegin(); it != settlementCount.cend() && checked < 15; ++it) {
        if (it.value() < 2)
            continue;
        ++checked;
        const GetPay g = getPays.value(it.key());
        for (const QString &user : {QString(), u"出纳"_s}) {
            QStringList arguments = {u"report"_s, u"settlements"_s, file, QString::number(g.index)};
            if (!user.isEmpty())
                arguments << u"--user"_s << user;
            const auto r = RunAdmin(arguments);
            QCOMPARE(r.exitCode, 0);
            QList<Voucher> mine;
            for (const Voucher &v : std::as_const(vouchers)) {
                if (v.getPay == g.index)
                    mine.append(v);
            }
            // The list's expected order: by date, then by index within a day.
            std::sort(mine.begin(), mine.end(), [](const Voucher &a, const Voucher &b) {
                return a.date != b.date ? a.date < b.date : a.index < b.index;
            });
            QStringList expected;
            double total = 0;
            for (const Voucher &v : std::as_const(mine)) {
                // The running total counts every settlement before the user filter, so hidden rows
                // still move the totals of the rows shown.
                total += v.sum;
                // A restricted user sees a settlement only when both the settlement and the
                // receivable or payable are his own.
                if (!user.isEmpty() && (v.admin != user || g.admin != user))
                    continue;
                expected << QString::number(v.index) + u' ' + QString::number(centsOf(v.sum)) + u' '
                                + QString::number(centsOf(total)) + u' ' + QString::number(centsOf(g.sum - total));
            }
            QStringList got;
            for (const QString &line : r.out.split(u'\n', Qt::SkipEmptyParts).mid(1))
                got << line.section(u'\t', 0, 0) + u' ' + QString::number(cents(line.section(u'\t', 4, 4))) + u' '
                           + QString::number(cents(line.section(u'\t', 5, 5))) + u' '
                           + QString::number(cents(line.section(u'\t', 6, 6)));
            QCOMPARE(got, expected);
        }
    }
    QCOMPARE(checked, 15);
}

void TestAdmin::calendar()
{
    FILE_ONLY();
    auto r = RunAdmin({u"calendar"_s, u"2009-01-20"_s, u"2009-01-21"_s});
    QCOMPARE(r.exitCode, 0);
    // One line per day: the date, the solar term or lunar day, and the year's name.
    QCOMPARE(r.out, u"2009-01-20\t大寒\t戊子牛年\n2009-01-21\t廿六\t戊子牛年\n"_s);
    r = RunAdmin({u"calendar"_s, u"2009-02-04"_s, u"2009-02-04"_s});
    QCOMPARE(r.out, u"2009-02-04\t立春\t己丑牛年\n"_s);
    // A reversed range or an impossible date is a command-line error (2); a range starting before
    // 1980 fails with 1.
    QCOMPARE(RunAdmin({u"calendar"_s, u"2009-01-21"_s, u"2009-01-20"_s}).exitCode, 2);
    QCOMPARE(RunAdmin({u"calendar"_s, u"2009-13-01"_s, u"2009-12-31"_s}).exitCode, 2);
    QCOMPARE(RunAdmin({u"calendar"_s, u"1979-12-31"_s, u"1980-01-01"_s}).exitCode, 1);
    r = RunAdmin({u"calendar"_s, u"1980-01-01"_s, u"2099-12-31"_s});
    QCOMPARE(r.exitCode, 0);
    // Every day from 1980 to 2099: 120 years of 365 days plus 30 leap days give 43830 lines.
    QCOMPARE(r.out.count(u'\n'), int(QDate(1980, 1, 1).daysTo(QDate(2099, 12, 31))) + 1);
}

void TestAdmin::bench()
{
    const QString demo = m_folder->filePath(u"bench.qy"_s);
    QCOMPARE(RunAdmin({u"demo"_s, demo, u"--vouchers"_s, u"3000"_s, u"--end"_s, u"2024-06-30"_s}).exitCode, 0);
    // On a server: the same data copied there.
    const QString file = m_set->isServer() ? m_set->target() : demo;
    if (m_set->isServer())
        QCOMPARE(RunAdmin({u"migrate"_s, demo, file}).exitCode, 0);
    // One run per case is enough here, since only the presence of each case line is checked.
    auto r = RunAdmin({u"bench"_s, file, u"--runs"_s, u"1"_s});
    QCOMPARE(r.exitCode, 0);
    for (const QString &line : {u"收支单据报表，全部单据"_s, u"收支单据报表，一天的单据"_s, u"账簿总览"_s,
                                u"三个财务状况面板"_s, u"待收待付单据报表，全部"_s,
                                u"待收待付单据报表，全部，无审查权的用户"_s, u"结算列表（结算最多的一张待收待付）"_s,
                                u"结算列表，无审查权的用户"_s})
        QVERIFY2(r.out.contains(line), qPrintable(r.out));
    QVERIFY(r.out.contains(u"日期：2024-06-30"_s));
    // The column label shows which engine the figures come from.
    QVERIFY(r.out.contains(m_set->isServer() ? u"服务器一栏"_s : u"SQLite 一栏"_s));
    // A statement that fails makes the benchmark fail rather than time an error.
    r = RunAdmin({u"bench"_s, file, u"--sql"_s, u"select * from Nowhere"_s});
    QCOMPARE(r.exitCode, 1);
}

// The JSON is one object in the order scripts were promised, every case timed and budgeted, the
// statements' cases beside the raw SQLite figure.
void TestAdmin::benchJson()
{
    FILE_ONLY();
    const QString file = m_folder->filePath(u"bench.qy"_s);
    QCOMPARE(RunAdmin({u"demo"_s, file, u"--vouchers"_s, u"2000"_s, u"--end"_s, u"2024-06-30"_s}).exitCode, 0);
    const auto r = RunAdmin({u"bench"_s, file, u"--runs"_s, u"3"_s, u"--json"_s});
    QCOMPARE(r.exitCode, 0);
    // The whole JSON is printed on a single line.
    QCOMPARE(r.out.count(u'\n'), 1);
    QVERIFY2(r.out.startsWith(u"{\"vouchers\": 2000, \"cases\": [{\"name\": "_s), qPrintable(r.out));
    static const QRegularExpression order(
        u"^\\{\"vouchers\": \\d+, \"cases\": \\[.*\\], \"peak_rss_mb\": [0-9.]+\\}\n$"_s);
    QVERIFY2(order.match(r.out).hasMatch(), qPrintable(r.out));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &parseError);
    QVERIFY2(doc.isObject(), qPrintable(parseError.errorString()));
    const QJsonObject root = doc.object();
    QCOMPARE(root.value(u"vouchers"_s).toInt(), 2000);
    QVERIFY(root.value(u"peak_rss_mb"_s).toDouble() > 1);
    QStringList names;
    for (const QJsonValue &v : root.value(u"cases"_s).toArray()) {
        const QJsonObject c = v.toObject();
        const QString name = c.value(u"name"_s).toString();
        names << name;
        // -1 as the default makes a missing key fail the min >= 0 check.
        const double min = c.value(u"min_ms"_s).toDouble(-1), median = c.value(u"median_ms"_s).toDouble(-1),
                     max = c.value(u"max_ms"_s).toDouble(-1);
        QVERIFY2(min >= 0 && min <= median && median <= max, qPrintable(name));
        QVERIFY2(c.value(u"budget_ms"_s).toDouble() > 0, qPrintable(name));
        // raw_sqlite_ms only where statements were run.
        QVERIFY2(c.keys().size() == 5 || (c.keys().size() == 6 && c.contains(u"raw_sqlite_ms"_s)), qPrintable(name));
    }
    for (const QString &expected : {u"收支单据报表，全部单据（含累计）"_s, u"三个财务状况面板（15 个汇总）"_s,
                                     u"选日：财务统计，不分组（含面板）"_s, u"自定义统计，按月和账簿"_s,
                                     u"导出 .xlsx（全部单据，写临时文件）"_s, u"启动到登录（打开数据文件）"_s})
        QVERIFY2(names.contains(expected), qPrintable(expected));
    // The first case is the full money report, which carries the raw SQLite figure.
    const QJsonObject report = root.value(u"cases"_s).toArray().first().toObject();
    QVERIFY(report.value(u"raw_sqlite_ms"_s).toDouble() > 0);
    // Within 1.3 times SQLite (and 300 ms at this size).
    QVERIFY(report.value(u"budget_ms"_s).toDouble() <= 1.3 * report.value(u"raw_sqlite_ms"_s).toDouble() + 0.1);
    // The order of the keys inside a case, as promised.
    static const QRegularExpression caseKeys(u"\\{\"name\": \"[^\"]+\", \"budget_ms\": [0-9.]+, \"min_ms\": [0-9.]+, "
                                             "\"median_ms\": [0-9.]+, \"max_ms\": [0-9.]+(, \"raw_sqlite_ms\": [0-9.]+)?\\}"_s);
    // Each case object must match the key order, and the number of matches must equal the number
    // of cases parsed.
    QCOMPARE(r.out.count(caseKeys), int(names.size()));
}

void TestAdmin::exportMoney_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("rows"); // data rows in the sheet, -1: no file
    // The data rows each option leaves of the fixture's six vouchers; -1 means no file may be
    // written.
    QTest::newRow("all") << QStringList() << 0 << 6;
    QTest::newRow("a day") << QStringList{u"--date"_s, u" and MoneyDate = #2009-01-06#"_s} << 0 << 2;
    QTest::newRow("as the cashier sees it") << QStringList{u"--user"_s, u"出纳"_s} << 0 << 3;
    QTest::newRow("one book") << QStringList{u"--base"_s, u" and MoneyBook='工商银行'"_s} << 0 << 2;
    QTest::newRow("nothing matches") << QStringList{u"--date"_s, u" and MoneyDate = #2030-01-01#"_s} << 1 << -1;
    QTest::newRow("unknown user") << QStringList{u"--user"_s, u"老板"_s} << 1 << -1;
    QTest::newRow("bad fragment") << QStringList{u"--base"_s, u" and Nope=1"_s} << 1 << -1;
    // An option the export does not know is a command-line error (2).
    QTest::newRow("unknown option") << QStringList{u"--sheet"_s, u"x"_s} << 2 << -1;
}

void TestAdmin::exportMoney()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(int, rows);
    const QString file = fixtureFile();
    QVERIFY(!file.isEmpty());
    const QString out = m_folder->filePath(u"导出.xlsx"_s);
    const auto r = RunAdmin(QStringList{u"export"_s, u"money"_s, file, out} + options);
    QCOMPARE(r.exitCode, exitCode);
    // The file exists exactly when a sheet was expected, so a failing export leaves nothing
    // behind.
    QCOMPARE(QFile::exists(out), rows >= 0);
    if (rows < 0) {
        QVERIFY(!r.err.isEmpty());
        return;
    }
    QVERIFY2(r.out.contains(QString::number(rows)), qPrintable(r.out));
    // Without unzip the sheet's contents go unchecked; the exit code, the file and the count on
    // standard output are still tested.
    if (QStandardPaths::findExecutable(u"unzip"_s).isEmpty())
        return;
    QProcess unzip;
    unzip.start(u"unzip"_s, {u"-p"_s, out, u"xl/worksheets/sheet1.xml"_s});
    QVERIFY(unzip.waitForFinished(10000));
    const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
    // The report's columns under their titles, the balance included.
    QVERIFY(sheet.contains(u"<dimension ref=\"A1:L%1\"/>"_s.arg(rows + 1)));
    for (const QString &title : {u"单据编号"_s, u"累计"_s, u"备注"_s})
        QVERIFY2(sheet.contains(title), qPrintable(title));
}

// A whole data set copied to the other engine and back shows the same reports everywhere.
void TestAdmin::migrate()
{
    const QString demo = m_folder->filePath(u"demo.qy"_s);
    QCOMPARE(RunAdmin({u"demo"_s, demo, u"--vouchers"_s, u"800"_s, u"--getpays"_s, u"80"_s, u"--seed"_s, u"5"_s, u"--end"_s,
                 u"2024-06-30"_s})
                 .exitCode,
        0);
    // On the server, into the empty database made for the test; else into another file.
    const QString copy = m_set->isServer() ? m_set->target() : m_folder->filePath(u"copy.qy"_s);
    const QString back = m_folder->filePath(u"back.qy"_s);
    auto r = RunAdmin({u"migrate"_s, demo, copy});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // migrate reports the rows it copied per table: all 800 vouchers.
    QVERIFY2(r.out.contains(u"MoneyRecord：800 行"_s), qPrintable(r.out));
    r = RunAdmin({u"migrate"_s, copy, back});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(RunAdmin({u"check"_s, copy}).exitCode, 0);

    const QList<QStringList> reports = {
        {u"money"_s},
        {u"money"_s, u"--user"_s, u"出纳"_s, u"--date"_s, u" and MoneyDate between #2024-03-01# and #2024-03-31#"_s},
        {u"getpay"_s},
        {u"books"_s, u"--date"_s, u"2023-12-31"_s},
        {u"summary"_s, u"--date"_s, u"2024-05-15"_s},
        {u"stats"_s, u"--type"_s, u"3"_s, u"--group"_s, u",MoneyBook"_s},
        {u"stats"_s, u"--type"_s, u"0"_s, u"--group"_s, u",MoneyReason,MoneyUser"_s},
    };
    for (const QStringList &report : reports) {
        const auto run = [&](const QString &file) {
            return RunAdmin(QStringList{u"report"_s, report.first(), file} + report.mid(1));
        };
        const auto original = run(demo);
        QCOMPARE(original.exitCode, 0);
        // More than a header line, so a report that came out empty on every file could not pass.
        QVERIFY(original.out.count(u'\n') > 1);
        for (const QString &other : {copy, back}) {
            const auto same = run(other);
            QVERIFY2(same.exitCode == 0, qPrintable(same.err));
            QVERIFY2(same.out == original.out, qPrintable(report.join(u' ') + u"\n"_s + same.out.left(2000)));
        }
    }
    // Keys continue after the copied ones: a new voucher gets the next index.
    r = RunAdmin({u"sql"_s, copy,
        u"insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneySum) values ('NEW1', '财务收入',"
        " #2024-07-01#, null, 1)"_s});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = RunAdmin({u"sql"_s, copy, u"select max(MoneyIndex) as m from MoneyRecord"_s});
    // The first voucher inserted after the copy gets 801, one past the 800 copied indexes.
    QCOMPARE(r.out, u"m\n801\n"_s);
    // The totals' triggers the copy set aside are back in place (and enabled, on a server).
    r = RunAdmin({u"check"_s, copy});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.out.startsWith(m_set->isServer() ? u"数据库正常："_s : u"数据文件正常："_s), qPrintable(r.out));

    // A target that holds data is never touched; a missing source is told.
    r = RunAdmin({u"migrate"_s, demo, copy});
    QCOMPARE(r.exitCode, 1);
    // A target that already holds data is refused, and the message depends on the engine.
    QVERIFY(r.err.contains(m_set->isServer() ? u"已经有数据表"_s : u"已经存在"_s));
    r = RunAdmin({u"migrate"_s, m_folder->filePath(u"none.qy"_s), m_folder->filePath(u"x.qy"_s)});
    QCOMPARE(r.exitCode, 1);
    // A missing source fails without creating the target file.
    QVERIFY(!QFile::exists(m_folder->filePath(u"x.qy"_s)));
}

// A server database backs up into a data file (in one snapshot), also through the automatic ring,
// and is restored from one at once.
void TestAdmin::serverBackupAndRestore()
{
    // The file row is skipped: the backup and restore tests cover data files.
    if (fileOnly())
        QSKIP("a data file's backups and restores are tested by backup and restore");
    const QString uri = fixtureFile();
    QVERIFY(!uri.isEmpty());
    const QString backup = m_folder->filePath(u"备份.qy"_s);
    auto r = RunAdmin({u"backup"_s, uri, backup});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(RunAdmin({u"check"_s, backup}).exitCode, 0);
    const QString report = RunAdmin({u"report"_s, u"money"_s, uri}).out;
    // The backup file gives the same money report as the database it came from.
    QCOMPARE(RunAdmin({u"report"_s, u"money"_s, backup}).out, report);

    // Changed after the backup, then restored: the backup's rows, keys and totals again.
    QCOMPARE(RunAdmin({u"sql"_s, uri, u"delete from MoneyRecord where MoneyIndex in (1,3)"_s}).exitCode, 0);
    QCOMPARE(RunAdmin({u"sql"_s, uri, u"update Book set BookName='新名' where BookName='现金2'"_s}).exitCode, 0);
    QVERIFY(RunAdmin({u"report"_s, u"money"_s, uri}).out != report);
    const QString changed = RunAdmin({u"report"_s, u"money"_s, uri}).out;
    r = RunAdmin({u"restore"_s, backup, uri});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(RunAdmin({u"report"_s, u"money"_s, uri}).out, report);
    // The rows it replaced are kept in a data file, and said where.
    const QString kept = r.out.section(u"原来的数据保存在："_s, 1).trimmed();
    QVERIFY2(QFile::exists(kept), qPrintable(r.out));
    QCOMPARE(RunAdmin({u"report"_s, u"money"_s, kept}).out, changed);
    QString error;
    // An empty list of differences means the restored database equals the backup, keys and totals
    // included.
    QVERIFY2(DataCopy::Differences(backup, uri, &error).isEmpty(), qPrintable(error));
    // Something that is not a data file is refused and changes nothing.
    QFile junk(m_folder->filePath(u"junk.qy"_s));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a database");
    junk.close();
    r = RunAdmin({u"restore"_s, junk.fileName(), uri});
    QCOMPARE(r.exitCode, 1);
    // After the refused restore the report is the same as before it.
    QCOMPARE(RunAdmin({u"report"_s, u"money"_s, uri}).out, report);

    // The automatic ring of a program working on the server.
    TShareDM dm(m_folder->path());
    QVERIFY2(dm.OpenDataFile(uri, false, &error), qPrintable(error));
    // CreateMaintenance is called before Maintenance() is used.
    dm.CreateMaintenance();
    dm.Maintenance()->BackupDirectory = m_folder->filePath(u"ring"_s);
    // RunAutoBackup returns the path it wrote, or an empty string with LastError() saying why.
    const QString written = dm.Maintenance()->RunAutoBackup();
    QVERIFY2(!written.isEmpty(), qPrintable(dm.Maintenance()->LastError()));
    QVERIFY(Schema::IsDataFile(written, &error));
    QVERIFY(DataCopy::Differences(written, uri, &error).isEmpty());
}

void TestAdmin::printPdf_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("income and expense") << QStringList{u"money"_s} << 0;
    QTest::newRow("receivable and payable") << QStringList{u"getpay"_s} << 0;
    QTest::newRow("statistics by book") << QStringList{u"stats"_s, u"--group"_s, u",MoneyBook"_s} << 0;
    // No voucher matches, so the report fails with 1 and writes no PDF.
    QTest::newRow("nothing matches")
        << QStringList{u"money"_s, u"--date"_s, u" and MoneyDate = #2030-01-01#"_s} << 1;
}

void TestAdmin::printPdf()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    const QString file = fixtureFile();
    QVERIFY(!file.isEmpty());
    const QString out = m_folder->filePath(u"列表.pdf"_s);
    // The data set goes right after the report name, as `report <name> FILE ...` expects it.
    arguments.insert(1, file);
    const auto r = RunHeadless(qEnvironmentVariable("QY_ADMIN"), QStringList{u"report"_s} + arguments
            + QStringList{u"--pdf"_s, out});
    QVERIFY2(r.exitCode == exitCode, qPrintable(r.err));
    QCOMPARE(QFile::exists(out), exitCode == 0);
    if (exitCode != 0)
        return;
    QVERIFY2(r.out.startsWith(u"已写入 1 页："_s), qPrintable(r.out));
    QFile pdf(out);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // The file must start with the PDF header.
    QVERIFY(pdf.read(5) == "%PDF-");
}

void TestAdmin::printPdfTemplateProblems()
{
    const QString file = fixtureFile();
    QVERIFY(!file.isEmpty());
    // A copy of the tool in a folder of its own: its templates are the ones beside it.
    const QString folder = m_folder->filePath(u"program"_s);
    QVERIFY(QDir().mkpath(folder + u"/Report"_s));
    const QString admin = folder + u"/qybook-admin"_s;
    QVERIFY(QFile::copy(qEnvironmentVariable("QY_ADMIN"), admin));
    const QString out = m_folder->filePath(u"列表.pdf"_s);
    const QStringList arguments = {u"report"_s, u"money"_s, file, u"--pdf"_s, out};

    auto r = RunHeadless(admin, arguments);
    QCOMPARE(r.exitCode, 1);
    // With an empty Report folder, the error names the template's full path under the copied tool.
    QVERIFY2(r.err.contains(u"找不到报表模板文件"_s) && r.err.contains(folder + u"/Report/LReport.fr3"_s),
        qPrintable(r.err));

    QFile broken(folder + u"/Report/LReport.fr3"_s);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // A template whose height is not a number: the tool must name the file, fail, and write no
    // PDF.
    broken.write("<report><page paperWidth=\"297\"><pageHeader height=\"abc\"/></page></report>");
    broken.close();
    r = RunHeadless(admin, arguments);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(u"LReport.fr3"_s) && r.err.contains(u"有错误"_s), qPrintable(r.err));
    QVERIFY(!QFile::exists(out));

    // QFile::copy does not overwrite an existing file, so the broken template is removed first.
    QVERIFY(QFile::remove(broken.fileName()));
    QVERIFY(QFile::copy(qEnvironmentVariable("QY_SOURCE_DIR") + u"/data/Report/LReport.fr3"_s, broken.fileName()));
    r = RunHeadless(admin, arguments);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(QFile::exists(out));
}

// The test process needs no GUI; the PDF output happens in the separate tool process.
QTEST_GUILESS_MAIN(TestAdmin)
#include "tst_admin.moc"
