/*
 * Keeps listener pointers under one recursive lock and counts nested walks in walkDepth. Removal
 * writes the placeholder over each matching entry and sets needsCleanup. Compaction runs only at
 * the end of an outermost walk, or from cleanUpListenerList or detachAll when no walk is running.
 */
#include "framework/ParameterChangeBroadcaster.h"

void ParameterChangeBroadcaster::addListener (ParameterListener* listener)
{
    const juce::ScopedLock sl (lock);
    listeners.add (listener);
    listener->attachBroadcaster (this);
}

void ParameterChangeBroadcaster::removeListener (ParameterListener* listener)
{
    const juce::ScopedLock sl (lock);
    listener->detachBroadcaster (this);

    for (int i = 0; i < listeners.size(); ++i)
        if (listeners.getUnchecked (i) == listener)
            listeners.setUnchecked (i, &placeholder);

    needsCleanup.set (1);
}

void ParameterChangeBroadcaster::cleanUpListenerList()
{
    const juce::ScopedLock sl (lock);
    // compareAndSetBool clears the flag only if it was set, so one cleanup handles any number of
    // removals. Inside a walk the flag is left set for the outer walk to handle.
    if (walkDepth > 0 || !needsCleanup.compareAndSetBool (0, 1))
        return;

    for (int i = listeners.size(); --i >= 0;)
        if (listeners.getUnchecked (i) == &placeholder)
            listeners.remove (i);
}

void ParameterChangeBroadcaster::notify (int id)
{
    const juce::ScopedLock sl (lock);
    ++walkDepth;

    for (int i = 0; i < listeners.size(); ++i)
    {
        auto* listener = listeners.getUnchecked (i);
        if (listener->watches (id))
            listener->parameterChanged();
    }

    --walkDepth;
    cleanUpListenerList();
}

void ParameterChangeBroadcaster::notifyEveryListener()
{
    const juce::ScopedLock sl (lock);
    ++walkDepth;

    for (int i = 0; i < listeners.size(); ++i)
        listeners.getUnchecked (i)->parameterChanged();

    --walkDepth;
    cleanUpListenerList();
}

void ParameterChangeBroadcaster::detachAll()
{
    const juce::ScopedLock sl (lock);
    // Compacted first so the placeholder is never asked to detach.
    cleanUpListenerList();
    for (auto* listener : listeners)
        listener->detachBroadcaster (this);
    listeners.clear();
}

int ParameterChangeBroadcaster::getNumListeners() const
{
    const juce::ScopedLock sl (lock);
    return listeners.size();
}
