#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The statements behind the reports and panels, in the program's SQL dialect. The frames, the
// admin tool and the benchmark build them here so there is one text for each.
namespace ReportStatements {

// Income and expense report. `base` (filters on any column, the user restriction included)
// applies to the rows shown and to the running balance "MoneyBalance"; `date` selects the rows
// shown only, so the first row of a day carries everything before it. Rows in running order.
// The balance is a window sum over (MoneyDate, MoneyIndex): the same figures as a correlated
// running sum, at n log n.
QString MoneyReport(const QString &base, const QString &date);
// The money report as the program runs it (same rows, same figures, less work): the date range
// of the rows shown, the balance brought forward to its first day, and the rows of that range
// in running order, flagged "MoneyShown" when they pass the date filter. See RunMoneyReport.
QString MoneyReportRange(const QString &base, const QString &date);
QString MoneyReportOpening(const QString &base, const QString &firstDate);
// The same from the running totals; `base` may test only what they keep (Totals).
QString MoneyReportOpeningFromTotals(const QString &base, const QDate &firstDate);
QString MoneyReportRows(const QString &base, const QString &date, const QString &firstDate, const QString &lastDate);

// A column of a report grid as the frames show it and the admin tool writes it: field, title,
// starting width in pixels, whether the footer sums it, whether it is money (shown with two
// decimals), and a text as wide as the column's widest (empty: the width will do).
struct TReportColumn
{
    QString Field;
    QString Title;
    int Width = 64;
    bool Sum = false;
    bool Money = false;
    QString Sample;
};
// The field names of columns, in their order.
QStringList FieldsOf(const QList<TReportColumn> &columns);

// The columns of the money report in the grid's initial order.
QList<TReportColumn> MoneyReportColumns();
// Their field names (after MoneyIndex).
QStringList MoneyReportFields();

// Receivable and payable report: `getPay` filters GetPayRecord (date included) and applies to
// the settlements' parent; `money` filters the settling vouchers. Receivables are positive,
// payables negative; the settled amount "GetPayMoney" counts income plus and expense minus, and
// the outstanding "GetPayBalance" is the signed face amount less it (both to the cent).
QString GetPayReport(const QString &getPay, const QString &money);
// Its grid's columns in their initial order (after GetPayIndex).
QList<TReportColumn> GetPayReportColumns();

// Per-book balances up to a date: B filters Book, M the vouchers, G the receivables/payables.
QString BookBalances(const QString &book, const QString &money, const QString &getPay);
// The same figures from the running totals, where M and G hold the dates' conditions for
// `upTo` and otherwise test only what the totals keep (Totals).
QString BookBalancesFromTotals(const QString &book, const QString &money, const QString &getPay, const QDate &upTo);

// The settlements of one receivable/payable in running order (date, index) with their running
// total "TotalSum" and what is still outstanding after each, "BalanceSum" (both to the cent).
// The totals count every settlement of the row; `restriction` only decides which rows show.
QString Settlements(qint64 getPayIndex, const QString &restriction);
// The settlement list's columns (after MoneyIndex).
QList<TReportColumn> SettlementColumns();

// The five aggregates of a period summary panel (see the panel): c1 vouchers of the period,
// c2 vouchers up to its end, c3 receivables/payables of the period, c4 those up to its end.
QStringList PeriodSummary(const QString &c1, const QString &c2, const QString &c3, const QString &c4);

// The period of a summary panel around a date: kind 0 the day, 1 its calendar month, 2 its
// calendar quarter.
struct TPeriod
{
    QDate start, end;
};
TPeriod SummaryPeriod(int kind, const QDate &date);
// The five statements of a panel of that kind for `date`, restricted to a user's own rows by
// the given fragments (empty for a user who sees everything). With `fromTotals` the sums up to
// the end of the period (balance, outstanding) are read from the running totals.
QStringList PeriodSummaryFor(int kind, const QDate &date, const QString &moneyRestriction,
                             const QString &getPayRestriction, bool fromTotals = false);

// Custom statistics: totals of vouchers, receivables and payables together, grouped by period
// and/or columns. `money` filters MoneyRecord (dates included), `getPay` GetPayRecord.
struct TStatGrouping
{
    QString StatField;   // extra select columns of the inner statement
    QString StatGroup;   // the group-by clause
    QString StatFieldAs; // the display column of the period
};
// The grouping for a period kind (0 none, 1 day, 2 week, 3 month, 4 quarter) and grouping
// columns such as ",MoneyBook,MoneyUser".
TStatGrouping StatGrouping(int statType, const QString &userStatField);
// Removes the comma that follows "group by" when the period adds no column of its own.
QString DropGroupComma(const QString &text);
QString CustomStatistics(const QString &money, const QString &getPay, const TStatGrouping &grouping);
// The same from the running totals: `money` holds the vouchers' date condition for
// `moneyUpTo`, `getPay` that of the receivables/payables for `getPayUpTo`, and otherwise they
// and the grouping test only what the totals keep; whole months only (no day or week).
QString CustomStatisticsFromTotals(const QString &money, const QDate &moneyUpTo, const QString &getPay,
                                   const QDate &getPayUpTo, const TStatGrouping &grouping);

} // namespace ReportStatements
