#pragma once

#include "dsp/RampTarget.h"
#include "dsp/SmoothValue.h"

/** The two gains of a click-free switch between a stage's output and its dry copy, and the request
    through which the message thread asks for a fade (1 bypassed, 0 active). */
struct CrossFadeGains
{
    enum State
    {
        bypassedAtRest = 0,
        activeAtRest = 1,
        fadingToBypassed = 2,
        fadingToActive = 3
    };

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
