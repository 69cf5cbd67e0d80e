/*
 * Qt Test suite that drives the receivable/payable report frame through its search dialog, its
 * editor dialog and its grid, against a fixture database. init builds a fresh data module logged
 * in as 管理员 with work date 2009-01-20, then the money editor, the editor that uses it, the search
 * form and the frame wired to both dialogs; cleanup destroys them in the reverse order. Each modal
 * dialog is scripted with WhenShown before the frame call that opens it, because that call blocks
 * until the dialog closes. The frame's FilterList keeps a GetPayFilter and a MoneyFilter, and
 * RefreshReport queries with them.
 */
#include "DataModule.h"
#include "GetPayEditorForm.h"
#include "GetPayReportFrame.h"
#include "GetPaySearchForm.h"
#include "MoneyEditorForm.h"
#include "ReportGrid.h"
#include "SpTBXNumberEdit.h"
#include "TestSupport.h"
#include "TestSupportGui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

// The receivable/payable report with its double click and its filter dialog, on the fixture: a
// receivable DS20090104001 of 1000 settled by 300 (01-05) and 200 (01-06), a payable
// DF20090105001 of 500 settled by 120 (01-06).
class TestGetPayReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Global test data: every test function runs once for each engine row that AddEngines adds.
    void initTestCase_data() { TestSupport::AddEngines(); }
    void init();
    void cleanup();
    void searchStartsAfresh();
    void searchCondition_data();
    void searchCondition();
    void searchReplacesTheCalendarFilter();
    void doubleClickOpensTheRow();
    void footersShowLargeSums();

private:
    QString cell(const QString &field, int row) const
    {
        // Looks the column up by field name, so the helper works whatever the grid's column order.
        return m_frame->DBGridEh1->CellText(row, m_frame->DBGridEh1->ColumnIndexOfField(field));
    }
    // The rows as "serial 已收/已付 尚欠", sorted by serial.
    QStringList rows() const;

    // Destroyed by the next init rather than by cleanup; m_folder points into it, so it must
    // outlive every use of m_folder.
    std::unique_ptr<TestSupport::TDataSet> m_set;
    const TestSupport::TProgramFolder *m_folder = nullptr;
    std::unique_ptr<TShareDM> m_dm;
    std::unique_ptr<TFormMoneyEditor> m_money;
    std::unique_ptr<TFormGetPayEditor> m_editor;
    std::unique_ptr<TFormGetPaySearch> m_search;
    std::unique_ptr<TFrameGetPayReport> m_frame;
};

void TestGetPayReport::init()
{
    TestSupport::ResetSettings();
    m_set = std::make_unique<TestSupport::TDataSet>();
    // Skips rather than fails when the fixture data set is unavailable for this engine.
    if (!m_set->isValid())
        QSKIP(qPrintable(m_set->reason()));
    m_folder = &m_set->folder();
    QString error;
    m_dm = TestSupport::OpenFixture(*m_set, false, &error);
    QVERIFY2(m_dm, qPrintable(error));
    QVERIFY(TestSupport::LogIn(*m_dm, u"管理员"_s));
    // The search dialog's default date range is the month of this work date, 2009-01-01 to
    // 2009-01-31.
    m_dm->SetWorkDate(QDate(2009, 1, 20));
    m_money = std::make_unique<TFormMoneyEditor>(*m_dm);
    m_editor = std::make_unique<TFormGetPayEditor>(*m_dm);
    // Links the editor to the money editor, so the double-click test can settle a row from inside
    // the editor.
    m_editor->SetMoneyEditor(m_money.get());
    m_search = std::make_unique<TFormGetPaySearch>(*m_dm);
    m_frame = std::make_unique<TFrameGetPayReport>(*m_dm);
    m_frame->SetDialogs(m_editor.get(), m_search.get());
    // The frame is shown at a fixed size so the table view has geometry for visualRect and the
    // mouse clicks, and so the footer widths checked in footersShowLargeSums are measured at a
    // known width.
    m_frame->resize(1000, 400);
    m_frame->show();
}

void TestGetPayReport::cleanup()
{
    // Widgets go first and the data module last, since every form was built on it.
    m_frame.reset();
    m_search.reset();
    m_editor.reset();
    m_money.reset();
    m_dm.reset();
}

QStringList TestGetPayReport::rows() const
{
    // Sorting by serial makes the result independent of the order each engine returns;
    // DF20090105001 sorts before DS20090104001.
    m_frame->ADOQueryGetPayReport.sort(u"GetPaySerial"_s);
    QStringList lines;
    for (int r = 0; r < m_frame->DBGridEh1->RowCount(); ++r)
        lines << cell(u"GetPaySerial"_s, r) + u' ' + cell(u"GetPayMoney"_s, r) + u' ' + cell(u"GetPayBalance"_s, r);
    return lines;
}

void TestGetPayReport::searchStartsAfresh()
{
    // Two showings: the second must see the same defaults even though the first chose a date, a
    // book and a serial before cancelling.
    for (int showing = 0; showing < 2; ++showing) {
        TestSupport::WhenShown<TFormGetPaySearch>([](TFormGetPaySearch *search) {
            QCOMPARE(search->windowTitle(), u"单据筛选"_s);
            QVERIFY(!search->cbDateCheck->isChecked());
            QVERIFY(!search->dtGetPayDateStart->isEnabled() && !search->dtGetPayDateEnd->isEnabled());
            // The working month.
            QCOMPARE(search->dtGetPayDateStart->date(), QDate(2009, 1, 1));
            QCOMPARE(search->dtGetPayDateEnd->date(), QDate(2009, 1, 31));
            for (QComboBox *box : { search->cbxGetPayKind, search->cbxGetPayBook, search->cbxGetPayUser,
                     search->cbxGetPayReason, search->cbxGetPayClerk }) {
                QCOMPARE(box->currentText(), u"全部"_s);
                QVERIFY(box->isEditable());
            }
            // The fixture determines these counts and this item, alongside the default 全部 entry.
            QCOMPARE(search->cbxGetPayKind->count(), 3);
            QCOMPARE(search->cbxGetPayUser->itemText(1), u"张三"_s);
            QCOMPARE(search->cbxGetPayBook->count(), 5);
            QVERIFY(search->edGetPaySerial->text().isEmpty() && search->edGetPayRemark->text().isEmpty());
            // The checkbox enables both date edits; they start disabled.
            search->cbDateCheck->click();
            QVERIFY(search->dtGetPayDateStart->isEnabled() && search->dtGetPayDateEnd->isEnabled());
            // What this showing chooses is gone at the next.
            search->cbxGetPayBook->setEditText(u"现金"_s);
            search->edGetPaySerial->setText(u"DS"_s);
            QTest::mouseClick(search->btnCancel, Qt::LeftButton);
        });
        m_frame->btnSearchClick();
    }
}

void TestGetPayReport::searchCondition_data()
{
    QTest::addColumn<bool>("dates");
    QTest::addColumn<QStringList>("inputs"); // object name, text
    QTest::addColumn<QString>("condition");
    // With nothing chosen the condition is empty, and the frame stores the same empty string.
    QTest::newRow("nothing chosen") << false << QStringList() << QString();
    QTest::newRow("date range") << true << QStringList() << u" and GetPayDate between #2009-01-01# and #2009-01-31#"_s;
    // Date, book, customer, clerk before the kind of income/expense, serial, remark, kind last.
    QTest::newRow("all of them")
        << true
        << QStringList { u"cbxGetPayKind"_s, u"待付记账"_s, u"cbxGetPayReason"_s, u"房租"_s, u"cbxGetPayClerk"_s,
               u"小王"_s, u"edGetPayRemark"_s, u"旧账"_s, u"edGetPaySerial"_s, u"DF"_s, u"cbxGetPayUser"_s,
               u"O'Brien"_s, u"cbxGetPayBook"_s, u"现金"_s }
        << u" and GetPayDate between #2009-01-01# and #2009-01-31# and  InStr(GetPayBook,'现金') and "
           " InStr(GetPayUser,'O''Brien') and  InStr(GetPayClerk,'小王') and  InStr(GetPayReason,'房租') and "
           " InStr(GetPaySerial,'DF') and  InStr(GetPayRemark,'旧账') and GetPayKind='待付记账'"_s;
    // A box whose text is erased is not treated as 全部: it still adds an InStr test against the
    // empty string.
    QTest::newRow("an erased box matches empty text")
        << false << QStringList { u"cbxGetPayClerk"_s, QString() } << u" and  InStr(GetPayClerk,'')"_s;
}

void TestGetPayReport::searchCondition()
{
    QFETCH(bool, dates);
    QFETCH(QStringList, inputs);
    QFETCH(QString, condition);
    bool accepted = false;
    TestSupport::WhenShown<TFormGetPaySearch>([&](TFormGetPaySearch *search) {
        if (dates)
            search->cbDateCheck->click();
        // Inputs come in object-name/text pairs; a trailing unpaired entry would be ignored. Combo
        // boxes take edit text, anything else is taken as a line edit.
        for (qsizetype i = 0; i + 1 < inputs.size(); i += 2) {
            QWidget *w = search->findChild<QWidget *>(inputs.at(i));
            if (auto *box = qobject_cast<QComboBox *>(w))
                box->setEditText(inputs.at(i + 1));
            else
                qobject_cast<QLineEdit *>(w)->setText(inputs.at(i + 1));
        }
        QTest::mouseClick(search->btnOK, Qt::LeftButton);
        // Read inside the callback, while the dialog still holds its result.
        accepted = search->result() == QDialog::Accepted;
    });
    m_frame->btnSearchClick();
    QVERIFY(accepted);
    QCOMPARE(m_search->FilterCondition, condition);
    // The frame copies the dialog's condition into FilterList under GetPayFilter before
    // refreshing.
    QCOMPARE(m_frame->FilterList.value(u"GetPayFilter"_s), condition);
    // The built condition must also run as SQL on this engine, for example the doubled quote in
    // O''Brien.
    QVERIFY(!m_dm->QueryFailed());
}

void TestGetPayReport::searchReplacesTheCalendarFilter()
{
    // The calendar on 2009-01-05: that day's rows, settlements up to that day.
    m_frame->FilterList.setValue(u"GetPayFilter"_s, u" and GetPayDate = #2009-01-05#"_s);
    m_frame->FilterList.setValue(u"MoneyFilter"_s, u" and MoneyDate <= #2009-01-05#"_s);
    m_frame->RefreshReport();
    // On 01-05 only the payable is dated that day, and its 120 settlement on 01-06 is past the
    // MoneyFilter, so it shows 0.00 paid and -500.00 owed.
    QCOMPARE(rows(), QStringList { u"DF20090105001 0.00 -500.00"_s });
    m_frame->FilterList.setValue(u"GetPayFilter"_s, u" and GetPayDate <= #2009-01-05#"_s);
    m_frame->RefreshReport();
    // The receivable now appears too, with only its 01-05 settlement of 300 counted: 1000 - 300 =
    // 700.
    QCOMPARE(rows(), (QStringList { u"DF20090105001 0.00 -500.00"_s, u"DS20090104001 300.00 700.00"_s }));

    // A cancelled search changes nothing.
    const int refreshes = m_frame->RefreshCount();
    TestSupport::WhenShown<TFormGetPaySearch>([](TFormGetPaySearch *search) { search->btnCancel->click(); });
    m_frame->btnSearchClick();
    // A cancelled search must neither refresh nor touch either filter.
    QCOMPARE(m_frame->RefreshCount(), refreshes);
    QCOMPARE(m_frame->FilterList.value(u"MoneyFilter"_s), u" and MoneyDate <= #2009-01-05#"_s);

    // Payables only; their settlements count whatever their date.
    TestSupport::WhenShown<TFormGetPaySearch>([](TFormGetPaySearch *search) {
        search->cbxGetPayKind->setCurrentIndex(search->cbxGetPayKind->findText(u"待付记账"_s));
        search->btnOK->click();
    });
    m_frame->btnSearchClick();
    // An accepted search clears MoneyFilter, so the 01-06 settlement now counts: -500 + 120 =
    // -380.
    QVERIFY(m_frame->FilterList.value(u"MoneyFilter"_s).isEmpty());
    QCOMPARE(rows(), QStringList { u"DF20090105001 -120.00 -380.00"_s });
    QCOMPARE(m_frame->DBGridEh1->FooterDisplayText(0), u"共 1 条"_s);

    // Everything: receivables minus payables outstanding in the footer.
    TestSupport::WhenShown<TFormGetPaySearch>([](TFormGetPaySearch *search) { search->btnOK->click(); });
    m_frame->btnSearchClick();
    // With every settlement counted the receivable has 300 + 200 = 500 received and 500 still
    // owed.
    QCOMPARE(rows(), (QStringList { u"DF20090105001 -120.00 -380.00"_s, u"DS20090104001 500.00 500.00"_s }));
    TReportGrid *grid = m_frame->DBGridEh1;
    // Footers sum per column: GetPayMoney 500 - 120 = 380, GetPayBalance 500 - 380 = 120.
    QCOMPARE(grid->FooterDisplayText(grid->ColumnIndexOfField(u"GetSum"_s)), u"1,000.00"_s);
    QCOMPARE(grid->FooterDisplayText(grid->ColumnIndexOfField(u"PaySum"_s)), u"-500.00"_s);
    QCOMPARE(grid->FooterDisplayText(grid->ColumnIndexOfField(u"GetPayMoney"_s)), u"380.00"_s);
    QCOMPARE(grid->FooterDisplayText(grid->ColumnIndexOfField(u"GetPayBalance"_s)), u"120.00"_s);

    // Nothing found: no rows, sums 0.
    TestSupport::WhenShown<TFormGetPaySearch>([](TFormGetPaySearch *search) {
        // No fixture row has this customer, so the search finds nothing.
        search->cbxGetPayUser->setEditText(u"王五"_s);
        search->btnOK->click();
    });
    m_frame->btnSearchClick();
    QCOMPARE(grid->RowCount(), 0);
    QCOMPARE(grid->FooterDisplayText(0), u"共 0 条"_s);
    QCOMPARE(grid->FooterDisplayText(grid->ColumnIndexOfField(u"GetPayBalance"_s)), u"0.00"_s);
}

void TestGetPayReport::doubleClickOpensTheRow()
{
    m_frame->RefreshReport();
    m_frame->ADOQueryGetPayReport.sort(u"GetPaySerial"_s);
    // After the sort, row 1 is the receivable DS20090104001 and row 0 the payable.
    m_frame->DBGridEh1->SetCurrentRow(1);
    QCOMPARE(cell(u"GetPaySerial"_s, 1), u"DS20090104001"_s);

    // Looked at and cancelled: the report stays as it is.
    const int refreshes = m_frame->RefreshCount();
    bool opened = false;
    TestSupport::WhenShown<TFormGetPayEditor>([&opened](TFormGetPayEditor *editor) {
        opened = true;
        QCOMPARE(editor->edGetPaySerial->text(), u"DS20090104001"_s);
        // The editor must be opened in mode 1 for the row it was given.
        QCOMPARE(editor->OpenMode, 1);
        editor->ActionCancel->trigger();
    });
    // A real double click on the row: press, release, double-click press, release.
    QTableView *view = m_frame->DBGridEh1->View();
    const QPoint at = view->visualRect(view->model()->index(1, 0)).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(opened);
    // Cancelling the editor must not trigger a refresh.
    QCOMPARE(m_frame->RefreshCount(), refreshes);

    // Settled once more: the report follows, still on that receivable.
    TestSupport::WhenShown<TFormGetPayEditor>([](TFormGetPayEditor *editor) {
        // Nested script: the money editor appears only once the editor's ActionMoneyInOut fires,
        // so it is registered first.
        TestSupport::WhenShown<TFormMoneyEditor>([](TFormMoneyEditor *money) {
            money->edMoneySum->setText(u"150"_s);
            money->cbxMoneyReason->setCurrentIndex(0); // the receivable has no kind of its own
            money->cbxMoneyPay->setCurrentIndex(0);
            money->ActionSaveMoney->trigger();
        });
        editor->ActionMoneyInOut->trigger();
        editor->ActionCancel->trigger();
    });
    m_frame->DBGridEh1DblClick();
    // The refresh after the editor closes must keep the current record on the same receivable: 500
    // + 150 = 650 received, 1000 - 650 = 350 owed.
    QCOMPARE(m_frame->RefreshCount(), refreshes + 1);
    const TQuery &q = m_frame->ADOQueryGetPayReport;
    QCOMPARE(q.fieldText(u"GetPaySerial"_s), u"DS20090104001"_s);
    QCOMPARE(q.fieldValue(u"GetPayMoney"_s).toDouble(), 650.0);
    QCOMPARE(q.fieldValue(u"GetPayBalance"_s).toDouble(), 350.0);

    // Deleted: gone from the report.
    m_dm->SetNextMessageBoxAnswer(mrYes);
    TestSupport::WhenShown<TFormGetPayEditor>([](TFormGetPayEditor *editor) { editor->ActionDeleteMoney->trigger(); });
    m_frame->DBGridEh1DblClick();
    // Only the payable remains once the receivable is deleted.
    QCOMPARE(rows(), QStringList { u"DF20090105001 -120.00 -380.00"_s });
}

void TestGetPayReport::footersShowLargeSums()
{
    // Two payables of the largest typical amount: their sum needs a digit more.
    for (const QString &serial : { u"DF20090107001"_s, u"DF20090107002"_s })
        QCOMPARE(
            m_dm->ExecSQL(u"insert into GetPayRecord (GetPaySerial, GetPayKind, GetPayDate, GetPayBook, GetPayUser,"
                          " GetPaySum, GetPayAdmin) values ('"_s
                + serial + u"', '待付记账', '2009-01-07', '现金', '李四', 99999999.99, '管理员')"_s),
            1);
    m_frame->RefreshReport();
    // The payables' footer is -(500 + 2 × 99999999.99) = -200,000,499.98, one digit wider than
    // either amount.
    QCOMPARE(m_frame->DBGridEh1->FooterDisplayText(m_frame->DBGridEh1->ColumnIndexOfField(u"PaySum"_s)),
        u"-200,000,499.98"_s);
    const QString cut = TestSupport::CutGridText(m_frame->DBGridEh1);
    // CutGridText must return an empty string; any text it returns becomes the failure message.
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
}

QTEST_MAIN(TestGetPayReport)
#include "tst_getpayreport.moc"
