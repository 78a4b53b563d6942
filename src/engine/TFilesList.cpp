/*
 * Builds the list of file specifications that one source contributes to a backup, and checks their
 * sizes. ScanDir fixes the root that exclusion paths are measured from and starts the recursive
 * Scan. Scan sets DirMode, skips directories already reached by canonical path, and adds either
 * one wildcard specification per directory or, when masks drop some of its files, the remaining
 * files. Add validates a specification and reports sizes at or above MaxFileSize through
 * OnFileTooBig.
 */
#include "engine/TFilesList.h"

#include "engine/TDirEntries.h"
#include "platform/EQuarvoError.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

QDir::Filters AllEntries()
{
    return QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
}

QString DirectoryPart(const QString &entry)
{
    const qsizetype slash = entry.lastIndexOf(u'/');
    return slash < 0 ? QString() : entry.left(slash + 1);
}

bool HasWildcard(const QString &name)
{
    return name.contains(u'*') || name.contains(u'?');
}

} // namespace

qint64 TFilesList::FileSizeOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = path.mid(slash + 1);
    if (!HasWildcard(name)) {
        const QFileInfo info(path);
        if (!info.exists() || info.isDir())
            return -1;
        return info.size();
    }
    // A mask that matches every name finds the directory's own "." entry first.
    if (name == u"*" || name == u"*.*")
        return -1;
    const QDir dir(path.left(slash + 1));
    const QFileInfoList entries = dir.entryInfoList(AllEntries(), QDir::Unsorted);
    // Only the first match in the directory's unsorted listing is sized, so a matching folder
    // gives -1 even when a later file also matches.
    for (const QFileInfo &info : entries) {
        if (MatchesMask(info.fileName(), name))
            return info.isDir() ? -1 : info.size();
    }
    return -1;
}

bool TFilesList::MatchesMask(const QString &name, const QString &mask)
{
    if (mask == u"*" || mask == u"*.*")
        return true;
    const QRegularExpression pattern(
        QRegularExpression::wildcardToRegularExpression(mask, QRegularExpression::UnanchoredWildcardConversion));
    // The converted pattern is anchored so the whole name must match: "*.txt" matches "a.txt" but
    // not "a.txt.bak".
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern.pattern())).match(name).hasMatch();
}

bool TFilesList::IsRecycleBin(const QString &directory)
{
    QString path = directory;
    // Trailing slashes are dropped so the last component is the folder's own name; a lone "/"
    // stays.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    static const QRegularExpression trashName(QStringLiteral("^\\.Trash(-[0-9]+)?$"));
    if (trashName.match(name).hasMatch())
        return true;
    const QString userTrash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    // Canonical paths are compared so that links to the user's Trash also match. A missing path
    // has an empty canonical path, so the exists check stops two missing paths from comparing
    // equal.
    return QFileInfo(path).canonicalFilePath() == QFileInfo(userTrash).canonicalFilePath() &&
           QFileInfo::exists(userTrash);
}

qsizetype TFilesList::Add(const QString &entry)
{
    if (!DirMode) {
        const QFileInfo info(entry);
        if (!info.exists() || info.isDir())
            throw EQuarvoError(QStringLiteral("FilesList: Die Datei mit dem Namen \"%1\" existiert nicht").arg(entry));
    } else {
        const QString directory = DirectoryPart(entry);
        if (!QFileInfo(directory).isDir())
            throw EQuarvoError(
                QStringLiteral("FilesList: Das Verzeichnis mit dem Namen \"%1\" existiert nicht").arg(directory));
    }
    const qint64 fileSize = FileSizeOf(entry);
    // A directory or a wildcard without a match gives -1, which never reaches the limit.
    if (fileSize >= MaxFileSize && OnFileTooBig)
        OnFileTooBig(*this, entry, fileSize);
    append(entry);
    return size() - 1;
}

void TFilesList::ScanDir(const QString &directory, const QString &mask, bool excludeRecycleBin, bool withSubdirs)
{
    QSet<QString> visited;
    // Every nested Scan measures exclusion paths from this one trimmed root.
    FRoot = TExcludeMasks::Trimmed(directory);
    Scan(directory, mask, excludeRecycleBin, withSubdirs, visited);
}

bool TFilesList::Excluded(const QString &path, bool isDir) const
{
    if (Exclude.IsEmpty())
        return false;
    const qsizetype start = FRoot == u"/" ? 1 : FRoot.size() + 1;
    return Exclude.Excludes(FRoot, path.mid(start), isDir);
}

void TFilesList::Scan(const QString &directory, const QString &mask, bool excludeRecycleBin, bool withSubdirs,
                      QSet<QString> &visited)
{
    if (ProcessMessages)
        ProcessMessages();
    // From here on, Add checks only the directory part of an entry rather than requiring an
    // existing file.
    DirMode = true;
    QString dir = directory;
    if (!dir.endsWith(u'/'))
        dir += u'/';
    // A link leading back into the tree reaches a directory already scanned; it is not entered again.
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    // A directory without a canonical path is not recorded in visited.
    if (!canonical.isEmpty()) {
        if (visited.contains(canonical))
            return;
        visited.insert(canonical);
    }

    const std::vector<TDirEntries::TEntry> entries = TDirEntries::List(dir);
    QStringList kept;
    bool leftOut = false;
    for (const TDirEntries::TEntry &info : entries) {
        if (info.IsDir || !MatchesMask(info.Name, mask))
            continue;
        const QString path = dir + info.Name;
        if (Excluded(path, false)) {
            leftOut = true;
            continue;
        }
        kept.append(path);
        // Without masks, one match already decides that the directory gets a single wildcard
        // specification, so the loop stops early.
        if (Exclude.IsEmpty())
            break;
    }
    if (!kept.isEmpty() && !leftOut) {
        Add(dir + mask);
    } else if (!kept.isEmpty()) {
        // The zip component takes every file of a wildcard; here it is given the files that stay, in its own order.
        // Their sizes are checked below, with the subdirectories, as those of a wildcard's files are.
        kept.sort();
        append(kept);
    }
    if (!withSubdirs)
        return;
    for (const TDirEntries::TEntry &info : entries) {
        const QString path = dir + info.Name;
        if (Excluded(path, info.IsDir))
            continue;
        // Every file, whether it matches the mask or not, gets its size checked here. A skipped
        // recycle bin passes -1, so it never triggers OnFileTooBig.
        if (!info.IsDir || (excludeRecycleBin && IsRecycleBin(path))) {
            const qint64 size = info.IsDir ? -1 : info.Size;
            if (size >= MaxFileSize && OnFileTooBig)
                OnFileTooBig(*this, path, size);
            continue;
        }
        Scan(path, mask, excludeRecycleBin, withSubdirs, visited);
    }
}
