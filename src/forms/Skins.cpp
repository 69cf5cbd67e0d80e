/*
 * Applies one of four named looks to the whole application and remembers which one is in force.
 * ApplySkin resolves the name, falling back to the Blue look for any unknown name, and always
 * switches to the Fusion style. "Default" gets Fusion's standard palette and no style sheet. Every
 * other look gets a palette and a style sheet built from one Look record, which lookOf chooses and
 * styleSheetFor fills into a template. The chosen name is stored in g_current and passed to
 * TSkinManager, and CurrentSkin reports the Blue look until ApplySkin has run with a QApplication
 * present.
 */
#include "Skins.h"

#include "SkinManager.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

using namespace Qt::StringLiterals;

namespace Skins {

namespace {

// Empty until ApplySkin succeeds with a QApplication; CurrentSkin reads empty as the default look.
QString g_current;

// Twelve colours filled by position from the brace lists in lookOf, so their order here must match
// those lists. bar1 and bar2 are the top and bottom of the bars' vertical gradient.
struct Look
{
    QColor window, base, alternate, button, text, highlight, highlightText, toolTip, bar1, bar2, barText, border;
};

// Any name other than Black or Silver gets the Blue colours, "Default" included; ApplySkin never
// asks for "Default".
Look lookOf(const QString &name)
{
    // Dark bars around light panels, so the blue and red figures stay readable.
    if (name == u"Office 2007 Black"_s)
        return {QColor(226, 228, 231), QColor(250, 250, 250), QColor(236, 236, 236), QColor(214, 217, 222),
                QColor(20, 20, 20),    QColor(255, 196, 92),  QColor(0, 0, 0),       QColor(255, 255, 225),
                QColor(96, 96, 96),    QColor(36, 36, 36),    QColor(240, 240, 240), QColor(20, 20, 20)};
    if (name == u"Office 2007 Silver"_s)
        return {QColor(225, 228, 233), QColor(255, 255, 255), QColor(243, 244, 246), QColor(233, 235, 239),
                QColor(30, 30, 30),    QColor(255, 210, 120), QColor(0, 0, 0),       QColor(255, 255, 225),
                QColor(248, 249, 250), QColor(201, 205, 212), QColor(40, 40, 40),    QColor(160, 166, 176)};
    // Office 2007 Blue
    return {QColor(191, 219, 255), QColor(255, 255, 255), QColor(233, 243, 255), QColor(214, 232, 255),
            QColor(21, 66, 139),   QColor(255, 213, 112), QColor(0, 0, 0),       QColor(255, 255, 225),
            QColor(227, 239, 255), QColor(175, 210, 255), QColor(21, 66, 139),   QColor(101, 147, 207)};
}

// A grey halfway between a text colour and the colour it stands on: visibly not usable, still
// legible, in light and dark looks alike.
QColor greyBetween(const QColor &text, const QColor &back)
{
    // Hue and saturation 0 give a pure grey. For example, text lightness 20 on a window of
    // lightness 228 gives lightness 124.
    return QColor::fromHsl(0, 0, (text.lightness() + back.lightness()) / 2);
}

QColor mix(const QColor &a, const QColor &b)
{
    // Channel-wise average with integer division, ignoring alpha. For example, the Blue bars (227,
    // 239, 255) and (175, 210, 255) give (201, 224, 255).
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

QString styleSheetFor(const Look &l)
{
    // QColor::name yields "#rrggbb", which the style sheet syntax accepts.
    const auto c = [](const QColor &color) { return color.name(); };
    // The bars' own text colour is set for every state, so the disabled and checked states
    // need theirs: grey when disabled, dark on the light highlight when checked.
    const QColor disabled = greyBetween(l.barText, mix(l.bar1, l.bar2));
    // A highlight 15% lighter marks checked tool buttons apart from hovered ones, which take the
    // plain highlight.
    const QColor checked = l.highlight.lighter(115);
    // The placeholders are %1 bar1, %2 bar2, %3 bar text, %4 highlight, %5 border, %6 base, %7 the
    // disabled grey and %8 the checked colour. One multi-argument arg call fills all of them.
    // Hovered, selected and checked items use black text on the light highlight. The splitter
    // bar's gradient runs left to right, unlike the others.
    return uR"(
QMenuBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2); color: %3; }
QMenuBar::item:selected { background: %4; color: black; }
QMenuBar::item:disabled { color: %7; }
QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2); border-bottom: 1px solid %5; spacing: 4px; }
QToolBar QToolButton { color: %3; padding: 2px 6px; }
QToolBar QToolButton:hover { background: %4; border: 1px solid %5; border-radius: 3px; color: black; }
QToolBar QToolButton:checked { background: %8; border: 1px solid %5; border-radius: 3px; color: black; }
QToolBar QToolButton:checked:hover { background: %4; }
QToolBar QToolButton:disabled { color: %7; background: transparent; border: none; }
QStatusBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2); color: %3; }
QStatusBar QLabel { color: %3; }
QDockWidget { color: %3; }
QDockWidget::title { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2); padding: 3px; border: 1px solid %5; }
QWidget#DockTitle { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2); border: 1px solid %5; }
QWidget#DockTitle QLabel { color: %3; }
QTabBar::tab { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2); color: %3; border: 1px solid %5; padding: 4px 12px; }
QTabBar::tab:selected { background: %6; color: black; }
QTabBar::tab:disabled { color: %7; }
QFrame#SplitterBar { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2); border: 1px solid %5; }
)"_s.arg(c(l.bar1), c(l.bar2), c(l.barText), c(l.highlight), c(l.border), c(l.base), c(disabled), c(checked));
}

} // namespace

QStringList SkinNames()
{
    // ApplySkin accepts only these exact names. Those other than "Default" must match the strings
    // tested in lookOf.
    return {u"Default"_s, u"Office 2007 Blue"_s, u"Office 2007 Black"_s, u"Office 2007 Silver"_s};
}

QString DefaultSkin()
{
    return u"Office 2007 Blue"_s;
}

QString ApplySkin(const QString &name)
{
    // An empty or unknown name becomes the Blue look, and the returned name tells the caller what
    // was really applied.
    const QString skin = SkinNames().contains(name) ? name : DefaultSkin();
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // Without a QApplication there is no palette to set, so nothing changes and g_current stays as
    // it was, yet the resolved name is still returned.
    if (!app)
        return skin;
    // Fusion draws its controls from the palette, so the palette set below decides the colours.
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    if (skin == u"Default"_s) {
        // The style sheet is cleared as well, so no bar gradients from an earlier look survive.
        QApplication::setPalette(QApplication::style()->standardPalette());
        app->setStyleSheet(QString());
    } else {
        const Look l = lookOf(skin);
        // setColor without a group sets the colour for every group. The Disabled group is then
        // overridden after these calls.
        QPalette p;
        p.setColor(QPalette::Window, l.window);
        p.setColor(QPalette::WindowText, l.text);
        p.setColor(QPalette::Base, l.base);
        p.setColor(QPalette::AlternateBase, l.alternate);
        p.setColor(QPalette::Button, l.button);
        p.setColor(QPalette::ButtonText, l.text);
        // Text in edits and views stays black whatever the look's text colour is, for example the
        // dark blue of the Blue look.
        p.setColor(QPalette::Text, Qt::black);
        p.setColor(QPalette::Highlight, l.highlight);
        p.setColor(QPalette::HighlightedText, l.highlightText);
        p.setColor(QPalette::ToolTipBase, l.toolTip);
        p.setColor(QPalette::ToolTipText, Qt::black);
        // Set for every colour group above; a disabled command must look disabled.
        const QColor grey = greyBetween(l.text, l.window);
        // Only the Disabled group is changed here, so active and inactive text keep the look's
        // colours.
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(QPalette::Disabled, role, grey);
        // Disabled edits take the window colour as their background and as Light, so they no
        // longer look like editable white fields.
        p.setColor(QPalette::Disabled, QPalette::Base, l.window);
        p.setColor(QPalette::Disabled, QPalette::Light, l.window);
        QApplication::setPalette(p);
        app->setStyleSheet(styleSheetFor(l));
    }
    // Recorded only after palette and style sheet are in place, then passed on to the skin
    // manager.
    g_current = skin;
    TSkinManager::Instance().SetCurrentSkin(skin);
    return skin;
}

QString CurrentSkin()
{
    return g_current.isEmpty() ? DefaultSkin() : g_current;
}

} // namespace Skins
