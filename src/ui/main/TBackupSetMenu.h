#pragma once

#include <QObject>
#include <functional>

class QAction;
class QActionGroup;
class QMenu;
class QWidget;
class TCustomBackupFile;
class TListViewStrings;
class TUiDialogs;
class TUserPrompts;

// The menu "Backup-&Satz": create, rename, delete and copy sets, and one radio entry per set to make it current.
// Failures are thrown as EQuarvoError for the window's general handler to show.
class TBackupSetMenu final : public QObject
{
    Q_OBJECT
public:
    struct THooks
    {
        std::function<TCustomBackupFile &()> Record; // the record is replaced when the settings move
        TListViewStrings *SourceList = nullptr;
        TUiDialogs *Dialogs = nullptr;
        TUserPrompts *Prompts = nullptr;
        QWidget *Parent = nullptr;
        std::function<void()> UpdateControls;
    };

    TBackupSetMenu(QMenu *menu, THooks hooks, QObject *parent = nullptr);

    // The position of the first set entry: after the five actions and the separator.
    static constexpr int FirstSetEntry = 6;

    void BuildSetMenu();
    QList<QAction *> SetEntries() const;

    void ActionNewBackupSetExecute();
    void ActionRenameBackupSetExecute();
    void ActionDeleteBackupSetExecute();
    void ActionCopyBackupSetExecute();
    void ActionSelectBackupSetExecute(QAction *entry);

private:
    QMenu *FMenu;
    THooks FHooks;
    QActionGroup *FGroup;
};
