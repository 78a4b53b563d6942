#pragma once

#include <QLocale>

class QCoreApplication;
class QTranslator;

// The program speaks German on a desktop of any language: Qt's own texts (file, folder and print dialogs, standard
// buttons, key names such as "Entf" and "Strg+Einfg") come from Qt's German translation, which Debian ships in
// qt6-translations-l10n, and dates, day names and numbers follow German rules.
namespace TGermanUi {

// Where no German locale is the default, German becomes it; Qt's German translation is installed. Returns the
// translator (owned by the application), or null when the translation is not installed.
QTranslator *Install(QCoreApplication &app);

// The locale of every date and day name the windows show.
QLocale Locale();

} // namespace TGermanUi
