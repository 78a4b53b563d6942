#pragma once

#include <csignal>

// Ctrl+C (SIGINT) and SIGTERM during a console run: the first one is only noted, so the run can cancel itself and
// end the commands it started (they run in process groups of their own and do not see the terminal's signal);
// a second one ends the program as usual. The handlers are in place for the object's life.
class TConsoleInterrupt
{
public:
    TConsoleInterrupt();
    ~TConsoleInterrupt();
    TConsoleInterrupt(const TConsoleInterrupt &) = delete;
    TConsoleInterrupt &operator=(const TConsoleInterrupt &) = delete;

    static bool Requested();

private:
    struct sigaction FOldInt;
    struct sigaction FOldTerm;
};
