/*
 * Maps the four priority class constants to nice values 0, 19, -10 and -20, and applies one to the
 * current process with setpriority, ignoring its result.
 */
#include "platform/ProcessPriority.h"

#include <sys/resource.h>

namespace ProcessPriority {

bool NiceOf(int priorityClass, int *nice)
{
    switch (priorityClass) {
    case Normal:
        *nice = 0;
        return true;
    case Idle:
        *nice = 19;
        return true;
    case High:
        *nice = -10;
        return true;
    case Realtime:
        *nice = -20;
        return true;
    default:
        return false;
    }
}

void Set(int priorityClass)
{
    int nice = 0;
    if (NiceOf(priorityClass, &nice))
        (void)::setpriority(PRIO_PROCESS, 0, nice);
}

} // namespace ProcessPriority
