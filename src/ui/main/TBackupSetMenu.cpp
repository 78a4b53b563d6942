/*
 * Keeps the set entries of a menu in step with the settings record and carries out the set
 * commands: new, select, rename, delete and copy. Every action from FirstSetEntry on is a
 * checkable entry in one exclusive group, with its set name as data, and BuildSetMenu replaces
 * them all. Creating or switching a set first stores the source list in the current set, then
 * clears the list while KeepEvents is raised, then selects the other set. After each command,
 * UpdateControls runs if it is set.
 */
#include "ui/main/TBackupSetMenu.h"

#include "platform/EQuarvoError.h"
#include "platform/TUserPrompts.h"
#include "settings/TCustomBackupFile.h"
#include "ui/common/TListViewStrings.h"
#include "ui/common/TUiDialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

TBackupSetMenu::TBackupSetMenu(QMenu *menu, THooks hooks, QObject *parent)
    : QObject(parent)
    , FMenu(menu)
    , FHooks(std::move(hooks))
    , FGroup(new QActionGroup(this))
{
    // Exclusive: checking one entry unchecks the others.
    FGroup->setExclusive(true);
}

QList<QAction *> TBackupSetMenu::SetEntries() const
{
    // Every action at or after FirstSetEntry counts as a set entry, so the fixed commands must
    // come before it.
    return FMenu->actions().mid(FirstSetEntry);
}

void TBackupSetMenu::BuildSetMenu()
{
    // Old entries leave the menu and the group at once; the event loop deletes them later.
    const QList<QAction *> old = SetEntries();
    for (QAction *entry : old) {
        FMenu->removeAction(entry);
        FGroup->removeAction(entry);
        entry->deleteLater();
    }
    TCustomBackupFile &record = FHooks.Record();
    const QStringList names = record.SetNameList();
    const QString current = record.CurrentSet();
    for (const QString &name : names) {
        // An "&" in a set name is shown, not taken as an access key.
        QString caption = name;
        // Example: the set "R&D" gets the caption "R&&D", while the data keeps "R&D".
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto *entry = new QAction(caption, FMenu);
        entry->setData(name);
        entry->setCheckable(true);
        entry->setChecked(name == current);
        FGroup->addAction(entry);
        FMenu->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, entry] { ActionSelectBackupSetExecute(entry); });
    }
}

void TBackupSetMenu::ActionNewBackupSetExecute()
{
    const std::optional<QString> answer = FHooks.Dialogs->InputQuery(FHooks.Parent, QStringLiteral("Neuer Backup-Satz"),
                                                                     QStringLiteral("Name: "), QString());
    // A cancelled input does nothing. A name that already exists throws before anything changes.
    if (!answer)
        return;
    const QString name = *answer;
    if (FHooks.Record().SetExists(name))
        throw EQuarvoError(QStringLiteral("Der Satz \"%1\" existiert schon").arg(name));
    // The list is stored in the old set before the new one is selected.
    FHooks.Record().SetSourceList(FHooks.SourceList->Strings());
    FHooks.Record().SelectSet(name);
    // KeepEvents is raised only for the Clear, and its earlier value is restored afterwards.
    const bool keep = FHooks.SourceList->KeepEvents;
    FHooks.SourceList->KeepEvents = true;
    FHooks.SourceList->Clear();
    FHooks.SourceList->KeepEvents = keep;
    TCustomBackupFile &record = FHooks.Record();
    // The new set starts with the default interval and no destination.
    record.SetInterval(DefaultInterval());
    record.SetDestDir(QString());
    // The menu is rebuilt so that the new set appears, checked as current.
    BuildSetMenu();
    if (FHooks.UpdateControls)
        FHooks.UpdateControls();
}

void TBackupSetMenu::ActionSelectBackupSetExecute(QAction *entry)
{
    // The entry is checked by the click itself; "already current" is judged against the record.
    const QString name = entry->data().toString();
    if (name == FHooks.Record().CurrentSet()) {
        entry->setChecked(true);
        return;
    }
    FHooks.Record().SetSourceList(FHooks.SourceList->Strings());
    const bool keep = FHooks.SourceList->KeepEvents;
    FHooks.SourceList->KeepEvents = true;
    FHooks.SourceList->Clear();
    FHooks.SourceList->KeepEvents = keep;
    FHooks.Record().SelectSet(name);
    // The check mark follows whatever set the record holds after SelectSet.
    for (QAction *other : SetEntries()) {
        if (other->data().toString() == FHooks.Record().CurrentSet())
            other->setChecked(true);
    }
    if (FHooks.UpdateControls)
        FHooks.UpdateControls();
}

void TBackupSetMenu::ActionRenameBackupSetExecute()
{
    const QString current = FHooks.Record().CurrentSet();
    // The input starts with the current name, and the answer goes straight to RenameSet.
    const QString answer =
        FHooks.Dialogs->InputBox(FHooks.Parent, QStringLiteral("Umbenennen"), QStringLiteral("Name: "), current);
    FHooks.Record().RenameSet(answer);
    if (FHooks.UpdateControls)
        FHooks.UpdateControls();
}

void TBackupSetMenu::ActionDeleteBackupSetExecute()
{
    const QString text =
        QStringLiteral("Der Backupsatz ") + FHooks.Record().CurrentSet() + QStringLiteral(" wird gelöscht!");
    // Cancel is the default answer. Anything but OK keeps the set.
    const TPromptResult answer = FHooks.Prompts->Show({TPromptKind::Warning, text, pbOK | pbCancel, 211, pbCancel});
    if (answer != pbOK)
        return;
    FHooks.Record().DeleteSet();
    if (FHooks.UpdateControls)
        FHooks.UpdateControls();
}

void TBackupSetMenu::ActionCopyBackupSetExecute()
{
    const QString answer =
        FHooks.Dialogs->InputBox(FHooks.Parent, QStringLiteral("Kopieren"), QStringLiteral("neuer Name: "), QString());
    // The current set is copied under the name entered.
    FHooks.Record().CopySet(answer);
    if (FHooks.UpdateControls)
        FHooks.UpdateControls();
}
