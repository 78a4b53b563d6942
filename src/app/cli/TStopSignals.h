#pragma once

#include <csignal>

// SIGTERM and SIGINT as requests to stop, taken when the program is ready for them instead of at any moment:
// both are blocked from construction on (so threads started later inherit the block) and read with
// sigtimedwait. Construct it before any thread starts.
class TStopSignals
{
public:
    TStopSignals();
    ~TStopSignals();
    TStopSignals(const TStopSignals &) = delete;
    TStopSignals &operator=(const TStopSignals &) = delete;

    // Waits up to Milliseconds for a stop request; true once one came (now or earlier).
    bool Wait(int milliseconds);
    // Looks without waiting.
    bool Requested() { return Wait(0); }

private:
    sigset_t FSignals;
    sigset_t FPrevious;
    bool FRequested = false;
};
