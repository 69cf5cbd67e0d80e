/*
 * Turns each screen's inputs into SQL text: the screen's filter fragments get the logged-in user's
 * restriction fragments appended, and the result goes to the matching ReportStatements builder.
 * Every fragment is an " and …" condition, so an empty one adds nothing. When the data module
 * reports running totals, the book balances and period summaries use the statements that read
 * them. Custom statistics use them only when the dates, period kind, filters and grouping columns
 * fit what the totals keep. Nothing is executed here; callers run the returned text.
 */
#include "ReportQueries.h"

#include "DataModule.h"
#include "FilterList.h"
#include "Totals.h"

using namespace Qt::StringLiterals;

namespace ReportQueries {

TCalendarFilters CalendarFilters(const QDate &date)
{
    // Each condition starts with the " and " joiner so it can follow a "where 0=0" clause
    // directly; MoneyBaseFilter and StatMoneyBaseFilter stay empty.
    const QString d = SqlText::DateText(date);
    const QString a = u" and "_s;
    TCalendarFilters f;
    // The day's vouchers and receivables/payables match with "=", while the settling vouchers
    // (MoneyFilter) and the statistics run up to the day.
    f.MoneyDateFilter = SqlText::OnDateCondition(u"MoneyDate"_s, d, a);
    f.GetPayFilter = SqlText::OnDateCondition(u"GetPayDate"_s, d, a);
    f.MoneyFilter = SqlText::UpToDateCondition(u"MoneyDate"_s, d, a);
    f.StatMoneyDateFilter = SqlText::UpToDateCondition(u"MoneyDate"_s, d, a);
    f.StatGetPayRecordFilter = SqlText::UpToDateCondition(u"GetPayDate"_s, d, a);
    return f;
}

namespace {

// The per-book balances up to `date` of the books the fragment `book` picks, as the user sees
// them, in the order the books were made.
QString BookBalancesUpTo(const TShareDM &dm, const QDate &date, const QString &book)
{
    const QString a = u" and "_s;
    const QString d = SqlText::DateText(date);
    const TLoginUser &user = dm.LoginUser();
    // The name fragment comes first, then the user's book restriction; with both empty every book
    // passes.
    const QString b = book + user.RestrictBook();
    const QString m = SqlText::UpToDateCondition(u"MoneyDate"_s, d, a) + user.RestrictMoney();
    const QString g = SqlText::UpToDateCondition(u"GetPayDate"_s, d, a) + user.RestrictGetPay();
    const QString order = u" order by BookIndex"_s;
    // The totals-based statement also takes the date itself, besides the conditions that carry it.
    if (dm.HasTotals())
        return ReportStatements::BookBalancesFromTotals(b, m, g, date) + order;
    return ReportStatements::BookBalances(b, m, g) + order;
}

} // namespace

QString BookHouse(const TShareDM &dm, const QDate &date, const QString &nameText)
{
    // An empty name text adds no BookName condition, so only the user's restriction limits the
    // books.
    return BookBalancesUpTo(dm, date,
                            nameText.isEmpty() ? QString() : SqlText::InStrCondition(u"BookName"_s, nameText, u" and "_s));
}

QString BookOf(const TShareDM &dm, const QDate &date, qint64 bookIndex)
{
    // The index is written into the text as a number, giving " and BookIndex=7" for book 7.
    return BookBalancesUpTo(dm, date, u" and BookIndex="_s + QString::number(bookIndex));
}

QString GetPayReport(const TShareDM &dm, const QString &getPayFilter, const QString &moneyFilter)
{
    const TLoginUser &user = dm.LoginUser();
    // Each restriction goes with its own table's fragment: the GetPayRecord one with the
    // receivable/payable filter, the MoneyRecord one with the settling vouchers.
    return ReportStatements::GetPayReport(getPayFilter + user.RestrictGetPay(), moneyFilter + user.RestrictMoney());
}

QString Settlements(const TShareDM &dm, qint64 getPayIndex)
{
    const TLoginUser &user = dm.LoginUser();
    // Both restrictions end up in one fragment, which the statement applies only after its running
    // total, to pick the rows shown.
    return ReportStatements::Settlements(getPayIndex, user.RestrictGetPay() + user.RestrictMoney());
}

QStringList PeriodSummary(const TShareDM &dm, int kind, const QDate &date)
{
    const TLoginUser &user = dm.LoginUser();
    return ReportStatements::PeriodSummaryFor(kind, date, user.RestrictMoney(), user.RestrictGetPay(), dm.HasTotals());
}

QString CustomStatistics(const TShareDM &dm, const TFilterList &filters, ReportStatements::TStatGrouping *grouping)
{
    // Uses the logged-in user and whether the open file has running totals.
    return CustomStatistics(dm.HasTotals(), dm.LoginUser(), filters, grouping);
}

QString CustomStatistics(bool hasTotals, const TLoginUser &user, const TFilterList &filters,
                         ReportStatements::TStatGrouping *grouping)
{
    const QString m = filters.value(u"MoneyBaseFilter"_s) + user.RestrictMoney();
    const QString g = filters.value(u"GetPayRecordFilter"_s) + user.RestrictGetPay();
    bool ok = false;
    // A missing or non-numeric StatType counts as 0, no period grouping.
    const int statType = filters.value(u"StatType"_s).toInt(&ok);
    const QString userStatField = filters.value(u"UserStatField"_s);
    *grouping = ReportStatements::StatGrouping(ok ? statType : 0, userStatField);
    const QString moneyDate = filters.value(u"MoneyDateFilter"_s);
    // Up to a day, over whole months, on what the totals keep: read from them.
    const QDate moneyUpTo = SqlText::UpToDateOf(moneyDate, u"MoneyDate"_s);
    const QDate getPayUpTo = SqlText::UpToDateOf(filters.value(u"GetPayRecordFilter"_s), u"GetPayDate"_s);
    // No period, month and quarter groups end on month boundaries; day (1) and week (2) groups and
    // any other type fall back.
    const bool wholeMonths = !ok || statType == 0 || statType == 3 || statType == 4;
    // The voucher filter and the user's receivable/payable restriction may test only the totals'
    // key columns, and the grouping columns, once any leading comma is stripped, only MoneyBook.
    if (hasTotals && moneyUpTo.isValid() && getPayUpTo.isValid() && wholeMonths
        && SqlText::TestsOnly(m, Totals::MoneyKeyColumns())
        && SqlText::TestsOnly(user.RestrictGetPay(), Totals::GetPayKeyColumns())
        && SqlText::TestsOnly(userStatField.mid(userStatField.startsWith(u',') ? 1 : 0), { u"MoneyBook"_s }))
        return ReportStatements::CustomStatisticsFromTotals(m + moneyDate, moneyUpTo, g, getPayUpTo, *grouping);
    return ReportStatements::CustomStatistics(m + moneyDate, g, *grouping);
}

} // namespace ReportQueries
