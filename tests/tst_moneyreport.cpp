/*
 * Checks the money report frame, its search dialog and its Excel export against the same fixture,
 * once per engine. init redirects home into the test's program folder and replaces the data
 * module's URL opener with one that only records URLs. It then logs in as 管理员 and wires the frame
 * to an editor and a search dialog; cleanup drops the frame before those dialogs and the data
 * module last. Tests that open a dialog register a WhenShown callback beforehand, since that
 * callback does the clicking. Exports are read back with unzip, and cancellations come from a
 * zero-delay timer that presses 取消 on the progress dialog.
 */
#include "DataModule.h"
#include "MoneyEditorForm.h"
#include "MoneyReportFrame.h"
#include "MoneySearchForm.h"
#include "ReportGrid.h"
#include "SpTBXNumberEdit.h"
#include "TestSupport.h"
#include "TestSupportGui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <QTest>

using namespace Qt::StringLiterals;

class TestMoneyReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { TestSupport::AddEngines(); }
    void init();
    void cleanup();
    void columnsAndFooters();
    void balanceAcrossTheDateFilter();
    void userWithoutReviewRight();
    void nothingMatches();
    void doubleClickEditsAndKeepsTheRow();
    void searchDialog_data();
    void searchDialog();
    void searchCancelKeepsTheFilter();
    void exportWorkbook();
    void exportCancelled();
    void adminExportIsTheSameWorkbook();
    void longReportCancelled();
    void layoutSurvivesRestart();

private:
    void login(const QString &user);
    QString column(const QString &field, int row) const;
    std::unique_ptr<TestSupport::TDataSet> m_set;
    const TestSupport::TProgramFolder *m_folder = nullptr;
    std::unique_ptr<TShareDM> m_dm;
    std::unique_ptr<TFrameMoneyReport> m_frame;
    std::unique_ptr<TFormMoneyEditor> m_editor;
    std::unique_ptr<TFormMoneySearch> m_search;
    QList<QUrl> m_opened;
};

void TestMoneyReport::init()
{
    TestSupport::ResetSettings();
    m_set = std::make_unique<TestSupport::TDataSet>();
    if (!m_set->isValid())
        QSKIP(qPrintable(m_set->reason()));
    m_folder = &m_set->folder();
    TestSupport::UseHome(m_folder->filePath(u"home"_s));
    QString error;
    m_dm = TestSupport::OpenFixture(*m_set, false, &error);
    QVERIFY2(m_dm, qPrintable(error));
    m_opened.clear();
    // URLs are recorded and reported as opened, so tests can inspect the exported file without any
    // program launching.
    m_dm->UrlOpener = [this](const QUrl &url) {
        m_opened << url;
        return true;
    };
    login(u"管理员"_s);
    m_frame = std::make_unique<TFrameMoneyReport>(*m_dm);
    m_editor = std::make_unique<TFormMoneyEditor>(*m_dm);
    m_search = std::make_unique<TFormMoneySearch>(*m_dm);
    // The frame opens these two dialogs on double-click and on search, which is why cleanup
    // releases the frame before them.
    m_frame->SetDialogs(m_editor.get(), m_search.get());
    m_frame->resize(900, 400);
    m_frame->show();
}

void TestMoneyReport::cleanup()
{
    m_frame.reset();
    m_editor.reset();
    m_search.reset();
    m_dm.reset();
}

void TestMoneyReport::login(const QString &user)
{
    QVERIFY(TestSupport::LogIn(*m_dm, user));
}

QString TestMoneyReport::column(const QString &field, int row) const
{
    // Returns a cell's displayed text, looked up by field name so that moved columns do not
    // matter.
    return m_frame->DBGridEh1->CellText(row, m_frame->DBGridEh1->ColumnIndexOfField(field));
}

void TestMoneyReport::columnsAndFooters()
{
    // The default report shows all six fixture vouchers.
    m_frame->RefreshReport();
    TReportGrid *grid = m_frame->DBGridEh1;
    QStringList titles, fields;
    for (int c = 0; c < grid->ColumnCount(); ++c) {
        titles << grid->Column(c).Title;
        fields << grid->Column(c).FieldName;
    }
    QCOMPARE(titles, (QStringList{u"单据编号"_s, u"单据日期"_s, u"账簿名称"_s, u"客户名称"_s, u"收入"_s, u"支出"_s,
                                  u"合计"_s, u"累计"_s, u"业务员"_s, u"收支种类"_s, u"支付方式"_s, u"备注"_s}));
    // The given widths, wider where the font needs it for a serial number.
    QVERIFY(grid->Column(0).Width >= 80);
    // The serial column is as wide as FittedWidth gives, and never narrower than 80.
    QCOMPARE(grid->Column(0).Width, grid->FittedWidth(grid->Column(0)));
    QCOMPARE(grid->Column(11).Width, 150);
    // The running balance grows like a sum: it gets the room of the summed columns.
    const int income = grid->ColumnIndexOfField(u"MoneyIn"_s), balance = grid->ColumnIndexOfField(u"MoneyBalance"_s);
    QVERIFY(grid->Column(balance).Width >= grid->Column(income).Width);
    // Oldest first; the last balance is income minus expense over everything.
    QCOMPARE(grid->RowCount(), 6);
    QCOMPARE(column(u"MoneySerial"_s, 0), u"SZ-20090104001"_s);
    QCOMPARE(column(u"MoneySerial"_s, 1), u"SZ-20090104002"_s); // same day: entered first comes first
    // Income of 600.00 minus expense of 170.50 leaves 429.50, which is both the last balance and
    // the 合计 footer.
    QCOMPARE(column(u"MoneyBalance"_s, 5), u"429.50"_s);
    QCOMPARE(grid->FooterDisplayText(0), u"共 6 条"_s);
    QCOMPARE(grid->FooterDisplayText(4), u"600.00"_s);
    QCOMPARE(grid->FooterDisplayText(5), u"170.50"_s);
    QCOMPARE(grid->FooterDisplayText(6), u"429.50"_s);
    // The running-balance column has no footer.
    QCOMPARE(grid->FooterDisplayText(7), QString());
    // Income blue, expense red, whole rows.
    QCOMPARE(grid->RowTextColor(0), QColor(0, 0, 255));
    QCOMPARE(grid->RowTextColor(1), QColor(255, 0, 0));
}

void TestMoneyReport::balanceAcrossTheDateFilter()
{
    // The filter is a condition fragment appended to the report's statement, written in the # date
    // syntax the frame stores.
    m_frame->FilterList.setValue(u"MoneyDateFilter"_s, u" and MoneyDate = #2009-01-05#"_s);
    m_frame->RefreshReport();
    // The first row of the day already carries everything before it.
    QCOMPARE(m_frame->DBGridEh1->RowCount(), 2);
    // Before 2009-01-05 the balance was 80.00. The day's first row, an expense of 30.50, takes it
    // to 49.50, and the 300.00 income takes it to 349.50.
    QCOMPARE(column(u"MoneyBalance"_s, 0), u"49.50"_s);
    QCOMPARE(column(u"MoneyBalance"_s, 1), u"349.50"_s);
    // The 合计 footer covers the shown rows only: 300.00 − 30.50 = 269.50.
    QCOMPARE(m_frame->DBGridEh1->FooterDisplayText(6), u"269.50"_s);

    // A book filter runs the balance over that book alone ("现金" matches 现金2 too).
    m_frame->FilterList.setValue(u"MoneyBaseFilter"_s, u" and  InStr(MoneyBook,'现金')"_s);
    m_frame->RefreshReport();
    QCOMPARE(column(u"MoneyBalance"_s, 0), u"69.50"_s);  // 100 - 30.5
    QCOMPARE(column(u"MoneyBalance"_s, 1), u"369.50"_s); // + 300
}

void TestMoneyReport::userWithoutReviewRight()
{
    login(u"出纳"_s);
    m_frame->RefreshReport();
    // 出纳 sees only the three vouchers whose MoneyAdmin is his own name.
    QCOMPARE(m_frame->DBGridEh1->RowCount(), 3);
    for (int r = 0; r < 3; ++r)
        QCOMPARE(m_frame->ADOQueryMoneyReport.records().value(r, u"MoneyAdmin"_s).toString(), u"出纳"_s);
    QCOMPARE(column(u"MoneyBalance"_s, 2), u"49.50"_s); // -30.5 + 200 - 120, his own only
}

void TestMoneyReport::nothingMatches()
{
    m_frame->FilterList.setValue(u"MoneyDateFilter"_s, u" and MoneyDate = #1999-01-01#"_s);
    m_frame->RefreshReport();
    QCOMPARE(m_frame->DBGridEh1->RowCount(), 0);
    QCOMPARE(m_frame->DBGridEh1->FooterDisplayText(0), u"共 0 条"_s);
    // The income footer of an empty report is zero, not missing.
    QCOMPARE(m_frame->DBGridEh1->FooterValue(4).toDouble(), 0.0);
    // The export has nothing to do.
    QCOMPARE(m_dm->ExportGrid(m_frame->DBGridEh1), QString());
}

void TestMoneyReport::doubleClickEditsAndKeepsTheRow()
{
    m_frame->RefreshReport();
    m_frame->ADOQueryMoneyReport.setRecNo(3); // SZ-20090105002, income 300
    QCOMPARE(m_frame->ADOQueryMoneyReport.fieldText(u"MoneySerial"_s), u"SZ-20090105002"_s);
    // WhenShown runs the callback once the editor appears, so the dialog opened by the
    // double-click is driven from inside.
    TestSupport::WhenShown<TFormMoneyEditor>([](TFormMoneyEditor *editor) {
        QCOMPARE(editor->OpenMode, 1);
        QCOMPARE(editor->RecordIndex, qint64(3));
        editor->edMoneySum->setText(u"350"_s);
        editor->ActionSaveMoney->trigger();
    });
    const int refreshes = m_frame->RefreshCount();
    // The double-click opens the editor on the current record in edit mode, and the save reloads
    // the report once.
    m_frame->DBGridEh1DblClick();
    QCOMPARE(m_frame->RefreshCount(), refreshes + 1);
    // After the reload, the cursor returns to the edited voucher rather than the first row.
    QCOMPARE(m_frame->ADOQueryMoneyReport.fieldText(u"MoneySerial"_s), u"SZ-20090105002"_s); // same row
    // Income rose by 50, so the last balance moves from 429.50 to 479.50.
    QCOMPARE(column(u"MoneyBalance"_s, 5), u"479.50"_s);

    // Cancel: nothing reloads.
    TestSupport::WhenShown<TFormMoneyEditor>([](TFormMoneyEditor *editor) { editor->ActionCancel->trigger(); });
    m_frame->DBGridEh1DblClick();
    QCOMPARE(m_frame->RefreshCount(), refreshes + 1);
}

void TestMoneyReport::searchDialog_data()
{
    // Each row types into the dialog's book, kind and serial boxes and may tick the dates. It then
    // names the two filter fragments the frame must end up with and the row count they give.
    QTest::addColumn<QString>("book");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("dates");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("dateFilter");
    QTest::addColumn<QString>("baseFilter");
    QTest::addColumn<int>("rows");
    QTest::newRow("everything") << u"全部"_s << u"全部"_s << false << QString() << QString() << QString() << 6;
    QTest::newRow("book and kind") << u"现金"_s << u"财务支出"_s << false << QString() << QString()
                                   << u" and  InStr(MoneyBook,'现金') and MoneyKind='财务支出'"_s << 1;
    QTest::newRow("date range, both ends included")
        << u"全部"_s << u"全部"_s << true << QString() << u" and MoneyDate between #2009-01-04# and #2009-01-05#"_s
        << QString() << 4;
    // The quote in 老王's is doubled inside the SQL literal, and the statement still runs;
    // QueryFailed is checked below.
    QTest::newRow("typed text with a quote") << u"老王's"_s << u"全部"_s << false << u"05"_s << QString()
                                             << u" and  InStr(MoneyBook,'老王''s') and  InStr(MoneySerial,'05')"_s << 0;
    // A null text empties the box, and InStr with '' matches every book, so all six rows stay.
    QTest::newRow("erased box matches empty text") << QString() << u"全部"_s << false << QString() << QString()
                                                   << u" and  InStr(MoneyBook,'')"_s << 6;
}

void TestMoneyReport::searchDialog()
{
    QFETCH(QString, book);
    QFETCH(QString, kind);
    QFETCH(bool, dates);
    QFETCH(QString, serial);
    QFETCH(QString, dateFilter);
    QFETCH(QString, baseFilter);
    QFETCH(int, rows);
    // The work date fixes the dialog's default range: 2009-01-01 to 2009-01-31.
    m_dm->SetWorkDate(QDate(2009, 1, 20));
    // A date filter already in place is replaced by the dialog's result. The rows without dates
    // end with no MoneyDateFilter key at all.
    m_frame->FilterList.setValue(u"MoneyDateFilter"_s, u" and MoneyDate = #2009-01-05#"_s);
    TestSupport::WhenShown<TFormMoneySearch>([=](TFormMoneySearch *search) {
        // The dialog starts afresh: no dates, the month of the work date, every list on 全部.
        QVERIFY(!search->cbDateCheck->isChecked());
        QVERIFY(!search->dtMoneyDateStart->isEnabled());
        QCOMPARE(search->dtMoneyDateStart->date(), QDate(2009, 1, 1));
        QCOMPARE(search->dtMoneyDateEnd->date(), QDate(2009, 1, 31));
        QCOMPARE(search->cbxMoneyBook->itemText(0), u"全部"_s);
        QCOMPARE(search->cbxMoneyPay->currentText(), u"全部"_s);
        QCOMPARE(search->cbxMoneyKind->count(), 3);
        search->cbxMoneyBook->setEditText(book);
        search->cbxMoneyKind->setEditText(kind);
        if (dates) {
            search->cbDateCheck->click();
            QVERIFY(search->dtMoneyDateStart->isEnabled());
            search->dtMoneyDateStart->setDate(QDate(2009, 1, 4));
            search->dtMoneyDateEnd->setDate(QDate(2009, 1, 5));
        }
        search->edMoneySerial->setText(serial);
        QTest::mouseClick(search->btnOK, Qt::LeftButton);
    });
    m_frame->btnSearchClick();
    QCOMPARE(m_frame->FilterList.value(u"MoneyDateFilter"_s), dateFilter);
    QCOMPARE(m_frame->FilterList.value(u"MoneyBaseFilter"_s), baseFilter);
    // An empty date fragment removes the key instead of storing an empty value.
    QCOMPARE(m_frame->FilterList.contains(u"MoneyDateFilter"_s), !dateFilter.isEmpty());
    QCOMPARE(m_frame->DBGridEh1->RowCount(), rows);
    QVERIFY(!m_dm->QueryFailed());
}

void TestMoneyReport::searchCancelKeepsTheFilter()
{
    m_frame->FilterList.setValue(u"MoneyDateFilter"_s, u" and MoneyDate = #2009-01-05#"_s);
    m_frame->RefreshReport();
    const int refreshes = m_frame->RefreshCount();
    TestSupport::WhenShown<TFormMoneySearch>([](TFormMoneySearch *search) {
        search->cbxMoneyBook->setEditText(u"现金"_s);
        QTest::mouseClick(search->btnCancel, Qt::LeftButton);
    });
    m_frame->btnSearchClick();
    // lines() lists the filters as key=value. Cancel leaves them exactly as they were and causes
    // no refresh.
    QCOMPARE(m_frame->FilterList.lines(), QStringList{u"MoneyDateFilter= and MoneyDate = #2009-01-05#"_s});
    QCOMPARE(m_frame->RefreshCount(), refreshes);
}

void TestMoneyReport::exportWorkbook()
{
    // The workbook is a zip archive, and unzip -p prints one part of it to stdout.
    if (QStandardPaths::findExecutable(u"unzip"_s).isEmpty())
        QSKIP("unzip is needed to read the workbook back");
    m_frame->RefreshReport();
    TReportGrid *grid = m_frame->DBGridEh1;
    // Sorted on screen by amount; hidden remark column.
    grid->SortByTitle(grid->ColumnIndexOfField(u"MoneySum2"_s));
    grid->SetColumnVisible(grid->ColumnIndexOfField(u"MoneyRemark"_s), false);
    QTest::mouseClick(m_frame->btnExport, Qt::LeftButton);
    QCOMPARE(m_opened.size(), 1);
    const QString file = m_opened.first().toLocalFile();
    QVERIFY(file.startsWith(TShareDM::ExportFolder()));
    QVERIFY(file.endsWith(u".xlsx"_s));
    // The rows are streamed into the sheet, texts included.
    QProcess unzip;
    unzip.start(u"unzip"_s, {u"-p"_s, file, u"xl/worksheets/sheet1.xml"_s});
    QVERIFY(unzip.waitForFinished(10000));
    const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
    for (const QString &title : {u"单据编号"_s, u"累计"_s, u"支付方式"_s})
        QVERIFY2(sheet.contains(title), qPrintable(title));
    QVERIFY(!sheet.contains(u"备注"_s));
    // The statement's order, not the click sort: the first serial comes first.
    QVERIFY(sheet.indexOf(u"SZ-20090104001"_s) < sheet.indexOf(u"SZ-20090106002"_s));
    // Eleven columns (twelve less the hidden remark) by seven rows (the title row plus six
    // vouchers) gives A1:K7.
    QVERIFY(sheet.contains(u"<dimension ref=\"A1:K7\"/>"_s));

    // With fewer than two columns nothing is exported.
    for (int c = 1; c < grid->ColumnCount(); ++c)
        grid->SetColumnVisible(c, false);
    // An empty string from ExportGrid means no file was written, so the opener count stays at 1.
    QCOMPARE(m_dm->ExportGrid(grid), QString());
    QCOMPARE(m_opened.size(), 1);

    // No program to open it: the user is told where the file is.
    for (int c = 0; c < grid->ColumnCount(); ++c)
        grid->SetColumnVisible(c, true);
    // When the opener reports failure, the user gets a message naming the file instead.
    m_dm->UrlOpener = [](const QUrl &) { return false; };
    m_dm->SetNextMessageBoxAnswer(mrOk);
    const QString second = m_dm->ExportGrid(grid);
    QVERIFY(QFile::exists(second));
    QVERIFY(m_dm->MessageLog().last().contains(QDir::toNativeSeparators(second)));
}

namespace {

// Presses 取消 on the progress dialog as soon as the work lets events through.
void CancelProgressWhenShown(bool *clicked)
{
    // A zero-delay timer fires at the first event processing, which happens while the export or
    // report runs. It scans the visible top-level progress dialogs for the 取消 button, and clicked
    // lets the test prove the dialog was actually reached.
    QTimer::singleShot(0, qApp, [clicked] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QProgressDialog *>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
                if (button->text() == u"取消"_s) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    *clicked = true;
                }
            }
        }
    });
}

QByteArray WorkbookPart(const QString &xlsx, const QString &part)
{
    QProcess unzip;
    unzip.start(u"unzip"_s, {u"-p"_s, xlsx, part});
    // A timeout or a failed unzip yields an empty array, which the caller rejects, so two
    // unreadable parts can never compare equal.
    if (!unzip.waitForFinished(10000) || unzip.exitCode() != 0)
        return {};
    return unzip.readAllStandardOutput();
}

} // namespace

// A cancelled export writes nothing, opens nothing and says nothing.
void TestMoneyReport::exportCancelled()
{
    m_frame->RefreshReport();
    // A delay of 0 lets the progress dialog appear on the first step, where the timer can find it.
    m_dm->ProgressDelayMs = 0;
    bool clicked = false;
    CancelProgressWhenShown(&clicked);
    QTest::mouseClick(m_frame->btnExport, Qt::LeftButton);
    QVERIFY(clicked);
    QVERIFY(m_opened.isEmpty());
    QVERIFY(m_dm->MessageLog().isEmpty());
    const QDir folder(TShareDM::ExportFolder());
    // Hidden and system entries are listed too, so a leftover partial file cannot slip past the
    // check.
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    // The busy cursor is restored even after a cancel.
    QVERIFY(!QApplication::overrideCursor());

    // The next export goes through.
    QTest::mouseClick(m_frame->btnExport, Qt::LeftButton);
    QCOMPARE(m_opened.size(), 1);
    QVERIFY(QFile::exists(m_opened.first().toLocalFile()));
}

// qybook-admin export money writes the very workbook 导出Excel writes.
void TestMoneyReport::adminExportIsTheSameWorkbook()
{
    if (QStandardPaths::findExecutable(u"unzip"_s).isEmpty())
        QSKIP("unzip is needed to read the workbook back");
    // The same fragment goes to the frame and, through --date, to the admin tool.
    const QString date = u" and MoneyDate <= #2009-01-05#"_s;
    m_frame->FilterList.setValue(u"MoneyDateFilter"_s, date);
    m_frame->RefreshReport();
    QTest::mouseClick(m_frame->btnExport, Qt::LeftButton);
    QCOMPARE(m_opened.size(), 1);
    const QString program = m_opened.first().toLocalFile();
    const QString admin = m_folder->filePath(u"admin.xlsx"_s);
    const auto r = TestSupport::RunAdmin({u"export"_s, u"money"_s, m_set->target(), admin, u"--date"_s, date});
    QCOMPARE(r.exitCode, 0);
    // The tool's output carries the count: four vouchers are dated on or before 2009-01-05.
    QVERIFY2(r.out.contains(u"4"_s), qPrintable(r.out));
    // The sheet, styles and workbook parts must match byte for byte.
    for (const QString &part : {u"xl/worksheets/sheet1.xml"_s, u"xl/styles.xml"_s, u"xl/workbook.xml"_s}) {
        const QByteArray mine = WorkbookPart(program, part);
        QVERIFY2(!mine.isEmpty(), qPrintable(part));
        QCOMPARE(WorkbookPart(admin, part), mine);
    }
}

// A report that runs long shows its progress; cancelling it leaves the grid empty, not failed.
void TestMoneyReport::longReportCancelled()
{
    // Uncorrelated, so worked out once, but long enough for the progress to be asked: a few
    // hundred milliseconds on either engine.
    const QString slow = u" and (select count(*) from MoneyRecord a, MoneyRecord b, MoneyRecord c, MoneyRecord d,"
                         " MoneyRecord e, MoneyRecord f, MoneyRecord g) > 0"_s;
    // Six rows cross-joined seven ways give 6^7 = 279,936 combinations to count.
    m_frame->FilterList.setValue(u"MoneyBaseFilter"_s, slow);
    m_dm->ProgressDelayMs = 0;
    bool clicked = false;
    CancelProgressWhenShown(&clicked);
    m_frame->RefreshReport();
    QVERIFY(clicked);
    // A cancelled query is left closed and is not reported as a query failure.
    QVERIFY(!m_frame->ADOQueryMoneyReport.isOpen());
    QCOMPARE(m_frame->DBGridEh1->RowCount(), 0);
    QCOMPARE(m_frame->DBGridEh1->FooterDisplayText(0), u"共 0 条"_s);
    QVERIFY(!m_dm->QueryFailed());
    QVERIFY(!QApplication::overrideCursor());
    // No progress dialog or other modal widget is left open.
    QVERIFY(!QApplication::activeModalWidget());

    // Left to run, the same report comes back whole.
    m_frame->RefreshReport();
    QVERIFY(m_frame->ADOQueryMoneyReport.isOpen());
    QCOMPARE(m_frame->DBGridEh1->RowCount(), 6);
    QVERIFY(!m_dm->QueryFailed());
}

void TestMoneyReport::layoutSurvivesRestart()
{
    m_frame->RefreshReport();
    TReportGrid *grid = m_frame->DBGridEh1;
    // Only the visual order changes; the remark column keeps its logical index.
    grid->Header()->moveSection(grid->Header()->visualIndex(grid->ColumnIndexOfField(u"MoneyRemark"_s)), 0);
    grid->SetColumnWidth(grid->ColumnIndexOfField(u"MoneyUser"_s), 140);
    grid->SetColumnVisible(grid->ColumnIndexOfField(u"MoneyClerk"_s), false);
    grid->SortByTitle(grid->ColumnIndexOfField(u"MoneyDate"_s));
    // The layout goes to DBGrid.ini in the program folder, under [MoneyDBGrid], with one
    // DBGridEh1.<field> entry per column.
    m_frame->SaveColumnLayout();

    QFile ini(m_folder->filePath(u"DBGrid.ini"_s));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    QVERIFY2(text.contains(u"[MoneyDBGrid]"_s), qPrintable(text));
    // The first number follows the visual position. Remark is at 0, and the user column shifts
    // from 3 to 4 because a column now stands before it; the second number is the width.
    QVERIFY2(text.contains(u"DBGridEh1.MoneyRemark=0,150,0,1,0,7,0"_s), qPrintable(text));
    QVERIFY2(text.contains(u"DBGridEh1.MoneyUser=4,140,0,1,0,7,0"_s), qPrintable(text));
    const int dateWidth = grid->Column(grid->ColumnIndexOfField(u"MoneyDate"_s)).Width;
    QVERIFY2(text.contains(u"DBGridEh1.MoneyDate=2,%1,2,1,0,7,0"_s.arg(dateWidth)), qPrintable(text));
    // The hidden column's position and width are not fixed, so only its remaining numbers are
    // matched.
    QVERIFY2(text.contains(QRegularExpression(u"DBGridEh1.MoneyClerk=\\d+,\\d+,0,0,0,7,0"_s)), qPrintable(text));

    // A new frame (the next start) shows the same arrangement; the sort is not restored.
    TFrameMoneyReport next(*m_dm);
    next.LoadColumnLayout();
    next.RefreshReport();
    TReportGrid *g = next.DBGridEh1;
    QCOMPARE(g->VisualOrder().first(), g->ColumnIndexOfField(u"MoneyRemark"_s));
    QCOMPARE(g->Column(g->ColumnIndexOfField(u"MoneyUser"_s)).Width, 140);
    QVERIFY(!g->Column(g->ColumnIndexOfField(u"MoneyClerk"_s)).Visible);
    QCOMPARE(g->Marker(g->ColumnIndexOfField(u"MoneyDate"_s)), TReportGrid::MarkerNone);
    // The sort is not kept: the date column shows no marker and the query's sort order is empty.
    QCOMPARE(next.ADOQueryMoneyReport.sortOrder(), QString());
}

QTEST_MAIN(TestMoneyReport)
#include "tst_moneyreport.moc"
