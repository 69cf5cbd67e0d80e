#pragma once

#include "BillImport.h"
#include "BillReader.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class TShareDM;

// 导入账单: a payment bill or any CSV/.xlsx read, previewed as vouchers (what is imported, what
// was imported before, what is skipped and why) and imported into one book in one step.
class TFormBillImport : public QDialog
{
    Q_OBJECT
public:
    explicit TFormBillImport(TShareDM &dm, QWidget *parent = nullptr);
    ~TFormBillImport() override;

    void FormShow();
    void btnBrowseClick();
    // Reads a bill file and shows its preview; false (with a message) when it cannot be read.
    bool LoadFile(const QString &fileName);
    void cbxFormatChange();
    void MapChange();
    void btnAddRuleClick();
    void btnDeleteRuleClick();
    void DefaultReasonChange();
    void btnImportClick();

    // The preview's columns.
    enum Column { colInclude, colLine, colDate, colKind, colSum, colUser, colRemark, colReason, colState, colCount };

    QLineEdit *edFile = nullptr;
    QPushButton *btnBrowse = nullptr;
    QComboBox *cbxBook = nullptr, *cbxFormat = nullptr;
    QGroupBox *gbMap = nullptr;
    QComboBox *cbxMapDate = nullptr, *cbxMapAmount = nullptr, *cbxMapDirection = nullptr,
              *cbxMapCounterparty = nullptr, *cbxMapNote = nullptr, *cbxMapTrade = nullptr;
    QComboBox *cbxRuleKind = nullptr, *cbxRuleReason = nullptr;
    QLineEdit *edRuleText = nullptr;
    QPushButton *btnAddRule = nullptr, *btnDeleteRule = nullptr;
    QListWidget *lstRules = nullptr;
    QComboBox *cbxIncomeReason = nullptr, *cbxExpenseReason = nullptr;
    QTableWidget *gridPreview = nullptr;
    QLabel *lblSummary = nullptr;
    QPushButton *btnImport = nullptr, *btnCancel = nullptr;

    // Whether the last import wrote anything (the window refreshes its reports then).
    bool Imported() const { return m_imported; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QList<std::pair<QString, QComboBox *>> mapCombos() const;
    BillReader::TColumnMap currentMap() const;
    void fillMapCombos();
    void replan();
    void fillPreview();
    void fillRow(int row);
    void fillRules();
    void updateSummary();
    void previewItemChanged(int row, int column);

    TShareDM &m_dm;
    QList<BillReader::TRow> m_rows;
    QStringList m_headers; // of a table without a known layout
    TImportChoices m_choices;
    std::unique_ptr<TBillImport> m_import;
    bool m_filling = false;
    bool m_imported = false;
};
