// "quarvo-backup-cli run SET" for sets that keep their archives on an rclone remote: a local-type remote and a
// WebDAV server on 127.0.0.1 that the test starts itself. Broken uploads come from a stand-in for rclone that breaks
// the copy at the moment it starts, never after a time.

#include "settings/TBackupFile.h"
#include "support/TestEnvironment.h"
#include "support/cloud/RcloneWebdavServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QStringList Series{QStringLiteral("B0000.zip"), QStringLiteral("B0001.zip")};

class CliCloudRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("rclone")).isEmpty()) << "rclone fehlt";
        for (const char *folder : {"Quelle", "tmp", "lokal", "dav", "bin"})
            QDir().mkpath(Path(QString::fromLatin1(folder)));
        QFile source(Path(QStringLiteral("Quelle/Brief.txt")));
        ASSERT_TRUE(source.open(QIODevice::WriteOnly));
        source.write("Grüße aus der Cloud\n");
    }

    QString Path(const QString &relative) const { return FDir.filePath(relative); }

    // The rclone configuration with a local remote and a WebDAV remote on the given port.
    void WriteConfig(quint16 davPort = 1)
    {
        QFile config(Path(QStringLiteral("rclone.conf")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("[lokal]\ntype = local\n\n[dav]\ntype = webdav\nurl = http://127.0.0.1:%1\n"
                                    "vendor = other\n")
                         .arg(davPort)
                         .toUtf8());
    }

    void WriteSet(const QString &remote)
    {
        TBackupFile record;
        record.SetFileName(Path(QStringLiteral("Backup.ini")));
        record.SelectSet(QStringLiteral("Daten"));
        record.SetSourceList({Path(QStringLiteral("Quelle")) + QLatin1Char('/')});
        record.SetUseCloud(true);
        record.SetCloudRemote(remote);
        record.SetCloudConfig(Path(QStringLiteral("rclone.conf")));
        record.SetMaxCount(2);
        record.SetTempDir(Path(QStringLiteral("tmp")));
    }

    // A stand-in "rclone" first on the PATH: runs the shell lines before handing copy commands to the real one.
    void InstallBreakingRclone(const QString &onCopy)
    {
        const QString real = QStandardPaths::findExecutable(QStringLiteral("rclone"));
        QFile script(Path(QStringLiteral("bin/rclone")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do prev=$last; last=$a; done\n"
                                    "for a in \"$@\"; do if [ \"$a\" = copyto ]; then\n%1\nfi; done\n"
                                    "exec %2 \"$@\"\n")
                         .arg(onCopy, real)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        FPath = Path(QStringLiteral("bin")) + QLatin1Char(':') + qEnvironmentVariable("PATH");
    }

    struct TRun
    {
        int ExitCode = -1;
        QString Output;
    };

    TRun RunSet()
    {
        QProcess cli;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!FPath.isNull())
            environment.insert(QStringLiteral("PATH"), FPath);
        cli.setProcessEnvironment(environment);
        cli.setProcessChannelMode(QProcess::MergedChannels);
        cli.setStandardInputFile(QProcess::nullDevice());
        cli.start(QuarvoTest::CliPath(), {QStringLiteral("--ini"), Path(QStringLiteral("Backup.ini")),
                                          QStringLiteral("run"), QStringLiteral("Daten")});
        if (!cli.waitForFinished(120000))
            return {};
        return {cli.exitCode(), QString::fromUtf8(cli.readAll())};
    }

    QStringList Files(const QString &folder) const
    {
        return QDir(Path(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    static bool ZipHolds(const QString &zip, const QString &name)
    {
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-l"), zip});
        unzip.waitForFinished(60000);
        return unzip.exitCode() == 0 && QString::fromUtf8(unzip.readAllStandardOutput()).contains(name);
    }

    QTemporaryDir FDir;
    QString FPath;
};

TEST_F(CliCloudRun, ThreeRunsLeaveTheSeriesOnEachKindOfRemote)
{
    QuarvoTest::RcloneWebdavServer server(Path(QStringLiteral("dav")));
    ASSERT_TRUE(server.Start());
    WriteConfig(server.Port());
    struct TCase
    {
        QString Remote;
        QString Folder; // where the remote keeps its files on this machine
    };
    const TCase cases[] = {
        {QStringLiteral("lokal:") + Path(QStringLiteral("lokal/Sicherung")), QStringLiteral("lokal/Sicherung")},
        {QStringLiteral("dav:Sicherung/Daten"), QStringLiteral("dav/Sicherung/Daten")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Remote.toStdString());
        WriteSet(c.Remote);
        for (int run = 0; run < 3; ++run) {
            const TRun result = RunSet();
            ASSERT_EQ(result.ExitCode, 0) << result.Output.toStdString();
        }
        EXPECT_EQ(Files(c.Folder), Series);
        for (const QString &name : Series)
            EXPECT_TRUE(ZipHolds(Path(c.Folder + u'/' + name), QStringLiteral("Brief.txt")));
        EXPECT_TRUE(Files(QStringLiteral("tmp")).isEmpty()) << Files(QStringLiteral("tmp")).join(u' ').toStdString();
    }
}

// Each case breaks the upload as it starts; the run fails plainly, nothing appears under a series name, the sources
// and the working file stay, and the next run with a sound remote completes the series.
TEST_F(CliCloudRun, ABrokenUploadLeavesNoArchiveAndTheNextRunSucceeds)
{
    QuarvoTest::RcloneWebdavServer server(Path(QStringLiteral("dav")));
    ASSERT_TRUE(server.Start());
    WriteConfig(server.Port());
    struct TCase
    {
        QString Name;
        QString Remote;
        QString Folder;
        QString OnCopy; // shell lines of the stand-in
    };
    const QString realRclone = QStandardPaths::findExecutable(QStringLiteral("rclone"));
    const TCase cases[] = {
        // Half the archive arrives under the temporary name, then the transfer dies.
        {QStringLiteral("abgerissen"), QStringLiteral("lokal:") + Path(QStringLiteral("lokal/S")),
         QStringLiteral("lokal/S"),
         QStringLiteral(
             "head -c 100 \"$prev\" > \"$prev.half\"; %1 --config \"%2\" copyto \"$prev.half\" \"$last\"; "
             "rm -f \"$prev.half\"; echo '{\"level\":\"error\",\"msg\":\"Verbindung verloren\"}' >&2; exit 1")
             .arg(realRclone, Path(QStringLiteral("rclone.conf")))},
        // The WebDAV server is gone the moment the copy starts.
        {QStringLiteral("Server weg"), QStringLiteral("dav:S"), QStringLiteral("dav/S"),
         // The server is the test's child: it stays a zombie (with its sockets closed) until the test reaps it.
         QStringLiteral(
             "kill %1; n=0; while [ \"$(cut -d' ' -f3 /proc/%1/stat 2>/dev/null)\" != Z ] && [ $n -lt 400 ]; "
             "do n=$((n+1)); sleep 0.05; done")
             .arg(server.Pid())},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        FPath = QString();
        WriteSet(c.Remote);
        TRun result = RunSet();
        ASSERT_EQ(result.ExitCode, 0) << result.Output.toStdString();

        InstallBreakingRclone(c.OnCopy);
        result = RunSet();
        EXPECT_EQ(result.ExitCode, 2) << result.Output.toStdString();
        EXPECT_TRUE(result.Output.contains(QStringLiteral("rclone konnte B0001.zip nicht übertragen")))
            << result.Output.toStdString();
        EXPECT_EQ(Files(c.Folder), QStringList{QStringLiteral("B0000.zip")});
        EXPECT_TRUE(QFile::exists(Path(QStringLiteral("Quelle/Brief.txt"))));
        EXPECT_EQ(Files(QStringLiteral("tmp")).size(), 1) << "the working file stays";

        FPath = QString();
        if (c.Remote.startsWith(QStringLiteral("dav:"))) {
            ASSERT_TRUE(server.Start());
        }
        result = RunSet();
        ASSERT_EQ(result.ExitCode, 0) << result.Output.toStdString();
        EXPECT_EQ(Files(c.Folder), Series);
        EXPECT_TRUE(Files(QStringLiteral("tmp")).isEmpty());
    }
}

TEST_F(CliCloudRun, MissingRcloneAndUnknownRemoteAreNamed)
{
    WriteConfig();
    struct TCase
    {
        QString Remote;
        bool WithoutRclone;
        QString Message;
    };
    const TCase cases[] = {
        {QStringLiteral("lokal:") + Path(QStringLiteral("lokal")), true,
         QStringLiteral("Das Programm rclone wurde nicht gefunden")},
        {QStringLiteral("nirgends:Ordner"), false,
         QStringLiteral("Der rclone-Remote \"nirgends\" ist in der rclone-Konfiguration")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Message.toStdString());
        WriteSet(c.Remote);
        FPath = c.WithoutRclone ? Path(QStringLiteral("bin")) : QString();
        const TRun result = RunSet();
        EXPECT_EQ(result.ExitCode, 2) << result.Output.toStdString();
        EXPECT_TRUE(result.Output.contains(c.Message)) << result.Output.toStdString();
        EXPECT_TRUE(Files(QStringLiteral("lokal")).isEmpty());
    }
}

} // namespace
