#pragma once

#include <juce_core/juce_core.h>

/** The process-wide processor that holds what all instances share. */
class GlobalPluginProcessor
{
public:
    virtual ~GlobalPluginProcessor() = default;

    /** Writes the block of the given group (1 to 8). */
    virtual void saveGlobalState (juce::OutputStream& stream, int group) = 0;

    /** Reads a block into the given group (1 to 8). */
    virtual void reloadGlobalState (juce::InputStream& stream, int group) = 0;
};
