#include "FaultLimit.h"
#include "shell/HostCallQueue.h"
#include "shell/PausePoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Only a fault reaches it: the queue stuck, or a poster waiting for a call (counted by FaultLimit).
constexpr auto limit = std::chrono::seconds (60);
constexpr int limitMs = 60000;

bool waitFor (const std::function<bool()>& condition)
{
    return holdsWithin (limit, condition);
}

/** A call into a host that answers on its UI thread and waits for it: in progress until let go. */
struct HeldCall
{
    std::promise<void> entered, letGo;
    std::shared_future<void> released = letGo.get_future().share();

    std::function<void()> call()
    {
        return [this]
        {
            entered.set_value();
            released.wait();
        };
    }
};
} // namespace

TEST (HostCallQueue, PostsNeverWaitForACallInProgressAndDropsOnlyTheOwnersPending)
{
    HostCallQueue queue;
    int view = 0, controller = 0;
    HeldCall held;
    auto entered = held.entered.get_future();
    std::vector<int> ran;

    queue.post (&view, held.call());
    ASSERT_TRUE (readyWithin (entered, limit));

    // The message thread goes on while the host holds the call: these return at once.
    for (int i = 0; i < 3; ++i)
    {
        queue.post (&view, [&ran, i] { ran.push_back (i); });
        queue.post (&controller, [&ran, i] { ran.push_back (100 + i); });
    }
    auto dropped = std::make_shared<int> (0);
    queue.post (&view, [dropped] { ++*dropped; });
    EXPECT_EQ (dropped.use_count(), 2);
    queue.drop (&view);
    EXPECT_EQ (dropped.use_count(), 1) << "a dropped call lets go of what it holds";
    EXPECT_FALSE (queue.isIdle());

    held.letGo.set_value();
    ASSERT_TRUE (waitFor ([&] { return queue.isIdle(); }));
    EXPECT_EQ (ran, (std::vector<int>{100, 101, 102}))
        << "the view's calls dropped, the controller's in order";
    EXPECT_EQ (*dropped, 0);
}

TEST (HostCallQueue, SeveralPostersAndDroppersKeepEachOwnersOrder)
{
    HostCallQueue queue;
    constexpr int posters = 4, callsEach = 2000;
    std::mutex recordLock;
    std::map<int, std::vector<int>> ran; // by owner
    int owners[posters] = {};
    std::atomic<bool> done{false};

    std::vector<std::thread> threads;
    for (int p = 0; p < posters; ++p)
        threads.emplace_back (
            [&, p]
            {
                for (int i = 0; i < callsEach; ++i)
                    queue.post (&owners[p],
                                [&, p, i]
                                {
                                    const std::lock_guard<std::mutex> l (recordLock);
                                    ran[p].push_back (i);
                                });
            });
    // A host removing the first poster's view again and again meanwhile.
    std::thread dropper (
        [&]
        {
            while (!done)
                queue.drop (&owners[0]);
        });
    for (auto& t : threads)
        t.join();
    done = true;
    dropper.join();
    ASSERT_TRUE (waitFor ([&] { return queue.isIdle(); }));

    const std::lock_guard<std::mutex> l (recordLock);
    for (int p = 0; p < posters; ++p)
    {
        SCOPED_TRACE (p);
        EXPECT_TRUE (std::is_sorted (ran[p].begin(), ran[p].end()))
            << "one owner's calls in the order posted";
        if (p > 0)
            EXPECT_EQ ((int) ran[p].size(), callsEach) << "nothing of another owner's dropped";
    }
}

TEST (HostCallQueue, AForkedChildServesItsOwnCalls)
{
    HostCallQueue queue;
    int owner = 0;
    HeldCall held;
    auto entered = held.entered.get_future();

    // The parent's thread is in a call when the process forks; the child has no such thread.
    queue.post (&owner, held.call());
    ASSERT_TRUE (readyWithin (entered, limit));

    const pid_t child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        std::atomic<bool> ran{false};
        queue.post (&owner, [&ran] { ran = true; });
        _exit (waitFor ([&] { return ran.load(); }) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the child's call ran in the child";

    held.letGo.set_value();
    ASSERT_TRUE (waitFor ([&] { return queue.isIdle(); }));
}

TEST (HostCallQueue, PostsWhileItsThreadGoesIdleAreServedByThatThread)
{
    HostCallQueue queue;
    constexpr int posters = 4, callsEach = 200;
    int owners[posters] = {};
    std::mutex recordLock;
    std::map<int, std::vector<int>> ran; // by owner
    std::vector<std::thread::id> servedBy;

    // The thread serves one call, finds the queue empty and is held before it marks itself idle.
    lumaris_pause_point_arm (PausePoint::hostCallQueueFoundEmpty, 1);
    std::promise<std::thread::id> firstServed;
    queue.post (&owners[0], [&firstServed] { firstServed.set_value (std::this_thread::get_id()); });
    ASSERT_EQ (lumaris_pause_point_await (PausePoint::hostCallQueueFoundEmpty, limitMs), 1);
    const auto server = firstServed.get_future().get();

    // Each of these finds that thread serving and starts none.
    std::vector<std::thread> threads;
    for (int p = 0; p < posters; ++p)
        threads.emplace_back (
            [&, p]
            {
                for (int i = 0; i < callsEach; ++i)
                    queue.post (&owners[p],
                                [&, p, i]
                                {
                                    const std::lock_guard<std::mutex> l (recordLock);
                                    ran[p].push_back (i);
                                    servedBy.push_back (std::this_thread::get_id());
                                });
            });
    for (auto& t : threads)
        t.join();
    lumaris_pause_point_release_site (PausePoint::hostCallQueueFoundEmpty);

    const bool allRan = waitFor (
        [&]
        {
            const std::lock_guard<std::mutex> l (recordLock);
            return (int) servedBy.size() == posters * callsEach;
        });
    {
        const std::lock_guard<std::mutex> l (recordLock);
        ASSERT_TRUE (allRan) << servedBy.size() << " of " << posters * callsEach
                             << " calls posted while the thread went idle were served";
    }
    ASSERT_TRUE (waitFor ([&] { return queue.isIdle(); }));
    const std::lock_guard<std::mutex> l (recordLock);
    EXPECT_EQ (std::count (servedBy.begin(), servedBy.end(), server), (long) servedBy.size())
        << "no second thread served beside the one going idle";
    for (int p = 0; p < posters; ++p)
        EXPECT_TRUE (std::is_sorted (ran[p].begin(), ran[p].end())) << "poster " << p << "'s calls in order";
}

TEST (HostCallQueue, ForksBesidePostingThreadsLeaveEachChildAQueueOfItsOwn)
{
#ifdef __SANITIZE_ADDRESS__
    // GCC 12's AddressSanitizer allocator takes no lock around fork(): a child forked while a poster
    // allocates waits for good in its first allocation (its queue's thread starting), whatever the queue.
    GTEST_SKIP() << "AddressSanitizer's allocator is not fork-safe beside allocating threads";
#endif
    // The process's queue: only its lock has the fork handlers.
    auto& queue = HostCallQueue::get();
    constexpr int posters = 4, forks = 50;
    constexpr long mostPending = 1000; // each child serves its copy of these before its own call
    int owners[posters] = {}, childOwner = 0;
    std::atomic<long> posted{0}, ran{0};
    std::atomic<bool> done{false};

    std::vector<std::thread> threads;
    for (int p = 0; p < posters; ++p)
        threads.emplace_back (
            [&, p]
            {
                while (!done)
                {
                    if (posted - ran > mostPending)
                    {
                        std::this_thread::yield();
                        continue;
                    }
                    ++posted;
                    queue.post (&owners[p], [&ran] { ++ran; });
                }
            });

    int clean = 0;
    std::string failure;
    for (int f = 0; f < forks && failure.empty(); ++f)
    {
        const pid_t child = fork();
        ASSERT_GE (child, 0);
        if (child == 0)
        {
            std::atomic<bool> served{false};
            queue.post (&childOwner, [&served] { served = true; });
            _exit (waitFor ([&] { return served.load(); }) ? 0 : 1);
        }
        // A child stuck on a lock its parent's thread held at the fork never ends by itself.
        int status = 0;
        const bool ended = waitFor ([&] { return waitpid (child, &status, WNOHANG) == child; });
        if (!ended)
        {
            kill (child, SIGKILL);
            waitpid (child, &status, 0);
            failure = "fork " + std::to_string (f) + " hung";
        }
        else if (!WIFEXITED (status) || WEXITSTATUS (status) != 0)
        {
            failure = "fork " + std::to_string (f) + " ended with status " + std::to_string (status);
        }
        else
        {
            ++clean;
        }
    }
    done = true;
    for (auto& t : threads)
        t.join();

    EXPECT_EQ (clean, forks) << "children whose own call ran and which exited (" << failure << ")";
    EXPECT_TRUE (waitFor ([&] { return ran == posted && queue.isIdle(); }))
        << "the parent's calls all ran: " << ran << " of " << posted;
}
