#pragma once

#include <QList>
#include <QPair>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The printed form of a report grid, built below the widgets: title cells (two-level titles
// "A|B" grouped), one data row per record, the totals row, all scaled to the printable width
// of a page template. The grid (or the command-line tool) describes its columns as it shows
// them; painting is a separate step.

// Report units are pixels at 96 per inch.
inline constexpr double ReportUnitsPerMm = 3.77953;

// One grid column as the person sees it.
struct TPrintColumn
{
    QString FieldName;
    QString Title; // "A|B" groups adjacent columns under A
    double Width = 64; // screen pixels
    bool Visible = true;
    Qt::Alignment Alignment = Qt::AlignCenter; // data cells
    Qt::Alignment TitleAlignment = Qt::AlignCenter;
    QString DisplayFormat;
    QString FooterText; // the footer as the grid shows it; empty when it has none
    Qt::Alignment FooterAlignment = Qt::AlignCenter;
};

// A cell of the title tree. Children form a ring through Next (the last points back to the
// parent's first child). Deleting a root deletes its descendants.
class THeadTreeNode
{
public:
    THeadTreeNode(const QString &caption, double height, double width);
    ~THeadTreeNode();
    THeadTreeNode(const THeadTreeNode &) = delete;
    THeadTreeNode &operator=(const THeadTreeNode &) = delete;

    THeadTreeNode *Child = nullptr;
    THeadTreeNode *Parent = nullptr;
    THeadTreeNode *Next = nullptr;
    double Height = 0;
    double Left = 0;
    QString Caption;
    double Width = 0;
    int Column = -1; // leaves: the column index; groups: -1

    // nullptr when `after` / `parent` / `first` is not in this tree, or when `last` is not a
    // later sibling of `first`.
    THeadTreeNode *AddSibling(THeadTreeNode *after, const QString &caption, double height, double width);
    THeadTreeNode *AddChild(THeadTreeNode *parent, const QString &caption, double height, double width);
    THeadTreeNode *GroupRun(THeadTreeNode *first, THeadTreeNode *last, const QString &caption, double height);
    bool Contains(const THeadTreeNode *node) const;
    static int Depth(const THeadTreeNode *node); // root's children: 1
    void FreeChildren();
    // Every descendant, parent before children, siblings in ring order.
    void ForEachNode(const std::function<void(THeadTreeNode *)> &visitor);
    QList<THeadTreeNode *> Children() const;

    // Root only: one leaf per column (hidden ones 0 wide), "A|B" runs grouped, lefts set.
    // Returns the leaves in column order.
    std::vector<THeadTreeNode *> BuildFromColumns(const QList<TPrintColumn> &columns, double scale);
    // Root only: settles the heights of every cell; returns the title block height.
    double ResolveHeights();

private:
    bool ContainsInRing(const THeadTreeNode *node) const;
    void ComputeLefts();
};

// One cell of the printed report, relative to its band.
struct TReportCell
{
    QRectF Rect;
    QString Text;
    Qt::Alignment Alignment = Qt::AlignCenter;
    int Column = -1; // data cells: the column they print; title leaves too
    QString DisplayFormat; // data cells
};

enum class TReportType { Auto, Small, Large };

struct TGridReportOptions
{
    double RowHeight = 25;
    bool RowStretched = true;
    TReportType Type = TReportType::Auto;
    double SmallWidth = 27.7 * ReportUnitsPerMm; // grid pixels up to which the small template is used
};

// The title block, data row and totals row of a grid scaled to a printable width.
struct TGridReportLayout
{
    double Scale = 1;
    double TitleHeight = 0;
    double RowHeight = 25;
    bool RowStretched = true;
    QList<TReportCell> TitleCells; // top relative to the title block
    QList<TReportCell> DataCells; // Text empty; Column and DisplayFormat say what to print
    QList<TReportCell> TotalCells; // empty when the grid has no footer
};

// The sum of the visible columns' widths.
double PrintedGridWidth(const QList<TPrintColumn> &columns);
// Whether the large template is used for a grid of that width.
bool UsesLargeTemplate(double gridWidth, const TGridReportOptions &options);
// Builds the cells; false (with an error text) when no visible column has a width.
bool BuildGridReportLayout(const QList<TPrintColumn> &columns, bool hasFooter, double printableWidth,
    const TGridReportOptions &options, TGridReportLayout *layout, QString *error);

// "name=value" lines as pairs (a line without "=" is a name with an empty value).
QList<QPair<QString, QString>> ParseMemoLines(const QStringList &lines);

// The texts of a printed report's header ("name=value" for the template's Company,
// CompanyInfo and BillKind), from the company settings with their fallbacks.
QStringList ReportHeaderMemo(const QString &billKind, const QString &companyName, const QString &address,
    const QString &phone, const QString &fax);
