/*
 * Stores a query result column by column and presents it as rows in a sortable order. TColumnData
 * keeps each column in the narrowest storage that fits what was appended: integers, reals, packed
 * UTF-8 text, or variants once kinds mix, plus a null bitmap created at the first null. TRecordSet
 * holds one column per field and m_order, which maps each displayed row to its fetched row, so a
 * sort only permutes indices. Readers append one cell per column, call endRow for each row and
 * call finishAppending at the end. TQuery wraps a record set with a current row and uses bookmarks
 * to follow that row across a sort.
 */
#include "RecordSet.h"

#include "SqlText.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

// --- one column -----------------------------------------------------------------------------

QVariant TColumnData::get(std::size_t row) const
{
    // Checked first because a null cell still has a padded slot in the typed array (see fillTo),
    // and that padding must not be returned as data.
    if (isNull(row))
        return QVariant();
    switch (m_kind) {
    case Integer:
        return QVariant(qlonglong(m_ints[row]));
    case Real:
        return QVariant(m_reals[row]);
    case Text:
        return QVariant(textView(row).toString());
    case Mixed:
        return m_variants[row];
    case Empty:
        break;
    }
    return QVariant();
}

// In a Mixed column a text cell gives 0 rather than QVariant's parse, so "12" stored as text
// counts 0 here, as it would in a Text column.
double TColumnData::number(std::size_t row) const
{
    if (isNull(row))
        return 0.0;
    switch (m_kind) {
    case Integer:
        return double(m_ints[row]);
    case Real:
        return m_reals[row];
    case Mixed: {
        const QVariant &v = m_variants[row];
        return v.typeId() == QMetaType::QString ? 0.0 : v.toDouble();
    }
    default:
        return 0.0;
    }
}

QUtf8StringView TColumnData::textView(std::size_t row) const
{
    if (m_kind != Text || isNull(row))
        return {};
    const std::size_t start = textStart(row);
    // The length leaves out the trailing NUL: with "ab" then "c", m_bytes is a,b,NUL,c,NUL and
    // m_ends is 3,5, so row 1 starts at 3 and has length 5-3-1 = 1.
    return QUtf8StringView(m_bytes.data() + start, qsizetype(m_ends[row] - start - 1));
}

QString TColumnData::text(std::size_t row) const
{
    if (isNull(row))
        return QString();
    switch (m_kind) {
    case Text:
        return textView(row).toString();
    case Integer:
        return QString::number(m_ints[row]);
    case Real:
        return SqlText::PlainNumber(m_reals[row]);
    case Mixed:
        return m_variants[row].toString();
    case Empty:
        break;
    }
    return QString();
}

// Pads or truncates the storage of the current kind to exactly rows slots, so every row, including
// a null one, has an entry at its own index.
void TColumnData::fillTo(std::size_t rows)
{
    switch (m_kind) {
    case Integer:
        m_ints.resize(rows);
        break;
    case Real:
        m_reals.resize(rows);
        break;
    case Text:
        // Each missing text row gets a lone NUL and its end offset, so textStart keeps working for
        // the rows after it.
        while (m_ends.size() < rows) {
            m_bytes.push_back('\0');
            m_ends.push_back(quint32(m_bytes.size()));
        }
        m_ends.resize(rows);
        // When rows is smaller, as after keep, the byte buffer is cut just past the last kept
        // row's NUL.
        m_bytes.resize(m_ends.empty() ? 0 : m_ends.back());
        break;
    case Mixed:
        m_variants.resize(rows);
        break;
    case Empty:
        break;
    }
}

// Each row is read through get before the typed storage is dropped, so nulls become invalid
// variants and m_null stays as it was.
void TColumnData::becomeMixed()
{
    std::vector<QVariant> variants;
    variants.reserve(m_size);
    for (std::size_t r = 0; r < size(); ++r)
        variants.push_back(get(r));
    m_variants = std::move(variants);
    m_ints = {};
    m_reals = {};
    m_bytes = {};
    m_ends = {};
    m_kind = Mixed;
}

// Only Integer and Real are reserved; other kinds grow as cells arrive.
void TColumnData::reserve(std::size_t rows, Kind kind)
{
    if (kind == Integer)
        m_ints.reserve(rows);
    else if (kind == Real)
        m_reals.reserve(rows);
}

// The bitmap is made on the first null with false for every earlier row. For an Empty column
// fillTo does nothing, and the first value later pads the typed storage.
void TColumnData::appendNull()
{
    if (m_null.empty())
        m_null.assign(m_size, false);
    m_null.push_back(true);
    ++m_size;
    fillTo(m_size);
}

void TColumnData::appendInteger(qint64 value)
{
    // An Empty column becomes Integer, and fillTo gives any earlier null rows a 0 slot.
    if (m_kind == Empty) {
        m_kind = Integer;
        fillTo(size());
    }
    // A Real column takes integers as reals instead of turning Mixed.
    if (m_kind == Real) {
        appendReal(double(value));
        return;
    }
    // A Text column is converted to variants and the integer is appended as a qlonglong variant.
    if (m_kind != Integer) {
        if (m_kind != Mixed)
            becomeMixed();
        appendedValue();
        m_variants.emplace_back(qlonglong(value));
        return;
    }
    appendedValue();
    m_ints.push_back(value);
}

void TColumnData::appendReal(double value)
{
    if (m_kind == Empty) {
        m_kind = Real;
        fillTo(size());
    }
    // Example: after 1 and 2, appending 2.5 leaves reals 1.0, 2.0, 2.5 and the column reports
    // Real.
    if (m_kind == Integer) {
        // A column of numbers that turns out to hold reals: all of it becomes real.
        m_reals.assign(m_ints.begin(), m_ints.end());
        m_ints = {};
        m_kind = Real;
    }
    if (m_kind != Real) {
        if (m_kind != Mixed)
            becomeMixed();
        appendedValue();
        m_variants.emplace_back(value);
        return;
    }
    appendedValue();
    m_reals.push_back(value);
}

void TColumnData::appendText(const char *bytes, qsizetype size)
{
    // A negative size means the caller passed a NUL-terminated string.
    if (size < 0)
        size = qsizetype(std::strlen(bytes));
    if (m_kind == Empty) {
        m_kind = Text;
        fillTo(this->size());
    }
    // Offsets are 32-bit: a column past 4 GB of text keeps its cells as variants instead.
    if (m_kind == Text && m_bytes.size() + std::size_t(size) + 1 > std::numeric_limits<quint32>::max())
        becomeMixed();
    if (m_kind != Text) {
        if (m_kind != Mixed)
            becomeMixed();
        appendedValue();
        m_variants.emplace_back(QString::fromUtf8(bytes, size));
        return;
    }
    appendedValue();
    // The bytes, one NUL and the new end offset are appended in that order, so m_ends[row] always
    // points just past the row's NUL.
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    m_bytes.push_back('\0');
    m_ends.push_back(quint32(m_bytes.size()));
}

void TColumnData::appendText(const QString &value)
{
    // Converted to UTF-8 once so the overload below stores the same bytes a reader would pass.
    const QByteArray bytes = value.toUtf8();
    appendText(bytes.constData(), bytes.size());
}

void TColumnData::append(const QVariant &value)
{
    // Invalid and null variants both become null cells.
    if (!value.isValid() || value.isNull()) {
        appendNull();
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        // Bool, ULongLong, UShort and other unlisted types do not take this path; values passed
        // through StoredForm arrive as qlonglong, double or QString instead.
        appendInteger(value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        appendReal(value.toDouble());
        return;
    case QMetaType::QString:
        appendText(value.toString());
        return;
    default:
        break;
    }
    // Any other type makes the column Mixed: an Empty column is only padded, any other column has
    // its cells converted first.
    if (m_kind != Mixed) {
        if (m_kind == Empty) {
            m_kind = Mixed;
            fillTo(size());
        } else {
            becomeMixed();
        }
    }
    appendedValue();
    m_variants.push_back(value);
}

// Compacts in place: r reads and out writes, with out never ahead of r. flags needs an entry for
// every stored row.
void TColumnData::keep(const std::vector<bool> &flags)
{
    std::size_t out = 0;
    std::size_t byteOut = 0;
    std::size_t textEnd = 0; // where row r's text begins in the buffer as it was
    for (std::size_t r = 0; r < size(); ++r) {
        // start is the previous row's end in the old buffer, read before m_ends[r] is overwritten
        // at a lower index.
        const std::size_t start = textEnd;
        if (m_kind == Text)
            textEnd = m_ends[r];
        if (!flags[r])
            continue;
        switch (m_kind) {
        case Integer:
            m_ints[out] = m_ints[r];
            break;
        case Real:
            m_reals[out] = m_reals[r];
            break;
        case Text: {
            // Moving down only: the kept bytes never overtake the ones still to be read.
            const std::size_t length = textEnd - start;
            // Example: "ab","c","d" with ends 3,5,7, keeping rows 0 and 2: row 0 stays at 0..3
            // with end 3, and row 2 moves from 5 to 3 with end 5.
            std::memmove(m_bytes.data() + byteOut, m_bytes.data() + start, length);
            byteOut += length;
            m_ends[out] = quint32(byteOut);
            break;
        }
        case Mixed:
            // Moved, not copied; the slot left behind is cut off by fillTo below.
            m_variants[out] = std::move(m_variants[r]);
            break;
        case Empty:
            break;
        }
        if (!m_null.empty())
            m_null[out] = m_null[r];
        ++out;
    }
    if (!m_null.empty())
        m_null.resize(out);
    m_size = out;
    // Shrinks the typed storage to the kept rows.
    fillTo(out);
}

namespace {

// A null sorts before any value (null against a value gives -1, two nulls 0). Two numbers,
// booleans included, compare by value; anything else compares as text without case.
int compareVariants(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    const auto isNumber = [](const QVariant &v) {
        switch (v.typeId()) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
        case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::Float:
        case QMetaType::Bool:
            return true;
        default:
            return false;
        }
    };
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return a.toString().compare(b.toString(), Qt::CaseInsensitive);
}

} // namespace

// Uses the same null rule as compareVariants, so both sort paths put nulls in the same place.
int TColumnData::compare(std::size_t a, std::size_t b) const
{
    if (isNull(a) || isNull(b))
        return int(!isNull(a)) - int(!isNull(b));
    switch (m_kind) {
    case Integer:
        return m_ints[a] < m_ints[b] ? -1 : (m_ints[a] > m_ints[b] ? 1 : 0);
    case Real:
        return m_reals[a] < m_reals[b] ? -1 : (m_reals[a] > m_reals[b] ? 1 : 0);
    case Text:
        return QAnyStringView::compare(textView(a), textView(b), Qt::CaseInsensitive);
    case Mixed:
        return compareVariants(m_variants[a], m_variants[b]);
    case Empty:
        break;
    }
    return 0;
}

// --- the record set ------------------------------------------------------------------------

void TRecordSet::clear()
{
    // Leaves no fields and no columns, so setFields has to come before rows are appended again.
    m_fields.clear();
    m_columns.clear();
    m_order.clear();
    m_sortOrder.clear();
    m_keyColumn = -1;
}

QMetaType::Type TRecordSet::StoredType(QMetaType::Type type)
{
    switch (type) {
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return QMetaType::QString;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULongLong:
    case QMetaType::Long:
        return QMetaType::LongLong;
    case QMetaType::Float:
        return QMetaType::Double;
    default:
        return type;
    }
}

QVariant TRecordSet::StoredForm(const QVariant &v)
{
    if (v.isNull())
        return v;
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(u"yyyy-MM-dd"_s);
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime t = v.toDateTime();
        // A midnight datetime is written with the date pattern alone, so it compares equal to a
        // date cell of the same day.
        return t.time() == QTime(0, 0) ? t.date().toString(u"yyyy-MM-dd"_s) : t.toString(u"yyyy-MM-dd HH:mm:ss"_s);
    }
    // LongLong, Double and QString themselves fall to the default and are returned unchanged.
    switch (StoredType(QMetaType::Type(v.typeId()))) {
    case QMetaType::LongLong:
        return QVariant(v.toLongLong()); // booleans as 1 and 0
    case QMetaType::Double:
        return QVariant(v.toDouble());
    default:
        return v;
    }
}

void TRecordSet::inferTypes()
{
    // Computed columns carry no declared type: take it from what they hold.
    for (int c = 0; c < fieldCount(); ++c) {
        Field &f = m_fields[c];
        // Fields with a declared type keep it; only UnknownType fields are inferred.
        if (f.type != QMetaType::UnknownType)
            continue;
        switch (m_columns[std::size_t(c)].kind()) {
        case TColumnData::Integer:
            f.type = QMetaType::LongLong;
            break;
        case TColumnData::Real:
            f.type = QMetaType::Double;
            break;
        // Text, Mixed and Empty columns are all given QString.
        default:
            f.type = QMetaType::QString;
            break;
        }
    }
}

void TRecordSet::finishAppending()
{
    inferTypes();
    chooseKeyField();
}

void TRecordSet::setFields(const QList<Field> &fields)
{
    // Drops any earlier rows and order, then adds one empty column per field.
    clear();
    m_fields = fields;
    m_columns.resize(std::size_t(fields.size()));
    chooseKeyField();
}

void TRecordSet::appendRow(const QList<QVariant> &values)
{
    // Missing trailing values are appended as nulls and extra values are ignored, so every column
    // stays the same length.
    for (int c = 0; c < fieldCount(); ++c)
        m_columns[std::size_t(c)].append(c < values.size() ? values.at(c) : QVariant());
    // The new row is added at the end of the current order, even after a sort.
    endRow();
}

int TRecordSet::addRealField(const QString &name, const std::vector<double> &values)
{
    // The new column has one row per value; it does not touch m_order, so values should match the
    // fetched row count.
    TColumnData column;
    column.reserve(values.size(), TColumnData::Real);
    for (double v : values)
        column.appendReal(v);
    m_columns.push_back(std::move(column));
    m_fields.append(Field{name, QMetaType::Double, false});
    return fieldCount() - 1;
}

void TRecordSet::removeField(int column)
{
    if (column < 0 || column >= fieldCount())
        return;
    // The key is remembered by name because erasing a field shifts the indices after it.
    const QString key = keyField();
    m_fields.removeAt(column);
    m_columns.erase(m_columns.begin() + column);
    m_keyColumn = fieldIndex(key);
    // With no key field before, -1 is set directly instead of depending on a name lookup.
    if (key.isEmpty())
        m_keyColumn = -1;
}

void TRecordSet::keepRows(const std::vector<bool> &flags)
{
    for (TColumnData &c : m_columns)
        c.keep(flags);
    // Without columns the row count comes from the flags.
    const std::size_t rows = m_columns.empty() ? std::size_t(std::count(flags.begin(), flags.end(), true))
                                               : m_columns.front().size();
    m_order.resize(rows);
    // The order restarts from fetched order, so the sort label is cleared with it.
    resetOrder();
    m_sortOrder.clear();
}

QStringList TRecordSet::fieldNames() const
{
    QStringList names;
    names.reserve(m_fields.size());
    for (const Field &f : m_fields)
        names.append(f.name);
    return names;
}

int TRecordSet::fieldIndex(const QString &name) const
{
    // A linear scan; the first name that matches without case wins.
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant TRecordSet::value(int row, int column) const
{
    if (row < 0 || row >= recordCount() || column < 0 || column >= fieldCount())
        return QVariant();
    // row is a position in the current order and is mapped to a fetched row before the read.
    return m_columns[std::size_t(column)].get(std::size_t(m_order[std::size_t(row)]));
}

QVariant TRecordSet::fetchedValue(int fetchedRow, int column) const
{
    if (fetchedRow < 0 || fetchedRow >= recordCount() || column < 0 || column >= fieldCount())
        return QVariant();
    return m_columns[std::size_t(column)].get(std::size_t(fetchedRow));
}

QVariant TRecordSet::value(int row, const QString &fieldName) const
{
    return value(row, fieldIndex(fieldName));
}

double TRecordSet::number(int row, int column) const
{
    if (row < 0 || row >= recordCount() || column < 0 || column >= fieldCount())
        return 0.0;
    return m_columns[std::size_t(column)].number(std::size_t(m_order[std::size_t(row)]));
}

TColumnData::Kind TRecordSet::kind(int column) const
{
    return column < 0 || column >= fieldCount() ? TColumnData::Empty : m_columns[std::size_t(column)].kind();
}

bool TRecordSet::isNull(int row, int column) const
{
    // An index out of range reads as null.
    if (row < 0 || row >= recordCount() || column < 0 || column >= fieldCount())
        return true;
    return m_columns[std::size_t(column)].isNull(std::size_t(m_order[std::size_t(row)]));
}

QString TRecordSet::text(int row, int column) const
{
    if (row < 0 || row >= recordCount() || column < 0 || column >= fieldCount())
        return QString();
    return m_columns[std::size_t(column)].text(std::size_t(m_order[std::size_t(row)]));
}

bool TRecordSet::sort(const QString &order)
{
    const QString s = order.trimmed();
    if (s.isEmpty()) {
        resetOrder();
        m_sortOrder.clear();
        return true;
    }
    QString name = s;
    bool descending = false;
    // Example: "Amount desc" gives name "Amount" and descending; chopped(5) removes " DESC".
    if (s.endsWith(u" DESC"_s, Qt::CaseInsensitive)) {
        name = s.chopped(5).trimmed();
        descending = true;
    } else if (s.endsWith(u" ASC"_s, Qt::CaseInsensitive)) {
        name = s.chopped(4).trimmed();
    }
    const int column = fieldIndex(name);
    // Returning before resetOrder leaves the current order untouched for an unknown field.
    if (column < 0)
        return false;
    // Starting from fetched order makes the stable sort break ties by fetched row rather than by
    // an earlier sort.
    resetOrder();
    const TColumnData &data = m_columns[std::size_t(column)];
    if (data.kind() == TColumnData::Text) {
        // Texts are converted once for the sort rather than at every comparison.
        std::vector<QString> texts(data.size());
        for (std::size_t r = 0; r < texts.size(); ++r)
            texts[r] = data.textView(r).toString();
        std::stable_sort(m_order.begin(), m_order.end(), [&](int x, int y) {
            const std::size_t a = std::size_t(x), b = std::size_t(y);
            int c;
            if (data.isNull(a) || data.isNull(b))
                c = int(!data.isNull(a)) - int(!data.isNull(b));
            else
                c = texts[a].compare(texts[b], Qt::CaseInsensitive);
            // Descending reverses every comparison, so nulls come last.
            return descending ? c > 0 : c < 0;
        });
    } else {
        std::stable_sort(m_order.begin(), m_order.end(), [&](int x, int y) {
            const int c = data.compare(std::size_t(x), std::size_t(y));
            return descending ? c > 0 : c < 0;
        });
    }
    // The label keeps the name as the caller wrote it, not the field's own spelling.
    m_sortOrder = descending ? name + u" DESC"_s : name;
    return true;
}

QString TRecordSet::keyField() const
{
    return m_keyColumn >= 0 ? m_fields.at(m_keyColumn).name : QString();
}

void TRecordSet::setKeyField(const QString &name)
{
    // An unknown name gives -1, so bookmarks fall back to fetched row numbers.
    m_keyColumn = fieldIndex(name);
}

QVariant TRecordSet::bookmark(int row) const
{
    if (row < 0 || row >= recordCount())
        return {};
    if (m_keyColumn < 0)
        return m_order[std::size_t(row)];
    return value(row, m_keyColumn);
}

int TRecordSet::findBookmark(const QVariant &bookmark) const
{
    if (!bookmark.isValid() || bookmark.isNull())
        return -1;
    // The fast path is taken only when the bookmark equals its own integer form: 42 or "42"
    // qualify, while 42.5 does not and goes to the general loop.
    if (m_keyColumn >= 0 && m_columns[std::size_t(m_keyColumn)].kind() == TColumnData::Integer
        && compareVariants(QVariant(bookmark.toLongLong()), bookmark) == 0) {
        // The usual key: compare integers without making a variant per row.
        const TColumnData &keys = m_columns[std::size_t(m_keyColumn)];
        const qint64 wanted = bookmark.toLongLong();
        // The scan follows the current order, so the result is a displayed row.
        for (int r = 0; r < recordCount(); ++r) {
            const std::size_t f = std::size_t(m_order[std::size_t(r)]);
            if (!keys.isNull(f) && keys.integer(f) == wanted)
                return r;
        }
        return -1;
    }
    for (int r = 0; r < recordCount(); ++r) {
        const QVariant v = m_keyColumn < 0 ? QVariant(m_order[std::size_t(r)]) : value(r, m_keyColumn);
        // compareVariants makes this match numbers by value and texts without case.
        if (!v.isNull() && compareVariants(v, bookmark) == 0)
            return r;
    }
    return -1;
}

void TRecordSet::chooseKeyField()
{
    m_keyColumn = -1;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).autoValue) {
            m_keyColumn = i;
            return;
        }
    }
    // Reached only when no field is auto-numbered; a name such as "CustomerIndex" matches.
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).name.endsWith(u"Index"_s, Qt::CaseInsensitive)) {
            m_keyColumn = i;
            return;
        }
    }
}

void TRecordSet::resetOrder()
{
    // With no columns the current size is kept, which relies on the caller sizing m_order, as
    // keepRows does.
    const std::size_t rows = m_columns.empty() ? m_order.size() : m_columns.front().size();
    m_order.resize(rows);
    for (std::size_t i = 0; i < rows; ++i)
        m_order[i] = int(i);
}

// ---------------------------------------------------------------------------

QString TsvCell(const QVariant &value)
{
    // Bool cells are written as 1 or 0 and dates through SqlText::DateText; other values are
    // escaped as text.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return SqlText::PlainNumber(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? u"1"_s : u"0"_s;
    case QMetaType::QDate:
        return SqlText::DateText(value.toDate());
    default:
        break;
    }
    QString text = value.toString();
    // Backslashes are escaped first so the backslashes added by the later replacements are not
    // doubled.
    text.replace(u'\\', u"\\\\"_s);
    text.replace(u'\t', u"\\t"_s);
    text.replace(u'\n', u"\\n"_s);
    text.replace(u'\r', u"\\r"_s);
    return text;
}

QString ToTsv(const TRecordSet &rows, const QStringList &fields)
{
    QList<int> columns;
    QStringList header;
    if (fields.isEmpty()) {
        for (int c = 0; c < rows.fieldCount(); ++c) {
            columns << c;
            header << rows.field(c).name;
        }
    } else {
        for (const QString &f : fields) {
            // An unknown name gives -1, which value() reads as null, so its column is written
            // empty under the requested header.
            columns << rows.fieldIndex(f);
            header << f;
        }
    }
    QString out = header.join(u'\t') + u'\n';
    for (int r = 0; r < rows.recordCount(); ++r) {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (i)
                out += u'\t';
            out += TsvCell(rows.value(r, columns.at(i)));
        }
        out += u'\n';
    }
    return out;
}

// ---------------------------------------------------------------------------

TQuery::TQuery(QObject *parent)
    : QObject(parent)
{
}

bool TQuery::setRecNo(int row)
{
    if (!m_open || row < 0 || row >= recordCount())
        return false;
    // currentChanged is emitted only when the row really changes.
    if (row != m_current) {
        m_current = row;
        Q_EMIT currentChanged(row);
    }
    return true;
}

bool TQuery::next()
{
    if (eof())
        return false;
    // Moving past the last row still emits: from row 2 of 3, m_current becomes 3, eof holds and
    // false is returned.
    m_current += 1;
    Q_EMIT currentChanged(m_current);
    return !eof();
}

QVariant TQuery::fieldValue(const QString &name) const
{
    if (eof())
        return {};
    return m_rows.value(m_current, name);
}

QVariant TQuery::bookmark() const
{
    return eof() ? QVariant() : m_rows.bookmark(m_current);
}

bool TQuery::gotoBookmark(const QVariant &bookmark)
{
    const int row = m_rows.findBookmark(bookmark);
    return row >= 0 && setRecNo(row);
}

bool TQuery::sort(const QString &order)
{
    if (!m_open)
        return false;
    // Taken before the sort so the current record can be found at its new position.
    const QVariant mark = bookmark();
    if (!m_rows.sort(order))
        return false;
    const int row = m_rows.findBookmark(mark);
    // If the record is not found, the current row becomes the first row, or -1 when there are no
    // rows.
    m_current = row >= 0 ? row : (recordCount() > 0 ? 0 : -1);
    Q_EMIT sorted();
    Q_EMIT currentChanged(m_current);
    return true;
}

void TQuery::close()
{
    const bool wasOpen = m_open;
    // State is cleared before closed is emitted, so handlers see the query as closed.
    m_open = false;
    m_stamp = TDataStamp();
    m_current = -1;
    m_rows.clear();
    if (wasOpen)
        Q_EMIT closed();
}

void TQuery::setResult(const QString &sql, TRecordSet rows, const TDataStamp &stamp)
{
    m_sql = sql;
    m_rows = std::move(rows);
    m_stamp = stamp;
    // Reset here; a reused result is marked separately through setReused.
    m_reused = false;
    m_open = true;
    m_current = m_rows.recordCount() > 0 ? 0 : -1;
    // opened comes before currentChanged, and both are emitted even for an empty result (row -1).
    Q_EMIT opened();
    Q_EMIT currentChanged(m_current);
}

double ColumnSum(const TRecordSet &rows, int column)
{
    const TColumnData &data = rows.columnData(column);
    long double sum = 0;
    for (std::size_t r = 0; r < std::size_t(rows.recordCount()); ++r)
        sum += data.kind() == TColumnData::Mixed ? data.get(r).toDouble() : data.number(r);
    return double(sum);
}
