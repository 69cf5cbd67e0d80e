#pragma once

#include <QKeySequence>
#include <QList>
#include <QPair>
#include <QString>

class QAction;
class QCheckBox;
class QComboBox;
class QDate;
class QDateEdit;
class QDialog;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// What the editors and the filter dialogs share, so that each looks and behaves the same way.
namespace FormParts {

// --- editors -------------------------------------------------------------------------------------
// "first" CR LF "second": a command's hint and its shortcut.
QString TwoLines(const QString &first, const QString &second);

// Selects `text` in a pick-only list, or nothing when it is not there.
void SelectText(QComboBox *combo, const QString &text);

// A command of the dialog with its shortcuts (working anywhere in the dialog).
QAction *MakeAction(QWidget *dialog, const char *name, const QString &caption, const QList<QKeySequence> &keys);
// A button that triggers the command; Enter in an input never presses it by accident.
QPushButton *MakeButton(QWidget *dialog, const char *name, QAction *action);
// Shows or hides a command together with its button, and lets the shortcut work only when
// it is shown.
void SetAvailable(QAction *action, QPushButton *button, bool available);
// The hint of a command, on its button too.
void SetHint(QAction *action, QPushButton *button, const QString &hint);

// A caption above its input in a grid of label rows and input rows.
void AddLabelled(QGridLayout *grid, const QString &caption, QWidget *input, int row, int column, int span = 1);

// --- filter dialogs --------------------------------------------------------------------------------

// The first item of every box: no condition.
QString AllItem();

// The header strip with a bold title and a line under it.
QWidget *MakeHeader(QWidget *parent, const QString &title, const QString &subtitle);

// A box that offers its list and accepts any typed text.
QComboBox *MakeCombo(QWidget *parent, const char *name);

// The check box over the two date pickers (drop-down calendars) of a date range, in the first
// two rows of `grid`, whose three columns of boxes below are made even.
void AddDateRange(QGridLayout *grid, QCheckBox *check, QDateEdit **start, const char *startName, QDateEdit **end,
    const char *endName);

// The first and the last day of the month of `work`.
void SetMonthRange(QDateEdit *start, QDateEdit *end, const QDate &work);

// The text matches of a filter, in the order given: one InStr fragment per box whose text is not
// "全部" (an erased box matches empty text), then one per edit that is not empty.
QString TextConditions(
    const QList<QPair<QComboBox *, QString>> &boxes, const QList<QPair<QLineEdit *, QString>> &edits);

// 确定 (the default) and 取消 under the body, the header strip on top.
void LayoutFilterDialog(QDialog *dialog, QWidget *header, QWidget *body, QPushButton **ok, QPushButton **cancel);

} // namespace FormParts
