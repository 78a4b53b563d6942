/*
 * Sets TZ to the system zone file unless TZ is already set.
 */
#include "platform/LocalTimeZone.h"

#include <cstdlib>
#include <ctime>

void LocalTimeZone::Pin()
{
    if (std::getenv("TZ") != nullptr)
        return;
    ::setenv("TZ", ":/etc/localtime", 0);
    ::tzset();
}
