#pragma once

#include "BillReader.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class TShareDM;
class TSettingsStore;

// A 收支种类 rule of the import: a trade whose 交易分类/交易类型 is `text` (Category), or whose
// counterparty, goods, note or category contains it (Keyword), gets `reason`.
struct TImportRule
{
    enum class Kind { Category, Keyword };
    Kind kind = Kind::Keyword;
    QString text;
    QString reason;
    static QString KindText(Kind kind); // "交易分类", "关键字"
};

// What the person set for imports, remembered in the settings store.
struct TImportChoices
{
    QList<TImportRule> rules;
    QString incomeReason = QStringLiteral("其他收入");
    QString expenseReason = QStringLiteral("其他支出");

    static TImportChoices Load(const TSettingsStore &settings);
    bool Save(TSettingsStore &settings) const;
    // The reason for an entry: the first rule that matches, else the default of its direction.
    QString ReasonFor(const BillReader::TEntry &entry, BillReader::Direction direction) const;

    // The column map remembered for a header layout (empty when there is none).
    static BillReader::TColumnMap LoadMap(const TSettingsStore &settings, const QStringList &headers);
    static bool SaveMap(TSettingsStore &settings, const QStringList &headers, const BillReader::TColumnMap &map);
};

// One transaction of the bill as it will be imported, or why not.
struct TImportItem
{
    enum class State { Import, Duplicate, Skip };
    BillReader::TEntry entry;
    State state = State::Import;
    bool included = false; // a 不计收支 row the person chose to import
    QString reason; // the 收支种类 of the voucher

    bool writes() const { return state == State::Import || (state == State::Skip && included); }
    BillReader::Direction direction() const { return included ? entry.includeAs : entry.direction; }
};

struct TImportSummary
{
    int imported = 0; // vouchers written (refunds included)
    int duplicates = 0;
    int skipped = 0;
    int refunds = 0;
    qint64 incomeCents = 0;
    qint64 expenseCents = 0;
    QList<std::pair<int, QString>> skippedLines; // line of the file, reason
    // "imported N, duplicates N, skipped N, refunds N, income X, expense Y"
    QString Line() const;
};

// A bill read and planned for one book: which transactions become vouchers, which were imported
// before and which are skipped; then written all at once.
class TBillImport
{
public:
    explicit TBillImport(TShareDM &dm);

    // Plans the bill: its entries, the trades imported before (of this source) marked, the
    // reasons given by `choices`. False with the reason when the data file cannot be read.
    bool Prepare(const BillReader::TBill &bill, const TImportChoices &choices, QString *error);
    const BillReader::TBill &Bill() const { return m_bill; }
    QList<TImportItem> &Items() { return m_items; }
    const QList<TImportItem> &Items() const { return m_items; }
    // Gives every item the reason of `choices` again (after the rules changed).
    void ApplyChoices(const TImportChoices &choices);
    TImportSummary Summary() const;

    // The 支付方式 of the vouchers: "支付宝", "微信", none for other tables.
    static QString PayMethod(BillReader::Source source);

    // Writes the vouchers into `book` as `user`, with their trade numbers, in one transaction:
    // all or none. `progress(done, total)` returning false cancels (nothing is written). False
    // with the reason.
    bool Write(const QString &book, const QString &user, const std::function<bool(int, int)> &progress,
               QString *error);

private:
    TShareDM &m_dm;
    BillReader::TBill m_bill;
    QList<TImportItem> m_items;
};
