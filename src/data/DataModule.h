#pragma once

#include "JetSql.h"
#include "LoginUser.h"
#include "RecordSet.h"
#include "Schema.h"
#include "Settings.h"
#include "SqlText.h"
#include "xUtils.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>

#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QLockFile;
class QWidget;
class TAccessDatabase;
class TReportGrid;

// Message box kinds, buttons and results as the screens use them.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };
enum TMsgDlgButton { mbYes = 0x1, mbNo = 0x2, mbOK = 0x4, mbCancel = 0x8 };
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<file>;Jet OLEDB:Database Password=<password>"
QString BuildJetConnectionString(const QString &fileName, const QString &password);
// The value of one key of such a string ("Data Source"), compared without case; empty if absent.
QString ConnectionStringValue(const QString &connectionString, const QString &key);

// One column value of a row written by TShareDM::PostRow.
struct TFieldValue
{
    QString name;
    QVariant value;
};

// The shared data module: the one connection, its scratch queries, the settings store, the
// run-time flags, the logged-in user and the operations every screen and the admin tool share.
class TShareDM : public QObject
{
    Q_OBJECT
public:
    // appPath is the program folder (default: the executable's folder).
    explicit TShareDM(const QString &appPath = QString(), QObject *parent = nullptr);
    // Runs the automatic backup when a user logged in, the connection is open and no
    // statement failed; always frees the maintenance object and closes the connection.
    ~TShareDM() override;

    // --- connection ---------------------------------------------------------------------
    enum class OpenError {
        None,
        Missing, // no data file
        Locked, // another copy of the program has it open
        LockUnavailable, // the lock file cannot be made (read-only folder or medium)
        NotDataFile,
        Damaged,
        Foreign, // schema objects this program does not create
        Newer, // made by a later version
        Busy, // locked by another program for longer than we wait
        NeedsRecovery, // a crash left a journal (only read-only opens meet it)
        RestorePending, // a staged restore waits for another program to let go of the file
        NeedsPassword, // the server wants a password that ~/.pgpass does not give (SetServerPassword)
        Other
    };
    static OpenError OpenErrorOf(Schema::Health health);
    // The message of a refused open: the file and every problem found.
    static QString OpenErrorText(OpenError code, const QString &file, const QStringList &problems);
    // Opens the data file named by a connection string. The file is never created. With
    // `exclusive` the file is also locked against a second program (and against a restore
    // by the admin tool) until the connection closes, and a restore staged in the last run is
    // applied once the lock is held (StagedRestoreOutcome tells how that went).
    bool OpenConnection(const QString &connectionString, bool exclusive = false, QString *error = nullptr,
                        OpenError *code = nullptr);
    // `fileName` may also be a server's connection URI (postgresql://...).
    bool OpenDataFile(const QString &fileName, bool exclusive = false, QString *error = nullptr,
                      OpenError *code = nullptr);
    // The password for the next server connection when the URI and ~/.pgpass give none; kept in
    // memory only.
    void SetServerPassword(const QString &password) { m_serverPassword = password; }
    // Whether the data lives on a server (PostgreSQL) rather than in a file.
    bool IsServer() const;
    // The dialect the statements are translated to on this connection.
    JetSql::Dialect Dialect() const { return m_dialect; }
    void CloseConnection();
    const TRestoreOutcome &StagedRestoreOutcome() const { return m_restoreOutcome; }
    // Takes the lock a program holds on its data file; the kind of failure and its message
    // tell a second copy of the program apart from a folder where no lock can be made.
    static OpenError LockDataFile(QLockFile &lock, const QString &dataFile, QString *error);
    bool IsConnected() const;
    QString ConnectionName() const { return m_connectionName; }
    QSqlDatabase Database() const;
    QString DataFileName() const { return m_dataFile; }

    QString GetAppPath() const { return m_appPath; }
    // The data file of the program folder.
    QString DefaultDataFile() const { return m_appPath + QStringLiteral("QYBook.qy"); }
    // "QYBook.conn" beside the program: one line, a server's connection URI. When it is there the
    // program works on that server instead of the data file.
    QString ConnectionFile() const { return m_appPath + QStringLiteral("QYBook.conn"); }
    // What the program opens at start: the connection file's URI, else the data file. Empty with
    // the reason in *error for a connection file that cannot be used (unreadable, no URI, or a
    // password written in it).
    QString StartTarget(QString *error = nullptr) const;
    static QString DatabasePassword() { return QStringLiteral("Pelmarosti"); }
    // No drive letters here: the user's home folder, ending with '/'.
    static QString LastFixedDrive();

    // --- run-time flags -----------------------------------------------------------------
    QDate WorkDate() const { return m_workDate; }
    void SetWorkDate(const QDate &date) { m_workDate = date; }
    bool QueryFailed() const { return m_queryFailed; }
    void SetQueryFailed(bool value) { m_queryFailed = m_queryFailed || value; }
    bool LoggedIn() const { return m_loggedIn; }
    void SetLoggedIn(bool value) { m_loggedIn = value; }
    TLoginUser &LoginUser() { return m_loginUser; }
    const TLoginUser &LoginUser() const { return m_loginUser; }

    // --- maintenance ----------------------------------------------------------------------
    void CreateMaintenance();
    TAccessDatabase *Maintenance() const { return m_maintenance.get(); }
    // The file name proposed by "备份数据": 青柚流水帐备份yyyy-MM-dd
    static QString ProposedBackupName(const QDate &today);
    // "delete from Book": every book with its vouchers; users and input lists stay.
    int ClearData() { return ExecSQL(QStringLiteral("delete from Book")); }

    // --- settings store -------------------------------------------------------------------
    bool ReadBoolSetting(const QString &name, bool defaultValue) const;
    QString ReadStringSetting(const QString &name, const QString &defaultValue) const;
    bool WriteBoolSetting(const QString &name, bool value);
    bool WriteStringSetting(const QString &name, const QString &value);
    TSettingsStore &Settings() { return m_settings; }

    // --- statements -----------------------------------------------------------------------
    // Runs a statement into a query component. A failure is swallowed: the query stays
    // closed, QueryFailed is set for the rest of the run and LastSqlError tells why. A reusable
    // query already open with the same statement over unchanged data keeps its result. True
    // when the query is open afterwards.
    bool OpenQuery(TQuery &query, const QString &sql);
    // Runs a statement that returns no rows; the rows it changed, 0 on failure (QueryFailed set).
    int ExecSQL(const QString &sql);
    // The same without swallowing: for the admin tool and callers that report errors.
    bool RunQuery(const QString &sql, TRecordSet *rows, QString *error);
    bool RunCommand(const QString &sql, int *rowsAffected, QString *error);
    QString LastSqlError() const { return m_lastSqlError; }
    // Records a statement failure the way OpenQuery does (for operations built on RunQuery). A
    // statement the user cancelled is no failure and is only logged.
    void NoteFailedStatement(const QString &error, const QString &sql);
    // What to tell the person about a statement that failed with `error`. On a server whose
    // connection was lost (it restarted, the network dropped it) that is said in plain words and
    // a new connection is made, so that doing it again can work; otherwise `error` as it is.
    QString ExplainFailure(const QString &error);
    // Runs one plain SQL statement (not the program's dialect) with its values bound to the
    // "?" marks, so typed text never becomes part of the statement.
    bool RunBound(const QString &sql, const QVariantList &values, int *rowsAffected, QString *error);
    // Changes that must happen together: all of them or none.
    bool BeginTransaction(QString *error);
    bool CommitTransaction(QString *error);
    void RollbackTransaction();

    // Whether the running totals (Totals) can stand in for sums up to a date: every data file this
    // module opens has been brought to the schema that keeps them.
    bool HasTotals() const;

    // The state of the data now (see SqliteDataStamp); a result read at an equal stamp is
    // still current.
    TDataStamp DataStamp() const;
    // Whether `query` holds the result of `sql` over the data as it is now.
    bool IsCurrent(const TQuery &query, const QString &sql) const;

    // While set, `handler` is called about every millisecond a statement works; returning false
    // cancels that statement, which then fails with WasCancelled() true. Statements started
    // while the handler runs are refused (the connection is busy). Empty removes it.
    void SetProgressHandler(std::function<bool()> handler);
    bool WasCancelled() const { return m_cancelled; }
    // Inside a running statement's progress call: the connection takes no other statement.
    bool IsBusy() const { return m_inProgress; }

    // Every statement run through RunQuery is appended (in the engine's dialect) while a trace
    // list is set; the benchmark replays them. Null stops tracing.
    void SetStatementTrace(QStringList *trace) { m_trace = trace; }

    // Inserts (keyValue 0) or updates the row `keyValue` of `table` with bound values.
    // Returns the row's key, or -1 with *error set. With `expected` (the row as it was read, see
    // ReadRow) an update happens only while the row is still so: several PCs may work on the same
    // books, and a change made meanwhile by another is never overwritten unseen
    // (LastWriteConflict tells).
    qint64 PostRow(const QString &table, const QString &keyField, qint64 keyValue,
                   const QList<TFieldValue> &values, QString *error = nullptr,
                   const QList<TFieldValue> *expected = nullptr);
    // Deletes the row `keyValue` while it is still as `expected` says (empty: whatever it holds).
    bool DeleteRow(const QString &table, const QString &keyField, qint64 keyValue,
                   const QList<TFieldValue> &expected, QString *error = nullptr);
    // Every field of one row as it is stored now, the key left out; empty when there is no such row.
    QList<TFieldValue> ReadRow(const QString &table, const QString &keyField, qint64 keyValue);
    // Why the last PostRow or DeleteRow did not write.
    enum class WriteConflict {
        None,
        Duplicate, // a unique value (a serial, a name) is taken
        Changed, // someone changed the row since it was read
        Gone // someone deleted it
    };
    WriteConflict LastWriteConflict() const { return m_lastConflict; }
    // Inserts a new voucher whose `serialField` holds a serial proposed by NextSerial. When another
    // PC saved a voucher under that serial meanwhile, the day's next free serial is taken instead;
    // *serial gets the serial saved. The key, or -1 with *error set.
    qint64 PostNewVoucher(const QString &table, const QString &keyField, const QString &serialField,
                          const QString &prefix, const QDate &date, QList<TFieldValue> values, QString *serial,
                          QString *error = nullptr);

    // The general scratch queries of the screens; their results last until the next use.
    TQuery ADOQueryTemp;
    TQuery ADOQueryTemp2;

    // --- lists, checks and serials ----------------------------------------------------------
    // Appends Prefill's items (split at ',', ';' and '|'), then the Field values of the rows of
    // `sql` that are not empty and not yet present (compared without case).
    void LoadDistinctValues(QStringList &strings, const QString &sql, bool clear, const QString &prefill,
                            const QString &field);
    // The statement behind FillDistinctList: distinct values of Field, ordered.
    static QString DistinctListSql(const QString &table, const QString &field, const QString &condition);
    // The values FillDistinctList puts into a list control.
    QStringList DistinctValues(const QString &table, const QString &field, const QString &condition,
                               const QString &prefill);
    // The values of one input list ("收支种类", "业务员", "支付方式").
    QStringList ParameterValues(const QString &parameterName, const QString &prefill);
    static QString ParameterCondition(const QString &parameterName);

    // The query of CheckUnique: true when `text` is already used in Field by a row other than
    // the one being edited (keyValue; 0 for a new row). An unchanged value of the edited row
    // is never reported.
    bool ValueTaken(const QString &table, const QString &field, const QString &text, qint64 keyValue);
    // The auto-number key column of a table.
    QString KeyField(const QString &table) const;
    // A column's name as the schema spells it (a server reports unquoted names in lower case).
    static QString SchemaSpelling(const QString &name);

    // Prefix + date as yyyyMMdd + counter: the day's greatest counter plus one (1 on a day
    // without vouchers), with at least `digits` digits; never a serial already taken
    // (NextDaySerial).
    QString NextSerial(const QString &table, const QString &field, const QDate &date, const QString &prefix,
                       int digits);
    // The numbers NextSerial steps from: those containing prefix + yyyyMMdd, greatest first.
    QStringList DaySerials(const QString &table, const QString &field, const QDate &date, const QString &prefix);

    // Condition fragments (one implementation in SqlText; here for the screens' convenience).
    static QString InStrCondition(const QString &field, const QString &value, const QString &prefix)
    {
        return SqlText::InStrCondition(field, value, prefix);
    }
    static QString BetweenDatesCondition(const QString &field, const QString &fromText, const QString &toText,
                                         const QString &prefix)
    {
        return SqlText::BetweenDatesCondition(field, fromText, toText, prefix);
    }
    static QString UpToDateCondition(const QString &field, const QString &dateText, const QString &prefix)
    {
        return SqlText::UpToDateCondition(field, dateText, prefix);
    }
    static QString OnDateCondition(const QString &field, const QString &dateText, const QString &prefix)
    {
        return SqlText::OnDateCondition(field, dateText, prefix);
    }

    // Stores a user's password enciphered (empty text: no password). False when the password
    // breaks TLoginUser::PasswordProblem's rule, the user does not exist or the write failed.
    bool SetUserKey(const QString &userName, const QString &password, QString *error = nullptr);

    // --- widget-facing operations (defined with the forms, in the GUI library) ---------------
    // A modal message box with Chinese captions; returns the TModalResult of the pressed button
    // (closing it counts as Cancel). `defaultButton` (one of `buttons`) is the one Enter presses,
    // by default 确定 or 是; a confirmation that deletes or replaces data names the safe one.
    // Tests answer it through SetNextMessageBoxAnswer.
    int ShowMessageBox(const QString &msg, TMsgDlgType type, int buttons, int helpCtx = 0, int defaultButton = 0);
    // Fills a combo box or list widget with the distinct values of a column (prefill first);
    // the first item is selected when there is one.
    void FillDistinctList(QWidget *control, const QString &table, const QString &field, const QString &condition,
                          const QString &prefill, bool clear);
    void FillParameterList(QComboBox *combo, const QString &parameterName, const QString &prefill);
    // The input checks: false (the command ends) after a balloon at the control, which gets the
    // focus with its text selected.
    bool CheckUnique(QLineEdit *edit, const QString &table, const QString &field, const QString &message,
                     qint64 keyValue);
    bool RequireText(QWidget *control, const QString &message, int icon = 1, const QString &title = QString());
    // The same for any other refused input: focus, text selected, balloon; always false.
    bool RejectInput(QWidget *control, const QString &message, int icon = 1, const QString &title = QString());
    // Resets an editor: date pickers to today, pick-only lists to their first item, editable
    // lists and edits emptied.
    void ClearInputs(QWidget *form);
    static void SetControlsEnabled(const QList<QWidget *> &controls, bool value);
    static void SetControlsHint(const QList<QWidget *> &controls, const QString &hint);
    // The voucher rights: false after telling the user he lacks the right.
    bool CheckCreateRight();
    bool CheckModifyRight();
    bool CheckDeleteRight();
    // The balloon tip at a control; an empty title with an icon becomes "青柚流水帐".
    void ShowBalloon(QWidget *control, const QString &text, int icon, const QString &title);
    QObject *Balloon() const { return m_balloon.get(); }
    // "备份数据" and "恢复数据": ask for a file, do it, report. RestoreData returns true when the
    // user wants to restart now.
    void BackupDataAs();
    bool RestoreData();
    // The report grids' shared operations: the title-click sort (ascending, descending,
    // unsorted, on the rows already fetched) and a column bound to a field of the grid's
    // query (nothing when the query lacks the field). The striped rows are the grid's own
    // drawing (StripedRowColor).
    void SortByTitle(TReportGrid *grid, int column);
    bool AddGridColumn(TReportGrid *grid, const QString &fieldName, const QString &caption, int width, bool visible,
                       int footerValueType, const QString &displayFormat);

    // "导出Excel": the grid's visible data columns, under their on-screen titles, in the order
    // the statement returned the rows, written to a workbook that opens in the desktop's
    // spreadsheet program. Nothing for a closed or empty grid or fewer than two columns. A long
    // export shows its progress and can be cancelled (nothing is written then). Returns the file
    // written (empty when nothing was exported).
    QString ExportGrid(TReportGrid *grid);
    // "打印列表": a print preview of the grid as it shows (columns in their order and widths,
    // rows in their order, the footer's totals) under the company header and `billKind`
    // ("收支单据报表", "待收待付报表", "财务统计"); from the preview the person prints or saves a
    // PDF. Nothing for a closed or empty grid; a missing or broken page template is a message.
    void PrintGrid(TReportGrid *grid, const QString &billKind);
    // Runs `work` (statements of this module) with a progress dialog that appears when it runs
    // longer than ProgressDelayMs; its cancel button stops the running statement. False when the
    // user cancelled.
    bool RunWithProgress(const QString &label, const std::function<void()> &work);
    // How long work may run before its progress dialog appears (tests make it 0).
    int ProgressDelayMs = 1000;
    // The folder exported workbooks go to.
    static QString ExportFolder();

    // File and folder pickers (tests answer them through SetNextFileName; empty text = cancelled).
    QString GetSaveFileName(const QString &title, const QString &proposedName, const QString &filter,
                            const QString &defaultSuffix);
    QString GetOpenFileName(const QString &title, const QString &filter);
    QString GetExistingDirectory(const QString &title, const QString &start);
    // Asks for a server's password (never stored); *ok false when the person cancelled. `again`:
    // the last answer was refused, and the question says so. Tests answer it through
    // SetNextPassword (a null text cancels).
    QString AskServerPassword(const QString &server, bool *ok, bool again = false);
    void SetNextPassword(const QString &password) { m_nextPasswords.append(password); }

    // Opens a web page or a file in the desktop's program for it (tests replace the opener).
    // False when that failed at once; `onFailure` runs when it fails, at once or when the
    // desktop's opener gives up a moment later.
    bool OpenUrl(const QUrl &url, const std::function<void()> &onFailure = {});
    // The same for a page the user asked for (`what` names it: "帮助页面", "网页"): a page that
    // is missing or that no program opens gets a message with its path or address.
    bool OpenPage(const QUrl &url, const QString &what);
    std::function<bool(const QUrl &)> UrlOpener;
    QList<QUrl> OpenedUrls() const { return m_openedUrls; }

    // Hooks for tests: the next message boxes and pickers are answered without being shown.
    void SetNextMessageBoxAnswer(int result) { m_nextAnswers.append(result); }
    void SetNextFileName(const QString &fileName) { m_nextFileNames.append(fileName); }
    QStringList MessageLog() const { return m_messageLog; }
    void ClearMessageLog() { m_messageLog.clear(); }
    // The filter of the backup and restore file dialogs.
    static QString FileFilter() { return QStringLiteral("QYBook Database Files(*.qy)"); }

    // --- password cipher ------------------------------------------------------------------
    static QString EncryptText(const QString &text);
    static std::optional<QString> DecryptText(const QString &stored, QString *error = nullptr);

private:
    bool fail(OpenError code, const QString &text, QString *error, OpenError *codeOut);
    bool openServer(const QString &uri, QString *error, OpenError *code);
    static void restoreNameCase(TRecordSet &rows, const QString &sql);
    TDataStamp serverDataStamp() const;
    // A translated statement run on the server through the progress handler.
    bool readServerRows(const QString &translated, TRecordSet *rows, QString *error, int *changes);

    QString m_appPath;
    QString m_connectionName;
    QString m_dataFile;
    QString m_serverPassword;
    WriteConflict m_lastConflict = WriteConflict::None;
    JetSql::Dialect m_dialect = JetSql::Dialect::SQLite;
    qint64 m_opening = 0; // numbers the connections this process opened (see DataStamp)
    QDate m_workDate;
    bool m_queryFailed = false;
    bool m_loggedIn = false;
    QString m_lastSqlError;
    QStringList *m_trace = nullptr;
    std::function<bool()> m_progress;
    std::function<bool()> m_progressHook; // what SQLite calls: m_progress, marked busy
    bool m_inProgress = false;
    bool m_cancelled = false;
    TLoginUser m_loginUser;
    TSettingsStore m_settings;
    std::unique_ptr<TAccessDatabase> m_maintenance;
    std::unique_ptr<QLockFile> m_lock;
    TRestoreOutcome m_restoreOutcome;
    // The module's own scratch query for lists, checks and serials.
    TQuery m_scratch;
    // PostRow's prepared inserts, by statement, while the connection is open.
    QHash<QString, std::shared_ptr<QSqlQuery>> m_inserts;
    // The balloon tip, made by the GUI side on first use.
    std::unique_ptr<QObject> m_balloon;
    QList<int> m_nextAnswers;
    QStringList m_nextFileNames;
    QStringList m_nextPasswords;
    QStringList m_messageLog;
    QList<QUrl> m_openedUrls;
};
