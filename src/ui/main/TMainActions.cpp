/*
 * Builds every QAction and exclusive QActionGroup of the main window in one constructor, each
 * parented to the QObject passed in. Each entry goes through Make, which turns a TSpec row of
 * object name, category, caption, hint, shortcut and help topic into an action and looks up its
 * icon by the object name. Checkable and Group then add the check behaviour. Help topics live in
 * the dynamic property "helpTopic": SetHelpTopic writes it and HelpTopic reads it back, and
 * TMainControls tags its widgets the same way. Nothing is connected here; handlers attach later to
 * the public pointers.
 */
#include "ui/main/TMainActions.h"

#include "ui/common/TProgramIcons.h"

#include <QAction>
#include <QActionGroup>

namespace {

// One row of the action table, given as UTF-16 literals that Make turns into QString. A Help of 0
// means no topic, and an empty Hint or Shortcut means none is set.
struct TSpec
{
    const char16_t *Name;
    const char16_t *Category;
    const char16_t *Caption;
    const char16_t *Hint;
    QKeySequence Shortcut;
    int Help;
};

// Creates an action parented to owner, so Qt deletes it with the owner. The hint serves as both
// tooltip and status tip, and it is skipped when null or empty, as with the many entries that pass
// u"". The icon is found by object name, so renaming an action changes which icon it gets; a null
// icon leaves the action without one.
QAction *Make(QObject *owner, const TSpec &spec)
{
    auto *action = new QAction(QString::fromUtf16(spec.Caption), owner);
    const QString name = QString::fromUtf16(spec.Name);
    action->setObjectName(name);
    action->setProperty("category", QString::fromUtf16(spec.Category));
    if (spec.Hint != nullptr && *spec.Hint != 0) {
        action->setToolTip(QString::fromUtf16(spec.Hint));
        action->setStatusTip(QString::fromUtf16(spec.Hint));
    }
    if (!spec.Shortcut.isEmpty())
        action->setShortcut(spec.Shortcut);
    TMainActions::SetHelpTopic(action, spec.Help);
    const QIcon icon = TProgramIcons::ActionIcon(name);
    if (!icon.isNull())
        action->setIcon(icon);
    return action;
}

// Marks an action that already exists as checkable and returns the same pointer, so it can wrap
// Make in one expression.
QAction *Checkable(QAction *action)
{
    action->setCheckable(true);
    return action;
}

// Makes each action checkable before adding it, because a QActionGroup only manages checkable
// actions. The group is exclusive by Qt's default, so checking one entry unchecks the others. The
// group is owned by owner, like the actions.
QActionGroup *Group(QObject *owner, std::initializer_list<QAction *> actions)
{
    auto *group = new QActionGroup(owner);
    for (QAction *action : actions) {
        action->setCheckable(true);
        group->addAction(action);
    }
    return group;
}

} // namespace

// A missing property converts to 0, so a null object and an object that was never tagged both
// answer 0.
int TMainActions::HelpTopic(const QObject *object)
{
    return object != nullptr ? object->property("helpTopic").toInt() : 0;
}

// A topic of 0 writes nothing and leaves the property absent; HelpTopic still reads that back as
// 0.
void TMainActions::SetHelpTopic(QObject *object, int topic)
{
    if (topic != 0)
        object->setProperty("helpTopic", topic);
}

TMainActions::TMainActions(QObject *o)
{
    // An empty key sequence for the entries without a shortcut; Make skips it.
    const QKeySequence none;
    ActionAddSourceDir = Make(o, {u"ActionAddSourceDir", u"Quelle", u"&Hinzufügen...", u"Quellverzeichnis hinzufügen",
                                  QKeySequence(Qt::Key_Insert), 205});
    ActionAddSourceFile = Make(o, {u"ActionAddSourceFile", u"Quelle", u"&Datei hinzufügen...", u"Quelldatei hinzufügen",
                                   QKeySequence(Qt::CTRL | Qt::Key_Insert), 205});
    ActionSetInterval = Make(
        o, {u"ActionSetInterval", u"Einstellungen", u"&Intervall...", u"Sicherungsintervall einstellen", none, 252});
    ActionExecBackup =
        Make(o, {u"ActionExecBackup", u"Backup", u"au&sführen", u"Backup starten", QKeySequence(Qt::Key_F9), 253});
    ActionShowLog = Make(o, {u"ActionShowLog", u"Backup", u"&Protokoll einsehen...", u"Logdatei ansehen", none, 258});
    ActionToggleAutoBackup =
        Checkable(Make(o, {u"ActionToggleAutoBackup", u"Einstellungen", u"&Auto-Backup", u"Auto-Backup", none, 255}));
    HelpContents1 = Make(o, {u"HelpContents1", u"Hilfe", u"I&nhalt", u"", none, 0});
    ActionWWWInfo = Make(o, {u"ActionWWWInfo", u"Hilfe", u"Info im &WWW...", u"", none, 103});
    ActionImportRegistry = Make(o, {u"ActionImportRegistry", u"Datei", u"1.x-Einstellungen &importieren",
                                    u"Einstellungen aus Version 1.x importieren", none, 0});
    ActionNewBackupSet = Make(o, {u"ActionNewBackupSet", u"Backup-Satz", u"&Neuer Backup-Satz...", u"", none, 211});
    ActionSelectBackupSet =
        Make(o, {u"ActionSelectBackupSet", u"Backup-Satz", u"ActionSelectBackupSet", u"", none, 211});
    ActionRenameBackupSet = Make(o, {u"ActionRenameBackupSet", u"Backup-Satz", u"&Umbenennen...", u"", none, 211});
    ActionDeleteBackupSet = Make(o, {u"ActionDeleteBackupSet", u"Backup-Satz", u"&Löschen...", u"", none, 211});
    ActionWizard = Make(o, {u"ActionWizard", u"Datei", u"&Assistent...", u"Assistent starten",
                            QKeySequence(Qt::CTRL | Qt::Key_A), 257});
    ActionPassword =
        Make(o, {u"ActionPassword", u"Einstellungen", u"&Passwort ändern...", u"Passwort ändern", none, 256});
    ActionFTPProperties = Make(o, {u"ActionFTPProperties", u"Einstellungen", u"&FTP-Einstellungen...", u"", none, 260});
    ActionCloudProperties =
        Make(o, {u"ActionCloudProperties", u"Einstellungen", u"&Cloud-Einstellungen...", u"", none, 285});
    ActionFTPDownload = Make(o, {u"ActionFTPDownload", u"Backup", u"FTP-&Download...", u"", none, 259});
    ActionRestore = Make(o, {u"ActionRestore", u"Backup", u"&Wiederherstellen...",
                             u"Dateien aus den Archiven wiederherstellen", none, 270});
    ActionAutoBeenden = Checkable(Make(o, {u"ActionAutoBeenden", u"Einstellungen", u"Auto-&Beenden", u"", none, 206}));
    ActionAutoShutdown =
        Checkable(Make(o, {u"ActionAutoShutdown", u"Einstellungen", u"Auto-&Shutdown", u"", none, 263}));
    ActionCancelBackup = Make(o, {u"ActionCancelBackup", u"Backup", u"&Abbrechen", u"Backup abbrechen", none, 0});
    // Cancelling only applies while a run is going, so the entry starts disabled.
    ActionCancelBackup->setEnabled(false);
    ActionCopyBackupSet = Make(o, {u"ActionCopyBackupSet", u"Backup-Satz", u"&Kopieren...", u"", none, 211});
    ActionHealthOverview =
        Make(o, {u"ActionHealthOverview", u"Backup-Satz", u"&Übersicht...", u"Zustand aller Backup-Sätze", none, 211});
    ActionBackupFilename = Make(o, {u"ActionBackupFilename", u"Einstellungen", u"Backup&dateiname...", u"", none, 264});
    ActionExclude =
        Make(o, {u"ActionExclude", u"Einstellungen", u"&Ausschlüsse...", u"Was nicht gesichert wird", none, 281});
    ActionCommands =
        Make(o, {u"ActionCommands", u"Einstellungen", u"&Befehle...", u"Befehle vor und nach dem Backup", none, 282});
    ActionTest = Checkable(Make(o, {u"ActionTest", u"Einstellungen", u"T&est der Sicherung", u"", none, 214}));
    ActionBackgroundBackup =
        Checkable(Make(o, {u"ActionBackgroundBackup", u"Einstellungen", u"Sicherung im &Hintergrund", u"", none, 265}));
    ActionPrioEchtzeit = Make(o, {u"ActionPrioEchtzeit", u"Einstellungen", u"&Echtzeit", u"", none, 261});
    ActionPrioHoch = Make(o, {u"ActionPrioHoch", u"Einstellungen", u"&Hoch", u"", none, 261});
    ActionPrioNormal = Make(o, {u"ActionPrioNormal", u"Einstellungen", u"&Normal", u"", none, 261});
    ActionPrioNiedrig = Make(o, {u"ActionPrioNiedrig", u"Einstellungen", u"N&iedrig", u"", none, 261});
    PriorityGroup = Group(o, {ActionPrioEchtzeit, ActionPrioHoch, ActionPrioNormal, ActionPrioNiedrig});
    // Each priority entry carries its own number in data(), so a handler can read the value from
    // whichever entry in PriorityGroup is checked instead of comparing pointers.
    ActionPrioEchtzeit->setData(256);
    ActionPrioHoch->setData(128);
    ActionPrioNormal->setData(32);
    ActionPrioNiedrig->setData(64);
    ActionShowWindow = Make(o, {u"ActionShowWindow", u"Popup", u"Fenster &wiederherstellen", u"", none, 0});
    ActionHidewindow = Make(o, {u"ActionHidewindow", u"Popup", u"Fenster &minimieren", u"", none, 0});

    Beenden1 = Make(o, {u"Beenden1", u"", u"&Beenden...", u"", none, 207});
    Aendern1 = Make(o, {u"Aendern1", u"", u"Ä&ndern...", u"", none, 205});
    Bearbeiten1 = Make(o, {u"Bearbeiten1", u"", u"&Bearbeiten", u"", QKeySequence(Qt::Key_F2), 205});
    Loeschen1 = Make(o, {u"Loeschen1", u"", u"&Löschen", u"", QKeySequence(Qt::Key_Delete), 205});
    ExecBackup1 = Make(o, {u"ExecBackup1", u"", u"Backup au&sführen", u"Backup starten", none, 253});
    // Copying the key makes the menu entry display the same shortcut as ActionExecBackup. In the
    // default window context both actions would claim F9, and Qt fires neither on an ambiguous
    // shortcut, so ExecBackup1 is limited to its own widget.
    ExecBackup1->setShortcut(ActionExecBackup->shortcut());
    ExecBackup1->setShortcutContext(Qt::WidgetShortcut); // the shortcut belongs to ActionExecBackup
    // Takes the icon that Make found for ActionExecBackup, so the menu entry looks the same
    // whatever lookup its own name produced.
    ExecBackup1->setIcon(ActionExecBackup->icon());
    Keine1 = Make(o, {u"Keine1", u"", u"&keine", u"", none, 251});
    Minimal1 = Make(o, {u"Minimal1", u"", u"m&inimal", u"", none, 251});
    Mittel1 = Make(o, {u"Mittel1", u"", u"&mittel", u"", none, 251});
    Maximal1 = Make(o, {u"Maximal1", u"", u"ma&ximal", u"", none, 251});
    // Compression, log level and user scope each form their own exclusive group, so at most one
    // entry per submenu is checked.
    CompressionGroup = Group(o, {Keine1, Minimal1, Mittel1, Maximal1});
    TempVerzeichnis1 = Make(o, {u"TempVerzeichnis1", u"", u"&Temp-Verzeichnis...", u"", none, 254});
    LogKeine1 = Make(o, {u"LogKeine1", u"", u"&keine", u"", none, 258});
    OhneDetails1 = Make(o, {u"OhneDetails1", u"", u"&ohne Details", u"", none, 258});
    MitDetails1 = Make(o, {u"MitDetails1", u"", u"&mit Details", u"", none, 258});
    MitTrace1 = Make(o, {u"MitTrace1", u"", u"mit &Trace", u"", none, 258});
    LogGroup = Group(o, {LogKeine1, OhneDetails1, MitDetails1, MitTrace1});
    automatischmitWindowsstarten1 = Checkable(
        Make(o, {u"automatischmitWindowsstarten1", u"", u"automatisch mit &Windows starten", u"", none, 206}));
    Dateigre1 = Checkable(Make(o, {u"Dateigre1", u"", u"&Dateigröße anzeigen", u"", none, 262}));
    AlleBenutzer1 = Make(o, {u"AlleBenutzer1", u"", u"&Alle Benutzer", u"", none, 0});
    angemeldeterBenutzer1 = Make(o, {u"angemeldeterBenutzer1", u"", u"angemeldeter &Benutzer", u"", none, 0});
    UserGroup = Group(o, {AlleBenutzer1, angemeldeterBenutzer1});
    Info1 = Make(o, {u"Info1", u"", u"&Info...", u"", none, 0});
    Info2 = Make(o, {u"Info2", u"", u"Info...", u"", none, 0});
    Beenden2 = Make(o, {u"Beenden2", u"", u"&Beenden", u"", none, 0});
    CancelBackup2 = Make(o, {u"CancelBackup2", u"", u"Backup &Abbrechen", u"", none, 0});
    // Like ActionCancelBackup, the tray's cancel entry starts disabled and borrows that action's
    // icon, which was looked up under the other name.
    CancelBackup2->setEnabled(false);
    CancelBackup2->setIcon(ActionCancelBackup->icon());
}
