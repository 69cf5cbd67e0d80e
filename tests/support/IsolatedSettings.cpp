// Compiled into every test executable that uses the test support: before main() runs, the
// settings of the program (QSettings under XDG_CONFIG_HOME) are pointed at a folder of this
// run, so a test started by hand never reads or clears the person's own settings.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include <unistd.h>

namespace {

class IsolatedSettings
{
public:
    IsolatedSettings()
    {
        // The support library may carry a copy of this file too; the first one wins.
        if (qEnvironmentVariableIsSet(kMarker) && qgetenv(kMarker) == pid())
            return;
        m_dir.emplace(QDir::tempPath() + QStringLiteral("/qybook-test-config-XXXXXX"));
        if (!m_dir->isValid())
            qFatal("cannot make a folder for the test's settings in %s", qPrintable(QDir::tempPath()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->path()));
        qputenv(kMarker, pid());
    }

private:
    static constexpr const char *kMarker = "QY_TEST_SETTINGS_PID";
    static QByteArray pid() { return QByteArray::number(qint64(::getpid())); }
    std::optional<QTemporaryDir> m_dir;
};

const IsolatedSettings isolatedSettings;

} // namespace
