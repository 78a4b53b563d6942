/*
 * Lists a directory through POSIX opendir and readdir, skipping the two dot entries and filling
 * each entry's kind and size from one fstatat call relative to the open directory, and joins a
 * folder and an entry name into one path.
 */
#include "engine/TDirEntries.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

std::vector<TDirEntries::TEntry> TDirEntries::List(const QString &directory)
{
    std::vector<TEntry> entries;
    DIR *dir = ::opendir(QFile::encodeName(directory).constData());
    if (dir == nullptr)
        return entries;
    while (const dirent *entry = ::readdir(dir)) {
        const char *raw = entry->d_name;
        // Skips exactly "." and ".."; names that only begin with a dot, such as ".config", are
        // kept.
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        TEntry item;
        item.Name = QFile::decodeName(raw);
        struct stat st;
        // Flag 0 follows links, so a link takes its target's kind and size; when the call fails
        // the entry stays a non-folder of size 0.
        if (::fstatat(::dirfd(dir), raw, &st, 0) == 0) {
            item.IsDir = S_ISDIR(st.st_mode);
            item.Size = item.IsDir ? 0 : static_cast<qint64>(st.st_size);
        }
        entries.push_back(std::move(item));
    }
    ::closedir(dir);
    return entries;
}

QString TDirEntries::PathOf(const QString &directory, const QString &name)
{
    QString base = directory;
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    if (!base.endsWith(u'/'))
        base += u'/';
    return base + name;
}
