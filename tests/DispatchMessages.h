#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's dispatch step, declared and looped over as JUCE's own Linux plug-in message thread does it
// (juce_LinuxMessageThread.h). MessageManager::runDispatchLoopUntil, the same loop, exists only with modal
// loops on, which the shared library keeps off for the plug-in's sake.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

/** Dispatches the message thread's messages (timers, change and async messages, window events) for
    the given time, as runDispatchLoopUntil does. Message thread. */
inline void dispatchMessagesFor (int milliseconds)
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());
    const auto end = juce::Time::currentTimeMillis() + milliseconds;
    do
    {
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    } while (juce::Time::currentTimeMillis() < end);
}
