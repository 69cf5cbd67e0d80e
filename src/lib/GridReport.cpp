/*
 * Turns a list of grid columns into the cells of a printed report. A temporary title tree is built
 * on a root node with one leaf per column. Runs of adjacent titles that share a first
 * "|"-separated word are then wrapped in group nodes, again and again, until no title has a second
 * word. Heights and lefts are then settled, and the tree is walked into title cells and freed.
 * Data and totals cells come straight from the visible columns, with every width multiplied by one
 * scale so the grid fills the printable width.
 */
#include "GridReport.h"

#include "Maker.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

// ---------------------------------------------------------------------------
// Title tree

THeadTreeNode::THeadTreeNode(const QString &caption, double height, double width)
    : Height(height)
    , Caption(caption)
    , Width(width)
{
}

// Only a node without a parent frees the tree. A child's descendants are already deleted by the
// FreeChildren call that deletes the child, so a child freeing them again would delete them twice.
THeadTreeNode::~THeadTreeNode()
{
    if (!Parent)
        FreeChildren();
}

QList<THeadTreeNode *> THeadTreeNode::Children() const
{
    QList<THeadTreeNode *> list;
    if (!Child)
        return list;
    THeadTreeNode *node = Child;
    // Stops on coming back to the first child or on a null Next.
    do {
        list.append(node);
        node = node->Next;
    } while (node && node != Child);
    return list;
}

void THeadTreeNode::FreeChildren()
{
    const QList<THeadTreeNode *> children = Children();
    for (THeadTreeNode *child : children) {
        child->FreeChildren();
        delete child;
    }
    // Cleared so the root can be rebuilt, and so a second FreeChildren or the destructor finds
    // nothing left to delete.
    Child = nullptr;
}

bool THeadTreeNode::ContainsInRing(const THeadTreeNode *node) const
{
    // This node, its siblings and their descendants.
    const THeadTreeNode *start = this;
    const THeadTreeNode *current = this;
    // On a root, Next is null, so the loop runs once and searches only the root's own subtree.
    do {
        if (current == node)
            return true;
        if (current->Child && current->Child->ContainsInRing(node))
            return true;
        current = current->Next;
    } while (current && current != start);
    return false;
}

bool THeadTreeNode::Contains(const THeadTreeNode *node) const
{
    return node && ContainsInRing(node);
}

int THeadTreeNode::Depth(const THeadTreeNode *node)
{
    int depth = 0;
    for (const THeadTreeNode *p = node ? node->Parent : nullptr; p; p = p->Parent)
        ++depth;
    return depth;
}

THeadTreeNode *THeadTreeNode::AddSibling(THeadTreeNode *after, const QString &caption, double height, double width)
{
    // The root cannot get siblings, so a parentless `after` is refused.
    if (!Contains(after) || !after->Parent)
        return nullptr;
    auto *node = new THeadTreeNode(caption, height, width);
    node->Parent = after->Parent;
    // Inserting after the last child keeps the ring closed, because that child's Next is the first
    // child.
    node->Next = after->Next ? after->Next : after;
    after->Next = node;
    return node;
}

THeadTreeNode *THeadTreeNode::AddChild(THeadTreeNode *parent, const QString &caption, double height, double width)
{
    if (!Contains(parent))
        return nullptr;
    auto *node = new THeadTreeNode(caption, height, width);
    node->Parent = parent;
    if (!parent->Child) {
        parent->Child = node;
        node->Next = node;
        return node;
    }
    THeadTreeNode *lastChild = parent->Child;
    // Children are reachable only as a ring starting from the first child, so appending walks to
    // the end; building n leaves therefore costs time quadratic in n.
    while (lastChild->Next != parent->Child)
        lastChild = lastChild->Next;
    lastChild->Next = node;
    node->Next = parent->Child;
    return node;
}

THeadTreeNode *THeadTreeNode::GroupRun(THeadTreeNode *first, THeadTreeNode *last, const QString &caption, double height)
{
    if (!Contains(first) || !first->Parent)
        return nullptr;
    THeadTreeNode *parent = first->Parent;
    // `last` must follow `first` before the ring wraps to the parent's first child.
    THeadTreeNode *walk = first;
    // Walks forward from first. Reaching the parent's first child again means last is not a later
    // sibling. When first == last the loop does not run, and the run is a single node.
    while (walk != last) {
        walk = walk->Next;
        if (walk == parent->Child)
            return nullptr;
    }
    // The group is inserted right after last, so its Next already holds whatever followed the run.
    THeadTreeNode *group = AddSibling(last, caption, height, 0);
    // The group takes first's place in the ring: whatever pointed at first points at it.
    THeadTreeNode *before = first;
    // Finds the node whose Next is first. When the run covered every child, that node is the group
    // itself.
    while (before->Next != first)
        before = before->Next;
    before->Next = group; // the group itself when the run was the whole ring
    if (parent->Child == first)
        parent->Child = group;
    group->Child = first;
    // Each member moves under the group. The group's width becomes the sum of the members' widths,
    // and each member's height shrinks by the group's height, which ResolveHeights reads for
    // nested groups.
    for (THeadTreeNode *node = first;; node = node->Next) {
        group->Width += node->Width;
        node->Height -= height;
        node->Parent = group;
        if (node == last)
            break;
    }
    // Closes the members into their own ring; until now, last still pointed at the group.
    last->Next = first;
    return group;
}

void THeadTreeNode::ForEachNode(const std::function<void(THeadTreeNode *)> &visitor)
{
    // Pre-order, so a group's title cell comes before its members' cells in TitleCells.
    for (THeadTreeNode *child : Children()) {
        visitor(child);
        child->ForEachNode(visitor);
    }
}

void THeadTreeNode::ComputeLefts()
{
    double left = Left;
    // Each child starts where the previous sibling ended, counting from the parent's Left.
    // Example: widths 200 and 600 under a group at 100 get lefts 100 and 300. Hidden columns are 0
    // wide and move nothing.
    for (THeadTreeNode *child : Children()) {
        child->Left = left;
        left += child->Width;
        child->ComputeLefts();
    }
}

namespace {

// First word of a title and where (0-based) its second word starts; -1 without a second word.
int SecondWordStart(const QString &caption, QString *firstWord)
{
    // Example: "A||x" has no leading bars, first word "A", and the bars are skipped up to index 3,
    // which is returned.
    int i = 0;
    const int n = int(caption.size());
    while (i < n && caption.at(i) == u'|')
        ++i;
    const int start = i;
    while (i < n && caption.at(i) != u'|')
        ++i;
    if (firstWord)
        *firstWord = caption.mid(start, i - start);
    while (i < n && caption.at(i) == u'|')
        ++i;
    // A non-empty first word followed by more text is required. So "A|" and "||" give -1, and "|x"
    // gives -1 with first word "x".
    return i < n && i > start ? i : -1;
}

QString FirstWord(const QString &caption)
{
    QString word;
    SecondWordStart(caption, &word);
    return word;
}

void RemoveFirstWord(QString &caption)
{
    const int cut = SecondWordStart(caption, nullptr);
    // A title with no second word loses all of its text. For example, "A" in a run with "A|B"
    // becomes empty.
    if (cut < 0)
        caption.clear();
    else
        caption.remove(0, cut);
}

} // namespace

std::vector<THeadTreeNode *> THeadTreeNode::BuildFromColumns(const QList<TPrintColumn> &columns, double scale)
{
    // Any earlier tree is dropped, so calling again rebuilds from scratch.
    FreeChildren();
    std::vector<THeadTreeNode *> leaves;
    leaves.reserve(columns.size());
    for (int c = 0; c < columns.size(); ++c) {
        const TPrintColumn &column = columns.at(c);
        // Leaves start 0 high with their width already scaled. Hidden columns still get a 0-wide
        // leaf, so leaf index equals column index.
        THeadTreeNode *leaf = AddChild(this, column.Title, 0, column.Visible ? column.Width * scale : 0);
        leaf->Column = c;
        leaves.push_back(leaf);
    }

    const int n = int(leaves.size());
    bool changed = true;
    // Repeats until a pass finds no title with a second word. Example: for "A|B", "A|C", "D", pass
    // one strips "A" from the first two and groups them under "A"; pass two sees only one-word
    // titles and stops. "A|B|x" needs one more pass per extra level.
    while (changed) {
        changed = false;
        for (int i = 0; i < n; ++i) {
            QString word;
            if (SecondWordStart(leaves[i]->Caption, &word) < 0)
                continue;
            int j = i;
            // Each title of the run loses its own first word and bars ("A||x" beside "A|y").
            while (j < n - 1 && FirstWord(leaves[j + 1]->Caption) == word) {
                RemoveFirstWord(leaves[j]->Caption);
                ++j;
            }
            RemoveFirstWord(leaves[j]->Caption);
            changed = true;
            // Both ends must sit on one level. Otherwise the captions are still stripped and the
            // pass goes on. After grouping, the tree has changed, so the pass starts over.
            if (Depth(leaves[i]) == Depth(leaves[j])) {
                GroupRun(leaves[i], leaves[j], word, 20);
                break; // a new pass
            }
        }
    }
    ComputeLefts();
    return leaves;
}

double THeadTreeNode::ResolveHeights()
{
    // A leaf resolves to 0.
    if (!Child)
        return 0;
    const QList<THeadTreeNode *> children = Children();
    double deepest = 0;
    for (THeadTreeNode *child : children)
        if (child->Child)
            deepest = std::max(deepest, child->ResolveHeights());
    // Example: a root of 25 holds group "A" (20, leaves B and C) and leaf D. A resolves to 20 and
    // its leaves to 20. The root's m is 45, so A becomes 45 - 20 = 25, D spans the full 45, and 45
    // is the title height.
    const double m = Height + deepest;
    for (THeadTreeNode *child : children)
        child->Height = child->Child ? m - child->Height : m;
    Height = m;
    return m;
}

// ---------------------------------------------------------------------------
// Layout

double PrintedGridWidth(const QList<TPrintColumn> &columns)
{
    double width = 0;
    for (const TPrintColumn &column : columns)
        if (column.Visible)
            width += column.Width;
    return width;
}

bool UsesLargeTemplate(double gridWidth, const TGridReportOptions &options)
{
    // A type value outside the three cases falls through to the width test.
    switch (options.Type) {
    case TReportType::Small:
        return false;
    case TReportType::Large:
        return true;
    case TReportType::Auto:
        break;
    }
    // The test is strict, so a grid exactly SmallWidth wide still uses the small template.
    return gridWidth > options.SmallWidth;
}

bool BuildGridReportLayout(const QList<TPrintColumn> &columns, bool hasFooter, double printableWidth,
    const TGridReportOptions &options, TGridReportLayout *layout, QString *error)
{
    const double gridWidth = PrintedGridWidth(columns);
    // Hidden columns count for nothing. An all-hidden or zero-width grid fails here, which also
    // keeps the scale from dividing by zero.
    if (gridWidth <= 0 || printableWidth <= 0) {
        if (error)
            *error = u"列表中没有可打印的列。"_s;
        return false;
    }
    TGridReportLayout result;
    // Example: visible widths 100 and 300 on a printable width of 800 give scale 2, so the cells
    // are 200 and 600 wide.
    result.Scale = printableWidth / gridWidth;
    result.RowHeight = options.RowHeight;
    result.RowStretched = options.RowStretched;

    // The root's height, e.g. 25.5 truncated to 25, becomes the first title row in ResolveHeights.
    THeadTreeNode root(u"Root"_s, std::trunc(options.RowHeight), 0);
    root.BuildFromColumns(columns, result.Scale);
    result.TitleHeight = root.ResolveHeights();
    root.ForEachNode([&](THeadTreeNode *node) {
        // Leaves of hidden columns are skipped. Group cells are always emitted, even when all
        // their columns are hidden and the group is 0 wide.
        if (node->Column >= 0 && !columns.at(node->Column).Visible)
            return;
        TReportCell cell;
        cell.Text = node->Caption;
        cell.Column = node->Column;
        const Qt::Alignment horizontal =
            node->Column >= 0 ? columns.at(node->Column).TitleAlignment : Qt::AlignHCenter;
        cell.Alignment = (horizontal & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        // The top depends on depth alone: level-one cells sit at 0, level-two cells one RowHeight
        // down.
        cell.Rect = QRectF(node->Left, (THeadTreeNode::Depth(node) - 1) * options.RowHeight, node->Width,
            node->Height);
        result.TitleCells.append(cell);
    });
    root.FreeChildren();

    double left = 0;
    bool first = true;
    // Data and total cells exist only for visible columns. They sit edge to edge in column order,
    // with the same scaled widths as the title leaves.
    for (int c = 0; c < columns.size(); ++c) {
        const TPrintColumn &column = columns.at(c);
        if (!column.Visible)
            continue;
        const double width = column.Width * result.Scale;
        TReportCell data;
        data.Rect = QRectF(left, 0, width, options.RowHeight);
        data.Column = c;
        data.DisplayFormat = column.DisplayFormat;
        data.Alignment = (column.Alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        result.DataCells.append(data);
        if (hasFooter) {
            TReportCell total;
            total.Rect = data.Rect;
            total.Column = c;
            // The first visible column shows a fixed label instead of its footer text.
            total.Text = first ? u"合计"_s : column.FooterText;
            total.Alignment = (column.FooterAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
            result.TotalCells.append(total);
        }
        first = false;
        left += width;
    }
    *layout = result;
    return true;
}

QList<QPair<QString, QString>> ParseMemoLines(const QStringList &lines)
{
    QList<QPair<QString, QString>> pairs;
    for (const QString &line : lines) {
        // Splits at the first "=", so "a=b=c" gives ("a", "b=c").
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            pairs.append({line, QString()});
        else
            pairs.append({line.left(eq), line.mid(eq + 1)});
    }
    return pairs;
}

QStringList ReportHeaderMemo(const QString &billKind, const QString &companyName, const QString &address,
    const QString &phone, const QString &fax)
{
    QString info;
    // With no contact value, the info falls back to Maker's support contacts. Otherwise each
    // present value is appended with its label, and the phone and fax parts always carry leading
    // spaces.
    if (address.isEmpty() && phone.isEmpty() && fax.isEmpty()) {
        info = u"技术支持："_s + Maker::HomePage() + u"        E-mail:"_s + Maker::SupportEmail();
    } else {
        if (!address.isEmpty())
            info += u"公司地址："_s + address;
        if (!phone.isEmpty())
            info += u"    电话："_s + phone;
        if (!fax.isEmpty())
            info += u"    传真："_s + fax;
    }
    // An empty company name is replaced by a fixed one. The lines come in the order BillKind,
    // Company, CompanyInfo.
    return {u"BillKind="_s + billKind,
        u"Company="_s + (companyName.isEmpty() ? u"青柚软件有限公司"_s : companyName), u"CompanyInfo="_s + info};
}
