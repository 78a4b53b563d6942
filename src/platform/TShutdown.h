#pragma once

// Asks the system to shut the computer down and switch it off.
class TShutdown
{
public:
    virtual ~TShutdown() = default;
    // False when the system refused the request.
    virtual bool PowerOff() = 0;
};
