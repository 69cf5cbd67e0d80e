#pragma once

#include <QList>
#include <QString>

#include <functional>

class TRecordSet;

// Writes the rows of a result into a real .xlsx workbook: a title row with the grid's on-screen
// titles, then the rows in the order the statement returned them, one bordered table in one font.
namespace ExportToExcelUnit {

// The spreadsheet's column letters: 1 -> "A", 27 -> "AA", 256 -> "IV", 16384 -> "XFD".
// Empty outside 1..16384 (the .xlsx limit).
QString ExcelColumnName(int column1Based);

struct ExportColumn
{
    QString FieldName;
    QString Title; // written as given, a two-level title keeps its "|"
};

// Called now and then while rows are written, with the rows written so far and the total; a false
// return cancels the export.
using ExportProgress = std::function<bool(int written, int total)>;

// Writes every row of `rows` in fetched order (any client-side sort is ignored) for `columns`, in
// that order, to `fileName` (replaced if it exists; a failed or cancelled export leaves it
// untouched and nothing beside it). Numbers stay numbers, text stays text even when it looks like
// a number, dates (QDate values or columns holding only "yyyy-MM-dd" text) become real dates,
// nulls become empty cells. Rows are streamed to the file as they are written, so the memory an
// export takes does not grow with the rows.
// False with a message in `error` when there is no column, a field is not in `rows`, the sheet
// would exceed 16384 columns or 1048576 rows, the file cannot be written, or `progress` cancelled
// (then *cancelled is set).
bool ExportRecordSet(const TRecordSet &rows, const QList<ExportColumn> &columns, const QString &fileName,
    QString *error = nullptr, const QString &fontName = QStringLiteral("宋体"), const ExportProgress &progress = {},
    bool *cancelled = nullptr);

} // namespace ExportToExcelUnit
