/*
 * Turns file specifications into the list of files for an archive. List handles one specification:
 * a plain path is checked with QFileInfo, while a path ending in a mask goes to ListDirectory.
 * ListDirectory reads the directory once with readdir, filters names with MatchesMask and stats
 * only the matches. Expand lists the specifications, on one to four helper threads when there are
 * at least 64 of them. It takes the results on the calling thread strictly in specification order,
 * drops hidden names and repeated entry names, and passes each kept file to found.
 */
#include "engine/zip/TZipFileSpecs.h"

#include "platform/TRunPriority.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// Matches name from position n against mask from position m, with case-sensitive character
// comparison. A ? takes any one character; a run of * is skipped, after which every possible rest
// of the name is tried recursively. Example: for mask a*c on abbc, the * tries the rests bbc, bc
// and c, and matches on c.
bool MatchFrom(const QString &name, qsizetype n, const QString &mask, qsizetype m)
{
    while (m < mask.size()) {
        const QChar c = mask[m];
        if (c == QLatin1Char('*')) {
            while (m < mask.size() && mask[m] == QLatin1Char('*'))
                ++m;
            // A * at the end of the mask matches whatever is left of the name.
            if (m == mask.size())
                return true;
            // k runs up to name.size() so that a * can also match nothing at all.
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
    // Once the mask is used up, the name matches only if it is used up too.
    return n == name.size();
}

QString EntryNameOf(const QString &absolutePath, bool keepDirNames)
{
    if (!keepDirNames)
        return QFileInfo(absolutePath).fileName();
    qsizetype start = 0;
    // Leading slashes are removed, so /a/b/f becomes a/b/f.
    while (start < absolutePath.size() && absolutePath[start] == QLatin1Char('/'))
        ++start;
    return absolutePath.mid(start);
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

bool TZipFileSpecs::ListDirectory(const QString &directory, const QString &mask, TListing &listing) const
{
    // One pass over the directory: every name is looked at once, and only a matching one costs a stat.
    DIR *dir = ::opendir(QFile::encodeName(directory).constData());
    if (dir == nullptr)
        return errno != ENOENT && errno != ENOTDIR; // a folder that is there but cannot be read lists nothing
    const QString prefix = directory.endsWith(QLatin1Char('/')) ? directory : directory + QLatin1Char('/');
    // Taking every name skips the mask match entirely.
    const bool everything = mask == QLatin1String("*.*") || mask == QLatin1String("*");
    while (const dirent *entry = ::readdir(dir)) {
        const char *raw = entry->d_name;
        // DT_DIR skips folders without a stat; entries whose type is unknown or that are links are
        // decided by the stat below. . and .. are always skipped, and other dot names are skipped
        // only while IncludeHidden is false.
        if (entry->d_type == DT_DIR ||
            (raw[0] == '.' && (!IncludeHidden || raw[1] == 0 || std::strcmp(raw, "..") == 0)))
            continue;
        const std::size_t length = std::strlen(raw);
        // ASCII names are converted directly; others go through the system encoding.
        const bool ascii = std::all_of(raw, raw + length, [](char c) { return (c & 0x80) == 0; });
        const QString name = ascii ? QString::fromLatin1(raw, static_cast<qsizetype>(length))
                                   : QFile::decodeName(QByteArray(raw, static_cast<qsizetype>(length)));
        if (!everything && !MatchesMask(name, mask))
            continue;
        // Names that are no valid text in the system's encoding cannot be opened again by a decoded form; the file
        // would be missing from the archive without a word.
        if (!ascii && QFile::encodeName(name) != QByteArray(raw, static_cast<qsizetype>(length))) {
            listing.Unreadable.append(prefix + name);
            continue;
        }
        struct stat st;
        // Links count as the file they lead to; only regular files are taken.
        if (::fstatat(::dirfd(dir), raw, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        // EntryName is left empty for Expand to fill, and Mode keeps only the permission bits.
        listing.Files.push_back({prefix + name, QString(), static_cast<qint64>(st.st_size), st.st_mtim.tv_sec,
                                 static_cast<quint32>(st.st_mode & 07777)});
    }
    ::closedir(dir);
    // Sorting by the full path sorts by name within the one directory, comparing UTF-16 code units
    // with case taken into account.
    std::sort(listing.Files.begin(), listing.Files.end(),
              [](const TZipSourceFile &a, const TZipSourceFile &b) { return a.Path < b.Path; });
    return true;
}

TZipFileSpecs::TListing TZipFileSpecs::List(const QString &spec) const
{
    TListing listing;
    if (IsWildcard(spec)) {
        const qsizetype slash = spec.lastIndexOf(QLatin1Char('/'));
        const QString dirPath = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : spec.left(slash));
        const QString absolute =
            QDir::isAbsolutePath(dirPath) ? QDir::cleanPath(dirPath) : QDir(dirPath).absolutePath();
        listing.Exists = ListDirectory(absolute, spec.mid(slash + 1), listing);
        return listing;
    }
    const QFileInfo info(spec);
    // isFile follows links, and a directory named directly counts as no match.
    listing.Exists = info.isFile();
    struct stat st;
    if (listing.Exists)
        listing.Files.push_back(
            {info.absoluteFilePath(), QString(), info.size(),
             static_cast<std::time_t>(info.lastModified().toSecsSinceEpoch()),
             ::stat(QFile::encodeName(spec).constData(), &st) == 0 ? static_cast<quint32>(st.st_mode & 07777) : 0644u});
    return listing;
}

QList<TZipSourceFile> TZipFileSpecs::Expand(const QStringList &specs,
                                            const std::function<void(const TZipSourceFile &)> &found) const
{
    QList<TZipSourceFile> result;
    QSet<QString> seen;
    auto take = [&](TZipSourceFile &file) {
        // Hidden names are checked on the last path component, which also covers plain file paths
        // that ListDirectory never sees.
        if (!IncludeHidden && file.Path.at(file.Path.lastIndexOf(QLatin1Char('/')) + 1) == QLatin1Char('.'))
            return;
        file.EntryName = EntryNameOf(file.Path, KeepDirNames);
        // The first file to claim an entry name keeps it; without directory names, two same-named
        // files in different folders yield only the first.
        if (seen.contains(file.EntryName))
            return;
        seen.insert(file.EntryName);
        result.append(std::move(file));
        if (found)
            found(result.constLast());
    };

    // Many folders are listed on several threads at once (the time goes into the system's directory and stat calls);
    // their files are taken here, in the order of the specifications.
    const auto count = static_cast<std::size_t>(specs.size());
    std::vector<TListing> listings(count);
    std::vector<std::atomic<bool>> ready(count);
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::condition_variable listed;
    // Below 64 specifications no threads are started and the calling thread lists each one itself.
    const unsigned helpers = count >= 64 ? std::clamp(std::thread::hardware_concurrency(), 1u, 4u) : 0u;
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < helpers; ++t) {
        threads.push_back(TRunPriority::Start([&] {
            // Each thread claims the next index atomically, so every specification is listed
            // exactly once.
            for (std::size_t i = next++; i < count; i = next++) {
                if (!specs[static_cast<qsizetype>(i)].isEmpty())
                    listings[i] = List(specs[static_cast<qsizetype>(i)]);
                {
                    // ready is set under the lock that the waiter holds while it checks, so a
                    // notification cannot slip in between its check and its wait.
                    std::lock_guard guard(lock);
                    ready[i] = true;
                }
                listed.notify_all();
            }
        }));
    }
    for (std::size_t i = 0; i < count; ++i) {
        const QString &spec = specs[static_cast<qsizetype>(i)];
        if (helpers == 0) {
            if (!spec.isEmpty())
                listings[i] = List(spec);
        } else {
            std::unique_lock guard(lock);
            // The caller waits for specification i even when later ones are done, which keeps the
            // output in specification order.
            listed.wait(guard, [&] { return ready[i].load(); });
        }
        if (spec.isEmpty())
            continue;
        // Moved out so that each listing's memory is released as soon as it has been taken.
        TListing listing = std::move(listings[i]);
        if (!listing.Exists) {
            OnNoMatch(spec);
            continue;
        }
        for (TZipSourceFile &file : listing.Files)
            take(file);
        for (const QString &path : std::as_const(listing.Unreadable))
            OnUnreadableName(path);
    }
    // The threads have run out of indices by now, since every index has been consumed.
    for (std::thread &thread : threads)
        thread.join();
    // The list grew in steps; it is kept while the archive is planned, so only its own size.
    result.squeeze();
    return result;
}
