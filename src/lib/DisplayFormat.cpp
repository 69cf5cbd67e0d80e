/*
 * Formats numbers for display by turning the magnitude into decimal digit strings, rounding and
 * padding those strings, and adding the sign last. FormatDisplayNumber picks one of three paths:
 * plain text for an empty format, a printf-like pattern matched by a regular expression, or a
 * picture format split into sections by SplitSections and read by ParsePicture. Each path ends in
 * FixedText, which runs ToDecimal and RoundDecimal. Because rounding works on the text rather than
 * on the double, 1.005 rounds to 1.01. FormatCellValue routes stored values: numbers go through
 * FormatDisplayNumber, dates through SqlText, and other types to fixed text.
 */
#include "DisplayFormat.h"

#include "SqlText.h"

#include <QDateTime>

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {


// |value| as decimal digits, 15 significant digits like the money the program shows.
struct DecimalText
{
    QString intPart; // no leading zeros, may be empty
    // Digits after the point; trailing zeros stay until FixedText trims them.
    QString frac;
};

// Takes the 15 significant digits from exponent notation and places the point by the exponent. For
// 1234.5, "1.23450000000000e+03" gives digits "123450000000000" and 4 integer digits, so intPart
// is "1234" and frac is "50000000000". For 0.0012 the exponent -3 gives -2 integer digits, so frac
// starts with two zeros. Zero returns both parts empty.
DecimalText ToDecimal(double magnitude)
{
    if (magnitude == 0.0)
        return {};
    const QString e = QString::number(magnitude, 'e', 14); // d.dddddddddddddde±XX
    const qsizetype ePos = e.indexOf(u'e');
    QString digits = e.left(ePos);
    digits.remove(u'.');
    const int intDigits = e.mid(ePos + 1).toInt() + 1;
    DecimalText d;
    if (intDigits <= 0) {
        d.frac = QString(-intDigits, u'0') + digits;
    } else if (intDigits >= digits.size()) {
        d.intPart = digits + QString(intDigits - digits.size(), u'0');
    } else {
        d.intPart = digits.left(intDigits);
        d.frac = digits.mid(intDigits);
    }
    return d;
}

// Half away from zero, on the decimal digits (so 1.005 rounds to 1.01 as it reads).
void RoundDecimal(DecimalText &d, int maxDecimals)
{
    // There is nothing to round when the fraction already fits.
    if (d.frac.size() <= maxDecimals)
        return;
    // Only the first dropped digit decides: 1.2349 to two decimals drops "49" and stays 1.23.
    const bool up = d.frac.at(maxDecimals) >= u'5';
    d.frac.truncate(maxDecimals);
    if (!up)
        return;
    // The carry runs over the integer and fraction digits as one string. For 9.996 to two places
    // the string is "999"; every 9 turns to 0 and i falls below zero, so a 1 is prepended, giving
    // "1000", which splits back into 10 and 00.
    QString all = d.intPart + d.frac;
    qsizetype i = all.size() - 1;
    for (; i >= 0; --i) {
        if (all.at(i) == u'9') {
            all[i] = u'0';
        } else {
            all[i] = QChar(all.at(i).unicode() + 1);
            break;
        }
    }
    if (i < 0)
        all.prepend(u'1');
    // The fraction keeps its length, so a longer string only lengthens the integer part; 0.996
    // with an empty intPart ends as "1" and "00".
    d.intPart = all.left(all.size() - d.frac.size());
    d.frac = all.right(d.frac.size());
}

// Fixed-point text of |value|; maxDecimals < 0 keeps every significant digit.
QString FixedText(double magnitude, int minInt, int minDecimals, int maxDecimals, bool group, bool *isZero)
{
    // A negative maxDecimals skips rounding and keeps all 15 significant digits.
    DecimalText d = ToDecimal(magnitude);
    if (maxDecimals >= 0)
        RoundDecimal(d, maxDecimals);
    // Trailing zeros are dropped only down to minDecimals, so "0.##" shows 2.50 as 2.5 while
    // "0.00" keeps 2.50.
    while (d.frac.size() > minDecimals && d.frac.endsWith(u'0'))
        d.frac.chop(1);
    while (d.frac.size() < minDecimals)
        d.frac.append(u'0');
    qsizetype lead = 0;
    while (lead < d.intPart.size() && d.intPart.at(lead) == u'0')
        ++lead;
    // Strips leading zeros so that isZero and the padding below see only significant integer
    // digits.
    d.intPart.remove(0, lead);
    *isZero = d.intPart.isEmpty() && std::all_of(d.frac.cbegin(), d.frac.cend(), [](QChar c) { return c == u'0'; });
    // isZero is taken on the rounded digits before padding, so -0.004 shown with two decimals
    // reads "0.00" and the caller drops its minus sign. At least one integer digit is always
    // shown.
    while (d.intPart.size() < std::max(minInt, 1))
        d.intPart.prepend(u'0');
    if (group) {
        // Commas go in every three digits from the right: "1234567" gets one at position 4, then
        // one at 1, giving "1,234,567".
        for (qsizetype pos = d.intPart.size() - 3; pos > 0; pos -= 3)
            d.intPart.insert(pos, u',');
    }
    return d.frac.isEmpty() ? d.intPart : d.intPart + u'.' + d.frac;
}

// The layout one format section asks for: literal text around the digits, the counts of required
// and optional digit places, and whether the integer part is grouped.
struct Picture
{
    QString prefix;
    QString suffix;
    int minInt = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool group = false;
    bool hasDigits = false;
};

// Reads one section left to right. Quoted text and other characters join the prefix until a digit
// place or point is seen, and the suffix after that. A 0 is a required place, a # an optional one,
// and a comma before the point turns on grouping. "#,##0.00 元" gives minInt 1, exactly two
// decimals, grouping and the suffix " 元".
Picture ParsePicture(const QString &section)
{
    Picture p;
    bool inFraction = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == u'"' || c == u'\'') {
            qsizetype end = section.indexOf(c, i + 1);
            // An unclosed quote runs to the end of the section.
            if (end < 0)
                end = section.size();
            (p.hasDigits ? p.suffix : p.prefix) += section.mid(i + 1, end - i - 1);
            i = end;
        } else if (c == u'0' || c == u'#') {
            p.hasDigits = true;
            p.suffix.clear(); // text between digit places has no place to go
            if (inFraction) {
                ++p.maxDecimals;
                if (c == u'0')
                    ++p.minDecimals;
            } else if (c == u'0') {
                ++p.minInt;
            }
        } else if (c == u'.') {
            p.hasDigits = true;
            inFraction = true;
        } else if (c == u',') {
            // A comma in the fraction part is ignored.
            if (!inFraction)
                p.group = true;
        } else {
            (p.hasDigits ? p.suffix : p.prefix) += c;
        }
    }
    return p;
}

// Splits on semicolons outside quotes. The quote characters stay in the section for ParsePicture
// to read: "0;(0)" gives "0" and "(0)".
QStringList SplitSections(const QString &format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            sections.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    sections.append(current);
    return sections;
}

} // namespace

QString FormatDisplayNumber(double value, const QString &format)
{
    // Infinity and NaN are shown as QString::number writes them, whatever the format.
    if (!std::isfinite(value))
        return QString::number(value);
    bool zero = false;
    if (format.isEmpty()) {
        // With no format, every significant digit is shown with no grouping, and a minus sign
        // appears only when the shown text is not zero.
        const QString text = FixedText(std::fabs(value), 1, 0, -1, false, &zero);
        return value < 0 && !zero ? u'-' + text : text;
    }

    // printf-like: %m (yuan), %n (grouped), %f, %d, %g with an optional precision
    static const QRegularExpression printfLike(u"^%-?\\d*(?:\\.(\\d+))?([mnfdgMNFDG])$"_s);
    const QRegularExpressionMatch m = printfLike.match(format);
    if (m.hasMatch()) {
        const QChar kind = m.captured(2).at(0).toLower();
        // The precision defaults to 2 and is capped at 18. A width in the pattern is accepted but
        // not used.
        const int precision = m.hasCaptured(1) ? std::min(m.captured(1).toInt(), 18) : 2;
        QString text;
        // g keeps all significant digits and d rounds to a whole number. m, n and f use the
        // precision, and all but f are grouped. "%.1m" on -1234.56 gives "-¥1,234.6", with the
        // minus placed before the yuan sign.
        if (kind == u'g')
            text = FixedText(std::fabs(value), 1, 0, -1, false, &zero);
        else if (kind == u'd')
            text = FixedText(std::fabs(value), 1, 0, 0, false, &zero);
        else
            text = FixedText(std::fabs(value), 1, precision, precision, kind != u'f', &zero);
        if (kind == u'm')
            text.prepend(u'\u00A5');
        return value < 0 && !zero ? u'-' + text : text;
    }

    const QStringList sections = SplitSections(format);
    QString section = sections.at(0);
    bool withSign = true;
    // A non-empty second section shows negatives without the automatic minus, since the section
    // writes its own; "0.00;(0.00)" shows -2.5 as "(2.50)". The third section is used only when
    // the value is exactly zero.
    if (value < 0 && sections.size() >= 2 && !sections.at(1).isEmpty()) {
        section = sections.at(1);
        withSign = false;
    } else if (value == 0 && sections.size() >= 3 && !sections.at(2).isEmpty()) {
        section = sections.at(2);
    }
    const Picture p = ParsePicture(section);
    // A section with no digit places shows only its text, such as a zero section written as "-".
    if (!p.hasDigits)
        return p.prefix + p.suffix;
    const QString digits = FixedText(std::fabs(value), p.minInt, p.minDecimals, p.maxDecimals, p.group, &zero);
    const QString sign = withSign && value < 0 && !zero ? u"-"_s : QString();
    return sign + p.prefix + digits + p.suffix;
}

bool IsNumericMetaType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

QString FormatCellValue(const QVariant &value, const QString &format)
{
    // Null and invalid values show as empty text.
    if (!value.isValid() || value.isNull())
        return QString();
    const int type = value.typeId();
    if (IsNumericMetaType(type)) {
        if (!format.isEmpty())
            return FormatDisplayNumber(value.toDouble(), format);
        // Floating values without a format keep up to 15 significant digits. Integers print every
        // digit; unsigned ones go through quint64 so that values above the signed range stay
        // positive.
        if (type == QMetaType::Double || type == QMetaType::Float)
            return FormatDisplayNumber(value.toDouble(), QString());
        if (type == QMetaType::ULongLong || type == QMetaType::ULong || type == QMetaType::UInt)
            return QString::number(value.toULongLong());
        return QString::number(value.toLongLong());
    }
    switch (type) {
    case QMetaType::QDate:
        return SqlText::DateText(value.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        const QString date = SqlText::DateText(dt.date());
        // A date-time at exactly midnight shows only its date.
        return dt.time() == QTime(0, 0) ? date : date + u' ' + dt.time().toString(u"hh:mm:ss"_s);
    }
    case QMetaType::QTime:
        return value.toTime().toString(u"hh:mm:ss"_s);
    case QMetaType::Bool:
        return value.toBool() ? u"True"_s : u"False"_s;
    case QMetaType::QByteArray:
        return u"(BLOB)"_s;
    default:
        return value.toString();
    }
}
