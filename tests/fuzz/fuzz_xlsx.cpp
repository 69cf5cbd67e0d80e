// libFuzzer target: any bytes as an .xlsx bill (zip, workbook parts, shared strings, styles,
// sheet), then through the bill recognition.
#include "BillReader.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<BillReader::TRow> rows;
    QString error;
    if (!BillReader::ReadXlsx(bytes, &rows, &error))
        return 0;
    BillReader::TBill bill;
    if (BillReader::ReadBillRows(rows, BillReader::Source::Auto, {}, &bill, &error))
        BillReader::Entries(bill);
    const BillReader::TColumnMap map = {{QStringLiteral("date"), QStringLiteral("交易日期")},
                                        {QStringLiteral("amount"), QStringLiteral("金额")}};
    if (BillReader::ReadBillRows(rows, BillReader::Source::Csv, map, &bill, &error))
        BillReader::Entries(bill);
    return 0;
}
