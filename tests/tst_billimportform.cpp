/*
 * Exercises the bill import dialog through its widgets, against a fixture database that init opens
 * afresh for each test function with the cashier logged in. Files reach the dialog through open(),
 * which queues a file name on the data module and then clicks Browse. Message boxes are answered
 * the same way: an answer is queued before the click that raises one. The column() and scalar()
 * helpers read results back from the preview grid and the database. cleanup destroys the dialog
 * before the data module it was constructed with.
 */
#include "BillImportForm.h"
#include "DataModule.h"
#include "MainForm.h"
#include "TestSupport.h"
#include "TestSupportGui.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Joins the bills folder under the QY_TEST_DATA environment variable with the given file name.
QString sample(const QString &name)
{
    return qEnvironmentVariable("QY_TEST_DATA") + u"/bills/"_s + name;
}

} // namespace

class TestBillImportForm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // In Qt Test, rows added in initTestCase_data are global data, so each test function below
    // runs once for each row TestSupport::AddEngines adds.
    void initTestCase_data() { TestSupport::AddEngines(); }
    void init();
    void cleanup();
    void previewAndImport();
    void columnMapRemembered();
    void damagedFileRefused();
    void rightsAndMenu();

private:
    QStringList column(int c) const;
    qint64 scalar(const QString &sql) const;
    void open(const QString &file);

    // m_folder points into the data set owned here, so it is valid only while m_set lives.
    std::unique_ptr<TestSupport::TDataSet> m_set;
    const TestSupport::TProgramFolder *m_folder = nullptr;
    std::unique_ptr<TShareDM> m_dm;
    std::unique_ptr<TFormBillImport> m_form;
};

void TestBillImportForm::init()
{
    TestSupport::ResetSettings();
    // A data set that reports itself invalid skips the test with its reason instead of failing it.
    m_set = std::make_unique<TestSupport::TDataSet>();
    if (!m_set->isValid())
        QSKIP(qPrintable(m_set->reason()));
    m_folder = &m_set->folder();
    QString error;
    m_dm = TestSupport::OpenFixture(*m_set, false, &error);
    QVERIFY2(m_dm, qPrintable(error));
    QVERIFY(TestSupport::LogIn(*m_dm, u"出纳"_s));
    // Zeroed before the form is constructed, so the form is built with this setting already in
    // place.
    m_dm->ProgressDelayMs = 0;
    m_form = std::make_unique<TFormBillImport>(*m_dm);
}

void TestBillImportForm::cleanup()
{
    // The form is reset first so it never outlives the data module it was built from.
    m_form.reset();
    m_dm.reset();
}

// Reads the text of every preview row in column c, top to bottom. Each cell of that column must
// hold an item, because item() is dereferenced without a check.
QStringList TestBillImportForm::column(int c) const
{
    QStringList cells;
    for (int r = 0; r < m_form->gridPreview->rowCount(); ++r)
        cells << m_form->gridPreview->item(r, c)->text();
    return cells;
}

// Returns the first field of the first row as an integer, or -1 when the record set is empty. The
// error text is not checked.
qint64 TestBillImportForm::scalar(const QString &sql) const
{
    TRecordSet rows;
    QString error;
    m_dm->RunQuery(sql, &rows, &error);
    return rows.recordCount() ? rows.value(0, 0).toLongLong() : -1;
}

void TestBillImportForm::open(const QString &file)
{
    // The name must be queued before the click so the Browse handler picks it up instead of asking
    // for a file.
    m_dm->SetNextFileName(file);
    QTest::mouseClick(m_form->btnBrowse, Qt::LeftButton);
}

void TestBillImportForm::previewAndImport()
{
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    QVERIFY(!m_form->btnImport->isEnabled());
    open(sample(u"wechat.xlsx"_s));
    // A recognised layout needs no column map, so the map group stays hidden.
    QVERIFY(m_form->gbMap->isHidden());
    // The preview keeps the source line numbers, 15 to 20. State, kind and the summary together
    // show four vouchers imported, one of them a refund, and two rows skipped.
    QCOMPARE(column(TFormBillImport::colLine), (QStringList{u"15"_s, u"16"_s, u"17"_s, u"18"_s, u"19"_s, u"20"_s}));
    QCOMPARE(column(TFormBillImport::colState), (QStringList{u"导入"_s, u"导入"_s, u"导入"_s, u"退款"_s,
                                                             u"跳过：不计收支"_s, u"跳过：交易关闭或失败（已退还）"_s}));
    QCOMPARE(column(TFormBillImport::colKind).first(), u"财务支出"_s);
    // Row 0's amount is drawn in red and row 1's in blue.
    QCOMPARE(m_form->gridPreview->item(0, TFormBillImport::colSum)->foreground().color(), QColor(255, 0, 0));
    QCOMPARE(m_form->gridPreview->item(1, TFormBillImport::colSum)->foreground().color(), QColor(0, 0, 255));
    QVERIFY(m_form->lblSummary->text().contains(u"将导入 4 张单据（其中退款 1 张），收入 140.00，支出 35.50"_s));

    // A rule by keyword; it is remembered for the next import.
    m_form->cbxRuleKind->setCurrentIndex(m_form->cbxRuleKind->findText(u"关键字"_s));
    TestSupport::TypeText(m_form->edRuleText, u"美团"_s);
    m_form->cbxRuleReason->setCurrentIndex(m_form->cbxRuleReason->findText(u"餐饮费"_s));
    QTest::mouseClick(m_form->btnAddRule, Qt::LeftButton);
    QCOMPARE(m_form->lstRules->count(), 1);
    // After the keyword rule, rows 2 and 3 take 餐饮费. The skipped rows 4 and 5 get no reason. Rows
    // 0 and 1 keep their defaults.
    QCOMPARE(column(TFormBillImport::colReason),
             (QStringList{u"其他支出"_s, u"其他收入"_s, u"餐饮费"_s, u"餐饮费"_s, QString(), QString()}));
    // The rule is already written to the settings before any import takes place.
    QCOMPARE(TImportChoices::Load(m_dm->Settings()).rules.size(), 1);

    // The withdrawal (不计收支) included by its check box.
    QTableWidgetItem *include = m_form->gridPreview->item(4, TFormBillImport::colInclude);
    // Row 4 (不计收支) can be checked in. Row 5, a closed or failed transaction, has no check box at
    // all.
    QVERIFY(include->flags() & Qt::ItemIsUserCheckable);
    QVERIFY(!(m_form->gridPreview->item(5, TFormBillImport::colInclude)->flags() & Qt::ItemIsUserCheckable));
    include->setCheckState(Qt::Checked);
    QCOMPARE(m_form->gridPreview->item(4, TFormBillImport::colState)->text(), u"导入（不计收支）"_s);
    QCOMPARE(m_form->gridPreview->item(4, TFormBillImport::colKind)->text(), u"财务支出"_s);

    m_form->cbxBook->setCurrentIndex(m_form->cbxBook->findText(u"现金"_s));
    // Five vouchers are written: the four from the preview plus the withdrawal checked in at row
    // 4.
    const qint64 before = scalar(u"select count(*) from MoneyRecord"_s);
    m_dm->SetNextMessageBoxAnswer(mrOk);
    QTest::mouseClick(m_form->btnImport, Qt::LeftButton);
    QCOMPARE(m_form->result(), int(QDialog::Accepted));
    QVERIFY(m_form->Imported());
    QVERIFY(m_dm->MessageLog().last().contains(u"已导入 5 张单据到账簿“现金”"_s));
    QCOMPARE(scalar(u"select count(*) from MoneyRecord"_s), before + 5);
    QCOMPARE(scalar(u"select count(*) from MoneyRecord where MoneyBook='现金' and MoneyPay='微信'"
                    " and MoneyAdmin='出纳' and MoneyReason='餐饮费'"_s),
             2);
    // Rounding MoneySum*100 turns an amount of 100.00 into exactly 10000, so no floating-point
    // comparison is needed.
    QCOMPARE(scalar(u"select Round(MoneySum*100) from MoneyRecord where MoneyUser='招商银行(1234)'"
                    " and MoneyKind='财务支出'"_s),
             10000);

    // Again: everything is shown as imported before and the import button stays off.
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    open(sample(u"wechat.xlsx"_s));
    // On reopening, the five rows written before are recognised and shown as 已导入过. The rule list
    // of 1 comes back from the settings.
    QCOMPARE(column(TFormBillImport::colState).mid(0, 5), QStringList(5, u"已导入过"_s));
    QVERIFY(!m_form->btnImport->isEnabled());
    QCOMPARE(m_form->lstRules->count(), 1);
}

void TestBillImportForm::columnMapRemembered()
{
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    // A CSV layout the dialog does not know shows the map group. The summary asks for the date and
    // amount columns, and the grid stays empty until they are chosen.
    open(sample(u"bank-gb18030.csv"_s));
    QVERIFY(m_form->gbMap->isVisible());
    QVERIFY(m_form->lblSummary->text().contains(u"日期列和金额列"_s));
    QCOMPARE(m_form->gridPreview->rowCount(), 0);
    m_form->cbxMapDate->setCurrentIndex(m_form->cbxMapDate->findText(u"记账日期"_s));
    m_form->cbxMapAmount->setCurrentIndex(m_form->cbxMapAmount->findText(u"金额"_s));
    m_form->cbxMapCounterparty->setCurrentIndex(m_form->cbxMapCounterparty->findText(u"对方户名"_s));
    m_form->cbxMapNote->setCurrentIndex(m_form->cbxMapNote->findText(u"摘要"_s));
    m_form->cbxMapTrade->setCurrentIndex(m_form->cbxMapTrade->findText(u"流水号"_s));
    // Changing the combos alone fills the preview. The third row has a zero amount and is skipped.
    QCOMPARE(column(TFormBillImport::colState), (QStringList{u"导入"_s, u"导入"_s, u"跳过：金额为零"_s}));
    // The remark "房租, 七月" keeps its comma inside a single cell.
    QCOMPARE(column(TFormBillImport::colRemark), (QStringList{u"货款"_s, u"房租, 七月"_s, u"结息"_s}));
    m_dm->SetNextMessageBoxAnswer(mrOk);
    QTest::mouseClick(m_form->btnImport, Qt::LeftButton);
    // Only the two rows that were imported leave an ImportRecord with source csv.
    QCOMPARE(scalar(u"select count(*) from ImportRecord where ImportSource='csv'"_s), 2);

    // The next statement of that layout comes with its columns chosen.
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    open(sample(u"bank-gb18030.csv"_s));
    // The mapping chosen above is restored for a file of the same layout. The imported rows then
    // match the earlier records.
    QCOMPARE(m_form->cbxMapDate->currentText(), u"记账日期"_s);
    QCOMPARE(m_form->cbxMapTrade->currentText(), u"流水号"_s);
    QCOMPARE(column(TFormBillImport::colState), (QStringList{u"已导入过"_s, u"已导入过"_s, u"跳过：金额为零"_s}));
}

void TestBillImportForm::damagedFileRefused()
{
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    const qint64 before = scalar(u"select count(*) from MoneyRecord"_s);
    // The answer is queued for the error box that opening the damaged archive raises. The box's
    // text names the file.
    m_dm->SetNextMessageBoxAnswer(mrOk);
    open(sample(u"damaged.xlsx"_s));
    QVERIFY(m_dm->MessageLog().last().contains(u"damaged.xlsx"_s));
    QVERIFY(m_form->lblSummary->text().contains(u"压缩包已损坏"_s));
    QVERIFY(!m_form->btnImport->isEnabled());
    // A row that cannot be read: the line is named and nothing can be imported.
    m_form->cbxFormat->setCurrentIndex(m_form->cbxFormat->findData(int(BillReader::Source::Csv)));
    open(sample(u"bad-amount.csv"_s));
    m_form->cbxMapDate->setCurrentIndex(m_form->cbxMapDate->findText(u"日期"_s));
    m_form->cbxMapAmount->setCurrentIndex(m_form->cbxMapAmount->findText(u"金额"_s));
    QVERIFY2(m_form->lblSummary->text().contains(u"第 3 行：无法读取金额“十二元”"_s), qPrintable(m_form->lblSummary->text()));
    QVERIFY(!m_form->btnImport->isEnabled());
    QCOMPARE(scalar(u"select count(*) from MoneyRecord"_s), before);
}

void TestBillImportForm::rightsAndMenu()
{
    TFormMain main(*m_dm);
    // The menu action is looked up by its object name.
    QAction *action = main.findChild<QAction *>(u"ActionImportBill"_s);
    QVERIFY(action);
    QCOMPARE(action->text(), u"导入账单…"_s);
    // A user without the create right is told so and no dialog opens.
    QVERIFY(m_dm->RunCommand(u"update LoginUser set UserCreate=0 where UserName='出纳'"_s, nullptr, nullptr));
    QVERIFY(TestSupport::LogIn(*m_dm, u"出纳"_s));
    m_dm->SetNextMessageBoxAnswer(mrOk);
    action->trigger();
    // Triggering the action shows only the rights message. The import form is never shown.
    QCOMPARE(m_dm->MessageLog().last(), u"你不具有没有【单据新增】权限"_s);
    QVERIFY(!main.FormBillImport->isVisible());
}

QTEST_MAIN(TestBillImportForm)
#include "tst_billimportform.moc"
