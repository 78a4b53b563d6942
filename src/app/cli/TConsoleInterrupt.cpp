/*
 * Installs one handler for SIGINT and SIGTERM that only sets a flag shared by every instance, and
 * puts the previous actions back on destruction.
 */
#include "app/cli/TConsoleInterrupt.h"

namespace {

// A volatile sig_atomic_t is the type a signal handler may write and normal code may read.
volatile std::sig_atomic_t Interrupted = 0;

void Note(int)
{
    Interrupted = 1;
}

} // namespace

TConsoleInterrupt::TConsoleInterrupt()
{
    Interrupted = 0;
    struct sigaction action = {};
    action.sa_handler = Note;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND; // the second signal takes its usual course
    sigaction(SIGINT, &action, &FOldInt);
    sigaction(SIGTERM, &action, &FOldTerm);
}

TConsoleInterrupt::~TConsoleInterrupt()
{
    sigaction(SIGINT, &FOldInt, nullptr);
    sigaction(SIGTERM, &FOldTerm, nullptr);
}

bool TConsoleInterrupt::Requested()
{
    return Interrupted != 0;
}
