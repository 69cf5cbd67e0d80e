#pragma once

#include "Schema.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class QSqlDatabase;

// Running totals per month and per year, kept exact by triggers on every write (cascades
// included), so that a sum "up to a date" reads the years before that date's year, the months of
// its year before its month and the vouchers of that month only, instead of every earlier
// voucher. Three kinds of totals, each looking like the rows it sums:
//
//   Money...Total    income/expense vouchers per period, book, kind, owner and whether they
//                    settle a receivable/payable;
//   GetPay...Total   receivables/payables per period, book, kind and owner;
//   Settle...Total   settling vouchers per period in which both the voucher and the receivable or
//                    payable it settles are dated, with that one's book, kind and owner and the
//                    voucher's owner;
//
// each as a Month table and a Year table (MoneyMonthTotal, MoneyYearTotal, ...). A row carries
// the first day of its period as its date. The definition below is data: the key columns and the
// expressions that give them from a source row; the tables, triggers and the filling of an
// existing file are made from it.
namespace Totals {

// One totals table and how a source row contributes to it.
struct TKey
{
    QString column; // in the totals table
    QString type; // its declaration
    QString expression; // from the source rows (aliases m = MoneyRecord, g = GetPayRecord)
    bool text = false; // compared byte for byte when rows are matched
    bool date = false; // a date, kept as the first day of the table's period
};
struct TTotal
{
    QString table;
    QList<TKey> keys;
    QString countColumn, sumColumn;
    QString amount; // summed expression
    bool money = false; // the vouchers are rows of it (alias m)
    bool getPay = false; // the receivables/payables are rows of it (alias g); both: m settles g
    bool yearly = false; // periods are years, else months
};
// The month totals, then the year totals, in the order money, receivables/payables, settlements.
const QList<TTotal> &Definition();

// The objects of the totals (tables, key indexes, triggers) as the schema lists them.
QList<Schema::Object> Objects(int since);

// Fills the totals from the rows already in the file (the upgrade of an older file).
bool Fill(const QSqlDatabase &db, QString *error);

// A bulk load of vouchers and receivables/payables, inside the caller's transaction: Suspend
// takes the totals' triggers out of the way (a server disables them, a file drops them; neither
// needs more than owning the tables), Resume puts them back and fills the totals once from the
// rows, as the upgrade does. A rollback undoes both on either engine.
bool Suspend(const QSqlDatabase &db, QString *error);
bool Resume(const QSqlDatabase &db, QString *error);

// Where the stored totals differ from the rows (empty when they agree to the cent).
QStringList Differences(const QSqlDatabase &db, QString *error = nullptr);

// Row sources that stand in for a table in a sum up to and including `upTo`: the months before
// its month from the totals, its own month from the rows. They are exact for sums of amounts
// (Sum over MoneySum, GetPaySum) whose other conditions are on the columns they carry and that
// also require the dates to be at most `upTo`.
//   MoneyRecord:  MoneyDate, MoneyBook, MoneyKind, MoneyAdmin, MoneySum, and MoneyGetPay (a
//                 settling voucher has one; only its being there is kept);
//   GetPayRecord: GetPayDate, GetPayBook, GetPayKind, GetPayAdmin, GetPaySum;
//   settlements:  MoneyDate, MoneyAdmin, MoneySum with GetPayDate, GetPayBook, GetPayKind,
//                 GetPayAdmin of what they settle.
QString MoneySource(const QDate &upTo);
QString GetPaySource(const QDate &upTo);
QString SettleSource(const QDate &upTo);

// The same sums taken part by part, for the statements a click runs: each part (the months
// before upTo's, upTo's month from the rows) is summed on its own, which is quicker than feeding
// every month row through one derived table. Gives "select G..., Sum(e) as n... from <from><part>
// where 0=0 <conditions> <the part's dates> group by G union all ..."; the caller sums the parts
// again (by the same columns G). `sums` are (expression, name) pairs.
enum class Rows { Money, GetPay, Settle };
QString SummedParts(Rows rows, const QDate &upTo, const QStringList &groupColumns,
    const QList<std::pair<QString, QString>> &sums, const QString &from, const QString &conditions);
// What a condition may test besides the date for the totals to stand in: the keys that are the
// same for every row of a month.
QStringList MoneyKeyColumns();
QStringList GetPayKeyColumns();

} // namespace Totals
