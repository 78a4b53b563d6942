/*
 * Each handler asks a dialog for a path while the backup timer is stopped and remembers the chosen
 * folder as the next dialogs' start. It then adds or replaces the path in the TListViewStrings,
 * either through AddSource or through the list's own Add and Delete. The hooks supply the list,
 * the dialogs and the timer control; ReadOnly is checked only by the change handler.
 */
#include "ui/main/TSourceListEditor.h"

#include "settings/TIniFileStrings.h"
#include "ui/common/TListViewExt.h"
#include "ui/common/TListViewStrings.h"
#include "ui/common/TUiDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QTreeWidgetItem>

TSourceListEditor::TSourceListEditor(THooks hooks, QObject *parent)
    : QObject(parent)
    , FHooks(std::move(hooks))
{}

template <typename F> auto TSourceListEditor::WithTimerStopped(F dialog)
{
    if (FHooks.SetTimerEnabled)
        FHooks.SetTimerEnabled(false);
    // The restart runs in a destructor, so it also happens when the dialog throws. The timer runs
    // again only if AutoBackup is set and returns true; without AutoBackup it stays stopped.
    struct TRestart
    {
        THooks &Hooks;
        ~TRestart()
        {
            if (Hooks.SetTimerEnabled)
                Hooks.SetTimerEnabled(Hooks.AutoBackup && Hooks.AutoBackup());
        }
    } restart{FHooks};
    return dialog();
}

void TSourceListEditor::AddSource(const QString &path)
{
    // Empty paths and duplicates are ignored: with "C:/Data" listed, "c:/data" changes nothing.
    if (path.isEmpty() || FHooks.List->IndexOf(path, Qt::CaseInsensitive) >= 0)
        return;
    // CheckItem runs before Add, so a refused path leaves the list unchanged.
    TIniFileStrings::CheckItem(path);
    FHooks.List->Add(path);
}

QString TSourceListEditor::StartFolder() const
{
    // Sources are the user's files: the dialogs start at home, then where the user chose last.
    return FLastFolder.isEmpty() ? QDir::homePath() : FLastFolder;
}

void TSourceListEditor::ActionAddSourceDirExecute()
{
    const auto folder = WithTimerStopped([this] {
        return FHooks.Dialogs->SelectDirectory(FHooks.Parent, QStringLiteral("Quellverzeichnis hinzufügen:"),
                                               StartFolder());
    });
    if (!folder)
        return;
    // For a folder the next start is the folder itself; for a file it is the file's folder, as set
    // further down.
    FLastFolder = *folder;
    AddSource(*folder);
}

void TSourceListEditor::ActionAddSourceFileExecute()
{
    const auto file = WithTimerStopped([this] {
        return FHooks.Dialogs->OpenFile(FHooks.Parent, QStringLiteral("Quelldateien hinzufügen"), StartFolder());
    });
    if (!file)
        return;
    FLastFolder = QFileInfo(*file).absolutePath();
    AddSource(*file);
}

int TSourceListEditor::SelectedIndex() const
{
    TListViewExt *view = FHooks.List->ListView();
    if (view == nullptr)
        return -1;
    const QList<QTreeWidgetItem *> selected = view->selectedItems();
    return selected.isEmpty() ? -1 : view->indexOfTopLevelItem(selected.constFirst());
}

void TSourceListEditor::Aendern1Click()
{
    const int index = SelectedIndex();
    if (index < 0 || (FHooks.ReadOnly && FHooks.ReadOnly()))
        return;
    const QString path = FHooks.List->Get(index);
    const QFileInfo info(path);
    // A path that no longer exists is treated as a folder, so the folder dialog opens for it.
    const bool folder = info.isDir() || !info.exists();
    const auto chosen = WithTimerStopped([&] {
        return folder ? FHooks.Dialogs->SelectDirectory(FHooks.Parent, QStringLiteral("Quellverzeichnis ändern:"), path)
                      : FHooks.Dialogs->OpenFile(FHooks.Parent, QStringLiteral("Quelldatei ändern"), path);
    });
    if (!chosen)
        return;
    TIniFileStrings::CheckItem(*chosen);
    // The row may have moved while the dialog was open; find it again by its text.
    const int now = FHooks.List->IndexOf(path);
    if (now >= 0)
        FHooks.List->Delete(now);
    FHooks.List->Add(*chosen);
}

void TSourceListEditor::Bearbeiten1Click()
{
    TListViewExt *view = FHooks.List->ListView();
    const int index = SelectedIndex();
    if (view == nullptr || index < 0)
        return;
    // In-place editing starts on column 0 of the selected row.
    view->editItem(view->topLevelItem(index), 0);
}

void TSourceListEditor::Loeschen1Click()
{
    const int index = SelectedIndex();
    if (index >= 0)
        FHooks.List->Delete(index);
}

void TSourceListEditor::ListView1DropFile(TListViewExt &sender, const QString &fileName)
{
    (void)sender;
    // The sender is not used; a dropped file follows the same empty, duplicate and CheckItem rules
    // as the dialogs.
    AddSource(fileName);
}
