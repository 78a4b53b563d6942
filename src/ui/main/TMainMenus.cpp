/*
 * Builds, in the constructor, the menu bar, the tool bar and three popup menus from the window's
 * actions: the menu bar first, then the tool bar, then the popups. One QAction often appears in
 * several places, for example Aendern1 in "Quelle" and in the list's context menu, or the priority
 * group in "Einstellungen" and in the tray's run menu, so enabling or checking it shows everywhere
 * at once. Menus and the tool bar are parented to the window or the menu bar, which owns them.
 * Only menus under the menu bar get the F1 filter.
 */
#include "ui/main/TMainMenus.h"

#include "ui/main/TMainActions.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

TMainMenus::TMainMenus(QMainWindow &window, const TMainActions &actions, QObject *f1Filter)
{
    BuildMenuBar(window, actions, f1Filter);
    BuildToolBar(window, actions);
    BuildPopupMenus(window, actions);
}

void TMainMenus::BuildMenuBar(QMainWindow &window, const TMainActions &a, QObject *f1Filter)
{
    auto *bar = window.menuBar();

    QMenu *datei = bar->addMenu(QStringLiteral("&Datei"));
    datei->addAction(a.ActionHidewindow);
    datei->addSeparator();
    datei->addAction(a.ActionWizard);
    datei->addAction(a.ActionImportRegistry);
    datei->addSeparator();
    datei->addAction(a.Beenden1);

    // The pointer is kept and handed out through BackupSetMenu; the fixed entries end with a
    // separator, after which the set entries follow.
    FBackupSetMenu = bar->addMenu(QStringLiteral("Backup-&Satz"));
    FBackupSetMenu->setObjectName(QStringLiteral("BackupSatz1"));
    FBackupSetMenu->addAction(a.ActionNewBackupSet);
    FBackupSetMenu->addAction(a.ActionRenameBackupSet);
    FBackupSetMenu->addAction(a.ActionDeleteBackupSet);
    FBackupSetMenu->addAction(a.ActionCopyBackupSet);
    FBackupSetMenu->addAction(a.ActionHealthOverview);
    FBackupSetMenu->addSeparator();

    QMenu *quelle = bar->addMenu(QStringLiteral("&Quelle"));
    // The same five actions, in the same order, fill the list's context menu.
    for (QAction *action : {a.Aendern1, a.Bearbeiten1, a.Loeschen1, a.ActionAddSourceDir, a.ActionAddSourceFile})
        quelle->addAction(action);

    QMenu *aktionen = bar->addMenu(QStringLiteral("&Aktionen"));
    aktionen->addAction(a.ExecBackup1);
    aktionen->addAction(a.ActionShowLog);
    aktionen->addAction(a.ActionRestore);
    aktionen->addAction(a.ActionFTPDownload);

    QMenu *einstellungen = bar->addMenu(QStringLiteral("&Einstellungen"));
    einstellungen->addAction(a.ActionSetInterval);
    QMenu *kompression = einstellungen->addMenu(QStringLiteral("&Kompressionsrate"));
    // A submenu's own entry is its menuAction, so its help topic is set on that action, where the
    // F1 filter finds it.
    TMainActions::SetHelpTopic(kompression->menuAction(), 251);
    // The group's actions are added in the group's order, and TMainSetEditor uses an entry's
    // position in that order as the compression value, so that order must not change.
    kompression->addActions(a.CompressionGroup->actions());
    einstellungen->addAction(a.ActionPassword);
    einstellungen->addAction(a.ActionBackupFilename);
    einstellungen->addAction(a.ActionExclude);
    einstellungen->addAction(a.ActionCommands);
    einstellungen->addAction(a.ActionFTPProperties);
    einstellungen->addAction(a.ActionCloudProperties);
    einstellungen->addAction(a.ActionTest);
    einstellungen->addSeparator();
    einstellungen->addAction(a.TempVerzeichnis1);
    einstellungen->addAction(a.ActionToggleAutoBackup);
    QMenu *logdatei = einstellungen->addMenu(QStringLiteral("&Logdatei"));
    TMainActions::SetHelpTopic(logdatei->menuAction(), 258);
    // As with compression, an entry's position in the group is the log level stored in the record.
    logdatei->addActions(a.LogGroup->actions());
    einstellungen->addAction(a.automatischmitWindowsstarten1);
    einstellungen->addAction(a.ActionAutoBeenden);
    einstellungen->addAction(a.ActionAutoShutdown);
    QMenu *prioritaet = einstellungen->addMenu(QStringLiteral("P&riorität"));
    TMainActions::SetHelpTopic(prioritaet->menuAction(), 261);
    prioritaet->addActions(a.PriorityGroup->actions());
    einstellungen->addAction(a.Dateigre1);
    einstellungen->addAction(a.ActionBackgroundBackup);
    QMenu *benutzer = einstellungen->addMenu(QStringLiteral("Benutzer-Einstellungen"));
    benutzer->addActions(a.UserGroup->actions());

    QMenu *hilfe = bar->addMenu(QStringLiteral("&Hilfe"));
    hilfe->addAction(a.HelpContents1);
    hilfe->addSeparator();
    hilfe->addAction(a.Info1);
    hilfe->addAction(a.ActionWWWInfo);

    // The six top-level menus, in bar order; submenus are not in the list.
    FMainMenus = {datei, FBackupSetMenu, quelle, aktionen, einstellungen, hilfe};
    // findChildren searches recursively, so the submenus made by addMenu on a menu
    // (Kompressionsrate, Logdatei, Priorität, Benutzer-Einstellungen) get the filter too. The
    // popup menus are children of the window, not the bar, and get none.
    for (QMenu *menu : bar->findChildren<QMenu *>())
        menu->installEventFilter(f1Filter);
}

void TMainMenus::BuildToolBar(QMainWindow &window, const TMainActions &a)
{
    FToolBar = window.addToolBar(QStringLiteral("Werkzeugleiste"));
    FToolBar->setObjectName(QStringLiteral("ToolBar1"));
    // Fixed in place and icons only at 22 by 22 pixels. The tool bar uses ActionExecBackup, while
    // the "Aktionen" menu uses the separate action ExecBackup1.
    FToolBar->setMovable(false);
    FToolBar->setIconSize(QSize(22, 22));
    FToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    FToolBar->addAction(a.ActionWizard);
    FToolBar->addSeparator();
    FToolBar->addAction(a.ActionAddSourceDir);
    FToolBar->addAction(a.ActionAddSourceFile);
    FToolBar->addSeparator();
    for (QAction *action :
         {a.ActionSetInterval, a.ActionExecBackup, a.ActionToggleAutoBackup, a.ActionPassword, a.ActionCancelBackup})
        FToolBar->addAction(action);
    FToolBar->addSeparator();
    FToolBar->addAction(a.ActionShowLog);
    FToolBar->addAction(a.ActionRestore);
    FToolBar->addSeparator();
}

void TMainMenus::BuildPopupMenus(QMainWindow &window, const TMainActions &a)
{
    // Context menu of the list
    FPopupMenuList = new QMenu(&window);
    FPopupMenuList->setObjectName(QStringLiteral("PopupMenuList"));
    for (QAction *action : {a.Aendern1, a.Bearbeiten1, a.Loeschen1, a.ActionAddSourceDir, a.ActionAddSourceFile})
        FPopupMenuList->addAction(action);
    // setDefaultAction marks the entry as the menu's default, which the menu draws in bold.
    FPopupMenuList->setDefaultAction(a.Aendern1);

    // The tray's menu while idle
    FPopupMenu1 = new QMenu(&window);
    FPopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    FPopupMenu1->addAction(a.ActionShowWindow);
    FPopupMenu1->addAction(a.ActionHidewindow);
    FPopupMenu1->addSeparator();
    FPopupMenu1->addAction(a.Info2);
    FPopupMenu1->addSeparator();
    FPopupMenu1->addAction(a.Beenden2);
    // The tray's idle menu and its run menu both lead with ActionShowWindow as default, so the
    // entry stays in one place when the window switches menus.
    FPopupMenu1->setDefaultAction(a.ActionShowWindow);

    // ... and during a run
    FPopupMenuBackup = new QMenu(&window);
    FPopupMenuBackup->setObjectName(QStringLiteral("PopupMenuBackup"));
    FPopupMenuBackup->addAction(a.ActionShowWindow);
    FPopupMenuBackup->addAction(a.ActionHidewindow);
    FPopupMenuBackup->addSeparator();
    // This submenu holds the same priority actions as "Einstellungen > Priorität", so a check set
    // in one shows in the other. It sits under a popup, not the menu bar, so the F1 filter
    // installed in BuildMenuBar does not reach it.
    QMenu *prio2 = FPopupMenuBackup->addMenu(QStringLiteral("Priorität"));
    TMainActions::SetHelpTopic(prio2->menuAction(), 261);
    prio2->addActions(a.PriorityGroup->actions());
    // Cancelling from the tray uses CancelBackup2, an action separate from the tool bar's
    // ActionCancelBackup.
    FPopupMenuBackup->addAction(a.CancelBackup2);
    FPopupMenuBackup->setDefaultAction(a.ActionShowWindow);
}
