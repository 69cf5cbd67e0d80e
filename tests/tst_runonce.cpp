/*
 * Checks the program's single-instance guard, both by starting real copies of the program binary
 * and by calling TRunOnce directly. Each test gets a fresh program folder with the binary copied
 * beside a data file and private tmp, tmp2 and run folders. launch() starts copies with that
 * folder's home, runtime directory and a fixed display, and waitForLine() reads their standard
 * error for shown and raised lines. sessionKey, socketOutsideTmpdir and inProcessGuard test key
 * derivation and the local-socket exchange inside this process, and comesBackAsItWas tests
 * RaiseApplicationWindow on a minimised window.
 */
#include "RunOnceUnit.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMainWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

using namespace Qt::StringLiterals;

// Two real copies of the program: the second brings the first forward and quits.
class TestRunOnce : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void secondCopyRaisesTheFirst();
    void secondCopyRaisesTheOpenDialog();
    void crashedCopyLeavesNoGuard();
    void anotherTmpdirIsStillCaught();
    void anotherDisplayRunsItsOwnCopy();
    void inProcessGuard();
    void sessionKey_data();
    void sessionKey();
    void socketOutsideTmpdir();
    void comesBackAsItWas_data();
    void comesBackAsItWas();

private:
    // A copy of the program with this test's own home, runtime folder and display; `changes`
    // replaces variables of that environment.
    QProcess *launch(const QList<QPair<QString, QString>> &changes = {});
    bool waitForLine(QProcess *p, QByteArray *seen, const QByteArray &line, int ms = 15000);
    // Recreated in init for each test; every path the launched copies use lies inside it.
    std::unique_ptr<TestSupport::TProgramFolder> m_folder;
    // Every process launch() started; cleanup kills and deletes them all, even after a test fails
    // early.
    QList<QProcess *> m_processes;
    QString m_program;
};

void TestRunOnce::init()
{
    m_folder = std::make_unique<TestSupport::TProgramFolder>();
    QString error;
    QVERIFY2(m_folder->createDataFile(&error), qPrintable(error));
    // The program's folder is where the binary is: a copy beside the data file.
    m_program = m_folder->filePath(u"qybook"_s);
    // QY_QYBOOK must name the built program; the copy fails if it is unset or the file is missing.
    QVERIFY(QFile::copy(qEnvironmentVariable("QY_QYBOOK"), m_program));
    QVERIFY(QDir().mkpath(m_folder->filePath(u"tmp"_s)));
    QVERIFY(QDir().mkpath(m_folder->filePath(u"tmp2"_s)));
    QVERIFY(QDir().mkpath(m_folder->filePath(u"run"_s)));
    // Owner-only permissions, as a user's own runtime folder has.
    QVERIFY(QFile::setPermissions(m_folder->filePath(u"run"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestRunOnce::cleanup()
{
    // kill instead of a clean exit, with a five-second wait, so a copy left on a dialog cannot
    // hold up the next test.
    for (QProcess *p : std::as_const(m_processes)) {
        p->kill();
        p->waitForFinished(5000);
        delete p;
    }
    m_processes.clear();
}

QProcess *TestRunOnce::launch(const QList<QPair<QString, QString>> &changes)
{
    auto *p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Offscreen lets the copies run without a display server, so the DISPLAY set below acts only
    // as an environment value.
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"QYBOOK_TRACE"_s, u"1"_s);
    env.insert(u"HOME"_s, m_folder->filePath(u"home"_s));
    env.insert(u"XDG_CONFIG_HOME"_s, m_folder->filePath(u"config"_s));
    env.insert(u"TMPDIR"_s, m_folder->filePath(u"tmp"_s));
    // The guard lives in the user's runtime folder and is keyed by the display: private ones
    // keep other runs out.
    env.insert(u"XDG_RUNTIME_DIR"_s, m_folder->filePath(u"run"_s));
    env.insert(u"DISPLAY"_s, u":7"_s);
    // Removed so that a Wayland variable from the test's own session cannot take precedence over
    // DISPLAY, as the Wayland row of sessionKey shows it would.
    env.remove(u"WAYLAND_DISPLAY"_s);
    // Changes are applied last, so they override the defaults above.
    for (const auto &[name, value] : changes)
        env.insert(name, value);
    p->setProcessEnvironment(env);
    // Standard error is kept apart from standard output because it is the channel the tests read.
    p->setProcessChannelMode(QProcess::SeparateChannels);
    p->start(m_program, {});
    m_processes << p;
    return p;
}

bool TestRunOnce::waitForLine(QProcess *p, QByteArray *seen, const QByteArray &line, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        *seen += p->readAllStandardError();
        if (seen->contains(line))
            return true;
        if (p->state() == QProcess::NotRunning)
            return false;
        // Waits at most 100 ms for more output, so the timeout is checked regularly.
        p->waitForReadyRead(100);
    }
    return false;
}

void TestRunOnce::secondCopyRaisesTheFirst()
{
    QProcess *first = launch();
    QByteArray firstOut;
    QVERIFY2(waitForLine(first, &firstOut, "shown FormLogin"), firstOut.constData());

    QProcess *second = launch();
    // The second copy must exit on its own with code 0, after only reporting the running copy.
    QVERIFY(second->waitForFinished(15000));
    QCOMPARE(second->exitCode(), 0);
    const QByteArray secondOut = second->readAllStandardError();
    QVERIFY2(secondOut.contains("another copy is running"), secondOut.constData());
    QVERIFY2(!secondOut.contains("shown "), "the second copy must show nothing");
    // The first copy then logs that it raised a window, and it keeps running.
    QVERIFY2(waitForLine(first, &firstOut, "raised "), firstOut.constData());
    QCOMPARE(first->state(), QProcess::Running);
}

void TestRunOnce::secondCopyRaisesTheOpenDialog()
{
    QProcess *first = launch();
    QByteArray firstOut;
    QVERIFY2(waitForLine(first, &firstOut, "shown FormLogin"), firstOut.constData());
    QProcess *second = launch();
    QVERIFY(second->waitForFinished(15000));
    // The login dialog is the modal window open in the first copy: it is the one raised.
    QVERIFY2(waitForLine(first, &firstOut, "raised FormLogin"), firstOut.constData());
}

void TestRunOnce::crashedCopyLeavesNoGuard()
{
    QProcess *first = launch();
    QByteArray out;
    QVERIFY2(waitForLine(first, &out, "shown FormLogin"), out.constData());
    first->kill(); // no clean exit: the socket file stays behind
    first->waitForFinished(5000);
    QProcess *next = launch();
    QByteArray nextOut;
    // The stale socket must not stop the next copy: it shows the login dialog and does not report
    // another running copy.
    QVERIFY2(waitForLine(next, &nextOut, "shown FormLogin"), nextOut.constData());
    QVERIFY(!nextOut.contains("another copy is running"));
}

void TestRunOnce::anotherTmpdirIsStillCaught()
{
    // A terminal and the desktop's menu may set TMPDIR differently; it is one desktop all the same.
    QProcess *first = launch();
    QByteArray firstOut;
    QVERIFY2(waitForLine(first, &firstOut, "shown FormLogin"), firstOut.constData());
    // Only TMPDIR differs; the guard is keyed in XDG_RUNTIME_DIR, so the second copy still finds
    // the first.
    QProcess *second = launch({{u"TMPDIR"_s, m_folder->filePath(u"tmp2"_s)}});
    QVERIFY(second->waitForFinished(15000));
    const QByteArray secondOut = second->readAllStandardError();
    QVERIFY2(secondOut.contains("another copy is running"), secondOut.constData());
    QVERIFY2(waitForLine(first, &firstOut, "raised "), firstOut.constData());
}

void TestRunOnce::anotherDisplayRunsItsOwnCopy()
{
    // The same user on another display (another desktop session) gets a program of his own.
    QProcess *first = launch();
    QByteArray firstOut;
    QVERIFY2(waitForLine(first, &firstOut, "shown FormLogin"), firstOut.constData());
    // A different DISPLAY gives a different key, so the second copy starts normally.
    QProcess *second = launch({{u"DISPLAY"_s, u":8"_s}});
    QByteArray secondOut;
    QVERIFY2(waitForLine(second, &secondOut, "shown FormMain"), secondOut.constData());
    QVERIFY(!secondOut.contains("another copy is running"));
    // Gives the first copy time to log a raise it must never get.
    QTest::qWait(200);
    firstOut += first->readAllStandardError();
    QVERIFY2(!firstOut.contains("raised "), firstOut.constData());
}

void TestRunOnce::sessionKey_data()
{
    QTest::addColumn<QStringList>("environment"); // NAME=value
    QTest::addColumn<QString>("key");

    // Screen numbers and a unix prefix are dropped, so :0, :0.1 and unix:0 all give x11-:0, while
    // a host name stays: localhost:10.0 gives x11-localhost:10.
    QTest::newRow("X display") << QStringList{u"DISPLAY=:0"_s} << u"x11-:0"_s;
    QTest::newRow("screen number is the same display") << QStringList{u"DISPLAY=:0.1"_s} << u"x11-:0"_s;
    QTest::newRow("unix socket is the same display") << QStringList{u"DISPLAY=unix:0"_s} << u"x11-:0"_s;
    QTest::newRow("another display") << QStringList{u"DISPLAY=:1"_s} << u"x11-:1"_s;
    QTest::newRow("remote display") << QStringList{u"DISPLAY=localhost:10.0"_s} << u"x11-localhost:10"_s;
    // WAYLAND_DISPLAY wins over DISPLAY; without any display XDG_SESSION_ID is used, and with
    // neither the key is console.
    QTest::newRow("Wayland before its X server")
        << QStringList{u"WAYLAND_DISPLAY=wayland-0"_s, u"DISPLAY=:0"_s} << u"wayland-wayland-0"_s;
    QTest::newRow("no display: the login session") << QStringList{u"XDG_SESSION_ID=c2"_s} << u"session-c2"_s;
    QTest::newRow("nothing at all") << QStringList{} << u"console"_s;
}

void TestRunOnce::sessionKey()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, key);
    QProcessEnvironment env;
    for (const QString &line : environment)
        env.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    QCOMPARE(TRunOnce::SessionKey(env), key);
}

void TestRunOnce::socketOutsideTmpdir()
{
    const QString runtime = m_folder->filePath(u"run"_s);
    QProcessEnvironment env;
    env.insert(u"HOME"_s, m_folder->filePath(u"home"_s));
    env.insert(u"DISPLAY"_s, u":0"_s);
    env.insert(u"TMPDIR"_s, m_folder->filePath(u"tmp"_s));
    env.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    const QString key = TRunOnce::KeyFor(env);
    // The socket path lies directly in the runtime folder.
    QCOMPARE(QFileInfo(key).path(), runtime);
    // TMPDIR does not matter; the display does.
    env.insert(u"TMPDIR"_s, m_folder->filePath(u"tmp2"_s));
    QCOMPARE(TRunOnce::KeyFor(env), key);
    env.insert(u"DISPLAY"_s, u":0.0"_s);
    QCOMPARE(TRunOnce::KeyFor(env), key);
    env.insert(u"DISPLAY"_s, u":1"_s);
    QVERIFY(TRunOnce::KeyFor(env) != key);

    // Without a runtime folder of the user's own: a private folder in the user's cache.
    env.insert(u"DISPLAY"_s, u":0"_s);
    // An empty, a relative and a missing runtime folder each fall back to home/.cache/qybook.
    for (const QString &bad : {QString(), u"relative/run"_s, m_folder->filePath(u"no-such-folder"_s)}) {
        env.insert(u"XDG_RUNTIME_DIR"_s, bad);
        const QString fallback = TRunOnce::KeyFor(env);
        const QString folder = m_folder->filePath(u"home/.cache/qybook"_s);
        QCOMPARE(QFileInfo(fallback).path(), folder);
        // The fallback folder must grant no read to group or others and no write to others.
        QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
    }
}

void TestRunOnce::comesBackAsItWas_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::newRow("normal") << false;
    QTest::newRow("maximised") << true;
}

void TestRunOnce::comesBackAsItWas()
{
    QFETCH(bool, maximised);
    QMainWindow window;
    window.resize(400, 300);
    if (maximised)
        window.showMaximized();
    else
        window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // After RaiseApplicationWindow returns the same window, it must leave the minimised state and
    // come back maximised only if it was maximised before.
    window.showMinimized();
    QTRY_VERIFY(window.isMinimized());
    QCOMPARE(RaiseApplicationWindow(&window), &window);
    QTRY_VERIFY(!window.isMinimized());
    QCOMPARE(window.isMaximized(), maximised);
}

void TestRunOnce::inProcessGuard()
{
    // The process id keeps this server name apart from other test runs on the machine.
    const QString key = u"qybook-test-"_s + QString::number(QCoreApplication::applicationPid());
    TRunOnce owner(key);
    // RunOnceCheck returns false when no other holder of the key answers, and this object becomes
    // the owner.
    QVERIFY(!owner.RunOnceCheck());
    QVERIFY(owner.IsOwner());
    int activations = 0;
    owner.OnActivate = [&activations] { ++activations; };

    // What a second copy sends; the owner answers on its event loop.
    QLocalSocket client;
    client.connectToServer(key);
    QVERIFY(client.waitForConnected(2000));
    // The newline ends the request; flush sends it without waiting for the event loop.
    client.write("restore\n");
    client.flush();
    // QTRY_ keeps the event loop running, and the owner reads the request and calls OnActivate
    // there.
    QTRY_COMPARE(activations, 1);
    // The exchange ends once the owner either replies or closes the connection.
    QTRY_VERIFY(client.bytesAvailable() > 0 || client.state() != QLocalSocket::ConnectedState);
}

QTEST_MAIN(TestRunOnce)
#include "tst_runonce.moc"
