/*
 * Shows a TQuery's records in a QTableView with its own header, row indicator, footer and a
 * horizontal scroll bar under the footer. Columns live in m_columns beside parallel lists of
 * design widths, width-chosen flags, sort markers, resolved field indices and cached sums, which
 * AddColumn and ClearColumns grow and clear together; header sections use the same logical index.
 * The query leads: its opened, closed, sorted and currentChanged signals reset the row count,
 * reorder rows and move the selection, while m_syncing keeps the view's own current-row change
 * from writing back. Title clicks cycle a column through ascending, descending and no order.
 * Widths, visibility and order outlive ClearColumns in m_stored, and can be saved to or loaded
 * from an INI section without touching the file's other sections.
 */
#include "ReportGrid.h"

#include "RecordSet.h"
#include "ReportGridParts.h"
#include "SqlText.h"

#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QPalette>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

// Unselected rows alternate: even record numbers use the tooltip base colour and odd ones a fixed
// light blue.
QColor StripedRowColor(int recordNumber, bool selected, const QPalette &palette)
{
    if (selected)
        return palette.color(QPalette::Active, QPalette::Highlight);
    if (recordNumber % 2 != 0)
        return QColor(166, 202, 240);
    return palette.color(QPalette::Active, QPalette::ToolTipBase);
}

// ---------------------------------------------------------------------------
// Cell texts

namespace {

} // namespace

QStringList TitleWords(const QString &title)
{
    // A title "Group|Name" gives a group word and a column word; empty pieces are dropped, so
    // "|Name" gives one word. Two or more words make a column part of a group, whose caption is
    // the first word; the header label uses the last.
    return title.split(u'|', Qt::SkipEmptyParts);
}

// ---------------------------------------------------------------------------
// The layout file: a small INI reader/writer that keeps the sections it does not touch.

namespace {

struct IniText
{
    // The file's lines with their line ends removed.
    QStringList lines;
    // The line end used when writing back: "\n" unless the file holds any "\r\n".
    QString eol = u"\n"_s;
};

IniText ReadIni(const QString &fileName)
{
    IniText ini;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return ini;
    QString text = QString::fromUtf8(file.readAll());
    // A leading byte-order mark is dropped, so a section header on the first line is still
    // recognised.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // A single CRLF anywhere makes the whole file be written back with CRLF.
    if (text.contains(u"\r\n"_s))
        ini.eol = u"\r\n"_s;
    ini.lines = text.split(u'\n');
    // A final newline leaves an empty last piece; dropping it keeps each rewrite from adding a
    // blank line at the end.
    if (!ini.lines.isEmpty() && ini.lines.constLast().isEmpty())
        ini.lines.removeLast();
    for (QString &line : ini.lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return ini;
}

bool SectionName(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    // Spaces around the header are allowed and text after "]" is ignored; "[Grid" without "]" is
    // not a header.
    if (!t.startsWith(u'['))
        return false;
    const qsizetype end = t.indexOf(u']');
    if (end < 0)
        return false;
    *name = t.mid(1, end - 1).trimmed();
    return true;
}

using IniEntries = QList<QPair<QString, QString>>;

IniEntries ReadSection(const IniText &ini, const QString &section)
{
    IniEntries entries;
    bool inside = false;
    bool found = false;
    for (const QString &line : ini.lines) {
        QString name;
        if (SectionName(line, &name)) {
            // A later section of the same name is never read, even when it follows straight after
            // the first.
            if (found && inside)
                break; // the first section of that name counts
            inside = name.compare(section, Qt::CaseInsensitive) == 0;
            found = found || inside;
            continue;
        }
        if (!inside)
            continue;
        const QString t = line.trimmed();
        // Blank lines and lines starting with ";" or "#" are comments.
        if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#'))
            continue;
        const qsizetype eq = t.indexOf(u'=');
        // A line without "=", or with "=" first (an empty key), is skipped.
        if (eq <= 0)
            continue;
        QString value = t.mid(eq + 1).trimmed();
        // One pair of surrounding double quotes is removed: key="a,b" gives a,b, and a lone quote
        // stays.
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        // Duplicate keys are all returned, in file order; the caller decides which one counts.
        entries.append({ t.left(eq).trimmed(), value });
    }
    return entries;
}

// Erases the section (wherever it occurs) and writes it again with `entries`, in the place
// of its first occurrence or at the end.
bool WriteSection(const QString &fileName, const QString &section, const IniEntries &entries)
{
    // A missing or unreadable file gives no lines, so the result is just the new section.
    const IniText ini = ReadIni(fileName);
    QStringList out;
    qsizetype insertAt = -1;
    bool skipping = false;
    for (const QString &line : ini.lines) {
        QString name;
        if (SectionName(line, &name)) {
            // Every occurrence of the section, matched without regard to case, is dropped together
            // with its lines up to the next header.
            skipping = name.compare(section, Qt::CaseInsensitive) == 0;
            if (skipping) {
                // insertAt is the place in the output where the first occurrence stood.
                if (insertAt < 0)
                    insertAt = out.size();
                continue;
            }
        }
        if (!skipping)
            out.append(line);
    }
    QStringList block;
    block.append(u'[' + section + u']');
    for (const auto &e : entries)
        block.append(e.first + u'=' + e.second);
    if (insertAt < 0) {
        // At the end of the file, one blank line separates the new section from the text before
        // it, unless the file is empty or already ends blank.
        if (!out.isEmpty() && !out.constLast().trimmed().isEmpty())
            out.append(QString());
        out.append(block);
    } else {
        // When written in place, a blank line follows the block if the next line has text, so the
        // next header does not run straight on.
        if (insertAt < out.size() && !out.at(insertAt).trimmed().isEmpty())
            block.append(QString());
        for (qsizetype i = 0; i < block.size(); ++i)
            out.insert(insertAt + i, block.at(i));
    }

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Every line, the last included, ends with the file's own line end.
    file.write((out.join(ini.eol) + ini.eol).toUtf8());
    return file.commit();
}

struct WaitCursor
{
    // The override cursor is set on construction and restored on destruction; copying is deleted,
    // so each set has exactly one restore.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

// ---------------------------------------------------------------------------
// The grid

TReportGrid::TReportGrid(QWidget *parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    m_model = new TReportGridModel(this);
    m_view = new TReportGridView(this);
    m_header = new TReportHeader(this, m_view);
    m_view->setHorizontalHeader(m_header);
    m_view->setVerticalHeader(new TReportIndicator(m_view));
    m_view->setModel(m_model);
    m_view->setItemDelegate(new TStripedDelegate(m_view));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setTabKeyNavigation(false);
    m_view->setWordWrap(false);
    m_view->setSortingEnabled(false);
    m_view->setCornerButtonEnabled(false);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // the grid's own bar sits under the footer
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_indicatorTitle = new TIndicatorTitle(this, m_view);
    m_view->CornerTitle = m_indicatorTitle;
    m_columnMenu = new QMenu(this);
    m_columnMenu->setObjectName(u"ColumnMenu"_s);
    // The menu is rebuilt each time it opens, so it follows the current column order and
    // visibility.
    connect(m_columnMenu, &QMenu::aboutToShow, this, &TReportGrid::FillColumnMenu);

    m_header->setSectionsMovable(true);
    m_header->setSectionsClickable(true);
    m_header->setHighlightSections(false);
    m_header->setStretchLastSection(false);
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    m_header->setSortIndicatorShown(false);
    m_header->setDefaultAlignment(Qt::AlignCenter);
    m_header->setMinimumSectionSize(8);

    m_footer = new TReportFooter(this, this);
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_hbar->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);
    layout->addWidget(m_hbar);
    // Giving focus to the grid gives it to the table.
    setFocusProxy(m_view);

    // A current-row change in the view moves the row marker, and goes to the query through
    // OnViewCurrentChanged.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        m_view->verticalHeader()->viewport()->update(); // the row marker moves
        OnViewCurrentChanged(current.isValid() ? current.row() : -1);
    });
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            Q_EMIT RowDoubleClicked(index.row());
    });
    // Keyboard activation in the view gives the same RowDoubleClicked as a double click.
    m_view->Activated = [this] {
        const QModelIndex current = m_view->currentIndex();
        if (current.isValid())
            Q_EMIT RowDoubleClicked(current.row());
    };
    m_view->GeometriesChanged = [this] {
        SyncScrollBar();
        m_footer->update();
    };
    connect(m_header, &QHeaderView::sectionClicked, this, &TReportGrid::OnSectionClicked);
    connect(m_header, &QHeaderView::sectionResized, this, &TReportGrid::OnSectionResized);
    connect(m_header, &QHeaderView::sectionMoved, this, [this] {
        m_header->viewport()->update();
        m_footer->update();
    });
    QScrollBar *inner = m_view->horizontalScrollBar();
    // The inner bar is never shown but still tracks range and value; m_hbar mirrors it in both
    // directions. setValue emits only on a change, so the two connections do not loop.
    connect(inner, &QScrollBar::rangeChanged, this, [this] { SyncScrollBar(); });
    connect(inner, &QScrollBar::valueChanged, this, [this](int value) {
        m_hbar->setValue(value);
        m_footer->update();
    });
    connect(m_hbar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);

    // Row height and fitted widths depend on the view's font, so they are set once every part
    // exists.
    ApplyFontMetrics();
}

TReportGrid::~TReportGrid()
{
    // The query's signals are cut first, so none reaches the grid while its parts are deleted.
    DetachQuery();
    // The parts call back into the grid while they go; let them go while the columns exist.
    delete m_view;
    m_view = nullptr;
    delete m_footer;
    m_footer = nullptr;
    delete m_model;
    m_model = nullptr;
}

QTableView *TReportGrid::View() const
{
    return m_view;
}

QHeaderView *TReportGrid::Header() const
{
    return m_header;
}

QWidget *TReportGrid::Footer() const
{
    return m_footer;
}

QWidget *TReportGrid::IndicatorTitle() const
{
    return m_indicatorTitle;
}

QMenu *TReportGrid::ColumnMenu() const
{
    return m_columnMenu;
}

void TReportGrid::ShowColumnMenu()
{
    // The menu opens just below the indicator title, the corner above the row markers.
    m_columnMenu->popup(m_indicatorTitle->mapToGlobal(QPoint(0, m_indicatorTitle->height())));
}

void TReportGrid::FillColumnMenu()
{
    m_columnMenu->clear();
    int visible = 0;
    // Visible columns are counted so the last visible one cannot be unchecked.
    for (int c = 0; c < ColumnCount(); ++c)
        visible += m_columns.at(c).Visible ? 1 : 0;
    for (const int c : VisualOrder()) {
        if (c < 0 || c >= ColumnCount())
            continue;
        // "Group|Name" appears in the menu as "Group - Name".
        QAction *action = m_columnMenu->addAction(TitleWords(m_columns.at(c).Title).join(u" - "_s));
        action->setCheckable(true);
        action->setChecked(m_columns.at(c).Visible);
        // The grid keeps at least one column.
        action->setEnabled(!(m_columns.at(c).Visible && visible == 1));
        // A toggle only changes visibility; the menu shows the new state the next time it opens.
        connect(action, &QAction::toggled, this, [this, c](bool on) { SetColumnVisible(c, on); });
    }
}

// --- query -----------------------------------------------------------------

void TReportGrid::SetQuery(TQuery *query)
{
    // Setting the same query again keeps its markers and connections.
    if (query == m_query)
        return;
    DetachQuery();
    m_query = query;
    m_sortColumn = -1;
    // Markers of the old query's order are dropped; the new query starts unsorted in the grid.
    std::fill(m_markers.begin(), m_markers.end(), MarkerNone);
    AttachQuery();
}

TQuery *TReportGrid::Query() const
{
    return m_query;
}

void TReportGrid::AttachQuery()
{
    if (!m_query) {
        // A null query takes the destroyed path: no connections, no rows and
        // CurrentRowChanged(-1).
        OnQueryDestroyed();
        return;
    }
    TQuery *q = m_query;
    m_queryConnections = {
        connect(q, &TQuery::opened, this, &TReportGrid::OnQueryOpened),
        connect(q, &TQuery::closed, this, &TReportGrid::OnQueryClosed),
        connect(q, &TQuery::sorted, this, &TReportGrid::OnQuerySorted),
        connect(q, &TQuery::currentChanged, this, &TReportGrid::OnQueryCurrentChanged),
        connect(q, &QObject::destroyed, this, &TReportGrid::OnQueryDestroyed),
    };
    // A query that is already open will not send opened again, so rows and the current record are
    // taken now.
    if (q->isOpen()) {
        OnQueryOpened();
        OnQueryCurrentChanged(q->recNo());
    } else {
        OnQueryClosed();
    }
}

void TReportGrid::DetachQuery()
{
    for (const QMetaObject::Connection &c : std::as_const(m_queryConnections))
        disconnect(c);
    m_queryConnections.clear();
}

void TReportGrid::OnQueryOpened()
{
    ResolveFields();
    InvalidateSums();
    // m_syncing covers SetRows, because the model reset moves the view's current index and that
    // change must not call setRecNo on the query.
    m_syncing = true;
    m_model->SetRows(m_query ? m_query->recordCount() : 0);
    m_syncing = false;
    // Keep the order the user chose by title across refreshes.
    QString name;
    // The sort is reapplied only while the marker is still set and the field can still be sorted;
    // SortFieldName also ensures the query exists.
    if (m_sortColumn >= 0 && m_sortColumn < ColumnCount() && m_markers.at(m_sortColumn) != MarkerNone
        && SortFieldName(m_sortColumn, &name)) {
        m_query->sort(m_markers.at(m_sortColumn) == MarkerAscending ? name : name + u" DESC"_s);
        m_query->first(); // a fresh result starts on its first row as shown
    }
    m_footer->update();
    m_view->viewport()->update();
}

void TReportGrid::OnQueryClosed()
{
    ResolveFields();
    InvalidateSums();
    m_syncing = true;
    m_model->SetRows(0);
    m_syncing = false;
    m_footer->update();
    Q_EMIT CurrentRowChanged(-1);
}

void TReportGrid::OnQueryDestroyed()
{
    // The connections are dropped without disconnecting, because their sender is being destroyed.
    m_queryConnections.clear();
    OnQueryClosed();
}

void TReportGrid::OnQuerySorted()
{
    // The row count is unchanged; the model reports a reorder so every cell is read again.
    m_model->RowsReordered();
    m_view->viewport()->update();
}

void TReportGrid::OnQueryCurrentChanged(int row)
{
    SelectRow(row);
    Q_EMIT CurrentRowChanged(row);
}

void TReportGrid::OnViewCurrentChanged(int row)
{
    // Changes caused by SelectRow or SetRows (m_syncing), changes with no query, and a cleared
    // selection (-1) are not passed to the query.
    if (m_syncing || !m_query || row < 0)
        return;
    m_query->setRecNo(row);
}

void TReportGrid::SelectRow(int row)
{
    QItemSelectionModel *selection = m_view->selectionModel();
    m_syncing = true;
    // A row out of range, or a grid with no columns, clears the selection; a closed query's -1
    // lands here.
    if (row < 0 || row >= m_model->rowCount() || m_model->columnCount() == 0) {
        selection->clear();
    } else {
        const QModelIndex current = selection->currentIndex();
        // The current column is kept while it is shown, so selecting a row does not jump sideways;
        // otherwise the first visible column is used.
        const int column = current.isValid() && !m_header->isSectionHidden(current.column()) ? current.column()
                                                                                             : FirstVisibleColumn();
        const QModelIndex index = m_model->index(row, column);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_view->scrollTo(index);
    }
    m_syncing = false;
}

int TReportGrid::FirstVisibleColumn() const
{
    for (int v = 0; v < m_header->count(); ++v) {
        const int logical = m_header->logicalIndex(v);
        if (!m_header->isSectionHidden(logical))
            return logical;
    }
    // With no shown section, column 0 is returned.
    return 0;
}

int TReportGrid::RowCount() const
{
    return m_model->rowCount();
}

int TReportGrid::CurrentRow() const
{
    // The current row is the query's record number, not the view's selection.
    return m_query ? m_query->recNo() : -1;
}

int TReportGrid::RowAt(const QPoint &position) const
{
    // The position is in grid coordinates. Outside the table's viewport (header, footer, scroll
    // bar) the answer is -1, and rowAt gives -1 below the last row.
    const QPoint inView = m_view->viewport()->mapFrom(this, position);
    if (!m_view->viewport()->rect().contains(inView))
        return -1;
    return m_view->rowAt(inView.y());
}

void TReportGrid::SetCurrentRow(int row)
{
    // The query moves first; its currentChanged signal then selects the row through SelectRow.
    if (m_query)
        m_query->setRecNo(row);
}

// --- columns ---------------------------------------------------------------

void TReportGrid::ClearColumns()
{
    // Before the columns go, each column's visual place, chosen width (0 when never chosen) and
    // visibility are kept under its lower-cased field name, so a column added again for that field
    // gets them back.
    for (int v = 0; v < m_header->count(); ++v) {
        const int c = m_header->logicalIndex(v);
        if (c < 0 || c >= ColumnCount())
            continue;
        TStoredColumn &stored = m_stored[m_columns.at(c).FieldName.toLower()];
        stored.position = v;
        // Places kept here are an order among these columns, not places on screen (see
        // ApplyStoredPositions).
        stored.relative = true;
        stored.width = m_widthSet.at(c) ? m_columns.at(c).Width : 0;
        stored.visible = m_columns.at(c).Visible ? 1 : 0;
    }
    // Every parallel list is cleared inside one column reset of the model.
    m_model->BeginResetColumns();
    m_columns.clear();
    m_designWidths.clear();
    m_widthSet.clear();
    m_markers.clear();
    m_fieldIndex.clear();
    m_sums.clear();
    m_sortColumn = -1;
    m_model->EndResetColumns();
    RefreshTitles();
    m_footer->update();
}

void TReportGrid::AddColumn(const TGridColumn &column)
{
    const int index = ColumnCount();
    m_model->BeginAppendColumn();
    m_columns.append(column);
    // The starting width is the larger of the given width and what the title and samples need;
    // m_designWidths keeps the given one.
    m_columns.last().Width = std::max(column.Width, FittedWidth(column));
    m_designWidths.append(column.Width);
    m_widthSet.append(false);
    m_markers.append(MarkerNone);
    // The field index stays -1 until ResolveFields below finds the field.
    m_fieldIndex.push_back(-1);
    m_sums.push_back({});
    m_model->EndAppendColumn();
    // The order matters: resolve the field, apply any stored width and visibility, size the
    // section, then reorder sections.
    ResolveFields();
    ApplyStoredLayout(index);
    ApplyColumn(index);
    ApplyStoredPositions();
    RefreshTitles();
    m_footer->update();
    // A first column on an open query: nothing could be selected without columns, so the query's
    // current record is selected now.
    if (!m_view->selectionModel()->currentIndex().isValid() && CurrentRow() >= 0)
        SelectRow(CurrentRow());
}

bool TReportGrid::AddGridColumn(const QString &fieldName, const QString &caption, int width, bool visible,
    TGridColumn::FooterType footer, const QString &displayFormat)
{
    // The field must exist in the query; otherwise no column is added and the result is false.
    if (!m_query || !m_query->hasField(fieldName))
        return false;
    TGridColumn c;
    c.FieldName = fieldName;
    c.Title = caption;
    c.Width = width;
    c.Visible = visible;
    c.Footer = footer;
    c.DisplayFormat = displayFormat;
    c.Alignment = Qt::AlignCenter;
    c.FooterColor = QColor(0, 0, 255);
    AddColumn(c);
    return true;
}

TGridColumn &TReportGrid::Column(int index)
{
    // An index out of range gives a scratch column reset on every such call, and writes to it
    // change no column.
    if (index < 0 || index >= ColumnCount()) {
        m_scratch = TGridColumn();
        return m_scratch;
    }
    return m_columns[index];
}

const TGridColumn &TReportGrid::Column(int index) const
{
    static const TGridColumn none;
    // The const overload answers an index out of range with one shared default column.
    return index < 0 || index >= ColumnCount() ? none : m_columns.at(index);
}

int TReportGrid::ColumnIndexOfField(const QString &field) const
{
    for (int i = 0; i < ColumnCount(); ++i) {
        // Matching ignores case, and the first match wins.
        if (m_columns.at(i).FieldName.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TReportGrid::UpdateColumns()
{
    ResolveFields();
    InvalidateSums();
    for (int c = 0; c < ColumnCount(); ++c) {
        // Widths chosen by a person or a layout stay; the others may grow to fit but never shrink
        // here.
        if (!m_widthSet.at(c))
            m_columns[c].Width = std::max(m_columns.at(c).Width, FittedWidth(m_columns.at(c)));
        ApplyColumn(c);
    }
    m_model->ColumnsChanged();
    RefreshTitles();
    m_footer->update();
    m_view->viewport()->update();
}

void TReportGrid::SetColumnWidth(int column, int width)
{
    // Negative widths are ignored, while 0 is accepted.
    if (column < 0 || column >= ColumnCount() || width < 0)
        return;
    // The width now counts as chosen, so font changes and UpdateColumns no longer refit it.
    m_columns[column].Width = width;
    m_widthSet[column] = true;
    ApplyColumn(column);
    m_footer->update();
}

void TReportGrid::SetColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= ColumnCount())
        return;
    m_columns[column].Visible = visible;
    ApplyColumn(column);
    RefreshTitles();
    m_footer->update();
}

void TReportGrid::ApplyColumn(int column)
{
    const TGridColumn &c = m_columns.at(column);
    // m_applying makes OnSectionResized ignore the resizes made here, so they are not recorded as
    // chosen widths.
    m_applying = true;
    const int width = std::max(c.Width, 0);
    if (c.Visible) {
        if (m_header->isSectionHidden(column))
            m_header->setSectionHidden(column, false);
        if (m_header->sectionSize(column) != width)
            m_header->resizeSection(column, width);
    } else {
        if (!m_header->isSectionHidden(column)) {
            // The size is set before hiding, and the header keeps that size for the hidden section
            // when it is shown again.
            m_header->resizeSection(column, width);
            m_header->setSectionHidden(column, true);
        }
    }
    m_applying = false;
}

void TReportGrid::OnSectionResized(int logical, int, int newSize)
{
    // Hiding a section reports a size of 0; the column keeps the width it had.
    if (!m_applying && newSize > 0 && logical >= 0 && logical < ColumnCount() && !m_header->isSectionHidden(logical)) {
        m_columns[logical].Width = newSize;
        m_widthSet[logical] = true;
    }
    m_header->viewport()->update(); // a group title spanning this column is re-centred
    m_footer->update();
}

// Logical indices from left to right as shown, hidden sections included.
QList<int> TReportGrid::VisualOrder() const
{
    QList<int> order;
    order.reserve(m_header->count());
    for (int v = 0; v < m_header->count(); ++v)
        order.append(m_header->logicalIndex(v));
    return order;
}

// Neighbouring visible columns with the same first title word form one span: "Qty|In", "Qty|Out",
// "Name" give one span "Qty" over two columns. A one-word title ends a span; a hidden column is
// skipped without ending it.
QList<TTitleSpan> TReportGrid::TitleSpans() const
{
    QList<TTitleSpan> spans;
    bool open = false;
    for (int logical : VisualOrder()) {
        if (logical < 0 || logical >= ColumnCount() || m_header->isSectionHidden(logical))
            continue;
        const QStringList words = TitleWords(m_columns.at(logical).Title);
        if (words.size() < 2) {
            open = false;
            continue;
        }
        if (open && spans.constLast().Caption == words.constFirst()) {
            spans.last().Columns.append(logical);
        } else {
            spans.append(TTitleSpan { words.constFirst(), { logical } });
            open = true;
        }
    }
    return spans;
}

int TReportGrid::TitleLevels() const
{
    // The header takes two levels as soon as any visible column has a group word.
    for (int c = 0; c < ColumnCount(); ++c) {
        if (m_columns.at(c).Visible && TitleWords(m_columns.at(c).Title).size() >= 2)
            return 2;
    }
    return 1;
}

void TReportGrid::RefreshTitles()
{
    m_header->updateGeometry();
    m_header->viewport()->update();
    m_view->RefreshGeometries();
}

void TReportGrid::ApplyFontMetrics()
{
    // A row is the font's line height plus 4 pixels: a height of 16 gives rows of 20.
    const int rowHeight = m_view->fontMetrics().height() + 4;
    m_view->verticalHeader()->setMinimumSectionSize(rowHeight);
    m_view->verticalHeader()->setDefaultSectionSize(rowHeight);
    m_footer->updateGeometry();
    RefitColumns();
    RefreshTitles();
}

void TReportGrid::RefitColumns()
{
    // Widths nobody chose follow the font: the owner's width, or what the texts need.
    for (int c = 0; c < ColumnCount(); ++c) {
        if (m_widthSet.at(c))
            continue;
        m_columns[c].Width = std::max(m_designWidths.at(c), FittedWidth(m_columns.at(c)));
        ApplyColumn(c);
    }
}

int TReportGrid::FittedWidth(const TGridColumn &column) const
{
    const QStyle *style = m_view->style();
    // The cell's text margins (as the item view draws them), the header label's inset with
    // the sort marker, and the footer's inset (see TReportHeader::DrawCell, TReportFooter).
    const int cellPad = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1) + 2;
    const int titlePad = 4 + 11 + 2;
    const int footerPad = 5 + 2;
    int width = 0;
    const QStringList words = TitleWords(column.Title);
    // Only the last word is measured, because a group word is spread over its whole span.
    if (!words.isEmpty())
        width = m_header->fontMetrics().horizontalAdvance(words.constLast()) + titlePad;
    QStringList samples;
    if (!column.SampleText.isEmpty())
        samples << column.SampleText;
    // A wide negative value in the column's format gives room for the longest likely cell.
    if (!column.DisplayFormat.isEmpty())
        samples << FormatDisplayNumber(-99999999.99, column.DisplayFormat);
    // A sum of many such values has digits more: years of a busy shop pass a thousand million.
    if (column.Footer == TGridColumn::FooterSum)
        samples << FormatDisplayNumber(-9999999999.99, column.DisplayFormat.isEmpty() ? u"0.##"_s : column.DisplayFormat);
    for (const QString &sample : std::as_const(samples)) {
        // Cell and footer may use different fonts, so the width covers the wider of the two.
        width = std::max(width, m_view->fontMetrics().horizontalAdvance(sample) + cellPad);
        width = std::max(width, m_footer->fontMetrics().horizontalAdvance(sample) + footerPad);
    }
    return width;
}

void TReportGrid::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // A font change recomputes the row height, the unchosen widths and the header geometry.
    if (event->type() == QEvent::FontChange)
        ApplyFontMetrics();
}

void TReportGrid::SyncScrollBar()
{
    const QScrollBar *inner = m_view->horizontalScrollBar();
    m_hbar->setRange(inner->minimum(), inner->maximum());
    m_hbar->setPageStep(inner->pageStep());
    m_hbar->setSingleStep(inner->singleStep());
    m_hbar->setValue(inner->value());
    // The bar shows only when the columns are wider than the viewport.
    m_hbar->setVisible(inner->maximum() > inner->minimum());
}

// --- cells -----------------------------------------------------------------

void TReportGrid::ResolveFields()
{
    // Every index is reset to -1 first, so a closed query or a missing field gives empty cells.
    m_fieldIndex.assign(std::size_t(ColumnCount()), -1);
    if (!m_query || !m_query->isOpen())
        return;
    const TRecordSet &rows = m_query->records();
    for (int c = 0; c < ColumnCount(); ++c) {
        // Row-number columns read no field and keep -1.
        if (!m_columns.at(c).RowNumber)
            m_fieldIndex[std::size_t(c)] = rows.fieldIndex(m_columns.at(c).FieldName);
    }
}

QVariant TReportGrid::CellValue(int row, int column) const
{
    if (!m_query || column < 0 || column >= ColumnCount() || row < 0 || row >= RowCount())
        return {};
    if (m_columns.at(column).RowNumber)
        return row + 1;
    // An index list shorter than the columns gives -1 instead of reading past its end.
    const int field = std::size_t(column) < m_fieldIndex.size() ? m_fieldIndex[std::size_t(column)] : -1;
    if (field < 0)
        return {};
    return m_query->records().value(row, field);
}

QString TReportGrid::CellText(int row, int column) const
{
    if (!m_query || column < 0 || column >= ColumnCount() || row < 0 || row >= RowCount())
        return QString();
    const TGridColumn &c = m_columns.at(column);
    if (c.RowNumber)
        return FormatCellValue(row + 1, c.DisplayFormat);
    const int field = std::size_t(column) < m_fieldIndex.size() ? m_fieldIndex[std::size_t(column)] : -1;
    if (field < 0)
        return QString();
    // Straight from the stored cell: only what is on screen is ever converted.
    const TRecordSet &rows = m_query->records();
    const TColumnData &data = rows.columnData(field);
    // The stored column data is indexed by fetchedRow(row), not by the shown row itself.
    const std::size_t fetched = std::size_t(rows.fetchedRow(row));
    if (data.isNull(fetched))
        return QString();
    switch (data.kind()) {
    case TColumnData::Text:
        return data.textView(fetched).toString();
    case TColumnData::Real:
        return FormatDisplayNumber(data.number(fetched), c.DisplayFormat);
    case TColumnData::Integer:
        // Integers without a format print as plain integers; with a format they go through the
        // number formatter.
        return c.DisplayFormat.isEmpty() ? QString::number(data.integer(fetched))
                                         : FormatDisplayNumber(data.number(fetched), c.DisplayFormat);
    default:
        return FormatCellValue(data.get(fetched), c.DisplayFormat);
    }
}

void TReportGrid::SetRowColorFunction(std::function<QColor(const TRecordSet &, int)> function)
{
    m_rowColor = std::move(function);
    m_view->viewport()->update();
}

QColor TReportGrid::RowTextColor(int row) const
{
    // An invalid colour from the callback, like having no callback, means black.
    if (m_rowColor && m_query && row >= 0 && row < RowCount()) {
        const QColor c = m_rowColor(m_query->records(), row);
        if (c.isValid())
            return c;
    }
    return QColor(Qt::black);
}

// --- footer ----------------------------------------------------------------

void TReportGrid::InvalidateSums()
{
    // Every sum is marked stale here and computed again on its next use in Sum.
    m_sums.assign(std::size_t(ColumnCount()), SumCache {});
}

bool TReportGrid::IsNumericField(int fieldIndex) const
{
    if (!m_query || fieldIndex < 0 || fieldIndex >= m_query->records().fieldCount())
        return false;
    return IsNumericMetaType(m_query->records().field(fieldIndex).type);
}

void TReportGrid::SetFooterText(int column, const QString &text)
{
    if (column < 0 || column >= ColumnCount())
        return;
    // Setting a text turns the column's footer into a static one.
    m_columns[column].Footer = TGridColumn::FooterStatic;
    m_columns[column].FooterText = text;
    m_footer->update();
}

QVariant TReportGrid::FooterValue(int column) const
{
    if (column < 0 || column >= ColumnCount())
        return {};
    const TGridColumn &c = m_columns.at(column);
    switch (c.Footer) {
    case TGridColumn::FooterNone:
        return {};
    case TGridColumn::FooterStatic:
        return c.FooterText;
    case TGridColumn::FooterCount:
        return RowCount();
    case TGridColumn::FooterSum:
        break;
    }
    const SumCache &s = Sum(column);
    // A sum over a field that is not numeric gives an invalid value.
    return s.numeric ? QVariant(s.sum) : QVariant();
}

const TReportGrid::SumCache &TReportGrid::Sum(int column) const
{
    // The cache is resized if columns changed since it was last cleared; Sum writes it even though
    // it is const.
    if (m_sums.size() != std::size_t(ColumnCount()))
        m_sums.assign(std::size_t(ColumnCount()), SumCache {});
    SumCache &s = m_sums[std::size_t(column)];
    if (s.valid)
        return s;
    // A new entry starts as valid, numeric and 0.
    s = SumCache { true, true, 0 };
    const int rows = RowCount();
    const int field = m_fieldIndex.at(std::size_t(column));
    if (rows == 0) {
        // no rows: the sum is 0 whatever the field
    } else if (m_columns.at(column).RowNumber) {
        // A row-number column sums 1 to n without reading data: n = 4 gives 4 × 5 / 2 = 10.
        s.sum = double(rows) * double(rows + 1) / 2;
    } else if (!IsNumericField(field)) {
        s.numeric = false;
    } else {
        s.sum = ColumnSum(m_query->records(), field);
    }
    return s;
}

QList<TPrintColumn> TReportGrid::PrintColumns(std::vector<int> *logical) const
{
    QList<TPrintColumn> columns;
    for (const int c : VisualOrder()) {
        const TGridColumn &shown = m_columns.at(c);
        TPrintColumn column;
        column.FieldName = shown.FieldName;
        column.Title = shown.Title;
        column.Visible = shown.Visible;
        // A shown column uses the header's actual size, which includes dragging; a hidden one uses
        // its kept width.
        column.Width = shown.Visible ? m_header->sectionSize(c) : shown.Width;
        column.Alignment = shown.Alignment;
        column.DisplayFormat = shown.DisplayFormat;
        column.FooterText = FooterDisplayText(c);
        columns.append(column);
        if (logical)
            logical->push_back(c);
    }
    return columns;
}

QString TReportGrid::FooterDisplayText(int column) const
{
    if (column < 0 || column >= ColumnCount())
        return QString();
    const TGridColumn &c = m_columns.at(column);
    switch (c.Footer) {
    case TGridColumn::FooterNone:
        return QString();
    case TGridColumn::FooterStatic:
        return c.FooterText;
    case TGridColumn::FooterCount:
        // A count uses the column's number format when it has one.
        return c.DisplayFormat.isEmpty() ? QString::number(RowCount())
                                         : FormatDisplayNumber(RowCount(), c.DisplayFormat);
    case TGridColumn::FooterSum:
        break;
    }
    const SumCache &s = Sum(column);
    if (!s.numeric)
        return QString();
    // A sum without a format prints with "0.##", so at most two decimals.
    return FormatDisplayNumber(s.sum, c.DisplayFormat.isEmpty() ? u"0.##"_s : c.DisplayFormat);
}

void TReportGrid::SetFooterVisible(bool visible)
{
    m_footerVisible = visible;
    m_footer->setVisible(visible);
}

QRect TReportGrid::FooterCellRect(int column) const
{
    if (!m_footerVisible)
        return {};
    const QRect r = m_footer->CellRect(column);
    // The footer cell is moved into grid coordinates; a null rect (no such cell) stays null.
    return r.isNull() ? r : r.translated(m_footer->mapTo(this, QPoint(0, 0)));
}

// --- title click and sort --------------------------------------------------

TReportGrid::SortMarker TReportGrid::Marker(int column) const
{
    return column >= 0 && column < ColumnCount() ? m_markers.at(column) : MarkerNone;
}

void TReportGrid::SetMarker(int column, SortMarker marker)
{
    if (column < 0 || column >= ColumnCount())
        return;
    m_markers[column] = marker;
    m_header->viewport()->update();
}

void TReportGrid::OnSectionClicked(int logical)
{
    // A press on a group caption is not a click on a column title.
    if (m_header->PressedOnGroup() || logical < 0 || logical >= ColumnCount())
        return;
    Q_EMIT TitleClicked(logical);
    // TitleClicked is always emitted; the grid sorts only when m_autoSort is set.
    if (m_autoSort)
        SortByTitle(logical);
}

bool TReportGrid::SortFieldName(int column, QString *name) const
{
    // Row-number columns and closed queries cannot be sorted.
    if (!m_query || !m_query->isOpen() || column < 0 || column >= ColumnCount() || m_columns.at(column).RowNumber)
        return false;
    const TRecordSet &rows = m_query->records();
    const int field = rows.fieldIndex(m_columns.at(column).FieldName);
    if (field < 0)
        return false;
    const TRecordSet::Field &f = rows.field(field);
    // Byte-array fields, unnamed fields and names containing ";" are refused, because the name
    // goes into the query's sort text.
    if (f.type == QMetaType::QByteArray || f.name.isEmpty() || f.name.contains(u';'))
        return false;
    *name = f.name;
    return true;
}

void TReportGrid::SortByTitle(int column)
{
    if (column < 0 || column >= ColumnCount())
        return;
    // The wait cursor lasts until the method returns, even through the early return.
    const WaitCursor wait;
    QString name;
    if (!SortFieldName(column, &name))
        return;
    // Each click moves this column from none to ascending to descending and back to none. Only
    // this column's marker changes; m_sortColumn names the one OnQueryOpened applies again.
    switch (m_markers.at(column)) {
    case MarkerNone:
        m_markers[column] = MarkerAscending;
        m_sortColumn = column;
        m_query->sort(name);
        break;
    case MarkerAscending:
        m_markers[column] = MarkerDescending;
        m_sortColumn = column;
        m_query->sort(name + u" DESC"_s);
        break;
    case MarkerDescending:
        m_markers[column] = MarkerNone;
        m_sortColumn = -1;
        // An empty sort text gives the query's own order back.
        m_query->sort(QString());
        break;
    }
    m_header->viewport()->update();
}

// --- layout file -----------------------------------------------------------

bool TReportGrid::SaveColumnLayout(const QString &iniFile, const QString &section, const QString &gridName) const
{
    IniEntries entries;
    for (int v = 0; v < m_header->count(); ++v) {
        const int logical = m_header->logicalIndex(v);
        if (logical < 0 || logical >= ColumnCount())
            continue;
        const TGridColumn &c = m_columns.at(logical);
        // The sort index belongs to multi-column sorting, which the reports do not use.
        const QStringList fields { QString::number(v), QString::number(c.Width),
            QString::number(int(m_markers.at(logical))), c.Visible ? u"1"_s : u"0"_s, u"0"_s,
            QString::number(c.DropDownRows), QString::number(c.DropDownWidth) };
        // Each value holds, in order: visual place, width, marker number, a visible flag, 0,
        // drop-down rows and drop-down width; the key is the grid name, a dot and the field name.
        entries.append({ gridName + u'.' + c.FieldName, fields.join(u',') });
    }
    return WriteSection(iniFile, section, entries);
}

void TReportGrid::LoadColumnLayout(const QString &iniFile, const QString &section, const QString &gridName)
{
    // A missing file or a missing or empty section changes nothing.
    const IniEntries entries = ReadSection(ReadIni(iniFile), section);
    if (entries.isEmpty())
        return;
    const QString prefix = gridName.toLower() + u'.';
    QSet<QString> seen; // the first key of a name counts
    for (const auto &[key, value] : entries) {
        // Keys are matched without regard to case; keys for other grids are skipped.
        const QString field = key.toLower().mid(prefix.size());
        if (!key.toLower().startsWith(prefix) || seen.contains(field))
            continue;
        seen.insert(field);
        const QStringList parts = value.split(u',');
        const auto number = [&parts](int i) -> std::optional<int> {
            if (i >= parts.size())
                return std::nullopt;
            bool ok = false;
            const int v = parts.at(i).trimmed().toInt(&ok);
            return ok ? std::optional<int>(v) : std::nullopt;
        };
        TStoredColumn &stored = m_stored[field];
        // The place must be 0 or more, and counts as a place on screen, not as an order.
        if (const auto p = number(0); p && *p >= 0) {
            stored.position = *p;
            stored.relative = false;
        }
        // Only widths from 1 to 32767 are taken; anything else leaves the kept width.
        if (const auto w = number(1); w && *w > 0 && *w <= 32767)
            stored.width = *w;
        // Any nonzero number means shown. The marker field is not read, so a loaded layout never
        // sorts.
        if (const auto visible = number(3))
            stored.visible = *visible != 0 ? 1 : 0;
    }
    for (int c = 0; c < ColumnCount(); ++c) {
        ApplyStoredLayout(c);
        ApplyColumn(c);
    }
    ApplyStoredPositions();
    RefreshTitles();
    m_footer->update();
}

void TReportGrid::ApplyStoredLayout(int column)
{
    const auto it = m_stored.constFind(m_columns.at(column).FieldName.toLower());
    if (it == m_stored.constEnd())
        return;
    // A stored width equal to the owner's own is no choice of the person's: the column keeps
    // the width that its texts need in the font used now.
    if (it->width > 0 && it->width != m_designWidths.at(column)) {
        m_columns[column].Width = it->width;
        m_widthSet[column] = true;
    }
    // A visibility of -1 means none was kept, and the column's own setting stays.
    if (it->visible >= 0)
        m_columns[column].Visible = it->visible != 0;
}

void TReportGrid::ApplyStoredPositions()
{
    const int n = ColumnCount();
    // Places remembered from columns cleared are an order among those columns: they come in
    // that order, in the places they take in the owner's order, so a column that was not
    // there before (a grouping column of the statistics) keeps its own place instead of being
    // pushed behind all of them.
    std::vector<int> placed; // logical indices with such a place, in the owner's order
    std::vector<int> storedAt(static_cast<std::size_t>(n), -1);
    for (int c = 0; c < n; ++c) {
        const auto it = m_stored.constFind(m_columns.at(c).FieldName.toLower());
        // With m_placesAsOrder set, places from the layout file also count as an order rather than
        // places on screen.
        if (it != m_stored.constEnd() && it->position >= 0 && (it->relative || m_placesAsOrder)) {
            placed.push_back(c);
            storedAt[std::size_t(c)] = it->position;
        }
    }
    if (!placed.empty()) {
        std::vector<int> byStored = placed;
        std::stable_sort(byStored.begin(), byStored.end(),
            [&storedAt](int a, int b) { return storedAt[std::size_t(a)] < storedAt[std::size_t(b)]; });
        // Example: columns A, B, C, D in the owner's order, with kept places 2, 0 and 1 for A, C
        // and D and none for the new B. Sorting gives C, D, A; the slots of A, C and D (0, 2, 3)
        // take them in turn, giving C, B, D, A, and B keeps slot 1.
        std::vector<int> order(static_cast<std::size_t>(n));
        for (int c = 0; c < n; ++c)
            order[std::size_t(c)] = c;
        for (std::size_t i = 0; i < placed.size(); ++i)
            order[std::size_t(placed[i])] = byStored[i];
        // Slots are filled from the left; each move puts order[v] at v without disturbing the
        // slots already filled.
        for (int v = 0; v < n; ++v) {
            const int c = order[std::size_t(v)];
            if (m_header->visualIndex(c) != v)
                m_header->moveSection(m_header->visualIndex(c), v);
        }
    }

    // Places from the layout file are places on screen.
    std::vector<int> position(std::size_t(n), -1);
    bool any = false;
    for (int c = 0; c < n; ++c) {
        const auto it = m_stored.constFind(m_columns.at(c).FieldName.toLower());
        // Places at or beyond the number of columns are ignored.
        if (it != m_stored.constEnd() && it->position >= 0 && it->position < n && !it->relative && !m_placesAsOrder) {
            position[std::size_t(c)] = it->position;
            any = true;
        }
    }
    if (!any)
        return;
    // Each column whose stored position is p goes to p, for p from 0 upwards.
    for (int p = 0; p < n; ++p) {
        for (int c = 0; c < n; ++c) {
            if (position[std::size_t(c)] == p && m_header->visualIndex(c) != p)
                m_header->moveSection(m_header->visualIndex(c), p);
        }
    }
}
