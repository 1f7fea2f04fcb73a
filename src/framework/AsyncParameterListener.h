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

private:
    juce::Atomic<int> changed{0};
};
