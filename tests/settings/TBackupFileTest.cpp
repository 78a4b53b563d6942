/*
 * Tests TBackupFile, which keeps named backup sets in an INI file and checks their values against
 * a mount table, a prompt recorder and an autostart desktop entry that SetUp wires in. Bind writes
 * raw bytes to the file before binding it, so each test starts from known content. MessageOf
 * returns an EQuarvoError's message, or an empty string when nothing is thrown. The tests cover
 * the defaults of a set without keys, value rules, spanning only on removable drives, set
 * selection, copying, renaming and deleting, letter case in set names, and the autostart entry's
 * -h and -c switches.
 */
#include "settings/TBackupFile.h"
#include "platform/EQuarvoError.h"
#include "platform/TAutostartEntry.h"
#include "platform/TDriveTypes.h"
#include "settings/TIniFileStrings.h"
#include "support/TListMountTable.h"
#include "support/TRecordingPrompts.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace QuarvoTest;

namespace {

// The information text shown when spanning is refused for a destination.
const QString SpanMessage =
    QStringLiteral("Datenträgerübergreifende Sicherungen können nur auf Wechsellaufwerken angelegt werden.");

class BackupFile : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    QString Path = Dir.filePath(QStringLiteral("Backup.ini"));
    TListMountTable Mounts;
    TDriveTypes Drives{Mounts};
    TRecordingPrompts Prompts;
    // The entry is written below the temporary directory, and its Exec lines are checked against
    // this program path.
    TAutostartEntry Entry{Dir.filePath(QStringLiteral("autostart")), QStringLiteral("/opt/quarvo/quarvo-backup")};
    TBackupFile File;
    // Counts OnChange calls, showing which operations report a change and which failed ones do
    // not.
    int Changes = 0;

    void SetUp() override
    {
        // Only the mount whose last field is true lets spanning through, so a destination under
        // /media/stick allows it and one on / does not.
        Mounts.Mounts = {{QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/sda1"), false},
                         {QStringLiteral("/media/stick"), QStringLiteral("vfat"), QStringLiteral("/dev/sdb1"), true}};
        File.SetPrompts(&Prompts);
        File.SetDriveTypes(&Drives);
        File.SetAutostartEntry(&Entry);
        File.OnChange = [this](TCustomBackupFile &) { ++Changes; };
    }
    void Bind(const QByteArray &content)
    {
        WriteBytes(Path, content);
        File.SetFileName(Path);
    }
};

QString MessageOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EQuarvoError &e) {
        return e.Message();
    }
    return {};
}

} // namespace

TEST_F(BackupFile, SetWithoutKeysReadsTheDefaults)
{
    Bind("[Leer]\r\nAnderes=1\r\n");
    // Binding already adds the global section with its version key, before any value is set.
    EXPECT_EQ(ReadBytes(Path), "[Leer]\r\nAnderes=1\r\n[_$$Globalsection%]\r\nVERSION=3.1.0.8\r\n");
    EXPECT_EQ(File.BackupFilename(), u"B");
    EXPECT_EQ(File.MaxCount(), 10);
    EXPECT_EQ(File.Priority(), 32);
    EXPECT_EQ(File.Compression(), 2);
    EXPECT_TRUE(File.Test());
    EXPECT_TRUE(File.BackgroundBackup());
    EXPECT_TRUE(File.FTPPassive());
    EXPECT_EQ(File.FTPPort(), 21);
    EXPECT_EQ(File.FTPProxyPort(), 0);
    EXPECT_EQ(File.FTPFWType(), 0);
    EXPECT_EQ(File.LogDetail(), 0);
    EXPECT_FALSE(File.BackupQuery() || File.MoveFiles() || File.UseOldBackup() || File.IncludeRecycler() ||
                 File.SubDirs() || File.Span() || File.SpanErase() || File.UseFTP() || File.AutoShutdown() ||
                 File.ShowFileSize());
    EXPECT_TRUE(File.DestDir().isEmpty() && File.Password().isEmpty() && File.FTPHost().isEmpty() &&
                File.FTPFWPassword().isEmpty() && File.TempDir().isEmpty() && File.SourceList().isEmpty());
    EXPECT_EQ(File.Interval(), DefaultInterval());
    // Unlike the other keys, LastBackup has no default and throws when the key is missing.
    EXPECT_EQ(MessageOf([&] { File.LastBackup(); }), u"Ungültiges Datumsformat in [Leer]\\LASTBACKUP");
}

TEST_F(BackupFile, PropertyRules)
{
    Bind("[A]\r\nCompression=9999\r\nFTPFWType=7\r\nSUBDIRS=1\r\n");
    // An out-of-range Compression falls back to its default of 2, while FTPFWType keeps the stored
    // 7.
    EXPECT_EQ(File.Compression(), 2);
    EXPECT_EQ(File.FTPFWType(), 7);
    EXPECT_TRUE(File.SubDirs());
    File.SetSubDirs(false);
    EXPECT_FALSE(File.SubDirs());

    File.SetBackupFilename(QStringLiteral("Sicherung"));
    // A path separator, a drive colon or a parent reference is refused, and the earlier name
    // stays.
    for (const QString &bad : {QStringLiteral("C:\\x"), QStringLiteral("a:b"), QStringLiteral("../x")}) {
        EXPECT_EQ(MessageOf([&] { File.SetBackupFilename(bad); }),
                  u"Der Dateiname darf keine Pfadangaben oder ungültige Sonderzeichen enthalten");
    }
    EXPECT_EQ(File.BackupFilename(), u"Sicherung");
    // An empty name brings back the default "B".
    File.SetBackupFilename(QString());
    EXPECT_EQ(File.BackupFilename(), u"B");

    TInterval interval = NewIntervalTemplate();
    File.SetInterval(interval);
    // IntervalOf and LastBackupOf find set "A" under "a" as well as "A".
    EXPECT_EQ(File.IntervalOf(QStringLiteral("a")), interval);
    File.SetLastBackup(DateTime::Encode(2009, 1, 5, 14, 30, 0));
    EXPECT_EQ(DateTime::FormatTimestamp(File.LastBackupOf(QStringLiteral("A"))), u"05.01.2009 14:30:00");

    File.SetPassword(QStringLiteral("Geheim12"));
    File.SetFTPPassword(QStringLiteral("Grüße ÄÖÜ€"));
    EXPECT_EQ(File.Password(), u"Geheim12");
    EXPECT_EQ(File.FTPPassword(), u"Grüße ÄÖÜ€");
    // The file holds the password encoded, not in plain text.
    EXPECT_TRUE(ReadBytes(Path).contains("Pantiiuz=bizHXtYGdY+Zu4si\r\n"));
    // A character the file cannot hold is refused, and nothing is stored.
    EXPECT_NE(MessageOf([&] { File.SetFTPFWPassword(QStringLiteral("✓")); }), QString());
    EXPECT_TRUE(File.FTPFWPassword().isEmpty());
}

TEST_F(BackupFile, SpanOnlyOnRemovableDrives)
{
    Bind("[A]\r\nDESTDIR=/srv/sicherung\r\n");
    // On a destination that is not removable, SetSpan(true) leaves Span false and shows one
    // information prompt.
    File.SetSpan(true);
    EXPECT_FALSE(File.Span());
    ASSERT_EQ(Prompts.Shown.size(), 1);
    EXPECT_EQ(Prompts.Shown[0].Kind, TPromptKind::Information);
    EXPECT_EQ(Prompts.Shown[0].Text, SpanMessage);

    File.SetDestDir(QStringLiteral("/media/stick/backup"));
    File.SetSpan(true);
    EXPECT_TRUE(File.Span());
    // Moving the destination off the removable drive clears Span and prompts a second time.
    File.SetDestDir(QStringLiteral("/srv/wieder"));
    EXPECT_FALSE(File.Span());
    EXPECT_EQ(Prompts.Shown.size(), 2);
}

TEST_F(BackupFile, SetOperations)
{
    Bind("[Montag]\r\nDESTDIR=/a\r\nSRCDIRS=/home/|\r\n[Dienstag]\r\nDESTDIR=/b\r\n");
    EXPECT_EQ(File.SetNameList(), QStringList({QStringLiteral("Montag"), QStringLiteral("Dienstag")}));
    // Selecting the set that is already current counts as no change; selecting an unknown name
    // counts one.
    File.SelectSet(QStringLiteral("Montag"));
    EXPECT_EQ(Changes, 0);

    File.SelectSet(QStringLiteral("Neu"));
    EXPECT_EQ(Changes, 1);
    // A newly selected set exists in the file only after its first value is written, here as the
    // third name.
    EXPECT_FALSE(File.SetExists(QStringLiteral("Neu")));
    File.SetMaxCount(4);
    EXPECT_EQ(File.SetNames(2), u"Neu");

    File.SelectSet(QStringLiteral("Montag"));
    // The copy becomes current and gets its own source list, so adding to it leaves "Montag"
    // unchanged.
    File.CopySet(QStringLiteral("Kopie"));
    EXPECT_EQ(File.CurrentSet(), u"Kopie");
    File.Sources().Add(QStringLiteral("/etc/"));
    EXPECT_EQ(File.SourceList(), QStringList({QStringLiteral("/home/"), QStringLiteral("/etc/")}));
    File.SelectSet(QStringLiteral("Montag"));
    EXPECT_EQ(File.SourceList(), QStringList(QStringLiteral("/home/")));

    // A rename that changes only the letter case keeps the set's values and its first place.
    File.RenameSet(QStringLiteral("MONTAG"));
    EXPECT_EQ(File.DestDir(), u"/a");
    EXPECT_EQ(File.SetNames(0), u"MONTAG");

    const int before = Changes;
    // Each refusal here leaves Changes and the current set as they were. The name clash is found
    // in any letter case, and the global section's name is refused in any case.
    EXPECT_EQ(MessageOf([&] { File.RenameSet(QStringLiteral("dienstag")); }), u"Der Satz \"dienstag\" existiert schon");
    EXPECT_EQ(MessageOf([&] { File.SelectSet(QStringLiteral("a]b")); }), u"\"a]b\" ist kein gültiger Name");
    EXPECT_EQ(MessageOf([&] { File.CopySet(QStringLiteral("_$$globalsection%")); }),
              u"\"_$$globalsection%\" ist kein gültiger Name");
    EXPECT_EQ(Changes, before);
    EXPECT_EQ(File.CurrentSet(), u"MONTAG");

    // Deleting "MONTAG" makes the next set current, leaving "Dienstag", "Neu" and "Kopie".
    File.DeleteSet();
    EXPECT_EQ(File.CurrentSet(), u"Dienstag");
    EXPECT_EQ(File.SetCount(), 3);
}

TEST_F(BackupFile, ASetNamedInOtherLetterCaseIsSelectedUnderItsStoredSpelling)
{
    Bind("[Montag]\r\nDESTDIR=/a\r\n[dienstag]\r\nDESTDIR=/b\r\n");
    const struct
    {
        const char *Typed;
        const char16_t *Current;
        const char16_t *DestDir;
    } cases[] = {
        {"montag", u"Montag", u"/a"},
        {"MONTAG", u"Montag", u"/a"},
        {"Dienstag", u"dienstag", u"/b"},
        {"Mittwoch", u"Mittwoch", nullptr}, // unknown: a new set under the typed name
    };
    // A typed name that matches a stored one in any letter case selects it under its stored
    // spelling; an unknown name starts a new set as typed.
    for (const auto &c : cases) {
        File.SelectSet(QString::fromUtf8(c.Typed));
        EXPECT_EQ(File.CurrentSet(), QString::fromUtf16(c.Current)) << c.Typed;
        if (c.DestDir) {
            EXPECT_EQ(File.DestDir(), QString::fromUtf16(c.DestDir)) << c.Typed;
        }
    }
}

TEST_F(BackupFile, AutostartEntry)
{
    EXPECT_FALSE(File.Autostart());
    File.SetAutostart(true);
    // SetAutostart writes an Exec line with -h, and SetAutoExit adds -c to it.
    EXPECT_TRUE(ReadBytes(Entry.FilePath()).contains("\nExec=/opt/quarvo/quarvo-backup -h\n"));
    EXPECT_TRUE(File.Autostart());
    EXPECT_FALSE(File.AutoExit());
    File.SetAutoExit(true);
    EXPECT_TRUE(ReadBytes(Entry.FilePath()).contains("\nExec=/opt/quarvo/quarvo-backup -h -c\n"));
    EXPECT_TRUE(File.AutoExit());
    // Turning autostart off deletes the entry, and with it AutoExit reads false.
    File.SetAutostart(false);
    EXPECT_FALSE(QFile::exists(Entry.FilePath()));
    EXPECT_FALSE(File.AutoExit());

    // Both Exec paths differ from the one the entry was built with, so reading goes by the
    // switches: a quoted path with a blank and -c before -h still counts, while a line without -h
    // is no autostart.
    WriteBytes(Entry.FilePath(), "[Desktop Entry]\nType=Application\nExec=\"/opt/my-home/quarvo backup\" -c -h\n");
    EXPECT_TRUE(File.Autostart());
    EXPECT_TRUE(File.AutoExit());
    WriteBytes(Entry.FilePath(), "[Desktop Entry]\nExec=/opt/my-home/quarvo-backup\n");
    EXPECT_FALSE(File.Autostart());
}
