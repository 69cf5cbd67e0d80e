#pragma once

#include <QDate>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

class TQuery;
class TRecordSet;
class TShareDM;

// One account book with its balances up to a date, as a tile of the book overview and a line of
// the admin tool's book report show it.
struct TBookhouse
{
    qint64 BookIndex = 0;
    QString BookName;
    QString BookKind;
    double BalanceMoney = 0; // income less expense
    double BalanceGet = 0; // receivables less what settled them
    double BalancePay = 0; // payables less what settled them
};
Q_DECLARE_METATYPE(TBookhouse)

// The books of a book balance statement (ReportQueries::BookHouse, BookOf), in its order; none
// from a closed (failed) query.
QList<TBookhouse> BooksOf(const TRecordSet &rows);
QList<TBookhouse> BooksOf(const TQuery &query);
// The fields of the admin tool's book report, in their order.
QStringList BookFields();

// Saves a book: a new one (bookIndex 0) or the book `bookIndex`, with `admin` as its owner.
// Its vouchers, receivables and payables follow a new name, and so does the book the voucher
// editors remember. Returns the book's key, or -1 with
// *error set.
qint64 SaveBook(
    TShareDM &dm, qint64 bookIndex, const QString &name, const QString &kind, const QString &admin, QString *error);
// Deletes a book with its vouchers, its receivables and payables and the vouchers that settle
// them. False with *error set when the database refused.
bool DeleteBook(TShareDM &dm, qint64 bookIndex, QString *error);
