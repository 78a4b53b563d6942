// The client over TLS against pyftpdlib's TLS handler on 127.0.0.1, with certificates made for the test: the question
// about an unknown certificate, the pinned one, a changed one, a server without TLS, and transfers whose data
// connections must resume the control connection's TLS session.

#include "ftp/TFTPCertificatePin.h"
#include "ftp/TFTPClient.h"
#include "platform/EQuarvoError.h"
#include "support/TRecordingPrompts.h"
#include "support/ftp/FtpTestServers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <gtest/gtest.h>

static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

QString FingerprintOf(const QString &pem)
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(pem);
    return certificates.isEmpty() ? QString() : TFTPCertificatePin::Fingerprint(certificates.first());
}

class TFTPClientTls : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRoot.isValid());
        ASSERT_TRUE(FWork.isValid());
        FCertificate = QuarvoTest::MakeCertificate(FWork.path(), QStringLiteral("Server"));
        ASSERT_FALSE(FCertificate.isEmpty());
        FFingerprint = FingerprintOf(FCertificate);
        ASSERT_EQ(FFingerprint.size(), 64);
        FClient.SetHost(QStringLiteral("127.0.0.1"));
        FClient.SetUsername(QStringLiteral("backup"));
        FClient.SetPassword(QStringLiteral("geheim"));
        FClient.SetPassive(GetParam());
        FClient.SetUseTLS(true);
        FClient.SetConnectTimeout(10000);
        FClient.SetReplyTimeout(10000);
        FClient.CertificatePin().Prompts = &FPrompts;
        FClient.CertificatePin().OnPinned = [this](const QString &fingerprint) { FStored = fingerprint; };
    }

    void Serve(const QString &certificate)
    {
        FServer = std::make_unique<QuarvoTest::TlsFtpServer>(FRoot.path(), certificate,
                                                             FWork.filePath(QStringLiteral("server.log")));
        ASSERT_NE(FServer->Port(), 0) << FServer->Errors().toStdString();
        FClient.SetPort(FServer->Port());
    }

    // Connect must fail, with a message that contains expected.
    void ExpectRefused(const QString &expected)
    {
        try {
            FClient.Connect();
            ADD_FAILURE() << "connected";
        } catch (const EQuarvoError &e) {
            EXPECT_TRUE(e.Message().contains(expected)) << e.Message().toStdString();
        }
        EXPECT_FALSE(FClient.IsConnected());
        // Nothing secret went out.
        EXPECT_FALSE(FServer->Log().contains(QStringLiteral("USER")));
        EXPECT_FALSE(FServer->Log().contains(QStringLiteral("PASS")));
    }

    QTemporaryDir FRoot;
    QTemporaryDir FWork;
    QString FCertificate;
    QString FFingerprint;
    QString FStored;
    QuarvoTest::TRecordingPrompts FPrompts;
    std::unique_ptr<QuarvoTest::TlsFtpServer> FServer;
    TFTPClient FClient;
};

TEST_P(TFTPClientTls, AnUnknownCertificateIsShownAndRefusedWithoutAYes)
{
    Serve(FCertificate);
    FPrompts.Answers = {pbNo};
    ExpectRefused(QStringLiteral("nicht vertraut"));
    ASSERT_EQ(FPrompts.Shown.size(), 1);
    const TPrompt &question = FPrompts.Shown.first();
    EXPECT_EQ(question.Kind, TPromptKind::Confirmation);
    EXPECT_EQ(question.SafeAnswer, pbNo);
    EXPECT_TRUE(question.Text.contains(TFTPCertificatePin::Readable(FFingerprint))) << question.Text.toStdString();
    EXPECT_TRUE(question.Text.contains(QStringLiteral("Ausgestellt für: CN=127.0.0.1, O=Quarvo Test Server")));
    EXPECT_TRUE(question.Text.contains(QStringLiteral("Ausgestellt von: CN=127.0.0.1")));
    EXPECT_TRUE(question.Text.contains(QStringLiteral("Gültig vom ")));
    EXPECT_TRUE(FStored.isEmpty());
    EXPECT_TRUE(FClient.CertificatePin().Pinned.isEmpty());
}

// Several TLS records.
constexpr int UploadSize = 100000;

TEST_P(TFTPClientTls, AYesPinsTheCertificateWhichLaterRunsTrustWithoutAskingAndTransfersResumeTheSession)
{
    Serve(FCertificate);
    FPrompts.Answers = {pbYes};
    FClient.Connect();
    EXPECT_TRUE(FClient.Encrypted());
    EXPECT_EQ(FStored, FFingerprint);
    EXPECT_TRUE(FClient.CertificateDescription().contains(TFTPCertificatePin::Readable(FFingerprint)));
    FClient.Disconnect();

    // A later run: the stored fingerprint, nobody asked.
    FPrompts.Shown.clear();
    TFTPClient later;
    later.SetHost(FClient.Host());
    later.SetPort(FClient.Port());
    later.SetUsername(FClient.Username());
    later.SetPassword(FClient.Password());
    later.SetPassive(GetParam());
    later.SetUseTLS(true);
    later.SetReplyTimeout(10000);
    later.CertificatePin().Prompts = &FPrompts;
    later.CertificatePin().Pinned = TFTPCertificatePin::Readable(FStored); // the stored form is read either way
    later.Connect();
    EXPECT_TRUE(FPrompts.Shown.isEmpty());

    // The server refuses any data connection that does not resume the control connection's session.
    QByteArray content(UploadSize, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = char((i * 13 + i / 97) & 0xFF);
    QFile local(FWork.filePath(QStringLiteral("hoch.zip")));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write(content);
    local.close();
    later.Upload(local.fileName(), QStringLiteral("B0000.zip"));
    QStringList lines;
    later.ListDirectory(lines);
    EXPECT_EQ(later.Entries().size(), 1);
    later.Download(QStringLiteral("B0000.zip"), FWork.filePath(QStringLiteral("zurück.zip")));
    QFile back(FWork.filePath(QStringLiteral("zurück.zip")));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    const QByteArray downloaded = back.readAll();
    ASSERT_EQ(downloaded.size(), content.size());
    EXPECT_TRUE(downloaded == content);
    later.Disconnect();

    // The server answers before it has closed the file it wrote: it is read once the server has ended.
    const QStringList log = FServer->Log();
    FServer.reset();
    QFile remote(FRoot.filePath(QStringLiteral("B0000.zip")));
    ASSERT_TRUE(remote.open(QIODevice::ReadOnly));
    const QByteArray uploaded = remote.readAll();
    ASSERT_EQ(uploaded.size(), content.size());
    EXPECT_TRUE(uploaded == content);
    EXPECT_EQ(log.count(QStringLiteral("REUSED")), 3) << log.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(log.count(QStringLiteral("NEW SESSION")), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("PBSZ")));
    EXPECT_TRUE(log.contains(QStringLiteral("PROT")));
    // AUTH TLS before anything else.
    EXPECT_EQ(log.value(0), QStringLiteral("AUTH"));
}

// A TLS 1.3 server sends its session tickets on the data connection once it gets round to it; an upload that fits
// into the sockets' buffers is all handed over by then, and a client that closed at once answered the tickets with
// a reset that cut the file short on the server, while the server still reported the transfer complete.
TEST_P(TFTPClientTls, ALargeUploadOverTlsArrivesWhole)
{
    Serve(FCertificate);
    FClient.CertificatePin().Pinned = FFingerprint;
    FClient.Connect();
    QByteArray content(300000, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = char((i * 13 + i / 97) & 0xFF);
    QFile local(FWork.filePath(QStringLiteral("gross.zip")));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write(content);
    local.close();
    FClient.Upload(local.fileName(), QStringLiteral("gross.zip"));
    EXPECT_EQ(FClient.Size(QStringLiteral("gross.zip")), content.size());
    FClient.Download(QStringLiteral("gross.zip"), FWork.filePath(QStringLiteral("zurück.zip")));
    QFile back(FWork.filePath(QStringLiteral("zurück.zip")));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_TRUE(back.readAll() == content);
    FClient.Disconnect();
    FServer.reset();
    QFile remote(FRoot.filePath(QStringLiteral("gross.zip")));
    ASSERT_TRUE(remote.open(QIODevice::ReadOnly));
    EXPECT_TRUE(remote.readAll() == content);
}

TEST_P(TFTPClientTls, AChangedCertificateIsRefusedWithAWarningAndNeverAsked)
{
    const QString other = QuarvoTest::MakeCertificate(FWork.path(), QStringLiteral("Anderer"));
    ASSERT_FALSE(other.isEmpty());
    Serve(other);
    FClient.CertificatePin().Pinned = FFingerprint;
    FPrompts.Answers = {pbYes, pbYes};
    ExpectRefused(QStringLiteral("weicht vom gespeicherten Fingerabdruck ab"));
    ASSERT_EQ(FPrompts.Shown.size(), 1);
    EXPECT_EQ(FPrompts.Shown.first().Kind, TPromptKind::Warning);
    EXPECT_EQ(FPrompts.Shown.first().Buttons, unsigned(pbOK));
    EXPECT_TRUE(FPrompts.Shown.first().Text.contains(TFTPCertificatePin::Readable(FFingerprint)));
    EXPECT_TRUE(FPrompts.Shown.first().Text.contains(TFTPCertificatePin::Readable(FingerprintOf(other))));
    EXPECT_EQ(FClient.CertificatePin().Pinned, FFingerprint);
    EXPECT_TRUE(FStored.isEmpty());

    // Where the user manages the pin, both are shown and the new one may take the old one's place.
    FPrompts.Shown.clear();
    FClient.CertificatePin().MayReplace = true;
    FClient.Connect();
    EXPECT_EQ(FPrompts.Shown.size(), 1);
    EXPECT_TRUE(FPrompts.Shown.first().Text.contains(TFTPCertificatePin::Readable(FFingerprint)));
    EXPECT_EQ(FStored, FingerprintOf(other));
}

TEST_P(TFTPClientTls, AServerWithoutTlsIsLeftBeforeTheLogin)
{
    Serve(QString());
    ExpectRefused(QStringLiteral("Benutzername und Passwort wurden nicht gesendet"));
    EXPECT_TRUE(FServer->Log().contains(QStringLiteral("AUTH")));
    EXPECT_TRUE(FPrompts.Shown.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(PassiveAndActive, TFTPClientTls, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &mode) { return mode.param ? "Passive" : "Active"; });

TEST(TFTPCertificatePinText, FingerprintsAreReadInEitherFormAndNothingElse)
{
    const QString hex = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    const QString readable = TFTPCertificatePin::Readable(hex);
    EXPECT_EQ(readable.left(12), QStringLiteral("00:11:22:33:"));
    EXPECT_EQ(readable.size(), 95);
    EXPECT_EQ(TFTPCertificatePin::Normalized(readable), hex);
    EXPECT_EQ(TFTPCertificatePin::Normalized(hex.toUpper()), hex);
    EXPECT_EQ(TFTPCertificatePin::Normalized(QStringLiteral(" ") + readable + QStringLiteral("\n")), hex);
    const QStringList bad{QString(), hex.left(62), hex + QStringLiteral("00"), hex.left(63) + QStringLiteral("g"),
                          QStringLiteral("ä").repeated(64)};
    for (const QString &text : bad)
        EXPECT_TRUE(TFTPCertificatePin::Normalized(text).isEmpty()) << text.toStdString();
    EXPECT_TRUE(TFTPCertificatePin::Readable(QStringLiteral("kein Fingerabdruck")).isEmpty());
}

} // namespace
