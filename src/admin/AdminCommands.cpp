/*
 * Runs the qybook-admin command line. Run picks a subcommand by the first argument and passes the
 * rest to a cmd function. That function parses them with Args, checks counts and option values,
 * opens the data file or server database through openData, and writes results to io.out and
 * messages to io.err. Exit codes are 0 on success, 1 from failure and 2 from usageError, which
 * also prints Usage. Report commands first log in a user through openReport, so rows follow that
 * user's visibility, then print tab-separated text or a PDF; helpers return -1 to mean "go on" and
 * an exit code otherwise.
 */
#include "AdminCommands.h"

#include "Bench.h"
#include "BookData.h"
#include "BillImport.h"
#include "CnCalendar.h"
#include "DataCopy.h"
#include "DataModule.h"
#include "DemoData.h"
#include "ExportToExcelUnit.h"
#include "MoneyReport.h"
#include "ReportPrint.h"
#include "ReportQueries.h"
#include "ReportStatements.h"
#include "Schema.h"
#include "ServerUri.h"
#include "SettingOperations.h"
#include "SqliteFunctions.h"
#include "Statistics.h"
#include "xUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLockFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <functional>

#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace AdminCommands {

namespace {

// Every message in the file is looked up under the single translation context "qybook-admin"; it
// is a free function because none of these helpers belongs to a QObject class.
QString tr(const char *text)
{
    return QCoreApplication::translate("qybook-admin", text);
}

// Splits "--name value" options (and bare "--flag" switches) from positional arguments.
struct Args
{
    // Arguments that do not start with "--", in the order given; commands address them by
    // position, so a subcommand word such as "money" counts as one of them.
    QStringList positional;
    // Values of the options named in valueOptions, keyed without the dashes; a repeated option
    // keeps its last value because insert replaces the earlier one.
    QMap<QString, QString> options;
    // Switches named in flagOptions; a repeated switch is appended again, which is harmless since
    // callers only test contains.
    QStringList flags;
    // Empty on success; the first bad argument sets it and parsing stops there, so positional,
    // options and flags may then be incomplete and must not be used.
    QString error;

    // A single pass takes each argument once. For example, ["f.qy","--runs","5","--json"] with
    // runs as a value option and json as a flag gives positional ["f.qy"], options {runs:"5"} and
    // flags ["json"]. A value option takes the next argument even if it starts with "--". A
    // single-dash argument such as "-h" is positional.
    Args(const QStringList &arguments, const QStringList &valueOptions, const QStringList &flagOptions)
    {
        for (qsizetype i = 0; i < arguments.size(); ++i) {
            const QString &a = arguments.at(i);
            if (a.startsWith(u"--"_s)) {
                const QString name = a.mid(2);
                if (valueOptions.contains(name)) {
                    // A value option as the last argument has nothing to take, so parsing ends
                    // with an error instead of reading past the list.
                    if (i + 1 >= arguments.size()) {
                        error = tr("选项 %1 缺少取值").arg(a);
                        return;
                    }
                    options.insert(name, arguments.at(++i));
                } else if (flagOptions.contains(name)) {
                    flags << name;
                } else {
                    error = tr("未知选项 %1").arg(a);
                    return;
                }
            } else {
                positional << a;
            }
        }
    }
};

// Exit code 2 separates a wrong call from a failed operation; the full usage text follows the
// message so the caller sees the accepted forms.
int usageError(Io &io, const QString &message)
{
    io.err << u"qybook-admin: "_s << message << u'\n' << Usage();
    return 2;
}

// Exit code 1: the call was well formed but the work could not be done; unlike usageError, no
// usage text follows.
int failure(Io &io, const QString &message)
{
    io.err << u"qybook-admin: "_s << message << u'\n';
    return 1;
}

// Declared ahead because openData prompts with it before its definition further down.
QString readSecret(Io &io, const QString &prompt, bool interactive);

// Opens a data file for a command; the message says what is wrong with it. A server whose password
// ~/.pgpass does not give is asked for it on the terminal (without echo), and only there: without
// a terminal nobody could answer, and the command fails at once.
bool openData(TShareDM &dm, const QString &file, Io &io)
{
    QString error;
    TShareDM::OpenError code = TShareDM::OpenError::None;
    bool opened = dm.OpenDataFile(file, false, &error, &code);
    // Retries at most three times, and only while the open keeps reporting NeedsPassword and
    // standard input is a terminal; any other error ends the loop at once with that error.
    for (int attempt = 0; !opened && code == TShareDM::OpenError::NeedsPassword && attempt < 3
                          && ::isatty(STDIN_FILENO);
         ++attempt) {
        // Shown from the second prompt on, because a further NeedsPassword after an answer means
        // the answer was wrong.
        if (attempt > 0)
            io.err << tr("密码不正确。") << u'\n';
        dm.SetServerPassword(readSecret(io, tr("数据库 %1 的密码：").arg(ServerUri::Display(file)), true));
        opened = dm.OpenDataFile(file, false, &error, &code);
    }
    // The password is cleared once the loop ends, whether or not the open worked, so it does not
    // stay set on dm for later calls.
    dm.SetServerPassword(QString());
    if (!opened) {
        io.err << u"qybook-admin: "_s << error << u'\n';
        return false;
    }
    return true;
}

int cmdInit(const QStringList &arguments, Io &io)
{
    // init takes no options, so any "--name" argument is reported as unknown.
    const Args args(arguments, {}, {});
    if (!args.error.isEmpty() || args.positional.size() != 1)
        return usageError(io, args.error.isEmpty() ? tr("用法：init FILE") : args.error);
    const QString target = args.positional.at(0);
    QString error;
    // Schema::CreateData makes both local files and server databases; its error text goes out
    // unchanged.
    if (!Schema::CreateData(target, &error))
        return failure(io, error);
    // A server address is shown in its display form; a local file is shown by its absolute path,
    // so a relative argument is resolved against the working directory.
    if (ServerUri::IsServerUri(target))
        io.out << tr("已在数据库中建立数据：%1").arg(ServerUri::Display(target)) << u'\n';
    else
        io.out << tr("已创建数据文件：%1").arg(QFileInfo(target).absoluteFilePath()) << u'\n';
    return 0;
}

int cmdCheck(const QStringList &arguments, Io &io)
{
    const Args args(arguments, {}, {});
    if (!args.error.isEmpty() || args.positional.size() != 1)
        return usageError(io, args.error.isEmpty() ? tr("用法：check FILE") : args.error);
    const QString file = args.positional.at(0);
    const bool server = ServerUri::IsServerUri(file);
    const QString shown = server ? ServerUri::Display(file) : file;
    // Only local paths are checked on disk; a server URI goes straight to inspection.
    if (!server && !QFileInfo(file).isFile())
        return failure(io, tr("数据文件不存在：%1").arg(file));

    // Full depth, so the report carries problems, the version, row counts per table and notes.
    Schema::Report report = Schema::InspectFile(file, Schema::Depth::Full);
    if (report.health == Schema::Health::NeedsRecovery) {
        // A crash left a journal: one open for writing rolls the unfinished write back.
        QString error;
        if (!RecoverJournal(file, &error))
            return failure(io, tr("数据文件需要恢复，但无法以写入方式打开它：%1（%2）").arg(file, error));
        io.out << tr("数据文件上次没有写完，已用它的日志撤销了没有完成的写入：%1").arg(file) << u'\n';
        // Inspected again so that the result printed below describes the file after the rollback,
        // not the state before it.
        report = Schema::InspectFile(file, Schema::Depth::Full);
    }
    // Problems go to standard error with exit 1; a healthy file prints its version, row counts and
    // notes to standard output.
    if (!report.ok()) {
        io.err << (server ? tr("数据库有问题：%1") : tr("数据文件有问题：%1")).arg(shown) << u'\n';
        for (const QString &p : report.problems)
            io.err << u"  - "_s << p << u'\n';
        return 1;
    }
    io.out << (server ? tr("数据库正常：%1") : tr("数据文件正常：%1")).arg(shown) << u'\n';
    io.out << tr("  版本 %1").arg(report.version) << u'\n';
    for (const auto &[table, count] : report.rowCounts)
        io.out << u"  "_s << table << u' ' << count << u'\n';
    for (const QString &n : report.notes)
        io.out << tr("  注意：%1").arg(n) << u'\n';
    return 0;
}

// Reads one line from the terminal without echo (or plainly when input is not a terminal).
QString readSecret(Io &io, const QString &prompt, bool interactive)
{
    // Without a terminal (or with --password-stdin) there is no prompt and echo is left alone; one
    // line is read plainly from io.in.
    if (!interactive)
        return io.in.readLine();
    // The prompt goes to standard error so standard output stays free for results, and it is
    // flushed so it appears before the read blocks.
    io.err << prompt;
    io.err.flush();
    termios old{};
    // tcgetattr fails when standard input is not a terminal; the line is then read with echo
    // settings untouched and nothing is restored afterwards.
    const bool tty = ::tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios quiet = old;
        // Only the ECHO bit is cleared; line buffering stays, so the read still ends at Enter.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    const QString line = io.in.readLine();
    // The saved settings are put back right after the read, before anything else is written.
    if (tty)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
    // The user's Enter was not echoed, so a newline is written to keep the next output on its own
    // line.
    io.err << u'\n';
    return line;
}

int cmdPasswd(const QStringList &arguments, Io &io)
{
    const Args args(arguments, {}, {u"password-stdin"_s});
    if (!args.error.isEmpty() || args.positional.size() != 2)
        return usageError(io, args.error.isEmpty() ? tr("用法：passwd FILE USER [--password-stdin]") : args.error);
    const QString file = args.positional.at(0);
    const QString user = args.positional.at(1);
    TShareDM dm;
    if (!openData(dm, file, io))
        return 1;
    TRecordSet rows;
    QString error;
    // Confirms the user exists first; the name is quoted through SqlText::QuotedStr before it goes
    // into the statement.
    if (!dm.RunQuery(u"select UserName from LoginUser where UserName="_s + SqlText::QuotedStr(user), &rows, &error))
        return failure(io, error);
    if (rows.recordCount() == 0)
        return failure(io, tr("没有这个用户：%1").arg(user));

    const bool fromStdin = args.flags.contains(u"password-stdin"_s);
    // A prompt without echo and a second entry to confirm happen only on a terminal without
    // --password-stdin; piped input gives exactly one line with no confirmation.
    const bool interactive = !fromStdin && ::isatty(STDIN_FILENO);
    const QString password = readSecret(io, tr("新密码（留空表示不设密码）："), interactive);
    if (interactive) {
        const QString again = readSecret(io, tr("再输入一次："), true);
        if (again != password)
            return failure(io, tr("两次输入的密码不一致，密码没有修改。"));
    }
    // The name is taken from the fetched row rather than the argument. An empty password clears
    // the password, as the message below reports.
    if (!dm.SetUserKey(rows.value(0, 0).toString(), password, &error))
        return failure(io, error + tr("密码没有修改。"));
    io.out << (password.isEmpty() ? tr("用户【%1】的密码已清除。").arg(user) : tr("用户【%1】的密码已修改。").arg(user))
           << u'\n';
    return 0;
}

int cmdBackup(const QStringList &arguments, Io &io)
{
    const Args args(arguments, {}, {});
    if (!args.error.isEmpty() || args.positional.size() != 2)
        return usageError(io, args.error.isEmpty() ? tr("用法：backup FILE DEST") : args.error);
    QString dest = args.positional.at(1);
    // A folder gets the name the program proposes.
    if (QFileInfo(dest).isDir())
        dest = QDir(dest).filePath(TShareDM::ProposedBackupName(QDate::currentDate()) + u".qy"_s);
    TShareDM dm;
    if (!openData(dm, args.positional.at(0), io))
        return 1;
    // CreateMaintenance must come before the Maintenance() calls below, which use the object it
    // sets up.
    dm.CreateMaintenance();
    if (!dm.Maintenance()->Backup(dest))
        return failure(io, dm.Maintenance()->LastError());
    io.out << tr("数据备份成功：%1").arg(QFileInfo(dest).absoluteFilePath()) << u'\n';
    return 0;
}

int cmdRestore(const QStringList &arguments, Io &io)
{
    const Args args(arguments, {}, {});
    if (!args.error.isEmpty() || args.positional.size() != 2)
        return usageError(io, args.error.isEmpty() ? tr("用法：restore SOURCE FILE") : args.error);
    const QString source = args.positional.at(0);
    // Restoring into a server database goes through the opened connection; a local file is
    // replaced under its lock further down.
    if (ServerUri::IsServerUri(args.positional.at(1))) {
        // A server database takes the backup's rows at once, in one transaction; the programs
        // working on it see them at their next refresh.
        TShareDM dm;
        if (!openData(dm, args.positional.at(1), io))
            return 1;
        dm.CreateMaintenance();
        if (!dm.Maintenance()->Restore(source))
            return failure(io, dm.Maintenance()->LastError() + tr("\n没有恢复。"));
        io.out << tr("数据恢复成功：%1").arg(ServerUri::Display(args.positional.at(1))) << u'\n';
        // The server path always reports where the earlier rows were kept, while the file path
        // below does so only when a copy exists.
        io.out << tr("原来的数据保存在：%1").arg(dm.Maintenance()->KeptPrevious()) << u'\n';
        return 0;
    }
    // Made absolute so the lock file name, the inspection and the messages all use the same path
    // whatever the working directory.
    const QString file = QFileInfo(args.positional.at(1)).absoluteFilePath();
    if (!QFileInfo(file).absoluteDir().exists())
        return failure(io, tr("文件夹不存在：%1").arg(QFileInfo(file).absolutePath()));
    // The program holds this lock while it has the file open.
    QLockFile lock(TAccessDatabase::LockFileName(file));
    QString error;
    // The lock is taken before the target is inspected or replaced and held until the function
    // returns. A Locked result gets its own message asking to quit the program; any other result
    // shows LockDataFile's error.
    if (const auto locked = TShareDM::LockDataFile(lock, file, &error); locked != TShareDM::OpenError::None)
        return failure(io, locked == TShareDM::OpenError::Locked ? tr("数据文件正在被青柚流水帐使用，请先退出程序：%1").arg(file)
                                                                 : error);
    // A target that does not exist yet needs no inspection; the restore simply creates it.
    if (QFileInfo::exists(file)) {
        // Whatever is wrong with a data file, the restore mends it and the file is kept; but a
        // file that is not a data file at all, or that another program is writing, stays.
        Schema::Report target = Schema::InspectFile(file, Schema::Depth::Open);
        // A journal left by a crash is rolled back first and the file inspected again. If that
        // recovery fails, the health stays NeedsRecovery and the check below refuses the file.
        if (target.health == Schema::Health::NeedsRecovery && RecoverJournal(file, &error))
            target = Schema::InspectFile(file, Schema::Depth::Open);
        if (target.health == Schema::Health::NotDataFile || target.health == Schema::Health::Busy
            || target.health == Schema::Health::NeedsRecovery || target.health == Schema::Health::Unreadable)
            return failure(io, tr("目标不是可用的数据文件，不会覆盖它：%1\n%2").arg(file, target.problems.join(u'\n')));
    }
    // Staging and applying both take Schema::IsDataFile as the test for a valid data file. The
    // lock is passed to the apply step, so the replacement happens under it.
    if (!TAccessDatabase::StageRestore(source, file, &Schema::IsDataFile, &error))
        return failure(io, error);
    const TRestoreOutcome outcome = TAccessDatabase::ApplyStagedRestore(file, lock, &Schema::IsDataFile);
    if (outcome.state != TRestoreOutcome::State::Applied) {
        // Nothing half done: a restore that cannot happen now is not left to the next start.
        QFile::remove(TAccessDatabase::StagedRestoreName(file));
        return failure(io, outcome.message + tr("\n没有恢复。"));
    }
    io.out << tr("数据恢复成功：%1").arg(file) << u'\n';
    // An empty previous means no earlier copy was kept, so that line is left out.
    if (!outcome.previous.isEmpty())
        io.out << tr("原来的数据保存在：%1").arg(outcome.previous) << u'\n';
    return 0;
}

int cmdDemo(const QStringList &arguments, Io &io)
{
    const Args args(arguments, {u"vouchers"_s, u"seed"_s, u"end"_s, u"getpays"_s}, {});
    if (!args.error.isEmpty() || args.positional.size() != 1)
        return usageError(io, args.error.isEmpty()
                                  ? tr("用法：demo FILE --vouchers N [--seed S] [--end yyyy-MM-dd] [--getpays M]")
                                  : args.error);
    TDemoOptions options;
    // Starts true so that an omitted --vouchers passes the check below with TDemoOptions' own
    // value.
    bool ok = true;
    if (args.options.contains(u"vouchers"_s))
        options.vouchers = args.options.value(u"vouchers"_s).toInt(&ok);
    // A number that did not parse, or one outside 0 to 10,000,000, is a usage error.
    if (!ok || options.vouchers < 0 || options.vouchers > 10'000'000)
        return usageError(io, tr("--vouchers 需要 0 到 10000000 之间的整数"));
    if (args.options.contains(u"seed"_s))
        options.seed = args.options.value(u"seed"_s).toUInt(&ok);
    if (!ok)
        return usageError(io, tr("--seed 需要一个非负整数"));
    if (args.options.contains(u"getpays"_s)) {
        options.getPays = args.options.value(u"getpays"_s).toInt(&ok);
        if (!ok || options.getPays < 0 || options.getPays > 1'000'000)
            return usageError(io, tr("--getpays 需要 0 到 1000000 之间的整数"));
    }
    if (args.options.contains(u"end"_s)) {
        options.end = SqlText::ParseDate(args.options.value(u"end"_s));
        if (!options.end.isValid())
            return usageError(io, tr("--end 需要 yyyy-MM-dd 格式的日期"));
    }
    // The timer measures only CreateDemoFile; argument checking is not counted.
    QElapsedTimer timer;
    timer.start();
    TDemoStats stats;
    QString error;
    if (!CreateDemoFile(args.positional.at(0), options, &stats, &error))
        return failure(io, error);
    io.out << tr("已生成演示数据：%1").arg(QFileInfo(args.positional.at(0)).absoluteFilePath()) << u'\n'
           << tr("  账簿 %1 个，收支单据 %2 张（其中结算 %3 张），待收待付 %4 张，用户 %5 个，用时 %6 秒")
                  .arg(stats.books)
                  .arg(stats.vouchers)
                  .arg(stats.settlements)
                  .arg(stats.getPays)
                  .arg(stats.users)
                  .arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1)
           << u'\n';
    return 0;
}

int cmdSql(const QStringList &arguments, Io &io)
{
    const Args args(arguments, {}, {});
    if (!args.error.isEmpty() || args.positional.size() != 2)
        return usageError(io, args.error.isEmpty() ? tr("用法：sql FILE \"STATEMENT\"") : args.error);
    TShareDM dm;
    if (!openData(dm, args.positional.at(0), io))
        return 1;
    const QString statement = args.positional.at(1);
    // The first space-separated word, lowercased: "  SELECT * FROM x" gives "select".
    const QString head = statement.trimmed().section(u' ', 0, 0).toLower();
    QString error;
    if (head == u"select"_s || head == u"pragma"_s || head == u"with"_s) {
        TRecordSet rows;
        if (!dm.RunQuery(statement, &rows, &error))
            return failure(io, error);
        io.out << ToTsv(rows);
        return 0;
    }
    int affected = 0;
    if (!dm.RunCommand(statement, &affected, &error))
        return failure(io, error);
    io.err << tr("已影响 %1 行").arg(affected) << u'\n';
    return 0;
}

int cmdMigrate(const QStringList &arguments, Io &io)
{
    const Args args(arguments, {}, {});
    if (!args.error.isEmpty() || args.positional.size() != 2)
        return usageError(io, args.error.isEmpty() ? tr("用法：migrate SOURCE TARGET") : args.error);
    const QString source = args.positional.at(0), target = args.positional.at(1);
    QString error;
    QStringList progress;
    // On failure only the error is printed; the progress lines are shown only after a copy that
    // succeeded.
    if (!DataCopy::Copy(source, target, &error, &progress))
        return failure(io, error);
    for (const QString &line : std::as_const(progress))
        io.out << u"  "_s << line << u'\n';
    // Server URIs are shown in display form, local files as given.
    const auto shown = [](const QString &t) { return ServerUri::IsServerUri(t) ? ServerUri::Display(t) : t; };
    io.out << tr("已复制并逐行核对：%1 → %2").arg(shown(source), shown(target)) << u'\n';
    return 0;
}

int cmdCalendar(const QStringList &arguments, Io &io)
{
    const Args args(arguments, {}, {});
    if (!args.error.isEmpty() || args.positional.size() != 2)
        return usageError(io, args.error.isEmpty() ? tr("用法：calendar FROM TO（日期格式 yyyy-MM-dd）") : args.error);
    const QDate from = SqlText::ParseDate(args.positional.at(0));
    const QDate to = SqlText::ParseDate(args.positional.at(1));
    if (!from.isValid() || !to.isValid())
        return usageError(io, tr("日期须为 yyyy-MM-dd 格式"));
    // A reversed range is a usage error; FROM equal to TO is allowed and prints one line.
    if (from > to)
        return usageError(io, tr("开始日期晚于结束日期"));
    // Dates outside the range CnCalendar supports fail with exit 1 and name that range.
    if (from < CnCalendar::FirstSupportedDate() || to > CnCalendar::LastSupportedDate())
        return failure(io, tr("农历只支持 %1 到 %2")
                               .arg(SqlText::DateText(CnCalendar::FirstSupportedDate()),
                                    SqlText::DateText(CnCalendar::LastSupportedDate())));
    // One line per day, both ends included.
    for (QDate d = from; d <= to; d = d.addDays(1))
        io.out << CnCalendar::CalendarLine(d) << u'\n';
    return 0;
}

int cmdBench(const QStringList &arguments, Io &io)
{
    const Args args(arguments, {u"date"_s, u"runs"_s, u"sql"_s}, {u"json"_s});
    if (!args.error.isEmpty() || args.positional.size() != 1)
        return usageError(io, args.error.isEmpty()
                                  ? tr("用法：bench FILE [--date yyyy-MM-dd] [--runs N] [--sql STATEMENT] [--json]")
                                  : args.error);
    Bench::TOptions options;
    if (args.options.contains(u"date"_s)) {
        options.date = SqlText::ParseDate(args.options.value(u"date"_s));
        if (!options.date.isValid())
            return usageError(io, tr("--date 需要 yyyy-MM-dd 格式的日期"));
    }
    if (args.options.contains(u"runs"_s)) {
        bool ok = false;
        options.runs = args.options.value(u"runs"_s).toInt(&ok);
        // Runs must be 1 to 1000; a value that does not parse fails the same way.
        if (!ok || options.runs < 1 || options.runs > 1000)
            return usageError(io, tr("--runs 需要 1 到 1000 之间的整数"));
    }
    // Without --sql this is an empty string.
    options.sql = args.options.value(u"sql"_s);
    TShareDM dm;
    if (!openData(dm, args.positional.at(0), io))
        return 1;
    Bench::TReport report;
    QString error;
    // Passes the name dm reports for the opened data, not the raw argument.
    if (!Bench::Run(dm, dm.DataFileName(), options, &report, &error))
        return failure(io, error);
    io.out << (args.flags.contains(u"json"_s) ? Bench::ToJson(report) : Bench::ToText(report));
    return 0;
}

// Opens the data file of a report (the second positional argument) and logs in the user of
// --user NAME, so that the report's statements show what he sees (without the review right only
// his own rows); without --user everything. -1 when done, else the exit code.
int openReport(TShareDM &dm, const Args &args, Io &io)
{
    if (!openData(dm, args.positional.at(1), io))
        return 1;
    // Without --user, a default TLoginUser with UserCheck set is used, which the statements treat
    // as seeing every row.
    if (!args.options.contains(u"user"_s)) {
        dm.LoginUser() = TLoginUser();
        dm.LoginUser().UserCheck = true;
        return -1;
    }
    const QString name = args.options.value(u"user"_s);
    TRecordSet users;
    QString error;
    if (!dm.RunQuery(u"select * from LoginUser where UserName="_s + SqlText::QuotedStr(name), &users, &error))
        return failure(io, error);
    if (users.recordCount() == 0)
        return failure(io, tr("没有这个用户：%1").arg(name));
    // The user's rights and restrictions come from the first matching LoginUser row.
    dm.LoginUser() = TLoginUser::FromRecord(users, 0);
    return -1;
}

// The rows of a report's statement as tab-separated text with a header of field names.
int writeRows(TShareDM &dm, Io &io, const QString &sql, const QStringList &fields)
{
    TRecordSet rows;
    QString error;
    if (!dm.RunQuery(sql, &rows, &error))
        return failure(io, error);
    // fields gives the column order and header line of the printed text.
    io.out << ToTsv(rows, fields);
    return 0;
}

// --pdf OUT.pdf: the list printed as "打印列表" prints it, with the page templates beside the
// tool and the company header of the file's settings.
int writePdf(TShareDM &dm, Io &io, const QString &out, const QString &billKind, const TRecordSet &rows,
    const QList<ReportStatements::TReportColumn> &columns, const QString &numberFormat, const QString &emptyText)
{
    // An empty result writes no file and fails with the caller's message.
    if (rows.recordCount() == 0)
        return failure(io, emptyText);
    // Building the PDF needs a QGuiApplication; started as a plain QCoreApplication, the tool
    // refuses.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return failure(io, tr("生成 PDF 需要以图形方式启动本工具"));
    const QList<TPrintColumn> columnsShown = ReportPrint::ColumnsOf(columns, rows, numberFormat);
    QString error;
    const std::unique_ptr<TGridReportDocument> document = ReportPrint::BuildDocument(columnsShown, true,
        rows.recordCount(), ReportPrint::CellTextOf(rows, columnsShown),
        QCoreApplication::applicationDirPath() + u'/', ReportPrint::HeaderMemo(dm, billKind), &error);
    if (!document)
        return failure(io, error);
    if (!document->WritePdf(out, &error))
        return failure(io, error);
    // Reports the page count and the absolute path of the written file.
    io.out << tr("已写入 %1 页：%2").arg(document->PageCount()).arg(QFileInfo(out).absoluteFilePath()) << u'\n';
    return 0;
}

// The rows of the income/expense report for `report money` and `export money`: the file, then
// --user (that user's visibility), --base and --date. The exit code when it fails, else -1.
int moneyReportRows(TShareDM &dm, const Args &args, Io &io, TRecordSet *rows)
{
    // openReport returns -1 to go on; any other value is already an exit code and is passed back.
    if (const int code = openReport(dm, args, io); code >= 0)
        return code;
    QString error;
    // The user's RestrictMoney text is appended to the --base fragment, so a restricted user's
    // limit applies together with whatever --base adds.
    if (!RunMoneyReport(dm, args.options.value(u"base"_s) + dm.LoginUser().RestrictMoney(), args.options.value(u"date"_s),
                        rows, &error))
        return failure(io, error);
    return -1;
}

int reportMoney(const QStringList &arguments, Io &io)
{
    // arguments still start with "money", so FILE is the second positional argument, where
    // openReport looks for it.
    const Args args(arguments, {u"user"_s, u"base"_s, u"date"_s, u"pdf"_s}, {});
    if (!args.error.isEmpty() || args.positional.size() != 2)
        return usageError(io, args.error.isEmpty()
                                  ? tr("用法：report money FILE [--user NAME] [--base FRAGMENT] [--date FRAGMENT] [--pdf OUT.pdf]")
                                  : args.error);
    TShareDM dm;
    TRecordSet rows;
    if (const int code = moneyReportRows(dm, args, io, &rows); code >= 0)
        return code;
    if (args.options.contains(u"pdf"_s))
        return writePdf(dm, io, args.options.value(u"pdf"_s), u"收支单据报表"_s, rows,
            ReportStatements::MoneyReportColumns(), u"#,##0.00"_s, tr("没有符合条件的单据，没有写文件。"));
    // MoneyIndex leads the header, ahead of the report's own fields.
    io.out << ToTsv(rows, QStringList{u"MoneyIndex"_s} + ReportStatements::MoneyReportFields());
    return 0;
}

int reportGetPay(const QStringList &arguments, Io &io)
{
    const Args args(arguments, {u"user"_s, u"getpay"_s, u"money"_s, u"pdf"_s}, {});
    if (!args.error.isEmpty() || args.positional.size() != 2)
        return usageError(io, args.error.isEmpty()
                                  ? tr("用法：report getpay FILE [--user NAME] [--getpay FRAGMENT] [--money FRAGMENT] [--pdf OUT.pdf]")
                                  : args.error);
    TShareDM dm;
    if (const int code = openReport(dm, args, io); code >= 0)
        return code;
    const QString sql =
        ReportQueries::GetPayReport(dm, args.options.value(u"getpay"_s), args.options.value(u"money"_s));
    // Without --pdf, writeRows runs the statement and prints it; with --pdf, the rows are fetched
    // here so writePdf can lay them out.
    if (!args.options.contains(u"pdf"_s))
        return writeRows(dm, io, sql,
            QStringList{u"GetPayIndex"_s} + ReportStatements::FieldsOf(ReportStatements::GetPayReportColumns()));
    TRecordSet rows;
    QString error;
    if (!dm.RunQuery(sql, &rows, &error))
        return failure(io, error);
    return writePdf(dm, io, args.options.value(u"pdf"_s), u"待收待付报表"_s, rows,
        ReportStatements::GetPayReportColumns(), u"#,##0.00"_s, tr("没有符合条件的单据，没有写文件。"));
}

int reportSettlements(const QStringList &arguments, Io &io)
{
    const Args args(arguments, {u"user"_s}, {});
    bool number = false;
    // value(2) is empty when GETPAYINDEX is missing, so toLongLong fails and the usage message
    // follows; zero and negative numbers are refused as well.
    const qint64 index = args.positional.value(2).toLongLong(&number);
    if (!args.error.isEmpty() || args.positional.size() != 3 || !number || index <= 0)
        return usageError(io, args.error.isEmpty() ? tr("用法：report settlements FILE GETPAYINDEX [--user NAME]（GETPAYINDEX 为正整数）")
                                                   : args.error);
    TShareDM dm;
    if (const int code = openReport(dm, args, io); code >= 0)
        return code;
    TRecordSet rows;
    QString error;
    // Confirms the record exists, so a wrong index gives a clear error instead of an empty table;
    // the number needs no quoting.
    if (!dm.RunQuery(u"select GetPayIndex from GetPayRecord where GetPayIndex="_s + QString::number(index), &rows, &error))
        return failure(io, error);
    if (rows.recordCount() == 0)
        return failure(io, tr("没有这张待收待付单据：%1").arg(index));
    return writeRows(dm, io, ReportQueries::Settlements(dm, index),
                     QStringList{u"MoneyIndex"_s} + ReportStatements::FieldsOf(ReportStatements::SettlementColumns()));
}

int reportSummary(const QStringList &arguments, Io &io)
{
    const Args args(arguments, { u"user"_s, u"date"_s }, {});
    // A --date that is missing or does not parse leads to the usage message below.
    const QDate date = SqlText::ParseDate(args.options.value(u"date"_s));
    if (!args.error.isEmpty() || args.positional.size() != 2 || !date.isValid())
        return usageError(
            io, args.error.isEmpty() ? tr("用法：report summary FILE --date yyyy-MM-dd [--user NAME]") : args.error);
    TShareDM dm;
    if (const int code = openReport(dm, args, io); code >= 0)
        return code;
    // The three panels as they show after a refresh: the day, the calendar month, the quarter.
    const QStringList panels = { u"day"_s, u"month"_s, u"quarter"_s };
    QString out;
    // kind 0, 1 and 2 select the day, month and quarter panels both in SummaryValues and in the
    // captions.
    for (int kind = 0; kind < panels.size(); ++kind) {
        QString error;
        const QList<std::optional<double>> values = Statistics::SummaryValues(dm, kind, date, &error);
        // A non-empty error marks failure. The output is collected in out and written only at the
        // end, so a failure in a later panel leaves standard output empty.
        if (!error.isEmpty())
            return failure(io, error);
        const QList<Statistics::TSummaryFigure> &figures = Statistics::SummaryFigures();
        for (qsizetype i = 0; i < figures.size(); ++i) {
            QString caption = figures.at(i).Caption(kind);
            caption.chop(1); // the colon
            // Each line is panel, caption and amount separated by tabs; a value without a number
            // prints as 0. values is indexed in step with SummaryFigures.
            out += panels.at(kind) + u'\t' + caption + u'\t' + Statistics::PlainMoney(values.at(i).value_or(0)) + u'\n';
        }
    }
    io.out << out;
    return 0;
}

int reportStats(const QStringList &arguments, Io &io)
{
    const Args args(arguments, { u"user"_s, u"type"_s, u"group"_s, u"money"_s, u"date"_s, u"getpay"_s, u"pdf"_s }, {});
    const QString usage
        = tr("用法：report stats FILE [--type 0-4] [--group ,MoneyBook,MoneyUser,MoneyReason,MoneyClerk] "
             "[--user NAME] [--money FRAGMENT] [--date FRAGMENT] [--getpay FRAGMENT] [--pdf OUT.pdf]");
    if (!args.error.isEmpty() || args.positional.size() != 2)
        return usageError(io, args.error.isEmpty() ? usage : args.error);
    Statistics::TStatRequest request;
    // Without --type the statistic is not split by period (type 0).
    const QString type = args.options.value(u"type"_s, u"0"_s);
    bool number = false;
    request.StatType = type.toInt(&number);
    if (!number || request.StatType < 0 || request.StatType > 4)
        return usageError(io, tr("--type 须为 0 到 4：0 不分期间，1 按日，2 按周，3 按月，4 按季度"));
    // The grouping columns go into the statement as they are: only the four known ones.
    const QStringList known = { u"MoneyBook"_s, u"MoneyUser"_s, u"MoneyReason"_s, u"MoneyClerk"_s };
    QStringList groups;
    // Empty pieces are skipped and names trimmed, so ",MoneyBook,MoneyUser" and "MoneyBook,
    // MoneyUser" are accepted alike; an unknown or repeated name is a usage error.
    for (const QString &g : args.options.value(u"group"_s).split(u',', Qt::SkipEmptyParts)) {
        const QString name = g.trimmed();
        const qsizetype at = known.indexOf(name);
        if (at < 0 || groups.contains(name))
            return usageError(io, tr("--group 须由 ,MoneyBook ,MoneyUser ,MoneyReason ,MoneyClerk 组成，各至多一次"));
        groups << name;
    }
    for (const QString &g : groups)
        request.UserStatField += u',' + g;
    request.MoneyBaseFilter = args.options.value(u"money"_s);
    request.MoneyDateFilter = args.options.value(u"date"_s);
    request.GetPayRecordFilter = args.options.value(u"getpay"_s);
    TShareDM dm;
    if (const int code = openReport(dm, args, io); code >= 0)
        return code;
    const TLoginUser &user = dm.LoginUser();
    TRecordSet rows;
    QString error;
    // HasTotals and the logged-in user are passed in so the statement matches the data's layout
    // and the user's visibility.
    if (!dm.RunQuery(Statistics::StatisticsFor(dm.HasTotals(), user, request), &rows, &error))
        return failure(io, error);
    if (args.options.contains(u"pdf"_s)) {
        // As the grid shows it: the row number, then the statistics' columns the statement returned.
        QList<ReportStatements::TReportColumn> shown = {{u"AutoCalc"_s, u"序号"_s, 50, false, false, {}}};
        for (const ReportStatements::TReportColumn &c : Statistics::StatColumns())
            if (rows.fieldIndex(c.Field) >= 0)
                shown.append(c);
        return writePdf(dm, io, args.options.value(u"pdf"_s), u"财务统计"_s, rows, shown, u"0.##"_s,
            tr("没有统计结果，没有写文件。"));
    }
    // Sums in plain decimals as the grid shows them ("0.##"), not as floating point adds them up.
    const QStringList fields = Statistics::StatFieldsPresent(rows.fieldNames());
    QString out = fields.join(u'\t') + u'\n';
    const QList<ReportStatements::TReportColumn> columns = Statistics::StatColumns();
    for (int r = 0; r < rows.recordCount(); ++r) {
        QStringList cells;
        for (const QString &f : fields) {
            // A field counts as money when a StatColumns entry for it has Sum set; null cells in
            // such fields still go through TsvCell.
            const bool money = std::any_of(columns.begin(), columns.end(),
                [&f](const ReportStatements::TReportColumn &c) { return c.Field == f && c.Sum; });
            const QVariant v = rows.value(r, f);
            cells << (money && !v.isNull() ? Statistics::PlainMoney(v.toDouble()) : TsvCell(v));
        }
        out += cells.join(u'\t') + u'\n';
    }
    io.out << out;
    return 0;
}

int reportBooks(const QStringList &arguments, Io &io)
{
    const Args args(arguments, {u"user"_s, u"date"_s, u"name"_s}, {});
    const QString usage = tr("用法：report books FILE [--user NAME] [--date yyyy-MM-dd] [--name TEXT]");
    if (!args.error.isEmpty() || args.positional.size() != 2)
        return usageError(io, args.error.isEmpty() ? usage : args.error);
    // As the overview shows them on the calendar's first day: today.
    QDate date = QDate::currentDate();
    if (args.options.contains(u"date"_s)) {
        date = SqlText::ParseDate(args.options.value(u"date"_s));
        if (!date.isValid())
            return usageError(io, tr("日期须为 yyyy-MM-dd 格式"));
    }
    TShareDM dm;
    if (const int code = openReport(dm, args, io); code >= 0)
        return code;
    return writeRows(dm, io, ReportQueries::BookHouse(dm, date, args.options.value(u"name"_s)), BookFields());
}

int cmdReport(const QStringList &arguments, Io &io)
{
    // An empty list gives an empty name and ends in the usage message. Each handler gets the full
    // list, with the report name as its first positional argument.
    const QString report = arguments.value(0);
    if (report == u"money"_s)
        return reportMoney(arguments, io);
    if (report == u"getpay"_s)
        return reportGetPay(arguments, io);
    if (report == u"settlements"_s)
        return reportSettlements(arguments, io);
    if (report == u"summary"_s)
        return reportSummary(arguments, io);
    if (report == u"stats"_s)
        return reportStats(arguments, io);
    if (report == u"books"_s)
        return reportBooks(arguments, io);
    return usageError(io, tr("用法：report money|getpay|settlements|summary|stats|books FILE …"));
}

int cmdExport(const QStringList &arguments, Io &io)
{
    const Args args(arguments, {u"user"_s, u"base"_s, u"date"_s}, {});
    // The first positional argument must be "money", FILE is the second (read by openReport) and
    // OUT.xlsx the third.
    if (!args.error.isEmpty() || args.positional.size() != 3 || args.positional.at(0) != u"money"_s)
        return usageError(io, args.error.isEmpty() ? tr("用法：export money FILE OUT.xlsx [--user NAME] [--base FRAGMENT] "
                                                        "[--date FRAGMENT]")
                                                   : args.error);
    const QString out = args.positional.at(2);
    TShareDM dm;
    TRecordSet rows;
    if (const int code = moneyReportRows(dm, args, io, &rows); code >= 0)
        return code;
    // As 导出Excel: an empty report writes nothing.
    if (rows.recordCount() == 0)
        return failure(io, tr("没有符合条件的单据，没有写文件。"));
    QString error;
    // Uses the export columns, which are not the same list as the printed report's fields.
    if (!ExportToExcelUnit::ExportRecordSet(rows, MoneyReportExportColumns(), out, &error))
        return failure(io, error);
    io.out << tr("已导出 %1 张单据：%2").arg(rows.recordCount()).arg(QFileInfo(out).absoluteFilePath()) << u'\n';
    return 0;
}

// How many positional arguments a subcommand takes (itself included); -1 for an unknown one.
qsizetype argumentCount(const QString &command, const QList<std::pair<QStringList, int>> &counts)
{
    // The count of the first entry whose list holds the command; e.g. "rights" in the user table
    // gives 4, for rights FILE NAME RIGHTS.
    for (const auto &[commands, count] : counts) {
        if (commands.contains(command))
            return count;
    }
    return -1;
}

// A change of the settings pages: its message on standard output, or the refusal (exit 1).
int reportOutcome(Io &io, const TSettingOutcome &outcome)
{
    // A refused change prints its message on standard error with exit 1; an accepted one prints it
    // on standard output.
    if (!outcome.ok())
        return failure(io, outcome.message);
    io.out << outcome.message << u'\n';
    return 0;
}

int cmdUser(const QStringList &arguments, Io &io)
{
    const Args args(arguments, {}, {u"password-stdin"_s});
    const QString usage = tr("用法：user list FILE | user add FILE NAME RIGHTS [--password-stdin] | "
                             "user rights FILE NAME RIGHTS | user delete FILE NAME");
    if (!args.error.isEmpty())
        return usageError(io, args.error);
    const QStringList &p = args.positional;
    const QString command = p.value(0);
    const qsizetype expected =
        argumentCount(command, {{{u"list"_s}, 2}, {{u"add"_s, u"rights"_s}, 4}, {{u"delete"_s}, 3}});
    const bool fromStdin = args.flags.contains(u"password-stdin"_s);
    // --password-stdin is accepted only with add; any other use is a usage error.
    if (expected < 0 || p.size() != expected || (fromStdin && command != u"add"_s))
        return usageError(io, usage);
    TLoginUser user;
    // For add and rights, NAME and RIGHTS are checked before the data is opened, so a bad rights
    // word fails without touching the file.
    if (expected == 4) {
        user.UserName = p.at(2);
        if (!user.SetRightsWord(p.at(3)))
            return usageError(io, tr("权限须为 6 位 0 或 1，依次为单据审查、单据新增、单据修改、单据删除、数据恢复、"
                                     "参数设置，例如 110100"));
    }
    TShareDM dm;
    if (!openData(dm, p.at(1), io))
        return 1;
    TUserAdmin users(dm);
    if (command == u"list"_s) {
        QList<TLoginUser> all;
        QString error;
        if (!users.Users(&all, &error))
            return failure(io, error);
        for (const TLoginUser &u : all)
            io.out << TsvCell(u.UserName) << u'\t' << u.RightsWord() << u'\n';
        return 0;
    }
    if (command == u"add"_s)
        return reportOutcome(io, users.AddUser(user, fromStdin ? io.in.readLine() : QString()));
    if (command == u"rights"_s)
        return reportOutcome(io, users.SaveUser(user.UserName, std::nullopt, user));
    // After the checks above the only command left is delete.
    return reportOutcome(io, users.DeleteUser(p.at(2)));
}

int cmdList(const QStringList &arguments, Io &io)
{
    const Args args(arguments, {}, {});
    const QString usage = tr("用法：list show FILE LISTNAME | list add FILE LISTNAME VALUE | "
                             "list rename FILE LISTNAME VALUE NEWVALUE | list delete FILE LISTNAME VALUE");
    if (!args.error.isEmpty())
        return usageError(io, args.error);
    const QStringList &p = args.positional;
    const QString command = p.value(0);
    const qsizetype expected =
        argumentCount(command, {{{u"show"_s}, 3}, {{u"add"_s, u"delete"_s}, 4}, {{u"rename"_s}, 5}});
    if (expected < 0 || p.size() != expected)
        return usageError(io, usage);
    TShareDM dm;
    if (!openData(dm, p.at(1), io))
        return 1;
    TInputLists lists(dm);
    const QString list = p.at(2);
    if (command == u"show"_s) {
        // Only show checks the list name here; add, rename and delete report an unknown list
        // through their outcome.
        if (!lists.ListNames().contains(list))
            return failure(io, tr("没有这个参数类别：%1").arg(list));
        QStringList values;
        QString error;
        if (!lists.Values(list, &values, &error))
            return failure(io, error);
        for (const QString &v : values)
            io.out << TsvCell(v) << u'\n';
        return 0;
    }
    if (command == u"add"_s)
        return reportOutcome(io, lists.AddValue(list, p.at(3)));
    if (command == u"rename"_s)
        return reportOutcome(io, lists.RenameValue(list, p.at(3), p.at(4)));
    return reportOutcome(io, lists.DeleteValue(list, p.at(3)));
}

// import FILE SOURCE --book NAME [--format F] [--user NAME] [--map FIELD=COLUMN,...] [--dry-run]
int cmdImport(const QStringList &arguments, Io &io)
{
    const Args args(arguments, {u"book"_s, u"format"_s, u"user"_s, u"map"_s}, {u"dry-run"_s});
    BillReader::Source source = BillReader::Source::Auto;
    // --format is checked only when parsing succeeded, so a parse error still reaches the usage
    // message below; without --format, "auto" is used.
    if (args.error.isEmpty() && !BillReader::SourceFromName(args.options.value(u"format"_s, u"auto"_s), &source))
        return usageError(io, tr("--format 只能是 alipay、wechat、csv 或 auto"));
    if (!args.error.isEmpty() || args.positional.size() != 2 || !args.options.contains(u"book"_s))
        return usageError(io, args.error.isEmpty() ? tr("用法：import FILE SOURCE --book NAME [--format alipay|wechat|csv|auto] "
                                                        "[--user NAME] [--map FIELD=COLUMN,...] [--dry-run]")
                                                   : args.error);
    QString error;
    BillReader::TColumnMap map;
    if (!BillReader::ParseColumnMap(args.options.value(u"map"_s), &map, &error))
        return usageError(io, error);

    TShareDM dm;
    if (!openData(dm, args.positional.at(0), io))
        return 1;
    // Without --user, a fixed default user name is used; that user must exist and have the create
    // right.
    const QString userName = args.options.value(u"user"_s, u"管理员"_s);
    TRecordSet users;
    if (!dm.RunQuery(u"select * from LoginUser where UserName="_s + SqlText::QuotedStr(userName), &users, &error))
        return failure(io, error);
    if (users.recordCount() == 0)
        return failure(io, tr("没有这个用户：%1").arg(userName));
    const TLoginUser user = TLoginUser::FromRecord(users, 0);
    if (!user.UserCreate)
        return failure(io, tr("用户 %1 没有【单据新增】权限，不能导入").arg(user.UserName));

    QFile file(args.positional.at(1));
    if (!file.open(QIODevice::ReadOnly))
        return failure(io, tr("无法打开账单文件 %1：%2").arg(args.positional.at(1), file.errorString()));
    // The whole bill file is read into memory before parsing.
    const QByteArray data = file.readAll();
    QList<BillReader::TRow> rows;
    if (!BillReader::ReadTable(data, &rows, &error))
        return failure(io, tr("账单没有导入：%1").arg(error));
    // A table of another layout takes the columns remembered for its header row.
    if (map.isEmpty() && source != BillReader::Source::Alipay && source != BillReader::Source::WeChat) {
        // A negative result means no header row was found, so the map stays empty.
        const int header = BillReader::GuessHeaderRow(rows);
        if (header >= 0)
            map = TImportChoices::LoadMap(dm.Settings(), BillReader::TrimmedCells(rows.at(header)));
    }
    BillReader::TBill bill;
    // The hint about --map is added only for layouts that need one: no map and neither of the two
    // known payment sources.
    if (!BillReader::ReadBillRows(rows, source, map, &bill, &error))
        return failure(io, tr("账单没有导入：%1").arg(error)
                               + (map.isEmpty() && source != BillReader::Source::Alipay
                                          && source != BillReader::Source::WeChat
                                      ? tr("（用 --map date=列名,amount=列名,... 指定各列）")
                                      : QString()));

    TBillImport import(dm);
    // Prepare always runs, so --dry-run still checks the bill and prints the same summary; only
    // Write is skipped.
    if (!import.Prepare(bill, TImportChoices::Load(dm.Settings()), &error))
        return failure(io, error);
    if (!args.flags.contains(u"dry-run"_s)
        && !import.Write(args.options.value(u"book"_s), user.UserName, {}, &error))
        return failure(io, tr("账单没有导入：%1").arg(error));
    const TImportSummary summary = import.Summary();
    io.out << summary.Line() << u'\n';
    // Each skipped line is printed with its number and the reason.
    for (const auto &[line, reason] : summary.skippedLines)
        io.out << u"line "_s << line << u": "_s << reason << u'\n';
    return 0;
}

} // namespace

// The full command reference, printed after every usage error and for help; it should list the
// same commands and options that Run and the handlers accept.
QString Usage()
{
    return tr("用法：qybook-admin 命令 参数…\n"
              "  init FILE                       新建一个空的数据文件\n"
              "  check FILE                      检查数据文件的结构和完整性\n"
              "  passwd FILE USER [--password-stdin]\n"
              "                                  设置用户的登录密码（留空表示不设密码）\n"
              "  user list FILE                  列出用户及权限（6 位 0/1：单据审查、新增、修改、删除、\n"
              "                                  数据恢复、参数设置）\n"
              "  user add FILE NAME RIGHTS [--password-stdin]\n"
              "                                  新增用户（不带 --password-stdin 时不设密码）\n"
              "  user rights FILE NAME RIGHTS    修改用户的权限\n"
              "  user delete FILE NAME           删除用户\n"
              "  list show FILE LISTNAME         列出录入参数（收支种类、业务员、支付方式）的值\n"
              "  list add FILE LISTNAME VALUE    添加参数值\n"
              "  list rename FILE LISTNAME VALUE NEWVALUE\n"
              "                                  修改参数值，收支单据中的旧值一并修改\n"
              "  list delete FILE LISTNAME VALUE 删除参数值（单据不受影响）\n"
              "  backup FILE DEST                把数据备份到文件或文件夹 DEST\n"
              "  restore SOURCE FILE             用备份 SOURCE 替换数据文件 FILE（程序须已退出）\n"
              "  migrate SOURCE TARGET           把全部数据在数据文件和 PostgreSQL 数据库之间复制并逐行核对\n"
              "                                  （TARGET 须尚无数据）\n"
              "  demo FILE --vouchers N [--seed S] [--end yyyy-MM-dd] [--getpays M]\n"
              "                                  生成演示数据文件\n"
              "  sql FILE \"STATEMENT\"            执行一条语句，结果以制表符分隔输出\n"
              "  report money FILE [--user NAME] [--base FRAGMENT] [--date FRAGMENT] [--pdf OUT.pdf]\n"
              "                                  输出收支单据报表（含累计），以制表符分隔\n"
              "  report getpay FILE [--user NAME] [--getpay FRAGMENT] [--money FRAGMENT] [--pdf OUT.pdf]\n"
              "                                  输出待收待付单据报表（含已收/已付、尚欠），以制表符分隔\n"
              "  report settlements FILE GETPAYINDEX [--user NAME]\n"
              "                                  输出一张待收待付单据的结算单据（含累计、余额），以制表符分隔\n"
              "  report summary FILE --date yyyy-MM-dd [--user NAME]\n"
              "                                  输出当日、本月、本季度财务状况的 27 个数字\n"
              "  report stats FILE [--type 0-4] [--group ,MoneyBook,...] [--user NAME] [--money FRAGMENT]\n"
              "               [--date FRAGMENT] [--getpay FRAGMENT] [--pdf OUT.pdf]\n"
              "                                  输出财务统计（按期间和账簿、客户、收支种类、业务员分组）\n"
              "  （report money、getpay、stats 加 --pdf OUT.pdf：按“打印列表”的样子写成 PDF，\n"
              "   用本工具所在文件夹的 Report/SReport.fr3、Report/LReport.fr3）\n"
              "  report books FILE [--user NAME] [--date yyyy-MM-dd] [--name TEXT]\n"
              "                                  输出各账簿到某日的收支余额、待收、待付（按账簿总览的顺序），以制表符分隔\n"
              "  export money FILE OUT.xlsx [--user NAME] [--base FRAGMENT] [--date FRAGMENT]\n"
              "                                  把收支单据报表导出为电子表格，与程序的“导出Excel”相同\n"
              "  bench FILE [--date yyyy-MM-dd] [--runs N] [--sql STATEMENT] [--json]\n"
              "                                  测量各项操作的用时和内存（对照性能预算）\n"
              "  calendar FROM TO                逐日列出农历日和干支年（日期格式 yyyy-MM-dd）\n"
              "  import FILE SOURCE --book NAME [--format alipay|wechat|csv|auto] [--user NAME]\n"
              "         [--map FIELD=COLUMN,...] [--dry-run]\n"
              "                                  把支付宝、微信支付账单或 CSV/.xlsx 导入为收支单据\n"
              "FILE 也可以是 PostgreSQL 数据库的连接地址（postgresql://用户@主机/数据库）。\n");
}

int Run(const QStringList &arguments, Io io)
{
    // No command at all is a usage error with exit 2.
    if (arguments.isEmpty())
        return usageError(io, tr("缺少命令"));
    const QString command = arguments.first();
    const QStringList rest = arguments.mid(1);
    if (command == u"init"_s)
        return cmdInit(rest, io);
    if (command == u"check"_s)
        return cmdCheck(rest, io);
    if (command == u"passwd"_s)
        return cmdPasswd(rest, io);
    if (command == u"user"_s)
        return cmdUser(rest, io);
    if (command == u"list"_s)
        return cmdList(rest, io);
    if (command == u"backup"_s)
        return cmdBackup(rest, io);
    if (command == u"restore"_s)
        return cmdRestore(rest, io);
    if (command == u"demo"_s)
        return cmdDemo(rest, io);
    if (command == u"migrate"_s)
        return cmdMigrate(rest, io);
    if (command == u"sql"_s)
        return cmdSql(rest, io);
    if (command == u"report"_s)
        return cmdReport(rest, io);
    if (command == u"export"_s)
        return cmdExport(rest, io);
    if (command == u"bench"_s)
        return cmdBench(rest, io);
    if (command == u"calendar"_s)
        return cmdCalendar(rest, io);
    if (command == u"import"_s)
        return cmdImport(rest, io);
    // Help prints the usage to standard output with exit 0, unlike an error, which prints it to
    // standard error with exit 2.
    if (command == u"help"_s || command == u"--help"_s || command == u"-h"_s) {
        io.out << Usage();
        return 0;
    }
    return usageError(io, tr("未知命令 %1").arg(command));
}

} // namespace AdminCommands
