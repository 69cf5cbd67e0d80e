#pragma once

#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TShareDM;

// The book editor: makes a new account book, renames an existing one or changes its type, or
// deletes it with everything entered in it. Callers set the inputs, then show it; a result of
// OK means the book was saved or deleted.
class TFormBookEditor : public QDialog
{
    Q_OBJECT
public:
    explicit TFormBookEditor(TShareDM &dm, QWidget *parent = nullptr);

    // Inputs.
    int OpenMode = 0; // 0 new book, 1 the book RecordIndex
    qint64 RecordIndex = 0;

    void FormShow();
    void ActionOKExecute();
    void ActionCancelExecute();
    void ActionDeleteExecute();

    QLabel *img1 = nullptr;
    QLineEdit *edBookName = nullptr;
    QComboBox *cbxBookKind = nullptr;
    QPushButton *btnDelete = nullptr, *btnCancel = nullptr, *btnOK = nullptr;
    QAction *ActionOK = nullptr, *ActionCancel = nullptr, *ActionDelete = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TShareDM &m_dm;
};
