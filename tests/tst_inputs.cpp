/*
 * Tests the text rules in InputText and the two inputs built on them: TSpTBXNumberEdit, an amount
 * edit that filters keys and pasted text and shows formatted text without focus and bare text with
 * it, and TSpTBXIECombobox, an editable input whose own popup list filters its items by text or
 * pinyin initials. The pure functions are checked through QTest data tables. The widget tests
 * build the Dialog helper, show and activate it, then drive keys, mouse and focus through QTest
 * and read back text, popup items, current row and the dialog's signals. The dialog's default
 * button and Esc action reveal whether a key was consumed by an input or went on to the dialog.
 */
#include "InputText.h"
#include "SpTBXIECombobox.h"
#include "SpTBXNumberEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

using Action = InputText::RemarkAmountResult::Action;
// Registered so that the enum can be a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(Action)

namespace {

// QTest::keyClicks sends Latin-1 only; Chinese characters arrive as text without a key code,
// as an input method would commit them.
void TypeText(QWidget *widget, const QString &text)
{
    // Characters below 0x80 go through keyClick with their key code; the others are sent as a
    // click with Key_unknown carrying the character as text.
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Records the keys that reach a widget after its children let them go.
class KeyRecorder : public QObject
{
public:
    using QObject::QObject;
    // Key codes in the order they arrived, from every object this filter is installed on.
    QList<int> keys;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys.append(static_cast<QKeyEvent *>(event)->key());
        // Returning false lets every event go on, so recording never changes what the widgets do.
        return false;
    }
};

// A dialog with the inputs under test, a second input to take the focus, a default button
// for Enter and an Esc command, as the voucher editor has them.
struct Dialog
{
    // Declared before the widgets, so the dialog exists when the initializers below create them as
    // its children; they go when it goes.
    std::unique_ptr<QDialog> dialog = std::make_unique<QDialog>();
    TSpTBXIECombobox *combo = new TSpTBXIECombobox(dialog.get());
    TSpTBXNumberEdit *number = new TSpTBXNumberEdit(dialog.get());
    QLineEdit *other = new QLineEdit(dialog.get());
    QPushButton *ok = new QPushButton(u"OK"_s, dialog.get());

    Dialog()
    {
        auto *layout = new QVBoxLayout(dialog.get());
        layout->addWidget(combo);
        layout->addWidget(number);
        layout->addWidget(other);
        layout->addWidget(ok);
        // The default button: an Enter that no input consumes presses it and accepts the dialog.
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, dialog.get(), &QDialog::accept);
        auto *cancel = new QAction(dialog.get());
        // Esc as a shortcut of an action on the dialog, which rejects it; the tests watch accepted
        // and rejected to see which keys got through.
        cancel->setShortcut(Qt::Key_Escape);
        dialog->addAction(cancel);
        QObject::connect(cancel, &QAction::triggered, dialog.get(), &QDialog::reject);
        // Four Chinese names, with initials LS, ZS, WW and QQ, and one Latin name, so "zs" can
        // match by initials and by text.
        combo->setItems({ u"李四"_s, u"张三"_s, u"王五"_s, u"Zs Trade"_s, u"钱七"_s });
        // A fixed position and size give the popup a predictable place on screen.
        dialog->move(100, 100);
        dialog->resize(300, 200);
    }

    bool showActive()
    {
        dialog->show();
        dialog->activateWindow();
        // False when the window never becomes active; focus and popup tests depend on it, so
        // callers wrap this in QVERIFY.
        return QTest::qWaitForWindowActive(dialog.get());
    }
};

} // namespace

class TestInputs : public QObject
{
    Q_OBJECT

private slots:
    // Text rules
    void pinyinInitials_data();
    void pinyinInitials();
    void remarkAmount_data();
    void remarkAmount();
    void acceptsNumberKey_data();
    void acceptsNumberKey();
    void numberValue_data();
    void numberValue();
    void parseDecimal_data();
    void parseDecimal();
    void plainNumber_data();
    void plainNumber();
    void formatNumber_data();
    void formatNumber();

    // Amount input
    void numberEditDefaults();
    void typedKeysAreFiltered_data();
    void typedKeysAreFiltered();
    void typedPointReplacesSelection();
    void pasteIsCleaned();
    void focusFormatsAndStrips_data();
    void focusFormatsAndStrips();
    void contextMenuFocusKeepsBareText();
    void numberValueAndSetValue();
    void numberEnterReachesDefaultButton();

    // Customer input
    void popupFilter_data();
    void popupFilter();
    void popupWithoutInitials();
    void popupPlacementAndHeight();
    void popupHeightCapsAtDropDownCount();
    void focusStaysInInput();
    void arrowKeysWrap();
    void arrowKeysAreConsumed();
    void enterCopiesSelectionAndCloses();
    void enterWithoutSelectionKeepsText();
    void enterWithClosedPopupReachesDefaultButton();
    void escapeClosesBeforeDialogSeesIt();
    void emptyingTextCloses();
    void dropButtonTogglesAllItems();
    void setTextDoesNotOpen();
    void clickOnItemCopiesAndCloses();
    void hoverMovesSelection();
    void closingReasons_data();
    void closingReasons();
    void caretGoesToEndOnClose();
};

// ---- Text rules --------------------------------------------------------------------------

void TestInputs::pinyinInitials_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("initials");

    // Each Chinese character becomes the upper-case initial of its reading; Latin letters, digits
    // and spaces are kept as typed.
    QTest::newRow("张三") << u"张三"_s << u"ZS"_s;
    QTest::newRow("latin unchanged") << u"Zs Trade"_s << u"Zs Trade"_s;
    QTest::newRow("mixed") << u"张三 Trade 2号"_s << u"ZS Trade 2H"_s;
    QTest::newRow("empty") << QString() << QString();
    // Area-position codes at the edges of the ranges: 啊 1601, 澳 1636, 芭 1637, 祸 2786,
    // 击 2787 (no I between H and J), 沤 3729, 啪 3730, 唾 4557, 挖 4558 (no U, V), 座 5589.
    QTest::newRow("range edges") << u"啊澳芭祸击沤啪唾挖座"_s << u"AABHJOPTWZ"_s;
    // 亍 is 5601, a second-level character: nothing.
    QTest::newRow("second level") << u"张亍三"_s << u"ZS"_s;
    // Full-width brackets and letters are GB2312 symbols below 1601: nothing.
    QTest::newRow("GB2312 symbols") << u"张三（北京）ａ"_s << u"ZSBJ"_s;
    // 丂 is GBK only (81 40) and € a single byte; both copied as they are, as is an emoji.
    QTest::newRow("not GB2312 pairs") << u"丂€😀张"_s << u"丂€😀Z"_s;
}

void TestInputs::pinyinInitials()
{
    QFETCH(QString, text);
    QFETCH(QString, initials);
    QCOMPARE(InputText::PinyinInitials(text), initials);
}

void TestInputs::remarkAmount_data()
{
    QTest::addColumn<QString>("remark");
    QTest::addColumn<Action>("action");
    QTest::addColumn<double>("value");

    // The remark ends in a sign, so the numbers in it are added: 12.5 + 30 = 42.5, the full-width
    // comma separating the pieces.
    QTest::newRow("full-width comma") << u"午餐12.5，打车30$"_s << Action::Set << 42.5;
    QTest::newRow("yen sign") << u"买菜15￥"_s << Action::Set << 15.0;
    QTest::newRow("spaces") << u"饭10 车5.5$"_s << Action::Set << 15.5;
    // Without a sign as the last character the amount is kept as it is.
    QTest::newRow("no end sign") << u"饭10 车5.5"_s << Action::Keep << 0.0;
    QTest::newRow("sign not at end") << u"饭10$ 车5"_s << Action::Keep << 0.0;
    // The sign must be the very last character; one trailing space is enough to keep the amount.
    QTest::newRow("trailing space") << u"饭10$ "_s << Action::Keep << 0.0;
    // A piece with two points is not a number and adds 0, yet the action is still Set.
    QTest::newRow("several points") << u"1.2.3$"_s << Action::Set << 0.0;
    QTest::newRow("bad piece counts 0") << u"1.2.3 4$"_s << Action::Set << 4.0;
    // Signs inside the text separate pieces too: 10 + 20 + 5 + 5 = 40, the half-width comma
    // splitting "5,5".
    QTest::newRow("several signs") << u"10$20￥5,5$"_s << Action::Set << 40.0;
    QTest::newRow("half-width comma") << u"a1,b2$"_s << Action::Set << 3.0;
    // Pieces without digits add nothing, which sets the amount to 0.
    QTest::newRow("piece without digits") << u"备注,说明$"_s << Action::Set << 0.0;
    // A trailing or a leading point is accepted: 5 + 0.5.
    QTest::newRow("point forms") << u"5. .5$"_s << Action::Set << 5.5;
    QTest::newRow("binary noise") << u"0.1 0.2$"_s << Action::Set << 0.3;
    // Nothing but signs, spaces and commas clears the amount instead of setting 0.
    QTest::newRow("only sign") << u"$"_s << Action::Clear << 0.0;
    QTest::newRow("only yen") << u"￥"_s << Action::Clear << 0.0;
    QTest::newRow("spaces and signs only") << u"  $ ，$"_s << Action::Clear << 0.0;
    // Spaces alone, with no sign, keep the amount.
    QTest::newRow("spaces only") << u"   "_s << Action::Keep << 0.0;
    QTest::newRow("empty") << QString() << Action::Keep << 0.0;
    // Only ASCII digits count; a full-width digit is not part of the number.
    QTest::newRow("full-width digits") << u"１２3$"_s << Action::Set << 3.0;
}

void TestInputs::remarkAmount()
{
    QFETCH(QString, remark);
    QFETCH(Action, action);
    QFETCH(double, value);
    const InputText::RemarkAmountResult result = InputText::RemarkAmount(remark);
    QCOMPARE(result.action, action);
    // The value is checked only for Set.
    if (action == Action::Set)
        QCOMPARE(result.value, value);
}

void TestInputs::acceptsNumberKey_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QChar>("key");
    QTest::addColumn<bool>("accepted");

    // Digits are always accepted, a point only while the text has none.
    QTest::newRow("digit") << u"12"_s << QChar(u'7') << true;
    QTest::newRow("first point") << u"12"_s << QChar(u'.') << true;
    QTest::newRow("second point") << u"1.2"_s << QChar(u'.') << false;
    // Control characters 7, 8 and 9 pass, so backspace and tab keep working; 13 is refused.
    QTest::newRow("bell") << u"1.2"_s << QChar(7) << true;
    QTest::newRow("backspace") << u"1.2"_s << QChar(8) << true;
    QTest::newRow("tab") << u"1.2"_s << QChar(9) << true;
    // Signs are refused, even on empty text.
    QTest::newRow("minus") << QString() << QChar(u'-') << false;
    QTest::newRow("plus") << QString() << QChar(u'+') << false;
    QTest::newRow("comma") << u"1"_s << QChar(u',') << false;
    QTest::newRow("letter") << u"1"_s << QChar(u'e') << false;
    QTest::newRow("space") << u"1"_s << QChar(u' ') << false;
    // Only ASCII digits count, so a full-width five is refused.
    QTest::newRow("full-width digit") << u"1"_s << QChar(u'５') << false;
    QTest::newRow("return") << u"1"_s << QChar(13) << false;
}

void TestInputs::acceptsNumberKey()
{
    QFETCH(QString, current);
    QFETCH(QChar, key);
    QFETCH(bool, accepted);
    QCOMPARE(InputText::AcceptsNumberKey(current, key), accepted);
}

void TestInputs::numberValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");

    // Text that is empty, a lone point or has two points reads as 0.
    QTest::newRow("empty") << QString() << 0.0;
    QTest::newRow("lone point") << u"."_s << 0.0;
    QTest::newRow("several points") << u"1.2.3"_s << 0.0;
    // Everything but digits and the point is dropped first: "1,234.5" gives 1234.5 and "¥-12元"
    // gives 12, its minus dropped with the symbols.
    QTest::newRow("formatted") << u"1,234.5"_s << 1234.5;
    QTest::newRow("with symbols") << u"¥-12元"_s << 12.0;
    QTest::newRow("trailing point") << u"5."_s << 5.0;
    QTest::newRow("leading point") << u".25"_s << 0.25;
    QTest::newRow("no digits") << u"abc"_s << 0.0;
    QTest::newRow("leading zeros") << u"007.50"_s << 7.5;
}

void TestInputs::numberValue()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(InputText::NumberValue(text), value);
}

void TestInputs::parseDecimal_data()
{
    using Status = InputText::DecimalInput::Status;
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("status");
    QTest::addColumn<double>("value");

    // Rounded once, on the decimal digits as typed, half away from zero.
    QTest::newRow("half a cent") << u"1.005"_s << 2 << int(Status::Ok) << 1.01;
    // As a double 1.005 lies just under 1.005, so rounding the double would give 1.00; rounding
    // the typed digits gives 1.01, and below half stays down however many digits follow.
    QTest::newRow("below half") << u"1.0049999"_s << 2 << int(Status::Ok) << 1.0;
    QTest::newRow("binary below half") << u"2.675"_s << 2 << int(Status::Ok) << 2.68;
    QTest::newRow("half a cent alone") << u"0.005"_s << 2 << int(Status::Ok) << 0.01;
    QTest::newRow("negative away from zero") << u"-1.005"_s << 2 << int(Status::Ok) << -1.01;
    // The carry runs through every nine into the integer part, so 9.995 becomes 10.
    QTest::newRow("carry through nines") << u"9.995"_s << 2 << int(Status::Ok) << 10.0;
    // Spaces around the number and group commas are allowed here, unlike in typed keys.
    QTest::newRow("grouped") << u" 1,234.565 "_s << 2 << int(Status::Ok) << 1234.57;
    QTest::newRow("leading zeros") << u"007.50"_s << 2 << int(Status::Ok) << 7.5;
    QTest::newRow("leading point") << u".5"_s << 2 << int(Status::Ok) << 0.5;
    QTest::newRow("trailing point") << u"5."_s << 2 << int(Status::Ok) << 5.0;
    QTest::newRow("zero") << u"0"_s << 2 << int(Status::Ok) << 0.0;
    // With 0 decimals the half rounds the integer away from zero, giving 1235.
    QTest::newRow("no decimals") << u"1234.5"_s << 0 << int(Status::Ok) << 1235.0;
    // Cents stay exact in the database and every sum below 10^11.
    QTest::newRow("largest amount") << u"99999999999.99"_s << 2 << int(Status::Ok) << 99999999999.99;
    // Rounding that reaches 10^11 is out of range, even though the typed text is below it.
    QTest::newRow("rounds up to the limit") << u"99999999999.995"_s << 2 << int(Status::OutOfRange) << 0.0;
    QTest::newRow("10^11") << u"100000000000"_s << 2 << int(Status::OutOfRange) << 0.0;
    QTest::newRow("10^15") << u"1000000000000000"_s << 2 << int(Status::OutOfRange) << 0.0;
    // Even past what a double holds the status is OutOfRange, with a value of 0.
    QTest::newRow("330 nines") << QString(330, u'9') << 2 << int(Status::OutOfRange) << 0.0;
    // Empty text and a lone point are Empty, which is kept apart from Invalid.
    QTest::newRow("empty") << QString() << 2 << int(Status::Empty) << 0.0;
    QTest::newRow("lone point") << u"."_s << 2 << int(Status::Empty) << 0.0;
    QTest::newRow("two points") << u"1.2.3"_s << 2 << int(Status::Invalid) << 0.0;
    QTest::newRow("letters") << u"12a"_s << 2 << int(Status::Invalid) << 0.0;
    // A sign with no digits is Invalid.
    QTest::newRow("sign alone") << u"-"_s << 2 << int(Status::Invalid) << 0.0;
    // Exponent notation is refused.
    QTest::newRow("exponent") << u"1e5"_s << 2 << int(Status::Invalid) << 0.0;
}

void TestInputs::parseDecimal()
{
    QFETCH(QString, text);
    QFETCH(int, decimals);
    QFETCH(int, status);
    QFETCH(double, value);
    // Two decimals go through ParseAmount, whose limit the 10^11 rows check; other counts use
    // ParseDecimal with a limit of 1e300, so only their rounding is tested.
    const InputText::DecimalInput in = decimals == 2 ? InputText::ParseAmount(text)
                                                     : InputText::ParseDecimal(text, decimals, 1e300);
    QCOMPARE(int(in.status), status);
    QCOMPARE(in.value, value);
    if (in.ok()) // what is stored is what is shown
        QCOMPARE(InputText::FormatNumber(in.value, u"0.##"_s, 2), InputText::FormatNumber(value, u"0.##"_s, 2));
}

void TestInputs::plainNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("fraction") << 15.5 << u"15.5"_s;
    QTest::newRow("whole") << 15.0 << u"15"_s;
    QTest::newRow("zero") << 0.0 << u"0"_s;
    // Negative zero prints without a sign.
    QTest::newRow("negative zero") << -0.0 << u"0"_s;
    QTest::newRow("negative") << -2.5 << u"-2.5"_s;
    QTest::newRow("binary noise") << 0.1 + 0.2 << u"0.3"_s;
    // Large and small values print in full, never in exponent form.
    QTest::newRow("no exponent, large") << 1e20 << u"100000000000000000000"_s;
    QTest::newRow("no exponent, small") << 0.00001 << u"0.00001"_s;
    // NaN and infinity give empty text.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << QString();
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << QString();
}

void TestInputs::plainNumber()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(InputText::PlainNumber(value), text);
}

void TestInputs::formatNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("shown");

    QTest::newRow("grouped fraction") << 1234.5 << u",#.##"_s << 2 << u"1,234.5"_s;
    QTest::newRow("grouped whole") << 1234.0 << u",#.##"_s << 2 << u"1,234"_s;
    QTest::newRow("below one") << 0.5 << u",#.##"_s << 2 << u"0.5"_s;
    QTest::newRow("zero") << 0.0 << u",#.##"_s << 2 << u"0"_s;
    QTest::newRow("millions") << 1234567.891 << u",#.##"_s << 2 << u"1,234,567.89"_s;
    QTest::newRow("exact hundreds") << 100.0 << u",#.##"_s << 2 << u"100"_s;
    // 2.675 is stored a little under 2.675, yet it shows as 2.68.
    QTest::newRow("half up on decimals") << 2.675 << u",#.##"_s << 2 << u"2.68"_s;
    // The carry reaches the integer and its grouping: 999.995 shows as 1,000 with no decimals
    // left.
    QTest::newRow("carry into integer") << 999.995 << u",#.##"_s << 2 << u"1,000"_s;
    QTest::newRow("binary noise") << 0.1 + 0.2 << u",#.##"_s << 2 << u"0.3"_s;
    QTest::newRow("negative") << -1234.5 << u",#.##"_s << 2 << u"-1,234.5"_s;
    // A negative value that rounds to zero loses its sign.
    QTest::newRow("negative rounds to zero") << -0.001 << u",#.##"_s << 2 << u"0"_s;
    // A format without a comma does not group.
    QTest::newRow("no grouping") << 1234.5 << u"0.##"_s << 2 << u"1234.5"_s;
    // Zeros in the format force decimal places, while # drops trailing zeros.
    QTest::newRow("fixed places") << 1234.5 << u"#,##0.00"_s << 2 << u"1,234.50"_s;
    QTest::newRow("whole format") << 1234.5 << u"#,##0"_s << 2 << u"1,235"_s;
    // Characters outside the pattern are copied as a prefix.
    QTest::newRow("literal prefix") << 12.0 << u"¥,#.##"_s << 2 << u"¥12"_s;
    // An empty format groups thousands and rounds to the given places.
    QTest::newRow("empty, 2 places") << 1234.567 << QString() << 2 << u"1,234.57"_s;
    QTest::newRow("empty, 0 places") << 1234.5 << QString() << 0 << u"1,235"_s;
    QTest::newRow("empty, 3 places") << 1234.5678 << QString() << 3 << u"1,234.568"_s;
    QTest::newRow("large") << 1e15 << u",#.##"_s << 2 << u"1,000,000,000,000,000"_s;
}

void TestInputs::formatNumber()
{
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(int, places);
    QFETCH(QString, shown);
    QCOMPARE(InputText::FormatNumber(value, format, places), shown);
}

// ---- Amount input ------------------------------------------------------------------------

void TestInputs::numberEditDefaults()
{
    TSpTBXNumberEdit edit;
    // By default the format is empty, so formatting falls back to the two decimal places.
    QCOMPARE(edit.displayFormat(), QString());
    QCOMPARE(edit.decimalPlaces(), 2);
    QVERIFY(edit.alignment() & Qt::AlignRight);
    // A new edit is empty, and its value reads as 0.
    QVERIFY(edit.IsEmpty());
    QCOMPARE(edit.Value(), 0.0);
}

void TestInputs::typedKeysAreFiltered_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");

    // Keys refused by AcceptsNumberKey never reach the text: minus, comma, a second point,
    // letters, spaces and plus.
    QTest::newRow("minus") << u"-12"_s << u"12"_s;
    QTest::newRow("comma") << u"1,234"_s << u"1234"_s;
    QTest::newRow("second point") << u"1.2.3"_s << u"1.23"_s;
    // Of "a 7e+1" only 7 and 1 get through.
    QTest::newRow("letters and spaces") << u"a 7e+1"_s << u"71"_s;
    QTest::newRow("leading point") << u".5"_s << u".5"_s;
}

void TestInputs::typedKeysAreFiltered()
{
    QFETCH(QString, keys);
    QFETCH(QString, text);
    TSpTBXNumberEdit edit;
    QTest::keyClicks(&edit, keys);
    QCOMPARE(edit.text(), text);

    // Backspace still edits.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    // Backspace removes the last character, so ".5" becomes ".".
    QCOMPARE(edit.text(), text.chopped(1));
}

void TestInputs::typedPointReplacesSelection()
{
    TSpTBXNumberEdit edit;
    edit.setText(u"12.5"_s);
    // The whole text is selected, point included, so a typed point is accepted because it replaces
    // the old one.
    edit.selectAll();
    QTest::keyClicks(&edit, u".75"_s);
    QCOMPARE(edit.text(), u".75"_s);

    // With the point outside the selection a typed point is still refused.
    edit.setText(u"12.5"_s);
    edit.setSelection(0, 2);
    // The 3 replaces "12", the point is refused because "3.5" already has one, and the 4 lands
    // after the 3, giving "34.5".
    QTest::keyClicks(&edit, u"3.4"_s);
    QCOMPARE(edit.text(), u"34.5"_s);
}

void TestInputs::pasteIsCleaned()
{
    TSpTBXNumberEdit edit;
    QApplication::clipboard()->setText(u"-1,234.5.6元"_s);
    // Without a working clipboard the paste cannot be checked.
    if (QApplication::clipboard()->text() != u"-1,234.5.6元"_s)
        QSKIP("no clipboard on this platform");
    edit.paste();
    // The minus, the commas and the unit are dropped, and a second point goes while its digits
    // stay, so "234.5.6" ends as "234.56".
    QCOMPARE(edit.text(), u"1234.56"_s);
    QCOMPARE(edit.Value(), 1234.56);

    // Pasting text without any digit leaves the input as it was.
    QApplication::clipboard()->setText(u"abc"_s);
    edit.paste();
    QCOMPARE(edit.text(), u"1234.56"_s);

    // Text put in by code is cleaned the same way.
    edit.setText(u"¥ 8,000"_s);
    QCOMPARE(edit.text(), u"8000"_s);
}

void TestInputs::focusFormatsAndStrips_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("bare");
    QTest::addColumn<double>("value");

    // Leaving the input formats the text with the display format; coming back shows the bare
    // number, without grouping.
    QTest::newRow("editor format") << u",#.##"_s << 2 << u"1234.5"_s << u"1,234.5"_s << u"1234.5"_s << 1234.5;
    // With an empty format the text is grouped and rounded to the decimal places, and the bare
    // text keeps the rounding: 1234.567 comes back as 1234.57.
    QTest::newRow("empty format") << QString() << 2 << u"1234.567"_s << u"1,234.57"_s << u"1234.57"_s << 1234.57;
    QTest::newRow("empty format, 0 places") << QString() << 0 << u"1234.5"_s << u"1,235"_s << u"1235"_s << 1235.0;
    QTest::newRow("plain format") << u"0.##"_s << 2 << u"1234.5"_s << u"1234.5"_s << u"1234.5"_s << 1234.5;
    // A lone point is cleared when the input loses focus.
    QTest::newRow("lone point empties") << u",#.##"_s << 2 << u"."_s << QString() << QString() << 0.0;
    // Rounding goes by the typed digits, as in ParseAmount.
    QTest::newRow("half a cent") << u",#.##"_s << 2 << u"1.005"_s << u"1.01"_s << u"1.01"_s << 1.01;
    // Too long to be a number: left as typed for the save to refuse, never shown as another.
    QTest::newRow("too long") << u",#.##"_s << 2 << QString(30, u'9') << QString(30, u'9') << QString(30, u'9') << 0.0;
    QTest::newRow("empty stays empty") << u",#.##"_s << 2 << QString() << QString() << QString() << 0.0;
}

void TestInputs::focusFormatsAndStrips()
{
    QFETCH(QString, format);
    QFETCH(int, places);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, bare);
    QFETCH(double, value);

    Dialog d;
    d.number->setDisplayFormat(format);
    d.number->setDecimalPlaces(places);
    QVERIFY(d.showActive());

    // Tab as the focus reason; whether the text is formatted depends on why focus moved, as
    // contextMenuFocusKeepsBareText shows.
    d.number->setFocus(Qt::TabFocusReason);
    QVERIFY(d.number->hasFocus());
    QTest::keyClicks(d.number, typed);
    // Moving focus to the other input triggers the formatting.
    d.other->setFocus(Qt::TabFocusReason);
    QCOMPARE(d.number->text(), shown);
    // The value follows the rounded number, and reads 0 for text that is not a valid amount.
    QCOMPARE(d.number->Value(), value);

    d.number->setFocus(Qt::TabFocusReason);
    QCOMPARE(d.number->text(), bare);
}

void TestInputs::contextMenuFocusKeepsBareText()
{
    TSpTBXNumberEdit edit;
    edit.setText(u"1234.5"_s);
    QFocusEvent popupOut(QEvent::FocusOut, Qt::PopupFocusReason);
    // Losing focus to a popup, such as a context menu, leaves the text bare so that editing can go
    // on.
    QApplication::sendEvent(&edit, &popupOut);
    QCOMPARE(edit.text(), u"1234.5"_s);
    QFocusEvent tabOut(QEvent::FocusOut, Qt::TabFocusReason);
    // A real loss of focus formats with the default empty format: grouped, and the trailing zero
    // dropped.
    QApplication::sendEvent(&edit, &tabOut);
    QCOMPARE(edit.text(), u"1,234.5"_s);
}

void TestInputs::numberValueAndSetValue()
{
    TSpTBXNumberEdit edit;
    edit.setText(u"."_s);
    // A lone point reads as 0 but still counts as content.
    QCOMPARE(edit.Value(), 0.0);
    QVERIFY(!edit.IsEmpty());

    // The plain text, also while the input has no focus.
    edit.SetValue(15.5);
    QCOMPARE(edit.text(), u"15.5"_s);
    QCOMPARE(edit.Value(), 15.5);
    // The binary noise of the sum does not reach the written text.
    edit.SetValue(0.1 + 0.2);
    QCOMPARE(edit.text(), u"0.3"_s);
    // No grouping either: SetValue writes the plain number.
    edit.SetValue(1234567.0);
    QCOMPARE(edit.text(), u"1234567"_s);
    // NaN empties the input.
    edit.SetValue(std::numeric_limits<double>::quiet_NaN());
    QVERIFY(edit.IsEmpty());
}

void TestInputs::numberEnterReachesDefaultButton()
{
    Dialog d;
    QVERIFY(d.showActive());
    QSignalSpy accepted(d.dialog.get(), &QDialog::accepted);
    d.number->setFocus();
    QTest::keyClicks(d.number, u"12"_s);
    // The edit does not consume Return, so the dialog's default button accepts once.
    QTest::keyClick(d.number, Qt::Key_Return);
    QCOMPARE(accepted.count(), 1);
}

// ---- Customer input ----------------------------------------------------------------------

void TestInputs::popupFilter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<int>("current");

    // Items: 李四 (LS), 张三 (ZS), 王五 (WW), Zs Trade, 钱七 (QQ).
    QTest::newRow("initials and text") << u"zs"_s << QStringList { u"张三"_s, u"Zs Trade"_s } << -1;
    // Typing is matched against each item's text and its initials, ignoring case; with two or more
    // matches no row is current.
    QTest::newRow("upper-case typing") << u"ZS"_s << QStringList { u"张三"_s, u"Zs Trade"_s } << -1;
    // A single match is preselected as row 0.
    QTest::newRow("Chinese text") << u"三"_s << QStringList { u"张三"_s } << 0;
    QTest::newRow("one initial") << u"w"_s << QStringList { u"王五"_s } << 0;
    // s occurs in the initials LS and ZS and in the Latin name, so three rows.
    QTest::newRow("initial in several") << u"s"_s << QStringList { u"李四"_s, u"张三"_s, u"Zs Trade"_s } << -1;
    QTest::newRow("inner text") << u"trade"_s << QStringList { u"Zs Trade"_s } << 0;
    // Without any match the popup stays open, with an empty list.
    QTest::newRow("nothing") << u"xyz"_s << QStringList {} << -1;
}

void TestInputs::popupFilter()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, listed);
    QFETCH(int, current);

    Dialog d;
    QVERIFY(d.showActive());
    d.combo->setFocus();
    // TypeText, so Chinese characters arrive as committed text.
    TypeText(d.combo->lineEdit(), typed);
    QCOMPARE(d.combo->text(), typed);
    QVERIFY(d.combo->PopupVisible());
    QCOMPARE(d.combo->PopupItems(), listed);
    QCOMPARE(d.combo->PopupCurrentRow(), current);
}

void TestInputs::popupWithoutInitials()
{
    Dialog d;
    // With initials off only the item text is matched, so "zs" finds just the Latin name.
    d.combo->setPyEnable(false);
    QVERIFY(d.showActive());
    d.combo->setFocus();
    QTest::keyClicks(d.combo->lineEdit(), u"zs"_s);
    QCOMPARE(d.combo->PopupItems(), QStringList { u"Zs Trade"_s });
    // Two backspaces empty the text, which closes the popup; the next character opens it again.
    QTest::keyClick(d.combo->lineEdit(), Qt::Key_Backspace);
    QTest::keyClick(d.combo->lineEdit(), Qt::Key_Backspace);
    TypeText(d.combo->lineEdit(), u"三"_s);
    QCOMPARE(d.combo->PopupItems(), QStringList { u"张三"_s });
}

void TestInputs::popupPlacementAndHeight()
{
    Dialog d;
    QVERIFY(d.showActive());
    d.combo->setFocus();
    QTest::keyClicks(d.combo->lineEdit(), u"zs"_s);
    const QListWidget *popup = d.combo->PopupList();
    QVERIFY(popup->isWindow());
    // The popup is a window of its own, placed at the input's bottom-left corner in screen
    // coordinates and as wide as the input.
    QCOMPARE(popup->geometry().topLeft(), d.combo->mapToGlobal(QPoint(0, d.combo->height())));
    QCOMPARE(popup->width(), d.combo->width());
    // The height is one item height per listed row plus 5, two rows here.
    QCOMPARE(popup->height(), d.combo->ItemHeight() * 2 + 5);
    QCOMPARE(popup->visualItemRect(popup->item(0)).height(), d.combo->ItemHeight());

    // Nothing listed: one row high.
    QTest::keyClick(d.combo->lineEdit(), 'q');
    QVERIFY(d.combo->PopupItems().isEmpty());
    // An empty list is one item height, without the extra 5.
    QCOMPARE(popup->height(), d.combo->ItemHeight());
}

void TestInputs::popupHeightCapsAtDropDownCount()
{
    Dialog d;
    // By default at most 12 rows are shown.
    QCOMPARE(d.combo->dropDownCount(), 12);
    d.combo->setDropDownCount(3);
    QVERIFY(d.showActive());
    // TogglePopup lists every item, whatever the text.
    d.combo->TogglePopup();
    QCOMPARE(d.combo->PopupItems().size(), 5);
    // All five items are listed, but the list is only three rows high, plus 5.
    QCOMPARE(d.combo->PopupList()->height(), d.combo->ItemHeight() * 3 + 5);
}

void TestInputs::focusStaysInInput()
{
    Dialog d;
    QVERIFY(d.showActive());
    d.combo->setFocus();
    QTest::keyClicks(d.combo->lineEdit(), u"zs"_s);
    QVERIFY(d.combo->PopupVisible());
    // The popup takes neither focus nor activation, so keys keep going to the line edit.
    QCOMPARE(QApplication::focusWidget(), d.combo->lineEdit());
    QCOMPARE(QApplication::activeWindow(), d.dialog.get());
    // Typing goes on with the list open.
    QTest::keyClicks(d.combo->lineEdit(), u" t"_s);
    // With "zs t" only the Latin name still matches.
    QCOMPARE(d.combo->PopupItems(), QStringList { u"Zs Trade"_s });
}

void TestInputs::arrowKeysWrap()
{
    Dialog d;
    QVERIFY(d.showActive());
    d.combo->setFocus();
    QTest::keyClicks(d.combo->lineEdit(), u"s"_s); // 李四, 张三, Zs Trade
    QCOMPARE(d.combo->PopupCurrentRow(), -1);
    QWidget *edit = d.combo->lineEdit();

    // With no current row, Down goes to the first row.
    QTest::keyClick(edit, Qt::Key_Down);
    QCOMPARE(d.combo->PopupCurrentRow(), 0);
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Down);
    QCOMPARE(d.combo->PopupCurrentRow(), 2);
    // Down past the last row wraps to row 0, and Up from row 0 wraps to the last.
    QTest::keyClick(edit, Qt::Key_Down);
    QCOMPARE(d.combo->PopupCurrentRow(), 0);
    QTest::keyClick(edit, Qt::Key_Up);
    QCOMPARE(d.combo->PopupCurrentRow(), 2);
    QTest::keyClick(edit, Qt::Key_Up);
    QCOMPARE(d.combo->PopupCurrentRow(), 1);

    // Up with nothing selected goes to the last row.
    QTest::keyClicks(edit, u"a"_s); // "sa" lists nothing; back to "s" gives a fresh list
    QVERIFY(d.combo->PopupItems().isEmpty());
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Filtering again resets the current row.
    QCOMPARE(d.combo->PopupCurrentRow(), -1);
    QTest::keyClick(edit, Qt::Key_Up);
    QCOMPARE(d.combo->PopupCurrentRow(), 2);
}

void TestInputs::arrowKeysAreConsumed()
{
    Dialog d;
    KeyRecorder recorder;
    // The recorder watches the combo and the dialog; a key the line edit leaves unaccepted
    // propagates to them and would be recorded.
    d.combo->installEventFilter(&recorder);
    d.dialog->installEventFilter(&recorder);
    QVERIFY(d.showActive());
    d.combo->setFocus();
    QWidget *edit = d.combo->lineEdit();

    // With empty text the arrows neither open the popup nor pass on.
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Up);
    QVERIFY(!d.combo->PopupVisible());
    QTest::keyClicks(edit, u"zs"_s);
    // With the popup open they move the current row and are consumed as well.
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Up);
    QVERIFY(d.combo->PopupVisible());
    QVERIFY2(recorder.keys.isEmpty(), "arrow keys leaked to the dialog");
}

void TestInputs::enterCopiesSelectionAndCloses()
{
    Dialog d;
    QVERIFY(d.showActive());
    QSignalSpy accepted(d.dialog.get(), &QDialog::accepted);
    d.combo->setFocus();
    QWidget *edit = d.combo->lineEdit();
    QTest::keyClicks(edit, u"zs"_s);
    // Two Downs make row 1 current, the Latin name.
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(d.combo->text(), u"Zs Trade"_s);
    QVERIFY(!d.combo->PopupVisible());
    // The caret goes to the end of the copied text, position 8.
    QCOMPARE(d.combo->lineEdit()->cursorPosition(), 8);
    // The Enter that picked the item does not also press the default button.
    QCOMPARE(accepted.count(), 0);

    // A single match is preselected: Enter takes it straight away.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // The Ctrl+A before selected the whole text, so this one character replaces it and leaves a
    // single match.
    TypeText(edit, u"五"_s);
    // The keypad Enter acts like Return.
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(d.combo->text(), u"王五"_s);
    QCOMPARE(accepted.count(), 0);
}

void TestInputs::enterWithoutSelectionKeepsText()
{
    Dialog d;
    QVERIFY(d.showActive());
    QSignalSpy accepted(d.dialog.get(), &QDialog::accepted);
    d.combo->setFocus();
    QTest::keyClicks(d.combo->lineEdit(), u"zs"_s);
    // Return with the popup open but no current row closes it, keeps the typed text and is
    // consumed.
    QTest::keyClick(d.combo->lineEdit(), Qt::Key_Return);
    QCOMPARE(d.combo->text(), u"zs"_s);
    QVERIFY(!d.combo->PopupVisible());
    QCOMPARE(accepted.count(), 0);
}

void TestInputs::enterWithClosedPopupReachesDefaultButton()
{
    Dialog d;
    QVERIFY(d.showActive());
    QSignalSpy accepted(d.dialog.get(), &QDialog::accepted);
    d.combo->setFocus();
    // setText does not open the popup, so Return goes on to the default button.
    d.combo->setText(u"张三"_s);
    QTest::keyClick(d.combo->lineEdit(), Qt::Key_Return);
    QCOMPARE(accepted.count(), 1);
}

void TestInputs::escapeClosesBeforeDialogSeesIt()
{
    Dialog d;
    QVERIFY(d.showActive());
    QSignalSpy rejected(d.dialog.get(), &QDialog::rejected);
    d.combo->setFocus();
    QTest::keyClicks(d.combo->lineEdit(), u"zs"_s);
    // The first Esc closes the popup and is consumed, and the text stays.
    QTest::keyClick(d.combo->lineEdit(), Qt::Key_Escape);
    QVERIFY(!d.combo->PopupVisible());
    QCOMPARE(d.combo->text(), u"zs"_s);
    QCOMPARE(rejected.count(), 0);

    // With the list closed Esc is the dialog's.
    QTest::keyClick(d.combo->lineEdit(), Qt::Key_Escape);
    QCOMPARE(rejected.count(), 1);
}

void TestInputs::emptyingTextCloses()
{
    Dialog d;
    QVERIFY(d.showActive());
    d.combo->setFocus();
    QTest::keyClicks(d.combo->lineEdit(), u"zs"_s);
    // One backspace leaves "z", which still lists items.
    QTest::keyClick(d.combo->lineEdit(), Qt::Key_Backspace);
    QVERIFY(d.combo->PopupVisible());
    // Empty text closes the popup.
    QTest::keyClick(d.combo->lineEdit(), Qt::Key_Backspace);
    QVERIFY(!d.combo->PopupVisible());
}

void TestInputs::dropButtonTogglesAllItems()
{
    Dialog d;
    QVERIFY(d.showActive());
    // Focus starts in another input; the click must bring it to this one.
    d.other->setFocus();
    d.combo->setText(u"zs"_s);
    const QPoint button = d.combo->DropButtonRect().center();
    QVERIFY(d.combo->DropButtonRect().isValid());

    // Clicking the drop button lists every item, although the text "zs" would filter them.
    QTest::mouseClick(d.combo, Qt::LeftButton, {}, button);
    QVERIFY(d.combo->PopupVisible());
    QCOMPARE(d.combo->PopupItems(), d.combo->items());
    QCOMPARE(QApplication::focusWidget(), d.combo->lineEdit());

    // A second click on the button closes the popup.
    QTest::mouseClick(d.combo, Qt::LeftButton, {}, button);
    QVERIFY(!d.combo->PopupVisible());

    // F4 does the same from the keyboard.
    QTest::keyClick(d.combo->lineEdit(), Qt::Key_F4);
    // F4 opens it with every item too.
    QCOMPARE(d.combo->PopupItems(), d.combo->items());
}

void TestInputs::setTextDoesNotOpen()
{
    Dialog d;
    QVERIFY(d.showActive());
    d.combo->setFocus();
    QSignalSpy changed(d.combo, &TSpTBXIECombobox::textChanged);
    d.combo->setText(u"zs"_s);
    QCOMPARE(d.combo->text(), u"zs"_s);
    QVERIFY(!d.combo->PopupVisible());
    // textChanged fires once, carrying the new text.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), u"zs"_s);
}

void TestInputs::clickOnItemCopiesAndCloses()
{
    Dialog d;
    QVERIFY(d.showActive());
    d.combo->setFocus();
    QTest::keyClicks(d.combo->lineEdit(), u"zs"_s);
    QListWidget *popup = d.combo->PopupList();
    // Clicking row 1 of the popup copies that item.
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualItemRect(popup->item(1)).center());
    QCOMPARE(d.combo->text(), u"Zs Trade"_s);
    QVERIFY(!d.combo->PopupVisible());
    // After the click on the popup window the focus is still in the input.
    QCOMPARE(QApplication::focusWidget(), d.combo->lineEdit());
}

void TestInputs::hoverMovesSelection()
{
    Dialog d;
    QVERIFY(d.showActive());
    d.combo->setFocus();
    QTest::keyClicks(d.combo->lineEdit(), u"s"_s);
    QListWidget *popup = d.combo->PopupList();
    const QPoint row2 = popup->visualItemRect(popup->item(2)).center();
    // A move event sent straight to the viewport, over the third row, with no button pressed.
    QMouseEvent move(
        QEvent::MouseMove, row2, popup->viewport()->mapToGlobal(row2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(popup->viewport(), &move);
    // Hovering makes the row current without closing the list.
    QCOMPARE(d.combo->PopupCurrentRow(), 2);
    QVERIFY(d.combo->PopupVisible());
}

void TestInputs::closingReasons_data()
{
    QTest::addColumn<QString>("reason");
    QTest::newRow("focus moves") << u"focus"_s;
    QTest::newRow("click outside") << u"click"_s;
    QTest::newRow("application deactivated") << u"deactivate"_s;
    QTest::newRow("application inactive") << u"state"_s;
    QTest::newRow("window moves") << u"move"_s;
    QTest::newRow("input disabled") << u"disable"_s;
    QTest::newRow("dialog hidden") << u"hide"_s;
}

void TestInputs::closingReasons()
{
    QFETCH(QString, reason);
    Dialog d;
    QVERIFY(d.showActive());
    d.combo->setFocus();
    QTest::keyClicks(d.combo->lineEdit(), u"zs"_s);
    QVERIFY(d.combo->PopupVisible());

    // A click inside the list or the input leaves it open.
    QTest::mousePress(d.combo->PopupList()->viewport(), Qt::RightButton);
    QTest::mouseRelease(d.combo->PopupList()->viewport(), Qt::RightButton);
    QVERIFY(d.combo->PopupVisible());

    if (reason == u"focus") {
        // Focus moves to another input.
        d.other->setFocus();
    } else if (reason == u"click") {
        // On the dialog's margin, which takes no focus: only the click itself can close it.
        QTest::mouseClick(d.dialog.get(), Qt::LeftButton, {}, QPoint(1, 1));
    } else if (reason == u"deactivate") {
        QEvent event(QEvent::ApplicationDeactivate);
        // Application deactivation, delivered to the application object.
        QApplication::sendEvent(qApp, &event);
    } else if (reason == u"state") {
        // The application's state changes to inactive.
        QApplicationStateChangeEvent event(Qt::ApplicationInactive);
        QApplication::sendEvent(qApp, &event);
    } else if (reason == u"move") {
        // Moving the dialog moves the input away from where the popup stands.
        d.dialog->move(d.dialog->pos() + QPoint(30, 30));
    } else if (reason == u"disable") {
        d.combo->setEnabled(false);
    } else if (reason == u"hide") {
        d.dialog->hide();
    }
    // QTRY_VERIFY polls, so a closing that follows queued events, such as those of a window move,
    // still counts.
    QTRY_VERIFY(!d.combo->PopupVisible());
}

void TestInputs::caretGoesToEndOnClose()
{
    Dialog d;
    QVERIFY(d.showActive());
    d.combo->setFocus();
    QTest::keyClicks(d.combo->lineEdit(), u"zs"_s);
    // Home puts the caret at the start.
    QTest::keyClick(d.combo->lineEdit(), Qt::Key_Home);
    QCOMPARE(d.combo->lineEdit()->cursorPosition(), 0);
    QTest::keyClick(d.combo->lineEdit(), Qt::Key_Escape);
    // Closing the popup moves the caret to the end of the two characters.
    QCOMPARE(d.combo->lineEdit()->cursorPosition(), 2);
}

QTEST_MAIN(TestInputs)
#include "tst_inputs.moc"
