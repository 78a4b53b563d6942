// The all-users settings as several users of one machine see them. Needs root: the test makes a throw-away group
// and two throw-away users (one in the group, one not), runs the console program as them with runuser, and
// removes them again. Without root, or without the tools, it is skipped.
#include "platform/TSharedFolder.h"
#include "settings/TBackupFile.h"
#include "settings/TSettingsLocation.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace QuarvoTest;

namespace {

int Tool(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return -1;
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

struct TStat
{
    uid_t Owner = 0;
    QString Group;
    unsigned Mode = 0;
};

TStat StatOf(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    const group *g = ::getgrgid(st.st_gid);
    return {st.st_uid, g ? QString::fromLocal8Bit(g->gr_name) : QString::number(st.st_gid), st.st_mode & 07777u};
}

// Becomes the given user for good: only in a child process (a death test's).
void BecomeUser(const QString &name)
{
    const passwd *pw = ::getpwnam(name.toLocal8Bit().constData());
    if (pw == nullptr || ::initgroups(pw->pw_name, pw->pw_gid) != 0 || ::setgid(pw->pw_gid) != 0 ||
        ::setuid(pw->pw_uid) != 0)
        std::exit(90);
}

class SharedSettings : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    const QString Suffix = QString::number(::getpid());
    const QString Group = QStringLiteral("qbt%1").arg(Suffix);
    const QString Member = QStringLiteral("qbt%1m").arg(Suffix);
    const QString Stranger = QStringLiteral("qbt%1n").arg(Suffix);
    bool GroupMade = false;
    QStringList UsersMade;

    QString Common() const { return Dir.filePath(QStringLiteral("common/Quarvo/Quarvo Backup/3.1")); }
    QString HomeOf(const QString &user) const { return Dir.filePath(QStringLiteral("home-") + user); }
    TDataFolders FoldersOf(const QString &user) const
    {
        return TDataFolders(HomeOf(user), Dir.filePath(QStringLiteral("common")));
    }

    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root, to act as several users";
        for (const char *tool : {"runuser", "useradd", "userdel", "groupadd", "groupdel"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is missing";
        ASSERT_TRUE(Dir.isValid());
        QFile::setPermissions(Dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                              QFileDevice::ExeOther);
        ASSERT_EQ(Tool(QStringLiteral("groupadd"), {Group}), 0);
        GroupMade = true;
        for (const QString &user : {Member, Stranger}) {
            QStringList args{QStringLiteral("-M"), QStringLiteral("-N"), QStringLiteral("-s"),
                             QStringLiteral("/usr/sbin/nologin")};
            if (user == Member)
                args << QStringLiteral("-G") << Group;
            ASSERT_EQ(Tool(QStringLiteral("useradd"), args << user), 0);
            UsersMade << user;
            QDir().mkpath(HomeOf(user));
            ASSERT_EQ(Tool(QStringLiteral("chown"), {user, HomeOf(user)}), 0);
        }
    }

    void TearDown() override
    {
        for (const QString &user : UsersMade)
            Tool(QStringLiteral("userdel"), {user});
        if (GroupMade)
            Tool(QStringLiteral("groupdel"), {Group});
    }

    // The console program as another user; its exit code and everything it printed.
    int CliAs(const QString &user, const QStringList &arguments, QString *output)
    {
        return Tool(QStringLiteral("runuser"),
                    QStringList{QStringLiteral("-u"), user, QStringLiteral("--"), QStringLiteral("env"),
                                QStringLiteral("HOME=") + HomeOf(user), QStringLiteral("XDG_DATA_HOME=") + HomeOf(user),
                                QStringLiteral("LC_ALL=C.UTF-8"), CliPath()} +
                        arguments,
                    output);
    }
};

} // namespace

TEST_F(SharedSettings, TheGroupSharesTheSetsAndNobodyElseReadsThem)
{
    // Root's first write makes the all-users folder the group's; the file is the group's too.
    TSettingsLocation rootLocation(FoldersOf(QStringLiteral("root")), Dir.filePath(QStringLiteral("program")), nullptr,
                                   Group);
    ASSERT_EQ(rootLocation.SettingsFolder(), Common() + u'/');
    const QString ini = rootLocation.SettingsFile();
    const QString source = Dir.filePath(QStringLiteral("quelle"));
    const QString dest = Dir.filePath(QStringLiteral("ziel"));
    WriteBytes(source + QStringLiteral("/brief.txt"), "Lieber Hans");
    QDir().mkpath(dest);
    ASSERT_EQ(Tool(QStringLiteral("chown"), {Member, dest}), 0);
    {
        TBackupFile record;
        record.SetFileName(ini);
        record.SelectSet(QStringLiteral("Montag"));
        record.SetSourceList({source});
        record.SetDestDir(dest);
    }
    const TStat folder = StatOf(Common());
    EXPECT_EQ(folder.Owner, 0u);
    EXPECT_EQ(folder.Group, Group);
    EXPECT_EQ(folder.Mode, 02770u);
    EXPECT_EQ(StatOf(ini).Group, Group);
    EXPECT_EQ(StatOf(ini).Mode, 0660u);

    // A member runs the set: the run rewrites the settings (its last backup) and keeps them the group's.
    QString output;
    EXPECT_EQ(CliAs(Member, {QStringLiteral("--ini"), ini, QStringLiteral("run"), QStringLiteral("Montag")}, &output),
              0)
        << output.toStdString();
    EXPECT_TRUE(ReadBytes(ini).contains("LASTBACKUP=")) << ReadBytes(ini).constData();
    EXPECT_EQ(StatOf(ini).Group, Group);
    EXPECT_EQ(StatOf(ini).Mode, 0660u);
    EXPECT_EQ(StatOf(ini).Owner, ::getpwnam(Member.toLocal8Bit().constData())->pw_uid);
    // Its log is the group's as well, so the next member's run may replace it.
    EXPECT_EQ(StatOf(Common() + QStringLiteral("/Backup_Montag.log")).Group, Group);
    EXPECT_EQ(StatOf(Common() + QStringLiteral("/Backup_Montag.log")).Mode & 0660u, 0660u);
    EXPECT_EQ(StatOf(Common() + QStringLiteral("/Backup_Montag.log")).Mode & 07u, 0u);

    // Root rewrites the file after the member: owner, group and mode stay.
    {
        TBackupFile record;
        record.SetFileName(ini);
        record.SelectSet(QStringLiteral("Montag"));
        record.SetMaxCount(7);
    }
    EXPECT_EQ(StatOf(ini).Group, Group);
    EXPECT_EQ(StatOf(ini).Mode, 0660u);
    EXPECT_EQ(StatOf(ini).Owner, ::getpwnam(Member.toLocal8Bit().constData())->pw_uid);

    // Anyone else cannot read the shared sets with their stored passwords.
    EXPECT_EQ(CliAs(Stranger, {QStringLiteral("--ini"), ini, QStringLiteral("sets")}, &output), 2)
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("Montag"))) << output.toStdString();
}

TEST_F(SharedSettings, AUserOutsideTheGroupIsToldAndWorksWithTheirOwnFile)
{
    TSettingsLocation rootLocation(FoldersOf(QStringLiteral("root")), Dir.filePath(QStringLiteral("program")), nullptr,
                                   Group);
    {
        TBackupFile record;
        record.SetFileName(rootLocation.SettingsFile());
        record.SelectSet(QStringLiteral("Montag"));
        record.SetDestDir(Dir.filePath(QStringLiteral("ziel")));
    }
    ASSERT_EQ(StatOf(Common()).Mode, 02770u);

    // As each user, in a child process; the exit code says what went wrong.
    const auto as = [this](const QString &user, int expectedLocation, bool told) {
        BecomeUser(user);
        const TSettingsLocation location(FoldersOf(user), Dir.filePath(QStringLiteral("program")), nullptr, Group);
        if (location.SettingsLocation() != expectedLocation)
            std::exit(10 + location.SettingsLocation());
        const QString refusal = location.CommonSettingsRefusal();
        if (refusal.contains(QStringLiteral("gehören Sie nicht zur Gruppe %1").arg(Group)) != told)
            std::exit(20);
        const QString expectedFolder =
            expectedLocation == TSettingsLocation::AllUsers ? Common() + u'/' : FoldersOf(user).UserDataDir() + u'/';
        if (location.SettingsFolder() != expectedFolder)
            std::exit(30);
        // The user's sets are saved where they can be read again.
        TBackupFile record;
        record.SetFileName(location.SettingsFile());
        record.SelectSet(QStringLiteral("Eigene"));
        record.SetMaxCount(3);
        TBackupFile again;
        again.SetFileName(location.SettingsFile());
        std::exit(again.SetExists(QStringLiteral("Eigene")) ? 0 : 40);
    };
    EXPECT_EXIT(as(Member, TSettingsLocation::AllUsers, false), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(as(Stranger, TSettingsLocation::NoFile, true), ::testing::ExitedWithCode(0), "");
    // The stranger's sets went to their own folder, owner-only; the shared file got the member's set.
    const QString own = FoldersOf(Stranger).UserDataDir() + QStringLiteral("/Backup.ini");
    EXPECT_EQ(StatOf(own).Mode, 0600u);
    EXPECT_TRUE(ReadBytes(rootLocation.SettingsFile()).contains("[Eigene]"));
}
