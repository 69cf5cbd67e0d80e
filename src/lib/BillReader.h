#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Payment bills and bank statements as rows of transactions: the Alipay web and app exports,
// WeChat Pay's CSV and .xlsx bills, and any CSV or .xlsx whose columns the person names. The
// files come from outside: every reader refuses what it cannot read and names the line.
namespace BillReader {

// One row of a table as the file holds it. `line` is the 1-based physical line of a text
// file where the row starts, or the row number of the sheet.
struct TRow
{
    int line = 0;
    QStringList cells;
};

// Text bytes in UTF-8 (with or without a byte order mark), UTF-16 with a byte order mark, or
// GB18030 (which Alipay writes). False when the bytes read as none of them.
bool DecodeText(const QByteArray &bytes, QString *text, QString *error);

// Comma-separated rows: quoted cells may hold commas, doubled quotes and line breaks; cells are
// kept as they stand (the bills pad them with blanks and tabs).
QList<TRow> SplitCsv(const QString &text);

// The first sheet of an .xlsx workbook: shared and inline strings, numbers, booleans, and
// numbers formatted as dates given as "yyyy-MM-dd hh:mm:ss". False when it is not a workbook
// or is damaged.
bool ReadXlsx(const QByteArray &data, QList<TRow> *rows, QString *error);

// Whether the bytes are a zip archive (an .xlsx workbook) rather than text.
bool IsZip(const QByteArray &data);

// Either of the above, by the file's bytes.
bool ReadTable(const QByteArray &data, QList<TRow> *rows, QString *error);

// Which bill a file is. Auto recognises the three payment bills by their header rows and
// takes any other table as Csv, which needs a column map.
enum class Source { Auto, Alipay, WeChat, Csv };
// The name kept with every imported trade number ("alipay", "wechat", "csv").
QString SourceName(Source source);
// "alipay", "wechat", "csv", "auto"; false for any other word.
bool SourceFromName(const QString &name, Source *source);

enum class Direction { Income, Expense, Neutral };

// The fields a column map names, with the header text of the column that holds each:
// "date", "amount" (signed, or positive with "direction"), "direction" (收入/支出 and the
// like), "counterparty", "note", "trade".
using TColumnMap = QMap<QString, QString>;
QStringList MapFields();
// "date=交易日期,amount=金额"; false with the reason for an unknown field or a missing "=".
bool ParseColumnMap(const QString &text, TColumnMap *map, QString *error);

// What became of a completed, closed or pending transaction, by its status text.
enum class Status { Completed, Closed, Pending, Unknown };
Status ClassifyStatus(const QString &status);

// One transaction of a bill, as the file says it.
struct TTransaction
{
    int line = 0;
    QDateTime time;
    qint64 cents = 0; // the amount, never negative
    Direction direction = Direction::Neutral;
    bool refund = false; // money coming back for an earlier trade
    qint64 refundedCents = 0; // 成功退款（元） of the Alipay web export
    QString category; // 交易分类, 交易类型 or 类型
    QString counterparty;
    QString goods;
    QString note;
    QString trade; // the trade number; for a table without one, a key made of the row
    QString status;
    QString fundStatus; // 资金状态 of the Alipay web export
};

// A bill read: which one it is and its transactions in file order.
struct TBill
{
    Source source = Source::Csv;
    QString title; // "支付宝（网页导出）", "支付宝（手机导出）", "微信支付", "CSV/Excel"
    int headerLine = 0;
    QStringList headers; // the header row's cells, trimmed
    QList<TTransaction> transactions;
};

// The header row of a table without a known layout: the first, among the first rows, with the
// most filled cells. -1 when the table is empty.
int GuessHeaderRow(const QList<TRow> &rows);
// A row's cells trimmed; the header layout by which a column map is remembered.
QStringList TrimmedCells(const TRow &row);

// Reads a bill. `source` Auto recognises it; a named source refuses a file of another layout.
// A Csv bill needs `map` (at least date and amount). False, with the line and the reason in
// *error, when anything cannot be read: nothing of such a file may be imported.
bool ReadBill(const QByteArray &data, Source source, const TColumnMap &map, TBill *bill, QString *error);

// Same after ReadTable (the dialog reads the table once and maps its columns).
bool ReadBillRows(const QList<TRow> &rows, Source source, const TColumnMap &map, TBill *bill, QString *error);

// A date (and time) as bills and statements write it, or an Excel date serial.
QDateTime ParseDateTime(const QString &text);
// An amount as bills write it ("¥12.34", "1,234.50", "-3.00 元") in cents, with its sign.
bool ParseCents(const QString &text, qint64 *cents);

// What happens to one transaction when its bill is imported.
struct TEntry
{
    enum class Action { Import, Skip };
    Action action = Action::Import;
    int line = 0;
    QDate date;
    qint64 cents = 0;
    Direction direction = Direction::Income; // of the voucher (Neutral only for a skipped row)
    bool refund = false;
    bool includable = false; // a 不计收支 row the person may import all the same
    Direction includeAs = Direction::Expense; // its direction when he does
    QString reason; // why it is skipped
    QString trade; // the key kept with the voucher
    QString category;
    QString counterparty;
    QString remark; // the goods text and the note
};

// The entries of a bill: completed trades to import (a refund of the opposite direction for the
// amount an Alipay web row says was refunded), closed, pending and 不计收支 ones skipped with
// the reason.
QList<TEntry> Entries(const TBill &bill);

// "12.34" (plain, two decimals) for cents.
QString CentsText(qint64 cents);

} // namespace BillReader
