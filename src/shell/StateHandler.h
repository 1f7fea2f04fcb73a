#pragma once

#include "framework/PluginParameters.h"

/** Writes and reads the opening of an instance's state chunk: the magic number, then the instance block. */
class StateHandler
{
public:
    static constexpr int magicNumber = 0x38592067;

    explicit StateHandler (PluginParameters& instanceParameters) : parameters (&instanceParameters) {}

    /** Any thread but the audio thread: the host writes not yet stored are stored first. */
    void writeState (juce::OutputStream& stream) const;

    /** Reads the instance block when the chunk opens with the magic number (every listener told once
        after the read); returns false, changing nothing, for any other chunk. */
    bool readState (juce::InputStream& stream) const;

    /** Reads the chunk's opening: true when it is the magic number, and the stream stands after it. */
    static bool readMagicNumber (juce::InputStream& stream);

private:
    PluginParameters* parameters;
};
