/*
 * Tests the exclude-mask dialog, its preview of what the masks leave out, the wizard's source page
 * that opens it, and the dialog for commands run around a backup. The Exclusions fixture builds a
 * small source tree with temporary files, a backup copy and a one-megabyte file under
 * node_modules, and points a backup set at it. It switches to a German locale so sizes print with
 * a decimal comma. Dialogs run through ExecuteForSet or an Exec callback that takes the place of
 * the modal loop, and TRecordingPrompts collects every message instead of showing it.
 */
#include "DialogTestSupport.h"

#include "engine/TBackup.h"
#include "platform/TDriveTypes.h"
#include "settings/TBackupFile.h"
#include "support/TListMountTable.h"
#include "support/TestFiles.h"
#include "ui/common/TListViewStrings.h"
#include "ui/dialogs/TCommandsDlg.h"
#include "ui/dialogs/TExcludeDlg.h"
#include "ui/wizard/TWizardForm1.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace DialogTest;
using namespace QuarvoTest;

namespace {

// A source tree with things worth leaving out, and a set that backs it up.
class Exclusions : public ::testing::Test
{
protected:
    // Dir must be declared before Src, because Src's initializer calls Dir.filePath and members
    // are built in declaration order.
    QTemporaryDir Dir;
    QString Src = Dir.filePath(QStringLiteral("Quelle"));
    TRecordingPrompts Prompts;
    TBackupFile Set;
    // A default-constructed QLocale copies the current default, so TearDown can restore it after
    // SetUp forces German.
    QLocale Before;

    void SetUp() override
    {
        // German formatting gives the decimal comma in "0,00 MB" that the preview strings are
        // compared with.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Sizes in bytes: Brief.odt 3000 kept, Brief.odt~ 1000 matches *~, Plan.tmp 2000 matches
        // *.tmp, Plan.ods 500 kept, x.js 1048576 under node_modules, index.html 700 kept.
        WriteBytes(Src + QStringLiteral("/Brief.odt"), QByteArray(3000, 'b'));
        WriteBytes(Src + QStringLiteral("/Brief.odt~"), QByteArray(1000, 's'));
        WriteBytes(Src + QStringLiteral("/Büro/Plan.tmp"), QByteArray(2000, 't'));
        WriteBytes(Src + QStringLiteral("/Büro/Plan.ods"), QByteArray(500, 'p'));
        WriteBytes(Src + QStringLiteral("/web/node_modules/a/x.js"), QByteArray(1 << 20, 'n'));
        WriteBytes(Src + QStringLiteral("/web/index.html"), QByteArray(700, 'h'));
        WriteBytes(Dir.filePath(QStringLiteral("Backup.ini")), "[Daten]\r\nSubDirs=1\r\n");
        Set.SetFileName(Dir.filePath(QStringLiteral("Backup.ini")));
        Set.SetSourceList({Src + u'/'});
    }
    void TearDown() override { QLocale::setDefault(Before); }

    // The spy is created after the change that starts the preview. That works only because the
    // result is delivered as an event, which is processed inside wait. On timeout, the marker text
    // makes the comparison fail with a readable value.
    static QString Preview(TExcludeDlg &dialog)
    {
        QSignalSpy ready(&dialog, &TExcludeDlg::PreviewReady);
        // The preview is measured on another thread; its text arrives as an event.
        if (!ready.wait(20000))
            return QStringLiteral("<keine Vorschau>");
        return ready.last().at(0).toString();
    }
};

TEST_F(Exclusions, TheDialogEditsTheListAndPreviewsWhatIsLeftOut)
{
    TExcludeDlg dialog(Prompts, Set.SourceList(), true);
    // No masks yet, so nothing is left out.
    EXPECT_EQ(Preview(dialog), QStringLiteral("0 Dateien, 0,00 MB werden ausgelassen"));

    dialog.EditMask->setText(QStringLiteral("*.tmp"));
    dialog.ButtonAddClick();
    // *.tmp catches Plan.tmp: 2000 bytes is 0.0019 MB, shown as 0,00.
    EXPECT_EQ(Preview(dialog), QStringLiteral("1 Dateien, 0,00 MB werden ausgelassen"));

    // A ready entry adds only what is missing.
    dialog.AddReadyEntry(1); // "temporäre Dateien (*.tmp, *~)"
    EXPECT_EQ(TExcludeDlg::ReadyEntries().at(1).Caption, QStringLiteral("temporäre Dateien (*.tmp, *~)"));
    EXPECT_EQ(TExcludeDlg::ReadyEntries().at(0).Caption, QStringLiteral("Zwischenspeicher (~/.cache/)"));
    // *.tmp was already in the list, so only *~ is appended: two entries, not three.
    EXPECT_EQ(dialog.Masks(), (QStringList{QStringLiteral("*.tmp"), QStringLiteral("*~")}));
    // Brief.odt~ is now out as well: 2 files, 3000 bytes, still 0,00 MB.
    EXPECT_EQ(Preview(dialog), QStringLiteral("2 Dateien, 0,00 MB werden ausgelassen"));

    // Change the selected one, refuse a bad one, remove one.
    dialog.ListMasks->setCurrentRow(1);
    // Selecting a row copies its mask into the edit field.
    EXPECT_EQ(dialog.EditMask->text(), QStringLiteral("*~"));
    dialog.EditMask->setText(QStringLiteral("node_modules/"));
    dialog.ButtonChangeClick();
    // node_modules/ replaces *~: Plan.tmp 2000 plus x.js 1048576 is 1050576 bytes, which is 1.0019
    // MB, shown as 1,00.
    EXPECT_EQ(Preview(dialog), QStringLiteral("2 Dateien, 1,00 MB werden ausgelassen"));
    dialog.EditMask->setText(QStringLiteral("a|b"));
    dialog.ButtonAddClick();
    // A mask containing "|" is refused with one prompt and not added to the list.
    EXPECT_EQ(Prompts.Texts(), QStringList{QStringLiteral("Die Maske darf das Zeichen \"|\" nicht enthalten.")});
    dialog.ListMasks->setCurrentRow(0);
    dialog.ButtonRemoveClick();
    EXPECT_EQ(dialog.Masks(), QStringList{QStringLiteral("node_modules/")});
    dialog.ListMasks->setCurrentRow(0);
    dialog.ButtonRemoveClick();
    EXPECT_EQ(dialog.Masks(), QStringList());
    // With the list empty, the remove button is disabled.
    EXPECT_FALSE(dialog.ButtonRemove->isEnabled());
    EXPECT_EQ(Preview(dialog), QStringLiteral("0 Dateien, 0,00 MB werden ausgelassen"));
}

TEST_F(Exclusions, OKStoresTheMasksAndCancelKeepsThem)
{
    Set.SetExclude({QStringLiteral("*.tmp")});
    // Cancel runs first; the second run still opens with only *.tmp, which shows that Cancel
    // stored nothing.
    for (bool ok : {false, true}) {
        const bool stored = TExcludeDlg::ExecuteForSet(nullptr, Set, Prompts, [ok](TExcludeDlg &dialog) {
            EXPECT_EQ(dialog.Masks(), QStringList{QStringLiteral("*.tmp")});
            dialog.AddReadyEntry(3);
            return ok ? QDialog::Accepted : QDialog::Rejected;
        });
        EXPECT_EQ(stored, ok);
    }
    EXPECT_EQ(Set.Exclude(), (QStringList{QStringLiteral("*.tmp"), QStringLiteral("node_modules/")}));
}

// The size shown for a source is what its archive holds once the masks have left their part out.
TEST_F(Exclusions, TheSizeDisplayEqualsTheArchiveContent)
{
    // Three masks chosen so that exactly Brief.odt, Plan.ods and index.html survive.
    const QStringList masks{QStringLiteral("*.tmp"), QStringLiteral("*~"), QStringLiteral("node_modules")};
    TBackup backup;
    backup.Files().Exclude = TExcludeMasks(masks);
    backup.Files().AddDir(Src, QStringLiteral("*.*"), true, true);
    backup.SetDestDir(Dir.path());
    backup.Test = false;
    backup.ZipNew(QStringLiteral("B0000.zip"));
    // Python's zipfile sums the uncompressed size of every entry, giving a count of the archive's
    // content that does not come from this program's own code.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile\n"
                                 "print(sum(i.file_size for i in zipfile.ZipFile(sys.argv[1]).infolist()))"),
                  Dir.filePath(QStringLiteral("B0000.zip"))});
    ASSERT_TRUE(python.waitForFinished(60000));
    const double inArchive = python.readAllStandardOutput().trimmed().toDouble();
    // 3000 + 500 + 700 = 4200 bytes.
    EXPECT_EQ(inArchive, 3000.0 + 500.0 + 700.0);
    EXPECT_EQ(TListViewStrings::DirectorySize(Src, true, {}, TExcludeMasks(masks)), inArchive);
    // Without masks every file counts: 3000 + 1000 + 2000 + 500 + 1048576 + 700 = 1055776 bytes.
    EXPECT_EQ(TListViewStrings::DirectorySize(Src, true, {}), 3000.0 + 1000 + 2000 + 500 + (1 << 20) + 700);
}

TEST_F(Exclusions, TheWizardsSourcePageOpensTheDialogAndItsSummaryNamesTheMasks)
{
    // One ext4 root mount and a fixed clock give the wizard a drive list and a time that do not
    // depend on the machine the test runs on.
    TListMountTable mounts;
    mounts.Mounts = {{QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/sda1"), false}};
    TDriveTypes drives(mounts);
    TFixedClock clock(DateTime::Encode(2026, 3, 4, 10, 0));
    TWizardServices services;
    services.Prompts = &Prompts;
    services.Clock = &clock;
    services.Drives = &drives;
    services.Mounts = &mounts;
    QStringList seen;
    // Records the masks the exclude dialog opens with, adds Büro/ and accepts; any other dialog is
    // rejected.
    services.Exec = [&seen](QDialog &d) {
        if (auto *exclude = qobject_cast<TExcludeDlg *>(&d)) {
            seen = exclude->Masks();
            exclude->EditMask->setText(QStringLiteral("Büro/"));
            exclude->ButtonAddClick();
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    };
    Set.SetExclude({QStringLiteral("*.tmp")});
    TWizardForm1 wizard(services);
    wizard.LoadFromSet(Set);
    EXPECT_EQ(wizard.ButtonExclude->text(), QStringLiteral("&Ausschlüsse..."));
    wizard.ButtonExclude->click();
    EXPECT_EQ(seen, QStringList{QStringLiteral("*.tmp")});
    EXPECT_EQ(wizard.Exclude(), (QStringList{QStringLiteral("*.tmp"), QStringLiteral("Büro/")}));
    // The summary joins the masks with commas and no spaces.
    EXPECT_TRUE(wizard.MemoSummary->toPlainText().contains(QStringLiteral("Ausschlüsse = *.tmp,Büro/")))
        << wizard.MemoSummary->toPlainText().toStdString();
    wizard.WriteToSet(Set);
    EXPECT_EQ(Set.Exclude(), (QStringList{QStringLiteral("*.tmp"), QStringLiteral("Büro/")}));
}

TEST(CommandsDialog, LoadsChecksAndStoresTheCommands)
{
    QTemporaryDir dir;
    WriteBytes(dir.filePath(QStringLiteral("Backup.ini")), "[Daten]\r\nDESTDIR=/tmp\r\n");
    TBackupFile set;
    set.SetFileName(dir.filePath(QStringLiteral("Backup.ini")));
    TRecordingPrompts prompts;

    // The callback first tries a piped command, which OK refuses with a single prompt about
    // running without a shell, then enters valid values and presses OK again.
    const bool stored = TCommandsDlg::ExecuteForSet(nullptr, set, prompts, [&prompts](TCommandsDlg &dialog) {
        // The defaults: a failing command before the backup stops it; half an hour per command.
        EXPECT_TRUE(dialog.CheckBoxPreMustSucceed->isChecked());
        EXPECT_EQ(dialog.SpinEditTimeout->value(), 30);
        dialog.EditPreCommand->setText(QStringLiteral("pg_dump -f /tmp/db.sql | gzip"));
        dialog.OKBtnClick();
        EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
        EXPECT_EQ(prompts.Texts().size(), 1);
        EXPECT_TRUE(prompts.Texts().value(0).contains(QStringLiteral("ohne Shell")));
        // The leading and trailing spaces are trimmed when stored; the quoted path containing a
        // space is accepted.
        dialog.EditPreCommand->setText(QStringLiteral("  pg_dump -f '/tmp/db dump.sql' "));
        dialog.CheckBoxPreMustSucceed->setChecked(false);
        // The leading ~ is stored as typed.
        dialog.EditPostCommand->setText(QStringLiteral("~/bin/bericht.sh"));
        dialog.SpinEditTimeout->setValue(5);
        dialog.OKBtnClick();
        return dialog.result();
    });
    EXPECT_TRUE(stored);
    EXPECT_EQ(set.PreCommand(), QStringLiteral("pg_dump -f '/tmp/db dump.sql'"));
    EXPECT_FALSE(set.PreCommandMustSucceed());
    EXPECT_EQ(set.PostCommand(), QStringLiteral("~/bin/bericht.sh"));
    EXPECT_EQ(set.CommandTimeout(), 5);
}

// Pictures of both dialogs for a look by eye; written only when QUARVO_SCREENSHOT_DIR names a folder.
TEST_F(Exclusions, WritesPicturesOfBothDialogs)
{
    const QString folder = qEnvironmentVariable("QUARVO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "set QUARVO_SCREENSHOT_DIR to write the pictures";
    QDir().mkpath(folder);
    TExcludeDlg exclude(Prompts, Set.SourceList(), true);
    // The selected last row puts a pattern with a directory wildcard into the edit field for the
    // picture.
    exclude.SetMasks({QStringLiteral("~/.cache/"), QStringLiteral("*.tmp"), QStringLiteral("*~"),
                      QStringLiteral("node_modules"), QStringLiteral("Projekte/*/build/")});
    exclude.ListMasks->setCurrentRow(4);
    // Waits for the preview so that the picture shows its text.
    Preview(exclude);
    ASSERT_TRUE(Activate(exclude));
    EXPECT_TRUE(exclude.grab().save(folder + QStringLiteral("/exclude.png")));

    TCommandsDlg commands(Prompts);
    commands.EditPreCommand->setText(QStringLiteral("/usr/local/bin/datenbank-sichern.sh --alle"));
    commands.EditPostCommand->setText(QStringLiteral("~/bin/bericht.sh"));
    commands.SpinEditTimeout->setValue(30);
    commands.CheckBoxPreMustSucceed->setChecked(true);
    ASSERT_TRUE(Activate(commands));
    EXPECT_TRUE(commands.grab().save(folder + QStringLiteral("/commands.png")));
}

} // namespace
