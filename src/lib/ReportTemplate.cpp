/*
 * Reads a report template from XML into a TReportTemplate, and later fills its named text objects.
 * ReadReportTemplate checks the root element and hands the first page element to a TemplateReader,
 * which reads the page attributes and then each band and its objects. Every reader error goes
 * through QXmlStreamReader's raiseError, so the first one stops the loops and is reported once
 * with its line number. The caller's template is written only when reading succeeds.
 */
#include "ReportTemplate.h"

#include "GridReport.h"

#include <QFile>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

// Paper size less both margins, turned from millimetres into report units; PrintableHeight does
// the same vertically.
double TReportTemplate::PrintableWidth() const
{
    return (PaperWidth - LeftMargin - RightMargin) * ReportUnitsPerMm;
}

double TReportTemplate::PrintableHeight() const
{
    return (PaperHeight - TopMargin - BottomMargin) * ReportUnitsPerMm;
}

namespace {

class TemplateReader
{
public:
    explicit TemplateReader(QXmlStreamReader &xml)
        : m_xml(xml)
    {
    }

    // An absent or empty attribute yields the fallback; text that is not a number, or a negative
    // number, raises an error on the reader, which ends the reading loops.
    double Number(const QString &name, double fallback)
    {
        const QStringView text = m_xml.attributes().value(name);
        if (text.isEmpty())
            return fallback;
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || value < 0)
            m_xml.raiseError(u"属性 %1 不是有效的数字：%2"_s.arg(name, text.toString()));
        return ok ? value : fallback;
    }

    bool Flag(const QString &name, bool fallback)
    {
        const QStringView text = m_xml.attributes().value(name);
        if (text.isEmpty())
            return fallback;
        // Only "true" and "1" count as true; any other non-empty text, such as "yes" or "True", is
        // false.
        return text == u"true" || text == u"1";
    }

    // A missing or unknown align value means left, a missing or unknown valign value means top.
    Qt::Alignment Align()
    {
        Qt::Alignment result;
        const QStringView h = m_xml.attributes().value(u"align"_s);
        result |= h == u"center" ? Qt::AlignHCenter : h == u"right" ? Qt::AlignRight : Qt::AlignLeft;
        const QStringView v = m_xml.attributes().value(u"valign"_s);
        result |= v == u"center" ? Qt::AlignVCenter : v == u"bottom" ? Qt::AlignBottom : Qt::AlignTop;
        return result;
    }

    // Each child element becomes one object. For a text, readElementText takes the content and
    // consumes the end tag; for a line the height is forced to 0 and its content skipped. On an
    // unknown element the error is raised and the band keeps the objects read so far.
    void ReadBand(TReportBand *band)
    {
        band->Height = Number(u"height"_s, 0);
        while (m_xml.readNextStartElement()) {
            TReportObject object;
            object.Name = m_xml.attributes().value(u"name"_s).toString();
            object.Rect = QRectF(Number(u"left"_s, 0), Number(u"top"_s, 0), Number(u"width"_s, 0),
                Number(u"height"_s, 0));
            if (m_xml.name() == u"text") {
                object.FontFamily = m_xml.attributes().value(u"font"_s).toString();
                object.FontSize = Number(u"size"_s, 12);
                object.Bold = Flag(u"bold"_s, false);
                object.Frame = Flag(u"frame"_s, false);
                object.Alignment = Align();
                object.Text = m_xml.readElementText();
            } else if (m_xml.name() == u"line") {
                object.Type = TReportObject::LineObject;
                object.Rect.setHeight(0);
                m_xml.skipCurrentElement();
            } else {
                m_xml.raiseError(u"未知的元素 <%1>"_s.arg(m_xml.name()));
                return;
            }
            band->Objects.append(object);
        }
    }

    void ReadPage(TReportTemplate *report)
    {
        // Every page attribute falls back to the template's current value, so anything left out
        // keeps the struct's default.
        report->PaperWidth = Number(u"paperWidth"_s, report->PaperWidth);
        report->PaperHeight = Number(u"paperHeight"_s, report->PaperHeight);
        report->LeftMargin = Number(u"leftMargin"_s, report->LeftMargin);
        report->RightMargin = Number(u"rightMargin"_s, report->RightMargin);
        report->TopMargin = Number(u"topMargin"_s, report->TopMargin);
        report->BottomMargin = Number(u"bottomMargin"_s, report->BottomMargin);
        if (m_xml.attributes().hasAttribute(u"font"_s))
            report->CellFontFamily = m_xml.attributes().value(u"font"_s).toString();
        report->CellFontSize = Number(u"fontSize"_s, report->CellFontSize);
        // These checks come after all attributes are read and only when none failed, so the first
        // error is the one reported. Example: 297 mm paper with 150 mm margins each side leaves a
        // negative width and is refused.
        if (!m_xml.hasError() && report->CellFontSize <= 0)
            m_xml.raiseError(u"字号必须大于 0"_s);
        if (!m_xml.hasError() && (report->PrintableWidth() <= 0 || report->PrintableHeight() <= 0))
            m_xml.raiseError(u"纸张减去页边距后没有可打印的区域"_s);
        while (!m_xml.hasError() && m_xml.readNextStartElement()) {
            // A repeated band element reads into the same band again: its height is replaced and
            // its objects are added to the earlier ones.
            if (m_xml.name() == u"reportTitle")
                ReadBand(&report->ReportTitle);
            else if (m_xml.name() == u"pageHeader")
                ReadBand(&report->PageHeader);
            else if (m_xml.name() == u"pageFooter")
                ReadBand(&report->PageFooter);
            else
                m_xml.raiseError(u"未知的元素 <%1>"_s.arg(m_xml.name()));
        }
    }

private:
    QXmlStreamReader &m_xml;
};

} // namespace

bool ReadReportTemplate(const QString &fileName, TReportTemplate *result, QString *error)
{
    QFile file(fileName);
    // Existence is checked apart from opening so a missing file and an unreadable one get
    // different messages.
    if (!file.exists()) {
        if (error)
            *error = u"找不到报表模板文件“%1”。"_s.arg(fileName);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = u"无法读取报表模板文件“%1”：%2"_s.arg(fileName, file.errorString());
        return false;
    }
    // Built in a local template so *result stays untouched on any failure.
    TReportTemplate report;
    report.FileName = fileName;
    QXmlStreamReader xml(&file);
    TemplateReader reader(xml);
    bool pageFound = false;
    if (xml.readNextStartElement()) {
        if (xml.name() != u"report")
            xml.raiseError(u"根元素应为 <report>"_s);
        while (!xml.hasError() && xml.readNextStartElement()) {
            // Only the first page element is read; later ones are skipped.
            if (xml.name() == u"page" && !pageFound) {
                pageFound = true;
                reader.ReadPage(&report);
            } else {
                xml.skipCurrentElement(); // further pages are not used
            }
        }
    }
    if (!xml.hasError() && !pageFound)
        xml.raiseError(u"没有 <page> 元素"_s);
    if (xml.hasError()) {
        if (error)
            *error = u"报表模板文件“%1”有错误（第 %2 行）：%3"_s.arg(fileName)
                         .arg(xml.lineNumber())
                         .arg(xml.errorString());
        return false;
    }
    *result = report;
    return true;
}

// Bands are searched in the order title, header, footer and, within each, in object order; only
// text objects match. The same name given twice writes the later value over the earlier one on the
// same object.
void FillNamedObjects(TReportTemplate *report, const QList<QPair<QString, QString>> &values)
{
    TReportBand *bands[] = {&report->ReportTitle, &report->PageHeader, &report->PageFooter};
    for (const auto &[name, value] : values) {
        bool done = false;
        for (TReportBand *band : bands) {
            for (TReportObject &object : band->Objects) {
                if (object.Type == TReportObject::TextObject && object.Name.compare(name, Qt::CaseInsensitive) == 0) {
                    object.Text = value;
                    done = true;
                    break;
                }
            }
            if (done)
                break;
        }
    }
}
