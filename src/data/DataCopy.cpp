#include "DataCopy.h"

#include "DataModule.h"
#include "RecordSet.h"
#include "Schema.h"
#include "ServerUri.h"
#include "Totals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace DataCopy {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("DataCopy", text);
}

constexpr int kBatchRows = 500;
constexpr int kBatchValues = 20000;

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

QString shown(const QString &target)
{
    return ServerUri::IsServerUri(target) ? ServerUri::Display(target) : target;
}

// The key of each table: rows are read and compared in its order.
QString keyOf(const QString &table)
{
    static const QHash<QString, QString> keys {
        { u"Book"_s, u"BookIndex"_s },
        { u"GetPayRecord"_s, u"GetPayIndex"_s },
        { u"MoneyRecord"_s, u"MoneyIndex"_s },
        { u"LoginUser"_s, u"UserIndex"_s },
        { u"Parameter"_s, u"ParameterIndex"_s },
        { u"ImportRecord"_s, u"ImportIndex"_s },
    };
    return keys.value(table);
}

bool open(TShareDM &dm, const QString &what, QString *error)
{
    QString why;
    if (dm.OpenDataFile(what, false, &why))
        return true;
    if (error)
        *error = why;
    return false;
}

bool readTable(TShareDM &dm, const QString &table, TRecordSet *rows, QString *error)
{
    QString why;
    if (dm.RunQuery(u"select * from "_s + table + u" order by "_s + keyOf(table), rows, &why))
        return true;
    if (error)
        *error = tr("无法读取数据表 %1：%2").arg(table, why);
    return false;
}

// A cell as the comparison sees it: the same on both engines for the same stored value.
QString cellText(const QVariant &v)
{
    if (v.isNull())
        return u"null"_s;
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}

// Rows of one table on both sides; the fields compared are those both have.
QStringList tableDifferences(const QString &table, const TRecordSet &a, const TRecordSet &b, int limit)
{
    QStringList out;
    QList<std::pair<int, int>> columns;
    for (int c = 0; c < a.fieldCount(); ++c) {
        const int other = b.fieldIndex(a.field(c).name);
        if (other >= 0)
            columns.append({ c, other });
    }
    if (a.recordCount() != b.recordCount())
        out << tr("数据表 %1：%2 行 / %3 行").arg(table).arg(a.recordCount()).arg(b.recordCount());
    const int rows = std::min(a.recordCount(), b.recordCount());
    for (int r = 0; r < rows && out.size() < limit; ++r) {
        for (const auto &[ca, cb] : std::as_const(columns)) {
            const QString x = cellText(a.value(r, ca)), y = cellText(b.value(r, cb));
            if (x != y) {
                out << tr("数据表 %1 第 %2 行 %3：%4 / %5").arg(table).arg(r + 1).arg(a.field(ca).name, x, y);
                break;
            }
        }
    }
    return out;
}

// Rows go in as multi-row inserts with bound values: a few hundred rows a statement instead of
// one round trip (and one statement run) per row.
bool insertRows(const QSqlDatabase &db, const QString &table, const TRecordSet &rows, QString *error)
{
    // The columns both sides have, in the source's order.
    const QSqlRecord targetColumns = ServerUri::TableRecord(db, table);
    QStringList names;
    QList<int> columns;
    for (int c = 0; c < rows.fieldCount(); ++c) {
        if (targetColumns.indexOf(rows.field(c).name) < 0)
            continue;
        names << rows.field(c).name;
        columns << c;
    }
    if (columns.isEmpty() || rows.recordCount() == 0)
        return true;
    // Both engines take tens of thousands of bound values a statement; this stays well below.
    const int batch = std::max(1, std::min(kBatchRows, kBatchValues / int(columns.size())));
    const QString mark = u"("_s + QStringList(qsizetype(columns.size()), u"?"_s).join(u',') + u')';
    const QString head = u"INSERT INTO "_s + table + u" ("_s + names.join(u", "_s) + u") VALUES "_s;
    QSqlQuery insert(db);
    int prepared = 0; // the rows of the statement prepared in `insert`
    for (int first = 0; first < rows.recordCount(); first += batch) {
        const int count = std::min(batch, rows.recordCount() - first);
        if (count != prepared) {
            if (!insert.prepare(head + QStringList(count, mark).join(u',')))
                return fail(error, insert.lastError().text());
            prepared = count;
        }
        for (int r = first; r < first + count; ++r) {
            for (const int c : std::as_const(columns))
                insert.addBindValue(rows.value(r, c));
        }
        if (!insert.exec())
            return fail(error, tr("数据表 %1 第 %2 至 %3 行：%4").arg(table).arg(first + 1).arg(first + count)
                                   .arg(insert.lastError().text()));
    }
    return true;
}

} // namespace

const QStringList &Tables()
{
    static const QStringList tables { u"Book"_s, u"GetPayRecord"_s, u"MoneyRecord"_s, u"LoginUser"_s, u"Parameter"_s,
        u"ImportRecord"_s };
    return tables;
}

bool Copy(const QString &source, const QString &target, QString *error, QStringList *progress, bool replace)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (ServerUri::IsServerUri(source) == ServerUri::IsServerUri(target) && source == target)
        return fail(tr("来源和目标是同一个数据库"));
    TShareDM from(QDir::tempPath());
    if (!open(from, source, error))
        return false;
    QString why;
    // One moment's data, whatever others write meanwhile; ended when `from` closes.
    if (from.IsServer()) {
        QSqlQuery snapshot(from.Database());
        if (!snapshot.exec(u"BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"_s))
            return fail(snapshot.lastError().text());
    }
    if (!replace) {
        if (!ServerUri::IsServerUri(target) && QFileInfo::exists(target))
            return fail(tr("目标文件已经存在，不会覆盖：%1").arg(target));
        if (!Schema::CreateData(target, &why))
            return fail(why);
    }
    TShareDM to(QDir::tempPath());
    if (!open(to, target, error))
        return false;

    // The copy is all or nothing: the target's starter rows go, the source's rows come. The
    // totals' triggers stay out of the way meanwhile; the totals are filled once at the end.
    if (!to.BeginTransaction(&why))
        return fail(why);
    const auto abandon = [&](const QString &text) {
        to.RollbackTransaction();
        return fail(tr("复制到 %1 失败：%2").arg(shown(target), text));
    };
    QSqlDatabase db = to.Database();
    if (!Totals::Suspend(db, &why))
        return abandon(why);
    for (auto t = Tables().crbegin(); t != Tables().crend(); ++t) {
        if (!to.RunCommand(u"delete from "_s + *t, nullptr, &why))
            return abandon(why);
    }
    for (const QString &table : Tables()) {
        TRecordSet rows;
        if (!readTable(from, table, &rows, &why))
            return abandon(why);
        if (!insertRows(db, table, rows, &why))
            return abandon(why);
        // A server numbers new rows from its own counter: it continues after the copied keys.
        if (to.IsServer()) {
            const QString key = keyOf(table);
            const QString greatest = u"(SELECT max("_s + key + u") FROM "_s + table + u')';
            QSqlQuery counter(db);
            if (!counter.exec(u"SELECT setval(pg_get_serial_sequence('"_s + table.toLower() + u"', '"_s
                    + key.toLower() + u"'), coalesce("_s + greatest + u", 1), "_s + greatest + u" IS NOT NULL)"_s))
                return abandon(counter.lastError().text());
        }
        // Checked as it is now stored, not as it was sent: read back in the key's order and
        // compared with the source's rows in the same order.
        TRecordSet stored;
        if (!readTable(to, table, &stored, &why))
            return abandon(why);
        const QStringList differences = tableDifferences(table, rows, stored, 3);
        if (!differences.isEmpty())
            return abandon(tr("复制后核对不一致：%1").arg(differences.join(u"；"_s)));
        if (progress)
            progress->append(tr("%1：%2 行").arg(table).arg(rows.recordCount()));
    }
    if (!Totals::Resume(db, &why))
        return abandon(why);
    const QStringList totals = Totals::Differences(db, &why);
    if (!totals.isEmpty())
        return abandon(tr("复制后的累计数与单据不符：%1").arg(totals.mid(0, 3).join(u"；"_s)));
    if (!to.CommitTransaction(&why))
        return fail(tr("复制到 %1 失败：%2").arg(shown(target), why));
    return true;
}

QStringList Differences(const QString &a, const QString &b, QString *error, int limit)
{
    TShareDM left(QDir::tempPath()), right(QDir::tempPath());
    if (!open(left, a, error) || !open(right, b, error))
        return { error ? *error : QString() };
    QStringList out;
    for (const QString &table : Tables()) {
        TRecordSet x, y;
        if (!readTable(left, table, &x, error) || !readTable(right, table, &y, error))
            return { error ? *error : QString() };
        out += tableDifferences(table, x, y, limit - int(out.size()));
        if (out.size() >= limit)
            break;
    }
    return out;
}

} // namespace DataCopy
