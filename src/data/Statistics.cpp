/*
 * Turns a statistics request into its SQL through ReportQueries and describes the grid columns of
 * the result. It also turns a clicked result row back into drill-down conditions: the dates of its
 * period and the values of its grouping columns. For the period summary panels it runs the
 * PeriodSummary statements and reads each figure from its statement and column. The only shared
 * state is the function-local constant tables.
 */
#include "Statistics.h"

#include "DataModule.h"
#include "DisplayFormat.h"
#include "FilterList.h"
#include "LoginUser.h"
#include "ReportQueries.h"
#include "SqlText.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace Statistics {

// " 3 " gives 3; "7", "-1" and "abc" all give 0.
int StatTypeOf(const QString &text)
{
    bool ok = false;
    const int type = text.trimmed().toInt(&ok);
    return ok && type >= 0 && type <= 4 ? type : 0;
}

// Copies the request into the filter keys CustomStatistics reads, with StatType as decimal text;
// the grouping it fills is not used here.
QString StatisticsFor(bool hasTotals, const TLoginUser &user, const TStatRequest &request)
{
    TFilterList filters;
    filters.setValue(u"MoneyBaseFilter"_s, request.MoneyBaseFilter);
    filters.setValue(u"MoneyDateFilter"_s, request.MoneyDateFilter);
    filters.setValue(u"GetPayRecordFilter"_s, request.GetPayRecordFilter);
    filters.setValue(u"StatType"_s, QString::number(request.StatType));
    filters.setValue(u"UserStatField"_s, request.UserStatField);
    ReportStatements::TStatGrouping grouping;
    return ReportQueries::CustomStatistics(hasTotals, user, filters, &grouping);
}

// The derived table with 0=1 returns no rows, but the result still carries the statement's
// columns.
QString ColumnProbe(const QString &statement)
{
    return u"select * from ("_s + statement + u") as tx where 0=1"_s;
}

QList<ReportStatements::TReportColumn> StatColumns()
{
    return {
        { u"DateStr"_s, u"日期"_s, 80, false, false, u"2026年12月31日"_s },
        { u"weekStr"_s, u"周"_s, 80, false, false, u"2026年53周"_s },
        { u"monthStr"_s, u"月份"_s, 80, false, false, u"2026年12月"_s },
        { u"quarterStr"_s, u"季度"_s, 80, false, false, u"2026年第4季"_s },
        { u"MoneyBook"_s, u"账簿名称"_s, 100, false, false, QString() },
        { u"MoneyUser"_s, u"客户名称"_s, 100, false, false, QString() },
        { u"MoneyClerk"_s, u"业务员"_s, 60, false, false, QString() },
        { u"MoneyReason"_s, u"收支种类"_s, 80, false, false, QString() },
        { u"SumMoneyIn"_s, u"财务收支|收入"_s, 60, true, true, QString() },
        { u"SumMoneyOut"_s, u"财务收支|支出"_s, 60, true, true, QString() },
        { u"MoneyBalance"_s, u"财务收支|差额"_s, 60, true, true, QString() },
        { u"SumShouldGet"_s, u"待收记账|待收款"_s, 60, true, true, QString() },
        { u"SumRealGet"_s, u"待收记账|实收款"_s, 60, true, true, QString() },
        { u"SumGetBalance"_s, u"待收记账|待收余"_s, 60, true, true, QString() },
        { u"SumShouldPay"_s, u"待付记账|待付款"_s, 60, true, true, QString() },
        { u"SumRealPay"_s, u"待付记账|实付款"_s, 60, true, true, QString() },
        { u"SumPayBalance"_s, u"待付记账|待付余"_s, 60, true, true, QString() },
    };
}

bool IsPeriodHelper(const QString &field)
{
    static const QStringList helpers = { u"year1"_s, u"quarter1"_s, u"month1"_s, u"week1"_s, u"date1"_s };
    return helpers.contains(field, Qt::CaseInsensitive);
}

// The order follows StatColumns, not resultFields. The match ignores case, and the returned names
// are spelled as in StatColumns.
QStringList StatFieldsPresent(const QStringList &resultFields)
{
    QStringList fields;
    for (const ReportStatements::TReportColumn &c : StatColumns()) {
        if (resultFields.contains(c.Field, Qt::CaseInsensitive))
            fields << c.Field;
    }
    return fields;
}

QString PeriodColumn(int statType)
{
    switch (statType) {
    case 1:
        return u"DateStr"_s;
    case 2:
        return u"weekStr"_s;
    case 3:
        return u"monthStr"_s;
    case 4:
        return u"quarterStr"_s;
    default:
        return QString();
    }
}

TDateRange WeekRange(int year, int week)
{
    const QDate jan1(year, 1, 1);
    // Sunday of week 1: 1 January itself or the Sunday before it.
    const QDate sunday = jan1.addDays(-(jan1.dayOfWeek() % 7) + 7 * (qint64(week) - 1));
    const QDate dec31(year, 12, 31);
    // For 2010, week 1: 1 January is a Friday (dayOfWeek 5), so sunday is 27 December 2009. That
    // is clamped up to 1 January, and the range ends on 2 January.
    return { std::max(sunday, jan1), std::min(sunday.addDays(6), dec31) };
}

std::optional<TDateRange> PeriodOfRow(int statType, const QString &text)
{
    // Each mark becomes '#' before splitting. "2009年第3季" becomes "2009##3#", giving [2009, 3]. Any
    // piece that is not an integer rejects the text.
    static const QRegularExpression marks(u"[日周月季年第]"_s);
    QString numbers = text;
    numbers.replace(marks, u"#"_s);
    QList<int> n;
    for (const QString &piece : numbers.split(u'#', Qt::SkipEmptyParts)) {
        bool ok = false;
        n << piece.trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // The number count must match the kind exactly; "2009年1月" is not accepted as a day.
    const auto count = [&n](qsizetype size) { return n.size() == size; };
    TDateRange r;
    switch (statType) {
    case 1:
        if (!count(3))
            return std::nullopt;
        // A date that cannot exist, such as month 2 day 30, gives an invalid QDate, which is
        // rejected at the end.
        r.start = r.end = QDate(n[0], n[1], n[2]);
        break;
    case 2:
        // The year is checked here because WeekRange builds 1 January and 31 December from it.
        if (!count(2) || n[1] < 1 || n[1] > 54 || !QDate(n[0], 1, 1).isValid())
            return std::nullopt;
        r = WeekRange(n[0], n[1]);
        break;
    case 3:
        if (!count(2))
            return std::nullopt;
        r.start = QDate(n[0], n[1], 1);
        // An invalid month leaves both start and end invalid.
        r.end = r.start.isValid() ? r.start.addDays(r.start.daysInMonth() - 1) : QDate();
        break;
    case 4:
        if (!count(2) || n[1] < 1 || n[1] > 4)
            return std::nullopt;
        // Quarter 3 starts in month 3*3-2 = 7. The end is 1 October less one day, 30 September.
        r.start = QDate(n[0], 3 * n[1] - 2, 1);
        r.end = r.start.addMonths(3).addDays(-1);
        break;
    default:
        return std::nullopt;
    }
    if (!r.start.isValid() || !r.end.isValid())
        return std::nullopt;
    return r;
}

QString RowPeriodCondition(int statType, const QString &periodText, const QString &fieldName)
{
    if (statType < 1 || statType > 4)
        return QString();
    const std::optional<TDateRange> r = PeriodOfRow(statType, periodText);
    // Unreadable text adds " and 0=1", so the drill-down shows nothing rather than every voucher.
    if (!r)
        return u" and 0=1"_s;
    return SqlText::BetweenDatesCondition(
        fieldName, SqlText::DateText(r->start), SqlText::DateText(r->end), u" and "_s);
}

QString RowFieldConditions(const QString &userStatField, const QHash<QString, QVariant> &values, int side)
{
    static const QList<QPair<QString, QString>> columns = {
        { u"MoneyBook"_s, u"GetPayBook"_s },
        { u"MoneyUser"_s, u"GetPayUser"_s },
        { u"MoneyClerk"_s, u"GetPayClerk"_s },
        { u"MoneyReason"_s, u"GetPayReason"_s },
    };
    QString out;
    for (const auto &[money, getPay] : columns) {
        // This is a substring test on the comma-joined field list.
        if (!userStatField.contains(money))
            continue;
        const QString column = side == 0 ? money : getPay;
        // The value is looked up by the MoneyRecord name on both sides. A missing key gives a null
        // QVariant, so it selects "is null".
        const QVariant value = values.value(money);
        // The group of vouchers left without a value is the null one, not the empty text.
        if (value.isNull())
            out += u" and "_s + column + u" is null"_s;
        else
            out += SqlText::EqualsCondition(column, value.toString(), u" and "_s);
    }
    return out;
}

const QList<TSummaryFigure> &SummaryFigures()
{
    // Each entry names its statement index and result column. For example, GetRealSum reads column
    // GetMoney from statement 3.
    static const QList<TSummaryFigure> figures = {
        { u"MoneyIn"_s, u"当日收入："_s, u"本月收入："_s, u"本季收入："_s, 0, u"MoneyIn"_s },
        { u"MoneyOut"_s, u"当日支出："_s, u"本月支出："_s, u"本季支出："_s, 0, u"MoneyOut"_s },
        { u"MoneyBalance"_s, u"累计收支："_s, u"累计收支："_s, u"累计收支："_s, 1, u"MoneyBalance"_s },
        { u"GetSum"_s, u"当日待收："_s, u"本月待收："_s, u"本季待收："_s, 2, u"GetSum"_s },
        { u"GetRealSum"_s, u"当日收款："_s, u"本月收款："_s, u"本季收款："_s, 3, u"GetMoney"_s },
        { u"GetBalance"_s, u"累待收余："_s, u"累待收余："_s, u"累待收余："_s, 4, u"GetBalanceSum"_s },
        { u"PaySum"_s, u"当日待付："_s, u"本月待付："_s, u"本季待付："_s, 2, u"PaySum"_s },
        { u"PayRealSum"_s, u"当日付款："_s, u"本月付款："_s, u"本季付款："_s, 3, u"PayMoney"_s },
        { u"PayBalance"_s, u"累待付余："_s, u"累待付余："_s, u"累待付余："_s, 4, u"PayBalanceSum"_s },
    };
    return figures;
}

QList<std::optional<double>> SummaryValues(
    TShareDM &dm, int kind, const QDate &date, QString *error, QString *failedStatement)
{
    const QStringList statements = ReportQueries::PeriodSummary(dm, kind, date);
    QList<TRecordSet> results(statements.size());
    QList<bool> ran(statements.size(), false);
    // Every statement runs even after one fails. Only the first failure is reported, and only
    // while *error is still empty.
    for (qsizetype i = 0; i < statements.size(); ++i) {
        QString why;
        ran[i] = dm.RunQuery(statements.at(i), &results[i], &why);
        if (!ran[i] && error && error->isEmpty()) {
            *error = why;
            if (failedStatement)
                *failedStatement = statements.at(i);
        }
    }
    QList<std::optional<double>> values;
    for (const TSummaryFigure &f : SummaryFigures()) {
        const TRecordSet &rows = results.value(f.Statement);
        // An index past the statement list reads as not run with an empty result, so that figure
        // is left unset.
        if (!ran.value(f.Statement) || rows.recordCount() == 0 || rows.fieldIndex(f.Column) < 0)
            values << std::nullopt;
        else
            values << rows.value(0, f.Column).toDouble(); // a Null sum counts as zero
    }
    return values;
}

QString PlainMoney(double value)
{
    // Up to two decimals with trailing zeros dropped: 1234.50 becomes "1234.5".
    return FormatDisplayNumber(value, u"0.##"_s);
}

} // namespace Statistics
