/*
 * Drives the cloud settings dialog against a real rclone program and a throwaway rclone
 * configuration. The tests check that remotes are listed and that a folder test reports either the
 * file count or rclone's failure. They check that OK stores "remote:folder" into the set and
 * refuses an empty remote. They also check that the main window's Cloud checkbox opens the dialog
 * only while the set has no remote. Tests that need rclone skip themselves when it is not on the
 * PATH, and the picture test writes only when an environment variable names a folder.
 */
#include "ui/cloud/TCloudDlg.h"
#include "engine/TRemoteCopyRclone.h"
#include "settings/TBackupFile.h"
#include "ui/main/TMainControls.h"
#include "ui/main/TMainDialogActions.h"

#include "MainFormFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace QuarvoUiTest;

namespace {

// ASSERT_TRUE in this void helper returns only from the helper, so a failed open marks the calling
// test failed but the caller keeps running.
void WriteBytes(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// An rclone configuration with two local remotes; the "lokal:" one has a folder with two archives.
struct TCloudFixture
{
    TCloudFixture()
    {
        // The folder is created before the archives are written, because opening a QFile for
        // writing does not create missing parent directories.
        QDir().mkpath(Dir.filePath(QStringLiteral("ablage/Sicherung")));
        WriteBytes(Dir.filePath(QStringLiteral("ablage/Sicherung/B0000.zip")), "a");
        WriteBytes(Dir.filePath(QStringLiteral("ablage/Sicherung/B0001.zip")), "b");
        // Two sections give the dialog exactly two remotes, which the count check in the first
        // test relies on; both are of type local, so rclone reads the temporary directory itself.
        WriteBytes(Config(), "[lokal]\ntype = local\n\n[nas]\ntype = local\n");
    }
    QString Config() const { return Dir.filePath(QStringLiteral("rclone.conf")); }
    QString Folder() const { return Dir.filePath(QStringLiteral("ablage/Sicherung")); }

    // Dir is declared before Rclone, so it is constructed first and destroyed last.
    QTemporaryDir Dir;
    TRemoteCopyRclone Rclone;
};

TEST(TCloudDlgTest, ListsTheRemotesTestsTheFolderAndStoresTheChoice)
{
    if (QStandardPaths::findExecutable(QStringLiteral("rclone")).isEmpty())
        GTEST_SKIP() << "rclone fehlt";
    TCloudFixture f;
    TBackupFile set;
    set.SetFileName(f.Dir.filePath(QStringLiteral("Backup.ini")));
    set.SelectSet(QStringLiteral("Daten"));
    // FTP is switched on first so that the test can see accepting the dialog turn it off again.
    set.SetUseFTP(true);
    set.SetCloudConfig(f.Config());
    // The stored path is the remote name, colon included, followed directly by the folder; the
    // dialog splits it into the combo entry and the target label.
    set.SetCloudRemote(QStringLiteral("lokal:") + f.Folder());

    // The callback plays the user's part on the open dialog and returns the result that a modal
    // run would have returned.
    const bool accepted = TCloudDlg::ExecuteForSet(
        nullptr, set, f.Rclone,
        [&](TCloudDlg &dialog) {
            EXPECT_EQ(dialog.ComboRemote->count(), 2);
            EXPECT_EQ(dialog.ComboRemote->currentText(), QStringLiteral("lokal:"));
            EXPECT_EQ(dialog.LabelTarget->text(), QStringLiteral("lokal:") + f.Folder());
            // With the fixture's two archives in the folder, the test reports a count of 2.
            dialog.TestConnection();
            EXPECT_EQ(dialog.StatusText(), QStringLiteral("Verbindung ok: 2 Datei(en) im Ordner."));
            // A subfolder that does not exist makes rclone fail, and the status line then carries
            // rclone's complaint.
            dialog.EditFolder->setText(f.Folder() + QStringLiteral("/fehlt"));
            dialog.TestConnection();
            EXPECT_TRUE(dialog.StatusText().startsWith(QStringLiteral("rclone konnte den Ordner")))
                << dialog.StatusText().toStdString();
            // Only the state at Accepted is stored: nas: joined with Backup/Daten gives
            // nas:Backup/Daten.
            dialog.ComboRemote->setCurrentText(QStringLiteral("nas:"));
            dialog.EditFolder->setText(QStringLiteral("Backup/Daten"));
            return int(QDialog::Accepted);
        },
        nullptr);
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(set.UseCloud());
    EXPECT_FALSE(set.UseFTP()) << "a set copies to one server only";
    EXPECT_EQ(set.CloudRemote(), QStringLiteral("nas:Backup/Daten"));
    EXPECT_EQ(set.CloudConfig(), f.Config());
}

TEST(TCloudDlgTest, AMissingConfigurationIsNamedInTheDialog)
{
    if (QStandardPaths::findExecutable(QStringLiteral("rclone")).isEmpty())
        GTEST_SKIP() << "rclone fehlt";
    TCloudFixture f;
    TCloudDlg dialog(nullptr, f.Rclone);
    // The program path is changed after construction, so the Load below fails to start rclone and
    // the status names the missing program.
    f.Rclone.SetProgram(f.Dir.filePath(QStringLiteral("kein-rclone")));
    dialog.Load(f.Config(), QStringLiteral("lokal:x"));
    EXPECT_TRUE(dialog.StatusText().startsWith(QStringLiteral("Das Programm rclone wurde nicht gefunden")))
        << dialog.StatusText().toStdString();
    // Even when listing fails, the remote path passed to Load is kept unchanged.
    EXPECT_EQ(dialog.RemotePath(), QStringLiteral("lokal:x"));
}

// OK needs a remote: without one rclone would take the folder for a path on this computer.
TEST(TCloudDlgTest, OkWithoutARemoteIsRefusedWithAHint)
{
    if (QStandardPaths::findExecutable(QStringLiteral("rclone")).isEmpty())
        GTEST_SKIP() << "rclone fehlt";
    TCloudFixture f;
    const QString empty = f.Dir.filePath(QStringLiteral("leer.conf"));
    WriteBytes(empty, "");
    TCloudDlg dialog(nullptr, f.Rclone);
    // An empty configuration lists no remotes, so the folder "Backup" has no remote to go with.
    dialog.Load(empty, QStringLiteral("Backup"));
    QPushButton *ok = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    ok->click();
    // The OK handler refuses, so the result keeps its Rejected value and the status shows the
    // hint.
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    EXPECT_TRUE(dialog.StatusText().startsWith(QStringLiteral("Bitte wählen Sie einen Remote.")))
        << dialog.StatusText().toStdString();

    dialog.EditConfig->setText(f.Config());
    // Reloading from the real configuration fills the combo with lokal: selected, and the folder
    // typed before joins it as lokal:Backup.
    dialog.ReloadRemotes();
    ok->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.RemotePath(), QStringLiteral("lokal:Backup"));
}

// "Cloud" in the destination row of a set without a remote opens the cloud settings; cancelled, the set stays an FTP
// set; with a remote chosen, the greyed destination field names it.
TEST(TCloudDlgTest, CheckingCloudAsksForTheRemoteAndTheRowNamesIt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("rclone")).isEmpty())
        GTEST_SKIP() << "rclone fehlt";
    TCloudFixture cloud;
    TMainFormFixture f;
    {
        auto r = f.Record();
        r->SelectSet(QStringLiteral("Privat"));
        r->SetDestDir(QString());
        r->SetUseFTP(true);
        r->SetFTPHost(QStringLiteral("ftp.example.org"));
    }
    TMainForm &form = f.Create();
    auto *cloudBox = form.findChild<QCheckBox *>(QStringLiteral("CheckBoxCloud"));
    auto *ftpBox = form.findChild<QCheckBox *>(QStringLiteral("CheckBoxFTP"));
    auto *dest = form.findChild<QLineEdit *>(QStringLiteral("EditDestDir"));
    ASSERT_TRUE(cloudBox && ftpBox && dest);
    // With no destination directory, the greyed field's placeholder names the FTP host instead.
    EXPECT_EQ(dest->placeholderText(), QStringLiteral("FTP: ftp.example.org"));

    int dialogs = 0;
    bool choose = false;
    // This replaces the modal run of every dialog the form opens. Dialogs other than the cloud
    // dialog are rejected without being counted. The flag choose decides whether the cloud dialog
    // is cancelled or filled in and accepted through its own OK button.
    form.DialogActions().ExecDialog = [&](QDialog &d) {
        auto *dialog = dynamic_cast<TCloudDlg *>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        ++dialogs;
        if (!choose)
            return int(QDialog::Rejected);
        dialog->EditConfig->setText(cloud.Config());
        dialog->ReloadRemotes();
        dialog->ComboRemote->setCurrentText(QStringLiteral("nas:"));
        dialog->EditFolder->setText(QStringLiteral("Backup"));
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        return dialog->result();
    };
    // First click: the dialog is cancelled, so the checkbox falls back to unchecked and the set
    // keeps FTP.
    cloudBox->click();
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(cloudBox->isChecked());
    EXPECT_TRUE(ftpBox->isChecked());
    EXPECT_TRUE(form.BackupFile().UseFTP());
    EXPECT_FALSE(form.BackupFile().UseCloud());

    choose = true;
    // Second click: choosing nas: with folder Backup makes this a cloud set, unchecks FTP and
    // names the remote in both the placeholder and the tooltip.
    cloudBox->click();
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(cloudBox->isChecked());
    EXPECT_FALSE(ftpBox->isChecked());
    EXPECT_TRUE(form.BackupFile().UseCloud());
    EXPECT_EQ(form.BackupFile().CloudRemote(), QStringLiteral("nas:Backup"));
    EXPECT_EQ(dest->placeholderText(), QStringLiteral("Cloud: nas:Backup"));
    EXPECT_TRUE(cloudBox->toolTip().endsWith(QStringLiteral("nas:Backup")));

    // Once the set has a remote, the box only switches.
    cloudBox->click();
    // Unchecking and checking again opens no further dialog, so the counter stays at 2.
    cloudBox->click();
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(form.BackupFile().UseCloud());
}

// Pictures of the destination row with "Cloud" checked and of the cloud settings, for a look by eye; written only
// when QUARVO_SCREENSHOT_DIR names a folder.
TEST(TCloudDlgTest, WritesPicturesOfTheDestinationRowAndTheDialog)
{
    const QString folder = qEnvironmentVariable("QUARVO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "set QUARVO_SCREENSHOT_DIR to write the pictures";
    QDir().mkpath(folder);
    TCloudFixture cloud;
    {
        TCloudDlg dialog(nullptr, cloud.Rclone);
        dialog.Load(cloud.Config(), QStringLiteral("lokal:") + cloud.Folder());
        // The connection test runs before show, so the picture includes its status text.
        dialog.TestConnection();
        dialog.show();
        // Waits up to 3 s for the window to be exposed, then lets pending events run for 100 ms so
        // the window is painted before grab.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog, 3000));
        QTest::qWait(100);
        EXPECT_TRUE(dialog.grab().save(folder + QStringLiteral("/cloud-settings.png")));
    }
    TMainFormFixture f;
    {
        auto r = f.Record();
        r->SelectSet(QStringLiteral("Privat"));
        r->SetUseCloud(true);
        r->SetCloudRemote(QStringLiteral("nas:Backup"));
    }
    f.Arguments = {QStringLiteral("quarvo-backup")};
    TMainForm &form = f.Create();
    // A fixed size keeps the picture the same from run to run.
    form.resize(640, 560);
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form, 3000));
    QTest::qWait(200);
    auto *cloudBox = form.findChild<QCheckBox *>(QStringLiteral("CheckBoxCloud"));
    ASSERT_NE(cloudBox, nullptr);
    EXPECT_TRUE(cloudBox->isChecked());
    EXPECT_TRUE(form.grab().save(folder + QStringLiteral("/main-window-cloud.png")));
}

} // namespace
