#include "plugin/QuitSignals.h"
#include "framework/SettingsFile.h"
#include "DispatchMessages.h"
#include "FaultLimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** The quit signals' clock in these tests: CLOCK_MONOTONIC, or a time a test set. It counts its reads,
    which are one for each signal taken, so a test knows when a signal it sent has been taken. */
struct TestClock
{
    static inline std::atomic<std::int64_t> setTo{0};
    static inline std::atomic<int> reads{0};

    static std::int64_t read() noexcept
    {
        // The time first: once the count shows the read, the time it gave is fixed.
        const auto set = setTo.load();
        ++reads;
        return set != 0 ? set : QuitSignals::monotonicNs();
    }
};

bool waitUntil (const std::function<bool()>& condition)
{
    return holdsWithin (std::chrono::milliseconds (messageWaitLimitMs), condition);
}

/** Sends each signal to the process, as `kill`, a terminal and a session manager do, and waits until it
    has been taken before the next (two of a kind pending at once would be one). False when one was not
    taken within the limit. */
bool sendEach (const std::vector<int>& signals)
{
    for (const int s : signals)
    {
        const int before = TestClock::reads;
        ::kill (::getpid(), s);
        if (!waitUntil ([before] { return TestClock::reads > before; }))
            return false;
    }
    return true;
}

sigset_t quitSignalsIn (const std::vector<int>& signals)
{
    sigset_t set;
    sigemptyset (&set);
    for (const int s : signals)
        sigaddset (&set, s);
    return set;
}

/** The quit signals the calling thread blocks. */
std::vector<int> blockedHere()
{
    sigset_t mask;
    pthread_sigmask (SIG_SETMASK, nullptr, &mask);
    std::vector<int> blocked;
    for (const int s : QuitSignals::handledSignals)
        if (sigismember (&mask, s))
            blocked.push_back (s);
    return blocked;
}

/** None of the three waits in the process's own set, for whichever thread takes it first. */
bool noQuitSignalPendingInTheProcess()
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("ShdPnd:", 0) == 0)
        {
            const auto pending = std::stoull (line.substr (7), nullptr, 16);
            for (const int s : QuitSignals::handledSignals)
                if (pending & (1ull << (s - 1)))
                    return false;
            return true;
        }
    return false;
}

juce::String namesOf (const std::vector<int>& signals)
{
    juce::StringArray names;
    for (const int s : signals)
        names.add (::sigabbrev_np (s));
    return names.isEmpty() ? "none" : names.joinIntoString (" ");
}

/** A child's end: status 0, or killed by the signal named. */
struct Ends
{
    int killedBy;

    bool operator() (int status) const
    {
        return killedBy == 0 ? WIFEXITED (status) && WEXITSTATUS (status) == 0
                             : WIFSIGNALED (status) && WTERMSIG (status) == killedBy;
    }
};
} // namespace

// SIGTERM ended the Standalone without saving and SIGINT went to JUCE's handler, which quits without the
// application's quit request. Each must reach the quit function on the message thread, also when it lands
// on a thread that does not block it, and the handlers and the mask before must be back once the object
// goes.
TEST (QuitSignals, EachSignalQuitsOnTheMessageThreadAndTheHandlersBeforeComeBack)
{
    for (const int signal : QuitSignals::handledSignals)
    {
        SCOPED_TRACE (::strsignal (signal));
        struct sigaction before = {};
        ASSERT_EQ (sigaction (signal, nullptr, &before), 0);
        const auto blockedBefore = blockedHere();
        {
            int quits = 0, offMessageThread = 0;
            QuitSignals signals (
                [&]
                {
                    ++quits;
                    offMessageThread += juce::MessageManager::getInstance()->isThisTheMessageThread() ? 0 : 1;
                },
                QuitSignals::defaultForceQuitAfter, TestClock::read);
            EXPECT_TRUE (sendEach ({signal}));
            EXPECT_TRUE (dispatchMessagesUntil ([&] { return quits == 1; }));
            // A thread that does not block it, as one made before the object or one that unblocked it.
            const auto only = quitSignalsIn ({signal});
            std::thread (
                [&only, signal]
                {
                    pthread_sigmask (SIG_UNBLOCK, &only, nullptr);
                    ::pthread_kill (::pthread_self(), signal);
                })
                .join();
            EXPECT_TRUE (dispatchMessagesUntil ([&] { return quits == 2; }));
            EXPECT_TRUE (dispatchMessagesPostedSoFar());
            EXPECT_EQ (quits, 2);
            EXPECT_EQ (offMessageThread, 0);
        }
        struct sigaction after = {};
        ASSERT_EQ (sigaction (signal, nullptr, &after), 0);
        EXPECT_EQ (after.sa_handler, before.sa_handler);
        EXPECT_EQ (namesOf (blockedHere()), namesOf (blockedBefore));
    }
}

// One event sends several signals within milliseconds: a terminal's hangup SIGHUP twice (the shell's,
// then the kernel's), a session's stop SIGTERM and SIGHUP, Ctrl+C and then the terminal gone. None of
// them may end the process, whether they come before the loop takes the first request or while the quit
// runs (it saves the state there; once it has stopped the loop no later byte is taken). Each order is
// forced: the signals are sent, and taken, before the loop runs, or from inside the first quit. In a
// child: a fault kills it.
TEST (QuitSignals, SignalsOfOneEventBeforeOrWhileTheQuitRunsEndNothing)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    struct Case
    {
        std::vector<int> beforeTaken, insideTheQuit;
        int quits;
    };
    const Case cases[] = {
        {{SIGTERM, SIGHUP}, {}, 1},
        {{SIGHUP, SIGTERM}, {}, 1},
        {{SIGINT, SIGHUP}, {}, 1},
        {{SIGTERM, SIGINT}, {}, 1},
        {{SIGINT, SIGTERM}, {}, 1},
        {{SIGHUP, SIGINT}, {}, 1},
        {{SIGTERM}, {SIGHUP}, 2},
        {{SIGTERM}, {SIGTERM}, 2},
        {{SIGHUP}, {SIGHUP}, 2},
        {{SIGINT}, {SIGINT}, 2},
        // A terminal's hangup before the loop woke.
        {{SIGHUP, SIGHUP}, {}, 1},
        {{SIGTERM, SIGHUP, SIGHUP}, {}, 1},
        // The hangup's second signal, or Ctrl+C's terminal closed, once the quit was under way.
        {{SIGHUP}, {SIGHUP, SIGHUP}, 2},
        {{SIGINT}, {SIGHUP, SIGHUP}, 2},
        {{SIGTERM}, {SIGHUP, SIGHUP}, 2},
        {{SIGTERM, SIGHUP}, {SIGHUP, SIGTERM, SIGHUP, SIGINT}, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("before the request was taken: " + namesOf (c.beforeTaken)
                      + "; inside the quit: " + namesOf (c.insideTheQuit));
        EXPECT_EXIT (
            {
                int quits = 0;
                bool sentInside = true;
                QuitSignals signals (
                    [&]
                    {
                        if (++quits == 1)
                            sentInside = sendEach (c.insideTheQuit);
                    },
                    QuitSignals::defaultForceQuitAfter, TestClock::read);
                const bool sent = sendEach (c.beforeTaken);
                const bool reached = dispatchMessagesUntil ([&] { return quits == c.quits; });
                const bool settled = dispatchMessagesPostedSoFar();
                std::fprintf (stderr, "quits: %d\n", quits);
                std::_Exit (sent && sentInside && reached && settled ? 0 : 1);
            },
            Ends{0}, "quits: " + std::to_string (c.quits) + "\n");
    }
}

// A Standalone whose message thread hangs, before it took the request or inside the quit, must still go
// on signals alone: one that comes forceQuitAfter or later after the first ends the process by its
// default action. A delay of 0 stands for a second try that came late enough; a delay longer than any
// test keeps the same signals joining.
TEST (QuitSignals, ASignalLongAfterTheFirstEndsTheProcessWhereverTheQuitHangs)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    using namespace std::chrono_literals;
    struct Case
    {
        std::vector<int> beforeTaken, insideTheQuit;
        std::chrono::milliseconds forceQuitAfter;
        int killedBy;
    };
    const Case cases[] = {
        {{SIGTERM, SIGTERM}, {}, 0ms, SIGTERM}, {{SIGHUP, SIGINT}, {}, 0ms, SIGINT},
        {{SIGINT}, {SIGINT}, 0ms, SIGINT},      {{SIGTERM}, {SIGHUP}, 0ms, SIGHUP},
        {{SIGTERM, SIGTERM}, {}, 24h, 0},       {{SIGINT}, {SIGINT, SIGHUP, SIGTERM}, 24h, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("before the request was taken: " + namesOf (c.beforeTaken)
                      + "; inside the quit: " + namesOf (c.insideTheQuit) + "; forced after "
                      + std::to_string (c.forceQuitAfter.count()) + " ms");
        EXPECT_EXIT (
            {
                int quits = 0;
                bool sentInside = true;
                QuitSignals signals (
                    [&]
                    {
                        if (++quits == 1)
                            sentInside = sendEach (c.insideTheQuit);
                    },
                    c.forceQuitAfter, TestClock::read);
                const bool sent = sendEach (c.beforeTaken);
                const bool reached = dispatchMessagesUntil ([&] { return quits > 0; });
                const bool settled = dispatchMessagesPostedSoFar();
                std::_Exit (sent && sentInside && reached && settled ? 0 : 1);
            },
            Ends{c.killedBy}, "");
    }
}

namespace
{
/** Holds the calling thread as a save's fsync on a slow disk holds it, in a sleep from which no caught
    signal wakes it and in which none is handled: a vfork()ed child process runs until the test lets
    it go. (ThreadSanitizer makes vfork a fork; the thread then waits in waitpid, where a signal is
    handled at once.) */
class SlowDisk
{
public:
    SlowDisk()
    {
        if (::pipe2 (held, O_CLOEXEC) != 0 || ::pipe2 (release, O_CLOEXEC) != 0)
            std::abort();
    }

    ~SlowDisk()
    {
        for (const int fd : {held[0], held[1], release[0], release[1]})
            ::close (fd);
    }

    /** The saving thread: returns once the test let the disk go. */
    __attribute__ ((noinline)) void hold()
    {
        const pid_t child = ::vfork();
        if (child == 0)
        {
            // Its own copy: once the test process has gone, the read below ends.
            ::close (release[1]);
            const char byte = 1;
            [[maybe_unused]] const auto written = ::write (held[1], &byte, 1);
            char got;
            while (::read (release[0], &got, 1) < 0 && errno == EINTR)
            {
            }
            ::_exit (0);
        }
        int status;
        while (child > 0 && ::waitpid (child, &status, 0) < 0 && errno == EINTR)
        {
        }
    }

    /** Another thread: true once the saving thread sleeps in the hold. */
    bool awaitHeld()
    {
        constexpr int lookEveryMs = 100;
        FaultLimit limit{std::chrono::milliseconds (messageWaitLimitMs)};
        pollfd ready = {held[0], POLLIN, 0};
        int polled = 0;
        while ((polled = ::poll (&ready, 1, lookEveryMs)) == 0 || (polled < 0 && errno == EINTR))
            if (limit.reached())
                return false;
        char byte;
        return polled == 1 && ::read (held[0], &byte, 1) == 1;
    }

    void letGo()
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (release[1], &byte, 1);
    }

private:
    int held[2] = {-1, -1}, release[2] = {-1, -1};
};

SlowDisk* heldDisk = nullptr;

using namespace std::chrono_literals;

/** Two signals of a quit, the second sent while the quit's save is held. */
struct SignalsDuringASave
{
    int first, second;
    std::chrono::milliseconds secondAfter;
    /** 0 where the quit must save and the process end with status 0. */
    int killedBy;
};

/** In a child: the quit saves a settings file, held where the file is written and synced; the first
    signal is sent before, the second while it is held. Tells on stderr whether the second was taken
    while the save was held, whether the file was saved and how many files the folder holds; returns the
    exit status. */
int quitWithSignalsDuringASave (const SignalsDuringASave& c)
{
    constexpr std::chrono::nanoseconds firstAt = 1000s, saveEndsAt = firstAt + 4100ms;
    // The child's own temporary home.
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("saves");
    const auto file = folder.getChildFile ("Standalone.settings");
    folder.createDirectory();
    SettingsFile settings (file, 60000);
    SlowDisk disk;
    heldDisk = &disk;
    settingsSavePointHook = [] (SettingsFile::SavePoint point)
    {
        if (point == SettingsFile::SavePoint::beforeRename && heldDisk != nullptr)
            heldDisk->hold();
    };
    TestClock::setTo = firstAt.count();
    int quits = 0;
    bool saved = false;
    QuitSignals signals (
        [&]
        {
            if (++quits == 1)
            {
                settings.setValue ("state", "at the quit");
                saved = settings.save();
            }
        },
        QuitSignals::defaultForceQuitAfter, TestClock::read);
    std::atomic<bool> takenDuringTheSave{false};
    std::thread sender (
        [&]
        {
            const bool held = sendEach ({c.first}) && disk.awaitHeld();
            TestClock::setTo = (firstAt + c.secondAfter).count();
            // The point: taken while the message thread sleeps in the save.
            takenDuringTheSave = held && sendEach ({c.second});
            TestClock::setTo = saveEndsAt.count();
            disk.letGo();
        });
    const bool reached = dispatchMessagesUntil ([&] { return quits > 0 && saved; });
    sender.join();
    const auto files = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                              juce::File::FollowSymlinks::no);
    std::fprintf (stderr, "taken during the save: %d, saved: %d, files: %d\n", takenDuringTheSave ? 1 : 0,
                  file.loadFileAsString().contains ("at the quit") ? 1 : 0, files.size());
    folder.deleteRecursively();
    return reached && takenDuringTheSave ? 0 : 1;
}
} // namespace

// The quit saves the settings, and on a slow disk (a busy USB stick, a network home) its fsync holds the
// message thread for seconds where no signal reaches it. A signal sent meanwhile, 1 or 2.5 s after the
// first, is of the same event and must join the quit although the save ends more than 3 s after the
// first signal: the quit saves and the process ends with status 0. One sent 3 s or more after the first
// ends the process, even while the message thread sleeps in the save. The clock the signals are timed by
// is the test's: it stands at the first signal's time, then at the second's, then at the save's end
// (4.1 s) before the disk is let go.
TEST (QuitSignals, ASignalSentWhileTheQuitSavesCountsFromWhenItWasSent)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const SignalsDuringASave cases[] = {
        {SIGINT, SIGHUP, 1000ms, 0},
        {SIGINT, SIGHUP, 2500ms, 0},
        {SIGINT, SIGINT, 1000ms, 0},
        {SIGTERM, SIGHUP, 1000ms, 0},
        // A quit that is slow, not hung, looks the same as a hung one: a second try ends it.
        {SIGINT, SIGHUP, 3500ms, SIGHUP},
        {SIGTERM, SIGTERM, 3500ms, SIGTERM},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (::sigabbrev_np (c.first)) + ", then " + ::sigabbrev_np (c.second) + " "
                      + juce::String (c.secondAfter.count()) + " ms later");
        EXPECT_EXIT (std::_Exit (quitWithSignalsDuringASave (c)), Ends{c.killedBy},
                     c.killedBy == 0 ? "taken during the save: 1, saved: 1, files: 1\n" : "");
    }
}

// `nohup` starts the Standalone with SIGHUP ignored, and a shell without job control starts a `&` job
// with SIGINT ignored: such a signal must stay ignored while the others still quit. JUCE's message manager
// puts its own SIGINT handler over an ignored one as it starts, so what counts is how the process
// started: the child is a new run of this program that starts with the signal ignored, and a stand-in
// handler goes over it where JUCE's would.
TEST (QuitSignals, ASignalIgnoredAtTheStartStaysIgnored)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    struct Case
    {
        int signal;
        bool handlerSetSinceTheStart;
    };
    const Case cases[] = {{SIGHUP, false}, {SIGINT, true}, {SIGTERM, false}, {SIGHUP, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (::sigabbrev_np (c.signal))
                      + (c.handlerSetSinceTheStart ? ", a handler set since" : ""));
        struct sigaction ignore = {}, before = {};
        ignore.sa_handler = SIG_IGN;
        ASSERT_EQ (sigaction (c.signal, &ignore, &before), 0);
        EXPECT_EXIT (
            {
                if (c.handlerSetSinceTheStart)
                    ::signal (c.signal, [] (int) {});
                // One name a declaration: a comma would split the macro's arguments.
                int quits = 0;
                int quitsAfterIt = -1;
                bool ignored = false;
                bool settled = false;
                bool reached = false;
                {
                    QuitSignals signals ([&] { ++quits; }, QuitSignals::defaultForceQuitAfter,
                                         TestClock::read);
                    struct sigaction now = {};
                    sigaction (c.signal, nullptr, &now);
                    ignored = now.sa_handler == SIG_IGN;
                    ::kill (::getpid(), c.signal);
                    settled = dispatchMessagesPostedSoFar();
                    quitsAfterIt = quits;
                    reached = sendEach ({c.signal == SIGTERM ? SIGHUP : SIGTERM})
                              && dispatchMessagesUntil ([&] { return quits > quitsAfterIt; });
                }
                std::fprintf (stderr, "ignored: %d, quits after it: %d, after another: %d\n", ignored ? 1 : 0,
                              quitsAfterIt, quits - quitsAfterIt);
                std::_Exit (settled && reached ? 0 : 1);
            },
            Ends{0}, "ignored: 1, quits after it: 0, after another: 1\n");
        sigaction (c.signal, &before, nullptr);
    }
}

// A launcher may leave signals blocked (a mask is inherited across exec): those the process started with
// blocked must still quit it, as the waiting thread takes them whatever the mask. The threads made while
// the object lives block all three, so that none lands on a thread that may be busy; a program such a
// thread starts through fork() must start with the mask the Standalone started with, or a file chooser or
// a browser it opens could not be ended by them. The mask comes back once the object goes.
TEST (QuitSignals, ASignalBlockedAtTheStartQuitsAndChildProcessesStartWithTheMaskBefore)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const std::vector<int> cases[] = {{}, {SIGTERM}, {SIGINT, SIGHUP}};
    for (const auto& blockedAtStart : cases)
    {
        SCOPED_TRACE ("blocked at the start: " + namesOf (blockedAtStart));
        const auto blocked = quitSignalsIn (blockedAtStart);
        sigset_t before;
        ASSERT_EQ (pthread_sigmask (SIG_BLOCK, &blocked, &before), 0);
        EXPECT_EXIT (
            {
                int quits = 0;
                bool sent = false;
                bool reached = false;
                juce::String inAThread;
                juce::String inAChild;
                {
                    QuitSignals signals ([&] { ++quits; }, std::chrono::hours (24), TestClock::read);
                    std::thread (
                        [&]
                        {
                            inAThread = namesOf (blockedHere());
                            int ends[2];
                            if (::pipe (ends) != 0)
                                return;
                            const pid_t child = ::fork();
                            if (child == 0)
                            {
                                // Only async-signal-safe calls in a child of a process with threads.
                                sigset_t mask;
                                pthread_sigmask (SIG_SETMASK, nullptr, &mask);
                                char bits = 0;
                                for (int i = 0; i < 3; ++i)
                                    bits |= sigismember (&mask, QuitSignals::handledSignals[i])
                                                ? char (1 << i)
                                                : 0;
                                [[maybe_unused]] const auto written = ::write (ends[1], &bits, 1);
                                ::_exit (0);
                            }
                            ::close (ends[1]);
                            char bits = 0;
                            if (child > 0 && ::read (ends[0], &bits, 1) == 1)
                            {
                                std::vector<int> names;
                                for (int i = 0; i < 3; ++i)
                                    if (bits & (1 << i))
                                        names.push_back (QuitSignals::handledSignals[i]);
                                inAChild = namesOf (names);
                            }
                            ::close (ends[0]);
                            int status;
                            ::waitpid (child, &status, 0);
                        })
                        .join();
                    sent = sendEach ({SIGTERM, SIGINT, SIGHUP});
                    reached =
                        dispatchMessagesUntil ([&] { return quits > 0; }) && dispatchMessagesPostedSoFar();
                }
                std::fprintf (stderr, "a thread blocks: %s; a child: %s; quits: %d; afterwards: %s\n",
                              inAThread.toRawUTF8(), inAChild.toRawUTF8(), quits,
                              namesOf (blockedHere()).toRawUTF8());
                std::_Exit (sent && reached ? 0 : 1);
            },
            Ends{0},
            ("a thread blocks: TERM INT HUP; a child: " + namesOf (blockedAtStart)
             + "; quits: 1; afterwards: " + namesOf (blockedAtStart) + "\n")
                .toStdString());
        pthread_sigmask (SIG_SETMASK, &before, nullptr);
    }
}

// Signals come from many threads at once, some on threads that take them in the handler, the others
// through the waiting thread: a storm of all three while the loop takes requests must end nothing, and
// must leave no request marked waiting without its byte, or a later signal would join a request the loop
// never sees.
TEST (QuitSignals, AStormFromManyThreadsEndsNothingAndLosesNoRequest)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    constexpr int threadCount = 8, signalsEach = 500;
    EXPECT_EXIT (
        {
            int quits = 0;
            QuitSignals signals ([&] { ++quits; }, std::chrono::hours (24), TestClock::read);
            std::vector<std::function<void()>> senders;
            for (int t = 0; t < threadCount; ++t)
                senders.push_back (
                    [inHandler = t % 2 == 0]
                    {
                        const auto all = quitSignalsIn ({SIGTERM, SIGINT, SIGHUP});
                        if (inHandler)
                            pthread_sigmask (SIG_UNBLOCK, &all, nullptr);
                        for (int i = 0; i < signalsEach; ++i)
                        {
                            const int signal = QuitSignals::handledSignals[i % 3];
                            if (inHandler)
                                ::pthread_kill (::pthread_self(), signal);
                            else
                                ::kill (::getpid(), signal);
                        }
                    });
            const bool inTime = runOnThreadsWhileDispatching (senders);
            // The storm's last signals taken: none left pending for the one below to merge with.
            const bool takenAll = waitUntil (noQuitSignalPendingInTheProcess);
            const bool settled = dispatchMessagesPostedSoFar();
            const int duringTheStorm = quits;
            const bool reached =
                sendEach ({SIGHUP}) && dispatchMessagesUntil ([&] { return quits > duringTheStorm; });
            std::fprintf (stderr, "quits in the storm: %s, after one more: %d\n",
                          duringTheStorm > 0 ? "some" : "none", quits - duringTheStorm);
            std::_Exit (inTime && takenAll && settled && reached ? 0 : 1);
        },
        Ends{0}, "quits in the storm: some, after one more: 1\n");
}
