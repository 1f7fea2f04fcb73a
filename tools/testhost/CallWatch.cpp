/*
 * Supplies CallWatch's counts and picks the heap source at compile time. Under the address or
 * thread sanitizer, a thread-local flag gates allocator hooks that feed one atomic counter;
 * otherwise AllocationCounter is read. Scope turns the flag on for the watched call and restores
 * its earlier value, so nested scopes unwind correctly.
 */
#include "CallWatch.h"

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUMARIS_HEAP_HOOKS 1
#else
#define LUMARIS_HEAP_HOOKS 0
#endif

namespace
{
#if LUMARIS_HEAP_HOOKS
// Plain TLS in the executable: the hooks run inside the allocator and must not allocate to read it.
__thread bool hookCountingHere = false;
std::atomic<std::int64_t> hookedCalls{0};

extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));

void onAllocation (const volatile void*, std::size_t)
{
    if (hookCountingHere)
        hookedCalls.fetch_add (1, std::memory_order_relaxed);
}

void onFree (const volatile void*)
{
    if (hookCountingHere)
        hookedCalls.fetch_add (1, std::memory_order_relaxed);
}

// Installs the hooks during static initialisation, before any watched call can run.
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onAllocation, onFree);
#endif

// A one-way switch that is on from the start; stopWatching clears it for the rest of the process.
std::atomic<bool> watching{true};
} // namespace

namespace testhost
{
bool CallWatch::watchesLocks()
{
    return testhost::LockWatch::isAvailable();
}

const char* CallWatch::heapCounting()
{
    return LUMARIS_HEAP_HOOKS ? "the sanitizer's allocator hooks" : "the replaced malloc family";
}

void CallWatch::nameLibrary (const char* fileNameFragment)
{
    // Heap calls are counted whoever makes them; lock sites are named by the library's frames.
    testhost::AllocationCounter::watchLibrary (nullptr);
    testhost::LockWatch::watchLibrary (fileNameFragment);
}

void CallWatch::stopWatching()
{
    watching = false;
}

bool CallWatch::isWatching()
{
    return watching;
}

CallCounts CallWatch::now()
{
#if LUMARIS_HEAP_HOOKS
    // This is a process-wide total, so calls from other threads that are inside a Scope at the
    // same time also land in the difference.
    const auto heap = hookedCalls.load();
#else
    const auto heap = testhost::AllocationCounter::getCount();
#endif
    return {heap, testhost::LockWatch::getWaitCount()};
}

CallWatch::Scope::Scope()
{
#if LUMARIS_HEAP_HOOKS
    previousHook = hookCountingHere;
    hookCountingHere = true;
#endif
}

CallWatch::Scope::~Scope()
{
#if LUMARIS_HEAP_HOOKS
    hookCountingHere = previousHook;
#endif
}
} // namespace testhost
