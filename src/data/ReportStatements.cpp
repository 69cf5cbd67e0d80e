/*
 * Builds the SQL text behind the reports and panels as plain strings; filters are " and …"
 * fragments appended after "where 0=0", so an empty fragment means no condition. Income counts
 * plus and expense minus through an iif on MoneyKind, receivables and payables are told apart by
 * GetPayKind, and money sums are rounded to two places. Several figures have two forms: one scans
 * MoneyRecord and GetPayRecord, the other adds parts from Totals::SummedParts up to a date.
 * PeriodSummaryFor swaps the totals forms into its list. Custom statistics pass through
 * StatGrouping, which the statement builders then read. The column lists pair each report's fields
 * with the grid's titles, widths, footer sums and money formatting.
 */
#include "ReportStatements.h"

#include "SqlText.h"
#include "Totals.h"

using namespace Qt::StringLiterals;

namespace ReportStatements {

QString MoneyReport(const QString &base, const QString &date)
{
    // The window sum runs in the inner query over every row that passes `base`, and the date
    // filter is applied only outside it. Rows of +100 on day 1 and -30 on day 2, shown for day 2
    // only, give that row a MoneyBalance of 70.
    return u"select * from (select *,iif(MoneyKind='财务收入',MoneySum,0) as MoneyIn,"
           "iif(MoneyKind='财务支出',MoneySum,0) as MoneyOut,"
           "iif(MoneyKind='财务收入',MoneySum,-MoneySum) as MoneySum2,"
           "Round(Sum(iif(MoneyKind='财务收入',MoneySum,-MoneySum)) over (order by MoneyDate,MoneyIndex"
           " rows between unbounded preceding and current row),2) as MoneyBalance"
           " from MoneyRecord as t1 where 0=0 "_s
           + base + u") as t3 where 0=0 "_s + date + u" Order by MoneyDate,MoneyIndex"_s;
}

QString MoneyReportRange(const QString &base, const QString &date)
{
    // The first and last dates of the rows that pass both filters; both are null when no row
    // passes.
    return u"select min(MoneyDate) as FirstDate,max(MoneyDate) as LastDate from MoneyRecord where 0=0 "_s + base + date;
}

QString MoneyReportOpening(const QString &base, const QString &firstDate)
{
    // The signed sum of every row before the first shown day; it is null when there is none.
    return u"select Sum(iif(MoneyKind='财务收入',MoneySum,-MoneySum)) as Opening from MoneyRecord where 0=0 "_s + base
           + SqlText::BeforeDateCondition(u"MoneyDate"_s, firstDate, u" and "_s);
}

namespace {

// The signed voucher amount, shared by every statement that reads the running totals.
const QString kSigned = u"iif(MoneyKind='财务收入',MoneySum,-MoneySum)"_s;

} // namespace

QString MoneyReportOpeningFromTotals(const QString &base, const QDate &firstDate)
{
    // The signed amount is summed as Opening over the totals up to the day before firstDate, with
    // the before-date condition also added to `base`, and the outer Sum adds the parts.
    return u"select Sum(Opening) as Opening from ("_s
           + Totals::SummedParts(Totals::Rows::Money, firstDate.addDays(-1), {}, {{kSigned, u"Opening"_s}}, QString(),
                                 base + SqlText::BeforeDateCondition(u"MoneyDate"_s, SqlText::DateText(firstDate), u" and "_s))
           + u") as t"_s;
}

QString MoneyReportRows(const QString &base, const QString &date, const QString &firstDate, const QString &lastDate)
{
    // No running balance is computed here. MoneyShown becomes iif(0=0 and <date>,1,0): 1 for rows
    // passing the date fragment, and 1 for every row when it is empty.
    return u"select *,iif(MoneyKind='财务收入',MoneySum,0) as MoneyIn,iif(MoneyKind='财务支出',MoneySum,0) as MoneyOut,"
           "iif(MoneyKind='财务收入',MoneySum,-MoneySum) as MoneySum2,iif(0=0 "_s
           + date + u",1,0) as MoneyShown from MoneyRecord where 0=0 "_s + base
           + SqlText::BetweenDatesCondition(u"MoneyDate"_s, firstDate, lastDate, u" and "_s)
           + u" Order by MoneyDate,MoneyIndex"_s;
}

QList<TReportColumn> MoneyReportColumns()
{
    // Entries give field, title, width, footer sum, money and sample text. MoneyBalance is money
    // but not summed, because a running value has no meaningful total.
    return {
        {u"MoneySerial"_s, u"单据编号"_s, 80, false, false, u"SZ-20261231001"_s},
        {u"MoneyDate"_s, u"单据日期"_s, 70, false, false, u"2026-12-31"_s},
        {u"MoneyBook"_s, u"账簿名称"_s, 80, false, false, QString()},
        {u"MoneyUser"_s, u"客户名称"_s, 100, false, false, QString()},
        {u"MoneyIn"_s, u"收入"_s, 60, true, true, QString()},
        {u"MoneyOut"_s, u"支出"_s, 60, true, true, QString()},
        {u"MoneySum2"_s, u"合计"_s, 60, true, true, QString()},
        // A running sum: as wide as the sums in the footer.
        {u"MoneyBalance"_s, u"累计"_s, 60, false, true, u"-9,999,999,999.99"_s},
        {u"MoneyClerk"_s, u"业务员"_s, 50, false, false, QString()},
        {u"MoneyReason"_s, u"收支种类"_s, 80, false, false, QString()},
        {u"MoneyPay"_s, u"支付方式"_s, 70, false, false, QString()},
        {u"MoneyRemark"_s, u"备注"_s, 150, false, false, QString()},
    };
}

QStringList MoneyReportFields()
{
    // Keeps the columns' order, so the field list lines up with the grid.
    return FieldsOf(MoneyReportColumns());
}

QString GetPayReport(const QString &getPay, const QString &money)
{
    // Sums of amounts in cents come out of floating point with noise: rounded to the cent.
    return u"select *,iif(GetPayKind='待收记账',GetPaySum,0) as GetSum,iif(GetPayKind='待付记账',-GetPaySum,0) as PaySum,"
           "iif(IsNull(s1),0,Round(s1,2)) as GetPayMoney,"
           "Round(iif(GetPayKind='待收记账',GetPaySum,-GetPaySum)- GetPayMoney,2) as GetPayBalance"
           " from (select * from GetPayRecord where 0=0 "_s
           + getPay
           + u") as t1 left join (select MoneyGetPay,Sum(iif(MoneyKind='财务收入',MoneySum,-MoneySum)) as s1"
             " from GetPayRecord,MoneyRecord where GetPayIndex=MoneyGetPay "_s
           + getPay + money
           // In the order they were entered, on either engine (nothing else makes one).
           + u" group by MoneyGetPay) as t2 on t1.GetPayIndex=t2.MoneyGetPay order by GetPayIndex"_s;
}

QList<TReportColumn> GetPayReportColumns()
{
    // The four amount columns are summed and shown as money; the samples fix the width of the
    // serial and date columns.
    return {
        {u"GetPaySerial"_s, u"单据编号"_s, 80, false, false, u"DS20261231001"_s},
        {u"GetPayDate"_s, u"单据日期"_s, 70, false, false, u"2026-12-31"_s},
        {u"GetPayBook"_s, u"账簿名称"_s, 80, false, false, QString()},
        {u"GetPayUser"_s, u"客户名称"_s, 100, false, false, QString()},
        {u"GetSum"_s, u"待收金额"_s, 60, true, true, QString()},
        {u"PaySum"_s, u"待付金额"_s, 60, true, true, QString()},
        {u"GetPayMoney"_s, u"已收/已付"_s, 60, true, true, QString()},
        {u"GetPayBalance"_s, u"尚欠"_s, 60, true, true, QString()},
        {u"GetPayClerk"_s, u"业务员"_s, 50, false, false, QString()},
        {u"GetPayRemark"_s, u"备注"_s, 150, false, false, QString()},
    };
}

QStringList FieldsOf(const QList<TReportColumn> &columns)
{
    // Builds a new list; an empty column list gives an empty field list.
    QStringList fields;
    for (const TReportColumn &c : columns)
        fields << c.Field;
    return fields;
}

QString BookBalances(const QString &book, const QString &money, const QString &getPay)
{
    // Sums of amounts in cents come out of floating point with noise: rounded to the cent.
    return u"select *,iif(IsNull(MoneyBalance),0,Round(MoneyBalance,2)) as BalanceMoney,"
           "iif(IsNull(GetBalance),0,Round(GetBalance,2)) as BalanceGet,"
           "iif(IsNull(PayBalance),0,Round(PayBalance,2)) as BalancePay from (select * from (select * from Book where 0=0 "_s
           + book
           // Book first, then its vouchers by the book's index: a user without the review right
           // reads his books' vouchers only, not every voucher to check its owner.
           + u") as t1 left join (select MoneyBook,Sum(iif(MoneyKind='财务收入',MoneySum,-MoneySum)) as MoneyBalance"
             " from Book cross join MoneyRecord where BookName=MoneyBook "_s
           + book + money
           + u" group by MoneyBook ) as t2 on t1.BookName=t2.MoneyBook) as t3 left join (select GetPayBook,"
             "Sum(iif(GetPayKind='待收记账',GetPayBalance,0)) as GetBalance,Sum(iif(GetPayKind='待付记账',GetPayBalance,0))"
             "  as PayBalance from (select *,(GetPaySum-iif(IsNull(RealGetPay),0,RealGetPay)) as GetPayBalance from"
             " (select * from Book,GetPayRecord where BookName=GetPayBook "_s
           + book + getPay
           + u") as t5 left join (select MoneyGetPay,Sum(MoneySum) as RealGetPay from GetPayRecord,MoneyRecord"
             " where GetPayIndex=MoneyGetPay "_s
           + money + getPay
           + u" group by MoneyGetPay) as t6 on t5.GetPayIndex=t6.MoneyGetPay ) as t7 group by GetPayBook) as t4"
             " on t3.BookName=t4.GetPayBook"_s;
}

QString BookBalancesFromTotals(const QString &book, const QString &money, const QString &getPay, const QDate &upTo)
{
    using Totals::Rows;
    // Outstanding per book: the amounts of the receivables/payables less their settlements,
    // summed apart, which is the same as summing what each one still has open. The sums are
    // taken for every book; the books the filter lets through pick theirs in the joins.
    const QStringList byKind{u"GetPayBook"_s, u"GetPayKind"_s};
    // Sums of amounts in cents come out of floating point with noise: rounded to the cent.
    return u"select *,iif(IsNull(MoneyBalance),0,Round(MoneyBalance,2)) as BalanceMoney,"
           "iif(IsNull(GetBalance),0,Round(GetBalance,2)) as BalanceGet,"
           "iif(IsNull(PayBalance),0,Round(PayBalance,2)) as BalancePay from (select * from (select * from Book where 0=0 "_s
           + book + u") as t1 left join (select MoneyBook,Sum(MoneyBalance) as MoneyBalance from ("_s
           + Totals::SummedParts(Rows::Money, upTo, {u"MoneyBook"_s}, {{kSigned, u"MoneyBalance"_s}}, QString(), money)
           + u") as t2m group by MoneyBook ) as t2 on t1.BookName=t2.MoneyBook) as t3 left join (select GetPayBook,"
             "Sum(iif(GetPayKind='待收记账',GetPayBalance,0)) as GetBalance,Sum(iif(GetPayKind='待付记账',GetPayBalance,0))"
             "  as PayBalance from ("_s
           + Totals::SummedParts(Rows::GetPay, upTo, byKind, {{u"GetPaySum"_s, u"GetPayBalance"_s}}, QString(), getPay)
           + u" union all "_s
           + Totals::SummedParts(Rows::Settle, upTo, byKind, {{u"-MoneySum"_s, u"GetPayBalance"_s}}, QString(),
                                 money + getPay)
           + u") as t7 group by GetPayBook) as t4 on t3.BookName=t4.GetPayBook"_s;
}

QString Settlements(qint64 getPayIndex, const QString &restriction)
{
    // The running total is a window sum over the row's settlements before the restriction
    // picks the rows shown, so it counts every settlement, whoever entered it.
    const QString n = QString::number(getPayIndex);
    return u"select *,Round(GetPaySum-TotalSum,2) as BalanceSum from (select * from (select *,"
           "Round(Sum(MoneySum) over (order by MoneyDate,MoneyIndex rows between unbounded preceding and current row),2)"
           " as TotalSum from MoneyRecord as t1,GetPayRecord where t1.MoneyGetPay=GetPayIndex and t1.MoneyGetPay="_s
           + n + u") as t2 where 0=0 "_s + restriction + u") as t3 Order by MoneyDate,MoneyIndex"_s;
}

QList<TReportColumn> SettlementColumns()
{
    // TotalSum and BalanceSum are running values, so the footer does not sum them; only MoneySum
    // is summed.
    return {
        {u"MoneySerial"_s, u"单据编号"_s, 80, false, false, u"SZ-20261231001"_s},
        {u"MoneyDate"_s, u"单据日期"_s, 80, false, false, u"2026-12-31"_s},
        {u"MoneyBook"_s, u"账簿名称"_s, 80, false, false, QString()},
        {u"MoneySum"_s, u"金额"_s, 60, true, true, QString()},
        {u"TotalSum"_s, u"累计"_s, 60, false, true, QString()},
        {u"BalanceSum"_s, u"余额"_s, 60, false, true, QString()},
        {u"MoneyClerk"_s, u"业务员"_s, 60, false, false, QString()},
        {u"MoneyReason"_s, u"收支种类"_s, 80, false, false, QString()},
        {u"MoneyPay"_s, u"支付方式"_s, 80, false, false, QString()},
        {u"MoneyRemark"_s, u"备注"_s, 120, false, false, QString()},
    };
}

TStatGrouping StatGrouping(int statType, const QString &userStatField)
{
    // Each period case sets the select columns, the group clause on the date expressions, a
    // display text built from the aliases, and those aliases as StatKeys. The user columns are
    // then appended to all of them.
    TStatGrouping g;
    switch (statType) {
    case 0:
        // With no period, "group by" is written only when there are user columns; with none the
        // statement has no group clause.
        g.StatGroup = userStatField.isEmpty() ? QString() : u" group by "_s;
        break;
    case 1:
        g.StatField = u",year(MoneyDate) as year1,month(MoneyDate) as Month1,day(MoneyDate) as Date1"_s;
        g.StatGroup = u" group by year(MoneyDate),month(MoneyDate),day(MoneyDate)"_s;
        g.StatFieldAs = u",(ltrim(year1)+'年'+ltrim(month1)+'月'+ltrim(date1)+'日') as DateStr"_s;
        g.StatKeys = u",year1,Month1,Date1"_s;
        break;
    case 2:
        // Weeks and quarters use datepart with the 'ww' and 'q' intervals.
        g.StatField = u",year(MoneyDate) as year1,datepart('ww',MoneyDate) as week1"_s;
        g.StatGroup = u" group by year(MoneyDate),datepart('ww',MoneyDate)"_s;
        g.StatFieldAs = u",(ltrim(year1)+'年'+ltrim(week1)+'周') as weekStr"_s;
        g.StatKeys = u",year1,week1"_s;
        break;
    case 3:
        g.StatField = u",year(MoneyDate) as year1,month(MoneyDate) as month1"_s;
        g.StatGroup = u" group by year(MoneyDate),month(MoneyDate)"_s;
        g.StatFieldAs = u",(ltrim(year1)+'年'+ltrim(month1)+'月') as monthStr"_s;
        g.StatKeys = u",year1,month1"_s;
        break;
    case 4:
        g.StatField = u",year(MoneyDate) as year1,datepart('q',MoneyDate) as quarter1"_s;
        g.StatGroup = u" group by year(MoneyDate),datepart('q',MoneyDate)"_s;
        g.StatFieldAs = u",(ltrim(year1)+'年'+'第'+ltrim(quarter1)+'季') as quarterStr"_s;
        g.StatKeys = u",year1,quarter1"_s;
        break;
    default:
        break;
    }
    g.StatField += userStatField;
    // For type 0 with ",MoneyBook", " group by ,MoneyBook" becomes " group by MoneyBook"; for
    // month it becomes " group by year(MoneyDate),month(MoneyDate),MoneyBook".
    g.StatGroup = DropGroupComma(g.StatGroup + userStatField);
    g.StatKeys += userStatField;
    return g;
}

QString DropGroupComma(const QString &text)
{
    // Only the first "group" is considered, and text without it is returned unchanged.
    const qsizetype at = text.indexOf(u"group"_s);
    if (at < 0)
        return text;
    // The offset assumes exactly one space inside "group by". In " group by ,x", "group" is at 1,
    // i starts at 9 on the space, moves to 10, and the comma there is removed.
    qsizetype i = at + 8; // past "group by"
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    QString out = text;
    if (i < out.size() && out.at(i) == u',')
        out.remove(i, 1);
    return out;
}

namespace {

// The statistics over the vouchers (`moneyFrom`) and the receivables/payables (`getPayFrom`,
// their columns under the voucher names), each a "from … where …" part. Each side is grouped on
// its own and the two sides' groups are added: the same rows as grouping their union, without
// carrying every row through one temporary table.
QString statisticsOver(const QString &moneyFrom, const QString &getPayFrom, const TStatGrouping &grouping)
{
    // The six sums per group: income, expense, receivables, incomes tied to a receivable/payable
    // (MoneyGetPay>0), payables, and expenses tied to one. On the receivable/payable side
    // MoneyGetPay is 0, so those rows never count as settled.
    const QString sums
        = u"select Sum(iif(MoneyKind='财务收入',MoneySum,0)) as SumMoneyIn, Sum(iif(MoneyKind='财务支出',MoneySum,0))"
          " as SumMoneyOut, Sum(iif(MoneyKind='待收记账',MoneySum,0)) as SumShouldGet,Sum(iif(MoneyKind='财务收入' and"
          " MoneyGetPay>0,MoneySum,0)) as SumRealGet, Sum(iif(MoneyKind='待付记账',MoneySum,0)) as SumShouldPay,"
          "Sum(iif(MoneyKind='财务支出' and MoneyGetPay>0,MoneySum,0)) as SumRealPay "_s;
    // Both sides share the select list and grouping, so their columns line up for the union all.
    const QString vouchers = sums + grouping.StatField + moneyFrom + grouping.StatGroup;
    const QString getPays = sums + grouping.StatField + getPayFrom + grouping.StatGroup;
    const QString keys = grouping.StatKeys;
    // The outer query regroups on the aliases in StatKeys, which the inner select lists produce.
    // ",year1,month1" gives " group by year1,month1" once the comma is dropped.
    const QString group = keys.isEmpty() ? QString() : DropGroupComma(u" group by "_s + keys);
    // One row per group, in the groups' order on either engine.
    const QString order = keys.isEmpty() ? QString() : u" order by "_s + keys.mid(keys.startsWith(u',') ? 1 : 0);
    // The balances are derived only after the two sides are added together, so they are computed
    // from the combined sums.
    return u"select *,(SumShouldGet-SumRealGet) as SumGetBalance,(SumShouldPay-SumRealPay) as SumPayBalance,"
           "(SumMoneyIn-SumMoneyOut) as MoneyBalance "_s
        + grouping.StatFieldAs
        + u" from (select Sum(SumMoneyIn) as SumMoneyIn,Sum(SumMoneyOut) as SumMoneyOut,"
          "Sum(SumShouldGet) as SumShouldGet,Sum(SumRealGet) as SumRealGet,Sum(SumShouldPay) as SumShouldPay,"
          "Sum(SumRealPay) as SumRealPay "_s
        + keys + u" from ("_s + vouchers + u" union all "_s + getPays + u") as t "_s + group + u") as tt"_s + order;
}

} // namespace

QString CustomStatistics(const QString &money, const QString &getPay, const TStatGrouping &grouping)
{
    // Receivable/payable columns are renamed to the voucher names, so the shared sums and the
    // grouping columns apply to both sides unchanged.
    return statisticsOver(u" from MoneyRecord where 0=0 "_s + money,
                          u" from (select GetPayKind as MoneyKind,GetPayDate as MoneyDate,GetPayBook as MoneyBook,"
                          "GetPayUser as MoneyUser,GetPayClerk as MoneyClerk,GetPayReason as MoneyReason,"
                          " GetPaySum as MoneySum,0 as MoneyGetPay from GetPayRecord where 0=0 "_s
                              + getPay + u") as g "_s,
                          grouping);
}

QString CustomStatisticsFromTotals(const QString &money, const QDate &moneyUpTo, const QString &getPay,
                                   const QDate &getPayUpTo, const TStatGrouping &grouping)
{
    // The one-row path applies only when there is neither a group clause nor extra columns; a
    // blank " group by " counts as none.
    if (grouping.StatGroup.trimmed().isEmpty() && grouping.StatField.isEmpty()) {
        // One row of totals: each part summed where it is read, the parts added.
        using Totals::Rows;
        // The `settles` column is "0" for the receivable/payable side, so "0>0" keeps those rows
        // out of the settled sums.
        const auto sums = [](const QString &kind, const QString &amount, const QString &settles) {
            const auto of = [&](const QString &test) -> QString { return u"iif("_s + test + u',' + amount + u",0)"_s; };
            return QList<std::pair<QString, QString>>{
                {of(kind + u"='财务收入'"_s), u"SumMoneyIn"_s},
                {of(kind + u"='财务支出'"_s), u"SumMoneyOut"_s},
                {of(kind + u"='待收记账'"_s), u"SumShouldGet"_s},
                {of(kind + u"='财务收入' and "_s + settles + u">0"_s), u"SumRealGet"_s},
                {of(kind + u"='待付记账'"_s), u"SumShouldPay"_s},
                {of(kind + u"='财务支出' and "_s + settles + u">0"_s), u"SumRealPay"_s},
            };
        };
        QStringList outer;
        // Called with empty strings only to take the six names, in order, for the outer sums; the
        // expressions are not used.
        for (const auto &[expression, name] : sums(QString(), QString(), QString()))
            outer << u"Sum("_s + name + u") as "_s + name;
        return u"select *,(SumShouldGet-SumRealGet) as SumGetBalance,(SumShouldPay-SumRealPay) as SumPayBalance,"
               "(SumMoneyIn-SumMoneyOut) as MoneyBalance "_s
               + grouping.StatFieldAs + u" from (select "_s + outer.join(u',') + u" from ("_s
               + Totals::SummedParts(Rows::Money, moneyUpTo, {}, sums(u"MoneyKind"_s, u"MoneySum"_s, u"MoneyGetPay"_s),
                                     QString(), money)
               + u" union all "_s
               + Totals::SummedParts(Rows::GetPay, getPayUpTo, {}, sums(u"GetPayKind"_s, u"GetPaySum"_s, u"0"_s),
                                     QString(), getPay)
               + u") as t) as tt"_s;
    }
    // The grouped path reads the totals' sources in place of the two tables and keeps only kind,
    // date, book, amount and settlement link. Filters and grouping may name only those columns.
    return statisticsOver(u" from (select MoneyKind,MoneyDate,MoneyBook,MoneySum,MoneyGetPay from "_s
                              + Totals::MoneySource(moneyUpTo) + u" as MoneyRecord where 0=0 "_s + money + u") as m "_s,
                          u" from (select GetPayKind as MoneyKind,GetPayDate as MoneyDate,GetPayBook as MoneyBook,"
                          "GetPaySum as MoneySum,0 as MoneyGetPay from "_s
                              + Totals::GetPaySource(getPayUpTo) + u" as GetPayRecord where 0=0 "_s + getPay + u") as g "_s,
                          grouping);
}

namespace {

// Statements 2 and 5 of the panel from the running totals, up to `upTo` (the end of the period).
QStringList periodSums(const QString &c2, const QString &c4, const QDate &upTo)
{
    using Totals::Rows;
    // These replace the second and fifth statements of PeriodSummary: the balance up to the end of
    // the period, and outstanding as face amounts plus negated settlements.
    return {
        u"select Sum(MoneyBalance) as MoneyBalance from ("_s
            + Totals::SummedParts(Rows::Money, upTo, {}, {{kSigned, u"MoneyBalance"_s}}, QString(), c2) + u") as t"_s,
        // Outstanding: amounts less settlements, summed apart.
        u"select Sum(GetBalance) as GetBalanceSum,Sum(PayBalance) as PayBalanceSum from ("_s
            + Totals::SummedParts(Rows::GetPay, upTo, {},
                                  {{u"iif(GetPayKind='待收记账',GetPaySum,0)"_s, u"GetBalance"_s},
                                   {u"iif(GetPayKind='待付记账',GetPaySum,0)"_s, u"PayBalance"_s}},
                                  QString(), c4)
            + u" union all "_s
            + Totals::SummedParts(Rows::Settle, upTo, {},
                                  {{u"iif(GetPayKind='待收记账',-MoneySum,0)"_s, u"GetBalance"_s},
                                   {u"iif(GetPayKind='待付记账',-MoneySum,0)"_s, u"PayBalance"_s}},
                                  QString(), c4 + c2)
            + u") as t3"_s,
    };
}

} // namespace

QStringList PeriodSummary(const QString &c1, const QString &c2, const QString &c3, const QString &c4)
{
    // In order: the period's income and expense (c1), the balance up to its end (c2), the period's
    // receivables and payables (c3), the settlements made in the period by kind (c1 on the join),
    // and outstanding up to the end (c4, with c2 on the settlements).
    return {
        u"select Sum(iif(MoneyKind='财务收入',MoneySum,0)) as MoneyIn,Sum(iif(MoneyKind='财务支出',MoneySum,0)) as MoneyOut"
        " from MoneyRecord where 0=0 "_s + c1,
        u"select Sum(iif(MoneyKind='财务收入',MoneySum, -MoneySum)) as MoneyBalance from MoneyRecord where 0=0 "_s + c2,
        u"select Sum(iif(GetPayKind='待收记账',GetPaySum,0)) as GetSum,Sum(iif(GetPayKind='待付记账',GetPaySum,0)) as PaySum"
        " from GetPayRecord where 0=0 "_s + c3,
        u"select Sum(iif(GetPayKind='待收记账',MoneySum,0)) as GetMoney,Sum(iif(GetPayKind='待付记账',MoneySum,0)) as PayMoney"
        " from GetPayRecord,MoneyRecord where MoneyGetPay=GetPayIndex "_s + c1,
        u"select Sum(GetBalance) as GetBalanceSum,Sum(PayBalance) as PayBalanceSum from (select *,"
        "iif(GetPayKind='待收记账',GetPaySum-iif(IsNull(GetPayMoney),0,GetPayMoney),0) as GetBalance,"
        "iif(GetPayKind='待付记账',GetPaySum-iif(IsNull(GetPayMoney),0,GetPayMoney),0) as PayBalance from"
        " (select * from GetPayRecord where 0=0 "_s + c4
            + u") as t1 left join (select MoneyGetPay,Sum(MoneySum) as GetPayMoney from MoneyRecord,GetPayRecord"
              " where MoneyGetPay=GetPayIndex "_s + c4 + c2 + u"  group by MoneyGetPay) as t2 on t1.GetPayIndex=t2.MoneyGetPay ) as t3"_s,
    };
}

TPeriod SummaryPeriod(int kind, const QDate &date)
{
    if (kind == 1) {
        const QDate first(date.year(), date.month(), 1);
        // The end date is the first of the month plus daysInMonth - 1, which is the 30th for
        // April.
        return {first, first.addDays(first.daysInMonth() - 1)};
    }
    if (kind == 2) {
        // The quarter's first month: for May, (5+2)/3 = 2 and 3*2-2 = 4, so April 1 to June 30.
        // Kinds other than 1 and 2 give the day itself.
        const QDate first(date.year(), 3 * ((date.month() + 2) / 3) - 2, 1);
        return {first, first.addMonths(3).addDays(-1)};
    }
    return {date, date};
}

QStringList PeriodSummaryFor(int kind, const QDate &date, const QString &moneyRestriction,
                             const QString &getPayRestriction, bool fromTotals)
{
    const TPeriod p = SummaryPeriod(kind, date);
    const QString a = u" and "_s;
    const QString ss = SqlText::DateText(p.start), es = SqlText::DateText(p.end);
    // A day compares with "=", a month or quarter with "between".
    const auto inPeriod = [&](const QString &field) {
        // For a day, start and end are the same date, so the end date serves for the "=" test.
        return kind == 0 ? SqlText::OnDateCondition(field, es, a) : SqlText::BetweenDatesCondition(field, ss, es, a);
    };
    // The up-to conditions use the period's last day and carry the restriction, because
    // PeriodSummary adds c2 and c4 as they are.
    const QString c2 = SqlText::UpToDateCondition(u"MoneyDate"_s, es, a) + moneyRestriction;
    const QString c4 = SqlText::UpToDateCondition(u"GetPayDate"_s, es, a) + getPayRestriction;
    QStringList statements =
        PeriodSummary(inPeriod(u"MoneyDate"_s) + moneyRestriction, c2, inPeriod(u"GetPayDate"_s) + getPayRestriction, c4);
    // Only the second and fifth statements change; the period-only ones still read the tables.
    if (fromTotals) {
        const QStringList sums = periodSums(c2, c4, p.end);
        statements[1] = sums.at(0);
        statements[4] = sums.at(1);
    }
    return statements;
}

} // namespace ReportStatements
