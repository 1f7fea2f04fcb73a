#pragma once

#include <juce_core/juce_core.h>

class SeatingPlan;

/** A drawing aid: a fixed set of areas on the stage. Has no effect on the sound.
    Message thread only. */
class SeatingPlanPreset
{
public:
    virtual ~SeatingPlanPreset() = default;

    virtual int getID() const = 0;
    virtual juce::String getName() = 0;

    /** Removes every area plan holds, then adds this plan's areas in order. */
    virtual void setup (SeatingPlan& plan) = 0;

protected:
    constexpr SeatingPlanPreset() = default;
};
