#pragma once

#include "framework/LevelBroadcaster.h"
#include "framework/MeteringListener.h"

#include <juce_events/juce_events.h>

/** Polls a LevelBroadcaster on the message thread: each tick notes whether a block was measured since
    the last tick, calls levelChanged() and clears the broadcaster's flag, so a meter whose audio stops
    falls to its floor at the next tick. The subclass starts the timer with its period. */
class LevelListener : public MeteringListener, public juce::Timer
{
public:
    /** What a meter shows without new data, and its lowest reading. */
    static constexpr float floorDecibels = -100.0f;

    explicit LevelListener (const juce::String& id) : MeteringListener (id) {}
    ~LevelListener() override;

    /** Called on every tick; read the levels here. */
    virtual void levelChanged() = 0;

    void timerCallback() override;

    /** Within levelChanged(): whether a block was measured since the previous tick. */
    bool hasNewData() const noexcept { return !noNewData; }

    /** The linked broadcaster's linear level of a channel, 0 without a linked level broadcaster. */
    float getLevel (int channel) const noexcept;

    /** The level in decibels, floorDecibels without new data, for a level of 0 and below the floor. */
    float getLevelInDecibels (int channel) const noexcept;

private:
    bool noNewData = true;
};
