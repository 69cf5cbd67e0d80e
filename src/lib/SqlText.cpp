/*
 * Builds and checks pieces of SQL text that use #…# date literals, InStr and similar functions.
 * Strings are quoted by doubling quotes, dates are written as yyyy-MM-dd, and each condition
 * builder starts with a prefix the caller gives. UpToDateOf reverses UpToDateCondition exactly,
 * and TestsOnly scans a fragment token by token, accepting only literals, listed columns, a fixed
 * set of keywords and functions, and operators.
 */
#include "SqlText.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace SqlText {

QString QuotedStr(const QString &text)
{
    QString result = text;
    // A quote inside the text is doubled: O'Brien becomes 'O''Brien'.
    result.replace(u'\'', u"''"_s);
    return u'\'' + result + u'\'';
}

QString DateText(const QDate &date)
{
    return date.toString(u"yyyy-MM-dd"_s);
}

QDate ParseDate(const QString &text)
{
    // Only the first ten characters are read, so a trailing time part is ignored; the second
    // format accepts one-digit months and days.
    const QString t = text.trimmed().left(10);
    QDate d = QDate::fromString(t, u"yyyy-MM-dd"_s);
    if (!d.isValid())
        d = QDate::fromString(t, u"yyyy-M-d"_s);
    return d;
}

QString InStrCondition(const QString &field, const QString &value, const QString &prefix)
{
    // Here a space follows the prefix; the other builders join prefix and field directly, so their
    // prefix must end in a space: " and " gives " and D <= #…#". Date texts are inserted as given,
    // unchecked.
    return prefix + u" InStr("_s + field + u',' + QuotedStr(value) + u')';
}

QString BetweenDatesCondition(const QString &field, const QString &fromText, const QString &toText,
                              const QString &prefix)
{
    return prefix + field + u" between #"_s + fromText + u"# and #"_s + toText + u'#';
}

QString UpToDateCondition(const QString &field, const QString &dateText, const QString &prefix)
{
    return prefix + field + u" <= #"_s + dateText + u'#';
}

QString OnDateCondition(const QString &field, const QString &dateText, const QString &prefix)
{
    return prefix + field + u" = #"_s + dateText + u'#';
}

QString BeforeDateCondition(const QString &field, const QString &dateText, const QString &prefix)
{
    return prefix + field + u" < #"_s + dateText + u'#';
}

QString EqualsCondition(const QString &field, const QString &value, const QString &prefix)
{
    return prefix + field + u'=' + QuotedStr(value);
}

QDate UpToDateOf(const QString &fragment, const QString &field)
{
    const QString head = u" and "_s + field + u" <= #"_s;
    // The length check is the head plus ten date characters and the closing '#'.
    if (!fragment.startsWith(head) || !fragment.endsWith(u'#') || fragment.size() != head.size() + 11)
        return {};
    const QDate date = QDate::fromString(fragment.mid(head.size(), 10), u"yyyy-MM-dd"_s);
    // Rebuilding the fragment from the parsed date and comparing it refuses anything the builder
    // would not have written, returning a null date then.
    return date.isValid() && UpToDateCondition(field, DateText(date), u" and "_s) == fragment ? date : QDate();
}

// True only when every token is allowed; an unterminated string, date or quoted name returns
// false.
bool TestsOnly(const QString &fragment, const QStringList &columns)
{
    static const QStringList words{u"and"_s, u"or"_s,   u"not"_s,  u"in"_s,    u"is"_s,
                                   u"null"_s, u"like"_s, u"between"_s, u"true"_s, u"false"_s};
    static const QStringList functions{u"instr"_s, u"iif"_s,   u"isnull"_s, u"ucase"_s, u"lcase"_s,  u"upper"_s,
                                       u"lower"_s, u"trim"_s,  u"ltrim"_s,  u"rtrim"_s, u"len"_s,    u"length"_s,
                                       u"left"_s,  u"right"_s, u"mid"_s,    u"substr"_s, u"coalesce"_s, u"nullif"_s};
    const qsizetype n = fragment.size();
    const auto isName = [](QChar c) { return c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_'); };
    for (qsizetype i = 0; i < n;) {
        const QChar c = fragment.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'') {
            // 'text' with '' inside
            for (++i;; ++i) {
                if (i >= n)
                    return false;
                if (fragment.at(i) == u'\'') {
                    if (i + 1 < n && fragment.at(i + 1) == u'\'') {
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
            }
        } else if (c == u'#') {
            const qsizetype end = fragment.indexOf(u'#', i + 1);
            if (end < 0)
                return false;
            i = end + 1;
        } else if (c.isDigit()) {
            // A number runs over letters, digits and dots, so 1.5 and 1e3 are single tokens.
            while (i < n && (isName(fragment.at(i)) || fragment.at(i) == u'.'))
                ++i;
        } else if (c.unicode() < 128 && (c.isLetter() || c == u'_' || c == u'[' || c == u'"')) {
            QString name;
            if (c == u'[' || c == u'"') {
                const qsizetype end = fragment.indexOf(c == u'[' ? u']' : u'"', i + 1);
                if (end < 0)
                    return false;
                name = fragment.mid(i + 1, end - i - 1);
                i = end + 1;
            } else {
                const qsizetype start = i;
                while (i < n && isName(fragment.at(i)))
                    ++i;
                name = fragment.mid(start, i - start);
            }
            qsizetype next = i;
            while (next < n && fragment.at(next).isSpace())
                ++next;
            const QString lower = name.toLower();
            // Bracketed or double-quoted names are always column names, never keywords or
            // functions.
            const bool word = c != u'[' && c != u'"' && words.contains(lower);
            // A bare name followed by '(' must be a listed function; otherwise it must be a
            // column, compared without regard to case.
            const bool call = !word && next < n && fragment.at(next) == u'(' && c != u'[' && c != u'"';
            if (!word && (call ? !functions.contains(lower) : !columns.contains(name, Qt::CaseInsensitive)))
                return false;
            if (!call && next < n && fragment.at(next) == u'.')
                return false; // a qualified name
        } else if (QStringView(u"=<>!+-*/%(),|&").contains(c)) {
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

QString PlainNumber(double value)
{
    if (value == 0.0)
        return u"0"_s; // also folds -0
    // The C locale always gives a '.' decimal point and no group separators; the shortest form
    // writes 0.1 as "0.1" and 2.50 as "2.5".
    return QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
}

} // namespace SqlText
