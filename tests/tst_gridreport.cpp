/*
 * Tests the grid report: BuildGridReportLayout turns print column descriptions into title, data
 * and total cells, ReadReportTemplate and FillNamedObjects prepare page templates, and
 * TGridReportDocument lays rows out on pages, paints them and writes a PDF. A title containing "|"
 * nests columns under group cells, which the tree operations of THeadTreeNode build. Each document
 * test builds a layout first and passes it, with a template, a row count and a cell text callback,
 * to TGridReportDocument. Each test then calls Paginate before reading pages, painting or writing.
 * The helpers Columns, Describe, PageOf, LayoutOf and Pages turn compact strings into columns and
 * pages, and results back into strings.
 */
#include "GridReport.h"
#include "ReportDocument.h"
#include "ReportTemplate.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <QTemporaryDir>

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// "title/width" or "title/width/h" (hidden), separated by ";".
QList<TPrintColumn> Columns(const QString &described)
{
    QList<TPrintColumn> columns;
    for (const QString &part : described.split(u';')) {
        const QStringList bits = part.split(u'/');
        TPrintColumn column;
        // Each part needs at least a title and a width, since the second piece is read
        // unconditionally; FieldName and Title both take the whole first piece, "|" included.
        column.FieldName = bits.at(0);
        column.Title = bits.at(0);
        column.Width = bits.at(1).toDouble();
        // Any third piece hides the column, whatever it says.
        column.Visible = bits.size() < 3;
        // Footer text is "f" plus the title, so a total cell shows which column it came from, e.g.
        // "f金额".
        column.FooterText = u"f"_s + bits.at(0);
        columns.append(column);
    }
    return columns;
}

// "text@left,top,width,height" per title cell, in tree order.
QStringList Describe(const QList<TReportCell> &cells)
{
    QStringList out;
    // Rect values go through QString::arg(double), so 150.0 prints as "150" and a zero width as
    // "0", matching the expected strings.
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
    void pagination_data();
    void pagination();
    void stretchedRowsGrow();
    void paintedPage();
    void pdfFile();
};

void TestGridReport::titleBlock_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<double>("height");
    QTest::addColumn<QStringList>("cells");

    // With one level each column is a single title cell as tall as the whole block, 25 units.
    QTest::newRow("one level") << u"日期/100;金额/50"_s << 25.0
                               << QStringList{u"日期@0,0,100,25"_s, u"金额@100,0,50,25"_s};
    // With a second level the group row stays 25 high and the row under it is 20, so the block is
    // 45; the group cell spans 50 + 50 + 50 = 150 units from x 100.
    QTest::newRow("two levels grouped")
        << u"日期/100;财务收支|收入/50;财务收支|支出/50;财务收支|差额/50"_s << 45.0
        << QStringList{u"日期@0,0,100,45"_s, u"财务收支@100,0,150,25"_s, u"收入@100,25,50,20"_s,
               u"支出@150,25,50,20"_s, u"差额@200,25,50,20"_s};
    // Empty pieces between bars are skipped, so "A||x" groups like "A|x" and both columns join one
    // A cell 20 wide.
    QTest::newRow("runs of bars are one separator")
        << u"A||x/10;A|y/10"_s << 45.0 << QStringList{u"A@0,0,20,25"_s, u"x@0,25,10,20"_s, u"y@10,25,10,20"_s};
    // Only neighbouring columns are grouped: B between them splits A into two cells, at x 0 and x
    // 20.
    QTest::newRow("same word not adjacent makes two groups")
        << u"A|x/10;B/10;A|y/10"_s << 45.0
        << QStringList{u"A@0,0,10,25"_s, u"x@0,25,10,20"_s, u"B@10,0,10,45"_s, u"A@20,0,10,25"_s,
               u"y@20,25,10,20"_s};
    // The hidden y adds nothing to A's width (10 + 10 = 20) and gets no cell, so z moves left to x
    // 10.
    QTest::newRow("hidden column takes no width")
        << u"A|x/10;A|y/30/h;A|z/10;B/10"_s << 45.0
        << QStringList{u"A@0,0,20,25"_s, u"x@0,25,10,20"_s, u"z@10,25,10,20"_s, u"B@20,0,10,45"_s};
    // When every child of a group is hidden the group cell still appears in its place with width
    // 0, and its children give no cells.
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
    // Using PrintedGridWidth of the same columns as the printable width keeps the cells at the
    // widths in the description, so the expected numbers are unscaled.
    QVERIFY(BuildGridReportLayout(cols, true, PrintedGridWidth(cols), {}, &layout, &error));
    QCOMPARE(layout.TitleHeight, height);
    QCOMPARE(Describe(layout.TitleCells), cells);
}

void TestGridReport::scaledColumnsFillThePrintableWidth()
{
    // Visible widths add to 400 (100 + 100 + 200); the hidden B's 50 is left out, so the scale is
    // the printable width over 400.
    const QList<TPrintColumn> cols = Columns(u"A|x/100;A|y/100;B/50/h;C/200"_s);
    // 297 mm of paper less 20 mm of margins, in report units: the same printable width
    // shippedTemplates expects from the large template.
    const double printable = (297 - 20) * ReportUnitsPerMm;
    TGridReportLayout layout;
    QVERIFY(BuildGridReportLayout(cols, true, printable, {}, &layout, nullptr));
    QCOMPARE(layout.Scale, printable / 400);
    QCOMPARE(layout.DataCells.size(), 3);
    // The last visible data cell ends exactly on the printable edge, so scaling leaves no gap on
    // the right.
    QCOMPARE(layout.DataCells.last().Rect.right(), printable);
    // The A group covers 200 of the 400 units, which is half the printable width after scaling.
    QCOMPARE(layout.TitleCells.first().Rect.width(), printable / 2);

    QString error;
    // A list whose only column is hidden fails, and the error says that there is no printable
    // column.
    QVERIFY(!BuildGridReportLayout(Columns(u"A/10/h"_s), true, printable, {}, &layout, &error));
    QCOMPARE(error, u"列表中没有可打印的列。"_s);
}

void TestGridReport::dataAndTotalCells()
{
    // Visible widths 20 + 30 + 40 = 90 equal the printable width passed below, so the scale is 1
    // and rects read in the units of the description.
    QList<TPrintColumn> cols = Columns(u"序号/10/h;日期/20;金额/30;备注/40"_s);
    cols[2].Alignment = Qt::AlignRight;
    cols[2].DisplayFormat = u",#.##"_s;
    cols[1].FooterText = u"123.00"_s; // the first printed total always reads 合计
    TGridReportLayout layout;
    QVERIFY(BuildGridReportLayout(cols, true, 90, {}, &layout, nullptr));
    QCOMPARE(layout.DataCells.size(), 3);
    // Column keeps the index into the full list, hidden columns included, so the second data cell
    // is column 2, not 1.
    QCOMPARE(layout.DataCells.at(1).Column, 2);
    // It starts at x 20, after the first visible column, in a row 25 units high.
    QCOMPARE(layout.DataCells.at(1).Rect, QRectF(20, 0, 30, 25));
    QCOMPARE(layout.DataCells.at(1).DisplayFormat, u",#.##"_s);
    // The column's horizontal alignment is kept, and vertical centring is added to it.
    QCOMPARE(layout.DataCells.at(1).Alignment, Qt::AlignRight | Qt::AlignVCenter);
    QStringList totals;
    for (const TReportCell &cell : layout.TotalCells)
        totals.append(cell.Text);
    // The other totals keep each column's FooterText; the hidden first column gives no total cell,
    // so there are three.
    QCOMPARE(totals, (QStringList{u"合计"_s, u"f金额"_s, u"f备注"_s}));

    // The layout object is reused, so this call must also clear the totals left by the build
    // above.
    QVERIFY(BuildGridReportLayout(cols, false, 90, {}, &layout, nullptr));
    QVERIFY(layout.TotalCells.isEmpty());
}

void TestGridReport::templateChoice_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("large");
    // In Auto mode the width decides: 104 keeps the small template and 105 already picks the large
    // one.
    QTest::newRow("auto 104") << 104.0 << int(TReportType::Auto) << false;
    QTest::newRow("auto 105") << 105.0 << int(TReportType::Auto) << true;
    // An explicit type wins over the width in both directions.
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
    // Two separate trees: x belongs to other, so root must refuse to build on it.
    THeadTreeNode root(u"Root"_s, 25, 0);
    THeadTreeNode other(u"Other"_s, 25, 0);
    THeadTreeNode *a = root.AddChild(&root, u"a"_s, 0, 1);
    THeadTreeNode *b = root.AddChild(&root, u"b"_s, 0, 1);
    THeadTreeNode *foreign = other.AddChild(&other, u"x"_s, 0, 1);
    QVERIFY(a && b && foreign);
    // AddChild and AddSibling return null for a node outside root's tree instead of attaching to
    // it.
    QVERIFY(!root.AddChild(foreign, u"y"_s, 0, 1));
    QVERIFY(!root.AddSibling(foreign, u"y"_s, 0, 1));
    QVERIFY(!root.GroupRun(b, a, u"g"_s, 20)); // b .. a wraps the ring
    // The refused wrapped run left the tree as it was; grouping a..b in order replaces both with
    // one new node under root, which holds them in their order.
    THeadTreeNode *group = root.GroupRun(a, b, u"g"_s, 20);
    QVERIFY(group);
    QCOMPARE(root.Children(), QList<THeadTreeNode *>{group});
    QCOMPARE(group->Children(), (QList<THeadTreeNode *>{a, b}));
    // The group is as wide as its children together, 1 + 1, the widths given as the last argument
    // of AddChild.
    QCOMPARE(group->Width, 2.0);
    // b now sits two levels below root, one under the new group.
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
    // Templates are read from the source tree named by the QY_SOURCE_DIR environment variable, so
    // the test needs it set.
    QVERIFY2(ReadReportTemplate(qEnvironmentVariable("QY_SOURCE_DIR") + u"/data/Report/"_s + file, &report, &error),
        qPrintable(error));
    QCOMPARE(report.PaperWidth, paperWidth);
    // Both shipped templates leave the paper width less 20 mm of margins to print on.
    QCOMPARE(report.PrintableWidth(), (paperWidth - 20) * ReportUnitsPerMm);
    QStringList names;
    for (const TReportObject &object : report.PageHeader.Objects)
        if (!object.Name.isEmpty())
            names.append(object.Name);
    // Only named header objects are listed, in template order; these are the names that
    // FillNamedObjects fills.
    QCOMPARE(names, (QStringList{u"Company"_s, u"CompanyInfo"_s, u"BillKind"_s}));
    // The first footer object holds the page number placeholders that PageText replaces.
    QCOMPARE(report.PageFooter.Objects.value(0).Text, u"[Page#]/[TotalPages#]"_s);
    QCOMPARE(report.PageHeader.Height, 68.03);
}

void TestGridReport::brokenTemplates_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<QString>("message");
    // Messages with %1 name the file and are filled in with its path below; the others are checked
    // as parts of the error.
    QTest::newRow("missing") << QByteArray() << u"找不到报表模板文件“%1”。"_s;
    // Unterminated XML reports the line where parsing stopped.
    QTest::newRow("not xml") << QByteArray("<report><page>") << u"报表模板文件“%1”有错误（第 1 行）"_s;
    QTest::newRow("no page") << QByteArray("<report/>") << u"没有 <page> 元素"_s;
    QTest::newRow("bad number") << QByteArray("<report><page paperWidth=\"A4\"/></report>")
                                << u"属性 paperWidth 不是有效的数字：A4"_s;
    // Left and right margins of 10 mm each use up all of the 20 mm paper.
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
    // The path lies in the temporary directory either way, so the missing case asks for a file
    // that was never written.
    if (!content.isNull()) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    TReportTemplate report;
    // A marker value: a failed read must leave the template as it was.
    report.PaperWidth = 1;
    QString error;
    QVERIFY(!ReadReportTemplate(file, &report, &error));
    QVERIFY2(error.contains(message.contains(u"%1"_s) ? message.arg(file) : message), qPrintable(error));
    // Every error names the file, also those whose message has no %1.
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
    // Lines are split into name/value pairs and matched to object names regardless of case;
    // BillKind has no object here.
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
    // With every setting empty a fixed company name and a support line are filled in.
    QTest::newRow("all empty") << QStringList{{}, {}, {}, {}} << u"青柚软件有限公司"_s << support;
    QTest::newRow("name only") << QStringList{u"小店"_s, {}, {}, {}} << u"小店"_s << support;
    // The phone and fax parts are each preceded by four spaces even when nothing comes before
    // them, so a fax alone starts with the spaces.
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
    // The memo is three name=value lines in a fixed order, ready for ParseMemoLines and
    // FillNamedObjects.
    const QStringList memo =
        ReportHeaderMemo(u"待收待付报表"_s, settings.at(0), settings.at(1), settings.at(2), settings.at(3));
    QCOMPARE(memo, (QStringList{u"BillKind=待收待付报表"_s, u"Company="_s + company, u"CompanyInfo="_s + info}));
}

namespace {

// A page of `printable` report units high: header 50, footer 20, title block 25, rows 25.
TReportTemplate PageOf(double printableHeight)
{
    TReportTemplate page;
    page.TopMargin = page.BottomMargin = 0;
    // The paper height is in millimetres; with zero margins, dividing by ReportUnitsPerMm makes
    // the printable height exactly the given units.
    page.PaperHeight = printableHeight / ReportUnitsPerMm;
    // Without a report title band only the header and footer bands take room on each page.
    page.ReportTitle.Height = 0;
    page.PageHeader.Height = 50;
    page.PageFooter.Height = 20;
    return page;
}

TGridReportLayout LayoutOf(const QList<TPrintColumn> &columns, bool footer, double printableWidth = 400)
{
    TGridReportLayout layout;
    QString error;
    // The result and the error are not checked; the callers here pass only visible columns.
    BuildGridReportLayout(columns, footer, printableWidth, TGridReportOptions(), &layout, &error);
    return layout;
}

QString Pages(const TGridReportDocument &document)
{
    QStringList pages;
    // Each page reads "first-end", the end row excluded, with "+" when the totals band is printed
    // on it; "0-4 4-4+" is four rows, then a page with only the totals.
    for (int p = 0; p < document.PageCount(); ++p)
        pages << u"%1-%2%3"_s.arg(document.Page(p).FirstRow).arg(document.Page(p).EndRow)
                     .arg(document.Page(p).Totals ? u"+"_s : QString());
    return pages.join(u' ');
}

} // namespace

void TestGridReport::pagination_data()
{
    // Room for rows per page: height - 50 - 20 - 25.
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("footer");
    QTest::addColumn<QString>("pages");
    // The room is 195 - 95 = 100: three rows take 75, and the 25-high totals still fit.
    QTest::newRow("one page, totals fit") << 195.0 << 3 << true << u"0-3+"_s;
    // Four rows fill all 100 units, so the totals need a page of their own without rows.
    QTest::newRow("totals move to a page of their own") << 195.0 << 4 << true << u"0-4 4-4+"_s;
    // Without a footer band the same four rows fit on one page.
    QTest::newRow("no footer band") << 195.0 << 4 << false << u"0-4"_s;
    // Nine rows make pages of four, four, then one row plus the totals, 50 of the 100 units.
    QTest::newRow("several pages") << 195.0 << 9 << true << u"0-4 4-8 8-9+"_s;
    // With no rows there is still one page, carrying only the totals.
    QTest::newRow("no rows") << 195.0 << 0 << true << u"0-0+"_s;
    // A page with no room still takes one row each: it never loops.
    QTest::newRow("row taller than the room") << 100.0 << 2 << false << u"0-1 1-2"_s;
}

void TestGridReport::pagination()
{
    QFETCH(double, height);
    QFETCH(int, rows);
    QFETCH(bool, footer);
    QFETCH(QString, pages);
    const QList<TPrintColumn> columns = Columns(u"a/100;b/100"_s);
    // The callback gets the row and the column and returns the cell text; row 2, column 1 reads
    // "21".
    TGridReportDocument document(PageOf(height), LayoutOf(columns, footer), rows,
        [](int row, int column) { return QString::number(row * 10 + column); });
    // Pages are read only after Paginate has succeeded.
    QVERIFY(document.Paginate());
    QCOMPARE(Pages(document), pages);
}

void TestGridReport::stretchedRowsGrow()
{
    const QList<TPrintColumn> columns = Columns(u"a/100;b/100"_s);
    // This text makes its row grow past twice the normal height of 25.
    const QString longText = QString(60, u'账');
    // Only cell (1, 1) is long; every other cell is a single character.
    auto text = [&](int row, int column) { return row == 1 && column == 1 ? longText : u"短"_s; };
    TGridReportDocument stretched(PageOf(2000), LayoutOf(columns, true), 3, text);
    QVERIFY(stretched.Paginate());
    QCOMPARE(stretched.RowHeight(0), 25.0);
    QVERIFY2(stretched.RowHeight(1) > 50, qPrintable(QString::number(stretched.RowHeight(1))));
    QCOMPARE(stretched.RowHeight(2), 25.0);

    TGridReportLayout fixed = LayoutOf(columns, true);
    // With RowStretched off the same text keeps the normal row height.
    fixed.RowStretched = false;
    TGridReportDocument clipped(PageOf(2000), fixed, 3, text);
    QVERIFY(clipped.Paginate());
    QCOMPARE(clipped.RowHeight(1), 25.0);

    // Stopping the measuring stops the build.
    TGridReportDocument stopped(PageOf(2000), LayoutOf(columns, true), 3, text);
    // The progress callback returning false stops the measuring, and Paginate reports failure.
    QVERIFY(!stopped.Paginate([](qint64, qint64) { return false; }));
}

void TestGridReport::paintedPage()
{
    // The placeholders are replaced with the page number and the page count.
    QCOMPARE(TGridReportDocument::PageText(u"[Page#]/[TotalPages#]"_s, 1, 3), u"1/3"_s);
    // Placeholders match regardless of case, and the text around them is kept.
    QCOMPARE(TGridReportDocument::PageText(u"第[page#]页"_s, 12, 12), u"第12页"_s);

    // Paper of 400 x 200 units without margins, painted at one pixel per unit: the grouped
    // title is filled in the header colour across both columns, the rows below are white.
    TReportTemplate page = PageOf(200);
    // 400 units wide and 200 high with zero margins, so page units and image pixels line up.
    page.PaperWidth = 400 / ReportUnitsPerMm;
    page.LeftMargin = page.RightMargin = 0;
    QList<TPrintColumn> columns = Columns(u"x/100;y/100;z/200"_s);
    // The titles are replaced after Columns has set them, grouping x and y under one group cell,
    // while z keeps a single-level title.
    columns[0].Title = u"组|甲"_s;
    columns[1].Title = u"组|乙"_s;
    const TGridReportLayout layout = LayoutOf(columns, true, 400);
    // Two title levels, 25 + 20.
    QCOMPARE(layout.TitleHeight, 45.0);
    // The last argument is the fill colour of the title cells; empty cell texts leave the data
    // rows without glyphs, so the sampled pixels stay white.
    TGridReportDocument document(page, layout, 2, [](int, int) { return QString(); }, QColor(200, 100, 50));
    QVERIFY(document.Paginate());
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // The painter ends with the scope, before the image is read.
        document.PaintPage(&painter, 0);
    }
    const QColor header(200, 100, 50);
    // Below the 50-unit header the first title row runs from y 50 to 75, so y 55 is inside the
    // group cell.
    QCOMPARE(image.pixelColor(10, 50 + 5), header); // the group cell, left end
    QCOMPARE(image.pixelColor(190, 50 + 5), header); // still the group cell over the second column
    // z spans y 50 to 95, so y 80 is in its lower half.
    QCOMPARE(image.pixelColor(300, 50 + 30), header); // "z" spans both title rows
    // Data rows start at y 95: y 107 is in the first row and y 125 in the second.
    QCOMPARE(image.pixelColor(50, 50 + 45 + 12), QColor(Qt::white)); // first data row
    QCOMPARE(image.pixelColor(50, 50 + 45 + 30), QColor(Qt::white)); // second data row
    // Frames between the columns of the data rows.
    QVERIFY(std::min(image.pixelColor(99, 50 + 45 + 12).lightness(), image.pixelColor(100, 50 + 45 + 12).lightness())
        < 128);
}

void TestGridReport::pdfFile()
{
    QTemporaryDir dir;
    const QList<TPrintColumn> columns = Columns(u"a/100;b/100"_s);
    // The same 195-high pages and nine rows as the pagination case, so three pages.
    TGridReportDocument document(PageOf(195), LayoutOf(columns, true), 9,
        [](int row, int column) { return u"行%1列%2"_s.arg(row).arg(column); });
    QVERIFY(document.Paginate());
    QString error;
    // A non-ASCII file name is used for the output path.
    const QString file = dir.filePath(u"报表.pdf"_s);
    QVERIFY2(document.WritePdf(file, &error), qPrintable(error));
    QFile pdf(file);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    QVERIFY(bytes.startsWith("%PDF-"));
    // Counting "/Type /Page" only when a line break or a space follows skips "/Type /Pages", so
    // only page objects are compared with PageCount.
    QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "),
        qsizetype(document.PageCount()));

    // The folder does not exist in the temporary directory, so writing fails and the error names
    // the path.
    QVERIFY(!document.WritePdf(dir.filePath(u"没有的文件夹/x.pdf"_s), &error));
    QVERIFY2(error.contains(u"没有的文件夹/x.pdf"_s), qPrintable(error));
}

QTEST_MAIN(TestGridReport)
#include "tst_gridreport.moc"
