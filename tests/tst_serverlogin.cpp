// Connecting to a server whose role must give a password: from ~/.pgpass, or asked at start.
#include "AppSetup.h"
#include "DataModule.h"
#include "LoginForm.h"
#include "MainForm.h"
#include "ServerUri.h"
#include "TestSupport.h"
#include "TestSupportGui.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QStringList g_logged;
QtMessageHandler g_previousHandler = nullptr;

// Everything the program writes to its log, to look for the password in it.
void keepMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_logged << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

bool writeFile(const QString &path, const QByteArray &content, QFile::Permissions permissions)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size()
           && f.setPermissions(permissions);
}

// libpq ignores a password file that others may read.
bool writePgpass(const QString &path, const QString &password)
{
    return writeFile(path, QByteArray("*:*:*:qybook_login:") + password.toUtf8() + '\n', QFile::ReadOwner | QFile::WriteOwner);
}

int voucherCount(const QString &target)
{
    TShareDM dm;
    TRecordSet rows;
    QString error;
    if (!dm.OpenDataFile(target, false, &error) || !dm.RunQuery(u"select count(*) from MoneyRecord"_s, &rows, &error))
        return -1;
    return rows.value(0, 0).toInt();
}

} // namespace

class TestServerLogin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void startWithPassword_data();
    void startWithPassword();
    void adminTool_data();
    void adminTool();

private:
    // Answers the program's password questions through the dialog, in order: a null text
    // cancels. What each question said is kept.
    void answerPasswordQuestions(const QStringList &answers);
    // Files under `dir` (recursively, hidden ones too) whose content holds the password.
    QStringList filesWithSecret(const QString &dir) const;

    QString m_loginServer; // the password role's URI on the test server, without the password
    QString m_secret;
    std::unique_ptr<TestSupport::TDataSet> m_set;
    QString m_uri; // the data set's database as the password role
    QString m_home;
    QStringList m_questions;
    QStringList m_answers;
    QTimer *m_answerer = nullptr;
};

void TestServerLogin::initTestCase()
{
    const QString state = qEnvironmentVariable("QY_PG_STATE");
    QFile login(state + u".login"_s);
    QFile secret(state + u".secret"_s);
    if (!qEnvironmentVariableIsEmpty("QYBOOK_TEST_PG") || state.isEmpty() || !login.open(QIODevice::ReadOnly)
        || !secret.open(QIODevice::ReadOnly)) {
        QString why;
        if (TestSupport::ServerUri(&why).isEmpty())
            QSKIP(qPrintable(why));
        QSKIP("the PostgreSQL test server has no role that must give a password (tools/pg-test-server.sh makes one)");
    }
    m_loginServer = QString::fromUtf8(login.readAll()).trimmed();
    m_secret = QString::fromUtf8(secret.readAll()).trimmed();
    QVERIFY(ServerUri::IsServerUri(m_loginServer));
    QVERIFY(m_secret.size() >= 8);
    // Only what each test gives: no password from the environment of whoever runs the tests.
    qunsetenv("PGPASSWORD");
    qunsetenv("PGPASSFILE");
    g_previousHandler = qInstallMessageHandler(keepMessage);
    AppSetup::Initialise(*qobject_cast<QApplication *>(QCoreApplication::instance()));
}

void TestServerLogin::cleanupTestCase()
{
    qInstallMessageHandler(g_previousHandler);
}

void TestServerLogin::init()
{
    TestSupport::ResetSettings();
    m_set = std::make_unique<TestSupport::TDataSet>(true);
    if (!m_set->isValid())
        QSKIP(qPrintable(m_set->reason()));
    QString error;
    {
        std::unique_ptr<TShareDM> dm = TestSupport::OpenFixture(*m_set, false, &error);
        QVERIFY2(dm, qPrintable(error));
    }
    ServerUri::TAddress address;
    QVERIFY(ServerUri::Parse(m_set->target(), &address, &error));
    m_uri = ServerUri::WithDatabase(m_loginServer, address.database);
    // The program folder names the database as the role that must give a password.
    QVERIFY(writeFile(m_set->folder().filePath(u"QYBook.conn"_s), m_uri.toUtf8() + '\n',
                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    m_home = m_set->folder().filePath(u"home"_s);
    TestSupport::UseHome(m_home);
    qunsetenv("PGPASSFILE");
    m_questions.clear();
    g_logged.clear();
}

void TestServerLogin::cleanup()
{
    delete m_answerer;
    m_answerer = nullptr;
    qunsetenv("PGPASSFILE");
    m_set.reset();
}

void TestServerLogin::answerPasswordQuestions(const QStringList &answers)
{
    m_answers = answers;
    m_answerer = new QTimer;
    connect(m_answerer, &QTimer::timeout, m_answerer, [this] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QInputDialog *>(w);
            if (!dialog || !dialog->isVisible() || dialog->objectName() != u"ServerPasswordDialog"_s)
                continue;
            m_questions << dialog->labelText();
            auto *edit = dialog->findChild<QLineEdit *>();
            auto *buttons = dialog->findChild<QDialogButtonBox *>();
            if (!edit || !buttons || m_answers.isEmpty()) {
                dialog->reject(); // an unexpected question is left unanswered
                return;
            }
            const QString answer = m_answers.takeFirst();
            if (answer.isNull()) {
                QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
                return;
            }
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
            edit->clear();
            QTest::keyClicks(edit, answer);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            return;
        }
    });
    m_answerer->start(10);
}

QStringList TestServerLogin::filesWithSecret(const QString &dir) const
{
    QStringList found;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(m_secret.toUtf8()))
            found << path;
    }
    return found;
}

void TestServerLogin::startWithPassword_data()
{
    QTest::addColumn<QString>("pgpass"); // none, right, wrong, or "elsewhere" (right, named by PGPASSFILE)
    QTest::addColumn<QStringList>("answers"); // "right", "wrong", "" (nothing typed) or a null text (cancel)
    QTest::addColumn<bool>("connects");
    const QString cancel;
    QTest::newRow("~/.pgpass gives it: no question") << u"right"_s << QStringList() << true;
    QTest::newRow("PGPASSFILE gives it: no question") << u"elsewhere"_s << QStringList() << true;
    QTest::newRow("asked, right answer") << u"none"_s << QStringList{u"right"_s} << true;
    QTest::newRow("wrong answer, asked again") << u"none"_s << QStringList{u"wrong"_s, u"right"_s} << true;
    QTest::newRow("nothing typed, asked again") << u"none"_s << QStringList{u""_s, u"right"_s} << true;
    QTest::newRow("cancelled") << u"none"_s << QStringList{cancel} << false;
    QTest::newRow("wrong answer, then cancelled") << u"none"_s << QStringList{u"wrong"_s, cancel} << false;
    QTest::newRow("~/.pgpass with a wrong password: asked") << u"wrong"_s << QStringList{u"right"_s} << true;
}

void TestServerLogin::startWithPassword()
{
    QFETCH(QString, pgpass);
    QFETCH(QStringList, answers);
    QFETCH(bool, connects);
    if (pgpass == u"right"_s || pgpass == u"wrong"_s)
        QVERIFY(writePgpass(m_home + u"/.pgpass"_s, pgpass == u"right"_s ? m_secret : m_secret + u"x"_s));
    if (pgpass == u"elsewhere"_s) {
        const QString file = m_set->folder().filePath(u"elsewhere.pgpass"_s);
        QVERIFY(writePgpass(file, m_secret));
        qputenv("PGPASSFILE", QFile::encodeName(file));
    }
    QStringList typed;
    for (const QString &a : std::as_const(answers))
        typed << (a.isNull() ? QString() : a == u"right"_s ? m_secret : a == u"wrong"_s ? m_secret.left(8) : u""_s);
    answerPasswordQuestions(typed);

    {
        TShareDM dm(m_set->folder().path());
        dm.UrlOpener = [](const QUrl &) { return true; };
        TFormMain form(dm);
        TestSupport::WhenShown<TFormLogin>([](TFormLogin *login) {
            login->cbxUserName->setCurrentIndex(login->cbxUserName->findText(u"出纳"_s));
            QTest::mouseClick(login->btnOK, Qt::LeftButton);
        });
        form.show();
        QTRY_VERIFY(connects ? dm.LoggedIn() : !form.isVisible());
        QCOMPARE(m_questions.size(), answers.size());
        for (qsizetype i = 0; i < m_questions.size(); ++i) {
            const QString &q = m_questions.at(i);
            // The label doubles '&' so that it shows as itself.
            QVERIFY2(q.contains(ServerUri::Display(m_uri).replace(u'&', u"&&"_s)), qPrintable(q));
            // From the second question on, the last answer was refused, and it says so.
            QCOMPARE(q.contains(u"密码不正确，请重新输入。"_s), i > 0);
        }
        if (connects) {
            QVERIFY(dm.IsServer());
            QCOMPARE(dm.DataFileName(), m_uri);
            QVERIFY(dm.MessageLog().isEmpty());
            // Later connections of this run (a backup reads over its own) need no question.
            dm.CreateMaintenance();
            const QString backup = m_set->folder().filePath(u"backup.qy"_s);
            QVERIFY2(dm.Maintenance()->Backup(backup), qPrintable(dm.Maintenance()->LastError()));
            QCOMPARE(voucherCount(backup), 6);
            QFile::remove(backup);
        } else {
            // Cancelled: the program ends quietly, having opened and written nothing.
            QVERIFY(dm.MessageLog().isEmpty());
            QVERIFY(!dm.IsConnected());
            QVERIFY(!dm.LoggedIn());
            QVERIFY(!form.FormLogin->isVisible());
        }
    }
    QCOMPARE(voucherCount(m_set->target()), 6);
    if (!connects) {
        // Nothing beside the connection file but the window's layout, which every close keeps.
        QStringList written = QDir(m_set->folder().path()).entryList(QDir::Files | QDir::Hidden);
        written.removeAll(u"DBGrid.ini"_s);
        written.removeAll(u"Postion.ini"_s);
        QCOMPARE(written, QStringList{u"QYBook.conn"_s});
    }
    // The password is nowhere but in the password files the test wrote.
    QStringList stored = filesWithSecret(m_set->folder().path()) + filesWithSecret(qEnvironmentVariable("XDG_CONFIG_HOME"));
    stored.removeAll(m_home + u"/.pgpass"_s);
    stored.removeAll(m_set->folder().filePath(u"elsewhere.pgpass"_s));
    QVERIFY2(stored.isEmpty(), qPrintable(stored.join(u", "_s)));
    for (const QString &line : std::as_const(g_logged))
        QVERIFY2(!line.contains(m_secret), "the password was written to the log");
}

void TestServerLogin::adminTool_data()
{
    QTest::addColumn<QString>("pgpass"); // the password in ~/.pgpass; null: no such file
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    QTest::newRow("~/.pgpass gives it") << u"right"_s << 0 << u"管理员\t"_s;
    QTest::newRow("no ~/.pgpass, no terminal: fails at once") << QString() << 1 << u"需要密码，但没有找到它的密码"_s;
    QTest::newRow("~/.pgpass with a wrong password") << u"wrong"_s << 1 << u"拒绝了密码：密码不正确"_s;
}

void TestServerLogin::adminTool()
{
    QFETCH(QString, pgpass);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    if (!pgpass.isNull())
        QVERIFY(writePgpass(m_home + u"/.pgpass"_s, pgpass == u"right"_s ? m_secret : m_secret + u"x"_s));
    // Standard input is no terminal here (a closed pipe): nobody could answer a question.
    const TestSupport::AdminResult r = TestSupport::RunAdmin({u"user"_s, u"list"_s, m_uri});
    QCOMPARE(r.exitCode, exitCode);
    const QString all = r.out + r.err;
    QVERIFY2(all.contains(said), qPrintable(all));
    if (exitCode != 0) {
        QVERIFY2(r.err.contains(u"~/.pgpass"_s), qPrintable(r.err));
        QVERIFY2(r.err.contains(ServerUri::Display(m_uri)), qPrintable(r.err));
    }
    QVERIFY(!all.contains(m_secret));
}

QTEST_MAIN(TestServerLogin)
#include "tst_serverlogin.moc"
