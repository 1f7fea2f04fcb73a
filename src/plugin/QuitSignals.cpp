#include "plugin/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <system_error>
#include <unistd.h>

std::int64_t QuitSignals::monotonicNs() noexcept
{
    timespec now = {};
    ::clock_gettime (CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// JUCE's message loop takes a descriptor to watch on Linux and the BSDs; elsewhere the signals keep
// their handlers.
#if JUCE_LINUX || JUCE_BSD
namespace
{
constexpr auto signalCount = std::size (QuitSignals::handledSignals);

/** Read as the program loads, before JUCE's message manager puts its own SIGINT handler over an ignored
    SIGINT. */
const std::array<bool, signalCount> ignoredAtStart = []
{
    std::array<bool, signalCount> ignored{};
    for (size_t i = 0; i < signalCount; ++i)
    {
        struct sigaction action = {};
        ignored[i] =
            sigaction (QuitSignals::handledSignals[i], nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
    }
    return ignored;
}();

struct Pipe
{
    int readEnd = -1, writeEnd = -1;
};

/** Made once and never closed: a handler still running on another thread while the handlers are put
    back can never write into a descriptor that was closed and given to another file. */
const Pipe& signalPipe()
{
    static const Pipe pipe = []
    {
        int ends[2];
        if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return Pipe{};
        return Pipe{ends[0], ends[1]};
    }();
    return pipe;
}

std::atomic<int> requestWriteEnd{-1};
/** A byte waits in the pipe that the message thread has not taken yet. */
std::atomic<bool> requestWaiting{false};
/** When the first signal came, by the clock; 0 before it. */
std::atomic<std::int64_t> firstSignalAt{0};
std::atomic<std::int64_t> forceQuitAfterNs{0};
std::atomic<QuitSignals::Clock> signalClock{QuitSignals::monotonicNs};
std::atomic<bool> waiterStops{false};
/** What a child process started by fork() unblocks: the signals blocked for the waiting thread that the
    process had not blocked itself. */
sigset_t unblockedInChildren;
std::atomic<bool> childrenUnblock{false};
static_assert (std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free
                   && std::atomic<std::int64_t>::is_always_lock_free
                   && std::atomic<QuitSignals::Clock>::is_always_lock_free,
               "signal handlers use them");

void endByDefaultAction (int signal)
{
    ::signal (signal, SIG_DFL);
    sigset_t only;
    sigemptyset (&only);
    sigaddset (&only, signal);
    ::pthread_sigmask (SIG_UNBLOCK, &only, nullptr);
    ::raise (signal);
}

/** A signal has come: it joins the quit or ends the process. The waiting thread, or a handler on any
    thread: only async-signal-safe calls. */
void take (int signal)
{
    // Never 0, which stands for "no signal yet".
    const auto now = std::max<std::int64_t> (1, signalClock.load()());
    std::int64_t first = 0;
    // Long after the first: not the same event but someone ending a Standalone that did not quit, and the
    // process ends as it would have without this object.
    if (!firstSignalAt.compare_exchange_strong (first, now) && now - first >= forceQuitAfterNs.load())
        endByDefaultAction (signal);
    // One byte a request: a signal joins the one that waits.
    else if (!requestWaiting.exchange (true))
    {
        const char request = 1;
        [[maybe_unused]] const auto written = ::write (requestWriteEnd.load(), &request, 1);
    }
}

void takeInHandler (int signal)
{
    const int savedErrno = errno;
    take (signal);
    errno = savedErrno;
}

void unblockInChild()
{
    if (childrenUnblock.load())
        ::pthread_sigmask (SIG_UNBLOCK, &unblockedInChildren, nullptr);
}

void drain (int fd)
{
    char bytes[64];
    while (::read (fd, bytes, sizeof (bytes)) > 0)
    {
    }
}
} // namespace
#endif

QuitSignals::QuitSignals (std::function<void()> quit, std::chrono::milliseconds forceQuitAfter,
                          Clock clockToUse)
    : onQuit (std::move (quit))
{
#if JUCE_LINUX || JUCE_BSD
    const auto& pipe = signalPipe();
    // Without a pipe the signals keep their handlers: the process still ends on them.
    if (pipe.readEnd < 0)
        return;

    drain (pipe.readEnd);
    requestWaiting = false;
    firstSignalAt = 0;
    forceQuitAfterNs = std::chrono::nanoseconds (forceQuitAfter).count();
    signalClock = clockToUse;
    waiterStops = false;
    requestWriteEnd = pipe.writeEnd;
    juce::LinuxEventLoop::registerFdCallback (pipe.readEnd,
                                              [this] (int fd)
                                              {
                                                  // Cleared before the byte is read: a signal from here
                                                  // on asks again with a byte of its own, and is never
                                                  // left waiting with no byte to take.
                                                  requestWaiting = false;
                                                  char request;
                                                  [[maybe_unused]] const auto read = ::read (fd, &request, 1);
                                                  onQuit();
                                              });

    struct sigaction action = {};
    action.sa_handler = takeInHandler;
    sigemptyset (&action.sa_mask);
    // The signal may land on any thread that does not block it, one blocked in a device read among them:
    // that call goes on.
    action.sa_flags = SA_RESTART;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset (&ignore.sa_mask);
    sigemptyset (&waitedFor);
    bool anyWaitedFor = false;
    for (size_t i = 0; i < signalCount; ++i)
    {
        sigaction (handledSignals[i], nullptr, &previous[i]);
        const bool ignored = ignoredAtStart[i] || previous[i].sa_handler == SIG_IGN;
        sigaction (handledSignals[i], ignored ? &ignore : &action, nullptr);
        if (!ignored)
        {
            sigaddset (&waitedFor, handledSignals[i]);
            anyWaitedFor = true;
        }
    }
    installed = true;
    if (!anyWaitedFor)
        return;

    // Blocked in this thread before the waiting thread is made, so that it and every thread made here from
    // now on leave the signals to the waiting thread.
    sigset_t before;
    ::pthread_sigmask (SIG_BLOCK, &waitedFor, &before);
    sigemptyset (&blockedHere);
    for (const int signal : handledSignals)
        if (sigismember (&waitedFor, signal) && !sigismember (&before, signal))
            sigaddset (&blockedHere, signal);

    // A program a child process runs (a file chooser, a browser) would otherwise start with them blocked.
    static const bool childHandlerRegistered = ::pthread_atfork (nullptr, nullptr, unblockInChild) == 0;
    if (childHandlerRegistered)
    {
        unblockedInChildren = blockedHere;
        childrenUnblock = true;
    }

    try
    {
        waiter = std::thread ([this] { waitForSignals(); });
    }
    catch (const std::system_error&)
    {
        // The handler alone then takes them, on whichever thread the kernel picks.
        childrenUnblock = false;
        ::pthread_sigmask (SIG_UNBLOCK, &blockedHere, nullptr);
        sigemptyset (&blockedHere);
    }
#else
    juce::ignoreUnused (forceQuitAfter, clockToUse);
#endif
}

QuitSignals::~QuitSignals()
{
    if (!installed)
        return;

#if JUCE_LINUX || JUCE_BSD
    if (waiter.joinable())
    {
        waiterStops = true;
        for (const int signal : handledSignals)
            if (sigismember (&waitedFor, signal))
            {
                // To the waiting thread alone; left pending there if it took another first, and gone with it.
                ::pthread_kill (waiter.native_handle(), signal);
                break;
            }
        waiter.join();
    }
    childrenUnblock = false;
#endif
    for (size_t i = 0; i < std::size (handledSignals); ++i)
        sigaction (handledSignals[i], &previous[i], nullptr);
#if JUCE_LINUX || JUCE_BSD
    // A signal sent since the waiting thread ended is taken now, by the handler before.
    ::pthread_sigmask (SIG_UNBLOCK, &blockedHere, nullptr);
    juce::LinuxEventLoop::unregisterFdCallback (signalPipe().readEnd);
#endif
}

void QuitSignals::waitForSignals()
{
#if JUCE_LINUX
    ::pthread_setname_np (::pthread_self(), "QuitSignals");
#endif
#if JUCE_LINUX || JUCE_BSD
    for (;;)
    {
        const int signal = ::sigwaitinfo (&waitedFor, nullptr);
        if (waiterStops.load())
            return;
        // Any other return is a handler of another signal that ran on this thread (EINTR).
        if (signal > 0)
            take (signal);
    }
#endif
}
