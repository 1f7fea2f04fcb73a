#pragma once

#include <cstdint>

namespace testhost
{
/** Counts the heap allocations and frees made by the calling thread while counting is on, whichever
    library makes them: the host replaces the process's malloc family, which the plug-in's own copy of
    the runtime calls as well. Not available under the sanitizers, which replace malloc themselves. */
class AllocationCounter
{
public:
    static bool isAvailable();

    /** Total allocations plus frees counted so far, on every thread. */
    static std::int64_t getCount();

    /** Calls made while counting that did not come from the watched library (a host's own wrapper). */
    static std::int64_t getUncountedCount();

    /** Counts only calls with code of a library whose file name holds the fragment on the stack; the
        fragment must stay valid. Null counts every call. */
    static void watchLibrary (const char* fileNameFragment);

    /** Turns counting on for the calling thread for its lifetime. With LUMARIS_ALLOCATION_TRAP=N in the
        environment the N-th counted call raises SIGTRAP, so that a debugger shows where it came from. */
    class ScopedCounting
    {
    public:
        ScopedCounting();
        ~ScopedCounting();

    private:
        bool previous;
    };
};
} // namespace testhost
