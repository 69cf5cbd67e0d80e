#include "DataModule.h"
#include "TestSupport.h"
#include "Totals.h"

#include <QSet>
#include <QTest>
#include <QThread>

#include <barrier>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A voucher of one day as a clerk's editor saves it.
QList<TFieldValue> voucher(const QString &serial, const QDate &day, double sum, const QString &clerk)
{
    return {{u"MoneyKind"_s, u"财务收入"_s}, {u"MoneySerial"_s, serial}, {u"MoneyDate"_s, day},
            {u"MoneyBook"_s, u"现金"_s},     {u"MoneySum"_s, sum},       {u"MoneyAdmin"_s, clerk},
            {u"MoneyUser"_s, clerk}};
}

} // namespace

// Several PCs on one set of books: the unique serials and the rows another PC changed decide, and
// nothing is lost or overwritten unseen.
class TestConcurrency : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { TestSupport::AddEngines(); }
    void init();
    void cleanup();
    void clerksSavingOnTheSameDay();
    void changedMeanwhileIsNotOverwritten();

private:
    std::unique_ptr<TestSupport::TDataSet> m_set;
    std::unique_ptr<TShareDM> m_dm;
};

void TestConcurrency::init()
{
    m_set = std::make_unique<TestSupport::TDataSet>();
    if (!m_set->isValid())
        QSKIP(qPrintable(m_set->reason()));
    QString error;
    m_dm = TestSupport::OpenFixture(*m_set, false, &error);
    QVERIFY2(m_dm, qPrintable(error));
}

void TestConcurrency::cleanup()
{
    m_dm.reset();
    m_set.reset();
}

void TestConcurrency::clerksSavingOnTheSameDay()
{
    // Each clerk proposes the day's next serial, then all save at the same moment: most find it
    // taken and step on.
    constexpr int clerks = 4;
    constexpr int rounds = 12;
    const QDate day(2009, 1, 5);
    std::barrier together(clerks);
    struct Result
    {
        QStringList saved; // the serials the clerk was told
        int stepped = 0; // saved under another serial than proposed
        QString problem;
    };
    Result results[clerks];
    std::vector<std::unique_ptr<QThread>> threads;
    for (int c = 0; c < clerks; ++c) {
        threads.push_back(std::unique_ptr<QThread>(QThread::create([&, c] {
            Result &r = results[c];
            TShareDM dm(m_set->folder().path());
            QString error;
            const bool open = dm.OpenDataFile(m_set->target(), false, &error);
            if (!open)
                r.problem = error;
            for (int i = 0; i < rounds; ++i) {
                const QString proposed =
                    open ? dm.NextSerial(u"MoneyRecord"_s, u"MoneySerial"_s, day, u"SZ-"_s, 3) : QString();
                together.arrive_and_wait();
                if (!open || !r.problem.isEmpty())
                    continue;
                QString used;
                const qint64 key = dm.PostNewVoucher(u"MoneyRecord"_s, u"MoneyIndex"_s, u"MoneySerial"_s, u"SZ-"_s,
                                                     day, voucher(proposed, day, c * 100 + i + 0.25,
                                                                  u"clerk%1"_s.arg(c)),
                                                     &used, &error);
                if (key < 0)
                    r.problem = error;
                else
                    r.saved << used;
                r.stepped += used != proposed ? 1 : 0;
            }
        })));
        threads.back()->start();
    }
    for (auto &t : threads)
        QVERIFY(t->wait(120000));

    QSet<QString> told;
    int stepped = 0;
    for (const Result &r : results) {
        QVERIFY2(r.problem.isEmpty(), qPrintable(r.problem));
        stepped += r.stepped;
        QCOMPARE(r.saved.size(), rounds);
        for (const QString &s : r.saved)
            told.insert(s);
    }
    QVERIFY(stepped > 0);
    // Every voucher saved, each under the serial its clerk was told, no serial twice.
    QCOMPARE(told.size(), clerks * rounds);
    TRecordSet rows;
    QString error;
    QVERIFY(m_dm->RunQuery(u"select MoneySerial, MoneyAdmin, MoneySum from MoneyRecord where InStr(MoneyAdmin,'clerk')"
                           " order by MoneySerial"_s,
                           &rows, &error));
    QCOMPARE(rows.recordCount(), clerks * rounds);
    QSet<QString> stored;
    for (int i = 0; i < rows.recordCount(); ++i)
        stored.insert(rows.value(i, 0).toString());
    QCOMPARE(stored, told);
    // The day's serials run on without a gap after the fixture's two.
    QCOMPARE(rows.value(rows.recordCount() - 1, 0).toString(),
             u"SZ-20090105%1"_s.arg(2 + clerks * rounds, 3, 10, QChar(u'0')));
    // The running totals took every writer's rows.
    QVERIFY2(Totals::Differences(m_dm->Database()).isEmpty(),
             qPrintable(Totals::Differences(m_dm->Database()).join(u'\n')));
}

void TestConcurrency::changedMeanwhileIsNotOverwritten()
{
    TShareDM other(m_set->folder().path());
    QString error;
    QVERIFY2(other.OpenDataFile(m_set->target(), false, &error), qPrintable(error));
    const qint64 key = 2;
    const QList<TFieldValue> mine = m_dm->ReadRow(u"MoneyRecord"_s, u"MoneyIndex"_s, key);
    QVERIFY(!mine.isEmpty());
    const QList<TFieldValue> theirs = other.ReadRow(u"MoneyRecord"_s, u"MoneyIndex"_s, key);
    QCOMPARE(theirs.size(), mine.size());

    // Saving what was read, unchanged by anyone, goes through.
    QVERIFY2(m_dm->PostRow(u"MoneyRecord"_s, u"MoneyIndex"_s, key, {{u"MoneyRemark"_s, u"我的"_s}}, &error, &mine) == key,
             qPrintable(error));
    // The other PC read it before that change: its save and its delete are refused and say why.
    QCOMPARE(other.PostRow(u"MoneyRecord"_s, u"MoneyIndex"_s, key, {{u"MoneySum"_s, 999.0}}, &error, &theirs), -1);
    QCOMPARE(other.LastWriteConflict(), TShareDM::WriteConflict::Changed);
    QVERIFY(error.contains(u"别人修改"_s));
    QVERIFY(!other.DeleteRow(u"MoneyRecord"_s, u"MoneyIndex"_s, key, theirs, &error));
    QCOMPARE(other.LastWriteConflict(), TShareDM::WriteConflict::Changed);
    const QList<TFieldValue> now = other.ReadRow(u"MoneyRecord"_s, u"MoneyIndex"_s, key);
    const auto value = [](const QList<TFieldValue> &row, const QString &name) {
        for (const TFieldValue &v : row) {
            if (v.name.compare(name, Qt::CaseInsensitive) == 0)
                return v.value;
        }
        return QVariant();
    };
    QCOMPARE(value(now, u"MoneyRemark"_s).toString(), u"我的"_s);
    QCOMPARE(value(now, u"MoneySum"_s).toDouble(), 30.5);

    // Read again, it may be deleted; then the first PC's change finds it gone.
    QVERIFY2(other.DeleteRow(u"MoneyRecord"_s, u"MoneyIndex"_s, key, now, &error), qPrintable(error));
    const QList<TFieldValue> stale = mine;
    QCOMPARE(m_dm->PostRow(u"MoneyRecord"_s, u"MoneyIndex"_s, key, {{u"MoneyRemark"_s, u"又改"_s}}, &error, &stale), -1);
    QCOMPARE(m_dm->LastWriteConflict(), TShareDM::WriteConflict::Gone);
    QVERIFY(!m_dm->DeleteRow(u"MoneyRecord"_s, u"MoneyIndex"_s, key, stale, &error));
    QCOMPARE(m_dm->LastWriteConflict(), TShareDM::WriteConflict::Gone);
    QVERIFY(Totals::Differences(m_dm->Database()).isEmpty());
}

QTEST_GUILESS_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
