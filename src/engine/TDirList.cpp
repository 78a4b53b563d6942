/*
 * Keeps the run's sources as parallel containers of paths and per-source file lists. NewList gives
 * each list the shared event handlers and appends path and list together, so index i of FPaths and
 * FLists always names the same source. Add stores a path with a null list, which GetFileSpecs
 * skips.
 */
#include "engine/TDirList.h"

#include "platform/EQuarvoError.h"

#include <QFileInfo>

TFilesList &TDirList::NewList(const QString &path)
{
    auto list = std::make_unique<TFilesList>();
    list->OnFileTooBig = OnFileTooBig;
    list->ProcessMessages = ProcessMessages;
    TFilesList &result = *list;
    FPaths.append(path);
    FLists.push_back(std::move(list));
    return result;
}

void TDirList::AddDir(const QString &directory, const QString &mask, bool excludeRecycleBin, bool withSubdirs)
{
    TFilesList &list = NewList(directory);
    list.Exclude = Exclude;
    // A folder excluded as a whole still gets its path and list entry, marked DirMode and left
    // unscanned.
    if (Exclude.ExcludesSource(directory)) {
        list.DirMode = true;
        return;
    }
    list.ScanDir(directory, mask, excludeRecycleBin, withSubdirs);
}

void TDirList::AddFile(const QString &file)
{
    const QFileInfo info(file);
    if (!info.exists() || info.isDir())
        throw EQuarvoError(QStringLiteral("DirList: Die Datei mit dem Namen \"%1\" existiert nicht").arg(file));
    NewList(file).Add(file);
}

void TDirList::Add(const QString &path)
{
    if (!QFileInfo::exists(path))
        throw EQuarvoError(
            QStringLiteral("DirList: Das Verzeichnis oder die Datei mit dem Namen \"%1\" existiert nicht").arg(path));
    FPaths.append(path);
    FLists.push_back(nullptr);
}

void TDirList::GetFileSpecs(QStringList &target) const
{
    for (const auto &list : FLists) {
        if (list)
            target.append(*list);
    }
}

void TDirList::Clear()
{
    FPaths.clear();
    FLists.clear();
}

void TDirList::Delete(qsizetype index)
{
    FPaths.removeAt(index);
    // Removes from both containers so the indices stay paired.
    FLists.erase(FLists.begin() + index);
}
