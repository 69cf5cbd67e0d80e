#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class QLockFile;

// One odometer step of a voucher number: from the last character leftwards a digit steps
// 0..9 and a letter a..z / A..Z, wrapping; other characters are passed over. The walk stops at
// the first character that stepped without wrapping ("SZ-20240105A9" -> "SZ-20240105B0").
QString IncrementSerial(const QString &serial);

// The next voucher number of a day from `serials`, the numbers that contain the day's `stem`
// (prefix + yyyyMMdd), greatest text first. A day's own numbers are the stem followed by
// digits: the next is the greatest of them, taken as a number, plus one, written with at
// least `digits` digits, so the 1000th voucher continues as stem + "1000" instead of carrying
// into the date. A typed number that sorts above them all is stepped by IncrementSerial as
// long as the step stays on that day. The result is never one of `serials` (without case).
QString NextDaySerial(const QStringList &serials, const QString &stem, int digits);

// Where the automatic-backup ring keeps its numbers: a settings file named after the program,
// or "Setting.ini" (section Config) beside the program when that store cannot be used.
class TBackupBook
{
public:
    TBackupBook(const QString &appPath, const QString &exeBaseName);

    QString read(const QString &name) const;
    void write(const QString &name, const QString &value);
    // The file the values went to last (for messages and tests).
    QString location() const { return m_location; }

private:
    QString m_appPath;
    QString m_exeBaseName;
    mutable QString m_location;
};

// Knows how to back up and restore the database a connection points to, and runs the ring of
// automatic backups when the program ends.
class TDatabase
{
public:
    // appPath ends with '/'; both default to the running program's folder and base name.
    explicit TDatabase(const QString &appPath = QString(), const QString &exeBaseName = QString());
    virtual ~TDatabase();
    TDatabase(const TDatabase &) = delete;
    TDatabase &operator=(const TDatabase &) = delete;

    bool AutoBackup = true;
    int AutoNumber = 10;
    QString BackupDirectory; // default: program folder + "Backup/"
    QString AutoPrefix;      // default: program base name
    QString AutoExt = QStringLiteral(".backup");

    virtual void SetConnection(const QString &connectionName);
    QString Connection() const { return m_connectionName; }
    virtual QString GetDatabaseName() const { return QString(); }
    virtual bool Backup(const QString &fileName);
    virtual bool Restore(const QString &fileName);

    // The ring: the next slot gets a new file; the slot's previous file goes only once the new
    // one exists. Does nothing unless AutoBackup is on and the folder exists or can be made.
    // Returns the file written, or empty text.
    QString RunAutoBackup();

    QString LastError() const { return m_lastError; }
    TBackupBook &Book() { return m_book; }
    // Tests pin the clock that names the backup files.
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

protected:
    void setLastError(const QString &text) { m_lastError = text; }
    QString m_connectionName;

private:
    TBackupBook m_book;
    QString m_lastError;
    std::function<QDateTime()> m_clock;
};

// What became of a restore staged beside the data file, when the program started.
struct TRestoreOutcome
{
    enum class State {
        None,     // nothing was staged
        Applied,  // the staged data replaced the data file; the old one is kept as `previous`
        Rejected, // the staged file did not pass the check and was set aside
        Blocked,  // another program has the data file open: still staged, nothing changed
        Failed    // the files could not be swapped: the data file is as it was
    };
    State state = State::None;
    QString previous; // where the replaced data file went (Applied)
    QString message;  // what to tell the person (every state but None)
};

// The local data file. Backups are consistent snapshots taken through the open connection
// (never a copy of a file that is open for writing); a restore is checked and staged beside the
// data file and replaces it at the next start, while that start holds the data file's lock.
class TAccessDatabase : public TDatabase
{
public:
    using Validator = std::function<bool(const QString &fileName, QString *error)>;

    explicit TAccessDatabase(const QString &appPath = QString(), const QString &exeBaseName = QString());

    void SetConnection(const QString &connectionName) override;
    QString GetDatabaseName() const override { return m_dataSource; }
    QString DataSource() const { return m_dataSource; }
    bool Backup(const QString &fileName) override;
    bool Restore(const QString &fileName) override;

    // Decides whether a file is a data file; the restore refuses anything else.
    void SetValidator(Validator validator) { m_validator = std::move(validator); }
    // Where the data is no SQLite file (a server database), what writes a consistent copy of it as a
    // data file, and what replaces its data by a data file's (a restore, at once: a server has no
    // next start to wait for).
    // `keptName` names the copy of the replaced books ("NAME.before-restore-….qy", beside the backup
    // being restored): a restore never loses what it replaces.
    using Writer = std::function<bool(const QString &fileName, QString *error)>;
    void SetServerCopy(Writer writeCopy, Writer restoreFrom, const QString &keptName)
    {
        m_writeCopy = std::move(writeCopy);
        m_restoreFrom = std::move(restoreFrom);
        m_keptName = keptName;
    }
    bool RestoresAtOnce() const { return bool(m_restoreFrom); }
    // Where the last restore at once kept the data it replaced.
    QString KeptPrevious() const { return m_keptPrevious; }
    // "FOLDER/NAME.before-restore-yyyyMMdd-HHmmss.qy" (with "-2"… when taken).
    static QString KeptServerDataName(const QString &folder, const QString &name, const QDateTime &when);

    // The lock a program holds while it has the data file open ("QYBook.qy.lock").
    static QString LockFileName(const QString &dataFile);
    // Checks `source` and writes a clean copy of it beside `dataFile` as the staged restore.
    static bool StageRestore(const QString &source, const QString &dataFile, const Validator &validator,
                             QString *error);
    static QString StagedRestoreName(const QString &dataFile);
    // Where a restore keeps the data file it replaces: "NAME.before-restore-yyyyMMdd-hhmmss",
    // with "-2", "-3"... added when that name is taken, so no earlier one is ever overwritten.
    static QString PreviousDataName(const QString &dataFile, const QDateTime &when);
    // Applies a staged restore: only while `lock` (LockFileName of the data file) is held and
    // no other program has the data file open. A staged file that fails the validator is set
    // aside. The data file being replaced is first recovered from a crash's journal, then kept
    // under PreviousDataName.
    static TRestoreOutcome ApplyStagedRestore(const QString &dataFile, const QLockFile &lock,
                                              const Validator &validator,
                                              const QDateTime &now = QDateTime::currentDateTime());

private:
    QString m_dataSource;
    Validator m_validator;
    Writer m_writeCopy;
    Writer m_restoreFrom;
    QString m_keptName;
    QString m_keptPrevious;
};

// The file behind the main database of an open connection (whatever form its name was given in).
QString DatabaseFilePath(const QString &connectionName);

// Writes a consistent snapshot of the database on `connectionName` to `fileName`, through a
// hidden temporary file in the same folder (".NAME.tmp-PID-N") that is checked (quick_check)
// and renamed over the target only when complete. Temporary files of earlier backups into that
// folder whose process is gone are removed first; a failure leaves no temporary file behind.
// `writeCopy`, when given, writes the snapshot instead (a database that is no SQLite file).
bool SnapshotDatabase(const QString &connectionName, const QString &fileName, QString *error,
                      const std::function<bool(const QString &fileName, QString *error)> &writeCopy = {});

// Removes the temporary backup files in `folder` whose process is gone; returns their names.
QStringList RemoveStaleTemporaries(const QString &folder);

// The processes other than this one that have `fileName` open (from /proc; processes of other
// users that cannot be looked into are not seen).
QList<qint64> ProcessesUsingFile(const QString &fileName);

// Opens a database file for writing once, which rolls back what a writer that crashed left in
// its journal. Never creates the file.
bool RecoverJournal(const QString &fileName, QString *error);
