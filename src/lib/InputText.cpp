/*
 * Text helpers for input fields and lists: pinyin initials of Chinese text, an amount summed from
 * a remark, key and text filters for number fields, decimal parsing with rounding and a limit, and
 * number formatting. Initials come from each character's GB2312 area-position code, which is
 * looked up through a per-thread cache and matched against kInitialRanges. The number functions
 * share DigitsAndPoints and ParseDigitsAndPoints, and they read text with the C locale.
 */
#include "InputText.h"

#include "DisplayFormat.h"

#include "AnsiText.h"

#include <QHash>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace InputText {

namespace {

// An inclusive range of codes and the initial letter those codes get.
struct InitialRange
{
    int first;
    int last;
    char16_t letter;
};

// First-level GB2312 characters are ordered by pinyin, so each initial owns one run of
// area-position codes. I, U and V begin no syllable and own none.
constexpr std::array<InitialRange, 23> kInitialRanges { {
    { 1601, 1636, u'A' },
    { 1637, 1832, u'B' },
    { 1833, 2077, u'C' },
    { 2078, 2273, u'D' },
    { 2274, 2301, u'E' },
    { 2302, 2432, u'F' },
    { 2433, 2593, u'G' },
    { 2594, 2786, u'H' },
    { 2787, 3105, u'J' },
    { 3106, 3211, u'K' },
    { 3212, 3471, u'L' },
    { 3472, 3634, u'M' },
    { 3635, 3722, u'N' },
    { 3723, 3729, u'O' },
    { 3730, 3857, u'P' },
    { 3858, 4026, u'Q' },
    { 4027, 4085, u'R' },
    { 4086, 4389, u'S' },
    { 4390, 4557, u'T' },
    { 4558, 4683, u'W' },
    { 4684, 4924, u'X' },
    { 4925, 5248, u'Y' },
    { 5249, 5589, u'Z' },
} };

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Digits and points as they stand; 0 unless they read as one number.
double ParseDigitsAndPoints(const QString &digits)
{
    // "1.2.3" gives 0 because it has more than one point; "." gives 0 because it has no digit.
    if (digits.count(u'.') > 1 || !std::any_of(digits.cbegin(), digits.cend(), IsAsciiDigit))
        return 0;
    bool ok = false;
    // The C locale reads "." as the decimal point whatever the system locale is.
    const double value = QLocale::c().toDouble(digits, &ok);
    // A digit string that overflows gives 0 rather than infinity.
    return ok && std::isfinite(value) ? value : 0;
}

// The conversion costs microseconds a character and the customer list works out the initials
// of every name each time it is filled; the answer for a character never changes.
int AreaCode(QChar c)
{
    // The cache is per thread, so no lock is needed. It gains one entry per distinct character,
    // and negative answers are cached too.
    thread_local QHash<char16_t, int> known;
    const auto found = known.constFind(c.unicode());
    if (found != known.cend())
        return *found;
    const int code = AnsiText::Gb2312AreaCode(c);
    known.insert(c.unicode(), code);
    return code;
}

bool IsPlaceholder(QChar c)
{
    // A display format containing none of these characters has no number picture of its own.
    return c == u'#' || c == u'0' || c == u',' || c == u'.';
}

} // namespace

QString PinyinInitials(const QString &text)
{
    QString initials;
    initials.reserve(text.size());
    for (const QChar c : text) {
        // ASCII is the same single byte in every code page; a lone surrogate half never
        // becomes a GB2312 pair.
        if (c.unicode() < 0x80 || c.isSurrogate()) {
            initials.append(c);
            continue;
        }
        const int code = AreaCode(c);
        if (code < 0) {
            initials.append(c);
            continue;
        }
        // The ranges are sorted and disjoint, so at most one matches. A code in no range adds
        // nothing, so that character is dropped from the result.
        const auto range = std::find_if(kInitialRanges.cbegin(), kInitialRanges.cend(),
            [code](const InitialRange &r) { return code >= r.first && code <= r.last; });
        if (range != kInitialRanges.cend())
            initials.append(QChar(range->letter));
    }
    return initials;
}

RemarkAmountResult RemarkAmount(const QString &remark)
{
    if (remark.isEmpty())
        return {};
    QString copy = remark;
    // A full-width yen sign counts as "$", so either sign can close the remark.
    copy.replace(u'￥', u'$');
    if (!copy.endsWith(u'$'))
        return {};
    // Full-width commas separate amounts just like ordinary ones.
    copy.replace(u'，', u',');

    QStringList pieces;
    QString piece;
    for (const QChar c : std::as_const(copy)) {
        // Spaces, "$" and "," each end a piece, and empty pieces are dropped. Example: "10 20.5$"
        // gives "10" and "20.5", so the amount is set to 30.5.
        if (c == u' ' || c == u'$' || c == u',') {
            if (!piece.isEmpty())
                pieces.append(piece);
            piece.clear();
        } else {
            piece.append(c);
        }
    }
    if (!piece.isEmpty())
        pieces.append(piece);

    if (pieces.isEmpty())
        return { RemarkAmountResult::Action::Clear, 0 };
    double sum = 0;
    for (const QString &p : std::as_const(pieces))
        sum += ParseDigitsAndPoints(DigitsAndPoints(p));
    return { RemarkAmountResult::Action::Set, sum };
}

bool AcceptsNumberKey(const QString &currentText, QChar key)
{
    // Backspace (8) and tab (9) pass, and so does 7.
    if (key == QChar(7) || key == QChar(8) || key == QChar(9))
        return true;
    if (IsAsciiDigit(key))
        return true;
    // A second point is refused; signs and commas are never accepted.
    if (key == u'.')
        return !currentText.contains(u'.');
    return false;
}

QString DigitsAndPoints(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (IsAsciiDigit(c) || c == u'.')
            kept.append(c);
    }
    return kept;
}

QString CleanNumberText(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    bool hasPoint = false;
    for (const QChar c : text) {
        if (IsAsciiDigit(c)) {
            kept.append(c);
        } else if (c == u'.' && !hasPoint) {
            kept.append(c);
            hasPoint = true;
        }
    }
    return kept;
}

double NumberValue(const QString &text)
{
    // Example: "¥12.50" reads as 12.5, while "1.2.3" gives 0.
    return ParseDigitsAndPoints(DigitsAndPoints(text));
}

DecimalInput ParseDecimal(const QString &text, int decimals, double limit)
{
    using Status = DecimalInput::Status;
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.front() == u'-';
        t.remove(0, 1);
    }
    // A lone sign is Invalid, while empty text or a lone point is Empty.
    if (t.isEmpty() || t == u"."_s)
        return {negative ? Status::Invalid : Status::Empty, 0};
    const qsizetype point = t.indexOf(u'.');
    QString whole = point < 0 ? t : t.left(point);
    const QString fraction = point < 0 ? QString() : t.mid(point + 1);
    // Grouping commas are dropped only from the integer part; a comma after the point makes the
    // text invalid.
    whole.remove(u',');
    if (t.count(u'.') > 1 || (whole.isEmpty() && fraction.isEmpty())
        || !std::all_of(whole.cbegin(), whole.cend(), IsAsciiDigit)
        || !std::all_of(fraction.cbegin(), fraction.cend(), IsAsciiDigit))
        return {Status::Invalid, 0};

    // All the digits that are kept, as one integer in units of the last decimal.
    decimals = std::clamp(decimals, 0, 15);
    // Leading zeros are stripped before the 20-digit check, so they never push a value out of
    // range.
    qsizetype lead = 0;
    while (lead < whole.size() && whole.at(lead) == u'0')
        ++lead;
    whole.remove(0, lead);
    if (whole.size() > 20)
        return {Status::OutOfRange, 0};
    // The fraction is cut or zero-padded to exactly `decimals` digits, so "12.3" with 2 decimals
    // gives "1230".
    QString digits = whole + fraction.left(decimals).leftJustified(decimals, u'0');
    // Rounds half up on the first dropped digit only, carrying through nines. Example: "9.995"
    // with 2 decimals gives "999", which becomes "1000" and reads as 10.00.
    if (fraction.size() > decimals && fraction.at(decimals) >= u'5') {
        qsizetype i = digits.size() - 1;
        for (; i >= 0 && digits.at(i) == u'9'; --i)
            digits[i] = u'0';
        if (i < 0)
            digits.prepend(u'1');
        else
            digits[i] = QChar(digits.at(i).unicode() + 1);
    }
    // This happens for "0" or "0.4" with no decimals.
    if (digits.isEmpty())
        digits = u"0"_s;
    // digits always has at least `decimals` characters, so the point goes exactly `decimals`
    // places from the right.
    const QString exact = decimals == 0 ? digits : digits.left(digits.size() - decimals) + u'.' + digits.right(decimals);
    bool ok = false;
    const double magnitude = QLocale::c().toDouble(exact, &ok);
    // The limit is exclusive: a value equal to it is out of range.
    if (!ok || !std::isfinite(magnitude) || magnitude >= limit)
        return {Status::OutOfRange, 0};
    // Never returns -0: "-0.00" gives 0.
    return {Status::Ok, negative && magnitude != 0 ? -magnitude : magnitude};
}

DecimalInput ParseAmount(const QString &text)
{
    return ParseDecimal(text, 2, AmountLimit);
}

QString PlainNumber(double value)
{
    if (!std::isfinite(value))
        return QString();
    return FormatDisplayNumber(value, QString());
}

QString FormatNumber(double value, const QString &displayFormat, int decimalPlaces)
{
    if (!std::isfinite(value))
        return QString();
    // No picture of its own: grouping and up to DecimalPlaces decimals (",#.##" for 2).
    QString format = displayFormat.section(u';', 0, 0);
    // Only the part before the first ";" is examined. With no picture, decimalPlaces 0 gives
    // ",#.", and a negative count also gives ",#.".
    if (std::find_if(format.cbegin(), format.cend(), IsPlaceholder) == format.cend())
        format = u",#."_s + QString(std::max(decimalPlaces, 0), u'#');
    return FormatDisplayNumber(value, format);
}

} // namespace InputText
