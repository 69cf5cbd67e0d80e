#pragma once

#include <QDate>
#include <QList>
#include <QString>

class TShareDM;

// The benchmark of qybook-admin: the operations design.md gives a budget for, each run several
// times the way the program runs it, beside what SQLite alone needs for the same statements.
namespace Bench {

struct TOptions
{
    QDate date; // the picked day; the last day with vouchers when invalid
    int runs = 5; // timed runs of each case
    QString sql; // one statement of the caller's instead of the standard cases
};

struct TCaseResult
{
    QString name;
    double budgetMs = 0; // 0: no budget
    double minMs = 0, medianMs = 0, maxMs = 0;
    double rawMs = -1; // SQLite stepping the same statements (median); -1 where none applies
    qint64 rows = 0;
    bool ratioBudget = false; // the budget is 1.3 times the raw figure
    bool met() const { return budgetMs <= 0 || medianMs <= budgetMs; }
};

struct TReport
{
    QString file;
    bool server = false; // the data is on a server: the engine column is the server's own reading
    QDate date;
    qint64 vouchers = 0;
    int runs = 0;
    QList<TCaseResult> cases;
    double peakRssMb = 0;
    double rssBudgetMb = 0;
    double exportAddedMb = -1; // memory an export added on top of the open report; -1 unknown
};

// Runs the cases on the open data module `dm` (opened on `file`). False with *error when a case
// fails.
bool Run(TShareDM &dm, const QString &file, const TOptions &options, TReport *report, QString *error);

// One JSON object: {"vouchers": N, "cases": [{"name", "budget_ms", "min_ms", "median_ms",
// "max_ms", "raw_sqlite_ms" (where a raw figure applies)}, ...], "peak_rss_mb": X}.
QString ToJson(const TReport &report);
// The same for a person, with the budgets and whether each is met.
QString ToText(const TReport &report);

} // namespace Bench
