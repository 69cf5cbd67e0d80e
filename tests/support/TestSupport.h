#pragma once

#include <QProcess>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

class TShareDM;
struct TDemoOptions;

namespace TestSupport {

// A throw-away program folder: the place of the data file, Setting.ini and the backups.
class TProgramFolder
{
public:
    TProgramFolder();
    bool isValid() const { return m_dir.isValid(); }
    // With a trailing '/'.
    QString path() const;
    QString filePath(const QString &name) const;
    QString dataFile() const { return filePath(QStringLiteral("QYBook.qy")); }
    // Creates a fresh data file (init) in the folder; false with the reason in *error.
    bool createDataFile(QString *error = nullptr) const;

private:
    QTemporaryDir m_dir;
};

// A plain connection to a file, as another program (or a person with sqlite3) would use it:
// no checks, foreign keys on. Given a server URI, the same over a connection of its own to that
// database (as psql would use it).
class RawConnection
{
public:
    explicit RawConnection(const QString &file);
    ~RawConnection();
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    QSqlDatabase db() const;
    // Runs statements in order; false (with the engine's words) at the first that fails.
    bool exec(const QString &sql, QString *error = nullptr) const;
    // The first value of the first row; invalid when the statement fails or returns nothing.
    QVariant scalar(const QString &sql) const;

private:
    QString m_name;
};

// The PostgreSQL server the tests may use: QYBOOK_TEST_PG when set (a URI naming a role that
// may create databases), else the private server the test fixture started. Empty with the reason
// in *why when there is none.
QString ServerUri(QString *why = nullptr);

// A database of its own on the test server, for one test; dropped again when this goes, so
// tests running at the same time never meet.
class TServerDatabase
{
public:
    TServerDatabase();
    ~TServerDatabase();
    TServerDatabase(const TServerDatabase &) = delete;
    TServerDatabase &operator=(const TServerDatabase &) = delete;

    bool isValid() const { return !m_uri.isEmpty(); }
    // The URI of the new, empty database.
    QString uri() const { return m_uri; }
    // Why there is none (no server, or it refused).
    QString reason() const { return m_reason; }

private:
    QString m_server;
    QString m_name;
    QString m_uri;
    QString m_reason;
};

// The engines a data-layer test runs on, as global test data: call it from initTestCase_data().
// Every test function then runs once on a data file ("sqlite") and once on the test server
// ("postgresql"), with the same fixtures and the same expected results.
void AddEngines();
// Whether the running case is the server's (in tests that call AddEngines).
bool OnServer();

// A throw-away data set of either engine: a data file in a program folder of its own, or a
// database of its own on the test server (the folder is there too, for backups and settings).
class TDataSet
{
public:
    explicit TDataSet(bool server = OnServer());
    ~TDataSet();
    TDataSet(const TDataSet &) = delete;
    TDataSet &operator=(const TDataSet &) = delete;

    bool isServer() const { return m_server != nullptr; }
    // False when the server case cannot run here; reason() says why (for QSKIP).
    bool isValid() const;
    QString reason() const;
    // The data file's path or the server database's URI: what the program and the admin tool
    // take as FILE.
    QString target() const;
    const TProgramFolder &folder() const { return m_folder; }
    // Makes the empty data set, as `init` does; for a server also the folder's QYBook.conn.
    bool create(QString *error = nullptr) const;
    // Makes the data set a copy of the data file `file` (a fixture made once): the file copied,
    // or its rows copied into the server database as `migrate` does.
    bool createFrom(const QString &file, QString *error = nullptr) const;

private:
    // For a server: the folder's QYBook.conn pointing the program at it.
    bool writeConnectionFile(QString *error) const;

    TProgramFolder m_folder;
    std::unique_ptr<TServerDatabase> m_server;
};

// Forgets every setting the program may have written under the test's own config folder.
void ResetSettings();

// Runs qybook-admin (the binary CTest points QY_ADMIN at) and waits for it.
struct AdminResult
{
    int exitCode = -1;
    QString out;
    QString err;
};
AdminResult RunAdmin(const QStringList &arguments, const QByteArray &input = QByteArray());

// Leaves `file` the way a writer killed with SIGKILL in the middle of a big transaction
// leaves it: with a hot journal beside it (qybook-admin sql is the writer). False with the
// reason when the journal could not be caught.
bool LeaveHotJournal(const QString &file, QString *error = nullptr);

// A small set of rows for the tests: books, vouchers of both kinds on a few days, a receivable
// and a payable with settlements. Returns false with the failing statement in *error.
bool AddFixture(TShareDM &dm, QString *error = nullptr);

// Every row of a table in the order of `key`, each as its cells "Field=value"; for comparing
// what a change touched.
QList<QStringList> TableRows(TShareDM &dm, const QString &table, const QString &key);

// Makes `user` the logged-in user of the data module (as a successful login does).
bool LogIn(TShareDM &dm, const QString &user);

// A fresh data file in `folder` with the fixture rows, opened by a new data module (exclusive:
// the way the program itself holds it). Null with the reason in *error.
std::unique_ptr<TShareDM> OpenFixture(const TProgramFolder &folder, bool exclusive = false, QString *error = nullptr);

// Another program's trigger on `target` (a data file or a server URI) that refuses `event` on
// `table` with `message`: `event` is "DELETE", "UPDATE", "UPDATE OF Column" or "INSERT". For the
// paths where the engine says no. False with the engine's words in *error.
bool AddRefusingTrigger(const QString &target, const QString &name, const QString &event, const QString &table,
                        const QString &message, QString *error = nullptr);

// What a test that makes its data once (in initTestCase) keeps per engine: the data set, a data
// module open on it, or why that engine's cases skip.
struct TEngineData
{
    std::unique_ptr<TDataSet> set;
    std::unique_ptr<TShareDM> dm;
    QString problem;
    // Makes the data set and checks it can run; false (problem set) when it cannot.
    bool prepare(bool server);
    // Opens the data module on the data set once it holds its data.
    bool open(QString *error);
};

// The same on either engine: a fresh data set with the fixture rows, opened by a new data module.
std::unique_ptr<TShareDM> OpenFixture(const TDataSet &set, bool exclusive = false, QString *error = nullptr);

// A demo data set (as `qybook-admin demo` makes it) on the data set's engine; on a server it is
// made as a file and copied there, as `migrate` does.
bool CreateDemo(const TDataSet &set, const TDemoOptions &options, QString *error = nullptr);

// Makes a data file (closed) look as the first schema version made it: the objects later
// versions brought are gone and the version reads `version` (1, or 0 for a file made by hand).
bool AsFirstVersion(const QString &file, int version = 1, QString *error = nullptr);

} // namespace TestSupport
