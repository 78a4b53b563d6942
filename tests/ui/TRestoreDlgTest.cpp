// The window "Wiederherstellen" on archives the console program's "run" wrote: picking a version and restoring it.

#include "DialogTestSupport.h"
#include "support/RestoreTestSet.h"

#include "settings/TBackupFile.h"
#include "ui/restore/TRestoreArchiveList.h"
#include "ui/restore/TRestoreContentsTree.h"
#include "ui/restore/TRestoreDlg.h"
#include "ui/restore/TRestoreVersionList.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace DialogTest;
using QuarvoTest::LocalTime;
using QuarvoTest::ReadBytes;
using QuarvoTest::RestoreTestSet;

namespace {

// Gives every backup run distinct contents, e.g. Version(2) is "Fassung 2", so a restored file
// shows which archive it came from.
QByteArray Version(int n)
{
    return QByteArray("Fassung ") + QByteArray::number(n);
}

// Answers the overwrite question: it records each path asked about and returns the preset Answer
// every time.
class TScriptedQuestions final : public TRestoreQuestions
{
public:
    TOverwriteChoice Answer;
    QStringList Asked;
    TOverwriteChoice AskOverwrite(const QString &path) override
    {
        Asked.append(path);
        return Answer;
    }
};

class TRestoreDlgTest : public ::testing::Test
{
protected:
    // Writes Notiz.txt once, then three versions of Brief.txt with later modification times,
    // backing up after each. This yields three archives, B0000.zip to B0002.zip, with version 1 in
    // B0000.zip.
    void SetUp() override
    {
        set.WriteSource(QStringLiteral("Notiz.txt"), "Notiz", LocalTime(1, 8));
        for (int n = 1; n <= 3; ++n) {
            set.WriteSource(QStringLiteral("Brief.txt"), Version(n), LocalTime(n + 1, 10));
            // On a failed backup this returns from SetUp at once, so no dialog is built on a
            // half-made set.
            ASSERT_NO_FATAL_FAILURE(set.Backup());
        }
        record.SetFileName(set.Ini());
        record.SelectSet(QStringLiteral("Daten"));
        dialog = std::make_unique<TRestoreDlg>(record, nullptr, prompts);
        // These hooks replace the overwrite question with the scripted one and point the log at
        // the test set's folder.
        dialog->Questions = &questions;
        dialog->LogFile = [this] { return set.Path(QStringLiteral("Backup_Daten.log")); };
        dialog->Load();
    }
    // Original source path of Brief.txt, which the contents tree also uses as the key for that
    // file.
    QString Brief() const { return set.Source(QStringLiteral("Brief.txt")); }

    RestoreTestSet set;
    TBackupFile record;
    TRecordingPrompts prompts;
    TScriptedQuestions questions;
    std::unique_ptr<TRestoreDlg> dialog;
};

TEST_F(TRestoreDlgTest, ListsTheArchivesNewestFirstAndShowsTheNewest)
{
    // Newest first: row 0 is the last backup and row 2 the first one.
    ASSERT_EQ(dialog->ListArchives->topLevelItemCount(), 3);
    EXPECT_EQ(dialog->ListArchives->topLevelItem(0)->text(0), QStringLiteral("B0002.zip"));
    EXPECT_EQ(dialog->ListArchives->topLevelItem(2)->text(0), QStringLiteral("B0000.zip"));
    EXPECT_EQ(dialog->ListArchives->topLevelItem(0)->text(3), QStringLiteral("lokal"));
    EXPECT_EQ(dialog->ListArchives->CurrentRow(), 0);
    // Nothing chosen yet: nothing to restore.
    EXPECT_FALSE(dialog->ButtonRestore->isEnabled());
    // Checking a path that the shown archive holds enables the restore button. A path the archive
    // lacks makes CheckPath return false.
    EXPECT_TRUE(dialog->TreeContents->CheckPath(Brief()));
    EXPECT_TRUE(dialog->ButtonRestore->isEnabled());
    EXPECT_FALSE(dialog->TreeContents->CheckPath(set.Source(QStringLiteral("fehlt.txt"))));
}

TEST_F(TRestoreDlgTest, PickingTheOldestVersionRestoresItsBytesAndTimeIntoAFolder)
{
    // The lower-case search still finds Brief.txt. It switches to the versions tab, with one row
    // per archive that holds the file, newest first.
    dialog->EditSearch->setText(QStringLiteral("brief"));
    dialog->Search();
    EXPECT_EQ(dialog->Tabs->currentWidget(), dialog->ListVersions);
    ASSERT_EQ(dialog->ListVersions->topLevelItemCount(), 3);
    EXPECT_EQ(dialog->ListVersions->topLevelItem(0)->text(3), QStringLiteral("B0002.zip"));
    // Row 2 is the oldest version. Picking it selects its archive B0000.zip, checks only that file
    // and returns to the contents tab.
    dialog->ListVersions->setCurrentItem(dialog->ListVersions->topLevelItem(2));
    dialog->PickVersion();
    EXPECT_EQ(dialog->ListArchives->currentItem()->text(0), QStringLiteral("B0000.zip"));
    EXPECT_EQ(dialog->TreeContents->CheckedPaths(), QStringList{Brief()});
    EXPECT_EQ(dialog->Tabs->currentWidget(), dialog->TreeContents);

    // Restoring into a folder appends the file's full source path to the folder, so the file lands
    // at to + Brief().
    const QString to = set.Path(QStringLiteral("zurück"));
    dialog->RadioFolder->setChecked(true);
    dialog->EditFolder->setText(to);
    ASSERT_TRUE(dialog->ButtonRestore->isEnabled());
    dialog->ButtonRestore->click();
    EXPECT_EQ(ReadBytes(to + Brief()), Version(1));
    // The restored file gets the modification time recorded for version 1, not the time of the
    // restore.
    EXPECT_EQ(QFileInfo(to + Brief()).lastModified(), LocalTime(2, 10));
    EXPECT_EQ(dialog->ProgressBar->value(), 100);
    // A single information prompt reports the counts, and the same count is written to the log
    // file.
    ASSERT_EQ(prompts.Shown.size(), 1);
    EXPECT_EQ(prompts.Shown[0].Kind, TPromptKind::Information);
    EXPECT_TRUE(prompts.Shown[0].Text.startsWith(
        QStringLiteral("Wiederherstellung beendet: 1 wiederhergestellt, 0 übersprungen, 0 fehlgeschlagen")))
        << prompts.Shown[0].Text.toStdString();
    EXPECT_TRUE(QString::fromLatin1(ReadBytes(set.Path(QStringLiteral("Backup_Daten.log"))))
                    .contains(QStringLiteral("1 wiederhergestellt")));
}

TEST_F(TRestoreDlgTest, AnExistingFileIsAskedAboutAndKeptBoth)
{
    // Changing the source file makes the restore meet an existing file, which raises the overwrite
    // question.
    QuarvoTest::WriteBytes(Brief(), "hier geändert");
    // Row 2 is the oldest archive, the one that holds version 1.
    dialog->ListArchives->SelectRow(2);
    ASSERT_TRUE(dialog->TreeContents->CheckPath(Brief()));
    questions.Answer = {TOverwriteAnswer::KeepBoth, false};
    dialog->Restore();
    EXPECT_EQ(questions.Asked, QStringList{Brief()});
    EXPECT_EQ(ReadBytes(Brief()), QByteArray("hier geändert"));
    // KeepBoth leaves the original alone and writes the restored copy next to it, with "
    // (wiederhergestellt)" added before the extension.
    EXPECT_EQ(ReadBytes(set.Source(QStringLiteral("Brief (wiederhergestellt).txt"))), Version(1));

    // Skipping leaves everything as it is and says so.
    questions.Answer = {TOverwriteAnswer::Skip, false};
    // The file is still checked from the previous Restore, so the same question comes again, and
    // Skip counts one skipped file.
    dialog->Restore();
    EXPECT_EQ(dialog->LastResult().Skipped, 1);
    EXPECT_EQ(ReadBytes(Brief()), QByteArray("hier geändert"));
}

TEST_F(TRestoreDlgTest, AccessKeysAndTabOrder)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Wiederherstellen"));
    EXPECT_EQ(dialog->ButtonRestore->text(), QStringLiteral("&Wiederherstellen"));
    EXPECT_EQ(dialog->ButtonCancel->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(dialog->RadioOriginal->text(), QStringLiteral("ursprünglicher &Ort"));
    // Cancel starts disabled.
    EXPECT_FALSE(dialog->ButtonCancel->isEnabled());
    dialog->show();
    // Keyboard focus needs a shown, exposed window. The wait gives up after 3000 ms.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), 3000));
    dialog->activateWindow();
    // Starting from the archive list, each Tab must move focus to the next widget in order. Focus
    // on a child of the tab widget counts as reaching it.
    dialog->ListArchives->setFocus();
    const QList<QWidget *> order{dialog->EditSearch, dialog->ButtonSearch, dialog->Tabs};
    for (QWidget *expected : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QWidget *focus = QApplication::focusWidget();
        EXPECT_TRUE(focus == expected || expected->isAncestorOf(focus))
            << expected->metaObject()->className() << " got " << (focus ? focus->metaObject()->className() : "none")
            << " " << (focus ? focus->objectName().toStdString() : std::string());
    }
}

// Pictures for a look by eye; written only when QUARVO_SCREENSHOT_DIR names a folder.
TEST_F(TRestoreDlgTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("QUARVO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "set QUARVO_SCREENSHOT_DIR to write the pictures";
    QDir().mkpath(folder);
    const auto save = [&](const char *name) {
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), 3000));
        // The short wait lets pending paints finish before the window is grabbed.
        QTest::qWait(100);
        EXPECT_TRUE(dialog->grab().save(folder + u'/' + QLatin1String(name) + QStringLiteral(".png")));
    };
    dialog->TreeContents->CheckPath(Brief());
    save("restore-contents");
    dialog->EditSearch->setText(QStringLiteral("brief"));
    dialog->Search();
    save("restore-versions");
    // The last picture shows the layout squeezed to a small window size.
    dialog->resize(560, 380);
    save("restore-small");
}

} // namespace
