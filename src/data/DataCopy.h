#pragma once

#include <QString>
#include <QStringList>

// Copies a whole data set between a data file and a server database, either way: every row of
// every table with its key, so that a copy shows the same reports as the original.
namespace DataCopy {

// The tables the copy carries, parents before the rows that refer to them. The running totals
// are not among them: they are filled once from the copied rows.
const QStringList &Tables();

// Copies `source` (a data file or a server URI) into `target`, which must not hold data yet: a
// file that does not exist, or a server database without tables. The target is made by the
// program's own init, its starter rows replaced by the source's rows in one transaction; then
// both are compared table by table, row by row. False with the reason in *error (a target that was
// made is then left without the copied rows). `progress` gets one line per table.
// The rows go in as a bulk load (multi-row inserts, the totals' triggers off until the totals are
// filled at the end) and each table is compared with the source before the transaction commits.
//
// With `replace` the target is a data set of this program already (a server database being
// restored from a backup): its rows are replaced by the source's in one transaction.
//
// A server source is read in one repeatable-read transaction: the copy is one moment's data
// even while others write (a backup of a server database).
bool Copy(const QString &source, const QString &target, QString *error, QStringList *progress = nullptr,
          bool replace = false);

// Where two data sets differ, table by table and row by row (empty when they hold the same rows);
// at most `limit` differences are listed.
QStringList Differences(const QString &a, const QString &b, QString *error, int limit = 10);

} // namespace DataCopy
