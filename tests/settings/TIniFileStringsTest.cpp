/*
 * Tests TIniFileStrings, a string list stored as one value of an INI file. Split and Join convert
 * between the stored value and its items. A list bound to a key, section and file rewrites that
 * file after each change. An item holding "|" must be refused by every kind of change, leaving the
 * file as it was.
 */
#include "settings/TIniFileStrings.h"
#include "platform/EQuarvoError.h"
#include "settings/TIniFileSave.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace QuarvoTest;

TEST(IniFileStrings, StoredFormReadsAsItems)
{
    struct Case
    {
        QString Stored;
        QStringList Items;
    };
    // A trailing "|" is optional, a lone "|" is one empty item, and an empty value is no items; in
    // these cases "\x01" splits only where the value holds no "|".
    const Case cases[] = {
        {QStringLiteral("a|b|"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a|b"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("|"), {QString()}},
        {QString(), {}},
        {QStringLiteral("a\x01"
                        "b"),
         {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\x01|b"), {QStringLiteral("a\x01"), QStringLiteral("b")}},
        {QStringLiteral("C:\\Daten\\"), {QStringLiteral("C:\\Daten\\")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TIniFileStrings::Split(c.Stored), c.Items) << c.Stored.toStdString();
    // Join ends every item with "|", the last one too, and keeps backslashes as they are.
    EXPECT_EQ(TIniFileStrings::Join({QStringLiteral("C:\\Daten\\"), QStringLiteral("C:\\Briefe\\brief.doc")}),
              u"C:\\Daten\\|C:\\Briefe\\brief.doc|");
}

TEST(IniFileStrings, EveryChangeGoesToTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Backup.ini"));
    // The file writes "[A]" but the list is given "a", so the section is matched without regard to
    // case; MAXCOUNT after the key must survive every rewrite.
    WriteBytes(path, "[A]\r\nSRCDIRS=/home/a/|\r\nMAXCOUNT=3\r\n");
    TIniFileStrings list;
    list.SetKey(QStringLiteral("SRCDIRS"));
    list.SetSection(QStringLiteral("a"));
    list.SetFileName(path);

    list.Add(QStringLiteral("/srv/Brief.odt"));
    // Traced: the file's "/home/a/" plus Add gives two items, Insert at 0 puts "/etc/" first, and
    // Put(2) replaces the added path.
    list.Insert(0, QStringLiteral("/etc/"));
    list.Put(2, QStringLiteral("/srv/Brief2.odt"));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.IndexOf(QStringLiteral("/home/a/")), 1);
    EXPECT_EQ(ReadBytes(path), "[A]\r\nSRCDIRS=/etc/|/home/a/|/srv/Brief2.odt|\r\nMAXCOUNT=3\r\n");
    list.Delete(0);
    EXPECT_EQ(list.Text(), u"/home/a/\n/srv/Brief2.odt\n");
    list.Clear();
    // Clearing removes the whole key line, not just its value.
    EXPECT_EQ(ReadBytes(path), "[A]\r\nMAXCOUNT=3\r\n");

    QStringList many;
    for (int i = 0; i < 10000; ++i)
        many.append(QStringLiteral("/daten/ordner %1/").arg(i));
    list.Assign(many);
    EXPECT_EQ(list.ToStringList(), many);
}

// "|" ends every item: an item holding one would come back as two, so it is refused, by every kind of change, and
// the file stays as it was. A hand-edited file is read as the earlier program reads it.
TEST(IniFileStrings, AnItemWithTheSeparatorIsRefusedAndTheFileKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Backup.ini"));
    const QByteArray content = "[A]\r\nSRCDIRS=/home/a/|/srv/b|c/|\r\n";
    WriteBytes(path, content);
    TIniFileStrings list;
    list.SetKey(QStringLiteral("SRCDIRS"));
    list.SetSection(QStringLiteral("A"));
    list.SetFileName(path);
    EXPECT_EQ(list.ToStringList(),
              (QStringList{QStringLiteral("/home/a/"), QStringLiteral("/srv/b"), QStringLiteral("c/")}));

    const QString bad = QStringLiteral("/srv/Musik|Hörspiele");
    const std::function<void()> changes[] = {
        [&] { list.Add(bad); },
        [&] { list.Insert(0, bad); },
        [&] { list.Put(1, bad); },
        [&] {
            list.Assign({QStringLiteral("/ok"), bad});
        },
        [&] { list.SetText(bad + u'\n'); },
    };
    // The bytes are compared after each attempt, so a partial write by any single change would
    // show.
    for (const auto &change : changes) {
        try {
            change();
            ADD_FAILURE() << "accepted";
        } catch (const EQuarvoError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("\"/srv/Musik|Hörspiele\" enthält das Zeichen \"|\", das in der "
                                                  "Einstellungsdatei die Einträge einer Liste trennt, und kann nicht "
                                                  "gespeichert werden. Bitte benennen Sie die Datei oder das "
                                                  "Verzeichnis um."));
        }
        EXPECT_EQ(ReadBytes(path), content);
    }
}
