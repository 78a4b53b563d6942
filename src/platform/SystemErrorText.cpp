/*
 * Translates system error texts inside a message by plain substring replacement. A table pairs the
 * C library's English description of each listed errno code with a German text. It is built on the
 * first call and sorted longest English text first, so a text that contains a shorter one is
 * replaced whole before the shorter one could match inside it.
 */
#include "platform/SystemErrorText.h"

#include <QList>
#include <QPair>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace SystemErrorText {

namespace {

// The errors a backup meets: files and folders, disks, and the network of a server copy.
struct TEntry
{
    int Code;
    const char16_t *Text;
};
constexpr TEntry Entries[] = {
    {EPERM, u"Die Operation ist nicht erlaubt"},
    {ENOENT, u"Datei oder Verzeichnis nicht gefunden"},
    {EIO, u"Eingabe-/Ausgabefehler"},
    {ENXIO, u"Kein solches Gerät oder keine solche Adresse"},
    {EBADF, u"Ungültiger Dateideskriptor"},
    {ENOMEM, u"Nicht genügend Hauptspeicher verfügbar"},
    {EACCES, u"Zugriff verweigert"},
    {EBUSY, u"Das Gerät oder die Ressource ist belegt"},
    {EEXIST, u"Die Datei existiert bereits"},
    {EXDEV, u"Ungültige Verknüpfung über Gerätegrenzen hinweg"},
    {ENODEV, u"Kein passendes Gerät gefunden"},
    {ENOTDIR, u"Ist kein Verzeichnis"},
    {EISDIR, u"Ist ein Verzeichnis"},
    {EINVAL, u"Das Argument ist ungültig"},
    {ENFILE, u"Zu viele offene Dateien im System"},
    {EMFILE, u"Zu viele offene Dateien"},
    {EFBIG, u"Die Datei ist zu groß"},
    {ENOSPC, u"Kein Speicherplatz mehr auf dem Gerät"},
    {EROFS, u"Das Dateisystem ist nur lesbar"},
    {EMLINK, u"Zu viele Verknüpfungen"},
    {EPIPE, u"Die Verbindung wurde unterbrochen"},
    {ENAMETOOLONG, u"Der Dateiname ist zu lang"},
    {ENOTEMPTY, u"Das Verzeichnis ist nicht leer"},
    {ELOOP, u"Zu viele Ebenen aus symbolischen Verknüpfungen"},
    {EDQUOT, u"Der zugewiesene Plattenplatz (Quota) ist überschritten"},
    {ESTALE, u"Veralteter Dateizugriff (stale file handle)"},
    {ETIMEDOUT, u"Die Wartezeit für die Verbindung ist abgelaufen"},
    {ECONNREFUSED, u"Verbindungsaufbau abgelehnt"},
    {ECONNRESET, u"Die Verbindung wurde vom Gegenüber zurückgesetzt"},
    {EHOSTUNREACH, u"Keine Route zum Zielrechner"},
    {ENETUNREACH, u"Das Netzwerk ist nicht erreichbar"},
};

// English and German, the longer English texts first ("Too many open files in system" before "Too many open
// files").
QList<QPair<QString, QString>> MakeTable()
{
    QList<QPair<QString, QString>> table;
    for (const TEntry &entry : Entries) {
        // strerrordesc_np gives the untranslated English description whatever the locale; a code
        // it does not know yields null and is left out of the table.
        const char *english = ::strerrordesc_np(entry.Code);
        if (english != nullptr)
            table.append({QString::fromLatin1(english), QString::fromUtf16(entry.Text)});
    }
    std::sort(table.begin(), table.end(), [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
    return table;
}

} // namespace

QString German(const QString &text)
{
    // A function-local static, so the table is initialised once, on the first call, even with
    // concurrent callers.
    static const QList<QPair<QString, QString>> table = MakeTable();
    QString result = text;
    // Each pair is replaced everywhere in the text, in table order, so the German text already put
    // in for one pair is what later pairs search.
    for (const auto &[english, german] : table)
        result.replace(english, german);
    return result;
}

} // namespace SystemErrorText
