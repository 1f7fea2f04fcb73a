#include "AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <iterator>
#include <execinfo.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUMARIS_COUNT_ALLOCATIONS 0
#else
#define LUMARIS_COUNT_ALLOCATIONS 1
#endif

namespace
{
// Plain TLS in the executable needs no allocation of its own, so malloc may read it on any thread.
__thread bool countingOnThisThread = false;
std::atomic<std::int64_t> counted{0}, uncounted{0};
std::atomic<const char*> watchedLibrary{nullptr};

/** LUMARIS_ALLOCATION_TRAP=N raises SIGTRAP at the N-th counted call, for a debugger to show it. */
std::int64_t trapAt()
{
    static const std::int64_t at = []
    {
        const char* value = std::getenv ("LUMARIS_ALLOCATION_TRAP");
        return value != nullptr ? std::atoll (value) : 0;
    }();
    return at;
}

/** Whether code of the watched library is on the calling thread's stack. */
bool calledFromWatchedLibrary()
{
    const char* library = watchedLibrary.load();
    if (library == nullptr)
        return true;
    void* frames[96];
    const int n = backtrace (frames, (int) std::size (frames));
    for (int i = 0; i < n; ++i)
    {
        Dl_info info{};
        if (dladdr (frames[i], &info) != 0 && info.dli_fname != nullptr
            && std::strstr (info.dli_fname, library) != nullptr)
            return true;
    }
    return false;
}

inline void noteCall()
{
    if (!countingOnThisThread)
        return;
    countingOnThisThread = false; // the stack walk below allocates the first time it runs
    if (calledFromWatchedLibrary())
    {
        if (counted.fetch_add (1, std::memory_order_relaxed) + 1 == trapAt())
            std::raise (SIGTRAP);
    }
    else
    {
        uncounted.fetch_add (1, std::memory_order_relaxed);
    }
    countingOnThisThread = true;
}
} // namespace

#if LUMARIS_COUNT_ALLOCATIONS
extern "C"
{
    void* __libc_malloc (size_t);
    void __libc_free (void*);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);

    // Defined in the executable, these come first in symbol lookup for every library, the plug-in's
    // included; each forwards to the C library's own.
    void* malloc (size_t size)
    {
        noteCall();
        return __libc_malloc (size);
    }

    void free (void* p)
    {
        if (p != nullptr)
            noteCall();
        __libc_free (p);
    }

    void* calloc (size_t count, size_t size)
    {
        noteCall();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size)
    {
        noteCall();
        return __libc_realloc (p, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        noteCall();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        noteCall();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        noteCall();
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr && size != 0)
            return ENOMEM;
        *result = p;
        return 0;
    }

    void* valloc (size_t size)
    {
        noteCall();
        return __libc_memalign (4096, size);
    }
}
#endif

namespace testhost
{
bool AllocationCounter::isAvailable()
{
    return LUMARIS_COUNT_ALLOCATIONS != 0;
}

std::int64_t AllocationCounter::getCount()
{
    return counted.load();
}

std::int64_t AllocationCounter::getUncountedCount()
{
    return uncounted.load();
}

void AllocationCounter::watchLibrary (const char* fileNameFragment)
{
    watchedLibrary = fileNameFragment;
}

AllocationCounter::ScopedCounting::ScopedCounting() : previous (countingOnThisThread)
{
    countingOnThisThread = true;
}

AllocationCounter::ScopedCounting::~ScopedCounting()
{
    countingOnThisThread = previous;
}
} // namespace testhost
