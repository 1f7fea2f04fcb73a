#pragma once

#include "LockWatch.h"

#include <atomic>
#include <functional>
#include <iostream>
#include <thread>

namespace testhost
{
/** Another thread of the host's making rounds of work until stopped: a host's UI thread beside its audio
    thread. A round that fails (returns false) ends them. */
class RoundsThread
{
public:
    explicit RoundsThread (std::function<bool (int round)> roundToMake)
        : round (std::move (roundToMake)), thread ([this] { run(); })
    {
    }

    ~RoundsThread() { stop(); }

    bool hasFailed() const noexcept { return failed.load(); }

    /** Lets the round under way end, then joins; returns how many rounds were made. */
    int stop()
    {
        done = true;
        if (thread.joinable())
            thread.join();
        return rounds.load();
    }

    /** Prints the lock sites that made a watched thread wait, with their call paths. Call while no
        thread is watching. */
    static void printWaits()
    {
        for (const auto& site : LockWatch::collect())
            if (site.waits > 0)
                std::cout << "  waited: " << site.kind << " in " << site.function << " (" << site.waits
                          << " of " << site.calls << " calls; " << site.path << ")" << std::endl;
    }

private:
    void run()
    {
        for (int r = 0; !done.load(); ++r)
        {
            if (!round (r))
            {
                failed = true;
                return;
            }
            rounds = r + 1;
        }
    }

    const std::function<bool (int)> round;
    std::atomic<bool> done{false}, failed{false};
    std::atomic<int> rounds{0};
    std::thread thread;
};
} // namespace testhost
