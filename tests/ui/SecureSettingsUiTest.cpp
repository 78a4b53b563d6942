// The settings that secure what leaves the machine: the encryption method beside the password, and TLS with the
// trusted certificate in the FTP settings, whose connection test runs against pyftpdlib over TLS on 127.0.0.1.

#include "ftp/TFTPCertificatePin.h"
#include "ftp/TFTPClient.h"
#include "settings/TBackupFile.h"
#include "support/TRecordingPrompts.h"
#include "support/TestFiles.h"
#include "support/ftp/FtpTestServers.h"
#include "ui/dialogs/TEncryptionChoice.h"
#include "ui/dialogs/TFramePassword.h"
#include "ui/dialogs/TPasswordDlg.h"
#include "ui/ftp/TFTPDlgIndy.h"
#include "ui/ftp/TFTPStatusDlg.h"
#include "ui/ftp/TFTPTlsBox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace QuarvoTest;

namespace {

TEST(PasswordDialogEncryption, ShowsAndStoresTheSetsMethod)
{
    // The set is written to a new file in the temporary folder, and a new set starts with method
    // 0.
    QTemporaryDir dir;
    TBackupFile record;
    record.SetFileName(dir.filePath(QStringLiteral("Backup.ini")));
    record.SelectSet(QStringLiteral("Satz"));
    EXPECT_EQ(record.ZipEncryption(), 0) << "traditional unless chosen";
    TRecordingPrompts prompts;
    // The callback drives the dialog in place of a modal run, and its dialog result decides what
    // ExecuteForSet returns. OK stores both the password and the AES choice, which the set reports
    // as method 1.
    EXPECT_TRUE(TPasswordDlg::ExecuteForSet(nullptr, record, prompts, [](TPasswordDlg &dlg) {
        EXPECT_TRUE(dlg.Encryption->RadioClassic->isChecked());
        dlg.FramePassword1->SetPassword(QStringLiteral("Kennwort"));
        dlg.Encryption->RadioAes->click();
        dlg.OKBtn->click();
        return dlg.result();
    }));
    EXPECT_EQ(record.ZipEncryption(), 1);
    EXPECT_EQ(record.Password(), QStringLiteral("Kennwort"));

    // Cancel keeps the method.
    EXPECT_FALSE(TPasswordDlg::ExecuteForSet(nullptr, record, prompts, [](TPasswordDlg &dlg) {
        EXPECT_TRUE(dlg.Encryption->RadioAes->isChecked());
        dlg.Encryption->RadioClassic->click();
        dlg.CancelBtn->click();
        return dlg.result();
    }));
    EXPECT_EQ(record.ZipEncryption(), 1);
}

TEST(FTPSettingsTls, TheTestTrustsACertificateOnYesAndTheSetKeepsItUntilForgotten)
{
    QTemporaryDir root;
    QTemporaryDir work;
    const QString certificate = MakeCertificate(work.path(), QStringLiteral("Server"));
    ASSERT_FALSE(certificate.isEmpty());
    // The expected pin is the fingerprint of the first certificate in the file the server uses,
    // worked out the same way the dialog stores it.
    const QString fingerprint = TFTPCertificatePin::Fingerprint(QSslCertificate::fromPath(certificate).first());
    TlsFtpServer server(root.path(), certificate, work.filePath(QStringLiteral("server.log")));
    // A port of 0 means the TLS server did not start; its errors are printed with the failure.
    ASSERT_NE(server.Port(), 0) << server.Errors().toStdString();

    // The file starts with only an empty [Main] section with CRLF line ends, before the FTP values
    // are set on it.
    WriteBytes(work.filePath(QStringLiteral("Backup.ini")), "[Main]\r\n");
    TBackupFile set;
    set.SetFileName(work.filePath(QStringLiteral("Backup.ini")));
    set.SetFTPHost(QStringLiteral("127.0.0.1"));
    set.SetFTPPort(server.Port());
    set.SetFTPUser(QStringLiteral("backup"));
    set.SetFTPPassword(QStringLiteral("geheim"));
    set.SetFTPPassive(true);
    TRecordingPrompts prompts;
    // The same status dialog and client serve both dialog runs below.
    TFTPStatusDlg status;
    TFTPClient client;

    EXPECT_TRUE(TFTPDlgIndy::ExecuteForSet(nullptr, set, client, prompts, status, [&](TFTPDlgIndy &dlg) {
        EXPECT_EQ(dlg.TlsBox->CheckBoxTLS->text(), QStringLiteral("Verschlüsselung (T&LS) verwenden"));
        // With TLS off and nothing pinned, the forget button starts disabled.
        EXPECT_FALSE(dlg.TlsBox->UseTLS());
        EXPECT_FALSE(dlg.TlsBox->ButtonForget->isEnabled());
        dlg.TlsBox->CheckBoxTLS->click();
        // The one queued Yes answers the certificate question. The report after it is the second
        // prompt shown.
        prompts.Answers = {pbYes};
        dlg.ButtonTest->click();
        // The question about the certificate, then the report of the encrypted connection with it.
        EXPECT_EQ(prompts.Shown.size(), 2);
        EXPECT_EQ(prompts.Shown.value(0).Kind, TPromptKind::Confirmation);
        EXPECT_TRUE(prompts.Shown.value(1).Text.startsWith(QStringLiteral("Verbindungstest erfolgreich")));
        EXPECT_TRUE(prompts.Shown.value(1).Text.contains(QStringLiteral("verschlüsselt (TLS)")));
        // The report and the label show the Readable form of the fingerprint, while the set stores
        // the plain fingerprint, as checked after the dialog closes.
        EXPECT_TRUE(prompts.Shown.value(1).Text.contains(TFTPCertificatePin::Readable(fingerprint)));
        EXPECT_TRUE(dlg.TlsBox->LabelFingerprint->text().contains(TFTPCertificatePin::Readable(fingerprint)));
        EXPECT_TRUE(dlg.TlsBox->ButtonForget->isEnabled());
        dlg.accept();
        return dlg.result();
    }));
    EXPECT_TRUE(set.FTPTLS());
    EXPECT_EQ(set.FTPTLSFingerprint(), fingerprint);

    // Forgetting asks first; OK stores the set without the fingerprint.
    prompts.Shown.clear();
    EXPECT_TRUE(TFTPDlgIndy::ExecuteForSet(nullptr, set, client, prompts, status, [&](TFTPDlgIndy &dlg) {
        EXPECT_TRUE(dlg.TlsBox->UseTLS());
        // The first forget is answered No and keeps the pin; the second, answered Yes, clears it
        // and disables the button again.
        prompts.Answers = {pbNo};
        dlg.TlsBox->ButtonForget->click();
        EXPECT_EQ(dlg.TlsBox->Pinned(), fingerprint);
        prompts.Answers = {pbYes};
        dlg.TlsBox->ButtonForget->click();
        EXPECT_TRUE(dlg.TlsBox->Pinned().isEmpty());
        EXPECT_FALSE(dlg.TlsBox->ButtonForget->isEnabled());
        dlg.accept();
        return dlg.result();
    }));
    // Exactly the two forget questions were shown in this run, because Shown was cleared before
    // it.
    EXPECT_EQ(prompts.Shown.size(), 2);
    EXPECT_TRUE(set.FTPTLSFingerprint().isEmpty());
}

} // namespace
