#pragma once

#include "dsp/RampTarget.h"
#include "dsp/SmoothValue.h"

/** What the two cross-fading bypassers share: their states, and the listener that hears a change. */
struct CrossFadeSwitch
{
    enum State
    {
        bypassedAtRest = 0,
        activeAtRest = 1,
        fadingToBypassed = 2,
        fadingToActive = 3
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Audio thread, when the bypasser's inputSignal() sees its state change: must be real-time safe. */
        virtual void bypassStateChanged() = 0;
    };
};

/** The two gains of a click-free switch between a stage's output and its dry copy, and the request
    through which the message thread asks for a fade (1 bypassed, 0 active). */
struct CrossFadeGains : CrossFadeSwitch
{
    /** Starts active: the stage's output at full gain, no dry copy. */
    CrossFadeGains() noexcept
    {
        wetGain.current = 1.0f;
        wetGain.target = 1.0f;
    }

    /** With processing suspended: both gains ramp linearly over the given time. */
    void setFadeTime (double seconds, double sampleRate) noexcept
    {
        const float length = (float) juce::roundToInt (seconds * sampleRate);
        dryGain.rate = length;
        dryGain.proportional = false;
        wetGain.rate = length;
        wetGain.proportional = false;
    }

    /** Takes a waiting request and ends any fade at once. */
    void settle() noexcept
    {
        takeRequest();
        dryGain.snapToTarget();
        wetGain.snapToTarget();
    }

    /** Audio thread: starts the fade a waiting request asks for. */
    void takeRequest() noexcept
    {
        float bypassed;
        if (request.take (bypassed))
        {
            wetGain.setTarget (1.0f - bypassed);
            dryGain.setTarget (bypassed);
        }
    }

    /** Audio thread: takes a waiting request and brings state up to date; true when it changed. */
    bool updateState (int& state) noexcept
    {
        takeRequest();
        const int newState = computeState();
        if (newState == state)
            return false;
        state = newState;
        return true;
    }

    int computeState() const noexcept
    {
        if (!wetGain.isRunning())
            return dryGain.target == 1.0f ? bypassedAtRest : activeAtRest;
        return wetGain.target != 1.0f ? fadingToBypassed : fadingToActive;
    }

    SmoothValue dryGain{};
    SmoothValue wetGain{};
    RampTarget request;
};
