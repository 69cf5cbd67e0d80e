/*
 * Exercises TRecordSet and TQuery on small in-memory tables built with setFields and appendRow.
 * sample() gives four rows keyed 1 to 4, with a text column that holds a null and two texts
 * differing only in case, and two equal sums, so the sort tests can check case folding, null
 * placement and stability. keys() reads the first column back as the current row order. The later
 * tests cover bookmarks across a sort, the query cursor, TSV export, how a column classifies its
 * stored values after finishAppending, and row filtering with keepRows.
 */
#include "RecordSet.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

TRecordSet sample()
{
    TRecordSet rows;
    rows.setFields({{u"MoneyIndex"_s, QMetaType::LongLong, true},
                    {u"MoneyUser"_s, QMetaType::QString, false},
                    {u"MoneySum"_s, QMetaType::Double, false}});
    // Sums 10, 2.5, 100 and 2.5 tie keys 2 and 4; users b, A, null and a tie keys 2 and 4 again,
    // by case only.
    rows.appendRow({1, u"b"_s, 10.0});
    rows.appendRow({2, u"A"_s, 2.5});
    rows.appendRow({3, QVariant(), 100.0});
    rows.appendRow({4, u"a"_s, 2.5});
    return rows;
}

QList<int> keys(const TRecordSet &rows)
{
    QList<int> out;
    for (int r = 0; r < rows.recordCount(); ++r)
        out << rows.value(r, 0).toInt();
    return out;
}

} // namespace

class TestRecordSet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fieldsByName();
    void sortCycle();
    void bookmarks();
    void queryCursor();
    void tsv();
    void storedTexts_data();
    void storedTexts();
    void keepRowsCompactsTexts();
};

void TestRecordSet::fieldsByName()
{
    const TRecordSet rows = sample();
    // Field lookup ignores case, so moneysum finds column 2; unknown names give -1.
    QCOMPARE(rows.fieldIndex(u"moneysum"_s), 2);
    QCOMPARE(rows.fieldIndex(u"Nope"_s), -1);
    QCOMPARE(rows.value(1, u"MoneyUser"_s).toString(), u"A"_s);
    // Out-of-range rows and unknown field names read as a null QVariant instead of failing.
    QVERIFY(rows.value(7, 0).isNull());
    QVERIFY(rows.value(0, u"Nope"_s).isNull());
    QCOMPARE(rows.keyField(), u"MoneyIndex"_s);
}

void TestRecordSet::sortCycle()
{
    TRecordSet rows = sample();
    // Numbers as numbers; ties keep the fetched order (stable).
    QVERIFY(rows.sort(u"MoneySum"_s));
    // Ascending sums are 2.5, 2.5, 10, 100; keys 2 and 4 tie and stay in fetched order.
    QCOMPARE(keys(rows), (QList<int>{2, 4, 1, 3}));
    QVERIFY(rows.sort(u"MoneySum DESC"_s));
    // Descending keeps the tie in the same order too: 100, 10, then keys 2 and 4.
    QCOMPARE(keys(rows), (QList<int>{3, 1, 2, 4}));
    // Text without case, nulls first.
    QVERIFY(rows.sort(u"MoneyUser"_s));
    // Null (key 3) first, then A and a tie without case and keep the fetched order 2, 4, then b.
    QCOMPARE(keys(rows), (QList<int>{3, 2, 4, 1}));
    // An empty sort text restores the fetched order.
    QVERIFY(rows.sort(QString()));
    QCOMPARE(keys(rows), (QList<int>{1, 2, 3, 4}));
    // An unknown field makes sort return false and leaves the rows as they were.
    QVERIFY(!rows.sort(u"Nope DESC"_s));
    QCOMPARE(keys(rows), (QList<int>{1, 2, 3, 4}));
}

void TestRecordSet::bookmarks()
{
    TRecordSet rows = sample();
    // A bookmark follows the row, not its position: key 3 has the largest sum and moves to row 0
    // after the descending sort.
    const QVariant mark = rows.bookmark(2); // key 3
    rows.sort(u"MoneySum DESC"_s);
    QCOMPARE(rows.findBookmark(mark), 0);
    // Unknown and null bookmarks both give -1.
    QCOMPARE(rows.findBookmark(QVariant(99)), -1);
    QCOMPARE(rows.findBookmark(QVariant()), -1);
}

void TestRecordSet::queryCursor()
{
    TQuery q;
    // A fresh query is closed, counts as at eof, and its field reads give null.
    QVERIFY(q.eof());
    QVERIFY(q.fieldValue(u"MoneyUser"_s).isNull()); // closed: null, no crash
    QSignalSpy opened(&q, &TQuery::opened);
    // setResult emits opened once and puts the cursor on row 0.
    q.setResult(u"select"_s, sample());
    QCOMPARE(opened.count(), 1);
    QCOMPARE(q.recNo(), 0);
    // Row 3 is key 4; after the descending key sort it is row 0, and the bookmark taken before the
    // sort still finds it there.
    QVERIFY(q.setRecNo(3));
    const QVariant mark = q.bookmark();
    QVERIFY(q.sort(u"MoneyIndex DESC"_s)); // the current row follows the sort
    QCOMPARE(q.fieldValue(u"MoneyIndex"_s).toInt(), 4);
    QCOMPARE(q.recNo(), 0);
    QVERIFY(q.first());
    QVERIFY(q.gotoBookmark(mark));
    QCOMPARE(q.recNo(), 0);
    int seen = 0;
    // Walking from first to eof visits each of the four rows once.
    for (q.first(); !q.eof(); q.next())
        ++seen;
    QCOMPARE(seen, 4);
    q.close();
    QVERIFY(!q.isOpen());
    QCOMPARE(q.recordCount(), 0);
}

void TestRecordSet::tsv()
{
    TRecordSet rows;
    rows.setFields({{u"A"_s, QMetaType::QString, false}, {u"B"_s, QMetaType::Double, false}});
    // Tab, newline and backslash inside a value are written as backslash-t, backslash-n and a
    // doubled backslash, so each record stays on one line.
    rows.appendRow({u"x\ty\nz\\"_s, 1234.5});
    // A null becomes an empty field, and 1e21 is written in full digits, not in exponent form.
    rows.appendRow({QVariant(), 1e21});
    QCOMPARE(ToTsv(rows), u"A\tB\nx\\ty\\nz\\\\\t1234.5\n\t1000000000000000000000\n"_s);
    // A field list limits the output, header included, to those columns.
    QCOMPARE(ToTsv(rows, {u"B"_s}), u"B\n1234.5\n1000000000000000000000\n"_s);
}

// Texts are kept as the database's UTF-8 bytes whatever else the column holds.
void TestRecordSet::storedTexts_data()
{
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("kind");
    QTest::newRow("texts") << QVariantList{u"财务收入"_s, u""_s, u"O'Brien\t\n"_s} << int(TColumnData::Text);
    QTest::newRow("texts with nulls") << QVariantList{QVariant(), u"现金"_s, QVariant(), u"x"_s}
                                      << int(TColumnData::Text);
    QTest::newRow("only nulls") << QVariantList{QVariant(), QVariant()} << int(TColumnData::Empty);
    QTest::newRow("text then number") << QVariantList{u"12"_s, qlonglong(12), QVariant(), 2.5}
                                      << int(TColumnData::Mixed);
    QTest::newRow("number then text") << QVariantList{qlonglong(7), u"七"_s} << int(TColumnData::Mixed);
    QTest::newRow("integers then reals") << QVariantList{qlonglong(1), QVariant(), 2.25} << int(TColumnData::Real);
}

void TestRecordSet::storedTexts()
{
    QFETCH(QVariantList, values);
    QFETCH(int, kind);
    TRecordSet rows;
    // The column is declared without a type, so the kind compared below comes from the appended
    // values.
    rows.setFields({{u"V"_s, QMetaType::UnknownType, false}});
    for (const QVariant &v : values)
        rows.appendRow({v});
    rows.finishAppending();
    QCOMPARE(int(rows.kind(0)), kind);
    QCOMPARE(rows.recordCount(), int(values.size()));
    for (int r = 0; r < rows.recordCount(); ++r) {
        const QVariant &v = values.at(r);
        QCOMPARE(rows.isNull(r, 0), v.isNull());
        if (kind == TColumnData::Real && !v.isNull())
            QCOMPARE(rows.value(r, 0).toDouble(), v.toDouble());
        else
            QCOMPARE(rows.value(r, 0), v);
        // Every string keeps its text, and in a Text column its stored bytes can also be read in
        // place through textView.
        if (v.typeId() == QMetaType::QString) {
            QCOMPARE(rows.text(r, 0), v.toString());
            const QUtf8StringView view = rows.columnData(0).textView(std::size_t(r));
            if (kind == TColumnData::Text) {
                QCOMPARE(view.toString(), v.toString());
                // NUL-terminated, so the bytes can go to C interfaces as they are.
                QCOMPARE(view.data()[view.size()], char8_t(0));
            }
        }
    }
}

void TestRecordSet::keepRowsCompactsTexts()
{
    TRecordSet rows;
    rows.setFields({{u"MoneyIndex"_s, QMetaType::LongLong, true}, {u"MoneyUser"_s, QMetaType::QString, false}});
    const QStringList users{u"张三"_s, QString(), u"李四的店"_s, u""_s, u"Wang"_s, QString(), u"赵"_s};
    for (int i = 0; i < users.size(); ++i)
        rows.appendRow({qlonglong(i + 1), users.at(i).isNull() ? QVariant() : QVariant(users.at(i))});
    rows.finishAppending();
    // Keys 2 and 5 are dropped; the empty text of key 4 and the null of key 6 must stay distinct
    // after compaction.
    std::vector<bool> keep{true, false, true, true, false, true, true};
    rows.keepRows(keep);
    QCOMPARE(keys(rows), (QList<int>{1, 3, 4, 6, 7}));
    QCOMPARE(rows.value(0, 1).toString(), u"张三"_s);
    QCOMPARE(rows.value(1, 1).toString(), u"李四的店"_s);
    QVERIFY(!rows.isNull(2, 1));
    QCOMPARE(rows.value(2, 1).toString(), QString());
    // Row 3 is now key 6, whose user was null.
    QVERIFY(rows.isNull(3, 1));
    QCOMPARE(rows.value(4, 1).toString(), u"赵"_s);
    // The texts still sort, and rows can be added after the compaction.
    QVERIFY(rows.sort(u"MoneyUser DESC"_s));
    QCOMPARE(keys(rows), (QList<int>{7, 3, 1, 4, 6})); // by code point: 赵 李 张, then empty, null last
    rows.appendRow({qlonglong(8), u"末"_s});
    QVERIFY(rows.sort(QString()));
    // Key 8 was appended last, so restoring fetched order puts it at row 5, after the five kept
    // rows.
    QCOMPARE(rows.value(5, 1).toString(), u"末"_s);
}

QTEST_GUILESS_MAIN(TestRecordSet)
#include "tst_recordset.moc"
