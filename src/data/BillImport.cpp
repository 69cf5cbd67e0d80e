/*
 * Turns a parsed bill into money records in four steps. The user's import choices (reason rules,
 * income and expense fallback reasons, and one column map per header layout) are kept as JSON text
 * in settings. Prepare marks each bill entry as import, duplicate or skip by checking it against
 * earlier imports from the same source and against rows earlier in the same file. Summary counts
 * the marked items. Write posts each writing item together with its ImportRecord link inside a
 * single transaction. Prepare must run before Summary or Write, and ApplyChoices can run again
 * after the choices change.
 */
#include "BillImport.h"

#include "DataModule.h"
#include "SettingOperations.h"
#include "Settings.h"
#include "xUtils.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

using namespace Qt::StringLiterals;
using BillReader::Direction;
using BillReader::TEntry;

namespace {

// Free functions have no class tr, so this helper puts the texts in the TBillImport translation
// context.
QString tr(const char *text)
{
    return QCoreApplication::translate("TBillImport", text);
}

// Each saved column map is keyed by the header names in order, e.g. headers 日期 and 金额 give
// "日期|金额", so only a file with the same layout finds it.
QString layoutKey(const QStringList &headers)
{
    return headers.join(u'|');
}

// A missing or unparsable setting yields an empty object, which callers treat as no saved maps.
QJsonObject readJsonObject(const TSettingsStore &settings, const QString &name)
{
    return QJsonDocument::fromJson(settings.ReadStringSetting(name, QString()).toUtf8()).object();
}

} // namespace

QString TImportRule::KindText(Kind kind)
{
    return kind == Kind::Category ? u"交易分类"_s : u"关键字"_s;
}

// A kind other than "category" reads as a keyword rule, and rules lacking text or reason are
// dropped. An unset income or expense reason keeps the value a default-constructed TImportChoices
// holds.
TImportChoices TImportChoices::Load(const TSettingsStore &settings)
{
    TImportChoices choices;
    const QJsonArray rules =
        QJsonDocument::fromJson(settings.ReadStringSetting(u"ImportReasonRules"_s, QString()).toUtf8()).array();
    for (const QJsonValue &v : rules) {
        const QJsonObject o = v.toObject();
        TImportRule rule;
        rule.kind = o.value(u"kind"_s).toString() == u"category"_s ? TImportRule::Kind::Category
                                                                     : TImportRule::Kind::Keyword;
        rule.text = o.value(u"text"_s).toString();
        rule.reason = o.value(u"reason"_s).toString();
        if (!rule.text.isEmpty() && !rule.reason.isEmpty())
            choices.rules << rule;
    }
    choices.incomeReason = settings.ReadStringSetting(u"ImportIncomeReason"_s, choices.incomeReason);
    choices.expenseReason = settings.ReadStringSetting(u"ImportExpenseReason"_s, choices.expenseReason);
    return choices;
}

// The three writes stop at the first failure, which can leave earlier settings already written.
bool TImportChoices::Save(TSettingsStore &settings) const
{
    QJsonArray array;
    for (const TImportRule &r : rules) {
        array.append(QJsonObject{{u"kind"_s, r.kind == TImportRule::Kind::Category ? u"category"_s : u"keyword"_s},
                                 {u"text"_s, r.text},
                                 {u"reason"_s, r.reason}});
    }
    return settings.WriteStringSetting(u"ImportReasonRules"_s,
                                       QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)))
           && settings.WriteStringSetting(u"ImportIncomeReason"_s, incomeReason)
           && settings.WriteStringSetting(u"ImportExpenseReason"_s, expenseReason);
}

// Rules are tried in list order and the first match wins. A category rule needs an exact category,
// while a keyword rule matches inside the category, counterparty or remark: keyword 地铁 matches
// remark 地铁充值. With no match, the direction picks the fallback reason.
QString TImportChoices::ReasonFor(const TEntry &entry, Direction direction) const
{
    for (const TImportRule &r : rules) {
        const bool match = r.kind == TImportRule::Kind::Category
                               ? entry.category == r.text
                               : (entry.category.contains(r.text) || entry.counterparty.contains(r.text)
                                  || entry.remark.contains(r.text));
        if (match)
            return r.reason;
    }
    return direction == Direction::Income ? incomeReason : expenseReason;
}

// Only recognised fields that point at a column present in these headers survive, so stale entries
// from edited settings are dropped.
BillReader::TColumnMap TImportChoices::LoadMap(const TSettingsStore &settings, const QStringList &headers)
{
    const QJsonObject maps = readJsonObject(settings, u"ImportColumnMaps"_s);
    const QJsonObject o = maps.value(layoutKey(headers)).toObject();
    BillReader::TColumnMap map;
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        if (BillReader::MapFields().contains(it.key()) && headers.contains(it.value().toString()))
            map.insert(it.key(), it.value().toString());
    }
    return map;
}

// Replaces the map for this layout only; maps saved for other layouts stay.
bool TImportChoices::SaveMap(TSettingsStore &settings, const QStringList &headers, const BillReader::TColumnMap &map)
{
    QJsonObject maps = readJsonObject(settings, u"ImportColumnMaps"_s);
    QJsonObject o;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        o.insert(it.key(), it.value());
    maps.insert(layoutKey(headers), o);
    return settings.WriteStringSetting(u"ImportColumnMaps"_s,
                                       QString::fromUtf8(QJsonDocument(maps).toJson(QJsonDocument::Compact)));
}

QString TImportSummary::Line() const
{
    return u"imported %1, duplicates %2, skipped %3, refunds %4, income %5, expense %6"_s.arg(imported)
        .arg(duplicates)
        .arg(skipped)
        .arg(refunds)
        .arg(BillReader::CentsText(incomeCents), BillReader::CentsText(expenseCents));
}

TBillImport::TBillImport(TShareDM &dm)
    : m_dm(dm)
{
}

// Other sources get an empty name, which Write takes as no payment method to register.
QString TBillImport::PayMethod(BillReader::Source source)
{
    switch (source) {
    case BillReader::Source::Alipay:
        return u"支付宝"_s;
    case BillReader::Source::WeChat:
        return u"微信"_s;
    default:
        break;
    }
    return QString();
}

// On a query failure the bill is stored but no items are built.
bool TBillImport::Prepare(const BillReader::TBill &bill, const TImportChoices &choices, QString *error)
{
    m_bill = bill;
    m_items.clear();
    TRecordSet rows;
    const QString source = BillReader::SourceName(bill.source);
    // Trades already imported from this source seed the known set.
    if (!m_dm.RunQuery(u"select ImportTrade from ImportRecord where ImportSource="_s + SqlText::QuotedStr(source),
                       &rows, error))
        return false;
    QSet<QString> known;
    known.reserve(rows.recordCount() + bill.transactions.size());
    for (int r = 0; r < rows.recordCount(); ++r)
        known.insert(rows.value(r, 0).toString());
    const QList<TEntry> entries = BillReader::Entries(bill);
    m_items.reserve(entries.size());
    for (const TEntry &e : entries) {
        TImportItem item;
        item.entry = e;
        // Imported before, or earlier in this file. A 不计收支 row counts when it was included.
        const bool before = known.contains(e.trade);
        // A skipped row counts as a duplicate only when it could have been included and its trade
        // is known. Any other row is a duplicate exactly when its trade is known.
        if (e.action == TEntry::Action::Skip)
            item.state = e.includable && before ? TImportItem::State::Duplicate : TImportItem::State::Skip;
        else
            item.state = before ? TImportItem::State::Duplicate : TImportItem::State::Import;
        // A skipped row that cannot be included stays out of the known set, so it never shadows a
        // later row with the same trade. Trace: trade T is new and imported, so T is added and a
        // second row with T becomes Duplicate.
        if (item.state != TImportItem::State::Skip || e.includable)
            known.insert(e.trade);
        m_items << item;
    }
    ApplyChoices(choices);
    return true;
}

// Recomputes the reason of every item, written or not, so a rule edit after Prepare takes effect
// without rereading the database.
void TBillImport::ApplyChoices(const TImportChoices &choices)
{
    for (TImportItem &item : m_items)
        item.reason = choices.ReasonFor(item.entry, item.direction());
}

// Writing items add to the imported count and the refund count, and their cents go to income or
// expense by direction. Non-writing duplicates are counted apart. The rest are skipped and keep
// their line and reason for display.
TImportSummary TBillImport::Summary() const
{
    TImportSummary s;
    for (const TImportItem &item : m_items) {
        if (item.writes()) {
            ++s.imported;
            if (item.entry.refund)
                ++s.refunds;
            (item.direction() == Direction::Income ? s.incomeCents : s.expenseCents) += item.entry.cents;
        } else if (item.state == TImportItem::State::Duplicate) {
            ++s.duplicates;
        } else {
            ++s.skipped;
            s.skippedLines.append({item.entry.line, item.entry.reason});
        }
    }
    return s;
}

// The book is checked before the transaction opens. Every failure after BeginTransaction goes
// through rollback, so a failed, cancelled or uncommitted run leaves no money or import rows
// behind.
bool TBillImport::Write(const QString &book, const QString &user, const std::function<bool(int, int)> &progress,
                        QString *error)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    TRecordSet rows;
    QString problem;
    if (!m_dm.RunQuery(u"select BookName from Book where BookName="_s + SqlText::QuotedStr(book), &rows, &problem))
        return fail(problem);
    if (rows.recordCount() == 0)
        return fail(tr("没有这个账簿：%1").arg(book));
    // Stores the name as the Book row returns it, not as passed in.
    const QString bookName = rows.value(0, 0).toString();

    int total = 0;
    for (const TImportItem &item : std::as_const(m_items))
        total += item.writes() ? 1 : 0;

    if (!m_dm.BeginTransaction(&problem))
        return fail(tr("无法开始导入：%1").arg(problem));
    const auto rollback = [this, &fail](const QString &text) {
        m_dm.RollbackTransaction();
        return fail(text);
    };

    const QString pay = PayMethod(m_bill.source);
    // The payment method is added to the 支付方式 list only when rows will be written and no entry
    // differing only in case exists.
    if (!pay.isEmpty() && total > 0) {
        TInputLists lists(m_dm);
        QStringList values;
        if (!lists.Values(u"支付方式"_s, &values, &problem))
            return rollback(problem);
        if (!values.contains(pay, Qt::CaseInsensitive)) {
            const TSettingOutcome added = lists.AddValue(u"支付方式"_s, pay);
            if (!added.ok())
                return rollback(added.message);
        }
    }

    // The serials of each day: read once, then stepped by the one rule NextSerial uses.
    struct DaySerials
    {
        QStringList stored;
        QString last;
    };
    QHash<QDate, DaySerials> days;
    const QString source = BillReader::SourceName(m_bill.source);
    int done = 0;
    for (const TImportItem &item : std::as_const(m_items)) {
        if (!item.writes())
            continue;
        const BillReader::TEntry &e = item.entry;
        auto day = days.find(e.date);
        if (day == days.end())
            day = days.insert(e.date, {m_dm.DaySerials(u"MoneyRecord"_s, u"MoneySerial"_s, e.date, u"SZ-"_s), {}});
        QStringList known = day->stored;
        if (!day->last.isEmpty())
            known.prepend(day->last);
        const QString serial = NextDaySerial(known, u"SZ-"_s + e.date.toString(u"yyyyMMdd"_s), 3);
        day->last = serial;

        const QList<TFieldValue> values = {
            {u"MoneySerial"_s, serial},
            {u"MoneyKind"_s, item.direction() == Direction::Income ? u"财务收入"_s : u"财务支出"_s},
            {u"MoneyDate"_s, e.date},
            {u"MoneyBook"_s, bookName},
            {u"MoneyUser"_s, e.counterparty},
            {u"MoneySum"_s, double(e.cents) / 100.0},
            {u"MoneyReason"_s, item.reason},
            {u"MoneyClerk"_s, QString()},
            {u"MoneyPay"_s, pay},
            {u"MoneyRemark"_s, e.remark},
            {u"MoneyAdmin"_s, user},
        };
        // A negative key means the post failed. The key links the ImportRecord row to this money
        // row, so a later Prepare sees the trade as known.
        const qint64 key = m_dm.PostRow(u"MoneyRecord"_s, u"MoneyIndex"_s, 0, values, &problem);
        if (key < 0)
            return rollback(tr("第 %1 行没有导入：%2").arg(e.line).arg(problem));
        if (m_dm.PostRow(u"ImportRecord"_s, u"ImportIndex"_s, 0,
                         {{u"ImportSource"_s, source}, {u"ImportTrade"_s, e.trade}, {u"ImportMoney"_s, key}},
                         &problem)
            < 0)
            return rollback(tr("第 %1 行没有导入：%2").arg(e.line).arg(problem));
        ++done;
        // Progress is reported every 200 rows and at the last one: for a total of 450, at 200, 400
        // and 450. A false return cancels the whole import.
        if (progress && (done % 200 == 0 || done == total) && !progress(done, total))
            return rollback(tr("导入已取消，没有写入任何单据。"));
    }
    // A failed commit is rolled back as well, so the caller only ever sees all rows or none.
    if (!m_dm.CommitTransaction(&problem))
        return rollback(tr("导入没有完成：%1").arg(problem));
    return true;
}
