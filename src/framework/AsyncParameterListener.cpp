#include "framework/AsyncParameterListener.h"

namespace
{
// Every live listener, for handlePendingChangesNow(). Listeners are built and deleted on the message
// thread or on host threads holding it, but the lock keeps the list sound whatever the caller.
struct LiveListeners
{
    juce::CriticalSection lock;
    juce::Array<AsyncParameterListener*> listeners;
};

LiveListeners& liveListeners()
{
    static LiveListeners live;
    return live;
}
} // namespace

AsyncParameterListener::AsyncParameterListener()
{
    auto& live = liveListeners();
    const juce::ScopedLock sl (live.lock);
    live.listeners.add (this);
    startTimer (periodMs);
}

AsyncParameterListener::~AsyncParameterListener()
{
    stopTimer();
    auto& live = liveListeners();
    const juce::ScopedLock sl (live.lock);
    live.listeners.removeFirstMatchingValue (this);
}

void AsyncParameterListener::parameterChanged()
{
    changed.set (1);
}

void AsyncParameterListener::timerCallback()
{
    if (changed.compareAndSetBool (0, 1))
        handleParameterChange();
}

int AsyncParameterListener::handlePendingChangesNow()
{
    auto& live = liveListeners();
    int handled = 0;
    // A change handled here may write again or delete other listeners: each round takes a fresh copy
    // and skips the listeners that went meanwhile. A round without any raised flag ends it; the limit
    // only stops listeners that keep raising each other's flags for ever.
    for (int round = 0; round < 100; ++round)
    {
        juce::Array<AsyncParameterListener*> pending;
        {
            const juce::ScopedLock sl (live.lock);
            for (auto* listener : live.listeners)
                if (listener->changed.get() != 0)
                    pending.add (listener);
        }
        if (pending.isEmpty())
            break;

        for (auto* listener : pending)
        {
            {
                const juce::ScopedLock sl (live.lock);
                if (!live.listeners.contains (listener))
                    continue;
            }
            if (listener->changed.compareAndSetBool (0, 1))
            {
                ++handled;
                listener->handleParameterChange();
            }
        }
    }
    return handled;
}
