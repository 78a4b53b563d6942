/*
 * Gathers the distinct versions of files across every archive the catalogue lists. Collect walks
 * the archives in catalogue order and filters each entry through a match predicate. It merges
 * entries that agree in path, stored date-time, size and checksum into one TFileVersion, which
 * records each archive that holds it. Of and Search differ only in the predicate and the limit.
 * Each call clears the list of unreadable archives and refills it.
 */
#include "engine/restore/TFileVersions.h"

#include "engine/restore/TArchiveCatalogue.h"
#include "platform/EQuarvoError.h"

#include <algorithm>
#include <map>
#include <tuple>

TFileVersions::TFileVersions(TArchiveCatalogue &catalogue)
    : FCatalogue(catalogue)
{}

template <typename Match> std::vector<TFileVersion> TFileVersions::Collect(Match match, int limit)
{
    FUnreadable.clear();
    // Keyed by path, then what the version holds; the catalogue lists newest archives first.
    std::map<std::tuple<QString, quint32, qint64, quint32>, TFileVersion> versions;
    // Counts distinct versions, not entries: a version found again in a later archive is not
    // counted again.
    int found = 0;
    for (const TArchiveInfo &archive : FCatalogue.Archives()) {
        const TArchiveContents *contents = nullptr;
        try {
            // A catalogue that cannot open an archive throws; the archive is named in FUnreadable
            // and the walk goes on.
            contents = &FCatalogue.Contents(archive);
        } catch (const EQuarvoError &) {
            FUnreadable.append(archive.Name);
            continue;
        }
        for (const TArchiveEntry &entry : contents->Entries()) {
            if (entry.IsDirectory() || !match(entry))
                continue;
            // Date and time are packed into one number (date high, time low), so two entries with
            // the same fields always give the same key.
            const auto key = std::make_tuple(entry.Path, (static_cast<quint32>(entry.DosDate) << 16) | entry.DosTime,
                                             entry.Size, entry.Crc);
            auto it = versions.find(key);
            if (it == versions.end()) {
                // Once the limit is reached, new versions are dropped, but versions already found
                // still collect further archives. Scanning goes on to the end; a limit of 0 or
                // less yields nothing.
                if (found >= limit)
                    continue;
                ++found;
                it = versions.emplace(key, TFileVersion{entry.Path, entry.Time(), entry.Size, entry.Crc, {}, {}}).first;
            }
            it->second.Archives.append(archive.Name);
            it->second.Places.append(archive.Place);
        }
    }
    std::vector<TFileVersion> result;
    result.reserve(versions.size());
    for (auto &[key, version] : versions)
        result.push_back(std::move(version));
    // Versions come out grouped by path, and newest first within a path by decoded time. An entry
    // whose date failed to decode has time 0.0 and sorts last.
    std::stable_sort(result.begin(), result.end(), [](const TFileVersion &a, const TFileVersion &b) {
        if (a.Path != b.Path)
            return a.Path < b.Path;
        return a.Time > b.Time;
    });
    return result;
}

std::vector<TFileVersion> TFileVersions::Of(const QString &path)
{
    // 1 << 30 serves as a limit that a real catalogue does not reach.
    return Collect([&path](const TArchiveEntry &entry) { return entry.Path == path; }, 1 << 30);
}

std::vector<TFileVersion> TFileVersions::Search(const QString &text, int limit)
{
    return Collect(
        [&text](const TArchiveEntry &entry) {
            // lastIndexOf gives -1 when there is no slash, so mid(0) tests the whole path.
            const qsizetype slash = entry.Path.lastIndexOf(u'/');
            return QStringView(entry.Path).mid(slash + 1).contains(text, Qt::CaseInsensitive);
        },
        limit);
}
