/*
 * End-to-end FTP tests of the main window. The first test starts PyFtpServer on a temporary root,
 * points the current set at it and runs a backup, expecting exactly one zip on the server. It then
 * opens the file manager on the form's shared FTP client, downloads the archive into a third
 * temporary folder, compares the bytes and lists the zip with unzip. The second test drives the
 * wizard through the ExecDialog hook and checks that the window shows the edited set.
 */
#include "MainFormFixture.h"

#include "ftp/TFTPClient.h"
#include "support/ftp/FtpTestServers.h"
#include "ui/common/TListViewStrings.h"
#include "ui/ftp/TFTPDownloadDlg.h"
#include "ui/ftp/TFTPFileList.h"
#include "ui/ftp/TFTPStatusDlg.h"
#include "ui/main/TMainDialogActions.h"
#include "ui/main/TMainWizard.h"
#include "ui/wizard/TWizardForm1.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace QuarvoUiTest;
using namespace QuarvoTest;

namespace {
// Returns the whole file content, or an empty array if the file cannot be opened.
QByteArray Bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// From the main window: an FTP set backs up to the server, and the file manager fetches the archive back.
TEST(TMainFormFTP, BackupToTheServerAndFetchTheArchiveBack)
{
    QTemporaryDir root;
    QTemporaryDir sources;
    QTemporaryDir fetched;
    {
        QFile letter(sources.filePath(QStringLiteral("brief.txt")));
        ASSERT_TRUE(letter.open(QIODevice::WriteOnly));
        letter.write("Sehr geehrte Damen und Herren");
    }
    PyFtpServer server(root.path());
    // A port of 0 means the server did not come up; its error text is printed.
    ASSERT_NE(server.Port(), 0) << server.Errors().toStdString();

    TMainFormFixture f;
    TMainForm &form = f.Create();
    TCustomBackupFile &set = form.BackupFile();
    set.SetSourceList({sources.path()});
    set.SetUseFTP(true);
    set.SetFTPHost(QStringLiteral("127.0.0.1"));
    set.SetFTPPort(server.Port());
    set.SetFTPUser(QStringLiteral("backup"));
    set.SetFTPPassword(QStringLiteral("geheim"));
    set.SetFTPPassive(true);
    set.SetFTPDirectory(QStringLiteral("/"));
    // LoadSet makes the window take over the set that was changed through the record.
    form.LoadSet();

    form.RunBackup(false);
    const QStringList archives = QDir(root.path()).entryList({QStringLiteral("*.zip")}, QDir::Files);
    // On failure the prompt texts are printed, since errors of the run are reported through them.
    ASSERT_EQ(archives.size(), 1) << f.Prompts.Texts().join(u'\n').toStdString();
    // The run must leave the shared client disconnected, so that the manager can connect on its
    // own.
    EXPECT_FALSE(form.DialogActions().IdFTP1().IsConnected());

    TFTPDownloadDlg manager(form.Prompts(), form.DialogActions().FTPStatus(), &form);
    manager.SetDirectory(set.FTPDirectory());
    manager.SetClient(form.DialogActions().IdFTP1());
    // SelectFolder is replaced so the download goes into fetched without a folder dialog.
    manager.SelectFolder = [&](QWidget *, const QString &) -> std::optional<QString> { return fetched.path(); };
    manager.ButtonConnect->click();
    // After connecting, the archive's row is looked up by its exact file name.
    const auto rows = manager.ListViewExt1->findItems(archives.first(), Qt::MatchExactly);
    ASSERT_EQ(rows.size(), 1);
    rows.first()->setSelected(true);
    manager.ActionDownloadExecute();
    manager.close();
    // Closing the manager leaves the shared client disconnected again.
    EXPECT_FALSE(form.DialogActions().IdFTP1().IsConnected());

    const QString copy = fetched.filePath(archives.first());
    EXPECT_EQ(Bytes(copy), Bytes(root.filePath(archives.first())));
    QProcess unzip;
    // unzip -l exits with 0 only for a readable archive, and its listing must name the source
    // file.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-l"), copy});
    ASSERT_TRUE(unzip.waitForFinished(10000));
    EXPECT_EQ(unzip.exitCode(), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(unzip.readAllStandardOutput()).contains(QStringLiteral("brief.txt")));
}

// The wizard from the main window: it edits the current set, and the window shows the result afterwards.
TEST(TMainFormFTP, WizardWritesTheCurrentSetAndTheWindowFollows)
{
    QTemporaryDir dest;
    TMainFormFixture f;
    TMainForm &form = f.Create();
    int wizards = 0;
    // Any dialog other than the wizard is rejected. The wizard is filled in, its state is updated
    // and Finish is clicked.
    form.DialogActions().ExecDialog = [&](QDialog &dialog) {
        auto *wizard = qobject_cast<TWizardForm1 *>(&dialog);
        if (!wizard)
            return int(QDialog::Rejected);
        ++wizards;
        wizard->EditDestDir->setText(dest.path());
        wizard->SetInterval(NewIntervalTemplate());
        wizard->AddSource(dest.path());
        wizard->UpdateState();
        wizard->ButtonFinish->click();
        return wizard->result();
    };
    // Execute returns true for a finished wizard. The window then shows the set's new destination
    // and interval, and its single source.
    EXPECT_TRUE(TMainWizard::Execute(form, &f.Mounts));
    EXPECT_EQ(wizards, 1);
    EXPECT_EQ(form.BackupFile().DestDir(), dest.path());
    EXPECT_EQ(form.BackupFile().Interval(), NewIntervalTemplate());
    EXPECT_EQ(form.SourceList().Strings(), QStringList{dest.path()});
}
