#include "plugin/QuitSignals.h"
#include "DispatchMessages.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

// SIGTERM ended the Standalone without saving and SIGINT went to JUCE's handler, which quits without the
// application's quit request. Each must reach the quit function on the message thread, from whichever
// thread it lands on, and the handlers before must be back once the object goes.
TEST (QuitSignals, EachSignalQuitsOnTheMessageThreadAndTheHandlersBeforeComeBack)
{
    for (const int signal : QuitSignals::handledSignals)
    {
        SCOPED_TRACE (::strsignal (signal));
        struct sigaction before = {};
        ASSERT_EQ (sigaction (signal, nullptr, &before), 0);
        {
            int quits = 0, offMessageThread = 0;
            QuitSignals signals (
                [&]
                {
                    ++quits;
                    offMessageThread += juce::MessageManager::getInstance()->isThisTheMessageThread() ? 0 : 1;
                });
            ASSERT_EQ (::raise (signal), 0);
            EXPECT_TRUE (dispatchMessagesUntil ([&] { return quits == 1; }));
            // Another thread, as an audio or device thread may take it.
            sigset_t only;
            sigemptyset (&only);
            sigaddset (&only, signal);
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
    }
}

namespace
{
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

juce::String namesOf (const std::vector<int>& signals)
{
    juce::StringArray names;
    for (const int s : signals)
        names.add (::sigabbrev_np (s));
    return names.isEmpty() ? "none" : names.joinIntoString (" ");
}

void raiseEach (const std::vector<int>& signals)
{
    for (const int s : signals)
        ::raise (s);
}
} // namespace

// One event sends several signals within milliseconds: a terminal's hangup SIGHUP twice (the shell's,
// then the kernel's), a session's stop SIGTERM and SIGHUP, Ctrl+C and then the terminal gone. None of
// them may end the process, whether they come before the loop takes the first request or while the quit
// runs (it saves the state there; once it has stopped the loop no later byte is taken). Each order is
// forced: the signals are raised before the loop runs, or from inside the first quit. In a child: a
// fault kills it.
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
                QuitSignals signals (
                    [&]
                    {
                        if (++quits == 1)
                            raiseEach (c.insideTheQuit);
                    });
                raiseEach (c.beforeTaken);
                const bool reached = dispatchMessagesUntil ([&] { return quits == c.quits; });
                const bool settled = dispatchMessagesPostedSoFar();
                std::fprintf (stderr, "quits: %d\n", quits);
                std::_Exit (reached && settled ? 0 : 1);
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
                QuitSignals signals (
                    [&]
                    {
                        if (++quits == 1)
                            raiseEach (c.insideTheQuit);
                    },
                    c.forceQuitAfter);
                raiseEach (c.beforeTaken);
                const bool reached = dispatchMessagesUntil ([&] { return quits > 0; });
                const bool settled = dispatchMessagesPostedSoFar();
                std::_Exit (reached && settled ? 0 : 1);
            },
            Ends{c.killedBy}, "");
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
                    QuitSignals signals ([&] { ++quits; });
                    struct sigaction now = {};
                    sigaction (c.signal, nullptr, &now);
                    ignored = now.sa_handler == SIG_IGN;
                    ::raise (c.signal);
                    settled = dispatchMessagesPostedSoFar();
                    quitsAfterIt = quits;
                    ::raise (c.signal == SIGTERM ? SIGHUP : SIGTERM);
                    reached = dispatchMessagesUntil ([&] { return quits > quitsAfterIt; });
                }
                std::fprintf (stderr, "ignored: %d, quits after it: %d, after another: %d\n", ignored ? 1 : 0,
                              quitsAfterIt, quits - quitsAfterIt);
                std::_Exit (settled && reached ? 0 : 1);
            },
            Ends{0}, "ignored: 1, quits after it: 0, after another: 1\n");
        sigaction (c.signal, &before, nullptr);
    }
}

// The handler runs on whichever thread a signal lands on, several at once: a storm of all three from
// many threads while the loop takes requests must end nothing, and must leave no request marked waiting
// without its byte, or a later signal would join a request the loop never sees.
TEST (QuitSignals, AStormFromManyThreadsEndsNothingAndLosesNoRequest)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    constexpr int threadCount = 8, signalsEach = 500;
    EXPECT_EXIT (
        {
            int quits = 0;
            QuitSignals signals ([&] { ++quits; }, std::chrono::hours (24));
            std::vector<std::function<void()>> senders (
                threadCount,
                []
                {
                    for (int i = 0; i < signalsEach; ++i)
                        ::pthread_kill (::pthread_self(), QuitSignals::handledSignals[i % 3]);
                });
            const bool inTime = runOnThreadsWhileDispatching (senders);
            const bool settled = dispatchMessagesPostedSoFar();
            const int duringTheStorm = quits;
            ::raise (SIGHUP);
            const bool reached = dispatchMessagesUntil ([&] { return quits > duringTheStorm; });
            std::fprintf (stderr, "quits in the storm: %s, after one more: %d\n",
                          duringTheStorm > 0 ? "some" : "none", quits - duringTheStorm);
            std::_Exit (inTime && settled && reached ? 0 : 1);
        },
        Ends{0}, "quits in the storm: some, after one more: 1\n");
}
