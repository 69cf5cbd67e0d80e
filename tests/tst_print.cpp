/*
 * Drives the list-printing button of three report frames against a fixture data set and checks
 * what Qt's print preview dialog shows. init opens a fresh data set and data module, logs in and
 * copies the two page templates into the program folder's Report directory. Each test then builds
 * a frame, fills its grid or leaves it empty, and calls ClickPrint. ClickPrint hooks the next
 * preview dialog, records its title, page count and toolbar texts, runs an optional callback and
 * rejects it. Messages the data module would show are read back afterwards through its message
 * log.
 */
#include "AppSetup.h"
#include "DataModule.h"
#include "GetPayReportFrame.h"
#include "MoneyCustomStatFrame.h"
#include "MoneyReportFrame.h"
#include "ReportGrid.h"
#include "TestSupport.h"
#include "TestSupportGui.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>

#include <QTest>

using namespace Qt::StringLiterals;

// "打印列表" on the three reports, through the real buttons and Qt's preview dialog.
class TestPrint : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Any global data rows added here make QtTest run every test function once per row.
    void initTestCase_data() { TestSupport::AddEngines(); }
    void initTestCase();
    void init();
    void cleanup();
    void previewAndPdf_data();
    void previewAndPdf();
    void nothingForAClosedGrid();
    void templateProblemsAreMessages_data();
    void templateProblemsAreMessages();
    void columnsAsShown();

private:
    // Clicks 打印列表 and returns what the preview showed: its title, page count, the texts of
    // its commands; `during` runs while it is open.
    struct TPreview
    {
        bool shown = false;
        QString title;
        // Page count of the preview widget, or -1 when the dialog has no such widget, so a missing
        // widget is told apart from an empty document.
        int pages = 0;
        // Both the text and the tool tip of each non-separator toolbar action, in toolbar order.
        QStringList commandTexts;
    };
    TPreview ClickPrint(QPushButton *button, const std::function<void(QPrintPreviewDialog *)> &during = {});

    std::unique_ptr<TestSupport::TDataSet> m_set;
    const TestSupport::TProgramFolder *m_folder = nullptr;
    // Replaced in each init and released in cleanup; the tests set preset file names and
    // message-box answers through it and read its message log.
    std::unique_ptr<TShareDM> m_dm;
};

void TestPrint::initTestCase()
{
    // Chinese for Qt's own dialogs, as the program sets it up.
    QVERIFY(AppSetup::Initialise(*qobject_cast<QApplication *>(QCoreApplication::instance())));
}

void TestPrint::init()
{
    m_set = std::make_unique<TestSupport::TDataSet>();
    // A data set that cannot be prepared skips the test instead of failing it.
    if (!m_set->isValid())
        QSKIP(qPrintable(m_set->reason()));
    m_folder = &m_set->folder();
    QString error;
    m_dm = TestSupport::OpenFixture(*m_set, false, &error);
    QVERIFY2(m_dm, qPrintable(error));
    QVERIFY(TestSupport::LogIn(*m_dm, u"管理员"_s));
    m_dm->ProgressDelayMs = 60000;
    // The page templates beside the program, as installed.
    const QString source = qEnvironmentVariable("QY_SOURCE_DIR") + u"/data/Report/"_s;
    QVERIFY(QDir().mkpath(m_folder->filePath(u"Report"_s)));
    // QFile::copy does not overwrite an existing file, and a failed copy (for example with
    // QY_SOURCE_DIR unset) fails init.
    for (const QString &name : {u"SReport.fr3"_s, u"LReport.fr3"_s})
        QVERIFY(QFile::copy(source + name, m_folder->filePath(u"Report/"_s + name)));
}

void TestPrint::cleanup()
{
    // Only the data module is released after each test; m_set stays until the next init replaces
    // it.
    m_dm.reset();
}

TestPrint::TPreview TestPrint::ClickPrint(QPushButton *button, const std::function<void(QPrintPreviewDialog *)> &during)
{
    TPreview seen;
    // The callback is registered before the click; it copies what it needs from the dialog and
    // then rejects it, so the preview closes without printing.
    TestSupport::WhenShown<QPrintPreviewDialog>([&](QPrintPreviewDialog *dialog) {
        seen.shown = true;
        seen.title = dialog->windowTitle();
        QPrintPreviewWidget *pages = dialog->findChild<QPrintPreviewWidget *>();
        seen.pages = pages ? pages->pageCount() : -1;
        for (QToolBar *bar : dialog->findChildren<QToolBar *>())
            for (QAction *action : bar->actions())
                if (!action->isSeparator())
                    seen.commandTexts << action->text() << action->toolTip();
        if (during)
            during(dialog);
        dialog->reject();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    // A grid that prints nothing opens nothing: let the watcher give up quietly.
    QTest::qWait(seen.shown ? 0 : 100);
    return seen;
}

void TestPrint::previewAndPdf_data()
{
    // Rows pick the frame by index (0, 1, anything else) and give the document name expected after
    // the preview title prefix.
    QTest::addColumn<int>("report");
    QTest::addColumn<QString>("billKind");
    QTest::newRow("income and expense") << 0 << u"收支单据报表"_s;
    QTest::newRow("receivable and payable") << 1 << u"待收待付报表"_s;
    QTest::newRow("statistics") << 2 << u"财务统计"_s;
}

void TestPrint::previewAndPdf()
{
    QFETCH(int, report);
    QFETCH(QString, billKind);
    QVERIFY(m_dm->WriteStringSetting(u"CompanyName"_s, u"小河杂货店"_s));
    TestSupport::TFakeWorkbench bench;
    std::unique_ptr<TReportFrame> frame;
    if (report == 0) {
        auto *money = new TFrameMoneyReport(*m_dm);
        frame.reset(money);
        money->RefreshReport();
    } else if (report == 1) {
        auto *getPay = new TFrameGetPayReport(*m_dm);
        frame.reset(getPay);
        getPay->RefreshReport();
    } else {
        // The statistics frame needs the workbench and is filled by BuildStatistics instead of
        // RefreshReport.
        auto *stat = new TFrameCustomStat(*m_dm, bench);
        frame.reset(stat);
        stat->BuildStatistics();
    }
    frame->show();
    // Both checks need rows in the grid; with an empty grid ClickPrint sees no dialog, as
    // nothingForAClosedGrid shows.
    QVERIFY(frame->btnPrint->isEnabled());
    QVERIFY(frame->DBGridEh1->RowCount() > 0);

    const QString pdf = m_folder->filePath(u"列表.pdf"_s);
    // Both answers are set before the click because the export runs while the preview is open: the
    // save path and the answer to the message box that follows.
    m_dm->SetNextFileName(pdf);
    m_dm->SetNextMessageBoxAnswer(mrOk);
    const TPreview seen = ClickPrint(frame->btnPrint, [](QPrintPreviewDialog *dialog) {
        QAction *export_ = dialog->findChild<QAction *>(u"actionExportPdf"_s);
        QVERIFY(export_);
        // Printing and the PDF are never hidden behind the tool bar's overflow arrow, not even on
        // the test's small screen.
        QToolBar *bar = dialog->findChild<QToolBar *>();
        QCOMPARE(bar->actions().value(0)->text(), u"打印"_s);
        // Each of the two commands must have a widget on the bar, and that widget must be visible.
        for (QAction *command : {bar->actions().value(0), export_})
            QVERIFY(bar->widgetForAction(command) && bar->widgetForAction(command)->isVisible());
        export_->trigger();
    });
    QVERIFY(seen.shown);
    // The title is the fixed prefix followed by the row's document name, e.g. 打印预览 - 财务统计 for the
    // statistics row.
    QCOMPARE(seen.title, u"打印预览 - "_s + billKind);
    // Exactly one preview page is expected for the fixture's rows.
    QCOMPARE(seen.pages, 1);
    // Qt's own commands speak Chinese too; "PDF" is the only Latin word.
    const QRegularExpression latinWord(u"[A-Za-z]{2,}"_s);
    for (const QString &text : seen.commandTexts) {
        // Removing PDF first lets a text like 导出为PDF pass, while any other run of two or more
        // ASCII letters, e.g. Export, fails; the assertion then prints the whole text.
        QString rest = text;
        rest.remove(u"PDF"_s);
        QVERIFY2(!latinWord.match(rest).hasMatch(), qPrintable(text));
    }

    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A written PDF begins with the %PDF- header, so the first five bytes show the export produced
    // a real file.
    QVERIFY(file.read(5) == "%PDF-");
    // The export reports its result through a message, found here in the log; the full log is
    // printed if it is missing.
    QVERIFY2(m_dm->MessageLog().join(u'\n').contains(u"已导出到"_s), qPrintable(m_dm->MessageLog().join(u'\n')));
}

void TestPrint::nothingForAClosedGrid()
{
    // The frame is shown, but RefreshReport is never called.
    TFrameMoneyReport frame(*m_dm);
    frame.show();
    // Never refreshed: the grid has no rows to print.
    const TPreview seen = ClickPrint(frame.btnPrint);
    QVERIFY(!seen.shown);
    QVERIFY(m_dm->MessageLog().isEmpty());
    // Calling the data module directly with a null grid must stay just as silent.
    m_dm->PrintGrid(nullptr, u"财务统计"_s);
    QVERIFY(m_dm->MessageLog().isEmpty());
}

void TestPrint::templateProblemsAreMessages_data()
{
    QTest::addColumn<QByteArray>("content"); // null: the file is missing
    QTest::addColumn<QString>("message");
    // QByteArray() is null, unlike an empty QByteArray(""), which would write an empty template
    // file instead.
    QTest::newRow("missing") << QByteArray() << u"找不到报表模板文件"_s;
    // An unclosed element with a non-numeric paper width; only the part of the message that
    // reports an error is checked.
    QTest::newRow("broken") << QByteArray("<report><page paperWidth=\"x\">") << u"有错误"_s;
}

void TestPrint::templateProblemsAreMessages()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString file = m_folder->filePath(u"Report/LReport.fr3"_s);
    // The template copied in init is removed first; the broken row writes its own bytes in its
    // place.
    QVERIFY(QFile::remove(file));
    if (!content.isNull()) {
        QFile broken(file);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(content);
    }
    TFrameMoneyReport frame(*m_dm);
    frame.show();
    frame.RefreshReport();
    m_dm->SetNextMessageBoxAnswer(mrOk);
    // Neither problem may reach the preview; instead the log must name the problem and the
    // template file.
    const TPreview seen = ClickPrint(frame.btnPrint);
    QVERIFY(!seen.shown);
    const QString log = m_dm->MessageLog().join(u'\n');
    QVERIFY2(log.contains(message) && log.contains(u"LReport.fr3"_s), qPrintable(log));
}

void TestPrint::columnsAsShown()
{
    TFrameMoneyReport frame(*m_dm);
    frame.show();
    frame.RefreshReport();
    TReportGrid *grid = frame.DBGridEh1;
    const int date = grid->ColumnIndexOfField(u"MoneyDate"_s);
    const int serial = grid->ColumnIndexOfField(u"MoneySerial"_s);
    const int remark = grid->ColumnIndexOfField(u"MoneyRemark"_s);
    const int income = grid->ColumnIndexOfField(u"MoneyIn"_s);
    QVERIFY(date >= 0 && serial >= 0 && remark >= 0 && income >= 0);
    // One column is hidden, two are reordered and a third is widened, as a user would do, before
    // the print columns are asked for.
    grid->SetColumnVisible(remark, false);
    // The date moved in front of the serial, as a person drags it.
    grid->Header()->moveSection(grid->Header()->visualIndex(date), grid->Header()->visualIndex(serial));
    grid->SetColumnWidth(income, 150);

    std::vector<int> logical;
    // PrintColumns gives one entry per column, hidden ones included, and fills logical with the
    // logical index at each print position.
    const QList<TPrintColumn> columns = grid->PrintColumns(&logical);
    QCOMPARE(columns.size(), grid->ColumnCount());
    QCOMPARE(int(logical.size()), grid->ColumnCount());
    // Print position of a logical column; std::find yields end, so a column missing from logical
    // gives logical.size().
    const auto at = [&](int column) { return int(std::find(logical.begin(), logical.end(), column) - logical.begin()); };
    QVERIFY(at(date) < at(serial));
    // The hidden remark column is still listed, only marked not visible.
    QVERIFY(!columns.at(at(remark)).Visible);
    QCOMPARE(columns.at(at(income)).Width, 150.0);
    QCOMPARE(columns.at(at(income)).FooterText, grid->FooterDisplayText(income));
    // Footer text and display format follow the grid's income column, so printed totals match the
    // shown ones.
    QCOMPARE(columns.at(at(income)).DisplayFormat, u"#,##0.00"_s);
}

QTEST_MAIN(TestPrint)
#include "tst_print.moc"
