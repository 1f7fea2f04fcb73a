#pragma once

#include "dsp/RampTarget.h"
#include "dsp/SmoothValue.h"
#include "scene/MixerChannelParameters.h"

/** One microphone of the mixer: the gains towards the left and right output, ramped. The message
    thread publishes targets; the audio thread applies them at its next block. */
struct MixerChannel
{
    SmoothValue left{};
    SmoothValue right{};
    RampTarget leftTarget;
    RampTarget rightTarget;
    MixerChannelParameters parameters;

    /** Audio thread (or with the room simulator silent): applies published targets. */
    void takeTargets() noexcept
    {
        leftTarget.applyTo (left);
        rightTarget.applyTo (right);
    }
};
