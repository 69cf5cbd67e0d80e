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

    // The copy is all or nothing: the target's starter rows go, the source's rows come.
    if (!to.BeginTransaction(&why))
        return fail(why);
    const auto abandon = [&](const QString &text) {
        to.RollbackTransaction();
        return fail(tr("复制到 %1 失败：%2").arg(shown(target), text));
    };
    for (auto t = Tables().crbegin(); t != Tables().crend(); ++t) {
        if (!to.RunCommand(u"delete from "_s + *t, nullptr, &why))
            return abandon(why);
    }
    QSqlDatabase db = to.Database();
    for (const QString &table : Tables()) {
        TRecordSet rows;
        if (!readTable(from, table, &rows, &why))
            return abandon(why);
        // The columns both sides have, in the source's order.
        const QSqlRecord targetColumns = ServerUri::TableRecord(db, table);
        QStringList names, marks;
        QList<int> columns;
        for (int c = 0; c < rows.fieldCount(); ++c) {
            if (targetColumns.indexOf(rows.field(c).name) < 0)
                continue;
            names << rows.field(c).name;
            marks << u"?"_s;
            columns << c;
        }
        QSqlQuery insert(db);
        if (!insert.prepare(u"INSERT INTO "_s + table + u" ("_s + names.join(u", "_s) + u") VALUES ("_s
                + marks.join(u", "_s) + u')'))
            return abandon(insert.lastError().text());
        for (int r = 0; r < rows.recordCount(); ++r) {
            for (const int c : std::as_const(columns))
                insert.addBindValue(rows.value(r, c));
            if (!insert.exec())
                return abandon(tr("数据表 %1 第 %2 行：%3").arg(table).arg(r + 1).arg(insert.lastError().text()));
        }
        // A server numbers new rows from its own counter: it continues after the copied keys.
        if (to.IsServer()) {
            const QString key = keyOf(table);
            const QString greatest = u"(SELECT max("_s + key + u") FROM "_s + table + u')';
            QSqlQuery counter(db);
            if (!counter.exec(u"SELECT setval(pg_get_serial_sequence('"_s + table.toLower() + u"', '"_s
                    + key.toLower() + u"'), coalesce("_s + greatest + u", 1), "_s + greatest + u" IS NOT NULL)"_s))
                return abandon(counter.lastError().text());
        }
        if (progress)
            progress->append(tr("%1：%2 行").arg(table).arg(rows.recordCount()));
    }
    if (!to.CommitTransaction(&why))
        return fail(tr("复制到 %1 失败：%2").arg(shown(target), why));

    // Checked as it is now stored, not as it was sent.
    const QStringList totals = Totals::Differences(db, &why);
    if (!totals.isEmpty())
        return fail(tr("复制后的累计数与单据不符：%1").arg(totals.mid(0, 3).join(u"；"_s)));
    for (const QString &table : Tables()) {
        TRecordSet a, b;
        if (!readTable(from, table, &a, error) || !readTable(to, table, &b, error))
            return false;
        const QStringList differences = tableDifferences(table, a, b, 3);
        if (!differences.isEmpty())
            return fail(tr("复制后核对不一致：%1").arg(differences.join(u"；"_s)));
    }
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
