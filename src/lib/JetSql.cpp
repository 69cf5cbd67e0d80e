/*
 * Translates a Jet SQL statement into SQL for PostgreSQL or, for any other Dialect, the other
 * engine. The text is cut into tokens, the tokens are nested into a tree of parenthesised groups,
 * and Translator walks that tree from statements down through select lists, boolean/operand
 * segments, & chains, + and - chains and single terms, ending in function calls. Every token is
 * kept verbatim, whitespace included, unless a rule rewrites it. Unclosed quotes, unbalanced
 * parentheses or too deep nesting return the input unchanged. The only state shared across the
 * walk is the source view, the token vector and the per-group memos stored in the tree itself.
 */
#include "JetSql.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QTime>

#include <optional>
#include <span>
#include <vector>

using namespace Qt::StringLiterals;

namespace JetSql {
namespace {

// Deeper nesting than this is no statement of ours; it is left to the engine rather than
// risking the stack on a recursive walk.
constexpr int kMaxDepth = 200;
// An alias expression longer than this is not inlined, so chains of aliases cannot blow up.
constexpr qsizetype kMaxInline = 64 * 1024;

// Space tokens keep the original whitespace so output spacing matches the input; Date is a #...#
// literal, Bracket a [name], DqString a "..." literal, and Op any other character or the
// two-character operators.
enum class Tok { Space, Ident, Number, String, DqString, Date, Bracket, Op, LParen, RParen, Comma };

// Position and length into the source text; Translator::text slices the source to get the token's
// characters back.
struct Token
{
    Tok kind;
    qsizetype pos;
    qsizetype len;
};

// QChar::isLetter accepts any Unicode letter, so non-ASCII names are words too; a digit cannot
// start one.
bool isIdentStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// The characters allowed between two # for a date literal; any other character makes the opening #
// an operator.
bool isDateChar(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'-' || c == u'/' || c == u':' || c == u'.' || c == u' '
        || c == u'A' || c == u'a' || c == u'P' || c == u'p' || c == u'M' || c == u'm';
}

// Splits the text into tokens; nullopt when a quote or bracket is never closed.
std::optional<std::vector<Token>> tokenize(QStringView s)
{
    std::vector<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto push = [&out](Tok kind, qsizetype from, qsizetype to) { out.push_back({kind, from, to - from}); };
    while (i < n) {
        const QChar c = s[i];
        const qsizetype start = i;
        // A whole run of whitespace becomes one Space token.
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            push(Tok::Space, start, i);
        } else if (c == u'\'' || c == u'"') {
            // Quote doubled inside means the quote itself.
            ++i;
            // A doubled quote stays inside the literal, so 'it''s' is one String token ending at
            // its last quote.
            for (;;) {
                // Input that ends inside a quote gives nullopt, and translate then returns the
                // statement untouched.
                if (i >= n)
                    return std::nullopt;
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            push(c == u'\'' ? Tok::String : Tok::DqString, start, i);
        } else if (c == u'[') {
            // Brackets have no escape: the first ']' closes the name.
            while (i < n && s[i] != u']')
                ++i;
            if (i >= n)
                return std::nullopt;
            ++i;
            push(Tok::Bracket, start, i);
        } else if (c == u'#') {
            qsizetype j = i + 1;
            while (j < n && s[j] != u'#' && isDateChar(s[j]))
                ++j;
            // Only a closing # with at least one date character between makes a Date; "##" or "#x"
            // leaves a single '#' as an operator and scanning resumes just after it.
            if (j < n && s[j] == u'#' && j > i + 1) {
                i = j + 1;
                push(Tok::Date, start, i);
            } else {
                ++i;
                push(Tok::Op, start, i);
            }
        } else if (isIdentStart(c)) {
            while (i < n && isIdentChar(s[i]))
                ++i;
            // The trailing '$' belongs to the name, so Left$ is one token; lowerName drops it when
            // matching function names.
            if (i < n && s[i] == u'$') // Left$(), Mid$() ...
                ++i;
            push(Tok::Ident, start, i);
        } else if (c.isDigit()
                   || (c == u'.' && i + 1 < n && s[i + 1].isDigit()
                       && (out.empty()
                           || (out.back().kind != Tok::Ident && out.back().kind != Tok::Bracket
                               && out.back().kind != Tok::RParen)))) {
            // A number starts with a digit, or with a point followed by a digit unless the
            // previous token is a name, bracket or ')', where the point is a qualifier.
            while (i < n && s[i].isDigit())
                ++i;
            if (i < n && s[i] == u'.') {
                ++i;
                while (i < n && s[i].isDigit())
                    ++i;
            }
            // The exponent is taken only when digits follow it: "1e" gives the Number "1" and the
            // Ident "e".
            if (i < n && (s[i] == u'e' || s[i] == u'E')) {
                qsizetype j = i + 1;
                if (j < n && (s[j] == u'+' || s[j] == u'-'))
                    ++j;
                if (j < n && s[j].isDigit()) {
                    i = j;
                    while (i < n && s[i].isDigit())
                        ++i;
                }
            }
            push(Tok::Number, start, i);
        } else if (c == u'(') {
            push(Tok::LParen, start, ++i);
        } else if (c == u')') {
            push(Tok::RParen, start, ++i);
        } else if (c == u',') {
            push(Tok::Comma, start, ++i);
        } else {
            // Any other character is a one-character operator, except the pairs <=, <>, >=, != and
            // ||, which stay one token.
            ++i;
            if (i < n) {
                const QChar d = s[i];
                if ((c == u'<' && (d == u'=' || d == u'>')) || (c == u'>' && d == u'=')
                    || (c == u'!' && d == u'=') || (c == u'|' && d == u'|'))
                    ++i;
            }
            push(Tok::Op, start, i);
        }
    }
    return out;
}

// A token, or a parenthesised group with its contents.
struct Node
{
    // Index into the token vector; for a group it is the '(' token.
    int tok = -1;   // the token, or the '(' of a group
    int close = -1; // the ')' of a group
    bool group = false;
    std::vector<Node> kids;
    // Memos of "is text" for the group as a bare parenthesis and as the argument list of a call.
    mutable signed char textGroup = -1;
    mutable signed char textCall = -1;
};

using Span = std::span<const Node>;

// Stack holds the child vector being filled and Open the groups awaiting ')'. While a group is
// open only its own kids grow, so the pointers to it and to its ancestors keep pointing at live
// nodes.
bool buildTree(const std::vector<Token> &toks, std::vector<Node> &top)
{
    std::vector<std::vector<Node> *> stack{&top};
    std::vector<Node *> open;
    for (int i = 0; i < int(toks.size()); ++i) {
        const Tok k = toks[size_t(i)].kind;
        if (k == Tok::LParen) {
            // More than kMaxDepth open groups fails the build, and translate hands the input back.
            if (int(stack.size()) > kMaxDepth)
                return false;
            std::vector<Node> &cur = *stack.back();
            cur.push_back(Node{});
            Node &g = cur.back();
            g.tok = i;
            g.group = true;
            open.push_back(&g);
            stack.push_back(&g.kids);
        } else if (k == Tok::RParen) {
            // A ')' with no open group fails the build.
            if (open.empty())
                return false;
            open.back()->close = i;
            open.pop_back();
            stack.pop_back();
        } else {
            Node leaf;
            leaf.tok = i;
            stack.back()->push_back(std::move(leaf));
        }
    }
    // A '(' never closed also fails the build.
    return open.empty();
}

// Words that end an operand: clause, join, logical and comparison words.
const QStringList &boundaryKeywords()
{
    // Matched case-insensitively by isKeyword; built once on first use.
    static const QStringList words = {
        u"select"_s, u"from"_s,   u"where"_s,   u"and"_s,     u"or"_s,       u"not"_s,     u"on"_s,
        u"as"_s,     u"group"_s,  u"order"_s,   u"by"_s,      u"having"_s,   u"union"_s,   u"all"_s,
        u"distinct"_s, u"distinctrow"_s, u"top"_s, u"percent"_s, u"when"_s,  u"then"_s,    u"else"_s,
        u"end"_s,    u"case"_s,   u"join"_s,    u"left"_s,    u"right"_s,    u"inner"_s,   u"outer"_s,
        u"full"_s,   u"cross"_s,  u"between"_s, u"in"_s,      u"is"_s,       u"like"_s,    u"asc"_s,
        u"desc"_s,   u"exists"_s, u"into"_s,    u"values"_s,  u"insert"_s,   u"update"_s,  u"delete"_s,
        u"set"_s,    u"limit"_s,  u"offset"_s,  u"escape"_s,  u"with"_s,     u"any"_s,     u"some"_s,
        u"natural"_s, u"using"_s, u"except"_s,  u"intersect"_s, u"collate"_s, u"glob"_s,
    };
    return words;
}

// Functions whose result is text: a + next to one of them joins texts.
const QStringList &textFunctions()
{
    // Matched against lowerName, so Left$ counts as left.
    static const QStringList names = {
        u"ltrim"_s, u"rtrim"_s, u"trim"_s,    u"str"_s,   u"cstr"_s,  u"left"_s,  u"right"_s,
        u"mid"_s,   u"ucase"_s, u"lcase"_s,   u"format"_s, u"chr"_s,  u"chrw"_s,  u"string"_s,
        u"space"_s, u"replace"_s, u"strconv"_s, u"lower"_s, u"upper"_s, u"substr"_s,
    };
    return names;
}

// Folds only A-Z; other letters stay as they are.
QString asciiLower(QStringView s)
{
    QString r = s.toString();
    for (QChar &c : r) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return r;
}

// "it's" becomes 'it''s'.
QString sqlQuote(QString text)
{
    text.replace(u'\'', u"''"_s);
    return u'\'' + text + u'\'';
}

// Doubles any double quote in the name, then wraps the whole name in double quotes.
QString identQuote(QString name)
{
    name.replace(u'"', u"\"\""_s);
    return u'"' + name + u'"';
}

// Is the whole (translated) text one parenthesis, as in "(CASE ... END)"? Quotes are skipped.
bool isParenthesised(QStringView s)
{
    // "(a)+(b)" starts and ends with parentheses, but the first group closes at index 2, not at
    // the end, so it is false.
    if (s.size() < 2 || s.front() != u'(' || s.back() != u')')
        return false;
    int depth = 0;
    QChar quote;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // Inside a quote only the same quote character ends it; a doubled quote closes and
        // reopens, which keeps the count right.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')' && --depth == 0) {
            return i == s.size() - 1;
        }
    }
    return false;
}

// The text between the quotes of a '...' or "..." literal, with doubled quotes undone.
QString unquote(QStringView lit)
{
    // Expects a literal as tokenize makes it: at least two characters, the same quote at both
    // ends.
    const QChar q = lit.front();
    QString r = lit.mid(1, lit.size() - 2).toString();
    // 'it''s' gives it's.
    r.replace(QString(2, q), QString(q));
    return r;
}

struct JetDate
{
    QDate date;
    QTime time;
};

// Only ASCII digits, at most MaxDigits of them, so a sign, a blank or an empty field fails;
// callers pass 2 or 4, which keeps V within int.
bool parseUInt(QStringView s, int maxDigits, int &out)
{
    if (s.isEmpty() || s.size() > maxDigits)
        return false;
    int v = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    out = v;
    return true;
}

// The contents of #...#: yyyy-M-d, yyyy/M/d or M/d/yyyy, optionally with H:mm[:ss] [AM|PM].
std::optional<JetDate> parseJetDate(QStringView inner)
{
    inner = inner.trimmed();
    // The first space splits the date from the time.
    qsizetype sp = inner.indexOf(u' ');
    QStringView datePart = sp < 0 ? inner : inner.left(sp);
    QStringView timePart = sp < 0 ? QStringView() : inner.mid(sp + 1).trimmed();

    // '-' if the date has one, else '/'; mixing both gives the wrong field count and fails.
    const QChar sep = datePart.contains(u'-') ? u'-' : u'/';
    const auto fields = datePart.split(sep);
    if (fields.size() != 3)
        return std::nullopt;
    int a = 0, b = 0, c = 0;
    int y = 0, m = 0, d = 0;
    // A four-digit first field reads as year-month-day, a four-digit last field as month/day/year;
    // two-digit years are refused.
    if (fields[0].size() == 4) {
        if (!parseUInt(fields[0], 4, a) || !parseUInt(fields[1], 2, b) || !parseUInt(fields[2], 2, c))
            return std::nullopt;
        y = a, m = b, d = c;
    } else if (fields[2].size() == 4) {
        if (!parseUInt(fields[0], 2, a) || !parseUInt(fields[1], 2, b) || !parseUInt(fields[2], 4, c))
            return std::nullopt;
        m = a, d = b, y = c;
    } else {
        return std::nullopt;
    }
    JetDate r{QDate(y, m, d), QTime(0, 0)};
    // QDate rejects days and months out of range; years below 100 ("0099") are refused as well.
    if (y < 100 || !r.date.isValid())
        return std::nullopt;

    if (!timePart.isEmpty()) {
        int pm = -1; // -1: 24-hour clock, 0: AM, 1: PM
        QStringView t = timePart;
        if (t.size() >= 2) {
            const QStringView suffix = t.right(2);
            if (suffix.compare(u"AM", Qt::CaseInsensitive) == 0)
                pm = 0;
            else if (suffix.compare(u"PM", Qt::CaseInsensitive) == 0)
                pm = 1;
            if (pm >= 0)
                t = t.chopped(2).trimmed();
        }
        const auto parts = t.split(u':');
        // The time must be H:mm or H:mm:ss.
        if (parts.size() < 2 || parts.size() > 3)
            return std::nullopt;
        int h = 0, mi = 0, s = 0;
        if (!parseUInt(parts[0], 2, h) || !parseUInt(parts[1], 2, mi)
            || (parts.size() == 3 && !parseUInt(parts[2], 2, s)))
            return std::nullopt;
        if (pm >= 0) {
            if (h < 1 || h > 12)
                return std::nullopt;
            // On a 12-hour clock 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13; hours 0 or
            // 13 with a suffix were refused just above.
            h = h % 12 + (pm == 1 ? 12 : 0);
        }
        // QTime refuses minutes or seconds above 59 and hours above 23.
        r.time = QTime(h, mi, s);
        if (!r.time.isValid())
            return std::nullopt;
    }
    return r;
}

using AliasMap = QHash<QString, QString>;

// Holds a view of the source, so the source must outlive the translator; translate keeps both
// within one call.
class Translator
{
public:
    // The dialect matters only as this flag: true selects the PostgreSQL rewrites.
    Translator(QStringView src, std::vector<Token> toks, Dialect dialect)
        : m_src(src), m_toks(std::move(toks)), m_pg(dialect == Dialect::PostgreSQL)
    {}

    // The top level gets no aliases and no boolean context.
    QString statement(Span nodes) { return emitSpan(nodes, nullptr, false); }

private:
    QStringView m_src;
    std::vector<Token> m_toks;
    bool m_pg;

    // ---- node helpers ----

    const Token &tok(const Node &n) const { return m_toks[size_t(n.tok)]; }
    QStringView text(const Node &n) const
    {
        const Token &t = tok(n);
        return m_src.mid(t.pos, t.len);
    }
    // A group reports LParen, so callers treat a whole parenthesis as one operand.
    Tok kind(const Node &n) const { return n.group ? Tok::LParen : tok(n).kind; }
    bool isSpace(const Node &n) const { return !n.group && tok(n).kind == Tok::Space; }
    bool isWord(const Node &n, QStringView w) const
    {
        return !n.group && tok(n).kind == Tok::Ident && text(n).compare(w, Qt::CaseInsensitive) == 0;
    }
    bool isOp(const Node &n, QStringView op) const
    {
        return !n.group && tok(n).kind == Tok::Op && text(n) == op;
    }
    bool isKeyword(const Node &n) const
    {
        return !n.group && tok(n).kind == Tok::Ident
            && boundaryKeywords().contains(text(n).toString(), Qt::CaseInsensitive);
    }
    // "Left$" gives "left".
    QString lowerName(const Node &n) const
    {
        QStringView t = text(n);
        if (t.endsWith(u'$'))
            t.chop(1);
        return t.toString().toLower();
    }

    // Returns the span size when only spaces remain.
    qsizetype nextSig(Span s, qsizetype i) const
    {
        while (i < qsizetype(s.size()) && isSpace(s[size_t(i)]))
            ++i;
        return i;
    }
    // Returns -1 when only spaces lie before.
    qsizetype prevSig(Span s, qsizetype i) const
    {
        while (i >= 0 && isSpace(s[size_t(i)]))
            --i;
        return i;
    }

    // Leading and trailing whitespace split off a span.
    struct Trimmed
    {
        Span lead, core, trail;
    };
    // For "  a + b " lead is the two spaces, core "a + b", trail the last space.
    Trimmed trim(Span s) const
    {
        size_t b = 0, e = s.size();
        while (b < e && isSpace(s[b]))
            ++b;
        while (e > b && isSpace(s[e - 1]))
            --e;
        return {s.subspan(0, b), s.subspan(b, e - b), s.subspan(e)};
    }

    // Reproduces the source text of the nodes unchanged.
    QString raw(Span s) const
    {
        QString r;
        for (const Node &n : s)
            r += rawNode(n);
        return r;
    }
    QString rawNode(const Node &n) const
    {
        if (!n.group)
            return text(n).toString();
        // The group's '(' text, its contents, and the one character at its ')' token.
        return text(n) + raw(n.kids) + m_src.mid(m_toks[size_t(n.close)].pos, 1);
    }

    // Only commas at this level split, since commas inside parentheses sit in the group's kids.
    // There is always at least one part: an empty span gives one empty part, and "a,,b" an empty
    // middle part.
    std::vector<Span> splitCommas(Span s) const
    {
        std::vector<Span> parts;
        size_t from = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            if (!s[i].group && tok(s[i]).kind == Tok::Comma) {
                parts.push_back(s.subspan(from, i - from));
                from = i + 1;
            }
        }
        parts.push_back(s.subspan(from));
        return parts;
    }

    bool startsWithSelect(const Node &group) const
    {
        const Span kids(group.kids);
        const qsizetype i = nextSig(kids, 0);
        return i < qsizetype(kids.size()) && isWord(kids[size_t(i)], u"select");
    }

    // Is the bare name (unqualified word or [name]) used anywhere in the span?
    bool mentions(Span s, const QString &lower) const
    {
        // A qualified t.x counts too, because x is a word token of its own.
        for (const Node &n : s) {
            if (n.group) {
                if (mentions(n.kids, lower))
                    return true;
            } else if (tok(n).kind == Tok::Ident && text(n).compare(lower, Qt::CaseInsensitive) == 0) {
                return true;
            } else if (tok(n).kind == Tok::Bracket
                       && text(n).mid(1, text(n).size() - 2).compare(lower, Qt::CaseInsensitive) == 0) {
                return true;
            }
        }
        return false;
    }

    // ---- statements and select lists ----

    // Any run of text: statements (with select lists), sub-selects, expressions.
    QString emitSpan(Span nodes, const AliasMap *aliases, bool boolCtx)
    {
        QString out = emitSpanText(nodes, aliases, boolCtx);
        // The group ordering is added only for PostgreSQL.
        if (m_pg)
            out += groupOrder(nodes);
        return out;
    }

    // Jet and SQLite hand grouped rows back in the order of the groups, and screens rely on it
    // (statistics by month); PostgreSQL may hash them. A select that groups and does not order
    // is ordered by its groups there.
    QString groupOrder(Span nodes)
    {
        // Only this level is scanned; sub-selects sit inside groups and are not seen here.
        qsizetype groupAt = -1;
        for (qsizetype k = 0; k < qsizetype(nodes.size()); ++k) {
            const Node &w = nodes[size_t(k)];
            // Any order, union or limit at this level leaves the statement as written.
            if (isWord(w, u"order") || isWord(w, u"union") || isWord(w, u"limit"))
                return {};
            // The last "group by" of the span is the one used.
            if (isWord(w, u"group")) {
                const qsizetype by = nextSig(nodes, k + 1);
                if (by < qsizetype(nodes.size()) && isWord(nodes[size_t(by)], u"by"))
                    groupAt = by + 1;
            }
        }
        if (groupAt < 0)
            return {};
        qsizetype end = groupAt;
        // The group items run up to "having" or the end of the span.
        while (end < qsizetype(nodes.size()) && !isWord(nodes[size_t(end)], u"having"))
            ++end;
        // "SELECT m, Sum(x) FROM t GROUP BY m" gets " ORDER BY m" appended after everything else
        // in the span.
        const QString items = emitExpr(nodes.subspan(size_t(groupAt), size_t(end - groupAt)), nullptr, false).trimmed();
        return items.isEmpty() ? QString() : u" ORDER BY "_s + items;
    }

    QString emitSpanText(Span nodes, const AliasMap *aliases, bool boolCtx)
    {
        QString out;
        const qsizetype n = qsizetype(nodes.size());
        qsizetype i = 0;
        bool sawSelect = false;
        while (i < n) {
            // Looks for the next select at this level.
            qsizetype s = i;
            while (s < n && !isWord(nodes[size_t(s)], u"select"))
                ++s;
            // With no further select, the rest is one expression; aliases and boolean context
            // apply only when no select came before, that is when the span is a plain expression.
            if (s == n) {
                out += emitExpr(nodes.subspan(size_t(i)), sawSelect ? nullptr : aliases,
                                !sawSelect && boolCtx);
                break;
            }
            // Text before a select, such as "INSERT INTO t " or what lies after "UNION", is
            // emitted as an expression without aliases.
            if (s > i)
                out += emitExpr(nodes.subspan(size_t(i), size_t(s - i)), sawSelect ? nullptr : aliases,
                                false);
            sawSelect = true;
            // The select word keeps its original case.
            out += text(nodes[size_t(s)]);
            qsizetype j = s + 1;
            // Select modifiers pass as they are.
            for (;;) {
                const qsizetype k = nextSig(nodes, j);
                if (k >= n)
                    break;
                const Node &w = nodes[size_t(k)];
                if (isWord(w, u"distinct") || isWord(w, u"distinctrow") || isWord(w, u"all")
                    || isWord(w, u"percent")) {
                    // The modifier goes out with the spaces before it.
                    out += raw(nodes.subspan(size_t(j), size_t(k - j + 1)));
                    j = k + 1;
                } else if (isWord(w, u"top")) {
                    // TOP takes the following number; in "TOP 10 PERCENT" the next pass of the
                    // loop takes PERCENT.
                    qsizetype m = nextSig(nodes, k + 1);
                    if (m < n && kind(nodes[size_t(m)]) == Tok::Number)
                        ++m;
                    else
                        m = k + 1;
                    out += raw(nodes.subspan(size_t(j), size_t(m - j)));
                    j = m;
                } else {
                    break;
                }
            }
            // The select list ends at the first clause word at this level, or at the span's end.
            qsizetype e = j;
            while (e < n) {
                const Node &w = nodes[size_t(e)];
                if (isWord(w, u"from") || isWord(w, u"into") || isWord(w, u"where") || isWord(w, u"group")
                    || isWord(w, u"having") || isWord(w, u"order") || isWord(w, u"union"))
                    break;
                ++e;
            }
            out += emitSelectList(nodes.subspan(size_t(j), size_t(e - j)));
            // Scanning resumes at the clause word, so later clauses and further selects go through
            // the loop again.
            i = e;
        }
        return out;
    }

    // The items of one select list. Jet lets an item use the alias of an earlier item; the
    // engines do not, so such a reference becomes the earlier item's expression.
    QString emitSelectList(Span nodes)
    {
        // Aliases are known only within this one list, and only for items that come after the one
        // defining them.
        AliasMap map;
        QString out;
        const std::vector<Span> items = splitCommas(nodes);
        for (size_t it = 0; it < items.size(); ++it) {
            if (it > 0)
                out += u',';
            const Span item = items[it];
            // The alias is the last significant token of the item.
            const qsizetype last = prevSig(item, qsizetype(item.size()) - 1);
            qsizetype asAt = -1;
            if (last >= 0) {
                const Node &a = item[size_t(last)];
                const Tok k = kind(a);
                // Only an explicit AS counts, with a plain non-keyword name, a [name] or a quoted
                // name after it, and something before it; "x y" has no alias here.
                if ((k == Tok::Ident && !isKeyword(a)) || k == Tok::Bracket || k == Tok::String
                    || k == Tok::DqString) {
                    const qsizetype p = prevSig(item, last - 1);
                    if (p >= 0 && isWord(item[size_t(p)], u"as") && prevSig(item, p - 1) >= 0)
                        asAt = p;
                }
            }
            if (asAt < 0) {
                // A null map spares lookups while no alias is known yet.
                out += emitExpr(item, map.isEmpty() ? nullptr : &map, false);
                continue;
            }
            const Span expr = item.subspan(0, size_t(asAt));
            const QString translated = emitExpr(expr, map.isEmpty() ? nullptr : &map, false);
            out += translated;
            // From AS up to the alias, with its original spacing.
            out += raw(item.subspan(size_t(asAt), size_t(last - asAt)));
            const Node &aliasNode = item[size_t(last)];
            QString name;
            // Quoted and bracketed aliases go out through nameText; a plain word stays as written.
            switch (kind(aliasNode)) {
            case Tok::String:
            case Tok::DqString:
                name = unquote(text(aliasNode));
                out += nameText(name);
                break;
            case Tok::Bracket:
                name = text(aliasNode).mid(1, text(aliasNode).size() - 2).toString();
                out += nameText(name);
                break;
            default:
                name = text(aliasNode).toString();
                out += name;
                break;
            }
            out += raw(item.subspan(size_t(last + 1)));
            // Keys are lower case; emitTerm looks names up lowered as well.
            const QString key = name.toLower();
            // A self-referencing alias is Jet's "circular reference"; leave it to the engine.
            const QString body = translated.trimmed();
            // "Price*Qty AS Total, Total*1.1 AS Gross" turns the second item into "(Price*Qty)*1.1
            // AS Gross". A later item with the same alias replaces the earlier entry.
            if (!key.isEmpty() && !mentions(expr, key) && body.size() <= kMaxInline)
                map.insert(key, isParenthesised(body) ? body : u'(' + body + u')');
        }
        return out;
    }

    // ---- expressions ----

    // Comparison and keyword boundaries cut an expression into operand segments; a segment is a
    // condition of its own when it stands between where/and/or/not/on/when and the next
    // boundary does not compare it with something.
    QString emitExpr(Span nodes, const AliasMap *aliases, bool boolCtx)
    {
        QString out;
        const size_t n = nodes.size();
        size_t segStart = 0;
        // Whether the segment about to end starts in a condition position.
        bool prevBool = boolCtx;
        bool betweenPending = false;
        // The pass with K equal to N emits the last segment.
        for (size_t k = 0; k <= n; ++k) {
            if (k < n && !isBoundary(nodes, k))
                continue;
            // A segment followed by a comparison, IS, LIKE, BETWEEN, IN, NOT or GLOB is compared
            // with something, so it is not a condition by itself.
            bool isBool = prevBool;
            if (k < n && isBool) {
                const Node &b = nodes[k];
                if (kind(b) == Tok::Op || isWord(b, u"is") || isWord(b, u"like") || isWord(b, u"between")
                    || isWord(b, u"in") || isWord(b, u"not") || isWord(b, u"glob"))
                    isBool = false;
            }
            out += emitSegment(nodes.subspan(segStart, k - segStart), aliases, isBool);
            if (k == n)
                break;
            const Node &b = nodes[k];
            // The boundary token is copied as it is.
            out += text(b);
            // In "WHERE x BETWEEN 1 AND 5 AND f" the segments x, 1 and 5 are operands, and only f
            // is a condition, because the first AND after BETWEEN belongs to it.
            if (isWord(b, u"between")) {
                betweenPending = true;
                prevBool = false;
            } else if (isWord(b, u"and") && betweenPending) {
                betweenPending = false;
                prevBool = false;
            } else {
                // Only these words open a condition position; commas, comparisons and other
                // keywords close it.
                prevBool = isWord(b, u"where") || isWord(b, u"and") || isWord(b, u"or") || isWord(b, u"not")
                    || isWord(b, u"having") || isWord(b, u"on") || isWord(b, u"when");
            }
            segStart = k + 1;
        }
        return out;
    }

    bool isBoundary(Span s, size_t i) const
    {
        // A group is never a boundary; its contents are handled on their own.
        const Node &n = s[i];
        if (n.group)
            return false;
        const Token &t = tok(n);
        if (t.kind == Tok::Comma)
            return true;
        if (t.kind == Tok::Op) {
            const QStringView op = text(n);
            return op == u"=" || op == u"<" || op == u">" || op == u"<=" || op == u">=" || op == u"<>"
                || op == u"!=";
        }
        if (t.kind != Tok::Ident || !isKeyword(n))
            return false;
        // Left(s, n) and Right(s, n) are functions, not joins.
        if (isWord(n, u"left") || isWord(n, u"right")) {
            const qsizetype j = nextSig(s, qsizetype(i) + 1);
            if (j < qsizetype(s.size()) && s[size_t(j)].group)
                return false;
        }
        return true;
    }

    // Jet's & joins texts with Null as empty text, below + and - in precedence.
    QString emitSegment(Span nodes, const AliasMap *aliases, bool isBool)
    {
        // Splits the segment at '&' at this level.
        std::vector<Span> operands;
        size_t from = 0;
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (isOp(nodes[i], u"&")) {
                operands.push_back(nodes.subspan(from, i - from));
                from = i + 1;
            }
        }
        if (operands.empty())
            return emitAdditive(nodes, aliases, isBool);
        operands.push_back(nodes.subspan(from));
        for (const Span &o : operands) {
            // An '&' with nothing on one side is left to emitAdditive as written, and the segment
            // is not treated as a condition.
            if (trim(o).core.empty())
                return emitAdditive(nodes, aliases, false);
        }
        const Trimmed whole = trim(nodes);
        // Surrounding whitespace stays outside the added parentheses.
        QString out = raw(whole.lead) + u'(';
        for (size_t i = 0; i < operands.size(); ++i) {
            if (i > 0)
                out += u"||"_s;
            const QString v = emitAdditive(operands[i], aliases, false).trimmed();
            const Span core = trim(operands[i]).core;
            // Only a lone literal token skips coalesce.
            const Tok k = core.size() == 1 ? kind(core[0]) : Tok::Op;
            if (k == Tok::String || k == Tok::DqString || k == Tok::Number)
                out += v; // a literal is never Null
            else
                out += m_pg ? u"coalesce(CAST("_s + v + u" AS text),'')"_s : u"coalesce("_s + v + u",'')"_s;
        }
        return out + u')' + raw(whole.trail);
    }

    // A + or - after one of these is binary; after an operator or Mod it is a sign.
    bool endsOperand(const Node &n) const
    {
        switch (kind(n)) {
        case Tok::Ident:
            return !isWord(n, u"mod");
        case Tok::Number:
        case Tok::String:
        case Tok::DqString:
        case Tok::Date:
        case Tok::Bracket:
        case Tok::LParen:
            return true;
        default:
            return false;
        }
    }

    // A single operand: a literal, a name (maybe qualified), a call or a parenthesis.
    bool isPrimary(Span core) const
    {
        // A lone token, a name followed only by a parenthesis (a call), or a.b.
        if (core.size() == 1)
            return true;
        const qsizetype j = nextSig(core, 1);
        if (kind(core[0]) == Tok::Ident && j == qsizetype(core.size()) - 1 && core[size_t(j)].group)
            return true;
        if (core.size() == 3 && isOp(core[1], u".") && !core[0].group && !core[2].group)
            return true;
        return false;
    }

    // + and - chains: a + next to a text operand joins texts (and, like ||, passes Null on).
    QString emitAdditive(Span nodes, const AliasMap *aliases, bool isBool)
    {
        // Indexes of binary + and - in the segment.
        std::vector<size_t> ops; // binary + and -
        bool otherOps = false;
        qsizetype prev = -1;
        for (size_t i = 0; i < nodes.size(); ++i) {
            const Node &n = nodes[i];
            if (isSpace(n))
                continue;
            if ((isOp(n, u"+") || isOp(n, u"-")) && prev >= 0 && endsOperand(nodes[size_t(prev)]))
                ops.push_back(i);
            else if (kind(n) == Tok::Op && !isOp(n, u".") && prev >= 0)
                otherOps = true;
            else if (isWord(n, u"mod"))
                otherOps = true;
            prev = qsizetype(i);
        }
        // Without + or -, the boolean context reaches emitTerm only when no other operator is
        // present, so InStr(a,b)*2 is not turned into a condition.
        if (ops.empty())
            return emitTerm(nodes, aliases, isBool && !otherOps);

        std::vector<Span> terms;
        size_t from = 0;
        for (size_t o : ops) {
            terms.push_back(nodes.subspan(from, o - from));
            from = o + 1;
        }
        terms.push_back(nodes.subspan(from));

        std::vector<bool> concat(ops.size(), false);
        bool anyConcat = false, allConcat = true;
        for (size_t k = 0; k < ops.size(); ++k) {
            // A + is a join when a text term stands on either side of it; a - never is.
            concat[k] = isOp(nodes[ops[k]], u"+") && (isTextTerm(terms[k]) || isTextTerm(terms[k + 1]));
            anyConcat = anyConcat || concat[k];
            allConcat = allConcat && concat[k];
        }
        // Pure arithmetic goes out as written.
        if (!anyConcat)
            return emitTerm(nodes, aliases, false);

        // || binds tighter than any arithmetic, so compound operands get parentheses.
        auto termText = [&](Span t) -> QString {
            const Trimmed tr = trim(t);
            QString v = emitTerm(tr.core, aliases, false);
            if (!isPrimary(tr.core))
                v = u'(' + v + u')';
            return raw(tr.lead) + v + raw(tr.trail);
        };
        auto opText = [&](size_t k) -> QString {
            return concat[k] ? u"||"_s : text(nodes[ops[k]]).toString();
        };
        // "a + 'x' + b" becomes a||'x'||b.
        if (allConcat) {
            QString out = termText(terms[0]);
            for (size_t k = 0; k < ops.size(); ++k)
                out += opText(k) + termText(terms[k + 1]);
            return out;
        }
        // Mixed text and arithmetic: keep Jet's left-to-right evaluation explicit.
        const Trimmed whole = trim(nodes);
        // The outer whitespace is cut off the first and last terms so it lands outside the
        // parentheses; the trail always lies within the last term, since an operator comes before
        // it.
        terms.front() = trim(terms.front()).core;
        terms.back() = terms.back().first(terms.back().size() - whole.trail.size());
        QString acc = termText(terms.front());
        for (size_t k = 0; k < ops.size(); ++k)
            acc = u'(' + acc + opText(k) + termText(terms[k + 1]) + u')';
        return raw(whole.lead) + acc + raw(whole.trail);
    }

    bool isTextTerm(Span t) const
    {
        // Text is a quoted literal, a parenthesis holding a text expression (not a sub-select), a
        // text function call, or an IIf with a text branch.
        const Span core = trim(t).core;
        if (core.empty())
            return false;
        if (core.size() == 1) {
            const Node &n = core[0];
            if (kind(n) == Tok::String || kind(n) == Tok::DqString)
                return true;
            if (n.group && !startsWithSelect(n)) {
                // The answer is cached in the group, so nested chains are not checked again.
                if (n.textGroup < 0)
                    n.textGroup = isTextExpr(n.kids) ? 1 : 0;
                return n.textGroup == 1;
            }
            return false;
        }
        const qsizetype j = nextSig(core, 1);
        if (kind(core[0]) != Tok::Ident || j != qsizetype(core.size()) - 1 || !core[size_t(j)].group)
            return false;
        const Node &call = core[size_t(j)];
        if (call.textCall < 0) {
            const QString name = lowerName(core[0]);
            bool textual = textFunctions().contains(name);
            if (!textual && name == u"iif") {
                const std::vector<Span> args = splitCommas(call.kids);
                // IIf counts as text when either branch is text.
                textual = args.size() == 3 && (isTextExpr(args[1]) || isTextExpr(args[2]));
            }
            call.textCall = textual ? 1 : 0;
        }
        return call.textCall == 1;
    }

    // True when any '&' appears or any term between binary + and - is text.
    bool isTextExpr(Span s) const
    {
        size_t from = 0;
        qsizetype prev = -1;
        for (size_t i = 0; i < s.size(); ++i) {
            const Node &n = s[i];
            if (isSpace(n))
                continue;
            if (isOp(n, u"&"))
                return true;
            if ((isOp(n, u"+") || isOp(n, u"-")) && prev >= 0 && endsOperand(s[size_t(prev)])) {
                if (isTextTerm(s.subspan(from, i - from)))
                    return true;
                from = i + 1;
            }
            prev = qsizetype(i);
        }
        // Also checks the term after the last + or -.
        return isTextTerm(s.subspan(from));
    }

    // Operands and everything else of a term, token by token.
    QString emitTerm(Span nodes, const AliasMap *aliases, bool isBool)
    {
        QString out;
        const Trimmed tr = trim(nodes);
        const qsizetype n = qsizetype(nodes.size());
        for (qsizetype i = 0; i < n; ++i) {
            const Node &node = nodes[size_t(i)];
            if (node.group) {
                // A group carries the boolean context into its contents only when it is the whole
                // term, as in "(InStr(a,b))" after WHERE.
                const bool whole = isBool && tr.core.size() == 1;
                const Span kids(node.kids);
                out += text(node);
                // A sub-select gets no aliases, so the outer list's names do not reach into it.
                out += startsWithSelect(node) ? emitSpan(kids, nullptr, false) : emitSpan(kids, aliases, whole);
                // The closing parenthesis is the one character at the ')' token.
                out += m_src.mid(m_toks[size_t(node.close)].pos, 1);
                continue;
            }
            const Token &t = tok(node);
            const qsizetype ps = prevSig(nodes, i - 1);
            const qsizetype ns = nextSig(nodes, i + 1);
            // A word next to '.' is part of a qualified name, so it is never replaced by an alias
            // or a truth value.
            const bool qualified = (ps >= 0 && isOp(nodes[size_t(ps)], u"."))
                || (ns < n && isOp(nodes[size_t(ns)], u"."));
            switch (t.kind) {
            case Tok::Ident:
                // A word followed, after any spaces, by a group is a call; the spaces are passed
                // on as the gap.
                if (ns < n && nodes[size_t(ns)].group) {
                    // The call is a condition by itself only when it is the whole trimmed term.
                    const bool whole = isBool && tr.core.size() == size_t(ns - i + 1);
                    out += emitCall(node, nodes.subspan(size_t(i + 1), size_t(ns - i - 1)), nodes[size_t(ns)],
                                    aliases, whole);
                    i = ns;
                } else if (!qualified && isWord(node, u"true")) {
                    // True becomes 1 and False 0.
                    out += u'1';
                } else if (!qualified && isWord(node, u"false")) {
                    out += u'0';
                } else if (!qualified && aliases && aliases->contains(text(node).toString().toLower())) {
                    out += aliases->value(text(node).toString().toLower());
                } else {
                    out += text(node);
                }
                break;
            case Tok::Bracket: {
                const QString name = text(node).mid(1, text(node).size() - 2).toString();
                // A bracketed name can be an alias too; otherwise it goes through nameText.
                if (!qualified && aliases && aliases->contains(name.toLower()))
                    out += aliases->value(name.toLower());
                else
                    out += nameText(name);
                break;
            }
            case Tok::DqString:
                // A double-quoted literal becomes single-quoted: "a'b" gives 'a''b'.
                out += sqlQuote(unquote(text(node)));
                break;
            case Tok::Date:
                out += dateLiteral(text(node));
                break;
            // Single-quoted strings, numbers and operators pass unchanged.
            default:
                out += text(node);
                break;
            }
        }
        return out;
    }

    // A [name]: PostgreSQL folds unquoted names to lower case, and so must a bracketed plain
    // name be left unquoted there to meet the same column.
    QString nameText(const QString &name) const
    {
        static const QRegularExpression plain(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
        // [Name] stays Name on PostgreSQL, but becomes "Name" on the other engine; a name with a
        // space, such as [Order Date], is always double-quoted.
        if (m_pg && plain.match(name).hasMatch())
            return name;
        return identQuote(name);
    }

    QString dateLiteral(QStringView lit) const
    {
        // An unreadable #...# is left exactly as written.
        const std::optional<JetDate> d = parseJetDate(lit.mid(1, lit.size() - 2));
        if (!d)
            return lit.toString();
        // Dates come out as yyyy-MM-dd; a time is added only when it is not midnight.
        QString v = d->date.toString(u"yyyy-MM-dd"_s);
        const bool midnight = d->time == QTime(0, 0);
        if (!midnight)
            v += u' ' + d->time.toString(u"HH:mm:ss"_s);
        // The other engine gets plain quoted text; PostgreSQL gets a DATE literal for midnight,
        // else a TIMESTAMP literal.
        if (!m_pg)
            return u'\'' + v + u'\'';
        return (midnight ? u"DATE '"_s : u"TIMESTAMP '"_s) + v + u'\'';
    }

    QString arg(Span a, const AliasMap *aliases, bool boolCtx = false)
    {
        return emitSpan(a, aliases, boolCtx).trimmed();
    }

    // InStr's operands compare without case; a literal is lowered here instead of per row.
    QString lowered(Span a, const AliasMap *aliases)
    {
        // A quoted literal is folded now and re-quoted: InStr(Name,'AB') gives
        // instr(lower(Name),'ab') on the other engine.
        const Span core = trim(a).core;
        if (core.size() == 1 && (kind(core[0]) == Tok::String || kind(core[0]) == Tok::DqString)) {
            const QString v = unquote(text(core[0]));
            return sqlQuote(asciiLower(v));
        }
        // Both engines fold only A-Z here. On PostgreSQL the byte-wise collation also keeps a
        // case-blind column's collation out of the substring search, which it cannot do.
        if (m_pg)
            return u"lower(CAST("_s + arg(a, aliases) + u" AS text) COLLATE \"C\")"_s;
        return u"lower("_s + arg(a, aliases) + u')';
    }

    QString emitCall(const Node &nameNode, Span gap, const Node &group, const AliasMap *aliases, bool isBool)
    {
        const std::vector<Span> args = splitCommas(group.kids);
        // True only for exactly Count arguments, none of them empty; empty parentheses hold one
        // empty argument, so they fail present(1).
        auto present = [&](size_t count) {
            if (args.size() != count)
                return false;
            for (const Span &a : args) {
                if (trim(a).core.empty())
                    return false;
            }
            return true;
        };
        const QString name = lowerName(nameNode);
        // IIf becomes CASE, its condition translated as a condition.
        if (name == u"iif" && present(3)) {
            return u"(CASE WHEN "_s + arg(args[0], aliases, true) + u" THEN "_s + arg(args[1], aliases)
                + u" ELSE "_s + arg(args[2], aliases) + u" END)"_s;
        }
        // IsNull(x) becomes (x IS NULL).
        if (name == u"isnull" && present(1))
            return u'(' + arg(args[0], aliases) + u" IS NULL)"_s;
        // Only the two-argument InStr is rewritten; strpos takes its arguments in the same order.
        if (name == u"instr" && present(2)) {
            const QString call = (m_pg ? u"strpos("_s : u"instr("_s) + lowered(args[0], aliases) + u','
                + lowered(args[1], aliases) + u')';
            // As a condition, the position, 0 when there is no match, becomes (call>0).
            return isBool ? u'(' + call + u">0)"_s : call;
        }
        if (m_pg) {
            // Year, Month and Day become EXTRACT calls.
            if ((name == u"year" || name == u"month" || name == u"day") && present(1))
                return extract(name.toUpper(), arg(args[0], aliases));
            if (name == u"datepart" && present(2)) {
                const Span iv = trim(args[0]).core;
                // Only a quoted interval can be mapped; any other DatePart goes out as written.
                if (iv.size() == 1 && (kind(iv[0]) == Tok::String || kind(iv[0]) == Tok::DqString)) {
                    const QString r = pgDatePart(unquote(text(iv[0])).toLower(), arg(args[1], aliases));
                    // An interval pgDatePart does not know leaves the call unchanged.
                    if (!r.isEmpty())
                        return r;
                }
            }
            // The trims get text, so they also accept a non-text column.
            if ((name == u"ltrim" || name == u"rtrim" || name == u"trim") && present(1))
                return text(nameNode) + u"(CAST("_s + arg(args[0], aliases) + u" AS text))"_s;
            // PostgreSQL's two-argument round takes numeric, hence the cast of the first argument.
            if (name == u"round" && (present(1) || present(2))) {
                QString r = u"round(CAST("_s + arg(args[0], aliases) + u" AS numeric)"_s;
                if (args.size() == 2)
                    r += u',' + arg(args[1], aliases);
                return r + u')';
            }
        }
        // Any other call keeps its name and gap as written, and each argument is translated on its
        // own, its spacing kept.
        QString out = text(nameNode) + raw(gap) + text(group);
        for (size_t i = 0; i < args.size(); ++i) {
            if (i > 0)
                out += u',';
            out += emitSpan(args[i], aliases, false);
        }
        return out + m_src.mid(m_toks[size_t(group.close)].pos, 1);
    }

    static QString extract(const QString &field, const QString &x)
    {
        // The cast makes the field a whole number.
        return u"CAST(EXTRACT("_s + field + u" FROM "_s + x + u") AS integer)"_s;
    }

    static QString pgDatePart(const QString &interval, const QString &x)
    {
        // Maps Jet's interval codes; yyyy, q, m, y, d, h and n map straight to EXTRACT fields.
        if (interval == u"yyyy")
            return extract(u"YEAR"_s, x);
        if (interval == u"q")
            return extract(u"QUARTER"_s, x);
        if (interval == u"m")
            return extract(u"MONTH"_s, x);
        if (interval == u"y")
            return extract(u"DOY"_s, x);
        if (interval == u"d")
            return extract(u"DAY"_s, x);
        // DOW counts Sunday as 0, so Sunday to Saturday become 1 to 7.
        if (interval == u"w")
            return u'(' + extract(u"DOW"_s, x) + u"+1)"_s;
        // With 1 January on a Wednesday (DOW 3), day 1 gives floor((1+3-1)/7)+1 = 1, and the
        // following Sunday, day 5, gives floor(7/7)+1 = 2.
        if (interval == u"ww") // weeks start on Sunday; week 1 holds 1 January
            return u"CAST(floor((EXTRACT(DOY FROM "_s + x + u")+EXTRACT(DOW FROM date_trunc('year',"_s + x
                + u"))-1)/7)+1 AS integer)"_s;
        if (interval == u"h")
            return extract(u"HOUR"_s, x);
        if (interval == u"n")
            return extract(u"MINUTE"_s, x);
        // Fractions of a second are dropped.
        if (interval == u"s")
            return u"CAST(floor(EXTRACT(SECOND FROM "_s + x + u")) AS integer)"_s;
        // Empty tells emitCall to keep the original call.
        return {};
    }
};

} // namespace

QString translate(const QString &jet, Dialect dialect)
{
    // An unclosed quote or bracket returns the statement as given.
    std::optional<std::vector<Token>> toks = tokenize(jet);
    if (!toks)
        return jet;
    std::vector<Node> tree;
    // Unbalanced or too deeply nested parentheses also return it as given.
    if (!buildTree(*toks, tree))
        return jet;
    Translator t(jet, std::move(*toks), dialect);
    return t.statement(tree);
}

} // namespace JetSql
