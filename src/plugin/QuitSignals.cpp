#include "plugin/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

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

std::atomic<int> handlerWriteEnd{-1};
/** A byte waits in the pipe that the message thread has not taken yet. */
std::atomic<bool> requestWaiting{false};
/** When the first signal came, in CLOCK_MONOTONIC nanoseconds; 0 before it. */
std::atomic<std::int64_t> firstSignalAt{0};
std::atomic<std::int64_t> forceQuitAfterNs{0};
static_assert (std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free
                   && std::atomic<std::int64_t>::is_always_lock_free,
               "the handler uses them");

std::int64_t monotonicNs()
{
    timespec now = {};
    ::clock_gettime (CLOCK_MONOTONIC, &now);
    // Never 0, which stands for "no signal yet".
    return std::max<std::int64_t> (1, std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec);
}

void writeQuitRequest (int signal)
{
    // Only async-signal-safe calls.
    const int savedErrno = errno;
    const auto now = monotonicNs();
    std::int64_t first = 0;
    // Long after the first: not the same event but someone ending a Standalone that did not quit, and the
    // process ends as it would have without this handler.
    if (!firstSignalAt.compare_exchange_strong (first, now) && now - first >= forceQuitAfterNs.load())
    {
        ::signal (signal, SIG_DFL);
        ::raise (signal);
    }
    // One byte a request: a signal joins the one that waits.
    else if (!requestWaiting.exchange (true))
    {
        const char request = 1;
        [[maybe_unused]] const auto written = ::write (handlerWriteEnd.load(), &request, 1);
    }
    errno = savedErrno;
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

QuitSignals::QuitSignals (std::function<void()> quit, std::chrono::milliseconds forceQuitAfter)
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
    handlerWriteEnd = pipe.writeEnd;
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
    action.sa_handler = writeQuitRequest;
    sigemptyset (&action.sa_mask);
    // The signal may land on any thread, one blocked in a device read among them: that call goes on.
    action.sa_flags = SA_RESTART;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset (&ignore.sa_mask);
    for (size_t i = 0; i < signalCount; ++i)
    {
        sigaction (handledSignals[i], nullptr, &previous[i]);
        const bool ignored = ignoredAtStart[i] || previous[i].sa_handler == SIG_IGN;
        sigaction (handledSignals[i], ignored ? &ignore : &action, nullptr);
    }
    installed = true;
#endif
}

QuitSignals::~QuitSignals()
{
    if (!installed)
        return;

    for (size_t i = 0; i < std::size (handledSignals); ++i)
        sigaction (handledSignals[i], &previous[i], nullptr);
#if JUCE_LINUX || JUCE_BSD
    juce::LinuxEventLoop::unregisterFdCallback (signalPipe().readEnd);
#endif
}
