/*
 * Data-driven tests for the SQL text helpers. Each _data slot fills a table of input and expected
 * rows, and its paired slot reads one row with QFETCH and compares. QTest runs the pair once per
 * row. The rows cover condition fragments built with a connector prefix, single-quote escaping,
 * stepping a serial and proposing a day's next free serial, plain number and date text, the named
 * filter list, reading an up-to date back out of a fragment, and whether a fragment tests only a
 * given set of columns.
 */
#include "FilterList.h"
#include "SqlText.h"
#include "xUtils.h"

#include <QTest>

using namespace Qt::StringLiterals;

// QTest runs each private slot as a test function. A slot whose name ends in _data supplies the
// row table for the slot of the same name without that suffix.
class TestSqlText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fragments_data();
    void fragments();
    void quoting_data();
    void quoting();
    void incrementSerial_data();
    void incrementSerial();
    void nextDaySerial_data();
    void nextDaySerial();
    void plainNumber_data();
    void plainNumber();
    void dates();
    void filterList();
    void upToDateOf_data();
    void upToDateOf();
    void testsOnly_data();
    void testsOnly();
};

void TestSqlText::fragments_data()
{
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QString>("expected");
    // a is the connector passed as the last argument of every builder. The last row passes " or "
    // instead, to show the prefix is copied as given rather than fixed to "and".
    const QString a = u" and "_s;
    // The connector and the fragment's own leading blank give the double spaces.
    QTest::newRow("instr") << SqlText::InStrCondition(u"MoneySerial"_s, u"SZ-20240105"_s, a)
                           << u" and  InStr(MoneySerial,'SZ-20240105')"_s;
    QTest::newRow("instr chinese") << SqlText::InStrCondition(u"MoneyBook"_s, u"现金"_s, a)
                                   << u" and  InStr(MoneyBook,'现金')"_s;
    // An apostrophe inside the value is doubled in the literal, so the whole value stays one SQL
    // string.
    QTest::newRow("instr quote") << SqlText::InStrCondition(u"MoneyUser"_s, u"老王's店"_s, a)
                                 << u" and  InStr(MoneyUser,'老王''s店')"_s;
    // The date strings are written between # delimiters exactly as passed, as the between, up to
    // and on rows expect.
    QTest::newRow("between") << SqlText::BetweenDatesCondition(u"MoneyDate"_s, u"2009-01-01"_s, u"2009-01-31"_s, a)
                             << u" and MoneyDate between #2009-01-01# and #2009-01-31#"_s;
    QTest::newRow("up to") << SqlText::UpToDateCondition(u"GetPayDate"_s, u"2009-01-05"_s, a)
                           << u" and GetPayDate <= #2009-01-05#"_s;
    QTest::newRow("on") << SqlText::OnDateCondition(u"MoneyDate"_s, u"2009-01-05"_s, a)
                        << u" and MoneyDate = #2009-01-05#"_s;
    QTest::newRow("equals") << SqlText::EqualsCondition(u"MoneyAdmin"_s, u"O'Brien"_s, a)
                            << u" and MoneyAdmin='O''Brien'"_s;
    QTest::newRow("other prefix") << SqlText::OnDateCondition(u"MoneyDate"_s, u"2009-01-05"_s, u" or "_s)
                                  << u" or MoneyDate = #2009-01-05#"_s;
}

void TestSqlText::fragments()
{
    QFETCH(QString, fragment);
    QFETCH(QString, expected);
    QCOMPARE(fragment, expected);
}

void TestSqlText::quoting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << u"现金"_s << u"'现金'"_s;
    // A null QString quotes to two apostrophes, the empty literal.
    QTest::newRow("empty") << QString() << u"''"_s;
    QTest::newRow("apostrophe") << u"O'Brien"_s << u"'O''Brien'"_s;
    // Each of the two apostrophes is doubled to give four, and the enclosing pair makes six.
    QTest::newRow("only quotes") << u"''"_s << u"''''''"_s;
    // # and % are left as they are inside the quotes.
    QTest::newRow("hash and percent") << u"#1 100%"_s << u"'#1 100%'"_s;
}

void TestSqlText::quoting()
{
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    QCOMPARE(SqlText::QuotedStr(text), quoted);
}

void TestSqlText::incrementSerial_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("next");
    QTest::newRow("plain") << u"SZ-20240105001"_s << u"SZ-20240105002"_s;
    QTest::newRow("carry") << u"SZ-20240105009"_s << u"SZ-20240105010"_s;
    // The step carries leftwards like an odometer: 999 wraps to 000 and the carry turns the date's
    // final 5 into 6. So a plain step can move a serial into the next day's text.
    QTest::newRow("into the date") << u"SZ-20240105999"_s << u"SZ-20240106000"_s;
    // A letter steps within its case: 9 wraps to 0 with a carry, and A becomes B.
    QTest::newRow("letter and digit") << u"SZ-20240105A9"_s << u"SZ-20240105B0"_s;
    QTest::newRow("lower z wraps") << u"ab-z"_s << u"ac-a"_s;
    QTest::newRow("upper Z wraps") << u"AZ"_s << u"BA"_s;
    // A character that is neither digit nor letter is passed over by the carry. Both nines wrap
    // and the dash stays where it is.
    QTest::newRow("other chars carry") << u"9-9"_s << u"0-0"_s;
    // A carry off the leftmost character is dropped, so "99" keeps its length and becomes "00".
    QTest::newRow("whole wrap") << u"99"_s << u"00"_s;
    // The carry from the wrapping 9 leaves the non-ASCII character before it unchanged.
    QTest::newRow("chinese passed over") << u"单9"_s << u"单0"_s;
    QTest::newRow("receivable") << u"DS20090105001"_s << u"DS20090105002"_s;
    // An empty serial gives an empty result.
    QTest::newRow("empty") << QString() << QString();
}

void TestSqlText::incrementSerial()
{
    QFETCH(QString, serial);
    QFETCH(QString, next);
    QCOMPARE(IncrementSerial(serial), next);
}

void TestSqlText::nextDaySerial_data()
{
    // The serials of the day as the statement returns them: greatest text first.
    QTest::addColumn<QStringList>("serials");
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("next");
    // sz is the stem of the day's serials. NextDaySerial appends a counter to it, padded to the
    // width 3 passed in nextDaySerial().
    const QString sz = u"SZ-20261212"_s;
    // With no serials for the day the counter starts at 001.
    QTest::newRow("first of the day") << QStringList() << sz << u"SZ-20261212001"_s;
    // Gaps are not filled: the next number follows the greatest, so 007 gives 008 and not 002.
    QTest::newRow("gap") << QStringList{u"SZ-20261212007"_s, u"SZ-20261212001"_s} << sz << u"SZ-20261212008"_s;
    QTest::newRow("carry") << QStringList{u"SZ-20261212009"_s} << sz << u"SZ-20261212010"_s;
    // The 1000th voucher stays on its day instead of taking the next day's first number.
    QTest::newRow("1000th") << QStringList{u"SZ-20261212999"_s} << sz << u"SZ-202612121000"_s;
    // Compared as text, 999 sorts above 1000. The counter after the stem must be compared as a
    // number, so the greatest is 1000 and the result 1001.
    QTest::newRow("1001st: by number, not text")
        << QStringList{u"SZ-20261212999"_s, u"SZ-202612121000"_s, u"SZ-20261212998"_s} << sz << u"SZ-202612121001"_s;
    // Serials are matched against the stem without regard to case, and the result takes the stem's
    // case: sz-…004 gives SZ-…005.
    QTest::newRow("typed in lower case") << QStringList{u"sz-20261212004"_s} << sz << u"SZ-20261212005"_s;
    // The expected B0 is what IncrementSerial gives for A9. The typed serial outranks the numeric
    // 002, and its step stays inside the day.
    QTest::newRow("typed letter") << QStringList{u"SZ-20261212A9"_s, u"SZ-20261212002"_s} << sz << u"SZ-20261212B0"_s;
    // A serial that holds the stem further in still counts. It is stepped as a whole, so X-SZ-…050
    // gives X-SZ-…051.
    QTest::newRow("stem inside") << QStringList{u"X-SZ-20261212050"_s, u"SZ-20261212003"_s} << sz
                                 << u"X-SZ-20261212051"_s;
    // Stepping the trailing Z would carry into the date and leave the day. That entry is set
    // aside, and the number follows 010.
    QTest::newRow("typed step would leave the day")
        << QStringList{u"SZ-20261212Z"_s, u"SZ-20261212010"_s} << sz << u"SZ-20261212011"_s;
    // Stems without a dash behave the same; 999 again goes on to 1000.
    QTest::newRow("receivable 1000th") << QStringList{u"DS20261212999"_s} << u"DS20261212"_s << u"DS202612121000"_s;
    QTest::newRow("payable") << QStringList{u"DF20261212041"_s} << u"DF20261212"_s << u"DF20261212042"_s;
}

void TestSqlText::nextDaySerial()
{
    QFETCH(QStringList, serials);
    QFETCH(QString, stem);
    QFETCH(QString, next);
    const QString proposed = NextDaySerial(serials, stem, 3);
    QCOMPARE(proposed, next);
    // Whatever is proposed must not equal any listed serial, in any case.
    QVERIFY(!serials.contains(proposed, Qt::CaseInsensitive));
}

void TestSqlText::plainNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("int") << 1234.0 << u"1234"_s;
    QTest::newRow("cents") << 1234.5 << u"1234.5"_s;
    QTest::newRow("negative") << -0.05 << u"-0.05"_s;
    // 1e21 must come out in full, with all 22 digits and no exponent.
    QTest::newRow("large, no exponent") << 1e21 << u"1000000000000000000000"_s;
    QTest::newRow("small, no exponent") << 0.0001 << u"0.0001"_s;
    // Negative zero prints as 0, with no sign.
    QTest::newRow("negative zero") << -0.0 << u"0"_s;
}

void TestSqlText::plainNumber()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(SqlText::PlainNumber(value), text);
}

void TestSqlText::dates()
{
    QCOMPARE(SqlText::DateText(QDate(2009, 1, 5)), u"2009-01-05"_s);
    QCOMPARE(SqlText::ParseDate(u"2009-01-05"_s), QDate(2009, 1, 5));
    // ParseDate also takes a month and day without leading zeros. DateText above wrote them
    // padded.
    QCOMPARE(SqlText::ParseDate(u"2009-1-5"_s), QDate(2009, 1, 5));
    // 30 February does not exist, so it gives an invalid date instead of rolling over into March.
    QVERIFY(!SqlText::ParseDate(u"2009-02-30"_s).isValid());
    QVERIFY(!SqlText::ParseDate(u"yesterday"_s).isValid());
}

void TestSqlText::filterList()
{
    TFilterList list;
    // An unknown name reads as a null QString.
    QCOMPARE(list.value(u"MoneyDateFilter"_s), QString());
    list.setValue(u"MoneyBaseFilter"_s, u" and MoneyKind='财务收入'"_s);
    list.setValue(u"MoneyDateFilter"_s, u" and MoneyDate = #2009-01-05#"_s);
    list.setValue(u"MoneyBaseFilter"_s, u" and MoneyKind='财务支出'"_s); // replaces in place
    // lines() gives name=value entries in insertion order, and replacing a value keeps the entry's
    // first position.
    QCOMPARE(list.lines(), (QStringList{u"MoneyBaseFilter= and MoneyKind='财务支出'"_s,
                                        u"MoneyDateFilter= and MoneyDate = #2009-01-05#"_s}));
    list.setValue(u"MoneyBaseFilter"_s, QString()); // empty removes the line
    QVERIFY(!list.contains(u"MoneyBaseFilter"_s));
    QCOMPARE(list.count(), 1);
    // Names are looked up without regard to case.
    QCOMPARE(list.value(u"moneydatefilter"_s), u" and MoneyDate = #2009-01-05#"_s);
}

void TestSqlText::upToDateOf_data()
{
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QDate>("date");
    // A date comes back only for a fragment of exactly the form UpToDateCondition builds for the
    // asked field. Another field, an added condition, a strict <, an impossible day, unpadded
    // digits or an empty fragment all give an invalid QDate.
    QTest::newRow("as written") << SqlText::UpToDateCondition(u"MoneyDate"_s, u"2024-02-29"_s, u" and "_s)
                                << QDate(2024, 2, 29);
    QTest::newRow("another field") << SqlText::UpToDateCondition(u"GetPayDate"_s, u"2024-02-29"_s, u" and "_s)
                                   << QDate();
    QTest::newRow("something more") << u" and MoneyDate <= #2024-02-29# and MoneyAdmin='出纳'"_s << QDate();
    QTest::newRow("before, not up to") << u" and MoneyDate < #2024-02-29#"_s << QDate();
    // 2023 is not a leap year, so its 29 February does not exist.
    QTest::newRow("no such day") << u" and MoneyDate <= #2023-02-29#"_s << QDate();
    QTest::newRow("other spelling") << u" and MoneyDate <= #2024-2-9#"_s << QDate();
    QTest::newRow("empty") << QString() << QDate();
}

void TestSqlText::upToDateOf()
{
    QFETCH(QString, fragment);
    QFETCH(QDate, date);
    QCOMPARE(SqlText::UpToDateOf(fragment, u"MoneyDate"_s), date);
}

// What may be left to the running totals: conditions on the kept columns only.
void TestSqlText::testsOnly_data()
{
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<bool>("only");
    // An empty fragment tests no column, so it passes.
    QTest::newRow("nothing") << QString() << true;
    QTest::newRow("the user's rows") << u" and MoneyAdmin='出纳'"_s << true;
    QTest::newRow("a kind") << u" and MoneyKind='财务收入'"_s << true;
    QTest::newRow("part of a book's name") << SqlText::InStrCondition(u"MoneyBook"_s, u"现金'金"_s, u" and "_s) << true;
    // Keywords and column names match in any case. Parentheses, in-lists and is not null are
    // accepted as long as only kept columns appear.
    QTest::newRow("several, any case") << u" AND (moneybook in ('a','b') or MONEYKIND is not null)"_s << true;
    // Text inside quotes is not read as a column name, even past a doubled quote. So the word
    // MoneyIndex inside the value does not count.
    QTest::newRow("a quote inside text") << u" and MoneyAdmin='O''Brien and MoneyIndex'"_s << true;
    QTest::newRow("another column") << u" and MoneyIndex in (12,15)"_s << false;
    QTest::newRow("an amount") << u" and MoneySum > 100"_s << false;
    QTest::newRow("the date itself") << u" and MoneyDate <= #2024-01-05#"_s << false;
    QTest::newRow("a date function") << u" and day(MoneyDate)=5"_s << false;
    // A subquery names a table and another column, so it fails.
    QTest::newRow("a subquery") << u" and MoneyBook in (select BookName from Book)"_s << false;
    // A qualified name fails even though the column after the dot is a kept one.
    QTest::newRow("a qualified name") << u" and t2.MoneyBook='现金'"_s << false;
    // A semicolon that starts a second statement, like a quote left open below, gives false.
    QTest::newRow("a second statement") << u" and MoneyKind='x'; delete from Book"_s << false;
    QTest::newRow("text left open") << u" and MoneyAdmin='出纳"_s << false;
    // Brackets around a name are looked through: [MoneyBook] counts as MoneyBook, and [MoneyUser]
    // as a column outside the list.
    QTest::newRow("bracketed column") << u" and [MoneyBook]='现金'"_s << true;
    QTest::newRow("bracketed other") << u" and [MoneyUser]='张三'"_s << false;
}

void TestSqlText::testsOnly()
{
    QFETCH(QString, fragment);
    QFETCH(bool, only);
    QCOMPARE(SqlText::TestsOnly(fragment, {u"MoneyBook"_s, u"MoneyKind"_s, u"MoneyAdmin"_s}), only);
}

QTEST_GUILESS_MAIN(TestSqlText)
#include "tst_sqltext.moc"
