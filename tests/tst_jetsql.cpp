/*
 * Checks that JetSql::translate rewrites Jet-style SQL correctly, and that registerJetFunctions
 * adds working date functions to SQLite. It does this in two ways: by comparing translated text
 * exactly, and by running the program's report statements against a small fixture. initTestCase
 * builds the same tables and rows in an in-memory SQLite database and, when
 * TestSupport::TServerDatabase is valid, also on a PostgreSQL connection. QtTest then runs every
 * test once per engine row from initTestCase_data. run translates for the current engine and
 * executes the statement, and rows turns the result into "a|b|c" strings through cell. Every
 * statement test therefore compares plain string lists with values worked out by hand from the
 * fixture rows.
 */
#include "JetSql.h"
#include "Schema.h"
#include "ServerUri.h"
#include "SqliteFunctions.h"
#include "TestSupport.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using JetSql::Dialect;

namespace {

// Name of the in-memory SQLite connection that db() looks up. registerNeedsOpenSqlite uses a
// different name, so its closed connection never replaces this one.
const QString kConnection = u"tst_jetsql"_s;
// Name of the PostgreSQL connection. It exists only when the server could be set up, which is why
// cleanupTestCase checks QSqlDatabase::contains before closing it.
const QString kServerConnection = u"tst_jetsql_server"_s;

// The statements as the screens build them; %n are filled per test.
const QString kBookBalances = u"select *,iif(IsNull(MoneyBalance),0,MoneyBalance) as BalanceMoney,iif(IsNull(GetBalance),0,GetBalance) as BalanceGet,iif(IsNull(PayBalance),0,PayBalance) as BalancePay from (select * from (select * from Book where 0=0 %1) as t1 left join (select MoneyBook,Sum(iif(MoneyKind='财务收入',MoneySum,-MoneySum)) as MoneyBalance from Book,MoneyRecord where BookName=MoneyBook %1%2 group by MoneyBook ) as t2 on t1.BookName=t2.MoneyBook) as t3 left join (select GetPayBook,Sum(iif(GetPayKind='待收记账',GetPayBalance,0)) as GetBalance,Sum(iif(GetPayKind='待付记账',GetPayBalance,0))  as PayBalance from (select *,(GetPaySum-iif(IsNull(RealGetPay),0,RealGetPay)) as GetPayBalance from (select * from Book,GetPayRecord where BookName=GetPayBook %1%3) as t5 left join (select MoneyGetPay,Sum(MoneySum) as RealGetPay from GetPayRecord,MoneyRecord where GetPayIndex=MoneyGetPay %2%3 group by MoneyGetPay) as t6 on t5.GetPayIndex=t6.MoneyGetPay ) as t7 group by GetPayBook) as t4 on t3.BookName=t4.GetPayBook"_s;

// %1 filters the receivables and payables and is repeated inside the settlement sub-select; %2
// chooses which money records count as settled. GetPayMoney is an alias that is read again in the
// same select list, and the translation inlines it. Example: payable DF20090201001 of 80 is
// settled by expense record 5 of 50, so s1 is -50 and GetPayBalance is -80 - (-50) = -30.
const QString kGetPayReport = u"select *,iif(GetPayKind='待收记账',GetPaySum,0) as GetSum,iif(GetPayKind='待付记账',-GetPaySum,0) as PaySum,iif(IsNull(s1),0,s1) as GetPayMoney,+(iif(GetPayKind='待收记账',GetPaySum,-GetPaySum)- GetPayMoney) as GetPayBalance from (select * from GetPayRecord where 0=0 %1) as t1 left join (select MoneyGetPay,Sum(iif(MoneyKind='财务收入',MoneySum,-MoneySum)) as s1 from GetPayRecord,MoneyRecord where GetPayIndex=MoneyGetPay %1%2 group by MoneyGetPay) as t2 on t1.GetPayIndex=t2.MoneyGetPay"_s;

// The correlated sub-select sums the signed amounts of every record at or before the current one
// in (date, index) order. %1 is placed in both the sub-select and the outer where, but %2 only in
// the outer where. So a date range drops rows from the report while the running balance still
// counts earlier records. Example: from 2009-01-05, record 1 shows 300, because the 200 of record
// 3, dated 2009-01-03, is still in its sum.
const QString kMoneyReport = u"select *,iif(MoneyKind='财务收入',MoneySum,0) as MoneyIn,iif(MoneyKind='财务支出',MoneySum,0) as MoneyOut,iif(MoneyKind='财务收入',MoneySum,-MoneySum) as MoneySum2,(select Round(Sum(iif(MoneyKind='财务收入',MoneySum,-MoneySum)),2) from MoneyRecord as t2 where ((t2.MoneyDate=t1.MoneyDate and t2.MoneyIndex<=t1.MoneyIndex) or (t2.MoneyDate<t1.MoneyDate)) %1) as MoneyBalance from MoneyRecord as t1 where 0=0 %1%2 Order by MoneyDate,MoneyIndex"_s;

// %1 is the receivable or payable index, used both in the outer join condition and in the
// running-total sub-select; %2 is an extra outer condition. TotalSum is the running sum of
// settlements up to each money record, and BalanceSum is what is still open after it.
const QString kSettlements = u"select *,(GetPaySum-TotalSum) as BalanceSum from (select *,(select Sum(MoneySum) from MoneyRecord as t2 where ((t2.MoneyDate=t1.MoneyDate and t2.MoneyIndex<=t1.MoneyIndex) or (t2.MoneyDate<t1.MoneyDate)) and t2.MoneyGetPay=%1) as TotalSum from MoneyRecord As t1,GetPayRecord where t1.MoneyGetPay=GetPayIndex and t1.MoneyGetPay=%1 %2) as t3 Order by MoneyDate,MoneyIndex"_s;

// The union all turns each receivable or payable into a money-shaped row that keeps its kind and
// has MoneyGetPay 0. SumShouldGet and SumShouldPay therefore come from those rows, while
// SumRealGet and SumRealPay count only money records tied to one (MoneyGetPay>0). %1 and %2 filter
// the two branches, %3 adds grouping columns next to the sums, %4 is the group by clause and %5 a
// label computed from those columns in the outer select.
const QString kStatistics = u"select *,(SumShouldGet-SumRealGet) as SumGetBalance,(SumShouldPay-SumRealPay) as SumPayBalance,(SumMoneyIn-SumMoneyOut) as MoneyBalance %5 from (select Sum(iif(MoneyKind='财务收入',MoneySum,0)) as SumMoneyIn, Sum(iif(MoneyKind='财务支出',MoneySum,0)) as SumMoneyOut, Sum(iif(MoneyKind='待收记账',MoneySum,0)) as SumShouldGet,Sum(iif(MoneyKind='财务收入' and MoneyGetPay>0,MoneySum,0)) as SumRealGet, Sum(iif(MoneyKind='待付记账',MoneySum,0)) as SumShouldPay,Sum(iif(MoneyKind='财务支出' and MoneyGetPay>0,MoneySum,0)) as SumRealPay %3 from (select MoneyKind,MoneyDate,MoneyBook,MoneyUser,MoneyClerk,MoneyReason,MoneySum,MoneyGetPay from MoneyRecord where 0=0 %1 union all  select GetPayKind as MoneyKind,GetPayDate as MoneyDate,GetPayBook as MoneyBook,GetPayUser as MoneyUser,GetPayClerk as MoneyClerk,GetPayReason as MoneyReason, GetPaySum as MoneySum,0 as MoneyGetPay from GetPayRecord where 0=0 %2) as t %4) as tt"_s;

// A value as the tests compare it: numbers in their shortest form, NULL as "null".
QString cell(const QVariant &v)
{
    // NULL is tested before toString because a NULL would otherwise print as empty text. It could
    // then not be told apart from the empty remark strings in the fixture, or from the NULL that
    // Sum gives over no rows.
    if (v.isNull())
        return u"null"_s;
    return v.toString();
}

} // namespace

// The test object. QtTest finds its private slots, runs init before each one and runs initTestCase
// and cleanupTestCase once around them all.
class TestJetSql : public QObject
{
    Q_OBJECT

private slots:
    // The program's statements run on both engines with the same rows and the same results.
    void initTestCase_data();
    // Builds the fixture once; a failed check here ends the whole run.
    void initTestCase();
    // Runs before every test function and data row, and skips only server rows when the server
    // could not be set up.
    void init();
    void cleanupTestCase();

    // rewrites, unchanged and postgres compare translated text only and never touch a connection,
    // so both engine rows give the same result.
    void rewrites_data();
    void rewrites();
    void unchanged_data();
    void unchanged();
    void postgres_data();
    void postgres();
    // Checks that statements nested too deeply are returned as given, while long flat ones are
    // still translated.
    void deepNestingIsLeftAlone();

    // These run on the SQLite connection only, because that is where registerJetFunctions
    // registered the functions.
    void dateFunctions_data();
    void dateFunctions();
    void unknownIntervalIsAnError();
    void registerNeedsOpenSqlite();

    // From here on, each test builds one of the program's statements and runs it through rows on
    // the engine of the current row.
    void conditionFragments_data();
    void conditionFragments();
    void nextSerial_data();
    void nextSerial();
    void distinctList_data();
    void distinctList();
    void bookBalances_data();
    void bookBalances();
    void getPayReport_data();
    void getPayReport();
    void summaries_data();
    void summaries();
    void statistics_data();
    void statistics();
    void moneyReport_data();
    void moneyReport();
    void settlements();
    void exportReselect();

private:
    // Always the SQLite connection, whatever the engine row is.
    QSqlDatabase db() const { return QSqlDatabase::database(kConnection); }
    // The connection of the engine the test runs on.
    bool onServer() const;
    // Chooses the connection from the same onServer result that run uses to choose the dialect, so
    // the translated text always goes to the engine it was written for.
    QSqlDatabase engineDb() const
    {
        return onServer() ? QSqlDatabase::database(kServerConnection) : db();
    }
    // Owns the server database object that the QPSQL connection is opened on. cleanupTestCase
    // removes that connection before releasing this object.
    std::unique_ptr<TestSupport::TServerDatabase> m_server;
    // Empty while the server is usable. Otherwise it holds the reason, which init turns into the
    // skip message for every server row.
    QString m_serverProblem;
    // Translates and runs; on failure the message names both texts.
    bool run(QSqlQuery &q, const QString &jet, QString *why);
    // Runs the statement and returns one "v1|v2|…" string per result row, with values in the order
    // of columns. It returns an empty list and fills why when the statement fails.
    QStringList rows(const QString &jet, const QStringList &columns, QString *why);
};

// QtTest runs each test function once for every global row added here.
void TestJetSql::initTestCase_data()
{
    TestSupport::AddEngines();
}

bool TestJetSql::onServer() const
{
    // A single source for the engine choice, shared by run and engineDb.
    return TestSupport::OnServer();
}

void TestJetSql::init()
{
    // QSKIP ends only the server row of the test; the SQLite row of the same test still runs.
    if (onServer() && !m_serverProblem.isEmpty())
        QSKIP(qPrintable(m_serverProblem));
}

void TestJetSql::initTestCase()
{
    // Kept only in memory, so every run starts from the rows below.
    QSqlDatabase d = QSqlDatabase::addDatabase(u"QSQLITE"_s, kConnection);
    d.setDatabaseName(u":memory:"_s);
    QVERIFY2(d.open(), qPrintable(d.lastError().text()));
    QString error;
    // Called after open, because registerNeedsOpenSqlite shows that registration fails on a closed
    // connection.
    QVERIFY2(registerJetFunctions(d, &error), qPrintable(error));

    const QStringList setup = {
        u"PRAGMA foreign_keys=ON"_s,
        u"create table Book(BookIndex INTEGER PRIMARY KEY AUTOINCREMENT, BookName TEXT UNIQUE COLLATE NOCASE, BookKind TEXT COLLATE NOCASE, BookAdmin TEXT COLLATE NOCASE)"_s,
        u"create table GetPayRecord(GetPayIndex INTEGER PRIMARY KEY AUTOINCREMENT, GetPaySerial TEXT UNIQUE COLLATE NOCASE, GetPayKind TEXT COLLATE NOCASE, GetPayDate TEXT NOT NULL CHECK (GetPayDate GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'), GetPayBook TEXT COLLATE NOCASE REFERENCES Book(BookName) ON DELETE CASCADE ON UPDATE CASCADE, GetPayUser TEXT COLLATE NOCASE, GetPaySum REAL, GetPayClerk TEXT COLLATE NOCASE, GetPayReason TEXT COLLATE NOCASE, GetPayRemark TEXT COLLATE NOCASE, GetPayAdmin TEXT COLLATE NOCASE)"_s,
        u"create table MoneyRecord(MoneyIndex INTEGER PRIMARY KEY AUTOINCREMENT, MoneySerial TEXT UNIQUE COLLATE NOCASE, MoneyKind TEXT COLLATE NOCASE, MoneyDate TEXT NOT NULL CHECK (MoneyDate GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'), MoneyBook TEXT COLLATE NOCASE REFERENCES Book(BookName) ON DELETE CASCADE ON UPDATE CASCADE, MoneyUser TEXT COLLATE NOCASE, MoneySum REAL, MoneyReason TEXT COLLATE NOCASE, MoneyClerk TEXT COLLATE NOCASE, MoneyPay TEXT COLLATE NOCASE, MoneyRemark TEXT COLLATE NOCASE, MoneyAdmin TEXT COLLATE NOCASE, MoneyGetPay INTEGER NULL REFERENCES GetPayRecord(GetPayIndex) ON DELETE CASCADE)"_s,
        u"create table LoginUser(UserName TEXT UNIQUE COLLATE NOCASE, UserKey TEXT, UserCheck INTEGER, UserCreate INTEGER, UserModify INTEGER, UserDelete INTEGER, UserRestore INTEGER, UserSetting INTEGER)"_s,
        u"create table Parameter(ParameterName TEXT COLLATE NOCASE, ParameterValue TEXT COLLATE NOCASE)"_s,
        u"insert into Book(BookName, BookKind, BookAdmin) values ('现金','现金账户','管理员'), ('银行存款','银行账户','管理员'), ('备用现金','现金账户','出纳'), ('空账簿','其他','管理员')"_s,
        u"insert into GetPayRecord(GetPaySerial, GetPayKind, GetPayDate, GetPayBook, GetPayUser, GetPaySum, GetPayClerk, GetPayReason, GetPayRemark, GetPayAdmin) values "
        u"('DS20090102001','待收记账','2009-01-02','现金','张三',100,'小李','销售','','管理员'),"
        u"('DF20090201001','待付记账','2009-02-01','银行存款','赵六',80,'小王','采购','','管理员'),"
        u"('DS20090301001','待收记账','2009-03-01','备用现金','王五',60,'小李','销售','','出纳')"_s,
        // Index 3 is dated before index 1: the running order is by date, then index.
        u"insert into MoneyRecord(MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneyUser, MoneySum, MoneyReason, MoneyClerk, MoneyPay, MoneyRemark, MoneyAdmin, MoneyGetPay) values "
        u"('SZ-20090105001','财务收入','2009-01-05','现金','张三',100,'销售','小李','现金','','管理员',NULL),"
        u"('SZ-20090105002','财务支出','2009-01-05','现金','李四',30,'采购','小李','现金','','O''Brien',NULL),"
        u"('SZ-20090103001','财务收入','2009-01-03','银行存款','王五',200,'销售','小王','转账','','管理员',NULL),"
        u"('SZ-20090120001','财务收入','2009-01-20','现金','张三',40,'回款','小李','现金','','管理员',1),"
        u"('SZ-20090210001','财务支出','2009-02-10','银行存款','赵六',50,'付款','小王','转账','','管理员',2),"
        u"('SZ-20090105003','财务收入','2009-01-05','备用现金','老王''s店',10.5,'销售','小李','现金','','出纳',NULL),"
        u"('SZ-20090401001','财务支出','2009-04-01','现金','张三',20,'采购',NULL,'现金','','管理员',NULL)"_s,
        u"insert into LoginUser values ('管理员','',1,1,1,1,1,1), ('出纳','',0,1,1,0,0,0)"_s,
        u"insert into Parameter values ('收支种类','销售'), ('业务员','小李'), ('支付方式','现金')"_s,
    };
    // One query is reused for every statement. Each QVERIFY2 stops initTestCase at the first
    // failing statement and shows its text and error.
    QSqlQuery q(d);
    for (const QString &sql : setup)
        QVERIFY2(q.exec(sql), qPrintable(sql + u"\n"_s + q.lastError().text()));

    // The same tables and rows on the server, the tables in its form.
    m_server = std::make_unique<TestSupport::TServerDatabase>();
    // A missing server is not a failure. The reason is kept so init can skip server rows, and the
    // SQLite rows keep running.
    if (!m_server->isValid()) {
        m_serverProblem = m_server->reason();
        return;
    }
    // The QPSQL connection is added only once the server object is valid.
    QSqlDatabase server = QSqlDatabase::addDatabase(u"QPSQL"_s, kServerConnection);
    // Sets the connection parameters from the server's uri; error receives the text when that
    // fails.
    QVERIFY2(ServerUri::Apply(server, m_server->uri(), &error), qPrintable(error));
    QVERIFY2(server.open(), qPrintable(server.lastError().text()));
    QSqlQuery sq(server);
    for (const QString &sql : Schema::ServerSetup() + setup.mid(1)) {
        // Only create table statements go through Schema::ServerDdl. Inserts run as written, so
        // both engines hold the same rows.
        const QString serverSql = sql.startsWith(u"create table"_s) ? Schema::ServerDdl(sql) : sql;
        QVERIFY2(sq.exec(serverSql), qPrintable(serverSql + u"\n"_s + sq.lastError().text()));
    }
}

void TestJetSql::cleanupTestCase()
{
    // The connection exists only if initTestCase got as far as addDatabase, so contains guards the
    // close.
    if (QSqlDatabase::contains(kServerConnection)) {
        QSqlDatabase::database(kServerConnection).close();
        // Removed after closing. The handle returned by database() above is a temporary that is
        // already gone by this point.
        QSqlDatabase::removeDatabase(kServerConnection);
    }
    // Released only after its connection has been removed.
    m_server.reset();
    QSqlDatabase::database(kConnection).close();
    QSqlDatabase::removeDatabase(kConnection);
}

bool TestJetSql::run(QSqlQuery &q, const QString &jet, QString *why)
{
    // The dialect follows onServer, which also picks the connection in engineDb.
    const QString sql = JetSql::translate(jet, onServer() ? Dialect::PostgreSQL : Dialect::SQLite);
    // On success why is left untouched, so callers pass an empty string and test isEmpty
    // afterwards. why can be reused after a successful call.
    if (q.exec(sql))
        return true;
    *why = u"%1\n-> %2\n%3"_s.arg(jet, sql, q.lastError().text());
    return false;
}

QStringList TestJetSql::rows(const QString &jet, const QStringList &columns, QString *why)
{
    // A fresh query on the engine connection of the current row.
    QSqlQuery q(engineDb());
    QStringList out;
    // On failure the empty list is returned, and the caller's why check reports the Jet text, the
    // translation and the engine error.
    if (!run(q, jet, why))
        return out;
    while (q.next()) {
        QStringList values;
        for (const QString &c : columns) {
            // Columns are looked up by name, so their order in the statement does not matter. A
            // missing name shows up as text in the compared row instead of failing silently.
            const int i = q.record().indexOf(c);
            values << (i < 0 ? u"<no column %1>"_s.arg(c) : cell(q.value(i)));
        }
        // Values are joined by '|', for example "4|40|60" for MoneyIndex, TotalSum and BalanceSum.
        out << values.join(u'|');
    }
    return out;
}

// ---- the rewrites, text for text ----

void TestJetSql::rewrites_data()
{
    // Each row pairs Jet text with the exact text translate must give in its default dialect.
    QTest::addColumn<QString>("jet");
    QTest::addColumn<QString>("sqlite");

    // Date literals become the stored text form; midnight is no time at all.
    QTest::newRow("date =") << u" and MoneyDate = #2009-01-05#"_s << u" and MoneyDate = '2009-01-05'"_s;
    // Both ends of a between are rewritten as text dates.
    QTest::newRow("date between") << u" and MoneyDate between #2009-01-01# and #2009-01-31#"_s
                                  << u" and MoneyDate between '2009-01-01' and '2009-01-31'"_s;
    QTest::newRow("date <=") << u" and MoneyDate <= #2009-01-05#"_s << u" and MoneyDate <= '2009-01-05'"_s;
    // One-digit months and days are padded, so #2009-1-5# becomes '2009-01-05'.
    QTest::newRow("date y-M-d") << u"d=#2009-1-5#"_s << u"d='2009-01-05'"_s;
    QTest::newRow("date y/M/d") << u"d=#2009/1/5#"_s << u"d='2009-01-05'"_s;
    // The slash form with the year last is read as month/day/year, so #1/5/2009# is 5 January
    // 2009.
    QTest::newRow("date US") << u"d=#1/5/2009#"_s << u"d='2009-01-05'"_s;
    QTest::newRow("date midnight") << u"d=#1/5/2009 00:00:00#"_s << u"d='2009-01-05'"_s;
    // 12 AM is hour 0, so this is midnight and only the date is kept.
    QTest::newRow("date 12 AM") << u"d=#12/30/2009 12:00 AM#"_s << u"d='2009-12-30'"_s;
    // Once a time is present, the seconds are filled in: 13:45 becomes 13:45:00.
    QTest::newRow("date with time") << u"d=#2009-01-05 13:45#"_s << u"d='2009-01-05 13:45:00'"_s;
    // 1:45:10 PM becomes 13:45:10.
    QTest::newRow("date with PM") << u"d=#1/5/2009 1:45:10 PM#"_s << u"d='2009-01-05 13:45:10'"_s;
    // A literal that is not a real date is left as written, for the engine to reject.
    QTest::newRow("date no such day") << u"d=#2009-02-30#"_s << u"d=#2009-02-30#"_s;
    QTest::newRow("date month 13") << u"d=#13/1/2009#"_s << u"d=#13/1/2009#"_s;
    // A two-digit year is not expanded, so the literal stays as it is.
    QTest::newRow("date two-digit year") << u"d=#1/5/09#"_s << u"d=#1/5/09#"_s;
    // A # inside a quoted string is text and is not treated as a date delimiter.
    QTest::newRow("# in strings") << u"where x='a#b' and y='#2009-01-05#' and d=#2009-01-05#"_s
                                  << u"where x='a#b' and y='#2009-01-05#' and d='2009-01-05'"_s;

    // iif and IsNull, nested in each other and in aggregates.
    QTest::newRow("iif") << u"iif(a>1,'x','y')"_s << u"(CASE WHEN a>1 THEN 'x' ELSE 'y' END)"_s;
    // Spaces around each argument are trimmed.
    QTest::newRow("iif spaced args") << u"iif( a = 1 , b , c )"_s << u"(CASE WHEN a = 1 THEN b ELSE c END)"_s;
    QTest::newRow("iif nested")
        << u"iif(a, iif(b>1 or c,1,2), iif(IsNull(d),3,4))"_s
        << u"(CASE WHEN a THEN (CASE WHEN b>1 or c THEN 1 ELSE 2 END) ELSE (CASE WHEN (d IS NULL) THEN 3 ELSE 4 END) END)"_s;
    QTest::newRow("iif in Sum")
        << u"select Sum(iif(MoneyKind='财务收入' and MoneyGetPay>0,MoneySum,0)) as SumRealGet from t"_s
        << u"select Sum((CASE WHEN MoneyKind='财务收入' and MoneyGetPay>0 THEN MoneySum ELSE 0 END)) as SumRealGet from t"_s;
    // Double-quoted text becomes single-quoted, and its inner apostrophe is doubled; doubled
    // quotes already inside single-quoted text are kept.
    QTest::newRow("iif with quotes")
        << u"iif(MoneyUser='O''Brien','老王''s店',\"it's\")"_s
        << u"(CASE WHEN MoneyUser='O''Brien' THEN '老王''s店' ELSE 'it''s' END)"_s;
    // Function names inside a string literal are left as text.
    QTest::newRow("iif( in a string") << u"select 'iif(a,b,c)', 'IsNull(x)' from t"_s
                                      << u"select 'iif(a,b,c)', 'IsNull(x)' from t"_s;
    // IsNull becomes a parenthesised IS NULL, so a leading not still applies to the whole test.
    QTest::newRow("IsNull condition") << u"where IsNull(MoneyGetPay) or not IsNull(x)"_s
                                      << u"where (MoneyGetPay IS NULL) or not (x IS NULL)"_s;

    // InStr: a bare condition tests for an occurrence; compared or computed it is the position.
    QTest::newRow("InStr fragment") << u" and  InStr(MoneyBook,'现金')"_s
                                    << u" and  (instr(lower(MoneyBook),'现金')>0)"_s;
    // The literal needle is lowered when the text is translated: 'SZ-20240105' becomes
    // 'sz-20240105'.
    QTest::newRow("InStr NextSerial")
        << u"select MoneySerial from MoneyRecord where 0=0  and  InStr(MoneySerial,'SZ-20240105') Order by MoneySerial desc"_s
        << u"select MoneySerial from MoneyRecord where 0=0  and  (instr(lower(MoneySerial),'sz-20240105')>0) Order by MoneySerial desc"_s;
    QTest::newRow("InStr quoted literal") << u"where InStr(MoneyUser,'O''Brien')"_s
                                          << u"where (instr(lower(MoneyUser),'o''brien')>0)"_s;
    // When the needle is not a literal it cannot be lowered up front, so lower() is applied to it
    // at run time.
    QTest::newRow("InStr two columns") << u"where not InStr(a,b)"_s
                                       << u"where not (instr(lower(a),lower(b))>0)"_s;
    // When compared, InStr keeps its meaning as a position and gets no >0.
    QTest::newRow("InStr compared") << u"where InStr(a,'X')>0 and 2=InStr(b,'y')"_s
                                    << u"where instr(lower(a),'x')>0 and 2=instr(lower(b),'y')"_s;
    QTest::newRow("InStr selected") << u"select InStr(a,'B') as p, InStr(a,'B')+1 from t"_s
                                    << u"select instr(lower(a),'b') as p, instr(lower(a),'b')+1 from t"_s;
    QTest::newRow("InStr in iif") << u"iif(InStr(a,'x'),1,0)"_s
                                  << u"(CASE WHEN (instr(lower(a),'x')>0) THEN 1 ELSE 0 END)"_s;
    QTest::newRow("InStr in parentheses") << u"where (InStr(a,'x') or InStr(b,'Y'))"_s
                                          << u"where ((instr(lower(a),'x')>0) or (instr(lower(b),'y')>0))"_s;
    // After between, the and belongs to the between, so InStr is a value there and not a
    // condition.
    QTest::newRow("InStr after between")
        << u"where x between 1 and InStr(a,'b')"_s << u"where x between 1 and instr(lower(a),'b')"_s;

    // Text joins: & lets Null through as empty text, + next to text is ||.
    QTest::newRow("& columns") << u"select a & b from t"_s << u"select (coalesce(a,'')||coalesce(b,'')) from t"_s;
    QTest::newRow("& literals") << u"'第' & n & \"季\""_s << u"('第'||coalesce(n,'')||'季')"_s;
    // & binds more loosely than +, so b + 1 stays one operand.
    QTest::newRow("& below +") << u"a & b + 1"_s << u"(coalesce(a,'')||coalesce(b + 1,''))"_s;
    // A + next to a quoted literal becomes ||, and the whole chain of + joins follows it.
    QTest::newRow("+ day text")
        << u",(ltrim(year1)+'年'+ltrim(month1)+'月'+ltrim(date1)+'日') as DateStr"_s
        << u",(ltrim(year1)||'年'||ltrim(month1)||'月'||ltrim(date1)||'日') as DateStr"_s;
    QTest::newRow("+ quarter text")
        << u",(ltrim(year1)+'年'+'第'+ltrim(quarter1)+'季') as quarterStr"_s
        << u",(ltrim(year1)||'年'||'第'||ltrim(quarter1)||'季') as quarterStr"_s;
    // Results of text functions such as Left, Mid and ucase also count as text for +.
    QTest::newRow("+ text functions") << u"Left(s,2) + Mid(s, 3) + ucase(t)"_s
                                      << u"Left(s,2) || Mid(s, 3) || ucase(t)"_s;
    QTest::newRow("+ text in parentheses") << u"(a + 'x') + b"_s << u"(a || 'x') || b"_s;
    QTest::newRow("+ text iif") << u"iif(a,'x','y')+b"_s << u"(CASE WHEN a THEN 'x' ELSE 'y' END)||b"_s;
    // An operand that is not a single term is parenthesised before ||, so a*b+'x' keeps the
    // product.
    QTest::newRow("+ compound operand") << u"a*b+'x'"_s << u"(a*b)||'x'"_s;
    // Left to right, a+1 is still an addition; only its result is joined to 'x'.
    QTest::newRow("+ mixed keeps order") << u"a+1+'x'"_s << u"((a+1)||'x')"_s;
    // + between numbers, and unary +, are left alone.
    QTest::newRow("+ numeric") << u"select a + 1, +(b- c) as d, -e+f from t"_s
                               << u"select a + 1, +(b- c) as d, -e+f from t"_s;
    // left followed by join is a keyword; only Left( with a parenthesis is a text function.
    QTest::newRow("left join is no function")
        << u"select Left(MoneySerial,2)+'x' from MoneyRecord left join Book on MoneyBook=BookName"_s
        << u"select Left(MoneySerial,2)||'x' from MoneyRecord left join Book on MoneyBook=BookName"_s;

    // Literals and names.
    QTest::newRow("True False") << u"where UserCheck=True and UserDelete = false"_s
                                << u"where UserCheck=1 and UserDelete = 0"_s;
    // A qualified name, a quoted word or a longer word that contains True is not a boolean
    // literal.
    QTest::newRow("True qualified or quoted") << u"select t.True, 'True', IsTrue from t"_s
                                             << u"select t.True, 'True', IsTrue from t"_s;
    // Doubled double quotes inside double-quoted text become a single " in the single-quoted
    // result.
    QTest::newRow("double-quoted text") << u"where a=\"x\" and b=\"it's\" and c=\"say \"\"hi\"\"\""_s
                                        << u"where a='x' and b='it''s' and c='say \"hi\"'"_s;
    // Bracketed names become double-quoted identifiers, spaces included.
    QTest::newRow("bracketed names") << u"select [My Col], t.[x] from [Some Table]"_s
                                     << u"select \"My Col\", t.\"x\" from \"Some Table\""_s;
    // A quoted string after as becomes a double-quoted identifier; exportReselect depends on this
    // to read the columns by name.
    QTest::newRow("string alias")
        << u"Select MoneyDate as '日期' ,MoneySum as '金额' from (S) as tt1"_s
        << u"Select MoneyDate as \"日期\" ,MoneySum as \"金额\" from (S) as tt1"_s;

    // An alias used later in its own select list.
    QTest::newRow("alias receivable")
        << u"select *,iif(IsNull(s1),0,s1) as GetPayMoney,+(iif(GetPayKind='待收记账',GetPaySum,-GetPaySum)- GetPayMoney) as GetPayBalance from t"_s
        << u"select *,(CASE WHEN (s1 IS NULL) THEN 0 ELSE s1 END) as GetPayMoney,+((CASE WHEN GetPayKind='待收记账' THEN GetPaySum ELSE -GetPaySum END)- (CASE WHEN (s1 IS NULL) THEN 0 ELSE s1 END)) as GetPayBalance from t"_s;
    // The alias is not replaced when qualified, called as a function or quoted; the bare x in x*2
    // becomes (a+1)*2.
    QTest::newRow("alias not qualified, called or quoted")
        << u"select a+1 as x, t1.x, x(1), 'x', x*2 as y from t1"_s
        << u"select a+1 as x, t1.x, x(1), 'x', (a+1)*2 as y from t1"_s;
    // Matching ignores case and sees through brackets, and it chains: z uses Twice, which itself
    // expands to (a+1)*2.
    QTest::newRow("alias chain, any case, brackets")
        << u"select a+1 as Total, TOTAL*2 as Twice, [twice]-1 as z from t"_s
        << u"select a+1 as Total, (a+1)*2 as Twice, ((a+1)*2)-1 as z from t"_s;
    // Only aliases defined earlier in the list are replaced; x is used before 2 as x and stays a
    // column.
    QTest::newRow("alias only backwards") << u"select x+1 as y, 2 as x from t"_s
                                          << u"select x+1 as y, 2 as x from t"_s;
    // Aliases are not carried into sub-selects or the where clause.
    QTest::newRow("alias not in sub-select or where")
        << u"select a as x, (select x from t2) as y from t1 where x>0"_s
        << u"select a as x, (select x from t2) as y from t1 where x>0"_s;
    // An alias with the same name as the column it reads is not expanded, so MoneySum*2 keeps the
    // column.
    QTest::newRow("alias circular") << u"select Round(MoneySum,2) as MoneySum, MoneySum*2 as d from t"_s
                                    << u"select Round(MoneySum,2) as MoneySum, MoneySum*2 as d from t"_s;
    // Each union branch has its own aliases, so k is inlined only in the first branch.
    QTest::newRow("alias per union branch")
        << u"select 1 as k, k+1 as j from a union all select k from b"_s
        << u"select 1 as k, (1)+1 as j from a union all select k from b"_s;

    // Not understood: left for the engine to report.
    QTest::newRow("iif two args") << u"iif(a,b)"_s << u"iif(a,b)"_s;
    QTest::newRow("IsNull two args") << u"IsNull(a,b)"_s << u"IsNull(a,b)"_s;
    // An unclosed quote, or unbalanced parentheses in the rows below, leave the whole text
    // untouched, including an iif that could have been rewritten.
    QTest::newRow("open quote") << u"select iif(a,b,c) from t where x='abc"_s
                                << u"select iif(a,b,c) from t where x='abc"_s;
    QTest::newRow("open parenthesis") << u"select iif(a,b,c from t"_s << u"select iif(a,b,c from t"_s;
    QTest::newRow("extra parenthesis") << u"select iif(a,b,c)) from t"_s << u"select iif(a,b,c)) from t"_s;
    // An unclosed bracket also stops the date rewrite later in the same statement.
    QTest::newRow("open bracket") << u"select [a from t where d=#2009-01-05#"_s
                                  << u"select [a from t where d=#2009-01-05#"_s;
    // A null string translates to a null string.
    QTest::newRow("empty") << QString() << QString();
}

void TestJetSql::rewrites()
{
    QFETCH(QString, jet);
    QFETCH(QString, sqlite);
    // The one-argument form uses the default dialect.
    QCOMPARE(JetSql::translate(jet), sqlite);
}

void TestJetSql::unchanged_data()
{
    // These texts need no rewrite and must come back character for character.
    QTest::addColumn<QString>("sql");
    QTest::newRow("plain select") << u"select * from Book where BookIndex=3"_s;
    QTest::newRow("delete") << u"delete from Book"_s;
    QTest::newRow("distinct list") << u"select distinct MoneyUser from MoneyRecord where 0=0  Order by MoneyUser"_s;
    // Repeated spaces and the tab are kept as they are.
    QTest::newRow("in list, spaces") << u"select MoneyKind,   MoneyDate from MoneyRecord where 0=0 and MoneyIndex in (12,15)\tOrder by MoneyDate,MoneyIndex"_s;
    QTest::newRow("quoted name") << u"select * from LoginUser where UserName='O''Brien' and x='老王''s店'"_s;
    // year, datepart, Round and ltrim stay as written here, because registerJetFunctions makes
    // year and datepart callable on SQLite.
    QTest::newRow("functions SQLite has")
        << u"select Round(Sum(MoneySum),2), year(MoneyDate), datepart('ww',MoneyDate), ltrim(x) from MoneyRecord as t1 left join Book on t1.MoneyBook=Book.BookName group by year(MoneyDate) union all select 1,2,3,4 from Book"_s;
    // The where 0=1 form is the column probe that statistics wraps statements in.
    QTest::newRow("where 0=1") << u"select * from (select * from Parameter) as tx where 0=1"_s;
    QTest::newRow("update") << u"update LoginUser set UserKey='' where UserName='管理员'"_s;
    // Punctuation and comment marks are not mistaken for Jet syntax.
    QTest::newRow("punctuation") << u"select a.b, c/2, d*-1, e<>f, g>=h; -- ! ~ ` ?"_s;
}

void TestJetSql::unchanged()
{
    QFETCH(QString, sql);
    // The translation must equal its input.
    QCOMPARE(JetSql::translate(sql), sql);
}

void TestJetSql::postgres_data()
{
    QTest::addColumn<QString>("jet");
    QTest::addColumn<QString>("pg");
    // Date literals become typed DATE literals in both the ISO and the month/day/year forms.
    QTest::newRow("date") << u" and MoneyDate between #2009-01-01# and #1/31/2009#"_s
                          << u" and MoneyDate between DATE '2009-01-01' and DATE '2009-01-31'"_s;
    // A literal with a time becomes a TIMESTAMP, with seconds filled in.
    QTest::newRow("timestamp") << u"d=#2009-01-05 08:30#"_s << u"d=TIMESTAMP '2009-01-05 08:30:00'"_s;
    // year, month and day become an EXTRACT cast to integer, matching the integer results of the
    // SQLite functions.
    QTest::newRow("year month day")
        << u"group by year(MoneyDate),month(MoneyDate),day(MoneyDate) order by 1"_s
        << u"group by CAST(EXTRACT(YEAR FROM MoneyDate) AS integer),CAST(EXTRACT(MONTH FROM MoneyDate) AS integer),CAST(EXTRACT(DAY FROM MoneyDate) AS integer) order by 1"_s;
    QTest::newRow("quarter") << u"datepart('q',MoneyDate)"_s << u"CAST(EXTRACT(QUARTER FROM MoneyDate) AS integer)"_s;
    // Worked example for 2009-01-04: DOY is 4 and 1 January 2009 is a Thursday with DOW 4, so
    // floor((4+4-1)/7)+1 = 2. For 2009-01-03 it gives floor(6/7)+1 = 1, matching the SQLite
    // datepart rows.
    QTest::newRow("week")
        << u"datepart('ww',MoneyDate)"_s
        << u"CAST(floor((EXTRACT(DOY FROM MoneyDate)+EXTRACT(DOW FROM date_trunc('year',MoneyDate))-1)/7)+1 AS integer)"_s;
    // DOW gives 0 for Sunday, so adding 1 gives Sunday 1 through Saturday 7, as in the SQLite
    // rows.
    QTest::newRow("weekday") << u"datepart('W',d)"_s << u"(CAST(EXTRACT(DOW FROM d) AS integer)+1)"_s;
    // An interval that is not a quoted literal is left as written.
    QTest::newRow("unknown interval") << u"datepart(k,d)"_s << u"datepart(k,d)"_s;
    // strpos replaces instr. The column is cast to text and given the "C" collation before
    // lower(), and the literal is lowered at translation time.
    QTest::newRow("InStr condition") << u" and  InStr(MoneyBook,'现金')"_s
                                     << u" and  (strpos(lower(CAST(MoneyBook AS text) COLLATE \"C\"),'现金')>0)"_s;
    // A-Z only, as SQLite's lower() does.
    QTest::newRow("InStr value") << u"InStr(a,'ÄB')>1"_s
                                 << u"strpos(lower(CAST(a AS text) COLLATE \"C\"),'Äb')>1"_s;
    // A bracketed name that is a plain identifier loses its brackets; one with a space is
    // double-quoted.
    QTest::newRow("bracket names") << u"select [MoneyDate], [收支 金额] from t"_s
                                   << u"select MoneyDate, \"收支 金额\" from t"_s;
    // ltrim receives its numeric argument cast to text first.
    QTest::newRow("ltrim text")
        << u",(ltrim(year1)+'年'+ltrim(week1)+'周') as weekStr"_s
        << u",(ltrim(CAST(year1 AS text))||'年'||ltrim(CAST(week1 AS text))||'周') as weekStr"_s;
    // The argument of round is cast to numeric before rounding to two places.
    QTest::newRow("Round") << u"Round(Sum(iif(a,b,-b)),2)"_s
                           << u"round(CAST(Sum((CASE WHEN a THEN b ELSE -b END)) AS numeric),2)"_s;
    // Rights are stored as 0/1 on both engines.
    QTest::newRow("True is 1") << u"where UserCheck=True or UserCreate=false"_s
                               << u"where UserCheck=1 or UserCreate=0"_s;
    // With &, a non-literal operand is cast to text before coalesce.
    QTest::newRow("& casts") << u"a & 'x'"_s << u"(coalesce(CAST(a AS text),'')||'x')"_s;
    // Grouped rows come in the order of their groups, as on the other engine.
    QTest::newRow("group order")
        << u"select * from (select MoneyBook,Sum(MoneySum) as s from MoneyRecord group by MoneyBook) as t"_s
        << u"select * from (select MoneyBook,Sum(MoneySum) as s from MoneyRecord group by MoneyBook ORDER BY MoneyBook) as t"_s;
    // Grouping without an order gets an ORDER BY on the translated group keys, placed after
    // having.
    QTest::newRow("group order after having")
        << u"select year(d),Sum(x) from t group by year(d) having Sum(x)>0"_s
        << u"select CAST(EXTRACT(YEAR FROM d) AS integer),Sum(x) from t group by CAST(EXTRACT(YEAR FROM d) AS integer) having Sum(x)>0 ORDER BY CAST(EXTRACT(YEAR FROM d) AS integer)"_s;
    // A statement that has its own order by gets no added ORDER BY.
    QTest::newRow("group with its own order")
        << u"select a,Sum(x) from t group by a order by Sum(x)"_s << u"select a,Sum(x) from t group by a order by Sum(x)"_s;
    // A group by inside a union gets no added ORDER BY.
    QTest::newRow("group in a union")
        << u"select a from t group by a union all select b from u"_s << u"select a from t group by a union all select b from u"_s;
    // iif and IsNull translate the same way for PostgreSQL.
    QTest::newRow("iif IsNull")
        << u"iif(IsNull(s1),0,s1)"_s << u"(CASE WHEN (s1 IS NULL) THEN 0 ELSE s1 END)"_s;
}

void TestJetSql::postgres()
{
    QFETCH(QString, jet);
    QFETCH(QString, pg);
    // The same translate call as in rewrites, with the dialect given explicitly.
    QCOMPARE(JetSql::translate(jet, Dialect::PostgreSQL), pg);
}

void TestJetSql::deepNestingIsLeftAlone()
{
    // 5000 nested parentheses around one iif: the text is returned unchanged, iif included.
    const QString deep = u"select "_s + QString(5000, u'(') + u"iif(a,b,c)"_s + QString(5000, u')');
    QCOMPARE(JetSql::translate(deep), deep);
    // Long but flat statements are translated as usual.
    QString many = u"select * from t where 0=0"_s;
    QString expected = many;
    // 2000 flat InStr conditions are each rewritten, with the needles lowered (X0 becomes x0).
    for (int i = 0; i < 2000; ++i) {
        many += u" and  InStr(c,'X%1')"_s.arg(i);
        expected += u" and  (instr(lower(c),'x%1')>0)"_s.arg(i);
    }
    QCOMPARE(JetSql::translate(many), expected);
}

// ---- the registered date functions ----

void TestJetSql::dateFunctions_data()
{
    // expected holds an integer, or a null QVariant when the call must return NULL.
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QVariant>("expected");
    const QVariant null;
    QTest::newRow("year") << u"year('2009-01-05')"_s << QVariant(2009);
    QTest::newRow("month") << u"month('2009-11-05')"_s << QVariant(11);
    // One-digit months and days are accepted in the stored text.
    QTest::newRow("day") << u"day('2009-1-5')"_s << QVariant(5);
    QTest::newRow("with time") << u"day('2009-01-05 23:59:59')"_s << QVariant(5);
    // The T separator that Qt writes between date and time is accepted.
    QTest::newRow("Qt date time") << u"month('2009-01-05T10:00:00.000')"_s << QVariant(1);
    QTest::newRow("null") << u"year(NULL)"_s << null;
    // Text that is not a date, a date that does not exist, trailing characters and a bare number
    // all give NULL rather than an error.
    QTest::newRow("garbage") << u"year('soon')"_s << null;
    QTest::newRow("no such day") << u"day('2009-02-30')"_s << null;
    QTest::newRow("trailing junk") << u"year('2009-01-05x')"_s << null;
    QTest::newRow("number") << u"year(20090105)"_s << null;
    QTest::newRow("q") << u"datepart('q','2009-11-30')"_s << QVariant(4);
    QTest::newRow("yyyy") << u"datepart('yyyy','2009-11-30')"_s << QVariant(2009);
    QTest::newRow("m") << u"datepart('m','2009-11-30')"_s << QVariant(11);
    // 'y' is the day of the year: 1 February is 31+1 = 32.
    QTest::newRow("y") << u"datepart('y','2009-02-01')"_s << QVariant(32);
    QTest::newRow("d") << u"datepart('d','2009-02-01')"_s << QVariant(1);
    // 'w' counts from Sunday: 4 January 2009 is a Sunday (1), and 10 January is a Saturday (7).
    QTest::newRow("w Sunday") << u"datepart('w','2009-01-04')"_s << QVariant(1);
    QTest::newRow("w Saturday") << u"datepart('w','2009-01-10')"_s << QVariant(7);
    // 1 January 2009 is a Thursday: week 1 is 1-3 January, week 2 starts Sunday 4 January.
    QTest::newRow("ww first days") << u"datepart('ww','2009-01-03')"_s << QVariant(1);
    QTest::newRow("ww first Sunday") << u"datepart('WW','2009-01-04')"_s << QVariant(2);
    // 31 December 2009 is day 365: floor((365+4-1)/7)+1 = 53.
    QTest::newRow("ww last day") << u"datepart('ww','2009-12-31')"_s << QVariant(53);
    // 2012 starts on a Sunday, so week 1 is 1–7 January and week 2 starts on 8 January.
    QTest::newRow("ww year starts Sunday") << u"datepart('ww','2012-01-07')"_s << QVariant(1);
    QTest::newRow("ww year starts Sunday +1") << u"datepart('ww','2012-01-08')"_s << QVariant(2);
    // 2011 starts on a Saturday, so 1 January is the whole of week 1 and 2 January is already week
    // 2.
    QTest::newRow("ww year starts Saturday") << u"datepart('ww','2011-01-02')"_s << QVariant(2);
    QTest::newRow("h") << u"datepart('h','2009-01-05 13:45:30')"_s << QVariant(13);
    QTest::newRow("n") << u"datepart('N','2009-01-05 13:45:30')"_s << QVariant(45);
    QTest::newRow("s") << u"datepart('s','2009-01-05 13:45:30')"_s << QVariant(30);
    // A date without a time has hour 0.
    QTest::newRow("h of a date") << u"datepart('h','2009-01-05')"_s << QVariant(0);
    // Hour 25 makes the whole value invalid, so the result is NULL.
    QTest::newRow("bad time") << u"datepart('h','2009-01-05 25:00')"_s << null;
    QTest::newRow("null date") << u"datepart('ww',NULL)"_s << null;
    // A NULL interval gives NULL, unlike an unknown interval, which is an error.
    QTest::newRow("null interval") << u"datepart(NULL,'2009-01-05')"_s << null;
    // The functions also work on a column: record 4 is dated 2009-01-20.
    QTest::newRow("column") << u"(select year(MoneyDate) from MoneyRecord where MoneyIndex=4)"_s << QVariant(2009);
}

void TestJetSql::dateFunctions()
{
    QFETCH(QString, expr);
    QFETCH(QVariant, expected);
    // Always the SQLite connection, even in the server row.
    QSqlQuery q(db());
    QVERIFY2(q.exec(u"select "_s + expr), qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    if (expected.isNull()) {
        QVERIFY2(q.value(0).isNull(), qPrintable(q.value(0).toString()));
    } else {
        // Besides the value, the type must be LongLong, so the result is an integer and not text
        // or a real number.
        QCOMPARE(q.value(0).typeId(), QMetaType::LongLong);
        QCOMPARE(q.value(0).toInt(), expected.toInt());
    }
}

void TestJetSql::unknownIntervalIsAnError()
{
    QSqlQuery q(db());
    // An unknown interval fails the statement instead of returning NULL.
    QVERIFY(!q.exec(u"select datepart('x','2009-01-05')"_s));
    // The error text must contain "unknown interval".
    QVERIFY2(q.lastError().text().contains(u"unknown interval"_s), qPrintable(q.lastError().text()));
}

void TestJetSql::registerNeedsOpenSqlite()
{
    QString error;
    // A default-constructed QSqlDatabase is refused, with a message.
    QVERIFY(!registerJetFunctions(QSqlDatabase(), &error));
    QVERIFY(!error.isEmpty());

    const QString name = u"tst_jetsql_closed"_s;
    {
        QSqlDatabase closed = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        error.clear();
        QVERIFY(!registerJetFunctions(closed, &error));
        QVERIFY(!error.isEmpty());
        // Without an error pointer the call still returns false.
        QVERIFY(!registerJetFunctions(closed)); // no error text wanted
    }
    QSqlDatabase::removeDatabase(name);
}

// ---- the program's statements, run on the fixture ----

void TestJetSql::conditionFragments_data()
{
    // indexes lists the MoneyIndex values that must match, ascending and separated by spaces.
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QString>("indexes");
    // Records 1, 2 and 6 are the ones dated 2009-01-05.
    QTest::newRow("on date") << u" and MoneyDate = #2009-01-05#"_s << u"1 2 6"_s;
    QTest::newRow("on US date") << u" and MoneyDate = #1/5/2009#"_s << u"1 2 6"_s;
    // Record 5 (February) and record 7 (April) fall outside January.
    QTest::newRow("between") << u" and MoneyDate between #2009-01-01# and #2009-01-31#"_s << u"1 2 3 4 6"_s;
    // Up to 2009-01-05 adds record 3, dated 2009-01-03.
    QTest::newRow("up to") << u" and MoneyDate <= #2009-01-05#"_s << u"1 2 3 6"_s;
    // Records 1, 2, 4 and 7 are in one book and record 6 in the other book whose name contains the
    // needle.
    QTest::newRow("InStr") << u" and  InStr(MoneyBook,'现金')"_s << u"1 2 4 6 7"_s;
    // The lowercase needle still matches the uppercase serials; record 4 (SZ-20090120) does not.
    QTest::newRow("InStr any case") << u" and  InStr(MoneySerial,'sz-2009010')"_s << u"1 2 3 6"_s;
    // Record 7 has a NULL clerk, so InStr is NULL and the row drops out.
    QTest::newRow("InStr Null column") << u" and  InStr(MoneyClerk,'小李')"_s << u"1 2 4 6"_s;
    QTest::newRow("InStr quote") << u" and  InStr(MoneyUser,'老王''s')"_s << u"6"_s;
    QTest::newRow("quoted name") << u" and MoneyAdmin='O''Brien'"_s << u"2"_s;
    // No row matches. The empty list joins to "", which compares equal to the null QString.
    QTest::newRow("in list") << u" and MoneyIndex in (12,15)"_s << QString();
    QTest::newRow("in list hit") << u" and MoneyIndex in (2,5)"_s << u"2 5"_s;
    QTest::newRow("combined")
        << u" and MoneyDate between #2009-01-01# and #2009-01-31# and  InStr(MoneyBook,'现金') and MoneyAdmin='管理员'"_s
        << u"1 4"_s;
    // A null fragment leaves only 0=0, so every record is returned.
    QTest::newRow("none") << QString() << u"1 2 3 4 5 6 7"_s;
}

void TestJetSql::conditionFragments()
{
    QFETCH(QString, fragment);
    QFETCH(QString, indexes);
    QString why;
    // where 0=0 lets every fragment start with " and", the way the screens build them.
    const QStringList got = rows(u"select MoneyIndex from MoneyRecord where 0=0"_s + fragment
                                     + u" Order by MoneyIndex"_s,
                                 {u"MoneyIndex"_s}, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(got.join(u' '), indexes);
}

void TestJetSql::nextSerial_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("greatest");
    // The three serials with this stem end in 001, 002 and 003; the descending order puts 003
    // first.
    QTest::newRow("money") << u"MoneyRecord"_s << u"MoneySerial"_s << u"SZ-20090105"_s << u"SZ-20090105003"_s;
    QTest::newRow("receivable") << u"GetPayRecord"_s << u"GetPaySerial"_s << u"DS2009"_s << u"DS20090301001"_s;
    // No match, so value(0) on the empty list gives a null QString.
    QTest::newRow("none yet") << u"MoneyRecord"_s << u"MoneySerial"_s << u"SZ-20240105"_s << QString();
}

void TestJetSql::nextSerial()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, stem);
    QFETCH(QString, greatest);
    // The descending order makes the first row the greatest serial found by InStr.
    const QString jet = u"select %1 from %2 where 0=0  and  InStr(%1,'%3') Order by %1 desc"_s.arg(field, table, stem);
    QString why;
    const QStringList got = rows(jet, {field}, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(got.value(0), greatest);
}

void TestJetSql::distinctList_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QStringList>("values");
    // Distinct values in the order that each engine's Order by gives.
    QTest::newRow("users") << u"MoneyRecord"_s << u"MoneyUser"_s << QString()
                           << QStringList{u"张三"_s, u"李四"_s, u"王五"_s, u"老王's店"_s, u"赵六"_s};
    QTest::newRow("users of a book") << u"MoneyRecord"_s << u"MoneyUser"_s << u" and MoneyBook='现金'"_s
                                     << QStringList{u"张三"_s, u"李四"_s};
    // Only the parameter value with that name is listed.
    QTest::newRow("parameter list") << u"Parameter"_s << u"ParameterValue"_s << u" and ParameterName='业务员'"_s
                                    << QStringList{u"小李"_s};
}

void TestJetSql::distinctList()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, condition);
    QFETCH(QStringList, values);
    // condition is appended after where 0=0, like the fragments above.
    const QString jet = u"select distinct %1 from %2 where 0=0 %3 Order by %1"_s.arg(field, table, condition);
    QString why;
    const QStringList got = rows(jet, {field}, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(got, values);
}

void TestJetSql::bookBalances_data()
{
    QTest::addColumn<QString>("books");
    QTest::addColumn<QString>("upTo");
    QTest::addColumn<QStringList>("expected"); // name|money|receivable|payable, by name
    // Cash book: 100-30+40-20 = 90 in money; receivable 100 less its settlement of 40 gives 60.
    // The bank book: 200-50 = 150, with payable 80-50 = 30. The empty book has no rows, and the
    // iif/IsNull columns turn its NULLs into 0.
    QTest::newRow("all") << QString() << u"2009-12-31"_s
                         << QStringList{u"备用现金|10.5|60|0"_s, u"现金|90|60|0"_s, u"空账簿|0|0|0"_s,
                                        u"银行存款|150|0|30"_s};
    // The settlement of 20 January is after the date, so the receivable is still whole.
    QTest::newRow("early January") << QString() << u"2009-01-10"_s
                                   << QStringList{u"备用现金|10.5|0|0"_s, u"现金|70|100|0"_s, u"空账簿|0|0|0"_s,
                                                  u"银行存款|200|0|0"_s};
    // The books filter is %1 of kBookBalances and repeats in all three sub-selects that read Book.
    QTest::newRow("name filter") << u" and  InStr(BookName,'现金')"_s << u"2009-12-31"_s
                                 << QStringList{u"备用现金|10.5|60|0"_s, u"现金|90|60|0"_s};
    // Only the book whose admin matches is left.
    QTest::newRow("user's books") << u" and BookAdmin='出纳'"_s << u"2009-12-31"_s
                                  << QStringList{u"备用现金|10.5|60|0"_s};
}

void TestJetSql::bookBalances()
{
    QFETCH(QString, books);
    QFETCH(QString, upTo);
    QFETCH(QStringList, expected);
    // These become %2 and %3 of kBookBalances: the money date limit, used for balances and
    // settlements, and the receivable date limit.
    const QString m = u" and MoneyDate <= #%1#"_s.arg(upTo);
    const QString g = u" and GetPayDate <= #%1#"_s.arg(upTo);
    QString why;
    QStringList got = rows(kBookBalances.arg(books, m, g),
                           {u"BookName"_s, u"BalanceMoney"_s, u"BalanceGet"_s, u"BalancePay"_s}, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // Sorted because the statement sets no order; the expected lists are sorted too.
    std::sort(got.begin(), got.end());
    QCOMPARE(got, expected);
}

void TestJetSql::getPayReport_data()
{
    QTest::addColumn<QString>("getPayFilter");
    QTest::addColumn<QString>("moneyFilter");
    QTest::addColumn<QStringList>("expected"); // serial|GetSum|PaySum|GetPayMoney|GetPayBalance
    // DS20090102001: 100 with 40 settled leaves 60. DS20090301001 has no settlement, so s1 is
    // NULL, then 0, and the balance is 60.
    QTest::newRow("all") << QString() << u" and MoneyDate <= #2009-12-31#"_s
                         << QStringList{u"DF20090201001|0|-80|-50|-30"_s, u"DS20090102001|100|0|40|60"_s,
                                        u"DS20090301001|60|0|0|60"_s};
    // The settlement on 20 January falls after the money limit, so the receivable is still 100.
    QTest::newRow("before settling") << u" and GetPayBook='现金'"_s << u" and MoneyDate <= #2009-01-10#"_s
                                     << QStringList{u"DS20090102001|100|0|0|100"_s};
}

void TestJetSql::getPayReport()
{
    QFETCH(QString, getPayFilter);
    QFETCH(QString, moneyFilter);
    QFETCH(QStringList, expected);
    QString why;
    QStringList got = rows(kGetPayReport.arg(getPayFilter, moneyFilter),
                           {u"GetPaySerial"_s, u"GetSum"_s, u"PaySum"_s, u"GetPayMoney"_s, u"GetPayBalance"_s}, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    std::sort(got.begin(), got.end());
    QCOMPARE(got, expected);
}

void TestJetSql::summaries_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("expected");

    // s1 sums income and expense separately; s2 sums the signed amounts.
    const QString s1 = u"select Sum(iif(MoneyKind='财务收入',MoneySum,0)) as MoneyIn,Sum(iif(MoneyKind='财务支出',MoneySum,0)) as MoneyOut from MoneyRecord where 0=0 %1"_s;
    const QString s2 = u"select Sum(iif(MoneyKind='财务收入',MoneySum, -MoneySum)) as MoneyBalance from MoneyRecord where 0=0 %1"_s;
    // s3 sums receivables and payables; s4 sums the money records joined to their receivable or
    // payable.
    const QString s3 = u"select Sum(iif(GetPayKind='待收记账',GetPaySum,0)) as GetSum,Sum(iif(GetPayKind='待付记账',GetPaySum,0)) as PaySum from GetPayRecord where 0=0 %1"_s;
    const QString s4 = u"select Sum(iif(GetPayKind='待收记账',MoneySum,0)) as GetMoney,Sum(iif(GetPayKind='待付记账',MoneySum,0)) as PayMoney from GetPayRecord,MoneyRecord where MoneyGetPay=GetPayIndex %1"_s;
    // s5 sums what is still open per receivable or payable. %1 filters receivables, and %2 limits
    // which money records count as settlement.
    const QString s5 = u"select Sum(GetBalance) as GetBalanceSum,Sum(PayBalance) as PayBalanceSum from (select *,iif(GetPayKind='待收记账',GetPaySum-iif(IsNull(GetPayMoney),0,GetPayMoney),0) as GetBalance,iif(GetPayKind='待付记账',GetPaySum-iif(IsNull(GetPayMoney),0,GetPayMoney),0) as PayBalance from (select * from GetPayRecord where 0=0 %1) as t1 left join (select MoneyGetPay,Sum(MoneySum) as GetPayMoney from MoneyRecord,GetPayRecord where MoneyGetPay=GetPayIndex %1%2  group by MoneyGetPay) as t2 on t1.GetPayIndex=t2.MoneyGetPay ) as t3"_s;
    const QStringList c1 = {u"MoneyIn"_s, u"MoneyOut"_s}, c2 = {u"MoneyBalance"_s}, c3 = {u"GetSum"_s, u"PaySum"_s},
                      c4 = {u"GetMoney"_s, u"PayMoney"_s}, c5 = {u"GetBalanceSum"_s, u"PayBalanceSum"_s};

    // The month panel of January 2009.
    const QString m1 = u" and MoneyDate between #2009-01-01# and #2009-01-31#"_s;
    const QString m2 = u" and MoneyDate <= #2009-01-31#"_s;
    const QString m3 = u" and GetPayDate between #2009-01-01# and #2009-01-31#"_s;
    const QString m4 = u" and GetPayDate <= #2009-01-31#"_s;
    // January: income 100+200+40+10.5 = 350.5, expense 30.
    QTest::newRow("month 1") << s1.arg(m1) << c1 << u"350.5|30"_s;
    // Everything up to 31 January: 350.5-30 = 320.5.
    QTest::newRow("month 2") << s2.arg(m2) << c2 << u"320.5"_s;
    QTest::newRow("month 3") << s3.arg(m3) << c3 << u"100|0"_s;
    QTest::newRow("month 4") << s4.arg(m1) << c4 << u"40|0"_s;
    // The only receivable up to 31 January is 100, with 40 settled, so 60 is open.
    QTest::newRow("month 5") << s5.arg(m4, m2) << c5 << u"60|0"_s;

    // The quarter panel of the first quarter of 2009.
    const QString q1 = u" and MoneyDate between #2009-01-01# and #2009-03-31#"_s;
    const QString q2 = u" and MoneyDate <= #2009-03-31#"_s;
    const QString q3 = u" and GetPayDate between #2009-01-01# and #2009-03-31#"_s;
    const QString q4 = u" and GetPayDate <= #2009-03-31#"_s;
    // The expense adds record 5 (50): 30+50 = 80.
    QTest::newRow("quarter 1") << s1.arg(q1) << c1 << u"350.5|80"_s;
    QTest::newRow("quarter 2") << s2.arg(q2) << c2 << u"270.5"_s;
    // Receivables 100+60 = 160, payable 80.
    QTest::newRow("quarter 3") << s3.arg(q3) << c3 << u"160|80"_s;
    QTest::newRow("quarter 4") << s4.arg(q1) << c4 << u"40|50"_s;
    // Open receivables (100-40)+(60-0) = 120; open payable 80-50 = 30.
    QTest::newRow("quarter 5") << s5.arg(q4, q2) << c5 << u"120|30"_s;

    // The day panel; a user who sees only his own vouchers.
    QTest::newRow("day 1") << s1.arg(u" and MoneyDate = #2009-01-05#"_s) << c1 << u"110.5|30"_s;
    // Only record 2 matches, so income sums to 0 and expense to 30.
    QTest::newRow("day 1, one user") << s1.arg(u" and MoneyDate = #2009-01-05# and MoneyAdmin='O''Brien'"_s) << c1
                                     << u"0|30"_s;
    // Sum over no rows is NULL, which cell prints as "null".
    QTest::newRow("empty day") << s1.arg(u" and MoneyDate = #2009-01-06#"_s) << c1 << u"null|null"_s;
    QTest::newRow("empty day 4") << s4.arg(u" and MoneyDate = #2009-01-06#"_s) << c4 << u"null|null"_s;
}

void TestJetSql::summaries()
{
    QFETCH(QString, statement);
    QFETCH(QStringList, columns);
    QFETCH(QString, expected);
    QString why;
    const QStringList got = rows(statement, columns, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // Each summary returns exactly one row.
    QCOMPARE(got, QStringList{expected});
}

void TestJetSql::statistics_data()
{
    QTest::addColumn<QString>("moneyFilter");
    QTest::addColumn<QString>("getPayFilter");
    QTest::addColumn<QString>("statField");
    QTest::addColumn<QString>("statGroup");
    QTest::addColumn<QString>("statFieldAs");
    QTest::addColumn<QString>("labelColumn");
    // label|in|out|balance|shouldGet|realGet|getBalance|shouldPay|realPay|payBalance, sorted
    QTest::addColumn<QStringList>("expected");

    // Totals: expense 30+50+20 = 100, balance 350.5-100 = 250.5. realGet is 40, the only income
    // linked to a receivable; realPay is 50.
    QTest::newRow("totals") << QString() << QString() << QString() << QString() << QString() << QString()
                            << QStringList{u"|350.5|100|250.5|160|40|120|80|50|30"_s};
    // The label joins year, month and day; the receivable and payable rows fall on their own
    // dates.
    QTest::newRow("by day")
        << QString() << QString() << u",year(MoneyDate) as year1,month(MoneyDate) as Month1,day(MoneyDate) as Date1"_s
        << u" group by year(MoneyDate),month(MoneyDate),day(MoneyDate)"_s
        << u",(ltrim(year1)+'年'+ltrim(month1)+'月'+ltrim(date1)+'日') as DateStr"_s << u"DateStr"_s
        << QStringList{u"2009年1月20日|40|0|40|0|40|-40|0|0|0"_s, u"2009年1月2日|0|0|0|100|0|100|0|0|0"_s,
                       u"2009年1月3日|200|0|200|0|0|0|0|0|0"_s, u"2009年1月5日|110.5|30|80.5|0|0|0|0|0|0"_s,
                       u"2009年2月10日|0|50|-50|0|0|0|0|50|-50"_s, u"2009年2月1日|0|0|0|0|0|0|80|0|80"_s,
                       u"2009年3月1日|0|0|0|60|0|60|0|0|0"_s, u"2009年4月1日|0|20|-20|0|0|0|0|0|0"_s};
    // The receivable of 2009-01-02 and the income of 2009-01-03 are both in week 1, so they share
    // a row.
    QTest::newRow("by week")
        << QString() << QString() << u",year(MoneyDate) as year1,datepart('ww',MoneyDate) as week1"_s
        << u" group by year(MoneyDate),datepart('ww',MoneyDate)"_s
        << u",(ltrim(year1)+'年'+ltrim(week1)+'周') as weekStr"_s << u"weekStr"_s
        << QStringList{u"2009年10周|0|0|0|60|0|60|0|0|0"_s, u"2009年14周|0|20|-20|0|0|0|0|0|0"_s,
                       u"2009年1周|200|0|200|100|0|100|0|0|0"_s, u"2009年2周|110.5|30|80.5|0|0|0|0|0|0"_s,
                       u"2009年4周|40|0|40|0|40|-40|0|0|0"_s, u"2009年6周|0|0|0|0|0|0|80|0|80"_s,
                       u"2009年7周|0|50|-50|0|0|0|0|50|-50"_s};
    QTest::newRow("by month")
        << QString() << QString() << u",year(MoneyDate) as year1,month(MoneyDate) as month1"_s
        << u" group by year(MoneyDate),month(MoneyDate)"_s
        << u",(ltrim(year1)+'年'+ltrim(month1)+'月') as monthStr"_s << u"monthStr"_s
        << QStringList{u"2009年1月|350.5|30|320.5|100|40|60|0|0|0"_s, u"2009年2月|0|50|-50|0|0|0|80|50|30"_s,
                       u"2009年3月|0|0|0|60|0|60|0|0|0"_s, u"2009年4月|0|20|-20|0|0|0|0|0|0"_s};
    QTest::newRow("by quarter")
        << QString() << QString() << u",year(MoneyDate) as year1,datepart('q',MoneyDate) as quarter1"_s
        << u" group by year(MoneyDate),datepart('q',MoneyDate)"_s
        << u",(ltrim(year1)+'年'+'第'+ltrim(quarter1)+'季') as quarterStr"_s << u"quarterStr"_s
        << QStringList{u"2009年第1季|350.5|80|270.5|160|40|120|80|50|30"_s, u"2009年第2季|0|20|-20|0|0|0|0|0|0"_s};
    // The filter keeps only books whose name contains the needle, so the payable and the bank
    // income drop out.
    QTest::newRow("by quarter, filtered")
        << u" and  InStr(MoneyBook,'现金')"_s << u" and  InStr(GetPayBook,'现金')"_s
        << u",year(MoneyDate) as year1,datepart('q',MoneyDate) as quarter1"_s
        << u" group by year(MoneyDate),datepart('q',MoneyDate)"_s
        << u",(ltrim(year1)+'年'+'第'+ltrim(quarter1)+'季') as quarterStr"_s << u"quarterStr"_s
        << QStringList{u"2009年第1季|150.5|30|120.5|160|40|120|0|0|0"_s, u"2009年第2季|0|20|-20|0|0|0|0|0|0"_s};
    // Up to 31 January, the cash book shows income 140, expense 30, receivable 100 and 40 settled.
    QTest::newRow("by book, up to a date")
        << u" and MoneyDate <= #2009-01-31#"_s << u" and GetPayDate <= #2009-01-31#"_s << u",MoneyBook"_s
        << u" group by MoneyBook"_s << QString() << u"MoneyBook"_s
        << QStringList{u"备用现金|10.5|0|10.5|0|0|0|0|0|0"_s, u"现金|140|30|110|100|40|60|0|0|0"_s,
                       u"银行存款|200|0|200|0|0|0|0|0|0"_s};
}

void TestJetSql::statistics()
{
    QFETCH(QString, moneyFilter);
    QFETCH(QString, getPayFilter);
    QFETCH(QString, statField);
    QFETCH(QString, statGroup);
    QFETCH(QString, statFieldAs);
    QFETCH(QString, labelColumn);
    QFETCH(QStringList, expected);

    // The five columns fill %1 to %5 of kStatistics in one arg call.
    const QString s = kStatistics.arg(moneyFilter, getPayFilter, statField, statGroup, statFieldAs);

    // The column probe: no rows, but every column the grid will be built from.
    QSqlQuery probe(engineDb());
    QString why;
    // where 0=1 returns no rows but still reports every column, as the grid needs them.
    QVERIFY2(run(probe, u"select * from ("_s + s + u") as tx where 0=1"_s, &why), qPrintable(why));
    QVERIFY(!probe.next());
    const QSqlRecord columns = probe.record();
    // Columns computed in the outer select must come through the wrapper.
    for (const QString &c : {u"SumMoneyIn"_s, u"SumGetBalance"_s, u"SumPayBalance"_s, u"MoneyBalance"_s})
        QVERIFY2(columns.indexOf(c) >= 0, qPrintable(c));
    // The label column must exist whenever a grouping asks for one.
    if (!labelColumn.isEmpty())
        QVERIFY2(columns.indexOf(labelColumn) >= 0, qPrintable(labelColumn));

    QStringList cols = {u"SumMoneyIn"_s, u"SumMoneyOut"_s, u"MoneyBalance"_s, u"SumShouldGet"_s, u"SumRealGet"_s,
                        u"SumGetBalance"_s, u"SumShouldPay"_s, u"SumRealPay"_s, u"SumPayBalance"_s};
    if (!labelColumn.isEmpty())
        cols.prepend(labelColumn);
    QStringList got = rows(s, cols, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // Totals have no label, so a leading '|' makes them look like the expected "|350.5|…" row.
    if (labelColumn.isEmpty()) {
        for (QString &r : got)
            r.prepend(u'|');
    }
    // The sort compares code units, so "2009年10周" comes before "2009年1周" because '0' is below '周'.
    // The same puts 1月20日 before 1月2日.
    std::sort(got.begin(), got.end());
    QCOMPARE(got, expected);
}

void TestJetSql::moneyReport_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("dates");
    QTest::addColumn<QStringList>("expected"); // index|in|out|signed|running balance, in report order
    // In date, then index order: 3 (200), 1 (300), 2 (270), 6 (280.5), 4 (320.5), 5 (270.5), 7
    // (250.5).
    QTest::newRow("all") << QString() << QString()
                         << QStringList{u"3|200|0|200|200"_s, u"1|100|0|100|300"_s, u"2|0|30|-30|270"_s,
                                        u"6|10.5|0|10.5|280.5"_s, u"4|40|0|40|320.5"_s, u"5|0|50|-50|270.5"_s,
                                        u"7|0|20|-20|250.5"_s};
    // The balance carries everything before the period; only the base filter narrows it.
    QTest::newRow("a period") << QString() << u" and MoneyDate between #2009-01-05# and #2009-01-31#"_s
                              << QStringList{u"1|100|0|100|300"_s, u"2|0|30|-30|270"_s, u"6|10.5|0|10.5|280.5"_s,
                                             u"4|40|0|40|320.5"_s};
    // The base filter is also in the sub-select, so the balance counts only this book: 100, 70,
    // 110, 90.
    QTest::newRow("one book") << u" and MoneyBook='现金'"_s << QString()
                              << QStringList{u"1|100|0|100|100"_s, u"2|0|30|-30|70"_s, u"4|40|0|40|110"_s,
                                             u"7|0|20|-20|90"_s};
    // Only record 2 matches, and the balance starts from its own -30.
    QTest::newRow("one user") << u" and MoneyAdmin='O''Brien'"_s << u" and MoneyDate <= #2009-01-05#"_s
                              << QStringList{u"2|0|30|-30|-30"_s};
}

void TestJetSql::moneyReport()
{
    QFETCH(QString, base);
    QFETCH(QString, dates);
    QFETCH(QStringList, expected);
    QString why;
    const QStringList got = rows(kMoneyReport.arg(base, dates),
                                 {u"MoneyIndex"_s, u"MoneyIn"_s, u"MoneyOut"_s, u"MoneySum2"_s, u"MoneyBalance"_s},
                                 &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // Not sorted: the statement's Order by is part of what is being checked.
    QCOMPARE(got, expected);
}

void TestJetSql::settlements()
{
    QString why;
    // Receivable 1 has one settlement, record 4 (40), leaving 100-40 = 60.
    QStringList got = rows(kSettlements.arg(u"1"_s, QString()), {u"MoneyIndex"_s, u"TotalSum"_s, u"BalanceSum"_s}, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(got, QStringList{u"4|40|60"_s});
    // No money record has MoneyGetPay 0, so nothing is returned.
    got = rows(kSettlements.arg(u"0"_s, QString()), {u"MoneyIndex"_s}, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QVERIFY(got.isEmpty());
}

void TestJetSql::exportReselect()
{
    // The report restricted to one book becomes the inner statement of the export.
    const QString inner = kMoneyReport.arg(u" and MoneyBook='现金'"_s, QString());
    QString why;
    // The quoted aliases become identifiers, so the columns are read under those names. The
    // amounts are unsigned and the balance is the running one.
    const QStringList got = rows(u"Select MoneyDate as '日期' ,MoneySum as '金额' ,MoneyBalance as '余额' from ("_s
                                     + inner + u") as tt1"_s,
                                 {u"日期"_s, u"金额"_s, u"余额"_s}, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(got, (QStringList{u"2009-01-05|100|100"_s, u"2009-01-05|30|70"_s, u"2009-01-20|40|110"_s,
                               u"2009-04-01|20|90"_s}));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestJetSql)
#include "tst_jetsql.moc"
