#pragma once

#include "platform/TShutdown.h"

// The real shutdown: "systemctl poweroff". Never used by tests.
class TSystemctlShutdown final : public TShutdown
{
public:
    bool PowerOff() override;
};
