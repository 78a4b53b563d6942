/*
 * Makes a German locale the default and loads Qt's German qtbase translation into the application.
 */
#include "ui/common/TGermanUi.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace TGermanUi {

QTranslator *Install(QCoreApplication &app)
{
    // A German locale of any country stays the default; only a non-German one is replaced by
    // German (Germany).
    if (QLocale().language() != QLocale::German)
        QLocale::setDefault(Locale());
    auto *translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

QLocale Locale()
{
    return QLocale(QLocale::German, QLocale::Germany);
}

} // namespace TGermanUi
