#include "BalloonUtil.h"
#include "DataModule.h"
#include "GetPayEditorForm.h"
#include "MoneyEditorForm.h"
#include "ReportGrid.h"
#include "SpTBXIECombobox.h"
#include "SpTBXNumberEdit.h"
#include "TestSupport.h"
#include "TestSupportGui.h"
#include "Totals.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

// The receivable/payable editor through its widgets: a fresh fixture per test (a receivable
// DS20090104001 of 1000 by 管理员 settled by 300 on 01-05 and by 出纳's 200 on 01-06; a payable
// DF20090105001 of 500 by 出纳 settled by his 120 on 01-06).
class TestGetPayEditor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { TestSupport::AddEngines(); }
    void init();
    void cleanup();
    void newRow_data();
    void newRow();
    void deadCommandsOnANewRow();
    void saveChecks_data();
    void saveChecks();
    void saveNewRow();
    void editExisting();
    void settlementList();
    void settleTwiceWithNextVoucher();
    void settlementsInTheirOrder_data();
    void settlementsInTheirOrder();
    void changeAndDeleteASettlement();
    void userWithoutReview();
    void rights();
    void deleteWithItsSettlements();
    void failedDeleteIsSaidSo();
    void presetBookAndRemark();
    void totalsStayExact();

private:
    // Where the running totals differ from the rows (empty when they agree).
    QString totalsDiffer() const;
    void login(const QString &user) { QVERIFY(TestSupport::LogIn(*m_dm, user)); }
    void open(qint64 index);
    int count(const QString &sql);
    QVariantMap row(const QString &table, const QString &key, qint64 index);
    // The settlement list as "serial amount 累计 余额" lines.
    QStringList settlements() const;
    void fillValid();
    // Runs `settle` on the voucher editor the next time it shows.
    void whenMoneyEditorShows(std::function<void(TFormMoneyEditor *)> settle)
    {
        TestSupport::WhenShown<TFormMoneyEditor>(std::move(settle));
    }
    bool exec(const QString &sql)
    {
        int affected = 0;
        QString error;
        return m_dm->RunCommand(sql, &affected, &error);
    }
    TXpTooltip *balloon() const { return static_cast<TXpTooltip *>(m_dm->Balloon()); }

    std::unique_ptr<TestSupport::TDataSet> m_set;
    const TestSupport::TProgramFolder *m_folder = nullptr;
    std::unique_ptr<TShareDM> m_dm;
    std::unique_ptr<TFormMoneyEditor> m_money;
    std::unique_ptr<TFormGetPayEditor> m_form;
};

void TestGetPayEditor::init()
{
    TestSupport::ResetSettings();
    m_set = std::make_unique<TestSupport::TDataSet>();
    if (!m_set->isValid())
        QSKIP(qPrintable(m_set->reason()));
    m_folder = &m_set->folder();
    QString error;
    m_dm = TestSupport::OpenFixture(*m_set, false, &error);
    QVERIFY2(m_dm, qPrintable(error));
    login(u"管理员"_s);
    m_money = std::make_unique<TFormMoneyEditor>(*m_dm);
    m_form = std::make_unique<TFormGetPayEditor>(*m_dm);
    m_form->SetMoneyEditor(m_money.get());
}

void TestGetPayEditor::cleanup()
{
    m_form.reset();
    m_money.reset();
    m_dm.reset();
}

void TestGetPayEditor::open(qint64 index)
{
    if (m_form->isVisible())
        m_form->ActionCancel->trigger();
    m_form->OpenMode = 1;
    m_form->RecordIndex = index;
    QVERIFY(TestSupport::ShowActive(m_form.get()));
}

int TestGetPayEditor::count(const QString &sql)
{
    TRecordSet rows;
    QString error;
    m_dm->RunQuery(sql, &rows, &error);
    return rows.value(0, 0).toInt();
}

QVariantMap TestGetPayEditor::row(const QString &table, const QString &key, qint64 index)
{
    TRecordSet rows;
    QString error;
    m_dm->RunQuery(u"select * from "_s + table + u" where "_s + key + u"="_s + QString::number(index), &rows, &error);
    QVariantMap map;
    for (int c = 0; c < rows.fieldCount(); ++c)
        map.insert(rows.field(c).name, rows.value(0, c));
    return map;
}

QString TestGetPayEditor::totalsDiffer() const
{
    QString error;
    const QStringList differences = Totals::Differences(m_dm->Database(), &error);
    return error.isEmpty() ? differences.join(u"; "_s) : error;
}

QStringList TestGetPayEditor::settlements() const
{
    TReportGrid *grid = m_form->DBGridEh1;
    QStringList lines;
    for (int r = 0; r < grid->RowCount(); ++r) {
        QStringList cells;
        for (const QString &field : { u"MoneySerial"_s, u"MoneySum"_s, u"TotalSum"_s, u"BalanceSum"_s })
            cells << grid->CellText(r, grid->ColumnIndexOfField(field));
        lines << cells.join(u' ');
    }
    return lines;
}

void TestGetPayEditor::fillValid()
{
    m_form->cbxGetPayBook->setCurrentIndex(m_form->cbxGetPayBook->findText(u"工商银行"_s));
    m_form->cbxGetPayUser->setText(u"O'Brien"_s);
    m_form->cbxGetPayReason->setCurrentIndex(m_form->cbxGetPayReason->findText(u"销售收入"_s));
    m_form->edGetPaySum->setText(u"1200.5"_s);
    m_form->cbxGetPayClerk->setEditText(u"小王"_s); // not in the list: typed freely
    m_form->edGetPayRemark->setText(u"赊销"_s);
}

void TestGetPayEditor::newRow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("settle");
    // Each prefix keeps its own daily sequence; no hyphen.
    QTest::newRow("receivable, first of its day")
        << u"待收记账"_s << QDate(2009, 1, 5) << u"DS20090105001"_s << u"财务收入"_s;
    QTest::newRow("payable after one") << u"待付记账"_s << QDate(2009, 1, 5) << u"DF20090105002"_s << u"财务支出"_s;
    QTest::newRow("payable, first of its day")
        << u"待付记账"_s << QDate(2009, 1, 4) << u"DF20090104001"_s << u"财务支出"_s;
}

void TestGetPayEditor::newRow()
{
    QFETCH(QString, kind);
    QFETCH(QDate, date);
    QFETCH(QString, serial);
    QFETCH(QString, settle);
    m_form->VoucherKind = kind;
    m_form->OpenMode = 0;
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    QCOMPARE(m_form->windowTitle(), kind);
    QCOMPARE(m_form->size(), QSize(524, 471));
    QCOMPARE(m_form->dtGetPayDate->date(), QDate::currentDate());
    const QString prefix = kind == u"待收记账"_s ? u"DS"_s : u"DF"_s;
    QCOMPARE(m_form->edGetPaySerial->text(), prefix + QDate::currentDate().toString(u"yyyyMMdd"_s) + u"001"_s);
    m_form->dtGetPayDate->setDate(date);
    QCOMPARE(m_form->edGetPaySerial->text(), serial);
    QVERIFY(m_form->edGetPaySerial->hasFocus());

    // Settling and deleting are not there for a row not yet saved; its list is empty.
    QVERIFY(!m_form->btnMoneyInOut->isVisibleTo(m_form.get()));
    QVERIFY(!m_form->btnDelete->isVisibleTo(m_form.get()));
    QVERIFY(!m_form->ActionMoneyInOut->isEnabled() && !m_form->ActionDeleteMoney->isEnabled());
    QCOMPARE(m_form->DBGridEh1->RowCount(), 0);
    QCOMPARE(m_form->DBGridEh1->FooterDisplayText(0), u"共 0 条"_s);
    QCOMPARE(m_form->ActionMoneyInOut->text(), settle);

    const QString k = kind;
    QCOMPARE(m_form->btnMoneyInOut->toolTip(), u"进行"_s + k + u"入账操作\r\n快捷键：Ctrl+I"_s);
    QCOMPARE(m_form->btnSave->toolTip(), u"保存当前"_s + k + u"，并关闭当前录入窗口\r\n快捷键：Ctrl+Enter(回车键)"_s);
    QCOMPARE(m_form->btnCancel->toolTip(), u"不保存单据直接关闭窗口\r\n快捷键：Esc"_s);
    QCOMPARE(m_form->btnDelete->toolTip(), u"删除当前"_s + k + u"\r\n快捷键：Ctrl+Del"_s);
    QVERIFY(!m_form->img1->pixmap().isNull()); // the drawn title stands in for a missing picture

    // The lists: all books, the customers of receivables and payables, the input lists; the
    // clerk takes free text.
    QCOMPARE(m_form->cbxGetPayBook->count(), 4);
    QCOMPARE(m_form->cbxGetPayBook->currentIndex(), -1);
    QCOMPARE(m_form->cbxGetPayUser->items(), (QStringList { u"张三"_s, u"李四"_s }));
    QVERIFY(m_form->cbxGetPayReason->findText(u"房租"_s) >= 0);
    QVERIFY(m_form->cbxGetPayClerk->isEditable());
    QCOMPARE(m_form->cbxGetPayClerk->currentText(), QString());
}

void TestGetPayEditor::deadCommandsOnANewRow()
{
    m_form->OpenMode = 0;
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    bool opened = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (m_money->isVisible()) {
            opened = true;
            m_money->reject();
        }
    });
    watch.start(10);
    QTest::keyClick(m_form->edGetPaySerial, Qt::Key_I, Qt::ControlModifier);
    m_form->ActionMoneyInOut->trigger();
    m_dm->SetNextMessageBoxAnswer(mrYes);
    QTest::keyClick(m_form->edGetPaySerial, Qt::Key_Delete, Qt::ControlModifier);
    m_form->ActionDeleteMoneyExecute(); // even called directly
    QTest::qWait(50);
    watch.stop();
    QVERIFY(!opened);
    QVERIFY(m_form->isVisible());
    QVERIFY(m_dm->MessageLog().isEmpty());
    QCOMPARE(count(u"select count(*) from GetPayRecord"_s), 2);
}

void TestGetPayEditor::saveChecks_data()
{
    QTest::addColumn<QString>("spoil");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("message");
    QTest::newRow("no serial") << u"serial"_s << u"edGetPaySerial"_s << u"请输入单据编号"_s;
    QTest::newRow("no book") << u"book"_s << u"cbxGetPayBook"_s << u"请选择记账的账簿名称"_s;
    QTest::newRow("no customer") << u"customer"_s << u"cbxGetPayUser"_s << u"请选择或输入记账的客户名称"_s;
    QTest::newRow("no kind") << u"reason"_s << u"cbxGetPayReason"_s << u"请输入收支种类"_s;
    QTest::newRow("no amount") << u"sum"_s << u"edGetPaySum"_s << u"请输入记账的金额"_s;
    QTest::newRow("lone point") << u"point"_s << u"edGetPaySum"_s << u"请输入记账的金额"_s;
    QTest::newRow("10^11") << u"huge"_s << u"edGetPaySum"_s << u"金额超出范围"_s;
    QTest::newRow("serial taken") << u"taken"_s << u"edGetPaySerial"_s
                                  << u"该记账单据编号已经被占用，请输入其它的记账编号！"_s;
    // The serial's uniqueness is checked after every required input.
    QTest::newRow("taken, and no customer")
        << u"taken customer"_s << u"cbxGetPayUser"_s << u"请选择或输入记账的客户名称"_s;
    QTest::newRow("taken, and no amount") << u"taken sum"_s << u"edGetPaySum"_s << u"请输入记账的金额"_s;
}

void TestGetPayEditor::saveChecks()
{
    QFETCH(QString, spoil);
    QFETCH(QString, control);
    QFETCH(QString, message);
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    fillValid();
    if (spoil == u"serial"_s)
        m_form->edGetPaySerial->clear();
    if (spoil == u"book"_s)
        m_form->cbxGetPayBook->setCurrentIndex(-1);
    if (spoil.contains(u"customer"_s))
        m_form->cbxGetPayUser->setText(QString());
    if (spoil == u"reason"_s)
        m_form->cbxGetPayReason->setCurrentIndex(-1);
    if (spoil.contains(u"sum"_s))
        m_form->edGetPaySum->clear();
    if (spoil == u"point"_s)
        m_form->edGetPaySum->setText(u"."_s);
    if (spoil == u"huge"_s)
        m_form->edGetPaySum->setText(u"100000000000"_s);
    if (spoil.startsWith(u"taken"_s))
        m_form->edGetPaySerial->setText(u"ds20090104001"_s); // the database compares without case
    QTest::keyClick(m_form->edGetPayRemark, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(m_form->isVisible());
    QCOMPARE(count(u"select count(*) from GetPayRecord"_s), 2);
    QCOMPARE(balloon()->CurrentControl()->objectName(), control);
    QCOMPARE(balloon()->Text(), message);
    QCOMPARE(balloon()->Title(), u"青柚流水帐"_s);
    QVERIFY(m_dm->MessageLog().isEmpty());
}

void TestGetPayEditor::saveNewRow()
{
    login(u"出纳"_s);
    QSignalSpy refresh(m_form.get(), &TFormGetPayEditor::RefreshStatRequested);
    m_form->VoucherKind = u"待付记账"_s;
    m_form->OpenMode = 0;
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    m_form->dtGetPayDate->setDate(QDate(2009, 1, 7));
    fillValid();
    m_form->edGetPaySum->setText(u"1200.505"_s); // kept to the cent
    QTest::keyClick(m_form->edGetPayRemark, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(m_form->result(), int(QDialog::Accepted));
    QVERIFY(!m_form->isVisible());
    QCOMPARE(refresh.count(), 1);
    const QVariantMap v = row(u"GetPayRecord"_s, u"GetPayIndex"_s, 3);
    QCOMPARE(v.value(u"GetPaySerial"_s).toString(), u"DF20090107001"_s);
    QCOMPARE(v.value(u"GetPayKind"_s).toString(), u"待付记账"_s);
    QCOMPARE(v.value(u"GetPayDate"_s).toString(), u"2009-01-07"_s);
    QCOMPARE(v.value(u"GetPayBook"_s).toString(), u"工商银行"_s);
    QCOMPARE(v.value(u"GetPayUser"_s).toString(), u"O'Brien"_s);
    QCOMPARE(v.value(u"GetPaySum"_s).toDouble(), 1200.51);
    QCOMPARE(v.value(u"GetPayClerk"_s).toString(), u"小王"_s);
    QCOMPARE(v.value(u"GetPayReason"_s).toString(), u"销售收入"_s);
    QCOMPARE(v.value(u"GetPayRemark"_s).toString(), u"赊销"_s);
    QCOMPARE(v.value(u"GetPayAdmin"_s).toString(), u"出纳"_s);
    QCOMPARE(m_dm->ReadStringSetting(u"LastGetPayBook"_s, QString()), u"工商银行"_s);
    QCOMPARE(m_dm->ReadStringSetting(u"LastGetPayUser"_s, QString()), u"O'Brien"_s);
    QCOMPARE(m_dm->ReadStringSetting(u"LastGetPayClerk"_s, QString()), u"小王"_s);
    QCOMPARE(m_dm->ReadStringSetting(u"LastGetPayReason"_s, QString()), u"销售收入"_s);
    QVERIFY(m_dm->ReadStringSetting(u"LastMoneyBook"_s, QString()).isEmpty()); // the voucher editor's own

    // The next one offers what was remembered, the typed clerk included.
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    QCOMPARE(m_form->cbxGetPayBook->currentText(), u"工商银行"_s);
    QCOMPARE(m_form->cbxGetPayUser->text(), u"O'Brien"_s);
    QCOMPARE(m_form->cbxGetPayReason->currentText(), u"销售收入"_s);
    QCOMPARE(m_form->cbxGetPayClerk->currentText(), u"小王"_s);
    QVERIFY(m_form->cbxGetPayUser->items().contains(u"O'Brien"_s));
    QVERIFY(m_form->edGetPaySum->text().isEmpty());
    m_form->ActionCancel->trigger();
    QCOMPARE(m_form->result(), int(QDialog::Rejected));
    QCOMPARE(refresh.count(), 1);
}

void TestGetPayEditor::editExisting()
{
    QVERIFY(exec(
        u"update GetPayRecord set GetPayClerk='已离职', GetPayReason='房租', GetPayRemark='旧账' where GetPayIndex=2"_s));
    m_form->VoucherKind = u"待收记账"_s; // replaced by the row's own kind
    open(2);
    QCOMPARE(m_form->windowTitle(), u"待付记账"_s);
    QCOMPARE(m_form->ActionMoneyInOut->text(), u"财务支出"_s);
    QCOMPARE(m_form->btnMoneyInOut->text(), u"财务支出"_s);
    QCOMPARE(m_form->btnDelete->toolTip(), u"删除当前待付记账\r\n快捷键：Ctrl+Del"_s);
    QVERIFY(m_form->btnMoneyInOut->isVisibleTo(m_form.get()) && m_form->btnDelete->isVisibleTo(m_form.get()));
    QCOMPARE(m_form->edGetPaySerial->text(), u"DF20090105001"_s);
    QCOMPARE(m_form->dtGetPayDate->date(), QDate(2009, 1, 5));
    QCOMPARE(m_form->cbxGetPayBook->currentText(), u"工商银行"_s);
    QCOMPARE(m_form->cbxGetPayUser->text(), u"李四"_s);
    QCOMPARE(m_form->edGetPaySum->Value(), 500.0);
    QCOMPARE(m_form->cbxGetPayClerk->currentText(), u"已离职"_s); // not in the list, still shown
    QCOMPARE(m_form->cbxGetPayReason->currentText(), u"房租"_s);
    QCOMPARE(m_form->edGetPayRemark->text(), u"旧账"_s);

    // A new date keeps the serial; an unchanged serial passes; kind and creator stay.
    m_form->dtGetPayDate->setDate(QDate(2009, 1, 9));
    QCOMPARE(m_form->edGetPaySerial->text(), u"DF20090105001"_s);
    m_form->edGetPaySum->setText(u"450"_s);
    m_form->ActionSaveMoney->trigger();
    QCOMPARE(m_form->result(), int(QDialog::Accepted));
    const QVariantMap v = row(u"GetPayRecord"_s, u"GetPayIndex"_s, 2);
    QCOMPARE(v.value(u"GetPaySum"_s).toDouble(), 450.0);
    QCOMPARE(v.value(u"GetPayDate"_s).toString(), u"2009-01-09"_s);
    QCOMPARE(v.value(u"GetPayKind"_s).toString(), u"待付记账"_s);
    QCOMPARE(v.value(u"GetPayAdmin"_s).toString(), u"出纳"_s);
    QCOMPARE(v.value(u"GetPayClerk"_s).toString(), u"已离职"_s);

    // Another row's serial is refused.
    open(2);
    m_form->edGetPaySerial->setText(u"DS20090104001"_s);
    m_form->ActionSaveMoney->trigger();
    QVERIFY(m_form->isVisible());
    QCOMPARE(balloon()->Text(), u"该记账单据编号已经被占用，请输入其它的记账编号！"_s);
}

void TestGetPayEditor::settlementList()
{
    open(1);
    QCOMPARE(settlements(),
        (QStringList { u"SZ-20090105002 300.00 300.00 700.00"_s, u"SZ-20090106001 200.00 500.00 500.00"_s }));
    TReportGrid *grid = m_form->DBGridEh1;
    QCOMPARE(grid->FooterDisplayText(0), u"共 2 条"_s);
    QCOMPARE(grid->FooterDisplayText(grid->ColumnIndexOfField(u"MoneySum"_s)), u"500.00"_s);
    QStringList titles;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        titles << grid->Column(c).Title;
    QCOMPARE(titles,
        (QStringList { u"单据编号"_s, u"单据日期"_s, u"账簿名称"_s, u"金额"_s, u"累计"_s, u"余额"_s, u"业务员"_s,
            u"收支种类"_s, u"支付方式"_s, u"备注"_s }));
    QCOMPARE(grid->CellText(0, grid->ColumnIndexOfField(u"MoneyPay"_s)), u"现金"_s);
}

void TestGetPayEditor::settleTwiceWithNextVoucher()
{
    QSignalSpy refresh(m_form.get(), &TFormGetPayEditor::RefreshStatRequested);
    open(1);
    // Settled with what the dialog shows, saved or not.
    m_form->cbxGetPayUser->setText(u"张三丰"_s);
    m_form->cbxGetPayReason->setCurrentIndex(m_form->cbxGetPayReason->findText(u"服务收入"_s));
    m_form->cbxGetPayClerk->setCurrentIndex(m_form->cbxGetPayClerk->findText(u"本人"_s));
    QStringList serials;
    whenMoneyEditorShows([&serials](TFormMoneyEditor *editor) {
        QCOMPARE(editor->windowTitle(), u"财务收入"_s);
        QCOMPARE(editor->cbxMoneyUser->text(), u"张三丰"_s);
        QVERIFY(!editor->cbxMoneyUser->isEnabled());
        QCOMPARE(editor->cbxMoneyBook->currentText(), u"现金"_s);
        QVERIFY(!editor->cbxMoneyBook->isEnabled());
        QCOMPARE(editor->cbxMoneyReason->currentText(), u"服务收入"_s);
        QCOMPARE(editor->cbxMoneyClerk->currentText(), u"本人"_s);
        QVERIFY(editor->edMoneySum->text().isEmpty()); // the amount is the user's to type
        editor->dtMoneyDate->setDate(QDate(2009, 1, 7));
        editor->edMoneySum->setText(u"250"_s);
        editor->cbxMoneyPay->setCurrentIndex(0);
        serials << editor->edMoneySerial->text();
        editor->ActionNewMoney->trigger(); // 下一单
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->cbxMoneyUser->text(), u"张三丰"_s);
        editor->dtMoneyDate->setDate(QDate(2009, 1, 8));
        editor->edMoneySum->setText(u"450"_s);
        editor->cbxMoneyPay->setCurrentIndex(0);
        serials << editor->edMoneySerial->text();
        editor->ActionSaveMoney->trigger();
    });
    QTest::keyClick(m_form->edGetPayRemark, Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(serials.size(), 2);
    QCOMPARE(settlements(),
        (QStringList { u"SZ-20090105002 300.00 300.00 700.00"_s, u"SZ-20090106001 200.00 500.00 500.00"_s,
            serials.at(0) + u" 250.00 750.00 250.00"_s,
            serials.at(1) + u" 450.00 1,200.00 -200.00"_s })); // more than owed: kept
    for (qint64 index : { 7, 8 }) {
        const QVariantMap v = row(u"MoneyRecord"_s, u"MoneyIndex"_s, index);
        QCOMPARE(v.value(u"MoneyGetPay"_s).toLongLong(), 1);
        QCOMPARE(v.value(u"MoneyKind"_s).toString(), u"财务收入"_s);
        QCOMPARE(v.value(u"MoneyUser"_s).toString(), u"张三丰"_s);
        QCOMPARE(v.value(u"MoneyBook"_s).toString(), u"现金"_s);
    }
    // Nothing of the receivable itself was saved; leaving still tells the caller.
    QCOMPARE(row(u"GetPayRecord"_s, u"GetPayIndex"_s, 1).value(u"GetPayUser"_s).toString(), u"张三"_s);
    QTest::keyClick(m_form->edGetPayRemark, Qt::Key_Escape);
    QCOMPARE(m_form->result(), int(QDialog::Accepted));
    QCOMPARE(refresh.count(), 1);
    QVERIFY(m_money->GetPayLink.isNull());
}

void TestGetPayEditor::settlementsInTheirOrder_data()
{
    QTest::addColumn<QString>("date"); // of a new settlement of 100 on the receivable of 1000
    QTest::addColumn<QStringList>("expected");
    const QString a = u"SZ-20090105002 300.00 "_s, b = u"SZ-20090106001 200.00 "_s, x = u"X 100.00 "_s;
    QTest::newRow("before the receivable's own date")
        << u"2009-01-01"_s << QStringList { x + u"100.00 900.00"_s, a + u"400.00 600.00"_s, b + u"600.00 400.00"_s };
    // The same day as another: entered later, so after it.
    QTest::newRow("same day as the first")
        << u"2009-01-05"_s << QStringList { a + u"300.00 700.00"_s, x + u"400.00 600.00"_s, b + u"600.00 400.00"_s };
    QTest::newRow("last") << u"2009-02-01"_s
                          << QStringList { a + u"300.00 700.00"_s, b + u"500.00 500.00"_s, x + u"600.00 400.00"_s };
}

void TestGetPayEditor::settlementsInTheirOrder()
{
    QFETCH(QString, date);
    QFETCH(QStringList, expected);
    QVERIFY(exec(
        u"insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneySum, MoneyAdmin, MoneyGetPay)"
        " values ('X', '财务收入', '"_s
        + date + u"', '现金', 100, '管理员', 1)"_s));
    open(1);
    QCOMPARE(settlements(), expected);
}

void TestGetPayEditor::changeAndDeleteASettlement()
{
    QSignalSpy refresh(m_form.get(), &TFormGetPayEditor::RefreshStatRequested);
    open(1);
    // The first settlement moves to another book, a later date and a new amount.
    m_form->DBGridEh1->SetCurrentRow(0);
    whenMoneyEditorShows([](TFormMoneyEditor *editor) {
        QCOMPARE(editor->edMoneySerial->text(), u"SZ-20090105002"_s);
        editor->cbxMoneyBook->setCurrentIndex(editor->cbxMoneyBook->findText(u"工商银行"_s));
        editor->dtMoneyDate->setDate(QDate(2009, 1, 9));
        editor->edMoneySum->setText(u"350"_s);
        editor->ActionSaveMoney->trigger();
    });
    m_form->DBGridEh1DblClick();
    QCOMPARE(settlements(),
        (QStringList { u"SZ-20090106001 200.00 200.00 800.00"_s, u"SZ-20090105002 350.00 550.00 450.00"_s }));
    QCOMPARE(m_form->DBGridEh1->CurrentRow(), 1); // back on the row it opened
    QCOMPARE(row(u"MoneyRecord"_s, u"MoneyIndex"_s, 3).value(u"MoneyGetPay"_s).toLongLong(), 1);

    // Deleting one settlement leaves the receivable with more outstanding.
    m_dm->SetNextMessageBoxAnswer(mrYes);
    whenMoneyEditorShows([](TFormMoneyEditor *editor) { editor->ActionDeleteMoney->trigger(); });
    m_form->DBGridEh1DblClick();
    QCOMPARE(settlements(), QStringList { u"SZ-20090106001 200.00 200.00 800.00"_s });
    QCOMPARE(m_form->DBGridEh1->FooterDisplayText(0), u"共 1 条"_s);
    QCOMPARE(count(u"select count(*) from GetPayRecord"_s), 2);

    // Settlements changed: the caller refreshes even when the dialog is cancelled.
    m_form->ActionCancel->trigger();
    QCOMPARE(m_form->result(), int(QDialog::Accepted));
    QCOMPARE(refresh.count(), 1);
}

void TestGetPayEditor::userWithoutReview()
{
    // 管理员 settles 出纳's payable too; 出纳 pays once more.
    QVERIFY(exec(
        u"insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneySum, MoneyAdmin, MoneyGetPay)"
        " values ('SZ-20090107001', '财务支出', '2009-01-07', '工商银行', 50, '管理员', 2),"
        " ('SZ-20090108001', '财务支出', '2009-01-08', '工商银行', 30, '出纳', 2)"_s));
    login(u"出纳"_s);
    open(2);
    // Only his own settlements show, but 累计 and 余额 count every one.
    QCOMPARE(settlements(),
        (QStringList { u"SZ-20090106002 120.00 120.00 380.00"_s, u"SZ-20090108001 30.00 200.00 300.00"_s }));
    QCOMPARE(m_form->DBGridEh1->FooterDisplayText(0), u"共 2 条"_s);

    // He settles it himself: his new voucher counts after the other user's.
    whenMoneyEditorShows([](TFormMoneyEditor *editor) {
        editor->dtMoneyDate->setDate(QDate(2009, 1, 10));
        editor->edMoneySum->setText(u"100"_s);
        editor->cbxMoneyReason->setCurrentIndex(0); // the payable has no kind of its own
        editor->cbxMoneyPay->setCurrentIndex(0);
        editor->ActionSaveMoney->trigger();
    });
    m_form->ActionMoneyInOut->trigger();
    QCOMPARE(settlements().last(), u"SZ-20090110001 100.00 300.00 200.00"_s);
    QCOMPARE(row(u"MoneyRecord"_s, u"MoneyIndex"_s, 9).value(u"MoneyAdmin"_s).toString(), u"出纳"_s);
    m_form->ActionCancel->trigger();

    // On a receivable another user entered he sees no settlement, not even his own.
    open(1);
    QCOMPARE(m_form->DBGridEh1->RowCount(), 0);

    // With the review right everything shows.
    login(u"管理员"_s);
    open(2);
    QCOMPARE(m_form->DBGridEh1->RowCount(), 4);
}

void TestGetPayEditor::rights()
{
    m_dm->LoginUser().UserCreate = false;
    m_dm->LoginUser().UserModify = false;
    m_dm->LoginUser().UserDelete = false;
    open(1);
    m_dm->SetNextMessageBoxAnswer(mrOk);
    QTest::keyClick(m_form->edGetPayRemark, Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(m_dm->MessageLog(), QStringList { u"你不具有没有【单据新增】权限"_s });
    QVERIFY(!m_money->isVisible());

    m_form->edGetPaySum->setText(u"1"_s);
    m_dm->SetNextMessageBoxAnswer(mrOk);
    m_form->ActionSaveMoney->trigger();
    QCOMPARE(m_dm->MessageLog().last(), u"你不具有没有【单据修改】权限"_s);
    QCOMPARE(row(u"GetPayRecord"_s, u"GetPayIndex"_s, 1).value(u"GetPaySum"_s).toDouble(), 1000.0);

    m_dm->SetNextMessageBoxAnswer(mrOk);
    QTest::keyClick(m_form->edGetPayRemark, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(m_dm->MessageLog().last(), u"你不具有没有【单据删除】权限"_s);
    QCOMPARE(count(u"select count(*) from GetPayRecord"_s), 2);
    QVERIFY(m_form->isVisible());

    // A new row needs no modify right.
    m_form->ActionCancel->trigger();
    m_form->OpenMode = 0;
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    fillValid();
    m_form->ActionSaveMoney->trigger();
    QCOMPARE(count(u"select count(*) from GetPayRecord"_s), 3);
}

void TestGetPayEditor::deleteWithItsSettlements()
{
    QSignalSpy refresh(m_form.get(), &TFormGetPayEditor::RefreshStatRequested);
    open(1);
    m_dm->SetNextMessageBoxAnswer(mrCancel);
    QTest::keyClick(m_form->edGetPayRemark, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(m_dm->MessageLog().last(),
        u"是否确定要删除该待收记账单据。\r\n提示：删除该单据的同时，与之相关的财务单据也会被删除！！"_s);
    QVERIFY(m_form->isVisible());
    QCOMPARE(count(u"select count(*) from GetPayRecord"_s), 2);

    m_dm->SetNextMessageBoxAnswer(mrYes);
    m_form->ActionDeleteMoney->trigger();
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_form->result(), int(QDialog::Accepted));
    QCOMPARE(refresh.count(), 1);
    QCOMPARE(count(u"select count(*) from GetPayRecord where GetPayIndex=1"_s), 0);
    // Its two settlements went with it; the other vouchers stay.
    QCOMPARE(count(u"select count(*) from MoneyRecord where MoneyGetPay=1"_s), 0);
    QCOMPARE(count(u"select count(*) from MoneyRecord"_s), 4);
}

void TestGetPayEditor::failedDeleteIsSaidSo()
{
    // Another program refuses the delete (a trigger of its own on the open data).
    QString error;
    QVERIFY2(TestSupport::AddRefusingTrigger(m_set->target(), u"Refuse"_s, u"DELETE"_s, u"GetPayRecord"_s,
                                             u"不许删除"_s, &error),
             qPrintable(error));
    QSignalSpy refresh(m_form.get(), &TFormGetPayEditor::RefreshStatRequested);
    open(1);
    m_dm->SetNextMessageBoxAnswer(mrYes);
    m_dm->SetNextMessageBoxAnswer(mrOk);
    m_form->ActionDeleteMoney->trigger();
    QVERIFY(m_form->isVisible());
    QVERIFY(m_dm->MessageLog().last().startsWith(u"单据没有删除：\n"_s));
    QVERIFY(m_dm->MessageLog().last().contains(u"不许删除"_s));
    QVERIFY(m_dm->QueryFailed());
    QCOMPARE(count(u"select count(*) from GetPayRecord"_s), 2);
    m_form->ActionCancel->trigger();
    QCOMPARE(m_form->result(), int(QDialog::Rejected));
    QCOMPARE(refresh.count(), 0);
}

void TestGetPayEditor::presetBookAndRemark()
{
    m_dm->WriteStringSetting(u"LastGetPayBook"_s, u"工商银行"_s);
    m_form->PresetBook = u"现金2"_s;
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    QCOMPARE(m_form->cbxGetPayBook->currentText(), u"现金2"_s);
    QVERIFY(!m_form->cbxGetPayBook->isEnabled());
    QVERIFY(m_form->cbxGetPayUser->isEnabled());

    // Amounts typed into the remark add up into the amount.
    TestSupport::TypeText(m_form->edGetPayRemark, u"货款12.5，运费30$"_s);
    QCOMPARE(m_form->edGetPaySum->Value(), 42.5);
    m_form->ActionCancel->trigger();
    QVERIFY(m_form->PresetBook.isEmpty()); // cleared on close

    QVERIFY(TestSupport::ShowActive(m_form.get()));
    QVERIFY(m_form->cbxGetPayBook->isEnabled());
    QCOMPARE(m_form->cbxGetPayBook->currentText(), u"工商银行"_s);
}

void TestGetPayEditor::totalsStayExact()
{
    // Every write of this dialog and of the voucher editor it opens, cascades included, keeps the
    // running totals equal to the rows; the steps cross months and books on purpose.
    QVERIFY2(totalsDiffer().isEmpty(), qPrintable(totalsDiffer()));
    m_form->OpenMode = 0;
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    fillValid();
    m_form->dtGetPayDate->setDate(QDate(2009, 2, 10));
    m_form->ActionSaveMoney->trigger();
    const qint64 index = count(u"select max(GetPayIndex) from GetPayRecord"_s);
    QVERIFY2(totalsDiffer().isEmpty(), qPrintable(u"new: "_s + totalsDiffer()));

    // Settled twice with 下一单, once before the receivable's own month.
    open(index);
    whenMoneyEditorShows([](TFormMoneyEditor *editor) {
        for (const auto &[date, sum] : { std::pair { QDate(2009, 1, 20), u"100"_s }, { QDate(2009, 3, 5), u"250"_s } }) {
            editor->dtMoneyDate->setDate(date);
            editor->edMoneySum->setText(sum);
            editor->cbxMoneyPay->setCurrentIndex(0);
            if (date.month() == 1)
                editor->ActionNewMoney->trigger();
            else
                editor->ActionSaveMoney->trigger();
        }
    });
    m_form->ActionMoneyInOut->trigger();
    QCOMPARE(m_form->DBGridEh1->RowCount(), 2);
    QVERIFY2(totalsDiffer().isEmpty(), qPrintable(u"settled: "_s + totalsDiffer()));

    // The receivable moves to another month and book: its settlements' totals follow it.
    m_form->dtGetPayDate->setDate(QDate(2009, 4, 1));
    m_form->cbxGetPayBook->setCurrentIndex(m_form->cbxGetPayBook->findText(u"现金"_s));
    m_form->ActionSaveMoney->trigger();
    QCOMPARE(row(u"GetPayRecord"_s, u"GetPayIndex"_s, index).value(u"GetPayBook"_s).toString(), u"现金"_s);
    QVERIFY2(totalsDiffer().isEmpty(), qPrintable(u"receivable moved: "_s + totalsDiffer()));

    // A settlement changed to another book, month and amount, then one deleted.
    open(index);
    m_form->DBGridEh1->SetCurrentRow(0);
    whenMoneyEditorShows([](TFormMoneyEditor *editor) {
        editor->cbxMoneyBook->setCurrentIndex(editor->cbxMoneyBook->findText(u"工商银行"_s));
        editor->dtMoneyDate->setDate(QDate(2009, 5, 2));
        editor->edMoneySum->setText(u"99.99"_s);
        editor->ActionSaveMoney->trigger();
    });
    m_form->DBGridEh1DblClick();
    QVERIFY2(totalsDiffer().isEmpty(), qPrintable(u"settlement changed: "_s + totalsDiffer()));
    m_form->DBGridEh1->SetCurrentRow(0);
    m_dm->SetNextMessageBoxAnswer(mrYes);
    whenMoneyEditorShows([](TFormMoneyEditor *editor) { editor->ActionDeleteMoney->trigger(); });
    m_form->DBGridEh1DblClick();
    QCOMPARE(m_form->DBGridEh1->RowCount(), 1);
    QVERIFY2(totalsDiffer().isEmpty(), qPrintable(u"settlement deleted: "_s + totalsDiffer()));

    // Receivables deleted with their settlements by the cascade.
    for (const qint64 gone : { index, qint64(1) }) {
        open(gone);
        m_dm->SetNextMessageBoxAnswer(mrYes);
        m_form->ActionDeleteMoney->trigger();
        QCOMPARE(count(u"select count(*) from MoneyRecord where MoneyGetPay="_s + QString::number(gone)), 0);
        QVERIFY2(totalsDiffer().isEmpty(), qPrintable(u"deleted: "_s + totalsDiffer()));
    }
}

QTEST_MAIN(TestGetPayEditor)
#include "tst_getpayeditor.moc"
