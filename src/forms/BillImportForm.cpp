/*
 * Loads a bill file into rows of cells, turns them into a TBillImport plan using the chosen format
 * and column map, and previews each planned voucher in a grid before writing them all to one book.
 * LoadFile reads the table and guesses its header row. fillMapCombos offers those headers for
 * column mapping, and replan rebuilds the plan whenever the format or map changes. Rule and
 * default-reason edits are saved to settings at once and reapplied to the existing plan. Every
 * method that fills widgets sets the shared m_filling flag, so the signals those fills raise do
 * not replan, save or re-enter previewItemChanged.
 */
#include "BillImportForm.h"

#include "DataModule.h"
#include "WorkProgress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using BillReader::Direction;

namespace {

// Maps a direction to the voucher kind shown in the 收支 column; anything neither income nor expense
// reads 不计收支.
QString directionText(Direction d)
{
    return d == Direction::Income ? u"财务收入"_s : d == Direction::Expense ? u"财务支出"_s : u"不计收支"_s;
}

} // namespace

// Builds every widget and connection once; nothing is read or planned until FormShow runs and a
// file is chosen.
TFormBillImport::TFormBillImport(TShareDM &dm, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
{
    setObjectName(u"FormBillImport"_s);
    setWindowTitle(u"导入账单"_s);
    resize(980, 640);

    edFile = new QLineEdit(this);
    edFile->setObjectName(u"edFile"_s);
    edFile->setReadOnly(true);
    edFile->setPlaceholderText(u"支付宝或微信支付账单、银行流水（CSV 或 .xlsx）"_s);
    btnBrowse = new QPushButton(u"选择文件…"_s, this);
    btnBrowse->setObjectName(u"btnBrowse"_s);
    cbxBook = new QComboBox(this);
    cbxBook->setObjectName(u"cbxBook"_s);
    cbxFormat = new QComboBox(this);
    cbxFormat->setObjectName(u"cbxFormat"_s);
    // Each item carries its BillReader::Source as int data, which replan converts back; item 0 is
    // Auto, the format FormShow resets to.
    cbxFormat->addItem(u"自动识别"_s, int(BillReader::Source::Auto));
    cbxFormat->addItem(u"支付宝账单"_s, int(BillReader::Source::Alipay));
    cbxFormat->addItem(u"微信支付账单"_s, int(BillReader::Source::WeChat));
    cbxFormat->addItem(u"其他 CSV/Excel（指定各列）"_s, int(BillReader::Source::Csv));

    auto *top = new QGridLayout;
    top->addWidget(new QLabel(u"账单文件"_s, this), 0, 0);
    top->addWidget(edFile, 0, 1, 1, 3);
    top->addWidget(btnBrowse, 0, 4);
    top->addWidget(new QLabel(u"导入账簿"_s, this), 1, 0);
    top->addWidget(cbxBook, 1, 1);
    top->addWidget(new QLabel(u"账单格式"_s, this), 1, 2);
    top->addWidget(cbxFormat, 1, 3);
    top->setColumnStretch(1, 1);
    top->setColumnStretch(3, 1);

    gbMap = new QGroupBox(u"列对应"_s, this);
    gbMap->setObjectName(u"gbMap"_s);
    auto *mapLayout = new QGridLayout(gbMap);
    // Places six label/combo pairs, three to a row. For example, index 4 (备注) goes to row 4/3 = 1,
    // with its label in column (4%3)*2 = 2 and its combo in column 3.
    const auto makeMap = [this, mapLayout](const char *name, const QString &caption, int index) {
        auto *combo = new QComboBox(gbMap);
        combo->setObjectName(QString::fromLatin1(name));
        mapLayout->addWidget(new QLabel(caption, gbMap), index / 3, (index % 3) * 2);
        mapLayout->addWidget(combo, index / 3, (index % 3) * 2 + 1);
        return combo;
    };
    cbxMapDate = makeMap("cbxMapDate", u"日期"_s, 0);
    cbxMapAmount = makeMap("cbxMapAmount", u"金额"_s, 1);
    cbxMapDirection = makeMap("cbxMapDirection", u"收/支"_s, 2);
    cbxMapCounterparty = makeMap("cbxMapCounterparty", u"交易对方"_s, 3);
    cbxMapNote = makeMap("cbxMapNote", u"备注"_s, 4);
    cbxMapTrade = makeMap("cbxMapTrade", u"交易号"_s, 5);
    gbMap->setToolTip(u"金额可以带正负号（负数为支出），也可以另有一列写明收入或支出"_s);
    // Stays hidden until replan finds a table whose columns must be named.
    gbMap->hide();

    auto *gbRules = new QGroupBox(u"收支种类"_s, this);
    cbxRuleKind = new QComboBox(gbRules);
    cbxRuleKind->setObjectName(u"cbxRuleKind"_s);
    cbxRuleKind->addItem(TImportRule::KindText(TImportRule::Kind::Category), int(TImportRule::Kind::Category));
    cbxRuleKind->addItem(TImportRule::KindText(TImportRule::Kind::Keyword), int(TImportRule::Kind::Keyword));
    edRuleText = new QLineEdit(gbRules);
    edRuleText->setObjectName(u"edRuleText"_s);
    edRuleText->setPlaceholderText(u"交易分类、交易类型或关键字"_s);
    cbxRuleReason = new QComboBox(gbRules);
    cbxRuleReason->setObjectName(u"cbxRuleReason"_s);
    btnAddRule = new QPushButton(u"添加规则"_s, gbRules);
    btnAddRule->setObjectName(u"btnAddRule"_s);
    btnDeleteRule = new QPushButton(u"删除规则"_s, gbRules);
    btnDeleteRule->setObjectName(u"btnDeleteRule"_s);
    lstRules = new QListWidget(gbRules);
    lstRules->setObjectName(u"lstRules"_s);
    lstRules->setMaximumHeight(80);
    cbxIncomeReason = new QComboBox(gbRules);
    cbxIncomeReason->setObjectName(u"cbxIncomeReason"_s);
    cbxExpenseReason = new QComboBox(gbRules);
    cbxExpenseReason->setObjectName(u"cbxExpenseReason"_s);
    auto *rules = new QGridLayout(gbRules);
    rules->addWidget(cbxRuleKind, 0, 0);
    rules->addWidget(edRuleText, 0, 1);
    rules->addWidget(new QLabel(u"→"_s, gbRules), 0, 2);
    rules->addWidget(cbxRuleReason, 0, 3);
    rules->addWidget(btnAddRule, 0, 4);
    rules->addWidget(lstRules, 1, 0, 2, 4);
    rules->addWidget(btnDeleteRule, 1, 4);
    rules->addWidget(new QLabel(u"其余收入记为"_s, gbRules), 3, 0);
    rules->addWidget(cbxIncomeReason, 3, 1);
    rules->addWidget(new QLabel(u"其余支出记为"_s, gbRules), 3, 2);
    rules->addWidget(cbxExpenseReason, 3, 3);

    // The header labels follow the Column enum, so colCount and these nine labels must stay in
    // step.
    gridPreview = new QTableWidget(0, colCount, this);
    gridPreview->setObjectName(u"gridPreview"_s);
    gridPreview->setHorizontalHeaderLabels(
        {u"导入"_s, u"行号"_s, u"日期"_s, u"收支"_s, u"金额"_s, u"交易对方"_s, u"说明"_s, u"收支种类"_s, u"处理"_s});
    gridPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridPreview->verticalHeader()->hide();
    gridPreview->horizontalHeader()->setStretchLastSection(true);
    gridPreview->setColumnWidth(colInclude, 40);
    gridPreview->setColumnWidth(colLine, 50);
    gridPreview->setColumnWidth(colRemark, 200);

    lblSummary = new QLabel(this);
    lblSummary->setObjectName(u"lblSummary"_s);
    lblSummary->setWordWrap(true);
    btnImport = new QPushButton(u"导入"_s, this);
    btnImport->setObjectName(u"btnImport"_s);
    btnCancel = new QPushButton(u"关闭"_s, this);
    btnCancel->setObjectName(u"btnCancel"_s);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblSummary, 1);
    buttons->addWidget(btnImport);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(gbMap);
    layout->addWidget(gbRules);
    layout->addWidget(gridPreview, 1);
    layout->addLayout(buttons);

    connect(btnBrowse, &QPushButton::clicked, this, &TFormBillImport::btnBrowseClick);
    connect(cbxFormat, &QComboBox::currentIndexChanged, this, &TFormBillImport::cbxFormatChange);
    // All six mapping combos share one slot; the field name is not needed here.
    for (const auto &[field, combo] : mapCombos())
        connect(combo, &QComboBox::currentIndexChanged, this, &TFormBillImport::MapChange);
    connect(btnAddRule, &QPushButton::clicked, this, &TFormBillImport::btnAddRuleClick);
    connect(btnDeleteRule, &QPushButton::clicked, this, &TFormBillImport::btnDeleteRuleClick);
    connect(cbxIncomeReason, &QComboBox::currentIndexChanged, this, &TFormBillImport::DefaultReasonChange);
    connect(cbxExpenseReason, &QComboBox::currentIndexChanged, this, &TFormBillImport::DefaultReasonChange);
    // cellChanged also fires when fillRow sets items, which is why every fill runs under
    // m_filling.
    connect(gridPreview, &QTableWidget::cellChanged, this, &TFormBillImport::previewItemChanged);
    connect(btnImport, &QPushButton::clicked, this, &TFormBillImport::btnImportClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFormBillImport::~TFormBillImport() = default;

void TFormBillImport::showEvent(QShowEvent *event)
{
    // Only non-spontaneous shows (show or exec) reset the dialog; a window restored by the system
    // keeps its file and preview.
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFormBillImport::FormShow()
{
    // Set first so that the combo resets and refills below neither trigger replan nor reach
    // DefaultReasonChange, which would save the default reasons while only one of them is loaded.
    m_filling = true;
    m_imported = false;
    m_rows.clear();
    m_headers.clear();
    m_import.reset();
    edFile->clear();
    cbxFormat->setCurrentIndex(0);
    // The book chosen last time is kept by name across the refill, if it still exists.
    const QString book = cbxBook->currentText();
    m_dm.FillDistinctList(cbxBook, u"Book"_s, u"BookName"_s, QString(), QString(), true);
    if (const int i = cbxBook->findText(book); i >= 0)
        cbxBook->setCurrentIndex(i);
    m_choices = TImportChoices::Load(m_dm.Settings());
    for (QComboBox *combo : {cbxRuleReason, cbxIncomeReason, cbxExpenseReason})
        m_dm.FillParameterList(combo, u"收支种类"_s, QString());
    // A saved reason missing from the parameter list is added, so the saved choice is still shown
    // and kept rather than replaced by the first item.
    const auto pick = [](QComboBox *combo, const QString &value) {
        if (combo->findText(value) < 0)
            combo->addItem(value);
        combo->setCurrentIndex(combo->findText(value));
    };
    pick(cbxIncomeReason, m_choices.incomeReason);
    pick(cbxExpenseReason, m_choices.expenseReason);
    fillRules();
    gbMap->hide();
    gridPreview->setRowCount(0);
    lblSummary->setText(u"请选择要导入的账单文件。"_s);
    btnImport->setEnabled(false);
    m_filling = false;
}

void TFormBillImport::btnBrowseClick()
{
    const QString file = m_dm.GetOpenFileName(u"选择账单文件"_s, u"账单文件 (*.csv *.txt *.xlsx);;所有文件 (*)"_s);
    if (!file.isEmpty())
        LoadFile(file);
}

bool TFormBillImport::LoadFile(const QString &fileName)
{
    // All earlier state is dropped first, so a failed read leaves no stale preview and the import
    // button off.
    m_rows.clear();
    m_headers.clear();
    m_import.reset();
    gridPreview->setRowCount(0);
    btnImport->setEnabled(false);
    edFile->setText(QDir::toNativeSeparators(fileName));
    QFile file(fileName);
    QString error;
    // The error text carries a failure from either the open or the read; when it is empty, the
    // rows go on to header guessing.
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
    } else if (!BillReader::ReadTable(file.readAll(), &m_rows, &error)) {
        m_rows.clear();
    }
    if (!error.isEmpty()) {
        lblSummary->setText(u"账单无法读取：%1"_s.arg(error));
        m_dm.ShowMessageBox(u"无法导入 %1：\n%2"_s.arg(QFileInfo(fileName).fileName(), error), mtError, mbOK);
        return false;
    }
    // When no header row is found the index is negative, m_headers stays empty and the mapping
    // combos offer only （无）.
    const int header = BillReader::GuessHeaderRow(m_rows);
    m_headers = header >= 0 ? BillReader::TrimmedCells(m_rows.at(header)) : QStringList();
    fillMapCombos();
    replan();
    // True only when replan built a plan; a readable table that still needs its columns mapped
    // returns false without a message box.
    return m_import != nullptr;
}

QList<std::pair<QString, QComboBox *>> TFormBillImport::mapCombos() const
{
    // The order and field names here are shared by currentMap, fillMapCombos and the constructor's
    // connections.
    return {{u"date"_s, cbxMapDate},   {u"amount"_s, cbxMapAmount}, {u"direction"_s, cbxMapDirection},
            {u"counterparty"_s, cbxMapCounterparty}, {u"note"_s, cbxMapNote}, {u"trade"_s, cbxMapTrade}};
}

BillReader::TColumnMap TFormBillImport::currentMap() const
{
    // Item 0 of each combo is （无）, so only columns actually chosen enter the map, keyed by header
    // text rather than column number.
    BillReader::TColumnMap map;
    for (const auto &[field, combo] : mapCombos()) {
        if (combo->currentIndex() > 0)
            map.insert(field, combo->currentText());
    }
    return map;
}

void TFormBillImport::fillMapCombos()
{
    // The previous flag is restored rather than cleared, so this method can also run inside
    // another fill.
    const bool filling = m_filling;
    m_filling = true;
    const BillReader::TColumnMap remembered = TImportChoices::LoadMap(m_dm.Settings(), m_headers);
    for (const auto &[field, combo] : mapCombos()) {
        combo->clear();
        combo->addItem(u"（无）"_s);
        // Empty headers are left out, so a combo's index need not equal the column number; that is
        // why the map holds header text.
        for (const QString &h : m_headers) {
            if (!h.isEmpty())
                combo->addItem(h);
        }
        // A remembered header that is absent from this file finds no item and falls back to （无）;
        // the i > 0 test also keeps a match on the placeholder from counting.
        const int i = combo->findText(remembered.value(field));
        combo->setCurrentIndex(remembered.contains(field) && i > 0 ? i : 0);
    }
    m_filling = filling;
}

void TFormBillImport::cbxFormatChange()
{
    // There is nothing to replan before a file is read or while widgets are being filled.
    if (!m_filling && !m_rows.isEmpty())
        replan();
}

void TFormBillImport::MapChange()
{
    if (!m_filling && !m_rows.isEmpty())
        replan();
}

void TFormBillImport::replan()
{
    // The old plan and preview are dropped before reading, so any failure below leaves the import
    // button off.
    m_import.reset();
    gridPreview->setRowCount(0);
    btnImport->setEnabled(false);
    const auto source = BillReader::Source(cbxFormat->currentData().toInt());
    BillReader::TBill bill;
    QString error;
    bool read = BillReader::ReadBillRows(m_rows, source, currentMap(), &bill, &error);
    // A table of no known layout: the person names its columns.
    const bool mapped = source == BillReader::Source::Csv || (read && bill.source == BillReader::Source::Csv)
                        || (!read && source == BillReader::Source::Auto);
    // Mapping shows when the person picked the CSV format, when auto-detection read a plain table,
    // or when auto-detection failed. A named Alipay or WeChat format that fails to read shows only
    // the error.
    gbMap->setVisible(mapped);
    if (!read) {
        // With the map still empty the failure is expected, so a hint to pick the date and amount
        // columns replaces the reader's error.
        lblSummary->setText(mapped && currentMap().isEmpty() ? u"这不是支付宝或微信支付账单：请在“列对应”中选择日期列和金额列。"_s
                                                             : u"账单无法导入：%1"_s.arg(error));
        return;
    }
    auto plan = std::make_unique<TBillImport>(m_dm);
    // The plan is kept only once Prepare succeeds, so m_import is either null or a fully prepared
    // plan.
    if (!plan->Prepare(bill, m_choices, &error)) {
        lblSummary->setText(u"账单无法导入：%1"_s.arg(error));
        return;
    }
    m_import = std::move(plan);
    fillPreview();
}

void TFormBillImport::fillPreview()
{
    // setItem emits cellChanged for every cell, and the flag stops previewItemChanged from
    // handling those signals. Updates are paused so the grid repaints once rather than once per
    // cell.
    m_filling = true;
    gridPreview->setUpdatesEnabled(false);
    gridPreview->setRowCount(int(m_import->Items().size()));
    for (int r = 0; r < gridPreview->rowCount(); ++r)
        fillRow(r);
    gridPreview->setUpdatesEnabled(true);
    m_filling = false;
    updateSummary();
}

void TFormBillImport::fillRow(int r)
{
    const TImportItem &item = m_import->Items().at(r);
    const BillReader::TEntry &e = item.entry;
    auto *include = new QTableWidgetItem;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only a skipped entry that the reader marks includable gets a checkbox the person can toggle;
    // imported and duplicate rows show a fixed state.
    if (item.state == TImportItem::State::Skip && e.includable)
        flags |= Qt::ItemIsUserCheckable;
    include->setFlags(flags);
    include->setCheckState(item.writes() ? Qt::Checked : Qt::Unchecked);
    gridPreview->setItem(r, colInclude, include);
    const auto set = [this, r](int column, const QString &text) {
        auto *cell = new QTableWidgetItem(text);
        gridPreview->setItem(r, column, cell);
        return cell;
    };
    set(colLine, QString::number(e.line));
    set(colDate, e.date.toString(u"yyyy-MM-dd"_s));
    // A written row shows item.direction(), the direction it will be written with; any other row
    // shows the entry's own direction.
    const Direction d = item.writes() ? item.direction() : e.direction;
    QTableWidgetItem *kind = set(colKind, directionText(d));
    QTableWidgetItem *sum = set(colSum, BillReader::CentsText(e.cents));
    sum->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Income blue, expense red, as everywhere in the program; what is not imported grey.
    const QColor color = !item.writes()            ? QColor(Qt::gray)
                         : d == Direction::Income  ? QColor(0, 0, 255)
                                                   : QColor(255, 0, 0);
    kind->setForeground(color);
    sum->setForeground(color);
    set(colUser, e.counterparty);
    set(colRemark, e.remark);
    set(colReason, item.writes() ? item.reason : QString());
    // Duplicates report 已导入过 first. A written row is labelled as included without income or
    // expense, as a refund, or as a plain import. Anything else shows the reader's reason for
    // skipping.
    QString state;
    if (item.state == TImportItem::State::Duplicate)
        state = u"已导入过"_s;
    else if (item.writes())
        state = item.included ? u"导入（不计收支）"_s : e.refund ? u"退款"_s : u"导入"_s;
    else
        state = u"跳过："_s + e.reason;
    set(colState, state)->setToolTip(state);
    // The loop starts at colLine, so the checkbox column keeps its normal look.
    if (!item.writes()) {
        for (int c = colLine; c < colCount; ++c)
            gridPreview->item(r, c)->setForeground(QColor(Qt::gray));
    }
}

void TFormBillImport::previewItemChanged(int row, int column)
{
    // Reacts only to the person toggling the include checkbox of an existing row; fills are
    // ignored through m_filling.
    if (m_filling || !m_import || column != colInclude || row < 0 || row >= m_import->Items().size())
        return;
    TImportItem &item = m_import->Items()[row];
    // Rows that were not skipped, or that cannot be included, are left as they are.
    if (item.state != TImportItem::State::Skip || !item.entry.includable)
        return;
    item.included = gridPreview->item(row, colInclude)->checkState() == Qt::Checked;
    // The reason is recomputed for the direction the item now has, so toggling inclusion updates
    // the 收支种类 cell.
    item.reason = m_choices.ReasonFor(item.entry, item.direction());
    // fillRow replaces the row's items, which would re-emit cellChanged and recurse into this
    // method without the flag.
    m_filling = true;
    fillRow(row);
    m_filling = false;
    updateSummary();
}

void TFormBillImport::updateSummary()
{
    if (!m_import)
        return;
    const TImportSummary s = m_import->Summary();
    // Each single arg fills the lowest remaining placeholder; the two-string arg fills %4 and %5
    // with the income and expense totals.
    lblSummary->setText(u"%1：将导入 %2 张单据（其中退款 %3 张），收入 %4，支出 %5；已导入过 %6 笔，跳过 %7 笔。"_s
                            .arg(m_import->Bill().title)
                            .arg(s.imported)
                            .arg(s.refunds)
                            .arg(BillReader::CentsText(s.incomeCents), BillReader::CentsText(s.expenseCents))
                            .arg(s.duplicates)
                            .arg(s.skipped));
    // Import stays possible only while the plan writes at least one voucher.
    btnImport->setEnabled(s.imported > 0);
}

void TFormBillImport::fillRules()
{
    // List rows follow m_choices.rules in order, and btnDeleteRuleClick relies on this to map the
    // current row to a rule.
    lstRules->clear();
    for (const TImportRule &r : std::as_const(m_choices.rules))
        lstRules->addItem(u"%1“%2” → %3"_s.arg(TImportRule::KindText(r.kind), r.text, r.reason));
}

void TFormBillImport::btnAddRuleClick()
{
    // Adding stops when either the text or the reason is empty.
    if (!m_dm.RequireText(edRuleText, u"请输入交易分类或关键字"_s))
        return;
    if (!m_dm.RequireText(cbxRuleReason, u"请选择收支种类"_s))
        return;
    TImportRule rule;
    rule.kind = TImportRule::Kind(cbxRuleKind->currentData().toInt());
    rule.text = edRuleText->text().trimmed();
    rule.reason = cbxRuleReason->currentText();
    // A rule for the same text replaces the old one; the newest comes first.
    m_choices.rules.removeIf([&rule](const TImportRule &r) { return r.kind == rule.kind && r.text == rule.text; });
    m_choices.rules.prepend(rule);
    // Rules are saved at once, so they survive closing the dialog without importing. They are then
    // reapplied to the current plan so the preview shows their effect.
    m_choices.Save(m_dm.Settings());
    edRuleText->clear();
    fillRules();
    // Without a plan only the list and settings change; the next replan picks up the new choices.
    if (m_import) {
        m_import->ApplyChoices(m_choices);
        fillPreview();
    }
}

void TFormBillImport::btnDeleteRuleClick()
{
    const int row = lstRules->currentRow();
    // With no row selected, currentRow is -1 and nothing is deleted.
    if (row < 0 || row >= m_choices.rules.size())
        return;
    m_choices.rules.removeAt(row);
    m_choices.Save(m_dm.Settings());
    fillRules();
    if (m_import) {
        m_import->ApplyChoices(m_choices);
        fillPreview();
    }
}

void TFormBillImport::DefaultReasonChange()
{
    // Keeps FormShow's combo setup from saving the reasons while only one of them is loaded.
    if (m_filling)
        return;
    // Both combos are read together, so a change to either one saves the pair.
    m_choices.incomeReason = cbxIncomeReason->currentText();
    m_choices.expenseReason = cbxExpenseReason->currentText();
    m_choices.Save(m_dm.Settings());
    if (m_import) {
        m_import->ApplyChoices(m_choices);
        fillPreview();
    }
}

void TFormBillImport::btnImportClick()
{
    // Writing needs the create right; without a plan the button is off anyway.
    if (!m_import || !m_dm.CheckCreateRight())
        return;
    if (!m_dm.RequireText(cbxBook, u"请选择要导入的账簿"_s))
        return;
    // The column map is remembered only for tables read as plain CSV, keyed by their headers, so
    // fillMapCombos restores the same mapping for a later file with the same headers.
    if (m_import->Bill().source == BillReader::Source::Csv)
        TImportChoices::SaveMap(m_dm.Settings(), m_headers, currentMap());
    // The summary is taken before writing and reported in the success message.
    const TImportSummary summary = m_import->Summary();
    QString error;
    bool ok = false;
    {
        // The progress window lives only in this block, so it is gone before any message box
        // appears. The callback hands the result of Step back to Write.
        TWorkProgress progress(this, u"正在导入账单…"_s, m_dm.ProgressDelayMs);
        ok = m_import->Write(cbxBook->currentText(), m_dm.LoginUser().UserName,
                             [&progress](int done, int total) { return progress.Step(done, total); }, &error);
    }
    if (!ok) {
        m_dm.ShowMessageBox(u"账单没有导入：%1"_s.arg(error), mtError, mbOK);
        return;
    }
    // Read through Imported() after the dialog closes.
    m_imported = true;
    m_dm.ShowMessageBox(u"已导入 %1 张单据到账簿“%2”（其中退款 %3 张）：收入 %4，支出 %5。"_s.arg(summary.imported)
                            .arg(cbxBook->currentText())
                            .arg(summary.refunds)
                            .arg(BillReader::CentsText(summary.incomeCents), BillReader::CentsText(summary.expenseCents)),
                        mtInformation, mbOK);
    accept();
}
