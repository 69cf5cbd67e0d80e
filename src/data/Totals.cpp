#include "Totals.h"

#include "SqlText.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

namespace Totals {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Totals", text);
}

// A file keeps dates as yyyy-MM-dd text, a server as dates; the statements of the totals differ
// only in these few words.
struct TWords
{
    bool server = false;
    // Compares keys, nulls equal.
    QString same() const { return server ? u" IS NOT DISTINCT FROM "_s : u" IS "_s; }
    // Compares text byte for byte.
    QString binary() const { return server ? u" COLLATE \"C\""_s : u" COLLATE BINARY"_s; }
    QString rowId() const { return server ? u"ctid"_s : u"rowid"_s; }
    // The first day of the month or year of a stored date: periods sort and compare as dates do.
    QString periodOf(const QString &date, bool yearly) const
    {
        if (server)
            return u"CAST(date_trunc('"_s + (yearly ? u"year"_s : u"month"_s) + u"',"_s + date + u") AS date)"_s;
        return yearly ? u"substr("_s + date + u",1,4)||'-01-01'"_s : u"substr("_s + date + u",1,7)||'-01'"_s;
    }
};

QString keyExpression(const TTotal &t, const TKey &k, const TWords &w)
{
    return k.date ? w.periodOf(k.expression, t.yearly) : k.expression;
}

// The columns of a source row a trigger reads from NEW or OLD.
const QStringList kMoneyColumns { u"MoneyDate"_s, u"MoneyBook"_s, u"MoneyKind"_s, u"MoneyAdmin"_s, u"MoneySum"_s,
    u"MoneyGetPay"_s };
const QStringList kGetPayColumns { u"GetPayIndex"_s, u"GetPayDate"_s, u"GetPayBook"_s, u"GetPayKind"_s,
    u"GetPayAdmin"_s, u"GetPaySum"_s };

} // namespace

const QList<TTotal> &Definition()
{
    static const QList<TTotal> definition = [] {
        const QString date = u"TEXT NOT NULL"_s;
        const QString book = u"TEXT COLLATE NOCASE"_s; // a voucher's book may be empty (null)
        const QString kind = u"TEXT NOT NULL"_s;
        const QString owner = u"TEXT NOT NULL COLLATE NOCASE"_s;
        const QList<TTotal> kinds {
            { u"Money%1Total"_s,
                { { u"MoneyDate"_s, date, u"m.MoneyDate"_s, false, true },
                    { u"MoneyBook"_s, book, u"m.MoneyBook"_s, true }, { u"MoneyKind"_s, kind, u"m.MoneyKind"_s, true },
                    { u"MoneyAdmin"_s, owner, u"m.MoneyAdmin"_s, true },
                    { u"MoneySettles"_s, u"INTEGER NOT NULL"_s,
                        u"CASE WHEN m.MoneyGetPay IS NULL THEN 0 ELSE 1 END"_s } },
                u"MoneyCount"_s, u"MoneySum"_s, u"m.MoneySum"_s, true, false },
            { u"GetPay%1Total"_s,
                { { u"GetPayDate"_s, date, u"g.GetPayDate"_s, false, true },
                    { u"GetPayBook"_s, book, u"g.GetPayBook"_s, true },
                    { u"GetPayKind"_s, kind, u"g.GetPayKind"_s, true },
                    { u"GetPayAdmin"_s, owner, u"g.GetPayAdmin"_s, true } },
                u"GetPayCount"_s, u"GetPaySum"_s, u"g.GetPaySum"_s, false, true },
            // Counted from the period in which both dates have come, the later of the two.
            { u"Settle%1Total"_s,
                { { u"SettleDate"_s, date,
                      u"CASE WHEN m.MoneyDate > g.GetPayDate THEN m.MoneyDate ELSE g.GetPayDate END"_s, false, true },
                    { u"GetPayBook"_s, book, u"g.GetPayBook"_s, true },
                    { u"GetPayKind"_s, kind, u"g.GetPayKind"_s, true },
                    { u"GetPayAdmin"_s, owner, u"g.GetPayAdmin"_s, true },
                    { u"MoneyAdmin"_s, owner, u"m.MoneyAdmin"_s, true } },
                u"MoneyCount"_s, u"MoneySum"_s, u"m.MoneySum"_s, true, true },
        };
        QList<TTotal> all;
        for (const bool yearly : { false, true }) {
            for (TTotal t : kinds) {
                t.table = t.table.arg(yearly ? u"Year"_s : u"Month"_s);
                t.yearly = yearly;
                all << t;
            }
        }
        return all;
    }();
    return definition;
}

namespace {

// A source row of a trigger as a one-row table: "(SELECT NEW.MoneyDate AS MoneyDate, ...) AS m".
QString rowOf(const QString &which, const QStringList &columns, const QString &alias)
{
    QStringList fields;
    for (const QString &c : columns)
        fields << which + u'.' + c + u" AS "_s + c;
    return u"(SELECT "_s + fields.join(u", "_s) + u") AS "_s + alias;
}

// The rows a contribution is taken from: the tables, or NEW/OLD in their place.
QString fromClause(const TTotal &t, const QString &money, const QString &getPay)
{
    const QString m = money.isEmpty() ? u"MoneyRecord AS m"_s : rowOf(money, kMoneyColumns, u"m"_s);
    const QString g = getPay.isEmpty() ? u"GetPayRecord AS g"_s : rowOf(getPay, kGetPayColumns, u"g"_s);
    if (t.money && t.getPay)
        return m + u" JOIN "_s + g + u" ON g.GetPayIndex = m.MoneyGetPay"_s;
    return t.money ? m : g;
}

// What the rows contribute, per key: the key columns, n (rows) and s (amount).
QString delta(const TTotal &t, const QString &from, const TWords &w)
{
    QStringList select, group;
    for (const TKey &k : t.keys) {
        const QString expression = keyExpression(t, k, w);
        // Keys are kept as written: two spellings of a name are two rows, as they are two values.
        select << (k.text && w.server ? expression + w.binary() : expression) + u" AS "_s + k.column;
        group << (k.text ? expression + w.binary() : expression);
    }
    return u"SELECT "_s + select.join(u", "_s) + u", count(*) AS n, sum("_s + t.amount + u") AS s FROM "_s + from
        + u" GROUP BY "_s + group.join(u", "_s);
}

QString match(const TTotal &t, const QString &stored, const QString &change, const TWords &w)
{
    QStringList terms;
    for (const TKey &k : t.keys)
        terms << stored + u'.' + k.column + w.same() + change + u'.' + k.column + (k.text ? w.binary() : QString());
    return terms.join(u" AND "_s);
}

// On a server two writers may add the same key at once: the key index decides, the second
// insert does nothing and its update then finds the row.
QString onConflict(const TWords &w)
{
    return w.server ? u" ON CONFLICT DO NOTHING"_s : QString();
}

// Adds (sign +1) or takes away (-1) the contribution of `from`; a row whose count comes back to
// nothing goes, so the table holds exactly the keys that have rows.
QStringList apply(const TTotal &t, const QString &from, int sign, const TWords &w)
{
    const QString d = u"("_s + delta(t, from, w) + u") AS d"_s;
    QStringList columns;
    for (const TKey &k : t.keys)
        columns << k.column;
    const QString op = sign > 0 ? u" + "_s : u" - "_s;
    QStringList statements;
    if (sign > 0)
        statements << u"INSERT INTO "_s + t.table + u" ("_s + columns.join(u", "_s) + u", "_s + t.countColumn + u", "_s
                + t.sumColumn + u") SELECT d."_s + columns.join(u", d."_s) + u", 0, 0 FROM "_s + d
                + u" WHERE NOT EXISTS (SELECT 1 FROM "_s + t.table + u" AS t WHERE "_s + match(t, u"t"_s, u"d"_s, w)
                + u')' + onConflict(w);
    statements << u"UPDATE "_s + t.table + u" SET "_s + t.countColumn + u" = "_s + t.countColumn + op + u"d.n, "_s
            + t.sumColumn + u" = "_s + t.sumColumn + op + u"d.s FROM "_s + d + u" WHERE "_s
            + match(t, t.table, u"d"_s, w);
    if (sign < 0)
        statements << u"DELETE FROM "_s + t.table + u" WHERE "_s + t.countColumn + u" = 0 AND "_s + w.rowId()
                + u" IN (SELECT t."_s + w.rowId() + u" FROM "_s + t.table + u" AS t, "_s + d + u" WHERE "_s
                + match(t, u"t"_s, u"d"_s, w) + u')';
    return statements;
}

// The same for the one row NEW or OLD of a totals table's own source: plain statements on
// that row's values, the cheap form for what every insert, update and delete does.
QStringList applyRow(const TTotal &t, const QString &which, int sign, const TWords &w)
{
    const QRegularExpression alias(t.money ? u"\\bm\\."_s : u"\\bg\\."_s);
    const auto of = [&](QString expression) { return expression.replace(alias, which + u'.'); };
    QStringList columns, values, terms;
    for (const TKey &k : t.keys) {
        const QString value = of(keyExpression(t, k, w));
        columns << k.column;
        values << value;
        terms << k.column + w.same() + value + (k.text ? w.binary() : QString());
    }
    const QString match = terms.join(u" AND "_s);
    const QString op = sign > 0 ? u" + "_s : u" - "_s;
    QStringList statements;
    if (sign > 0)
        statements << u"INSERT INTO "_s + t.table + u" ("_s + columns.join(u", "_s) + u", "_s + t.countColumn + u", "_s
                + t.sumColumn + u") SELECT "_s + values.join(u", "_s) + u", 0, 0 WHERE NOT EXISTS (SELECT 1 FROM "_s
                + t.table + u" WHERE "_s + match + u')' + onConflict(w);
    statements << u"UPDATE "_s + t.table + u" SET "_s + t.countColumn + u" = "_s + t.countColumn + op + u"1, "_s
            + t.sumColumn + u" = "_s + t.sumColumn + op + of(t.amount) + u" WHERE "_s + match;
    if (sign < 0)
        statements << u"DELETE FROM "_s + t.table + u" WHERE "_s + t.countColumn + u" = 0 AND "_s + match;
    return statements;
}

// A trigger `timing` (BEFORE DELETE, AFTER UPDATE OF ...) on `table`, for rows meeting `condition`
// (may be empty). A server runs the body as a function of the same name.
Schema::Object trigger(const QString &name, const QString &table, const QString &timing, const QString &condition,
    const QStringList &fileBody, const QStringList &serverBody, int since, const QString &serverTiming = {})
{
    const QString on = timing + u" ON "_s + table;
    const QString serverOn = (serverTiming.isEmpty() ? timing : serverTiming) + u" ON "_s + table;
    QString sql = u"CREATE TRIGGER "_s + name + u' ' + on + (condition.isEmpty() ? QString() : u" WHEN "_s + condition)
        + u" BEGIN "_s;
    for (const QString &s : fileBody)
        sql += s + u"; "_s;
    sql += u"END"_s;
    QString function = u"CREATE FUNCTION "_s + name + u"() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "_s;
    for (const QString &s : serverBody)
        function += s + u"; "_s;
    // A BEFORE trigger that returns nothing would cancel the change.
    function += (serverOn.startsWith(u"BEFORE"_s) ? u"RETURN OLD; "_s : u"RETURN NULL; "_s) + u"END $$"_s;
    const QString serverTrigger = u"CREATE TRIGGER "_s + name + u' ' + serverOn + u" FOR EACH ROW"_s
        + (condition.isEmpty() ? QString() : u" WHEN ("_s + condition + u')') + u" EXECUTE FUNCTION "_s + name
        + u"()"_s;
    return { Schema::ObjectType::Trigger, name, table, sql, since, { function, serverTrigger } };
}

QString columnsOf(const TTotal &t)
{
    QStringList list;
    for (const TKey &k : t.keys)
        list << k.column;
    return list.join(u", "_s);
}

} // namespace

QList<Schema::Object> Objects(int since)
{
    const QList<TTotal> &def = Definition();
    const TWords file, server { true };
    QList<Schema::Object> objects;
    for (const TTotal &t : def) {
        QStringList columns, serverColumns;
        QStringList indexed, serverIndexed;
        for (const TKey &k : t.keys) {
            columns << k.column + u' ' + k.type;
            serverColumns << k.column + u' ' + (k.date ? u"DATE NOT NULL"_s : Schema::ServerDdl(k.type));
            indexed << (k.text ? k.column + file.binary() : k.column);
            serverIndexed << (k.text ? k.column + server.binary() : k.column);
        }
        // The triggers find a row by all its keys; a sum up to a date reads the months in one
        // pass over the small table, which beats a walk along the dates with a lookup each.
        indexed.move(0, indexed.size() - 1);
        serverIndexed.move(0, serverIndexed.size() - 1);
        const QString amounts = u", "_s + t.countColumn + u" INTEGER NOT NULL, "_s + t.sumColumn + u" REAL NOT NULL)"_s;
        objects << Schema::Object { Schema::ObjectType::Table, t.table, t.table,
            u"CREATE TABLE "_s + t.table + u" ("_s + columns.join(u", "_s) + amounts, since,
            { u"CREATE TABLE "_s + t.table + u" ("_s + serverColumns.join(u", "_s) + Schema::ServerDdl(amounts) } };
        // A server's key index counts an empty book as one key, as the file's IS does.
        const QString key = u"CREATE UNIQUE INDEX "_s + t.table + u"Key ON "_s + t.table + u" ("_s;
        objects << Schema::Object { Schema::ObjectType::Index, t.table + u"Key"_s, t.table,
            key + indexed.join(u", "_s) + u')', since, { key + serverIndexed.join(u", "_s) + u") NULLS NOT DISTINCT"_s } };
    }
    // The settling vouchers of a month, found without reading every voucher of it.
    objects << Schema::Object { Schema::ObjectType::Index, u"MoneyRecordSettles"_s, u"MoneyRecord"_s,
        u"CREATE INDEX MoneyRecordSettles ON MoneyRecord (MoneyDate, MoneyGetPay, MoneyAdmin, MoneySum)"
        " WHERE MoneyGetPay IS NOT NULL"_s,
        since };
    // What a trigger does to the month totals and the year totals of one kind (0 money,
    // 1 receivables/payables, 2 settlements).
    const auto rowChange = [&def](int kind, const QString &which, int sign, const TWords &w) {
        return applyRow(def.at(kind), which, sign, w) + applyRow(def.at(kind + 3), which, sign, w);
    };
    const auto setChange = [&def](int kind, const QString &money, const QString &getPay, int sign, const TWords &w) {
        QStringList statements;
        for (const int k : { kind, kind + 3 })
            statements += apply(def.at(k), fromClause(def.at(k), money, getPay), sign, w);
        return statements;
    };
    // One body per engine, from the same parts.
    const auto both = [&](const QString &name, const QString &table, const QString &timing,
                          const QString &condition, const std::function<QStringList(const TWords &)> &body,
                          const QString &serverTiming = {}) {
        return trigger(name, table, timing, condition, body(file), body(server), since, serverTiming);
    };
    const QString moneyChange = u"UPDATE OF MoneyDate, MoneyBook, MoneyKind, MoneyAdmin, MoneySum, MoneyGetPay"_s;
    const QString getPayChange = u"UPDATE OF GetPayDate, GetPayBook, GetPayKind, GetPayAdmin, GetPaySum"_s;
    const QString m = u"MoneyRecord"_s, g = u"GetPayRecord"_s;
    objects << both(u"MoneyTotalInsert"_s, m, u"AFTER INSERT"_s, {},
                   [&](const TWords &w) { return rowChange(0, u"NEW"_s, +1, w); })
            << both(u"MoneyTotalDelete"_s, m, u"AFTER DELETE"_s, {},
                   [&](const TWords &w) { return rowChange(0, u"OLD"_s, -1, w); })
            << both(u"MoneyTotalUpdate"_s, m, u"AFTER "_s + moneyChange, {},
                   [&](const TWords &w) { return rowChange(0, u"OLD"_s, -1, w) + rowChange(0, u"NEW"_s, +1, w); })
            << both(u"GetPayTotalInsert"_s, g, u"AFTER INSERT"_s, {},
                   [&](const TWords &w) { return rowChange(1, u"NEW"_s, +1, w); })
            // Before the row goes: its settlements are still there, and are taken away here; the
            // cascade deletes them after, when what they settle is gone.
            << both(u"GetPayTotalDelete"_s, g, u"BEFORE DELETE"_s, {},
                   [&](const TWords &w) { return rowChange(1, u"OLD"_s, -1, w) + setChange(2, {}, u"OLD"_s, -1, w); })
            << both(u"GetPayTotalUpdate"_s, g, u"AFTER "_s + getPayChange, {},
                   [&](const TWords &w) {
                       return rowChange(1, u"OLD"_s, -1, w) + rowChange(1, u"NEW"_s, +1, w)
                           + setChange(2, {}, u"OLD"_s, -1, w) + setChange(2, {}, u"NEW"_s, +1, w);
                   })
            // A settling voucher whose receivable/payable is gone (deleted with it) finds nothing.
            << both(u"SettleTotalInsert"_s, m, u"AFTER INSERT"_s, u"NEW.MoneyGetPay IS NOT NULL"_s,
                   [&](const TWords &w) { return setChange(2, u"NEW"_s, {}, +1, w); })
            // A server runs the cascades of one delete (a book with its receivables and their
            // settlements) before the AFTER triggers of the rows they took: by then what a voucher
            // settled may be gone unseen. Before its row goes, whichever of the two goes first
            // takes the settlement away and the other finds nothing.
            << both(u"SettleTotalDelete"_s, m, u"AFTER DELETE"_s, u"OLD.MoneyGetPay IS NOT NULL"_s,
                   [&](const TWords &w) { return setChange(2, u"OLD"_s, {}, -1, w); }, u"BEFORE DELETE"_s)
            << both(u"SettleTotalUpdate"_s, m, u"AFTER UPDATE OF MoneyDate, MoneyAdmin, MoneySum, MoneyGetPay"_s,
                   u"OLD.MoneyGetPay IS NOT NULL OR NEW.MoneyGetPay IS NOT NULL"_s,
                   [&](const TWords &w) { return setChange(2, u"OLD"_s, {}, -1, w) + setChange(2, u"NEW"_s, {}, +1, w); });
    return objects;
}

bool Fill(const QSqlDatabase &db, QString *error)
{
    const TWords w { Schema::IsServer(db) };
    QStringList statements;
    for (const TTotal &t : Definition()) {
        statements << u"DELETE FROM "_s + t.table;
        statements << u"INSERT INTO "_s + t.table + u" ("_s + columnsOf(t) + u", "_s + t.countColumn + u", "_s
                + t.sumColumn + u") "_s + delta(t, fromClause(t, {}, {}), w);
    }
    return Schema::RunStatements(db, statements, error);
}

namespace {

QList<Schema::Object> triggers()
{
    QList<Schema::Object> list;
    for (const Schema::Object &o : Objects(2)) {
        if (o.type == Schema::ObjectType::Trigger)
            list << o;
    }
    return list;
}

} // namespace

bool Suspend(const QSqlDatabase &db, QString *error)
{
    const bool server = Schema::IsServer(db);
    QStringList statements;
    for (const Schema::Object &o : triggers()) {
        statements << (server ? QString(u"ALTER TABLE "_s + o.table + u" DISABLE TRIGGER "_s + o.name)
                              : QString(u"DROP TRIGGER IF EXISTS "_s + o.name));
    }
    return Schema::RunStatements(db, statements, error);
}

bool Resume(const QSqlDatabase &db, QString *error)
{
    const bool server = Schema::IsServer(db);
    QStringList statements;
    for (const Schema::Object &o : triggers())
        statements << (server ? QString(u"ALTER TABLE "_s + o.table + u" ENABLE TRIGGER "_s + o.name) : o.sql);
    return Schema::RunStatements(db, statements, error) && Fill(db, error);
}

QStringList Differences(const QSqlDatabase &db, QString *error)
{
    const TWords w { Schema::IsServer(db) };
    QStringList differences;
    for (const TTotal &t : Definition()) {
        // Keys as text, nulls told apart from empty text.
        QStringList key;
        for (const TKey &k : t.keys)
            key << (w.server ? u"quote_nullable(CAST("_s + k.column + u" AS text))"_s : QString(u"quote("_s + k.column + u')'));
        const QString keyText = key.join(u"||'|'||"_s);
        struct Sum
        {
            qint64 count = 0;
            double sum = 0;
        };
        const auto read = [&](const QString &sql, QHash<QString, Sum> *into) {
            QSqlQuery q(db);
            if (!q.exec(sql)) {
                if (error)
                    *error = q.lastError().text() + u" ["_s + sql + u']';
                return false;
            }
            while (q.next())
                into->insert(q.value(0).toString(), { q.value(1).toLongLong(), q.value(2).toDouble() });
            return true;
        };
        QHash<QString, Sum> stored, rows;
        if (!read(u"SELECT "_s + keyText + u", "_s + t.countColumn + u", "_s + t.sumColumn + u" FROM "_s + t.table,
                &stored)
            || !read(u"SELECT "_s + keyText + u", n, s FROM ("_s + delta(t, fromClause(t, {}, {}), w) + u") AS d"_s,
                    &rows)) {
            differences << tr("无法读取 %1").arg(t.table);
            continue;
        }
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            const Sum s = stored.value(it.key(), Sum { -1, 0 });
            if (s.count != it->count || std::abs(s.sum - it->sum) > 0.001)
                differences << tr("%1 %2：记录 %3 笔 %4，实有 %5 笔 %6")
                                   .arg(t.table, it.key())
                                   .arg(s.count)
                                   .arg(s.sum, 0, 'f', 2)
                                   .arg(it->count)
                                   .arg(it->sum, 0, 'f', 2);
        }
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            if (!rows.contains(it.key()))
                differences << tr("%1 %2：多出 %3 笔 %4").arg(t.table, it.key()).arg(it->count).arg(it->sum, 0, 'f', 2);
        }
    }
    return differences;
}

namespace {

struct TBounds
{
    QString yearStart; // the first day of upTo's year
    QString monthStart; // the first day of upTo's month
    QString upTo;
};

TBounds bounds(const QDate &upTo)
{
    return { SqlText::DateText(QDate(upTo.year(), 1, 1)), SqlText::DateText(QDate(upTo.year(), upTo.month(), 1)),
        SqlText::DateText(upTo) };
}

} // namespace

QString MoneySource(const QDate &upTo)
{
    const TBounds b = bounds(upTo);
    const QString columns = u"MoneyDate,MoneyBook,MoneyKind,MoneyAdmin,MoneySum,"_s;
    return u"(select "_s + columns + u"nullif(MoneySettles,0) as MoneyGetPay from MoneyMonthTotal where MoneyDate < #"_s
        + b.monthStart + u"# union all select "_s + columns
        + u"MoneyGetPay from MoneyRecord where MoneyDate between #"_s + b.monthStart + u"# and #"_s + b.upTo + u"#)"_s;
}

QString GetPaySource(const QDate &upTo)
{
    const TBounds b = bounds(upTo);
    const QString columns = u"GetPayDate,GetPayBook,GetPayKind,GetPayAdmin,GetPaySum"_s;
    return u"(select "_s + columns + u" from GetPayMonthTotal where GetPayDate < #"_s + b.monthStart
        + u"# union all select "_s + columns + u" from GetPayRecord where GetPayDate between #"_s + b.monthStart
        + u"# and #"_s + b.upTo + u"#)"_s;
}

QString SettleSource(const QDate &upTo)
{
    const TBounds b = bounds(upTo);
    const QString columns = u"MoneyDate,MoneyAdmin,MoneySum,GetPayDate,GetPayBook,GetPayKind,GetPayAdmin"_s;
    const QString joined = u" from MoneyRecord,GetPayRecord where MoneyGetPay=GetPayIndex and "_s;
    // This month: the vouchers dated in it, and those dated earlier that settle one dated in it.
    return u"(select SettleDate as MoneyDate,MoneyAdmin,MoneySum,SettleDate as GetPayDate,GetPayBook,GetPayKind,"
           "GetPayAdmin from SettleMonthTotal where SettleDate < #"_s
        + b.monthStart + u"# union all select "_s + columns + joined + u"MoneyDate between #"_s + b.monthStart
        + u"# and #"_s + b.upTo + u"# and GetPayDate <= #"_s + b.upTo + u"# union all select "_s + columns + joined
        + u"GetPayDate between #"_s + b.monthStart + u"# and #"_s + b.upTo + u"# and MoneyDate < #"_s + b.monthStart
        + u"#)"_s;
}

QString SummedParts(Rows rows, const QDate &upTo, const QStringList &groupColumns,
    const QList<std::pair<QString, QString>> &sums, const QString &from, const QString &conditions)
{
    const TBounds b = bounds(upTo);
    QStringList summed = groupColumns, plain = groupColumns;
    for (const auto &[expression, name] : sums) {
        summed << u"Sum("_s + expression + u") as "_s + name;
        plain << expression + u" as "_s + name;
    }
    const QString group = groupColumns.isEmpty() ? QString() : u" group by "_s + groupColumns.join(u',');
    // Month rows and a month of vouchers are summed where they are read; the few receivables,
    // payables and settlements of a month go up as they are (grouping them would lead the
    // engine to walk a whole table in the grouping's order).
    const auto part = [&](const QString &table, const QString &dates, bool sum = true) -> QString {
        return u"select "_s + (sum ? summed : plain).join(u',') + u" from "_s + from + table + u" where 0=0 "_s
            + conditions + dates + (sum ? group : QString());
    };
    const QString toUpTo = u"# and #"_s + b.upTo + u'#';
    // The years before upTo's, the months of its year before its own, that month's rows.
    const auto periods = [&](const QString &date) -> std::pair<QString, QString> {
        return { u" and "_s + date + u" < #"_s + b.yearStart + u'#',
            u" and "_s + date + u" >= #"_s + b.yearStart + u"# and "_s + date + u" < #"_s + b.monthStart + u'#' };
    };
    switch (rows) {
    case Rows::Money: {
        const auto [years, months] = periods(u"MoneyDate"_s);
        const auto totals = [](const QString &period) -> QString {
            return u"(select MoneyDate,MoneyBook,MoneyKind,MoneyAdmin,MoneySum,nullif(MoneySettles,0) as MoneyGetPay"
                   " from Money"_s
                + period + u"Total) as MoneyRecord"_s;
        };
        return part(totals(u"Year"_s), years) + u" union all "_s + part(totals(u"Month"_s), months) + u" union all "_s
            + part(u"MoneyRecord"_s, u" and MoneyDate between #"_s + b.monthStart + toUpTo);
    }
    case Rows::GetPay: {
        const auto [years, months] = periods(u"GetPayDate"_s);
        return part(u"GetPayYearTotal as GetPayRecord"_s, years) + u" union all "_s
            + part(u"GetPayMonthTotal as GetPayRecord"_s, months) + u" union all "_s
            + part(u"GetPayRecord"_s, u" and GetPayDate between #"_s + b.monthStart + toUpTo, false);
    }
    case Rows::Settle: {
        const auto [years, months] = periods(u"MoneyDate"_s);
        const auto totals = [](const QString &period) -> QString {
            return u"(select SettleDate as MoneyDate,MoneyAdmin,MoneySum,SettleDate as "
                   u"GetPayDate,GetPayBook,GetPayKind,"
                   "GetPayAdmin from Settle"_s
                + period + u"Total) as Settled"_s;
        };
        return part(totals(u"Year"_s), years) + u" union all "_s + part(totals(u"Month"_s), months)
            + u" union all "_s
            // Led by the settling vouchers of the month (a cross join keeps that order).
            + part(u"MoneyRecord cross join GetPayRecord"_s,
                u" and MoneyGetPay is not null and MoneyGetPay=GetPayIndex and MoneyDate between #"_s + b.monthStart
                    + toUpTo + u" and GetPayDate <= #"_s + b.upTo + u'#',
                false)
            + u" union all "_s
            + part(u"GetPayRecord,MoneyRecord"_s,
                u" and MoneyGetPay=GetPayIndex and GetPayDate between #"_s + b.monthStart + toUpTo
                    + u" and MoneyDate < #"_s + b.monthStart + u'#',
                false);
    }
    }
    return QString();
}

QStringList MoneyKeyColumns()
{
    return { u"MoneyBook"_s, u"MoneyKind"_s, u"MoneyAdmin"_s };
}

QStringList GetPayKeyColumns()
{
    return { u"GetPayBook"_s, u"GetPayKind"_s, u"GetPayAdmin"_s };
}

} // namespace Totals
