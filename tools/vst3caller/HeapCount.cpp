/*
 * Counts heap allocations and frees made on threads that have turned counting on. Under the
 * sanitizers, hooks installed during static initialisation add to one shared atomic counter while
 * the calling thread's flag is set; otherwise the test host's AllocationCounter does the counting.
 * ScopedCounting sets the flag for its lifetime.
 */
#include "HeapCount.h"

#include <atomic>
#include <cstddef>

#if LUMARIS_COUNT_BY_HOOKS
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));

namespace
{
// Plain TLS in the executable: the hooks may read it on any thread without allocating.
__thread bool countingOnThisThread = false;
std::atomic<std::int64_t> counted{0};

// Allocations and frees add to the same total, so one malloc and its free count 2.
void noteAllocation (const volatile void*, std::size_t)
{
    if (countingOnThisThread)
        counted.fetch_add (1, std::memory_order_relaxed);
}

void noteFree (const volatile void* p)
{
    // Freeing null is not counted.
    if (countingOnThisThread && p != nullptr)
        counted.fetch_add (1, std::memory_order_relaxed);
}

// A zero result means the hooks were not taken, which method() reports as an empty string.
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (noteAllocation, noteFree);
} // namespace
#endif

namespace vst3caller
{
std::int64_t HeapCount::get()
{
#if LUMARIS_COUNT_BY_HOOKS
    return counted.load();
#else
    return testhost::AllocationCounter::getCount();
#endif
}

const char* HeapCount::method()
{
#if LUMARIS_COUNT_BY_HOOKS
    return hooksInstalled != 0 ? "the sanitizer's allocator hooks" : "";
#else
    return testhost::AllocationCounter::isAvailable() ? "the replaced malloc family" : "";
#endif
}

#if LUMARIS_COUNT_BY_HOOKS
// The previous flag is saved and restored, so nested scopes leave an enclosing scope still
// counting.
HeapCount::ScopedCounting::ScopedCounting() : previous (countingOnThisThread)
{
    countingOnThisThread = true;
}

HeapCount::ScopedCounting::~ScopedCounting()
{
    countingOnThisThread = previous;
}
#else
HeapCount::ScopedCounting::ScopedCounting() = default;
HeapCount::ScopedCounting::~ScopedCounting() = default;
#endif
} // namespace vst3caller
