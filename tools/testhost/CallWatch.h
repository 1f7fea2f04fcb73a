#pragma once

#include "AllocationCounter.h"
#include "LockWatch.h"

#include <cstdint>

namespace testhost
{
/** What the calling thread did inside one watched call. */
struct CallCounts
{
    std::int64_t heapCalls = 0; ///< allocations and frees
    std::int64_t lockWaits = 0; ///< lock calls that found the lock held
};

/** Watches a call a host makes into the plug-in, whole: every heap call and lock wait on the calling
    thread while it runs, whoever makes it. The heap is counted by replacing the process's malloc family
    (the test host's AllocationCounter) or, under the sanitizers, which replace it themselves, through
    their allocator's hooks; locks through the test host's LockWatch, which the sanitizers leave off. */
class CallWatch
{
public:
    static bool watchesLocks();
    /** How heap calls are counted, for the report. */
    static const char* heapCounting();

    /** Names the plug-in's library (a fragment of its file name) for the lock sites' report. */
    static void nameLibrary (const char* fileNameFragment);

    /** Leaves every call unwatched from then on, for an instruction count that must not count the
        watch's own work (a stack walk for every lock). */
    static void stopWatching();

    template <typename Call>
    static CallCounts watch (Call&& call)
    {
        if (!isWatching())
        {
            call();
            return {};
        }
        const auto before = now();
        {
            const Scope scope;
            call();
        }
        const auto after = now();
        return {after.heapCalls - before.heapCalls, after.lockWaits - before.lockWaits};
    }

private:
    static CallCounts now();
    static bool isWatching();

    class Scope
    {
    public:
        Scope();
        ~Scope();

    private:
        testhost::AllocationCounter::ScopedCounting counting;
        testhost::LockWatch::ScopedWatching watching;
        bool previousHook = false;
    };
};
} // namespace testhost
