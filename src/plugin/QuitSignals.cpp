#include "plugin/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// JUCE's message loop takes a descriptor to watch on Linux and the BSDs; elsewhere the signals keep
// their handlers.
#if JUCE_LINUX || JUCE_BSD
namespace
{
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
/** The signals whose request waits in the pipe, a bit each. */
std::atomic<unsigned> pendingSignals{0};
static_assert (std::atomic<int>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free,
               "the handler uses them");

unsigned bitOf (int signal)
{
    static_assert (SIGTERM < 32 && SIGINT < 32 && SIGHUP < 32, "a bit each");
    return 1u << signal;
}

void writeQuitRequest (int signal)
{
    // Only async-signal-safe calls.
    const int savedErrno = errno;
    const auto before = pendingSignals.fetch_or (bitOf (signal));
    // The same signal again while its request still waits: the message thread is not serving its loop
    // (hung, or busy for far too long), and the process ends as it would have without this handler.
    if ((before & bitOf (signal)) != 0)
    {
        ::signal (signal, SIG_DFL);
        ::raise (signal);
    }
    // One byte a request: another signal joins the one that waits.
    if (before == 0)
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

QuitSignals::QuitSignals (std::function<void()> quit) : onQuit (std::move (quit))
{
#if JUCE_LINUX || JUCE_BSD
    const auto& pipe = signalPipe();
    // Without a pipe the signals keep their handlers: the process still ends on them.
    if (pipe.readEnd < 0)
        return;

    drain (pipe.readEnd);
    pendingSignals = 0;
    handlerWriteEnd = pipe.writeEnd;
    juce::LinuxEventLoop::registerFdCallback (pipe.readEnd,
                                              [this] (int fd)
                                              {
                                                  // Cleared before the byte is read: a signal from here
                                                  // on asks again with a byte of its own, and is never
                                                  // left marked waiting with no byte to take.
                                                  pendingSignals = 0;
                                                  char request;
                                                  [[maybe_unused]] const auto read = ::read (fd, &request, 1);
                                                  onQuit();
                                              });

    struct sigaction action = {};
    action.sa_handler = writeQuitRequest;
    sigemptyset (&action.sa_mask);
    // The signal may land on any thread, one blocked in a device read among them: that call goes on.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size (handledSignals); ++i)
        sigaction (handledSignals[i], &action, &previous[i]);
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
