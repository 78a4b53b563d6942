/*
 * Tests TSettingsLocation, which picks the folder of Backup.ini among a per-user folder, an
 * all-users folder and the program folder. RelocateSettingsFile moves or copies the file between
 * them, asking through the prompts when both places already hold a file. In these tests
 * RelocateSettingsFile returns true only when that question is cancelled.
 */
#include "settings/TSettingsLocation.h"
#include "support/TRecordingPrompts.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace QuarvoTest;

namespace {

class SettingsLocation : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    // Members are built in declaration order, so Dir exists before the folders are derived from
    // it, and Location gets the finished Folders, Program and Prompts.
    TDataFolders Folders{Dir.filePath(QStringLiteral("user")), Dir.filePath(QStringLiteral("common"))};
    QString Program = Dir.filePath(QStringLiteral("program"));
    TRecordingPrompts Prompts;
    TSettingsLocation Location{Folders, Program, &Prompts};

    // Both settings folders lie three levels below their base folder and end with "/".
    QString User() const { return Dir.filePath(QStringLiteral("user/Quarvo/Quarvo Backup/3.1/")); }
    QString Common() const { return Dir.filePath(QStringLiteral("common/Quarvo/Quarvo Backup/3.1/")); }
    static void Put(const QString &folder, const QByteArray &content) { WriteBytes(folder + u"Backup.ini", content); }
    static QByteArray Get(const QString &folder) { return ReadBytes(folder + u"Backup.ini"); }
};

} // namespace

TEST_F(SettingsLocation, WhichFileIsUsed)
{
    EXPECT_EQ(Location.SettingsLocation(), 0);
    EXPECT_EQ(Location.SettingsFolder(), Common());
    EXPECT_EQ(Location.SettingsFile(), Common() + u"Backup.ini");

    // A file only in the program folder switches SettingsLocation from 0 to 4; relocating to 1
    // copies it to Common() without a prompt.
    Put(Program + u'/', "alt");
    EXPECT_EQ(Location.SettingsLocation(), 4);
    EXPECT_EQ(Location.SettingsFolder(), Program + u'/');
    EXPECT_FALSE(Location.RelocateSettingsFile(1)); // the start-up migration
    EXPECT_EQ(Location.SettingsLocation(), 1);
    EXPECT_EQ(Get(Common()), "alt");
    EXPECT_TRUE(Prompts.Shown.isEmpty());
}

TEST_F(SettingsLocation, RelocationBetweenUserAndAllUsers)
{
    Put(Common(), "gemeinsam");
    EXPECT_FALSE(Location.RelocateSettingsFile(2)); // copied, both stay
    EXPECT_EQ(Location.SettingsLocation(), 3);
    EXPECT_EQ(Location.SettingsFolder(), User());

    Put(User(), "eigen");
    // With a file in both folders the move asks first; Cancel keeps both files and the location,
    // and the call returns true.
    Prompts.Answers = {pbCancel};
    EXPECT_TRUE(Location.RelocateSettingsFile(1));
    ASSERT_EQ(Prompts.Shown.size(), 1);
    EXPECT_EQ(Prompts.Shown[0].Buttons, unsigned{pbOK | pbCancel});
    EXPECT_EQ(Location.SettingsLocation(), 3);
    EXPECT_EQ(Get(User()), "eigen");
    EXPECT_EQ(Get(Common()), "gemeinsam");

    Prompts.Answers = {pbOK};
    // On OK the all-users file is kept as it was rather than overwritten by the user's.
    EXPECT_FALSE(Location.RelocateSettingsFile(1));
    EXPECT_EQ(Location.SettingsLocation(), 1);
    EXPECT_EQ(Get(Common()), "gemeinsam");

    // Only the user's file: moved without a question.
    QFile::remove(Common() + u"Backup.ini");
    Put(User(), "eigen");
    EXPECT_FALSE(Location.RelocateSettingsFile(1));
    EXPECT_EQ(Location.SettingsLocation(), 1);
    EXPECT_EQ(Get(Common()), "eigen");
    // Relocating to where the file already is asks nothing, so the prompt count stays at the two
    // from before.
    EXPECT_FALSE(Location.RelocateSettingsFile(1));
    EXPECT_EQ(Prompts.Shown.size(), 2);
}

TEST_F(SettingsLocation, FirstRunWithoutRightsForAllUsersUsesTheUsersFolder)
{
    // A file where the all-users base folder should be: nothing can be created below it.
    WriteBytes(Dir.filePath(QStringLiteral("blocked")), "x");
    // No prompts are passed here. The all-users folder cannot be created below a plain file, so
    // the folder falls back to User() while SettingsLocation still reads 0.
    const TSettingsLocation location(
        TDataFolders(Dir.filePath(QStringLiteral("user")), Dir.filePath(QStringLiteral("blocked"))), Program);
    EXPECT_EQ(location.SettingsLocation(), 0);
    EXPECT_EQ(location.SettingsFolder(), User());
}
