#pragma once

#include <juce_events/juce_events.h>

/** Global preferences of the plug-in, shared by every instance.

    Scaffold: holds only the early-reflection position-morphing switch in memory and broadcasts its
    changes; the settings file behind it comes with the global processor. */
class ZolGlobalSettings : public juce::ChangeBroadcaster
{
public:
    ZolGlobalSettings() = default;

    bool getERMorphing() const noexcept { return erMorphing.load(); }

    /** Message thread. Sends an asynchronous change message when the switch really changes. */
    void setERMorphing (bool shouldMorph)
    {
        if (erMorphing.exchange (shouldMorph) != shouldMorph)
            sendChangeMessage();
    }

private:
    std::atomic<bool> erMorphing{true};

    JUCE_DECLARE_NON_COPYABLE (ZolGlobalSettings)
};
