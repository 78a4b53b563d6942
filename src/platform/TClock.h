#pragma once

#include "platform/TDateTime.h"

// Whatever reads the clock takes it from here, so schedules can be tested at chosen times.
class TClock
{
public:
    virtual ~TClock() = default;
    virtual TDateTime Now() const = 0;
};

class TSystemClock final : public TClock
{
public:
    TDateTime Now() const override { return DateTime::FromQDateTime(QDateTime::currentDateTime()); }
};
