/*
 * Decodes the Unix mode and the MS-DOS date and time that an archive's central directory record
 * keeps, into a mode, a TDateTime and a time_t.
 */
#include "engine/restore/TArchiveEntry.h"

#include "platform/EQuarvoError.h"

#include <sys/stat.h>

quint32 TArchiveEntry::UnixMode() const
{
    constexpr int Unix = 3;
    // The high byte of MadeBy names the writer's system. Only for Unix (3) does the upper half of
    // ExternalAttributes hold st_mode bits; for example 0x81A40000 gives 0100644.
    return (MadeBy >> 8) == Unix ? ExternalAttributes >> 16 : 0;
}

bool TArchiveEntry::IsSymbolicLink() const
{
    return S_ISLNK(UnixMode());
}

TDateTime TArchiveEntry::Time() const
{
    try {
        return DateTime::Encode(1980 + (DosDate >> 9), (DosDate >> 5) & 0x0F, DosDate & 0x1F, DosTime >> 11,
                                (DosTime >> 5) & 0x3F, (DosTime & 0x1F) * 2);
    } catch (const EQuarvoError &) {
        return 0.0; // a time no writer of ours stores
    }
}

std::time_t TArchiveEntry::UnixTime() const
{
    std::tm local{};
    local.tm_year = 80 + (DosDate >> 9);
    local.tm_mon = ((DosDate >> 5) & 0x0F) - 1;
    local.tm_mday = DosDate & 0x1F;
    local.tm_hour = DosTime >> 11;
    local.tm_min = (DosTime >> 5) & 0x3F;
    local.tm_sec = (DosTime & 0x1F) * 2;
    // Lets mktime decide for itself whether daylight saving applied at that local time.
    local.tm_isdst = -1;
    return std::mktime(&local);
}
