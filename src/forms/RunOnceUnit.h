#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QProcessEnvironment;
class QWidget;

// One copy of the program per user and desktop session. The first copy listens on a local
// socket named after the user and the display it shows on; a second copy asks it to come
// forward and quits. The socket lives in the user's runtime folder (else a private folder in
// the user's cache), never in TMPDIR, which differs between a terminal and the desktop's menu.
class TRunOnce : public QObject
{
    Q_OBJECT
public:
    explicit TRunOnce(const QString &key = DefaultKey(), QObject *parent = nullptr);
    ~TRunOnce() override;

    // The full name of the guard's socket for this environment.
    static QString DefaultKey();
    static QString KeyFor(const QProcessEnvironment &env);
    // The desktop session the program shows on: "wayland-<name>", "x11-<display>" (without the
    // screen number), "session-<id>" or "console".
    static QString SessionKey(const QProcessEnvironment &env);
    // Where the socket lives: $XDG_RUNTIME_DIR when it is the user's own folder, else the
    // folder "qybook" in the user's cache, made private to the user.
    static QString SocketFolder(const QProcessEnvironment &env);

    // True when another copy already runs: it has just been asked to restore and raise its
    // window, and this copy must quit. False when this copy may run (it now listens, or the
    // guard is not available, in which case it runs unprotected).
    bool RunOnceCheck();
    bool IsOwner() const { return m_server != nullptr; }

    // What the first copy does when a second one starts; by default RaiseApplicationWindow.
    std::function<void()> OnActivate;

Q_SIGNALS:
    void activated();

private:
    void acceptConnection();
    bool askOwner();

    QString m_key;
    QLocalServer *m_server = nullptr;
};

// Brings back `mainWindow` from the task bar in the state it had (maximised stays maximised),
// then raises the application's open modal dialog, or else `mainWindow`.
// Returns the window that was brought forward.
QWidget *RaiseApplicationWindow(QWidget *mainWindow);
