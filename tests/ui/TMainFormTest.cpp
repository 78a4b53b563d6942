/*
 * Tests the main window through TMainFormFixture. The tests cover loading a set into the controls
 * and menus, handlers writing the settings record at once, and the questions and refusals of those
 * handlers. They also cover the backup-set menu, tray menus and hiding, closing and session end,
 * command-line switches, help topics and moving the settings between the user and all users. Real
 * backups run into a temporary tree, with their status window, schedule and cancellation.
 * PrepareTwoSets and PrepareTree write the record before Create, and scripted Prompts and Dialogs
 * queues answer the form's questions in order; the fixture's Clock and Terminated let tests set
 * the time and count program exits.
 */
#include "MainFormFixture.h"

#include "engine/TBackupRun.h"
#include "engine/TRunView.h"
#include "schedule/TBackupTimer.h"
#include "ui/common/TListViewStrings.h"
#include "ui/main/TBackupSetMenu.h"
#include "ui/main/TMainActions.h"
#include "ui/main/TMainControls.h"
#include "ui/main/TNotificationIcon.h"
#include "ui/main/TStatusForm.h"

#include "platform/EQuarvoError.h"
#include "platform/TSettingsLock.h"
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace QuarvoUiTest;

namespace {

// Separators appear as "-", so the expected lists spell out the whole menu structure.
QStringList Captions(const QMenu *menu)
{
    QStringList captions;
    for (const QAction *action : menu->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return captions;
}

// Two sets: Default with a schedule, sources and options; Archiv with nothing.
void PrepareTwoSets(TMainFormFixture &f)
{
    auto r = f.Record();
    r->SelectSet(QStringLiteral("Default"));
    r->SetSourceList({QStringLiteral("/daten/briefe"), QStringLiteral("/daten/fotos")});
    r->SetDestDir(f.Dir.filePath(QStringLiteral("ziel")));
    r->SetMaxCount(5);
    r->SetSubDirs(true);
    r->SetBackupQuery(true);
    r->SetIncludeRecycler(true);
    r->SetTest(false);
    r->SetCompression(3);
    r->SetPriority(64);
    r->SetInterval(NewIntervalTemplate()); // Wednesdays at 12:00
    r->SetLogDetail(3);
    r->SetAutoShutdown(true);
    r->SelectSet(QStringLiteral("Archiv"));
    r->SetDestDir(QString());
}

} // namespace

TEST(TMainForm, LoadSetAndUpdateControlsShowTheSettingsFile)
{
    TMainFormFixture f;
    PrepareTwoSets(f);
    TMainForm &form = f.Create();
    TMainControls &c = form.Controls();
    TMainActions &a = form.Actions();

    EXPECT_EQ(form.SourceList().Strings(),
              (QStringList{QStringLiteral("/daten/briefe"), QStringLiteral("/daten/fotos")}));
    EXPECT_EQ(c.EditDestDir->text(), f.Dir.filePath(QStringLiteral("ziel")));
    // SpinEdit1 is the max-count field, showing the stored 5.
    EXPECT_EQ(c.SpinEdit1->value(), 5);
    EXPECT_TRUE(c.CheckBoxSubDirs->isChecked());
    EXPECT_TRUE(c.CheckBoxBackupQuery->isChecked());
    EXPECT_TRUE(c.CheckBoxIncludeRecycler->isChecked());
    EXPECT_FALSE(c.CheckBoxMovefiles->isChecked());
    EXPECT_FALSE(c.CheckBoxSpanErase->isVisible());
    EXPECT_FALSE(a.ActionTest->isChecked());
    EXPECT_TRUE(a.ActionAutoShutdown->isChecked());
    // Compression 3 checks Maximal1, log detail 3 checks MitTrace1 and priority 64 checks the
    // low-priority entry. The settings location checks AlleBenutzer1.
    EXPECT_TRUE(a.Maximal1->isChecked());
    EXPECT_TRUE(a.MitTrace1->isChecked());
    EXPECT_TRUE(a.ActionPrioNiedrig->isChecked());
    EXPECT_TRUE(a.AlleBenutzer1->isChecked());

    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quarvo Backup 3.1.0.8 Satz: Default"));
    // "AUTO" in panel 0 matches the checked auto-backup toggle.
    EXPECT_EQ(form.StatusPanel(0), QStringLiteral("AUTO"));
    // The scheduled set was never backed up: the panel says so after its next time.
    EXPECT_EQ(form.StatusPanel(1), QStringLiteral("nächstes Backup: Mittwoch, 6. März 2024 12:00 \u2013 \"Default\" "
                                                  "wurde noch nie gesichert"));
    EXPECT_TRUE(a.ActionToggleAutoBackup->isChecked());
    EXPECT_FALSE(c.CheckBoxSpan->isEnabled()); // a fixed disk
    EXPECT_FALSE(a.Loeschen1->isEnabled());    // nothing selected
    EXPECT_EQ(
        Captions(form.BackupSetMenu()),
        (QStringList{QStringLiteral("&Neuer Backup-Satz..."), QStringLiteral("&Umbenennen..."),
                     QStringLiteral("&Löschen..."), QStringLiteral("&Kopieren..."), QStringLiteral("&Übersicht..."),
                     QStringLiteral("-"), QStringLiteral("Default"), QStringLiteral("Archiv")}));
    // Entry 0 is Default, the current set after loading.
    EXPECT_TRUE(form.SetMenu().SetEntries().at(0)->isChecked());
    // The set that is not ok is marked; the one without schedule is not judged.
    EXPECT_FALSE(form.SetMenu().SetEntries().at(0)->icon().isNull());
    // The status tip carries the reason for the mark.
    EXPECT_EQ(form.SetMenu().SetEntries().at(0)->statusTip(), QStringLiteral("nie gesichert"));
    EXPECT_TRUE(form.SetMenu().SetEntries().at(1)->icon().isNull());

    // A set without a schedule shows no next time, only what is wrong with the others; the toggle shows "MANU".
    form.SetMenu().SetEntries().at(1)->trigger();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quarvo Backup 3.1.0.8 Satz: Archiv"));
    EXPECT_EQ(form.StatusPanel(1), QStringLiteral("\"Default\" wurde noch nie gesichert"));
    EXPECT_TRUE(form.SourceList().Strings().isEmpty());
    a.ActionToggleAutoBackup->trigger();
    EXPECT_EQ(form.StatusPanel(0), QStringLiteral("MANU"));
    // Switching to manual also stops the backup timer.
    EXPECT_FALSE(form.TimerBackup()->isActive());
    // No prompt may appear while loading or switching; if one did, its texts are printed.
    EXPECT_TRUE(f.Prompts.Shown.isEmpty()) << f.Prompts.Texts().join(u'|').toStdString();

    // The window cannot be made smaller than 465 x 480.
    form.resize(200, 200);
    // MinWidth and MinHeight are the limits the form keeps when resized.
    EXPECT_GE(form.width(), TMainForm::MinWidth);
    EXPECT_GE(form.height(), TMainForm::MinHeight);
}

TEST(TMainForm, HandlersWriteTheRecordAtOnce)
{
    TMainFormFixture f;
    PrepareTwoSets(f);
    TMainForm &form = f.Create();
    TMainControls &c = form.Controls();
    TMainActions &a = form.Actions();

    struct TCase
    {
        const char *Name;
        std::function<void()> Change;
        std::function<bool(TBackupFile &)> Stored;
    };
    // Each case makes one change through a control or an action and reads the record straight
    // after, without saving or reloading. The cases run in order on the same form, so each click
    // flips a value PrepareTwoSets turned on; the background case expects that option on before.
    const TCase cases[] = {
        {"max count", [&] { c.SpinEdit1->setValue(7); }, [](TBackupFile &r) { return r.MaxCount() == 7; }},
        {"destination", [&] { c.EditDestDir->setText(QStringLiteral("/mnt/sicherung")); },
         [](TBackupFile &r) { return r.DestDir() == u"/mnt/sicherung"; }},
        {"ftp", [&] { c.CheckBoxFTP->click(); }, [](TBackupFile &r) { return r.UseFTP(); }},
        {"sub dirs", [&] { c.CheckBoxSubDirs->click(); }, [](TBackupFile &r) { return !r.SubDirs(); }},
        {"query", [&] { c.CheckBoxBackupQuery->click(); }, [](TBackupFile &r) { return !r.BackupQuery(); }},
        {"recycler", [&] { c.CheckBoxIncludeRecycler->click(); }, [](TBackupFile &r) { return !r.IncludeRecycler(); }},
        {"compression", [&] { a.Minimal1->trigger(); }, [](TBackupFile &r) { return r.Compression() == 1; }},
        {"log detail", [&] { a.OhneDetails1->trigger(); }, [](TBackupFile &r) { return r.LogDetail() == 1; }},
        {"test", [&] { a.ActionTest->trigger(); }, [](TBackupFile &r) { return r.Test(); }},
        {"background", [&] { a.ActionBackgroundBackup->trigger(); },
         [](TBackupFile &r) { return !r.BackgroundBackup(); }},
        {"auto shutdown", [&] { a.ActionAutoShutdown->trigger(); }, [](TBackupFile &r) { return !r.AutoShutdown(); }},
        {"priority", [&] { a.ActionPrioHoch->trigger(); }, [](TBackupFile &r) { return r.Priority() == 128; }},
        {"source removed",
         [&] {
             // Deleting the selected first row, /daten/briefe, leaves only /daten/fotos.
             form.SourceList().ListView()->topLevelItem(0)->setSelected(true);
             a.Loeschen1->trigger();
         },
         [](TBackupFile &r) { return r.SourceList() == QStringList{QStringLiteral("/daten/fotos")}; }},
    };
    for (const TCase &c2 : cases) {
        c2.Change();
        EXPECT_TRUE(c2.Stored(*f.Record())) << c2.Name;
    }
    EXPECT_TRUE(f.Prompts.Shown.isEmpty()) << f.Prompts.Texts().join(u'|').toStdString();
    // The new priority 128 is stored, but the run's priority class stays at 32 because no backup
    // is running.
    EXPECT_EQ(form.Run().Priority().PriorityClass(), 32); // no run: stored, not applied
}

TEST(TMainForm, QuestionsAndRefusalsOfTheHandlers)
{
    TMainFormFixture f;
    PrepareTwoSets(f);
    TMainForm &form = f.Create();
    TMainControls &c = form.Controls();
    TMainActions &a = form.Actions();

    // Delete after backup: asked, "&Nein" leaves it off; "&Ja" turns it on; unticking asks nothing.
    f.Prompts.Answers = {pbNo, pbYes};
    c.CheckBoxMovefiles->click();
    EXPECT_FALSE(c.CheckBoxMovefiles->isChecked());
    EXPECT_FALSE(f.Record()->MoveFiles());
    c.CheckBoxMovefiles->click();
    EXPECT_TRUE(f.Record()->MoveFiles());
    c.CheckBoxMovefiles->click();
    EXPECT_FALSE(f.Record()->MoveFiles());
    // Only the two ticks asked; unticking added no prompt.
    ASSERT_EQ(f.Prompts.Shown.size(), 2);
    EXPECT_EQ(f.Prompts.Shown[0].Text,
              QStringLiteral("Sollen sämtliche Dateien nach erfolgreicher Sicherung gelöscht werden?"));
    EXPECT_EQ(f.Prompts.Shown[0].HelpTopic, 213);
    EXPECT_EQ(f.Prompts.Shown[0].Buttons, unsigned(pbYes | pbNo | pbHelp));
    EXPECT_EQ(f.Prompts.Shown[0].DefaultButton, unsigned(pbNo)); // a reflex Enter must not switch deleting on

    // A spanned backup on a fixed disk is refused with the record's message.
    c.CheckBoxSpan->setEnabled(true);
    c.CheckBoxSpan->click();
    EXPECT_FALSE(c.CheckBoxSpan->isChecked());
    EXPECT_EQ(f.Prompts.Shown.last().Text,
              QStringLiteral("Datenträgerübergreifende Sicherungen können nur auf Wechsellaufwerken angelegt werden."));

    // A backup file name with a path is refused; the name stays.
    f.Dialogs.Answers = {QStringLiteral("a:b")};
    a.ActionBackupFilename->trigger();
    EXPECT_EQ(f.Prompts.Shown.last().Kind, TPromptKind::Error);
    EXPECT_EQ(f.Prompts.Shown.last().Text,
              QStringLiteral("Der Dateiname darf keine Pfadangaben oder ungültige Sonderzeichen enthalten"));
    // The name stays "B", the value it had before.
    EXPECT_EQ(f.Record()->BackupFilename(), QStringLiteral("B"));
    f.Dialogs.Answers = {QStringLiteral("Sicherung")};
    a.ActionBackupFilename->trigger();
    EXPECT_EQ(f.Record()->BackupFilename(), QStringLiteral("Sicherung"));
    EXPECT_EQ(f.Dialogs.Titles.last(), QStringLiteral("Backupdateiname"));

    // Sizes: the warning, then the setting.
    a.Dateigre1->trigger();
    EXPECT_TRUE(f.Prompts.Shown.last().Text.startsWith(QStringLiteral("Die Ermittlung der Dateigröße")));
    EXPECT_TRUE(f.Record()->ShowFileSize());
    a.Dateigre1->trigger();
    EXPECT_FALSE(f.Record()->ShowFileSize());

    // Autostart: "-h", then "-h -c"; switching it off removes the entry and the exit.
    a.automatischmitWindowsstarten1->trigger();
    EXPECT_TRUE(a.ActionAutoBeenden->isEnabled());
    // The autostart command is the program path with -h, and the exit option adds -c. That option
    // is enabled only while autostart is on, and switching autostart off unchecks it.
    EXPECT_EQ(f.Autostart.Command().value_or(QString()), QStringLiteral("/opt/quarvo/quarvo-backup -h"));
    a.ActionAutoBeenden->trigger();
    EXPECT_EQ(f.Autostart.Command().value_or(QString()), QStringLiteral("/opt/quarvo/quarvo-backup -h -c"));
    a.automatischmitWindowsstarten1->trigger();
    EXPECT_FALSE(f.Autostart.Command().has_value());
    EXPECT_FALSE(a.ActionAutoBeenden->isChecked());
    EXPECT_FALSE(a.ActionAutoBeenden->isEnabled());

    // Temporary folder and destination by dialog.
    f.Dialogs.Answers = {QStringLiteral("/var/tmp"), QStringLiteral("/srv/ziel")};
    a.TempVerzeichnis1->trigger();
    c.ButtonDest->click();
    EXPECT_EQ(f.Record()->TempDir(), QStringLiteral("/var/tmp"));
    // The destination field shows what the handler stored.
    EXPECT_EQ(c.EditDestDir->text(), f.Record()->DestDir());
    EXPECT_EQ(f.Dialogs.Titles.mid(f.Dialogs.Titles.size() - 2),
              (QStringList{QStringLiteral("temporäres Verzeichnis auswählen:"),
                           QStringLiteral("Zielverzeichnis auswählen:")}));
}

TEST(TMainForm, SourcesByDialogAndDropAreAddedOnce)
{
    TMainFormFixture f;
    PrepareTwoSets(f);
    TMainForm &form = f.Create();
    TMainActions &a = form.Actions();
    // Three answers, used in order by two folder dialogs and one file dialog.
    f.Dialogs.Answers = {QStringLiteral("/DATEN/Briefe"), QStringLiteral("/daten/neu"), QStringLiteral("/etc/hosts")};
    a.ActionAddSourceDir->trigger();
    a.ActionAddSourceDir->trigger();
    a.ActionAddSourceFile->trigger();
    EXPECT_EQ(f.Dialogs.Titles,
              (QStringList{QStringLiteral("Quellverzeichnis hinzufügen:"),
                           QStringLiteral("Quellverzeichnis hinzufügen:"), QStringLiteral("Quelldateien hinzufügen")}));
    // The dialogs start in the user's home, then where the user chose last; never in the settings folder.
    EXPECT_EQ(f.Dialogs.Starts,
              (QStringList{QDir::homePath(), QStringLiteral("/DATEN/Briefe"), QStringLiteral("/daten/neu")}));
    auto *view = form.SourceList().ListView();
    for (const QString &path : {QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/a")})
        view->OnDropFile(*view, path);
    // The stored list comes out sorted and without duplicates. /a dropped twice gives one entry,
    // and "/DATEN/Briefe" matches the stored "/daten/briefe" when case is ignored, so it is not
    // added.
    EXPECT_EQ(f.Record()->SourceList(), (QStringList{QStringLiteral("/a"), QStringLiteral("/b"),
                                                     QStringLiteral("/daten/briefe"), QStringLiteral("/daten/fotos"),
                                                     QStringLiteral("/daten/neu"), QStringLiteral("/etc/hosts")}));
    EXPECT_TRUE(form.TimerBackup()->isActive()); // running again after the dialogs
}

TEST(TMainForm, ASourceWithTheListSeparatorIsRefusedWithAMessage)
{
    TMainFormFixture f;
    PrepareTwoSets(f);
    TMainForm &form = f.Create();
    const QStringList before = f.Record()->SourceList();
    // A path containing "|" is refused whether it comes from the folder dialog, the file dialog or
    // a drop. Each attempt gets its own error, and neither the record nor the view changes.
    f.Dialogs.Answers = {QStringLiteral("/daten/Musik|Hörspiele"), QStringLiteral("/daten/a|b.txt")};
    form.Actions().ActionAddSourceDir->trigger();
    form.Actions().ActionAddSourceFile->trigger();
    TListViewExt *view = form.SourceList().ListView();
    ASSERT_NE(view, nullptr);
    view->OnDropFile(*view, QStringLiteral("/daten/x|y"));
    EXPECT_EQ(f.Record()->SourceList(), before);
    EXPECT_EQ(form.SourceList().Strings(), before);
    ASSERT_EQ(f.Prompts.Shown.size(), 3) << f.Prompts.Texts().join(u'|').toStdString();
    for (const TPrompt &shown : f.Prompts.Shown) {
        EXPECT_EQ(shown.Kind, TPromptKind::Error);
        EXPECT_TRUE(shown.Text.contains(QStringLiteral("enthält das Zeichen \"|\""))) << shown.Text.toStdString();
    }
}

TEST(TMainForm, BackupSetMenuActionsAndTheirMessages)
{
    TMainFormFixture f;
    PrepareTwoSets(f);
    TMainForm &form = f.Create();
    TMainActions &a = form.Actions();

    f.Dialogs.Answers = {QStringLiteral("Fotos")};
    a.ActionNewBackupSet->trigger();
    // FirstSetEntry skips the command entries and the separator, so only set names are compared.
    EXPECT_EQ(Captions(form.BackupSetMenu()).mid(TBackupSetMenu::FirstSetEntry),
              (QStringList{QStringLiteral("Default"), QStringLiteral("Archiv"), QStringLiteral("Fotos")}));
    EXPECT_TRUE(form.SetMenu().SetEntries().at(2)->isChecked());
    EXPECT_TRUE(form.Controls().EditDestDir->text().isEmpty());
    EXPECT_TRUE(form.SourceList().Strings().isEmpty());
    // A new set becomes current, starts empty and gets the default interval.
    EXPECT_EQ(f.Record()->IntervalOf(QStringLiteral("Fotos")), DefaultInterval());

    // Name checks ignore case, so "archiv" clashes with "Archiv". An empty name for a new set and
    // a cancelled copy dialog each get their own error.
    const struct
    {
        QAction *Action;
        std::optional<QString> Answer;
        const char16_t *Message;
    } failures[] = {
        {a.ActionNewBackupSet, QStringLiteral("archiv"), u"Der Satz \"archiv\" existiert schon"},
        {a.ActionNewBackupSet, QString(), u"\"\" ist kein gültiger Name"},
        {a.ActionCopyBackupSet, std::nullopt, u"Der neue Satz muss einen Namen haben"},
        {a.ActionCopyBackupSet, QStringLiteral("Default"), u"Der Satz \"Default\" existiert schon"},
    };
    for (const auto &c : failures) {
        f.Dialogs.Answers = {c.Answer};
        const qsizetype shown = f.Prompts.Shown.size();
        c.Action->trigger();
        ASSERT_EQ(f.Prompts.Shown.size(), shown + 1) << QString::fromUtf16(c.Message).toStdString();
        EXPECT_EQ(f.Prompts.Shown.last().Text, QString::fromUtf16(c.Message));
        EXPECT_EQ(f.Prompts.Shown.last().Kind, TPromptKind::Error);
    }
    // None of the failures changes the current set, which is still Fotos.
    EXPECT_EQ(form.BackupFile().CurrentSet(), QStringLiteral("Fotos"));

    // Renaming cancelled keeps the name; renaming Default to Alt lists Alt last.
    form.SetMenu().SetEntries().at(0)->trigger();
    // nullopt cancels the first rename. The second renames Default to Alt, which then moves to the
    // end of the list.
    f.Dialogs.Answers = {std::nullopt, QStringLiteral("Alt")};
    a.ActionRenameBackupSet->trigger();
    EXPECT_EQ(f.Record()->SetNameList().first(), QStringLiteral("Default"));
    a.ActionRenameBackupSet->trigger();
    EXPECT_EQ(Captions(form.BackupSetMenu()).mid(TBackupSetMenu::FirstSetEntry),
              (QStringList{QStringLiteral("Archiv"), QStringLiteral("Fotos"), QStringLiteral("Alt")}));
    // Renaming keeps the set's two sources.
    EXPECT_EQ(form.SourceList().Strings().size(), 2);

    // Copying takes everything along, and the copy becomes current.
    f.Dialogs.Answers = {QStringLiteral("Kopie")};
    a.ActionCopyBackupSet->trigger();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quarvo Backup 3.1.0.8 Satz: Kopie"));
    EXPECT_EQ(form.BackupFile().SourceList().size(), 2);
    EXPECT_EQ(form.SourceList().Strings().size(), 2);

    // Deleting asks first; Cancel keeps the set, OK deletes it and the first set becomes current.
    f.Prompts.Answers = {pbCancel, pbOK};
    a.ActionDeleteBackupSet->trigger();
    EXPECT_TRUE(f.Record()->SetExists(QStringLiteral("Kopie")));
    EXPECT_EQ(f.Prompts.Shown.last().Text, QStringLiteral("Der Backupsatz Kopie wird gelöscht!"));
    EXPECT_EQ(f.Prompts.Shown.last().Kind, TPromptKind::Warning);
    a.ActionDeleteBackupSet->trigger();
    EXPECT_FALSE(f.Record()->SetExists(QStringLiteral("Kopie")));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quarvo Backup 3.1.0.8 Satz: Archiv"));

    // The last set cannot go.
    f.Prompts.Answers = {pbOK, pbOK, pbOK};
    // Three sets remain: Archiv, Fotos and Alt. Three OKs delete two of them and the third delete
    // is refused, leaving one set.
    a.ActionDeleteBackupSet->trigger();
    a.ActionDeleteBackupSet->trigger();
    a.ActionDeleteBackupSet->trigger();
    EXPECT_EQ(f.Prompts.Shown.last().Text, QStringLiteral("Der letzte Satz kann nicht gelöscht werden"));
    EXPECT_EQ(f.Record()->SetCount(), 1);
}

TEST(TMainForm, TrayMenusAndDoubleClick)
{
    TMainFormFixture f;
    PrepareTwoSets(f);
    TMainForm &form = f.Create();
    // Without explicit Arguments the form starts with -h, so it starts hidden.
    EXPECT_TRUE(form.Hidden());
    EXPECT_EQ(form.TrayMenu(), form.PopupMenu1());
    EXPECT_EQ(
        Captions(form.PopupMenu1()),
        (QStringList{QStringLiteral("Fenster &wiederherstellen"), QStringLiteral("Fenster &minimieren"),
                     QStringLiteral("-"), QStringLiteral("Info..."), QStringLiteral("-"), QStringLiteral("&Beenden")}));
    EXPECT_EQ(form.PopupMenu1()->defaultAction(), form.Actions().ActionShowWindow);
    EXPECT_EQ(Captions(form.PopupMenuBackup()),
              (QStringList{QStringLiteral("Fenster &wiederherstellen"), QStringLiteral("Fenster &minimieren"),
                           QStringLiteral("-"), QStringLiteral("Priorität"), QStringLiteral("Backup &Abbrechen")}));
    // The fourth entry of the run's menu is the priority submenu.
    EXPECT_EQ(Captions(form.PopupMenuBackup()->actions().at(3)->menu()),
              (QStringList{QStringLiteral("&Echtzeit"), QStringLiteral("&Hoch"), QStringLiteral("&Normal"),
                           QStringLiteral("N&iedrig")}));
    EXPECT_FALSE(form.Actions().ActionHidewindow->isEnabled());
    EXPECT_TRUE(form.Actions().ActionShowWindow->isEnabled());

    // A double click toggles between shown and hidden, and the hide action is enabled only while
    // the window is shown.
    form.TrayDoubleClick();
    EXPECT_FALSE(form.Hidden());
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Actions().ActionHidewindow->isEnabled());
    form.TrayDoubleClick();
    EXPECT_TRUE(form.Hidden());
    EXPECT_FALSE(form.isVisible());

    // Balloons are cut to the lengths the tray takes.
    form.RunView().ShowTrayBalloon(1, 1000, QString(70, u'T'), QString(300, u'x'));
    // The title is cut from 70 to 63 characters, the text from 300 to 255, and the tip from 150 to
    // 127.
    EXPECT_EQ(form.TrayIcon().LastBalloon().Title.size(), 63);
    EXPECT_EQ(form.TrayIcon().LastBalloon().Text.size(), 255);
    form.RunView().SetTrayTip(QString(150, u't'), TTrayIcon::RunImage);
    EXPECT_EQ(form.TrayIcon().Tip().size(), 127);
}

TEST(TMainForm, WithoutATrayHidingMinimises)
{
    TMainFormFixture f;
    // With no tray, hiding the window minimises it instead.
    f.Tray = false;
    PrepareTwoSets(f);
    TMainForm &form = f.Create();
    form.SetHidden(false);
    form.ActionHidewindowExecute();
    EXPECT_TRUE(form.Hidden());
    EXPECT_TRUE(form.isMinimized());
    form.RunView().ShowTrayBalloon(1, 1000, QStringLiteral("Titel"), QStringLiteral("Text")); // goes nowhere, quietly
    EXPECT_TRUE(form.FormCloseQuery());                                                       // hidden: no question
    EXPECT_TRUE(f.Prompts.Shown.isEmpty());
}

TEST(TMainForm, CloseQueryAnswers)
{
    TMainFormFixture f;
    PrepareTwoSets(f);
    TMainForm &form = f.Create();
    form.SetHidden(false);

    f.Prompts.Answers = {pbYes};
    // close returns false: Yes keeps the program running minimised, so the window is only hidden.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.Hidden());
    EXPECT_EQ(f.Prompts.Shown.last().Text, QStringLiteral("Soll die Anwendung weiter minimiert ausgeführt werden?"));
    EXPECT_EQ(f.Prompts.Shown.last().Buttons, unsigned(pbYes | pbNo | pbCancel | pbHelp));
    EXPECT_EQ(f.Prompts.Shown.last().HelpTopic, 207);

    form.SetHidden(false);
    // Cancel keeps the window shown, and the program is not ended.
    f.Prompts.Answers = {pbCancel};
    EXPECT_FALSE(form.close());
    EXPECT_FALSE(form.Hidden());
    EXPECT_EQ(f.Terminated, 0);

    f.Prompts.Answers = {pbNo};
    EXPECT_TRUE(form.QueryEndSession()); // the end of the session asks the same
    // Three questions so far, one for each close or session-end attempt.
    EXPECT_EQ(f.Prompts.Shown.size(), 3);

    // Hidden: "&Beenden" of the tray ends the program without a question.
    form.SetHidden(true);
    form.Actions().Beenden2->trigger();
    EXPECT_EQ(f.Terminated, 1);
    EXPECT_EQ(f.Prompts.Shown.size(), 3);
}

TEST(TMainForm, AfterAFailedShutdownTheWindowClosesWithoutAsking)
{
    TMainFormFixture f;
    PrepareTwoSets(f);
    f.Shutdown.Succeeds = false;
    TMainForm &form = f.Create();
    form.SetHidden(false);
    // After the failed shutdown, close succeeds without a question and ends the program exactly
    // once.
    EXPECT_THROW(form.ShutdownWindows(), EQuarvoError);
    EXPECT_EQ(f.Shutdown.Calls, 1);
    EXPECT_TRUE(form.close());
    EXPECT_EQ(f.Terminated, 1);
    EXPECT_TRUE(f.Prompts.Shown.isEmpty());
}

TEST(TMainForm, CommandLineHiddenShownAndExit)
{
    {
        TMainFormFixture f;
        PrepareTwoSets(f);
        // With only the program name on the command line, the window is shown.
        f.Arguments = {QStringLiteral("quarvo-backup")};
        TMainForm &form = f.Create();
        EXPECT_FALSE(form.Hidden());
        EXPECT_TRUE(form.isVisible());
    }
    {
        TMainFormFixture f;
        PrepareTwoSets(f);
        // -h hides the window and -c requests exit; nothing ends before the timer's next pass.
        f.Arguments = {QStringLiteral("quarvo-backup"), QStringLiteral("-h"), QStringLiteral("-c")};
        TMainForm &form = f.Create();
        EXPECT_TRUE(form.Hidden());
        EXPECT_TRUE(form.ExitRequested());
        EXPECT_EQ(f.Terminated, 0);
        form.TimerBackupTimer(); // the next pass ends the program
        EXPECT_EQ(f.Terminated, 1);
        EXPECT_TRUE(f.Prompts.Shown.isEmpty());
    }
}

TEST(TMainForm, MissingHelpIsReportedButTheCommandLineAndFirstRunStillApply)
{
    TMainFormFixture f;
    f.Location = 0; // no settings file yet
    f.HelpFile = f.Dir.filePath(QStringLiteral("Hilfe/QuarvoBackup.html"));
    f.Arguments = {QStringLiteral("quarvo-backup"), QStringLiteral("-c")};
    int wizards = 0;
    // The lookup also tries the working folder; here it holds no help.
    const QString cwd = QDir::currentPath();
    // The working folder is switched only around FormCreate and restored afterwards, because the
    // help lookup also tries it.
    QDir::setCurrent(f.Dir.path());
    // The form is built and FormCreate is called by hand, so that OnWizard is in place before
    // creation starts the first-run wizard.
    f.Form = std::make_unique<TMainForm>(f.Services());
    f.Form->OnWizard = [&] { ++wizards; };
    f.Form->FormCreate();
    QDir::setCurrent(cwd);
    // Exactly one prompt, the missing-help message. Its text starts with a carriage return after
    // the message and names the expected path.
    ASSERT_EQ(f.Prompts.Shown.size(), 1);
    EXPECT_TRUE(f.Prompts.Shown[0].Text.startsWith(QStringLiteral("Hilfe-Datei nicht gefunden\r")));
    EXPECT_TRUE(f.Prompts.Shown[0].Text.contains(f.HelpFile + QLatin1Char('\r')));
    // -c still applies, and without -h the window stays shown. The first run starts the wizard
    // once and writes the settings file into the common folder.
    EXPECT_TRUE(f.Form->ExitRequested());
    EXPECT_FALSE(f.Form->Hidden());
    EXPECT_EQ(wizards, 1);
    EXPECT_TRUE(QFile::exists(f.Common() + QStringLiteral("Backup.ini")));
}

TEST(TMainForm, HelpTopicsOpenFromF1AndContents)
{
    TMainFormFixture f;
    PrepareTwoSets(f);
    TMainForm &form = f.Create();
    // Help is bound, and Contents opens topic 100.
    EXPECT_TRUE(f.Help.Bound());
    form.Actions().HelpContents1->trigger();
    EXPECT_EQ(f.Topics, QList<int>{100});
    // Every topic the window names has its page.
    QList<int> topics;
    // Every object with a non-zero help topic must have a page named after the topic number, with
    // .html, next to the index file.
    for (const QObject *o : form.findChildren<QObject *>())
        if (TMainActions::HelpTopic(o) != 0)
            topics << TMainActions::HelpTopic(o);
    const QDir pages = QFileInfo(f.Help.IndexFile()).dir();
    for (int topic : topics)
        EXPECT_TRUE(pages.exists(QString::number(topic) + QStringLiteral(".html"))) << topic;
}

TEST(TMainForm, MovingTheSettingsBetweenUsersAndAllUsers)
{
    TMainFormFixture f;
    PrepareTwoSets(f);
    TMainForm &form = f.Create();
    TMainActions &a = form.Actions();
    a.angemeldeterBenutzer1->trigger();
    // As the test reads it, location 2 is the logged-in user and 1 is all users. The settings file
    // moves into the user's folder, and the set still loads.
    EXPECT_EQ(f.Location, 2);
    EXPECT_TRUE(QFile::exists(f.User() + QStringLiteral("Backup.ini")));
    EXPECT_TRUE(a.angemeldeterBenutzer1->isChecked());
    EXPECT_EQ(form.BackupFile().FileName(), f.User() + QStringLiteral("Backup.ini"));
    EXPECT_EQ(form.SourceList().Strings().size(), 2);
    a.angemeldeterBenutzer1->trigger(); // already in effect: nothing happens
    EXPECT_EQ(f.Location, 2);
    a.AlleBenutzer1->trigger();
    EXPECT_EQ(f.Location, 1);
    EXPECT_TRUE(a.AlleBenutzer1->isChecked());
    // The timer runs again after the move.
    EXPECT_TRUE(form.TimerBackup()->isActive());
}

namespace {

// As with WriteFile, the ASSERT returns only from this helper.
void WriteText(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A small real tree in two folders and a set that backs it up into "ziel".
void PrepareTree(TMainFormFixture &f)
{
    WriteText(f.Dir.filePath(QStringLiteral("quelle/Briefe/a.txt")), QByteArray(3000, 'a'));
    WriteText(f.Dir.filePath(QStringLiteral("quelle/Briefe/b.txt")), "Grüße");
    WriteText(f.Dir.filePath(QStringLiteral("quelle/Fotos/c.dat")), QByteArray(50000, 'c'));
    QDir().mkpath(f.Dir.filePath(QStringLiteral("ziel")));
    auto r = f.Record();
    // The set Montag includes subfolders, so both Briefe and Fotos below quelle are backed up.
    r->SelectSet(QStringLiteral("Montag"));
    r->SetSourceList({f.Dir.filePath(QStringLiteral("quelle"))});
    r->SetDestDir(f.Dir.filePath(QStringLiteral("ziel")));
    r->SetSubDirs(true);
    r->SetLogDetail(2);
}

// -Z1 lists only entry names, one per line. If unzip fails to start, the output is empty, which
// fails the later contains checks.
QString UnzipList(const QString &archive)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive});
    unzip.waitForFinished(30000);
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

} // namespace

TEST(TMainForm, AManualBackupThroughTheWindow)
{
    TMainFormFixture f;
    PrepareTree(f);
    // Test mode is on, so the run also has a test phase, whose folder rows are checked below.
    f.Record()->SetTest(true);
    f.Arguments = {QStringLiteral("quarvo-backup")};
    TMainForm &form = f.Create();
    ASSERT_EQ(form.BackupFile().CurrentSet(), QStringLiteral("Montag"));
    form.Actions().ActionExecBackup->trigger();

    // The set's first archive is B0000.zip in the destination, and it is checked straight after
    // the trigger returns.
    const QString archive = f.Dir.filePath(QStringLiteral("ziel/B0000.zip"));
    ASSERT_TRUE(QFile::exists(archive)) << f.Prompts.Texts().join(u'|').toStdString();
    const QString entries = UnzipList(archive);
    EXPECT_TRUE(entries.contains(QStringLiteral("Briefe/b.txt"))) << entries.toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("Fotos/c.dat"))) << entries.toStdString();
    // The archive also holds the settings file Backup.ini.
    EXPECT_TRUE(entries.contains(QStringLiteral("Backup.ini"))) << entries.toStdString();
    EXPECT_TRUE(f.Prompts.Shown.isEmpty()) << f.Prompts.Texts().join(u'|').toStdString();

    // The status window: start and destination, one closed row per folder, the end; then "S&chliessen".
    TStatusForm &status = form.StatusForm();
    EXPECT_TRUE(status.isVisible());
    QStringList rows;
    for (int i = 0; i < status.RowCount(); ++i)
        rows << status.RowText(i).mid(9);
    EXPECT_EQ(rows.first(), QStringLiteral("Start Backup"));
    EXPECT_EQ(rows.at(1), QStringLiteral("Sicherung nach ") + f.Dir.filePath(QStringLiteral("ziel")));
    EXPECT_EQ(status.RowImage(1), 3);
    EXPECT_TRUE(rows.filter(QStringLiteral("Briefe (2 Datei(en))")).size() >= 1) << rows.join(u'|').toStdString();
    // Rows of the test phase show their folders as those of the compression do: whole, from the leading "/".
    const QStringList folderRows = rows.filter(QStringLiteral(" Datei(en))"));
    // At least four folder rows: the two folders in each of the two phases.
    EXPECT_GE(folderRows.size(), 4) << rows.join(u'|').toStdString();
    for (const QString &row : folderRows)
        EXPECT_TRUE(row.startsWith(u'/')) << row.toStdString();
    EXPECT_EQ(rows.last(), QStringLiteral("Backup beendet"));
    EXPECT_EQ(status.RowImage(status.RowCount() - 1), 1);
    EXPECT_EQ(status.ButtonState(), 1);
    EXPECT_EQ(status.ProgressBar()->value(), status.ProgressBar()->minimum());

    // The window is usable again, the set remembers the backup, the log is in the settings folder.
    EXPECT_TRUE(form.Actions().ActionExecBackup->isEnabled());
    EXPECT_FALSE(form.Actions().ActionCancelBackup->isEnabled());
    EXPECT_TRUE(form.Controls().ListView1->isEnabled());
    EXPECT_EQ(form.TrayMenu(), form.PopupMenu1());
    EXPECT_EQ(form.TrayIcon().LastBalloon().Title, QStringLiteral("Backup beendet"));
    EXPECT_EQ(form.TrayIcon().Tip(), QStringLiteral("Quarvo Backup"));
    // The last backup time equals the fixture clock's value, and the schedule counts from it.
    EXPECT_DOUBLE_EQ(f.Record()->LastBackupOf(QStringLiteral("Montag")), f.Clock.Value);
    EXPECT_TRUE(QFile::exists(f.Common() + QStringLiteral("Backup_Montag.log")));
    EXPECT_TRUE(form.TimerBackup()->isActive());
}

TEST(TMainForm, AFailedRunEndsAsFailedInTheStatusWindowAndTheTray)
{
    TMainFormFixture f;
    PrepareTree(f);
    const QString missing = f.Dir.filePath(QStringLiteral("fehlt"));
    // A destination that does not exist makes the run fail.
    f.Record()->SetDestDir(missing);
    f.Arguments = {QStringLiteral("quarvo-backup")};
    TMainForm &form = f.Create();
    form.Actions().ActionExecBackup->trigger();

    TStatusForm &status = form.StatusForm();
    ASSERT_GT(status.RowCount(), 0);
    const int last = status.RowCount() - 1;
    EXPECT_EQ(status.RowText(last).mid(9), QStringLiteral("Backup fehlgeschlagen"));
    EXPECT_EQ(status.RowImage(last), skError - 1);
    // No row may report success.
    for (int i = 0; i < status.RowCount(); ++i)
        EXPECT_NE(status.RowText(i).mid(9), QStringLiteral("Backup beendet")) << i;
    EXPECT_EQ(form.TrayIcon().LastBalloon().Kind, 3);
    EXPECT_EQ(form.TrayIcon().LastBalloon().Title, QStringLiteral("Backup fehlgeschlagen"));
    EXPECT_EQ(form.TrayIcon().LastBalloon().Text, QStringLiteral("Satz: Montag"));
    ASSERT_FALSE(f.Prompts.Shown.isEmpty());
    // The first prompt is an error naming the missing destination.
    EXPECT_EQ(f.Prompts.Shown.first().Kind, TPromptKind::Error);
    EXPECT_EQ(f.Prompts.Shown.first().Text, QStringLiteral("Zielverzeichnis \"%1\" existiert nicht").arg(missing));
    EXPECT_EQ(status.ButtonState(), 1);
}

TEST(TMainForm, CommandLineRunsANamedSetAndOnlyThat)
{
    // The set name is matched ignoring case. A missing or unknown name runs nothing, and no case
    // shows a prompt.
    const struct
    {
        QStringList Arguments;
        bool Runs;
    } cases[] = {
        {{QStringLiteral("-h"), QStringLiteral("-s"), QStringLiteral("Montag")}, true},
        {{QStringLiteral("-h"), QStringLiteral("-s"), QStringLiteral("montag")}, true},
        {{QStringLiteral("-h"), QStringLiteral("-s")}, false},
        {{QStringLiteral("-h"), QStringLiteral("-s"), QStringLiteral("Unbekannt")}, false},
    };
    for (const auto &c : cases) {
        TMainFormFixture f;
        PrepareTree(f);
        f.Arguments = QStringList{QStringLiteral("quarvo-backup")} + c.Arguments;
        TMainForm &form = f.Create();
        // Whether the first archive exists shows whether the run took place.
        EXPECT_EQ(QFile::exists(f.Dir.filePath(QStringLiteral("ziel/B0000.zip"))), c.Runs)
            << c.Arguments.join(u' ').toStdString();
        EXPECT_TRUE(form.Hidden());
        // An automatic run in the background ends with the status window hidden.
        EXPECT_FALSE(form.StatusForm().isVisible());
        EXPECT_TRUE(f.Prompts.Shown.isEmpty()) << f.Prompts.Texts().join(u'|').toStdString();
        if (!c.Runs)
            continue;
        // The set runs under its stored spelling, whatever the command line typed: its log is the one the log
        // viewer shows, and its entry is the checked one.
        EXPECT_EQ(form.BackupFile().CurrentSet(), QStringLiteral("Montag"));
        EXPECT_TRUE(QFile::exists(f.Common() + QStringLiteral("Backup_Montag.log")));
        EXPECT_FALSE(QFile::exists(f.Common() + QStringLiteral("Backup_montag.log")));
        QStringList checked;
        for (QAction *entry : form.SetMenu().SetEntries())
            if (entry->isChecked())
                checked << entry->text();
        EXPECT_EQ(checked, QStringList(QStringLiteral("Montag")));
    }
}

TEST(TMainForm, MenuAccessKeysComeFirstAndCtrlAStartsTheWizardFromTheDestinationField)
{
    TMainFormFixture f;
    PrepareTwoSets(f);
    f.Arguments = {QStringLiteral("quarvo-backup")};
    TMainForm &form = f.Create();
    int wizards = 0;
    form.OnWizard = [&] { ++wizards; };
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    // "&Aktionen" and "max. &Anzahl Backupdateien" share Alt+A: the menu opens, on every press (Qt takes turns
    // among equal keys), and the count field never gets the focus.
    for (int press = 0; press < 3; ++press) {
        form.Controls().EditDestDir->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
        ASSERT_NE(form.menuBar()->activeAction(), nullptr) << press;
        EXPECT_EQ(form.menuBar()->activeAction()->text(), QStringLiteral("&Aktionen")) << press;
        EXPECT_NE(QApplication::focusWidget(), form.Controls().SpinEdit1) << press;
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        // Clearing the active action resets the menu bar before the next press.
        form.menuBar()->setActiveAction(nullptr);
    }

    // The destination field has the focus; Ctrl+A starts the wizard there rather than selecting its text.
    form.Controls().EditDestDir->setText(QStringLiteral("/daten/ziel"));
    form.Controls().EditDestDir->setFocus();
    QTest::keyClick(form.Controls().EditDestDir, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(wizards, 1);
    EXPECT_FALSE(form.Controls().EditDestDir->hasSelectedText());
}

TEST(TMainForm, F1OpensTheTopicOfTheControlInUse)
{
    TMainFormFixture f;
    PrepareTwoSets(f);
    f.Arguments = {QStringLiteral("quarvo-backup")};
    TMainForm &form = f.Create();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Topic 213 is also the help topic of the delete-after-backup question.
    const struct
    {
        QWidget *Control;
        int Topic;
    } cases[] = {
        {form.Controls().EditDestDir, 202},
        {form.Controls().SpinEdit1, 203},
        {form.Controls().CheckBoxMovefiles, 213},
        {form.Controls().ListView1, 205},
    };
    for (const auto &c : cases) {
        c.Control->setFocus();
        QTest::keyClick(c.Control, Qt::Key_F1);
        ASSERT_FALSE(f.Topics.isEmpty()) << c.Topic;
        EXPECT_EQ(f.Topics.last(), c.Topic);
    }
}

TEST(TMainForm, ADueSetRunsInTheFirstPassOfTheStartAndAgainOnlyWhenDue)
{
    TMainFormFixture f;
    PrepareTree(f);
    {
        auto r = f.Record();
        r->SelectSet(QStringLiteral("Montag"));
        TInterval daily = NewIntervalTemplate();
        daily.Time = DateTime::EncodeTime(9, 0);
        daily.DailyDays = 0x7F; // every day at 09:00
        r->SetInterval(daily);
        r->SetLastBackup(DateTime::Encode(2024, 3, 4, 9, 0, 5)); // yesterday's run; today's 09:00 was missed
    }
    TMainForm &form = f.Create(); // "-h": hidden, in the background
    const QString archive = f.Dir.filePath(QStringLiteral("ziel/B0000.zip"));
    EXPECT_TRUE(QFile::exists(archive)) << f.Prompts.Texts().join(u'|').toStdString();
    // The run in the first pass stores the clock's time as the last backup.
    EXPECT_DOUBLE_EQ(f.Record()->LastBackupOf(QStringLiteral("Montag")), f.Clock.Value);
    EXPECT_TRUE(form.Hidden());
    EXPECT_FALSE(form.StatusForm().isVisible());
    EXPECT_EQ(form.StatusPanel(0), QStringLiteral("AUTO"));
    // Having run, the panel shows the following day at 09:00, with no complaint about the set.
    EXPECT_EQ(form.StatusPanel(1), QStringLiteral("nächstes Backup: Mittwoch, 6. März 2024 09:00"));

    // Later the same day nothing is due any more.
    f.Clock.Value = DateTime::Encode(2024, 3, 5, 18, 0, 0);
    // TimerBackupTimer is a single scheduler pass, called directly after the clock is moved.
    form.TimerBackupTimer();
    EXPECT_FALSE(QFile::exists(f.Dir.filePath(QStringLiteral("ziel/B0001.zip"))));
    // The next morning it is.
    f.Clock.Value = DateTime::Encode(2024, 3, 6, 9, 0, 1);
    form.TimerBackupTimer();
    // One second after the next 09:00 the set is due again and writes the second archive,
    // B0001.zip.
    EXPECT_TRUE(QFile::exists(f.Dir.filePath(QStringLiteral("ziel/B0001.zip"))));
    EXPECT_TRUE(f.Prompts.Shown.isEmpty()) << f.Prompts.Texts().join(u'|').toStdString();
}

TEST(TMainForm, CancellingARunFromTheStatusWindow)
{
    TMainFormFixture f;
    PrepareTree(f);
    // Thirty files of 20000 bytes make the run long enough to cancel part way through.
    for (int i = 0; i < 30; ++i)
        WriteText(f.Dir.filePath(QStringLiteral("quelle/Viele/%1.dat").arg(i)), QByteArray(20000, char('a' + i % 26)));
    f.Arguments = {QStringLiteral("quarvo-backup")};
    TMainForm &form = f.Create();
    TStatusForm &status = form.StatusForm();
    bool pressed = false;
    // The cancel button is pressed once, from inside the run, at the first progress step while
    // cancelling is still enabled.
    QObject::connect(status.ProgressBar(), &QProgressBar::valueChanged, [&](int value) {
        if (!pressed && value > 0 && form.Actions().ActionCancelBackup->isEnabled()) {
            pressed = true;
            EXPECT_EQ(form.TrayMenu(), form.PopupMenuBackup()); // the run's own tray menu
            status.ButtonCancel->click();
        }
    });
    form.Actions().ActionExecBackup->trigger();
    ASSERT_TRUE(pressed);
    QStringList rows;
    for (int i = 0; i < status.RowCount(); ++i)
        rows << QString::number(status.RowImage(i)) + u' ' + status.RowText(i).mid(9);
    // The status window must list the cancelling message.
    EXPECT_TRUE(rows.contains(QStringLiteral("8 Backup wird abgebrochen..."))) << rows.join(u'|').toStdString();
    EXPECT_THROW(f.Record()->LastBackupOf(QStringLiteral("Montag")), EQuarvoError); // never backed up
    EXPECT_EQ(form.TrayIcon().LastBalloon().Title.isEmpty(), false);
    EXPECT_EQ(status.ButtonState(), 1);
}

TEST(TMainForm, ScheduledSetsWaitWhileAnotherSchedulerHoldsTheSettings)
{
    for (const bool heldElsewhere : {true, false}) {
        TMainFormFixture f;
        PrepareTree(f);
        {
            auto r = f.Record();
            r->SelectSet(QStringLiteral("Montag"));
            TInterval daily;
            daily.IntervalType = itDaily;
            daily.DailyDays = 0x7f;
            r->SetInterval(daily);
            r->SetLastBackup(DateTime::Encode(2024, 3, 1, 0, 0, 0)); // due since days
        }
        // watch holds the settings lock on the same ini path. While it is held, the scheduled run
        // must wait and say so once.
        TSettingsLock watch;
        if (heldElsewhere) {
            ASSERT_TRUE(watch.Acquire(f.IniPath()));
        }
        f.Arguments = {QStringLiteral("quarvo-backup"), QStringLiteral("-h")};
        TMainForm &form = f.Create();
        form.TimerBackupTimer(); // told once, not at every pass
        EXPECT_EQ(QFile::exists(f.Dir.filePath(QStringLiteral("ziel/B0000.zip"))), !heldElsewhere);
        if (heldElsewhere) {
            ASSERT_EQ(f.Prompts.Shown.size(), 1);
            EXPECT_TRUE(f.Prompts.Shown[0].Text.contains(QStringLiteral("führt bereits ein anderes Programm aus")));
        } else {
            EXPECT_TRUE(f.Prompts.Shown.isEmpty()) << f.Prompts.Texts().join(u'|').toStdString();
        }
    }
}
