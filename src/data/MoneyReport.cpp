/*
 * Produces the income and expense report with its running balance and opens it into a query. The
 * rows are fetched over the selected date range, seeded with the balance brought forward, and
 * summed in order. OpenMoneyReport stores them under the single-statement text, so a current query
 * can keep its rows.
 */
#include "MoneyReport.h"

#include "DataModule.h"
#include "ReportStatements.h"
#include "Totals.h"

#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

bool RunMoneyReport(TShareDM &dm, const QString &base, const QString &date, TRecordSet *rows, QString *error)
{
    TRecordSet range;
    if (!dm.RunQuery(ReportStatements::MoneyReportRange(base, date), &range, error))
        return false;
    // An empty first date is taken to mean that no voucher matched.
    const QString first = range.value(0, 0).toString();
    const QString last = range.value(0, 1).toString();
    double balance = 0.0;
    if (first.isEmpty()) {
        // Nothing to show: an empty result that still has the report's fields.
        if (!dm.RunQuery(ReportStatements::MoneyReportRows(base + u" and 0=1"_s, date, u"1900-01-01"_s, u"1900-01-01"_s),
                         rows, error))
            return false;
    } else {
        // Brought forward from the running totals when the base filter tests only what they keep.
        const QString openingSql = dm.HasTotals() && SqlText::TestsOnly(base, Totals::MoneyKeyColumns())
                                       ? ReportStatements::MoneyReportOpeningFromTotals(base, SqlText::ParseDate(first))
                                       : ReportStatements::MoneyReportOpening(base, first);
        TRecordSet opening;
        if (!dm.RunQuery(openingSql, &opening, error))
            return false;
        // The opening aggregate seeds the running sum: an opening of 500.00 followed by a first
        // row of 120.00 gives a balance of 620.00.
        balance = opening.value(0, 0).toDouble();
        if (!dm.RunQuery(ReportStatements::MoneyReportRows(base, date, first, last), rows, error))
            return false;
    }
    const int signedColumn = rows->fieldIndex(u"MoneySum2"_s);
    const int shownColumn = rows->fieldIndex(u"MoneyShown"_s);
    const std::size_t count = std::size_t(rows->recordCount());
    std::vector<double> balances(count);
    std::vector<bool> shown(count);
    bool hidden = false;
    // The sum accumulates unrounded and only the stored copy is rounded, so rounding does not
    // build up across rows.
    for (std::size_t r = 0; r < count; ++r) {
        balance += rows->number(int(r), signedColumn);
        balances[r] = std::round(balance * 100.0) / 100.0;
        // A non-zero MoneyShown marks rows the date filter keeps; the others were fetched only to
        // carry their amounts into the balance.
        shown[r] = rows->number(int(r), shownColumn) != 0.0;
        hidden = hidden || !shown[r];
    }
    rows->addRealField(u"MoneyBalance"_s, balances);
    // The flag column is dropped once read, so the result holds only the report's fields.
    rows->removeField(shownColumn);
    // Rows of the range that the date filter leaves out count in the balance only.
    if (hidden)
        rows->keepRows(shown);
    return true;
}

QList<ExportToExcelUnit::ExportColumn> MoneyReportExportColumns()
{
    QList<ExportToExcelUnit::ExportColumn> columns;
    for (const ReportStatements::TReportColumn &c : ReportStatements::MoneyReportColumns())
        columns.append({c.Field, c.Title});
    return columns;
}

bool OpenMoneyReport(TShareDM &dm, TQuery &query, const QString &base, const QString &date)
{
    const QString sql = ReportStatements::MoneyReport(base, date);
    if (dm.IsCurrent(query, sql)) {
        query.setReused(true);
        return true;
    }
    query.close();
    const TDataStamp stamp = dm.DataStamp();
    TRecordSet rows;
    QString error;
    if (RunMoneyReport(dm, base, date, &rows, &error)) {
        query.setResult(sql, std::move(rows), stamp);
        return true;
    }
    // On failure the query keeps the statement text but no rows, and the error is recorded
    // together with that text.
    query.setStatement(sql);
    dm.NoteFailedStatement(error, sql);
    return false;
}
