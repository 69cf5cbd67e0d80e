/*
 * Tests how the schema module describes, inspects and upgrades data sets. It runs against SQLite
 * files and, when a test server is configured, against PostgreSQL databases. Each test starts from
 * a fresh program folder holding the fixture file made in init. Tests change the file or database
 * behind the program through RawConnection or the local Behind class, then check that
 * Schema::Inspect/InspectFile, Schema::IsDataFile and TShareDM::OpenDataFile reach the same
 * verdict. nextVersion builds a following schema definition, so the upgrade path, its
 * all-or-nothing behaviour and the objects it creates can be tested before such a version exists.
 */
#include "DataModule.h"
#include "Schema.h"
#include "ServerUri.h"
#include "TestSupport.h"
#include "Totals.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;
using TestSupport::RawConnection;
using TestSupport::TProgramFolder;

namespace {

// A later version of the schema as the next developer would write it: one table of per-day
// totals with its index and the triggers that keep it, filled from the vouchers already there.
Schema::Definition nextVersion(bool stepFails = false)
{
    // Assigning to a value copies the current definition, so every existing object and step stays
    // and the new ones are appended; if Schema::Version were 3, the result is version 4 and each
    // new object carries since = 4.
    Schema::Definition next = Schema::Current();
    next.version = Schema::Version + 1;
    const int v = next.version;
    // Each Object lists type, name, owning table, creating SQL and the version that brought it.
    // The trigger's INSERT OR IGNORE makes the day's row with TotalIn 0 when absent, so the UPDATE
    // that follows always finds a row to add to.
    next.objects << Schema::Object { Schema::ObjectType::Table, u"DayTotal"_s, u"DayTotal"_s,
        u"CREATE TABLE DayTotal (TotalDate TEXT PRIMARY KEY, TotalIn REAL NOT NULL DEFAULT 0)"_s, v }
                 << Schema::Object { Schema::ObjectType::Index, u"DayTotalIn"_s, u"DayTotal"_s,
                        u"CREATE INDEX DayTotalIn ON DayTotal (TotalIn)"_s, v }
                 << Schema::Object { Schema::ObjectType::Trigger, u"DayTotalInsert"_s, u"MoneyRecord"_s,
                        u"CREATE TRIGGER DayTotalInsert AFTER INSERT ON MoneyRecord "
                        "WHEN new.MoneyKind = '财务收入' BEGIN "
                        "INSERT OR IGNORE INTO DayTotal (TotalDate) VALUES (new.MoneyDate); "
                        "UPDATE DayTotal SET TotalIn = TotalIn + new.MoneySum WHERE TotalDate = new.MoneyDate; "
                        "END"_s,
                        v };
    // The step is keyed by the version it upgrades from (v - 1, the current one), matching
    // definition()'s rule that step i starts from i + 1; it inserts into DayTotal, so it relies on
    // the new objects being made before it runs.
    next.steps << Schema::UpgradeStep { v - 1, [stepFails](const QSqlDatabase &db, QString *error) {
                                           if (stepFails) {
                                               *error = u"step failed on purpose"_s;
                                               // Returning false with a message lets
                                               // failedUpgradeChangesNothing check that Upgrade
                                               // passes the step's error on and undoes the objects
                                               // it had already made.
                                               return false;
                                           }
                                           // One DayTotal row per date from the existing vouchers
                                           // of kind '财务收入'; for the fixture's 2009-01-05 this
                                           // gives 300, which laterVersionAddsObjectsInOnePlace
                                           // checks.
                                           return Schema::RunStatements(db,
                                               { u"INSERT INTO DayTotal (TotalDate, TotalIn) SELECT MoneyDate, "
                                                 "Sum(MoneySum) FROM MoneyRecord WHERE MoneyKind = '财务收入' "
                                                 "GROUP BY MoneyDate"_s },
                                               error);
                                       } };
    return next;
}

// A connection of its own to a data set of either engine, for changes made behind the program.
class Behind
{
public:
    // Each instance registers a uniquely named connection (behind-1, behind-2, ...), so it never
    // replaces the program's connection or another Behind's in QSqlDatabase's registry.
    explicit Behind(const QString &target)
        : m_name(u"behind-"_s + QString::number(++s_counter))
    {
        // A server URI selects the QPSQL driver, with host, database and role set by
        // ServerUri::Apply; any other target is taken as a SQLite file path.
        const bool server = ServerUri::IsServerUri(target);
        QSqlDatabase db = QSqlDatabase::addDatabase(server ? u"QPSQL"_s : u"QSQLITE"_s, m_name);
        QString ignored; // a connection that fails shows in the first statement
        if (server)
            ServerUri::Apply(db, target, &ignored);
        else
            db.setDatabaseName(target);
        db.open();
    }
    // Closes first, then unregisters; exec and count keep their queries local, so no handle to the
    // connection is still alive when removeDatabase runs.
    ~Behind()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // Copies are forbidden because two objects would close and remove the same named connection
    // twice.
    Behind(const Behind &) = delete;
    Behind &operator=(const Behind &) = delete;

    // Runs a single statement; on failure *error (which must not be null) gets the statement
    // followed by the driver's error text, so a test's message shows what was run.
    bool exec(const QString &sql, QString *error) const
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (q.exec(sql))
            return true;
        *error = sql + u": "_s + q.lastError().text();
        return false;
    }
    // Gives the row count of the table, or -1 when the query fails or returns no row; the name is
    // appended unquoted, so it must be a plain table name.
    int count(const QString &table) const
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        return q.exec(u"SELECT count(*) FROM "_s + table) && q.next() ? q.value(0).toInt() : -1;
    }

private:
    // An inline static member gives one counter shared by all instances; it is incremented before
    // use, so the first name is behind-1.
    static inline int s_counter = 0;
    QString m_name;
};

} // namespace

// Each private slot is a QtTest function, run in declaration order with init() before each; a slot
// ending in _data supplies the rows of the slot with the same name.
class TestSchema : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void definition();
    void newFileMatches();
    void foreignObjects_data();
    void foreignObjects();
    void newerVersionRefused();
    void olderVersionUpgraded();
    void laterVersionAddsObjectsInOnePlace();
    void failedUpgradeChangesNothing();
    void openLeavesPagesToTheFullCheck();
    void serverDatabase();
    void serverAlteredByHand_data();
    void serverAlteredByHand();

private:
    // Replaced in each init, so every test gets a fresh folder and data file and the previous
    // folder is destroyed.
    std::unique_ptr<TProgramFolder> m_folder;
};

void TestSchema::init()
{
    m_folder = std::make_unique<TProgramFolder>();
    QString error;
    // dm is destroyed at the end of init, so the tests find the fixture file with none of the
    // program's connections open.
    std::unique_ptr<TShareDM> dm = TestSupport::OpenFixture(*m_folder, false, &error);
    QVERIFY2(dm, qPrintable(error));
}

void TestSchema::definition()
{
    const Schema::Definition &d = Schema::Current();
    QCOMPARE(d.version, Schema::Version);
    // One step per version after the first, in order.
    QCOMPARE(d.steps.size(), Schema::Version - 1);
    // If Schema::Version were 3, there must be two steps, upgrading from 1 and from 2.
    for (qsizetype i = 0; i < d.steps.size(); ++i)
        QCOMPARE(d.steps.at(i).from, int(i) + 1);
    // Names are compared in lower case because neither engine tells 'Book' from 'book', so such a
    // pair would clash.
    QStringList names;
    for (const Schema::Object &o : d.objects) {
        QVERIFY2(o.since >= 1 && o.since <= Schema::Version, qPrintable(o.name));
        QVERIFY2(!names.contains(o.name.toLower()), qPrintable(o.name));
        names << o.name.toLower();
        // A cheap guard that each object's SQL mentions the object it is listed under.
        QVERIFY2(o.sql.contains(o.name), qPrintable(o.sql));
    }
    // Every table the program knows must also be described among the objects.
    for (const Schema::Table &t : Schema::Tables())
        QVERIFY(names.contains(t.name.toLower()));
}

void TestSchema::newFileMatches()
{
    // The full depth reads the whole file; a new file must show no problems and not even a note.
    const Schema::Report report = Schema::InspectFile(m_folder->dataFile(), Schema::Depth::Full);
    QVERIFY2(report.ok(), qPrintable(report.problems.join(u'\n')));
    QCOMPARE(report.notes, QStringList());
    QCOMPARE(report.version, Schema::Version);
    QCOMPARE(report.rowCounts.size(), Schema::Tables().size());
    RawConnection raw(m_folder->dataFile());
    // sqlite_master also lists SQLite's own objects such as sqlite_sequence and
    // sqlite_autoindex_*; leaving out names starting with 'sqlite' leaves exactly the objects the
    // definition creates.
    QCOMPARE(raw.scalar(u"select count(*) from sqlite_master where name not like 'sqlite%'"_s).toInt(),
        int(Schema::Current().objects.size()));
    QCOMPARE(raw.scalar(u"PRAGMA application_id"_s).toInt(), Schema::ApplicationId);
}

void TestSchema::foreignObjects_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("named");
    // Each case is added once per engine, named for example 'sqlite: trigger' and 'postgresql:
    // trigger'.
    for (const bool server : { false, true }) {
        const char *const engine = server ? "postgresql" : "sqlite";
        const auto row = [engine](const char *name) -> QTestData & { return QTest::addRow("%s: %s", engine, name); };
        // One such trigger emptied a shop's voucher table at the next insert.
        row("trigger") << server
                       << (server ? u"CREATE FUNCTION wipe() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN DELETE FROM"
                                    " MoneyRecord WHERE MoneyIndex <> NEW.MoneyIndex; RETURN NULL; END $$\n"
                                    "CREATE TRIGGER wipe AFTER INSERT ON MoneyRecord FOR EACH ROW EXECUTE FUNCTION wipe()"_s
                                  : u"CREATE TRIGGER wipe AFTER INSERT ON MoneyRecord BEGIN "
                                    "DELETE FROM MoneyRecord WHERE MoneyIndex <> new.MoneyIndex; END"_s)
                       << true << u"触发器 wipe"_s;
        row("view") << server << u"CREATE VIEW Everything AS SELECT * FROM MoneyRecord"_s << true
                    << u"视图 Everything"_s;
        // SQLite accepts a column without a type; PostgreSQL needs one.
        row("table") << server << (server ? u"CREATE TABLE Notes (a text)"_s : u"CREATE TABLE Notes (a)"_s) << true
                     << u"数据表 Notes"_s;
        // Rows with refused false: an extra, dropped or redefined index is tolerated and only
        // mentioned in the full check's notes.
        row("extra index") << server << u"CREATE INDEX MyRemarks ON MoneyRecord (MoneyRemark)"_s << false
                           << u"索引 MyRemarks"_s;
        row("own index dropped") << server << u"DROP INDEX MoneyRecordUser"_s << false << u"索引 MoneyRecordUser"_s;
        // Several statements in one row are separated by newlines; foreignObjects runs them one at
        // a time.
        row("own index redefined") << server << u"DROP INDEX BookAdmin\nCREATE INDEX BookAdmin ON Book (BookKind)"_s
                                   << false << u"索引 BookAdmin"_s;
    }
}

void TestSchema::foreignObjects()
{
    QFETCH(bool, server);
    QFETCH(QString, statement);
    QFETCH(bool, refused);
    QFETCH(QString, named);
    // A file: the one init made; a server database: one of its own with the same rows.
    std::unique_ptr<TestSupport::TDataSet> set;
    QString error;
    if (server) {
        // A server data set filled with the same fixture rows; the row is skipped when no test
        // server is reachable.
        set = std::make_unique<TestSupport::TDataSet>(true);
        if (!set->isValid())
            QSKIP(qPrintable(set->reason()));
        QVERIFY2(TestSupport::OpenFixture(*set, false, &error), qPrintable(error));
    }
    const QString target = server ? set->target() : m_folder->dataFile();
    // The changes go through Behind's own connection, made before the program opens anything.
    const Behind behind(target);
    for (const QString &sql : statement.split(u'\n'))
        QVERIFY2(behind.exec(sql, &error), qPrintable(error));
    // Recorded so the end of the test can show that opening, validating and inspecting deleted no
    // voucher, as the trigger case's DELETE would if any insert had run.
    const int vouchers = behind.count(u"MoneyRecord"_s);
    QVERIFY(vouchers > 0);

    // Every open, the restore validation and the full check judge alike.
    TShareDM dm(server ? set->folder().path() : m_folder->path());
    TShareDM::OpenError code = TShareDM::OpenError::None;
    // All three checks must agree: each succeeds exactly when the row is not refused.
    QCOMPARE(dm.OpenDataFile(target, false, &error, &code), !refused);
    QString validation;
    QCOMPARE(Schema::IsDataFile(target, &validation), !refused);
    const Schema::Report full = Schema::InspectFile(target, Schema::Depth::Full);
    QCOMPARE(full.ok(), !refused);
    if (refused) {
        QCOMPARE(code, TShareDM::OpenError::Foreign);
        // Messages name the object with its kind, as in the row's named column; compared without
        // case because PostgreSQL folds unquoted names to lower case.
        QVERIFY2(error.contains(named, Qt::CaseInsensitive), qPrintable(error));
        QVERIFY2(validation.contains(named, Qt::CaseInsensitive), qPrintable(validation));
        QCOMPARE(full.health, Schema::Health::Foreign);
    } else {
        // Tolerated, and said so by the full check.
        QVERIFY2(full.notes.join(u'\n').contains(named, Qt::CaseInsensitive), qPrintable(full.notes.join(u'\n')));
        QVERIFY(full.problems.isEmpty());
    }
    dm.CloseConnection();
    // The voucher count is read again after the program closed its connection.
    QCOMPARE(behind.count(u"MoneyRecord"_s), vouchers);
}

void TestSchema::newerVersionRefused()
{
    const QString file = m_folder->dataFile();
    {
        RawConnection raw(file);
        // A user_version above what the program knows makes the file look written by a later
        // version.
        QVERIFY(raw.exec(u"PRAGMA user_version = "_s + QString::number(Schema::Version + 1)));
    }
    // The file's bytes before the open, compared at the end to show that the refused open wrote
    // nothing.
    const QByteArray before = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    TShareDM dm(m_folder->path());
    QString error;
    TShareDM::OpenError code = TShareDM::OpenError::None;
    QVERIFY(!dm.OpenDataFile(file, true, &error, &code));
    QCOMPARE(code, TShareDM::OpenError::Newer);
    QVERIFY2(error.contains(u"数据文件由更新版本的程序创建"_s), qPrintable(error));
    // The message also gives the file's version number.
    QVERIFY(error.contains(QString::number(Schema::Version + 1)));
    QVERIFY(!Schema::IsDataFile(file, &error));
    QVERIFY(error.contains(u"数据文件由更新版本的程序创建"_s));
    QCOMPARE(Schema::InspectFile(file, Schema::Depth::Full).health, Schema::Health::Newer);
    // Not a byte written.
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

void TestSchema::olderVersionUpgraded()
{
    // A file made before versions were kept (or by hand) carries 0: it is upgraded when opened.
    // It has none of the objects later versions brought.
    const QString file = m_folder->dataFile();
    // Turns the fixture into a file as the first version made it, recording version 0.
    QVERIFY(TestSupport::AsFirstVersion(file, 0));
    const Schema::Report check = Schema::InspectFile(file, Schema::Depth::Full);
    // An old file is sound rather than faulty: the check passes and its notes mention the upgrade.
    QVERIFY(check.ok());
    QVERIFY2(check.notes.join(u'\n').contains(u"升级"_s), qPrintable(check.notes.join(u'\n')));
    {
        // Scoped so the program's connection is gone before the raw connection reads the upgraded
        // version.
        TShareDM dm(m_folder->path());
        QString error;
        QVERIFY2(dm.OpenDataFile(file, false, &error), qPrintable(error));
    }
    RawConnection raw(file);
    QCOMPARE(raw.scalar(u"PRAGMA user_version"_s).toInt(), Schema::Version);
}

void TestSchema::laterVersionAddsObjectsInOnePlace()
{
    const Schema::Definition next = nextVersion();
    const QString file = m_folder->dataFile();
    RawConnection raw(file);

    // A file of this version, seen by the next one: older, sound, and not expected to hold
    // the next version's objects yet.
    Schema::Report report = Schema::Inspect(raw.db(), Schema::Depth::Open, next);
    QVERIFY2(report.ok(), qPrintable(report.problems.join(u'\n')));

    int from = -1;
    QString error;
    // from receives the version the file was upgraded from, here the current one.
    QVERIFY2(Schema::Upgrade(raw.db(), &error, &from, next), qPrintable(error));
    QCOMPARE(from, Schema::Version);
    QCOMPARE(raw.scalar(u"PRAGMA user_version"_s).toInt(), next.version);
    // The step filled the new table from the vouchers already there, and the trigger keeps it.
    QCOMPARE(raw.scalar(u"select TotalIn from DayTotal where TotalDate='2009-01-05'"_s).toDouble(), 300.0);
    // An income voucher of 5 on the same day; the trigger adds it, 300 + 5 = 305.
    QVERIFY(raw.exec(u"insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneySum) "
                     "values ('SZ-20090105009', '财务收入', '2009-01-05', '现金', 5)"_s));
    QCOMPARE(raw.scalar(u"select TotalIn from DayTotal where TotalDate='2009-01-05'"_s).toDouble(), 305.0);

    // Now expected by the next version's every check, and refused by this one as newer.
    report = Schema::Inspect(raw.db(), Schema::Depth::Quick, next);
    QVERIFY2(report.ok(), qPrintable(report.problems.join(u'\n')));
    QCOMPARE(report.notes, QStringList());
    // Without a definition the current one is used, and for it the file's version is now too new.
    QCOMPARE(Schema::Inspect(raw.db(), Schema::Depth::Open).health, Schema::Health::Newer);
    // Upgrading again does nothing.
    QVERIFY(Schema::Upgrade(raw.db(), &error, &from, next));
    // from is 0 when no upgrade took place, as here and also when a step fails.
    QCOMPARE(from, 0);

    // Its own trigger changed or dropped is no longer its own.
    QVERIFY(raw.exec(u"DROP TRIGGER DayTotalInsert"_s));
    report = Schema::Inspect(raw.db(), Schema::Depth::Open, next);
    QCOMPARE(report.health, Schema::Health::Incomplete);
    QVERIFY(report.problems.join(u'\n').contains(u"DayTotalInsert"_s));
    QVERIFY(raw.exec(u"CREATE TRIGGER DayTotalInsert AFTER INSERT ON MoneyRecord BEGIN DELETE FROM DayTotal; END"_s));
    report = Schema::Inspect(raw.db(), Schema::Depth::Open, next);
    QCOMPARE(report.health, Schema::Health::Foreign);
    QVERIFY(report.problems.join(u'\n').contains(u"DayTotalInsert"_s));

    // A new file of the next version gets the same objects.
    const QStringList statements = Schema::CreateStatements(next);
    QVERIFY(statements.contains(next.objects.last().sql));
    QVERIFY(statements.last().endsWith(QString::number(next.version)));
}

void TestSchema::failedUpgradeChangesNothing()
{
    const Schema::Definition next = nextVersion(true);
    RawConnection raw(m_folder->dataFile());
    QString error;
    int from = -1;
    QVERIFY(!Schema::Upgrade(raw.db(), &error, &from, next));
    QVERIFY2(error.contains(u"step failed on purpose"_s), qPrintable(error));
    QCOMPARE(from, 0);
    // All or nothing: the objects made before the step failed are gone again.
    QCOMPARE(raw.scalar(u"PRAGMA user_version"_s).toInt(), Schema::Version);
    // The pattern covers the table DayTotal, its index DayTotalIn and the trigger DayTotalInsert.
    QCOMPARE(raw.scalar(u"select count(*) from sqlite_master where name like 'DayTotal%'"_s).toInt(), 0);
    QVERIFY(Schema::Inspect(raw.db(), Schema::Depth::Quick).ok());
}

void TestSchema::openLeavesPagesToTheFullCheck()
{
    // Broken data pages: the open stays cheap and does not read them; the validation of
    // backups and restores and the full check do.
    const QString file = m_folder->dataFile();
    {
        RawConnection raw(file);
        // Adds 400 vouchers whose remarks are 400 hex characters each (200 random bytes), so the
        // file grows well past 40 pages.
        QVERIFY(raw.exec(u"with recursive n(i) as (select 1 union all select i + 1 from n where i < 400) "
                         "insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneyRemark) "
                         "select 'X' || i, '财务收入', '2009-01-07', '现金', hex(randomblob(200)) from n"_s));
    }
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // Counts in 4096-byte pages; with 60 pages the write fills zero-based pages 50 to 53 with
    // filler bytes, far from the header at the start of the file.
    const qint64 pages = f.size() / 4096;
    QVERIFY(pages > 40);
    f.seek((pages - 10) * 4096);
    f.write(QByteArray(4 * 4096, '\x5a'));
    f.close();

    TShareDM dm(m_folder->path());
    QString error;
    // The open succeeds because it does not read those data pages.
    QVERIFY2(dm.OpenDataFile(file, false, &error), qPrintable(error));
    dm.CloseConnection();
    // The validation used for backups and restores reads every page and reports the damage.
    QVERIFY(!Schema::IsDataFile(file, &error));
    QVERIFY2(error.contains(u"损坏"_s), qPrintable(error));
    QCOMPARE(Schema::InspectFile(file, Schema::Depth::Full).health, Schema::Health::Damaged);
}

// A server database is made, checked, refused and upgraded by the same description and rules as
// a data file: what is not ours (a trigger, a view) or newer is refused, an index of one's own is
// tolerated, and a database of the first version gets the later objects and their rows.
void TestSchema::serverDatabase()
{
    TestSupport::TServerDatabase server;
    if (!server.isValid())
        QSKIP(qPrintable(server.reason()));
    const QString uri = server.uri();
    // Not ours yet: an empty database.
    QCOMPARE(Schema::InspectFile(uri, Schema::Depth::Open).health, Schema::Health::NotDataFile);
    QString error;
    QVERIFY2(Schema::CreateData(uri, &error), qPrintable(error));
    Schema::Report report = Schema::InspectFile(uri, Schema::Depth::Full);
    QVERIFY2(report.ok(), qPrintable(report.problems.join(u'\n')));
    QCOMPARE(report.version, Schema::Version);
    // Row counts for five tables.
    QCOMPARE(report.rowCounts.size(), 5);

    const QString name = u"tst_schema_server"_s;
    {
        // A connection of its own under a fixed name, removed once the block has closed it.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
        QVERIFY(ServerUri::Apply(db, uri, &error));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        const auto run = [&](const QString &sql) {
            const bool ok = q.exec(sql);
            if (!ok)
                qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            return ok;
        };
        const auto health = [&] { return Schema::InspectFile(uri, Schema::Depth::Open).health; };

        // On PostgreSQL a trigger needs a function, so both are made to show a foreign trigger
        // refused.
        QVERIFY(run(u"CREATE FUNCTION sneaky() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NULL; END $$"_s));
        QVERIFY(run(u"CREATE TRIGGER Sneaky AFTER INSERT ON MoneyRecord FOR EACH ROW EXECUTE FUNCTION sneaky()"_s));
        QCOMPARE(health(), Schema::Health::Foreign);
        TShareDM dm;
        TShareDM::OpenError code = TShareDM::OpenError::None;
        QVERIFY(!dm.OpenDataFile(uri, false, &error, &code));
        QCOMPARE(code, TShareDM::OpenError::Foreign);
        // The refusal names the trigger; matched without case because PostgreSQL stores the
        // unquoted Sneaky as sneaky.
        QVERIFY2(error.contains(u"sneaky"_s, Qt::CaseInsensitive), qPrintable(error));
        // Each foreign object is dropped before the next is made, so every verdict concerns one
        // change.
        QVERIFY(run(u"DROP TRIGGER Sneaky ON MoneyRecord"_s));
        QVERIFY(run(u"CREATE VIEW Peek AS SELECT * FROM MoneyRecord"_s));
        QCOMPARE(health(), Schema::Health::Foreign);
        QVERIFY(run(u"DROP VIEW Peek"_s));
        QVERIFY(run(u"CREATE INDEX MyOwn ON MoneyRecord (MoneyRemark)"_s));
        report = Schema::InspectFile(uri, Schema::Depth::Open);
        QVERIFY(report.ok());
        QVERIFY2(report.notes.join(u' ').contains(u"myown"_s, Qt::CaseInsensitive), qPrintable(report.notes.join(u' ')));
        // On the server the version is kept in the QYBookSchema table; 99 is above any version
        // this program knows.
        QVERIFY(run(u"UPDATE QYBookSchema SET Version = 99"_s));
        QCOMPARE(health(), Schema::Health::Newer);

        // As the first version made it, with rows written by that version.
        QVERIFY(run(u"UPDATE QYBookSchema SET Version = 1"_s));
        const QList<Schema::Object> objects = Schema::Current().objects;
        // Walks the objects backwards, so those added later, such as triggers and indexes on a
        // table, are dropped before what they rely on.
        for (auto o = objects.crbegin(); o != objects.crend(); ++o) {
            if (o->since <= 1)
                continue;
            // On the server each trigger of the definition has a function of the same name, which
            // is dropped as well.
            if (o->type == Schema::ObjectType::Trigger)
                QVERIFY(run(u"DROP TRIGGER "_s + o->name + u" ON "_s + o->table) && run(u"DROP FUNCTION "_s + o->name));
            else
                QVERIFY(run(u"DROP "_s + Schema::TypeName(o->type) + u' ' + o->name));
        }
        // Rows as the first version wrote them, with no totals kept, since the objects that keep
        // them are gone.
        QVERIFY(run(u"INSERT INTO Book (BookName) VALUES ('现金')"_s));
        QVERIFY(run(u"INSERT INTO MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneySum, MoneyAdmin)"
                    " VALUES ('A1', '财务收入', '2024-01-05', '现金', 10.5, '出纳'),"
                    " ('A2', '财务支出', '2024-02-05', '现金', 3, '管理员')"_s));
        report = Schema::InspectFile(uri, Schema::Depth::Open);
        QVERIFY2(report.ok(), qPrintable(report.problems.join(u'\n')));
        QCOMPARE(report.version, 1);

        // The open upgrades the database to the current version and must build the totals from the
        // two vouchers.
        QVERIFY2(dm.OpenDataFile(uri, false, &error), qPrintable(error));
        QVERIFY(run(u"SELECT Version FROM QYBookSchema"_s) && q.next());
        QCOMPARE(q.value(0).toInt(), Schema::Version);
        // No mismatch may remain between the vouchers and their kept totals.
        QVERIFY(Totals::Differences(dm.Database()).isEmpty());
        QVERIFY(run(u"SELECT sum(MoneyCount) FROM MoneyMonthTotal"_s) && q.next());
        // MoneyCount summed over all months is 2: one voucher in January, one in February.
        QCOMPARE(q.value(0).toInt(), 2);
        // Query and connection are released here, so removeDatabase below finds no handle in use.
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void TestSchema::serverAlteredByHand_data()
{
    QTest::addColumn<QString>("statements");
    QTest::addColumn<Schema::Health>("health");
    QTest::addColumn<QString>("named");
    // Short names for the two verdicts the rows expect: a changed object, or one that is gone.
    const Schema::Health changed = Schema::Health::Foreign, missing = Schema::Health::Incomplete;
    // The names are all there; what they stand for is not.
    QTest::newRow("totals key index dropped")
        << u"DROP INDEX MoneyMonthTotalKey"_s << missing << u"缺少唯一索引：数据表 MoneyMonthTotal"_s;
    // PostgreSQL names a UNIQUE column constraint table_column_key in lower case.
    QTest::newRow("unique serial dropped") << u"ALTER TABLE MoneyRecord DROP CONSTRAINT moneyrecord_moneyserial_key"_s
                                           << missing << u"MoneyRecord (moneyserial qy_nocase)"_s;
    // A case-sensitive unique index does not stand in for the qy_nocase one the check looks for.
    QTest::newRow("serials unique with case")
        << u"ALTER TABLE GetPayRecord DROP CONSTRAINT getpayrecord_getpayserial_key\n"
           "CREATE UNIQUE INDEX GetPaySerialExact ON GetPayRecord (GetPaySerial COLLATE \"C\")"_s
        << missing << u"GetPayRecord (getpayserial qy_nocase)"_s;
    // A column that a trigger reads cannot change its type; one that none reads can.
    QTest::newRow("column of another type") << u"ALTER TABLE LoginUser ALTER COLUMN UserCheck TYPE integer"_s
                                            << changed << u"数据表 LoginUser 的字段 UserCheck 被改动过：现在是 integer"_s;
    // Changing the collation alone counts as a change of the column.
    QTest::newRow("names compared with case") << u"ALTER TABLE LoginUser ALTER COLUMN UserName TYPE text COLLATE \"C\""_s
                                              << changed << u"字段 UserName"_s;
    QTest::newRow("may be empty") << u"ALTER TABLE GetPayRecord ALTER COLUMN GetPayKind DROP NOT NULL"_s << changed
                                  << u"字段 GetPayKind 被改动过：现在是 text，可为空"_s;
    QTest::newRow("another default") << u"ALTER TABLE LoginUser ALTER COLUMN UserCheck SET DEFAULT 1"_s << changed
                                     << u"默认值 1"_s;
    // Dropping identity leaves the column but stops the numbering of new keys.
    QTest::newRow("keys no longer numbered") << u"ALTER TABLE Book ALTER COLUMN BookIndex DROP IDENTITY"_s << changed
                                             << u"字段 BookIndex"_s;
    QTest::newRow("trigger dropped") << u"DROP TRIGGER MoneyTotalInsert ON MoneyRecord"_s << missing
                                     << u"MoneyTotalInsert"_s;
    // A disabled trigger keeps its name, so only its state shows the change.
    QTest::newRow("trigger disabled") << u"ALTER TABLE MoneyRecord DISABLE TRIGGER MoneyTotalDelete"_s << changed
                                      << u"moneytotaldelete（数据表 moneyrecord）已停用"_s;
    // The same trigger name on another table is reported with the table it now sits on.
    QTest::newRow("trigger on another table")
        << u"DROP TRIGGER GetPayTotalInsert ON GetPayRecord\nCREATE TRIGGER GetPayTotalInsert AFTER INSERT ON MoneyRecord"
           " FOR EACH ROW EXECUTE FUNCTION GetPayTotalInsert()"_s
        << changed << u"getpaytotalinsert 在数据表 moneyrecord 上"_s;
}

// A server database changed by hand behind the program: the check compares the columns, the
// unique indexes and where the triggers are, not the names alone, and every open refuses it.
void TestSchema::serverAlteredByHand()
{
    QFETCH(QString, statements);
    QFETCH(Schema::Health, health);
    QFETCH(QString, named);
    TestSupport::TServerDatabase server;
    if (!server.isValid())
        QSKIP(qPrintable(server.reason()));
    const QString uri = server.uri();
    QString error;
    // Each row starts from a freshly created database that must first pass the full check with no
    // notes.
    QVERIFY2(Schema::CreateData(uri, &error), qPrintable(error));
    {
        const Schema::Report before = Schema::InspectFile(uri, Schema::Depth::Full);
        QVERIFY2(before.ok(), qPrintable(before.problems.join(u'\n')));
        QCOMPARE(before.notes, QStringList());
    }
    {
        // Behind's block closes its connection before the checks run.
        const Behind behind(uri);
        for (const QString &sql : statements.split(u'\n'))
            QVERIFY2(behind.exec(sql, &error), qPrintable(error));
    }
    const Schema::Report report = Schema::InspectFile(uri, Schema::Depth::Full);
    QCOMPARE(report.health, health);
    QVERIFY2(report.problems.join(u'\n').contains(named), qPrintable(report.problems.join(u'\n')));
    TShareDM dm;
    // The open refuses as well, and its message holds the same text as the report.
    QVERIFY(!dm.OpenDataFile(uri, false, &error));
    QVERIFY2(error.contains(named), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
