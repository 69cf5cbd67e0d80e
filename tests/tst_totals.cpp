/*
 * Checks that the running month totals kept by triggers give the same report figures as statements
 * that read every voucher, on each engine that AddEngines adds. A seeded Writer makes random
 * inserts, updates, deletes, renames, replacements and date shifts through one TShareDM. After
 * each batch, agree runs each screen's totals-based statement beside its direct one, for three
 * users and a few days; compare runs both, and shown turns the rows into sorted text rounded to
 * the cent. init opens a fixture with two books for each test, and cleanup drops it. The tests
 * cover clearing the data, a bulk load with the triggers suspended, restoring a backup, upgrading
 * a first-version file, and filters the totals cannot serve.
 */
#include "DataModule.h"
#include "FilterList.h"
#include "MoneyReport.h"
#include "ReportQueries.h"
#include "ReportStatements.h"
#include "Schema.h"
#include "TestSupport.h"
#include "Totals.h"
#include "xUtils.h"

#include <QFile>
#include <QLockFile>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <random>

using namespace Qt::StringLiterals;
using TestSupport::RawConnection;
using TestSupport::TProgramFolder;

namespace {

// Rows as the program shows them: texts as they are, numbers to the cent, nulls told apart;
// sorted, since the statements may return them in another order. `anyCase` columns carry
// whichever spelling of a name the engine met first in a group, in either statement.
QStringList shown(const TRecordSet &rows, const QStringList &anyCase = {})
{
    QStringList lines;
    for (int r = 0; r < rows.recordCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < rows.fieldCount(); ++c) {
            const QVariant v = rows.value(r, c);
            // Null is tested first, so a null in a number column stays "null" and is never read as
            // 0.
            if (v.isNull())
                cells << u"null"_s;
            else if (rows.kind(c) == TColumnData::Text)
                cells << (anyCase.contains(rows.field(c).name) ? v.toString().toLower() : v.toString());
            else
                cells << QString::number(std::llround(v.toDouble() * 100));
        }
        lines << cells.join(u'|');
    }
    // Sorting makes the comparison blind to row order, which neither statement fixes.
    lines.sort();
    return lines;
}

// Empty when both statements give the same figures, else what differs.
QString compare(TShareDM &dm, const QString &direct, const QString &fromTotals, const QString &what)
{
    TRecordSet a, b;
    QString error;
    // A statement that fails is reported with its error and its own text, and the other statement
    // is not run.
    if (!dm.RunQuery(direct, &a, &error))
        return what + u": "_s + error + u"\n"_s + direct;
    if (!dm.RunQuery(fromTotals, &b, &error))
        return what + u": "_s + error + u"\n"_s + fromTotals;
    // These two columns hold book names, which may differ only in case between the two statements.
    const QStringList anyCase { u"MoneyBook"_s, u"GetPayBook"_s };
    // Field names are compared before rows, so a column renamed or moved is reported as such and
    // not as a wall of differing rows.
    if (a.fieldNames() != b.fieldNames())
        return what + u": fields "_s + a.fieldNames().join(u',') + u" / "_s + b.fieldNames().join(u',');
    const QStringList x = shown(a, anyCase), y = shown(b, anyCase);
    if (x != y)
        return what + u":\n  rows    "_s + x.join(u"\n          "_s) + u"\n  totals  "_s + y.join(u"\n          "_s);
    return QString();
}

struct Person
{
    QString name;
    TLoginUser user;
};

// Random writes of every kind the program and the admin tool can make.
class Writer
{
public:
    // The engine kind is read once; it decides the date syntax in shifted and dateLiteral, and
    // whether run wraps statements in savepoints.
    Writer(TShareDM &dm, quint32 seed)
        : m_dm(dm)
        , m_rng(seed)
        , m_server(dm.IsServer())
    {
    }

    // Both helpers draw from the one seeded generator, so a seed replays the same sequence of
    // writes as long as the database answers the same.
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_rng) < p; }

    // Days 0..729 after 2023-01-01 cover 2023-01-01 to 2024-12-30, because 2024 is a leap year
    // (2023-01-01 + 365 = 2024-01-01, + 364 more = 2024-12-30).
    QString date() { return SqlText::DateText(QDate(2023, 1, 1).addDays(uniform(0, 729))); }
    // A draw of 123456 becomes "1234.56"; amounts run from 0.01 to 5000.00.
    QString amount() { return QString::number(uniform(1, 500000) / 100.0, 'f', 2); }
    QString admin()
    {
        // "Bob" and "bob" are both here, so user filters meet names that differ only in case.
        static const QStringList admins { u"管理员"_s, u"出纳"_s, u"Bob"_s, u"bob"_s };
        return admins.at(uniform(0, int(admins.size()) - 1));
    }
    // Returns an already quoted literal, unlike admin, whose callers add the quotes.
    QString kind() { return chance(0.5) ? u"'财务收入'"_s : u"'财务支出'"_s; }
    // A book as vouchers name it: sometimes spelt in another case, now and then none.
    QString book()
    {
        // Book names are read again on each call, so renamed and deleted books are never chosen
        // from a stale list.
        const QStringList books = column(u"select BookName from Book"_s);
        // No book at all about one time in 25, and always when the table is empty.
        if (books.isEmpty() || chance(0.04))
            return u"null"_s;
        QString name = books.at(uniform(0, int(books.size()) - 1));
        if (chance(0.2))
            name = chance(0.5) ? name.toLower() : name.toUpper();
        return SqlText::QuotedStr(name);
    }
    QString getPay()
    {
        const QStringList keys = column(u"select GetPayIndex from GetPayRecord"_s);
        // Null in 60% of draws or when there is no receivable/payable; otherwise an index as
        // unquoted number text.
        return keys.isEmpty() || chance(0.6) ? u"null"_s : keys.at(uniform(0, int(keys.size()) - 1));
    }
    QString anyKey(const QString &table, const QString &key)
    {
        const QStringList keys = column(u"select "_s + key + u" from "_s + table);
        // An empty table gives an empty string, which every caller treats as nothing to change.
        return keys.isEmpty() ? QString() : keys.at(uniform(0, int(keys.size()) - 1));
    }

    // A day `days` after (or before) a date expression, in the engine's words.
    QString shifted(const QString &date, int days) const
    {
        // shifted("MoneyDate", 3) gives "(MoneyDate + 3)" on a server and "date(MoneyDate,'+3
        // day')" otherwise; for -40 no "+" is added because the number carries its own minus sign.
        if (m_server)
            return u"("_s + date + u" + "_s + QString::number(days) + u')';
        return u"date("_s + date + u",'"_s + (days < 0 ? QString() : u"+"_s) + QString::number(days) + u" day')"_s;
    }
    QString dateLiteral(const QString &text) const
    {
        // The server needs a typed DATE literal; the file engine compares dates as plain quoted
        // text.
        return (m_server ? u"DATE '"_s : u"'"_s) + text + u'\'';
    }

    bool run(const QString &sql)
    {
        // BEGIN turns transaction tracking on, while COMMIT and ROLLBACK turn it off.
        if (sql == u"BEGIN"_s || sql == u"COMMIT"_s || sql == u"ROLLBACK"_s)
            m_inTransaction = sql == u"BEGIN"_s;
        // On a server a refused statement would end the whole transaction: each one stands alone.
        const bool guarded = m_server && m_inTransaction && sql != u"BEGIN"_s;
        // If the savepoint itself cannot be made, the statement is not run and the step fails.
        if (guarded && !m_dm.RunCommand(u"SAVEPOINT w"_s, nullptr, nullptr))
            return false;
        int affected = 0;
        QString error;
        const bool ok = m_dm.RunCommand(sql, &affected, &error);
        if (guarded)
            m_dm.RunCommand(ok ? u"RELEASE SAVEPOINT w"_s : u"ROLLBACK TO SAVEPOINT w"_s, nullptr, nullptr);
        if (ok)
            return true;
        // A constraint may refuse a random change (a name taken, a book that is gone); that is fine.
        if (!error.contains(u"constraint"_s, Qt::CaseInsensitive)) {
            qWarning("%s\n%s", qPrintable(error), qPrintable(sql));
            return false;
        }
        return true;
    }

    bool insertVoucher()
    {
        // Serials come from a counter that every insert and rename shares, so one Writer never
        // repeats "SZn" by itself.
        return run(u"insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneySum, MoneyAdmin,"
                   " MoneyGetPay) values ('SZ%1', %2, '%3', %4, %5, '%6', %7)"_s.arg(++m_serial)
                       .arg(kind(), date(), book(), amount(), admin(), getPay()));
    }

    bool step()
    {
        // The draw picks the kind of write: 0-29 new voucher, 30-49 voucher edit, 50-59 voucher
        // delete, 60-67 new receivable/payable, 68-75 its edit, 76-79 its delete, 80-83 book
        // rename, 84-85 book replaced, 86-88 voucher replaced by serial, 89-94 range shift, 95-97
        // range delete, 98-99 receivable/payable date shift.
        const int what = uniform(0, 99);
        if (what < 30)
            return insertVoucher();
        if (what < 50) {
            const QString key = anyKey(u"MoneyRecord"_s, u"MoneyIndex"_s);
            if (key.isEmpty())
                return true;
            QStringList sets;
            if (chance(0.4))
                sets << u"MoneyDate='"_s + date() + u'\'';
            if (chance(0.4))
                sets << u"MoneySum="_s + amount();
            if (chance(0.3))
                sets << u"MoneyKind="_s + kind();
            if (chance(0.3))
                sets << u"MoneyBook="_s + book();
            if (chance(0.3))
                sets << u"MoneyAdmin='"_s + admin() + u'\'';
            if (chance(0.3))
                sets << u"MoneyGetPay="_s + getPay();
            if (chance(0.2))
                sets << u"MoneyRemark='改'"_s;
            // Keeps at least one assignment so the statement is valid, and the update still runs
            // through the update triggers while changing nothing.
            if (sets.isEmpty())
                sets << u"MoneySum=MoneySum"_s;
            return run(u"update MoneyRecord set "_s + sets.join(u',') + u" where MoneyIndex="_s + key);
        }
        if (what < 60) {
            const QString key = anyKey(u"MoneyRecord"_s, u"MoneyIndex"_s);
            return key.isEmpty() || run(u"delete from MoneyRecord where MoneyIndex="_s + key);
        }
        if (what < 68)
            return run(
                u"insert into GetPayRecord (GetPaySerial, GetPayKind, GetPayDate, GetPayBook, GetPaySum, GetPayAdmin)"
                " values ('DS%1', '%2', '%3', %4, %5, '%6')"_s.arg(++m_serial)
                    .arg(chance(0.5) ? u"待收记账"_s : u"待付记账"_s, date(), book(), amount(), admin()));
        if (what < 76) {
            const QString key = anyKey(u"GetPayRecord"_s, u"GetPayIndex"_s);
            if (key.isEmpty())
                return true;
            QStringList sets;
            if (chance(0.4))
                sets << u"GetPayDate='"_s + date() + u'\'';
            if (chance(0.3))
                sets << u"GetPaySum="_s + amount();
            if (chance(0.3))
                sets << (chance(0.5) ? u"GetPayKind='待收记账'"_s : u"GetPayKind='待付记账'"_s);
            if (chance(0.3))
                sets << u"GetPayBook="_s + book();
            if (chance(0.3))
                sets << u"GetPayAdmin='"_s + admin() + u'\'';
            // Same guard as for vouchers: a remark-only change still makes a valid update.
            if (sets.isEmpty())
                sets << u"GetPayRemark='改'"_s;
            return run(u"update GetPayRecord set "_s + sets.join(u',') + u" where GetPayIndex="_s + key);
        }
        if (what < 80) {
            // Its settlements go with it.
            const QString key = anyKey(u"GetPayRecord"_s, u"GetPayIndex"_s);
            return key.isEmpty() || run(u"delete from GetPayRecord where GetPayIndex="_s + key);
        }
        if (what < 84) {
            // Renamed: vouchers and receivables/payables follow (ON UPDATE CASCADE).
            const QString key = anyKey(u"Book"_s, u"BookIndex"_s);
            return key.isEmpty()
                || run(u"update Book set BookName='账簿%1' where BookIndex=%2"_s.arg(++m_serial).arg(key));
        }
        if (what < 86) {
            // A book goes with everything in it, and a new one comes.
            const QString key = anyKey(u"Book"_s, u"BookIndex"_s);
            // The insert runs only if the delete went through or there was no book; an empty table
            // still gets a new book, so books never run out.
            return (key.isEmpty() || run(u"delete from Book where BookIndex="_s + key))
                && run(u"insert into Book (BookName, BookKind, BookAdmin) values ('新账%1', '现金', '%2')"_s
                           .arg(++m_serial)
                           .arg(admin()));
        }
        if (what < 89) {
            // A row pushed out by INSERT OR REPLACE leaves through the delete triggers too (a server
            // has no such statement: the same as a delete and an insert).
            const QString serial = anyKey(u"MoneyRecord"_s, u"MoneySerial"_s);
            if (serial.isEmpty())
                return true;
            const QString insert = u"insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneySum,"
                                   " MoneyAdmin) values ('%1', %2, '%3', %4, %5, '%6')"_s.arg(
                                       serial, kind(), date(), book(), amount(), admin());
            if (!m_server)
                return run(u"insert or replace"_s + insert.mid(6));
            // The insert runs only after the delete succeeded.
            return run(u"delete from MoneyRecord where MoneySerial='"_s + serial + u'\'') && run(insert);
        }
        if (what < 95) {
            const QString from = dateLiteral(date());
            // Every voucher in a 21-day window moves 3 days later and gains a cent; from
            // 2024-01-28, a voucher of 2024-01-30 lands on 2024-02-02, so one statement carries
            // rows across a month boundary.
            return run(u"update MoneyRecord set MoneySum=MoneySum+0.01, MoneyDate="_s + shifted(u"MoneyDate"_s, 3)
                + u" where MoneyDate between "_s + from + u" and "_s + shifted(from, 20));
        }
        if (what < 98) {
            const QString from = dateLiteral(date());
            // One statement removes every voucher in an 11-day span, from the chosen day through
            // 10 days later.
            return run(u"delete from MoneyRecord where MoneyDate between "_s + from + u" and "_s + shifted(from, 10));
        }
        // Roughly a third of the receivables/payables, chosen by index modulo 3, move 40 days
        // earlier, which often changes their month.
        return run(u"update GetPayRecord set GetPayDate="_s + shifted(u"GetPayDate"_s, -40)
            + u" where GetPayIndex % 3 = "_s + QString::number(uniform(0, 2)));
    }

private:
    // Query errors are ignored and give an empty list, which callers read as an empty table.
    QStringList column(const QString &sql)
    {
        TRecordSet rows;
        QString error;
        QStringList values;
        if (m_dm.RunQuery(sql, &rows, &error)) {
            for (int r = 0; r < rows.recordCount(); ++r)
                values << rows.value(r, 0).toString();
        }
        return values;
    }

    // The Writer holds the connection by reference, so it must not outlive m_dm.
    TShareDM &m_dm;
    std::mt19937 m_rng;
    int m_serial = 0;
    bool m_server = false;
    // Set by BEGIN and cleared by COMMIT or ROLLBACK, but only when these pass through run.
    bool m_inTransaction = false;
};

} // namespace

// The running totals stand in for "up to a date" sums: whatever was written, through whatever
// path, the statements that read them give the figures the statements over every voucher give.
class TestTotals : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each test runs once per engine row that AddEngines adds.
    void initTestCase_data() { TestSupport::AddEngines(); }
    void init();
    void cleanup();
    void randomWrites_data();
    void randomWrites();
    void restoreAndUpgrade();
    void bulkLoad_data();
    void bulkLoad();
    void conditionsTheTotalsCannotServe();

private:
    // Empty when every screen's figures agree for these days and users.
    QString agree(const QList<QDate> &days);
    // The value of a statement's first cell.
    QVariant scalar(const QString &sql);
    // Created in init and reset in cleanup, the connection before the data set it lives in.
    std::unique_ptr<TestSupport::TDataSet> m_set;
    std::unique_ptr<TShareDM> m_dm;
};

void TestTotals::init()
{
    m_set = std::make_unique<TestSupport::TDataSet>();
    // A data set that cannot be prepared skips the test instead of failing it.
    if (!m_set->isValid())
        QSKIP(qPrintable(m_set->reason()));
    QString error;
    m_dm = TestSupport::OpenFixture(*m_set, false, &error);
    QVERIFY2(m_dm, qPrintable(error));
    // Every test relies on the totals objects being present in the fixture.
    QVERIFY(m_dm->HasTotals());
    QVERIFY(TestSupport::LogIn(*m_dm, TLoginUser::AdminName()));
    // Thousands of small writes: not each to the disk's surface.
    if (!m_set->isServer())
        QVERIFY(m_dm->RunCommand(u"PRAGMA synchronous = OFF"_s, nullptr, &error));
    // Two books exist from the start, so the first vouchers have names to pick from.
    for (const QString &book : { u"Abc"_s, u"农行"_s })
        QVERIFY(m_dm->RunCommand(
            u"insert into Book (BookName, BookKind, BookAdmin) values ('%1', '银行', 'Bob')"_s.arg(book), nullptr,
            &error));
}

void TestTotals::cleanup()
{
    // The connection is closed before the data set goes, in the reverse order of init.
    m_dm.reset();
    m_set.reset();
}

QVariant TestTotals::scalar(const QString &sql)
{
    TRecordSet rows;
    QString error;
    // On failure or no rows, the error text is returned instead; toInt reads that as 0.
    if (!m_dm->RunQuery(sql, &rows, &error) || rows.recordCount() == 0)
        return QVariant(error);
    return rows.value(0, 0);
}

QString TestTotals::agree(const QList<QDate> &days)
{
    TShareDM &dm = *m_dm;
    // The stored totals are first checked against a recount; if they differ, no screen is
    // compared.
    const QStringList differences = Totals::Differences(dm.Database());
    if (!differences.isEmpty())
        return differences.join(u'\n');
    // The admin with UserCheck set, plus two users without it, one of them lower-case "bob", while
    // vouchers carry both "Bob" and "bob".
    QList<TLoginUser> users;
    TLoginUser all;
    all.UserName = TLoginUser::AdminName();
    all.UserCheck = true;
    users << all;
    for (const QString &name : { u"出纳"_s, u"bob"_s }) {
        TLoginUser own;
        own.UserName = name;
        users << own;
    }
    // The logged-in user is saved and put back after the loops, even when a problem ends them
    // early.
    const TLoginUser before = dm.LoginUser();
    QString problem;
    for (const TLoginUser &user : std::as_const(users)) {
        // The totals-based statements take the user from dm, while the direct ones get the user's
        // restrictions passed in, so both must see the same user.
        dm.LoginUser() = user;
        for (const QDate &day : days) {
            const QString at = user.UserName + u' ' + SqlText::DateText(day) + u' ';
            // The three summary panels.
            for (int kind = 0; kind < 3 && problem.isEmpty(); ++kind) {
                const QStringList direct
                    = ReportStatements::PeriodSummaryFor(kind, day, user.RestrictMoney(), user.RestrictGetPay(), false);
                const QStringList fast = ReportQueries::PeriodSummary(dm, kind, day);
                // The two lists are paired by index, and the first difference found stops the
                // comparison.
                for (qsizetype i = 0; i < direct.size() && problem.isEmpty(); ++i)
                    problem
                        = compare(dm, direct.at(i), fast.at(i), at + u"panel %1 statement %2"_s.arg(kind).arg(i + 1));
            }
            // The book overview, all books and part of a name.
            for (const QString &name : { QString(), u"a"_s }) {
                if (!problem.isEmpty())
                    break;
                const QString d = SqlText::DateText(day);
                // The book condition is the optional name filter followed by the user's book
                // restriction.
                const QString b
                    = (name.isEmpty() ? QString() : SqlText::InStrCondition(u"BookName"_s, name, u" and "_s))
                    + user.RestrictBook();
                problem = compare(dm,
                    ReportStatements::BookBalances(b,
                        SqlText::UpToDateCondition(u"MoneyDate"_s, d, u" and "_s) + user.RestrictMoney(),
                        SqlText::UpToDateCondition(u"GetPayDate"_s, d, u" and "_s) + user.RestrictGetPay()),
                    ReportQueries::BookHouse(dm, day, name), at + u"book overview "_s + name);
            }
            // The statistics up to the day: ungrouped, by month and book, by quarter.
            const ReportQueries::TCalendarFilters pick = ReportQueries::CalendarFilters(day);
            for (const QString &grouping : { u"0|"_s, u"3|,MoneyBook"_s, u"4|"_s }) {
                if (!problem.isEmpty())
                    break;
                TFilterList filters;
                filters.setValue(u"MoneyDateFilter"_s, pick.StatMoneyDateFilter);
                filters.setValue(u"GetPayRecordFilter"_s, pick.StatGetPayRecordFilter);
                // "3|,MoneyBook" splits into StatType "3" and UserStatField ",MoneyBook"; "0|"
                // gives "0" and an empty field list.
                filters.setValue(u"StatType"_s, grouping.section(u'|', 0, 0));
                filters.setValue(u"UserStatField"_s, grouping.section(u'|', 1));
                ReportStatements::TStatGrouping g;
                const QString fast = ReportQueries::CustomStatistics(dm, filters, &g);
                const QString direct
                    = ReportStatements::CustomStatistics(pick.StatMoneyDateFilter + user.RestrictMoney(),
                        pick.StatGetPayRecordFilter + user.RestrictGetPay(), g);
                // For these groupings, identical text means the totals were not used, which counts
                // as a problem here; conditionsTheTotalsCannotServe expects the reverse.
                if (fast == direct)
                    problem = at + u"statistics do not use the totals"_s;
                else
                    problem = compare(dm, direct, fast, at + u"statistics "_s + grouping);
            }
            // The report of the day: its balance brought forward from the totals.
            if (problem.isEmpty()) {
                TRecordSet rows, single;
                QString error;
                const QString base = user.RestrictMoney();
                // RunMoneyReport brings the balance forward from the totals, while the single
                // statement sums every earlier voucher; both must give the same rows.
                if (!RunMoneyReport(dm, base, pick.MoneyDateFilter, &rows, &error)
                    || !dm.RunQuery(ReportStatements::MoneyReport(base, pick.MoneyDateFilter), &single, &error))
                    problem = at + u"report: "_s + error;
                else if (shown(rows) != shown(single))
                    problem = at + u"report rows differ"_s;
            }
            // The first problem ends the day loop, and the check below ends the user loop.
            if (!problem.isEmpty())
                break;
        }
        if (!problem.isEmpty())
            break;
    }
    dm.LoginUser() = before;
    return problem;
}

void TestTotals::randomWrites_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("seed 1") << 1u;
    QTest::newRow("seed 2") << 2u;
    QTest::newRow("seed 3") << 3u;
}

void TestTotals::randomWrites()
{
    QFETCH(quint32, seed);
    Writer writer(*m_dm, seed);
    // 120 vouchers first, so edits and deletes have rows to work on from the first batch.
    for (int i = 0; i < 120; ++i)
        QVERIFY(writer.insertVoucher());
    // The days cover one before any voucher, the first possible day, a leap day, the end of the
    // written range, and one well after it.
    const QList<QDate> fixed { QDate(2009, 1, 5), QDate(2023, 1, 1), QDate(2024, 2, 29), QDate(2024, 12, 31),
        QDate(2030, 6, 30) };
    for (int batch = 0; batch < 12; ++batch) {
        // One transaction a batch, as many small writes in a row (and quick on any disk).
        QVERIFY(writer.run(u"BEGIN"_s));
        for (int i = 0; i < 25; ++i)
            QVERIFY(writer.step());
        QVERIFY(writer.run(u"COMMIT"_s));
        // batch % 5 cycles through the fixed days; the random day reaches up to 760 days out, past
        // the last written day, so dates moved later are covered too.
        const QList<QDate> days { fixed.at(batch % fixed.size()), QDate(2023, 1, 1).addDays(writer.uniform(0, 760)) };
        const QString problem = agree(days);
        QVERIFY2(problem.isEmpty(), qPrintable(u"after batch %1:\n"_s.arg(batch) + problem));
    }
    // Everything cleared (what belongs to no book stays), then written again.
    QVERIFY(m_dm->ClearData() > 0);
    QCOMPARE(scalar(u"select count(*) from MoneyRecord where MoneyBook is not null"_s).toInt(), 0);
    // After clearing, the month counts must still match the rows left, which are the vouchers with
    // no book.
    QCOMPARE(scalar(u"select coalesce(sum(MoneyCount),0) from MoneyMonthTotal"_s).toInt(),
        scalar(u"select count(*) from MoneyRecord"_s).toInt());
    QCOMPARE(scalar(u"select coalesce(sum(GetPayCount),0) from GetPayMonthTotal"_s).toInt(),
        scalar(u"select count(*) from GetPayRecord"_s).toInt());
    QVERIFY2(
        Totals::Differences(m_dm->Database()).isEmpty(), qPrintable(Totals::Differences(m_dm->Database()).join(u'\n')));
    // A fresh book is added so the writes that follow have one to name.
    QVERIFY(writer.run(u"insert into Book (BookName, BookKind, BookAdmin) values ('重来', '现金', '管理员')"_s));
    for (int i = 0; i < 40; ++i)
        QVERIFY(writer.step());
    const QString problem = agree({ QDate(2024, 6, 30) });
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // No query may have failed in the connection's own bookkeeping during the test.
    QVERIFY(!m_dm->QueryFailed());
}

// A backup restored carries its totals; a file of the version before them gets them filled at
// its first open, from the rows it has.
void TestTotals::bulkLoad_data()
{
    // Each row ends the bulk load one way, by commit or by rollback.
    QTest::addColumn<bool>("commit");
    QTest::newRow("committed") << true;
    QTest::newRow("rolled back") << false;
}

// A bulk load (a migrate, a restore into a server) writes with the triggers out of the way and
// fills the totals once; committed or rolled back, the triggers are back afterwards and keep the
// totals exact again.
void TestTotals::bulkLoad()
{
    QFETCH(bool, commit);
    TShareDM &dm = *m_dm;
    // Seed 11 gives a fixed run of writes before the load.
    Writer writer(dm, 11);
    for (int i = 0; i < 60; ++i)
        QVERIFY(writer.step());
    QString error;
    QVERIFY(writer.run(u"BEGIN"_s));
    // Suspend runs inside the open transaction, so a rollback also undoes the suspension.
    QVERIFY2(Totals::Suspend(dm.Database(), &error), qPrintable(error));
    for (int i = 0; i < 200; ++i)
        QVERIFY(writer.step());
    // Nothing kept them meanwhile.
    QVERIFY(!Totals::Differences(dm.Database()).isEmpty());
    if (commit) {
        // Resume is called only on the commit path, and must rebuild the totals before the commit.
        QVERIFY2(Totals::Resume(dm.Database(), &error), qPrintable(error));
        QCOMPARE(Totals::Differences(dm.Database()), QStringList());
    }
    QVERIFY(writer.run(commit ? u"COMMIT"_s : u"ROLLBACK"_s));
    // After either ending, the schema must pass its open-time check, triggers included.
    const Schema::Report report = Schema::Inspect(dm.Database(), Schema::Depth::Open);
    QVERIFY2(report.ok(), qPrintable(report.problems.join(u'\n')));
    // Writes after the load show the triggers keep the totals exact again.
    for (int i = 0; i < 200; ++i)
        QVERIFY(writer.step());
    const QString problem = agree({ QDate(2023, 6, 30), QDate(2024, 12, 31) });
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestTotals::restoreAndUpgrade()
{
    // Backup files, restore staging and the first-version upgrade apply only to the file engine.
    if (m_set->isServer())
        QSKIP("a data file's restore and its upgrade from the first version");
    Writer writer(*m_dm, 7);
    for (int i = 0; i < 150; ++i)
        QVERIFY(writer.step());
    // Maintenance() is used only after CreateMaintenance.
    m_dm->CreateMaintenance();
    const QString backup = m_set->folder().filePath(u"backup.qy"_s);
    // The backup holds the first 150 writes; the 60 writes after it must vanish with the restore,
    // totals included.
    QVERIFY2(m_dm->Maintenance()->Backup(backup), qPrintable(m_dm->Maintenance()->LastError()));
    for (int i = 0; i < 60; ++i)
        QVERIFY(writer.step());

    // The restore replaces the file at the next start.
    m_dm.reset();
    const QString file = m_set->target();
    QString error;
    QVERIFY2(TAccessDatabase::StageRestore(backup, file, &Schema::IsDataFile, &error), qPrintable(error));
    {
        // The lock is taken without waiting, and held while the staged restore replaces the file.
        QLockFile lock(TAccessDatabase::LockFileName(file));
        QVERIFY(lock.tryLock(0));
        QCOMPARE(TAccessDatabase::ApplyStagedRestore(file, lock, &Schema::IsDataFile).state,
                 TRestoreOutcome::State::Applied);
    }
    // The restored file is opened through a new data module, as at a program start.
    m_dm = std::make_unique<TShareDM>(m_set->folder().path());
    QVERIFY2(m_dm->OpenDataFile(file, false, &error), qPrintable(error));
    QString problem = agree({ QDate(2023, 7, 15), QDate(2024, 12, 31) });
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // The file as the version before the totals had it: their objects gone, the version 1.
    m_dm.reset();
    // AsFirstVersion must succeed before the file is written to directly.
    QVERIFY(TestSupport::AsFirstVersion(file));
    {
        // Written to meanwhile by that version.
        RawConnection raw(file);
        // A raw connection writes with no triggers, doubling every fifth sum, so only a refill
        // from the rows at open can make the totals right.
        QVERIFY(raw.exec(u"update MoneyRecord set MoneySum = MoneySum * 2 where MoneyIndex % 5 = 0"_s));
    }
    m_dm = std::make_unique<TShareDM>(m_set->folder().path());
    QVERIFY2(m_dm->OpenDataFile(file, false, &error), qPrintable(error));
    // The setting is per connection, so the new one needs it again.
    QVERIFY(m_dm->RunCommand(u"PRAGMA synchronous = OFF"_s, nullptr, &error));
    {
        RawConnection raw(file);
        // Opening must raise the file's user_version to the current schema and fill the month
        // totals.
        QCOMPARE(raw.scalar(u"PRAGMA user_version"_s).toInt(), Schema::Version);
        QVERIFY(raw.scalar(u"select count(*) from MoneyMonthTotal"_s).toInt() > 0);
    }
    problem = agree({ QDate(2023, 7, 15), QDate(2024, 12, 31) });
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // A second Writer with its own seed keeps writing to the upgraded file.
    Writer more(*m_dm, 8);
    for (int i = 0; i < 60; ++i)
        QVERIFY(more.step());
    problem = agree({ QDate(2024, 3, 31) });
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// What the totals do not keep is read from the vouchers as before, with the same figures.
void TestTotals::conditionsTheTotalsCannotServe()
{
    Writer writer(*m_dm, 11);
    for (int i = 0; i < 200; ++i)
        QVERIFY(writer.step());
    // A condition on a single day, in the # date syntax.
    const QString day = u" and MoneyDate = #2024-03-15#"_s;
    // Each base filters on something the totals do not keep, such as amount, index parity, remark,
    // kind with admin, or part of a book name.
    for (const QString &base : { u" and MoneySum > 1000"_s, u" and MoneyIndex % 2 = 0"_s, u" and MoneyRemark=''"_s,
             u" and MoneyKind='财务收入' and MoneyAdmin='bob'"_s,
             SqlText::InStrCondition(u"MoneyBook"_s, u"A"_s, u" and "_s) }) {
        TRecordSet rows, single;
        QString error;
        QVERIFY2(RunMoneyReport(*m_dm, base, day, &rows, &error), qPrintable(error));
        QVERIFY2(m_dm->RunQuery(ReportStatements::MoneyReport(base, day), &single, &error), qPrintable(error));
        // The report through RunMoneyReport must give the same rows as the single statement.
        QCOMPARE(shown(rows), shown(single));
    }
    // Statistics grouped by what the totals do not keep, or over days, come from the rows.
    TFilterList filters;
    const ReportQueries::TCalendarFilters pick = ReportQueries::CalendarFilters(QDate(2024, 6, 30));
    filters.setValue(u"MoneyDateFilter"_s, pick.StatMoneyDateFilter);
    filters.setValue(u"GetPayRecordFilter"_s, pick.StatGetPayRecordFilter);
    // Groupings by day-based types, or by fields the totals do not keep, such as MoneyUser or
    // MoneyReason.
    for (const QString &grouping : { u"1|"_s, u"2|"_s, u"0|,MoneyUser"_s, u"3|,MoneyBook,MoneyReason"_s }) {
        filters.setValue(u"StatType"_s, grouping.section(u'|', 0, 0));
        filters.setValue(u"UserStatField"_s, grouping.section(u'|', 1));
        ReportStatements::TStatGrouping g;
        const QString sql = ReportQueries::CustomStatistics(*m_dm, filters, &g);
        // Here the statistics statement must be the direct one, unchanged, which shows the rows
        // were read directly.
        QCOMPARE(sql, ReportStatements::CustomStatistics(pick.StatMoneyDateFilter, pick.StatGetPayRecordFilter, g));
    }
}

// Runs the test object without a GUI application; the moc include below supplies the slot tables.
QTEST_GUILESS_MAIN(TestTotals)
#include "tst_totals.moc"
