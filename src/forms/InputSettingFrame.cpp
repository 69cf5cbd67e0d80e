/*
 * Builds the settings page that lists parameter values by list name and lets the user add, rename
 * and delete them. The filter drop-down chooses which list RefreshGrid loads into the grid. Every
 * change of the current row copies that row into the name drop-down and the value field and puts
 * the page back in browse mode. The mode is kept only in the buttons' enabled states, and SetMode
 * is the one switch for it. OK adds an entry in add mode and renames the current row in browse
 * mode. Add, rename and delete all go through TInputLists, whose outcome decides which message is
 * shown and whether the lists and the grid are reloaded.
 */
#include "InputSettingFrame.h"

#include "DataModule.h"
#include "ReportGrid.h"
#include "SettingOperations.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

TFrameInputSetting::TFrameInputSetting(TShareDM &dm, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
{
    setObjectName(u"TFrameInputSetting1"_s);

    auto *group = new QGroupBox(u"参数信息"_s, this);
    cbxSearchType = new QComboBox(group);
    cbxSearchType->setObjectName(u"cbxSearchType"_s);
    cbxSearchType->setEditable(false);
    auto *searchLabel = new QLabel(u"类别筛选："_s, group);
    searchLabel->setBuddy(cbxSearchType);

    DBGridEh1 = new TReportGrid(group);
    DBGridEh1->setObjectName(u"DBGridEh1"_s);
    // Column 0 gets a static footer, which RefreshGrid fills with the row count; the value column
    // gets no footer.
    const auto column = [this](const QString &field, const QString &title, int width, TGridColumn::FooterType footer) {
        TGridColumn c;
        c.FieldName = field;
        c.Title = title;
        c.Width = width;
        c.Footer = footer;
        DBGridEh1->AddColumn(c);
    };
    column(u"ParameterName"_s, u"参数类别"_s, 80, TGridColumn::FooterStatic);
    column(u"ParameterValue"_s, u"参数值"_s, 140, TGridColumn::FooterNone);
    DBGridEh1->SetQuery(&ADOQueryParameter);

    cbxParameterName = new QComboBox(group);
    cbxParameterName->setObjectName(u"cbxParameterName"_s);
    cbxParameterName->setEditable(false);
    cbxParameterValue = new QLineEdit(group);
    cbxParameterValue->setObjectName(u"cbxParameterValue"_s);
    // Turning autoDefault off stops these buttons from becoming the dialog's default button when
    // one of them takes focus.
    const auto button = [group](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, group);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    btnAdd = button("btnAdd", u"添加参数"_s);
    btnDelete = button("btnDelete", u"删除参数"_s);
    btnOK = button("btnOK", u"确定"_s);
    btnCancel = button("btnCancel", u"取消"_s);

    auto *search = new QHBoxLayout;
    search->addWidget(searchLabel);
    search->addWidget(cbxSearchType, 1);
    auto *left = new QVBoxLayout;
    left->addLayout(search);
    left->addWidget(DBGridEh1, 1);

    auto *nameLabel = new QLabel(u"参数类别"_s, group);
    nameLabel->setBuddy(cbxParameterName);
    auto *valueLabel = new QLabel(u"参数值"_s, group);
    valueLabel->setBuddy(cbxParameterValue);
    auto *buttons = new QGridLayout;
    buttons->addWidget(btnAdd, 0, 0);
    buttons->addWidget(btnDelete, 0, 1);
    buttons->addWidget(btnOK, 1, 0);
    buttons->addWidget(btnCancel, 1, 1);
    // Narrow enough that both columns of the grid show whole.
    auto *side = new QWidget(group);
    side->setFixedWidth(150);
    auto *right = new QVBoxLayout(side);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(nameLabel);
    right->addWidget(cbxParameterName);
    right->addWidget(valueLabel);
    right->addWidget(cbxParameterValue);
    right->addSpacing(8);
    right->addLayout(buttons);
    right->addStretch();

    auto *inner = new QHBoxLayout(group);
    inner->setContentsMargins(6, 6, 6, 6);
    inner->addLayout(left, 1);
    inner->addWidget(side);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(group);

    // A change of the filter reloads the grid. LoadPage and FillListNames block this signal while
    // they refill the drop-down, so it fires only when the user picks a list.
    connect(cbxSearchType, &QComboBox::currentIndexChanged, this, &TFrameInputSetting::RefreshGrid);
    // Every move of the query's current row goes through ADOQueryParameterAfterScroll, which also
    // ends any add that is in progress.
    connect(&ADOQueryParameter, &TQuery::currentChanged, this, &TFrameInputSetting::ADOQueryParameterAfterScroll);
    connect(btnAdd, &QPushButton::clicked, this, &TFrameInputSetting::btnAddClick);
    connect(btnOK, &QPushButton::clicked, this, &TFrameInputSetting::btnOKClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrameInputSetting::btnDeleteClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrameInputSetting::btnCancelClick);
    // The page starts in browse mode: the name drop-down and Cancel are off, and Add and Delete
    // are on.
    SetMode(false);
}

bool TFrameInputSetting::AddMode() const
{
    // Add mode has no field of its own. SetMode(true) is the only place that disables btnAdd, so
    // the button's state stands for the mode.
    return !btnAdd->isEnabled();
}

void TFrameInputSetting::SetMode(bool add)
{
    // The value field and OK stay usable in both modes, because OK renames in browse mode and adds
    // in add mode.
    TShareDM::SetControlsEnabled({cbxParameterValue, btnOK}, true);
    // A rename keeps the row's list, so the name drop-down and Cancel can be used only while a new
    // entry is being added.
    TShareDM::SetControlsEnabled({cbxParameterName, btnCancel}, add);
    TShareDM::SetControlsEnabled({btnAdd, btnDelete}, !add);
}

void TFrameInputSetting::LoadPage()
{
    {
        // With the filter's signal blocked, neither the refill nor the reset to the first item
        // runs RefreshGrid. It runs once, after the blocker ends at the closing brace.
        const QSignalBlocker block(cbxSearchType);
        FillListNames();
        cbxSearchType->setCurrentIndex(0);
    }
    RefreshGrid();
}

void TFrameInputSetting::FillListNames()
{
    // After a change the filter stays on the list it showed while that list is still there.
    const QString filter = cbxSearchType->currentText();
    const QString name = cbxParameterName->currentText();
    const QSignalBlocker block(cbxSearchType);
    // Both drop-downs are refilled from the distinct ParameterName values of the Parameter table.
    // Each gets its own leading items from TInputLists.
    m_dm.FillDistinctList(cbxSearchType, u"Parameter"_s, u"ParameterName"_s, QString(), TInputLists::AllPrefill(),
                          true);
    m_dm.FillDistinctList(cbxParameterName, u"Parameter"_s, u"ParameterName"_s, QString(), TInputLists::NamesPrefill(),
                          true);
    // findText returns -1 when the earlier text is gone, and max with 0 then falls back to the
    // first item. For example, if the filter showed a list whose last entry was just deleted,
    // findText gives -1 and the index becomes 0.
    cbxSearchType->setCurrentIndex(std::max(0, cbxSearchType->findText(filter)));
    cbxParameterName->setCurrentIndex(std::max(0, cbxParameterName->findText(name)));
}

void TFrameInputSetting::RefreshGrid()
{
    m_dm.OpenQuery(ADOQueryParameter, TInputLists::EntriesSql(cbxSearchType->currentText()));
    // The footer shows the row count in the form 共 n 条; twelve rows give 共 12 条.
    DBGridEh1->SetFooterText(0, u"共 "_s + QString::number(ADOQueryParameter.recordCount()) + u" 条"_s);
    // When the query is still not open after OpenQuery, the handler is run here directly, so the
    // mode and the editors are reset just as after a row change.
    if (!ADOQueryParameter.isOpen())
        ADOQueryParameterAfterScroll();
}

void TFrameInputSetting::ADOQueryParameterAfterScroll()
{
    SetMode(false);
    // findText returns -1 when the row's list name is not among the drop-down's items, and index
    // -1 leaves the drop-down with no current item.
    cbxParameterName->setCurrentIndex(cbxParameterName->findText(ADOQueryParameter.fieldText(u"ParameterName"_s)));
    cbxParameterValue->setText(ADOQueryParameter.fieldText(u"ParameterValue"_s));
}

void TFrameInputSetting::btnAddClick()
{
    SetMode(true);
    // The value is cleared but the list name stays, so by default a new entry goes into the list
    // of the row that was current.
    cbxParameterValue->clear();
    cbxParameterValue->setFocus(Qt::OtherFocusReason);
}

void TFrameInputSetting::btnCancelClick()
{
    ADOQueryParameterAfterScroll();
}

void TFrameInputSetting::btnOKClick()
{
    TInputLists lists(m_dm);
    if (AddMode()) {
        // The raw text is passed as it is. AddValue checks it, and its outcome decides the message
        // and which field gets focus.
        const TSettingOutcome outcome = lists.AddValue(cbxParameterName->currentText(), cbxParameterValue->text());
        switch (outcome.kind) {
        case TSettingOutcome::Done:
            m_dm.ShowMessageBox(outcome.message, mtInformation, mbOK);
            // The list names are refilled before the grid, because a value added to a new list
            // also adds a name.
            FillListNames();
            RefreshGrid();
            break;
        case TSettingOutcome::NameMissing:
            m_dm.RejectInput(cbxParameterName, outcome.message);
            break;
        case TSettingOutcome::ValueMissing:
        case TSettingOutcome::ValueInvalid:
            m_dm.RejectInput(cbxParameterValue, outcome.message);
            break;
        default: // already in the list (the page stays in add mode), or refused by the database
            m_dm.ShowMessageBox(outcome.message, outcome.kind == TSettingOutcome::Failed ? mtError : mtInformation,
                                mbOK);
            break;
        }
        return;
    }
    // In browse mode without a current row there is nothing to rename.
    if (!ADOQueryParameter.isOpen() || ADOQueryParameter.isEmpty())
        return;
    // The name and the old value come from the row, not from the editors, so the rename acts on
    // the entry the grid shows.
    const QString name = ADOQueryParameter.fieldText(u"ParameterName"_s);
    const QString oldValue = ADOQueryParameter.fieldText(u"ParameterValue"_s);
    // The check runs on the text as typed, while the value stored is the trimmed text.
    if (const TSettingOutcome check = TInputLists::CheckValue(cbxParameterValue->text()); !check.ok()) {
        m_dm.RejectInput(cbxParameterValue, check.message);
        return;
    }
    const QString newValue = cbxParameterValue->text().trimmed();
    // The rename rewrites vouchers: Enter alone must not do it.
    if (m_dm.ShowMessageBox(TInputLists::RenameQuestion(oldValue, newValue), mtInformation, mbYes | mbNo, 0, mbNo)
        != mrYes)
        return;
    const TSettingOutcome outcome = lists.RenameValue(name, oldValue, newValue);
    if (outcome.ok())
        m_dm.ShowMessageBox(outcome.message, mtInformation, mbOK);
    else if (outcome.kind == TSettingOutcome::Failed)
        m_dm.ShowMessageBox(outcome.message, mtError, mbOK);
    // An entry gone meanwhile is not renamed; the grid shows the lists as they are.
    RefreshGrid();
}

void TFrameInputSetting::btnDeleteClick()
{
    // Without an open query and a current row there is nothing to delete.
    if (!ADOQueryParameter.isOpen() || ADOQueryParameter.isEmpty())
        return;
    // The question names the entry that goes, whatever was typed into the value.
    const QString name = ADOQueryParameter.fieldText(u"ParameterName"_s);
    const QString value = ADOQueryParameter.fieldText(u"ParameterValue"_s);
    const qint64 key = ADOQueryParameter.fieldValue(u"ParameterIndex"_s).toLongLong();
    // Cancel is the default answer, so pressing Enter alone keeps the entry.
    if (m_dm.ShowMessageBox(TInputLists::DeleteQuestion(name, value), mtInformation, mbYes | mbCancel, 0, mbCancel)
        != mrYes)
        return;
    // Only a Failed outcome gets a message. After a confirmed delete the name lists and the grid
    // are always reloaded, because the list may have lost its last value.
    const TSettingOutcome outcome = TInputLists(m_dm).DeleteValue(name, value, key);
    if (outcome.kind == TSettingOutcome::Failed)
        m_dm.ShowMessageBox(outcome.message, mtError, mbOK);
    FillListNames();
    RefreshGrid();
}
