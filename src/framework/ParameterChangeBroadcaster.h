#pragma once

#include "framework/ParameterListener.h"

/** The listeners of one parameter set.

    Writers on any thread (message thread, host threads, worker threads) walk the list, so it is
    guarded by a recursive lock held for the walk; a listener destroyed on another thread waits until
    the walk is over instead of being called after it is gone. A listener removed during a walk is
    replaced by a placeholder, and the list is compacted only when the outermost walk ends, so that
    nested walks neither skip nor repeat a listener. */
class ParameterChangeBroadcaster
{
public:
    ParameterChangeBroadcaster() = default;

    void addListener (ParameterListener* listener);
    /** Takes the listener off the list (a placeholder stands in for it until the walk ends) and off
        the listener's own record of the broadcasters it is attached to. */
    void removeListener (ParameterListener* listener);
    void cleanUpListenerList();

    /** Calls parameterChanged() once on every listener that watches the identifier. */
    void notify (int id);

    /** Calls parameterChanged() once on every listener, whatever it watches (a whole block was read). */
    void notifyEveryListener();

    /** Detaches this broadcaster from every listener still attached; used when the owning set goes. */
    void detachAll();

    int getNumListeners() const;

private:
    juce::CriticalSection lock;
    juce::Array<ParameterListener*> listeners;
    DummyParameterListener placeholder;
    juce::Atomic<int> needsCleanup{0};
    int walkDepth = 0;

    JUCE_DECLARE_NON_COPYABLE (ParameterChangeBroadcaster)
};
