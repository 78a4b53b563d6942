// The client against a real FTP server (pyftpdlib) on 127.0.0.1, in passive and in active mode.

#include "ftp/TFTPClient.h"
#include "platform/EQuarvoError.h"
#include "support/ftp/FtpTestServers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Gives gtest a quoted text form of QString values, so failed comparisons print readable strings
// rather than raw bytes.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Builds deterministic test content. A plain i * 7 would repeat every 256 bytes; the i / 251 term
// shifts the sequence every 251 bytes, so a shifted or dropped block still shows up in a
// comparison. For example, i = 1 gives 7, and i = 251 gives (1757 + 1) & 0xFF = 222.
QByteArray Pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// ASSERT_TRUE inside a void helper returns only from this helper. A failed open marks the test as
// failed, but the caller keeps running.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened yields a marker text instead of an empty array. A missing file
// therefore never compares equal to expected content, and it is told apart from an empty file in
// the failure output.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The bool parameter selects passive (true) or active (false) mode. Each test gets a fresh server
// root, a fresh local directory and a client pointed at the new server's port.
class TFTPClientServer : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRoot.isValid());
        ASSERT_TRUE(FLocal.isValid());
        // The server serves FRoot, so a port of 0 means it did not start, and its error text is
        // printed with the failure.
        FServer = std::make_unique<QuarvoTest::PyFtpServer>(FRoot.path());
        ASSERT_NE(FServer->Port(), 0) << FServer->Errors().toStdString();
        FClient.SetHost(QStringLiteral("127.0.0.1"));
        FClient.SetPort(FServer->Port());
        FClient.SetUsername(QStringLiteral("backup"));
        FClient.SetPassword(QStringLiteral("geheim"));
        FClient.SetPassive(GetParam());
        FClient.SetConnectTimeout(5000);
        FClient.SetReplyTimeout(10000);
    }

    // Remote maps a name into the server's root on disk, which lets the tests check uploads
    // directly in the file system rather than through the client.
    QString Remote(const QString &name) const { return FRoot.filePath(name); }
    QString Local(const QString &name) const { return FLocal.filePath(name); }

    // Members are destroyed in reverse order: the client first, then the server, then the
    // directories. The server therefore stops before its root is deleted.
    QTemporaryDir FRoot;
    QTemporaryDir FLocal;
    std::unique_ptr<QuarvoTest::PyFtpServer> FServer;
    TFTPClient FClient;
};

TEST_P(TFTPClientServer, UploadListDownloadRenameDelete)
{
    const QByteArray content = Pattern(300000);
    WriteFile(Local(QStringLiteral("B0000.zip")), content);
    FClient.Connect();
    ASSERT_TRUE(FClient.IsConnected());

    std::vector<qint64> work;
    qint64 expected = -1;
    // OnWorkBegin receives the total byte count and OnWork a running count. The checks below
    // expect the last running count to equal the file size.
    FClient.OnWorkBegin = [&](TWorkMode, qint64 bytes) { expected = bytes; };
    FClient.OnWork = [&](TWorkMode, qint64 count) { work.push_back(count); };
    FClient.Upload(Local(QStringLiteral("B0000.zip")), QStringLiteral("B0000.zip"));
    EXPECT_EQ(ReadFile(Remote(QStringLiteral("B0000.zip"))), content);
    EXPECT_EQ(expected, content.size());
    ASSERT_FALSE(work.empty());
    EXPECT_EQ(work.back(), content.size());
    EXPECT_EQ(FClient.Size(QStringLiteral("B0000.zip")), content.size());
    // A missing remote file gives a size of -1 rather than an exception.
    EXPECT_EQ(FClient.Size(QStringLiteral("fehlt.zip")), -1);

    FClient.MakeDirectory(QStringLiteral("Archiv"));
    QStringList lines;
    FClient.ListDirectory(lines);
    // The listing holds exactly the uploaded file and the new directory.
    EXPECT_EQ(lines.size(), 2);
    ASSERT_EQ(FClient.Entries().size(), 2u);
    for (const TFTPListEntry &entry : FClient.Entries()) {
        if (entry.Name == QLatin1String("Archiv")) {
            EXPECT_EQ(entry.ItemType, TFTPItemType::ditDirectory);
        } else {
            EXPECT_EQ(entry.Name, QStringLiteral("B0000.zip"));
            EXPECT_EQ(entry.ItemType, TFTPItemType::ditFile);
            EXPECT_EQ(entry.Size, content.size());
        }
    }

    // Download replaces an existing local file.
    WriteFile(Local(QStringLiteral("copy.zip")), QByteArray(5000000, 'x'));
    // The existing local file is 5,000,000 bytes, far larger than the 300,000-byte download. Byte
    // equality afterwards therefore also proves the old file was truncated, not just overwritten
    // at the front.
    FClient.Download(QStringLiteral("B0000.zip"), Local(QStringLiteral("copy.zip")));
    EXPECT_EQ(ReadFile(Local(QStringLiteral("copy.zip"))), content);

    FClient.RenameRemoteFile(QStringLiteral("B0000.zip"), QStringLiteral("B0001.zip"));
    EXPECT_TRUE(QFile::exists(Remote(QStringLiteral("B0001.zip"))));
    EXPECT_FALSE(QFile::exists(Remote(QStringLiteral("B0000.zip"))));

    FClient.ChangeDirectory(QStringLiteral("Archiv"));
    // The path is reported relative to the server root, so the subdirectory shows as /Archiv.
    EXPECT_EQ(FClient.CurrentDirectory(), QStringLiteral("/Archiv"));
    FClient.ChangeDirectory(QStringLiteral(".."));
    FClient.RemoveDirectory(QStringLiteral("Archiv"));
    FClient.DeleteRemoteFile(QStringLiteral("B0001.zip"));
    // An empty root shows that the rename, directory removal and delete left nothing behind.
    EXPECT_TRUE(QDir(FRoot.path()).isEmpty());

    // Refusals carry the server's text; the connection stays usable.
    EXPECT_THROW(FClient.DeleteRemoteFile(QStringLiteral("B0001.zip")), EQuarvoError);
    EXPECT_THROW(FClient.Download(QStringLiteral("fehlt.zip"), Local(QStringLiteral("fehlt.zip"))), EQuarvoError);
    // NOOP after two refusals checks that the control connection is still in step with the
    // server's replies.
    FClient.SendNoop();
    FClient.Disconnect();
    EXPECT_FALSE(FClient.IsConnected());
    // The same object connects again.
    FClient.Connect();
    FClient.Disconnect();
}

TEST_P(TFTPClientServer, AbortedDownloadEndsAndKeepsConnection)
{
    // 40 MiB is large enough that the first progress callback arrives long before the end. The
    // OnWork handler below aborts at that first callback.
    WriteFile(Remote(QStringLiteral("gross.zip")), Pattern(40 * 1024 * 1024));
    FClient.Connect();
    QStringList states;
    FClient.OnStatus = [&](TFTPStatus status, const QString &) { states << QString::number(status); };
    FClient.OnWork = [&](TWorkMode, qint64) { FClient.AbortTransfer(); };
    try {
        FClient.Download(QStringLiteral("gross.zip"), Local(QStringLiteral("gross.zip")));
    } catch (const EQuarvoError &) {
        // a server may also refuse the cut transfer; either way the call ends
    }
    // The aborted flag is expected whether Download threw or returned.
    EXPECT_TRUE(FClient.LastTransferAborted());
    EXPECT_LT(QFileInfo(Local(QStringLiteral("gross.zip"))).size(), 40 * 1024 * 1024);
    // Cleared so that the later listing is not aborted by the same handler.
    FClient.OnWork = nullptr;
    // Later commands get their own replies.
    EXPECT_EQ(FClient.CurrentDirectory(), QStringLiteral("/"));
    FClient.SendNoop();
    QStringList lines;
    FClient.ListDirectory(lines);
    // Only gross.zip on the server is listed; the partial download lies in the local directory,
    // outside the server root.
    EXPECT_EQ(lines.size(), 1);
    FClient.Disconnect();
}

// pyftpdlib announces UTF8: names with umlauts go to the disk as they are and come back from the listing the same.
TEST_P(TFTPClientServer, NamesWithUmlautsRoundTrip)
{
    const QString name = QStringLiteral("Sicherung-März.zip");
    const QString renamed = QStringLiteral("Sicherung-März-älter.zip");
    const QByteArray content = Pattern(5000);
    WriteFile(Local(QStringLiteral("neu.zip")), content);
    QStringList trace;
    FClient.OnTrace = [&](const QString &line) { trace << line; };
    FClient.Connect();
    // Connect must have sent OPTS UTF8 ON. The whole trace is printed if it is absent.
    EXPECT_TRUE(trace.contains(QStringLiteral("> OPTS UTF8 ON"))) << trace.join(u'\n').toStdString();
    FClient.Upload(Local(QStringLiteral("neu.zip")), name);
    EXPECT_EQ(ReadFile(Remote(name)), content);

    QStringList lines;
    FClient.ListDirectory(lines);
    ASSERT_EQ(FClient.Entries().size(), 1u);
    EXPECT_EQ(FClient.Entries()[0].Name, name);
    // The rename uses the name as decoded from the listing, so the decoded name must match the
    // name the server stored.
    FClient.RenameRemoteFile(FClient.Entries()[0].Name, renamed);
    EXPECT_EQ(QDir(FRoot.path()).entryList(QDir::Files), QStringList{renamed});
    FClient.Download(renamed, Local(QStringLiteral("zurück.zip")));
    EXPECT_EQ(ReadFile(Local(QStringLiteral("zurück.zip"))), content);

    FClient.MakeDirectory(QStringLiteral("Übersicht"));
    FClient.ChangeDirectory(QStringLiteral("Übersicht"));
    EXPECT_EQ(FClient.CurrentDirectory(), QStringLiteral("/Übersicht"));
    FClient.ChangeDirectory(QStringLiteral(".."));
    FClient.RemoveDirectory(QStringLiteral("Übersicht"));
    FClient.DeleteRemoteFile(renamed);
    EXPECT_TRUE(QDir(FRoot.path()).isEmpty());
    FClient.Disconnect();
}

TEST_P(TFTPClientServer, WrongPasswordEndsConnect)
{
    FClient.SetPassword(QStringLiteral("falsch"));
    try {
        FClient.Connect();
        FAIL() << "connected with a wrong password";
    } catch (const EQuarvoError &e) {
        // The exact message is checked, not just that some error was thrown.
        EXPECT_EQ(e.Message(), QStringLiteral("Authentication failed."));
    }
    EXPECT_FALSE(FClient.IsConnected());
}

// Whatever the window does while the client waits must not use the client too: such a call is refused with a clear
// message, and the waiting operation goes on undisturbed.
TEST_P(TFTPClientServer, UseFromInsideAWaitIsRefused)
{
    WriteFile(Local(QStringLiteral("B0000.zip")), Pattern(200000));
    QStringList refusals;
    // ProcessMessages runs while the client waits on the network. Each run tries three uses of the
    // client, and every refusal's message is collected.
    FClient.ProcessMessages = [&] {
        const std::function<void()> nested[] = {
            [&] { FClient.ChangeDirectory(QStringLiteral("anderswo")); },
            [&] { FClient.Connect(); },
            [&] { FClient.SetHost(QStringLiteral("anderer.example")); },
        };
        for (const auto &call : nested) {
            try {
                call();
            } catch (const EQuarvoError &e) {
                refusals << e.Message();
            }
        }
    };
    FClient.Connect();
    FClient.Upload(Local(QStringLiteral("B0000.zip")), QStringLiteral("B0000.zip"));
    FClient.Disconnect();
    EXPECT_EQ(ReadFile(Remote(QStringLiteral("B0000.zip"))), Pattern(200000));
    // An unchanged host shows that the nested SetHost call was refused as well.
    EXPECT_EQ(FClient.Host(), QStringLiteral("127.0.0.1"));
    ASSERT_FALSE(refusals.isEmpty());
    // Each run makes three attempts, so a count that is a multiple of three means no attempt got
    // through.
    EXPECT_EQ(refusals.size() % 3, 0);
    EXPECT_EQ(refusals.first(), QStringLiteral("Die FTP-Verbindung wird gerade für eine andere Übertragung benutzt. "
                                               "Bitte versuchen Sie es später noch einmal."));
}

// Every test runs once per mode, named Passive and Active after the parameter.
INSTANTIATE_TEST_SUITE_P(Modes, TFTPClientServer, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &mode) { return mode.param ? "Passive" : "Active"; });

} // namespace
