// What the program stores in the user's folders is readable by the user alone, and no password shows up in it.

#include "EngineTestFiles.h"
#include "engine/TBackupRun.h"
#include "engine/TRemoteCopy.h"
#include "engine/TRunView.h"
#include "platform/TUserPrompts.h"
#include "settings/TBackupFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace EngineTest;

namespace {

// The rights expected on every file checked here: read and write for the owner, nothing for group
// or others.
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The permissions as the file system holds them, without Qt's user/owner doubling.
QFileDevice::Permissions Rights(const QString &path)
{
    // For a file the caller owns, Qt sets the User bits to mirror the owner bits. Masking them out
    // leaves the owner, group and other bits, so a 0600 file compares equal to OwnerOnly.
    return QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

// Replaces the remote copy step so the test can look at the working archive while it still exists.
class TWorkingFileRemote final : public TRemoteCopy
{
public:
    // Set by Upload and read only after the runs.
    QFileDevice::Permissions WorkingRights;
    void TestConnection(TCustomBackupFile &, TRunView &) override {}
    QString Upload(TCustomBackupFile &, TRunView &, const QString &workingFile) override
    {
        // The rights are taken here because this is the one moment the working file is known to
        // exist. The stub then removes it and returns a fixed remote name.
        WorkingRights = Rights(workingFile);
        QFile::remove(workingFile);
        return QStringLiteral("ftp://server/B0000.zip");
    }
};

TEST(StoredFilesRights, SettingsLogsAndTheWorkingArchiveAreTheOwnersAlone)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Backup.ini"));
    const QString archivePassword = QStringLiteral("Archiv-Kennwort-4711");
    const QString ftpPassword = QStringLiteral("Server-Kennwort-0815");
    WriteFile(dir.filePath(QStringLiteral("Quelle/Brief.txt")), "Inhalt");
    QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
    TBackupFile record;
    record.SetFileName(ini);
    record.SelectSet(QStringLiteral("Daten"));
    record.SetSourceList({dir.filePath(QStringLiteral("Quelle")) + u'/'});
    record.SetPassword(archivePassword);
    record.SetFTPPassword(ftpPassword);
    record.SetUseFTP(true);
    record.SetTempDir(dir.filePath(QStringLiteral("tmp")));
    record.SetLogDetail(3);
    // The settings file is already on disk once the setters have run, so its rights are checked
    // before any backup.
    EXPECT_EQ(Rights(ini), OwnerOnly);

    TRunView view;
    TSilentPrompts prompts;
    TWorkingFileRemote remote;
    TBackupRun run(view, prompts);
    run.SetRecord(&record);
    run.SetRemoteCopy(&remote);
    // On the second run the log already exists, so the check covers an existing log as well as a
    // new one.
    for (int i = 0; i < 2; ++i) {
        run.RunBackup(false);
        ASSERT_FALSE(run.Failed()) << run.ErrorText().toStdString();
    }
    // Holds the rights seen at the last upload.
    EXPECT_EQ(remote.WorkingRights, OwnerOnly);
    const QString log = dir.filePath(QStringLiteral("Backup_Daten.log"));
    EXPECT_EQ(Rights(log), OwnerOnly);
    // Rights an administrator gave the log stay with it.
    QFile::setPermissions(log, OwnerOnly | QFileDevice::ReadGroup);
    // This run writes to the existing log again, and the group read bit set just above must
    // survive it.
    run.RunBackup(false);
    EXPECT_EQ(Rights(log), OwnerOnly | QFileDevice::ReadGroup);

    // Both passwords are searched for as raw bytes in the settings, the log and the .bak file.
    // toLatin1 is enough because both passwords are ASCII.
    for (const QString &name :
         {QStringLiteral("Backup.ini"), QStringLiteral("Backup_Daten.log"), QStringLiteral("Backup_Daten.bak")}) {
        const QByteArray content = ReadFile(dir.filePath(name));
        EXPECT_FALSE(content.contains(archivePassword.toLatin1())) << name.toStdString();
        EXPECT_FALSE(content.contains(ftpPassword.toLatin1())) << name.toStdString();
    }
}

TEST(StoredFilesRights, ArchivesAreTheOwnersAlone)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("Quelle/Brief.txt")), "Lieber Hans");
    const QString dest = dir.filePath(QStringLiteral("Ziel"));
    QDir().mkpath(dest);
    TBackupFile record;
    record.SetFileName(dir.filePath(QStringLiteral("Backup.ini")));
    record.SelectSet(QStringLiteral("Daten"));
    record.SetSourceList({dir.filePath(QStringLiteral("Quelle")) + u'/'});
    record.SetDestDir(dest);
    record.SetTest(true);
    TRunView view;
    TSilentPrompts prompts;
    TBackupRun run(view, prompts);
    run.SetRecord(&record);

    // Each case empties the destination and runs once, so exactly one archive is there to check.
    const struct
    {
        const char *What;
        int Compression;
        bool Update;
    } cases[] = {
        {"compressed", 6, false},
        {"stored only", 0, false},
        {"first of an updated series", 6, true},
    };
    for (const auto &c : cases) {
        // Clearing the folder first keeps archives from earlier cases out of the count.
        QDir(dest).removeRecursively();
        QDir().mkpath(dest);
        record.SetCompression(c.Compression);
        record.SetUseOldBackup(c.Update);
        record.SetMaxCount(1);
        run.RunBackup(false);
        ASSERT_FALSE(run.Failed()) << c.What << ": " << run.ErrorText().toStdString();
        const QStringList archives = QDir(dest).entryList({QStringLiteral("*.zip")}, QDir::Files);
        ASSERT_EQ(archives.size(), 1) << c.What;
        EXPECT_EQ(Rights(dest + u'/' + archives.first()), OwnerOnly) << c.What;
    }
    // The updated archive stays the owner's alone.
    const QString archive = dest + u'/' + QDir(dest).entryList({QStringLiteral("*.zip")}, QDir::Files).first();
    // A new source file gives the update something to add.
    WriteFile(dir.filePath(QStringLiteral("Quelle/Neu.txt")), "neu");
    run.RunBackup(false);
    ASSERT_FALSE(run.Failed()) << run.ErrorText().toStdString();
    EXPECT_EQ(Rights(archive), OwnerOnly);
}

} // namespace
