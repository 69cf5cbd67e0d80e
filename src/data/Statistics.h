#pragma once

#include "ReportStatements.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class TShareDM;
struct TLoginUser;

// The statistics below the widgets: the custom statistics' statement, its columns and the
// conditions of a row's drill-down, and the figures of the period summary panels. The frames and
// the admin tool use these, so each rule is written once.
namespace Statistics {

// --- custom statistics ---------------------------------------------------------------------------

// What the statistics are asked for: the filter list's keys.
struct TStatRequest
{
    QString MoneyBaseFilter; // conditions on MoneyRecord other than the date
    QString MoneyDateFilter; // the date condition on MoneyDate
    QString GetPayRecordFilter; // every condition on GetPayRecord, its date included
    int StatType = 0; // 0 none, 1 day, 2 week, 3 month, 4 quarter
    QString UserStatField; // grouping columns, each after a ",": ",MoneyBook,MoneyUser"
};

// The stored period kind: missing, not a number or outside 0..4 counts as 0 (no period).
int StatTypeOf(const QString &text);

// The statement for a user: without the review right only his own vouchers, receivables and
// payables count. On a file with the running totals, sums up to a day read them where they can.
QString StatisticsFor(bool hasTotals, const TLoginUser &user, const TStatRequest &request);

// The statement that learns a statement's result columns without computing a row (the columns
// follow the grouping).
QString ColumnProbe(const QString &statement);

// The grid's columns after "序号", in order; a column whose field the result lacks is left out
// (the period and grouping columns show only when grouped by them). Summed columns are money in
// the format "0.##".
QList<ReportStatements::TReportColumn> StatColumns();
// The fields of StatColumns that a statement's result has, in the grid's order.
QStringList StatFieldsPresent(const QStringList &resultFields);
// The helper columns of the period grouping, never shown.
bool IsPeriodHelper(const QString &field);

// The period column of a period kind ("DateStr", "weekStr", "monthStr", "quarterStr"), empty
// for 0.
QString PeriodColumn(int statType);

struct TDateRange
{
    QDate start, end;
};
// The week a "«year»年«w»周" row stands for: weeks run Sunday to Saturday and week 1 is the
// one holding 1 January, as the statement numbers them; the row's vouchers all lie in its own
// year, so the range is cut at 1 January and 31 December (week 1 of 2010 is 1-2 January 2010,
// week 53 of 2009 is 27-31 December 2009).
TDateRange WeekRange(int year, int week);
// The dates of a period row from its text ("2009年1月4日", "2009年2周", "2009年1月",
// "2009年第3季"); nothing when the text does not name a period of that kind.
std::optional<TDateRange> PeriodOfRow(int statType, const QString &text);
// " and «field» between #«start»# and #«end»#" for the row's period; empty for kind 0. A text
// that names no period selects nothing.
QString RowPeriodCondition(int statType, const QString &periodText, const QString &fieldName);
// Equality conditions for the row's grouping values, in the order book, customer, clerk,
// reason, for each one that is grouped by. Side 0 names the MoneyRecord columns, side 1 the
// GetPayRecord ones; `values` holds the row's texts by result field (MoneyBook, MoneyUser,
// MoneyClerk, MoneyReason). A group of vouchers without a value (null) is selected as such.
QString RowFieldConditions(const QString &userStatField, const QHash<QString, QVariant> &values, int side);

// --- period summary panels -----------------------------------------------------------------------

// One figure of a panel: its caption for a day, a month and a quarter (with the colon, as the
// panel shows it) and the statement and column it is read from.
struct TSummaryFigure
{
    QString Name; // the label's role: MoneyIn, MoneyOut, ... PayBalance
    QString DayCaption, MonthCaption, QuarterCaption;
    int Statement = 0; // index into ReportStatements::PeriodSummaryFor
    QString Column;
    QString Caption(int kind) const { return kind == 0 ? DayCaption : (kind == 1 ? MonthCaption : QuarterCaption); }
};
// The nine figures in row order.
const QList<TSummaryFigure> &SummaryFigures();

// The nine figures of a panel of `kind` for `date`, as the logged-in user sees them; a figure
// whose statement failed (or returned no row) is unset, and *error tells the first failure and
// *failedStatement its statement.
QList<std::optional<double>> SummaryValues(
    TShareDM &dm, int kind, const QDate &date, QString *error, QString *failedStatement = nullptr);

// An amount rounded to the cent as plain decimal text (1234.5, -20, 0).
QString PlainMoney(double value);

} // namespace Statistics
