#pragma once

#include <QList>

class QMainWindow;
class QMenu;
class QObject;
class QToolBar;
struct TMainActions;

// The main window's menu bar, tool bar, the source list's context menu and the tray's two menus, filled with the
// window's actions. Only builds them; the window connects the actions and decides which tray menu shows.
class TMainMenus
{
public:
    // F1 on a highlighted menu entry goes to f1Filter, which opens the entry's help topic.
    TMainMenus(QMainWindow &window, const TMainActions &actions, QObject *f1Filter);

    QMenu *BackupSetMenu() const { return FBackupSetMenu; }
    QMenu *PopupMenuList() const { return FPopupMenuList; }
    QMenu *PopupMenu1() const { return FPopupMenu1; }
    QMenu *PopupMenuBackup() const { return FPopupMenuBackup; }
    QToolBar *ToolBar1() const { return FToolBar; }
    // The menu bar's menus, which are disabled during a run.
    const QList<QMenu *> &MainMenus() const { return FMainMenus; }

private:
    void BuildMenuBar(QMainWindow &window, const TMainActions &a, QObject *f1Filter);
    void BuildToolBar(QMainWindow &window, const TMainActions &a);
    void BuildPopupMenus(QMainWindow &window, const TMainActions &a);

    QMenu *FBackupSetMenu = nullptr;
    QMenu *FPopupMenuList = nullptr;
    QMenu *FPopupMenu1 = nullptr;
    QMenu *FPopupMenuBackup = nullptr;
    QToolBar *FToolBar = nullptr;
    QList<QMenu *> FMainMenus;
};
