#pragma once

#include "FilterList.h"
#include "RecordSet.h"
#include "ReportFrame.h"

class TFormGetPayEditor;
class TFormGetPaySearch;

// The receivable and payable report: each one with the amount settled so far and the amount
// still outstanding; receivables positive, payables negative. Double click opens the row in the
// receivable/payable editor; 查找单据 filters it.
class TFrameGetPayReport : public TReportFrame
{
    Q_OBJECT
public:
    explicit TFrameGetPayReport(TShareDM &dm, QWidget *parent = nullptr);

    // The shared dialogs this frame opens (made once by the main window).
    void SetDialogs(TFormGetPayEditor *editor, TFormGetPaySearch *search);

    TFilterList FilterList;
    TQuery ADOQueryGetPayReport;

    void RefreshReport();
    void LoadColumnLayout();
    void SaveColumnLayout();
    int RefreshCount() const { return m_refreshCount; }

    void btnSearchClick();
    void DBGridEh1DblClick();

    static QString LayoutSection() { return QStringLiteral("GetPayDBGrid"); }

private:
    TFormGetPayEditor *m_editor = nullptr;
    TFormGetPaySearch *m_search = nullptr;
    int m_refreshCount = 0;
};
