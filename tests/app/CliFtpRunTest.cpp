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

// Three runs with SetMaxCount(2) must leave only B0000.zip and B0001.zip in the server root, so
// the third archive reuses a series name instead of adding a third file.
TEST(CliFtpRun, BacksUpToTheServerWithRotation)
{
    QTemporaryDir dir;
    QTemporaryDir root;
    QuarvoTest::PyFtpServer server(root.path());
    // A port of 0 means the server did not start; its Errors() text then explains why.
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
    // Each run overwrites output, so the check for "  FTP: Transfer complete" after the loop sees
    // only the third run's standard output.
    QString output;
    for (int run = 0; run < 3; ++run) {
        QProcess cli;
        cli.start(QuarvoTest::CliPath(),
                  {QStringLiteral("--ini"), ini, QStringLiteral("run"), QStringLiteral("Daten")});
        ASSERT_TRUE(cli.waitForFinished(120000));
        output = QString::fromUtf8(cli.readAllStandardOutput());
        // Standard error is read separately and appears only in the failure message.
        ASSERT_EQ(cli.exitCode(), 0) << output.toStdString() << cli.readAllStandardError().toStdString();
    }
    EXPECT_TRUE(output.contains(QStringLiteral("  FTP: Transfer complete"))) << output.toStdString();
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("B0000.zip"), QStringLiteral("B0001.zip")}));
    // A successful run must leave no working file behind in tmp.
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("tmp"))).isEmpty());
}

// Over TLS with an AES-256 archive: an unknown certificate is trusted only with --yes, and its fingerprint kept; a
// server that later shows another certificate gets nothing, --yes or not.
TEST(CliFtpRun, TrustsAnUnknownCertificateOnlyWithYesAndNeverAChangedOne)
{
    QTemporaryDir dir;
    QTemporaryDir root;
    QDir().mkpath(dir.filePath(QStringLiteral("Quelle")));
    QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
    {
        QFile source(dir.filePath(QStringLiteral("Quelle/Brief.txt")));
        ASSERT_TRUE(source.open(QIODevice::WriteOnly));
        source.write("Grüße\n");
    }
    // Both certificates are made in the same folder and told apart by name; an empty path means
    // making one failed.
    const QString certificate = QuarvoTest::MakeCertificate(dir.path(), QStringLiteral("Server"));
    const QString other = QuarvoTest::MakeCertificate(dir.path(), QStringLiteral("Anderer"));
    ASSERT_FALSE(certificate.isEmpty());
    ASSERT_FALSE(other.isEmpty());
    const QString ini = dir.filePath(QStringLiteral("Backup.ini"));
    const QString log = dir.filePath(QStringLiteral("server.log"));
    // Each server gets its own port, so the set is written again for the second server with the
    // same TLS, password and encryption values.
    const auto configure = [&](int port) {
        TBackupFile record;
        record.SetFileName(ini);
        record.SelectSet(QStringLiteral("Daten"));
        record.SetSourceList({dir.filePath(QStringLiteral("Quelle")) + QLatin1Char('/')});
        record.SetUseFTP(true);
        record.SetFTPHost(QStringLiteral("127.0.0.1"));
        record.SetFTPPort(port);
        record.SetFTPUser(QStringLiteral("backup"));
        record.SetFTPPassword(QStringLiteral("geheim"));
        record.SetFTPTLS(true);
        record.SetPassword(QStringLiteral("Kennwort"));
        record.SetZipEncryption(1);
        record.SetTempDir(dir.filePath(QStringLiteral("tmp")));
    };
    // The waitForFinished result is not checked, so a run that hangs shows up only through the
    // exit code and output checks.
    const auto run = [&](bool yes) {
        QProcess cli;
        QStringList arguments{QStringLiteral("--ini"), ini};
        if (yes)
            arguments << QStringLiteral("--yes");
        cli.start(QuarvoTest::CliPath(), arguments << QStringLiteral("run") << QStringLiteral("Daten"));
        cli.waitForFinished(120000);
        return std::make_pair(cli.exitCode(),
                              QString::fromUtf8(cli.readAllStandardOutput() + cli.readAllStandardError()));
    };
    // A fresh record rereads the ini, so this sees the fingerprint the CLI stored rather than any
    // value held in memory.
    const auto pinned = [&] {
        TBackupFile record;
        record.SetFileName(ini);
        record.SelectSet(QStringLiteral("Daten"));
        return record.FTPTLSFingerprint();
    };
    {
        QuarvoTest::TlsFtpServer server(root.path(), certificate, log);
        ASSERT_NE(server.Port(), 0) << server.Errors().toStdString();
        configure(server.Port());
        // Without --yes the unknown certificate is refused with exit code 2, nothing is pinned and
        // nothing is uploaded.
        const auto [refused, refusedText] = run(false);
        EXPECT_EQ(refused, 2) << refusedText.toStdString();
        EXPECT_TRUE(refusedText.contains(QStringLiteral("nicht vertraut"))) << refusedText.toStdString();
        EXPECT_TRUE(pinned().isEmpty());
        EXPECT_TRUE(QDir(root.path()).entryList(QDir::Files).isEmpty());

        const auto [accepted, acceptedText] = run(true);
        ASSERT_EQ(accepted, 0) << acceptedText.toStdString();
        // Only the accepted run pins a fingerprint, 64 characters long, and uploads the first
        // archive.
        EXPECT_EQ(pinned().size(), 64);
        ASSERT_EQ(QDir(root.path()).entryList(QDir::Files), QStringList{QStringLiteral("B0000.zip")});
        QProcess sevenZip;
        // With -slt, 7z lists each entry's technical fields; the password Kennwort must open it
        // and show AES-256 as the method.
        sevenZip.start(QStringLiteral("7z"), {QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-pKennwort"),
                                              root.filePath(QStringLiteral("B0000.zip"))});
        sevenZip.waitForFinished(60000);
        EXPECT_TRUE(QString::fromUtf8(sevenZip.readAllStandardOutput()).contains(QStringLiteral("Method = AES-256")));
    }
    // The pin is saved after the first server's block ends; the second server shares the root and
    // log, so B0000.zip is still there.
    const QString trusted = pinned();
    QuarvoTest::TlsFtpServer changed(root.path(), other, log);
    ASSERT_NE(changed.Port(), 0) << changed.Errors().toStdString();
    configure(changed.Port());
    // Here --yes is given, yet the changed certificate must still be refused, the pin left as it
    // was and no second archive written.
    const auto [refused, refusedText] = run(true);
    EXPECT_EQ(refused, 2) << refusedText.toStdString();
    EXPECT_TRUE(refusedText.contains(QStringLiteral("anderes Zertifikat"))) << refusedText.toStdString();
    EXPECT_EQ(pinned(), trusted);
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files), QStringList{QStringLiteral("B0000.zip")});
}

} // namespace
