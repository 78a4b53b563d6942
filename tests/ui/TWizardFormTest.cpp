/*
 * Tests the setup wizard of a backup set. It covers page navigation and enabled actions, source
 * list rules, the cancel confirmation, the interval, password and summary pages, destination
 * checks, and writing values back to the set. The fixture wires the wizard to recording prompts,
 * scripted file dialogs, a fixed clock and a listed mount table. Services.Exec answers child
 * dialogs such as the interval, FTP and cloud dialogs, and the ExecuteForSet hooks script the
 * wizard's own modal run.
 */
#include "ftp/TFTPClient.h"
#include "platform/TClock.h"
#include "platform/TDriveTypes.h"
#include "schedule/IntervalModel.h"
#include "settings/TBackupFile.h"
#include "support/TListMountTable.h"
#include "support/TRecordingPrompts.h"
#include "support/TestFiles.h"
#include "ui/cloud/TCloudDlg.h"
#include "ui/common/TListViewStrings.h"
#include "ui/common/TSpinEdit.h"
#include "ui/common/TUiDialogs.h"
#include "ui/dialogs/TEncryptionChoice.h"
#include "ui/dialogs/TFramePassword.h"
#include "ui/dialogs/TIntervalDlg.h"
#include "ui/ftp/TFTPDlgIndy.h"
#include "ui/wizard/TWizardForm1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace QuarvoTest;

namespace {

class TFixedClock final : public TClock
{
public:
    // A constant time keeps any clock-dependent wizard output the same on every run.
    TDateTime Now() const override { return DateTime::Encode(2026, 3, 4, 10, 0); }
};

// Answers the folder and file dialogs from a list.
class TScriptedDialogs final : public TUiDialogs
{
public:
    QStringList Answers;
    QStringList Titles;
    // Records every title, then hands out answers in order. Once the list is empty, each dialog
    // reports cancellation with nullopt.
    std::optional<QString> Next(const QString &title)
    {
        Titles << title;
        if (Answers.isEmpty())
            return std::nullopt;
        return Answers.takeFirst();
    }
    // All four dialog kinds draw from one queue, so answers must be listed in the order the wizard
    // opens the dialogs.
    std::optional<QString> SelectDirectory(QWidget *, const QString &title, const QString &) override
    {
        return Next(title);
    }
    std::optional<QString> OpenFile(QWidget *, const QString &title, const QString &) override { return Next(title); }
    std::optional<QString> SaveFile(QWidget *, const QString &title, const QString &, const QString &) override
    {
        return Next(title);
    }
    std::optional<QString> InputQuery(QWidget *, const QString &title, const QString &, const QString &) override
    {
        return Next(title);
    }
};

class Wizard : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    // Dest is built from Dir in its initializer, so Dir must stay declared before it.
    QString Dest = Dir.filePath(QStringLiteral("ziel"));
    TListMountTable Mounts;
    // Drives reads Mounts, which is declared and so built before it.
    TDriveTypes Drives{Mounts};
    TRecordingPrompts Prompts;
    TScriptedDialogs Dialogs;
    TFixedClock Clock;
    TBackupFile Set;
    TWizardServices Services;

    void SetUp() override
    {
        // Three mounts: the root file system, a vfat stick and an NFS share. The fourth field is
        // true only for the stick, which later cases treat as removable.
        Mounts.Mounts = {{QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/sda1"), false},
                         {QStringLiteral("/media/stick"), QStringLiteral("vfat"), QStringLiteral("/dev/sdb1"), true},
                         {QStringLiteral("/mnt/netz"), QStringLiteral("nfs4"), QStringLiteral("srv:/x"), false}};
        QDir().mkpath(Dest);
        // A minimal ini with just the Main section gives the set a file to read and write.
        WriteBytes(Dir.filePath(QStringLiteral("Backup.ini")), "[Main]\r\n");
        // Set and Services share the same prompts and drive types, so messages from either end up
        // in Prompts.
        Set.SetPrompts(&Prompts);
        Set.SetDriveTypes(&Drives);
        Set.SetFileName(Dir.filePath(QStringLiteral("Backup.ini")));
        Services.Prompts = &Prompts;
        Services.Dialogs = &Dialogs;
        Services.Clock = &Clock;
        Services.Drives = &Drives;
        Services.Mounts = &Mounts;
    }
};

} // namespace

TEST_F(Wizard, NavigationAndEnabledStates)
{
    TWizardForm1 w(Services);
    w.LoadFromSet(Set);
    w.show();
    // Seven pages. On the first, Back is off, and Finish stays off until the later pages are
    // filled.
    EXPECT_EQ(w.PageControl->count(), 7);
    EXPECT_FALSE(w.ActionBack->isEnabled());
    EXPECT_TRUE(w.ActionNext->isEnabled());
    EXPECT_FALSE(w.ButtonFinish->isEnabled());

    w.ButtonNext->click();
    ASSERT_EQ(w.PageControl->currentIndex(), TWizardForm1::PageDestDir);
    EXPECT_TRUE(w.ActionBack->isEnabled());
    // An empty destination disables Next.
    w.EditDestDir->clear();
    EXPECT_FALSE(w.ActionNext->isEnabled());
    // FTP with a host: on, even without a destination; finishing still needs one.
    w.IdFTPWizard().SetHost(QStringLiteral("ftp.example.org"));
    w.CheckBoxFTP->click();
    EXPECT_TRUE(w.ActionNext->isEnabled());
    // FTP mode disables both the destination field and the spanning option.
    EXPECT_FALSE(w.EditDestDir->isEnabled());
    EXPECT_FALSE(w.CheckBoxSpan->isEnabled());
    w.CheckBoxFTP->click();
    EXPECT_FALSE(w.ActionNext->isEnabled());
    w.EditDestDir->setText(Dest);
    EXPECT_TRUE(w.ActionNext->isEnabled());

    w.ButtonNext->click();
    EXPECT_FALSE(w.ActionNext->isEnabled()) << "no sources yet";
    w.AddSource(Dir.filePath(QStringLiteral("Quelle")));
    // The same folder in another letter case is not added again, so the count stays 1.
    w.AddSource(Dir.filePath(QStringLiteral("QUELLE")));
    EXPECT_EQ(w.SourceList().Count(), 1);
    EXPECT_TRUE(w.ActionNext->isEnabled());
    EXPECT_FALSE(w.ActionDelete->isEnabled());
    // Enter in the list changes the selected source and stays on the page; Del removes it.
    w.ListView1->setCurrentItem(w.ListView1->topLevelItem(0));
    EXPECT_TRUE(w.ActionDelete->isEnabled());
    // This queued answer is what the directory dialog returns when Enter opens it for the selected
    // source.
    Dialogs.Answers = {Dest};
    QTest::keyClick(w.ListView1, Qt::Key_Return);
    EXPECT_EQ(w.PageControl->currentIndex(), TWizardForm1::PageSrcFiles);
    EXPECT_EQ(w.SourceList().Strings(), QStringList{Dest});
    w.ListView1->setCurrentItem(w.ListView1->topLevelItem(0));
    // Delete reaches the list only when the window is active and the list has focus.
    QApplication::setActiveWindow(&w);
    w.ListView1->setFocus();
    QTest::keyClick(w.ListView1, Qt::Key_Delete);
    EXPECT_EQ(w.SourceList().Count(), 0);
    EXPECT_FALSE(w.ActionNext->isEnabled());
    w.AddSource(Dir.filePath(QStringLiteral("Quelle")));

    w.ButtonNext->click();
    EXPECT_TRUE(w.ActionNext->isEnabled());
    // With spanning on, the maximum-count spin box is disabled.
    w.CheckBoxSpan->setChecked(true);
    w.ButtonNext->click();
    EXPECT_FALSE(w.SpinEditMaxNo->isEnabled());
    ASSERT_EQ(w.PageControl->currentIndex(), TWizardForm1::PageIntervall);
    // Without an interval, the memo says none is given, and both Next and Finish stay off.
    EXPECT_EQ(w.MemoInterval->toPlainText(), QStringLiteral("kein Intervall angegeben"));
    EXPECT_FALSE(w.ActionNext->isEnabled());
    EXPECT_FALSE(w.ButtonFinish->isEnabled());
}

TEST_F(Wizard, ASourceWithTheListSeparatorIsRefusedWithAMessage)
{
    TWizardForm1 w(Services);
    w.AddSource(Dir.filePath(QStringLiteral("Quelle")));
    // A name with "|" is refused both from the folder dialog and from AddSource, each time with an
    // error prompt, so only the valid source remains.
    Dialogs.Answers = {QStringLiteral("/daten/Musik|Hörspiele")};
    w.ActionAddSourceDir->trigger();
    w.AddSource(QStringLiteral("/daten/x|y")); // dropped
    EXPECT_EQ(w.SourceList().Strings(), QStringList(Dir.filePath(QStringLiteral("Quelle"))));
    ASSERT_EQ(Prompts.Shown.size(), 2);
    for (const TPrompt &shown : Prompts.Shown) {
        EXPECT_EQ(shown.Kind, TPromptKind::Error);
        EXPECT_TRUE(shown.Text.contains(QStringLiteral("enthält das Zeichen \"|\""))) << shown.Text.toStdString();
    }
}

TEST_F(Wizard, EnterAndEscapeNeverDiscardTheEntriesUnasked)
{
    {
        // Nothing entered: cancelling asks nothing.
        TWizardForm1 w(Services);
        w.ButtonCancel->click();
        EXPECT_EQ(w.result(), QDialog::Rejected);
        EXPECT_TRUE(Prompts.Shown.isEmpty());
    }
    // A shown, active window is needed so that key events follow real focus.
    TWizardForm1 w(Services);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Enter on the first page goes on; on the destination page "&Weiter" is disabled, and the focus it had goes to
    // the page, never on to "Ab&brechen".
    w.ButtonNext->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(w.PageControl->currentIndex(), TWizardForm1::PageDestDir);
    EXPECT_FALSE(w.ButtonNext->isEnabled());
    EXPECT_NE(QApplication::focusWidget(), w.ButtonCancel);
    // Enter on a page whose Next is disabled does nothing and leaves the wizard on that page.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.PageControl->currentIndex(), TWizardForm1::PageDestDir);
    // Even a focused "Ab&brechen" is not pressed by Enter.
    w.ButtonCancel->setFocus();
    QTest::keyClick(w.ButtonCancel, Qt::Key_Return);
    EXPECT_TRUE(w.isVisible());

    // With an entry, cancelling (Esc or the button) asks first; "&Nein", the default, keeps the wizard open.
    w.EditDestDir->setText(Dest);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(Prompts.Shown.size(), 1);
    EXPECT_EQ(Prompts.Shown[0].Text,
              QStringLiteral("Wollen Sie den Assistenten wirklich abbrechen? Ihre Eingaben gehen dabei verloren."));
    // The confirmation's default button is No.
    EXPECT_EQ(Prompts.Shown[0].DefaultButton, unsigned(pbNo));
    // The queued Yes answers the next prompt, so the button click closes the wizard as rejected.
    Prompts.Answers = {pbYes};
    w.ButtonCancel->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

TEST_F(Wizard, IntervalPasswordAndSummary)
{
    // Every child dialog here must be the interval dialog. It is accepted unchanged, which leaves
    // NewIntervalTemplate as the wizard's interval.
    Services.Exec = [](QDialog &d) {
        EXPECT_NE(qobject_cast<TIntervalDlg *>(&d), nullptr);
        return int(QDialog::Accepted);
    };
    Set.SetDestDir(Dest);
    // One source contains a space, which the summary then shows in quotes.
    Set.SetSourceList({Dir.filePath(QStringLiteral("a")), QStringLiteral("/mit blank")});
    TWizardForm1 w(Services);
    w.LoadFromSet(Set);
    w.show();

    w.PageControl->setCurrentIndex(TWizardForm1::PageSummary);
    EXPECT_FALSE(w.ActionNext->isEnabled());
    EXPECT_TRUE(w.ButtonFinish->isDefault());
    // Without an interval the summary has eight lines with the password at index 6. With an
    // interval it has nine, and the interval line at index 6 pushes the password line to 7.
    const QStringList eight = w.Summary();
    ASSERT_EQ(eight.size(), 8) << eight.join(u'\n').toStdString();
    EXPECT_EQ(eight.at(0), QStringLiteral("Zielverzeichnis = ") + Dest);
    EXPECT_EQ(eight.at(3), QStringLiteral("max. Anzahl Backupdateien = %1").arg(Set.MaxCount()));
    EXPECT_EQ(eight.at(6), QStringLiteral("Paßwort = nicht vorhanden"));
    // The list shows its sources sorted by path, and the summary lists them in that order.
    EXPECT_EQ(eight.at(7), QStringLiteral("Quellobjekte = \"/mit blank\",") + Dir.filePath(QStringLiteral("a")));

    w.PageControl->setCurrentIndex(TWizardForm1::PageIntervall);
    // Calls the interval button's handler directly, and Services.Exec accepts the dialog it opens.
    w.ButtonIntervalClick();
    EXPECT_TRUE(w.ActionNext->isEnabled());
    EXPECT_EQ(w.MemoInterval->toPlainText(), DescribeInterval(NewIntervalTemplate()));
    EXPECT_TRUE(w.ButtonFinish->isEnabled());

    w.ButtonNext->click();
    ASSERT_EQ(w.PageControl->currentIndex(), TWizardForm1::PagePassword);
    // Only the first field is typed, so the fields differ: Next and Finish go off, and the summary
    // still reports no password.
    QTest::keyClicks(w.FramePassword->EditPwd1, QStringLiteral("Geheim"));
    EXPECT_FALSE(w.ActionNext->isEnabled());
    EXPECT_FALSE(w.ButtonFinish->isEnabled());
    EXPECT_EQ(w.Summary().at(7), QStringLiteral("Paßwort = nicht vorhanden"));
    // Leaving by a tab is refused while the fields differ.
    w.PageControl->tabBar()->setCurrentIndex(TWizardForm1::PageSummary);
    EXPECT_EQ(w.PageControl->currentIndex(), TWizardForm1::PagePassword);
    ASSERT_EQ(Prompts.Shown.size(), 1);
    EXPECT_EQ(Prompts.Shown.first().Text, QStringLiteral("Die Paßwörter müssen identisch sein."));
    // Going back is allowed, but the summary then stops at the password line with the message.
    w.ButtonBack->click();
    EXPECT_EQ(w.PageControl->currentIndex(), TWizardForm1::PageIntervall);
    // Leaving the page backwards shows the mismatch message a second time.
    EXPECT_EQ(Prompts.Shown.size(), 2);
    EXPECT_EQ(w.Summary().size(), 7);
    EXPECT_FALSE(w.ButtonFinish->isEnabled());
    w.ButtonNext->click();
    QTest::keyClicks(w.FramePassword->EditPwd2, QStringLiteral("geheim"));
    EXPECT_FALSE(w.ActionNext->isEnabled()) << "letter case counts";
    w.FramePassword->EditPwd2->clear();
    QTest::keyClicks(w.FramePassword->EditPwd2, QStringLiteral("Geheim"));
    EXPECT_TRUE(w.ActionNext->isEnabled());

    w.ButtonNext->click();
    // With an interval and matching passwords, the summary has nine lines.
    const QStringList nine = w.Summary();
    ASSERT_EQ(nine.size(), 9);
    EXPECT_EQ(nine.at(6), QStringLiteral("Intervall = ") + DescribeInterval(NewIntervalTemplate()));
    EXPECT_EQ(nine.at(7), QStringLiteral("Paßwort = vorhanden"));
}

TEST_F(Wizard, ValidDestinationsAndRemovableDefaults)
{
    TWizardForm1 w(Services);
    struct Case
    {
        QString Path;
        bool Valid;
    };
    // Valid means an absolute, existing directory that is not a network drive's root. A removable
    // drive's root counts even when it is not present here, with or without a trailing slash.
    const Case cases[] = {
        {QStringLiteral("/"), true},
        {QStringLiteral("/media/stick"), true}, // a removable drive's root, mounted or not here
        {QStringLiteral("/media/stick/"), true},
        {QStringLiteral("/mnt/netz"), false}, // a network drive's root
        {Dest, true},
        {Dest + QStringLiteral("/fehlt"), false},
        {QStringLiteral("ziel"), false}, // relative
        {QString(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(w.IsValidDestination(c.Path), c.Valid) << c.Path.toStdString();

    // A destination on the removable mount turns on the query and spanning options, and a local
    // destination turns them off again.
    w.EditDestDir->setText(QStringLiteral("/media/stick/backup"));
    EXPECT_TRUE(w.CheckBoxBackupQuery->isChecked());
    EXPECT_TRUE(w.CheckBoxSpan->isChecked());
    w.EditDestDir->setText(Dest);
    EXPECT_FALSE(w.CheckBoxBackupQuery->isChecked());
    EXPECT_FALSE(w.CheckBoxSpan->isChecked());

    // The destination button opens the directory dialog with this title and puts its answer into
    // the field.
    Dialogs.Answers = {Dir.path()};
    w.ButtonDestDirClick();
    EXPECT_EQ(Dialogs.Titles, QStringList{QStringLiteral("Zielverzeichnis auswählen:")});
    EXPECT_EQ(w.EditDestDir->text(), Dir.path());
}

TEST_F(Wizard, FinishWritesBackAndCancelWritesNothing)
{
    Set.SetDestDir(Dest);
    Set.SetFTPHost(QStringLiteral("alt.example.org"));
    Set.SetPassword(QStringLiteral("alt"));
    // The ini bytes taken beforehand let the cancel run prove that nothing was written.
    const QByteArray before = ReadBytes(Dir.filePath(QStringLiteral("Backup.ini")));
    QStringList timer;
    TWizardForm1::THooks hooks;
    // Records each timer switch, so the test can check it is turned off before the run and on
    // again after it, in that order.
    hooks.SetTimerEnabled = [&](bool on) { timer << (on ? QStringLiteral("an") : QStringLiteral("aus")); };
    hooks.AutoBackup = [] { return true; };

    // Fills in the FTP dialog and accepts it. Any other dialog returns its current result
    // unchanged.
    Services.Exec = [](QDialog &d) {
        if (auto *ftp = qobject_cast<TFTPDlgIndy *>(&d)) {
            ftp->EditHost->setText(QStringLiteral("neu.example.org"));
            ftp->SetDirectory(QStringLiteral("/sicherung"));
            ftp->accept();
        }
        return d.result();
    };
    // Builds the same editing script for both runs. The finish flag decides whether the script
    // ends with Finish or with a confirmed Cancel.
    auto editEverything = [&](bool finish) {
        return [this, finish](TWizardForm1 &w) {
            // The wizard loads the set's stored password into the frame.
            EXPECT_EQ(w.FramePassword->EditPwd1->text(), QStringLiteral("alt"));
            w.EditDestDir->setText(QStringLiteral("/"));
            w.SetInterval(NewIntervalTemplate());
            w.CheckBoxBackupQuery->setChecked(true);
            w.CheckBoxSubDirs->setChecked(true);
            w.CheckBoxUseOldBackup->setChecked(true);
            w.SpinEditMaxNo->setValue(7);
            w.AddSource(QStringLiteral("/etc/hosts"));
            w.FramePassword->SetPassword(QStringLiteral("neu"));
            w.CheckBoxFTP->click();
            // The FTP properties button runs the scripted FTP dialog, which sets the new host and
            // directory.
            w.ButtonFTPPropClick();
            w.UpdateState();
            EXPECT_TRUE(w.ButtonFinish->isEnabled());
            if (finish) {
                w.ButtonFinish->click();
            } else {
                Prompts.Answers = {pbYes}; // yes, throw the entries away
                w.ButtonCancel->click();
            }
            return w.result();
        };
    };

    hooks.Exec = editEverything(false);
    EXPECT_FALSE(TWizardForm1::ExecuteForSet(nullptr, Set, Services, hooks));
    // Cancelling leaves the ini byte for byte as it was, yet the timer is still switched off and
    // back on.
    EXPECT_EQ(ReadBytes(Dir.filePath(QStringLiteral("Backup.ini"))), before);
    EXPECT_EQ(timer, (QStringList{QStringLiteral("aus"), QStringLiteral("an")}));

    hooks.Exec = editEverything(true);
    // Finishing copies every edited value into the set, the FTP values included.
    EXPECT_TRUE(TWizardForm1::ExecuteForSet(nullptr, Set, Services, hooks));
    EXPECT_EQ(Set.DestDir(), QStringLiteral("/"));
    EXPECT_EQ(Set.Interval(), NewIntervalTemplate());
    EXPECT_TRUE(Set.BackupQuery());
    EXPECT_TRUE(Set.SubDirs());
    EXPECT_TRUE(Set.UseOldBackup());
    EXPECT_EQ(Set.MaxCount(), 7);
    EXPECT_EQ(Set.SourceList(), QStringList{QStringLiteral("/etc/hosts")});
    EXPECT_EQ(Set.Password(), QStringLiteral("neu"));
    EXPECT_TRUE(Set.UseFTP());
    EXPECT_EQ(Set.FTPHost(), QStringLiteral("neu.example.org"));
    EXPECT_EQ(Set.FTPDirectory(), QStringLiteral("/sicherung"));
}

TEST_F(Wizard, CloudReplacesFTPAndNeedsNoDestinationDirectory)
{
    // Skipped when no rclone executable is found on the search path.
    if (QStandardPaths::findExecutable(QStringLiteral("rclone")).isEmpty())
        GTEST_SKIP() << "rclone fehlt";
    const QString config = Dir.filePath(QStringLiteral("rclone.conf"));
    // A config with one local-type remote named nas, so ReloadRemotes can offer "nas:".
    WriteBytes(config, "[nas]\ntype = local\n");
    // The set starts with FTP on, to show that choosing the cloud turns FTP off.
    Set.SetUseFTP(true);
    Set.SetFTPHost(QStringLiteral("alt.example.org"));
    TWizardForm1::THooks hooks;
    Services.Exec = [&](QDialog &d) {
        if (auto *cloud = dynamic_cast<TCloudDlg *>(&d)) {
            cloud->EditConfig->setText(config);
            cloud->ReloadRemotes();
            cloud->ComboRemote->setCurrentText(QStringLiteral("nas:"));
            cloud->EditFolder->setText(QStringLiteral("Backup/Daten"));
            cloud->accept();
        }
        return d.result();
    };
    // The destination directory is cleared, yet Finish is enabled with the cloud target alone.
    hooks.Exec = [](TWizardForm1 &w) {
        w.EditDestDir->clear();
        w.SetInterval(NewIntervalTemplate());
        w.AddSource(QStringLiteral("/etc/hosts"));
        w.ButtonCloudPropClick();
        EXPECT_TRUE(w.CheckBoxCloud->isChecked());
        EXPECT_FALSE(w.CheckBoxFTP->isChecked()) << "a set copies to one server only";
        EXPECT_FALSE(w.EditDestDir->isEnabled());
        EXPECT_TRUE(w.Summary().contains(QStringLiteral("Cloud-Sicherung nach \"nas:Backup/Daten\"")))
            << w.Summary().join(u'|').toStdString();
        EXPECT_TRUE(w.ButtonFinish->isEnabled());
        w.ButtonFinish->click();
        return w.result();
    };
    EXPECT_TRUE(TWizardForm1::ExecuteForSet(nullptr, Set, Services, hooks));
    EXPECT_TRUE(Set.UseCloud());
    EXPECT_FALSE(Set.UseFTP());
    // The stored remote is the remote name and the folder joined directly, giving
    // "nas:Backup/Daten".
    EXPECT_EQ(Set.CloudRemote(), QStringLiteral("nas:Backup/Daten"));
    EXPECT_EQ(Set.CloudConfig(), config);
}

TEST_F(Wizard, ANewSetStartsWithTlsAndTheEncryptionMethodIsKept)
{
    {
        TWizardForm1 w(Services);
        w.LoadFromSet(Set);
        // A set without an FTP host starts with TLS on and encryption method 0.
        EXPECT_TRUE(w.IdFTPWizard().UseTLS()) << "a set without a server starts encrypted";
        EXPECT_EQ(w.EncryptionChoice->Method(), 0);
        EXPECT_EQ(w.EncryptionChoice->RadioAes->text(), QStringLiteral("&AES-256 (empfohlen, lesbar mit 7-Zip)"));
        EXPECT_EQ(w.EncryptionChoice->RadioClassic->text(),
                  QStringLiteral("&klassisch (lesbar mit jedem ZIP-Programm)"));
        w.FramePassword->SetPassword(QStringLiteral("Kennwort"));
        // With a password set, choosing AES and writing back stores method 1, and TLS stays on.
        w.EncryptionChoice->RadioAes->click();
        w.WriteToSet(Set);
    }
    EXPECT_EQ(Set.ZipEncryption(), 1);
    EXPECT_TRUE(Set.FTPTLS());

    // A set that already has its server keeps its choice.
    Set.SetFTPHost(QStringLiteral("ftp.example.org"));
    Set.SetFTPTLS(false);
    TWizardForm1 w(Services);
    w.LoadFromSet(Set);
    // With a host present, TLS off and method 1 are loaded as the set stores them.
    EXPECT_FALSE(w.IdFTPWizard().UseTLS());
    EXPECT_EQ(w.EncryptionChoice->Method(), 1);
}
