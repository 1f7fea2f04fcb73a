#include "plugin/QuitSignals.h"
#include "DispatchMessages.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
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

// A Standalone whose message thread hangs must still go on `kill`: the same signal again before its
// request was taken ends the process, as the signal did before.
TEST (QuitSignals, TheSameSignalAgainBeforeItWasTakenEndsTheProcess)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    for (const int signal : QuitSignals::handledSignals)
    {
        SCOPED_TRACE (::strsignal (signal));
        EXPECT_EXIT (
            {
                QuitSignals signals ([] {});
                ::raise (signal);
                ::raise (signal);
                std::_Exit (0);
            },
            ::testing::KilledBySignal (signal), "");
    }
}

// A session manager sends SIGTERM and then SIGHUP, and closing the terminal adds SIGHUP to a Ctrl+C: a
// different signal before the first was taken must not end the process mid-save, and any signal that
// comes while the quit runs (it saves the state there) asks again. The second is raised before the loop
// can take the first, or from inside the quit, so each order is forced. In a child: a fault kills it.
TEST (QuitSignals, ADifferentSignalBeforeTheFirstWasTakenOrAnyWhileTheQuitRunsEndsNothing)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    struct Case
    {
        int first, second;
        bool secondInsideTheQuit;
        int quits;
    };
    const Case cases[] = {
        {SIGTERM, SIGHUP, false, 1}, {SIGHUP, SIGTERM, false, 1}, {SIGINT, SIGHUP, false, 1},
        {SIGTERM, SIGINT, false, 1}, {SIGINT, SIGTERM, false, 1}, {SIGHUP, SIGINT, false, 1},
        {SIGTERM, SIGHUP, true, 2},  {SIGTERM, SIGTERM, true, 2}, {SIGHUP, SIGHUP, true, 2},
        {SIGINT, SIGINT, true, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (::strsignal (c.first)) + ", then " + ::strsignal (c.second)
                      + (c.secondInsideTheQuit ? " inside the quit" : " before it was taken"));
        EXPECT_EXIT (
            {
                int quits = 0;
                QuitSignals signals (
                    [&]
                    {
                        if (++quits == 1 && c.secondInsideTheQuit)
                            ::raise (c.second);
                    });
                ::raise (c.first);
                if (!c.secondInsideTheQuit)
                    ::raise (c.second);
                const bool reached = dispatchMessagesUntil ([&] { return quits == c.quits; });
                const bool settled = dispatchMessagesPostedSoFar();
                std::fprintf (stderr, "quits: %d\n", quits);
                std::_Exit (reached && settled ? 0 : 1);
            },
            ::testing::ExitedWithCode (0), "quits: " + std::to_string (c.quits) + "\n");
    }
}
