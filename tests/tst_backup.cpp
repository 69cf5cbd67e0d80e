#include "DataModule.h"
#include "LoginForm.h"
#include "MainForm.h"
#include "Schema.h"
#include "TestSupport.h"
#include "TestSupportGui.h"
#include "xUtils.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

using namespace Qt::StringLiterals;
using TestSupport::TDataSet;
using TestSupport::TProgramFolder;

namespace {

int voucherCount(const QString &file)
{
    TShareDM dm;
    QString error;
    if (!dm.OpenDataFile(file, false, &error))
        return -1;
    TRecordSet rows;
    dm.RunQuery(u"select count(*) from MoneyRecord"_s, &rows, &error);
    return rows.value(0, 0).toInt();
}

QStringList backupFiles(const QString &dir)
{
    return QDir(dir).entryList({u"*.qy"_s}, QDir::Files, QDir::Name);
}

// A data file staged for the next start and the locks that guard it exist only for a data file:
// a server database is replaced at once, in one transaction, and several PCs use it together.
#define FILE_ONLY(why)                                                                                                 \
    if (TestSupport::OnServer())                                                                                       \
        QSKIP("data file only: " why);

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { TestSupport::AddEngines(); }
    void init();
    void cleanup();
    void manualBackup();
    void backupRefusals();
    void ring();
    void ringWithinOneSecond();
    void failedBackupKeepsSlot();
    void ringSwitchedOff();
    void settingIniFallback();
    void automaticBackupAtExit_data();
    void automaticBackupAtExit();
    void restoreIsStaged();
    void restoreWaitsForTheLock();
    void restoreWaitsForOtherPrograms();
    void everyReplacedFileKept();
    void restoreRefusals();
    void stagedFileCheckedAgain();
    void staleTemporaries();
    void serverRestoreIsAtOnce();
    void serverRestoreFailsWhole();
    void restoreFromTheProgram();

private:
    std::unique_ptr<TDataSet> m_set;
    const TProgramFolder *m_folder = nullptr;
    std::unique_ptr<TShareDM> m_dm;
};

void TestBackup::init()
{
    TestSupport::ResetSettings();
    m_dm.reset();
    m_set = std::make_unique<TDataSet>();
    if (!m_set->isValid())
        QSKIP(qPrintable(m_set->reason()));
    m_folder = &m_set->folder();
    QString error;
    m_dm = TestSupport::OpenFixture(*m_set, true, &error);
    QVERIFY2(m_dm, qPrintable(error));
    m_dm->CreateMaintenance();
}

void TestBackup::cleanup()
{
    m_dm.reset();
    m_set.reset();
}

void TestBackup::manualBackup()
{
    TAccessDatabase *m = m_dm->Maintenance();
    if (!m_set->isServer())
        QCOMPARE(QFileInfo(m->DataSource()).canonicalFilePath(), QFileInfo(m_folder->dataFile()).canonicalFilePath());
    QCOMPARE(m->AutoExt, u".qy"_s);
    const QString target = m_folder->filePath(u"copy.qy"_s);
    QVERIFY2(m->Backup(target), qPrintable(m->LastError()));
    QVERIFY(Schema::IsDataFile(target, nullptr));
    QCOMPARE(voucherCount(target), 6);

    // A later backup to the same name replaces it with the newer data.
    m_dm->ExecSQL(u"delete from MoneyRecord where MoneyGetPay is null"_s);
    QVERIFY2(m->Backup(target), qPrintable(m->LastError()));
    QCOMPARE(voucherCount(target), 3);
    // No temporaries left.
    QCOMPARE(backupFiles(m_folder->path()),
             m_set->isServer() ? QStringList{u"copy.qy"_s} : (QStringList{u"QYBook.qy"_s, u"copy.qy"_s}));
    QCOMPARE(TShareDM::ProposedBackupName(QDate(2024, 1, 5)), u"青柚流水帐备份2024-01-05"_s);
}

void TestBackup::backupRefusals()
{
    TAccessDatabase *m = m_dm->Maintenance();
    QVERIFY(!m->Backup(m_folder->filePath(u"no/such/folder/x.qy"_s)));
    QVERIFY(m->LastError().contains(u"不存在"_s));
    QFile plain(m_folder->filePath(u"plain.txt"_s));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QVERIFY(!m->Backup(m_folder->filePath(u"plain.txt/x.qy"_s)));
    // Never over the live data file.
    if (!m_set->isServer()) {
        QVERIFY(!m->Backup(m_folder->dataFile()));
        QCOMPARE(voucherCount(m_folder->dataFile()), 6);
    }
}

void TestBackup::ring()
{
    TAccessDatabase *m = m_dm->Maintenance();
    const QString dir = m_folder->filePath(u"ring/deeper"_s); // missing folders are made
    m->BackupDirectory = dir;
    m->AutoPrefix = u"qybook"_s;
    QDateTime t(QDate(2024, 1, 5), QTime(18, 30, 12));
    m->SetClock([&t] { return t; });
    QStringList written;
    for (int run = 1; run <= 11; ++run) {
        written << m->RunAutoBackup();
        QVERIFY2(!written.last().isEmpty(), qPrintable(m->LastError()));
        t = t.addSecs(60);
    }
    QCOMPARE(QFileInfo(written.first()).fileName(), u"qybook_240105183012_1.qy"_s);
    QCOMPARE(QFileInfo(written.at(10)).fileName(), u"qybook_240105184012_1.qy"_s);
    const QStringList files = backupFiles(dir);
    QCOMPARE(files.size(), 10);
    QVERIFY(!QFile::exists(written.first())); // the oldest went when its slot was reused
    for (int i = 1; i <= 10; ++i)
        QVERIFY(QFile::exists(written.at(i)));
    QCOMPARE(m->Book().read(u"LastBackupNumber"_s), u"1"_s);
    QCOMPARE(m->Book().read(u"LastBackupFile1"_s), written.at(10));
    QCOMPARE(m->Book().read(u"LastBackupFile2"_s), written.at(1));
    QCOMPARE(voucherCount(written.at(10)), 6);
}

void TestBackup::ringWithinOneSecond()
{
    // Eleven runs in the same second: the eleventh file has the first one's name and must survive.
    TAccessDatabase *m = m_dm->Maintenance();
    m->BackupDirectory = m_folder->filePath(u"ring"_s);
    const QDateTime t(QDate(2024, 1, 5), QTime(18, 30, 12));
    m->SetClock([t] { return t; });
    QString last;
    for (int run = 1; run <= 11; ++run)
        last = m->RunAutoBackup();
    QVERIFY(QFile::exists(last));
    QCOMPARE(backupFiles(m->BackupDirectory).size(), 10);
}

void TestBackup::failedBackupKeepsSlot()
{
    TAccessDatabase *m = m_dm->Maintenance();
    m->BackupDirectory = m_folder->filePath(u"ring"_s);
    m->AutoNumber = 1;
    const QString first = m->RunAutoBackup();
    QVERIFY(QFile::exists(first));
    // The next copy cannot be made. A server's copy reads over a connection of its own: there
    // the folder cannot be made instead (a plain file stands in its way).
    if (m_set->isServer()) {
        QFile blocker(m_folder->filePath(u"plain"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        m->BackupDirectory = blocker.fileName() + u"/ring"_s;
    } else {
        m_dm->CloseConnection();
    }
    QTest::qWait(1100);      // a new time stamp
    QCOMPARE(m->RunAutoBackup(), QString());
    QVERIFY2(QFile::exists(first), "a failed run must not cost the slot's previous backup");
    QCOMPARE(m->Book().read(u"LastBackupFile1"_s), first);
    QCOMPARE(m->Book().read(u"LastBackupNumber"_s), u"1"_s);
}

void TestBackup::ringSwitchedOff()
{
    TAccessDatabase *m = m_dm->Maintenance();
    m->BackupDirectory = m_folder->filePath(u"ring"_s);
    m->AutoBackup = false;
    QCOMPARE(m->RunAutoBackup(), QString());
    QVERIFY(!QDir(m->BackupDirectory).exists());
    QCOMPARE(m->Book().read(u"LastBackupNumber"_s), QString());
    // No folder configured: nothing is written anywhere (in particular not at the root).
    m->AutoBackup = true;
    m->BackupDirectory.clear();
    QCOMPARE(m->RunAutoBackup(), QString());
    QCOMPARE(m->Book().read(u"LastBackupNumber"_s), QString());
}

void TestBackup::settingIniFallback()
{
    // A configuration folder that cannot be used: a plain file stands where it should be.
    const QString blocked = m_folder->filePath(u"blocked"_s);
    QFile f(blocked);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocked);
    TBackupBook book(m_folder->path(), u"qybook"_s);
    book.write(u"LastBackupNumber"_s, u"4"_s);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qEnvironmentVariable("XDG_CONFIG_HOME"));
    QCOMPARE(book.location(), m_folder->filePath(u"Setting.ini"_s));
    QSettings ini(m_folder->filePath(u"Setting.ini"_s), QSettings::IniFormat);
    QCOMPARE(ini.value(u"Config/LastBackupNumber"_s).toString(), u"4"_s);
}

void TestBackup::automaticBackupAtExit_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<bool>("statementFailed");
    QTest::addColumn<bool>("autoBackup");
    QTest::addColumn<bool>("pathSet");
    QTest::addColumn<bool>("expected");
    QTest::newRow("clean run") << true << false << true << true << true;
    QTest::newRow("no login") << false << false << true << true << false;
    QTest::newRow("failed statement") << true << true << true << true << false;
    QTest::newRow("switched off") << true << false << false << true << false;
    QTest::newRow("no folder") << true << false << true << false << false;
}

void TestBackup::automaticBackupAtExit()
{
    QFETCH(bool, loggedIn);
    QFETCH(bool, statementFailed);
    QFETCH(bool, autoBackup);
    QFETCH(bool, pathSet);
    QFETCH(bool, expected);
    const QString dir = m_folder->filePath(u"auto"_s);
    m_dm->WriteBoolSetting(u"AutoBackup"_s, autoBackup);
    if (pathSet)
        m_dm->WriteStringSetting(u"AutoPath"_s, dir);
    m_dm->SetLoggedIn(loggedIn);
    if (statementFailed)
        m_dm->ExecSQL(u"delete from NoSuchTable"_s);
    m_dm.reset(); // the program ends
    const QStringList files = backupFiles(dir);
    QCOMPARE(files.size(), expected ? 1 : 0);
    if (expected) {
        QVERIFY(files.first().startsWith(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + u'_'));
        QVERIFY(files.first().endsWith(u"_1.qy"_s));
        QCOMPARE(voucherCount(QDir(dir).filePath(files.first())), 6);
    }
}

void TestBackup::restoreIsStaged()
{
    FILE_ONLY("a restore is staged for the next start")
    TAccessDatabase *m = m_dm->Maintenance();
    const QString backup = m_folder->filePath(u"backup.qy"_s);
    QVERIFY(m->Backup(backup));
    m_dm->ExecSQL(u"delete from MoneyRecord"_s);

    QVERIFY2(m->Restore(backup), qPrintable(m->LastError()));
    const QString staged = TAccessDatabase::StagedRestoreName(m_folder->dataFile());
    QVERIFY(QFile::exists(staged));
    // The open connection keeps working on the data it had.
    TQuery q;
    m_dm->OpenQuery(q, u"select count(*) as n from MoneyRecord"_s);
    QCOMPARE(q.fieldValue(u"n"_s).toInt(), 0);

    // The next start puts the restored data in place and keeps what it replaced.
    m_dm.reset();
    TShareDM next(m_folder->path());
    QString error;
    QVERIFY2(next.OpenDataFile(m_folder->dataFile(), true, &error), qPrintable(error));
    const TRestoreOutcome &outcome = next.StagedRestoreOutcome();
    QCOMPARE(outcome.state, TRestoreOutcome::State::Applied);
    QVERIFY(QFileInfo(outcome.previous).fileName().contains(QRegularExpression(u"^QYBook\\.qy\\.before-restore-\\d{8}-\\d{6}$"_s)));
    QVERIFY(outcome.message.contains(outcome.previous));
    QVERIFY(!QFile::exists(staged));
    TRecordSet rows;
    QVERIFY(next.RunQuery(u"select count(*) from MoneyRecord"_s, &rows, &error));
    QCOMPARE(rows.value(0, 0).toInt(), 6);
    next.CloseConnection();
    QCOMPARE(voucherCount(outcome.previous), 0);
    // Nothing staged: nothing happens.
    QVERIFY(next.OpenDataFile(m_folder->dataFile(), true, &error));
    QCOMPARE(next.StagedRestoreOutcome().state, TRestoreOutcome::State::None);
}

void TestBackup::restoreWaitsForTheLock()
{
    FILE_ONLY("the staged restore waits for the lock of the data file")
    // A copy of the program runs on the data file; a second copy starts with a restore staged.
    TAccessDatabase *m = m_dm->Maintenance();
    const QString backup = m_folder->filePath(u"backup.qy"_s);
    QVERIFY(m->Backup(backup));
    QVERIFY(m->Restore(backup));
    TShareDM second(m_folder->path());
    QString error;
    TShareDM::OpenError code = TShareDM::OpenError::None;
    QVERIFY(!second.OpenDataFile(m_folder->dataFile(), true, &error, &code));
    QCOMPARE(code, TShareDM::OpenError::Locked);
    QCOMPARE(second.StagedRestoreOutcome().state, TRestoreOutcome::State::None);
    QVERIFY(QFile::exists(TAccessDatabase::StagedRestoreName(m_folder->dataFile())));
    // The running copy's file was not swapped under it: its next save lands in the data file.
    QCOMPARE(m_dm->ExecSQL(u"delete from MoneyRecord where MoneySerial='SZ-20090104001'"_s), 1);
    QCOMPARE(m_dm->QueryFailed(), false);
    m_dm.reset();
    QCOMPARE(voucherCount(m_folder->dataFile()), 5);

    // Once it has ended, the next start applies the restore.
    QVERIFY2(second.OpenDataFile(m_folder->dataFile(), true, &error), qPrintable(error));
    QCOMPARE(second.StagedRestoreOutcome().state, TRestoreOutcome::State::Applied);
    second.CloseConnection();
    QCOMPARE(voucherCount(m_folder->dataFile()), 6);
    QCOMPARE(voucherCount(second.StagedRestoreOutcome().previous), 5);
}

void TestBackup::restoreWaitsForOtherPrograms()
{
    FILE_ONLY("the staged restore waits for other programs to let go of the file")
    TAccessDatabase *m = m_dm->Maintenance();
    const QString backup = m_folder->filePath(u"backup.qy"_s);
    QVERIFY(m->Backup(backup));
    QVERIFY(m->Restore(backup));
    m_dm.reset();
    // Another program has the data file open (here: as its standard input).
    QProcess other;
    other.setStandardInputFile(m_folder->dataFile());
    other.start(u"sleep"_s, {u"30"_s});
    QVERIFY(other.waitForStarted());
    const QByteArray before = [&] {
        QFile f(m_folder->dataFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    TShareDM dm(m_folder->path());
    QString error;
    TShareDM::OpenError code = TShareDM::OpenError::None;
    QVERIFY(!dm.OpenDataFile(m_folder->dataFile(), true, &error, &code));
    QCOMPARE(code, TShareDM::OpenError::RestorePending);
    QVERIFY2(error.contains(QString::number(other.processId())), qPrintable(error));
    QCOMPARE(dm.StagedRestoreOutcome().state, TRestoreOutcome::State::Blocked);
    QVERIFY(QFile::exists(TAccessDatabase::StagedRestoreName(m_folder->dataFile())));
    QFile f(m_folder->dataFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    f.close();

    other.kill();
    other.waitForFinished();
    QVERIFY2(dm.OpenDataFile(m_folder->dataFile(), true, &error), qPrintable(error));
    QCOMPARE(dm.StagedRestoreOutcome().state, TRestoreOutcome::State::Applied);
}

void TestBackup::everyReplacedFileKept()
{
    FILE_ONLY("the replaced data file is kept beside it")
    // Two restores in the same second: both replaced files stay, each under its own name.
    TAccessDatabase *m = m_dm->Maintenance();
    const QString backup = m_folder->filePath(u"backup.qy"_s);
    QVERIFY(m->Backup(backup));
    m_dm.reset();
    const QString file = m_folder->dataFile();
    const QDateTime when(QDate(2024, 1, 5), QTime(18, 30, 12));
    QLockFile lock(TAccessDatabase::LockFileName(file));
    QVERIFY(lock.tryLock(0));
    QStringList kept;
    for (int run = 0; run < 2; ++run) {
        {
            TShareDM dm(m_folder->path());
            QVERIFY(dm.OpenDataFile(file));
            QCOMPARE(dm.ExecSQL(u"delete from MoneyRecord where MoneyIndex="_s + QString::number(run + 1)), 1);
        }
        QString error;
        QVERIFY2(TAccessDatabase::StageRestore(backup, file, &Schema::IsDataFile, &error), qPrintable(error));
        const TRestoreOutcome outcome = TAccessDatabase::ApplyStagedRestore(file, lock, &Schema::IsDataFile, when);
        QCOMPARE(outcome.state, TRestoreOutcome::State::Applied);
        kept << outcome.previous;
    }
    QCOMPARE(kept, (QStringList{file + u".before-restore-20240105-183012"_s, file + u".before-restore-20240105-183012-2"_s}));
    QCOMPARE(voucherCount(kept.at(0)), 5);
    QCOMPARE(voucherCount(kept.at(1)), 5);
    QCOMPARE(voucherCount(file), 6);

    // Without the lock nothing is swapped.
    lock.unlock();
    QString error;
    QVERIFY(TAccessDatabase::StageRestore(backup, file, &Schema::IsDataFile, &error));
    QCOMPARE(TAccessDatabase::ApplyStagedRestore(file, lock, &Schema::IsDataFile, when).state,
             TRestoreOutcome::State::Failed);
    QVERIFY(QFile::exists(TAccessDatabase::StagedRestoreName(file)));
}

void TestBackup::restoreRefusals()
{
    TAccessDatabase *m = m_dm->Maintenance();
    const QString staged = TAccessDatabase::StagedRestoreName(m_folder->dataFile());
    const QString junk = m_folder->filePath(u"junk.qy"_s);
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a backup");
    f.close();
    QVERIFY(!m->Restore(junk));
    QVERIFY(!m->LastError().isEmpty());
    QVERIFY(!m->Restore(m_folder->filePath(u"missing.qy"_s)));
    QVERIFY(!m->Restore(m_folder->dataFile()));
    QVERIFY(!QFile::exists(staged));
    QCOMPARE(voucherCount(m_set->target()), 6);
}

void TestBackup::stagedFileCheckedAgain()
{
    FILE_ONLY("the staged file is checked again at the next start")
    // A staged file damaged before the next start is set aside; the data file stays.
    const QString staged = TAccessDatabase::StagedRestoreName(m_folder->dataFile());
    QFile f(staged);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("garbage");
    f.close();
    m_dm.reset();
    TShareDM dm(m_folder->path());
    QString error;
    QVERIFY2(dm.OpenDataFile(m_folder->dataFile(), true, &error), qPrintable(error));
    const TRestoreOutcome &outcome = dm.StagedRestoreOutcome();
    QCOMPARE(outcome.state, TRestoreOutcome::State::Rejected);
    QVERIFY(!outcome.message.isEmpty());
    QVERIFY(!QFile::exists(staged));
    QCOMPARE(QDir(m_folder->path()).entryList({u"QYBook.qy.restore-rejected-*"_s}, QDir::Files).size(), 1);
    dm.CloseConnection();
    QCOMPARE(voucherCount(m_folder->dataFile()), 6);
}

void TestBackup::staleTemporaries()
{
    // Temporary files of backups that were killed, next to one of a backup still running.
    QProcess finished;
    finished.start(u"true"_s, QStringList());
    QVERIFY(finished.waitForStarted());
    const qint64 gone = finished.processId();
    QVERIFY(finished.waitForFinished());
    QProcess running;
    running.start(u"sleep"_s, {u"30"_s});
    QVERIFY(running.waitForStarted());
    const QString dir = m_folder->filePath(u"backups"_s);
    QVERIFY(QDir().mkpath(dir));
    const QString stale = dir + u"/.青柚流水帐备份2024-01-05.qy.tmp-%1-1"_s.arg(gone);
    const QString busy = dir + u"/.qybook_240105183012_3.qy.tmp-%1-7"_s.arg(running.processId());
    for (const QString &name : QStringList{stale, stale + u"-journal"_s, busy}) {
        QFile t(name);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write(QByteArray(64 * 1024, 'x'));
    }
    TAccessDatabase *m = m_dm->Maintenance();
    QVERIFY2(m->Backup(dir + u"/a.qy"_s), qPrintable(m->LastError()));
    QVERIFY(!QFile::exists(stale));
    QVERIFY(!QFile::exists(stale + u"-journal"_s));
    QVERIFY(QFile::exists(busy));
    running.kill();
    running.waitForFinished();

    // A backup that fails after its temporary file was written leaves none behind.
    QVERIFY(QDir().mkpath(dir + u"/taken"_s)); // a folder where the file should go
    QVERIFY(!m->Backup(dir + u"/taken"_s));
    QVERIFY(!m->LastError().isEmpty());
    const QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left, QStringList{u"a.qy"_s});
}

void TestBackup::serverRestoreIsAtOnce()
{
    if (!m_set->isServer())
        QSKIP("a data file's restore is staged for the next start (restoreIsStaged)");
    TAccessDatabase *m = m_dm->Maintenance();
    QVERIFY(m->RestoresAtOnce());
    const QString backup = m_folder->filePath(u"backup.qy"_s);
    QVERIFY2(m->Backup(backup), qPrintable(m->LastError()));
    const QList<QStringList> saved = TestSupport::TableRows(*m_dm, u"MoneyRecord"_s, u"MoneyIndex"_s);
    QCOMPARE(m_dm->ExecSQL(u"delete from MoneyRecord"_s), 6);
    QCOMPARE(m_dm->ExecSQL(u"insert into Book (BookName, BookKind, BookAdmin) values ('新账簿', '现金', '管理员')"_s), 1);

    QVERIFY2(m->Restore(backup), qPrintable(m->LastError()));
    // What it replaced is kept beside the backup, as a data file with the books as they were.
    const QString kept = m->KeptPrevious();
    QVERIFY2(QFileInfo(kept).fileName().contains(u".before-restore-"_s) && kept.endsWith(u".qy"_s), qPrintable(kept));
    QCOMPARE(QFileInfo(kept).absolutePath(), QFileInfo(backup).absolutePath());
    QVERIFY(Schema::IsDataFile(kept, nullptr));
    QCOMPARE(voucherCount(kept), 0);
    QCOMPARE(TestSupport::RawConnection(kept).scalar(u"select count(*) from Book where BookName = '新账簿'"_s).toInt(), 1);
    // At once, for this connection and for every other: nothing waits for a next start.
    QVERIFY(!QFile::exists(TAccessDatabase::StagedRestoreName(m_folder->dataFile())));
    QCOMPARE(TestSupport::TableRows(*m_dm, u"MoneyRecord"_s, u"MoneyIndex"_s), saved);
    QCOMPARE(voucherCount(m_set->target()), 6);
    TQuery q;
    m_dm->OpenQuery(q, u"select count(*) as n from Book where BookName='新账簿'"_s);
    QCOMPARE(q.fieldValue(u"n"_s).toInt(), 0);
    // New vouchers are numbered after the restored ones.
    QCOMPARE(m_dm->ExecSQL(u"insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneySum)"
                           " values ('SZ-20090107001', '财务收入', '2009-01-07', '现金', 5)"_s),
             1);
    m_dm->OpenQuery(q, u"select MoneyIndex from MoneyRecord where MoneySerial='SZ-20090107001'"_s);
    QCOMPARE(q.fieldValue(u"MoneyIndex"_s).toInt(), 7);
}

void TestBackup::serverRestoreFailsWhole()
{
    if (!m_set->isServer())
        QSKIP("a data file's restore is a whole file put in place by a rename (restoreWaitsForTheLock)");
    TAccessDatabase *m = m_dm->Maintenance();
    const QString backup = m_folder->filePath(u"backup.qy"_s);
    QVERIFY2(m->Backup(backup), qPrintable(m->LastError()));
    {
        // A backup the server cannot take in full: a text with a NUL character in the vouchers,
        // after the books and the receivables went in.
        TestSupport::RawConnection raw(backup);
        QString error;
        QVERIFY2(raw.exec(u"update MoneyRecord set MoneyRemark = 'a' || char(0) || 'b' where MoneyIndex = 5"_s, &error),
                 qPrintable(error));
    }
    QVERIFY(Schema::IsDataFile(backup, nullptr));
    QCOMPARE(m_dm->ExecSQL(u"delete from MoneyRecord where MoneyIndex = 1"_s), 1);
    QMap<QString, QList<QStringList>> before;
    const QStringList tables{u"Book"_s, u"GetPayRecord"_s, u"MoneyRecord"_s, u"LoginUser"_s, u"Parameter"_s};
    for (const QString &t : tables)
        before.insert(t, TestSupport::TableRows(*m_dm, t, u"1"_s));

    // Through the program's own dialogs: asked, confirmed, told that nothing changed.
    m_dm->SetNextFileName(backup);
    m_dm->SetNextMessageBoxAnswer(mrYes);
    m_dm->SetNextMessageBoxAnswer(mrOk);
    QVERIFY(!m_dm->RestoreData());
    QCOMPARE(m_dm->MessageLog().size(), 2);
    QVERIFY2(m_dm->MessageLog().last().startsWith(u"数据恢复失败，服务器上的账目没有任何改变：\r\n"_s),
             qPrintable(m_dm->MessageLog().last()));
    QVERIFY(m_dm->MessageLog().last().contains(u"MoneyRecord"_s));
    for (const QString &t : tables)
        QCOMPARE(TestSupport::TableRows(*m_dm, t, u"1"_s), before.value(t));
    QCOMPARE(voucherCount(m_set->target()), 5);
    // The server kept its books, so no copy of them is left lying about.
    QCOMPARE(QDir(m_folder->path()).entryList({u"*.before-restore-*"_s}, QDir::Files), QStringList());
}

void TestBackup::restoreFromTheProgram()
{
    // A backup with all six vouchers; one is deleted after it.
    const QString backup = m_folder->filePath(u"backup.qy"_s);
    QVERIFY2(m_dm->Maintenance()->Backup(backup), qPrintable(m_dm->Maintenance()->LastError()));
    QCOMPARE(m_dm->ExecSQL(u"delete from MoneyRecord where MoneyIndex = 1"_s), 1);
    m_dm.reset(); // the program takes the data file for itself
    TestSupport::UseHome(m_folder->filePath(u"home"_s));

    TShareDM dm(m_folder->path());
    dm.UrlOpener = [](const QUrl &) { return true; };
    TFormMain form(dm);
    TestSupport::WhenShown<TFormLogin>([](TFormLogin *login) {
        login->cbxUserName->setCurrentIndex(login->cbxUserName->findText(u"管理员"_s));
        QTest::mouseClick(login->btnOK, Qt::LeftButton);
    });
    form.show();
    QTRY_VERIFY(dm.LoggedIn());
    QCOMPARE(dm.IsServer(), m_set->isServer());
    QVERIFY(form.ActionRestoreData->isEnabled());

    // Cancelled: nothing changes, nothing restarts.
    dm.SetNextFileName(backup);
    dm.SetNextMessageBoxAnswer(mrCancel);
    form.ActionRestoreData->trigger();
    QVERIFY(form.isVisible());
    QVERIFY(!form.RestartRequested());
    const QString asked = dm.MessageLog().last();
    if (m_set->isServer()) {
        // Warned before anything happens: every PC's books, the others should close the program.
        QVERIFY2(asked.contains(u"替换数据库服务器上的全部账目"_s) && asked.contains(u"所有使用这套账的电脑"_s)
                     && asked.contains(u"请先让其他电脑上的青柚流水帐退出"_s) && asked.endsWith(u"确定要现在恢复吗？"_s),
                 qPrintable(asked));
        QVERIFY(asked.contains(QDir::toNativeSeparators(backup)));
        QCOMPARE(voucherCount(m_set->target()), 5);
    } else {
        QCOMPARE(asked, u"恭喜您：数据恢复成功，但要重启软件数据才会生效。是否现在重启软件？"_s);
        QVERIFY(QFile::remove(TAccessDatabase::StagedRestoreName(dm.DataFileName())));
    }

    // Confirmed: the server's data is replaced at once and said so; either way the program starts
    // again to show the restored data.
    dm.SetNextFileName(backup);
    dm.SetNextMessageBoxAnswer(mrYes);
    if (m_set->isServer())
        dm.SetNextMessageBoxAnswer(mrOk);
    form.ActionRestoreData->trigger();
    QTRY_VERIFY(!form.isVisible());
    QVERIFY(form.RestartRequested());
    if (m_set->isServer()) {
        QCOMPARE(voucherCount(m_set->target()), 6);
        QVERIFY2(dm.MessageLog().last().startsWith(u"恭喜您：数据恢复成功！\r\n服务器上的账目已换成备份文件中的数据"_s),
                 qPrintable(dm.MessageLog().last()));
        // It says where the books it replaced are kept (five vouchers then).
        const QString kept = dm.MessageLog().last().section(u"原来的数据保存在："_s, 1).section(u"\r\n"_s, 0, 0);
        QVERIFY2(QFile::exists(kept), qPrintable(dm.MessageLog().last()));
        QCOMPARE(voucherCount(kept), 5);
    }
    dm.CloseConnection();
    TShareDM next(m_folder->path());
    QString error;
    const QString target = next.StartTarget(&error);
    QVERIFY2(next.OpenDataFile(target, true, &error), qPrintable(error));
    TQuery q;
    next.OpenQuery(q, u"select count(*) as n from MoneyRecord"_s);
    QCOMPARE(q.fieldValue(u"n"_s).toInt(), 6);
}

QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
