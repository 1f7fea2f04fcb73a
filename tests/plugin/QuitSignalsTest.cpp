#include "plugin/QuitSignals.h"
#include "DispatchMessages.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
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

// A Standalone whose message thread hangs must still go on `kill`: a second signal before the first was
// taken ends the process, as the signal did before.
TEST (QuitSignals, ASecondSignalBeforeTheFirstWasTakenEndsTheProcess)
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
