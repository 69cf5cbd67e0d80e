/*
 * Keeps one copy of the program per user and desktop session, using a local socket whose name is
 * built from the environment. RunOnceCheck first asks an existing owner to come forward; a result
 * of true means another copy answered and this one should quit. Otherwise it starts listening so
 * that later copies can ask it. The owner answers each restore line by calling OnActivate and
 * emitting activated, then replies ok and closes the connection. RaiseApplicationWindow brings the
 * main window, or a modal dialog open over it, back from the task bar and to the front.
 */
#include "RunOnceUnit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// Both messages end in a newline because the receiving side reads them one line at a time with
// readLine.
const QByteArray kRequest = "restore\n"_ba;
const QByteArray kReply = "ok\n"_ba;

// A socket path longer than the system takes (108 bytes with its end) becomes a name in the
// abstract namespace, which needs no folder at all.
bool tooLongForAPath(const QString &key)
{
    // The length is measured in bytes of the file-system encoding, because multi-byte characters
    // take up more of the system's limit than their character count suggests.
    return QFile::encodeName(key).size() > 100;
}
} // namespace

TRunOnce::TRunOnce(const QString &key, QObject *parent)
    : QObject(parent)
    , m_key(key)
{
}

TRunOnce::~TRunOnce()
{
    if (m_server)
        m_server->close();
}

QString TRunOnce::DefaultKey()
{
    return KeyFor(QProcessEnvironment::systemEnvironment());
}

QString TRunOnce::SessionKey(const QProcessEnvironment &env)
{
    const QString wayland = env.value(u"WAYLAND_DISPLAY"_s);
    // Wayland is checked before DISPLAY, so a DISPLAY set in the same Wayland session does not
    // change the key.
    if (!wayland.isEmpty())
        return u"wayland-"_s + wayland;
    QString display = env.value(u"DISPLAY"_s);
    if (!display.isEmpty()) {
        // ":0", ":0.0" and "unix:0" are one display; the screen number is not another session.
        static const QRegularExpression screen(u"^(.*:\\d+)\\.\\d+$"_s);
        const QRegularExpressionMatch m = screen.match(display);
        if (m.hasMatch())
            display = m.captured(1);
        if (display.startsWith(u"unix:"_s))
            display.remove(0, 4);
        return u"x11-"_s + display;
    }
    const QString session = env.value(u"XDG_SESSION_ID"_s);
    // With no display at all, the login session id is used; failing that, the key falls back to
    // console.
    return session.isEmpty() ? u"console"_s : u"session-"_s + session;
}

QString TRunOnce::SocketFolder(const QProcessEnvironment &env)
{
    const QString runtime = env.value(u"XDG_RUNTIME_DIR"_s);
    if (!runtime.isEmpty()) {
        const QFileInfo info(runtime);
        // The runtime folder is used only if it is an absolute path to a folder owned by the
        // current user; otherwise a folder under the cache directory is used.
        if (info.isAbsolute() && info.isDir() && info.ownerId() == ::getuid())
            return QDir::cleanPath(runtime);
    }
    QString cache = env.value(u"XDG_CACHE_HOME"_s);
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = env.value(u"HOME"_s, QDir::homePath()) + u"/.cache"_s;
    const QString folder = QDir::cleanPath(cache + u"/qybook"_s);
    if (QDir().mkpath(folder))
        ::chmod(QFile::encodeName(folder).constData(), S_IRWXU);
    return folder;
}

QString TRunOnce::KeyFor(const QProcessEnvironment &env)
{
    QString session = SessionKey(env);
    static const QRegularExpression unsafe(u"[^A-Za-z0-9._-]"_s);
    // Anything other than letters, digits, dot, underscore and dash becomes an underscore, so
    // x11-:0 becomes x11-_0 and the session part cannot add a slash to the path.
    session.replace(unsafe, u"_"_s);
    return SocketFolder(env) + u"/qybook-"_s + QString::number(::getuid()) + u'-' + session;
}

bool TRunOnce::askOwner()
{
    QLocalSocket socket;
    if (tooLongForAPath(m_key))
        socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(m_key);
    // If no owner answers within a second, there is taken to be no other copy.
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(kRequest);
    socket.waitForBytesWritten(1000);
    // Wait for the owner to confirm, so this copy quits only once the first one answered.
    while (socket.bytesAvailable() < kReply.size() && socket.waitForReadyRead(3000)) {
    }
    // The result is true once connected, whether or not the reply arrived before the waits ran
    // out.
    return true;
}

bool TRunOnce::RunOnceCheck()
{
    if (askOwner())
        return true;
    // The server is parented to this object, but becomes m_server only once it is listening.
    auto *server = new QLocalServer(this);
    server->setSocketOptions(tooLongForAPath(m_key) ? QLocalServer::AbstractNamespaceOption
                                                     : QLocalServer::UserAccessOption);
    if (!server->listen(m_key)) {
        // A socket left behind by a copy that crashed, or a copy starting this very moment.
        if (askOwner()) {
            delete server;
            return true;
        }
        // The old socket file is removed before the second attempt; a copy that started in between
        // was already found by the askOwner just above.
        QLocalServer::removeServer(m_key);
        if (!server->listen(m_key)) {
            delete server; // no guard: run as the only copy
            // False lets the program run unguarded when even the second listen fails.
            return false;
        }
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &TRunOnce::acceptConnection);
    // False here means this copy is now the owner and should go on starting.
    return false;
}

void TRunOnce::acceptConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Each connection deletes its socket once the peer disconnects.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A partial line waits for the next readyRead.
            if (!socket->canReadLine())
                return;
            if (socket->readLine() == kRequest) {
                if (OnActivate)
                    OnActivate();
                Q_EMIT activated();
            }
            // The reply is sent even for an unexpected line, so the asking copy stops waiting;
            // only the exact restore line triggers activation.
            socket->write(kReply);
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

QWidget *RaiseApplicationWindow(QWidget *mainWindow)
{
    // An open modal dialog is preferred over the main window, since input goes to it while it is
    // open.
    QWidget *target = QApplication::activeModalWidget();
    if (!target)
        target = mainWindow;
    if (!target)
        return nullptr;
    // Out of the task bar into the state it had: a maximised window stays maximised.
    for (QWidget *w : {mainWindow, target}) {
        if (w && w->isMinimized())
            w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    }
    target->raise();
    target->activateWindow();
    return target;
}
