/*
 * Provides the file and settings helpers around the program's data file: serial numbering, a small
 * settings store, rotating automatic backups, checked snapshots of a live SQLite file, and a
 * restore that is staged and applied at a later start. TBackupBook keeps values in the native user
 * settings or a Setting.ini file. RunAutoBackup uses it to rotate numbered slots around the Backup
 * call. TAccessDatabase backs up through SnapshotDatabase: a hidden temporary copy that is synced,
 * checked and renamed into place. Its Restore either calls the supplied callbacks or stages
 * "<data>.restore". ApplyStagedRestore later swaps that file in under the lock. Helper connections
 * get unique names and are removed only after their QSqlDatabase objects go out of scope.
 */
#include "xUtils.h"

#include "SqlText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Steps the string like an odometer within each character class (a–z, A–Z, 0–9), carrying left
// only when a character wraps. Other characters stay unchanged but pass the carry on. So "A9"
// becomes "B0", "7-9" becomes "8-0", and "Z9" wraps to "A0" without getting longer.
QString IncrementSerial(const QString &serial)
{
    QString s = serial;
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        const char16_t c = s.at(i).unicode();
        char16_t next = c;
        if (c >= u'a' && c <= u'z')
            next = c == u'z' ? u'a' : char16_t(c + 1);
        else if (c >= u'A' && c <= u'Z')
            next = c == u'Z' ? u'A' : char16_t(c + 1);
        else if (c >= u'0' && c <= u'9')
            next = c == u'9' ? u'0' : char16_t(c + 1);
        s[i] = QChar(next);
        if (next > c)
            break; // stepped without wrapping: no carry
    }
    return s;
}

// Returns a serial absent from `serials`, comparing without case. With stem "D1" and digits 3, the
// list ["D1007", "D1002"] gives greatest 7 and returns "D1008".
QString NextDaySerial(const QStringList &serials, const QString &stem, int digits)
{
    const auto taken = [&serials](const QString &serial) { return serials.contains(serial, Qt::CaseInsensitive); };
    // The day's counter: the stem and nothing but digits after it (a few more than any shop
    // needs, so the number stays exact).
    const auto counterOf = [&stem](const QString &serial, qint64 *counter) {
        if (!serial.startsWith(stem, Qt::CaseInsensitive))
            return false;
        const QString rest = serial.mid(stem.size());
        // At most 15 digits keeps toLongLong below the qint64 limit, so the comparison of counters
        // stays exact.
        if (rest.isEmpty() || rest.size() > 15
            || !std::all_of(rest.cbegin(), rest.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return false;
        *counter = rest.toLongLong();
        return true;
    };

    qint64 greatest = 0;
    for (const QString &serial : serials) {
        qint64 counter = 0;
        if (counterOf(serial, &counter))
            greatest = std::max(greatest, counter);
    }
    qint64 counter = 0;
    // Only the first entry is tried for stepping, and only when it is not plain stem-plus-digits.
    // Stem "D1" with first entry "D1-A9" steps to "D1-B0", which is returned if it still contains
    // the stem and is free.
    if (!serials.isEmpty() && !counterOf(serials.first(), &counter)) {
        const QString stepped = IncrementSerial(serials.first());
        if (stepped.contains(stem, Qt::CaseInsensitive) && !taken(stepped))
            return stepped;
    }
    for (qint64 next = greatest + 1;; ++next) {
        // rightJustified pads but never cuts, so counter 1000 with digits 3 stays "1000".
        const QString serial = stem + QString::number(next).rightJustified(digits, u'0');
        if (!taken(serial))
            return serial;
    }
}

namespace {

QString defaultAppPath()
{
    // The program's folder when an application object exists; otherwise the current directory,
    // always ending in a slash.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath() + u'/';
    return QDir::currentPath() + u'/';
}

QString defaultExeBaseName()
{
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return u"qybook"_s;
}

QString withSlash(const QString &path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

// Opens read-only and fsyncs. It is used both on files and on folders, where it makes a rename
// durable. It returns false when the path cannot be opened.
bool syncFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

// ---------------------------------------------------------------------------

TBackupBook::TBackupBook(const QString &appPath, const QString &exeBaseName)
    : m_appPath(withSlash(appPath))
    , m_exeBaseName(exeBaseName)
{
}

// The settings store is used only when it can be read and written; otherwise every read and
// write goes to Setting.ini, so the two never hold different numbers.
QString TBackupBook::read(const QString &name) const
{
    QSettings primary(QSettings::NativeFormat, QSettings::UserScope, m_exeBaseName);
    if (primary.status() == QSettings::NoError && primary.isWritable()) {
        // Each read and write records in m_location the file that actually served it.
        m_location = primary.fileName();
        return primary.value(name).toString();
    }
    QSettings ini(m_appPath + u"Setting.ini"_s, QSettings::IniFormat);
    m_location = ini.fileName();
    // In the INI fallback the values live under the Config group.
    return ini.value(u"Config/"_s + name).toString();
}

void TBackupBook::write(const QString &name, const QString &value)
{
    {
        QSettings primary(QSettings::NativeFormat, QSettings::UserScope, m_exeBaseName);
        if (primary.status() == QSettings::NoError && primary.isWritable()) {
            primary.setValue(name, value);
            // The status check after sync lets a value that the native store could not save fall
            // through to the INI file.
            primary.sync();
            if (primary.status() == QSettings::NoError) {
                m_location = primary.fileName();
                return;
            }
        }
    }
    QSettings ini(m_appPath + u"Setting.ini"_s, QSettings::IniFormat);
    ini.setValue(u"Config/"_s + name, value);
    ini.sync();
    m_location = ini.fileName();
}

// ---------------------------------------------------------------------------

TDatabase::TDatabase(const QString &appPath, const QString &exeBaseName)
    : m_book(appPath.isEmpty() ? defaultAppPath() : appPath,
             exeBaseName.isEmpty() ? defaultExeBaseName() : exeBaseName)
{
    // Backups default to a Backup folder beside the program, and automatic backup names begin with
    // the program's base name.
    const QString app = withSlash(appPath.isEmpty() ? defaultAppPath() : appPath);
    BackupDirectory = app + u"Backup/"_s;
    AutoPrefix = exeBaseName.isEmpty() ? defaultExeBaseName() : exeBaseName;
}

TDatabase::~TDatabase() = default;

void TDatabase::SetConnection(const QString &connectionName)
{
    m_connectionName = connectionName;
}

// The base class has no file to copy or replace, so both operations report failure without setting
// an error.
bool TDatabase::Backup(const QString &)
{
    return false;
}

bool TDatabase::Restore(const QString &)
{
    return false;
}

QString TDatabase::RunAutoBackup()
{
    // An empty folder setting must not turn into the file system root.
    if (!AutoBackup || BackupDirectory.trimmed().isEmpty())
        return QString();
    const QString dir = withSlash(QDir::fromNativeSeparators(BackupDirectory));
    if (!QDir(dir).exists() && !QDir().mkpath(dir)) {
        setLastError(QCoreApplication::translate("TDatabase", "无法创建备份文件夹：%1").arg(dir));
        return QString();
    }

    bool ok = false;
    // A missing or non-numeric stored number counts as 0, so the first slot is 1. With AutoNumber
    // 5, a stored 5 gives 6, which wraps back to 1.
    int n = m_book.read(u"LastBackupNumber"_s).toInt(&ok);
    n = ok ? n + 1 : 1;
    if (n > AutoNumber || n < 1)
        n = 1;

    // A set m_clock replaces the current time, which fixes the timestamp in the name. A resulting
    // name is "<prefix>_<12-digit time>_3<AutoExt>".
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    const QString fileName = dir + AutoPrefix + u'_' + now.toString(u"yyMMddHHmmss"_s) + u'_'
                             + QString::number(n) + AutoExt;
    const bool written = Backup(fileName);

    // The number advances even when the copy failed; the slot's old file goes only once the
    // new one exists, so a failed run loses no backup.
    m_book.write(u"LastBackupNumber"_s, QString::number(n));
    if (!written)
        return QString();
    const QString slotKey = u"LastBackupFile"_s + QString::number(n);
    const QString previous = m_book.read(slotKey);
    // The slot's old file is removed only when it is a different path, so a rerun that produced
    // the same name keeps the file just written.
    if (!previous.isEmpty() && QFileInfo(previous).absoluteFilePath() != QFileInfo(fileName).absoluteFilePath())
        QFile::remove(previous);
    m_book.write(slotKey, fileName);
    return fileName;
}

// ---------------------------------------------------------------------------

QString DatabaseFilePath(const QString &connectionName)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isOpen())
        return QString();
    QSqlQuery q(db);
    if (q.exec(u"PRAGMA database_list"_s)) {
        while (q.next()) {
            if (q.value(1).toString() == u"main"_s)
                return q.value(2).toString();
        }
    }
    return db.databaseName();
}

namespace {

// ".NAME.tmp-PID-N": the hidden file a backup is written to before it takes its name (and the
// journal the engine keeps beside it while writing).
const QRegularExpression &temporaryPattern()
{
    // Captures the process id. For example, ".books.tmp-4321-2-journal" captures 4321.
    static const QRegularExpression re(u"^\\..+\\.tmp-(\\d+)-\\d+(-journal)?$"_s);
    return re;
}

bool processAlive(qint64 pid)
{
    // Signal 0 only probes for the process. EPERM means it exists under another user, so only
    // ESRCH counts as gone. Ids of zero or below never count as alive.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH);
}

// A read-only look at a file just written: every page and index readable.
bool quickCheck(const QString &fileName, QString *error)
{
    static std::atomic<int> counter{0};
    // Each call gets its own connection name, so concurrent checks never share a connection.
    const QString name = u"qy-snapshot-check-"_s + QString::number(++counter);
    QStringList lines;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(fileName);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (!db.open()) {
            lines << db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (q.exec(u"PRAGMA quick_check"_s)) {
                while (q.next())
                    lines << q.value(0).toString();
            } else {
                lines << q.lastError().text();
            }
        }
        db.close();
    }
    // Removed only after the QSqlDatabase in the block above has been destroyed, so no live handle
    // remains.
    QSqlDatabase::removeDatabase(name);
    // Passes only when the check returns exactly one line, "ok". Otherwise the first three
    // messages become the error.
    if (lines == QStringList{u"ok"_s})
        return true;
    if (error)
        *error = lines.mid(0, 3).join(u"; "_s);
    return false;
}

} // namespace

QStringList RemoveStaleTemporaries(const QString &folder)
{
    QStringList removed;
    const QDir dir(folder);
    // Hidden and System are needed because the names start with a dot. The glob only narrows the
    // list; the regex decides.
    const QStringList hidden = dir.entryList({u".*.tmp-*"_s}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : hidden) {
        const QRegularExpressionMatch m = temporaryPattern().match(name);
        // Only files whose writing process is gone are deleted, so a backup still running in
        // another process keeps its file.
        if (m.hasMatch() && !processAlive(m.captured(1).toLongLong()) && QFile::remove(dir.filePath(name)))
            removed << name;
    }
    return removed;
}

bool SnapshotDatabase(const QString &connectionName, const QString &fileName, QString *error,
                      const std::function<bool(const QString &fileName, QString *error)> &writeCopy)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isOpen())
        return fail(QCoreApplication::translate("TDatabase", "数据库没有打开。"));

    const QFileInfo target(fileName);
    // Paths are compared canonically, which resolves symlinks. Since a missing file has no
    // canonical path, the check applies only when the target exists.
    const QString live = QFileInfo(DatabaseFilePath(connectionName)).canonicalFilePath();
    if (target.exists() && !live.isEmpty() && target.canonicalFilePath() == live)
        return fail(QCoreApplication::translate("TDatabase", "不能把数据备份到正在使用的数据文件本身。"));
    if (!target.absoluteDir().exists())
        return fail(QCoreApplication::translate("TDatabase", "备份文件夹不存在：%1").arg(target.absolutePath()));

    // What an interrupted backup left behind would otherwise stay forever.
    RemoveStaleTemporaries(target.absolutePath());
    static std::atomic<int> counter{0};
    // The temporary sits in the target's own folder, so the final rename stays on one file system.
    // Its name fits temporaryPattern, so a crashed run's leftover is found later.
    const QString temp = target.absolutePath() + u"/."_s + target.fileName() + u".tmp-"_s
                         + QString::number(QCoreApplication::applicationPid()) + u'-'
                         + QString::number(++counter);
    QFile::remove(temp);
    const auto failRemoving = [&](const QString &text) {
        QFile::remove(temp);
        QFile::remove(temp + u"-journal"_s);
        return fail(text);
    };

    // A given writeCopy replaces VACUUM INTO, which lets another source (for example a server)
    // supply the copy.
    if (writeCopy) {
        QString text;
        if (!writeCopy(temp, &text))
            return failRemoving(QCoreApplication::translate("TDatabase", "备份失败：%1").arg(text));
    } else {
        QSqlQuery q(db);
        // VACUUM INTO writes a compacted, consistent copy of the live database. The path goes in
        // as a quoted literal.
        if (!q.exec(u"VACUUM INTO "_s + SqlText::QuotedStr(temp))) {
            const QString text = q.lastError().text();
            return failRemoving(QCoreApplication::translate("TDatabase", "备份失败：%1").arg(text));
        }
        q.finish();
    }
    // The data is synced before the rename, so a crash cannot leave the final name on unwritten
    // pages.
    if (!syncFile(temp))
        return failRemoving(QCoreApplication::translate("TDatabase", "备份文件无法写入磁盘：%1").arg(fileName));
    // A copy is only worth keeping if it can be read back whole. Only its pages are judged
    // here: a backup refused for what the data holds would leave the person with none.
    QString why;
    if (!quickCheck(temp, &why))
        return failRemoving(QCoreApplication::translate("TDatabase", "备份文件没有通过检查：%1").arg(why));
    // rename(2) replaces an existing target in one step.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        return failRemoving(QCoreApplication::translate("TDatabase", "无法写入备份文件 %1：%2").arg(fileName, reason));
    }
    // Syncing the folder makes the rename itself durable. Its result is ignored because the backup
    // already carries its name.
    syncFile(target.absolutePath());
    return true;
}

// Scans /proc/<pid>/fd. stat follows each link to the open file, and a file counts as matching on
// the same device and inode. The own process is skipped, and each pid is listed at most once.
// Processes whose fd folder cannot be read are not seen. A missing file or an unreadable /proc
// gives an empty list.
QList<qint64> ProcessesUsingFile(const QString &fileName)
{
    QList<qint64> pids;
    struct stat target {};
    if (::stat(QFile::encodeName(fileName).constData(), &target) != 0)
        return pids;
    const qint64 self = QCoreApplication::applicationPid();
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return pids;
    while (const dirent *process = ::readdir(proc)) {
        char *end = nullptr;
        const long long pid = std::strtoll(process->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == self)
            continue;
        const std::string fdPath = std::string("/proc/") + process->d_name + "/fd";
        DIR *fds = ::opendir(fdPath.c_str());
        if (!fds)
            continue; // gone meanwhile, or another user's
        while (const dirent *fd = ::readdir(fds)) {
            if (fd->d_name[0] == '.')
                continue;
            struct stat open {};
            if (::stat((fdPath + '/' + fd->d_name).c_str(), &open) == 0 && open.st_dev == target.st_dev
                && open.st_ino == target.st_ino) {
                pids << pid;
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return pids;
}

// Opens the file read-write through a URI with a 5000 ms busy timeout, so a missing file fails
// instead of being created. A successful read leaves no hot journal behind.
bool RecoverJournal(const QString &fileName, QString *error)
{
    static std::atomic<int> counter{0};
    const QString name = u"qy-recover-"_s + QString::number(++counter);
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        // mode=rw: never create a missing file.
        db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()).toString(QUrl::FullyEncoded)
                           + u"?mode=rw"_s);
        db.setConnectOptions(u"QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"_s);
        if (!db.open()) {
            problem = db.lastError().text();
        } else {
            // The first read finds the journal hot and rolls it back.
            QSqlQuery q(db);
            if (!q.exec(u"PRAGMA schema_version"_s) || !q.next())
                problem = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (problem.isEmpty())
        return true;
    if (error)
        *error = problem;
    return false;
}

// ---------------------------------------------------------------------------

TAccessDatabase::TAccessDatabase(const QString &appPath, const QString &exeBaseName)
    : TDatabase(appPath, exeBaseName)
{
}

void TAccessDatabase::SetConnection(const QString &connectionName)
{
    TDatabase::SetConnection(connectionName);
    // The file path is cached for Restore. A closed connection leaves it empty, and Restore then
    // refuses.
    m_dataSource = DatabaseFilePath(connectionName);
}

bool TAccessDatabase::Backup(const QString &fileName)
{
    QString error;
    // The same copy callback serves backups and the restore keep-copy, so both go through one
    // route.
    if (!SnapshotDatabase(m_connectionName, fileName, &error, m_writeCopy)) {
        setLastError(error);
        return false;
    }
    return true;
}

QString TAccessDatabase::LockFileName(const QString &dataFile)
{
    // The lock file and the staged restore file both sit beside the data file and are derived only
    // from its path.
    return dataFile + u".lock"_s;
}

QString TAccessDatabase::StagedRestoreName(const QString &dataFile)
{
    return dataFile + u".restore"_s;
}

namespace {

// `stem`, or stem-2, stem-3... : the first name that no file (nor its journal) has.
// `stem` + `suffix`, or with "-2", "-3"... before the suffix when that is taken.
QString unusedName(const QString &stem, const QString &suffix = QString())
{
    QString name = stem + suffix;
    // A name counts as taken if either the file or its journal exists, so a leftover journal is
    // never paired with a new file.
    for (int n = 2; QFileInfo::exists(name) || QFileInfo::exists(name + u"-journal"_s); ++n)
        name = stem + u'-' + QString::number(n) + suffix;
    return name;
}

} // namespace

QString TAccessDatabase::PreviousDataName(const QString &dataFile, const QDateTime &when)
{
    // For example "data.before-restore-<time>", or the same name with "-2" appended when that is
    // taken.
    return unusedName(dataFile + u".before-restore-"_s + when.toString(u"yyyyMMdd-HHmmss"_s));
}

QString TAccessDatabase::KeptServerDataName(const QString &folder, const QString &name, const QDateTime &when)
{
    QString safe = name;
    // Slashes are replaced so the given name cannot reach into another folder. The ".qy" suffix
    // comes after any "-2" counter.
    safe.replace(u'/', u'_').replace(u'\\', u'_');
    return unusedName(QDir(folder).filePath(safe + u".before-restore-"_s + when.toString(u"yyyyMMdd-HHmmss"_s)),
                      u".qy"_s);
}

bool TAccessDatabase::Restore(const QString &fileName)
{
    // Callback path: validate, keep the current books with m_writeCopy beside the source file,
    // then restore. Without a copy function, m_keptPrevious stays empty.
    if (m_restoreFrom) {
        m_keptPrevious.clear();
        QString why;
        if (m_validator && !m_validator(fileName, &why)) {
            setLastError(why);
            return false;
        }
        // The books being replaced are written to a data file first, as a data file's own restore
        // keeps the file it replaces; without that copy nothing is replaced.
        const QString kept = KeptServerDataName(QFileInfo(fileName).absolutePath(),
                                                m_keptName.isEmpty() ? u"QYBook"_s : m_keptName,
                                                QDateTime::currentDateTime());
        if (m_writeCopy && !m_writeCopy(kept, &why)) {
            setLastError(QCoreApplication::translate("TDatabase", "无法先把现有的数据保存到 %1，没有恢复：%2")
                             .arg(QDir::toNativeSeparators(kept), why));
            return false;
        }
        if (!m_restoreFrom(fileName, &why)) {
            QFile::remove(kept); // the data it holds is still the server's, unchanged
            setLastError(why);
            return false;
        }
        m_keptPrevious = m_writeCopy ? kept : QString();
        return true;
    }
    // File path: only the staged copy is written here; the swap happens in ApplyStagedRestore.
    if (m_dataSource.isEmpty()) {
        setLastError(QCoreApplication::translate("TDatabase", "数据库没有打开。"));
        return false;
    }
    QString error;
    if (!StageRestore(fileName, m_dataSource, m_validator, &error)) {
        setLastError(error);
        return false;
    }
    return true;
}

bool TAccessDatabase::StageRestore(const QString &source, const QString &dataFile, const Validator &validator,
                                   QString *error)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!QFileInfo(source).isFile())
        return fail(QCoreApplication::translate("TDatabase", "文件不存在：%1").arg(source));
    if (QFileInfo::exists(dataFile) && QFileInfo(source).canonicalFilePath() == QFileInfo(dataFile).canonicalFilePath())
        return fail(QCoreApplication::translate("TDatabase", "不能用正在使用的数据文件本身来恢复。"));
    QString why;
    if (validator && !validator(source, &why))
        return fail(why);
    // Copy through a private read-only connection: the staged file is a clean snapshot even if
    // the source is a data file that another program has open.
    static std::atomic<int> counter{0};
    const QString name = u"qy-restore-"_s + QString::number(++counter);
    bool ok = false;
    {
        QSqlDatabase src = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        src.setDatabaseName(source);
        src.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (!src.open())
            why = src.lastError().text();
        else
            ok = SnapshotDatabase(name, StagedRestoreName(dataFile), &why);
        src.close();
    }
    QSqlDatabase::removeDatabase(name);
    // Returns true on success. Otherwise fail stores the reason and yields false.
    return ok || fail(why);
}

TRestoreOutcome TAccessDatabase::ApplyStagedRestore(const QString &dataFile, const QLockFile &lock,
                                                    const Validator &validator, const QDateTime &now)
{
    using State = TRestoreOutcome::State;
    const auto tr = [](const char *text) { return QCoreApplication::translate("TDatabase", text); };
    TRestoreOutcome outcome;
    const QString staged = StagedRestoreName(dataFile);
    // With nothing staged, the outcome goes back unchanged and no check is made.
    if (!QFileInfo::exists(staged))
        return outcome;
    const auto end = [&outcome](State state, const QString &message) {
        outcome.state = state;
        outcome.message = message;
        return outcome;
    };

    // Swapping the file under a program that has it open would leave that program writing into
    // the replaced file: only with the lock, and only when nobody else has the file open.
    if (!lock.isLocked() || QFileInfo(lock.fileName()).absoluteFilePath() != QFileInfo(LockFileName(dataFile)).absoluteFilePath())
        return end(State::Failed, tr("没有取得数据文件的锁，恢复的数据没有生效：%1").arg(dataFile));
    QList<qint64> users = ProcessesUsingFile(dataFile);
    users += ProcessesUsingFile(dataFile + u"-journal"_s);
    // Blocked leaves the staged file in place, so the restore is tried again at the next start.
    if (!users.isEmpty()) {
        QStringList ids;
        for (const qint64 pid : std::as_const(users))
            ids << QString::number(pid);
        // A process holding both the data file and its journal is listed once.
        ids.removeDuplicates();
        return end(State::Blocked, tr("恢复的数据还没有生效：数据文件 %1 正被其他程序打开（进程 %2）。"
                                      "请关闭这些程序后再启动青柚流水帐，恢复会在那时完成。")
                                       .arg(dataFile, ids.join(u", "_s)));
    }

    QString why;
    if (validator && !validator(staged, &why)) {
        // The rejected file is renamed aside, so it is not retried at every start.
        const QString rejected = unusedName(staged + u"-rejected-"_s + now.toString(u"yyyyMMdd-HHmmss"_s));
        QFile::rename(staged, rejected);
        return end(State::Rejected, tr("待恢复的数据文件无效，已放弃恢复（保存为 %1）：%2").arg(rejected, why));
    }

    // The data being replaced is kept whole: a journal a crash left is rolled back first, and
    // one that could not be moves along with the file.
    const QString journal = dataFile + u"-journal"_s;
    // Rolling back a leftover journal first means the old data moves aside in a consistent state.
    if (QFileInfo::exists(dataFile) && QFileInfo::exists(journal))
        RecoverJournal(dataFile, nullptr);
    const QString previous = PreviousDataName(dataFile, now);
    const bool hadData = QFileInfo::exists(dataFile);
    if (hadData && !QFile::rename(dataFile, previous))
        return end(State::Failed, tr("无法替换数据文件，恢复的数据没有生效：%1").arg(dataFile));
    if (QFileInfo::exists(journal))
        QFile::rename(journal, previous + u"-journal"_s);
    // rename(2) puts the staged file in place in one step. If it fails, the old file and its
    // journal are renamed back.
    if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(dataFile).constData()) != 0) {
        if (hadData) {
            QFile::rename(previous, dataFile); // put the old data back
            QFile::rename(previous + u"-journal"_s, journal);
        }
        return end(State::Failed, tr("无法替换数据文件，恢复的数据没有生效：%1").arg(dataFile));
    }
    // Syncing the folder makes the swap survive a crash.
    syncFile(QFileInfo(dataFile).absolutePath());
    if (!hadData)
        return end(State::Applied, tr("数据已从备份恢复。"));
    // previous is reported only when data existed to be moved aside.
    outcome.previous = previous;
    return end(State::Applied,
               tr("数据已从备份恢复。\r\n原来的数据保存在：%1").arg(QDir::toNativeSeparators(previous)));
}
