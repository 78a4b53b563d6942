/*
 * Adds up the files and bytes that the exclusion masks take out of a set's directory sources. For
 * each source, Measure calls AddAll when the whole source is excluded. Otherwise it calls Walk,
 * which tests each entry against the masks using a path relative to the trimmed source and hands
 * any excluded folder to AddAll. The shared stop flag is read before each entry, and Complete
 * records whether the walk reached its end.
 */
#include "engine/TExclusionPreview.h"

#include "platform/NumberFormat.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

// Hidden and system entries count as well; "." and ".." are dropped so no folder lists itself or
// its parent.
constexpr QDir::Filters Everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

void Count(const QFileInfo &file, TExclusionPreview::TResult &result)
{
    ++result.Files;
    result.Bytes += file.size();
}

// Every file in a folder that is left out as a whole.
void AddAll(const QString &folder, bool withSubdirs, const std::atomic<bool> &stop, TExclusionPreview::TResult &result)
{
    QDirIterator entries(folder, Everything);
    while (entries.hasNext() && !stop) {
        entries.next();
        const QFileInfo info = entries.fileInfo();
        if (!info.isDir())
            Count(info, result);
        else if (withSubdirs && !info.isSymLink())
            AddAll(info.filePath(), true, stop, result);
    }
}

void Walk(const QString &root, const QString &folder, bool withSubdirs, const TExcludeMasks &masks,
          const std::atomic<bool> &stop, TExclusionPreview::TResult &result)
{
    // Offset of the first character after the root and its slash, so mid yields a root-relative
    // path: root "/data" gives 6, turning "/data/a/b" into "a/b"; the file-system root itself
    // gives 1.
    const qsizetype start = root == u"/" ? 1 : root.size() + 1;
    QDirIterator entries(folder, Everything);
    while (entries.hasNext() && !stop) {
        entries.next();
        const QFileInfo info = entries.fileInfo();
        const bool isDir = info.isDir();
        if (isDir && (!withSubdirs || info.isSymLink()))
            continue;
        if (masks.Excludes(root, info.filePath().mid(start), isDir)) {
            if (isDir)
                AddAll(info.filePath(), true, stop, result);
            else
                Count(info, result);
        } else if (isDir) {
            Walk(root, info.filePath(), true, masks, stop, result);
        }
    }
}

} // namespace

TExclusionPreview::TResult TExclusionPreview::Measure(const QStringList &sources, bool withSubdirs,
                                                      const TExcludeMasks &masks, const std::atomic<bool> &stop)
{
    TResult result;
    // Without masks nothing is left out, so the result is zero files and Complete.
    if (masks.IsEmpty())
        return result;
    for (const QString &source : sources) {
        if (stop)
            break;
        if (!QFileInfo(source).isDir())
            continue;
        // A source excluded as a whole is counted entry by entry without tests; otherwise each
        // entry is tested against the masks.
        if (masks.ExcludesSource(source))
            AddAll(source, withSubdirs, stop, result);
        else
            Walk(TExcludeMasks::Trimmed(source), source, withSubdirs, masks, stop, result);
    }
    result.Complete = !stop;
    return result;
}

QString TExclusionPreview::Text(const TResult &result)
{
    return QStringLiteral("%1 Dateien, %2 MB werden ausgelassen")
        .arg(NumberFormat::Number(double(result.Files), 0),
             NumberFormat::Number(double(result.Bytes) / 1024.0 / 1024.0, 2));
}
