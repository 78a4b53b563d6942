// "quarvo-backup-cli run SET" for a set that keeps its archives on an FTP server on 127.0.0.1.

#include "settings/TBackupFile.h"
#include "support/TestEnvironment.h"
#include "support/ftp/FtpTestServers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(CliFtpRun, BacksUpToTheServerWithRotation)
{
    QTemporaryDir dir;
    QTemporaryDir root;
    QuarvoTest::PyFtpServer server(root.path());
    ASSERT_NE(server.Port(), 0) << server.Errors().toStdString();
    QDir().mkpath(dir.filePath(QStringLiteral("Quelle")));
    QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
    {
        QFile source(dir.filePath(QStringLiteral("Quelle/Brief.txt")));
        ASSERT_TRUE(source.open(QIODevice::WriteOnly));
        source.write("Grüße\n");
    }
    const QString ini = dir.filePath(QStringLiteral("Backup.ini"));
    {
        TBackupFile record;
        record.SetFileName(ini);
        record.SelectSet(QStringLiteral("Daten"));
        record.SetSourceList({dir.filePath(QStringLiteral("Quelle")) + QLatin1Char('/')});
        record.SetUseFTP(true);
        record.SetFTPHost(QStringLiteral("127.0.0.1"));
        record.SetFTPPort(server.Port());
        record.SetFTPUser(QStringLiteral("backup"));
        record.SetFTPPassword(QStringLiteral("geheim"));
        record.SetMaxCount(2);
        record.SetTempDir(dir.filePath(QStringLiteral("tmp")));
    }
    QString output;
    for (int run = 0; run < 3; ++run) {
        QProcess cli;
        cli.start(QuarvoTest::CliPath(),
                  {QStringLiteral("--ini"), ini, QStringLiteral("run"), QStringLiteral("Daten")});
        ASSERT_TRUE(cli.waitForFinished(120000));
        output = QString::fromUtf8(cli.readAllStandardOutput());
        ASSERT_EQ(cli.exitCode(), 0) << output.toStdString() << cli.readAllStandardError().toStdString();
    }
    EXPECT_TRUE(output.contains(QStringLiteral("  FTP: Transfer complete"))) << output.toStdString();
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("B0000.zip"), QStringLiteral("B0001.zip")}));
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("tmp"))).isEmpty());
}

} // namespace
