/*
 * Tests the main window's dialog actions: interval, FTP file manager, password, about box, web
 * page, registry import and log viewer. The fixture seeds the "Haupt" set in the settings record.
 * Open creates the form, gives it scripted file dialogs and replaces ExecDialog with a hook, so
 * each test drives the dialog object inside OnExec and returns its result instead of showing it.
 * Several tests check that the backup timer is stopped while a dialog is open and runs again once
 * it returns.
 */
#include "DialogTestSupport.h"
#include "MainFormFixture.h"

#include "ui/common/TListViewStrings.h"
#include "ui/dialogs/TFormProtokoll.h"
#include "ui/dialogs/TFramePassword.h"
#include "ui/dialogs/TIntervalDlg.h"
#include "ui/dialogs/TPasswordDlg.h"
#include "ui/ftp/TFTPDownloadDlg.h"
#include "ui/main/TMainActions.h"
#include "ui/main/TMainControls.h"
#include "ui/main/TMainDialogActions.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct TDialogFixture : QuarvoUiTest::TMainFormFixture
{
    // The set is written to the record before Open creates the form, so the form loads it at
    // creation.
    TDialogFixture()
    {
        auto record = Record();
        record->SelectSet(QStringLiteral("Haupt"));
        record->SetDestDir(QStringLiteral("/ziel"));
        record->SetSourceList({QStringLiteral("/alt")});
    }
    TMainForm &Open()
    {
        TMainForm &form = Create();
        form.DialogActions().SetFileDialogs(Files);
        // With no OnExec set, a dialog is answered with 0 and never shown. The lambda reads OnExec
        // at call time, so a test may set or change it after Open.
        form.DialogActions().ExecDialog = [this](QDialog &dialog) { return OnExec ? OnExec(dialog) : 0; };
        return form;
    }
    DialogTest::TScriptedFileDialogs Files;
    std::function<int(QDialog &)> OnExec;
};

TEST(TMainDialogActions, IntervalIsEditedWithTheTimerStoppedAndStoredOnOk)
{
    TDialogFixture f;
    TMainForm &form = f.Open();
    ASSERT_TRUE(form.TimerBackup()->isActive());
    f.OnExec = [&](QDialog &dialog) {
        EXPECT_FALSE(form.TimerBackup()->isActive());
        auto &dlg = dynamic_cast<TIntervalDlg &>(dialog);
        dlg.CheckBoxD[0]->setChecked(true); // Monday beside the template's Wednesday
        dlg.OKBtn->click();
        // Clicking OK inside the hook sets the dialog's result, which becomes ExecDialog's return
        // value.
        return dlg.result();
    };
    form.Actions().ActionSetInterval->trigger();
    // Once the dialog returns, the timer runs again.
    EXPECT_TRUE(form.TimerBackup()->isActive());
    const TInterval stored = f.Record()->Interval();
    EXPECT_EQ(stored.IntervalType, itDaily);
    // CheckBoxD[0] maps to bit 1 and the template's Wednesday to bit 3, so the stored mask is 2 |
    // 8 = 10.
    EXPECT_EQ(stored.DailyDays, (1 << 1) | (1 << 3));
    EXPECT_FALSE(form.StatusPanel(1).isEmpty()); // the next backup time shows
}

// The file manager shares the program's FTP client with scheduled runs: no run may start while it is open.
TEST(TMainDialogActions, TheFileManagerIsOpenWithTheTimerStopped)
{
    TDialogFixture f;
    TMainForm &form = f.Open();
    ASSERT_TRUE(form.TimerBackup()->isActive());
    bool shown = false;
    bool activeWhileOpen = true;
    // The hook records the dialog's type and the timer's state while the manager is open; once it
    // closes, the timer must run again.
    f.OnExec = [&](QDialog &dialog) {
        shown = dynamic_cast<TFTPDownloadDlg *>(&dialog) != nullptr;
        activeWhileOpen = form.TimerBackup()->isActive();
        return 0;
    };
    form.Actions().ActionFTPDownload->trigger();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(activeWhileOpen);
    EXPECT_TRUE(form.TimerBackup()->isActive());
}

TEST(TMainDialogActions, PasswordAboutAndWebPage)
{
    TDialogFixture f;
    TMainForm &form = f.Open();
    // OnExec is replaced between the three actions, and each hook expects its own dialog type.
    f.OnExec = [](QDialog &dialog) {
        auto &dlg = dynamic_cast<TPasswordDlg &>(dialog);
        dlg.FramePassword1->SetPassword(QStringLiteral("neu"));
        dlg.OKBtn->click();
        return dlg.result();
    };
    form.Actions().ActionPassword->trigger();
    EXPECT_EQ(f.Record()->Password(), QStringLiteral("neu"));

    QString title;
    f.OnExec = [&](QDialog &dialog) {
        title = dialog.windowTitle();
        return 1;
    };
    // Only the about box's title is checked; returning 1 accepts it.
    form.Actions().Info1->trigger();
    EXPECT_EQ(title, QStringLiteral("Info über Quarvo Backup"));

    // OpenUrl returning false makes opening the page fail, which must end in the connection
    // message.
    form.DialogActions().OpenUrl = [](const QUrl &) { return false; };
    form.Actions().ActionWWWInfo->trigger();
    EXPECT_TRUE(f.Prompts.Texts().contains(QStringLiteral("Internetverbindung ist nicht korrekt eingerichtet")));
}

TEST(TMainDialogActions, ImportFillsTheWindowAndTheCurrentSet)
{
    TDialogFixture f;
    TMainForm &form = f.Open();
    // One OK answers the overwrite warning, and the open dialog returns a stored version-1
    // registry export.
    f.Prompts.Answers = {pbOK};
    f.Files.OpenAnswer = QuarvoTest::SourcePath(QStringLiteral("tests/data/settings/version1.reg"));
    form.Actions().ActionImportRegistry->trigger();
    // The filter is passed as pipe-separated description and pattern pairs.
    EXPECT_EQ(f.Files.AskedFilter, QStringLiteral("Registrierungsdateien (*.reg)|*.reg|Alle Dateien (*.*)|*.*"));
    ASSERT_EQ(f.Prompts.Texts(), QStringList{QStringLiteral("Alle bisherigen Einstellungen werden überschrieben!")});

    // The imported sources keep their backslash paths, embedded quotes and umlauts exactly as they
    // are.
    const QStringList sources = {QStringLiteral("C:\\Daten\\"), QStringLiteral("C:\\Daten\\Brief \"Bank\".doc"),
                                 QStringLiteral("D:\\Texte\\Bücher\\")};
    EXPECT_EQ(form.SourceList().Strings(), sources);
    auto record = f.Record();
    // Selecting the set again reads it back from the record, which shows the import reached the
    // stored set and not only the window.
    record->SelectSet(QStringLiteral("Haupt"));
    EXPECT_EQ(record->SourceList(), sources);
    EXPECT_EQ(record->DestDir(), QStringLiteral("E:\\Sicherung\\"));
    EXPECT_EQ(form.Controls().EditDestDir->text(), QStringLiteral("E:\\Sicherung\\"));
    EXPECT_TRUE(form.Controls().CheckBoxBackupQuery->isChecked());
    EXPECT_TRUE(record->BackupQuery());
    EXPECT_EQ(record->Compression(), 1);
    EXPECT_EQ(record->Interval().IntervalType, itWeekly);
}

TEST(TMainDialogActions, LogViewerFollowsTheRunsLog)
{
    TDialogFixture f;
    TMainForm &form = f.Open();
    // The log form exists before the action runs and points at the fixture's settings folder.
    TFormProtokoll &log = form.DialogActions().LogForm();
    EXPECT_EQ(log.LogFolder(), f.Folder());
    bool shown = false;
    f.OnExec = [&](QDialog &dialog) {
        shown = &dialog == &log;
        return 0;
    };
    form.Actions().ActionShowLog->trigger();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(log.ActionOpenLogDetails->isEnabled());
}

} // namespace
