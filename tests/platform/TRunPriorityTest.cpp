#include "platform/TRunPriority.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <sys/resource.h>
#include <unistd.h>

namespace {

int NiceOf(pid_t thread)
{
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
}

// A started thread that reports its nice value on request and waits until it is let go.
struct TParkedThread
{
    std::mutex Lock;
    std::condition_variable Changed;
    pid_t Id = 0;
    bool Release = false;
    std::thread Thread;

    void StartIn()
    {
        Thread = TRunPriority::Start([this] {
            std::unique_lock guard(Lock);
            Id = ::gettid();
            Changed.notify_all();
            Changed.wait(guard, [this] { return Release; });
        });
        std::unique_lock guard(Lock);
        Changed.wait(guard, [this] { return Id != 0; });
    }
    void Finish()
    {
        {
            std::lock_guard guard(Lock);
            Release = true;
        }
        Changed.notify_all();
        Thread.join();
    }
};

} // namespace

// Run in a child process each, so that the test program's own threads keep their priority.
TEST(TRunPriorityDeathTest, WorkersFollowTheRunAndTheCallingThreadStaysAsItWas)
{
    EXPECT_EXIT(
        {
            TRunPriority run;
            const pid_t self = ::gettid();
            bool ok = true;
            {
                const TRunPriority::TScope scope(run, false);
                run.Set(32);
                TParkedThread worker;
                worker.StartIn();
                ok = ok && NiceOf(worker.Id) == 0;
                run.Set(64); // a change in the middle of a run reaches the running worker
                ok = ok && NiceOf(worker.Id) == 19 && NiceOf(self) == 0;
                run.Set(77); // not a class: nothing changes
                ok = ok && NiceOf(worker.Id) == 19 && run.PriorityClass() == 64;
                worker.Finish();
                ok = ok && run.Members().empty();
            }
            // Outside a run a started thread belongs to none and takes its creator's priority.
            TParkedThread outside;
            outside.StartIn();
            ok = ok && NiceOf(outside.Id) == 0 && run.Members().empty();
            outside.Finish();
            std::exit(ok && NiceOf(self) == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(TRunPriorityDeathTest, AConsoleRunTakesItsOwnThreadAlong)
{
    EXPECT_EXIT(
        {
            TRunPriority run;
            const pid_t self = ::gettid();
            bool ok = true;
            {
                const TRunPriority::TScope scope(run, true);
                run.Set(64);
                ok = ok && NiceOf(self) == 19 && run.Members().size() == 1;
            }
            std::exit(ok && run.Members().empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
