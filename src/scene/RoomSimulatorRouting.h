#pragma once

#include <juce_core/juce_core.h>

/** Weights of the input's left and right channel. */
struct RoutingLevels
{
    float left = 0.0f;
    float right = 0.0f;

    bool operator== (const RoutingLevels& o) const { return left == o.left && right == o.right; }
    bool operator!= (const RoutingLevels& o) const { return !(*this == o); }
};

/** One source and microphone pair that receives input: left x input left + right x input right. */
struct ActiveRouting
{
    juce::int32 sourceIndex = 0;
    juce::int32 microphoneIndex = 0;
    float left = 0.0f;
    float right = 0.0f;

    bool operator== (const ActiveRouting& o) const
    {
        return sourceIndex == o.sourceIndex && microphoneIndex == o.microphoneIndex && left == o.left
               && right == o.right;
    }
};

/** How an instance's stereo input is spread over its sound sources and the group's microphones. */
struct RoomSimulatorRouting
{
    /** Derived: one entry per pair with a non-zero weight, by source, then microphone. This order is
        the order of the room inputs and of a render frame's reflection sets. */
    juce::Array<ActiveRouting> activeRoutings;
    juce::Array<RoutingLevels> microphoneLevels;
    juce::Array<RoutingLevels> sourceLevels;
    juce::int32 numInputChannels = 2;

    /** Rebuilds activeRoutings from the two level lists, keeping its storage. */
    void updateActiveRoutings();

    /** The stored block: numInputChannels, then the microphone levels, then the source levels. */
    juce::var toVar() const;

    /** An empty value, one that is not a byte block, or a damaged one (a level list longer than
        SceneLimits allows) gives a new routing. Otherwise the stored input channel count is skipped,
        each level list is read with its count bounded by the bytes left, non-finite weights read as 0,
        and the active routings are rebuilt. */
    void loadFromVar (const juce::var& value);
};
