#pragma once

// A limit that only a fault reaches, on an idle machine or a loaded one, in any build: the tests' waits,
// the callers' watchdogs. Shared by the unit tests, the editor tests, the test host and the raw callers.

#include <chrono>
#include <cstdint>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>

/** Counts wall time, less the time this process's threads (and its children's) sat ready to run while no
    processor was free for them (the kernel's schedstat): on a loaded machine the count slows as much as
    the work it waits for does, and a process whose threads all sleep (a deadlock) counts at the wall
    clock's pace. A limit on it is then sized by what the work takes on an idle machine (the sanitizer
    build's time included), and a hang still ends there. The figures are read at most every 100 ms, when
    asked: a thread that ends between two reads takes its waits since the first with it, so a waiter
    asks often (each pass of its loop). Where the kernel keeps no schedstat it is the wall clock. One
    thread at a time. */
class FaultLimit
{
public:
    using Clock = std::chrono::steady_clock;

    explicit FaultLimit (Clock::duration limitToCount) : limit (limitToCount) { restart(); }

    /** The watched work moved on: counts from nothing again. */
    void restart()
    {
        counted = Clock::duration::zero();
        lastSample = Clock::now();
        waitsSeen = readWaits();
    }

    /** Whether the limit has been counted. */
    bool reached() { return count() >= limit; }

    /** The time counted since the start (or the last restart()). */
    Clock::duration count()
    {
        const auto now = Clock::now();
        if (now - lastSample < samplePeriod)
            return counted;
        auto waits = readWaits();
        std::int64_t waited = 0;
        for (const auto& [thread, nanoseconds] : waits)
        {
            // A thread started since the last sample waited only since then.
            const auto before = waitsSeen.find (thread);
            if (before == waitsSeen.end())
                waited += nanoseconds;
            else if (nanoseconds > before->second) // a number taken again by a new thread counts from it
                waited += nanoseconds - before->second;
        }
        // Threads waiting side by side each slow the count: it may stop, never run backwards.
        const auto wall = now - lastSample;
        const auto ready = std::chrono::duration_cast<Clock::duration> (std::chrono::nanoseconds (waited));
        if (ready < wall)
            counted += wall - ready;
        lastSample = now;
        waitsSeen = std::move (waits);
        return counted;
    }

private:
    /** Each thread's time spent runnable and not running so far (the second figure of schedstat), in
        nanoseconds, of this process and of its children (a program it waits for, an X server of its
        own). Empty where the kernel keeps none. */
    static std::map<int, std::int64_t> readWaits()
    {
        std::map<int, std::int64_t> waits;
        std::vector<std::string> children;
        forEachThread ("self",
                       [&] (const std::string& thread)
                       {
                           readWait (thread, waits);
                           std::ifstream listed (thread + "/children");
                           for (std::string child; listed >> child;)
                               children.push_back (child);
                       });
        for (const auto& child : children)
            forEachThread (child, [&] (const std::string& thread) { readWait (thread, waits); });
        return waits;
    }

    template <typename Visit>
    static void forEachThread (const std::string& process, Visit&& visit)
    {
        const auto tasks = "/proc/" + process + "/task/";
        if (DIR* list = opendir (tasks.c_str()))
        {
            while (const auto* entry = readdir (list))
                if (entry->d_name[0] != '.')
                    visit (tasks + entry->d_name);
            closedir (list);
        }
    }

    static void readWait (const std::string& thread, std::map<int, std::int64_t>& waits)
    {
        std::ifstream schedstat (thread + "/schedstat");
        std::int64_t running = 0, waiting = 0;
        if (schedstat >> running >> waiting)
            waits[std::stoi (thread.substr (thread.rfind ('/') + 1))] = waiting;
    }

    // Often enough for a limit of seconds; each sample reads a file a thread.
    static constexpr auto samplePeriod = std::chrono::milliseconds (100);

    Clock::duration limit;
    Clock::duration counted{};
    Clock::time_point lastSample;
    std::map<int, std::int64_t> waitsSeen;
};

/** Waits in steps for what `waitAWhile` waits for: it is given a step (milliseconds) to wait at most, and
    says whether it came. False when the limit was counted first. */
template <typename WaitAWhile>
bool comesWithin (FaultLimit::Clock::duration limit, WaitAWhile&& waitAWhile)
{
    // Short enough to notice the limit soon, long enough to cost nothing.
    constexpr int stepMs = 100;
    FaultLimit within (limit);
    while (!waitAWhile (stepMs))
        if (within.reached())
            return false;
    return true;
}

/** Whether the future is ready, or becomes ready within the limit (counted by FaultLimit). */
template <typename Future>
bool readyWithin (const Future& future, FaultLimit::Clock::duration limit)
{
    return comesWithin (
        limit, [&] (int stepMs)
        { return future.wait_for (std::chrono::milliseconds (stepMs)) == std::future_status::ready; });
}

/** Whether the condition holds, or comes to hold within the limit (counted by FaultLimit), looked at
    every `every`. */
template <typename Condition>
bool holdsWithin (FaultLimit::Clock::duration limit, Condition&& condition,
                  std::chrono::milliseconds every = std::chrono::milliseconds (1))
{
    FaultLimit within (limit);
    while (!condition())
    {
        if (within.reached())
            return false;
        std::this_thread::sleep_for (every);
    }
    return true;
}
