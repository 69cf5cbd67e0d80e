#pragma once

#include <QList>
#include <QPair>
#include <QRectF>
#include <QString>

// A page template of the printed reports ("Report/SReport.fr3", "Report/LReport.fr3"): a
// small XML file a person may edit to change the paper, margins or fonts. Sizes of the page
// are in millimetres, everything inside the bands in report units (96 per inch).
//
// <report>
//   <page paperWidth="297" paperHeight="210" leftMargin="10" rightMargin="10"
//         topMargin="10" bottomMargin="10" font="Noto Sans CJK SC" fontSize="12">
//     <reportTitle height="18.9"/>
//     <pageHeader height="68.03">
//       <text name="Company" left="224.88" top="3.78" width="597.17" height="30.24"
//             font="KaiTi" size="27" align="center" valign="center" frame="false">公司名称</text>
//       <line left="173.86" top="36.24" width="699.21"/>
//     </pageHeader>
//     <pageFooter height="22.68"><text ...>[Page#]/[TotalPages#]</text></pageFooter>
//   </page>
// </report>

struct TReportObject
{
    enum Kind { TextObject, LineObject } Type = TextObject;
    QString Name;
    QRectF Rect; // a line: left, top and width (height 0)
    QString Text;
    QString FontFamily;
    double FontSize = 12; // pixels
    bool Bold = false;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignTop;
    bool Frame = false;
};

struct TReportBand
{
    double Height = 0;
    QList<TReportObject> Objects;
};

struct TReportTemplate
{
    QString FileName;
    double PaperWidth = 297; // mm
    double PaperHeight = 210;
    double LeftMargin = 10;
    double RightMargin = 10;
    double TopMargin = 10;
    double BottomMargin = 10;
    TReportBand ReportTitle; // first page only
    TReportBand PageHeader;
    TReportBand PageFooter;
    // Titles, rows and totals the program adds (page attributes font and fontSize).
    QString CellFontFamily = QStringLiteral("Noto Sans CJK SC");
    double CellFontSize = 12; // pixels

    double PrintableWidth() const; // report units
    double PrintableHeight() const;
};

// Reads a template; false with a message naming the file when it is missing or broken.
bool ReadReportTemplate(const QString &fileName, TReportTemplate *result, QString *error);
// Fills text objects by name, without regard to case: the first match gets the value; names
// that match nothing are ignored.
void FillNamedObjects(TReportTemplate *report, const QList<QPair<QString, QString>> &values);
