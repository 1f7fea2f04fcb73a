#pragma once

#include <juce_events/juce_events.h>

/** The user's early-reflection position-morphing switch as the microphones follow it; the global
    settings implement it, so that the scene needs nothing of the processor. Change listeners hear when
    the switch changes. */
class MorphingSetting : public juce::ChangeBroadcaster
{
public:
    virtual bool getERMorphing() const noexcept = 0;
};
