#pragma once

// Shared by the unit tests (the plug-in's library, modal loops off) and the test host (its own JUCE
// hosting build, modal loops on): waits on the message thread for what a test expects, never for a time.

#include "FaultLimit.h"

#include <juce_events/juce_events.h>

#if __has_include("framework/ScopedMessageThreadLock.h")
#include "framework/ScopedMessageThreadLock.h"
#endif

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace juce
{
// JUCE's dispatch step, declared and looped over as JUCE's own Linux plug-in message thread does it
// (juce_LinuxMessageThread.h). MessageManager::runDispatchLoopUntil, the same loop, exists only with modal
// loops on, which the shared library keeps off for the plug-in's sake.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

/** How long a wait may take before it counts as failed, counted by FaultLimit (a loaded machine's waits
    for a processor left out): only a fault (a hang, threads waiting for each other, a timer that never
    runs) takes this long, not a slow machine or a sanitizer build. */
constexpr int messageWaitLimitMs = 60000;

/** Dispatches the pending messages (timers, change and async messages, window events), or waits about a
    millisecond for one. Message thread. */
inline void dispatchSomeMessages()
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
#else
    if (!juce::dispatchNextMessageOnSystemQueue (true))
        juce::Thread::sleep (1);
#endif
}

/** Dispatches messages until the condition holds. False when it still does not after the limit.
    Message thread. */
inline bool dispatchMessagesUntil (const std::function<bool()>& condition, int limitMs = messageWaitLimitMs)
{
    FaultLimit limit{std::chrono::milliseconds (limitMs)};
    const auto holds = [&condition]
    {
#if __has_include("framework/ScopedMessageThreadLock.h")
        // The condition runs the plug-in's code on the message thread, as a host's call into the editor
        // does: under the plug-in's lock, which host threads making instances meanwhile take.
        const ScopedMessageThreadLock lock;
#endif
        return condition();
    };
    while (!holds())
    {
        if (limit.reached())
            return false;
        dispatchSomeMessages();
    }
    return true;
}

/** Dispatches every message posted before the call (change messages, async calls and updates). A test
    that expects something not to happen after a posted message checks once this returned true.
    Message thread. */
inline bool dispatchMessagesPostedSoFar (int limitMs = messageWaitLimitMs)
{
    auto reached = std::make_shared<std::atomic<bool>> (false);
    if (!juce::MessageManager::callAsync ([reached] { *reached = true; }))
        return false;
    return dispatchMessagesUntil ([&reached] { return reached->load(); }, limitMs);
}

/** Dispatches until nothing is pending: no message queued and no window event unread. Window events read
    while dispatchMessagesPostedSoFar waits for its marker may post messages behind it; this runs those
    too. False when still busy after the limit. Message thread. */
inline bool dispatchUntilIdle (int limitMs = messageWaitLimitMs)
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());
    FaultLimit limit{std::chrono::milliseconds (limitMs)};
    while (juce::dispatchNextMessageOnSystemQueue (true))
        if (limit.reached())
            return false;
    return true;
}

/** Runs the jobs on threads of their own while this (the message) thread dispatches the messages they
    wait for: a host creates and deletes instances on its threads holding the message thread. False when
    they took longer than the limit; they are still served until they end, as they may wait for it. */
inline bool runOnThreadsWhileDispatching (std::vector<std::function<void()>> jobs,
                                          int limitMs = messageWaitLimitMs)
{
    std::atomic<int> running{(int) jobs.size()};
    std::vector<std::thread> threads;
    for (auto& job : jobs)
        threads.emplace_back (
            [&running, job = std::move (job)]
            {
                job();
                --running;
            });

    const auto finished = [&running] { return running.load() == 0; };
    const bool inTime = dispatchMessagesUntil (finished, limitMs);
    while (!finished())
        dispatchSomeMessages();
    for (auto& t : threads)
        t.join();
    return inTime;
}
