#pragma once

#include <QKeySequence>
#include <QString>

class QAction;
class QActionGroup;
class QObject;

// Every action and menu entry of the main window, with its caption, hint, shortcut, help topic
// (property "helpTopic") and category (property "category"). Only creates them; the window connects them.
struct TMainActions
{
    explicit TMainActions(QObject *owner);

    static int HelpTopic(const QObject *object);
    static void SetHelpTopic(QObject *object, int topic);

    // Actions
    QAction *ActionAddSourceDir, *ActionAddSourceFile, *ActionSetInterval, *ActionExecBackup, *ActionShowLog,
        *ActionToggleAutoBackup, *HelpContents1, *ActionWWWInfo, *ActionImportRegistry, *ActionNewBackupSet,
        *ActionSelectBackupSet, *ActionRenameBackupSet, *ActionDeleteBackupSet, *ActionWizard, *ActionPassword,
        *ActionFTPProperties, *ActionCloudProperties, *ActionFTPDownload, *ActionAutoBeenden, *ActionAutoShutdown,
        *ActionCancelBackup, *ActionCopyBackupSet, *ActionBackupFilename, *ActionExclude, *ActionCommands, *ActionTest,
        *ActionBackgroundBackup, *ActionPrioEchtzeit, *ActionPrioHoch, *ActionPrioNormal, *ActionPrioNiedrig,
        *ActionShowWindow, *ActionHidewindow, *ActionRestore, *ActionHealthOverview;
    QActionGroup *PriorityGroup;

    // Menu entries of their own
    QAction *Beenden1;                               // "&Beenden..." in "&Datei"
    QAction *Aendern1, *Bearbeiten1, *Loeschen1;     // source list, in "&Quelle" and the list's menu
    QAction *ExecBackup1;                            // "Backup au&sführen" in "&Aktionen"
    QAction *Keine1, *Minimal1, *Mittel1, *Maximal1; // "&Kompressionsrate"
    QActionGroup *CompressionGroup;
    QAction *TempVerzeichnis1;                                   // "&Temp-Verzeichnis..."
    QAction *LogKeine1, *OhneDetails1, *MitDetails1, *MitTrace1; // "&Logdatei"
    QActionGroup *LogGroup;
    QAction *automatischmitWindowsstarten1;
    QAction *Dateigre1;                             // "&Dateigröße anzeigen"
    QAction *AlleBenutzer1, *angemeldeterBenutzer1; // "Benutzer-Einstellungen"
    QActionGroup *UserGroup;
    QAction *Info1;            // "&Info..." in "&Hilfe"
    QAction *Info2, *Beenden2; // the tray's idle menu: "Info...", "&Beenden"
    QAction *CancelBackup2;    // the tray's run menu: "Backup &Abbrechen"
};
