#pragma once

#include <QDate>
#include <QString>

class TFilterList;

// What a frame or panel needs of the window that holds it: the picked date, the way to another
// tab and the filters of the two reports a drill-down writes. The main window gives itself; a
// test gives a small fake, so a frame is built and driven without the whole window.
class IWorkbench
{
public:
    virtual ~IWorkbench() = default;

    virtual QDate SelectedDate() const = 0;
    // Brings the tab with this caption to the front and reloads it.
    virtual void ShowTab(const QString &caption) = 0;
    virtual TFilterList &MoneyReportFilter() = 0;
    virtual TFilterList &GetPayReportFilter() = 0;
    // Asks the summary panels to recompute once the current event is done.
    virtual void PostRefreshStat() = 0;
};
