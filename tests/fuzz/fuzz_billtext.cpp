// libFuzzer target: any bytes as a text bill, through the recognition of the payment bills and a
// column map for any other table.
#include "BillReader.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (BillReader::IsZip(bytes))
        return 0; // the .xlsx target's part
    QString error;
    BillReader::TBill bill;
    if (BillReader::ReadBill(bytes, BillReader::Source::Auto, {}, &bill, &error))
        BillReader::Entries(bill);
    const BillReader::TColumnMap map = {{QStringLiteral("date"), QStringLiteral("日期")},
                                        {QStringLiteral("amount"), QStringLiteral("金额")},
                                        {QStringLiteral("direction"), QStringLiteral("收/支")},
                                        {QStringLiteral("trade"), QStringLiteral("流水号")}};
    if (BillReader::ReadBill(bytes, BillReader::Source::Csv, map, &bill, &error))
        BillReader::Entries(bill);
    return 0;
}
