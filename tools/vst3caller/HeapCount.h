#pragma once

#include "AllocationCounter.h"

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUMARIS_COUNT_BY_HOOKS 1
#else
#define LUMARIS_COUNT_BY_HOOKS 0
#endif

namespace vst3caller
{
/** Counts the heap allocations and frees of the calling thread while counting is on, from any library.
    In a normal build through the test host's replacement of the malloc family; under the sanitizers,
    whose runtime owns malloc, through the hooks their allocator calls on every allocation and free. */
class HeapCount
{
public:
    static std::int64_t get();

    /** How the calls are counted, for the report; empty when they cannot be. */
    static const char* method();

    class ScopedCounting
    {
    public:
        ScopedCounting();
        ~ScopedCounting();

    private:
#if LUMARIS_COUNT_BY_HOOKS
        bool previous;
#else
        testhost::AllocationCounter::ScopedCounting counting;
#endif
    };
};
} // namespace vst3caller
