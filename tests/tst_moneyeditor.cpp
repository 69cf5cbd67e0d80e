/*
 * Drives the voucher entry dialog through its shortcuts and actions against a freshly opened
 * fixture, once for each engine row. It then checks the stored MoneyRecord rows, the remembered
 * settings, and the balloon or message-box texts. init builds the data set, opens the data module,
 * logs in as 管理员 and creates the form on that module, and cleanup destroys them in reverse order.
 * Tests set the form's public fields (VoucherKind, OpenMode, RecordIndex, the presets, GetPayLink)
 * and only then call ShowActive, so the dialog opens with them. Message-box answers are queued
 * beforehand with SetNextMessageBoxAnswer, and the texts shown are read back from MessageLog.
 */
#include "BalloonUtil.h"
#include "DataModule.h"
#include "MoneyEditorForm.h"
#include "SpTBXIECombobox.h"
#include "SpTBXNumberEdit.h"
#include "TestSupport.h"
#include "TestSupportGui.h"
#include "xUtils.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestMoneyEditor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each test runs once per global data row that AddEngines adds.
    void initTestCase_data() { TestSupport::AddEngines(); }
    void init();
    void cleanup();
    void newVoucher();
    void serialFollowsTheDate();
    void thousandthVoucherOfADay();
    void saveChecks_data();
    void saveChecks();
    void saveNewVoucher();
    void amountRoundedOnce_data();
    void amountRoundedOnce();
    void nextVoucherKeepsTheDialogOpen();
    void presets();
    void settlementLink();
    void editExisting();
    void rights();
    void deleteVoucher();
    void remarkPickUp();
    void anotherClerkMeanwhile();
    void serverGoneWhileOpen();

private:
    void login(const QString &user);
    int vouchers();
    QVariantMap row(qint64 index);
    void fillValid(bool withBook = true);
    TXpTooltip *balloon() const { return static_cast<TXpTooltip *>(m_dm->Balloon()); }

    std::unique_ptr<TestSupport::TDataSet> m_set;
    const TestSupport::TProgramFolder *m_folder = nullptr;
    std::unique_ptr<TShareDM> m_dm;
    std::unique_ptr<TFormMoneyEditor> m_form;
};

void TestMoneyEditor::init()
{
    // Settings are reset first so that a value remembered by an earlier test, such as
    // LastMoneyBook, cannot preselect a field here.
    TestSupport::ResetSettings();
    m_set = std::make_unique<TestSupport::TDataSet>();
    // A data set that cannot be built skips the test with its reason instead of failing it.
    if (!m_set->isValid())
        QSKIP(qPrintable(m_set->reason()));
    m_folder = &m_set->folder();
    QString error;
    // An empty pointer means the fixture could not be opened, and error then holds why.
    m_dm = TestSupport::OpenFixture(*m_set, false, &error);
    QVERIFY2(m_dm, qPrintable(error));
    login(u"管理员"_s);
    // The form is built on the data module by reference, so it must never outlive m_dm.
    m_form = std::make_unique<TFormMoneyEditor>(*m_dm);
}

void TestMoneyEditor::cleanup()
{
    // The form goes first because it refers to the data module released on the next line.
    m_form.reset();
    m_dm.reset();
}

void TestMoneyEditor::login(const QString &user)
{
    QVERIFY(TestSupport::LogIn(*m_dm, user));
}

int TestMoneyEditor::vouchers()
{
    TRecordSet rows;
    QString error;
    // Counts every voucher. The fixture starts with six, so a single save brings this to the 7 the
    // tests expect.
    m_dm->RunQuery(u"select count(*) from MoneyRecord"_s, &rows, &error);
    return rows.value(0, 0).toInt();
}

QVariantMap TestMoneyEditor::row(qint64 index)
{
    TRecordSet rows;
    QString error;
    // Reads one voucher by MoneyIndex and maps each field name to its value in the first result
    // row.
    m_dm->RunQuery(u"select * from MoneyRecord where MoneyIndex="_s + QString::number(index), &rows, &error);
    QVariantMap map;
    for (int c = 0; c < rows.fieldCount(); ++c)
        map.insert(rows.field(c).name, rows.value(0, c));
    return map;
}

// Fills every field a save checks with values that pass, leaving the serial and date as the form
// proposed them. Passing withBook false leaves the book to a preset.
void TestMoneyEditor::fillValid(bool withBook)
{
    if (withBook)
        m_form->cbxMoneyBook->setCurrentIndex(m_form->cbxMoneyBook->findText(u"工商银行"_s));
    // The apostrophe must reach the stored row unchanged; saveNewVoucher reads it back.
    m_form->cbxMoneyUser->setText(u"O'Brien"_s);
    m_form->edMoneySum->setText(u"88.5"_s);
    m_form->cbxMoneyReason->setCurrentIndex(m_form->cbxMoneyReason->findText(u"房租"_s));
    // The clerk is simply the first entry of the list.
    m_form->cbxMoneyClerk->setCurrentIndex(0);
    m_form->cbxMoneyPay->setCurrentIndex(m_form->cbxMoneyPay->findText(u"微信支付"_s));
    m_form->edMoneyRemark->setText(u"三月房租"_s);
}

void TestMoneyEditor::newVoucher()
{
    m_form->VoucherKind = u"财务支出"_s;
    // OpenMode 0 opens a new voucher; the tests that use 1 load the voucher at RecordIndex
    // instead.
    m_form->OpenMode = 0;
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    QCOMPARE(m_form->windowTitle(), u"财务支出"_s);
    QCOMPARE(m_form->dtMoneyDate->date(), QDate::currentDate());
    // A new serial is SZ-, then the date as yyyyMMdd, then a three-digit count for that day. No
    // fixture voucher is dated today, so the count starts at 001.
    QCOMPARE(m_form->edMoneySerial->text(), u"SZ-"_s + QDate::currentDate().toString(u"yyyyMMdd"_s) + u"001"_s);
    QStringList books;
    for (int i = 0; i < m_form->cbxMoneyBook->count(); ++i)
        books << m_form->cbxMoneyBook->itemText(i);
    QCOMPARE(books, (QStringList{u"工商银行"_s, u"日常账簿"_s, u"现金"_s, u"现金2"_s}));
    QCOMPARE(m_form->cbxMoneyBook->currentIndex(), -1); // nothing remembered yet
    QVERIFY(m_form->cbxMoneyBook->isEnabled());
    QVERIFY(m_form->cbxMoneyUser->items().contains(u"老王's店"_s));
    // A new voucher shows 下一单 and hides delete; editExisting checks the reverse for an existing
    // one.
    QVERIFY(!m_form->btnDelete->isVisibleTo(m_form.get()));
    QVERIFY(m_form->btnNewNext->isVisibleTo(m_form.get()));
    QVERIFY(!m_form->ActionDeleteMoney->isEnabled());
    QVERIFY(!m_form->img1->pixmap().isNull()); // the drawn title stands in for a missing file
    QCOMPARE(m_form->btnSave->toolTip(), u"保存当前财务单据，并关闭当前录入窗口\r\n快捷键：Ctrl+Enter(回车键)"_s);
    QCOMPARE(m_form->btnNewNext->toolTip(), u"添加下一单同类型的财务单据\r\n快捷键：Ctrl+N"_s);
}

void TestMoneyEditor::serialFollowsTheDate()
{
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    // The fixture already holds SZ-20090105001 and SZ-20090105002, so the next serial for that day
    // is 003.
    m_form->dtMoneyDate->setDate(QDate(2009, 1, 5));
    QCOMPARE(m_form->edMoneySerial->text(), u"SZ-20090105003"_s);
    // A second date change recomputes the serial; 2009-01-07 has no voucher, so its count starts
    // at 001.
    m_form->dtMoneyDate->setDate(QDate(2009, 1, 7));
    QCOMPARE(m_form->edMoneySerial->text(), u"SZ-20090107001"_s);
}

void TestMoneyEditor::thousandthVoucherOfADay()
{
    // 999 vouchers on 2026-12-12 and the first of the next day already there.
    QString error;
    int affected = 0;
    // The recursive CTE yields i = 1..999, and substr('00' || i, -3) keeps the last three
    // characters. So 7 becomes '007', 10 becomes '010' and 999 stays '999', giving serials
    // SZ-20261212001 to SZ-20261212999.
    QVERIFY2(m_dm->RunCommand(u"with recursive n(i) as (select 1 union all select i + 1 from n where i < 999) "
                              "insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneySum) "
                              "select 'SZ-20261212' || substr('00' || i, -3), '财务收入', '2026-12-12', '现金', 1 "
                              "from n"_s,
                              &affected, &error),
             qPrintable(error));
    QCOMPARE(affected, 999);
    // As text, SZ-20261213000 sorts after every serial of 2026-12-12 because the two days differ
    // where '3' follows '2'. The vouchers saved below must still be numbered on from 999 and dated
    // 2026-12-12.
    QVERIFY(m_dm->RunCommand(u"insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneySum) "
                             "values ('SZ-20261213000', '财务收入', '2026-12-13', '现金', 1)"_s,
                             &affected, &error));
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    // After 999 the count widens to four digits instead of wrapping: the first pass gets 1000, the
    // second 1001.
    for (const QString &expected : {u"SZ-202612121000"_s, u"SZ-202612121001"_s}) {
        // Setting the date again on each pass makes the form propose that day's serial once more.
        m_form->dtMoneyDate->setDate(QDate(2026, 12, 12));
        QCOMPARE(m_form->edMoneySerial->text(), expected);
        fillValid();
        QTest::keyClick(m_form->edMoneyRemark, Qt::Key_N, Qt::ControlModifier);
        // No visible balloon means no check refused the save.
        QVERIFY(!balloon() || !balloon()->isVisible());
        TRecordSet rows;
        QVERIFY(m_dm->RunQuery(u"select MoneyDate from MoneyRecord where MoneySerial='"_s + expected + u"'"_s, &rows,
                               &error));
        QCOMPARE(rows.value(0, 0).toString(), u"2026-12-12"_s);
    }
    // That is 6 fixture vouchers, 999 plus 1 inserted above, and 2 saved by the loop.
    QCOMPARE(vouchers(), 6 + 999 + 1 + 2);
}

void TestMoneyEditor::saveChecks_data()
{
    // spoil names the one field broken after fillValid, control is the objectName the balloon must
    // point at, and message is the balloon's text.
    QTest::addColumn<QString>("spoil");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("message");
    QTest::newRow("no serial") << u"serial"_s << u"edMoneySerial"_s << u"请输入单据编号"_s;
    QTest::newRow("serial taken") << u"taken"_s << u"edMoneySerial"_s << u"该单据编号已经被占用，请输入其它的单据编号！"_s;
    QTest::newRow("no book") << u"book"_s << u"cbxMoneyBook"_s << u"请选择账簿名称，以标记该单据所属的账簿！"_s;
    QTest::newRow("no kind") << u"reason"_s << u"cbxMoneyReason"_s << u"请输入单据的收支种类！"_s;
    QTest::newRow("no payment") << u"pay"_s << u"cbxMoneyPay"_s << u"请选择单据的支付方式"_s;
    QTest::newRow("no amount") << u"sum"_s << u"edMoneySum"_s << u"请输入单据金额"_s;
    QTest::newRow("lone point") << u"point"_s << u"edMoneySum"_s << u"请输入单据金额"_s;
    QTest::newRow("10^15") << u"huge"_s << u"edMoneySum"_s << u"金额超出范围"_s;
    // A run of 330 nines is far beyond the largest double (about 1.8e308), so this row feeds a
    // value that cannot be held as a number at all.
    QTest::newRow("330 nines") << u"nines"_s << u"edMoneySum"_s << u"金额超出范围"_s;
}

void TestMoneyEditor::saveChecks()
{
    QFETCH(QString, spoil);
    QFETCH(QString, control);
    QFETCH(QString, message);
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    fillValid();
    if (spoil == u"serial"_s)
        m_form->edMoneySerial->clear();
    else if (spoil == u"taken"_s)
        m_form->edMoneySerial->setText(u"sz-20090104001"_s); // the database compares without case
    else if (spoil == u"book"_s)
        m_form->cbxMoneyBook->setCurrentIndex(-1);
    else if (spoil == u"reason"_s)
        m_form->cbxMoneyReason->setCurrentIndex(-1);
    else if (spoil == u"pay"_s)
        m_form->cbxMoneyPay->setCurrentIndex(-1);
    else if (spoil == u"sum"_s)
        m_form->edMoneySum->clear();
    else if (spoil == u"point"_s)
        m_form->edMoneySum->setText(u"."_s);
    else if (spoil == u"huge"_s)
        m_form->edMoneySum->setText(u"1000000000000000"_s);
    else if (spoil == u"nines"_s)
        m_form->edMoneySum->setText(QString(330, u'9'));
    const int before = vouchers();
    // Ctrl+Return in the remark field is the save shortcut. Every row must be refused before
    // anything is written.
    QTest::keyClick(m_form->edMoneyRemark, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(m_form->isVisible());
    QCOMPARE(vouchers(), before);
    // The balloon names the offending control by objectName, so each check points the user at the
    // right field.
    QCOMPARE(balloon()->CurrentControl()->objectName(), control);
    QCOMPARE(balloon()->Text(), message);
    QCOMPARE(balloon()->Title(), u"青柚流水帐"_s);
    // Validation speaks only through the balloon and raises no message box.
    QVERIFY(m_dm->MessageLog().isEmpty());
}

void TestMoneyEditor::saveNewVoucher()
{
    // The spy counts RefreshStatRequested, which tells the caller to reload.
    QSignalSpy refresh(m_form.get(), &TFormMoneyEditor::RefreshStatRequested);
    m_form->VoucherKind = u"财务支出"_s;
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    m_form->dtMoneyDate->setDate(QDate(2009, 1, 6));
    fillValid();
    m_form->edMoneySum->setText(u"88.346"_s); // kept to the cent
    const QString serial = m_form->edMoneySerial->text();
    QTest::keyClick(m_form->edMoneyRemark, Qt::Key_Return, Qt::ControlModifier);
    // Ctrl+Return saves and closes the dialog as Accepted.
    QCOMPARE(m_form->result(), int(QDialog::Accepted));
    QVERIFY(!m_form->isVisible());
    QCOMPARE(refresh.count(), 1);
    QCOMPARE(vouchers(), 7);
    // The new voucher gets MoneyIndex 7, after the six fixture vouchers.
    const QVariantMap v = row(7);
    QCOMPARE(v.value(u"MoneySerial"_s).toString(), serial);
    QCOMPARE(serial, u"SZ-20090106003"_s);
    QCOMPARE(v.value(u"MoneyKind"_s).toString(), u"财务支出"_s);
    QCOMPARE(v.value(u"MoneyDate"_s).toString(), u"2009-01-06"_s);
    QCOMPARE(v.value(u"MoneyBook"_s).toString(), u"工商银行"_s);
    QCOMPARE(v.value(u"MoneyUser"_s).toString(), u"O'Brien"_s);
    // 88.346 kept to two places becomes 88.35.
    QCOMPARE(v.value(u"MoneySum"_s).toDouble(), 88.35);
    QCOMPARE(v.value(u"MoneyReason"_s).toString(), u"房租"_s);
    QCOMPARE(v.value(u"MoneyPay"_s).toString(), u"微信支付"_s);
    QCOMPARE(v.value(u"MoneyRemark"_s).toString(), u"三月房租"_s);
    QCOMPARE(v.value(u"MoneyAdmin"_s).toString(), u"管理员"_s);
    // No GetPayLink was set, so MoneyGetPay stays NULL.
    QVERIFY(v.value(u"MoneyGetPay"_s).isNull());
    // Book, customer and payment are written to settings as the defaults for the next voucher.
    QCOMPARE(m_dm->ReadStringSetting(u"LastMoneyBook"_s, QString()), u"工商银行"_s);
    QCOMPARE(m_dm->ReadStringSetting(u"LastMoneyUser"_s, QString()), u"O'Brien"_s);
    QCOMPARE(m_dm->ReadStringSetting(u"LastMoneyPay"_s, QString()), u"微信支付"_s);

    // The next voucher offers what was remembered.
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    QCOMPARE(m_form->cbxMoneyBook->currentText(), u"工商银行"_s);
    QCOMPARE(m_form->cbxMoneyUser->text(), u"O'Brien"_s);
    QCOMPARE(m_form->cbxMoneyReason->currentText(), u"房租"_s);
    QCOMPARE(m_form->cbxMoneyPay->currentText(), u"微信支付"_s);
    // The amount is never carried over to the next voucher.
    QVERIFY(m_form->edMoneySum->text().isEmpty());
}

void TestMoneyEditor::amountRoundedOnce_data()
{
    // tabFirst leaves the amount field before saving, so the field's own rounding on focus-out
    // runs first. The other rows save straight from the field with the shortcut.
    QTest::addColumn<bool>("tabFirst");
    QTest::addColumn<QKeySequence>("save");
    QTest::newRow("Ctrl+N from the amount") << false << QKeySequence(Qt::CTRL | Qt::Key_N);
    QTest::newRow("Tab, then Ctrl+N") << true << QKeySequence(Qt::CTRL | Qt::Key_N);
    QTest::newRow("Ctrl+Enter from the amount") << false << QKeySequence(Qt::CTRL | Qt::Key_Return);
}

void TestMoneyEditor::amountRoundedOnce()
{
    QFETCH(bool, tabFirst);
    QFETCH(QKeySequence, save);
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    fillValid();
    m_form->edMoneySum->clear();
    m_form->edMoneySum->setFocus(Qt::OtherFocusReason);
    // As a double, 1.005 is stored just below 1.005 (1.00499999…), so rounding that double to two
    // places would give 1.00. Every path must store and show the decimal result, 1.01.
    QTest::keyClicks(m_form->edMoneySum, u"1.005"_s);
    if (tabFirst) {
        QTest::keyClick(m_form->edMoneySum, Qt::Key_Tab);
        // QTRY_VERIFY waits until the focus change has been processed.
        QTRY_VERIFY(!m_form->edMoneySum->hasFocus());
        QCOMPARE(m_form->edMoneySum->text(), u"1.01"_s);
    }
    // The shortcut is sent to whichever widget holds focus after the optional Tab, as a user would
    // press it.
    QTest::keySequence(QApplication::focusWidget(), save);
    QCOMPARE(vouchers(), 7);

    // Stored as shown: 1.01, and the voucher opened again shows it so.
    QCOMPARE(row(7).value(u"MoneySum"_s).toDouble(), 1.01);
    // After Ctrl+N the dialog is still open and Cancel closes it; after Ctrl+Enter it is already
    // closed. Either way it is then reopened in edit mode on record 7.
    m_form->ActionCancel->trigger();
    m_form->OpenMode = 1;
    m_form->RecordIndex = 7;
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    QCOMPARE(m_form->edMoneySum->text(), u"1.01"_s);
}

void TestMoneyEditor::nextVoucherKeepsTheDialogOpen()
{
    QSignalSpy refresh(m_form.get(), &TFormMoneyEditor::RefreshStatRequested);
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    fillValid();
    const QString first = m_form->edMoneySerial->text();
    // Ctrl+N saves and readies the next voucher in the same dialog.
    QTest::keyClick(m_form->edMoneyRemark, Qt::Key_N, Qt::ControlModifier);
    QVERIFY(m_form->isVisible());
    QCOMPARE(vouchers(), 7);
    // The proposed serial moves on by one from the serial just saved.
    QCOMPARE(m_form->edMoneySerial->text(), IncrementSerial(first));
    QVERIFY(m_form->edMoneySum->text().isEmpty());
    QCOMPARE(m_form->cbxMoneyBook->currentText(), u"工商银行"_s);
    // No refresh is requested while the dialog stays open.
    QCOMPARE(refresh.count(), 0);
    // Cancelled afterwards: the caller still hears that something was saved.
    QTest::keyClick(m_form->edMoneyRemark, Qt::Key_Escape);
    QCOMPARE(m_form->result(), int(QDialog::Accepted));
    QCOMPARE(refresh.count(), 1);
    // Nothing saved this time: Cancel.
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    m_form->ActionCancel->trigger();
    // A session without a save ends Rejected and adds no refresh request, so the count stays at 1.
    QCOMPARE(m_form->result(), int(QDialog::Rejected));
    QCOMPARE(refresh.count(), 1);
}

void TestMoneyEditor::presets()
{
    // A remembered book is set so the test shows that the preset wins over it.
    m_dm->WriteStringSetting(u"LastMoneyBook"_s, u"工商银行"_s);
    m_form->PresetBook = u"现金"_s;
    m_form->PresetCustomer = u"张三"_s;
    m_form->PresetReason = u"房租"_s;
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    QCOMPARE(m_form->cbxMoneyBook->currentText(), u"现金"_s);
    // The preset book and customer are both shown and locked.
    QVERIFY(!m_form->cbxMoneyBook->isEnabled());
    QCOMPARE(m_form->cbxMoneyUser->text(), u"张三"_s);
    QVERIFY(!m_form->cbxMoneyUser->isEnabled());
    QCOMPARE(m_form->cbxMoneyReason->currentText(), u"房租"_s);
    m_form->ActionCancel->trigger();
    // Closing clears the presets, so each one applies to a single opening.
    QVERIFY(m_form->PresetBook.isEmpty() && m_form->PresetCustomer.isEmpty() && m_form->PresetReason.isEmpty());

    // A preset book that no longer exists leaves the list open on the remembered one.
    m_form->PresetBook = u"已删除的账簿"_s;
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    QVERIFY(m_form->cbxMoneyBook->isEnabled());
    QCOMPARE(m_form->cbxMoneyBook->currentText(), u"工商银行"_s);
    // The customer is editable again because the last close cleared its preset.
    QVERIFY(m_form->cbxMoneyUser->isEnabled());
}

void TestMoneyEditor::settlementLink()
{
    // The value of GetPayLink is written into MoneyGetPay of every voucher saved while it is set.
    m_form->GetPayLink = qint64(1);
    m_form->PresetBook = u"现金"_s;
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    // fillValid(false) keeps the preset book instead of choosing 工商银行.
    fillValid(false);
    QTest::keyClick(m_form->edMoneyRemark, Qt::Key_N, Qt::ControlModifier); // 下一单 keeps the link
    QCOMPARE(m_form->cbxMoneyBook->currentText(), u"现金"_s);                // and the preset
    fillValid(false);
    QTest::keyClick(m_form->edMoneyRemark, Qt::Key_Return, Qt::ControlModifier);
    // Rows 7 and 8 are the two vouchers saved here, and both carry link 1.
    QCOMPARE(row(7).value(u"MoneyGetPay"_s).toLongLong(), 1);
    QCOMPARE(row(8).value(u"MoneyGetPay"_s).toLongLong(), 1);
    QCOMPARE(row(8).value(u"MoneyBook"_s).toString(), u"现金"_s);
    // Like the presets, the link is cleared once the dialog closes.
    QVERIFY(m_form->GetPayLink.isNull());
}

void TestMoneyEditor::editExisting()
{
    m_form->OpenMode = 1;
    m_form->RecordIndex = 2;
    m_form->VoucherKind = u"财务收入"_s; // replaced by the voucher's own kind
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    // The title follows the loaded voucher's kind, 财务支出, not the VoucherKind set above.
    QCOMPARE(m_form->windowTitle(), u"财务支出"_s);
    QCOMPARE(m_form->edMoneySerial->text(), u"SZ-20090105001"_s);
    QCOMPARE(m_form->dtMoneyDate->date(), QDate(2009, 1, 5));
    QCOMPARE(m_form->cbxMoneyBook->currentText(), u"现金2"_s);
    QCOMPARE(m_form->cbxMoneyUser->text(), u"O'Brien"_s);
    // Value() gives the parsed amount rather than the text.
    QCOMPARE(m_form->edMoneySum->Value(), 30.5);
    QCOMPARE(m_form->cbxMoneyReason->currentText(), u"房租"_s);
    QVERIFY(m_form->btnDelete->isVisibleTo(m_form.get()));
    QVERIFY(!m_form->btnNewNext->isVisibleTo(m_form.get()));
    // A new date keeps the serial of an existing voucher.
    m_form->dtMoneyDate->setDate(QDate(2009, 1, 9));
    QCOMPARE(m_form->edMoneySerial->text(), u"SZ-20090105001"_s);
    m_form->edMoneySum->setText(u"31"_s);
    m_form->ActionSaveMoney->trigger(); // unchanged serial passes the uniqueness check
    QCOMPARE(m_form->result(), int(QDialog::Accepted));
    const QVariantMap v = row(2);
    QCOMPARE(v.value(u"MoneySum"_s).toDouble(), 31.0);
    QCOMPARE(v.value(u"MoneyDate"_s).toString(), u"2009-01-09"_s);
    QCOMPARE(v.value(u"MoneyAdmin"_s).toString(), u"出纳"_s); // the creator stays
    QCOMPARE(v.value(u"MoneyKind"_s).toString(), u"财务支出"_s);

    // Another voucher's serial is refused.
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    // SZ-20090104001 belongs to a different fixture voucher.
    m_form->edMoneySerial->setText(u"SZ-20090104001"_s);
    m_form->ActionSaveMoney->trigger();
    QVERIFY(m_form->isVisible());
    QCOMPARE(balloon()->Text(), u"该单据编号已经被占用，请输入其它的单据编号！"_s);
}

void TestMoneyEditor::rights()
{
    // The right is switched off on the logged-in user in memory, and the form honours it when
    // saving and deleting.
    m_dm->LoginUser().UserModify = false;
    m_form->OpenMode = 1;
    m_form->RecordIndex = 1;
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    m_form->edMoneySum->setText(u"999"_s);
    // The refusal comes as a message box, and the queued mrOk dismisses it.
    m_dm->SetNextMessageBoxAnswer(mrOk);
    m_form->ActionSaveMoney->trigger();
    QCOMPARE(m_dm->MessageLog(), QStringList{u"你不具有没有【单据修改】权限"_s});
    // The stored amount keeps its fixture value of 100.
    QCOMPARE(row(1).value(u"MoneySum"_s).toDouble(), 100.0);
    QVERIFY(m_form->isVisible());

    m_dm->LoginUser().UserDelete = false;
    m_dm->SetNextMessageBoxAnswer(mrOk);
    // Ctrl+Delete, pressed in the amount field, reaches the form's delete action.
    QTest::keyClick(m_form->edMoneySum, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(m_dm->MessageLog().last(), u"你不具有没有【单据删除】权限"_s);
    QCOMPARE(vouchers(), 6);
}

void TestMoneyEditor::deleteVoucher()
{
    m_form->OpenMode = 1;
    m_form->RecordIndex = 4;
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    // Cancel is the first answer: the question is asked but nothing is deleted.
    m_dm->SetNextMessageBoxAnswer(mrCancel);
    m_form->ActionDeleteMoney->trigger();
    QCOMPARE(vouchers(), 6);
    QCOMPARE(m_dm->MessageLog().last(), u"确定要删除该单据，删除单据的同时会影响单据相关的账簿的收支余额！"_s);
    m_dm->SetNextMessageBoxAnswer(mrYes);
    m_form->ActionDeleteMoney->trigger();
    QCOMPARE(vouchers(), 5);
    // A completed delete closes the dialog as Accepted so the lists behind it reload.
    QCOMPARE(m_form->result(), int(QDialog::Accepted));
    // A new voucher cannot be deleted (the command is not there).
    m_form->OpenMode = 0;
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    QVERIFY(!m_form->ActionDeleteMoney->isEnabled());
    m_form->ActionDeleteMoney->trigger();
    QCOMPARE(vouchers(), 5);
}

void TestMoneyEditor::remarkPickUp()
{
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    // A remark typed to end with $ has its numbers summed into the amount: 10 + 5.5 = 15.5.
    TestSupport::TypeText(m_form->edMoneyRemark, u"饭10 车5.5$"_s);
    QCOMPARE(m_form->edMoneySum->Value(), 15.5);
    QTest::keyClick(m_form->edMoneyRemark, Qt::Key_Backspace); // no longer ends with $: unchanged
    QCOMPARE(m_form->edMoneySum->Value(), 15.5);
    m_form->ActionCancel->trigger();

    // A voucher whose remark ends with "$" keeps the amount stored with it.
    QCOMPARE(m_dm->ExecSQL(u"update MoneyRecord set MoneyRemark='饭10$', MoneySum=12 where MoneyIndex=1"_s), 1);
    m_form->OpenMode = 1;
    m_form->RecordIndex = 1;
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    QCOMPARE(m_form->edMoneyRemark->text(), u"饭10$"_s);
    // Loading the voucher does not re-run the pickup. The remark alone would give 10, but the
    // stored 12 is shown.
    QCOMPARE(m_form->edMoneySum->Value(), 12.0);
}

// Another PC works on the same books while the dialog is open: nothing it saved is overwritten
// and no serial is used twice; the clerk is told what happened.
void TestMoneyEditor::anotherClerkMeanwhile()
{
    // A second data module on the same target plays the other PC, with its own connection.
    TShareDM other(m_folder->path());
    QString error;
    QVERIFY2(other.OpenDataFile(m_set->target(), false, &error), qPrintable(error));
    // run succeeds only when the statement changes exactly one row, so an update or delete that
    // finds nothing fails the test.
    const auto run = [&](const QString &sql) {
        int affected = 0;
        QString why;
        return other.RunCommand(sql, &affected, &why) && affected == 1;
    };

    // The serial the dialog proposed is taken before the save: the voucher gets the next one.
    m_form->VoucherKind = u"财务收入"_s;
    m_form->OpenMode = 0;
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    m_form->dtMoneyDate->setDate(QDate(2009, 1, 6));
    // The fixture holds 001 and 002 for 2009-01-06, so 003 is proposed.
    QCOMPARE(m_form->edMoneySerial->text(), u"SZ-20090106003"_s);
    fillValid();
    // The other PC takes 003 after the dialog proposed it and before the save.
    QVERIFY(run(u"insert into MoneyRecord (MoneySerial, MoneyKind, MoneyDate, MoneyBook, MoneySum) values"
                " ('SZ-20090106003', '财务收入', '2009-01-06', '现金', 1)"_s));
    // mrOk answers the notice that the serial was changed.
    m_dm->SetNextMessageBoxAnswer(mrOk);
    m_form->ActionSaveMoney->trigger();
    QCOMPARE(m_form->result(), int(QDialog::Accepted));
    QCOMPARE(m_dm->MessageLog().last(), u"单据编号【SZ-20090106003】刚被别人使用了，这张单据已保存为【SZ-20090106004】。"_s);
    // Found by its serial: a server's key sequence does not give back the number the refused
    // insert took.
    TRecordSet saved;
    QString why;
    QVERIFY2(m_dm->RunQuery(u"select MoneySum from MoneyRecord where MoneySerial='SZ-20090106004'"_s, &saved, &why),
             qPrintable(why));
    QCOMPARE(saved.recordCount(), 1);
    QCOMPARE(saved.value(0, 0).toDouble(), 88.5);

    // A serial the clerk typed himself is checked as before.
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    fillValid();
    // SZ-20090106004 is the serial the previous save just took.
    m_form->edMoneySerial->setText(u"SZ-20090106004"_s);
    m_form->ActionSaveMoney->trigger();
    QVERIFY(m_form->isVisible());
    QCOMPARE(balloon()->Text(), u"该单据编号已经被占用，请输入其它的单据编号！"_s);
    // done(Rejected) closes the dialog without going through any action.
    m_form->done(QDialog::Rejected);

    // Changed by the other PC while open here: not overwritten; the dialog shows its new content.
    m_form->OpenMode = 1;
    m_form->RecordIndex = 2;
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    m_form->edMoneySum->setText(u"31"_s);
    // The other PC changes the amount and remark between this dialog's opening and its save.
    QVERIFY(run(u"update MoneyRecord set MoneySum=77, MoneyRemark='对方改的' where MoneyIndex=2"_s));
    m_dm->SetNextMessageBoxAnswer(mrOk);
    m_form->ActionSaveMoney->trigger();
    QVERIFY(m_form->isVisible());
    // The save is refused, and the dialog reloads the row, so the typed 31 gives way to 77 and the
    // other remark.
    QVERIFY(m_dm->MessageLog().last().startsWith(u"这张单据在您打开之后已被别人修改，保存没有完成。"_s));
    QCOMPARE(row(2).value(u"MoneySum"_s).toDouble(), 77.0);
    QCOMPARE(m_form->edMoneySum->Value(), 77.0);
    QCOMPARE(m_form->edMoneyRemark->text(), u"对方改的"_s);
    // Saved again over what it now shows, the change goes through.
    m_form->edMoneySum->setText(u"31"_s);
    m_form->ActionSaveMoney->trigger();
    QCOMPARE(m_form->result(), int(QDialog::Accepted));
    QCOMPARE(row(2).value(u"MoneySum"_s).toDouble(), 31.0);
    QCOMPARE(row(2).value(u"MoneyRemark"_s).toString(), u"对方改的"_s);

    // Deleted by the other PC while open here: the delete says so and the dialog closes.
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    // The row is gone before the delete is even confirmed.
    QVERIFY(run(u"delete from MoneyRecord where MoneyIndex=2"_s));
    // Answers are consumed in order: Yes for the delete confirmation, then Ok for the notice that
    // follows.
    m_dm->SetNextMessageBoxAnswer(mrYes);
    m_dm->SetNextMessageBoxAnswer(mrOk);
    m_form->ActionDeleteMoney->trigger();
    QCOMPARE(m_dm->MessageLog().last(), u"这张单据已经被别人删除了，删除没有完成。"_s);
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_form->result(), int(QDialog::Accepted)); // the lists behind it refresh
}

// The server goes away while a voucher is being entered (restarted, or the network dropped the
// connection): the save says so plainly, the dialog keeps what was typed, nothing half-written.
void TestMoneyEditor::serverGoneWhileOpen()
{
    if (!m_set->isServer())
        QSKIP("a data file has no connection to lose");
    m_form->VoucherKind = u"财务支出"_s;
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    m_form->dtMoneyDate->setDate(QDate(2009, 1, 6));
    fillValid();
    {
        // pg_terminate_backend ends every other session on this database, including the data
        // module's, while the admin session spares itself. The block closes the admin connection
        // before the save.
        TestSupport::RawConnection admin(m_set->target());
        QVERIFY(admin.exec(u"select pg_terminate_backend(pid) from pg_stat_activity"
                           " where datname = current_database() and pid <> pg_backend_pid()"_s));
    }
    // Ok dismisses the notice about the reconnect.
    m_dm->SetNextMessageBoxAnswer(mrOk);
    m_form->ActionSaveMoney->trigger();
    QVERIFY(m_form->isVisible());
    QCOMPARE(m_dm->MessageLog().last(), u"单据没有保存：\n与数据库服务器的连接断开了，现在已经重新连上。"
                                         "刚才的操作没有完成，请再做一次。"_s);
    // Everything typed survives the failed save.
    QCOMPARE(m_form->cbxMoneyUser->text(), u"O'Brien"_s);
    QCOMPARE(m_form->edMoneySum->Value(), 88.5);
    QCOMPARE(m_form->edMoneyRemark->text(), u"三月房租"_s);
    const TestSupport::RawConnection check(m_set->target());
    // Counted on a fresh connection, still six vouchers, so nothing was half-written.
    QCOMPARE(check.scalar(u"select count(*) from MoneyRecord"_s).toInt(), 6);
    // Saved again over the new connection: the voucher is there once.
    const QString serial = m_form->edMoneySerial->text();
    // The same serial is saved again, and the query below checks it exists exactly once with the
    // typed values.
    m_form->ActionSaveMoney->trigger();
    QCOMPARE(m_form->result(), int(QDialog::Accepted));
    QCOMPARE(check.scalar(u"select count(*) from MoneyRecord where MoneySerial='"_s + serial
                          + u"' and MoneySum=88.5 and MoneyRemark='三月房租'"_s)
                 .toInt(),
             1);
    // That is six fixture vouchers plus this one.
    QCOMPARE(check.scalar(u"select count(*) from MoneyRecord"_s).toInt(), 7);

    // A server that stays away: said so, and the dialog still holds the voucher.
    m_form->OpenMode = 0;
    QVERIFY(TestSupport::ShowActive(m_form.get()));
    fillValid();
    // The name is read now because the alter below runs over a connection to the server, not to
    // this database.
    const QString database = check.scalar(u"select current_database()"_s).toString();
    // check keeps its own session because its pid is excluded. allow_connections false refuses
    // only new connections, so check can still count afterwards.
    QVERIFY(check.exec(u"select pg_terminate_backend(pid) from pg_stat_activity"
                       " where datname = current_database() and pid <> pg_backend_pid()"_s));
    const TestSupport::RawConnection server(TestSupport::ServerUri()); // the current one cannot lock itself out
    QVERIFY(server.exec(u"alter database "_s + database + u" allow_connections false"_s));
    m_dm->SetNextMessageBoxAnswer(mrOk);
    m_form->ActionSaveMoney->trigger();
    QVERIFY(m_form->isVisible());
    QVERIFY2(m_dm->MessageLog().last().startsWith(u"单据没有保存：\n与数据库服务器的连接断开了，现在还连不上："_s),
             qPrintable(m_dm->MessageLog().last()));
    QCOMPARE(m_form->edMoneyRemark->text(), u"三月房租"_s);
    // With connections allowed again, the next save can reconnect.
    QVERIFY(server.exec(u"alter database "_s + database + u" allow_connections true"_s));
    m_dm->SetNextMessageBoxAnswer(mrOk);
    m_form->ActionSaveMoney->trigger();
    QVERIFY(m_form->isVisible()); // reconnected on this try; saved on the next
    m_form->ActionSaveMoney->trigger();
    QCOMPARE(m_form->result(), int(QDialog::Accepted));
    // That is six fixture vouchers, the one saved earlier, and this one.
    QCOMPARE(check.scalar(u"select count(*) from MoneyRecord"_s).toInt(), 8);
}

QTEST_MAIN(TestMoneyEditor)
#include "tst_moneyeditor.moc"
