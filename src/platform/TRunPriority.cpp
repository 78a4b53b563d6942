/*
 * Keeps each run's member thread ids and priority class under one mutex, plus a thread-local
 * pointer that names the run the calling thread works for. TScope and TMember set that pointer on
 * construction and restore the previous value on destruction, so they nest and must end in reverse
 * order on the thread that made them. Joining applies the run's class to the thread's kernel id,
 * and Set reapplies a new class to every member.
 */
#include "platform/TRunPriority.h"

#include "platform/ProcessPriority.h"

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// The run whose work the calling thread does. A thread-local context rather than a parameter: the threads are
// started deep inside the zip component, which knows nothing of runs.
thread_local TRunPriority *CurrentRun = nullptr;

void Apply(pid_t thread, int priorityClass)
{
    int nice = 0;
    // Only classes that NiceOf accepts are applied. The result of setpriority is ignored, so a
    // refused change leaves the thread at its old nice value.
    if (ProcessPriority::NiceOf(priorityClass, &nice))
        (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), nice);
}

} // namespace

TRunPriority *TRunPriority::Current()
{
    return CurrentRun;
}

void TRunPriority::SetCurrent(TRunPriority *run)
{
    CurrentRun = run;
}

void TRunPriority::Set(int priorityClass)
{
    int nice = 0;
    if (!ProcessPriority::NiceOf(priorityClass, &nice))
        return;
    // The lock is held while storing the class and walking the members. A thread joining
    // concurrently therefore either is in the list and gets the new class here, or joins
    // afterwards and picks up FClass in Join.
    std::lock_guard guard(FLock);
    FClass = priorityClass;
    for (const pid_t thread : FMembers)
        Apply(thread, priorityClass);
}

int TRunPriority::PriorityClass() const
{
    std::lock_guard guard(FLock);
    return FClass;
}

std::vector<pid_t> TRunPriority::Members() const
{
    std::lock_guard guard(FLock);
    return FMembers;
}

void TRunPriority::Join(pid_t thread)
{
    {
        std::lock_guard guard(FLock);
        FMembers.push_back(thread);
        Apply(thread, FClass);
    }
    // OnJoined runs after the lock is released, so it may call Members or PriorityClass without
    // deadlocking.
    if (OnJoined)
        OnJoined();
}

void TRunPriority::Leave(pid_t thread)
{
    std::lock_guard guard(FLock);
    // Removes every occurrence of the id; an id that is not a member is ignored.
    FMembers.erase(std::remove(FMembers.begin(), FMembers.end(), thread), FMembers.end());
}

TRunPriority::TMember::TMember(TRunPriority *run)
    : FRun(run)
    , FOuter(Current())
{
    SetCurrent(run);
    if (FRun)
        FRun->Join(::gettid());
}

TRunPriority::TMember::~TMember()
{
    // Leaves before restoring the outer run, so the thread never keeps its id in a run it no
    // longer works for.
    if (FRun)
        FRun->Leave(::gettid());
    SetCurrent(FOuter);
}

TRunPriority::TScope::TScope(TRunPriority &run, bool ownThread)
    : FRun(run)
    , FOuter(Current())
    , FOwnThread(ownThread)
{
    SetCurrent(&run);
    if (FOwnThread)
        run.Join(::gettid());
}

TRunPriority::TScope::~TScope()
{
    if (FOwnThread)
        FRun.Leave(::gettid());
    SetCurrent(FOuter);
}
