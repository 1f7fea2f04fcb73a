#include "shell/HostCallQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Only a fault reaches it: the queue stuck, or a poster waiting for a call.
constexpr auto limit = std::chrono::seconds (60);

bool waitFor (const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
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
    ASSERT_EQ (entered.wait_for (limit), std::future_status::ready);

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
    ASSERT_EQ (entered.wait_for (limit), std::future_status::ready);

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
