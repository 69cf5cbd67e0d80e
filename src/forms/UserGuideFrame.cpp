/*
 * Shows the eight guide captions as blue, hand-placed labels that act as links. Captions and Pages
 * are parallel lists: label i opens page file i from "UserGuide/" under the program's path,
 * through TShareDM::OpenPage. The frame filters its own labels' events: it underlines a label on
 * hover and opens its page on a left-button release inside it. PlaceLinks sets the labels'
 * geometry on construction and again after each font change, and stores the size that both size
 * hints return.
 */
#include "UserGuideFrame.h"

#include "DataModule.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

QStringList TFrameUserGuide::Captions()
{
    // The order must match Pages(): caption i opens page i.
    return {u"账簿管理"_s, u"收支、待收、待付"_s, u"财务收支状况"_s, u"财务统计"_s,
            u"打印及导出"_s, u"用户及权限设置"_s, u"数据备份恢复"_s, u"界面自定义"_s};
}

QStringList TFrameUserGuide::Pages()
{
    return {u"账簿操作.htm"_s, u"收支.htm"_s, u"收支状况.htm"_s, u"财务统计.htm"_s,
            u"打印及导出.htm"_s, u"权限设置.htm"_s, u"备份恢复.htm"_s, u"界面自定义.htm"_s};
}

TFrameUserGuide::TFrameUserGuide(TShareDM &dm, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
{
    setObjectName(u"FrameUserGuide"_s);
    const QStringList captions = Captions();
    for (int i = 0; i < captions.size(); ++i) {
        auto *label = new QLabel(captions.at(i), this);
        // Object names are numbered from 1, while the indexes in m_links run from 0.
        label->setObjectName(u"SpTBXLabel"_s + QString::number(i + 1));
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Qt::blue);
        label->setPalette(p);
        label->setCursor(Qt::PointingHandCursor);
        // The frame handles hover and click for the plain labels through its own eventFilter, so
        // no QLabel subclass is needed.
        label->installEventFilter(this);
        m_links.append(label);
    }
    PlaceLinks();
}

void TFrameUserGuide::PlaceLinks()
{
    // 150 × 13 at tops 8, 25, 42 … where the font allows; a taller font gets taller labels, so
    // that the hover underline (drawn under the text) is never cut off.
    // The text's own line (a fallback font for the Chinese may make it taller than the font's).
    const QFontMetrics fm(font());
    // ascent + underlinePos + lineWidth + 1 reaches the bottom of the underline. The height is the
    // largest of 13, the font's line height and that bottom, so a 16-pixel font yields at least
    // 16.
    int height = std::max({13, fm.height(), fm.ascent() + fm.underlinePos() + fm.lineWidth() + 1});
    for (const QLabel *label : std::as_const(m_links))
        height = std::max(height, label->sizeHint().height());
    // The labels are spaced at least 17 apart and never overlap. With height 13 the step is 17,
    // giving tops 8, 25, 42 and so on; height 20 gives a step of 21.
    const int step = std::max(17, height + 1);
    int top = 8;
    for (QLabel *label : std::as_const(m_links)) {
        // A label is at least 150 wide, and wider when its caption needs more room plus 4 pixels.
        label->setGeometry(8, top, std::max(150, label->sizeHint().width() + 4), height);
        top += step;
    }
    // After the loop top is 8 + 8·step, so the last label starts at top - step. With step 17 and
    // height 13: 144 - 17 + 13 + 8 = 148 high. The width is held at 8 + 150 whatever the labels'
    // widths.
    m_minimumSize = QSize(8 + 150, top - step + height + 8);
    // Tells the enclosing layout that the size hints have changed.
    updateGeometry();
}

QSize TFrameUserGuide::minimumSizeHint() const
{
    return m_minimumSize;
}

QSize TFrameUserGuide::sizeHint() const
{
    return m_minimumSize;
}

void TFrameUserGuide::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The base class handles the event first; the labels are then re-placed to fit the new font.
    if (event->type() == QEvent::FontChange)
        PlaceLinks();
}

void TFrameUserGuide::OpenPage(int index)
{
    // Indexes outside 0..7 are ignored.
    if (index < 0 || index >= Pages().size())
        return;
    // Whatever the current directory is: always the program's own folder.
    m_dm.OpenPage(QUrl::fromLocalFile(m_dm.GetAppPath() + u"UserGuide/"_s + Pages().at(index)), u"帮助页面"_s);
}

bool TFrameUserGuide::eventFilter(QObject *watched, QEvent *event)
{
    auto *label = qobject_cast<QLabel *>(watched);
    // A non-label, or a label not in m_links, gives -1 and is passed on untouched.
    const int index = int(m_links.indexOf(label));
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave: {
        QFont f = label->font();
        // Enter sets the underline and Leave clears it. The change is made on the label's own font
        // only.
        f.setUnderline(event->type() == QEvent::Enter);
        label->setFont(f);
        break;
    }
    case QEvent::MouseButtonRelease:
        // The release must land inside the label, so pressing and then dragging off the link opens
        // nothing.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && label->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
            OpenPage(index);
        break;
    default:
        break;
    }
    // Events are never consumed here, so the labels still receive them.
    return QWidget::eventFilter(watched, event);
}
