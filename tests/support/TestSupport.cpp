/*
 * Test helpers that give each test a data file or a PostgreSQL test database, plus ways to seed,
 * inspect and damage it. A TDataSet owns a TProgramFolder and, for the "postgresql" row of the
 * global table AddEngines adds, a TServerDatabase that makes its own database on the test server
 * and drops it when destroyed. target() is what the program opens, and create(), createFrom() and
 * CreateDemo() fill it. RawConnection works beneath TShareDM, giving triggers, schema rollback and
 * checks direct access. Each connection name comes from a counter, so several helpers can be alive
 * at once.
 */
#include "TestSupport.h"

#include "DataCopy.h"
#include "DataModule.h"
#include "DemoData.h"
#include "Schema.h"
#include "ServerUri.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

namespace TestSupport {

TProgramFolder::TProgramFolder()
    : m_dir(QDir::tempPath() + u"/qybook-test-XXXXXX"_s)
{
}

QString TProgramFolder::path() const
{
    // The path ends with '/', as TDatabase expects of an appPath, so filePath() can append a file
    // name directly.
    return m_dir.path() + u'/';
}

QString TProgramFolder::filePath(const QString &name) const
{
    return path() + name;
}

bool TProgramFolder::createDataFile(QString *error) const
{
    return Schema::CreateDataFile(dataFile(), error);
}

RawConnection::RawConnection(const QString &file)
{
    // Qt keeps connections by name, and adding a name that is already taken replaces the earlier
    // connection, so each object counts up its own name ("raw-1", "raw-2", ...).
    static int counter = 0;
    m_name = u"raw-"_s + QString::number(++counter);
    if (ServerUri::IsServerUri(file)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, m_name);
        // If Apply or open fails, the connection stays closed and every later exec() reports the
        // failure through its error text.
        if (ServerUri::Apply(db, file, nullptr))
            db.open();
        return;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
    db.setDatabaseName(file);
    // SQLite enforces foreign keys only when each connection turns them on, so raw statements are
    // checked like the program's.
    if (db.open())
        QSqlQuery(db).exec(u"PRAGMA foreign_keys = ON"_s);
}

RawConnection::~RawConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase RawConnection::db() const
{
    return QSqlDatabase::database(m_name, false);
}

bool RawConnection::exec(const QString &sql, QString *error) const
{
    QSqlQuery q(db());
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

QVariant RawConnection::scalar(const QString &sql) const
{
    QSqlQuery q(db());
    // A failed query and an empty result both give a null QVariant, so callers cannot tell them
    // apart.
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
}

QString ServerUri(QString *why)
{
    // QYBOOK_TEST_PG takes priority over the state file, whose first line is either a server URI
    // or a reason.
    const QString given = qEnvironmentVariable("QYBOOK_TEST_PG");
    if (!given.isEmpty())
        return given;
    const QString state = qEnvironmentVariable("QY_PG_STATE");
    QFile file(state);
    if (state.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = u"no PostgreSQL test server (set QYBOOK_TEST_PG or run the tests through ctest)"_s;
        return QString();
    }
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (ServerUri::IsServerUri(line))
        return line;
    if (why)
        *why = u"PostgreSQL test server not available: "_s + line.mid(line.indexOf(u':') + 1).trimmed();
    return QString();
}

namespace {

// Runs one statement on the server's maintenance database over a connection of its own.
bool onServer(const QString &server, const QString &sql, QString *error)
{
    static int counter = 0;
    const QString name = u"server-admin-"_s + QString::number(++counter);
    bool ok = false;
    {
        // Each call makes and removes a connection under a new name. The inner scope ends the
        // handle before removeDatabase().
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
        if (!ServerUri::Apply(db, server, error)) {
            // told
        } else if (!db.open()) {
            if (error)
                *error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok && error)
                *error = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

TServerDatabase::TServerDatabase()
{
    m_server = TestSupport::ServerUri(&m_reason);
    if (m_server.isEmpty())
        return;
    if (!QSqlDatabase::isDriverAvailable(u"QPSQL"_s)) {
        m_reason = u"Qt's PostgreSQL driver (QPSQL, Debian's libqt6sql6-psql) is not installed"_s;
        return;
    }
    static int counter = 0;
    // The database name is built from the lowercased executable name, with anything outside
    // [a-z0-9_] turned into '_' and the result cut to 30 characters, then the pid and a counter.
    // "Test-Utils" with pid 4242 gives "qy_test_utils_4242_1". Parallel test programs and several
    // sets in one process therefore never share a database, and the name can go unquoted into the
    // SQL.
    QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toLower();
    exe.replace(QRegularExpression(u"[^a-z0-9_]"_s), u"_"_s);
    m_name = u"qy_%1_%2_%3"_s.arg(exe.left(30)).arg(QCoreApplication::applicationPid()).arg(++counter);
    QString error;
    // template0 is used so that a UTF8 encoding can be set even when template1 uses another one.
    if (!onServer(m_server, u"CREATE DATABASE "_s + m_name + u" ENCODING 'UTF8' TEMPLATE template0"_s, &error)) {
        m_reason = u"cannot create a test database on "_s + ServerUri::Display(m_server) + u": "_s + error;
        return;
    }
    // m_uri is set only after the database exists, so the destructor drops only databases this
    // object made.
    m_uri = ServerUri::WithDatabase(m_server, m_name);
}

TServerDatabase::~TServerDatabase()
{
    if (!m_uri.isEmpty())
        onServer(m_server, u"DROP DATABASE IF EXISTS "_s + m_name + u" WITH (FORCE)"_s, nullptr);
}

void AddEngines()
{
    // The rows form a global data table, so each test function runs once on SQLite and once on
    // PostgreSQL. OnServer() reads the row that is running.
    QTest::addColumn<bool>("server");
    QTest::newRow("sqlite") << false;
    QTest::newRow("postgresql") << true;
}

bool OnServer()
{
    QFETCH_GLOBAL(bool, server);
    return server;
}

TDataSet::TDataSet(bool server)
{
    if (server)
        m_server = std::make_unique<TServerDatabase>();
}

TDataSet::~TDataSet() = default;

bool TDataSet::isValid() const
{
    // A server set is usable only when its database was created as well. reason() says which part
    // failed.
    return m_folder.isValid() && (!m_server || m_server->isValid());
}

QString TDataSet::reason() const
{
    if (!m_folder.isValid())
        return u"no temporary folder"_s;
    return m_server ? m_server->reason() : QString();
}

QString TDataSet::target() const
{
    return m_server ? m_server->uri() : m_folder.dataFile();
}

bool TDataSet::create(QString *error) const
{
    if (!isValid()) {
        if (error)
            *error = reason();
        return false;
    }
    // For a server, QYBook.conn is written first so the program folder points at the server. For
    // SQLite, writeConnectionFile does nothing and succeeds.
    return writeConnectionFile(error) && Schema::CreateData(target(), error);
}

bool TDataSet::createFrom(const QString &file, QString *error) const
{
    if (!isValid()) {
        if (error)
            *error = reason();
        return false;
    }
    if (m_server)
        return writeConnectionFile(error) && DataCopy::Copy(file, target(), error);
    // QFile::copy does not overwrite, so this fails when the data file already exists.
    if (QFile::copy(file, target()))
        return true;
    if (error)
        *error = u"cannot copy "_s + file + u" to "_s + target();
    return false;
}

bool TDataSet::writeConnectionFile(QString *error) const
{
    if (!m_server)
        return true;
    // The program folder points the program at the server, as an office's does.
    QFile conn(m_folder.filePath(u"QYBook.conn"_s));
    // The file holds the URI followed by a newline.
    if (!conn.open(QIODevice::WriteOnly) || conn.write(target().toUtf8() + '\n') < 0) {
        if (error)
            *error = conn.errorString();
        return false;
    }
    return true;
}

void ResetSettings()
{
    // Both the "QYBook" store and the one named after the test executable are cleared.
    // IsolatedSettings has already moved these stores under a folder of this run.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, u"QYBook"_s, u"1.0"_s).clear();
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    QSettings(QSettings::NativeFormat, QSettings::UserScope, exe).clear();
}

AdminResult RunAdmin(const QStringList &arguments, const QByteArray &input)
{
    AdminResult r;
    QProcess p;
    const QString admin = qEnvironmentVariable("QY_ADMIN");
    p.start(admin, arguments);
    // The tool is QY_ADMIN. Closing stdin lets a command that reads input see its end, and a crash
    // is reported as exit code -1.
    if (!p.waitForStarted(10000)) {
        r.err = u"cannot start "_s + admin;
        return r;
    }
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

bool LeaveHotJournal(const QString &file, QString *error)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QString journal = file + u"-journal"_s;
    QProcess writer;
    // One statement inserts 5,000,000 rows in a single transaction, which runs long enough for the
    // journal to be caught while the transaction is open.
    writer.start(qEnvironmentVariable("QY_ADMIN"),
                 {u"sql"_s, file,
                  u"with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000000) "
                  "insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneySum, MoneyRemark) "
                  "select 'K' || i, '财务收入', '2009-01-08', '现金', i, hex(randomblob(40)) from n"_s});
    if (!writer.waitForStarted(10000))
        return fail(u"cannot start qybook-admin"_s);
    QElapsedTimer waited;
    waited.start();
    // Killed once the transaction has begun to write into the file itself: the journal then
    // carries its magic number and must be rolled back before the file is read.
    const auto hot = [&journal] {
        QFile f(journal);
        return f.open(QIODevice::ReadOnly) && f.read(8) == QByteArray::fromHex("d9d505f920a163d7");
    };
    // The journal header is polled every millisecond for up to 120 seconds. Killing the writer at
    // that moment leaves the journal hot in the folder.
    while (!hot()) {
        if (writer.state() == QProcess::NotRunning || waited.elapsed() > 120000) {
            writer.kill();
            writer.waitForFinished();
            return fail(u"the writer ended before its journal was caught: "_s
                        + QString::fromUtf8(writer.readAllStandardError()));
        }
        QThread::msleep(1);
    }
    writer.kill();
    writer.waitForFinished();
    // If the journal is still there, the || short-circuits to true. Otherwise fail() records the
    // text and returns false.
    return QFileInfo::exists(journal) || fail(u"no journal left"_s);
}

bool AddFixture(TShareDM &dm, QString *error)
{
    // Days 2009-01-04 .. 2009-01-06; two books; MoneyIndex follows insertion order.
    const QStringList statements = {
        u"insert into Book (BookName, BookKind, BookAdmin) values ('现金', '现金', '管理员')"_s,
        u"insert into Book (BookName, BookKind, BookAdmin) values ('现金2', '现金', '出纳')"_s,
        u"insert into Book (BookName, BookKind, BookAdmin) values ('工商银行', '银行', '管理员')"_s,
        u"insert into GetPayRecord (GetPaySerial, GetPayKind, GetPayDate, GetPayBook, GetPayUser, GetPaySum, GetPayAdmin)"
        " values ('DS20090104001', '待收记账', '2009-01-04', '现金', '张三', 1000, '管理员')"_s,
        u"insert into GetPayRecord (GetPaySerial, GetPayKind, GetPayDate, GetPayBook, GetPayUser, GetPaySum, GetPayAdmin)"
        " values ('DF20090105001', '待付记账', '2009-01-05', '工商银行', '李四', 500, '出纳')"_s,
        u"insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneyUser, MoneySum, MoneyReason, MoneyPay, MoneyAdmin)"
        " values ('SZ-20090104001', '财务收入', '2009-01-04', '现金', '张三', 100, '销售收入', '现金', '管理员')"_s,
        u"insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneyUser, MoneySum, MoneyReason, MoneyPay, MoneyAdmin)"
        " values ('SZ-20090105001', '财务支出', '2009-01-05', '现金2', 'O''Brien', 30.5, '房租', '现金', '出纳')"_s,
        u"insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneyUser, MoneySum, MoneyReason, MoneyPay, MoneyAdmin, MoneyGetPay)"
        " values ('SZ-20090105002', '财务收入', '2009-01-05', '现金', '张三', 300, '销售收入', '现金', '管理员', 1)"_s,
        u"insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneyUser, MoneySum, MoneyReason, MoneyPay, MoneyAdmin)"
        " values ('SZ-20090104002', '财务支出', '2009-01-04', '工商银行', '老王''s店', 20, '水电费', '刷卡', '管理员')"_s,
        u"insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneyUser, MoneySum, MoneyReason, MoneyPay, MoneyAdmin, MoneyGetPay)"
        " values ('SZ-20090106001', '财务收入', '2009-01-06', '现金', '张三', 200, '销售收入', '现金', '出纳', 1)"_s,
        u"insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneyUser, MoneySum, MoneyReason, MoneyPay, MoneyAdmin, MoneyGetPay)"
        " values ('SZ-20090106002', '财务支出', '2009-01-06', '工商银行', '李四', 120, '进货支出', '银行转账', '出纳', 2)"_s,
    };
    // Each statement has to change exactly one row. On error, the statement follows the driver's
    // text in brackets. The names with doubled quotes test quoting.
    for (const QString &sql : statements) {
        int affected = 0;
        QString why;
        if (!dm.RunCommand(sql, &affected, &why) || affected != 1) {
            if (error)
                *error = why + u" ["_s + sql + u']';
            return false;
        }
    }
    return true;
}

QList<QStringList> TableRows(TShareDM &dm, const QString &table, const QString &key)
{
    TRecordSet rows;
    QString error;
    // A failed query yields a single row holding the error, so comparing it with the expected rows
    // fails visibly.
    if (!dm.RunQuery(u"select * from "_s + table + u" order by "_s + key, &rows, &error))
        return {{error}};
    QList<QStringList> out;
    for (int r = 0; r < rows.recordCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < rows.fieldCount(); ++c)
            cells << rows.field(c).name + u'=' + rows.value(r, c).toString();
        out << cells;
    }
    return out;
}

bool LogIn(TShareDM &dm, const QString &user)
{
    TRecordSet rows;
    QString error;
    // Exactly one user of that name has to exist. The name is quoted by SqlText::QuotedStr before
    // it goes into the SQL.
    if (!dm.RunQuery(u"select * from LoginUser where UserName="_s + SqlText::QuotedStr(user), &rows, &error)
        || rows.recordCount() != 1)
        return false;
    dm.LoginUser() = TLoginUser::FromRecord(rows, 0);
    dm.SetLoggedIn(true);
    return true;
}

std::unique_ptr<TShareDM> OpenFixture(const TProgramFolder &folder, bool exclusive, QString *error)
{
    if (!folder.createDataFile(error))
        return nullptr;
    // On any failure the result is null. `error` then holds what the failing step reported, and
    // the fixture rows are added only after a successful open.
    auto dm = std::make_unique<TShareDM>(folder.path());
    if (!dm->OpenDataFile(folder.dataFile(), exclusive, error) || !AddFixture(*dm, error))
        return nullptr;
    return dm;
}

bool AddRefusingTrigger(const QString &target, const QString &name, const QString &event, const QString &table,
                        const QString &message, QString *error)
{
    const RawConnection raw(target);
    // Quotes in the message are doubled and the text is wrapped as an SQL literal, so "can't"
    // becomes 'can''t'.
    const QString text = u'\'' + QString(message).replace(u'\'', u"''"_s) + u'\'';
    if (!ServerUri::IsServerUri(target)) {
        return raw.exec(u"CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, %4); END"_s.arg(name, event,
                                                                                                      table, text),
                        error);
    }
    // PostgreSQL triggers call a function, so one named NAME_refuse raises the message for each
    // row.
    return raw.exec(u"CREATE FUNCTION %1_refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION %2;"
                    " END $$"_s.arg(name, text),
                    error)
        && raw.exec(u"CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1_refuse()"_s.arg(name, event,
                                                                                                         table),
                    error);
}

bool TEngineData::prepare(bool server)
{
    set = std::make_unique<TDataSet>(server);
    // A set that cannot be used leaves its reason in `problem`, and the caller can skip the test.
    problem = set->isValid() ? QString() : set->reason();
    return problem.isEmpty();
}

bool TEngineData::open(QString *error)
{
    dm = std::make_unique<TShareDM>(set->folder().path());
    // The program folder is passed in, so a server set's QYBook.conn sits beside the opened data.
    return dm->OpenDataFile(set->target(), false, error);
}

std::unique_ptr<TShareDM> OpenFixture(const TDataSet &set, bool exclusive, QString *error)
{
    if (!set.create(error))
        return nullptr;
    auto dm = std::make_unique<TShareDM>(set.folder().path());
    if (!dm->OpenDataFile(set.target(), exclusive, error) || !AddFixture(*dm, error))
        return nullptr;
    return dm;
}

bool CreateDemo(const TDataSet &set, const TDemoOptions &options, QString *error)
{
    if (!set.isValid()) {
        if (error)
            *error = set.reason();
        return false;
    }
    if (!set.isServer())
        return CreateDemoFile(set.target(), options, nullptr, error);
    const QString file = set.folder().filePath(u"demo-source.qy"_s);
    // The demo is first built as a file in the program folder, then copied into the server
    // database.
    return CreateDemoFile(file, options, nullptr, error) && DataCopy::Copy(file, set.target(), error);
}

bool AsFirstVersion(const QString &file, int version, QString *error)
{
    RawConnection raw(file);
    const QList<Schema::Object> objects = Schema::Current().objects;
    // Later objects first: triggers and indexes go before their tables.
    for (auto o = objects.crbegin(); o != objects.crend(); ++o) {
        if (o->since > 1 && !raw.exec(u"DROP "_s + Schema::TypeName(o->type) + u' ' + o->name, error))
            return false;
    }
    return raw.exec(u"PRAGMA user_version = "_s + QString::number(version), error);
}

} // namespace TestSupport
