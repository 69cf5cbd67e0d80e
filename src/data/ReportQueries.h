#pragma once

#include "ReportStatements.h"

#include <QDate>
#include <QString>
#include <QStringList>

class TFilterList;
class TShareDM;
struct TLoginUser;

// What each screen runs, made from the screen's inputs and the logged-in user's visibility, so
// that the frames, the admin tool and the benchmark run the very same statements.
namespace ReportQueries {

// The filter fragments a calendar pick writes into the report frames: the vouchers of the day
// (their balance brought forward), the receivables and payables of the day with what was settled
// up to it, and the statistics up to it.
struct TCalendarFilters
{
    QString MoneyBaseFilter, MoneyDateFilter; // income/expense report
    QString GetPayFilter, MoneyFilter; // receivable/payable report
    QString StatMoneyBaseFilter, StatMoneyDateFilter, StatGetPayRecordFilter; // statistics
};
TCalendarFilters CalendarFilters(const QDate &date);

// The book overview up to `date`, the books filtered by a part of their name, in the order the
// books were made (the tiles' order).
QString BookHouse(const TShareDM &dm, const QDate &date, const QString &nameText);
// The same figures for one book (its control panel).
QString BookOf(const TShareDM &dm, const QDate &date, qint64 bookIndex);

// The receivable/payable report for its two filter fragments. Without the review right a user
// sees his own receivables and payables, settled by his own vouchers only.
QString GetPayReport(const TShareDM &dm, const QString &getPayFilter, const QString &moneyFilter);

// The settlements of one receivable/payable. Without the review right a user sees them only on
// a receivable/payable he entered, and only those he entered himself; the running total and
// the outstanding balance still count every settlement.
QString Settlements(const TShareDM &dm, qint64 getPayIndex);

// The five aggregates of a summary panel of `kind` (0 day, 1 month, 2 quarter) around `date`,
// as the logged-in user sees them.
QStringList PeriodSummary(const TShareDM &dm, int kind, const QDate &date);

// The custom statistics for the statistics frame's filter list (MoneyBaseFilter,
// MoneyDateFilter, GetPayRecordFilter, StatType, UserStatField); *grouping receives the
// grouping it used.
QString CustomStatistics(const TShareDM &dm, const TFilterList &filters, ReportStatements::TStatGrouping *grouping);
// The same for a user other than the one logged in (the admin tool), on a file with or without
// the running totals.
QString CustomStatistics(bool hasTotals, const TLoginUser &user, const TFilterList &filters,
                         ReportStatements::TStatGrouping *grouping);

} // namespace ReportQueries
