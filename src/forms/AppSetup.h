#pragma once

#include <QString>
#include <QStringList>

class QApplication;

// How the program presents itself on any machine: Chinese (China) for its own and Qt's texts
// and formats whatever the locale, weeks that start on Sunday in every date picker, the font,
// the window icon and the desktop entry the windows belong to.
namespace AppSetup {

// The desktop entry's name (qybook.desktop) and the icon's name in the icon theme.
QString DesktopEntryName();

// Before the application object is made: Qt's own views (the dates in a file dialog) show
// dates and times as in China, whatever the machine's locale (unless LC_ALL fixes them all).
void PrepareEnvironment();

// Sets everything up for `app`. False when Qt's Chinese translations were not found (the
// program still runs; Qt's own dialogs then speak English).
bool Initialise(QApplication &app);

// The installed CJK faces to fall back on after a named font, so Chinese never shows as boxes
// where the named font (宋体, MS Sans Serif) does not exist or lacks it.
QStringList CjkFallbackFamilies();

// The folder Qt's translations are loaded from.
QString TranslationsFolder();

} // namespace AppSetup
