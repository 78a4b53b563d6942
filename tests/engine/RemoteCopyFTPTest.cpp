// The FTP leg of a run against a real server (pyftpdlib) and, for a broken upload, a scripted peer.

#include "EngineTestFiles.h"
#include "engine/TBackupRun.h"
#include "engine/TRemoteCopyFTP.h"
#include "engine/TRunView.h"
#include "ftp/TFTPCertificatePin.h"
#include "ftp/TFTPClient.h"
#include "ftp/TFTPStatusLines.h"
#include "platform/EQuarvoError.h"
#include "platform/TUserPrompts.h"
#include "settings/TBackupFile.h"
#include "support/QtPrinters.h" // IWYU pragma: keep
#include "support/ftp/FtpTestServers.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace EngineTest;

namespace {

// Keeps every status text a run shows. Through OnCompressFile a test can act the moment a file is
// compressed, as the cancelled row does by cancelling the run at that point.
class TStatusRecorder final : public TRunView
{
public:
    QStringList Texts;
    std::function<void()> OnCompressFile;
    void SetStatusText(const QString &text) override { Texts << text; }
    void AddCompressFile(const QString &) override
    {
        if (OnCompressFile)
            OnCompressFile();
    }
};

// True only when unzip finishes within a minute, exits normally and returns 0; a timeout or crash
// counts as a failed test.
bool UnzipTests(const QString &archive)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), QStringLiteral("-qq"), archive});
    return unzip.waitForFinished(60000) && unzip.exitStatus() == QProcess::NormalExit && unzip.exitCode() == 0;
}

// Deterministic bytes: a linear congruential step from a fixed seed, keeping the top eight bits of
// each state. Two calls with the same size give equal data, so a source can be compared after a
// run, and the data barely compresses, which keeps the archive near the source size.
QByteArray Noise(int size)
{
    QByteArray noise(size, '\0');
    quint32 state = 4711;
    for (char &c : noise) {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    return noise;
}

// Files only, sorted by name, so a folder such as the FTP directory is never listed and lists
// compare in a fixed order.
QStringList RemoteNames(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

class RemoteCopyFTP : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    // The folder the FTP server serves; tests read and write it directly to set up and inspect the
    // remote series.
    QTemporaryDir ServerRoot;
    std::unique_ptr<QuarvoTest::PyFtpServer> Server;
    TBackupFile Record;
    TFTPClient Client;
    QStringList StatusLines;
    // Members are built in declaration order, so StatusLines exists before Status passes lines to
    // it.
    TFTPStatusLines Status{[this](const QString &line) { StatusLines << line; }};
    // Client and Status are declared above, so both exist when Copy is built on them.
    TRemoteCopyFTP Copy{Client, &Status};
    TStatusRecorder View;

    QString Temp() const { return Dir.path() + QStringLiteral("/tmp"); }
    // The working archive a run builds in the temporary directory given as TempDIR, and the file
    // Upload sends.
    QString Working() const { return Temp() + QStringLiteral("/QBackup.tmp"); }

    void SetUp() override
    {
        Server = std::make_unique<QuarvoTest::PyFtpServer>(ServerRoot.path());
        // A port of 0 means the server did not start; the assertion then prints its errors.
        ASSERT_NE(Server->Port(), 0) << Server->Errors().toStdString();
        QDir().mkpath(Temp());
        // Short timeouts make a broken exchange with the local server fail quickly instead of
        // hanging the test.
        Client.SetConnectTimeout(5000);
        Client.SetReplyTimeout(10000);
    }

    void Bind(const QStringList &extra)
    {
        // The FTP defaults every test shares; MAXCOUNT=3 keeps three archives in the series. The
        // extra lines are appended after these, not merged.
        QStringList lines{QStringLiteral("FTP=1"),
                          QStringLiteral("FTPHost=127.0.0.1"),
                          QStringLiteral("FTPPort=%1").arg(Server->Port()),
                          QStringLiteral("FTPUser=backup"),
                          QStringLiteral("MAXCOUNT=3"),
                          QStringLiteral("SRCDIRS=") + Dir.path() + QStringLiteral("/Quelle/|")};
        WriteIni(Dir.path() + QStringLiteral("/Backup.ini"), QStringLiteral("Daten"), lines + extra,
                 {QStringLiteral("TempDIR=") + Temp()});
        // Record reads the file and selects the set before the password is given, in this order.
        Record.SetFileName(Dir.path() + QStringLiteral("/Backup.ini"));
        Record.SelectSet(QStringLiteral("Daten"));
        Record.SetFTPPassword(QStringLiteral("geheim"));
    }

    // Serves the folder again, now with pyftpdlib's permission letters.
    void RestartServer(const QString &permissions)
    {
        // The old server is destroyed first, so it has stopped before the new one serves the same
        // folder.
        Server.reset();
        Server = std::make_unique<QuarvoTest::PyFtpServer>(ServerRoot.path(), QStringLiteral("backup"),
                                                           QStringLiteral("geheim"), permissions);
        ASSERT_NE(Server->Port(), 0) << Server->Errors().toStdString();
    }

    QStringList ServerFiles() const
    {
        // One "name=content" entry per server file, the form the series lists compare against.
        QStringList files;
        for (const QString &name : RemoteNames(ServerRoot.path()))
            files << name + u'=' + QString::fromLatin1(ReadFile(ServerRoot.filePath(name)));
        return files;
    }

    QString LogText() const { return QString::fromLatin1(ReadFile(Dir.path() + QStringLiteral("/Backup_Daten.log"))); }

    void UploadRun(const QByteArray &content)
    {
        // Each call stands for one run: the working file is written, the connection tested, the
        // archive uploaded.
        WriteFile(Working(), content);
        Copy.TestConnection(Record, View);
        Copy.Upload(Record, View, Working());
    }
};

TEST_F(RemoteCopyFTP, SeriesRotatesOnTheServer)
{
    // The same rotation is checked over passive and active data connections, each pass starting
    // from an empty server.
    for (const bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        for (const QString &name : RemoteNames(ServerRoot.path()))
            QFile::remove(ServerRoot.filePath(name));
        Bind({QStringLiteral("FTPPassive=%1").arg(passive ? 1 : 0), QStringLiteral("UseOldBackup=1"),
              QStringLiteral("Span=1")});
        // Four uploads against MAXCOUNT=3, so the fourth forces the oldest out.
        for (int run = 1; run <= 4; ++run)
            UploadRun(QByteArray("Lauf ") + QByteArray::number(run));
        EXPECT_EQ(RemoteNames(ServerRoot.path()),
                  (QStringList{QStringLiteral("B0000.zip"), QStringLiteral("B0001.zip"), QStringLiteral("B0002.zip")}));
        // The oldest went, the others moved down, the newest took the highest number.
        EXPECT_EQ(ReadFile(ServerRoot.filePath(QStringLiteral("B0000.zip"))), QByteArray("Lauf 2"));
        EXPECT_EQ(ReadFile(ServerRoot.filePath(QStringLiteral("B0002.zip"))), QByteArray("Lauf 4"));
        // A successful upload removes the working file and closes the connection.
        EXPECT_FALSE(QFileInfo::exists(Working()));
        EXPECT_FALSE(Client.IsConnected());
    }
    // The first upload shows five texts and the sixth starts the second run, which fixes the order
    // of one complete upload.
    EXPECT_EQ(View.Texts.mid(0, 6),
              (QStringList{QStringLiteral("FTP-Testverbindung..."), QStringLiteral("FTP-Testverbindung ok"),
                           QStringLiteral("FTP-Verbindung..."), QStringLiteral("FTP-Übertragung..."),
                           QStringLiteral("FTP-Übertragung erfolgreich"), QStringLiteral("FTP-Testverbindung...")}));
    // StatusLines receives the client's own lines as well as the server's reply text.
    EXPECT_TRUE(StatusLines.contains(QStringLiteral("Verbindung zu 127.0.0.1 hergestellt.")));
    EXPECT_TRUE(StatusLines.contains(QStringLiteral("Transfer complete")));
}

TEST_F(RemoteCopyFTP, GapAndDirectory)
{
    // A missing number in the middle is filled first; the series lives in FTPDirectory.
    QDir(ServerRoot.path()).mkpath(QStringLiteral("Sicherungen"));
    const QString remote = ServerRoot.filePath(QStringLiteral("Sicherungen"));
    WriteFile(remote + QStringLiteral("/Daten0000.zip"), "0");
    WriteFile(remote + QStringLiteral("/Daten0002.zip"), "2");
    // A .part file sits under the missing number, yet the gap at 0001 is still the one filled.
    WriteFile(remote + QStringLiteral("/Daten0001.zip.part"), "Rest eines Abbruchs");
    Bind({QStringLiteral("FTPDirectory=Sicherungen"), QStringLiteral("BackupFilename=Daten")});
    UploadRun("neu");
    EXPECT_EQ(ReadFile(remote + QStringLiteral("/Daten0001.zip")), QByteArray("neu"));
    // Nothing lands at the server's root; the folder Sicherungen is not a file, so RemoteNames
    // leaves it out.
    EXPECT_EQ(RemoteNames(ServerRoot.path()), QStringList());
}

TEST_F(RemoteCopyFTP, ASeriesLeftByAnInterruptedRunIsPutBackInOrder)
{
    struct Case
    {
        const char *What;
        QStringList Before; // "name=content" on the server
        QStringList After;
    };
    const auto f = [](const char *text) { return QString::fromLatin1(text); };
    // In these rows B9999.zip is the parked oldest archive and a trailing "#" the probe's
    // temporary name. After the run the series must read 0000, 0001, 0002 with the new archive
    // last.
    const Case cases[] = {
        // Cut off after parking the oldest and moving one archive down.
        {"parked",
         {f("B0000.zip=1"), f("B0002.zip=2"), f("B9999.zip=0")},
         {f("B0000.zip=1"), f("B0001.zip=2"), f("B0002.zip=neu")}},
        // Cut off after the moves, before the parked one was deleted.
        {"moved",
         {f("B0000.zip=1"), f("B0001.zip=2"), f("B9999.zip=0")},
         {f("B0000.zip=1"), f("B0001.zip=2"), f("B0002.zip=neu")}},
        // Cut off between the two renames of an existence probe.
        {"probe", {f("B0000.zip=0"), f("B0001.zip#=1")}, {f("B0000.zip=0"), f("B0001.zip=1"), f("B0002.zip=neu")}},
    };
    // One Bind serves all rows; only the server's files change between them.
    Bind({});
    for (const Case &c : cases) {
        for (const QString &name : RemoteNames(ServerRoot.path()))
            QFile::remove(ServerRoot.filePath(name));
        for (const QString &file : c.Before)
            WriteFile(ServerRoot.filePath(file.section(u'=', 0, 0)), file.section(u'=', 1).toLatin1());
        UploadRun("neu");
        QStringList after;
        for (const QString &name : RemoteNames(ServerRoot.path()))
            after << name + u'=' + QString::fromLatin1(ReadFile(ServerRoot.filePath(name)));
        EXPECT_EQ(after, c.After) << c.What;
    }
}

TEST_F(RemoteCopyFTP, FailedLegDisconnectsAndKeepsTheWorkingFile)
{
    // The FTP directory does not exist on the server, so both the test connection and the upload
    // fail.
    Bind({QStringLiteral("FTPDirectory=gibt-es-nicht")});
    WriteFile(Working(), "Archiv");
    // A failed test connection also leaves the client disconnected.
    EXPECT_THROW(Copy.TestConnection(Record, View), EQuarvoError);
    EXPECT_FALSE(Client.IsConnected());
    try {
        Copy.Upload(Record, View, Working());
        FAIL() << "uploaded into a missing directory";
    } catch (const EQuarvoError &e) {
        // The expected message is the server's reply text.
        EXPECT_EQ(e.Message(), QStringLiteral("No such file or directory."));
    }
    EXPECT_FALSE(Client.IsConnected());
    // The working file stays unchanged for a later try.
    EXPECT_EQ(ReadFile(Working()), QByteArray("Archiv"));

    // Then a wrong password: the server's own text.
    Bind({});
    Record.SetFTPPassword(QStringLiteral("falsch"));
    try {
        Copy.TestConnection(Record, View);
        FAIL() << "logged in with a wrong password";
    } catch (const EQuarvoError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Authentication failed."));
    }
}

TEST_F(RemoteCopyFTP, CancelledUploadLeavesNothingOnTheServer)
{
    Bind({});
    // 30 MiB keeps the transfer under way when the first progress callback fires.
    WriteFile(Working(), QByteArray(30 * 1024 * 1024, 'z'));
    // The status window's cancel button, pressed while the first blocks go out.
    Client.OnWork = [this](TWorkMode, qint64) { Client.AbortTransfer(); };
    try {
        Copy.Upload(Record, View, Working());
        FAIL() << "a cancelled upload counted as done";
    } catch (const EQuarvoError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Die FTP-Übertragung von B0000.zip wurde abgebrochen."));
    }
    // Neither the final name nor a .part file remains on the server.
    EXPECT_EQ(RemoteNames(ServerRoot.path()), QStringList());
    EXPECT_FALSE(Client.IsConnected());
    EXPECT_TRUE(QFileInfo::exists(Working()));
}

TEST_F(RemoteCopyFTP, IncompleteUploadNeverEntersTheSeries)
{
    // The peer stores fewer bytes than were sent; the temporary name is removed and nothing is renamed.
    const auto step = [](const QString &command, const QString &reply) {
        return QJsonObject{{QStringLiteral("expect"), command}, {QStringLiteral("reply"), reply}};
    };
    // The whole exchange after login: each rename probe is answered 550, as on an empty server.
    // Then come a passive data connection and a STOR to the .part name, whose data is taken and
    // confirmed with 226. A SIZE reply of 3 bytes against the 10 sent then makes the client delete
    // the .part file.
    const QJsonArray steps{step(QStringLiteral("TYPE I"), QStringLiteral("200 ok")),
                           step(QStringLiteral("RNFR B9999.zip"), QStringLiteral("550 No such file")),
                           step(QStringLiteral("RNFR B9999.zip#"), QStringLiteral("550 No such file")),
                           step(QStringLiteral("RNFR B0000.zip"), QStringLiteral("550 No such file")),
                           step(QStringLiteral("RNFR B0000.zip#"), QStringLiteral("550 No such file")),
                           step(QStringLiteral("RNFR B0000.zip"), QStringLiteral("550 No such file")),
                           step(QStringLiteral("RNFR B0000.zip#"), QStringLiteral("550 No such file")),
                           QJsonObject{{QStringLiteral("expect"), QStringLiteral("PASV")},
                                       {QStringLiteral("pasv"), QStringLiteral("paren")}},
                           QJsonObject{{QStringLiteral("expect"), QStringLiteral("STOR B0000.zip.part")},
                                       {QStringLiteral("reply"), QStringLiteral("150 go")},
                                       {QStringLiteral("upload"), true},
                                       {QStringLiteral("then"), QStringLiteral("226 stored")}},
                           step(QStringLiteral("SIZE B0000.zip.part"), QStringLiteral("213 3")),
                           step(QStringLiteral("DELE B0000.zip.part"), QStringLiteral("250 deleted"))};
    // The session opens with a greeting and the login replies before the steps.
    QuarvoTest::ScriptedFtpServer peer(
        QuarvoTest::Session({QJsonObject{{QStringLiteral("send"), QStringLiteral("220 ready")}},
                             step(QStringLiteral("USER backup"), QStringLiteral("331 pw")),
                             step(QStringLiteral("PASS geheim"), QStringLiteral("230 ok"))},
                            steps));
    ASSERT_NE(peer.Port(), 0);
    Bind({QStringLiteral("FTPPort=%1").arg(peer.Port())});
    // The settings file now holds the fixture's FTPPort line and the peer's, so the port is also
    // set on the record directly.
    Record.SetFTPPort(peer.Port());
    // Ten bytes, the 10 in the expected message.
    WriteFile(Working(), "zehn Bytes");
    try {
        Copy.Upload(Record, View, Working());
        FAIL() << "an incomplete upload counted as done";
    } catch (const EQuarvoError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Die Datei B0000.zip wurde unvollständig übertragen (3 von 10 Bytes)."));
    }
    EXPECT_FALSE(Client.IsConnected());
    // "DATA 10" stands for the ten bytes the peer read on the data connection. No RNFR of the
    // .part follows the DELE, so the short file never got a series name.
    EXPECT_EQ(peer.Received().mid(5), // after USER, PASS, FEAT, OPTS UTF8 ON, TYPE I
              (QStringList{QStringLiteral("RNFR B9999.zip"), QStringLiteral("RNFR B9999.zip#"),
                           QStringLiteral("RNFR B0000.zip"), QStringLiteral("RNFR B0000.zip#"),
                           QStringLiteral("RNFR B0000.zip"), QStringLiteral("RNFR B0000.zip#"), QStringLiteral("PASV"),
                           QStringLiteral("STOR B0000.zip.part"), QStringLiteral("DATA 10"),
                           QStringLiteral("SIZE B0000.zip.part"), QStringLiteral("DELE B0000.zip.part")}));
}

// Over TLS too, a server that took the end of the data connection for the end of the file is found out by the size
// it reports.
TEST_F(RemoteCopyFTP, AShortUploadOverTlsNeverEntersTheSeries)
{
    // A certificate made for this test, whose fingerprint is pinned on the record so the client
    // accepts this server.
    const QString certificate = QuarvoTest::MakeCertificate(Dir.path(), QStringLiteral("Server"));
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(certificate);
    ASSERT_FALSE(certificates.isEmpty());
    // The server's log lets the test check afterwards which commands it handled.
    QuarvoTest::TlsFtpServer server(ServerRoot.path(), certificate, Dir.filePath(QStringLiteral("server.log")), 4);
    ASSERT_NE(server.Port(), 0) << server.Errors().toStdString();
    Bind({});
    Record.SetFTPPort(server.Port());
    Record.SetFTPTLS(true);
    Record.SetFTPTLSFingerprint(TFTPCertificatePin::Fingerprint(certificates.first()));
    WriteFile(Working(), "zehn Bytes");
    try {
        Copy.Upload(Record, View, Working());
        FAIL() << "an incomplete upload counted as done";
    } catch (const EQuarvoError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Die Datei B0000.zip wurde unvollständig übertragen (4 von 10 Bytes)."));
    }
    // The working file stays for another try.
    EXPECT_TRUE(QFileInfo::exists(Working()));
    // A SIZE command reached the server, so the short transfer was caught by the reported size.
    EXPECT_TRUE(server.Log().contains(QStringLiteral("SIZE")));
    EXPECT_TRUE(server.Log().contains(QStringLiteral("REUSED")));
    // Not even the .part file remains.
    EXPECT_TRUE(RemoteNames(ServerRoot.path()).isEmpty()) << RemoteNames(ServerRoot.path()).join(u' ').toStdString();
}

TEST_F(RemoteCopyFTP, WholeRunUploadsASoundArchive)
{
    WriteFile(Dir.path() + QStringLiteral("/Quelle/Brief.txt"), "Grüße\n");
    Bind({});
    // Silent prompts and a plain view let RunBackup run without a user.
    TSilentPrompts prompts;
    TRunView view;
    TBackupRun run(view, prompts);
    run.SetRecord(&Record);
    run.SetRemoteCopy(&Copy);
    // Two full runs give B0000.zip and B0001.zip; the second is then checked with unzip.
    for (int i = 0; i < 2; ++i) {
        run.RunBackup(false);
        ASSERT_FALSE(run.Failed()) << run.ErrorText().toStdString();
    }
    EXPECT_EQ(RemoteNames(ServerRoot.path()), (QStringList{QStringLiteral("B0000.zip"), QStringLiteral("B0001.zip")}));
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-t"), QStringLiteral("-qq"), ServerRoot.filePath(QStringLiteral("B0001.zip"))});
    ASSERT_TRUE(unzip.waitForFinished(60000));
    EXPECT_EQ(unzip.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(Working()));
}

// Delete after backup: the sources go only once the archive is complete on the server under its series name. A failed
// remote leg keeps them, and keeps the tested working archive in the temporary directory, and says where it is.
TEST_F(RemoteCopyFTP, AFailedUploadKeepsTheSourcesAndTheWorkingArchive)
{
    // Each row gives the server's permissions in pyftpdlib's letters, whether to cancel during the
    // transfer, the error the run must report and the files left on the server.
    struct Case
    {
        const char *What;
        QString Permissions;
        bool Cancel;
        QString Error;
        QStringList OnServer; // names
    };
    // elradfmMT lacks w, so storing is refused; elradmwMT lacks f, so renaming is refused;
    // elradfmwMT grants both.
    const Case cases[] = {
        {"STOR refused", QStringLiteral("elradfmMT"), false, QStringLiteral("Not enough privileges"), {}},
        {"cancelled in the status window",
         QStringLiteral("elradfmwMT"),
         true,
         QStringLiteral("Die FTP-Übertragung von B0000.zip wurde abgebrochen."),
         {}},
        // A server that takes STOR but refuses RNFR: the complete upload stays as ".part", outside the series.
        {"RNFR refused",
         QStringLiteral("elradmwMT"),
         false,
         QStringLiteral("Der FTP-Server hat das Umbenennen von B0000.zip.part in B0000.zip abgelehnt"),
         {QStringLiteral("B0000.zip.part")}},
    };
    const QString source = Dir.path() + QStringLiteral("/Quelle/Daten.bin");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        for (const QString &name : RemoteNames(ServerRoot.path()))
            QFile::remove(ServerRoot.filePath(name));
        QFile::remove(Working());
        // 3 MiB of noise, written again for every row so each row checks its own source.
        WriteFile(source, Noise(3 * 1024 * 1024));
        RestartServer(c.Permissions);
        // MoveFiles=1 deletes the sources after the backup, which may happen only once the upload
        // is complete.
        Bind({QStringLiteral("MoveFiles=1")});
        // Cleared first, so a cancelling callback from an earlier row does not carry over.
        Client.OnWork = nullptr;
        if (c.Cancel)
            Client.OnWork = [this](TWorkMode mode, qint64) {
                // Only write progress aborts, so the cancel hits the upload and not the work
                // before it.
                if (mode == wmWrite)
                    Client.AbortTransfer();
            };
        TSilentPrompts prompts;
        TBackupRun run(View, prompts);
        run.SetRecord(&Record);
        run.SetRemoteCopy(&Copy);
        run.RunBackup(false);

        EXPECT_TRUE(run.Failed());
        EXPECT_TRUE(run.ErrorText().contains(c.Error)) << run.ErrorText().toStdString();
        // The error names where the working archive still lies, in the run's error text and in the
        // log alike.
        const QString kept = QStringLiteral("sie liegt weiterhin in \"%1\"").arg(Working());
        EXPECT_TRUE(run.ErrorText().contains(kept)) << run.ErrorText().toStdString();
        EXPECT_TRUE(LogText().contains(kept));
        EXPECT_TRUE(LogText().contains(c.Error));
        // Noise gives the same bytes again, so an equal read proves the source was neither deleted
        // nor changed.
        EXPECT_EQ(ReadFile(source), Noise(3 * 1024 * 1024));
        ASSERT_TRUE(QFileInfo::exists(Working()));
        // The kept working archive is complete and passes unzip's test.
        EXPECT_TRUE(UnzipTests(Working()));
        EXPECT_EQ(RemoteNames(ServerRoot.path()), c.OnServer);
        for (const QString &name : c.OnServer)
            EXPECT_EQ(QFileInfo(ServerRoot.filePath(name)).size(), QFileInfo(Working()).size());
        // A failed run records no last backup.
        EXPECT_THROW(Record.LastBackup(), EQuarvoError);
        EXPECT_FALSE(Client.IsConnected());
    }

    // With the server open again the next run replaces the working file, uploads it and only then deletes.
    for (const QString &name : RemoteNames(ServerRoot.path()))
        QFile::remove(ServerRoot.filePath(name));
    // All permissions again, including store and rename.
    RestartServer(QStringLiteral("elradfmwMT"));
    Bind({QStringLiteral("MoveFiles=1")});
    Client.OnWork = nullptr;
    TSilentPrompts prompts;
    TBackupRun run(View, prompts);
    run.SetRecord(&Record);
    run.SetRemoteCopy(&Copy);
    run.RunBackup(false);
    EXPECT_FALSE(run.Failed()) << run.ErrorText().toStdString();
    // Only now, with the upload complete, the source is deleted and the working file removed.
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_FALSE(QFileInfo::exists(Working()));
    EXPECT_EQ(RemoteNames(ServerRoot.path()), QStringList{QStringLiteral("B0000.zip")});
    EXPECT_TRUE(UnzipTests(ServerRoot.filePath(QStringLiteral("B0000.zip"))));
}

// Without a complete, tested working archive nothing goes to the server and its series stays as it was.
TEST_F(RemoteCopyFTP, ARunWithoutACompleteArchiveLeavesTheServerAlone)
{
    // Each row prepares the run so it ends without a complete, tested archive, and states whether
    // the run fails and whether a last backup is stored.
    struct Case
    {
        const char *What;
        std::function<void(TBackupRun &)> Prepare;
        bool Failed;
        bool LastBackup;
    };
    const QString source = Dir.path() + QStringLiteral("/Quelle/Daten.bin");
    // The current file-size limits are saved so the limit of each row can be lifted again.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const Case cases[] = {
        // Delete after backup with nothing new: a warning, and the set counts as backed up.
        {"nothing to back up", [&](TBackupRun &) { QFile::remove(source); }, false, true},
        {"cancelled", [&](TBackupRun &run) { View.OnCompressFile = [&run] { run.ActionCancelBackupExecute(); }; },
         false, false},
        // A file-size limit plays the full temporary folder; the small log and settings writes still fit.
        {"archive not written",
         [&](TBackupRun &) {
             // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending
             // the test process.
             std::signal(SIGXFSZ, SIG_IGN);
             rlimit tight = old;
             // 64 KiB against 512 KiB of barely compressible noise, so the archive cannot be
             // written.
             tight.rlim_cur = 64 * 1024;
             setrlimit(RLIMIT_FSIZE, &tight);
         },
         true, false},
    };
    // Three old archives whose names and contents must be the same after every row.
    const QStringList series{QStringLiteral("B0000.zip=alt 0"), QStringLiteral("B0001.zip=alt 1"),
                             QStringLiteral("B0002.zip=alt 2")};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        for (const QString &file : series)
            WriteFile(ServerRoot.filePath(file.section(u'=', 0, 0)), file.section(u'=', 1).toLatin1());
        WriteFile(source, Noise(512 * 1024));
        Bind({QStringLiteral("MoveFiles=1")});
        // Cleared so a cancel hook from an earlier row does not fire.
        View.OnCompressFile = nullptr;
        TSilentPrompts prompts;
        TBackupRun run(View, prompts);
        run.SetRecord(&Record);
        run.SetRemoteCopy(&Copy);
        c.Prepare(run);
        run.RunBackup(false);
        // Restored right after the run, before any check reads or writes files.
        setrlimit(RLIMIT_FSIZE, &old);

        EXPECT_EQ(run.Failed(), c.Failed) << run.ErrorText().toStdString();
        // A run that does not fail must still report warnings.
        EXPECT_TRUE(run.BackupWarnings() || run.Failed());
        // Same names and contents: nothing was uploaded, renamed or deleted on the server.
        EXPECT_EQ(ServerFiles(), series);
        EXPECT_FALSE(QFileInfo::exists(Working()));
        if (c.LastBackup)
            EXPECT_NO_THROW(Record.LastBackup());
        else
            EXPECT_THROW(Record.LastBackup(), EQuarvoError);
        // The log never mentions a copy to the server, so the remote leg never started.
        EXPECT_FALSE(LogText().contains(QStringLiteral("Kopieren nach")));
    }
}

} // namespace
