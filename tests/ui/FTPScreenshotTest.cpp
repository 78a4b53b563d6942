/*
 * Starts a local pyftpdlib server over a temporary folder, points a TFTPClient at it and saves
 * pictures of the FTP settings dialog, the file manager after connecting, the status window and
 * five wizard pages. The prompts and status objects are shared by every window created here.
 */
#include "ftp/TFTPClient.h"
#include "platform/TClock.h"
#include "platform/TDriveTypes.h"
#include "settings/TBackupFile.h"
#include "support/TListMountTable.h"
#include "support/TRecordingPrompts.h"
#include "support/TestFiles.h"
#include "support/ftp/FtpTestServers.h"
#include "ui/dialogs/TFramePassword.h"
#include "ui/ftp/TFTPDlgIndy.h"
#include "ui/ftp/TFTPDownloadDlg.h"
#include "ui/ftp/TFTPStatusDlg.h"
#include "ui/wizard/TWizardForm1.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace QuarvoTest;

namespace {

class TFixedClock final : public TClock
{
public:
    // The fixed time keeps what the wizard shows the same on every run.
    TDateTime Now() const override { return DateTime::Encode(2026, 3, 4, 10, 0); }
};

// Pictures of the FTP windows and the wizard for a look by eye; written only when QUARVO_SCREENSHOT_DIR names a
// folder (run under a real display server, e.g. xvfb-run -a with QT_QPA_PLATFORM=xcb).
TEST(FTPScreenshotTest, WritesAPictureOfEveryWindow)
{
    const QString folder = qEnvironmentVariable("QUARVO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "set QUARVO_SCREENSHOT_DIR to write the pictures";
    QDir().mkpath(folder);
    auto save = [&](QWidget &widget, const char *name) {
        widget.show();
        // Waits up to three seconds for the window to be exposed, then 100 ms more so it is
        // painted before the grab.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget, 3000));
        QTest::qWait(100);
        EXPECT_TRUE(widget.grab().save(folder + u'/' + QLatin1String(name) + QStringLiteral(".png")));
    };

    QTemporaryDir root;
    // Files of different sizes and a subfolder give the server listing several distinct rows.
    WriteBytes(root.filePath(QStringLiteral("Privat0000.zip")), QByteArray(5000000, 'a'));
    WriteBytes(root.filePath(QStringLiteral("Privat0001.zip")), QByteArray(1600, 'b'));
    WriteBytes(root.filePath(QStringLiteral("liesmich.txt")), QByteArray(300, 'c'));
    WriteBytes(root.filePath(QStringLiteral("alt/x.zip")), "x");
    PyFtpServer server(root.path());
    // A port of 0 means the server did not start, and the test stops here.
    ASSERT_NE(server.Port(), 0);

    TRecordingPrompts prompts;
    TFTPStatusDlg status;
    TFTPClient client;
    client.SetHost(QStringLiteral("127.0.0.1"));
    client.SetPort(server.Port());
    client.SetUsername(QStringLiteral("backup"));
    client.SetPassword(QStringLiteral("geheim"));
    client.SetPassive(true);
    // The client calls this hook while it works, so the event loop keeps running and open windows
    // repaint.
    client.ProcessMessages = [] { QCoreApplication::processEvents(); };

    {
        TFTPDlgIndy settings(prompts, status);
        settings.LoadFromClient(client);
        settings.SetDirectory(QStringLiteral("/"));
        // Clicking turns the firewall option on, so the filled firewall fields show in the
        // picture.
        settings.CheckBoxFW->click();
        settings.EditFWAdress->setText(QStringLiteral("firewall.local"));
        settings.ComboBoxFWType->setCurrentIndex(0);
        save(settings, "ftp-settings");
    }

    TFTPDownloadDlg manager(prompts, status);
    manager.SetClient(client);
    manager.show();
    manager.ButtonConnect->click();
    save(manager, "ftp-file-manager");
    // The status window is grabbed after the connect, while it still shows that session.
    save(status, "ftp-status");
    manager.close();

    QTemporaryDir dir;
    WriteBytes(dir.filePath(QStringLiteral("Backup.ini")), "[Main]\r\n");
    TListMountTable mounts;
    // One mount entry for / gives TDriveTypes a fixed answer for every path.
    mounts.Mounts = {{QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/sda1"), false}};
    TDriveTypes drives(mounts);
    TBackupFile set;
    set.SetPrompts(&prompts);
    set.SetDriveTypes(&drives);
    set.SetFileName(dir.filePath(QStringLiteral("Backup.ini")));
    set.SetDestDir(dir.path());
    // The sources are the home folder and the settings file itself, one folder and one file.
    set.SetSourceList({QDir::homePath(), dir.filePath(QStringLiteral("Backup.ini"))});
    set.SetInterval(NewIntervalTemplate());
    TFixedClock clock;
    TWizardServices services;
    services.Prompts = &prompts;
    services.Clock = &clock;
    services.Drives = &drives;
    services.Mounts = &mounts;
    services.FTPStatus = &status;
    TWizardForm1 wizard(services);
    wizard.LoadFromSet(set);
    save(wizard, "wizard-first");
    wizard.ActionNextExecute();
    save(wizard, "wizard-destination");
    // Two Next steps lead from the first page through the destination page to the sources page.
    wizard.ActionNextExecute();
    save(wizard, "wizard-sources");
    // The password and summary pages are selected directly by index instead of through Next.
    wizard.PageControl->setCurrentIndex(TWizardForm1::PagePassword);
    save(wizard, "wizard-password");
    wizard.PageControl->setCurrentIndex(TWizardForm1::PageSummary);
    save(wizard, "wizard-summary");
}

} // namespace
