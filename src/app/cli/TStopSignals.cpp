#include "app/cli/TStopSignals.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>

TStopSignals::TStopSignals()
{
    sigemptyset(&FSignals);
    sigaddset(&FSignals, SIGTERM);
    sigaddset(&FSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &FSignals, &FPrevious);
}

TStopSignals::~TStopSignals()
{
    pthread_sigmask(SIG_SETMASK, &FPrevious, nullptr);
}

bool TStopSignals::Wait(int milliseconds)
{
    if (FRequested)
        return true;
    timespec timeout{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    for (;;) {
        const int signal = sigtimedwait(&FSignals, nullptr, &timeout);
        if (signal > 0) {
            FRequested = true;
            return true;
        }
        // EINTR: another signal's handler ran; the rest of the time is not worth tracking for a 5-second tick.
        if (errno != EINTR)
            return false;
    }
}
