#include "BookData.h"

#include "DataModule.h"

using namespace Qt::StringLiterals;

QList<TBookhouse> BooksOf(const TRecordSet &rows)
{
    const int index = rows.fieldIndex(u"BookIndex"_s), name = rows.fieldIndex(u"BookName"_s),
              kind = rows.fieldIndex(u"BookKind"_s), money = rows.fieldIndex(u"BalanceMoney"_s),
              get = rows.fieldIndex(u"BalanceGet"_s), pay = rows.fieldIndex(u"BalancePay"_s);
    QList<TBookhouse> books;
    books.reserve(rows.recordCount());
    for (int r = 0; r < rows.recordCount(); ++r) {
        TBookhouse b;
        b.BookIndex = rows.value(r, index).toLongLong();
        b.BookName = rows.value(r, name).toString();
        b.BookKind = rows.value(r, kind).toString();
        b.BalanceMoney = rows.number(r, money);
        b.BalanceGet = rows.number(r, get);
        b.BalancePay = rows.number(r, pay);
        books << b;
    }
    return books;
}

QList<TBookhouse> BooksOf(const TQuery &query)
{
    return query.isOpen() ? BooksOf(query.records()) : QList<TBookhouse>();
}

QStringList BookFields()
{
    return { u"BookIndex"_s, u"BookName"_s, u"BookKind"_s, u"BalanceMoney"_s, u"BalanceGet"_s, u"BalancePay"_s };
}

qint64 SaveBook(TShareDM &dm, qint64 bookIndex, const QString &name, const QString &kind, const QString &admin,
                QString *error)
{
    QString oldName;
    if (bookIndex != 0) {
        TRecordSet rows;
        if (dm.RunQuery(u"select BookName from Book where BookIndex="_s + QString::number(bookIndex), &rows, error))
            oldName = rows.value(0, 0).toString();
    }
    // An update keeps the row (and with it the rows that refer to its name, which the schema
    // renames along); it is never a delete and insert.
    const qint64 key = dm.PostRow(u"Book"_s, u"BookIndex"_s, bookIndex,
                                  {{u"BookName"_s, name}, {u"BookKind"_s, kind}, {u"BookAdmin"_s, admin}}, error);
    // The editors' remembered book follows a rename.
    if (key > 0 && !oldName.isEmpty() && oldName != name) {
        for (const QString &setting : {u"LastMoneyBook"_s, u"LastGetPayBook"_s})
            if (dm.ReadStringSetting(setting, QString()) == oldName)
                dm.WriteStringSetting(setting, name);
    }
    return key;
}

bool DeleteBook(TShareDM &dm, qint64 bookIndex, QString *error)
{
    int affected = 0;
    // The schema's relations take the book's vouchers, receivables and payables and their
    // settlements with it.
    return dm.RunCommand(u"delete from Book where BookIndex="_s + QString::number(bookIndex), &affected, error);
}
