/*
 * Tests how ScopedMessageThreadLock and HostCallDeferral work together. Host calls made while any
 * deferral scope or lock is open are queued, then run in order once the outermost one closes, with
 * no lock held. The lock is recursive on one thread and exclusive across threads. Further tests
 * cover a waiter that gives up when its predicate turns true after wakeWaiters, and a forked child
 * that can take a lock another parent thread held. Every wait is bounded by limit, so a fault
 * fails a test instead of hanging it.
 */
#include "framework/ScopedMessageThreadLock.h"
#include "FaultLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Only a fault reaches it: a thread that never gets the lock, or never gives up on it.
constexpr auto limit = std::chrono::seconds (120);

TEST (HostCallDeferral, CallsWaitForTheOutermostScopeInOrder)
{
    std::vector<std::string> calls;
    // record builds a callable that appends name; each callable captures its own copy of name, so
    // the callables can outlive this call's argument.
    const auto record = [&calls] (std::string name) { return [&calls, name] { calls.push_back (name); }; };

    // No Scope is open, so the call runs at once.
    HostCallDeferral::callOrDefer (record ("unheld"));
    EXPECT_EQ (calls, std::vector<std::string> ({"unheld"}));
    calls.clear();

    {
        const HostCallDeferral::Scope outer;
        HostCallDeferral::callOrDefer (record ("first"));
        {
            const HostCallDeferral::Scope inner;
            // A call that takes a lock of ours again and calls the host from there.
            HostCallDeferral::callOrDefer (
                [&calls, record]
                {
                    const HostCallDeferral::Scope again;
                    // This call is made while the deferred call runs; the expected order shows it
                    // runs once its maker returns, ahead of "third", which was queued earlier.
                    HostCallDeferral::callOrDefer (record ("made by second"));
                    calls.push_back ("second");
                });
        }
        HostCallDeferral::callOrDefer (record ("third"));
        // Nothing has run yet: inner has closed but outer is still open.
        EXPECT_TRUE (calls.empty());
    }

    EXPECT_EQ (calls, std::vector<std::string> ({"first", "second", "made by second", "third"}));
    // Once the queue has drained, no deferral is left active.
    EXPECT_FALSE (HostCallDeferral::isDeferring());
}

TEST (MessageThreadLock, HostCallsAreMadeHoldingNoLock)
{
    std::vector<bool> heldAtCall;
    {
        const ScopedMessageThreadLock lock;
        // The thread now holds the lock twice, yet the deferred call must still see neither hold.
        const ScopedMessageThreadLock again; // recursive, as nested work takes it
        // Because the lock is held, this runs only after both locks close; if it ran at once it
        // would record true.
        HostCallDeferral::callOrDefer ([&heldAtCall] { heldAtCall.push_back (holdsMessageThread()); });
        EXPECT_TRUE (holdsMessageThread());
    }
    EXPECT_EQ (heldAtCall, std::vector<bool> ({false}));
    EXPECT_FALSE (holdsMessageThread());
}

TEST (MessageThreadLock, ExcludesOtherThreadsUnderLoad)
{
    // Several host threads and a stand-in message thread at once, each pass nested once.
    constexpr int threads = 6;
    constexpr int passes = 2000;
    // These counters are guarded only by the lock, so a failure of exclusion shows up as lost
    // increments or a raised flag.
    long long first = 0, second = 0;
    int inside = 0;
    bool overlapped = false;

    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back (
            [&]
            {
                for (int i = 0; i < passes; ++i)
                {
                    const ScopedMessageThreadLock lock;
                    // inside counts the threads in the section, so any value other than 1 means
                    // two threads held the lock at once; once set, the flag stays set.
                    overlapped = overlapped || ++inside != 1;
                    ++first;
                    {
                        // Entering again on the same thread must not block.
                        const ScopedMessageThreadLock nested;
                        ++second;
                    }
                    --inside;
                }
            });
    for (auto& worker : workers)
        worker.join();

    EXPECT_FALSE (overlapped);
    // 6 threads times 2000 passes gives 12000 outer entries.
    EXPECT_EQ (first, (long long) threads * passes);
    // Every outer pass took the nested lock exactly once.
    EXPECT_EQ (second, first);
}

TEST (MessageThreadLock, AThreadItsOwnerWaitsForGivesUp)
{
    // The owner holds the lock and waits for its thread to end, as a path's destructor does.
    const ScopedMessageThreadLock owner;
    // The worker's lock checks this predicate while it waits, and stops waiting once it is true.
    std::atomic<bool> shouldExit{false};
    std::promise<bool> gained;
    auto result = gained.get_future();
    std::thread worker (
        [&]
        {
            // This blocks because the test thread holds the lock.
            const ScopedMessageThreadLock lock ([&shouldExit] { return shouldExit.load(); });
            gained.set_value (lock.isHeld());
        });

    shouldExit.store (true);
    // Called after the flag is set, so a waiter that checks again finds it true.
    MessageThreadLock::get().wakeWaiters();
    ASSERT_TRUE (readyWithin (result, limit)) << "the thread never gave up";
    // isHeld is false: the worker gave up rather than gaining the lock.
    EXPECT_FALSE (result.get());
    worker.join();
}

TEST (MessageThreadLock, AForkedChildTakesItWhenAnotherThreadHeldIt)
{
    std::promise<void> holding, letGo;
    auto release = letGo.get_future();
    std::thread holder (
        [&]
        {
            const ScopedMessageThreadLock lock;
            holding.set_value();
            release.wait();
        });
    // Forking only after the holder has the lock makes the child inherit a held lock.
    holding.get_future().wait();

    // fork copies only the calling thread, so in the child the lock is marked as held by a thread
    // that is not there.
    const pid_t child = fork();
    if (child == 0)
    {
        // The holder does not exist here.
        MessageThreadLock::get().enter();
        MessageThreadLock::get().exit();
        // _exit ends the child without running atexit handlers or static destructors.
        _exit (0);
    }
    ASSERT_GT (child, 0);

    int status = 0;
    pid_t ended = 0;
    FaultLimit within (limit);
    // The poll does not block, so a child that hangs can be killed once the limit is reached.
    while ((ended = waitpid (child, &status, WNOHANG)) == 0 && !within.reached())
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    // A result of 0 means the child never finished, so it is killed and then reaped.
    if (ended == 0)
    {
        kill (child, SIGKILL);
        waitpid (child, &status, 0);
    }

    // The holder keeps the lock until the child has been judged.
    letGo.set_value();
    holder.join();
    EXPECT_EQ (ended, child) << "the child waited for a holder it does not have";
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);

    // And the parent's lock is free again.
    const ScopedMessageThreadLock lock;
    // The parent can take the lock again once the holder has released it.
    EXPECT_TRUE (holdsMessageThread());
}
} // namespace
