#include "engine/TRemoteRotation.h"

#include "engine/TBackupNaming.h"
#include "settings/TCustomBackupFile.h"

namespace {

QString FileNamePart(const QString &path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

} // namespace

QString NextRemoteSeriesName(TRemoteFolder &folder, const TCustomBackupFile &set)
{
    const TBackupNaming naming(set);
    const int maxCount = set.MaxCount();
    const auto name = [&](int n) { return FileNamePart(naming.BackupName(n)); };
    // The oldest archive is parked under number 9999 while the others move down and is deleted last, so a run cut
    // off in between leaves a series that the next run puts back in order (never a gap a newer archive would fill
    // out of turn).
    const QString parked = name(9999);
    if (folder.Exists(parked)) {
        int gap = 0;
        while (gap < maxCount && folder.Exists(name(gap)))
            ++gap;
        if (gap < maxCount) {
            for (int k = gap - 1; k >= 0; --k)
                folder.Rename(name(k), name(k + 1));
            folder.Rename(parked, name(0));
        } else {
            folder.Delete(parked);
        }
    }
    int i = 0;
    while (folder.Exists(name(i)) && i < maxCount - 1)
        ++i;
    if (!folder.Exists(name(i)))
        return name(i);
    folder.Rename(name(0), parked);
    for (int j = 1; j <= maxCount - 1; ++j)
        folder.Rename(name(j), name(j - 1));
    folder.Delete(parked);
    return name(maxCount - 1);
}
