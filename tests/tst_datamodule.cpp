/*
 * Tests the data module that sits between the program and its data, whether that data is a local
 * file or a server database. initTestCase_data adds one global row per engine, so every test slot
 * runs once for each engine. Before each slot, init clears the settings, builds a fresh dataset
 * and opens the fixture on it through a TShareDM. The tests then compare what the module returns
 * with what direct SQL reads back through scalar. Tests wrapped in FILE_ONLY are skipped on the
 * server engine.
 */
#include "DataModule.h"
#include "ServerUri.h"
#include "Schema.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;
using TestSupport::TProgramFolder;

namespace {

// Scalar result of a statement on the module's connection.
QVariant scalar(TShareDM &dm, const QString &sql)
{
    // Returns the first column of the first row. A failed statement or an empty result logs a
    // warning and returns an invalid QVariant, so callers get 0 from toInt rather than stopping
    // the test.
    TRecordSet rows;
    QString error;
    if (!dm.RunQuery(sql, &rows, &error) || rows.recordCount() == 0) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(error));
        return {};
    }
    return rows.value(0, 0);
}

} // namespace

class TestDataModule : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // These are global data rows, so QtTest repeats every slot below once per engine, and
    // m_set->isServer() tells which engine the current pass is using.
    void initTestCase_data() { TestSupport::AddEngines(); }
    void init();
    void openErrors_data();
    void openErrors();
    void connectionString();
    void exclusiveLock();
    void openRecoversHotJournal();
    void failedStatements();
    void cascades();
    void renameCarriesOver();
    void typedValuesWithQuotes();
    void distinctValues();
    void nextSerial_data();
    void nextSerial();
    void valueTaken();
    void postRow();
    void settings();
    void loginUser();
    void reuseOpenResult_data();
    void reuseOpenResult();
    void noReuseAfterRollbackOrReopen();
    void cancelLongStatement();
    void passwordRule_data();
    void passwordRule();

private:
    // Owns the dataset for the current test; init replaces it each time.
    std::unique_ptr<TestSupport::TDataSet> m_set;
    // Points into m_set, so it is valid only while that dataset lives.
    const TProgramFolder *m_folder = nullptr;
    // The module opened on the fixture; tests that need the file free call CloseConnection on it
    // first.
    std::unique_ptr<TShareDM> m_dm;
};

// What only a data file has (its bytes, its lock, its journal, SQLite's progress handler) or what
// does not touch the data.
#define FILE_ONLY()                                                                                                    \
    if (m_set->isServer())                                                                                             \
        QSKIP("the same on either engine, or a data file's own");

// Runs before every slot, so each test starts with an untouched fixture and default settings.
void TestDataModule::init()
{
    TestSupport::ResetSettings();
    // The old module is released before m_set is replaced, so it is never left holding a dataset
    // that has been destroyed.
    m_dm.reset();
    m_set = std::make_unique<TestSupport::TDataSet>();
    // A dataset that cannot be built skips the test with the dataset's own reason, rather than
    // failing it.
    if (!m_set->isValid())
        QSKIP(qPrintable(m_set->reason()));
    m_folder = &m_set->folder();
    QString error;
    m_dm = TestSupport::OpenFixture(*m_set, false, &error);
    QVERIFY2(m_dm, qPrintable(error));
}

// Each row names how x.qy is prepared (or that it is left absent) and gives the OpenError code
// that opening it must report, stored as an int.
void TestDataModule::openErrors_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("expected");
    QTest::newRow("missing") << u"missing"_s << int(TShareDM::OpenError::Missing);
    QTest::newRow("text file") << u"text"_s << int(TShareDM::OpenError::NotDataFile);
    QTest::newRow("empty file") << u"empty"_s << int(TShareDM::OpenError::NotDataFile);
    QTest::newRow("other database") << u"other"_s << int(TShareDM::OpenError::NotDataFile);
    // A file made by Schema::CreateDataFile that then loses its Parameter table no longer counts
    // as a data file.
    QTest::newRow("lost table") << u"droptable"_s << int(TShareDM::OpenError::NotDataFile);
    QTest::newRow("damaged") << u"damaged"_s << int(TShareDM::OpenError::Damaged);
}

// Every case must leave the module unconnected, with a non-empty message and the expected code.
// Queries on the unconnected module must fail rather than run.
void TestDataModule::openErrors()
{
    FILE_ONLY();
    QFETCH(QString, kind);
    QFETCH(int, expected);
    const QString file = m_folder->filePath(u"x.qy"_s);
    if (kind == u"text"_s) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is not a database, just some text\n");
    } else if (kind == u"empty"_s) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (kind == u"other"_s || kind == u"droptable"_s) {
        if (kind == u"other"_s) {
            // A valid SQLite database with an unrelated table. It opens as SQL but is not one of
            // the program's data files.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other"_s);
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(u"create table t (a)"_s));
            db.close();
        } else {
            // Builds a genuine data file and then drops one of its tables, so only the schema
            // check can reject it.
            QVERIFY(Schema::CreateDataFile(file, nullptr));
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other"_s);
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(u"drop table Parameter"_s));
            db.close();
        }
        // Both QSqlDatabase handles have gone out of scope by now. Qt warns when removeDatabase is
        // called while a handle to the connection is still alive.
        QSqlDatabase::removeDatabase(u"other"_s);
    } else if (kind == u"damaged"_s) {
        // A real file with the page that lists its tables overwritten (pages of rows are left
        // to the full check, see tst_schema).
        m_dm->CloseConnection();
        // The fixture's connection is closed first so the copy is taken from a file that no
        // connection has open.
        QFile::copy(m_folder->dataFile(), file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // More than eight 4096-byte pages, so overwriting from offset 100 to the end of the first
        // page damages the page that lists the tables. The 100-byte SQLite header stays intact.
        QVERIFY(f.size() > 8 * 4096);
        f.seek(100);
        f.write(QByteArray(4096 - 100, '\x5a'));
        f.close();
    }
    // A second module on the same folder, so the fixture module's state plays no part in the
    // outcome.
    TShareDM dm(m_folder->path());
    QString error;
    TShareDM::OpenError code = TShareDM::OpenError::None;
    QVERIFY(!dm.OpenDataFile(file, false, &error, &code));
    QCOMPARE(int(code), expected);
    QVERIFY(!error.isEmpty());
    QVERIFY(!dm.IsConnected());
    if (kind == u"missing"_s)
        QVERIFY2(!QFile::exists(file), "opening must never create the data file");
    // Nothing goes on without a connection.
    TQuery q;
    dm.OpenQuery(q, u"select * from Book"_s);
    QVERIFY(!q.isOpen());
    QVERIFY(dm.QueryFailed());
}

// Checks the text form of connection strings and that OpenConnection accepts one built for the
// fixture file.
void TestDataModule::connectionString()
{
    FILE_ONLY();
    const QString cs = BuildJetConnectionString(u"/data/QYBook.qy"_s, u"Pelmarosti"_s);
    QCOMPARE(cs, u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/QYBook.qy;Jet OLEDB:Database Password=Pelmarosti"_s);
    // Key lookup ignores case, since "data source" finds "Data Source". A key that is absent gives
    // a null QString.
    QCOMPARE(ConnectionStringValue(cs, u"data source"_s), u"/data/QYBook.qy"_s);
    QCOMPARE(ConnectionStringValue(cs, u"Provider"_s), u"Microsoft.Jet.OLEDB.4.0"_s);
    QCOMPARE(ConnectionStringValue(cs, u"User ID"_s), QString());

    TShareDM dm(m_folder->path());
    QString error;
    // Opens using the module's own DatabasePassword, the same key BuildJetConnectionString writes
    // into the string.
    QVERIFY2(dm.OpenConnection(BuildJetConnectionString(m_folder->dataFile(), TShareDM::DatabasePassword()), false, &error),
             qPrintable(error));
    QCOMPARE(dm.DataFileName(), QFileInfo(m_folder->dataFile()).absoluteFilePath());
    // Plain concatenation, so the folder path already ends with a separator. GetAppPath keeps the
    // same trailing slash.
    QCOMPARE(dm.DefaultDataFile(), m_folder->path() + u"QYBook.qy"_s);
    QVERIFY(dm.GetAppPath().endsWith(u'/'));
}

// An exclusive open shuts out other exclusive opens but not shared ones, and closing releases the
// lock.
void TestDataModule::exclusiveLock()
{
    FILE_ONLY();
    // The fixture's connection is closed so only the two modules below compete for the file.
    m_dm->CloseConnection();
    TShareDM first(m_folder->path());
    TShareDM second(m_folder->path());
    QString error;
    TShareDM::OpenError code = TShareDM::OpenError::None;
    QVERIFY(first.OpenDataFile(m_folder->dataFile(), true, &error));
    // A second exclusive open must fail with Locked rather than a generic error, so callers can
    // tell "in use" apart from "broken".
    QVERIFY(!second.OpenDataFile(m_folder->dataFile(), true, &error, &code));
    QCOMPARE(code, TShareDM::OpenError::Locked);
    // Reading alongside (the admin tool) is still possible.
    QVERIFY(second.OpenDataFile(m_folder->dataFile(), false, &error));
    second.CloseConnection();
    first.CloseConnection();
    // Exclusive access works again only after both connections are closed.
    QVERIFY2(second.OpenDataFile(m_folder->dataFile(), true, &error), qPrintable(error));
}

void TestDataModule::openRecoversHotJournal()
{
    FILE_ONLY();
    // A writer killed in the middle of a transaction: the program's open rolls it back and
    // finds the data as it was before that write.
    m_dm->CloseConnection();
    QString error;
    // LeaveHotJournal leaves the file with a rollback journal beside it, in the state a writer
    // killed mid-transaction would leave.
    QVERIFY2(TestSupport::LeaveHotJournal(m_folder->dataFile(), &error), qPrintable(error));
    TShareDM dm(m_folder->path());
    QVERIFY2(dm.OpenDataFile(m_folder->dataFile(), true, &error), qPrintable(error));
    // 6 is the fixture's number of vouchers, so the interrupted write left no trace.
    QCOMPARE(scalar(dm, u"select count(*) from MoneyRecord"_s).toInt(), 6);
    // The journal is consumed by the open, and the file still passes Schema::IsDataFile
    // afterwards.
    QVERIFY(!QFileInfo::exists(m_folder->dataFile() + u"-journal"_s));
    dm.CloseConnection();
    QVERIFY(Schema::IsDataFile(m_folder->dataFile(), &error));
}

void TestDataModule::failedStatements()
{
    TQuery q;
    QVERIFY(!m_dm->QueryFailed());
    // ExecSQL returns the number of affected rows. Zero on its own does not signal an error.
    QCOMPARE(m_dm->ExecSQL(u"delete from MoneyRecord where MoneyIndex=999"_s), 0);
    QVERIFY2(!m_dm->QueryFailed(), "a delete that matches nothing is not a failure");

    m_dm->OpenQuery(q, u"select * from NoSuchTable"_s);
    QVERIFY(!q.isOpen());
    // The statement text is kept on the query even when opening it failed, and field reads on the
    // closed query return null.
    QCOMPARE(q.sql(), u"select * from NoSuchTable"_s);
    QVERIFY(m_dm->QueryFailed());
    QVERIFY(!m_dm->LastSqlError().isEmpty());
    QVERIFY(q.fieldValue(u"BookName"_s).isNull());

    // Once set, the flag stays for the rest of the run.
    m_dm->SetQueryFailed(false);
    m_dm->OpenQuery(q, u"select * from Book"_s);
    QVERIFY(q.isOpen());
    // SetQueryFailed(false) did not clear the flag, and a successful open does not clear it
    // either.
    QVERIFY(m_dm->QueryFailed());
    // A failing ExecSQL also returns 0, so only QueryFailed distinguishes an error from a
    // statement that matched nothing.
    QCOMPARE(m_dm->ExecSQL(u"delete from Nope"_s), 0);

    // A statement with a typed apostrophe left unquoted fails instead of doing something else.
    m_dm->OpenQuery(q, u"select * from MoneyRecord where MoneyUser='O'Brien'"_s);
    QVERIFY(!q.isOpen());
}

void TestDataModule::cascades()
{
    TShareDM &dm = *m_dm;
    const auto count = [&](const QString &sql) { return scalar(dm, sql).toInt(); };
    // The fixture starts with 6 vouchers; each count below is traced from there.
    QCOMPARE(count(u"select count(*) from MoneyRecord"_s), 6);

    // A settlement deleted: its receivable stays, with more outstanding.
    QCOMPARE(dm.ExecSQL(u"delete from MoneyRecord where MoneySerial='SZ-20090106001'"_s), 1);
    QCOMPARE(count(u"select count(*) from GetPayRecord where GetPayIndex=1"_s), 1);
    // The receivable's sum minus its remaining settlements leaves 700 outstanding once the deleted
    // settlement no longer counts.
    QCOMPARE(scalar(dm, u"select GetPaySum - (select Sum(MoneySum) from MoneyRecord where MoneyGetPay=1) from GetPayRecord where GetPayIndex=1"_s).toDouble(), 700.0);

    // A receivable deleted: its settlements go with it, other vouchers stay.
    QCOMPARE(dm.ExecSQL(u"delete from GetPayRecord where GetPayIndex=1"_s), 1);
    QCOMPARE(count(u"select count(*) from MoneyRecord where MoneyGetPay=1"_s), 0);
    // 6 − 1 deleted settlement − 1 settlement removed with its receivable = 4.
    QCOMPARE(count(u"select count(*) from MoneyRecord"_s), 4);

    // A book deleted: its vouchers of both kinds go, including the payable's settlements.
    QCOMPARE(dm.ExecSQL(u"delete from Book where BookName='工商银行'"_s), 1);
    QCOMPARE(count(u"select count(*) from MoneyRecord where MoneyBook='工商银行'"_s), 0);
    QCOMPARE(count(u"select count(*) from GetPayRecord"_s), 0);
    // 4 − 2 vouchers of the deleted book = 2, and no receivable or payable is left.
    QCOMPARE(count(u"select count(*) from MoneyRecord"_s), 2);

    // Clearing keeps users and input lists.
    const int users = count(u"select count(*) from LoginUser"_s);
    const int params = count(u"select count(*) from Parameter"_s);
    // ClearData reports at least one deletion. Users and Parameter rows are counted before the
    // call so they can be compared after it.
    QVERIFY(dm.ClearData() >= 1);
    QCOMPARE(count(u"select count(*) from Book"_s), 0);
    QCOMPARE(count(u"select count(*) from MoneyRecord"_s), 0);
    QCOMPARE(count(u"select count(*) from LoginUser"_s), users);
    QCOMPARE(count(u"select count(*) from Parameter"_s), params);
    // Checked last so the kept-rows comparison cannot pass on empty tables.
    QVERIFY(users >= 2 && params > 0);
    QVERIFY(!dm.QueryFailed());
}

void TestDataModule::renameCarriesOver()
{
    // Renaming a book updates the name on its 3 vouchers and 1 receivable through the cascade.
    QCOMPARE(m_dm->ExecSQL(u"update Book set BookName='现金账' where BookName='现金'"_s), 1);
    QCOMPARE(scalar(*m_dm, u"select count(*) from MoneyRecord where MoneyBook='现金账'"_s).toInt(), 3);
    QCOMPARE(scalar(*m_dm, u"select count(*) from GetPayRecord where GetPayBook='现金账'"_s).toInt(), 1);
    // A voucher cannot point at a book that does not exist.
    QCOMPARE(m_dm->ExecSQL(u"update MoneyRecord set MoneyBook='不存在' where MoneyIndex=1"_s), 0);
    QVERIFY(m_dm->QueryFailed());
}

void TestDataModule::typedValuesWithQuotes()
{
    TShareDM &dm = *m_dm;
    QString error;
    for (const QString &name : {u"O'Brien"_s, u"老王's店"_s}) {
        // Key 0 means insert; the return value is the new row's key, or −1 with error filled in.
        const qint64 key = dm.PostRow(u"Book"_s, u"BookIndex"_s, 0,
                                      {{u"BookName"_s, name}, {u"BookKind"_s, u"现金"_s}, {u"BookAdmin"_s, u"管理员"_s}},
                                      &error);
        QVERIFY2(key > 0, qPrintable(error));
        TQuery q;
        // Conditions are appended to "where 0=0" and start with the given joiner, so several can
        // be chained. The value is quoted by SqlText, not by the caller.
        dm.OpenQuery(q, u"select * from Book where 0=0"_s + SqlText::EqualsCondition(u"BookName"_s, name, u" and "_s));
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.fieldText(u"BookName"_s), name);
        // right(3) gives "ien" for the first name and "'s店" for the second, so the substring
        // search is also tried on a quote-bearing fragment.
        dm.OpenQuery(q, u"select * from Book where 0=0"_s + SqlText::InStrCondition(u"BookName"_s, name.right(3), u" and "_s));
        QCOMPARE(q.recordCount(), 1);
        // Excluding key 0 compares against every row. Excluding the new row's own key lets it keep
        // its name.
        QVERIFY(dm.ValueTaken(u"Book"_s, u"BookName"_s, name, 0));
        QVERIFY(!dm.ValueTaken(u"Book"_s, u"BookName"_s, name, key));
    }
    // The fixture's customers with quotes are found by substring.
    TQuery q;
    dm.OpenQuery(q, u"select * from MoneyRecord where 0=0"_s + SqlText::InStrCondition(u"MoneyUser"_s, u"'s店"_s, u" and "_s));
    QCOMPARE(q.recordCount(), 1);
    QVERIFY(!dm.QueryFailed());
}

void TestDataModule::distinctValues()
{
    TShareDM &dm = *m_dm;
    // With an empty filter the text still carries "where 0=0" and two spaces before Order by.
    QCOMPARE(TShareDM::DistinctListSql(u"Book"_s, u"BookName"_s, QString()),
             u"select distinct BookName from Book where 0=0  Order by BookName"_s);

    // The prefill comes first; a value equal to it (without case) is not added again.
    dm.ExecSQL(u"insert into Book (BookName) values ('全部')"_s);
    // The prefill goes first. A table value equal to it, ignoring case, is merged into it, so the
    // list still has one 全部 and 5 entries in all.
    QStringList books = dm.DistinctValues(u"Book"_s, u"BookName"_s, QString(), u"全部"_s);
    QCOMPARE(books.first(), u"全部"_s);
    QCOMPARE(books.count(u"全部"_s), 1);
    QCOMPARE(books.size(), 5);

    QStringList list{u"old"_s};
    // The list keeps its existing "old". The text is split on commas, semicolons, bars and blanks
    // with empty pieces dropped, giving a, b, c, d, 现金. The query's values follow, except 现金,
    // which is not repeated.
    dm.LoadDistinctValues(list, u"select distinct MoneyPay from MoneyRecord Order by MoneyPay"_s, false,
                          u"a, b;  c|d,,现金"_s, u"MoneyPay"_s);
    QCOMPARE(list, (QStringList{u"old"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"现金"_s, u"刷卡"_s, u"银行转账"_s}));

    // Two spellings that differ only in case; the list from ParameterValues holds only one of
    // them.
    dm.ExecSQL(u"insert into Parameter (ParameterName, ParameterValue) values ('支付方式', 'CASH'), ('支付方式', 'cash')"_s);
    const QStringList pays = dm.ParameterValues(u"支付方式"_s, QString());
    QCOMPARE(pays.filter(QRegularExpression(u"^cash$"_s, QRegularExpression::CaseInsensitiveOption)).size(), 1);
    QVERIFY(pays.contains(u"微信支付"_s));
    // A list name with no Parameter rows gives an empty list.
    QVERIFY(dm.ParameterValues(u"没有这个列表"_s, QString()).isEmpty());
}

// Each row posts existing serials dated 2024-01-05 and names the next serial for prefix "SZ-" with
// width 3. The stem is prefix plus yyyyMMdd, and the number after it grows by one from the highest
// found.
void TestDataModule::nextSerial_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first of the day") << QStringList() << u"SZ-20240105001"_s;
    // The highest number is used and gaps are not filled: 007 → 008.
    QTest::newRow("gap") << QStringList{u"SZ-20240105001"_s, u"SZ-20240105007"_s} << u"SZ-20240105008"_s;
    QTest::newRow("carry") << QStringList{u"SZ-20240105009"_s} << u"SZ-20240105010"_s;
    // 999 → 1000: the number widens past the width of 3 instead of wrapping.
    QTest::newRow("1000th") << QStringList{u"SZ-20240105999"_s} << u"SZ-202401051000"_s;
    // SZ-20240106000 sorts above SZ-20240105999 as text, yet it belongs to another day and is
    // ignored.
    QTest::newRow("1000th and the next day's first")
        << QStringList{u"SZ-20240105999"_s, u"SZ-20240106000"_s} << u"SZ-202401051000"_s;
    // As text "…05999" sorts above "…051000", so the result 1001 shows numbers are compared by
    // value, not by plain string order.
    QTest::newRow("1001st") << QStringList{u"SZ-20240105999"_s, u"SZ-202401051000"_s} << u"SZ-202401051001"_s;
    // A typed letter takes part in the count: A9 carries to B0, and it outranks 002.
    QTest::newRow("typed letter") << QStringList{u"SZ-20240105002"_s, u"SZ-20240105A9"_s} << u"SZ-20240105B0"_s;
    // A serial with text before the stem still counts. The result keeps that text and goes on from
    // 050.
    QTest::newRow("stem inside") << QStringList{u"SZ-20240105003"_s, u"X-SZ-20240105050"_s} << u"X-SZ-20240105051"_s;
    QTest::newRow("other days ignored") << QStringList{u"SZ-20240104005"_s, u"SZ-20240106009"_s} << u"SZ-20240105001"_s;
}

void TestDataModule::nextSerial()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    for (const QString &s : existing) {
        QString error;
        QVERIFY2(m_dm->PostRow(u"MoneyRecord"_s, u"MoneyIndex"_s, 0,
                               {{u"MoneySerial"_s, s}, {u"MoneyKind"_s, u"财务收入"_s},
                                {u"MoneyDate"_s, QDate(2024, 1, 5)}, {u"MoneyBook"_s, u"现金"_s}},
                               &error) > 0,
                 qPrintable(error));
    }
    // Arguments are table, serial field, date, prefix and number width.
    QCOMPARE(m_dm->NextSerial(u"MoneyRecord"_s, u"MoneySerial"_s, QDate(2024, 1, 5), u"SZ-"_s, 3), expected);
    // Each prefix keeps its own daily sequence.
    QCOMPARE(m_dm->NextSerial(u"GetPayRecord"_s, u"GetPaySerial"_s, QDate(2009, 1, 5), u"DS"_s, 3), u"DS20090105001"_s);
    QCOMPARE(m_dm->NextSerial(u"GetPayRecord"_s, u"GetPaySerial"_s, QDate(2009, 1, 5), u"DF"_s, 3), u"DF20090105002"_s);
    QVERIFY(!m_dm->QueryFailed());
}

void TestDataModule::valueTaken()
{
    TShareDM &dm = *m_dm;
    // KeyField maps a table to its key column; ValueTaken uses it to leave out the row being
    // edited.
    QCOMPARE(dm.KeyField(u"MoneyRecord"_s), u"MoneyIndex"_s);
    QCOMPARE(dm.KeyField(u"GetPayRecord"_s), u"GetPayIndex"_s);
    // A new voucher may not take a used serial, whatever its case.
    QVERIFY(dm.ValueTaken(u"MoneyRecord"_s, u"MoneySerial"_s, u"SZ-20090104001"_s, 0));
    // The match ignores case, so a lower-case copy of a used serial is also taken.
    QVERIFY(dm.ValueTaken(u"MoneyRecord"_s, u"MoneySerial"_s, u"sz-20090104001"_s, 0));
    QVERIFY(!dm.ValueTaken(u"MoneyRecord"_s, u"MoneySerial"_s, u"SZ-20090104009"_s, 0));
    // Editing voucher 1 without changing its serial passes; taking voucher 2's does not.
    QVERIFY(!dm.ValueTaken(u"MoneyRecord"_s, u"MoneySerial"_s, u"SZ-20090104001"_s, 1));
    QVERIFY(dm.ValueTaken(u"MoneyRecord"_s, u"MoneySerial"_s, u"SZ-20090105001"_s, 1));
    // A row that is gone is not compared against.
    QVERIFY(!dm.ValueTaken(u"MoneyRecord"_s, u"MoneySerial"_s, u"SZ-20090105001"_s, 999));
    // Works on any table, here user names.
    QVERIFY(dm.ValueTaken(u"LoginUser"_s, u"UserName"_s, u"管理员"_s, 0));
}

void TestDataModule::postRow()
{
    TShareDM &dm = *m_dm;
    QString error;
    // Inserts one row with typed values: a date-time, a double, an empty string and a null
    // QVariant, all checked after reading back.
    const qint64 key = dm.PostRow(u"MoneyRecord"_s, u"MoneyIndex"_s, 0,
                                  {{u"MoneySerial"_s, u"SZ-20090107001"_s}, {u"MoneyKind"_s, u"财务支出"_s},
                                   {u"MoneyDate"_s, QDateTime(QDate(2009, 1, 7), QTime(13, 45))},
                                   {u"MoneyBook"_s, u"现金"_s}, {u"MoneySum"_s, 12.34}, {u"MoneyClerk"_s, QString()},
                                   {u"MoneyGetPay"_s, QVariant()}},
                                  &error);
    QVERIFY2(key > 0, qPrintable(error));
    TQuery q;
    dm.OpenQuery(q, u"select * from MoneyRecord where MoneyIndex="_s + QString::number(key));
    // The time of day is dropped; only the date is stored.
    QCOMPARE(q.fieldText(u"MoneyDate"_s), u"2009-01-07"_s); // no time of day
    QCOMPARE(q.fieldValue(u"MoneySum"_s).toDouble(), 12.34);
    QCOMPARE(q.fieldValue(u"MoneyClerk"_s).toString(), QString(u""_s));
    // An empty QString is stored as an empty text, while the null QVariant for MoneyGetPay is
    // stored as NULL.
    QVERIFY(!q.fieldValue(u"MoneyClerk"_s).isNull());
    QVERIFY(q.fieldValue(u"MoneyGetPay"_s).isNull());

    // A non-zero key updates only the listed fields of that row and returns the same key.
    QCOMPARE(dm.PostRow(u"MoneyRecord"_s, u"MoneyIndex"_s, key, {{u"MoneySum"_s, 99.5}}, &error), key);
    QCOMPARE(scalar(dm, u"select MoneySum from MoneyRecord where MoneyIndex="_s + QString::number(key)).toDouble(), 99.5);

    // Errors come back as text, nothing half-written.
    QCOMPARE(dm.PostRow(u"MoneyRecord"_s, u"MoneyIndex"_s, 4242, {{u"MoneySum"_s, 1}}, &error), qint64(-1));
    QVERIFY(!error.isEmpty());
    // A serial already used by voucher 1 is refused.
    QCOMPARE(dm.PostRow(u"MoneyRecord"_s, u"MoneyIndex"_s, 0,
                        {{u"MoneySerial"_s, u"SZ-20090104001"_s}, {u"MoneyKind"_s, u"财务收入"_s},
                         {u"MoneyDate"_s, QDate(2009, 1, 4)}, {u"MoneyBook"_s, u"现金"_s}},
                        &error),
             qint64(-1));
    // Date text in a form the module does not accept makes the post fail as a whole.
    QCOMPARE(dm.PostRow(u"MoneyRecord"_s, u"MoneyIndex"_s, 0,
                        {{u"MoneySerial"_s, u"SZ-X"_s}, {u"MoneyKind"_s, u"财务收入"_s},
                         {u"MoneyDate"_s, u"5.1.2009"_s}, {u"MoneyBook"_s, u"现金"_s}},
                        &error),
             qint64(-1));
    // A table name carrying a second statement is refused, so Book survives.
    QCOMPARE(dm.PostRow(u"MoneyRecord; drop table Book"_s, u"MoneyIndex"_s, 0, {{u"MoneySum"_s, 1}}, &error), qint64(-1));
    // 6 fixture vouchers + the one insert above = 7, so none of the refused posts wrote a row.
    QCOMPARE(scalar(dm, u"select count(*) from MoneyRecord"_s).toInt(), 7);
    // Posting errors are reported to the caller, not swallowed into the failure flag.
    QVERIFY(!dm.QueryFailed());
}

void TestDataModule::settings()
{
    FILE_ONLY();
    TShareDM &dm = *m_dm;
    // Whoever started the test, the settings live in a folder of this run, never the person's.
    const QString config = QFileInfo(dm.Settings().FileName()).absoluteFilePath();
    // Settings live under the temp folder, in a file unique to this run, which ResetSettings
    // starts afresh before each test.
    QVERIFY2(config.startsWith(QDir(QDir::tempPath()).absolutePath() + u"/qybook-test-config-"_s), qPrintable(config));
    QVERIFY(!config.startsWith(QDir::homePath() + u"/.config"_s));
    // Defaults of the table, and a read stores nothing.
    QCOMPARE(TSettingsStore::DefaultOf(u"SoftSkin"_s).toString(), u"Office 2007 Blue"_s);
    QCOMPARE(TSettingsStore::DefaultOf(u"LastLogin"_s).toString(), u"出纳"_s);
    QCOMPARE(TSettingsStore::DefaultOf(u"AutoBackup"_s).toBool(), true);
    QCOMPARE(TSettingsStore::DefaultOf(u"FinanceQutory"_s).toBool(), false);
    // TSettingsStore knows 22 keys, each with its own default.
    QCOMPARE(TSettingsStore::Keys().size(), 22);
    QCOMPARE(dm.ReadStringSetting(u"LastLogin"_s, u"出纳"_s), u"出纳"_s);
    QCOMPARE(dm.ReadBoolSetting(u"AutoBackup"_s, true), true);
    // A plain QSettings on the same scope and names sees the module's stored keys. It stays empty
    // after reads, so reading with a default stores nothing.
    QSettings raw(QSettings::NativeFormat, QSettings::UserScope, u"QYBook"_s, u"1.0"_s);
    QVERIFY(raw.allKeys().isEmpty());

    QVERIFY(dm.WriteBoolSetting(u"AutoBackup"_s, false));
    QVERIFY(dm.WriteStringSetting(u"CompanyName"_s, u"老王's店"_s));
    // sync makes the raw view reload what the module has just written.
    raw.sync();
    QCOMPARE(raw.value(u"AutoBackup"_s).toInt(), 0); // booleans as integers
    // A second module reads the values the first one wrote, and the first then sees the second's
    // write, so neither keeps its own cached copy.
    TShareDM other(m_folder->path());
    QCOMPARE(other.ReadBoolSetting(u"AutoBackup"_s, true), false);
    QCOMPARE(other.ReadStringSetting(u"CompanyName"_s, QString()), u"老王's店"_s);
    QVERIFY(other.WriteBoolSetting(u"AutoBackup"_s, true));
    QCOMPARE(dm.ReadBoolSetting(u"AutoBackup"_s, false), true);
}

void TestDataModule::loginUser()
{
    // EncryptText produces the stored form that PasswordMatches checks against.
    const QString stored = TShareDM::EncryptText(u"Secret1"_s);
    // An empty stored key matches only an empty entry. A set key matches only the exact,
    // case-sensitive text.
    QVERIFY(TLoginUser::PasswordMatches(QString(), QString()));
    QVERIFY(!TLoginUser::PasswordMatches(QString(), u"x"_s));
    QVERIFY(TLoginUser::PasswordMatches(stored, u"Secret1"_s));
    QVERIFY(!TLoginUser::PasswordMatches(stored, u"secret1"_s));
    QVERIFY(!TLoginUser::PasswordMatches(stored, QString()));
    QString error;
    // A stored value that cannot be read back does not match, and the reason comes back in error.
    QVERIFY(!TLoginUser::PasswordMatches(u"XYZ"_s, u"x"_s, &error));
    QVERIFY(!error.isEmpty());

    // The user record from the table, and what he may see.
    TRecordSet rows;
    QVERIFY(m_dm->RunQuery(u"select * from LoginUser where UserName='出纳'"_s, &rows, &error));
    // FromRecord builds the user from row 0 of the result, including one flag per permission.
    TLoginUser cashier = TLoginUser::FromRecord(rows, 0);
    QCOMPARE(cashier.UserName, u"出纳"_s);
    QVERIFY(cashier.UserCreate && cashier.UserModify);
    QVERIFY(!cashier.UserCheck && !cashier.UserDelete && !cashier.UserRestore && !cashier.UserSetting);
    // A user without UserCheck gets SQL fragments that limit every list to his own rows. The
    // admin, with all permissions, gets empty ones.
    QCOMPARE(cashier.RestrictMoney(), u" and MoneyAdmin='出纳'"_s);
    QCOMPARE(cashier.RestrictGetPay(), u" and GetPayAdmin='出纳'"_s);
    QCOMPARE(cashier.RestrictBook(), u" and BookAdmin='出纳'"_s);
    cashier.UserName = u"O'Brien"_s;
    // The name is quoted in the fragment, with its apostrophe doubled.
    QCOMPARE(cashier.RestrictMoney(), u" and MoneyAdmin='O''Brien'"_s);
    QVERIFY(m_dm->RunQuery(u"select * from LoginUser where UserName='管理员'"_s, &rows, &error));
    const TLoginUser admin = TLoginUser::FromRecord(rows, 0);
    QVERIFY(admin.UserCheck && admin.UserCreate && admin.UserModify && admin.UserDelete && admin.UserRestore
            && admin.UserSetting);
    QCOMPARE(admin.RestrictMoney(), QString());

    // A password set through the module is what the login test accepts.
    QVERIFY(m_dm->SetUserKey(u"出纳"_s, u"管理123"_s, &error));
    // An unknown user name is refused rather than silently updating nothing.
    QVERIFY(!m_dm->SetUserKey(u"nobody"_s, u"x"_s, &error));
    const QString key = scalar(*m_dm, u"select UserKey from LoginUser where UserName='出纳'"_s).toString();
    QVERIFY(TLoginUser::PasswordMatches(key, u"管理123"_s));
}

// A report opened again with the same statement keeps its rows (and the user's sort) as long as
// nothing changed the data: not this program, not another one.
void TestDataModule::reuseOpenResult_data()
{
    QTest::addColumn<QString>("between");
    QTest::addColumn<bool>("reused");
    QTest::newRow("nothing") << u"nothing"_s << true;
    QTest::newRow("a read") << u"read"_s << true;
    QTest::newRow("a voucher added") << u"insert"_s << false;
    QTest::newRow("a voucher changed through the editor's path") << u"postrow"_s << false;
    // A write that affects no row does not count as a change to the data.
    QTest::newRow("a write that changes no row") << u"nochange"_s << true;
    QTest::newRow("a book renamed (cascade)") << u"rename"_s << false;
    QTest::newRow("another program wrote") << u"other"_s << false;
    QTest::newRow("another statement") << u"statement"_s << false;
    // Only this row leaves the query non-reusable, and such a query is always opened afresh.
    QTest::newRow("a scratch query") << u"scratch"_s << false;
}

// Opens the report, sorts it and moves to record 2. After one action from the table, it opens
// again and checks whether that sort and position survived.
void TestDataModule::reuseOpenResult()
{
    QFETCH(QString, between);
    QFETCH(bool, reused);
    TShareDM &dm = *m_dm;
    const QString sql = u"select * from MoneyRecord where MoneyBook='现金'"_s;
    TQuery query;
    query.setReusable(between != u"scratch"_s);
    QVERIFY(dm.OpenQuery(query, sql));
    QVERIFY(!query.wasReused());
    QCOMPARE(query.recordCount(), 3);
    QVERIFY(query.sort(u"MoneySum DESC"_s));
    QVERIFY(query.setRecNo(2));
    // Counts fresh opens; a reused result emits no opened signal.
    QSignalSpy opened(&query, &TQuery::opened);

    QString error;
    int affected = 0;
    QString next = sql;
    if (between == u"read"_s) {
        QVERIFY(!scalar(dm, u"select count(*) from MoneyRecord"_s).isNull());
    } else if (between == u"insert"_s) {
        QVERIFY(dm.RunCommand(u"insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneySum) values"
                              " ('SZ-20090107001', '财务收入', '2009-01-07', '现金', 5)"_s,
                              &affected, &error));
    } else if (between == u"postrow"_s) {
        QCOMPARE(dm.PostRow(u"MoneyRecord"_s, u"MoneyIndex"_s, 1, {{u"MoneySum"_s, 101.5}}, &error), 1);
    } else if (between == u"nochange"_s) {
        QVERIFY(dm.RunCommand(u"delete from MoneyRecord where MoneyIndex=999"_s, &affected, &error));
    } else if (between == u"rename"_s) {
        QVERIFY(dm.RunCommand(u"update Book set BookName='現金' where BookName='工商银行'"_s, &affected, &error));
    } else if (between == u"other"_s) {
        // A second connection, as another program on the same file (another PC on the same
        // server) would have.
        const QString name = u"other-writer"_s;
        {
            // Uses the driver that matches the dataset's engine, with the server target or the
            // data file as the second connection's address.
            QSqlDatabase other = QSqlDatabase::addDatabase(m_set->isServer() ? u"QPSQL"_s : u"QSQLITE"_s, name);
            if (m_set->isServer())
                QVERIFY(ServerUri::Apply(other, m_set->target(), &error));
            else
                other.setDatabaseName(m_folder->dataFile());
            QVERIFY(other.open());
            QSqlQuery q(other);
            QVERIFY(q.exec(u"update MoneyRecord set MoneyRemark='改过' where MoneyIndex=1"_s));
            other.close();
        }
        // The QSqlDatabase handle went out of scope in the block above, so the connection can be
        // removed without a still-in-use warning.
        QSqlDatabase::removeDatabase(name);
    } else if (between == u"statement"_s) {
        next = sql + u" and MoneySum>0"_s;
    }

    QVERIFY(dm.OpenQuery(query, next));
    QCOMPARE(query.wasReused(), reused);
    QCOMPARE(opened.count(), reused ? 0 : 1);
    if (reused) {
        QCOMPARE(query.sortOrder(), u"MoneySum DESC"_s);
        QCOMPARE(query.recNo(), 2);
    } else {
        // A fresh open starts unsorted, at record 0.
        QCOMPARE(query.sortOrder(), QString());
        QCOMPARE(query.recNo(), 0);
    }
    if (between == u"insert"_s)
        QCOMPARE(query.recordCount(), 4);
    if (between == u"other"_s)
        QVERIFY(dm.OpenQuery(query, u"select MoneyRemark from MoneyRecord where MoneyIndex=1"_s)
                && query.fieldText(u"MoneyRemark"_s) == u"改过"_s);
    QVERIFY(!dm.QueryFailed());
}

// A statement stopped by the progress handler fails quietly: the query stays closed and the run
// does not count as one with a failed statement.
// A result read inside a transaction may hold rows a rollback takes back, and a new connection
// counts its changes from nothing again: neither result passes for current afterwards.
void TestDataModule::noReuseAfterRollbackOrReopen()
{
    TShareDM &dm = *m_dm;
    const QString sql = u"select * from MoneyRecord where MoneyBook='现金'"_s;
    TQuery query;
    query.setReusable(true);
    QString error;
    int affected = 0;
    // The insert runs inside an open transaction, so the query read afterwards sees 4 rows that
    // the rollback then removes.
    QVERIFY2(dm.BeginTransaction(&error), qPrintable(error));
    QVERIFY2(dm.RunCommand(u"insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneySum) values"
                           " ('SZ-20090107001', '财务收入', '2009-01-07', '现金', 5)"_s,
                           &affected, &error),
             qPrintable(error));
    QVERIFY(dm.OpenQuery(query, sql));
    QCOMPARE(query.recordCount(), 4);
    dm.RollbackTransaction();
    QVERIFY(dm.OpenQuery(query, sql));
    // After the rollback the result is rebuilt and shows the fixture's 3 rows.
    QVERIFY(!query.wasReused());
    QCOMPARE(query.recordCount(), 3);

    // Closing and reopening gives a new connection. The same statement must not pick up the result
    // built on the old one.
    dm.CloseConnection();
    QVERIFY(dm.OpenDataFile(m_set->target()));
    QVERIFY(dm.OpenQuery(query, sql));
    QVERIFY(!query.wasReused());
    QCOMPARE(query.recordCount(), 3);
}

void TestDataModule::cancelLongStatement()
{
    FILE_ONLY();
    TShareDM &dm = *m_dm;
    // A recursive count to 100,000,000 runs long enough for the progress handler to be called
    // repeatedly.
    const QString longOne = u"with recursive c(x) as (select 1 union all select x+1 from c where x<100000000)"
                            " select count(*) as n from c"_s;
    int calls = 0;
    // The handler returns true to go on. The third call returns false (3 < 3), stopping the
    // statement, and calls staying at 3 shows it is not called again.
    dm.SetProgressHandler([&] { return ++calls < 3; });
    TQuery query;
    QVERIFY(!dm.OpenQuery(query, longOne));
    QCOMPARE(calls, 3);
    QVERIFY(!query.isOpen());
    // A cancelled statement is marked as cancelled and does not set the failure flag.
    QVERIFY(dm.WasCancelled());
    QVERIFY(!dm.QueryFailed());

    // Nothing may use the connection from inside the handler; it is refused, not run.
    bool refused = false;
    // The handler tries to run a statement on the module it is interrupting. That call is refused
    // and reported as cancelled, and returning false then stops the outer statement.
    dm.SetProgressHandler([&] {
        TRecordSet rows;
        QString error;
        refused = !dm.RunQuery(u"select 1"_s, &rows, &error) && dm.WasCancelled();
        return false;
    });
    QVERIFY(!dm.OpenQuery(query, longOne));
    QVERIFY(refused);
    QVERIFY(!dm.QueryFailed());

    // Without a handler the same connection runs normally again.
    dm.SetProgressHandler({});
    QVERIFY(dm.OpenQuery(query, u"select count(*) as n from MoneyRecord"_s));
    QCOMPARE(query.fieldValue(u"n"_s).toInt(), 6);
    QVERIFY(!dm.WasCancelled());
}

void TestDataModule::passwordRule_data()
{
    QTest::addColumn<QString>("password");
    // Each row gives a password and either an empty refusal, meaning accepted, or a piece of the
    // expected message. For refused characters, that piece is the character itself.
    QTest::addColumn<QString>("refusal"); // part of the message; empty: accepted
    QTest::newRow("none") << QString() << QString();
    QTest::newRow("chinese and symbols") << u"密码?€·—1a"_s << QString();
    // Blanks inside the password are allowed; only leading or trailing blanks and control
    // characters are refused.
    QTest::newRow("blank inside") << u"my secret"_s << QString();
    // These three used to be stored alike (as "密码?"), and the real one was then refused.
    QTest::newRow("emoji") << u"密码😀"_s << u"😀"_s;
    QTest::newRow("another emoji") << u"密码🙃"_s << u"🙃"_s;
    QTest::newRow("rare ideograph") << u"𠀀号"_s << u"𠀀"_s;
    QTest::newRow("outside GBK in the plane") << u"a\u3400b"_s << u"\u3400"_s;
    QTest::newRow("leading blank") << u" secret"_s << u"开头和结尾"_s;
    QTest::newRow("trailing blank") << u"secret "_s << u"开头和结尾"_s;
    QTest::newRow("leading tab") << u"\tsecret"_s << u"开头和结尾"_s;
    QTest::newRow("trailing control") << u"secret\u0001"_s << u"开头和结尾"_s;
}

// PasswordProblem and SetUserKey must apply the same rule, and a refused password must leave the
// stored key unchanged.
void TestDataModule::passwordRule()
{
    FILE_ONLY();
    QFETCH(QString, password);
    QFETCH(QString, refusal);
    const QString problem = TLoginUser::PasswordProblem(password);
    QVERIFY2(refusal.isEmpty() ? problem.isEmpty() : problem.contains(refusal), qPrintable(problem));

    // Setting it goes by the same rule: a refused password leaves the stored key as it was.
    QString error;
    // Sets a known key first so that, after a refusal, the test can show the old key still
    // matches.
    QVERIFY(m_dm->SetUserKey(u"出纳"_s, u"old"_s, &error));
    QCOMPARE(m_dm->SetUserKey(u"出纳"_s, password, &error), refusal.isEmpty());
    const QString key = scalar(*m_dm, u"select UserKey from LoginUser where UserName='出纳'"_s).toString();
    if (refusal.isEmpty()) {
        QVERIFY(TLoginUser::PasswordMatches(key, password));
    } else {
        // The error SetUserKey gives back is exactly PasswordProblem's text.
        QCOMPARE(error, problem);
        QVERIFY(TLoginUser::PasswordMatches(key, u"old"_s));
    }
}

// Runs the test with a non-GUI application object. The moc include supplies the meta-object code
// for the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
