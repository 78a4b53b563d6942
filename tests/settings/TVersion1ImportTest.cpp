/*
 * Tests TVersion1Import, which fills the current set of a TBackupFile from a version-1 registry
 * export read through TRegistrySave. Import wires a TVersion1RecordView whose file request is
 * scripted, and TScriptedPrompts answers the overwrite warning. The fixture's set "Haupt" starts
 * with non-default values, so each test can see which fields the import wrote, kept or cleared.
 */
#include "settings/TVersion1Import.h"
#include "platform/EQuarvoError.h"
#include "platform/TUserPrompts.h"
#include "settings/TBackupFile.h"
#include "settings/TRegistrySave.h"
#include "settings/TVersion1RecordView.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Answers with Answer when the prompt offers that button, otherwise with the prompt's SafeAnswer,
// and records every prompt shown.
class TScriptedPrompts final : public TUserPrompts
{
public:
    TPromptResult Answer = pbOK;
    QList<TPrompt> Shown;
    TPromptResult Show(const TPrompt &prompt) override
    {
        Shown.append(prompt);
        return prompt.Buttons & Answer ? Answer : prompt.SafeAnswer;
    }
};

// Every field is set away from its default, so the tests can tell a schedule that was kept from
// one that was overwritten.
TInterval Hourly()
{
    TInterval interval;
    interval.IntervalType = itHourly;
    interval.Time = 0.375;
    interval.EndTime = 0.75;
    interval.Step = 1.0 / 6;
    interval.HourlyDays = 0x3E;
    interval.MonthlyOrdinal = 3;
    interval.Reserved = 9;
    return interval;
}

class TVersion1ImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two sets are written with "Haupt" last, so it is the current set when the import runs,
        // while "Andere" shows whether other sets stay untouched.
        FRecord.SetFileName(FDir.filePath(QStringLiteral("Backup.ini")));
        FRecord.SelectSet(QStringLiteral("Andere"));
        FRecord.SetDestDir(QStringLiteral("/andere"));
        FRecord.SelectSet(QStringLiteral("Haupt"));
        FRecord.SetSourceList({QStringLiteral("/alt/a"), QStringLiteral("/alt/b")});
        FRecord.SetDestDir(QStringLiteral("/ziel"));
        FRecord.SetTempDir(QStringLiteral("/tmp/alt"));
        FRecord.SetSubDirs(true);
        FRecord.SetInterval(Hourly());
        FRecord.SetCompression(3);
        FRecord.SetBackupQuery(true);
        FRecord.SetIncludeRecycler(true);
        FRecord.SetMaxCount(4);
        FRegistry.SetKeyPath(TVersion1Import::KeyPath());
    }

    QString Write(const QByteArray &bytes)
    {
        const QString path = FDir.filePath(QStringLiteral("import.reg"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    bool Import(const QString &file)
    {
        TVersion1RecordView view(FRecord);
        view.FileName = file;
        // Records that the file was requested and answers with the captured path; the test that
        // passes an empty path treats it as a cancelled dialog.
        view.OnAskRegistryFile = [this, file] {
            FAskedForFile = true;
            return file;
        };
        // Each call builds a new importer that shares FRecord, FPrompts and FRegistry, so prompts
        // and changes accumulate across calls.
        return TVersion1Import(FRecord, FPrompts, view).Execute(FRegistry);
    }

    QTemporaryDir FDir;
    TBackupFile FRecord;
    TRegistrySave FRegistry;
    TScriptedPrompts FPrompts;
    bool FAskedForFile = false;
};

TEST_F(TVersion1ImportTest, HandWrittenExportFillsTheCurrentSet)
{
    ASSERT_TRUE(Import(QuarvoTest::SourcePath(QStringLiteral("tests/data/settings/version1.reg"))));

    ASSERT_EQ(FPrompts.Shown.size(), 1);
    EXPECT_EQ(FPrompts.Shown[0].Kind, TPromptKind::Warning);
    EXPECT_EQ(FPrompts.Shown[0].Text, QStringLiteral("Alle bisherigen Einstellungen werden überschrieben!"));
    EXPECT_EQ(FPrompts.Shown[0].Buttons, unsigned(pbOK | pbCancel));

    // In the list's sorted order.
    EXPECT_EQ(FRecord.SourceList(),
              QStringList({QStringLiteral("C:\\Daten\\"), QStringLiteral("C:\\Daten\\Brief \"Bank\".doc"),
                           QStringLiteral("D:\\Texte\\Bücher\\")}));
    EXPECT_EQ(FRecord.DestDir(), QStringLiteral("E:\\Sicherung\\"));
    EXPECT_EQ(FRecord.TempDir(), QStringLiteral("C:\\Temp"));
    EXPECT_TRUE(FRecord.SubDirs());
    EXPECT_EQ(FRecord.Compression(), 1);
    EXPECT_TRUE(FRecord.BackupQuery());
    EXPECT_FALSE(FRecord.IncludeRecycler());

    const TInterval interval = FRecord.Interval();
    EXPECT_EQ(interval.IntervalType, itWeekly);
    EXPECT_EQ(interval.Time, 0.5);
    EXPECT_EQ(interval.WeekCount, 2);
    EXPECT_EQ(interval.WeeklyDay, 1);
    EXPECT_EQ(interval.Reserved, 7);
    EXPECT_EQ(interval.MonthlyOrdinal, 0);

    // Nothing else changes: not the set's other settings, not its name, not the other set.
    EXPECT_EQ(FRecord.MaxCount(), 4);
    EXPECT_EQ(FRecord.CurrentSet(), QStringLiteral("Haupt"));
    FRecord.SelectSet(QStringLiteral("Andere"));
    EXPECT_EQ(FRecord.DestDir(), QStringLiteral("/andere"));
    EXPECT_TRUE(FRecord.SourceList().isEmpty());
}

TEST_F(TVersion1ImportTest, CancelChangesNothing)
{
    const QByteArray before = [this] {
        QFile file(FRecord.FileName());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    FPrompts.Answer = pbCancel;
    EXPECT_FALSE(Import(QuarvoTest::SourcePath(QStringLiteral("tests/data/settings/version1.reg"))));
    // The warning comes before the file request, so cancelling it means the file is never asked
    // for.
    EXPECT_FALSE(FAskedForFile);

    // Cancelling the file dialog after the warning changes nothing either.
    FPrompts.Answer = pbOK;
    // An empty path from the scripted file request cancels after the warning has been answered
    // with OK.
    EXPECT_FALSE(Import(QString()));

    QFile file(FRecord.FileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(TVersion1ImportTest, ExportWithoutTheKeyEmptiesAsAMachineWithoutIt)
{
    ASSERT_TRUE(
        Import(Write("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Andere Firma]\r\n\"SetCNT\"=dword:2\r\n")));
    // The import still succeeds, and every imported value reads as its default, because the
    // missing key reads like a machine without it.
    EXPECT_TRUE(FRecord.SourceList().isEmpty());
    EXPECT_EQ(FRecord.DestDir(), QString());
    EXPECT_EQ(FRecord.TempDir(), QString());
    EXPECT_FALSE(FRecord.SubDirs());
    EXPECT_FALSE(FRecord.BackupQuery());
    EXPECT_FALSE(FRecord.IncludeRecycler());
    EXPECT_EQ(FRecord.Compression(), 0);
    // Without a usable INTERVAL the set keeps its schedule.
    EXPECT_EQ(FRecord.Interval(), Hourly());
}

TEST_F(TVersion1ImportTest, IntervalBytesNotSuppliedKeepTheCurrentSchedule)
{
    struct TCase
    {
        const char *Value;
        TInterval Expected;
    };
    TInterval shortValue = Hourly();
    shortValue.Time = 0.5; // the leading eight bytes only
    // Eight bytes set only Time, and a ninth also sets the interval type. hex(0) counts like hex,
    // while the longest value or a DWORD leaves the whole schedule as it was.
    const TCase cases[] = {
        {"hex:00,00,00,00,00,00,e0,3f", shortValue},
        {"hex:00,00,00,00,00,00,e0,3f,00",
         [] {
             TInterval daily = Hourly();
             daily.Time = 0.5;
             daily.IntervalType = itDaily;
             return daily;
         }()},
        {"hex(0):00,00,00,00,00,00,e0,3f", shortValue},
        {"hex:00,00,00,00,00,00,e0,3f,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,"
         "00,00,00,00,00,00,00",
         Hourly()},
        {"dword:00000001", Hourly()},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Value);
        // The interval is reset before each case, since every import writes into the same set.
        FRecord.SetInterval(Hourly());
        ASSERT_TRUE(Import(Write(QByteArray("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quarvo\\Quarvo Backup\\1.2]"
                                            "\r\n\"INTERVAL\"=") +
                                 c.Value + "\r\n")));
        EXPECT_EQ(FRecord.Interval(), c.Expected);
    }
}

TEST_F(TVersion1ImportTest, MissingSourceEntriesBecomeEmptyItems)
{
    ASSERT_TRUE(Import(Write("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quarvo\\Quarvo Backup\\1.2]\r\n"
                             "\"SetCNT\"=dword:00000002\r\n\"Set0\"=\"C:\\\\Daten\"\r\n")));
    // SetCNT asks for two entries but only Set0 exists, so the missing Set1 becomes an empty item,
    // which sorts first.
    EXPECT_EQ(FRecord.SourceList(), QStringList({QString(), QStringLiteral("C:\\Daten")}));
}

TEST_F(TVersion1ImportTest, WrongStringTypeStopsAtThatStepKeepingWhatCameBefore)
{
    try {
        // The exception leaves Import. Steps before TempDIR keep their writes, and TempDIR keeps
        // "/tmp/alt". SubDirs, which comes after it, stays true though the file has 0.
        Import(Write("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quarvo\\Quarvo Backup\\1.2]\r\n"
                     "\"SetCNT\"=dword:00000001\r\n\"Set0\"=\"C:\\\\Daten\"\r\n\"DESTDIR\"=\"E:\\\\\"\r\n"
                     "\"TempDIR\"=dword:00000001\r\n\"SubDirs\"=dword:00000000\r\n"));
        FAIL() << "a TempDIR of type DWORD must stop the import";
    } catch (const EQuarvoError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Ungültiger Datentyp für 'TempDIR'"));
    }
    EXPECT_EQ(FRecord.SourceList(), QStringList({QStringLiteral("C:\\Daten")}));
    EXPECT_EQ(FRecord.DestDir(), QStringLiteral("E:\\"));
    EXPECT_EQ(FRecord.TempDir(), QStringLiteral("/tmp/alt"));
    EXPECT_TRUE(FRecord.SubDirs());
}

TEST_F(TVersion1ImportTest, FileThatIsNoExportIsRefusedAndChangesNothing)
{
    EXPECT_FALSE(Import(Write("[Haupt]\r\nDESTDIR=/x\r\n")));
    // The overwrite warning comes first and the error second; the INI text is refused before any
    // value is written.
    ASSERT_EQ(FPrompts.Shown.size(), 2);
    EXPECT_EQ(FPrompts.Shown[1].Kind, TPromptKind::Error);
    EXPECT_EQ(FPrompts.Shown[1].Text, QStringLiteral("Die Datei ist kein Export der Registrierung."));
    EXPECT_EQ(FRecord.DestDir(), QStringLiteral("/ziel"));
    EXPECT_EQ(FRecord.SourceList().size(), 2);
}

} // namespace
