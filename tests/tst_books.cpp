/*
 * Drives the book balance query (ReportQueries::BookHouse read through BooksOf), the overview
 * frame, the control panel, the book editor, the main window and the admin tool. All but one test
 * use a fixture opened per test function with the administrator logged in. init sets the fake
 * workbench date to 2009-01-06, which the frame and panel use as the balance cut-off. makeForms
 * wires the editors into the panel and the panel and editor into the frame. Dialogs are driven by
 * WhenShown callbacks registered before the click that opens them, nested when one dialog opens
 * another. Each tested book shows a balance, a receivable and a payable.
 */
#include "AnsiText.h"
#include "BalloonUtil.h"
#include "BookControlForm.h"
#include "BookData.h"
#include "BookEditorForm.h"
#include "BookHouseFrame.h"
#include "CustomThumbView.h"
#include "DataModule.h"
#include "DemoData.h"
#include "GetPayEditorForm.h"
#include "GetPayReportFrame.h"
#include "LoginForm.h"
#include "MainForm.h"
#include "MoneyEditorForm.h"
#include "MoneyReport.h"
#include "PanelView.h"
#include "ReportQueries.h"
#include "SpTBXMonthDate.h"
#include "SpTBXNumberEdit.h"
#include "TestSupport.h"
#include "TestSupportGui.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <cmath>
#include <map>

using namespace Qt::StringLiterals;
using TestSupport::WhenShown;

// Account books: the per-book balances, the overview's tiles, the control panel, the book
// editor and the admin tool's book report.
class TestBooks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Global data in Qt Test: every test function runs once per row added here.
    void initTestCase_data() { TestSupport::AddEngines(); }
    void init();
    void cleanup();

    void balancesOfTheFixture_data();
    void balancesOfTheFixture();
    void balancesEqualAComputationByHand_data();
    void balancesEqualAComputationByHand();
    void settlementsCountUpToTheDate();
    void nameCutAt16Bytes_data();
    void nameCutAt16Bytes();

    void tilesFollowTheFilter();
    void tilesShowTheFigures();
    void tilesForAUserWithoutReview();
    void failedStatementLeavesNoTiles();
    void clickTileEnterIncomeReload();
    void newBookFromTheOverview();

    void panelFigures();
    void panelDrillDowns_data();
    void panelDrillDowns();
    void panelNeedsTheCreateRight();
    void panelCancelledEditorStaysOpen();
    void panelBookInfo();

    void editorShowing();
    void editorChecks_data();
    void editorChecks();
    void editorRenameCarriesIntoVouchers();
    void editorKeys();
    void editorDeleteCascades();

    void throughTheMainWindow();

    void adminReportBooks();
    void adminReportBooksUsage_data();
    void adminReportBooksUsage();

private:
    // Members are destroyed in reverse order, so frame, which was handed pointers to control and
    // book, goes first, and money, used by getPay and control, goes last.
    struct Forms
    {
        std::unique_ptr<TFormMoneyEditor> money;
        std::unique_ptr<TFormGetPayEditor> getPay;
        std::unique_ptr<TFormBookEditor> book;
        std::unique_ptr<TFormBookControl> control;
        std::unique_ptr<TFrameBookHouse> frame;
    };
    void makeForms();
    // Balances as the named user would see them on the given date, optionally filtered by name.
    QList<TBookhouse> books(const QString &user, const QDate &date, const QString &name = QString());
    qint64 bookIndex(const QString &name);
    int count(const QString &sql);
    // The static_cast assumes the data module's balloon is a TXpTooltip.
    TXpTooltip *balloon() const { return static_cast<TXpTooltip *>(m_dm->Balloon()); }
    // The ink colour of a tile element as rendered.
    QColor inkOf(const QImage &tile, const QString &element);

    std::unique_ptr<TestSupport::TDataSet> m_set;
    const TestSupport::TProgramFolder *m_folder = nullptr;
    // Created on first use and kept across data rows, so the demo file is generated only once.
    std::unique_ptr<TestSupport::TProgramFolder> m_demo;
    std::unique_ptr<TShareDM> m_dm;
    // Fake workbench: its Date is the cut-off the forms read. TabsShown, the filters and
    // RefreshStatPosts record what the forms asked of it.
    TestSupport::TFakeWorkbench m_bench;
    Forms m_forms;
};

void TestBooks::init()
{
    TestSupport::ResetSettings();
    m_set = std::make_unique<TestSupport::TDataSet>();
    if (!m_set->isValid())
        QSKIP(qPrintable(m_set->reason()));
    m_folder = &m_set->folder();
    QString error;
    m_dm = TestSupport::OpenFixture(*m_set, false, &error);
    QVERIFY2(m_dm, qPrintable(error));
    QVERIFY(TestSupport::LogIn(*m_dm, u"管理员"_s));
    // The bench is reset before its date is set, so nothing recorded by an earlier test carries
    // over.
    m_bench = TestSupport::TFakeWorkbench();
    m_bench.Date = QDate(2009, 1, 6);
}

void TestBooks::cleanup()
{
    m_forms = Forms();
    m_dm.reset();
}

void TestBooks::makeForms()
{
    m_forms.money = std::make_unique<TFormMoneyEditor>(*m_dm);
    m_forms.getPay = std::make_unique<TFormGetPayEditor>(*m_dm);
    // The receivable editor gets the voucher editor, and the panel gets all three editors. The
    // frame gets the panel and book editor, so clicks on tiles open these same instances.
    m_forms.getPay->SetMoneyEditor(m_forms.money.get());
    m_forms.book = std::make_unique<TFormBookEditor>(*m_dm);
    m_forms.control = std::make_unique<TFormBookControl>(*m_dm, m_bench);
    m_forms.control->SetEditors(m_forms.money.get(), m_forms.getPay.get(), m_forms.book.get());
    m_forms.frame = std::make_unique<TFrameBookHouse>(*m_dm, m_bench);
    m_forms.frame->SetBookForms(m_forms.control.get(), m_forms.book.get());
    // A fixed frame size is set before the frame is shown or rendered.
    m_forms.frame->resize(760, 420);
}

QList<TBookhouse> TestBooks::books(const QString &user, const QDate &date, const QString &name)
{
    TRecordSet users;
    QString error;
    m_dm->RunQuery(u"select * from LoginUser where UserName="_s + SqlText::QuotedStr(user), &users, &error);
    // The logged-in user is swapped for the named user's record only while the query is built and
    // run, then restored. A failed query only logs a warning.
    const TLoginUser before = m_dm->LoginUser();
    m_dm->LoginUser() = TLoginUser::FromRecord(users, 0);
    TRecordSet rows;
    if (!m_dm->RunQuery(ReportQueries::BookHouse(*m_dm, date, name), &rows, &error))
        qWarning() << error;
    m_dm->LoginUser() = before;
    return BooksOf(rows);
}

// Takes the first row's index without checking that the book exists.
qint64 TestBooks::bookIndex(const QString &name)
{
    TRecordSet rows;
    QString error;
    m_dm->RunQuery(u"select BookIndex from Book where BookName="_s + SqlText::QuotedStr(name), &rows, &error);
    return rows.value(0, 0).toLongLong();
}

// Returns -1 when the statement fails. It is also used for max(GetPayIndex), so the value must fit
// an int.
int TestBooks::count(const QString &sql)
{
    TRecordSet rows;
    QString error;
    if (!m_dm->RunQuery(sql, &rows, &error))
        return -1;
    return rows.value(0, 0).toInt();
}

QColor TestBooks::inkOf(const QImage &tile, const QString &element)
{
    // The element's bounds as PanelView1 holds them now, grown by one pixel on each side, are
    // handed to InkIn. Call this right after rendering the tile being checked.
    const TeView &view = m_forms.frame->PanelView1->ItemByName(element);
    return TestSupport::InkIn(tile, view.BoundsRect().adjusted(-1, -1, 1, 1)).ink;
}

// --- the balances ------------------------------------------------------------------------------

void TestBooks::balancesOfTheFixture_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QStringList>("lines"); // name money get pay, in the overview's order
    // From 01-05 to 01-06, 现金's balance rises by 200 as its receivable falls by 200, and 工商银行's
    // balance falls by 120 as its payable falls by 120.
    QTest::newRow("all, 01-05") << u"管理员"_s << QDate(2009, 1, 5)
                                << QStringList { u"日常账簿 0 0 0"_s, u"现金 400 700 0"_s, u"现金2 -30.5 0 0"_s,
                                       u"工商银行 -20 0 500"_s };
    QTest::newRow("all, 01-06") << u"管理员"_s << QDate(2009, 1, 6)
                                << QStringList { u"日常账簿 0 0 0"_s, u"现金 600 500 0"_s, u"现金2 -30.5 0 0"_s,
                                       u"工商银行 -140 0 380"_s };
    QTest::newRow("before everything") << u"管理员"_s << QDate(2008, 12, 31)
                                       << QStringList { u"日常账簿 0 0 0"_s, u"现金 0 0 0"_s, u"现金2 0 0 0"_s,
                                              u"工商银行 0 0 0"_s };
    // The cashier: his own book only, with his own vouchers.
    QTest::newRow("cashier") << u"出纳"_s << QDate(2009, 1, 6) << QStringList { u"现金2 -30.5 0 0"_s };
}

void TestBooks::balancesOfTheFixture()
{
    QFETCH(QString, user);
    QFETCH(QDate, date);
    QFETCH(QStringList, lines);
    QStringList got;
    // PlainNumber writes 600 and -30.5 without trailing zeros, to match the expected lines.
    for (const TBookhouse &b : books(user, date))
        got << QStringList { b.BookName, SqlText::PlainNumber(b.BalanceMoney), SqlText::PlainNumber(b.BalanceGet),
            SqlText::PlainNumber(b.BalancePay) }
                   .join(u' ');
    QCOMPARE(got, lines);
}

void TestBooks::balancesEqualAComputationByHand_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QDate>("date");
    QTest::newRow("everyone, the end") << u"管理员"_s << QDate(2026, 6, 30);
    QTest::newRow("everyone, midway") << u"管理员"_s << QDate(2021, 3, 15);
    QTest::newRow("cashier, midway") << u"出纳"_s << QDate(2021, 3, 15);
}

void TestBooks::balancesEqualAComputationByHand()
{
    QFETCH(QString, user);
    QFETCH(QDate, date);
    // This test uses its own demo database, so the fixture's data module is dropped first.
    m_dm.reset();
    // One demo file for every row.
    if (!m_demo)
        m_demo = std::make_unique<TestSupport::TProgramFolder>();
    const QString file = m_demo->filePath(u"demo.qy"_s);
    if (!QFileInfo::exists(file)) {
        TDemoOptions options;
        options.vouchers = 3000;
        options.end = QDate(2026, 6, 30);
        QString error;
        QVERIFY2(CreateDemoFile(file, options, nullptr, &error), qPrintable(error));
    }
    // A fresh data module rooted at the demo folder opens the generated file.
    m_dm = std::make_unique<TShareDM>(m_demo->path());
    QVERIFY(m_dm->OpenDataFile(file));
    TRecordSet users, vouchers, getPays;
    QString error;
    QVERIFY(m_dm->RunQuery(u"select * from LoginUser where UserName="_s + SqlText::QuotedStr(user), &users, &error));
    QCOMPARE(users.recordCount(), 1);
    const TLoginUser who = TLoginUser::FromRecord(users, 0);
    // Straight from the rows: every voucher and receivable/payable once, compared in C++.
    QVERIFY(m_dm->RunQuery(u"select * from MoneyRecord"_s, &vouchers, &error));
    QVERIFY(m_dm->RunQuery(u"select * from GetPayRecord"_s, &getPays, &error));
    // Dates are compared as text below, so DateText must produce the same form the tables store.
    const QString d = SqlText::DateText(date);
    // A user with UserCheck counts every row; anyone else counts only rows where they are the
    // admin.
    const auto mine = [&](const QString &admin) { return who.UserCheck || admin == who.UserName; };
    std::map<QString, double> money, get, pay;
    std::map<qint64, double> settled;
    for (int r = 0; r < vouchers.recordCount(); ++r) {
        const QVariantMap v = [&] {
            QVariantMap m;
            for (const QString &f :
                { u"MoneyKind"_s, u"MoneyDate"_s, u"MoneyBook"_s, u"MoneySum"_s, u"MoneyAdmin"_s, u"MoneyGetPay"_s })
                m[f] = vouchers.value(r, vouchers.fieldIndex(f));
            return m;
        }();
        if (v[u"MoneyDate"_s].toString() > d || !mine(v[u"MoneyAdmin"_s].toString()))
            continue;
        const double sum = v[u"MoneySum"_s].toDouble();
        // Keys are lower-cased so book names that differ only in case share one total. An income
        // voucher adds its sum; any other kind subtracts it.
        money[v[u"MoneyBook"_s].toString().toLower()] += v[u"MoneyKind"_s].toString() == u"财务收入"_s ? sum : -sum;
        // A voucher linked to a receivable or payable counts as a settlement of it. Only vouchers
        // up to the date count, so later settlements leave the open amount as it was on that day.
        if (v[u"MoneyGetPay"_s].toLongLong() > 0)
            settled[v[u"MoneyGetPay"_s].toLongLong()] += sum;
    }
    int outstanding = 0;
    for (int r = 0; r < getPays.recordCount(); ++r) {
        const auto at = [&](const QString &f) { return getPays.value(r, getPays.fieldIndex(f)); };
        if (at(u"GetPayDate"_s).toString() > d || !mine(at(u"GetPayAdmin"_s).toString()))
            continue;
        // Open amount equals the original minus the settlements counted so far. For example, 500
        // with 200 settled leaves 300.
        const double rest = at(u"GetPaySum"_s).toDouble() - settled[at(u"GetPayIndex"_s).toLongLong()];
        // More than half a cent left counts as open. The assertion below makes sure the demo
        // really exercises the receivable and payable columns.
        outstanding += std::abs(rest) > 0.005;
        (at(u"GetPayKind"_s).toString() == u"待收记账"_s ? get : pay)[at(u"GetPayBook"_s).toString().toLower()] += rest;
    }
    QVERIFY(outstanding > 0);
    TRecordSet bookRows;
    QVERIFY(m_dm->RunQuery(u"select * from Book order by BookIndex"_s, &bookRows, &error));
    QStringList expected;
    // Expected lines follow BookIndex order and skip books the user does not own, so the report
    // must list books in the same order and apply the same ownership rule.
    for (int r = 0; r < bookRows.recordCount(); ++r) {
        const QString name = bookRows.value(r, bookRows.fieldIndex(u"BookName"_s)).toString();
        if (!mine(bookRows.value(r, bookRows.fieldIndex(u"BookAdmin"_s)).toString()))
            continue;
        const QString key = name.toLower();
        expected << name + u' ' + QString::number(money[key], 'f', 2) + u' ' + QString::number(get[key], 'f', 2) + u' '
                + QString::number(pay[key], 'f', 2);
    }
    TRecordSet rows;
    // The demo data module is dropped at cleanup, so the user is set here without being restored.
    m_dm->LoginUser() = who;
    QVERIFY2(m_dm->RunQuery(ReportQueries::BookHouse(*m_dm, date, QString()), &rows, &error), qPrintable(error));
    QStringList got;
    for (const TBookhouse &b : BooksOf(rows))
        got << b.BookName + u' ' + QString::number(b.BalanceMoney, 'f', 2) + u' '
                + QString::number(b.BalanceGet, 'f', 2) + u' ' + QString::number(b.BalancePay, 'f', 2);
    // Guards against a vacuous pass where both lists are empty.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(got, expected);
}

void TestBooks::settlementsCountUpToTheDate()
{
    // A receivable of 500 settled by 200 before the date and by 100 after it: 300 outstanding.
    QString error;
    int n = 0;
    // The book 微信 is created first, so the receivable belongs to a book that the overview lists.
    QVERIFY(m_dm->RunCommand(
        u"insert into Book (BookName, BookKind, BookAdmin) values ('微信', '电子', '管理员')"_s, &n, &error));
    QVERIFY(
        m_dm->RunCommand(u"insert into GetPayRecord (GetPaySerial, GetPayKind, GetPayDate, GetPayBook, GetPayUser,"
                         " GetPaySum, GetPayAdmin) values ('DS20090201001', '待收记账', '2009-02-01', '微信', '王五',"
                         " 500, '管理员')"_s,
            &n, &error));
    // The receivable just inserted has the largest index, and both settlement vouchers link to it.
    const qint64 link = count(u"select max(GetPayIndex) from GetPayRecord"_s);
    // The settlements are booked to 现金, yet it is the receivable on 微信 that goes down.
    for (const auto &[date, sum, serial] : { std::tuple { u"2009-02-03"_s, 200, u"SZ-20090203001"_s },
             std::tuple { u"2009-02-10"_s, 100, u"SZ-20090210001"_s } })
        QVERIFY2(m_dm->RunCommand(
                     u"insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneyUser, MoneySum,"
                     " MoneyAdmin, MoneyGetPay) values ('"_s
                         + serial + u"', '财务收入', '"_s + date + u"', '现金', '王五', "_s + QString::number(sum)
                         + u", '管理员', "_s + QString::number(link) + u')',
                     &n, &error),
            qPrintable(error));
    const auto weChat = [&](const QDate &d) {
        for (const TBookhouse &b : books(u"管理员"_s, d))
            if (b.BookName == u"微信"_s)
                return b.BalanceGet;
        return -1.0;
    };
    // On 02-05 only the 200 settlement counts: 500 - 200 = 300. On 02-10 both count: 500 - 300 =
    // 200. On 01-31 the receivable does not exist yet, so the value is 0.
    QCOMPARE(weChat(QDate(2009, 2, 5)), 300.0);
    QCOMPARE(weChat(QDate(2009, 2, 10)), 200.0);
    QCOMPARE(weChat(QDate(2009, 1, 31)), 0.0);
}

void TestBooks::nameCutAt16Bytes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("short") << u"小金库"_s << u"小金库"_s;
    QTest::newRow("8 Chinese") << u"一二三四五六七八"_s << u"一二三四五六七八"_s;
    // Two bytes per Chinese character: 8 characters fill 16 bytes exactly, so the 9th and 10th are
    // dropped.
    QTest::newRow("10 Chinese") << u"一二三四五六七八九十"_s << u"一二三四五六七八"_s;
    QTest::newRow("16 Latin") << u"abcdefghijklmnopq"_s << u"abcdefghijklmnop"_s;
    // The 16th byte would be the first half of 八: it is left out.
    QTest::newRow("half a character") << u"a一二三四五六七八"_s << u"a一二三四五六七"_s;
    // 'a','b' plus seven characters make 2 + 14 = 16 bytes; 八 would reach 18.
    QTest::newRow("mixed") << u"ab一二三四五六七八"_s << u"ab一二三四五六七"_s;
    // A character GBK lacks counts as the one byte it would be stored as, and stays whole.
    QTest::newRow("emoji stays whole") << u"一二三四五六七😀八"_s << u"一二三四五六七😀"_s;
}

void TestBooks::nameCutAt16Bytes()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(AnsiText::LeftBytes(name, 16), shown);
    // On the tile too.
    makeForms();
    QString error;
    // Index 0 creates a new book.
    QVERIFY2(SaveBook(*m_dm, 0, name, u"现金"_s, u"管理员"_s, &error) > 0, qPrintable(error));
    m_forms.frame->LoadBooks();
    const QList<TBookhouse> &list = m_forms.frame->BookList();
    const int index = int(
        std::find_if(list.begin(), list.end(), [&](const TBookhouse &b) { return b.BookName == name; }) - list.begin());
    // The book must be in the frame's list for its tile to be rendered.
    QVERIFY(index < list.size());
    m_forms.frame->RenderTile(index, false);
    QCOMPARE(m_forms.frame->PanelView1->ItemByName(u"Value1"_s).Caption(), shown);
}

// --- the overview --------------------------------------------------------------------------------

void TestBooks::tilesFollowTheFilter()
{
    makeForms();
    m_forms.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_forms.frame.get()));
    m_forms.frame->LoadBooks();
    TThumbView *view = m_forms.frame->ThumbView1;
    QCOMPARE(view->ItemCount(), 4);
    const auto names = [&] {
        QStringList n;
        for (int i = 0; i < view->ItemCount(); ++i)
            n << view->ItemData(i).value<TBookhouse>().BookName;
        return n;
    };
    // Typing reloads once it pauses: 现金 keeps the books whose names contain it.
    const int loads = m_forms.frame->LoadCount();
    TestSupport::TypeText(m_forms.frame->edAccountInfo, u"现金"_s);
    QCOMPARE(m_forms.frame->LoadCount(), loads);
    QTRY_COMPARE(names(), (QStringList { u"现金"_s, u"现金2"_s }));
    QCOMPARE(m_forms.frame->LoadCount(), loads + 1);
    // Enter does not wait.
    QTest::keyClick(m_forms.frame->edAccountInfo, Qt::Key_2);
    QTest::keyClick(m_forms.frame->edAccountInfo, Qt::Key_Return);
    // Enter applies the filter synchronously, so no QTRY is needed.
    QCOMPARE(names(), QStringList { u"现金2"_s });
    // A quote is text like any other.
    m_forms.frame->edAccountInfo->setText(u"'"_s);
    // A lone quote matches no book without failing the statement or showing the error label.
    QTRY_COMPARE(view->ItemCount(), 0);
    QVERIFY(!m_forms.frame->lblLoadError->isVisible());
    QVERIFY(!m_dm->QueryFailed());
    m_forms.frame->edAccountInfo->clear();
    QTRY_COMPARE(names(), (QStringList { u"日常账簿"_s, u"现金"_s, u"现金2"_s, u"工商银行"_s }));
    // An earlier date lowers the balances once the tab reloads.
    QCOMPARE(view->ItemData(1).value<TBookhouse>().BalanceMoney, 600.0);
    // A date change takes effect only when LoadBooks is called again; 现金 drops from 600 to 100 on
    // 01-04.
    m_bench.Date = QDate(2009, 1, 4);
    m_forms.frame->LoadBooks();
    QCOMPARE(view->ItemData(1).value<TBookhouse>().BalanceMoney, 100.0);
}

void TestBooks::tilesShowTheFigures()
{
    makeForms();
    m_forms.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_forms.frame.get()));
    m_forms.frame->LoadBooks();
    TFrameBookHouse *frame = m_forms.frame.get();
    const QColor blue(0, 0, 255), red(255, 0, 0);
    // Rendered ink is compared with a tolerance rather than exactly.
    const auto near = [](const QColor &a, const QColor &b) { return TestSupport::ColourDistance(a, b) < 140; };
    // 日常账簿: nothing entered, zero in blue.
    QImage tile = frame->RenderTile(0, false).copy();
    QCOMPARE(frame->PanelView1->ItemByName(u"Value2"_s).Caption(), u"¥0.00"_s);
    QCOMPARE(frame->PanelView1->ItemByName(u"Value3"_s).Caption(), u"¥0.00"_s);
    QCOMPARE(frame->PanelView1->ItemByName(u"Value4"_s).Caption(), u"¥0.00"_s);
    QCOMPARE(frame->PanelView1->ItemByName(u"Type"_s).Caption(), u"现金"_s);
    QVERIFY(near(inkOf(tile, u"Value2"_s), blue));
    // 工商银行: more spent than received, in red; its payable in red.
    tile = frame->RenderTile(3, false).copy();
    QCOMPARE(frame->PanelView1->ItemByName(u"Value1"_s).Caption(), u"工商银行"_s);
    // Negative amounts put the minus sign before the ¥ and keep two decimals.
    QCOMPARE(frame->PanelView1->ItemByName(u"Value2"_s).Caption(), u"-¥140.00"_s);
    QCOMPARE(frame->PanelView1->ItemByName(u"Value4"_s).Caption(), u"¥380.00"_s);
    QVERIFY2(near(inkOf(tile, u"Value2"_s), red), qPrintable(inkOf(tile, u"Value2"_s).name()));
    QVERIFY(near(inkOf(tile, u"Value4"_s), red));
    QVERIFY(near(inkOf(tile, u"Value3"_s), blue));
    // 现金: receivable in blue; the balance back to blue on the shared stamp.
    tile = frame->RenderTile(1, false).copy();
    QCOMPARE(frame->PanelView1->ItemByName(u"Value3"_s).Caption(), u"¥500.00"_s);
    QVERIFY(near(inkOf(tile, u"Value2"_s), blue));

    // On screen: each cell is the tile of its book, the hot one in the hot colours.
    TThumbView *view = frame->ThumbView1;
    const QRect cell = view->ThumbRect(3);
    // From elsewhere: the pointer may rest there from an earlier case.
    QTest::mouseMove(view->viewport(), view->ThumbRect(0).center());
    QTest::mouseMove(view->viewport(), cell.center());
    QTRY_COMPARE(view->SelectedIndex(), 3);
    // The grab happens once the hovered cell is selected, so cell 3 must equal the hot rendering
    // and cell 2 the plain one.
    const QImage screen = view->viewport()->grab().toImage();
    const auto same = [](const QImage &a, const QImage &b) {
        // Both images are converted to one format, so only pixel values are compared.
        return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
    };
    QVERIFY(same(screen.copy(cell), frame->RenderTile(3, true)));
    QVERIFY(same(screen.copy(view->ThumbRect(2)), frame->RenderTile(2, false)));
}

void TestBooks::tilesForAUserWithoutReview()
{
    // The cashier lacks the review right and sees only the book he owns.
    QVERIFY(TestSupport::LogIn(*m_dm, u"出纳"_s));
    makeForms();
    m_forms.frame->LoadBooks();
    QCOMPARE(m_forms.frame->BookList().size(), 1);
    QCOMPARE(m_forms.frame->BookList().first().BookName, u"现金2"_s);
    QVERIFY(m_forms.frame->lblLoadError->isHidden());
    // He is told why he sees none when no book is his.
    m_dm->LoginUser().UserName = u"小张"_s;
    m_forms.frame->LoadBooks();
    QVERIFY(m_forms.frame->BookList().isEmpty());
    QVERIFY(!m_forms.frame->lblLoadError->isHidden());
    QVERIFY(m_forms.frame->lblLoadError->text().contains(u"单据审查"_s));
    m_dm->LoginUser().UserName = u"出纳"_s;
    // The book he makes is his, so he sees it.
    QString error;
    // SaveBook with an empty kind is accepted, and the new book is owned by the logged-in cashier.
    QVERIFY(SaveBook(*m_dm, 0, u"零钱"_s, QString(), u"出纳"_s, &error) > 0);
    m_forms.frame->LoadBooks();
    QCOMPARE(m_forms.frame->BookList().size(), 2);
}

void TestBooks::failedStatementLeavesNoTiles()
{
    makeForms();
    m_forms.frame->show();
    m_forms.frame->LoadBooks();
    QCOMPARE(m_forms.frame->ThumbView1->ItemCount(), 4);
    // With the connection closed, the statement fails. The old tiles are dropped instead of being
    // kept on screen.
    m_dm->CloseConnection();
    m_forms.frame->LoadBooks();
    QCOMPARE(m_forms.frame->ThumbView1->ItemCount(), 0);
    QVERIFY(m_forms.frame->BookList().isEmpty());
    QVERIFY(m_forms.frame->lblLoadError->isVisible());
    QVERIFY(m_forms.frame->lblLoadError->text().startsWith(u"账簿没有读出"_s));
    // Painting and clicking meet no stale record.
    m_forms.frame->ThumbView1->viewport()->grab();
    QTest::mouseClick(m_forms.frame->ThumbView1->viewport(), Qt::LeftButton, {}, QPoint(100, 40));
}

void TestBooks::clickTileEnterIncomeReload()
{
    makeForms();
    m_forms.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_forms.frame.get()));
    m_forms.frame->LoadBooks();
    TThumbView *view = m_forms.frame->ThumbView1;
    const int loads = m_forms.frame->LoadCount();
    QString presetBook;
    bool bookLocked = false;
    QString panelName, panelBalance;
    // The panel callback is registered before the tile click. The editor callback is registered
    // inside it, before the panel's income button is clicked.
    WhenShown<TFormBookControl>([&](TFormBookControl *panel) {
        panelName = panel->lblBookName->text();
        panelBalance = panel->lblMoneyBalance->text();
        WhenShown<TFormMoneyEditor>([&](TFormMoneyEditor *editor) {
            presetBook = editor->cbxMoneyBook->currentText();
            // Opened from the panel, the editor proposes the panel's book and locks the choice.
            bookLocked = !editor->cbxMoneyBook->isEnabled();
            editor->dtMoneyDate->setDate(QDate(2009, 1, 6));
            editor->cbxMoneyReason->setCurrentIndex(0);
            editor->cbxMoneyPay->setCurrentIndex(0);
            editor->edMoneySum->setText(u"1000"_s);
            editor->ActionSaveMoney->trigger();
        });
        QTest::mouseClick(panel->btnMoneyIn, Qt::LeftButton);
    });
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->ThumbRect(2).center());
    QCOMPARE(panelName, u"现金2"_s);
    QCOMPARE(panelBalance, u"-¥30.50"_s);
    QCOMPARE(presetBook, u"现金2"_s);
    QVERIFY(bookLocked);
    QCOMPARE(m_forms.control->result(), int(QDialog::Accepted));
    // The panel closed with OK: the overview reloaded with the new figure.
    QCOMPARE(m_forms.frame->LoadCount(), loads + 1);
    // Balance after the income: -30.5 + 1000 = 969.5, reloaded once when the panel closed with OK.
    QCOMPARE(m_forms.frame->BookList().at(2).BalanceMoney, 969.5);
    QCOMPARE(count(u"select count(*) from MoneyRecord where MoneyBook='现金2' and MoneyKind='财务收入'"_s), 1);
}

void TestBooks::newBookFromTheOverview()
{
    makeForms();
    m_forms.frame->LoadBooks();
    // The new-book button is enabled for the administrator.
    QVERIFY(m_forms.frame->SpTBXButton1->isEnabled());
    WhenShown<TFormBookEditor>([](TFormBookEditor *editor) {
        QVERIFY(!editor->btnDelete->isVisible());
        editor->edBookName->setText(u"微信钱包"_s);
        editor->ActionOK->trigger();
    });
    QTest::mouseClick(m_forms.frame->SpTBXButton1, Qt::LeftButton);
    // The saved book is added as the fifth entry, at the end of the list.
    QCOMPARE(m_forms.frame->BookList().size(), 5);
    QCOMPARE(m_forms.frame->BookList().last().BookName, u"微信钱包"_s);
    // Cancelled: no reload.
    const int loads = m_forms.frame->LoadCount();
    WhenShown<TFormBookEditor>([](TFormBookEditor *editor) { editor->ActionCancel->trigger(); });
    QTest::mouseClick(m_forms.frame->SpTBXButton1, Qt::LeftButton);
    QCOMPARE(m_forms.frame->LoadCount(), loads);
}

// --- the control panel ---------------------------------------------------------------------------

void TestBooks::panelFigures()
{
    makeForms();
    TFormBookControl *panel = m_forms.control.get();
    const auto colour = [](QLabel *l) { return l->palette().color(QPalette::WindowText); };
    // RecordIndex is set before showing; the panel reads its figures on show.
    panel->RecordIndex = bookIndex(u"工商银行"_s);
    QVERIFY(TestSupport::ShowActive(panel));
    QCOMPARE(panel->windowTitle(), u"账簿控制面板"_s);
    // Everything fits the fixed window: nothing squeezed onto its neighbour.
    QVERIFY2(panel->layout()->minimumSize().height() <= panel->height(),
        qPrintable(QString::number(panel->layout()->minimumSize().height())));
    QVERIFY(!panel->btnMoneyIn->geometry().intersects(panel->btnMoneyGet->geometry()));
    QCOMPARE(panel->lblBookName->text(), u"工商银行"_s);
    QCOMPARE(panel->lblMoneyBalance->text(), u"-¥140.00"_s);
    QCOMPARE(colour(panel->lblMoneyBalance), QColor(255, 0, 0));
    QCOMPARE(panel->lblGetBalance->text(), u"¥0.00"_s);
    QCOMPARE(panel->lblPayBalance->text(), u"¥380.00"_s);
    QCOMPARE(colour(panel->lblGetBalance), QColor(0, 0, 255));
    QCOMPARE(colour(panel->lblPayBalance), QColor(255, 0, 0));
    QCOMPARE(panel->lblPayBalance->cursor().shape(), Qt::PointingHandCursor);
    // Pointing at a balance underlines it; leaving takes the line away.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(panel->lblGetBalance, &enter);
    QVERIFY(panel->lblGetBalance->font().underline());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(panel->lblGetBalance, &leave);
    QVERIFY(!panel->lblGetBalance->font().underline());
    panel->hide();
    // A positive balance in blue, shown afresh each time.
    panel->RecordIndex = bookIndex(u"现金"_s);
    QVERIFY(TestSupport::ShowActive(panel));
    QCOMPARE(panel->lblMoneyBalance->text(), u"¥600.00"_s);
    QCOMPARE(colour(panel->lblMoneyBalance), QColor(0, 0, 255));
    panel->hide();
    // A book he may not see: no name, zeros, nothing to act on.
    QVERIFY(TestSupport::LogIn(*m_dm, u"出纳"_s));
    QVERIFY(TestSupport::ShowActive(panel));
    QCOMPARE(panel->lblBookName->text(), QString());
    QCOMPARE(panel->lblMoneyBalance->text(), u"¥0.00"_s);
    QVERIFY(!panel->btnMoneyIn->isEnabled());
    QVERIFY(panel->btnCancel->isEnabled());
    panel->hide();
}

void TestBooks::panelDrillDowns_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QStringList>("money");
    QTest::addColumn<QStringList>("getPay");
    // Expected filters are the bench's key=value lines. The quote in the name is doubled, and
    // dates appear between # signs.
    QTest::newRow("money") << u"lblMoneyBalance"_s << u"收支单据报表"_s
                           << QStringList { u"MoneyDateFilter= and MoneyDate <= #2009-01-06#"_s,
                                  u"MoneyBaseFilter= and MoneyBook='老王''s店'"_s }
                           << QStringList();
    QTest::newRow("receivables") << u"lblGetBalance"_s << u"待收待付单据报表"_s << QStringList()
                                 << QStringList { u"GetPayFilter= and GetPayBook='老王''s店' and GetPayKind='待收记账'"
                                                  " and GetPayDate <= #2009-01-06#"_s,
                                        u"MoneyFilter= and MoneyDate <= #2009-01-06#"_s };
    QTest::newRow("payables") << u"lblPayBalance"_s << u"待收待付单据报表"_s << QStringList()
                              << QStringList { u"GetPayFilter= and GetPayBook='老王''s店' and GetPayKind='待付记账'"
                                               " and GetPayDate <= #2009-01-06#"_s,
                                     u"MoneyFilter= and MoneyDate <= #2009-01-06#"_s };
}

void TestBooks::panelDrillDowns()
{
    QFETCH(QString, label);
    QFETCH(QString, tab);
    QFETCH(QStringList, money);
    QFETCH(QStringList, getPay);
    QString error;
    // A name with a quote is matched exactly.
    const qint64 key = SaveBook(*m_dm, 0, u"老王's店"_s, QString(), u"管理员"_s, &error);
    QVERIFY(key > 0);
    makeForms();
    m_forms.control->RecordIndex = key;
    WhenShown<TFormBookControl>([&](TFormBookControl *panel) {
        QLabel *l = panel->findChild<QLabel *>(label);
        QVERIFY(l);
        QTest::mouseClick(l, Qt::LeftButton, {}, l->rect().center());
    });
    const int loads = m_forms.frame->LoadCount();
    // Clicking a balance closes the panel as Rejected, opens one report tab, and sets its filters
    // without reloading the overview.
    QCOMPARE(m_forms.control->exec(), int(QDialog::Rejected));
    QCOMPARE(m_bench.TabsShown, QStringList { tab });
    QCOMPARE(m_bench.MoneyFilter.lines(), money);
    QCOMPARE(m_bench.GetPayFilter.lines(), getPay);
    QCOMPARE(m_forms.frame->LoadCount(), loads);
    // The filters select what they say.
    if (!money.isEmpty()) {
        TRecordSet rows;
        // The new book has no vouchers, so a correctly escaped filter runs and selects nothing.
        QVERIFY(RunMoneyReport(*m_dm, m_bench.MoneyFilter.value(u"MoneyBaseFilter"_s),
            m_bench.MoneyFilter.value(u"MoneyDateFilter"_s), &rows, &error));
        QCOMPARE(rows.recordCount(), 0);
    }
}

void TestBooks::panelNeedsTheCreateRight()
{
    makeForms();
    // The right is cleared only on the in-memory login record.
    m_dm->LoginUser().UserCreate = false;
    m_forms.control->RecordIndex = bookIndex(u"现金"_s);
    QStringList buttons { u"btnMoneyIn"_s, u"btnMoneyOut"_s, u"btnMoneyGet"_s, u"btnMoneyPay"_s };
    bool stillOpen = true;
    WhenShown<TFormBookControl>([&](TFormBookControl *panel) {
        for (const QString &name : buttons) {
            // Each refusal raises a message box, so an answer is queued before every click.
            m_dm->SetNextMessageBoxAnswer(mrOk);
            QTest::mouseClick(panel->findChild<QPushButton *>(name), Qt::LeftButton);
            stillOpen = stillOpen && panel->isVisible();
        }
        panel->btnCancel->click();
    });
    // Cleared before exec, so the log holds exactly the four refusals.
    m_dm->ClearMessageLog();
    QCOMPARE(m_forms.control->exec(), int(QDialog::Rejected));
    QVERIFY(stillOpen);
    QCOMPARE(m_dm->MessageLog(), QStringList(4, u"你不具有没有【单据新增】权限"_s));
}

void TestBooks::panelCancelledEditorStaysOpen()
{
    makeForms();
    m_forms.control->RecordIndex = bookIndex(u"现金"_s);
    QString before, after, receivableBook;
    bool open = false;
    WhenShown<TFormBookControl>([&](TFormBookControl *panel) {
        before = panel->lblMoneyBalance->text();
        // The receivable editor opens on the panel's book. Cancelling it keeps the panel open,
        // leaves the balance unchanged and posts no refresh.
        WhenShown<TFormGetPayEditor>([&](TFormGetPayEditor *editor) {
            receivableBook = editor->cbxGetPayBook->currentText();
            editor->ActionCancel->trigger();
        });
        QTest::mouseClick(panel->btnMoneyGet, Qt::LeftButton);
        open = panel->isVisible();
        after = panel->lblMoneyBalance->text();
        panel->btnCancel->click();
    });
    QCOMPARE(m_forms.control->exec(), int(QDialog::Rejected));
    QCOMPARE(receivableBook, u"现金"_s);
    QVERIFY(open);
    QCOMPARE(after, before);
    QCOMPARE(m_bench.RefreshStatPosts, 0);
}

void TestBooks::panelBookInfo()
{
    makeForms();
    m_forms.control->RecordIndex = bookIndex(u"现金"_s);
    QString caption;
    WhenShown<TFormBookControl>([&](TFormBookControl *panel) {
        WhenShown<TFormBookEditor>([&](TFormBookEditor *editor) {
            caption = editor->windowTitle();
            editor->edBookName->setText(u"现金柜"_s);
            editor->ActionOK->trigger();
        });
        panel->btnBookInfo->click();
    });
    // Editing the book from the panel closes it as Accepted and posts exactly one stat refresh.
    QCOMPARE(m_forms.control->exec(), int(QDialog::Accepted));
    QCOMPARE(caption, u"现金 -账簿信息"_s);
    QCOMPARE(m_bench.RefreshStatPosts, 1);
    m_forms.frame->LoadBooks();
    QCOMPARE(m_forms.frame->BookList().at(1).BookName, u"现金柜"_s);
    // The renamed book keeps its position and its balance of 600.
    QCOMPARE(m_forms.frame->BookList().at(1).BalanceMoney, 600.0);
}

// --- the book editor -----------------------------------------------------------------------------

void TestBooks::editorShowing()
{
    makeForms();
    TFormBookEditor *editor = m_forms.book.get();
    // OpenMode 0 is a new book: plain title, delete hidden and disabled, empty name with focus.
    editor->OpenMode = 0;
    QVERIFY(TestSupport::ShowActive(editor));
    QCOMPARE(editor->windowTitle(), u"账簿信息"_s);
    QVERIFY(editor->layout()->minimumSize().height() <= editor->height());
    QVERIFY(!editor->btnDelete->isVisible());
    QVERIFY(!editor->ActionDelete->isEnabled());
    // The types in use, in order, the first proposed.
    QStringList kinds;
    for (int i = 0; i < editor->cbxBookKind->count(); ++i)
        kinds << editor->cbxBookKind->itemText(i);
    // The kind list offers the kinds already used by the fixture's books, in this order, with the
    // first one proposed.
    QCOMPARE(kinds, (QStringList { u"现金"_s, u"银行"_s }));
    QCOMPARE(editor->cbxBookKind->currentText(), u"现金"_s);
    QCOMPARE(editor->edBookName->text(), QString());
    QCOMPARE(QApplication::focusWidget(), editor->edBookName);
    editor->hide();

    // OpenMode 1 loads the book given by RecordIndex, prefixes its name to the title and shows
    // Delete.
    editor->OpenMode = 1;
    editor->RecordIndex = bookIndex(u"工商银行"_s);
    QVERIFY(TestSupport::ShowActive(editor));
    QCOMPARE(editor->windowTitle(), u"工商银行 -账簿信息"_s);
    QCOMPARE(editor->edBookName->text(), u"工商银行"_s);
    QCOMPARE(editor->cbxBookKind->currentText(), u"银行"_s);
    QVERIFY(editor->btnDelete->isVisible());
    editor->hide();
}

void TestBooks::editorChecks_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    // Mode 0 adds a book and mode 1 edits 现金. The ABC row collides with the abc book the test
    // saves, so names are compared without regard to case.
    QTest::addColumn<QString>("message"); // empty: saved
    QTest::newRow("empty") << 0 << QString() << u"请输入账簿名称"_s;
    QTest::newRow("blanks") << 0 << u"   "_s << u"请输入账簿名称"_s;
    QTest::newRow("taken") << 0 << u"现金2"_s << u"该账簿名称已经被占用，请输入其它的账簿名称！"_s;
    QTest::newRow("taken, other case") << 0 << u"ABC"_s << u"该账簿名称已经被占用，请输入其它的账簿名称！"_s;
    QTest::newRow("another book's name") << 1 << u"现金2"_s << u"该账簿名称已经被占用，请输入其它的账簿名称！"_s;
    QTest::newRow("unchanged name passes") << 1 << u"现金"_s << QString();
    QTest::newRow("new name") << 0 << u"支付宝"_s << QString();
}

void TestBooks::editorChecks()
{
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QString error;
    QVERIFY(SaveBook(*m_dm, 0, u"abc"_s, QString(), u"管理员"_s, &error) > 0);
    // Logged in as the cashier, so a saved book shows the saving user as its owner.
    QVERIFY(TestSupport::LogIn(*m_dm, u"出纳"_s));
    makeForms();
    TFormBookEditor *editor = m_forms.book.get();
    editor->OpenMode = mode;
    editor->RecordIndex = bookIndex(u"现金"_s);
    QVERIFY(TestSupport::ShowActive(editor));
    editor->edBookName->setText(name);
    editor->cbxBookKind->setEditText(QString());
    // Snapshot of the Book table, used to prove that a refused save writes nothing.
    const QList<QStringList> before = TestSupport::TableRows(*m_dm, u"Book"_s, u"BookIndex"_s);
    // Enter in the name field submits the dialog.
    QTest::keyClick(editor->edBookName, Qt::Key_Return);
    if (!message.isEmpty()) {
        QVERIFY(editor->isVisible());
        QCOMPARE(balloon()->Text(), message);
        QCOMPARE(balloon()->CurrentControl(), editor->edBookName);
        QCOMPARE(TestSupport::TableRows(*m_dm, u"Book"_s, u"BookIndex"_s), before);
        editor->hide();
        return;
    }
    QVERIFY(!editor->isVisible());
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    // Written with an empty type and the saving user as its owner.
    TRecordSet rows;
    QVERIFY(m_dm->RunQuery(u"select * from Book where BookName="_s + SqlText::QuotedStr(name), &rows, &error));
    QCOMPARE(rows.recordCount(), 1);
    QCOMPARE(rows.value(0, rows.fieldIndex(u"BookKind"_s)).toString(), QString());
    QCOMPARE(rows.value(0, rows.fieldIndex(u"BookAdmin"_s)).toString(), u"出纳"_s);
    // Fixture books 4, plus abc, plus the new book make 6; a rename keeps 5.
    QCOMPARE(count(u"select count(*) from Book"_s), mode == 0 ? 6 : 5);
}

void TestBooks::editorRenameCarriesIntoVouchers()
{
    makeForms();
    TFormBookEditor *editor = m_forms.book.get();
    editor->OpenMode = 1;
    editor->RecordIndex = bookIndex(u"现金"_s);
    // Both remembered books are set before the rename, to check that only the one naming the
    // renamed book follows it.
    m_dm->WriteStringSetting(u"LastMoneyBook"_s, u"现金"_s);
    m_dm->WriteStringSetting(u"LastGetPayBook"_s, u"工商银行"_s);
    QVERIFY(TestSupport::ShowActive(editor));
    editor->edBookName->setText(u"现金抽屉"_s);
    editor->ActionOK->trigger();
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    // The rename carries into the three vouchers and the one receivable of that book.
    QCOMPARE(count(u"select count(*) from MoneyRecord where MoneyBook='现金抽屉'"_s), 3);
    QCOMPARE(count(u"select count(*) from GetPayRecord where GetPayBook='现金抽屉'"_s), 1);
    QCOMPARE(count(u"select count(*) from MoneyRecord where MoneyBook='现金'"_s), 0);
    // The voucher editor still proposes it.
    QCOMPARE(m_dm->ReadStringSetting(u"LastMoneyBook"_s, QString()), u"现金抽屉"_s);
    QCOMPARE(m_dm->ReadStringSetting(u"LastGetPayBook"_s, QString()), u"工商银行"_s);
    // Its balances stay with it.
    QCOMPARE(books(u"管理员"_s, QDate(2009, 1, 6)).at(1).BalanceMoney, 600.0);
    QCOMPARE(books(u"管理员"_s, QDate(2009, 1, 6)).at(1).BalanceGet, 500.0);
}

void TestBooks::editorKeys()
{
    makeForms();
    TFormBookEditor *editor = m_forms.book.get();
    // A new book: Del edits the name.
    editor->OpenMode = 0;
    QVERIFY(TestSupport::ShowActive(editor));
    editor->edBookName->setText(u"ab"_s);
    editor->edBookName->setCursorPosition(0);
    m_dm->ClearMessageLog();
    // In a new book, Delete edits the text and raises no message.
    QTest::keyClick(editor->edBookName, Qt::Key_Delete);
    QCOMPARE(editor->edBookName->text(), u"b"_s);
    QVERIFY(m_dm->MessageLog().isEmpty());
    // Esc cancels and writes nothing.
    QTest::keyClick(editor->edBookName, Qt::Key_Escape);
    QVERIFY(!editor->isVisible());
    QCOMPARE(editor->result(), int(QDialog::Rejected));
    QCOMPARE(count(u"select count(*) from Book"_s), 4);

    // An existing book: Del asks, even with the caret in the name; Cancel keeps everything.
    editor->OpenMode = 1;
    editor->RecordIndex = bookIndex(u"现金"_s);
    QVERIFY(TestSupport::ShowActive(editor));
    editor->edBookName->setCursorPosition(0);
    m_dm->SetNextMessageBoxAnswer(mrCancel);
    // In an existing book, Delete asks for confirmation even with the caret in the name; Cancel
    // leaves the name and the table untouched.
    QTest::keyClick(editor->edBookName, Qt::Key_Delete);
    QCOMPARE(m_dm->MessageLog(),
        QStringList {
            u"确定要删除该账簿？\r\n\r\n警告：删除账簿的同时，相关的财务收支记录，待收待付记录也会被删除！"_s });
    QCOMPARE(editor->edBookName->text(), u"现金"_s);
    QVERIFY(editor->isVisible());
    QCOMPARE(count(u"select count(*) from Book"_s), 4);
    // Enter in the type box confirms.
    editor->cbxBookKind->setFocus();
    editor->cbxBookKind->setEditText(u"零用"_s);
    // Enter in the kind box confirms the dialog and saves the typed kind.
    QTest::keyClick(editor->cbxBookKind, Qt::Key_Return);
    QVERIFY(!editor->isVisible());
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    QCOMPARE(count(u"select count(*) from Book where BookName='现金' and BookKind='零用'"_s), 1);
}

void TestBooks::editorDeleteCascades()
{
    makeForms();
    TFormBookEditor *editor = m_forms.book.get();
    editor->OpenMode = 1;
    editor->RecordIndex = bookIndex(u"现金"_s);
    QVERIFY(TestSupport::ShowActive(editor));
    // Yes confirms the deletion, which also removes the book's vouchers and receivables.
    m_dm->SetNextMessageBoxAnswer(mrYes);
    editor->btnDelete->click();
    QVERIFY(!editor->isVisible());
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    QCOMPARE(count(u"select count(*) from Book where BookName='现金'"_s), 0);
    QCOMPARE(count(u"select count(*) from MoneyRecord where MoneyBook='现金'"_s), 0);
    QCOMPARE(count(u"select count(*) from GetPayRecord where GetPayBook='现金'"_s), 0);
    // Gone from every report: the vouchers, the receivables and the overview.
    TRecordSet rows;
    QString error;
    QVERIFY(RunMoneyReport(*m_dm, QString(), QString(), &rows, &error));
    // With no filter, the voucher report returns the three vouchers of other books.
    QCOMPARE(rows.recordCount(), 3);
    for (int r = 0; r < rows.recordCount(); ++r)
        QVERIFY(rows.value(r, rows.fieldIndex(u"MoneyBook"_s)).toString() != u"现金"_s);
    QCOMPARE(count(u"select count(*) from GetPayRecord"_s), 1);
    m_forms.frame->LoadBooks();
    QCOMPARE(m_forms.frame->BookList().size(), 3);
    // The other books keep their figures.
    QCOMPARE(m_forms.frame->BookList().at(2).BalanceMoney, -140.0);
    QCOMPARE(m_forms.frame->BookList().at(2).BalancePay, 380.0);
}

// --- the whole window ------------------------------------------------------------------------------

void TestBooks::throughTheMainWindow()
{
    // This data module is not opened here; the login dialog opens it. UseHome sets the home folder
    // before the window is built.
    m_dm = std::make_unique<TShareDM>(m_folder->path());
    TestSupport::UseHome(m_folder->filePath(u"home"_s));
    TFormMain main(*m_dm);
    // Registered before show, so the login picks the administrator when the dialog appears.
    WhenShown<TFormLogin>([](TFormLogin *login) {
        login->cbxUserName->setCurrentIndex(login->cbxUserName->findText(u"管理员"_s));
        QTest::mouseClick(login->btnOK, Qt::LeftButton);
    });
    main.resize(1100, 700);
    main.show();
    QTRY_VERIFY(m_dm->LoggedIn());
    // Setting the month date reloads the tiles; QTRY waits for the cut-off figures.
    main.SpTBXMonthDate1->SetDate(QDate(2009, 1, 6));
    TFrameBookHouse *frame = main.TFrameBookHouse1;
    QTRY_COMPARE(frame->BookList().size(), 4);
    QTRY_COMPARE(frame->BookList().at(3).BalanceMoney, -140.0);
    QVERIFY(frame->SpTBXButton1->isEnabled());
    TThumbView *view = frame->ThumbView1;

    // 工商银行's payables: the receivable/payable report of that book up to the day.
    WhenShown<TFormBookControl>([](TFormBookControl *panel) {
        QTest::mouseClick(panel->lblPayBalance, Qt::LeftButton, {}, panel->lblPayBalance->rect().center());
    });
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->ThumbRect(3).center());
    QCOMPARE(main.SpTBXTabControl1->currentWidget(), main.SpTBXTabSheet1);
    QCOMPARE(main.GetPayReportFilter().value(u"GetPayFilter"_s),
        u" and GetPayBook='工商银行' and GetPayKind='待付记账' and GetPayDate <= #2009-01-06#"_s);
    QCOMPARE(main.TFrameGetPayReport1->ADOQueryGetPayReport.recordCount(), 1);
    QCOMPARE(main.TFrameGetPayReport1->ADOQueryGetPayReport.fieldText(u"GetPaySerial"_s), u"DF20090105001"_s);

    // Back on the overview: an expense for 现金2 from its panel, and the tiles and summaries follow.
    main.ShowTab(u"账簿管理"_s);
    // The stat count is taken before the expense so the later check sees a fresh refresh.
    const int stats = main.RefreshStatCount();
    WhenShown<TFormBookControl>([](TFormBookControl *panel) {
        WhenShown<TFormMoneyEditor>([](TFormMoneyEditor *editor) {
            editor->dtMoneyDate->setDate(QDate(2009, 1, 6));
            editor->cbxMoneyReason->setCurrentIndex(0);
            editor->cbxMoneyPay->setCurrentIndex(0);
            editor->edMoneySum->setText(u"9.5"_s);
            editor->ActionSaveMoney->trigger();
        });
        QTest::mouseClick(panel->btnMoneyOut, Qt::LeftButton);
    });
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->ThumbRect(2).center());
    // -30.5 - 9.5 = -40 once the panel closes. The stat refresh comes later, so it is polled.
    QCOMPARE(frame->BookList().at(2).BalanceMoney, -40.0);
    QTRY_VERIFY(main.RefreshStatCount() > stats);
    main.close();
}

// --- the admin tool ------------------------------------------------------------------------------

void TestBooks::adminReportBooks()
{
    m_dm.reset(); // the admin tool opens the file itself
    const QString file = m_set->target();
    // The output is tab-separated with a header, in BookIndex order, and numbers carry no trailing
    // zeros.
    TestSupport::AdminResult r = TestSupport::RunAdmin({ u"report"_s, u"books"_s, file, u"--date"_s, u"2009-01-06"_s });
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out,
        u"BookIndex\tBookName\tBookKind\tBalanceMoney\tBalanceGet\tBalancePay\n"
        "1\t日常账簿\t现金\t0\t0\t0\n"
        "2\t现金\t现金\t600\t500\t0\n"
        "3\t现金2\t现金\t-30.5\t0\t0\n"
        "4\t工商银行\t银行\t-140\t0\t380\n"_s);
    // --name keeps the books whose names contain the text, so 现金2 is listed too.
    r = TestSupport::RunAdmin({ u"report"_s, u"books"_s, file, u"--date"_s, u"2009-01-05"_s, u"--name"_s, u"现金"_s });
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out,
        u"BookIndex\tBookName\tBookKind\tBalanceMoney\tBalanceGet\tBalancePay\n"
        "2\t现金\t现金\t400\t700\t0\n"
        "3\t现金2\t现金\t-30.5\t0\t0\n"_s);
    // --user applies that user's rights, so only the cashier's own book is listed.
    r = TestSupport::RunAdmin({ u"report"_s, u"books"_s, file, u"--user"_s, u"出纳"_s, u"--date"_s, u"2009-01-06"_s });
    QCOMPARE(r.out,
        u"BookIndex\tBookName\tBookKind\tBalanceMoney\tBalanceGet\tBalancePay\n"
        "3\t现金2\t现金\t-30.5\t0\t0\n"_s);
    // Without --date: today, when everything of the fixture counts.
    r = TestSupport::RunAdmin({ u"report"_s, u"books"_s, file });
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains(u"2\t现金\t现金\t600\t500\t0\n"_s));
}

void TestBooks::adminReportBooksUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // A malformed date or unknown option exits with 2, and an unknown user with 1. Every case
    // prints nothing to standard output and writes a message to standard error.
    QTest::newRow("bad date") << QStringList { u"--date"_s, u"2009-13-01"_s } << 2;
    QTest::newRow("unknown option") << QStringList { u"--base"_s, u"x"_s } << 2;
    QTest::newRow("unknown user") << QStringList { u"--user"_s, u"无名"_s } << 1;
}

void TestBooks::adminReportBooksUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    m_dm.reset();
    const TestSupport::AdminResult r
        = TestSupport::RunAdmin(QStringList { u"report"_s, u"books"_s, m_set->target() } + arguments);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY(r.out.isEmpty());
    QVERIFY(!r.err.isEmpty());
}

QTEST_MAIN(TestBooks)
#include "tst_books.moc"
