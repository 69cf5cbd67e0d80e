// libFuzzer target: .xlsx bills. An input whose first byte is even is taken as a whole workbook
// (the zip layer); an odd one is split at NUL bytes into the sheet, the shared strings, the
// styles and the workbook's relationships, packed into a sound archive first, so that mutations
// reach the XML readers instead of stopping at the zip checksums.
#include "BillReader.h"

#include <QByteArray>
#include <QList>

#include <zip.h>

#include <cstddef>
#include <cstdint>

namespace {

QByteArray packWorkbook(const QList<QByteArray> &parts)
{
    static const char *const names[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml",
                                        "xl/_rels/workbook.xml.rels"};
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!buffer)
        return {};
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, nullptr);
    if (!archive) {
        zip_source_free(buffer);
        return {};
    }
    zip_source_keep(buffer); // read back after the archive is closed
    const QByteArray workbook = "<workbook xmlns:r=\"urn:r\"><sheets><sheet name=\"a\" sheetId=\"1\" r:id=\"rId1\"/>"
                                "</sheets></workbook>";
    QList<QByteArray> contents = {workbook};
    contents += parts;
    for (qsizetype i = 0; i < contents.size() && i < 5; ++i) {
        const char *name = i == 0 ? "xl/workbook.xml" : names[i - 1];
        zip_source_t *s = zip_source_buffer(archive, contents.at(i).constData(), zip_uint64_t(contents.at(i).size()), 0);
        if (!s || zip_file_add(archive, name, s, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(s);
            zip_discard(archive);
            zip_source_free(buffer);
            return {};
        }
    }
    QByteArray packed;
    if (zip_close(archive) == 0 && zip_source_open(buffer) == 0) {
        char chunk[4096];
        zip_int64_t n;
        while ((n = zip_source_read(buffer, chunk, sizeof chunk)) > 0)
            packed.append(chunk, qsizetype(n));
        zip_source_close(buffer);
    } else {
        zip_discard(archive);
    }
    zip_source_free(buffer);
    return packed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    if (data[0] & 1)
        bytes = packWorkbook(bytes.split('\0').mid(0, 4));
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
