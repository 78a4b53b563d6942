/*
 * Checks that SystemErrorText::German replaces English system error texts with German ones
 * wherever they stand in a message, and leaves messages without such a text untouched. The second
 * test uses the error text of a real failed Qt file open.
 */
#include "platform/SystemErrorText.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// "Too many open files in system" must come out whole, so the longer text has to win over its
// shorter prefix "Too many open files".
TEST(SystemErrorText, TheSystemsTextsInsideMessagesBecomeGerman)
{
    const struct
    {
        const char *Text;
        const char16_t *German;
    } cases[] = {
        {"Permission denied", u"Zugriff verweigert"},
        {"No such file or directory", u"Datei oder Verzeichnis nicht gefunden"},
        {"No space left on device", u"Kein Speicherplatz mehr auf dem Gerät"},
        {"Read-only file system", u"Das Dateisystem ist nur lesbar"},
        {"Disk quota exceeded", u"Der zugewiesene Plattenplatz (Quota) ist überschritten"},
        {"Too many open files in system", u"Zu viele offene Dateien im System"},
        {"Too many open files", u"Zu viele offene Dateien"},
        // as libzip and the program's own messages carry them
        {"Can't open file: No such file or directory", u"Can't open file: Datei oder Verzeichnis nicht gefunden"},
        {"Die Protokolldatei \"/x\" kann nicht angelegt werden: Permission denied",
         u"Die Protokolldatei \"/x\" kann nicht angelegt werden: Zugriff verweigert"},
        {"Datei ist zu groß (2 GB): /a", u"Datei ist zu groß (2 GB): /a"},
        {"file size changed while zipping", u"file size changed while zipping"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SystemErrorText::German(QString::fromUtf8(c.Text)), QString::fromUtf16(c.German)) << c.Text;
}

TEST(SystemErrorText, AQtFileErrorReadsInGerman)
{
    QTemporaryDir dir;
    QFile missing(dir.filePath(QStringLiteral("fehlt/datei.txt")));
    // Opening a file inside a missing folder fails with a not-found error, and its Qt text, once
    // translated, must contain the German wording.
    ASSERT_FALSE(missing.open(QIODevice::ReadOnly));
    EXPECT_TRUE(SystemErrorText::German(missing.errorString())
                    .contains(QStringLiteral("Datei oder Verzeichnis nicht gefunden")))
        << missing.errorString().toStdString();
}
