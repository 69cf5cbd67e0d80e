/*
 * Writes chosen columns of a TRecordSet to an .xlsx workbook through libxlsxwriter: a title row,
 * then one row per record. ExportRecordSet first checks the sheet limits and the target, then
 * plans each column once with PlanColumn to choose the money format or date cells. SheetWriter
 * writes the cells row by row in constant-memory mode into a temporary file beside the target.
 * Meanwhile each column's widest text is tracked, and the column widths are set from it at the
 * end. The progress callback can stop the export, and only a complete workbook is renamed over the
 * target.
 */
#include "ExportToExcelUnit.h"

#include "RecordSet.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <locale.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace ExportToExcelUnit {

namespace {

// These are the .xlsx sheet limits: 16384 columns (up to XFD), 1048576 rows and 32767 characters
// in a cell.
constexpr int kMaxColumns = 16384;
constexpr int kMaxSheetRows = 1048576; // the title row included
constexpr int kMaxCellText = 32767;
// Blank font names and names longer than this fall back to 宋体.
constexpr int kMaxFontName = 31;
constexpr double kFontSize = 12;
// Integers beyond this lose digits as a spreadsheet number; they are written as text instead.
constexpr qlonglong kExactIntegerLimit = 1LL << 53;

// Indexes the number formats built in SheetWriter. Count sizes that table, so this order must
// match its list.
enum class Kind { General, Money, Date, DateTime, Count };

// Leaves the message unwritten when the caller passed no error pointer.
void SetError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

// libxlsxwriter prints numbers with the C library's "%G", which follows LC_NUMERIC: a decimal
// comma would corrupt the sheet XML, so the C locale is used for this thread while writing.
class CNumericLocale
{
public:
    // Works on a copy of this thread's locale with only LC_NUMERIC set to "C", so other categories
    // and other threads are untouched. When newlocale fails, the copy is freed here. When any step
    // fails, nothing is switched and the destructor does nothing.
    CNumericLocale()
    {
        if (locale_t current = duplocale(uselocale(nullptr))) {
            m_c = newlocale(LC_NUMERIC_MASK, "C", current);
            if (!m_c)
                freelocale(current);
        }
        if (m_c)
            m_previous = uselocale(m_c);
    }
    // Switches back to the previous locale before freeing the one made here, since a locale still
    // in use must not be freed.
    ~CNumericLocale()
    {
        if (m_c) {
            uselocale(m_previous);
            freelocale(m_c);
        }
    }
    CNumericLocale(const CNumericLocale &) = delete;
    CNumericLocale &operator=(const CNumericLocale &) = delete;

private:
    locale_t m_c = nullptr;
    locale_t m_previous = nullptr;
};

// East Asian wide and fullwidth ranges (Hangul, CJK, fullwidth forms) plus two supplementary
// ranges; each of these takes two character cells in a column.
bool IsWide(char32_t u)
{
    return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF && u != 0x303F) || (u >= 0xAC00 && u <= 0xD7A3)
        || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60)
        || (u >= 0xFFE0 && u <= 0xFFE6) || (u >= 0x1F300 && u <= 0x1F64F) || (u >= 0x20000 && u <= 0x3FFFD);
}

// Width of the widest line in character cells, a CJK character counting 2, fed one character
// at a time.
class LineUnits
{
public:
    void add(char32_t u)
    {
        // A line break closes the current line. A carriage return adds nothing, so CRLF text
        // measures the same as LF text.
        if (u == U'\n') {
            m_widest = std::max(m_widest, m_line);
            m_line = 0;
        } else if (u != U'\r') {
            m_line += IsWide(u) ? 2 : 1;
        }
    }
    // The last line has no closing break, so it is compared here: "ab\n中文字" gives max(2, 6) = 6.
    int result() const { return std::max(m_widest, m_line); }

private:
    int m_widest = 0;
    int m_line = 0;
};

int TextUnits(const QString &text)
{
    LineUnits units;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t u = text.at(i).unicode();
        // Surrogate pairs are joined into one code point, so a supplementary ideograph counts
        // once, as 2. A lone surrogate counts as 1.
        if (QChar::isHighSurrogate(u) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            u = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            ++i;
        }
        units.add(u);
    }
    return units.result();
}

// The same for UTF-8 as the database stores it.
int TextUnits(QUtf8StringView text)
{
    LineUnits units;
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        char32_t u = p[i];
        int length = 1;
        // The lead byte sets the sequence length when that many bytes remain: 0xF0 and up means
        // four bytes, 0xE0 three, 0xC0 two. Any other byte counts as one character of width 1.
        if (u >= 0xF0 && i + 3 < n) {
            u = ((u & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F);
            length = 4;
        } else if (u >= 0xE0 && i + 2 < n) {
            u = ((u & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
            length = 3;
        } else if (u >= 0xC0 && i + 1 < n) {
            u = ((u & 0x1F) << 6) | (p[i + 1] & 0x3F);
            length = 2;
        }
        i += length;
        units.add(u);
    }
    return units.result();
}

// Only the exact "yyyy-MM-dd" form the program stores dates in.
template<typename Char>
QDate ParseStoredDate(const Char *text, qsizetype size)
{
    // Requires exactly ten characters, with dashes at positions 4 and 7 and digits elsewhere, so
    // "2024-3-05" fails on length. QDate rejects impossible values, so "2024-02-30" gives an
    // invalid date.
    if (size != 10 || text[4] != Char('-') || text[7] != Char('-'))
        return {};
    int parts[3] = { 0, 0, 0 };
    const int starts[3] = { 0, 5, 8 };
    const int lengths[3] = { 4, 2, 2 };
    for (int p = 0; p < 3; ++p) {
        for (int i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            const auto ch = text[i];
            if (ch < Char('0') || ch > Char('9'))
                return {};
            parts[p] = parts[p] * 10 + int(ch - Char('0'));
        }
    }
    return QDate(parts[0], parts[1], parts[2]);
}

QDate ParseStoredDate(const QString &text)
{
    return ParseStoredDate(text.utf16(), text.size());
}

QDate ParseStoredDate(QUtf8StringView text)
{
    return ParseStoredDate(text.data(), text.size());
}

// Integer meta types, char types included, which writeValue turns into numbers and checks with
// ExactAsDouble.
bool IsInteger(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool ExactAsDouble(const QVariant &v)
{
    // A double holds every integer up to 2^53 exactly. Unsigned types are compared as quint64 so
    // that values past the signed range are not read as negative.
    if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong)
        return v.toULongLong() <= quint64(kExactIntegerLimit);
    const qlonglong n = v.toLongLong();
    return n >= -kExactIntegerLimit && n <= kExactIntegerLimit;
}

bool IsFloating(int typeId)
{
    return typeId == QMetaType::Double || typeId == QMetaType::Float;
}

// An amount: at most two decimals, so showing two hides nothing.
bool HasAtMostCents(double v)
{
    if (!std::isfinite(v))
        return false;
    // A relative tolerance absorbs binary error. 12.34 * 100 is 1233.9999999999998, which lies
    // within 1e-6 * 1234 of 1234, so it passes; 0.125 * 100 is 12.5, which fails.
    const double cents = v * 100.0;
    return std::abs(cents - std::round(cents)) <= 1e-6 * std::max(1.0, std::abs(cents));
}

// Years 1900 to 9999, the range a spreadsheet date cell covers. Dates outside it are not written
// as date cells.
bool InExcelDateRange(const QDate &d)
{
    return d.isValid() && d.year() >= 1900 && d.year() <= 9999;
}

lxw_datetime ToLxw(const QDate &d, const QTime &t = QTime(0, 0))
{
    lxw_datetime dt {};
    dt.year = d.year();
    dt.month = d.month();
    dt.day = d.day();
    dt.hour = t.hour();
    dt.min = t.minute();
    // Milliseconds are carried as a fraction of the second.
    dt.sec = t.second() + t.msec() / 1000.0;
    return dt;
}

// Cuts text to the cell limit in UTF-16 units. The cut is one unit shorter when it would split a
// surrogate pair, so no half character is written.
QString CellText(const QString &text)
{
    if (text.size() <= kMaxCellText)
        return text;
    qsizetype cut = kMaxCellText;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}

// How a column is written, decided once over all its values.
struct ColumnPlan
{
    // The index of the record set field this column shows. units is seeded from the title and
    // raised by each written cell.
    int field = -1;
    Kind numberKind = Kind::General; // Money when the column holds amounts
    bool storedDates = false; // every value is "yyyy-MM-dd" text or a date
    int units = 0; // widest text in character cells
};

// Decides from the whole column before any cell is written, so every row of the column uses the
// same number format.
ColumnPlan PlanColumn(const TRecordSet &rows, int field)
{
    ColumnPlan plan;
    plan.field = field;
    const int fieldType = rows.field(field).type;
    // A declared floating field type counts even when no stored value is floating.
    bool sawFloating = IsFloating(fieldType);
    bool allCents = true;
    bool sawDate = false;
    bool onlyDates = true;
    const int count = rows.recordCount();
    const TColumnData &data = rows.columnData(field);
    // Columns of one kind are read in place; only a mixed column goes through variants.
    switch (data.kind()) {
    // An all-integer or empty column gets the money format only when its field is declared
    // floating.
    case TColumnData::Empty:
    case TColumnData::Integer:
        plan.numberKind = sawFloating ? Kind::Money : Kind::General;
        return plan;
    case TColumnData::Real:
        // One value with more than two decimals makes the column General; the loop stops there.
        for (std::size_t r = 0; r < data.size() && allCents; ++r)
            allCents = data.isNull(r) || HasAtMostCents(data.number(r));
        plan.numberKind = allCents ? Kind::Money : Kind::General;
        return plan;
    case TColumnData::Text:
        // Date cells are used only when at least one non-null text exists and every non-null text
        // is a stored date.
        for (std::size_t r = 0; r < data.size() && onlyDates; ++r) {
            if (data.isNull(r))
                continue;
            onlyDates = ParseStoredDate(data.textView(r)).isValid();
            sawDate = true;
        }
        plan.storedDates = sawDate && onlyDates;
        return plan;
    case TColumnData::Mixed:
        break;
    }
    // A mixed column read through variants. Any floating value makes it Money unless some floating
    // value has more decimals; integers never block it. Dates need every non-null value to be a
    // QDate or date text.
    for (int r = 0; r < count; ++r) {
        const QVariant &v = rows.fetchedValue(r, field);
        if (v.isNull())
            continue;
        const int type = v.typeId();
        if (IsFloating(type)) {
            sawFloating = true;
            if (allCents && !HasAtMostCents(v.toDouble()))
                allCents = false;
        }
        if (onlyDates) {
            if (type == QMetaType::QDate || (type == QMetaType::QString && ParseStoredDate(v.toString()).isValid()))
                sawDate = true;
            else
                onlyDates = false;
        }
    }
    plan.numberKind = sawFloating && allCents ? Kind::Money : Kind::General;
    plan.storedDates = sawDate && onlyDates;
    return plan;
}

// Writes cells using formats made once per workbook: one per Kind with thin borders, each in a
// plain and a centred form, plus border-less column formats. All of them belong to the workbook
// and last until it is closed or freed.
class SheetWriter
{
public:
    SheetWriter(lxw_workbook *book, lxw_worksheet *sheet, const QByteArray &font)
        : m_sheet(sheet)
    {
        // Indexed by Kind: General has no number format, Money shows grouped two decimals, and the
        // date kinds show ISO dates.
        static constexpr std::array<const char *, std::size_t(Kind::Count)> numberFormats
            = { nullptr, "#,##0.00", "yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss" };
        for (std::size_t k = 0; k < numberFormats.size(); ++k) {
            for (int centred = 0; centred < 2; ++centred) {
                lxw_format *f = NewFormat(book, font, centred != 0);
                format_set_border(f, LXW_BORDER_THIN);
                if (numberFormats[k])
                    format_set_num_format(f, numberFormats[k]);
                m_cell[k][std::size_t(centred)] = f;
            }
        }
        m_columnPlain = NewFormat(book, font, false);
        m_columnCentred = NewFormat(book, font, true);
    }

    // The table's columns carry the font and alignment below the table too. Columns past the table
    // are left alone: libxlsxwriter counts a formatted column into the sheet's used range.
    lxw_error formatColumns(const std::vector<ColumnPlan> &plans)
    {
        for (std::size_t c = 0; c < plans.size(); ++c) {
            // The width comes from the widest text: 10 units give 13.5, a one-character column is
            // raised to 6, and long text is held at 60.
            const double width = std::clamp(plans[c].units * 1.15 + 2.0, 6.0, 60.0);
            const lxw_error err
                = worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), width, columnFormat(int(c)));
            if (err != LXW_NO_ERROR)
                return err;
        }
        return LXW_NO_ERROR;
    }

    // A stored text cell: its bytes go to the sheet as they are, unless the cell limit cuts it.
    lxw_error writeText(int row, int col, QUtf8StringView text, int *units)
    {
        // A UTF-16 unit takes at least one byte, so a short byte string is within the limit.
        if (text.size() > kMaxCellText)
            return writeText(row, col, text.toString(), units);
        *units = TextUnits(text);
        // An empty text still gets a blank cell so that its border and font show.
        if (text.isEmpty())
            return writeBlank(row, col);
        // The stored UTF-8 bytes are passed on as they are, without a round trip through QString.
        return worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(col),
            reinterpret_cast<const char *>(text.data()), format(Kind::General, col));
    }

    lxw_error writeText(int row, int col, const QString &text, int *units)
    {
        // Units are measured on the cut text, so an over-long cell sets the width by what the
        // sheet actually holds.
        const QString cell = CellText(text);
        *units = TextUnits(cell);
        if (cell.isEmpty())
            return writeBlank(row, col);
        return worksheet_write_string(
            m_sheet, lxw_row_t(row), lxw_col_t(col), cell.toUtf8().constData(), format(Kind::General, col));
    }

    lxw_error writeBlank(int row, int col)
    {
        return worksheet_write_blank(m_sheet, lxw_row_t(row), lxw_col_t(col), format(Kind::General, col));
    }

    // The cell of fetched row `r` of a column stored in one kind.
    lxw_error writeCell(int row, int col, const TColumnData &data, std::size_t r, const ColumnPlan &plan, int *units)
    {
        *units = 0;
        // Null values still become bordered blank cells.
        if (data.isNull(r))
            return writeBlank(row, col);
        switch (data.kind()) {
        case TColumnData::Real: {
            const double d = data.number(r);
            // Infinity and NaN have no spreadsheet number, so they go in as text.
            if (!std::isfinite(d))
                return writeText(row, col, SqlTextOf(d), units);
            *units = NumberUnits(d, plan.numberKind);
            return worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(col), d, format(plan.numberKind, col));
        }
        case TColumnData::Integer: {
            const qint64 n = data.integer(r);
            // Integers beyond 2^53 would lose digits as a double, so they go in as their decimal
            // text.
            if (n < -kExactIntegerLimit || n > kExactIntegerLimit)
                return writeText(row, col, QString::number(n), units);
            *units = NumberUnits(double(n), plan.numberKind);
            return worksheet_write_number(
                m_sheet, lxw_row_t(row), lxw_col_t(col), double(n), format(plan.numberKind, col));
        }
        case TColumnData::Text: {
            const QUtf8StringView text = data.textView(r);
            // Text that parses as a date goes in as a date cell only within the spreadsheet's year
            // range; otherwise the text itself is written.
            if (plan.storedDates) {
                lxw_datetime when = ToLxw(ParseStoredDate(text));
                if (InExcelDateRange(ParseStoredDate(text))) {
                    *units = 10;
                    return worksheet_write_datetime(
                        m_sheet, lxw_row_t(row), lxw_col_t(col), &when, format(Kind::Date, col));
                }
            }
            return writeText(row, col, text, units);
        }
        default:
            // Mixed columns are read through the fetched QVariant.
            return writeValue(row, col, data.get(r), plan, units);
        }
    }

    lxw_error writeValue(int row, int col, const QVariant &v, const ColumnPlan &plan, int *units)
    {
        *units = 0;
        if (v.isNull())
            return writeBlank(row, col);
        const int type = v.typeId();
        if (IsInteger(type) || IsFloating(type)) {
            const double d = v.toDouble();
            // Non-finite numbers, and integers a double cannot hold exactly, are written as text.
            if (!std::isfinite(d) || (IsInteger(type) && !ExactAsDouble(v)))
                return writeText(row, col, v.toString(), units);
            *units = NumberUnits(d, plan.numberKind);
            return worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(col), d, format(plan.numberKind, col));
        }
        if (type == QMetaType::Bool) {
            *units = 5;
            return worksheet_write_boolean(
                m_sheet, lxw_row_t(row), lxw_col_t(col), v.toBool() ? 1 : 0, format(Kind::General, col));
        }
        // A QDateTime keeps its time. A QDate, and date text in a stored-date column, are written
        // as plain dates.
        if (type == QMetaType::QDate || type == QMetaType::QDateTime || plan.storedDates) {
            const bool withTime = type == QMetaType::QDateTime;
            const QDateTime dt = withTime ? v.toDateTime() : QDateTime();
            const QDate date = withTime    ? dt.date()
                : type == QMetaType::QDate ? v.toDate()
                                           : ParseStoredDate(v.toString());
            if (InExcelDateRange(date)) {
                lxw_datetime when = withTime ? ToLxw(date, dt.time()) : ToLxw(date);
                *units = withTime ? 19 : 10;
                return worksheet_write_datetime(m_sheet, lxw_row_t(row), lxw_col_t(col), &when,
                    format(withTime ? Kind::DateTime : Kind::Date, col));
            }
            // Outside the year range, text is kept as written and a valid date becomes text. A
            // non-text value that yields no valid date is left blank.
            if (type != QMetaType::QString && !date.isValid())
                return writeBlank(row, col);
        }
        return writeText(row, col, v.toString(), units);
    }

private:
    // Renders a non-finite double through QVariant.
    static QString SqlTextOf(double d) { return QVariant(d).toString(); }
    // Centring goes by column position alone, whatever the columns hold.
    static bool IsCentredColumn(int col) { return col == 2 || col == 3; } // C:D

    // Vertically centred text in the chosen font at 12 points; centred formats also centre
    // horizontally.
    static lxw_format *NewFormat(lxw_workbook *book, const QByteArray &font, bool centred)
    {
        lxw_format *f = workbook_add_format(book);
        format_set_font_name(f, font.constData());
        format_set_font_size(f, kFontSize);
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (centred)
            format_set_align(f, LXW_ALIGN_CENTER);
        return f;
    }

    // For Money, counts the grouped text "#,##0.00" shows. 1234567.5 prints as "1234567.50", 10
    // characters, plus (7 - 1) / 3 = 2 commas, giving 12; a minus adds one more. Other numbers use
    // up to 10 significant digits, capped at 11 cells.
    static int NumberUnits(double d, Kind kind)
    {
        if (kind == Kind::Money) {
            const QString digits = QString::number(std::abs(d), 'f', 2);
            const int integerDigits = int(digits.size()) - 3;
            return int(digits.size()) + (integerDigits - 1) / 3 + (d < 0 ? 1 : 0);
        }
        return std::min(int(QString::number(d, 'g', 10).size()), 11);
    }

    lxw_format *format(Kind kind, int col) const { return m_cell[std::size_t(kind)][IsCentredColumn(col) ? 1 : 0]; }
    lxw_format *columnFormat(int col) const { return IsCentredColumn(col) ? m_columnCentred : m_columnPlain; }

    lxw_worksheet *m_sheet;
    std::array<std::array<lxw_format *, 2>, std::size_t(Kind::Count)> m_cell {};
    lxw_format *m_columnPlain = nullptr;
    lxw_format *m_columnCentred = nullptr;
};

QString LxwMessage(lxw_error err)
{
    return QString::fromUtf8(lxw_strerror(err));
}

} // namespace

// Bijective base 26: 1 is A, 26 is Z and 27 is AA. For 28, (28 - 1) % 26 gives B, then (28 - 1) /
// 26 = 1 gives A, so the result is "AB". 16384 gives "XFD", and anything outside 1 to 16384 gives
// empty text.
QString ExcelColumnName(int column1Based)
{
    if (column1Based < 1 || column1Based > kMaxColumns)
        return {};
    QString name;
    for (int n = column1Based; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

bool ExportRecordSet(const TRecordSet &rows, const QList<ExportColumn> &columns, const QString &fileName,
    QString *error, const QString &fontName, const ExportProgress &progress, bool *cancelled)
{
    // *cancelled is set to true only when the progress callback stops the export.
    if (cancelled)
        *cancelled = false;
    if (columns.isEmpty()) {
        SetError(error, u"没有要导出的列。"_s);
        return false;
    }
    if (columns.size() > kMaxColumns) {
        SetError(error, u"要导出 %1 列，超过了电子表格最多的 %2 列。"_s.arg(columns.size()).arg(kMaxColumns));
        return false;
    }
    // Row 1 holds the titles, so one fewer record fits than the sheet has rows.
    if (rows.recordCount() > kMaxSheetRows - 1) {
        SetError(error,
            u"要导出 %1 行，超过了电子表格最多的 %2 行（含标题行）。"_s.arg(rows.recordCount()).arg(kMaxSheetRows));
        return false;
    }
    QList<int> fields;
    fields.reserve(columns.size());
    for (const ExportColumn &column : columns) {
        // Every column must name a field of the record set; the first unknown one is reported.
        fields.append(rows.fieldIndex(column.FieldName));
        if (fields.last() < 0) {
            SetError(error, u"数据中没有字段“%1”。"_s.arg(column.FieldName));
            return false;
        }
    }
    if (fileName.isEmpty()) {
        SetError(error, u"没有指定要写入的文件名。"_s);
        return false;
    }
    const QFileInfo target(fileName);
    const QString shownName = QDir::toNativeSeparators(fileName);
    if (!target.dir().exists()) {
        SetError(error, u"无法写入“%1”：文件夹不存在。"_s.arg(shownName));
        return false;
    }
    if (target.isDir()) {
        SetError(error, u"无法写入“%1”：这是一个文件夹。"_s.arg(shownName));
        return false;
    }
    // Checked up front so that a read-only file is reported before any work is done. The rename at
    // the end replaces the file itself.
    if (target.exists() && !target.isWritable()) {
        SetError(error, u"无法写入“%1”：文件是只读的。"_s.arg(shownName));
        return false;
    }
    // Written beside the target and renamed over it at the end, so a failed export never leaves a
    // half-written file in place of an older one.
    QTemporaryFile part(target.absolutePath() + u"/.export-XXXXXX.xlsx"_s);
    // Opening creates the file under a unique name. It is closed again because libxlsxwriter opens
    // the path itself.
    if (!part.open()) {
        SetError(error, u"无法写入“%1”：%2"_s.arg(shownName, part.errorString()));
        return false;
    }
    part.close();
    // A temporary file is private to its owner; the export is an ordinary document.
    constexpr QFileDevice::Permissions documentPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // An existing target's permissions carry over to the replacement.
    part.setPermissions(target.exists() ? target.permissions() : documentPermissions);
    const QByteArray partName = QFile::encodeName(part.fileName());

    std::vector<ColumnPlan> plans;
    plans.reserve(std::size_t(fields.size()));
    for (int field : std::as_const(fields))
        plans.push_back(PlanColumn(rows, field));

    // Blank names and names over 31 characters fall back to 宋体.
    const QString font
        = fontName.trimmed().isEmpty() || fontName.size() > kMaxFontName ? u"宋体"_s : fontName.trimmed();

    // Declared before the workbook so that the C numeric locale stays in force through
    // workbook_close, which writes the sheet files.
    const CNumericLocale cLocale;
    // Rows go to a scratch file beside the target as they are written (not to /tmp, which may be
    // memory), so a million rows take no more memory than ten.
    QByteArray scratchDir = QFile::encodeName(target.absolutePath());
    // scratchDir must outlive the workbook because the options hold a pointer into it. In
    // constant-memory mode a row is flushed once a later row starts, so cells are written strictly
    // top to bottom, titles first.
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = scratchDir.data();
    lxw_workbook *book = workbook_new_opt(partName.constData(), &options);
    if (!book) {
        SetError(error, u"无法创建工作簿。"_s);
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr); // "Sheet1", as Excel names it
    lxw_error err = sheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    bool stopped = false;
    if (err == LXW_NO_ERROR) {
        SheetWriter writer(book, sheet, font.toUtf8());
        const int columnCount = int(columns.size());
        // The title widths seed each column's units; the data rows only raise them.
        for (int c = 0; c < columnCount && err == LXW_NO_ERROR; ++c) {
            int units = 0;
            err = writer.writeText(0, c, columns.at(c).Title, &units);
            plans[std::size_t(c)].units = units;
        }
        // Each column's data is looked up once here instead of for every cell.
        std::vector<const TColumnData *> data;
        for (const ColumnPlan &plan : plans)
            data.push_back(&rows.columnData(plan.field));
        const int rowCount = rows.recordCount();
        constexpr int kProgressRows = 2000;
        for (int r = 0; r < rowCount && err == LXW_NO_ERROR; ++r) {
            // The callback runs at rows 0, 2000, 4000 and so on; returning false stops the export.
            if (progress && r % kProgressRows == 0 && !progress(r, rowCount)) {
                stopped = true;
                break;
            }
            for (int c = 0; c < columnCount && err == LXW_NO_ERROR; ++c) {
                ColumnPlan &plan = plans[std::size_t(c)];
                int units = 0;
                err = writer.writeCell(r + 1, c, *data[std::size_t(c)], std::size_t(r), plan, &units);
                plan.units = std::max(plan.units, units);
            }
        }
        // Column widths are known only after the last row has been written.
        if (err == LXW_NO_ERROR && !stopped)
            err = writer.formatColumns(plans);
        // A last call with rowCount of rowCount reports completion and can still cancel.
        if (err == LXW_NO_ERROR && !stopped && progress && !progress(rowCount, rowCount))
            stopped = true;
    }
    if (stopped) {
        // Not assembled at all: the scratch data goes with the workbook and the part file with
        // its QTemporaryFile.
        lxw_workbook_free(book);
        if (cancelled)
            *cancelled = true;
        SetError(error, u"导出已取消。"_s);
        return false;
    }
    // Closing also frees the workbook, so it happens even after a failed write.
    const lxw_error closed = workbook_close(book);
    // A write error is reported first; the close error is reported only when writing went well.
    if (err == LXW_NO_ERROR)
        err = closed;
    if (err != LXW_NO_ERROR) {
        SetError(error, u"无法写入“%1”：%2"_s.arg(shownName, LxwMessage(err)));
        return false;
    }
    // On POSIX systems, the rename replaces an existing target in one step.
    if (std::rename(partName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        SetError(error, u"无法写入“%1”：%2"_s.arg(shownName, qt_error_string(errno)));
        return false;
    }
    // The file now lives under the target's name. Auto-remove is turned off so the QTemporaryFile
    // does not try to remove its old name when it is destroyed.
    part.setAutoRemove(false);
    // On success, *error is left empty.
    if (error)
        error->clear();
    return true;
}

} // namespace ExportToExcelUnit
