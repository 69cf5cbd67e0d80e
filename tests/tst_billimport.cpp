/*
 * Tests the bill reader and the importer built on it, from raw bytes up to written vouchers. The
 * reading tests call BillReader directly: text decoding, CSV and XLSX cell splitting, amount and
 * date parsing, status classification, and the messages a bad bill is refused with. The import
 * tests run against a fresh data set that init makes for each test, either through the admin
 * tool's import command or in process through TBillImport over a TShareDM. Their results are
 * checked with scalar counts on a raw connection. In-process imports go ReadBill, then Prepare,
 * then Write, and a refused or cancelled write must leave MoneyRecord and ImportRecord empty.
 */
#include "BillImport.h"
#include "BillReader.h"
#include "DataModule.h"
#include "Schema.h"
#include "TestSupport.h"
#include "Totals.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;
using BillReader::Direction;
using TestSupport::RunAdmin;
using TestSupport::TProgramFolder;

namespace {

// Builds a sample's path under the bills folder of the directory named by QY_TEST_DATA; whether
// the file exists is not checked here.
QString sample(const QString &name)
{
    return qEnvironmentVariable("QY_TEST_DATA") + u"/bills/"_s + name;
}

// Reads a whole sample; a file that cannot be opened yields an empty array, so a missing sample
// reaches the test as an empty bill.
QByteArray sampleBytes(const QString &name)
{
    QFile f(sample(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each private slot is one QtTest case; a slot ending in _data feeds rows to the slot of the same
// name without the suffix.
class TestBillImport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs every test function once for each global row added here, and init's server check
    // relies on knowing which engine the current row uses.
    void initTestCase_data() { TestSupport::AddEngines(); }
    void init();
    void decodeText_data();
    void decodeText();
    void csvCellsAndLines();
    void parseFields_data();
    void parseFields();
    void statuses_data();
    void statuses();
    void xlsxCells();
    void refusals_data();
    void refusals();
    void crashersAreRefusedCleanly();
    void adminImport_data();
    void adminImport();
    void adminImportWritesVouchers();
    void adminRefusals_data();
    void adminRefusals();
    void dryRunWritesNothing();
    void rulesAndDefaults();
    void totalsStayExact();
    void deletedVoucherTakesItsTrade();
    void upgradeBringsTheTradeTable();
    void manyRowsInOneTransaction();

private:
    // Runs one SQL query on a new raw connection to the current data set and returns its first
    // value as an integer.
    qint64 scalar(const QString &sql);
    // Owns the data set that init makes fresh for each test; assigning a new one drops the
    // previous one.
    std::unique_ptr<TestSupport::TDataSet> m_set;
    // Points into m_set, so it is valid only while that data set lives.
    const TProgramFolder *m_folder = nullptr;
};

void TestBillImport::init()
{
    // Reading a bill touches no data: the same on either engine.
    static const QByteArrayList readingOnly = {"decodeText", "csvCellsAndLines", "parseFields", "statuses",
                                               "xlsxCells", "refusals", "crashersAreRefusedCleanly"};
    // The reading tests touch no database, so on a server engine they are skipped rather than run
    // a second time for the same result.
    if (TestSupport::OnServer() && readingOnly.contains(QTest::currentTestFunction()))
        QSKIP("reads bills only: the same on either engine");
    // Settings are reset before the data set is made, so choices saved by one test, as
    // rulesAndDefaults does, don't carry into the next.
    TestSupport::ResetSettings();
    m_set = std::make_unique<TestSupport::TDataSet>();
    // A data set that cannot be set up here skips the test with its own reason instead of failing
    // it.
    if (!m_set->isValid())
        QSKIP(qPrintable(m_set->reason()));
    m_folder = &m_set->folder();
    QString error;
    // Creating the data file or database must succeed before any test body runs; the error text is
    // shown if it doesn't.
    QVERIFY2(m_set->create(&error), qPrintable(error));
}

qint64 TestBillImport::scalar(const QString &sql)
{
    // A new connection for each call, so each count sees what the admin tool or an in-process
    // import has committed.
    TestSupport::RawConnection raw(m_set->target());
    return raw.scalar(sql).toLongLong();
}

void TestBillImport::decodeText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    // The same text is expected back from plain UTF-8 and from UTF-8 with a byte order mark, so
    // the mark must be stripped, not kept as a character.
    const QString text = u"交易时间,金额\n2024-01-05,¥1.00"_s;
    QTest::newRow("utf-8") << text.toUtf8() << true << text;
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << true << text;
    // 支付宝 in GB18030 (GBK's bytes), and a four-byte GB18030 sequence (U+20AC is 0xA2E3; 𠀀 four bytes).
    QTest::newRow("gb18030") << QByteArray("\xD6\xA7\xB8\xB6\xB1\xA6,\x95\x32\x82\x36") << true << u"支付宝,𠀀"_s;
    // A byte order mark selects UTF-16, and the mark itself is not part of the decoded text.
    QTest::newRow("utf-16 bom") << QByteArray("\xFF\xFE\x2F\x65\xD8\x4E") << true << u"支付"_s;
    // Bytes that fit no accepted encoding must fail, and so must ASCII that ends in a stray byte;
    // both errors mention 编码.
    QTest::newRow("not text") << QByteArray("\x80\xFF\x00\x01", 4) << false << QString();
    QTest::newRow("lone lead byte") << QByteArray("abc\xFF") << false << QString();
}

void TestBillImport::decodeText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QString decoded, error;
    // DecodeText reports success by its return value; on failure only the error text is checked,
    // not the decoded string.
    QCOMPARE(BillReader::DecodeText(bytes, &decoded, &error), ok);
    if (ok)
        QCOMPARE(decoded, text);
    else
        QVERIFY(error.contains(u"编码"_s));
}

void TestBillImport::csvCellsAndLines()
{
    // Covers quoted cells with commas and doubled quotes, a CRLF line end, a blank line, a quoted
    // line break and an empty quoted last cell.
    const QList<BillReader::TRow> rows =
        BillReader::SplitCsv(u"a, b ,\"c,\"\"d\"\"\"\r\n\r\n\"two\nlines\",x\nlast,\"\""_s);
    // The blank line counts as a row of its own, which gives four rows from five physical lines.
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows.at(0).line, 1);
    // Unquoted spaces are kept as they are, and a doubled quote inside quotes becomes one quote.
    QCOMPARE(rows.at(0).cells, (QStringList{u"a"_s, u" b "_s, u"c,\"d\""_s}));
    QCOMPARE(rows.at(1).line, 2);
    QCOMPARE(rows.at(2).line, 3);
    QCOMPARE(rows.at(2).cells, (QStringList{u"two\nlines"_s, u"x"_s}));
    // The row after a cell with a line break starts on the physical line after it.
    QCOMPARE(rows.at(3).line, 5);
    // An empty quoted cell at the end of the input still yields a cell, which compares equal to an
    // empty string.
    QCOMPARE(rows.at(3).cells, (QStringList{u"last"_s, QString()}));
}

void TestBillImport::parseFields_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("amountOk");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QDateTime>("time");
    // Surrounding spaces, the tab and the yuan sign are dropped, so 12.34 becomes 1234 cents.
    QTest::newRow("yuan sign") << u" ¥12.34\t"_s << true << qint64(1234) << u"2024-01-05 09:12:30"_s
                               << QDateTime(QDate(2024, 1, 5), QTime(9, 12, 30));
    // Grouping commas are removed and a one-digit fraction is scaled, so -1,200.5 becomes -120050
    // cents; a date with no time gets midnight.
    QTest::newRow("grouped, negative") << u"-1,200.5"_s << true << qint64(-120050) << u"2024/7/1"_s
                                       << QDateTime(QDate(2024, 7, 1), QTime(0, 0));
    // Parentheses mark a negative amount, so (3.00) gives -300; the year, month and day form with
    // an hour and minute also parses.
    QTest::newRow("accounting") << u"(3.00)"_s << true << qint64(-300) << u"2024年3月4日 8:05"_s
                                << QDateTime(QDate(2024, 3, 4), QTime(8, 5));
    // Half a cent rounds up, so 1.005 with the 元 suffix gives 101 cents; a bare number is read as
    // a day serial, and its .5 gives the 12:00 time.
    QTest::newRow("rounded once") << u"1.005元"_s << true << qint64(101) << u"45414.5"_s
                                  << QDateTime(QDate(2024, 5, 2), QTime(12, 0));
    // A leading plus is accepted and 7 means 700 cents; eight digits read as a date, a leap day
    // included.
    QTest::newRow("digits date") << u"+7"_s << true << qint64(700) << u"20240229"_s
                                 << QDateTime(QDate(2024, 2, 29), QTime(0, 0));
    // Amounts in words, amounts that are too large and empty text all fail; dates that don't exist
    // or are words come back as an invalid QDateTime.
    QTest::newRow("words") << u"十二元"_s << false << qint64(0) << u"昨天"_s << QDateTime();
    QTest::newRow("too large") << u"100000000000"_s << false << qint64(0) << u"2023-02-29"_s << QDateTime();
    QTest::newRow("empty") << QString() << false << qint64(0) << u"2024-01-05 25:00:00"_s << QDateTime();
}

void TestBillImport::parseFields()
{
    QFETCH(QString, amount);
    QFETCH(bool, amountOk);
    QFETCH(qint64, cents);
    QFETCH(QString, date);
    QFETCH(QDateTime, time);
    qint64 parsed = 0;
    // When parsing fails the cents value is not checked, so nothing is required of what ParseCents
    // leaves in it.
    QCOMPARE(BillReader::ParseCents(amount, &parsed), amountOk);
    if (amountOk)
        QCOMPARE(parsed, cents);
    // ParseDateTime has no failure flag: an invalid QDateTime is how it refuses.
    QCOMPARE(BillReader::ParseDateTime(date), time);
}

void TestBillImport::statuses_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("kind");
    const auto completed = int(BillReader::Status::Completed);
    // Refund and withdrawal statuses count as completed, and so does an empty status.
    for (const QString &s : {u"交易成功"_s, u"支付成功"_s, u"已收钱"_s, u"已存入零钱"_s, u"对方已收钱"_s, u"已转账"_s,
                             u"已全额退款"_s, u"已退款(￥5.00)"_s, u"退款成功"_s, u"提现已到账"_s, QString()})
        QTest::newRow(qPrintable(u"completed "_s + s)) << s << completed;
    // These are classified as closed; adminImport shows closed rows being skipped, with the status
    // quoted in brackets.
    for (const QString &s : {u"交易关闭"_s, u"支付失败"_s, u"已退还"_s, u"对方已退还"_s})
        QTest::newRow(qPrintable(u"closed "_s + s)) << s << int(BillReader::Status::Closed);
    // Statuses still waiting for payment, delivery or a refund are pending.
    for (const QString &s : {u"等待付款"_s, u"等待确认收货"_s, u"退款中"_s})
        QTest::newRow(qPrintable(u"pending "_s + s)) << s << int(BillReader::Status::Pending);
    // A status not on any of the lists must come back as Unknown rather than be matched into one
    // of the other kinds.
    QTest::newRow("unknown") << u"神秘状态"_s << int(BillReader::Status::Unknown);
}

void TestBillImport::statuses()
{
    QFETCH(QString, status);
    QFETCH(int, kind);
    QCOMPARE(int(BillReader::ClassifyStatus(status)), kind);
}

void TestBillImport::xlsxCells()
{
    QList<BillReader::TRow> rows;
    QString error;
    // ReadXlsx fills rows from the sheet; its error text is shown if it refuses.
    QVERIFY2(BillReader::ReadXlsx(sampleBytes(u"wechat.xlsx"_s), &rows, &error), qPrintable(error));
    QCOMPARE(rows.size(), 20);
    // Row 6 of the sheet is empty and has no cells; row numbers are the sheet's.
    QCOMPARE(rows.at(13).line, 14);
    QCOMPARE(rows.at(13).cells.at(5), u"金额(元)"_s); // a shared string
    QCOMPARE(rows.at(14).cells.at(0), u"2024-05-02 08:30:00"_s); // a date serial with a date style
    QCOMPARE(rows.at(14).cells.at(3), u"包子,豆浆"_s); // an inline string
    QVERIFY2(BillReader::ReadXlsx(sampleBytes(u"bank.xlsx"_s), &rows, &error), qPrintable(error));
    // Numeric cells come out as plain text, with no trailing zero (88.8) and the sign kept (-20);
    // a date cell gets a midnight time.
    QCOMPARE(rows.at(1).cells, (QStringList{u"2024-08-01 00:00:00"_s, u"88.8"_s, u"客户乙"_s, u"零售"_s}));
    QCOMPARE(rows.at(2).cells.at(1), u"-20"_s);
}

void TestBillImport::refusals_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("message");
    // Each row pairs raw bytes and a column map with part of the expected refusal; an empty map
    // leaves the reader to recognise the format by itself.
    QTest::newRow("damaged xlsx") << sampleBytes(u"damaged.xlsx"_s) << QString() << u"压缩包已损坏"_s;
    QTest::newRow("bad amount") << sampleBytes(u"bad-amount.csv"_s) << u"date=日期,amount=金额"_s
                                << u"第 3 行：无法读取金额“十二元”"_s;
    QTest::newRow("bad date") << u"日期,金额\n2024-01-01,1\n2024-13-01,2\n"_s.toUtf8() << u"date=日期,amount=金额"_s
                              << u"第 3 行：无法读取日期“2024-13-01”"_s;
    // A mapped column that the header lacks is named in the message.
    QTest::newRow("missing column") << u"日期,金额\n2024-01-01,1\n"_s.toUtf8() << u"date=日期,amount=数额"_s
                                    << u"数额"_s;
    // A plain CSV with no column map is refused, because nothing says which columns hold the date
    // and the amount.
    QTest::newRow("no map") << u"日期,金额\n2024-01-01,1\n"_s.toUtf8() << QString() << u"请指定日期列和金额列"_s;
    // These leading bytes must be recognised and refused with a message that names .xls.
    QTest::newRow("old excel") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") << QString() << u".xls"_s;
    QTest::newRow("empty") << QByteArray() << QString() << u"空"_s;
    // A WeChat row whose time was cut off.
    QByteArray wechat = sampleBytes(u"wechat.csv"_s);
    wechat.replace("2024-05-04 10:00:00", "");
    QTest::newRow("wechat row without time") << wechat << QString() << u"第 17 行：没有交易时间"_s;
}

void TestBillImport::refusals()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, map);
    QFETCH(QString, message);
    BillReader::TColumnMap columns;
    QString error;
    // Even an empty map must parse, so every row reaches ReadBill and fails there.
    QVERIFY(BillReader::ParseColumnMap(map, &columns, &error));
    BillReader::TBill bill;
    // Source::Auto lets the reader choose the format from the content.
    QVERIFY(!BillReader::ReadBill(data, BillReader::Source::Auto, columns, &bill, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
}

void TestBillImport::crashersAreRefusedCleanly()
{
    // Inputs the fuzzers found: each is read or refused, never more.
    const QDir dir(qEnvironmentVariable("QY_TEST_DATA") + u"/bills/crashers"_s);
    // Every file in the folder is tried, whatever its name or extension.
    const QStringList files = dir.entryList(QDir::Files);
    for (const QString &name : files) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll();
        BillReader::TBill bill;
        QString error;
        // A bill that reads must also get through Entries, and a refused one must say why.
        if (BillReader::ReadBill(data, BillReader::Source::Auto, {}, &bill, &error))
            BillReader::Entries(bill);
        else
            QVERIFY2(!error.isEmpty(), qPrintable(name));
    }
}

void TestBillImport::adminImport_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("skipped");
    // The summary line gives counts and money totals, followed by one line for each skipped row
    // with its line number and reason.
    QTest::newRow("alipay web") << u"alipay-web.csv"_s << QStringList()
                                << u"imported 6, duplicates 0, skipped 2, refunds 2, income 168.00, expense 550.00"_s
                                << QStringList{u"line 8: 交易关闭或失败（交易关闭）"_s, u"line 9: 不计收支"_s};
    QTest::newRow("alipay app") << u"alipay-app.csv"_s << QStringList{u"--format"_s, u"alipay"_s}
                                << u"imported 3, duplicates 0, skipped 2, refunds 1, income 112.00, expense 12.00"_s
                                << QStringList{u"line 21: 不计收支"_s, u"line 22: 交易关闭或失败（交易关闭）"_s};
    const QString wechat = u"imported 4, duplicates 0, skipped 2, refunds 1, income 140.00, expense 35.50"_s;
    const QStringList wechatSkipped = {u"line 19: 不计收支"_s, u"line 20: 交易关闭或失败（已退还）"_s};
    QTest::newRow("wechat csv") << u"wechat.csv"_s << QStringList{u"--format"_s, u"wechat"_s} << wechat
                                << wechatSkipped;
    QTest::newRow("wechat xlsx") << u"wechat.xlsx"_s << QStringList() << wechat << wechatSkipped;
    QTest::newRow("bank gb18030")
        << u"bank-gb18030.csv"_s
        << QStringList{u"--format"_s, u"csv"_s, u"--map"_s,
                       u"date=记账日期,amount=金额,counterparty=对方户名,note=摘要,trade=流水号"_s}
        << u"imported 2, duplicates 0, skipped 1, refunds 0, income 1200.00, expense 300.00"_s
        << QStringList{u"line 6: 金额为零"_s};
    QTest::newRow("plain utf-8 without trade numbers")
        << u"plain-utf8.csv"_s
        << QStringList{u"--map"_s, u"date=日期,amount=金额,direction=收/支,counterparty=对方,note=说明"_s}
        << u"imported 3, duplicates 0, skipped 0, refunds 0, income 100.00, expense 12.50"_s << QStringList();
    QTest::newRow("xlsx signed amounts")
        << u"bank.xlsx"_s << QStringList{u"--map"_s, u"date=交易日期,amount=金额,counterparty=对方,note=摘要"_s}
        << u"imported 2, duplicates 0, skipped 0, refunds 0, income 88.80, expense 20.00"_s << QStringList();
}

void TestBillImport::adminImport()
{
    QFETCH(QString, file);
    QFETCH(QStringList, options);
    QFETCH(QString, summary);
    QFETCH(QStringList, skipped);
    // Options come after the target, file and book, so a row can add --format or --map without
    // repeating the rest.
    const QStringList args =
        QStringList{u"import"_s, m_set->target(), sample(file), u"--book"_s, u"日常账簿"_s} + options;
    TestSupport::AdminResult r = RunAdmin(args);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Standard output is the summary line and then the skipped lines, each ending in a newline.
    QCOMPARE(r.out, (QStringList{summary} + skipped).join(u'\n') + u'\n');
    // The second word of the summary is the imported count: for "imported 6, ..." section gives
    // "6," and removing the comma leaves 6.
    const int written = summary.section(u' ', 1, 1).remove(u',').toInt();
    QCOMPARE(scalar(u"select count(*) from MoneyRecord"_s), written);
    // Each written voucher gets exactly one import record, which carries its trade number.
    QCOMPARE(scalar(u"select count(*) from ImportRecord"_s), written);

    // The same file again adds nothing.
    r = RunAdmin(args);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // On the rerun every earlier import counts as a duplicate and the same rows are skipped again,
    // while refunds, income and expense drop to zero.
    QVERIFY2(r.out.startsWith(u"imported 0, duplicates %1, skipped %2, refunds 0, income 0.00, expense 0.00\n"_s.arg(
                 written)
                                  .arg(skipped.size())),
             qPrintable(r.out));
    QCOMPARE(scalar(u"select count(*) from MoneyRecord"_s), written);
}

void TestBillImport::adminImportWritesVouchers()
{
    // --user sets who is recorded in MoneyAdmin; without it the last check in this test shows 管理员.
    TestSupport::AdminResult r = RunAdmin({u"import"_s, m_set->target(), sample(u"alipay-web.csv"_s), u"--book"_s,
                                           u"日常账簿"_s, u"--user"_s, u"出纳"_s});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    TestSupport::RawConnection raw(m_set->target());
    QSqlQuery q(raw.db());
    // The join pairs each voucher with its import record, so source and trade number appear in the
    // same row.
    QVERIFY(q.exec(u"select MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneyUser, MoneySum, MoneyReason, MoneyPay,"
                   " MoneyRemark, MoneyAdmin, ImportSource, ImportTrade from MoneyRecord join ImportRecord on"
                   " ImportMoney = MoneyIndex order by MoneyIndex"_s));
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int c = 0; c < 12; ++c)
            cells << q.value(c).toString();
        rows << cells.join(u'|');
    }
    // Serials are SZ, the date and a three-digit count per day, so the second voucher on
    // 2024-01-09 ends in 002. Each refund is written as its own income voucher, and every
    // voucher's trade number differs from the others.
    QCOMPARE(rows,
             (QStringList{
                 u"SZ-20240105001|财务支出|2024-01-05|日常账簿|鲜果批发行|320|其他支出|支付宝|进货：苹果两箱|出纳|alipay|2024010522001100001"_s,
                 u"SZ-20240106001|财务收入|2024-01-06|日常账簿|张三|88|其他收入|支付宝|水果礼盒；老客户|出纳|alipay|2024010622001100002"_s,
                 u"SZ-20240109001|财务支出|2024-01-09|日常账簿|包装材料厂|200|其他支出|支付宝|纸箱；部分退货|出纳|alipay|2024010922001100005"_s,
                 u"SZ-20240109002|财务收入|2024-01-09|日常账簿|包装材料厂|50|其他收入|支付宝|退款：纸箱；部分退货|出纳|alipay|2024010922001100005#退款"_s,
                 u"SZ-20240110001|财务支出|2024-01-10|日常账簿|五金店|30|其他支出|支付宝|螺丝刀|出纳|alipay|2024011022001100006"_s,
                 u"SZ-20240111001|财务收入|2024-01-11|日常账簿|五金店|30|其他收入|支付宝|退款-螺丝刀|出纳|alipay|2024011022001100006_1"_s,
             }));
    // 支付宝 is on the starter list; 微信 is added to it by the first WeChat import.
    QCOMPARE(raw.scalar(u"select count(*) from Parameter where ParameterName='支付方式' and ParameterValue='微信'"_s)
                 .toInt(),
             0);
    // Run without --user, so the last check can count vouchers recorded as made by 管理员.
    r = RunAdmin({u"import"_s, m_set->target(), sample(u"wechat.csv"_s), u"--book"_s, u"日常账簿"_s});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(raw.scalar(u"select count(*) from Parameter where ParameterName='支付方式' and ParameterValue='微信'"_s)
                 .toInt(),
             1);
    // All four WeChat vouchers use the newly added payment method.
    QCOMPARE(raw.scalar(u"select count(*) from MoneyRecord where MoneyPay='微信' and MoneyAdmin='管理员'"_s).toInt(), 4);
}

void TestBillImport::adminRefusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("damaged") << QStringList{sample(u"damaged.xlsx"_s), u"--book"_s, u"日常账簿"_s} << 1
                             << u"压缩包已损坏"_s;
    QTest::newRow("bad amount") << QStringList{sample(u"bad-amount.csv"_s), u"--book"_s, u"日常账簿"_s, u"--map"_s,
                                               u"date=日期,amount=金额,direction=收/支"_s}
                                << 1 << u"第 3 行"_s;
    QTest::newRow("wrong format") << QStringList{sample(u"wechat.csv"_s), u"--book"_s, u"日常账簿"_s, u"--format"_s,
                                                 u"alipay"_s}
                                  << 1 << u"不是支付宝账单"_s;
    QTest::newRow("csv without map") << QStringList{sample(u"plain-utf8.csv"_s), u"--book"_s, u"日常账簿"_s} << 1
                                     << u"请指定日期列和金额列"_s;
    QTest::newRow("no such book") << QStringList{sample(u"wechat.csv"_s), u"--book"_s, u"没有的账簿"_s} << 1
                                  << u"没有这个账簿"_s;
    QTest::newRow("no create right") << QStringList{sample(u"wechat.csv"_s), u"--book"_s, u"日常账簿"_s, u"--user"_s,
                                                    u"审查员"_s}
                                     << 1 << u"【单据新增】"_s;
    QTest::newRow("no book option") << QStringList{sample(u"wechat.csv"_s)} << 2 << u"用法"_s;
    QTest::newRow("unknown format") << QStringList{sample(u"wechat.csv"_s), u"--book"_s, u"日常账簿"_s, u"--format"_s,
                                                   u"paypal"_s}
                                    << 2 << u"--format"_s;
    QTest::newRow("unknown map field") << QStringList{sample(u"wechat.csv"_s), u"--book"_s, u"日常账簿"_s, u"--map"_s,
                                                      u"when=日期"_s}
                                       << 2 << u"when"_s;
}

void TestBillImport::adminRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // The user is added before every row so the no-create-right case has someone to run as; the
    // other rows don't use it.
    QCOMPARE(RunAdmin({u"user"_s, u"add"_s, m_set->target(), u"审查员"_s, u"100000"_s}).exitCode, 0);
    const TestSupport::AdminResult r = RunAdmin(QStringList{u"import"_s, m_set->target()} + args);
    // Exit code 1 marks a refused bill, book or user, and 2 a bad command line, as the data rows
    // set out.
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // A refusal prints nothing on standard output and writes no voucher and no import record.
    QVERIFY(r.out.isEmpty());
    QCOMPARE(scalar(u"select count(*) from MoneyRecord"_s), 0);
    QCOMPARE(scalar(u"select count(*) from ImportRecord"_s), 0);
}

void TestBillImport::dryRunWritesNothing()
{
    // --dry-run prints the summary a real import of this file would give, but leaves MoneyRecord
    // empty.
    const TestSupport::AdminResult r = RunAdmin({u"import"_s, m_set->target(), sample(u"wechat.xlsx"_s),
                                                 u"--book"_s, u"日常账簿"_s, u"--dry-run"_s});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(r.out.startsWith(u"imported 4, duplicates 0, skipped 2, refunds 1, income 140.00, expense 35.50\n"_s));
    QCOMPARE(scalar(u"select count(*) from MoneyRecord"_s), 0);
}

void TestBillImport::rulesAndDefaults()
{
    // Opens the data set's file through a TShareDM, so the import runs in process with the program
    // folder's settings.
    TShareDM dm(m_folder->path());
    QString error;
    QVERIFY2(dm.OpenDataFile(m_set->target(), false, &error), qPrintable(error));
    TImportChoices choices;
    choices.rules = {{TImportRule::Kind::Keyword, u"美团"_s, u"餐饮费"_s},
                     {TImportRule::Kind::Category, u"二维码收款"_s, u"销售收入"_s},
                     {TImportRule::Kind::Category, u"商户"_s, u"办公用品"_s}}; // a category is matched whole
    choices.incomeReason = u"服务收入"_s;
    // The choices go through the settings and are loaded back, so saving and loading are tested
    // along with the rules.
    QVERIFY(choices.Save(dm.Settings()));
    BillReader::TBill bill;
    QVERIFY(BillReader::ReadBill(sampleBytes(u"wechat.csv"_s), BillReader::Source::Auto, {}, &bill, &error));
    TBillImport import(dm);
    QVERIFY(import.Prepare(bill, TImportChoices::Load(dm.Settings()), &error));
    QStringList reasons;
    // Items that won't be written show as -, which marks the last two as the rows the bill skips.
    for (const TImportItem &item : import.Items())
        reasons << (item.writes() ? item.reason : u"-"_s);
    // The second and third items are matched by the category and keyword rules, and the first
    // keeps the default expense reason.
    QCOMPARE(reasons, (QStringList{u"其他支出"_s, u"销售收入"_s, u"餐饮费"_s, u"餐饮费"_s, u"-"_s, u"-"_s}));
    // A 不计收支 row the person includes: a withdrawal leaves the wallet, so an expense.
    import.Items()[4].included = true;
    import.ApplyChoices(TImportChoices::Load(dm.Settings()));
    // ApplyChoices runs again after the change, so the newly included row gets a direction and a
    // reason before the check.
    QCOMPARE(import.Items()[4].direction(), Direction::Expense);
    // Including that row moves it from skipped to imported: the expense rises from 35.50 to
    // 135.50, so the row is 100.00.
    QCOMPARE(import.Summary().Line(), u"imported 5, duplicates 0, skipped 1, refunds 1, income 140.00, expense 135.50"_s);
}

void TestBillImport::totalsStayExact()
{
    // Written the same way on either engine, the import table and the totals included.
    QString error;
    // Uses a data set of its own, opened through OpenFixture, rather than m_set.
    const TestSupport::TDataSet set;
    auto dm = TestSupport::OpenFixture(set, false, &error);
    QVERIFY2(dm, qPrintable(error));
    for (const QString &file : {u"alipay-web.csv"_s, u"wechat.xlsx"_s, u"alipay-app.csv"_s}) {
        BillReader::TBill bill;
        QVERIFY(BillReader::ReadBill(sampleBytes(file), BillReader::Source::Auto, {}, &bill, &error));
        TBillImport import(*dm);
        QVERIFY(import.Prepare(bill, {}, &error));
        // The three bills are written one after another into the same file, so the totals check
        // covers all of them together.
        QVERIFY2(import.Write(u"现金"_s, u"管理员"_s, {}, &error), qPrintable(error));
    }
    // Differences lists every total that disagrees with the vouchers, and its text is printed if
    // any do.
    QVERIFY2(Totals::Differences(dm->Database()).isEmpty(), qPrintable(Totals::Differences(dm->Database()).join(u'\n')));
    // The month totals against a straight recomputation from the vouchers.
    TRecordSet kept, straight;
    QVERIFY(dm->RunQuery(u"select MoneyBook, MoneyKind, Sum(MoneySum) as S from MoneyMonthTotal group by MoneyBook,"
                         " MoneyKind order by MoneyBook, MoneyKind"_s,
                         &kept, &error));
    QVERIFY(dm->RunQuery(u"select MoneyBook, MoneyKind, Sum(MoneySum) as S from MoneyRecord group by MoneyBook,"
                         " MoneyKind order by MoneyBook, MoneyKind"_s,
                         &straight, &error));
    QCOMPARE(kept.recordCount(), straight.recordCount());
    for (int r = 0; r < kept.recordCount(); ++r) {
        QCOMPARE(kept.value(r, 0).toString(), straight.value(r, 0).toString());
        QCOMPARE(kept.value(r, 1).toString(), straight.value(r, 1).toString());
        // Both sums are compared in cents after rounding, so floating-point noise cannot fail the
        // test while a one-cent gap still does.
        QCOMPARE(qRound64(kept.value(r, 2).toDouble() * 100), qRound64(straight.value(r, 2).toDouble() * 100));
    }
    // The same bill again adds nothing: its trade numbers are known.
    TRecordSet before, after;
    QVERIFY(dm->RunQuery(u"select count(*) from MoneyRecord"_s, &before, &error));
    BillReader::TBill bill;
    QVERIFY(BillReader::ReadBill(sampleBytes(u"alipay-web.csv"_s), BillReader::Source::Auto, {}, &bill, &error));
    // A fresh TBillImport finds the trade numbers already stored and adds nothing, yet Write still
    // reports success.
    TBillImport again(*dm);
    QVERIFY(again.Prepare(bill, {}, &error));
    QVERIFY2(again.Write(u"现金"_s, u"管理员"_s, {}, &error), qPrintable(error));
    QVERIFY(dm->RunQuery(u"select count(*) from MoneyRecord"_s, &after, &error));
    QCOMPARE(after.value(0, 0).toLongLong(), before.value(0, 0).toLongLong());
}

void TestBillImport::deletedVoucherTakesItsTrade()
{
    QVERIFY(RunAdmin({u"import"_s, m_set->target(), sample(u"wechat.csv"_s), u"--book"_s, u"日常账簿"_s}).exitCode
            == 0);
    {
        TestSupport::RawConnection raw(m_set->target());
        // Deleting one voucher leaves three of the four import records, so an import record goes
        // away with its voucher.
        QVERIFY(raw.exec(u"delete from MoneyRecord where MoneyUser='顾客A'"_s));
        QCOMPARE(raw.scalar(u"select count(*) from ImportRecord"_s).toInt(), 3);
    }
    const TestSupport::AdminResult r =
        RunAdmin({u"import"_s, m_set->target(), sample(u"wechat.csv"_s), u"--book"_s, u"日常账簿"_s});
    // Only the deleted row is imported again; the other three are duplicates by trade number.
    QVERIFY(r.out.startsWith(u"imported 1, duplicates 3, skipped 2, refunds 0, income 120.00, expense 0.00\n"_s));
    // Deleting the book deletes its vouchers and with them their trade numbers.
    TestSupport::RawConnection raw(m_set->target());
    QVERIFY(raw.exec(u"delete from Book"_s));
    QCOMPARE(raw.scalar(u"select count(*) from ImportRecord"_s).toInt(), 0);
}

void TestBillImport::upgradeBringsTheTradeTable()
{
    if (m_set->isServer())
        QSKIP("a server database starts at the current version: only a data file has a first version");
    QString error;
    // Turns the data file back into version 1, which has no ImportRecord table.
    QVERIFY2(TestSupport::AsFirstVersion(m_set->target(), 1, &error), qPrintable(error));
    QCOMPARE(scalar(u"select count(*) from sqlite_master where name='ImportRecord'"_s), 0);
    const TestSupport::AdminResult r =
        RunAdmin({u"import"_s, m_set->target(), sample(u"wechat.csv"_s), u"--book"_s, u"日常账簿"_s});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The import first upgrades the file to the current schema, so the table exists and takes the
    // four vouchers.
    QCOMPARE(scalar(u"PRAGMA user_version"_s), Schema::Version);
    QCOMPARE(scalar(u"select count(*) from ImportRecord"_s), 4);
}

void TestBillImport::manyRowsInOneTransaction()
{
    // A year of trades, a few hundred a day: serials run past 999 on no day, totals stay exact,
    // and a cancel part way writes nothing.
    QString csv = u"日期,金额,对方,流水号\n"_s;
    // Row i falls on day i % 20, so each of the 20 days gets 5000 / 20 = 250 rows; even rows are
    // 2.50 and odd rows -1.25.
    const int count = 5000;
    for (int i = 0; i < count; ++i)
        csv += u"%1,%2,客户%3,N%4\n"_s.arg(QDate(2024, 1, 1).addDays(i % 20).toString(u"yyyy-MM-dd"_s))
                   .arg(i % 2 ? u"-1.25"_s : u"2.50"_s)
                   .arg(i % 7)
                   .arg(i);
    TShareDM dm(m_folder->path());
    QString error;
    QVERIFY2(dm.OpenDataFile(m_set->target(), false, &error), qPrintable(error));
    BillReader::TBill bill;
    // The map names only the date, amount and trade columns, and leaves 对方 unmapped.
    QVERIFY(BillReader::ReadBill(csv.toUtf8(), BillReader::Source::Auto,
                                 {{u"date"_s, u"日期"_s}, {u"amount"_s, u"金额"_s}, {u"trade"_s, u"流水号"_s}}, &bill,
                                 &error));
    TBillImport import(dm);
    QVERIFY(import.Prepare(bill, {}, &error));
    int calls = 0;
    // The progress callback returns false on its third call, which cancels the write partway.
    QVERIFY(!import.Write(u"日常账簿"_s, u"管理员"_s, [&calls](int, int) { return ++calls < 3; }, &error));
    QVERIFY(error.contains(u"取消"_s));
    // The cancelled write leaves no voucher behind, so the rows go in as one transaction.
    QCOMPARE(scalar(u"select count(*) from MoneyRecord"_s), 0);
    // The same prepared import can be written again after a cancel.
    QVERIFY2(import.Write(u"日常账簿"_s, u"管理员"_s, {}, &error), qPrintable(error));
    QCOMPARE(scalar(u"select count(*) from MoneyRecord"_s), count);
    // Every voucher gets its own serial.
    QCOMPARE(scalar(u"select count(distinct MoneySerial) from MoneyRecord"_s), count);
    TestSupport::RawConnection raw(m_set->target());
    // The 250 vouchers on 2024-01-01, numbered from 001, end at 250, so the three-digit count is
    // never exceeded.
    QCOMPARE(raw.scalar(u"select max(MoneySerial) from MoneyRecord where MoneyDate='2024-01-01'"_s).toString(),
             u"SZ-20240101250"_s);
    // After 5000 rows the totals still match the vouchers exactly.
    QVERIFY(Totals::Differences(dm.Database()).isEmpty());
}

// Runs the tests without creating a GUI application object.
QTEST_GUILESS_MAIN(TestBillImport)
#include "tst_billimport.moc"
