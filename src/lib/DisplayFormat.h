#pragma once

#include <QString>
#include <QVariant>

// A number formatted for display: the report grids' cells and footers, the amount input and
// the money figures. Picture formats ("0.##", ",#.##", "#,##0.00", up to three sections
// "pos;neg;zero", quoted literals) and the printf-like "%m", "%.2m" (yuan, grouped), "%n",
// "%f", "%d", "%g". Rounds half away from zero on the decimal digits; never "-0". An empty
// format gives plain decimal text (up to 15 significant digits, no exponent).
QString FormatDisplayNumber(double value, const QString &format);

// Whether a stored value of that meta type is a number (shown right-aligned, summed, formatted).
bool IsNumericMetaType(int typeId);
// Display text of one stored value: numbers through FormatDisplayNumber, dates as yyyy-MM-dd,
// null as empty text. The grids, the printed reports and the command-line tool show cells so.
QString FormatCellValue(const QVariant &value, const QString &format);
