#pragma once

#include "RecordSet.h"
#include "SoftSettingForm.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class TReportGrid;

// The input list page of the settings dialog: the values of 收支种类, 业务员 and 支付方式,
// filtered by list. Browse mode renames the current entry (carried into the income and expense
// vouchers); add mode enters a new one.
class TFrameInputSetting : public QWidget, public ISettingPage
{
    Q_OBJECT
public:
    explicit TFrameInputSetting(TShareDM &dm, QWidget *parent = nullptr);

    // Refills both list-name drop-downs and the grid.
    void LoadPage() override;
    // Reruns the grid's statement for the list chosen in the filter.
    void RefreshGrid();
    void ADOQueryParameterAfterScroll();
    void btnAddClick();
    void btnOKClick();
    void btnDeleteClick();
    void btnCancelClick();
    bool AddMode() const;

    TQuery ADOQueryParameter;
    QComboBox *cbxSearchType = nullptr;
    TReportGrid *DBGridEh1 = nullptr;
    QComboBox *cbxParameterName = nullptr;
    QLineEdit *cbxParameterValue = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void FillListNames();
    void SetMode(bool add);

    TShareDM &m_dm;
};
