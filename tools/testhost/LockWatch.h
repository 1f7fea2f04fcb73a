#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace testhost
{
/** Watches what the calling thread does with locks while watching is on: the host replaces the
    process's blocking primitives (mutexes, read-write locks, spin locks, condition waits, semaphores,
    yields and sleeps), which the plug-in's library calls as well. Each call is first tried without
    blocking; a call that would have waited is recorded as a wait before it blocks as it always would.
    Calls are told apart by their call path inside the watched library. Not available under the
    sanitizers, which replace these functions themselves. */
class LockWatch
{
public:
    static bool isAvailable();

    /** Records only calls with code of a library whose file name holds the fragment on the stack; the
        fragment must stay valid. Call from the message thread while nothing is being watched. */
    static void watchLibrary (const char* fileNameFragment);

    /** Forgets what was recorded. Call while no thread is watching. */
    static void reset();

    /** One place a lock is taken from and its caller, merged over their call paths. */
    struct Site
    {
        juce::String kind;     ///< "mutex", "read lock", "write lock", "spin lock", "condition wait", ...
        juce::String function; ///< the innermost function of the library that is not a lock primitive
        juce::String caller;   ///< the frame of the library that called it, if any
        juce::String path;     ///< the library's frames, innermost first, of a call that waited (or any)
        std::int64_t calls = 0, waits = 0;
        bool blocking = true; ///< false for try-locks, which never wait
    };

    /** What was recorded, with function names from the libraries' symbol tables. Call while no
        thread is watching; not real-time safe. */
    static std::vector<Site> collect();

    /** Waits recorded so far, on every thread; safe to read while others watch. */
    static std::int64_t getWaitCount();

    /** Calls made while watching without code of the watched library on the stack. */
    static std::int64_t getCallsOutsideLibrary();

    /** Turns watching on for the calling thread for its lifetime. */
    class ScopedWatching
    {
    public:
        ScopedWatching();
        ~ScopedWatching();

    private:
        bool previous;
    };
};
} // namespace testhost
