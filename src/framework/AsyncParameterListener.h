#pragma once

#include "framework/ParameterListener.h"

#include <juce_events/juce_events.h>

/** Turns any number of writes into one handleParameterChange() on the message thread within 100 ms. */
class AsyncParameterListener : public ParameterListener, private juce::Timer
{
public:
    static constexpr int periodMs = 100;

    AsyncParameterListener();
    ~AsyncParameterListener() override;

    /** Writer's thread: only raises the flag. */
    void parameterChanged() override;

    /** Message thread. */
    virtual void handleParameterChange() = 0;

    /** Runs one tick by hand (tests, or an owner that wants the change now). */
    void timerCallback() override;

    /** Message thread: runs the tick of every listener in the process whose flag is raised, as often as
        handling one change raises others, so that a test sees the effect of its writes at once
        instead of waiting for the timers. Returns the number of changes handled. */
    static int handlePendingChangesNow();

private:
    juce::Atomic<int> changed{0};
};
