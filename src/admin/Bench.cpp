/*
 * Measures how long the admin program's report, statistics, export and start-up paths take on an
 * open data module, and how much memory they use. Run builds a list of Case entries, each a Work
 * closure with millisecond budgets, and times each one with runCase. Where a case allows it,
 * runCase records the SQL of its first run and replays it directly on SQLite or the server after
 * every run, to get a raw engine figure. Three cases are built and measured separately after the
 * list: a reused report, an xlsx export and a fresh start. ToJson and ToText then format the
 * resulting TReport.
 */
#include "Bench.h"

#include "DataModule.h"
#include "ExportToExcelUnit.h"
#include "FilterList.h"
#include "MoneyReport.h"
#include "PgReader.h"
#include "ReportQueries.h"
#include "ServerUri.h"
#include "SqliteReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace Bench {

namespace {

// Looks texts up under the "qybook-admin" translation context, so these free functions share the
// program's translations without needing a QObject.
QString tr(const char *text)
{
    return QCoreApplication::translate("qybook-admin", text);
}

// A figure of /proc/self/status in MB ("VmHWM", "VmRSS"); -1 where there is none.
double procStatusMb(const QByteArray &key)
{
    // The figures in /proc/self/status are in kB, so a line "VmHWM:   245760 kB" yields "245760",
    // which divided by 1024 gives 240.0 MB.
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon is part of the match, so a key never matches a longer field that merely starts
        // with it.
        if (line.startsWith(QByteArray(key + ':')))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Starts a new peak of the resident memory (Linux: "5" into clear_refs).
bool resetPeakRss()
{
    QFile refs(u"/proc/self/clear_refs"_s);
    // True only when the file opens and the single byte is written; where either fails, VmHWM
    // still holds the old peak and later readings of it cover the whole process lifetime.
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// Takes the vector by value, so sorting leaves the caller's timings untouched; for example {3, 1,
// 2} gives 2, and {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One way of doing what the program does; counts the rows it produced.
using Work = std::function<bool(qint64 *rows, QString *error)>;

// One measured operation. The two budgets are in milliseconds, and 0 means no budget. maxRuns caps
// the requested run count.
struct Case
{
    QString name;
    double budgetSmall = 0; // up to 100 000 vouchers
    double budgetLarge = 0; // beyond
    Work work;
    bool raw = true; // compare with SQLite stepping the statements the work ran
    bool ratio = false; // the budget is also 1.3 times the raw figure
    int maxRuns = 1000;
    std::function<void()> prepare; // before each run, untimed
};

Case makeCase(const QString &name, double budgetSmall, double budgetLarge, Work work, bool raw = true,
    bool ratio = false, int maxRuns = 1000)
{
    Case c;
    c.name = name;
    c.budgetSmall = budgetSmall;
    c.budgetLarge = budgetLarge;
    c.work = std::move(work);
    c.raw = raw;
    c.ratio = ratio;
    c.maxRuns = maxRuns;
    return c;
}

// Loads the first LoginUser row whose UserName equals the quoted name into dm.LoginUser(). On
// failure the current login user is left as it was.
bool logIn(TShareDM &dm, const QString &user, QString *error)
{
    TRecordSet rows;
    if (!dm.RunQuery(u"select * from LoginUser where UserName="_s + SqlText::QuotedStr(user), &rows, error))
        return false;
    if (rows.recordCount() == 0) {
        *error = tr("没有这个用户：%1").arg(user);
        return false;
    }
    dm.LoginUser() = TLoginUser::FromRecord(rows, 0);
    return true;
}

// The statements of one run, replayed straight on the engine.
bool stepRaw(TShareDM &dm, const QStringList &statements, double *ms, QString *error)
{
    // The timer covers every statement in turn. If one fails, the function returns false at once
    // and *ms is left unset.
    QElapsedTimer timer;
    timer.start();
    for (const QString &sql : statements) {
        if (!dm.IsServer()) {
            if (StepSqliteRows(dm.Database(), sql, error) < 0)
                return false;
            continue;
        }
        // A server: its client library's own reading of every cell, nothing kept.
        if (StepPgRows(dm.Database(), sql, error) < 0)
            return false;
    }
    *ms = double(timer.nsecsElapsed()) / 1e6;
    return true;
}

// Runs the case min(runs, maxRuns) times. Only the last run's row count stays in result->rows, and
// the median of the work times is what met() compares with the budget.
bool runCase(TShareDM &dm, const Case &c, int runs, bool large, TCaseResult *result, QString *error)
{
    result->name = c.name;
    std::vector<double> times;
    std::vector<double> raw;
    QStringList trace;
    for (int i = 0; i < std::min(runs, c.maxRuns); ++i) {
        if (c.prepare)
            c.prepare();
        // The first run also notes its statements; each run is followed by SQLite alone on them,
        // so that both see the machine in the same state.
        dm.SetStatementTrace(i == 0 && c.raw ? &trace : nullptr);
        QElapsedTimer timer;
        timer.start();
        const bool ok = c.work(&result->rows, error);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        // Tracing is switched off before the result is checked, so a failing case does not leave
        // the module recording statements.
        dm.SetStatementTrace(nullptr);
        if (!ok)
            return false;
        times.push_back(ms);
        // Cases with raw set to false, or whose work issued no statements, get no raw figures, and
        // rawMs keeps its -1.
        if (c.raw && !trace.isEmpty()) {
            double rawMs = 0;
            if (!stepRaw(dm, trace, &rawMs, error))
                return false;
            raw.push_back(rawMs);
        }
    }
    result->minMs = *std::min_element(times.begin(), times.end());
    result->maxMs = *std::max_element(times.begin(), times.end());
    result->medianMs = median(times);
    result->budgetMs = large ? c.budgetLarge : c.budgetSmall;
    if (!raw.empty()) {
        result->rawMs = median(raw);
        // Example: budget 300 with a raw median of 200 gives 1.3 × 200 = 260, which is lower and
        // becomes the budget. A raw median of 300 gives 390, so 300 stays. With no fixed budget,
        // the 1.3 figure is used alone.
        if (c.ratio) {
            const double ratioBudget = 1.3 * result->rawMs;
            result->budgetMs = result->budgetMs > 0 ? std::min(result->budgetMs, ratioBudget) : ratioBudget;
            result->ratioBudget = true;
        }
    }
    return true;
}

QString jsonString(const QString &text)
{
    QString out = u"\""_s;
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case u'"':
            out += u"\\\""_s;
            break;
        case u'\\':
            out += u"\\\\"_s;
            break;
        case u'\n':
            out += u"\\n"_s;
            break;
        case u'\t':
            out += u"\\t"_s;
            break;
        default:
            if (ch.unicode() < 0x20)
                out += u"\\u%1"_s.arg(ch.unicode(), 4, 16, QChar(u'0'));
            else
                out += ch;
        }
    }
    return out + u'"';
}

// Always one decimal place, so 12.345 becomes "12.3".
QString jsonNumber(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

bool Run(TShareDM &dm, const QString &file, const TOptions &options, TReport *report, QString *error)
{
    // A server location is shown through ServerUri::Display rather than as the raw file argument.
    report->file = dm.IsServer() ? ServerUri::Display(file) : file;
    report->server = dm.IsServer();
    report->runs = std::max(1, options.runs);
    TRecordSet counts;
    if (!dm.RunQuery(u"select count(*) as Vouchers,max(MoneyDate) as LastDate from MoneyRecord"_s, &counts, error))
        return false;
    report->vouchers = counts.value(0, 0).toLongLong();
    // The date is chosen in order: the caller's date, then the latest MoneyDate, then today, for
    // an empty table or an unparsable date.
    report->date = options.date.isValid() ? options.date : SqlText::ParseDate(counts.value(0, 1).toString());
    if (!report->date.isValid())
        report->date = QDate::currentDate();
    // More than 100 000 vouchers selects the large budgets and the 600 MB memory budget; 100 000
    // exactly still counts as small.
    const bool large = report->vouchers > 100000;
    const QDate day = report->date;
    const QString d = SqlText::DateText(day);
    const QString a = u" and "_s;

    // The admin login is required. A missing cashier is tolerated: the cashier cases then run as
    // admin and the cashier error is dropped. The admin is restored afterwards because a
    // successful cashier login replaces dm.LoginUser().
    if (!logIn(dm, TLoginUser::AdminName(), error))
        return false;
    const TLoginUser admin = dm.LoginUser();
    QString cashierError;
    TLoginUser cashier = admin;
    if (logIn(dm, TLoginUser::CashierName(), &cashierError))
        cashier = dm.LoginUser();
    dm.LoginUser() = admin;

    // Turns a statement generator into a Work. make() is called on every run, so the SQL is
    // rebuilt under whichever login user is current. Rows are summed across the statements, and
    // the first failing statement stops the run.
    const auto statements = [&dm](const std::function<QStringList()> &make) -> Work {
        return [&dm, make](qint64 *count, QString *why) {
            *count = 0;
            for (const QString &sql : make()) {
                TRecordSet rows;
                if (!dm.RunQuery(sql, &rows, why))
                    return false;
                *count += rows.recordCount();
            }
            return true;
        };
    };
    // The report of the money tab; the rows of the last run stay for the export.
    auto lastReport = std::make_shared<TRecordSet>();
    // The rows are stored into the shared lastReport even when the report fails, and they replace
    // the previous run's rows; the export case later reads them from there.
    const auto moneyReport = [&dm, lastReport](const QString &base, const QString &date) -> Work {
        return [&dm, base, date, lastReport](qint64 *count, QString *why) {
            TRecordSet rows;
            const bool ok = RunMoneyReport(dm, base, date, &rows, why);
            *count = rows.recordCount();
            *lastReport = std::move(rows);
            return ok;
        };
    };
    // Swaps in the given user only for the length of the work and puts the previous user back
    // whether or not it succeeded. This matters because the generated SQL depends on the current
    // login user.
    const auto as = [&dm](const TLoginUser &user, const Work &work) -> Work {
        return [&dm, user, work](qint64 *count, QString *why) {
            const TLoginUser before = dm.LoginUser();
            dm.LoginUser() = user;
            const bool ok = work(count, why);
            dm.LoginUser() = before;
            return ok;
        };
    };
    // Collects the period summaries of kinds 0, 1 and 2 for the picked day into one statement
    // list.
    const auto panels = [&dm, day] {
        QStringList all;
        for (int kind = 0; kind < 3; ++kind)
            all += ReportQueries::PeriodSummary(dm, kind, day);
        return all;
    };
    // Runs the second work only if the first succeeds, and adds its row count to the first's.
    const auto both = [](const Work &first, const Work &second) -> Work {
        return [first, second](qint64 *count, QString *why) {
            qint64 more = 0;
            const bool ok = first(count, why) && second(&more, why);
            *count += more;
            return ok;
        };
    };
    const ReportQueries::TCalendarFilters pick = ReportQueries::CalendarFilters(day);
    TFilterList statPick;
    statPick.setValue(u"MoneyBaseFilter"_s, pick.StatMoneyBaseFilter);
    statPick.setValue(u"MoneyDateFilter"_s, pick.StatMoneyDateFilter);
    statPick.setValue(u"GetPayRecordFilter"_s, pick.StatGetPayRecordFilter);
    // Copies the day's filters and adds StatType 3 with MoneyBook as an extra grouping field, for
    // the by-month-and-book statistics case.
    TFilterList statByMonthAndBook = statPick;
    statByMonthAndBook.setValue(u"StatType"_s, u"3"_s);
    statByMonthAndBook.setValue(u"UserStatField"_s, u",MoneyBook"_s);
    const auto statistics = [&dm](const TFilterList &filters) {
        return [&dm, filters] {
            // The grouping output is not used; only the generated statement is run.
            ReportStatements::TStatGrouping grouping;
            return QStringList { ReportQueries::CustomStatistics(dm, filters, &grouping) };
        };
    };
    const Work panelWork = statements(panels);

    QList<Case> cases;
    // The rows of the previous run are freed before a run starts, as a refresh closes the query
    // before it reads again.
    const auto freeReport = [lastReport] { lastReport->clear(); };
    if (!options.sql.isEmpty()) {
        // With a caller's statement, that is the only listed case. Its budgets are 0, so it has no
        // budget, and the function returns before the reuse, export and start cases.
        cases.append(makeCase(tr("指定语句"), 0, 0, statements([sql = options.sql] { return QStringList { sql }; })));
    } else {
        cases.append(
            makeCase(tr("收支单据报表，全部单据（含累计）"), 300, 0, moneyReport(QString(), QString()), true, true));
        cases.append(makeCase(tr("收支单据报表，一天的单据"), 50, 100, moneyReport(QString(), pick.MoneyDateFilter)));
        cases.append(makeCase(tr("收支单据报表，一天，无审查权的用户"), 50, 100,
            moneyReport(cashier.RestrictMoney(), pick.MoneyDateFilter)));
        cases.append(makeCase(tr("账簿总览"), 100, 100,
            statements([&dm, day] { return QStringList { ReportQueries::BookHouse(dm, day, QString()) }; })));
        cases.append(makeCase(tr("账簿总览，无审查权的用户"), 100, 100,
            as(cashier,
                statements([&dm, day] { return QStringList { ReportQueries::BookHouse(dm, day, QString()) }; }))));
        cases.append(makeCase(tr("账簿总览，按名称筛选"), 100, 100,
            statements([&dm, day] { return QStringList { ReportQueries::BookHouse(dm, day, u"账"_s) }; })));
        cases.append(makeCase(tr("账簿控制面板"), 100, 100,
            statements([&dm, day] {
                TRecordSet first;
                QString ignored;
                // The lookup of the first book runs inside the timed work and its error is
                // ignored; the first BookIndex it returns is what BookOf receives.
                dm.RunQuery(u"select min(BookIndex) from Book"_s, &first, &ignored);
                return QStringList { ReportQueries::BookOf(dm, day, first.value(0, 0).toLongLong()) };
            })));
        cases.append(makeCase(tr("三个财务状况面板（15 个汇总）"), 50, 100, panelWork));
        cases.append(makeCase(tr("三个财务状况面板，无审查权的用户"), 50, 100, as(cashier, panelWork)));
        cases.append(makeCase(tr("选日：账簿管理（含面板）"), 50, 100,
            both(statements([&dm, day] { return QStringList { ReportQueries::BookHouse(dm, day, QString()) }; }),
                panelWork)));
        cases.append(makeCase(tr("选日：收支单据报表（含面板）"), 50, 100,
            both(moneyReport(pick.MoneyBaseFilter, pick.MoneyDateFilter), panelWork)));
        cases.append(makeCase(tr("选日：待收待付单据报表（含面板）"), 50, 100,
            both(statements([&dm, pick] {
                return QStringList { ReportQueries::GetPayReport(dm, pick.GetPayFilter, pick.MoneyFilter) };
            }),
                panelWork)));
        const Work getPayAll = statements(
            [&dm] { return QStringList { ReportQueries::GetPayReport(dm, QString(), QString()) }; });
        cases.append(makeCase(tr("待收待付单据报表，全部"), 300, 1000, getPayAll));
        cases.append(makeCase(tr("待收待付单据报表，全部，无审查权的用户"), 300, 1000, as(cashier, getPayAll)));
        // The settlement list of the receivable or payable with the most settlements.
        TRecordSet busiest;
        // Finds the MoneyGetPay value that appears on the most MoneyRecord rows, so the settlement
        // cases measure the longest settlement list.
        if (!dm.RunQuery(u"select MoneyGetPay from MoneyRecord where MoneyGetPay>0 group by MoneyGetPay"
                         " order by count(*) desc limit 1"_s,
                &busiest, error))
            return false;
        const qint64 getPay = busiest.value(0, 0).toLongLong();
        const Work settlements
            = statements([&dm, getPay] { return QStringList { ReportQueries::Settlements(dm, getPay) }; });
        cases.append(makeCase(tr("结算列表（结算最多的一张待收待付）"), 50, 100, settlements));
        cases.append(makeCase(tr("结算列表，无审查权的用户"), 50, 100, as(cashier, settlements)));
        cases.append(makeCase(
            tr("选日：财务统计，不分组（含面板）"), 50, 100, both(statements(statistics(statPick)), panelWork)));
        cases.append(makeCase(tr("自定义统计，按月和账簿"), 300, 1000, statements(statistics(statByMonthAndBook))));
    }

    // Runs a case into the report; false with the case named in *error.
    const auto measure = [&](const Case &c) {
        TCaseResult result;
        if (!runCase(dm, c, report->runs, large, &result, error)) {
            *error = c.name + u": "_s + *error;
            return false;
        }
        report->cases.append(result);
        return true;
    };
    for (Case &c : cases) {
        // Every listed case without its own preparation frees the previous report rows before each
        // run, outside the timing.
        if (!c.prepare)
            c.prepare = freeReport;
        if (!measure(c))
            return false;
    }
    if (!options.sql.isEmpty()) {
        // rssBudgetMb stays 0 and exportAddedMb stays -1 here, so ToText prints no memory lines
        // for a caller's statement.
        report->peakRssMb = procStatusMb("VmHWM");
        return true;
    }

    // A tab switch: the report is open and nothing changed, so its result stands.
    {
        TQuery query;
        query.setReusable(true);
        // The query is opened once before measuring, so even the first timed run finds a result it
        // can reuse.
        if (!OpenMoneyReport(dm, query, QString(), QString())) {
            *error = dm.LastSqlError();
            return false;
        }
        // This case uses raw set to false because a reused result runs no statements to replay.
        // The query is captured by reference, which holds because measure finishes inside this
        // block.
        const Case reuse = makeCase(
            tr("切换回收支单据报表（数据未变，沿用结果）"), 50, 100,
            [&dm, &query](qint64 *count, QString *why) {
                // A server's snapshot moves with every commit on it, other databases' included: a
                // result read again there is no fault.
                const bool ok = OpenMoneyReport(dm, query, QString(), QString())
                    && (query.wasReused() || dm.IsServer());
                if (!ok)
                    *why = tr("结果没有被沿用");
                *count = query.recordCount();
                return ok;
            },
            false);
        if (!measure(reuse))
            return false;
    }

    // The export writes the open report (all rows) to a temporary file, as 导出Excel does.
    {
        QTemporaryDir dir;
        if (!dir.isValid()) {
            *error = tr("无法创建临时文件夹");
            return false;
        }
        const QList<ExportToExcelUnit::ExportColumn> columns = MoneyReportExportColumns();
        qint64 reportRows = 0;
        // Fills lastReport with every report row, untimed. The export case is measured directly
        // rather than through the loop, so no preparation clears those rows between its runs.
        if (!moneyReport(QString(), QString())(&reportRows, error))
            return false;
        const double peakBefore = procStatusMb("VmHWM");
        const double rssBefore = procStatusMb("VmRSS");
        // The peak and resident figures are read before the reset, because the reset lowers VmHWM
        // to the current resident size.
        const bool peakReset = resetPeakRss();
        // At most 3 runs are made, whatever the requested run count.
        const Case exportCase = makeCase(
            tr("导出 .xlsx（全部单据，写临时文件）"), 3000, 30000,
            [&](qint64 *count, QString *why) {
                const QString out = dir.filePath(u"bench.xlsx"_s);
                const bool ok = ExportToExcelUnit::ExportRecordSet(*lastReport, columns, out, why);
                QFile::remove(out);
                *count = lastReport->recordCount();
                return ok;
            },
            false, false, 3);
        if (!measure(exportCase))
            return false;
        if (peakReset && rssBefore > 0)
            report->exportAddedMb = std::max(0.0, procStatusMb("VmHWM") - rssBefore);
        // Taking the larger value keeps the peak reached before the reset, which VmHWM no longer
        // shows.
        report->peakRssMb = std::max(peakBefore, procStatusMb("VmHWM"));
        lastReport->clear();
    }

    // Start to the login dialog: open the data file and fill the login's user list.
    {
        const Case start = makeCase(
            tr("启动到登录（打开数据文件）"), 1000, 1000,
            [&file](qint64 *count, QString *why) {
                // Each run builds and opens a new data module on the same file, so the time
                // includes opening it from scratch; the row count is the number of distinct login
                // names.
                TShareDM fresh;
                if (!fresh.OpenDataFile(file, false, why))
                    return false;
                fresh.CreateMaintenance();
                *count = fresh.DistinctValues(u"LoginUser"_s, u"UserName"_s, QString(), QString()).size();
                return true;
            },
            false);
        if (!measure(start))
            return false;
    }
    // VmHWM is read again after the start case, which may have raised it.
    report->peakRssMb = std::max(report->peakRssMb, procStatusMb("VmHWM"));
    report->rssBudgetMb = large ? 600 : 250;
    return true;
}

QString ToJson(const TReport &report)
{
    // Row counts are not written. raw_sqlite_ms appears only when a raw figure exists, and every
    // number has one decimal, as in {"name": "x", "budget_ms": 50.0, "min_ms": 1.2, ...}.
    QStringList cases;
    for (const TCaseResult &c : report.cases) {
        QString item = u"{\"name\": "_s + jsonString(c.name) + u", \"budget_ms\": "_s + jsonNumber(c.budgetMs)
            + u", \"min_ms\": "_s + jsonNumber(c.minMs) + u", \"median_ms\": "_s + jsonNumber(c.medianMs)
            + u", \"max_ms\": "_s + jsonNumber(c.maxMs);
        if (c.rawMs >= 0)
            item += u", \"raw_sqlite_ms\": "_s + jsonNumber(c.rawMs);
        cases << item + u'}';
    }
    return u"{\"vouchers\": "_s + QString::number(report.vouchers) + u", \"cases\": ["_s + cases.join(u", "_s)
        + u"], \"peak_rss_mb\": "_s + jsonNumber(report.peakRssMb) + u"}\n"_s;
}

QString ToText(const TReport &report)
{
    QString out = tr("数据文件：%1，收支单据 %2 张").arg(report.file).arg(report.vouchers) + u'\n'
        + tr("选定日期：%1；每项运行 %2 次，列出最快、中位数和最慢，中位数对照预算")
              .arg(SqlText::DateText(report.date))
              .arg(report.runs)
        + u'\n'
        + (report.server ? tr("服务器一栏：同样的语句只由服务器执行、由它的客户端库读出每个值所用的时间")
                         : tr("SQLite 一栏：同样的语句只由 SQLite 逐行执行并读出每个值所用的时间"))
        + u'\n';
    // The raw column is labelled with the engine so server figures are not presented as SQLite
    // figures.
    const QString engine = report.server ? tr("服务器") : u"SQLite"_s;
    for (const TCaseResult &c : report.cases) {
        QString line = c.name + u"\t"_s
            + tr("%1 / %2 / %3 ms").arg(c.minMs, 0, 'f', 1).arg(c.medianMs, 0, 'f', 1).arg(c.maxMs, 0, 'f', 1) + u"\t"_s
            + tr("%1 行").arg(c.rows);
        if (c.rawMs >= 0)
            line += u"\t"_s + engine + u' ' + tr("%1 ms").arg(c.rawMs, 0, 'f', 1);
        // Cases without a budget show neither a budget nor a verdict. Ratio budgets show one
        // decimal because 1.3 times a median is rarely whole.
        if (c.budgetMs > 0) {
            line += u"\t"_s
                + (c.ratioBudget ? tr("预算 %1 ms（%2 的 1.3 倍以内）").arg(c.budgetMs, 0, 'f', 1).arg(engine)
                                 : tr("预算 %1 ms").arg(c.budgetMs, 0, 'f', 0));
            line += u"\t"_s + (c.met() ? tr("达标") : tr("超出"));
        }
        out += line + u'\n';
    }
    // The memory lines appear only after a full run, because rssBudgetMb is set only on that path
    // and exportAddedMb only when the reset worked. The export line checks against a fixed 100 MB.
    if (report.rssBudgetMb > 0) {
        out += tr("峰值内存\t%1 MB\t预算 %2 MB\t%3")
                   .arg(report.peakRssMb, 0, 'f', 1)
                   .arg(report.rssBudgetMb, 0, 'f', 0)
                   .arg(report.peakRssMb <= report.rssBudgetMb ? tr("达标") : tr("超出"))
            + u'\n';
    }
    if (report.exportAddedMb >= 0) {
        out += tr("导出时增加的内存\t%1 MB\t预算 100 MB\t%2")
                   .arg(report.exportAddedMb, 0, 'f', 1)
                   .arg(report.exportAddedMb <= 100 ? tr("达标") : tr("超出"))
            + u'\n';
    }
    return out;
}

} // namespace Bench
