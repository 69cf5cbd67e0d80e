/*
 * Builders that the editor and filter dialogs call so their commands, buttons, captioned inputs,
 * date ranges, header strips and button rows come out alike, plus the text-condition builder of
 * the filters. A command lives in a QAction added to the dialog; its button only relays clicks to
 * it, and SetAvailable and SetHint keep both in step. The grid helpers lay a caption row over an
 * input row. A filter dialog combines them: AddDateRange fills grid rows 0 and 1, and
 * LayoutFilterDialog stacks the finished header and body and adds the OK and Cancel buttons.
 */
#include "FormParts.h"

#include "SqlText.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace FormParts {

QString TwoLines(const QString &first, const QString &second)
{
    return first + u"\r\n"_s + second;
}

void SelectText(QComboBox *combo, const QString &text)
{
    // An empty text clears the selection directly; a text not in the list also gives -1 from
    // findText, so nothing is selected either way.
    combo->setCurrentIndex(text.isEmpty() ? -1 : combo->findText(text));
}

QAction *MakeAction(QWidget *dialog, const char *name, const QString &caption, const QList<QKeySequence> &keys)
{
    auto *a = new QAction(caption, dialog);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcuts(keys);
    // With the window context the keys fire wherever focus is in the dialog; the action must also
    // be added to the dialog, or its shortcuts never fire.
    a->setShortcutContext(Qt::WindowShortcut);
    dialog->addAction(a);
    return a;
}

QPushButton *MakeButton(QWidget *dialog, const char *name, QAction *action)
{
    auto *b = new QPushButton(action->text(), dialog);
    b->setObjectName(QString::fromLatin1(name));
    // Without auto-default, Enter in an input does not press this button. The button copies the
    // action's caption only once, so a later caption change must be set on both.
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, action, &QAction::trigger);
    return b;
}

void SetAvailable(QAction *action, QPushButton *button, bool available)
{
    action->setVisible(available);
    // Disabling as well as hiding keeps the shortcut dead whenever the button is hidden.
    action->setEnabled(available);
    button->setVisible(available);
}

void SetHint(QAction *action, QPushButton *button, const QString &hint)
{
    action->setToolTip(hint);
    button->setToolTip(hint);
}

void AddLabelled(QGridLayout *grid, const QString &caption, QWidget *input, int row, int column, int span)
{
    auto *label = new QLabel(caption, grid->parentWidget());
    label->setBuddy(input);
    // Each logical row takes two grid rows: caption at row*2, input at row*2+1, so row 2 puts its
    // caption in grid row 4 and its input in row 5. The buddy lets a mnemonic in the caption focus
    // the input.
    grid->addWidget(label, row * 2, column, 1, span);
    grid->addWidget(input, row * 2 + 1, column, 1, span);
}

QString AllItem()
{
    // TextConditions compares each box's text with this item and adds no condition for a box that
    // shows it.
    return u"全部"_s;
}

QWidget *MakeHeader(QWidget *parent, const QString &title, const QString &subtitle)
{
    auto *header = new QWidget(parent);
    // Auto-fill with a white Window colour paints the strip white whatever the dialog's own
    // background is.
    header->setAutoFillBackground(true);
    QPalette hp = header->palette();
    hp.setColor(QPalette::Window, Qt::white);
    header->setPalette(hp);
    auto *headerLayout = new QVBoxLayout(header);
    auto *caption = new QLabel(title, header);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    headerLayout->addWidget(caption);
    headerLayout->addWidget(new QLabel(subtitle, header));
    return header;
}

QComboBox *MakeCombo(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    // Editable with NoInsert: typed text becomes the box's current text for the filter, but it is
    // never added to the list.
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

void AddDateRange(
    QGridLayout *grid, QCheckBox *check, QDateEdit **start, const char *startName, QDateEdit **end, const char *endName)
{
    QWidget *parent = grid->parentWidget();
    const auto picker = [parent](const char *name) {
        auto *d = new QDateEdit(parent);
        d->setObjectName(QString::fromLatin1(name));
        d->setCalendarPopup(true);
        d->setDisplayFormat(u"yyyy-MM-dd"_s);
        // The skins' frames and drop buttons take more room than the style's own hint allows for.
        d->setMinimumWidth(d->fontMetrics().horizontalAdvance(u"2026-12-31"_s) + 44);
        return d;
    };
    *start = picker(startName);
    *end = picker(endName);
    auto *range = new QHBoxLayout;
    range->addWidget(*start);
    range->addWidget(new QLabel(u"至"_s, parent));
    range->addWidget(*end);
    range->addStretch();
    // The check box and the date row both span the three columns; callers place their own boxes
    // from grid row 2 on.
    grid->addWidget(check, 0, 0, 1, 3);
    grid->addLayout(range, 1, 0, 1, 3);
    // Three even columns of boxes wide enough for their values.
    for (int c = 0; c < 3; ++c) {
        grid->setColumnStretch(c, 1);
        grid->setColumnMinimumWidth(c, 150);
    }
}

void SetMonthRange(QDateEdit *start, QDateEdit *end, const QDate &work)
{
    const QDate first(work.year(), work.month(), 1);
    start->setDate(first);
    // The last day lies daysInMonth - 1 days after the first: in a 30-day month, the 1st plus 29
    // days gives the 30th.
    end->setDate(first.addDays(first.daysInMonth() - 1));
}

QString TextConditions(const QList<QPair<QComboBox *, QString>> &boxes, const QList<QPair<QLineEdit *, QString>> &edits)
{
    const QString a = u" and "_s;
    QString condition;
    // Boxes first, then edits, each in list order. Each fragment gets " and " as its joiner, and
    // an empty result means no text condition.
    for (const auto &[box, field] : boxes) {
        if (box->currentText() != AllItem())
            condition += SqlText::InStrCondition(field, box->currentText(), a);
    }
    for (const auto &[edit, field] : edits) {
        if (!edit->text().isEmpty())
            condition += SqlText::InStrCondition(field, edit->text(), a);
    }
    return condition;
}

void LayoutFilterDialog(QDialog *dialog, QWidget *header, QWidget *body, QPushButton **ok, QPushButton **cancel)
{
    *ok = new QPushButton(u"确定"_s, dialog);
    (*ok)->setObjectName(u"btnOK"_s);
    (*ok)->setDefault(true);
    *cancel = new QPushButton(u"取消"_s, dialog);
    (*cancel)->setObjectName(u"btnCancel"_s);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(*ok);
    buttons->addWidget(*cancel);

    auto *layout = new QVBoxLayout(dialog);
    // The outer layout has no side margins, so the header strip reaches both edges; the inner
    // layout gives the body and the buttons 10 px at each side.
    layout->setContentsMargins(0, 0, 0, 10);
    layout->addWidget(header);
    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(10, 0, 10, 0);
    inner->addWidget(body);
    inner->addLayout(buttons);
    layout->addLayout(inner);
}

} // namespace FormParts
