#pragma once

#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <sys/types.h>

// The priority of the threads that do one backup run's work. On Linux a nice value belongs to a thread, and an
// ordinary user may raise it but never lower it again; so the run's class is applied to its worker threads (and to
// the run's own thread where that is not a window's thread) rather than to the program, and nothing has to be
// undone when the run ends. A new class reaches every member at once, also in the middle of a run.
class TRunPriority
{
public:
    TRunPriority() = default;
    TRunPriority(const TRunPriority &) = delete;
    TRunPriority &operator=(const TRunPriority &) = delete;

    // Takes a priority class (32 normal, 64 low, 128 high, 256 real time) for every member now and every thread
    // that joins later; another value leaves the priority as it is. A raise the system refuses is ignored.
    void Set(int priorityClass);
    int PriorityClass() const;

    // Threads started through Start while a scope is open on the calling thread work for this run. With ownThread
    // the calling thread itself runs at the run's priority too (a console program; never a window's thread).
    class TScope
    {
    public:
        TScope(TRunPriority &run, bool ownThread);
        ~TScope();
        TScope(const TScope &) = delete;
        TScope &operator=(const TScope &) = delete;

    private:
        TRunPriority &FRun;
        TRunPriority *FOuter;
        bool FOwnThread;
    };

    // Starts a thread doing the work of the run the calling thread works for, if any: it runs at the run's priority
    // and follows its changes until it ends, and the threads it starts belong to the run as well.
    template <class F> static std::thread Start(F work)
    {
        TRunPriority *run = Current();
        return std::thread([run, work = std::move(work)]() mutable {
            TMember member(run);
            work();
        });
    }

    // The members' thread ids, for tests.
    std::vector<pid_t> Members() const;
    // Called on every thread that joins, once it runs at the run's priority; for tests.
    std::function<void()> OnJoined;

private:
    class TMember
    {
    public:
        explicit TMember(TRunPriority *run);
        ~TMember();
        TMember(const TMember &) = delete;
        TMember &operator=(const TMember &) = delete;

    private:
        TRunPriority *FRun;
        TRunPriority *FOuter;
    };

    static TRunPriority *Current();
    static void SetCurrent(TRunPriority *run);
    void Join(pid_t thread);
    void Leave(pid_t thread);

    mutable std::mutex FLock;
    std::vector<pid_t> FMembers;
    int FClass = 32;
};
