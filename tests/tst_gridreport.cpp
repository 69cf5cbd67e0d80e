#include "GridReport.h"
#include "ReportTemplate.h"

#include <QTemporaryDir>

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// "title/width" or "title/width/h" (hidden), separated by ";".
QList<TPrintColumn> Columns(const QString &spec)
{
    QList<TPrintColumn> columns;
    for (const QString &part : spec.split(u';')) {
        const QStringList bits = part.split(u'/');
        TPrintColumn column;
        column.FieldName = bits.at(0);
        column.Title = bits.at(0);
        column.Width = bits.at(1).toDouble();
        column.Visible = bits.size() < 3;
        column.FooterText = u"f"_s + bits.at(0);
        columns.append(column);
    }
    return columns;
}

// "text@left,top,width,height" per title cell, in tree order.
QStringList Describe(const QList<TReportCell> &cells)
{
    QStringList out;
    for (const TReportCell &cell : cells)
        out.append(u"%1@%2,%3,%4,%5"_s.arg(cell.Text)
                .arg(cell.Rect.left())
                .arg(cell.Rect.top())
                .arg(cell.Rect.width())
                .arg(cell.Rect.height()));
    return out;
}

} // namespace

class TestGridReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void titleBlock_data();
    void titleBlock();
    void scaledColumnsFillThePrintableWidth();
    void dataAndTotalCells();
    void templateChoice_data();
    void templateChoice();
    void treeOperationsRejectForeignNodes();
    void shippedTemplates_data();
    void shippedTemplates();
    void brokenTemplates_data();
    void brokenTemplates();
    void namedObjectsFilledWithoutRegardToCase();
    void headerTexts_data();
    void headerTexts();
};

void TestGridReport::titleBlock_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<double>("height");
    QTest::addColumn<QStringList>("cells");

    QTest::newRow("one level") << u"日期/100;金额/50"_s << 25.0
                               << QStringList{u"日期@0,0,100,25"_s, u"金额@100,0,50,25"_s};
    QTest::newRow("two levels grouped")
        << u"日期/100;财务收支|收入/50;财务收支|支出/50;财务收支|差额/50"_s << 45.0
        << QStringList{u"日期@0,0,100,45"_s, u"财务收支@100,0,150,25"_s, u"收入@100,25,50,20"_s,
               u"支出@150,25,50,20"_s, u"差额@200,25,50,20"_s};
    QTest::newRow("runs of bars are one separator")
        << u"A||x/10;A|y/10"_s << 45.0 << QStringList{u"A@0,0,20,25"_s, u"x@0,25,10,20"_s, u"y@10,25,10,20"_s};
    QTest::newRow("same word not adjacent makes two groups")
        << u"A|x/10;B/10;A|y/10"_s << 45.0
        << QStringList{u"A@0,0,10,25"_s, u"x@0,25,10,20"_s, u"B@10,0,10,45"_s, u"A@20,0,10,25"_s,
               u"y@20,25,10,20"_s};
    QTest::newRow("hidden column takes no width")
        << u"A|x/10;A|y/30/h;A|z/10;B/10"_s << 45.0
        << QStringList{u"A@0,0,20,25"_s, u"x@0,25,10,20"_s, u"z@10,25,10,20"_s, u"B@20,0,10,45"_s};
    QTest::newRow("group of hidden columns is a 0-wide cell")
        << u"B/10;A|x/10/h;A|y/10/h;C/10"_s << 45.0
        << QStringList{u"B@0,0,10,45"_s, u"A@10,0,0,25"_s, u"C@10,0,10,45"_s};
    // Rows below the second sit at depth x row height, 20 high.
    QTest::newRow("three levels")
        << u"A|B|x/10;A|B|y/10;C/10"_s << 65.0
        << QStringList{u"A@0,0,20,25"_s, u"B@0,25,20,20"_s, u"x@0,50,10,20"_s, u"y@10,50,10,20"_s,
               u"C@20,0,10,65"_s};
}

void TestGridReport::titleBlock()
{
    QFETCH(QString, columns);
    QFETCH(double, height);
    QFETCH(QStringList, cells);
    const QList<TPrintColumn> cols = Columns(columns);
    TGridReportLayout layout;
    QString error;
    QVERIFY(BuildGridReportLayout(cols, true, PrintedGridWidth(cols), {}, &layout, &error));
    QCOMPARE(layout.TitleHeight, height);
    QCOMPARE(Describe(layout.TitleCells), cells);
}

void TestGridReport::scaledColumnsFillThePrintableWidth()
{
    const QList<TPrintColumn> cols = Columns(u"A|x/100;A|y/100;B/50/h;C/200"_s);
    const double printable = (297 - 20) * ReportUnitsPerMm;
    TGridReportLayout layout;
    QVERIFY(BuildGridReportLayout(cols, true, printable, {}, &layout, nullptr));
    QCOMPARE(layout.Scale, printable / 400);
    QCOMPARE(layout.DataCells.size(), 3);
    QCOMPARE(layout.DataCells.last().Rect.right(), printable);
    QCOMPARE(layout.TitleCells.first().Rect.width(), printable / 2);

    QString error;
    QVERIFY(!BuildGridReportLayout(Columns(u"A/10/h"_s), true, printable, {}, &layout, &error));
    QCOMPARE(error, u"列表中没有可打印的列。"_s);
}

void TestGridReport::dataAndTotalCells()
{
    QList<TPrintColumn> cols = Columns(u"序号/10/h;日期/20;金额/30;备注/40"_s);
    cols[2].Alignment = Qt::AlignRight;
    cols[2].DisplayFormat = u",#.##"_s;
    cols[1].FooterText = u"123.00"_s; // the first printed total always reads 合计
    TGridReportLayout layout;
    QVERIFY(BuildGridReportLayout(cols, true, 90, {}, &layout, nullptr));
    QCOMPARE(layout.DataCells.size(), 3);
    QCOMPARE(layout.DataCells.at(1).Column, 2);
    QCOMPARE(layout.DataCells.at(1).Rect, QRectF(20, 0, 30, 25));
    QCOMPARE(layout.DataCells.at(1).DisplayFormat, u",#.##"_s);
    QCOMPARE(layout.DataCells.at(1).Alignment, Qt::AlignRight | Qt::AlignVCenter);
    QStringList totals;
    for (const TReportCell &cell : layout.TotalCells)
        totals.append(cell.Text);
    QCOMPARE(totals, (QStringList{u"合计"_s, u"f金额"_s, u"f备注"_s}));

    QVERIFY(BuildGridReportLayout(cols, false, 90, {}, &layout, nullptr));
    QVERIFY(layout.TotalCells.isEmpty());
}

void TestGridReport::templateChoice_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("large");
    QTest::newRow("auto 104") << 104.0 << int(TReportType::Auto) << false;
    QTest::newRow("auto 105") << 105.0 << int(TReportType::Auto) << true;
    QTest::newRow("small wide") << 900.0 << int(TReportType::Small) << false;
    QTest::newRow("large narrow") << 10.0 << int(TReportType::Large) << true;
}

void TestGridReport::templateChoice()
{
    QFETCH(double, width);
    QFETCH(int, type);
    QFETCH(bool, large);
    TGridReportOptions options;
    options.Type = TReportType(type);
    QCOMPARE(UsesLargeTemplate(width, options), large);
}

void TestGridReport::treeOperationsRejectForeignNodes()
{
    THeadTreeNode root(u"Root"_s, 25, 0);
    THeadTreeNode other(u"Other"_s, 25, 0);
    THeadTreeNode *a = root.AddChild(&root, u"a"_s, 0, 1);
    THeadTreeNode *b = root.AddChild(&root, u"b"_s, 0, 1);
    THeadTreeNode *foreign = other.AddChild(&other, u"x"_s, 0, 1);
    QVERIFY(a && b && foreign);
    QVERIFY(!root.AddChild(foreign, u"y"_s, 0, 1));
    QVERIFY(!root.AddSibling(foreign, u"y"_s, 0, 1));
    QVERIFY(!root.GroupRun(b, a, u"g"_s, 20)); // b .. a wraps the ring
    THeadTreeNode *group = root.GroupRun(a, b, u"g"_s, 20);
    QVERIFY(group);
    QCOMPARE(root.Children(), QList<THeadTreeNode *>{group});
    QCOMPARE(group->Children(), (QList<THeadTreeNode *>{a, b}));
    QCOMPARE(group->Width, 2.0);
    QCOMPARE(THeadTreeNode::Depth(b), 2);
}

void TestGridReport::shippedTemplates_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("paperWidth");
    QTest::newRow("large") << u"LReport.fr3"_s << 297.0;
    QTest::newRow("small") << u"SReport.fr3"_s << 210.0;
}

void TestGridReport::shippedTemplates()
{
    QFETCH(QString, file);
    QFETCH(double, paperWidth);
    TReportTemplate report;
    QString error;
    QVERIFY2(ReadReportTemplate(qEnvironmentVariable("QY_SOURCE_DIR") + u"/data/Report/"_s + file, &report, &error),
        qPrintable(error));
    QCOMPARE(report.PaperWidth, paperWidth);
    QCOMPARE(report.PrintableWidth(), (paperWidth - 20) * ReportUnitsPerMm);
    QStringList names;
    for (const TReportObject &object : report.PageHeader.Objects)
        if (!object.Name.isEmpty())
            names.append(object.Name);
    QCOMPARE(names, (QStringList{u"Company"_s, u"CompanyInfo"_s, u"BillKind"_s}));
    QCOMPARE(report.PageFooter.Objects.value(0).Text, u"[Page#]/[TotalPages#]"_s);
    QCOMPARE(report.PageHeader.Height, 68.03);
}

void TestGridReport::brokenTemplates_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << QByteArray() << u"找不到报表模板文件“%1”。"_s;
    QTest::newRow("not xml") << QByteArray("<report><page>") << u"报表模板文件“%1”有错误（第 1 行）"_s;
    QTest::newRow("no page") << QByteArray("<report/>") << u"没有 <page> 元素"_s;
    QTest::newRow("bad number") << QByteArray("<report><page paperWidth=\"A4\"/></report>")
                                << u"属性 paperWidth 不是有效的数字：A4"_s;
    QTest::newRow("margins eat the paper")
        << QByteArray("<report><page paperWidth=\"20\" leftMargin=\"10\" rightMargin=\"10\"/></report>")
        << u"没有可打印的区域"_s;
    QTest::newRow("unknown object") << QByteArray("<report><page><pageHeader><image/></pageHeader></page></report>")
                                    << u"未知的元素 <image>"_s;
}

void TestGridReport::brokenTemplates()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"LReport.fr3"_s);
    if (!content.isNull()) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    TReportTemplate report;
    report.PaperWidth = 1;
    QString error;
    QVERIFY(!ReadReportTemplate(file, &report, &error));
    QVERIFY2(error.contains(message.contains(u"%1"_s) ? message.arg(file) : message), qPrintable(error));
    QVERIFY(error.contains(file));
    QCOMPARE(report.PaperWidth, 1.0); // untouched
}

void TestGridReport::namedObjectsFilledWithoutRegardToCase()
{
    TReportTemplate report;
    TReportObject company;
    company.Name = u"Company"_s;
    TReportObject info = company;
    info.Name = u"CompanyInfo"_s;
    report.PageHeader.Objects = {company, info};
    FillNamedObjects(&report,
        ParseMemoLines({u"company=青柚软件有限公司"_s, u"BillKind=收支单据报表"_s, u"COMPANYINFO=a=b"_s}));
    QCOMPARE(report.PageHeader.Objects.at(0).Text, u"青柚软件有限公司"_s);
    QCOMPARE(report.PageHeader.Objects.at(1).Text, u"a=b"_s); // only the first "=" separates
}

void TestGridReport::headerTexts_data()
{
    QTest::addColumn<QStringList>("settings"); // name, address, phone, fax
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("info");
    const QString support = u"技术支持：https://www.qybook.example/        E-mail:support@qybook.example"_s;
    QTest::newRow("all empty") << QStringList{{}, {}, {}, {}} << u"青柚软件有限公司"_s << support;
    QTest::newRow("name only") << QStringList{u"小店"_s, {}, {}, {}} << u"小店"_s << support;
    QTest::newRow("fax only") << QStringList{{}, {}, {}, u"010-1"_s} << u"青柚软件有限公司"_s
                              << u"    传真：010-1"_s;
    QTest::newRow("address and phone") << QStringList{u"小店"_s, u"北京路1号"_s, u"138"_s, {}} << u"小店"_s
                                       << u"公司地址：北京路1号    电话：138"_s;
}

void TestGridReport::headerTexts()
{
    QFETCH(QStringList, settings);
    QFETCH(QString, company);
    QFETCH(QString, info);
    const QStringList memo =
        ReportHeaderMemo(u"待收待付报表"_s, settings.at(0), settings.at(1), settings.at(2), settings.at(3));
    QCOMPARE(memo, (QStringList{u"BillKind=待收待付报表"_s, u"Company="_s + company, u"CompanyInfo="_s + info}));
}

QTEST_GUILESS_MAIN(TestGridReport)
#include "tst_gridreport.moc"
