#include "engine/zip/TZipFileSpecs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <dirent.h>

namespace {

bool MatchFrom(const QString &name, qsizetype n, const QString &mask, qsizetype m)
{
    while (m < mask.size()) {
        const QChar c = mask[m];
        if (c == QLatin1Char('*')) {
            while (m < mask.size() && mask[m] == QLatin1Char('*'))
                ++m;
            if (m == mask.size())
                return true;
            for (qsizetype k = n; k <= name.size(); ++k)
                if (MatchFrom(name, k, mask, m))
                    return true;
            return false;
        }
        if (n >= name.size())
            return false;
        if (c != QLatin1Char('?') && c != name[n])
            return false;
        ++n;
        ++m;
    }
    return n == name.size();
}

QString EntryNameOf(const QString &absolutePath, bool keepDirNames)
{
    if (!keepDirNames)
        return QFileInfo(absolutePath).fileName();
    QString name = absolutePath;
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    return name;
}

} // namespace

bool TZipFileSpecs::IsWildcard(const QString &spec)
{
    const QString last = spec.section(QLatin1Char('/'), -1);
    return last.contains(QLatin1Char('*')) || last.contains(QLatin1Char('?'));
}

bool TZipFileSpecs::MatchesMask(const QString &name, const QString &mask)
{
    // "*.*" takes names without a dot too, as users of wildcard masks expect.
    if (mask == QLatin1String("*.*"))
        return true;
    return MatchFrom(name, 0, mask, 0);
}

void TZipFileSpecs::ReportUnreadableNames(const QString &directory, const QString &mask) const
{
    // Names that are no valid text in the system's encoding never reach the directory listing above: they cannot be
    // opened again by a decoded form, and the file would be missing from the archive without a word.
    DIR *dir = ::opendir(QFile::encodeName(directory).constData());
    if (dir == nullptr)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        const QString name = QFile::decodeName(raw);
        if (QFile::encodeName(name) != raw && MatchesMask(name, mask) && (IncludeHidden || !raw.startsWith('.')))
            OnUnreadableName(directory + QLatin1Char('/') + name);
    }
    ::closedir(dir);
}

QList<TZipSourceFile> TZipFileSpecs::Expand(const QStringList &specs) const
{
    QList<TZipSourceFile> result;
    QSet<QString> seen;
    auto take = [&](const QFileInfo &info) {
        const QString path = info.absoluteFilePath();
        if (!IncludeHidden && info.fileName().startsWith(QLatin1Char('.')))
            return;
        TZipSourceFile file{path, EntryNameOf(path, KeepDirNames), info.size(),
                            static_cast<std::time_t>(info.lastModified().toSecsSinceEpoch())};
        if (seen.contains(file.EntryName))
            return;
        seen.insert(file.EntryName);
        result.append(file);
    };

    for (const QString &spec : specs) {
        if (spec.isEmpty())
            continue;
        if (IsWildcard(spec)) {
            const qsizetype slash = spec.lastIndexOf(QLatin1Char('/'));
            const QString dirPath =
                slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : spec.left(slash));
            const QString mask = spec.mid(slash + 1);
            QDir dir(dirPath);
            if (!dir.exists()) {
                OnNoMatch(spec);
                continue;
            }
            const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
            for (const QFileInfo &info : entries)
                if (info.isFile() && MatchesMask(info.fileName(), mask))
                    take(info);
            ReportUnreadableNames(dir.absolutePath(), mask);
        } else {
            const QFileInfo info(spec);
            if (!info.isFile()) {
                OnNoMatch(spec);
                continue;
            }
            take(info);
        }
    }
    return result;
}
