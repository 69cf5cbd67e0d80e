#include "DataModule.h"

#include "Cipher.h"
#include "DataCopy.h"
#include "JetSql.h"
#include "Schema.h"
#include "ServerUri.h"
#include "SettingOperations.h"
#include "PgReader.h"
#include "SqliteReader.h"
#include "SqliteFunctions.h"
#include "xUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

#include <algorithm>
#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// Statements are kept on one line, as the export's re-select relies on.
QString singleLine(const QString &sql)
{
    // "\r\n" is replaced before the lone characters so a Windows line end becomes one space, not
    // two: "select a\r\nfrom b" gives "select a from b".
    QString s = sql;
    s.replace(u"\r\n"_s, u" "_s);
    s.replace(u'\n', u' ');
    s.replace(u'\r', u' ');
    return s;
}

// Table and field names are pasted into SQL text, so only ASCII letters, digits and underscores
// not starting with a digit pass: "Book" and "Book_2" pass, "1st" or "Book name" fail.
bool isIdentifier(const QString &name)
{
    static const QRegularExpression re(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
    return re.match(name).hasMatch();
}

// A password the person typed at start, in this process's memory only: every later connection
// to the same database as the same role (backups, restores, the automatic backup at exit) uses it.
QHash<QString, QString> &typedPasswords()
{
    // Function-local static: one map per process, shared by every TShareDM, including the
    // short-lived ones DataCopy opens for backups, so they log in without asking again.
    static QHash<QString, QString> byServer;
    return byServer;
}

// Which server, role and database a URI logs in to; empty for a URI that does not parse.
QString loginKey(const QString &uri)
{
    // The password and any other URI options are left out of the key, so two URIs that differ only
    // in those share one remembered password.
    ServerUri::TAddress a;
    if (!ServerUri::Parse(uri, &a, nullptr))
        return QString();
    // Newlines separate the parts so host "a" with database "bc" cannot collide with host "ab" and
    // database "c".
    return a.host + u'\n' + QString::number(a.port) + u'\n' + a.user + u'\n' + a.database;
}

} // namespace

// OpenConnection below reads only the Data Source part of this string back.
QString BuildJetConnectionString(const QString &fileName, const QString &password)
{
    return u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_s + fileName + u";Jet OLEDB:Database Password="_s
           + password;
}

QString ConnectionStringValue(const QString &connectionString, const QString &key)
{
    // The first part whose name before '=' matches `key` without regard to case wins; "Provider=X;
    // Data Source = /d/b.qy" with "Data Source" gives "/d/b.qy", and eq > 0 skips parts with no
    // name.
    const QStringList parts = connectionString.split(u';');
    for (const QString &part : parts) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq > 0 && part.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return part.mid(eq + 1).trimmed();
    }
    return QString();
}

// The object's address in hex makes the Qt connection name distinct among live instances, so two
// TShareDM objects never share or remove each other's connection; an empty appPath falls back to
// the program's folder.
TShareDM::TShareDM(const QString &appPath, QObject *parent)
    : QObject(parent)
    , m_appPath(appPath.isEmpty() ? QCoreApplication::applicationDirPath() : appPath)
    , m_connectionName(u"qybook-"_s + QString::number(reinterpret_cast<quintptr>(this), 16))
    , m_workDate(QDate::currentDate())
{
    // Kept with forward slashes and one trailing slash, so a file name can be appended directly.
    m_appPath = QDir::fromNativeSeparators(m_appPath);
    if (!m_appPath.endsWith(u'/'))
        m_appPath += u'/';
}

TShareDM::~TShareDM()
{
    // The backup runs while the connection is still open: the maintenance object works on this
    // connection's name, so it is reset before CloseConnection removes it.
    if (m_maintenance) {
        // Only a run that logged in and ran every statement cleanly is worth keeping.
        if (m_loggedIn && IsConnected() && !m_queryFailed) {
            // The backup settings are read right before the backup, so choices changed during the
            // run count.
            m_maintenance->AutoBackup = ReadBoolSetting(u"AutoBackup"_s, true);
            m_maintenance->BackupDirectory = ReadStringSetting(u"AutoPath"_s, QString());
            m_maintenance->RunAutoBackup();
        }
        m_maintenance.reset();
    }
    CloseConnection();
}

// --- connection --------------------------------------------------------------------------

bool TShareDM::fail(OpenError code, const QString &text, QString *error, OpenError *codeOut)
{
    // Closing here means a failed open leaves no half-made connection, no lock and no remembered
    // data file; returning false lets callers write `return fail(...)`.
    if (error)
        *error = text;
    if (codeOut)
        *codeOut = code;
    CloseConnection();
    return false;
}

TShareDM::OpenError TShareDM::OpenErrorOf(Schema::Health health)
{
    // Incomplete and NotDataFile both become NotDataFile, Unreadable becomes Other; the return
    // after the switch covers values outside the enum.
    switch (health) {
    case Schema::Health::Ok:
        return OpenError::None;
    case Schema::Health::Missing:
        return OpenError::Missing;
    case Schema::Health::NotDataFile:
    case Schema::Health::Incomplete:
        return OpenError::NotDataFile;
    case Schema::Health::Damaged:
        return OpenError::Damaged;
    case Schema::Health::Foreign:
        return OpenError::Foreign;
    case Schema::Health::Newer:
        return OpenError::Newer;
    case Schema::Health::Busy:
        return OpenError::Busy;
    case Schema::Health::NeedsRecovery:
        return OpenError::NeedsRecovery;
    case Schema::Health::Unreadable:
        return OpenError::Other;
    }
    return OpenError::Other;
}

QString TShareDM::OpenErrorText(OpenError code, const QString &file, const QStringList &problems)
{
    // Problems go one per line under the message; codes other than the three named get the generic
    // text.
    const QString list = problems.join(u'\n');
    switch (code) {
    case OpenError::NotDataFile:
        return tr("%1 不是青柚流水帐的数据文件：\n%2").arg(file, list);
    case OpenError::Damaged:
        return tr("数据文件已损坏：%1\n%2").arg(file, list);
    case OpenError::Foreign:
        return tr("为保护数据，没有打开 %1：\n%2\n可以用 qybook-admin restore 从备份恢复（这个文件会保留下来），"
                  "或者请懂数据库的人删除这些对象后再打开。")
            .arg(file, list);
    default:
        return tr("无法打开数据文件 %1：\n%2").arg(file, list);
    }
}

TShareDM::OpenError TShareDM::LockDataFile(QLockFile &lock, const QString &dataFile, QString *error)
{
    // tryLock(0) does not wait: a file held by another program fails at once.
    if (lock.tryLock(0))
        return OpenError::None;
    // LockFailedError means another process holds the lock; any other error means the lock file
    // could not be made, which is told apart as LockUnavailable.
    if (lock.error() == QLockFile::LockFailedError) {
        if (error)
            *error = tr("数据文件正在被另一个青柚流水帐程序使用：%1").arg(dataFile);
        return OpenError::Locked;
    }
    if (error)
        *error = tr("无法在数据文件所在的文件夹中建立锁文件 %1。这个文件夹或介质可能是只读的（例如光盘、写保护的U盘"
                    "或没有写入权限的文件夹），请把数据文件复制到可以写入的文件夹后再打开。")
                     .arg(lock.fileName());
    return OpenError::LockUnavailable;
}

QString TShareDM::StartTarget(QString *error) const
{
    // With no connection file the program starts on the default data file; otherwise the first
    // line that is neither empty nor a '#' comment is taken as the server URI.
    const QString connFile = ConnectionFile();
    if (!QFileInfo::exists(connFile))
        return DefaultDataFile();
    QFile f(connFile);
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return QString();
    };
    if (!f.open(QIODevice::ReadOnly))
        return fail(tr("无法读取连接文件 %1：%2").arg(connFile, f.errorString()));
    QString uri;
    // Only the first such line counts; later lines are ignored.
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty() && !text.startsWith(u'#')) {
            uri = text;
            break;
        }
    }
    ServerUri::TAddress address;
    QString why;
    if (!ServerUri::Parse(uri, &address, &why))
        return fail(tr("连接文件 %1 中没有可用的数据库连接地址：%2").arg(connFile, why));
    // A URI that carries a password is refused outright; an empty return with *error set tells the
    // caller that starting failed.
    if (!address.password.isEmpty())
        return fail(tr("连接文件 %1 中写了密码。为了安全，密码不能明文保存在这里：请把它从文件中删去，"
                       "放到 ~/.pgpass 中，或者在程序启动时输入。")
                        .arg(connFile));
    return uri;
}

bool TShareDM::IsServer() const
{
    // False after CloseConnection, since IsConnected then fails first.
    return IsConnected() && ServerUri::IsServer(Database());
}

bool TShareDM::openServer(const QString &uri, QString *error, OpenError *code)
{
    // The problem and its text are collected inside the inner block so the local QSqlDatabase
    // handle is gone before fail() calls CloseConnection, which removes the connection.
    OpenError problem = OpenError::None;
    QString text;
    const QString shown = ServerUri::Display(uri);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, m_connectionName);
        QString why;
        if (!db.isValid()) {
            problem = OpenError::Other;
            text = tr("无法连接数据库服务器：没有安装 PostgreSQL 驱动（Debian 的 libqt6sql6-psql）。");
        } else if (!ServerUri::Apply(db, uri, &why)) {
            problem = OpenError::Other;
            text = why;
        } else {
            const QString key = loginKey(uri);
            // A password set on this object comes first, else one typed earlier in this process
            // for the same login key; either is used only when the URI itself sets none.
            const QString typed = m_serverPassword.isEmpty() ? typedPasswords().value(key) : m_serverPassword;
            if (db.password().isEmpty() && !typed.isEmpty())
                db.setPassword(typed);
            if (!db.open()) {
                // The server's own text is preferred over the driver's wrapped text; it is what
                // the password checks below look into.
                const QString said = (db.lastError().databaseText().isEmpty() ? db.lastError().text()
                                                                              : db.lastError().databaseText())
                                         .trimmed();
                // libpq's own words (they never carry the password); the person can do something
                // about a missing or wrong one. The server's refusal may come in its own language,
                // where "password" stays a word of its own.
                if (said.contains(u"no password supplied"_s)) {
                    problem = OpenError::NeedsPassword;
                    text = tr("数据库 %1 需要密码，但没有找到它的密码。请把密码写入 ~/.pgpass（或 PGPASSFILE "
                              "指定的文件），或者在程序启动时输入。\n（服务器的回答：%2）")
                               .arg(shown, said);
                } else if (said.contains(u"password"_s, Qt::CaseInsensitive)) {
                    problem = OpenError::NeedsPassword;
                    text = tr("数据库 %1 拒绝了密码：密码不正确。请检查 ~/.pgpass（或 PGPASSFILE 指定的文件）"
                              "中的密码，或者在程序启动时输入正确的密码。\n（服务器的回答：%2）")
                               .arg(shown, said);
                } else {
                    problem = OpenError::Other;
                    text = tr("无法连接数据库 %1：%2").arg(shown, said);
                }
            } else {
                // A typed password is remembered only after the server accepted it, so a wrong one
                // is never handed to later connections.
                if (!m_serverPassword.isEmpty() && !key.isEmpty())
                    typedPasswords().insert(key, m_serverPassword);
                // An older schema is upgraded in place; one that fails the check is reported with
                // the code and text of its health.
                const Schema::Report report = Schema::Inspect(db, Schema::Depth::Open);
                if (!report.ok()) {
                    problem = OpenErrorOf(report.health);
                    text = OpenErrorText(problem, shown, report.problems);
                } else if (report.version < Schema::Version && !Schema::Upgrade(db, &why)) {
                    problem = OpenError::Other;
                    text = why;
                }
            }
        }
    }
    if (problem != OpenError::None)
        return fail(problem, text, error, code);
    // For a server, m_dataFile holds the URI rather than a path.
    m_dataFile = uri;
    m_dialect = JetSql::Dialect::PostgreSQL;
    // Each successful server open takes the next number of this counter; DataStamp puts it into
    // every stamp, so a cached result from an earlier opening never compares equal.
    static std::atomic<qint64> openings = 0;
    m_opening = ++openings;
    return true;
}

bool TShareDM::OpenConnection(const QString &connectionString, bool exclusive, QString *error, OpenError *code)
{
    // Any earlier connection and restore outcome are dropped first, so a failed open leaves
    // nothing of the old connection behind.
    CloseConnection();
    m_restoreOutcome = TRestoreOutcome();
    if (code)
        *code = OpenError::None;
    // Several PCs share a server: nothing there to lock or to restore at start.
    if (ServerUri::IsServerUri(connectionString))
        return openServer(connectionString.trimmed(), error, code);
    // Only the Data Source part is used; a string without it is refused before any file is
    // touched.
    const QString file = ConnectionStringValue(connectionString, u"Data Source"_s);
    if (file.isEmpty())
        return fail(OpenError::Other, tr("连接字符串没有指定数据文件。"), error, code);
    const QFileInfo info(file);
    const QString path = info.absoluteFilePath();
    const auto missing = [&] { return fail(OpenError::Missing, tr("数据文件不存在：%1").arg(file), error, code); };
    // A missing file is allowed only when opening exclusively with a staged restore waiting, since
    // applying that restore can put the file in place; it is checked again after the restore.
    if (!info.isFile() && !(exclusive && QFileInfo::exists(TAccessDatabase::StagedRestoreName(path))))
        return missing();

    if (exclusive) {
        // The lock lives in m_lock for the whole connection and is released by CloseConnection; on
        // a failed lock it is dropped at once.
        m_lock = std::make_unique<QLockFile>(TAccessDatabase::LockFileName(path));
        QString why;
        if (const OpenError locked = LockDataFile(*m_lock, file, &why); locked != OpenError::None) {
            m_lock.reset();
            return fail(locked, why, error, code);
        }
        // A restore chosen in the last run takes effect now that the file is ours alone.
        m_restoreOutcome = TAccessDatabase::ApplyStagedRestore(path, *m_lock, &Schema::IsDataFile);
        // A staged restore that could not be applied keeps the file from opening, with the
        // restore's own message.
        if (m_restoreOutcome.state == TRestoreOutcome::State::Blocked)
            return fail(OpenError::RestorePending, m_restoreOutcome.message, error, code);
        if (!QFileInfo(path).isFile())
            return missing();
    }

    // Checks run on a local handle; it must be gone before a failure removes the connection.
    OpenError problem = OpenError::None;
    QString text;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connectionName);
        // mode=rw: never create a missing file behind our back.
        db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + u"?mode=rw"_s);
        // QSQLITE_OPEN_URI makes the driver read the "?mode=rw" part; the busy timeout lets a
        // statement wait up to 5000 ms for another connection's lock instead of failing at once.
        db.setConnectOptions(u"QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"_s);
        QString why;
        if (!db.open()) {
            problem = OpenError::Other;
            text = tr("无法打开数据文件 %1：%2").arg(file, db.lastError().text());
        } else if (!registerJetFunctions(db, &why)) {
            problem = OpenError::Other;
            text = tr("无法准备数据库连接：%1").arg(why);
        } else {
            QSqlQuery q(db);
            // SQLite leaves foreign keys off per connection unless this is set, so without it the
            // schema's relations that remove a deleted book's vouchers would not act.
            q.exec(u"PRAGMA foreign_keys = ON"_s);
            // A row that INSERT OR REPLACE pushes out goes through the delete triggers too, so the
            // running totals see it go.
            q.exec(u"PRAGMA recursive_triggers = ON"_s);
            // FULL waits for each commit to reach the disk before returning.
            q.exec(u"PRAGMA synchronous = FULL"_s);
            // Ten years of vouchers fit in memory: keep the pages rather than reread them.
            q.exec(u"PRAGMA cache_size = -65536"_s);
            q.finish();
            // What every open checks: cheap at any size, so the start stays quick with years of
            // vouchers. Pages and rows are checked by `check`, backups and restores.
            const Schema::Report report = Schema::Inspect(db, Schema::Depth::Open);
            if (!report.ok()) {
                problem = OpenErrorOf(report.health);
                text = OpenErrorText(problem, file, report.problems);
            } else if (report.version < Schema::Version && !Schema::Upgrade(db, &why)) {
                problem = OpenError::Other;
                text = why;
            }
        }
    }
    if (problem != OpenError::None)
        return fail(problem, text, error, code);
    // The absolute path is kept, so later comparisons and backups do not depend on the working
    // folder.
    m_dataFile = path;
    // Results read over an earlier connection are never taken for current over this one.
    static std::atomic<qint64> openings = 0;
    // Each successful file open takes the next number of this counter, so stamps taken before a
    // reopen never match results read after it.
    m_opening = ++openings;
    return true;
}

bool TShareDM::OpenDataFile(const QString &fileName, bool exclusive, QString *error, OpenError *code)
{
    // Server URIs pass through unchanged; a file name is wrapped into a connection string with the
    // database password.
    if (ServerUri::IsServerUri(fileName))
        return OpenConnection(fileName, exclusive, error, code);
    return OpenConnection(BuildJetConnectionString(fileName, DatabasePassword()), exclusive, error, code);
}

void TShareDM::CloseConnection()
{
    // Prepared inserts, the member queries and the scratch query all belong to the connection, so
    // they are released before it is removed.
    m_inserts.clear();
    ADOQueryTemp.close();
    ADOQueryTemp2.close();
    m_scratch.close();
    if (QSqlDatabase::contains(m_connectionName)) {
        {
            // The handle lives only in this block: removeDatabase must run after every
            // QSqlDatabase copy of the connection is gone.
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    m_dataFile.clear();
    // Back to the SQLite dialect, the state of a fresh object.
    m_dialect = JetSql::Dialect::SQLite;
    // The lock is released last, after the database is closed, so no other program can open the
    // file while it is still in use here.
    m_lock.reset();
}

bool TShareDM::IsConnected() const
{
    // A connection that is registered but closed counts as not connected.
    return QSqlDatabase::contains(m_connectionName) && QSqlDatabase::database(m_connectionName, false).isOpen();
}

QSqlDatabase TShareDM::Database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

QString TShareDM::LastFixedDrive()
{
    // The home folder with a trailing slash, so a file name can be appended.
    return QDir::homePath() + u'/';
}

// --- maintenance ---------------------------------------------------------------------------

void TShareDM::CreateMaintenance()
{
    // The maintenance object works on this same named connection, keeps backups with the ".qy"
    // extension and checks files with the schema's data-file test.
    m_maintenance = std::make_unique<TAccessDatabase>(m_appPath);
    m_maintenance->SetConnection(m_connectionName);
    m_maintenance->AutoExt = u".qy"_s;
    m_maintenance->SetValidator(&Schema::IsDataFile);
    if (IsServer()) {
        // Backups of a server database are data files like any other, read in one snapshot.
        const QString uri = m_dataFile;
        ServerUri::TAddress address;
        // The parse result is not checked; on a URI that does not parse, address.database stays
        // empty.
        ServerUri::Parse(uri, &address, nullptr);
        // A backup copies the server into a new file; a restore copies a file onto the server with
        // replace set, swapping its rows in one transaction.
        m_maintenance->SetServerCopy(
            [uri](const QString &file, QString *error) { return DataCopy::Copy(uri, file, error); },
            [uri](const QString &file, QString *error) { return DataCopy::Copy(file, uri, error, nullptr, true); },
            address.database);
    }
}

QString TShareDM::ProposedBackupName(const QDate &today)
{
    // The date follows the fixed stem directly as yyyy-MM-dd, so backups of one day share one
    // proposed name.
    return u"青柚流水帐备份"_s + today.toString(u"yyyy-MM-dd"_s);
}

// --- settings --------------------------------------------------------------------------------

bool TShareDM::ReadBoolSetting(const QString &name, bool defaultValue) const
{
    // The settings calls pass straight to m_settings.
    return m_settings.ReadBoolSetting(name, defaultValue);
}

QString TShareDM::ReadStringSetting(const QString &name, const QString &defaultValue) const
{
    return m_settings.ReadStringSetting(name, defaultValue);
}

bool TShareDM::WriteBoolSetting(const QString &name, bool value)
{
    return m_settings.WriteBoolSetting(name, value);
}

bool TShareDM::WriteStringSetting(const QString &name, const QString &value)
{
    return m_settings.WriteStringSetting(name, value);
}

// --- statements ------------------------------------------------------------------------------

bool TShareDM::RunQuery(const QString &sql, TRecordSet *rows, QString *error)
{
    // m_cancelled is cleared at every call, so it only ever describes this statement.
    m_cancelled = false;
    if (!IsConnected()) {
        if (error)
            *error = tr("数据库没有打开。");
        return false;
    }
    // Marking it cancelled makes NoteFailedStatement log the refusal as a cancellation rather than
    // a failed statement.
    if (m_inProgress) {
        // Something reached us from inside a running statement's progress call.
        m_cancelled = true;
        if (error)
            *error = tr("数据库正忙。");
        return false;
    }
    // The statement is written in the program's one SQL form and rewritten for the connected
    // engine; the trace records the rewritten text.
    const QString translated = JetSql::translate(sql, m_dialect);
    if (m_trace)
        m_trace->append(translated);
    TRecordSet local;
    // Without `rows` the statement still runs, its result going into a local set that is thrown
    // away.
    TRecordSet &target = rows ? *rows : local;
    // Straight from the engine, without the generic driver's per-cell cost.
    if (CanReadSqliteRows(Database())) {
        if (ReadSqliteRows(Database(), translated, &target, error))
            return true;
        // A failure caused by the progress handler stopping SQLite counts as a cancellation.
        m_cancelled = SqliteWasInterrupted(Database());
        return false;
    }
    if (!readServerRows(translated, &target, error, nullptr))
        return false;
    // Only server results need their names restored; SQLite keeps the case the statement wrote.
    restoreNameCase(target, sql);
    return true;
}

bool TShareDM::readServerRows(const QString &translated, TRecordSet *rows, QString *error, int *changes)
{
    // The progress handler runs while the server works, as SQLite calls it between its steps.
    bool cancelled = false;
    // The hook is passed only when a handler is set; `changes` receives the affected row count
    // when RunCommand asks for it.
    const bool ok = ReadPgRows(Database(), translated, rows, error, m_progress ? &m_progressHook : nullptr,
                               &cancelled, changes);
    m_cancelled = cancelled;
    return ok;
}

QString TShareDM::SchemaSpelling(const QString &name)
{
    // Built once per process from the current schema: every identifier right after '(' or ',' in a
    // table's CREATE statement, keyed by lower case, so "(BookIndex integer, BookName text" maps
    // "bookindex" to "BookIndex".
    static const QHash<QString, QString> schemaNames = [] {
        QHash<QString, QString> names;
        // Every name the tables' CREATE statements spell.
        static const QRegularExpression column(u"[(,]\\s*([A-Za-z_][A-Za-z0-9_]*)"_s);
        for (const Schema::Object &o : Schema::Current().objects) {
            if (o.type != Schema::ObjectType::Table)
                continue;
            for (auto it = column.globalMatch(o.sql); it.hasNext();) {
                const QString c = it.next().captured(1);
                names.insert(c.toLower(), c);
            }
        }
        return names;
    }();
    // A name not in the schema comes back as given.
    return schemaNames.value(name.toLower(), name);
}

void TShareDM::restoreNameCase(TRecordSet &rows, const QString &sql)
{
    // A server hands unquoted names back in lower case; the screens and the export show them as
    // the statement and the schema spell them, as a data file does.
    static const QRegularExpression word(u"[A-Za-z_][A-Za-z0-9_]*"_s);
    // For "select BookName as Name from Book" the server returns "name"; the statement's words map
    // it back to "Name", because the alias comes after "BookName"... only when their lower cases
    // match, and later words overwrite earlier ones.
    QHash<QString, QString> spelt;
    for (auto it = word.globalMatch(sql); it.hasNext();) {
        const QString w = it.next().captured();
        spelt.insert(w.toLower(), w); // the last spelling wins: aliases come after what they name
    }
    for (int c = 0; c < rows.fieldCount(); ++c) {
        const QString name = rows.field(c).name;
        if (name != name.toLower())
            continue; // quoted, kept as it was
        // A column the statement never spells, as in "select *", takes the schema's spelling; an
        // unknown one keeps its own name.
        const QString written = spelt.value(name, SchemaSpelling(name));
        if (!written.isEmpty())
            rows.renameField(c, written);
    }
}

bool TShareDM::RunCommand(const QString &sql, int *rowsAffected, QString *error)
{
    // rowsAffected is zeroed first, so it reads 0 on every failure path.
    m_cancelled = false;
    if (rowsAffected)
        *rowsAffected = 0;
    if (!IsConnected()) {
        if (error)
            *error = tr("数据库没有打开。");
        return false;
    }
    if (m_inProgress) {
        m_cancelled = true;
        if (error)
            *error = tr("数据库正忙。");
        return false;
    }
    const QString translated = JetSql::translate(sql, m_dialect);
    // A server command goes through the same reader as a query, which reports the affected count
    // and lets the progress handler cancel it.
    if (IsServer()) {
        TRecordSet rows;
        int changes = 0;
        if (!readServerRows(translated, &rows, error, &changes))
            return false;
        if (rowsAffected)
            *rowsAffected = changes;
        return true;
    }
    QSqlQuery q(Database());
    if (!q.exec(translated)) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    if (rowsAffected)
        *rowsAffected = q.numRowsAffected();
    return true;
}

bool TShareDM::OpenQuery(TQuery &query, const QString &sql)
{
    // One-line text is what the cache compares, so the same statement written over several lines
    // still finds its cached result.
    const QString line = singleLine(sql);
    if (IsCurrent(query, line)) {
        // A cached result whose stamp still matches is kept without running anything.
        query.setReused(true);
        return true;
    }
    query.close();
    // The stamp is taken before running, so a change that lands during the run leaves the stored
    // stamp older than the data and the next call runs the statement again.
    const TDataStamp stamp = DataStamp();
    TRecordSet rows;
    QString error;
    if (RunQuery(line, &rows, &error)) {
        query.setResult(line, std::move(rows), stamp);
        return true;
    }
    // The failed statement stays on the query though no result does.
    query.setStatement(line);
    NoteFailedStatement(error, line);
    return false;
}

void TShareDM::NoteFailedStatement(const QString &error, const QString &sql)
{
    m_lastSqlError = error;
    // A cancelled statement is logged at info level and does not mark the run as failed.
    if (m_cancelled) {
        qInfo("statement cancelled: [%s]", qPrintable(sql));
        return;
    }
    // Marks the run as failed; the destructor then skips the automatic backup.
    SetQueryFailed(true);
    qWarning("statement failed: %s [%s]", qPrintable(error), qPrintable(sql));
}

QString TShareDM::ExplainFailure(const QString &error)
{
    QSqlDatabase db = Database();
    // Only a server connection can be lost in this way; a data file's error is returned unchanged.
    if (!ServerUri::IsServer(db))
        return error;
    if (db.isOpen()) {
        // A statement the server refused leaves the connection answering; a lost one has no
        // server to give a code (or one of the connection classes).
        QSqlQuery probe(db);
        const bool answers = probe.exec(u"SELECT 1"_s);
        const QString code = probe.lastError().nativeErrorCode();
        // The connection counts as alive when the probe runs, or when it fails with a code outside
        // the connection classes; then the original error stands.
        if (answers || !(code.isEmpty() || code.startsWith(u"08"_s) || code.startsWith(u"57P"_s)))
            return error;
    }
    // The prepared statements belonged to the lost connection.
    m_inserts.clear();
    // The same named connection is reopened in place, so every later statement uses it without
    // further steps.
    db.close();
    if (db.open())
        return tr("与数据库服务器的连接断开了，现在已经重新连上。刚才的操作没有完成，请再做一次。");
    return tr("与数据库服务器的连接断开了，现在还连不上：%1\n请检查网络和服务器，稍后再试一次。")
        .arg(db.lastError().text().trimmed());
}

bool TShareDM::HasTotals() const
{
    // Running totals need the fast SQLite reader or a server, and a schema of version 2 or later.
    return IsConnected() && (CanReadSqliteRows(Database()) || IsServer()) && Schema::Current().version >= 2;
}

TDataStamp TShareDM::DataStamp() const
{
    // Not connected gives an invalid stamp, which IsCurrent never takes as current.
    if (!IsConnected())
        return TDataStamp();
    TDataStamp stamp = IsServer() ? serverDataStamp() : SqliteDataStamp(Database());
    // The opening number makes stamps from different connections unequal even when the data looks
    // the same.
    stamp.connection = m_opening;
    return stamp;
}

TDataStamp TShareDM::serverDataStamp() const
{
    // The server's snapshot moves whenever any transaction takes a number or ends, so an equal
    // one means nothing was committed in between. Inside a transaction of ours that wrote, our
    // own later writes would not move it: no stamp then.
    QSqlQuery q(Database());
    // txid_current_if_assigned() is non-null once our own open transaction has written; then no
    // stamp is given, so nothing is reused from the cache.
    if (!q.exec(u"SELECT CAST(pg_current_snapshot() AS text), txid_current_if_assigned()"_s) || !q.next()
        || !q.value(1).isNull())
        return {};
    const QString snapshot = q.value(0).toString();
    TDataStamp stamp;
    // The snapshot text reads "xmin:xmax:xip-list"; for "100:105:101,103" the version is 105.
    stamp.version = snapshot.section(u':', 1, 1).toLongLong(); // xmax
    // The hash of the whole snapshot text, with the sign bit cleared so it stays a non-negative
    // qint64.
    stamp.changes = qint64(qHash(snapshot) & 0x7FFFFFFFFFFFFFFFULL);
    return stamp;
}

bool TShareDM::IsCurrent(const TQuery &query, const QString &sql) const
{
    // Only a reusable, open query of the same one-line statement with a valid stamp can be
    // current; it then needs a stamp equal to a fresh one.
    if (!query.isReusable() || !query.isOpen() || query.sql() != singleLine(sql) || !query.stamp().isValid())
        return false;
    return query.stamp() == DataStamp();
}

void TShareDM::SetProgressHandler(std::function<bool()> handler)
{
    m_progress = std::move(handler);
    // An empty handler removes the SQLite hook and clears the one the server reader uses.
    if (!m_progress) {
        m_progressHook = nullptr;
        if (IsConnected())
            SetSqliteProgressHandler(Database(), nullptr);
        return;
    }
    // m_inProgress is set around the handler, so a statement started from inside it is refused as
    // busy instead of running in the middle of another.
    m_progressHook = [this] {
        m_inProgress = true;
        const bool goOn = m_progress();
        m_inProgress = false;
        return goOn;
    };
    // A server's statements call it from the reader (see readServerRows).
    if (IsConnected())
        SetSqliteProgressHandler(Database(), &m_progressHook);
}

int TShareDM::ExecSQL(const QString &sql)
{
    // Returns the affected row count, and 0 on failure, so 0 alone does not tell a failure from a
    // statement that changed nothing.
    int affected = 0;
    QString error;
    if (RunCommand(singleLine(sql), &affected, &error))
        return affected;
    NoteFailedStatement(error, sql);
    return 0;
}

bool TShareDM::RunBound(const QString &sql, const QVariantList &values, int *rowsAffected, QString *error)
{
    // The statement runs as written, without JetSql's rewriting, so it must already suit the
    // connected engine.
    if (rowsAffected)
        *rowsAffected = 0;
    if (!IsConnected()) {
        if (error)
            *error = tr("数据库没有打开。");
        return false;
    }
    QSqlQuery q(Database());
    if (!q.prepare(sql)) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    for (const QVariant &v : values) {
        // Text is never null: an empty text compares equal to the empty texts stored.
        const bool nullText = v.typeId() == QMetaType::QString && v.toString().isNull();
        if (v.typeId() == QMetaType::Bool)
            q.addBindValue(QVariant(v.toBool() ? 1 : 0)); // rights are 0/1 on every engine
        else
            q.addBindValue(nullText ? QVariant(QString(u""_s)) : v);
    }
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    if (rowsAffected)
        *rowsAffected = q.numRowsAffected();
    return true;
}

bool TShareDM::BeginTransaction(QString *error)
{
    QSqlDatabase db = Database();
    if (IsConnected() && db.transaction())
        return true;
    if (error)
        *error = IsConnected() ? db.lastError().text() : tr("数据库没有打开。");
    return false;
}

bool TShareDM::CommitTransaction(QString *error)
{
    QSqlDatabase db = Database();
    // A failed commit is rolled back, so the connection is not left inside a half-finished
    // transaction.
    if (db.commit())
        return true;
    if (error)
        *error = db.lastError().text();
    db.rollback();
    return false;
}

void TShareDM::RollbackTransaction()
{
    Database().rollback();
}

namespace {

// A unique key refused the row (SQLite's extended code, PostgreSQL's SQLSTATE).
bool isDuplicate(const QSqlError &e)
{
    const QString code = e.nativeErrorCode();
    // Any of these codes sets WriteConflict::Duplicate in PostRow.
    return code == u"2067"_s || code == u"1555"_s || code == u"23505"_s;
}

// The condition that the row still holds `expected`: nulls equal, as read.
QString stillAsRead(const QList<TFieldValue> &expected, bool server)
{
    // Expected {Money, Note} gives " AND Money IS ? AND Note IS ?" on SQLite and "IS NOT DISTINCT
    // FROM ?" on a server; both treat null as equal to null, unlike '='. It follows the key
    // condition, and values are bound in the same order.
    QString condition;
    for (const TFieldValue &v : expected)
        condition += u" AND "_s + v.name + (server ? u" IS NOT DISTINCT FROM ?"_s : u" IS ?"_s);
    return condition;
}

} // namespace

QList<TFieldValue> TShareDM::ReadRow(const QString &table, const QString &keyField, qint64 keyValue)
{
    QList<TFieldValue> row;
    TRecordSet rows;
    QString error;
    // An empty list means bad names, a failed query, or not exactly one row.
    if (!isIdentifier(table) || !isIdentifier(keyField)
        || !RunQuery(u"select * from "_s + table + u" where "_s + keyField + u'=' + QString::number(keyValue), &rows,
                     &error)
        || rows.recordCount() != 1)
        return row;
    for (int c = 0; c < rows.fieldCount(); ++c) {
        // The key column is left out, so the result can be passed straight back as `expected` to
        // PostRow or DeleteRow.
        if (rows.field(c).name.compare(keyField, Qt::CaseInsensitive) != 0)
            row.append({rows.field(c).name, rows.value(0, c)});
    }
    return row;
}

bool TShareDM::DeleteRow(const QString &table, const QString &keyField, qint64 keyValue,
                         const QList<TFieldValue> &expected, QString *error)
{
    // Cleared first, so a conflict from an earlier write is never reported for this one.
    m_lastConflict = WriteConflict::None;
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!IsConnected())
        return fail(tr("数据库没有打开。"));
    if (!isIdentifier(table) || !isIdentifier(keyField))
        return fail(tr("无效的表或字段。"));
    for (const TFieldValue &v : expected) {
        if (!isIdentifier(v.name))
            return fail(tr("无效的字段名：%1").arg(v.name));
    }
    QSqlQuery q(Database());
    q.prepare(u"DELETE FROM "_s + table + u" WHERE "_s + keyField + u" = ?"_s + stillAsRead(expected, IsServer()));
    q.addBindValue(keyValue);
    for (const TFieldValue &v : expected)
        q.addBindValue(v.value);
    if (!q.exec())
        return fail(q.lastError().text());
    if (q.numRowsAffected() > 0)
        return true;
    // Nothing deleted: the row is read again to tell one deleted by someone else from one changed
    // since it was read.
    m_lastConflict = ReadRow(table, keyField, keyValue).isEmpty() ? WriteConflict::Gone : WriteConflict::Changed;
    return fail(m_lastConflict == WriteConflict::Gone ? tr("这张单据已经被别人删除了。")
                                                      : tr("这张单据在您打开之后已被别人修改，没有删除。"));
}

qint64 TShareDM::PostNewVoucher(const QString &table, const QString &keyField, const QString &serialField,
                                const QString &prefix, const QDate &date, QList<TFieldValue> values, QString *serial,
                                QString *error)
{
    // `values` is a copy, and `at` points into it, so changing at->value changes what the next
    // PostRow binds.
    const auto at = std::find_if(values.begin(), values.end(),
                                 [&](const TFieldValue &v) { return v.name == serialField; });
    // Two PCs proposing the same serial at once: the unique key lets one through, the other
    // steps on. A few rounds settle any office's clerks.
    for (int attempt = 0;; ++attempt) {
        const qint64 key = PostRow(table, keyField, 0, values, error);
        // Stops on success, on any error other than a duplicate, when the values carry no serial
        // field, or after the attempt numbered 20, which is 21 tries in all.
        if (key >= 0 || m_lastConflict != WriteConflict::Duplicate || at == values.end() || attempt >= 20) {
            if (key >= 0 && serial && at != values.end())
                *serial = at->value.toString();
            return key;
        }
        // The next free serial of the day, with three digits after the prefix and date.
        const QString next = NextSerial(table, serialField, date, prefix, 3);
        // When the proposed serial is already the next free one, the duplicate lies in some other
        // unique key, so retrying would not help.
        if (next == at->value.toString())
            return key; // the duplicate is something else than the serial
        at->value = next;
    }
}

qint64 TShareDM::PostRow(const QString &table, const QString &keyField, qint64 keyValue,
                         const QList<TFieldValue> &values, QString *error, const QList<TFieldValue> *expected)
{
    // Cleared first, so a caller sees Duplicate, Gone or Changed only from this call.
    m_lastConflict = WriteConflict::None;
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return qint64(-1);
    };
    if (!IsConnected())
        return fail(tr("数据库没有打开。"));
    // `values` must hold at least one field: an empty list would make an empty column list.
    if (!isIdentifier(table) || !isIdentifier(keyField) || values.isEmpty())
        return fail(tr("无效的表或字段。"));
    QStringList names;
    for (const TFieldValue &v : values) {
        if (!isIdentifier(v.name))
            return fail(tr("无效的字段名：%1").arg(v.name));
        // A date given as text is yyyy-MM-dd, as stored; a server would read other forms its own way.
        if (Schema::IsDateField(v.name) && v.value.typeId() == QMetaType::QString
            && !QDate::fromString(v.value.toString(), u"yyyy-MM-dd"_s).isValid())
            return fail(tr("日期应写作 yyyy-MM-dd：%1").arg(v.value.toString()));
        names << v.name;
    }
    const auto bindable = [](const TFieldValue &v) -> QVariant {
        // Dates are stored as yyyy-MM-dd text without a time of day.
        if (v.value.typeId() == QMetaType::QDate)
            return SqlText::DateText(v.value.toDate());
        if (v.value.typeId() == QMetaType::QDateTime && Schema::IsDateField(v.name))
            return SqlText::DateText(v.value.toDateTime().date());
        // Text columns hold empty text, never null.
        if (v.value.typeId() == QMetaType::QString && v.value.toString().isNull())
            return QString(u""_s);
        // Rights are 0/1 on every engine.
        if (v.value.typeId() == QMetaType::Bool)
            return QVariant(v.value.toBool() ? 1 : 0);
        return v.value;
    };

    if (keyValue == 0) {
        QStringList marks;
        for (qsizetype i = 0; i < names.size(); ++i)
            marks << u"?"_s;
        // The dialect rather than IsServer decides, as it is what openServer set.
        const bool server = m_dialect == JetSql::Dialect::PostgreSQL;
        // A server tells the new key only when asked for it.
        const QString sql = u"INSERT INTO "_s + table + u" ("_s + names.join(u", "_s) + u") VALUES ("_s
                            + marks.join(u", "_s) + u')' + (server ? u" RETURNING "_s + keyField : QString());
        // An insert into a table with triggers compiles them all: a statement run row after
        // row (an import) is prepared once.
        std::shared_ptr<QSqlQuery> &insert = m_inserts[sql];
        if (!insert) {
            insert = std::make_shared<QSqlQuery>(Database());
            if (!insert->prepare(sql)) {
                const QString text = insert->lastError().text();
                // A statement that failed to prepare is removed, so the next call prepares it
                // again instead of reusing a broken one.
                m_inserts.remove(sql);
                return fail(text);
            }
        }
        for (const TFieldValue &v : values)
            insert->addBindValue(bindable(v));
        const bool ok = insert->exec();
        // On a server the new key comes from the RETURNING row; on SQLite from the last insert id.
        const qint64 key = server ? (ok && insert->next() ? insert->value(0).toLongLong() : -1)
                                  : insert->lastInsertId().toLongLong();
        // The error is taken before finish(), which releases the result so the cached statement
        // can run again.
        const QString text = insert->lastError().text();
        if (!ok && isDuplicate(insert->lastError()))
            m_lastConflict = WriteConflict::Duplicate;
        insert->finish();
        if (!ok)
            return fail(text);
        return key;
    }
    if (expected) {
        for (const TFieldValue &v : *expected) {
            if (!isIdentifier(v.name))
                return fail(tr("无效的字段名：%1").arg(v.name));
        }
    }
    QSqlQuery q(Database());
    QStringList sets;
    for (const QString &n : names)
        sets << n + u" = ?"_s;
    // The key and, when given, the expected values form the WHERE, after the SET values; the binds
    // below follow that order.
    q.prepare(u"UPDATE "_s + table + u" SET "_s + sets.join(u", "_s) + u" WHERE "_s + keyField + u" = ?"_s
              + (expected ? stillAsRead(*expected, IsServer()) : QString()));
    for (const TFieldValue &v : values)
        q.addBindValue(bindable(v));
    q.addBindValue(keyValue);
    if (expected) {
        for (const TFieldValue &v : *expected)
            q.addBindValue(v.value);
    }
    if (!q.exec()) {
        if (isDuplicate(q.lastError()))
            m_lastConflict = WriteConflict::Duplicate;
        return fail(q.lastError().text());
    }
    if (q.numRowsAffected() < 1) {
        // With no expected values the only reason for zero rows is a missing row; otherwise it is
        // read again to tell Gone from Changed.
        const bool gone = !expected || ReadRow(table, keyField, keyValue).isEmpty();
        m_lastConflict = gone ? WriteConflict::Gone : WriteConflict::Changed;
        return fail(gone ? tr("要修改的记录已经不存在。") : tr("这张单据在您打开之后已被别人修改，没有保存。"));
    }
    return keyValue;
}

// --- lists, checks and serials -----------------------------------------------------------------

void TShareDM::LoadDistinctValues(QStringList &strings, const QString &sql, bool clear, const QString &prefill,
                                  const QString &field)
{
    // Prefill pieces split on ',', ';' or '|' lose their leading spaces only; "现金, 银行;;" adds "现金"
    // and "银行", and empty pieces are dropped.
    if (clear)
        strings.clear();
    static const QRegularExpression separators(u"[,;|]"_s);
    const QStringList items = prefill.split(separators);
    for (const QString &item : items) {
        qsizetype start = 0;
        while (start < item.size() && item.at(start) == u' ')
            ++start;
        const QString text = item.mid(start);
        if (!text.isEmpty())
            strings.append(text);
    }
    // Uses the shared scratch query and closes it afterwards; a failed statement leaves only the
    // prefill.
    OpenQuery(m_scratch, sql);
    if (!m_scratch.isOpen())
        return;
    const TRecordSet &rows = m_scratch.records();
    const int column = rows.fieldIndex(field);
    for (int r = 0; r < rows.recordCount(); ++r) {
        const QString value = rows.value(r, column).toString();
        // Values from the database are added only when not empty and not already present, ignoring
        // case.
        if (!value.isEmpty() && !strings.contains(value, Qt::CaseInsensitive))
            strings.append(value);
    }
    m_scratch.close();
}

QString TShareDM::DistinctListSql(const QString &table, const QString &field, const QString &condition)
{
    // "where 0=0" lets `condition` start with " and ...", and an empty condition still gives valid
    // SQL.
    return u"select distinct "_s + field + u" from "_s + table + u" where 0=0 "_s + condition + u" Order by "_s
           + field;
}

QStringList TShareDM::DistinctValues(const QString &table, const QString &field, const QString &condition,
                                     const QString &prefill)
{
    QStringList values;
    LoadDistinctValues(values, DistinctListSql(table, field, condition), true, prefill, field);
    return values;
}

QString TShareDM::ParameterCondition(const QString &parameterName)
{
    // Built with " and " in front, to follow the "where 0=0" of DistinctListSql.
    return SqlText::EqualsCondition(u"ParameterName"_s, parameterName, u" and "_s);
}

QStringList TShareDM::ParameterValues(const QString &parameterName, const QString &prefill)
{
    return DistinctValues(u"Parameter"_s, u"ParameterValue"_s, ParameterCondition(parameterName), prefill);
}

QString TShareDM::KeyField(const QString &table) const
{
    // The first auto-increment column is the key; failing that, the first column of the primary
    // index. A server knows tables by lower-case names, and the schema's spelling is restored on
    // the result.
    if (!IsConnected())
        return QString();
    const QSqlDatabase db = Database();
    const QSqlRecord rec = ServerUri::TableRecord(db, table);
    for (int i = 0; i < rec.count(); ++i) {
        if (rec.field(i).isAutoValue())
            return SchemaSpelling(rec.fieldName(i));
    }
    const QSqlIndex pk = db.primaryIndex(IsServer() ? table.toLower() : table);
    return pk.isEmpty() ? QString() : SchemaSpelling(pk.fieldName(0));
}

bool TShareDM::ValueTaken(const QString &table, const QString &field, const QString &text, qint64 keyValue)
{
    // When editing a row, its own stored value is not "taken": keeping the value unchanged passes.
    if (keyValue != 0) {
        const QString key = KeyField(table);
        if (!key.isEmpty()) {
            OpenQuery(m_scratch, u"select "_s + field + u" from "_s + table + u" where "_s + key + u'='
                                     + QString::number(keyValue));
            // The row being edited is gone, so there is nothing to compare and the value counts as
            // free.
            if (m_scratch.isEmpty())
                return false; // the row is gone: nothing to compare against
            const bool unchanged = m_scratch.fieldText(field) == text;
            m_scratch.close();
            if (unchanged)
                return false;
        }
    }
    // Otherwise any row holding exactly `text` in `field` makes it taken.
    OpenQuery(m_scratch, u"select "_s + field + u" from "_s + table + u" where "_s + field + u'='
                             + SqlText::QuotedStr(text));
    const bool taken = m_scratch.recordCount() > 0;
    m_scratch.close();
    return taken;
}

QString TShareDM::NextSerial(const QString &table, const QString &field, const QDate &date, const QString &prefix,
                             int digits)
{
    // The day's existing serials, newest first, and the stem of prefix plus the date as yyyyMMdd
    // go to NextDaySerial with the digit count.
    return NextDaySerial(DaySerials(table, field, date, prefix), prefix + date.toString(u"yyyyMMdd"_s), digits);
}

QStringList TShareDM::DaySerials(const QString &table, const QString &field, const QDate &date,
                                 const QString &prefix)
{
    const QString stem = prefix + date.toString(u"yyyyMMdd"_s);
    OpenQuery(m_scratch, u"select "_s + field + u" from "_s + table + u" where 0=0 "_s
                             + SqlText::InStrCondition(field, stem, u" and "_s) + u" Order by "_s + field
                             + u" desc"_s);
    QStringList serials;
    const TRecordSet &rows = m_scratch.records();
    const int column = rows.fieldIndex(field);
    // A result without the field gives an empty list rather than reading a missing column.
    for (int r = 0; column >= 0 && r < rows.recordCount(); ++r)
        serials << rows.value(r, column).toString();
    m_scratch.close();
    return serials;
}

bool TShareDM::SetUserKey(const QString &userName, const QString &password, QString *error)
{
    // The user page's rule: one place decides what a password may be and how it is stored.
    const TSettingOutcome outcome = TUserAdmin(*this).SaveUser(userName, password, std::nullopt);
    if (!outcome.ok() && error)
        *error = outcome.message;
    return outcome.ok();
}

// --- cipher ------------------------------------------------------------------------------------

QString TShareDM::EncryptText(const QString &text)
{
    // Both cipher calls pass straight to Cipher.
    return Cipher::EncryptText(text);
}

std::optional<QString> TShareDM::DecryptText(const QString &stored, QString *error)
{
    return Cipher::DecryptText(stored, error);
}
