#pragma once

#include <QString>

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

// The folder Qt's translations are loaded from.
QString TranslationsFolder();

} // namespace AppSetup
