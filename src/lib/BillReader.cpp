/*
 * Reads payment-bill exports and general tables into transactions, then turns those into entries
 * for import. ReadTable turns bytes into rows: a zip is read as an .xlsx workbook through libzip
 * (workbook, relationships, shared strings, styles, first sheet), an OLE file is refused, and
 * anything else is decoded as UTF-8, UTF-16 or GB18030 text and split as CSV. ReadBillRows finds a
 * known Alipay or WeChat header row within the first 200 rows, or uses a column map the caller
 * gives, then parses each later row's time, amount, direction and text fields. Entries decides for
 * each transaction whether it is imported or skipped, and adds a refund entry where a refunded
 * amount has no refund row of its own.
 */
#include "BillReader.h"

#include "InputText.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace BillReader {

namespace {

// The translation context is "BillReader" for every message in this unit.
QString tr(const char *text)
{
    return QCoreApplication::translate("BillReader", text);
}

// Beyond these a file is no bill: refused rather than read into memory.
constexpr qint64 kMaxPartBytes = 256LL * 1024 * 1024;
// Caps column letters in parseCellRef and cell positions in readSheet, so a bad reference cannot
// grow a row without bound.
constexpr int kMaxColumns = 1024;
// The highest row number a sheet may give; larger or non-positive row numbers fail the read.
constexpr int kMaxSheetRow = 1048576;
// How far down a table its header row is looked for (the app export's notes run long).
constexpr int kHeaderSearchRows = 200;

// Always returns false, so callers can write "return fail(...)". A null error pointer simply drops
// the message.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

QString lineText(int line)
{
    return tr("第 %1 行：").arg(line);
}

// --- zip ------------------------------------------------------------------------------------

struct ZipCloser
{
    // zip_discard closes the read-only archive without writing anything back.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// One part of the archive; false when it is missing (*missing set) or cannot be read.
bool readPart(zip_t *archive, const QString &name, QByteArray *bytes, bool *missing, QString *error)
{
    *missing = false;
    // ZIP_FL_NOCASE matches the part name without regard to case.
    const QByteArray path = name.toUtf8();
    const zip_int64_t index = zip_name_locate(archive, path.constData(), ZIP_FL_NOCASE);
    if (index < 0) {
        *missing = true;
        return fail(error, tr("工作簿缺少 %1").arg(name));
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, zip_uint64_t(index), 0, &st) != 0)
        return fail(error, tr("工作簿已损坏：%1").arg(name));
    // A size the archive declares is refused before any reading. A size it hides or understates is
    // caught again while reading.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(kMaxPartBytes))
        return fail(error, tr("工作簿的 %1 太大").arg(name));
    zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(index), 0);
    if (!file)
        return fail(error, tr("工作簿已损坏，无法读取 %1：%2").arg(name, QString::fromUtf8(zip_strerror(archive))));
    bytes->clear();
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // Checked before appending, so the buffer never grows past kMaxPartBytes.
        if (bytes->size() + n > kMaxPartBytes) {
            zip_fclose(file);
            return fail(error, tr("工作簿的 %1 太大").arg(name));
        }
        bytes->append(buffer, qsizetype(n));
    }
    // An error reported on closing, such as a failed checksum, also makes the part unreadable.
    if (zip_fclose(file) != 0)
        ok = false;
    if (!ok)
        return fail(error, tr("工作簿已损坏，无法读取 %1").arg(name));
    return true;
}

// "xl/worksheets/sheet1.xml" from a relationship target seen from the folder xl/.
QString partPath(const QString &target)
{
    // A leading "/" is taken from the archive root.
    if (target.startsWith(u'/'))
        return target.mid(1);
    // Targets are resolved from xl/. For example, "worksheets/sheet1.xml" gives
    // "xl/worksheets/sheet1.xml" and "../docProps/x.xml" gives "docProps/x.xml". A ".." above the
    // root is dropped.
    QStringList parts = {u"xl"_s};
    for (const QString &p : target.split(u'/', Qt::SkipEmptyParts)) {
        if (p == u".."_s) {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (p != u"."_s) {
            parts << p;
        }
    }
    return parts.join(u'/');
}

// The number formats that show a date or a time.
bool isDateFormatId(int id)
{
    // Built-in number format ids; custom formats are tested by their code instead.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// Quoted text, bracketed parts such as colours or locales, and the character after \, _ or * are
// ignored. The format counts as a date when y, d, h or s remains. So "yyyy-mm-dd" qualifies, while
// "0.00", "General" and "[Red]0.00" do not, and a code with only m does not qualify either.
bool isDateFormatCode(const QString &code)
{
    QString plain;
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == u'[') {
            ++bracket;
        } else if (c == u']') {
            bracket = std::max(0, bracket - 1);
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // Skips the escaped or padding character; the loop's own ++i then moves past it.
            ++i; // the next character is literal or padding
        } else if (bracket == 0) {
            plain += c.toLower();
        }
    }
    return plain.contains(u'y') || plain.contains(u'd') || plain.contains(u'h') || plain.contains(u's');
}

QString xmlError(const QXmlStreamReader &xml, const QString &part)
{
    return tr("工作簿已损坏，%1 第 %2 行无法读取：%3").arg(part).arg(xml.lineNumber()).arg(xml.errorString());
}

// The text of the element the reader stands on, runs of rich text included.
QString elementText(QXmlStreamReader &xml)
{
    QString text;
    // Depth 1 stands for the element the reader is on, so the loop returns just after that
    // element's end tag.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            // Phonetic runs (rPh) are readings, not the text.
            if (xml.name() == u"rPh"_s) {
                // skipCurrentElement consumes the phonetic run up to its end tag, so depth drops
                // back to the level it had before rPh.
                xml.skipCurrentElement();
                --depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
        } else if (xml.isCharacters()) {
            text += xml.text();
        }
    }
    return text;
}

bool readSharedStrings(const QByteArray &bytes, QStringList *strings, QString *error)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        // Each si is appended in order, so a cell's shared-string index is its position in this
        // list.
        if (xml.isStartElement() && xml.name() == u"si"_s)
            strings->append(elementText(xml));
    }
    if (xml.hasError())
        return fail(error, xmlError(xml, u"sharedStrings.xml"_s));
    return true;
}

// For each cell style (its index), whether it shows a date.
bool readDateStyles(const QByteArray &bytes, QList<bool> *dateStyles, QString *error)
{
    QXmlStreamReader xml(bytes);
    QSet<int> customDates;
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // An xf is judged by the custom formats seen before it, so numFmts must come before
            // cellXfs in styles.xml.
            if (xml.name() == u"numFmt"_s) {
                const int id = xml.attributes().value(u"numFmtId"_s).toInt();
                if (isDateFormatCode(xml.attributes().value(u"formatCode"_s).toString()))
                    customDates.insert(id);
            } else if (xml.name() == u"cellXfs"_s) {
                // Only xf entries inside cellXfs are counted, because a cell's s attribute indexes
                // that list; cellStyleXfs entries would shift the indexes.
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == u"xf"_s) {
                const int id = xml.attributes().value(u"numFmtId"_s).toInt();
                // The position of each appended flag is the style index a cell refers to.
                dateStyles->append(isDateFormatId(id) || customDates.contains(id));
            }
        } else if (xml.isEndElement() && xml.name() == u"cellXfs"_s) {
            inCellXfs = false;
        }
    }
    if (xml.hasError())
        return fail(error, xmlError(xml, u"styles.xml"_s));
    return true;
}

// "C12" -> column 2 (0-based) and row 12; false when it is no cell reference.
bool parseCellRef(QStringView ref, int *column, int *row)
{
    qsizetype i = 0;
    qint64 col = 0;
    // Only ASCII letters count. "AB7" gives 1, then 1·26 + 2 = 28, which is column 27, row 7.
    while (i < ref.size() && ref.at(i).isLetter() && ref.at(i).unicode() < 128) {
        col = col * 26 + (ref.at(i).toUpper().unicode() - u'A' + 1);
        // Stops as soon as the value passes the limit, so a long run of letters cannot overflow
        // col.
        if (col > kMaxColumns + 1)
            return false;
        ++i;
    }
    // Both a letter part and a number part are required: "C" and "12" both fail.
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    // The rest must be a whole number of at least 1, so "C12x" and "C0" fail.
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || r < 1)
        return false;
    *column = int(col - 1);
    *row = r;
    return true;
}

QString serialDateText(double serial)
{
    // Day 0 of the 1900 system as spreadsheets count it (their 1900-02-29 is taken as real).
    if (!(serial >= 1 && serial < 2958466))
        return QString();
    // The fraction of a day becomes seconds, rounded to the nearest one: 1.5 is 129600 seconds,
    // 1899-12-31 12:00:00.
    const qint64 seconds = std::llround(serial * 86400.0);
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    return base.addSecs(seconds).toString(u"yyyy-MM-dd hh:mm:ss"_s);
}

QString numberText(const QString &v)
{
    // Only exponent forms are rewritten; other number texts are kept exactly as the sheet stores
    // them.
    if (!v.contains(u'e', Qt::CaseInsensitive))
        return v;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return v;
    // Ten decimals, with trailing zeros and a bare point removed: "1.5E-3" gives "0.0015", and
    // "1E-12" gives "0".
    QString text = QString::number(d, 'f', 10);
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.')))
        text.chop(1);
    return text;
}

bool readSheet(const QByteArray &bytes, const QStringList &shared, const QList<bool> &dateStyles, QList<TRow> *rows,
               QString *error)
{
    QXmlStreamReader xml(bytes);
    // The last row number read; a row without an r attribute takes the next one.
    int rowNumber = 0;
    TRow *current = nullptr;
    int nextColumn = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row"_s) {
            const QStringView r = xml.attributes().value(u"r"_s);
            int number = rowNumber + 1;
            if (!r.isEmpty()) {
                bool ok = false;
                number = r.toInt(&ok);
                // An r that is not a number becomes 0 and fails the range check below.
                if (!ok)
                    number = 0;
            }
            if (number < 1 || number > kMaxSheetRow)
                return fail(error, tr("工作簿已损坏：工作表的行号“%1”无效").arg(r.toString()));
            rowNumber = number;
            rows->append(TRow{number, {}});
            // The pointer stays valid until the next row is appended, and at that point it is set
            // again to the new last row.
            current = &rows->last();
            nextColumn = 0;
        } else if (xml.name() == u"c"_s) {
            if (!current)
                return fail(error, tr("工作簿已损坏：工作表的单元格不在行中"));
            const QXmlStreamAttributes attributes = xml.attributes();
            const QString type = attributes.value(u"t"_s).toString();
            const int style = attributes.value(u"s"_s).toInt();
            // A cell without a reference takes the column after the previous cell in its row.
            int column = nextColumn;
            const QStringView ref = attributes.value(u"r"_s);
            if (!ref.isEmpty()) {
                int refRow = 0;
                // The row part of the reference is read but ignored: the cell always goes into the
                // current row.
                if (!parseCellRef(ref, &column, &refRow))
                    return fail(error, tr("工作簿已损坏：第 %1 行的单元格“%2”无效").arg(rowNumber).arg(ref.toString()));
            }
            if (column >= kMaxColumns)
                return fail(error, tr("第 %1 行：列数太多").arg(rowNumber));
            nextColumn = column + 1;
            QString value;
            bool hasValue = false;
            // Consumes the cell up to its end tag. readElementText and elementText each consume
            // the end of v or is themselves, so depth changes only for other child elements.
            int depth = 1;
            while (depth > 0 && !xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement()) {
                    if (xml.name() == u"v"_s) {
                        value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                        hasValue = true;
                    } else if (xml.name() == u"is"_s) {
                        value = elementText(xml);
                        hasValue = true;
                    } else {
                        ++depth;
                    }
                } else if (xml.isEndElement()) {
                    --depth;
                }
            }
            // A cell with no value, such as a styled but empty one, stores nothing, though the
            // next column still moves past it.
            if (!hasValue)
                continue;
            // Shared, boolean and numeric cells are converted; other types such as str or e keep
            // their raw text.
            if (type == u"s"_s) {
                bool ok = false;
                const int index = value.trimmed().toInt(&ok);
                if (!ok || index < 0 || index >= shared.size())
                    return fail(error, tr("工作簿已损坏：第 %1 行引用了不存在的共享文本").arg(rowNumber));
                value = shared.at(index);
            } else if (type == u"b"_s) {
                value = value.trimmed() == u"1"_s ? u"TRUE"_s : u"FALSE"_s;
            } else if (type.isEmpty() || type == u"n"_s) {
                value = value.trimmed();
                bool ok = false;
                const double d = value.toDouble(&ok);
                // A number in a date style becomes date-time text. Any other number goes through
                // numberText, so "1.2E+3" reads "1200".
                if (ok && style >= 0 && style < dateStyles.size() && dateStyles.at(style)) {
                    const QString date = serialDateText(d);
                    if (!date.isEmpty())
                        value = date;
                } else if (ok) {
                    value = numberText(value);
                }
            }
            // Pads with empty strings so that a cell's position in the list equals its column.
            while (current->cells.size() <= column)
                current->cells.append(QString());
            current->cells[column] = value;
        }
    }
    if (xml.hasError())
        return fail(error, xmlError(xml, u"工作表"_s));
    return true;
}

// --- layouts ----------------------------------------------------------------------------------

// Header text compared without blanks and with full-width brackets as plain ones.
QString headerKey(const QString &text)
{
    // For example, " 金额（元） " gives "金额(元)". Byte-order marks and all white space are dropped.
    QString key;
    key.reserve(text.size());
    for (const QChar c : text) {
        if (c.isSpace() || c == QChar(0xFEFF))
            continue;
        if (c == u'（')
            key += u'(';
        else if (c == u'）')
            key += u')';
        else
            key += c;
    }
    return key;
}

// Cell text without padding; a lone "/" (WeChat's "none") as empty.
QString cellText(const TRow &row, int column)
{
    if (column < 0 || column >= row.cells.size())
        return QString();
    // Out-of-range columns, including -1 for an absent column, give empty text, as does a lone
    // "/".
    QString text = row.cells.at(column).trimmed();
    if (text == u"/"_s)
        return QString();
    return text;
}

// Column indexes into the rows of the table; -1 means the column is absent, which cellText reads
// as empty.
struct Layout
{
    Source source = Source::Csv;
    QString title;
    // Filled only for the Alipay web export. The columns are tried in order, and the first
    // non-empty one gives the time.
    int time = -1, time2 = -1, time3 = -1; // the first filled one counts
    int amount = -1, direction = -1, category = -1, counterparty = -1, goods = -1, note = -1;
    int trade = -1, trade2 = -1, status = -1, fundStatus = -1, refunded = -1;
    bool signedAmount = false; // Csv without a direction column
    bool csvDirection = false; // Csv: direction words read loosely
};

// The first name found in the keys wins; -1 when none is present.
int columnOf(const QStringList &keys, std::initializer_list<QString> names)
{
    for (const QString &n : names) {
        const qsizetype i = keys.indexOf(n);
        if (i >= 0)
            return int(i);
    }
    return -1;
}

// The layout of a known bill when `keys` (header keys) is its header row.
bool knownLayout(const QStringList &keys, Layout *layout)
{
    const auto has = [&keys](const QString &k) { return keys.contains(k); };
    Layout l;
    // WeChat is tested first, then Alipay's mobile export, then its web export. Each needs a time,
    // an amount and one identifying column.
    if (has(u"交易时间"_s) && has(u"金额(元)"_s) && (has(u"交易类型"_s) || has(u"交易单号"_s))) {
        l.source = Source::WeChat;
        l.title = u"微信支付"_s;
        l.time = columnOf(keys, {u"交易时间"_s});
        l.amount = columnOf(keys, {u"金额(元)"_s});
        l.category = columnOf(keys, {u"交易类型"_s});
        l.goods = columnOf(keys, {u"商品"_s});
        l.trade = columnOf(keys, {u"交易单号"_s});
        l.trade2 = columnOf(keys, {u"商户单号"_s});
        l.status = columnOf(keys, {u"当前状态"_s});
    } else if (has(u"交易时间"_s) && has(u"金额"_s) && (has(u"交易分类"_s) || has(u"交易订单号"_s))) {
        l.source = Source::Alipay;
        l.title = u"支付宝（手机导出）"_s;
        l.time = columnOf(keys, {u"交易时间"_s});
        l.amount = columnOf(keys, {u"金额"_s});
        l.category = columnOf(keys, {u"交易分类"_s});
        l.goods = columnOf(keys, {u"商品说明"_s});
        l.trade = columnOf(keys, {u"交易订单号"_s});
        l.trade2 = columnOf(keys, {u"商家订单号"_s});
        l.status = columnOf(keys, {u"交易状态"_s});
    } else if ((has(u"付款时间"_s) || has(u"交易创建时间"_s)) && has(u"金额(元)"_s)) {
        l.source = Source::Alipay;
        l.title = u"支付宝（网页导出）"_s;
        l.time = columnOf(keys, {u"付款时间"_s});
        l.time2 = columnOf(keys, {u"交易创建时间"_s});
        l.time3 = columnOf(keys, {u"最近修改时间"_s});
        l.amount = columnOf(keys, {u"金额(元)"_s});
        l.category = columnOf(keys, {u"类型"_s});
        l.goods = columnOf(keys, {u"商品名称"_s});
        l.trade = columnOf(keys, {u"交易号"_s});
        l.trade2 = columnOf(keys, {u"商家订单号"_s});
        l.status = columnOf(keys, {u"交易状态"_s});
        l.fundStatus = columnOf(keys, {u"资金状态"_s});
        l.refunded = columnOf(keys, {u"成功退款(元)"_s});
    } else {
        return false;
    }
    // Direction, counterparty and note are looked up under the same names for all three bills.
    l.direction = columnOf(keys, {u"收/支"_s});
    l.counterparty = columnOf(keys, {u"交易对方"_s});
    l.note = columnOf(keys, {u"备注"_s});
    *layout = l;
    return true;
}

QStringList headerKeys(const TRow &row)
{
    QStringList keys;
    keys.reserve(row.cells.size());
    for (const QString &c : row.cells)
        keys << headerKey(c);
    return keys;
}

bool isEmptyRow(const TRow &row)
{
    // A row with no cells at all also counts as empty.
    return std::all_of(row.cells.cbegin(), row.cells.cend(), [](const QString &c) { return c.trimmed().isEmpty(); });
}

// Where the table ends: the closing line of dashes of the payment bills.
bool isClosingRow(const TRow &row)
{
    return !row.cells.isEmpty() && row.cells.first().trimmed().startsWith(u"---"_s);
}

Direction directionOf(const QString &text, bool loose)
{
    // The exact words are tried first. For payment bills anything else, such as 不计收支, is neutral.
    if (text == u"收入"_s)
        return Direction::Income;
    if (text == u"支出"_s)
        return Direction::Expense;
    if (loose) {
        // The loose CSV reading tests the income characters first, so 不计收支 counts as income
        // because it contains 收. For example, 贷 gives income and 借 gives expense.
        if (text.contains(u'收') || text.contains(u'入') || text.contains(u'贷') || text == u"+"_s)
            return Direction::Income;
        if (text.contains(u'支') || text.contains(u'出') || text.contains(u'借') || text == u"-"_s)
            return Direction::Expense;
    }
    return Direction::Neutral;
}

bool isRefundRow(const QString &category, const QString &status)
{
    // A row is a refund when its category mentions 退款 or its status starts with 退款成功.
    return category.contains(u"退款"_s) || status.startsWith(u"退款成功"_s);
}

} // namespace

// --- text -------------------------------------------------------------------------------------

bool DecodeText(const QByteArray &bytes, QString *text, QString *error)
{
    // An invalid decoder gives false. Otherwise the text is written even when it has errors, and
    // the caller clears it on failure.
    const auto decode = [&](QStringDecoder decoder, QByteArrayView data) {
        if (!decoder.isValid())
            return false;
        *text = decoder.decode(data);
        return !decoder.hasError();
    };
    bool ok = false;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        // The three BOM bytes are sliced off before decoding.
        ok = decode(QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom),
                    QByteArrayView(bytes).sliced(3));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // The encoding is chosen from the byte-order mark. A BOM character left in the text is
        // removed below.
        const auto encoding = QStringConverter::encodingForData(bytes);
        ok = encoding && decode(QStringDecoder(*encoding), bytes);
        if (ok && text->startsWith(QChar(0xFEFF)))
            text->remove(0, 1);
    } else {
        // A stateless decoder flags a truncated sequence at the end as an error, so a GB18030 file
        // never passes as UTF-8.
        ok = decode(QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless), bytes);
        if (!ok) {
            // Alipay writes GB18030 (GBK's superset); ICU's converter reads it.
            const QStringDecoder gb("GB18030", QStringConverter::Flag::Stateless);
            if (!gb.isValid())
                return fail(error, tr("无法读取 GB18030 编码的文件：系统缺少 ICU 的编码转换"));
            ok = decode(QStringDecoder("GB18030", QStringConverter::Flag::Stateless), bytes);
        }
    }
    // Text containing NUL is refused, whichever decoder accepted it.
    if (ok && text->contains(QChar(0)))
        ok = false;
    if (!ok) {
        text->clear();
        return fail(error, tr("无法识别文件的编码（不是 UTF-8 或 GB18030 文本，也不是 .xlsx 工作簿）"));
    }
    return true;
}

QList<TRow> SplitCsv(const QString &text)
{
    QList<TRow> rows;
    // line counts physical lines from 1. Each row keeps the line on which it started, even when
    // quoted line breaks run on.
    int line = 1;
    TRow row{line, {}};
    QString cell;
    bool quoted = false; // inside a quoted cell
    // A quote opens a quoted cell only before any non-blank character of the cell. So " \"a\"" is
    // quoted, while ab"c stays literal as ab"c.
    bool cellStarted = false; // something of the cell seen (a quote may open it only at its start)
    bool lineHasContent = false;
    const auto endCell = [&] {
        row.cells << cell;
        cell.clear();
        cellStarted = false;
    };
    const auto endRow = [&] {
        endCell();
        rows << row;
        row = TRow{line, {}};
        lineHasContent = false;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                // A doubled quote inside quotes stands for one quote character.
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    cell += c;
                    ++i;
                } else {
                    // After the closing quote the cell goes on unquoted, so "a"b reads as ab.
                    quoted = false;
                }
            } else {
                // A CR followed by LF is counted only at the LF, so CRLF advances the line once.
                if (c == u'\n' || (c == u'\r' && !(i + 1 < n && text.at(i + 1) == u'\n')))
                    ++line;
                cell += c;
            }
            continue;
        }
        if (c == u'"' && !cellStarted) {
            quoted = true;
            cellStarted = true;
            lineHasContent = true;
        } else if (c == u',') {
            endCell();
            lineHasContent = true;
        } else if (c == u'\r' || c == u'\n') {
            // CRLF, lone CR and lone LF each end one row.
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            ++line;
            // line is advanced first, so the next row starts with the new line number. An empty
            // line becomes a row with one empty cell, which isEmptyRow skips later.
            endRow();
        } else {
            cell += c;
            if (!c.isSpace())
                cellStarted = true;
            lineHasContent = true;
        }
    }
    // Closes a last line that has no line break. Text that ends with a line break adds no extra
    // row.
    if (lineHasContent || !cell.isEmpty() || !row.cells.isEmpty())
        endRow();
    return rows;
}

bool IsZip(const QByteArray &data)
{
    // A zip local-file header, or the end record of an empty archive.
    return data.startsWith("PK\x03\x04") || data.startsWith("PK\x05\x06");
}

bool ReadXlsx(const QByteArray &data, QList<TRow> *rows, QString *error)
{
    rows->clear();
    zip_error_t zerror;
    zip_error_init(&zerror);
    // With freep set to 0, libzip reads `data` in place and does not free it. The bytes therefore
    // outlive the archive, which is discarded when `archive` leaves scope.
    zip_source_t *source = zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &zerror);
    if (!source) {
        zip_error_fini(&zerror);
        return fail(error, tr("无法读取工作簿"));
    }
    // ZIP_CHECKCONS adds consistency checks on the archive. On success the archive owns the
    // source; on failure the source is still ours to free.
    ZipPtr archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zerror));
    if (!archive) {
        zip_source_free(source);
        const QString why = QString::fromUtf8(zip_error_strerror(&zerror));
        zip_error_fini(&zerror);
        return fail(error, tr("不是有效的 .xlsx 工作簿（压缩包已损坏：%1）").arg(why));
    }
    zip_error_fini(&zerror);

    bool missing = false;
    QByteArray workbook;
    if (!readPart(archive.get(), u"xl/workbook.xml"_s, &workbook, &missing, error))
        return fail(error, missing ? tr("不是 .xlsx 工作簿（缺少 xl/workbook.xml）") : *error);
    QString firstSheetId;
    {
        QXmlStreamReader xml(workbook);
        // Only the first sheet element counts. name() drops the namespace prefix, so the
        // relationship id r:id is matched as "id".
        while (!xml.atEnd() && firstSheetId.isEmpty()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"sheet"_s) {
                for (const QXmlStreamAttribute &a : xml.attributes()) {
                    if (a.name() == u"id"_s)
                        firstSheetId = a.value().toString();
                }
            }
        }
        if (xml.hasError())
            return fail(error, xmlError(xml, u"workbook.xml"_s));
    }
    // These default paths are used when the relationships part is missing, or names none of the
    // three parts.
    QString sheetPath = u"xl/worksheets/sheet1.xml"_s;
    QString sharedPath = u"xl/sharedStrings.xml"_s;
    QString stylesPath = u"xl/styles.xml"_s;
    QByteArray rels;
    if (readPart(archive.get(), u"xl/_rels/workbook.xml.rels"_s, &rels, &missing, error)) {
        QXmlStreamReader xml(rels);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != u"Relationship"_s)
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            const QString target = partPath(a.value(u"Target"_s).toString());
            const QStringView type = a.value(u"Type"_s);
            // The sheet is found by its relationship Id; shared strings and styles are found by
            // the end of their type.
            if (!firstSheetId.isEmpty() && a.value(u"Id"_s) == firstSheetId)
                sheetPath = target;
            else if (type.endsWith(u"/sharedStrings"_s))
                sharedPath = target;
            else if (type.endsWith(u"/styles"_s))
                stylesPath = target;
        }
        if (xml.hasError())
            return fail(error, xmlError(xml, u"workbook.xml.rels"_s));
    } else if (!missing) {
        return false;
    }

    QStringList shared;
    QByteArray bytes;
    // Shared strings and styles are optional. If they are missing the lists stay empty, and a
    // sheet that refers to shared text then fails in readSheet.
    if (readPart(archive.get(), sharedPath, &bytes, &missing, error)) {
        if (!readSharedStrings(bytes, &shared, error))
            return false;
    } else if (!missing) {
        return false;
    }
    QList<bool> dateStyles;
    if (readPart(archive.get(), stylesPath, &bytes, &missing, error)) {
        if (!readDateStyles(bytes, &dateStyles, error))
            return false;
    } else if (!missing) {
        return false;
    }
    if (!readPart(archive.get(), sheetPath, &bytes, &missing, error))
        return false;
    return readSheet(bytes, shared, dateStyles, rows, error);
}

bool ReadTable(const QByteArray &data, QList<TRow> *rows, QString *error)
{
    rows->clear();
    if (data.isEmpty())
        return fail(error, tr("文件是空的"));
    if (IsZip(data))
        return ReadXlsx(data, rows, error);
    // The OLE compound-file signature of an old binary workbook.
    if (data.startsWith("\xD0\xCF\x11\xE0"))
        return fail(error, tr("不能读取旧版 Excel（.xls）文件，请在电子表格程序中另存为 .xlsx 或 CSV"));
    QString text;
    if (!DecodeText(data, &text, error))
        return false;
    *rows = SplitCsv(text);
    return true;
}

// --- fields -----------------------------------------------------------------------------------

QString SourceName(Source source)
{
    switch (source) {
    case Source::Alipay:
        return u"alipay"_s;
    case Source::WeChat:
        return u"wechat"_s;
    case Source::Csv:
        return u"csv"_s;
    case Source::Auto:
        break;
    }
    // Auto and any other value are named "auto"; SourceFromName maps each name back.
    return u"auto"_s;
}

bool SourceFromName(const QString &name, Source *source)
{
    for (const Source s : {Source::Auto, Source::Alipay, Source::WeChat, Source::Csv}) {
        if (SourceName(s) == name) {
            *source = s;
            return true;
        }
    }
    return false;
}

QStringList MapFields()
{
    return {u"date"_s, u"amount"_s, u"direction"_s, u"counterparty"_s, u"note"_s, u"trade"_s};
}

bool ParseColumnMap(const QString &text, TColumnMap *map, QString *error)
{
    map->clear();
    // Empty items are skipped, so "" gives an empty map and succeeds. For example, "date=日期,
    // amount = 金额" maps date to 日期 and amount to 金额.
    for (const QString &item : text.split(u',', Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(u'=');
        if (eq < 0)
            return fail(error, tr("列对应“%1”缺少“=”").arg(item));
        const QString field = item.left(eq).trimmed();
        const QString column = item.mid(eq + 1).trimmed();
        if (!MapFields().contains(field))
            return fail(error, tr("未知的字段 %1（可用：%2）").arg(field, MapFields().join(u", "_s)));
        if (column.isEmpty())
            return fail(error, tr("字段 %1 没有指定列").arg(field));
        map->insert(field, column);
    }
    return true;
}

Status ClassifyStatus(const QString &status)
{
    // Compared through headerKey, so blanks inside the status do not matter. An empty status, as
    // in every row of a table without a status column, counts as completed.
    const QString s = headerKey(status);
    if (s.isEmpty())
        return Status::Completed;
    static const QStringList completed = {
        u"交易成功"_s,   u"支付成功"_s, u"已收钱"_s,   u"已存入零钱"_s, u"对方已收钱"_s, u"朋友已收钱"_s,
        u"已转账"_s,     u"转账成功"_s, u"已全额退款"_s, u"退款成功"_s, u"充值完成"_s,   u"充值成功"_s,
        u"提现已到账"_s, u"已到账"_s,   u"还款成功"_s, u"交易完成"_s, u"已完成"_s,     u"已收款"_s,
        u"已入账"_s,     u"已支付"_s,   u"已存入"_s};
    // Any status starting with 已退款 or 部分退款 also counts as completed.
    if (completed.contains(s) || s.startsWith(u"已退款"_s) || s.startsWith(u"部分退款"_s))
        return Status::Completed;
    static const QStringList closed = {u"交易关闭"_s, u"已关闭"_s,   u"支付失败"_s, u"交易失败"_s, u"已退还"_s,
                                       u"对方已退还"_s, u"已过期"_s, u"已撤销"_s,   u"转账失败"_s, u"提现失败"_s,
                                       u"退款关闭"_s, u"失败"_s,     u"已拒收"_s};
    if (closed.contains(s))
        return Status::Closed;
    // Tested after the completed and closed lists, so any other status containing 中, such as 退款中,
    // counts as pending.
    if (s.startsWith(u"等待"_s) || s.startsWith(u"待"_s) || s.contains(u"处理中"_s) || s.contains(u"中"_s))
        return Status::Pending;
    return Status::Unknown;
}

QDateTime ParseDateTime(const QString &input)
{
    QString text = input.trimmed();
    // 年 and 月 become "-", 日 becomes a space, and "/" and "." become "-", so each form reaches the
    // same y-m-d [h:m[:s]] shape.
    text.replace(u'年', u'-').replace(u'月', u'-').replace(u'日', u' ').replace(u'/', u'-').replace(u'.', u'-');
    text = text.simplified();
    // An Excel date serial (a plain number of days).
    bool isNumber = false;
    const double serial = input.trimmed().toDouble(&isNumber);
    // A plain number, with no - or / in the original text, is read as eight digits yyyyMMdd, or
    // else as a spreadsheet serial. "2024.03.05" is not a number, so it takes the text path.
    if (isNumber && !input.contains(u'-') && !input.contains(u'/')) {
        const QString digits = input.trimmed();
        if (digits.size() == 8 && !digits.contains(u'.')) {
            const QDate d = QDate::fromString(digits, u"yyyyMMdd"_s);
            return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
        }
        const QString fromSerial = serialDateText(serial);
        return fromSerial.isEmpty() ? QDateTime() : QDateTime::fromString(fromSerial, u"yyyy-MM-dd hh:mm:ss"_s);
    }
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    // Either a date alone, or a date and a time separated by one gap; anything more is refused.
    if (parts.isEmpty() || parts.size() > 2)
        return QDateTime();
    const QStringList ymd = parts.first().split(u'-');
    if (ymd.size() != 3)
        return QDateTime();
    bool okY = false, okM = false, okD = false;
    const int y = ymd.at(0).toInt(&okY), m = ymd.at(1).toInt(&okM), d = ymd.at(2).toInt(&okD);
    // The year must have exactly four digits. Month and day may have any number of digits and are
    // checked by QDate.
    if (!okY || !okM || !okD || ymd.at(0).size() != 4)
        return QDateTime();
    const QDate date(y, m, d);
    if (!date.isValid())
        return QDateTime();
    QTime time(0, 0);
    if (parts.size() == 2) {
        const QStringList hms = parts.at(1).split(u':');
        // Accepts h:mm or h:mm:ss; QTime rejects values out of range.
        if (hms.size() < 2 || hms.size() > 3)
            return QDateTime();
        bool okH = false, okMin = false, okS = true;
        const int h = hms.at(0).toInt(&okH), mi = hms.at(1).toInt(&okMin);
        const int s = hms.size() == 3 ? hms.at(2).toInt(&okS) : 0;
        time = QTime(h, mi, s);
        if (!okH || !okMin || !okS || !time.isValid())
            return QDateTime();
    }
    return QDateTime(date, time);
}

bool ParseCents(const QString &input, qint64 *cents)
{
    QString text = input;
    // Currency signs, 元 and byte-order marks are removed before the number is parsed.
    text.remove(u'¥').remove(u'￥').remove(u'元').remove(QChar(0xFEFF));
    text = text.trimmed();
    // Accounting notation for a negative amount: (12.34)
    bool negative = false;
    // Accounting brackets mean negative: "(12.34)" gives -1234. A leading "+" is dropped.
    if (text.startsWith(u'(') && text.endsWith(u')')) {
        negative = true;
        text = text.mid(1, text.size() - 2).trimmed();
    }
    if (text.startsWith(u'+'))
        text = text.mid(1).trimmed();
    const InputText::DecimalInput parsed = InputText::ParseAmount(text);
    if (!parsed.ok())
        return false;
    // Rounded to the nearest cent, so a value like 0.1, which is not exact in binary, still gives
    // 10.
    const qint64 value = std::llround(parsed.value * 100.0);
    *cents = negative ? -value : value;
    return true;
}

QString CentsText(qint64 cents)
{
    // For example, -5 gives "-0.05" and 123456 gives "1234.56".
    const qint64 magnitude = cents < 0 ? -cents : cents;
    return (cents < 0 ? u"-"_s : QString()) + QString::number(magnitude / 100) + u'.'
           + QString::number(magnitude % 100).rightJustified(2, u'0');
}

QStringList TrimmedCells(const TRow &row)
{
    QStringList cells;
    for (const QString &c : row.cells)
        cells << c.trimmed();
    // Only trailing empty cells are dropped; empty cells inside the row are kept.
    while (!cells.isEmpty() && cells.last().isEmpty())
        cells.removeLast();
    return cells;
}

int GuessHeaderRow(const QList<TRow> &rows)
{
    int best = -1;
    qsizetype bestCount = 0;
    // Picks the row with the most non-blank cells among the first 200, keeping the earliest on a
    // tie. Returns -1 when there are no rows or all of them are blank.
    for (int i = 0; i < rows.size() && i < kHeaderSearchRows; ++i) {
        const qsizetype filled = std::count_if(rows.at(i).cells.cbegin(), rows.at(i).cells.cend(),
                                               [](const QString &c) { return !c.trimmed().isEmpty(); });
        if (filled > bestCount) {
            best = i;
            bestCount = filled;
        }
    }
    return best;
}

// --- bills ------------------------------------------------------------------------------------

bool ReadBillRows(const QList<TRow> &rows, Source source, const TColumnMap &map, TBill *bill, QString *error)
{
    *bill = TBill();
    Layout layout;
    int header = -1;
    // The first row within kHeaderSearchRows that matches a known layout becomes the header.
    for (int i = 0; i < rows.size() && i < kHeaderSearchRows && header < 0; ++i) {
        if (knownLayout(headerKeys(rows.at(i)), &layout))
            header = i;
    }
    // With Source::Csv a known header is set aside, and the caller's column map decides
    // everything.
    if (header >= 0 && source == Source::Csv)
        header = -1; // the person maps the columns himself
    if (header < 0) {
        if (source == Source::Alipay || source == Source::WeChat)
            return fail(error, source == Source::Alipay ? tr("不是支付宝账单：找不到支付宝账单的表头行")
                                                        : tr("不是微信支付账单：找不到微信支付账单的表头行"));
        // Without a known layout, a mapping for both date and amount is required.
        if (!map.contains(u"date"_s) || !map.contains(u"amount"_s))
            return fail(error, tr("不是支付宝或微信支付账单：请指定日期列和金额列"));
        // The header row: the first that holds every mapped column.
        QStringList wanted;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            wanted << headerKey(it.value());
        // The header is the first row, searched without the 200-row limit, that holds every mapped
        // header. Both sides are compared through headerKey.
        for (int i = 0; i < rows.size() && header < 0; ++i) {
            const QStringList keys = headerKeys(rows.at(i));
            if (std::all_of(wanted.cbegin(), wanted.cend(), [&keys](const QString &w) { return keys.contains(w); }))
                header = i;
        }
        if (header < 0) {
            QStringList absent;
            // The error lists the mapped headers that are missing from the fullest row, as the
            // closest candidate for the header.
            const QStringList keys = GuessHeaderRow(rows) >= 0 ? headerKeys(rows.at(GuessHeaderRow(rows)))
                                                                : QStringList();
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                if (!keys.contains(headerKey(it.value())))
                    absent << it.value();
            }
            return fail(error, tr("找不到这些列的表头：%1").arg(absent.join(u"、"_s)));
        }
        const QStringList keys = headerKeys(rows.at(header));
        const auto col = [&](const QString &field) {
            return map.contains(field) ? int(keys.indexOf(headerKey(map.value(field)))) : -1;
        };
        layout = Layout();
        layout.source = Source::Csv;
        layout.title = u"CSV/Excel"_s;
        layout.time = col(u"date"_s);
        layout.amount = col(u"amount"_s);
        layout.direction = col(u"direction"_s);
        layout.counterparty = col(u"counterparty"_s);
        layout.note = col(u"note"_s);
        layout.trade = col(u"trade"_s);
        // With no direction column the sign of the amount decides: a negative amount is an
        // expense, anything else income.
        layout.signedAmount = layout.direction < 0;
        layout.csvDirection = true;
    } else if (source != Source::Auto && source != layout.source) {
        return fail(error, tr("不是%1账单：这是%2账单")
                               .arg(source == Source::Alipay ? tr("支付宝") : tr("微信支付"), layout.title));
    }
    // Only time and time2 count here; time3 alone does not satisfy the check.
    if (layout.time < 0 && layout.time2 < 0)
        return fail(error, lineText(rows.at(header).line) + tr("表头中没有交易时间列"));
    if (layout.amount < 0)
        return fail(error, lineText(rows.at(header).line) + tr("表头中没有金额列"));

    bill->source = layout.source;
    bill->title = layout.title;
    bill->headerLine = rows.at(header).line;
    bill->headers = TrimmedCells(rows.at(header));

    // A table without trade numbers: each row is known by what it says, and by how many equal
    // rows came before it.
    QHash<QString, int> seen;
    for (int i = header + 1; i < rows.size(); ++i) {
        const TRow &row = rows.at(i);
        // For payment bills a row starting with "---" ends the table; a CSV table is read to its
        // last row.
        if (layout.source != Source::Csv && isClosingRow(row))
            break;
        if (isEmptyRow(row))
            continue;
        TTransaction t;
        t.line = row.line;
        QString timeText;
        // The first non-empty time cell wins. Absent columns (-1) read as empty.
        for (const int c : {layout.time, layout.time2, layout.time3}) {
            timeText = cellText(row, c);
            if (!timeText.isEmpty())
                break;
        }
        t.time = ParseDateTime(timeText);
        // A single bad row fails the whole bill, and the message names its line.
        if (!t.time.isValid())
            return fail(error, lineText(row.line)
                                   + (timeText.isEmpty() ? tr("没有交易时间") : tr("无法读取日期“%1”").arg(timeText)));
        const QString amountText = cellText(row, layout.amount);
        qint64 cents = 0;
        if (!ParseCents(amountText, &cents))
            return fail(error, lineText(row.line) + tr("无法读取金额“%1”").arg(amountText));
        // The amount is kept as a magnitude; its sign lives in the direction, or for signed CSV
        // amounts in the key below.
        t.cents = cents < 0 ? -cents : cents;
        const QString directionText = cellText(row, layout.direction);
        if (layout.signedAmount)
            t.direction = cents < 0 ? Direction::Expense : Direction::Income;
        else
            t.direction = directionOf(directionText, layout.csvDirection);
        if (layout.refunded >= 0) {
            const QString refundedText = cellText(row, layout.refunded);
            qint64 refunded = 0;
            // An empty refund cell means nothing refunded; text that cannot be parsed fails the
            // bill.
            if (!refundedText.isEmpty() && !ParseCents(refundedText, &refunded))
                return fail(error, lineText(row.line) + tr("无法读取退款金额“%1”").arg(refundedText));
            t.refundedCents = refunded < 0 ? -refunded : refunded;
        }
        t.category = cellText(row, layout.category);
        t.counterparty = cellText(row, layout.counterparty);
        t.goods = cellText(row, layout.goods);
        t.note = cellText(row, layout.note);
        t.status = cellText(row, layout.status);
        t.fundStatus = cellText(row, layout.fundStatus);
        t.trade = cellText(row, layout.trade);
        // Falls back to the merchant's order number when there is no trade number.
        if (t.trade.isEmpty())
            t.trade = cellText(row, layout.trade2);
        if (t.trade.isEmpty()) {
            // The key is built from time, signed amount, raw direction, counterparty, goods and
            // note, and a counter is appended. Two identical rows get "#1" and "#2", so the same
            // file always yields the same ids in the same order.
            const QString key = u"行:"_s + t.time.toString(u"yyyy-MM-dd hh:mm:ss"_s) + u'|'
                                + (cents < 0 ? u"-"_s : QString()) + CentsText(t.cents) + u'|' + directionText + u'|'
                                + t.counterparty + u'|' + t.goods + u'|' + t.note;
            t.trade = key + u'#' + QString::number(++seen[key]);
        }
        // Only payment bills mark refunds; CSV rows never do.
        t.refund = layout.source != Source::Csv && isRefundRow(t.category, t.status);
        bill->transactions.append(t);
    }
    return true;
}

bool ReadBill(const QByteArray &data, Source source, const TColumnMap &map, TBill *bill, QString *error)
{
    QList<TRow> rows;
    if (!ReadTable(data, &rows, error))
        return false;
    return ReadBillRows(rows, source, map, bill, error);
}

namespace {

// The direction of a 不计收支 row the person imports: by the fund status, else by what it is.
Direction neutralDirection(const TTransaction &t)
{
    // The fund status decides first, then words in category, goods and counterparty. The expense
    // words are tried before the income words, and expense is the fallback.
    if (t.fundStatus.contains(u"收入"_s))
        return Direction::Income;
    if (t.fundStatus.contains(u"支出"_s))
        return Direction::Expense;
    const QString text = t.category + u' ' + t.goods + u' ' + t.counterparty;
    for (const QString &w : {u"提现"_s, u"转出"_s, u"还款"_s, u"转账到"_s})
        if (text.contains(w))
            return Direction::Expense;
    for (const QString &w : {u"充值"_s, u"转入"_s, u"收益"_s, u"退款"_s, u"收款"_s})
        if (text.contains(w))
            return Direction::Income;
    return Direction::Expense;
}

QString remarkOf(const TTransaction &t)
{
    // Goods and note are joined: "A" and "B" give "A；B". A note equal to the goods appears once.
    if (t.goods.isEmpty())
        return t.note;
    if (t.note.isEmpty() || t.note == t.goods)
        return t.goods;
    return t.goods + u"；"_s + t.note;
}

} // namespace

QList<TEntry> Entries(const TBill &bill)
{
    // Trades that have refund rows of their own: their 成功退款 figure is not made into a
    // second refund. Alipay numbers a refund after its trade ("trade_refund").
    QSet<QString> refundRowTrades;
    for (const TTransaction &t : bill.transactions) {
        // The part before the first '_' is kept: "T1_R2" gives "T1", and a trade without '_' stays
        // whole.
        if (t.refund)
            refundRowTrades.insert(t.trade.section(u'_', 0, 0));
    }
    QList<TEntry> entries;
    entries.reserve(bill.transactions.size());
    for (const TTransaction &t : bill.transactions) {
        TEntry e;
        e.line = t.line;
        e.date = t.time.date();
        e.cents = t.cents;
        e.direction = t.direction;
        e.refund = t.refund;
        e.trade = t.trade;
        e.category = t.category;
        e.counterparty = t.counterparty;
        e.remark = remarkOf(t);
        const Status status = ClassifyStatus(t.status);
        // Checked in this order: status, zero amount, refund, neutral. An entry that is not
        // skipped here keeps TEntry's default action.
        if (status == Status::Closed) {
            e.action = TEntry::Action::Skip;
            e.reason = tr("交易关闭或失败（%1）").arg(t.status);
        } else if (status == Status::Pending) {
            e.action = TEntry::Action::Skip;
            e.reason = tr("交易尚未完成（%1）").arg(t.status);
        } else if (status == Status::Unknown) {
            e.action = TEntry::Action::Skip;
            e.reason = tr("交易状态不明（%1）").arg(t.status);
        } else if (t.cents == 0) {
            e.action = TEntry::Action::Skip;
            e.reason = tr("金额为零");
        } else if (t.refund) {
            // Money coming back: income unless the bill itself calls it an expense.
            e.direction = t.direction == Direction::Expense ? Direction::Expense : Direction::Income;
        } else if (t.direction == Direction::Neutral) {
            e.action = TEntry::Action::Skip;
            e.reason = tr("不计收支");
            // A neutral row is skipped, but it may be brought in by the user with the direction
            // neutralDirection guesses.
            e.includable = true;
            e.includeAs = neutralDirection(t);
        }
        entries.append(e);
        // A second entry records money refunded on a completed, non-neutral trade that is not a
        // refund itself and has no refund row of its own. It runs opposite to the trade, so an
        // expense's refund is income. It follows its trade's entry, and "#退款" keeps its id
        // distinct.
        if (status == Status::Completed && t.refundedCents > 0 && !t.refund && t.direction != Direction::Neutral
            && !refundRowTrades.contains(t.trade)) {
            TEntry r = e;
            r.action = TEntry::Action::Import;
            r.reason.clear();
            r.refund = true;
            r.cents = t.refundedCents;
            r.direction = t.direction == Direction::Expense ? Direction::Income : Direction::Expense;
            r.trade = t.trade + u"#退款"_s;
            r.remark = tr("退款：") + e.remark;
            entries.append(r);
        }
    }
    return entries;
}

} // namespace BillReader
