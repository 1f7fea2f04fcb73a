#pragma once

#include "scene/MixerChannelParameters.h"

class PluginParameters;

/** A group's microphone mixer: one channel per capsule of the group's array, in capsule order.

    After every read, resize and technique set-up anySoloed is true exactly when some channel is
    soloed, and every channel carries the same value. */
struct MicrophoneMixerParameters
{
    juce::Array<MixerChannelParameters> channels;
    bool anySoloed = false;

    /** Replaces the channels with the group's stored mixer value. */
    void readFromPluginParameters (PluginParameters& set);

    /** Stores the channels in the group's mixer value. Always notifies, whatever the argument says:
        every instance of the group has to pick up a mixer change. */
    void writeToPluginParameters (PluginParameters& set, juce::NotificationType notification) const;

    /** The stored form: an array var with one 10-byte block per channel. */
    juce::var toVar() const;

    /** An empty value, or one with more channels than SceneLimits allows, gives no channels; an element
        that is empty (or not a block) gives the default channel. */
    void loadFromVar (const juce::var& value);

    /** Grows (with default channels) or shrinks the channel list, then refreshes the any-solo state. */
    void setNumChannels (int numChannels);

    void updateAnySoloed();
};
