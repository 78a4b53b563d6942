#pragma once

#include "engine/TFilesList.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// The source objects of a run: their paths as given, each with the TFilesList made for it.
class TDirList
{
public:
    TFileTooBigEvent OnFileTooBig;
    std::function<void()> ProcessMessages;
    // Given to every directory source; a source folder the masks name as a whole is not scanned at all.
    // Single-file sources are never left out.
    TExcludeMasks Exclude;

    void AddDir(const QString &directory, const QString &mask, bool excludeRecycleBin, bool withSubdirs);
    // Throws EQuarvoError "DirList: Die Datei mit dem Namen "%s" existiert nicht" for a missing file.
    void AddFile(const QString &file);
    // A path without its own list; it must exist as a directory or a file.
    void Add(const QString &path);
    // Appends the specifications of every source, in order.
    void GetFileSpecs(QStringList &target) const;

    void Clear();
    void Delete(qsizetype index);
    qsizetype Count() const { return qsizetype(FPaths.size()); }
    QString Path(qsizetype index) const { return FPaths.at(index); }
    // The list of a source; nullptr for a path added with Add.
    const TFilesList *Files(qsizetype index) const { return FLists.at(std::size_t(index)).get(); }

private:
    TFilesList &NewList(const QString &path);

    QStringList FPaths;
    std::vector<std::unique_ptr<TFilesList>> FLists;
};
