/*
 * Tests that each entry of the main window's menu bar, list popup and tray menu reaches its own
 * handler, and that the tray's cancel entry stops a running backup. The fixture seeds two backup
 * sets. It swaps dialog execution, web-address opening and file dialogs for recorders. Evidence
 * turns everything new since its previous call into one '|'-joined line: recorded calls, prompts,
 * dialog titles, help topics, program end, visibility, title, status panel, autostart, location
 * and new settings-file lines. Tests call Open, then Evidence once to absorb the start-up state,
 * then trigger entries and inspect each fresh line.
 */
#include "DialogTestSupport.h"
#include "MainFormFixture.h"

#include "ui/common/TListViewExt.h"
#include "ui/main/TMainActions.h"
#include "ui/main/TMainControls.h"
#include "ui/main/TMainDialogActions.h"
#include "ui/main/TStatusForm.h"

#include "platform/EQuarvoError.h"
#include <QAction>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

using namespace QuarvoUiTest;

namespace {

// The entry reached from a menu by its captions, the way the user walks to it.
QAction *Entry(const QList<QAction *> &top, const QStringList &path)
{
    // The search starts at the given top level and descends one submenu per caption, so the path
    // lists captions exactly as the user opens them.
    QList<QAction *> level = top;
    QAction *found = nullptr;
    for (const QString &caption : path) {
        found = nullptr;
        // If two actions in one level share a caption, the later one is kept.
        for (QAction *action : level)
            if (!action->isSeparator() && action->text() == caption)
                found = action;
        // The walk stops at the first caption with no match, so a renamed entry anywhere along the
        // path yields null.
        if (found == nullptr)
            return nullptr;
        // A matched entry without a submenu leaves an empty level, so a path that goes on past a
        // plain entry returns null.
        level = found->menu() != nullptr ? found->menu()->actions() : QList<QAction *>();
    }
    // An empty path returns null, since found is never set.
    return found;
}

// A window whose every way out is watched: each dialog, box, help topic, web address, priority, program end
// and every line of the settings file that changes is written down as evidence.
struct TWiringFixture : TMainFormFixture
{
    // Both sets point at the same source and destination directories, so the "Backup-Satz" menu
    // lists "Zweiter" as a second set to switch to.
    TWiringFixture()
    {
        QDir().mkpath(Dir.filePath(QStringLiteral("ziel")));
        QDir().mkpath(Dir.filePath(QStringLiteral("quelle")));
        auto r = Record();
        // Each source and destination call follows the SelectSet that picks the set it edits, so
        // the order of these lines matters.
        r->SelectSet(QStringLiteral("Haupt"));
        r->SetSourceList({Dir.filePath(QStringLiteral("quelle"))});
        r->SetDestDir(Dir.filePath(QStringLiteral("ziel")));
        r->SelectSet(QStringLiteral("Zweiter"));
        r->SetSourceList({Dir.filePath(QStringLiteral("quelle"))});
        r->SetDestDir(Dir.filePath(QStringLiteral("ziel")));
        // Only the program name is given, so the form starts with no command-line options.
        Arguments = {QStringLiteral("quarvo-backup")};
    }

    // The recorders are installed right after Create and before any entry is triggered, so no
    // modal dialog or browser call escapes the record.
    TMainForm &Open()
    {
        TMainForm &form = Create();
        form.DialogActions().SetFileDialogs(Files);
        form.DialogActions().ExecDialog = [this](QDialog &dialog) {
            Seen << QStringLiteral("Dialog ") + QString::fromLatin1(dialog.metaObject()->className());
            // Returning 0, the value of QDialog::Rejected, lets every dialog end at once as if
            // closed without accepting.
            return 0;
        };
        form.DialogActions().OpenUrl = [this](const QUrl &url) {
            Seen << QStringLiteral("Adresse ") + url.toString();
            return true;
        };
        return form;
    }

    // A missing or unreadable settings file gives an empty list, and empty lines are dropped.
    QStringList IniLines() const
    {
        QFile file(IniPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Everything noticed since the last call, in one line.
    QString Evidence(const TMainForm &form)
    {
        // Seen is copied and then cleared, so each recorded call is reported once.
        QStringList all = Seen;
        Seen.clear();
        // The prompt, title and topic lists only grow; the stored counts mark how far they were
        // already reported, so only entries added since the last call appear.
        for (qsizetype i = PromptsSeen; i < Prompts.Shown.size(); ++i)
            all << QStringLiteral("Meldung ") + Prompts.Shown.at(i).Text;
        PromptsSeen = Prompts.Shown.size();
        for (qsizetype i = TitlesSeen; i < Dialogs.Titles.size(); ++i)
            all << QStringLiteral("Abfrage ") + Dialogs.Titles.at(i);
        TitlesSeen = Dialogs.Titles.size();
        for (qsizetype i = TopicsSeen; i < Topics.size(); ++i)
            all << QStringLiteral("Hilfe %1").arg(Topics.at(i));
        TopicsSeen = Topics.size();
        // Any change in the termination count adds one "Ende", however many terminations happened
        // in between.
        if (Terminated != TerminatedSeen)
            all << QStringLiteral("Ende");
        TerminatedSeen = Terminated;
        // HiddenSeen starts true, so after SetHidden(false) the next call reports "gezeigt".
        if (form.Hidden() != HiddenSeen)
            all << (form.Hidden() ? QStringLiteral("verborgen") : QStringLiteral("gezeigt"));
        HiddenSeen = form.Hidden();
        if (form.windowTitle() != TitleSeen)
            all << form.windowTitle();
        TitleSeen = form.windowTitle();
        if (form.StatusPanel(0) != PanelSeen)
            all << QStringLiteral("Status ") + form.StatusPanel(0);
        PanelSeen = form.StatusPanel(0);
        // Autostart is measured as the number of files in the "autostart" directory; enabling it
        // once turns 0 into "Autostart 1".
        const int autostart = int(QDir(Dir.filePath(QStringLiteral("autostart"))).entryList(QDir::Files).size());
        if (autostart != AutostartSeen)
            all << QStringLiteral("Autostart %1").arg(autostart);
        AutostartSeen = autostart;
        // A missing command counts as an empty string, so removing it is reported as "Start mit "
        // with nothing after it.
        const QString command = Autostart.Command().value_or(QString());
        if (command != CommandSeen)
            all << QStringLiteral("Start mit ") + command;
        CommandSeen = command;
        // LocationSeen starts at 1, so switching to the logged-on user's location reports "Ort 2".
        if (Location != LocationSeen)
            all << QStringLiteral("Ort %1").arg(Location);
        LocationSeen = Location;
        if (!Files.AskedFilter.isEmpty())
            all << QStringLiteral("Dateiauswahl ") + Files.AskedFilter;
        Files.AskedFilter.clear();
        // Lines absent from the previous snapshot are reported in full. For example, changing
        // "Test=1" to "Test=0" reports "Test=0", while a removed line is never reported.
        const QStringList ini = IniLines();
        for (const QString &line : ini)
            if (!IniSeen.contains(line))
                all << line;
        IniSeen = ini;
        return all.join(u'|');
    }

    DialogTest::TScriptedFileDialogs Files;
    QStringList Seen;
    QStringList IniSeen;
    // These starting values must match the form's first state, or the first Evidence call reports
    // differences that no entry caused.
    qsizetype PromptsSeen = 0, TitlesSeen = 0, TopicsSeen = 0;
    int TerminatedSeen = 0;
    bool HiddenSeen = true;
    QString TitleSeen, PanelSeen, CommandSeen;
    int AutostartSeen = 0, LocationSeen = 1;
};

} // namespace

// Every entry of the menu bar, the list's menu and the tray's idle menu, walked to by its captions and chosen
// once: each must reach its own handler, which the evidence it leaves shows.
TEST(TMainMenuWiring, EveryEntryReachesItsHandler)
{
    TWiringFixture f;
    TMainForm &form = f.Open();
    // The wizard hook is replaced by a recorder, so the wizard entry shows up as "Assistent"
    // instead of opening anything.
    form.OnWizard = [&f] { f.Seen << QStringLiteral("Assistent"); };
    form.SetHidden(false);
    // The first call absorbs the start-up state, so each case's line holds only what its own entry
    // caused.
    f.Evidence(form);
    const QList<QAction *> bar = form.menuBar()->actions();
    const QList<QAction *> list = form.findChild<QMenu *>(QStringLiteral("PopupMenuList"))->actions();
    const QList<QAction *> tray = form.TrayMenu()->actions();
    // A current list row is needed for the entries that act on the selected source.
    form.Controls().ListView1->setCurrentItem(form.Controls().ListView1->topLevelItem(0));

    // The cases run in order and share state: restore follows minimize, "Haupt" is deleted before
    // "Zweiter" is chosen, the backup runs before the sources are cleared, and the tray's end
    // entry comes last.
    const struct
    {
        const QList<QAction *> &Menu;
        QStringList Path;
        // Matched as a substring, so the line may hold further evidence.
        QString Evidence; // a part of what the entry leaves behind
    } cases[] = {
        {bar, {u"&Datei"_qs, u"Fenster &minimieren"_qs}, u"verborgen"_qs},
        {tray, {u"Fenster &wiederherstellen"_qs}, u"gezeigt"_qs},
        {tray, {u"Fenster &minimieren"_qs}, u"verborgen"_qs},
        {tray, {u"Fenster &wiederherstellen"_qs}, u"gezeigt"_qs},
        {bar, {u"&Datei"_qs, u"&Assistent..."_qs}, u"Assistent"_qs},
        {bar,
         {u"&Datei"_qs, u"1.x-Einstellungen &importieren"_qs},
         u"Meldung Alle bisherigen Einstellungen werden überschrieben!"_qs},
        {bar, {u"&Datei"_qs, u"&Beenden..."_qs}, u"Meldung Soll die Anwendung weiter minimiert ausgeführt werden?"_qs},
        {bar, {u"Backup-&Satz"_qs, u"&Neuer Backup-Satz..."_qs}, u"Abfrage Neuer Backup-Satz"_qs},
        {bar, {u"Backup-&Satz"_qs, u"&Umbenennen..."_qs}, u"Abfrage Umbenennen"_qs},
        {bar, {u"Backup-&Satz"_qs, u"&Löschen..."_qs}, u"Meldung Der Backupsatz Haupt wird gelöscht!"_qs},
        {bar, {u"Backup-&Satz"_qs, u"&Kopieren..."_qs}, u"Abfrage Kopieren"_qs},
        {bar, {u"Backup-&Satz"_qs, u"Zweiter"_qs}, u"Satz: Zweiter"_qs},
        {bar, {u"&Quelle"_qs, u"Ä&ndern..."_qs}, u"Abfrage Quellverzeichnis ändern:"_qs},
        {bar, {u"&Quelle"_qs, u"&Hinzufügen..."_qs}, u"Abfrage Quellverzeichnis hinzufügen:"_qs},
        {bar, {u"&Quelle"_qs, u"&Datei hinzufügen..."_qs}, u"Abfrage Quelldateien hinzufügen"_qs},
        {list, {u"Ä&ndern..."_qs}, u"Abfrage Quellverzeichnis ändern:"_qs},
        {list, {u"&Hinzufügen..."_qs}, u"Abfrage Quellverzeichnis hinzufügen:"_qs},
        {list, {u"&Datei hinzufügen..."_qs}, u"Abfrage Quelldateien hinzufügen"_qs},
        {bar, {u"&Aktionen"_qs, u"&Protokoll einsehen..."_qs}, u"Dialog TFormProtokoll"_qs},
        {bar, {u"&Aktionen"_qs, u"FTP-&Download..."_qs}, u"Dialog TFTPDownloadDlg"_qs},
        {bar, {u"&Aktionen"_qs, u"&Wiederherstellen..."_qs}, u"Dialog TRestoreDlg"_qs},
        {bar, {u"&Einstellungen"_qs, u"&Intervall..."_qs}, u"Dialog TIntervalDlg"_qs},
        {bar, {u"&Einstellungen"_qs, u"&Kompressionsrate"_qs, u"m&inimal"_qs}, u"Compression=1"_qs},
        {bar, {u"&Einstellungen"_qs, u"&Kompressionsrate"_qs, u"ma&ximal"_qs}, u"Compression=3"_qs},
        {bar, {u"&Einstellungen"_qs, u"&Passwort ändern..."_qs}, u"Dialog TPasswordDlg"_qs},
        {bar, {u"&Einstellungen"_qs, u"Backup&dateiname..."_qs}, u"Abfrage Backupdateiname"_qs},
        {bar, {u"&Einstellungen"_qs, u"&FTP-Einstellungen..."_qs}, u"Dialog TFTPDlgIndy"_qs},
        {bar, {u"&Einstellungen"_qs, u"T&est der Sicherung"_qs}, u"Test=0"_qs},
        {bar, {u"&Einstellungen"_qs, u"&Temp-Verzeichnis..."_qs}, u"Abfrage temporäres Verzeichnis auswählen:"_qs},
        {bar, {u"&Einstellungen"_qs, u"&Auto-Backup"_qs}, u"Status MANU"_qs},
        {bar, {u"&Einstellungen"_qs, u"&Logdatei"_qs, u"mit &Trace"_qs}, u"LogDetail=3"_qs},
        {bar, {u"&Einstellungen"_qs, u"&Logdatei"_qs, u"&keine"_qs}, u"LogDetail=0"_qs},
        {bar, {u"&Einstellungen"_qs, u"automatisch mit &Windows starten"_qs}, u"Autostart 1"_qs},
        // Ends the program after the backup that the log-on started: the autostart entry gains "-c".
        {bar, {u"&Einstellungen"_qs, u"Auto-&Beenden"_qs}, u"Start mit /opt/quarvo/quarvo-backup -h -c"_qs},
        {bar, {u"&Einstellungen"_qs, u"Auto-&Shutdown"_qs}, u"AutoShutdown=1"_qs},
        {bar, {u"&Einstellungen"_qs, u"P&riorität"_qs, u"&Hoch"_qs}, u"PRIORITY=128"_qs},
        {bar, {u"&Einstellungen"_qs, u"P&riorität"_qs, u"N&iedrig"_qs}, u"PRIORITY=64"_qs},
        {bar, {u"&Einstellungen"_qs, u"&Dateigröße anzeigen"_qs}, u"FileSize=1"_qs},
        {bar, {u"&Einstellungen"_qs, u"Sicherung im &Hintergrund"_qs}, u"BackgroundBackup=0"_qs},
        {bar, {u"&Einstellungen"_qs, u"Benutzer-Einstellungen"_qs, u"angemeldeter &Benutzer"_qs}, u"Ort 2"_qs},
        {bar, {u"&Hilfe"_qs, u"I&nhalt"_qs}, u"Hilfe 100"_qs},
        {bar, {u"&Hilfe"_qs, u"&Info..."_qs}, u"Dialog TAboutBox"_qs},
        {tray, {u"Info..."_qs}, u"Dialog TAboutBox"_qs},
        {bar, {u"&Hilfe"_qs, u"Info im &WWW..."_qs}, u"Adresse https://www.quarvo.de/backup"_qs},
        {bar, {u"&Aktionen"_qs, u"Backup au&sführen"_qs}, u"LASTBACKUP=05.03.2024 10:00:00"_qs},
        {bar, {u"&Quelle"_qs, u"&Löschen"_qs}, u"SRCDIRS="_qs},
        {tray, {u"Fenster &minimieren"_qs}, u"verborgen"_qs},
        {tray, {u"&Beenden"_qs}, u"Ende"_qs},
    };
    for (const auto &c : cases) {
        const std::string name = c.Path.join(u" > ").toStdString();
        // Every case starts with the first row current, whatever the previous entry did to the
        // list.
        form.Controls().ListView1->setCurrentItem(form.Controls().ListView1->topLevelItem(0));
        QAction *entry = Entry(c.Menu, c.Path);
        // ASSERT ends the whole test at the first missing or disabled entry, naming its path.
        ASSERT_NE(entry, nullptr) << name;
        ASSERT_TRUE(entry->isEnabled()) << name;
        entry->trigger();
        const QString evidence = f.Evidence(form);
        // On failure the full evidence line is printed, showing where the entry actually went.
        EXPECT_TRUE(evidence.contains(c.Evidence)) << name << ": " << evidence.toStdString();
    }
}

// "Backup &Abbrechen" in the tray's menu during a run cancels the run; it neither only hides nor shows the window.
TEST(TMainMenuWiring, TheTraysCancelEntryCancelsTheRun)
{
    TWiringFixture f;
    // Thirty files of 20000 bytes give the run enough work to emit progress values before it ends.
    for (int i = 0; i < 30; ++i) {
        QFile file(f.Dir.filePath(QStringLiteral("quelle/%1.dat").arg(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(20000, char('a' + i % 26)));
    }
    TMainForm &form = f.Open();
    // The window is hidden, so the tray menu is the way the user reaches the cancel entry.
    form.SetHidden(true);
    TStatusForm &status = form.StatusForm();
    bool chosen = false;
    // Cancellation is chosen at the first positive progress value while the cancel action is
    // enabled. The flag makes sure it is triggered only once.
    QObject::connect(status.ProgressBar(), &QProgressBar::valueChanged, [&](int value) {
        if (chosen || value <= 0 || !form.Actions().ActionCancelBackup->isEnabled())
            return;
        chosen = true;
        QAction *cancel = Entry(form.TrayMenu()->actions(), {QStringLiteral("Backup &Abbrechen")});
        ASSERT_NE(cancel, nullptr);
        ASSERT_TRUE(cancel->isEnabled());
        cancel->trigger();
    });
    // chosen is checked as soon as trigger returns, so the progress signals, and with them the
    // cancel, must happen within this call.
    form.Actions().ActionExecBackup->trigger();
    ASSERT_TRUE(chosen);
    QStringList rows;
    for (int i = 0; i < status.RowCount(); ++i)
        rows << status.RowText(i).mid(9);
    EXPECT_TRUE(rows.contains(QStringLiteral("Backup wird abgebrochen..."))) << rows.join(u'|').toStdString();
    // LastBackupOf throws EQuarvoError for a set with no finished backup, which shows the run did
    // not complete.
    EXPECT_THROW(f.Record()->LastBackupOf(QStringLiteral("Zweiter")), EQuarvoError); // never backed up
    EXPECT_TRUE(form.Hidden());
    // Once the run has ended, the cancel action is disabled again.
    EXPECT_FALSE(form.Actions().ActionCancelBackup->isEnabled());
}
