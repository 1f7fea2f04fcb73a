#pragma once

#include <juce_events/juce_events.h>

/** Sample rate (whole hertz), input and output channel counts and the largest block size; all 0 until
    the host prepares the instance. Copying copies the four numbers only and sends no message. */
class PlaybackConfiguration : public juce::ChangeBroadcaster
{
public:
    PlaybackConfiguration() = default;
    PlaybackConfiguration (int rate, int inputs, int outputs, int blockSize);
    PlaybackConfiguration (const PlaybackConfiguration& other);
    PlaybackConfiguration& operator= (const PlaybackConfiguration& other);
    ~PlaybackConfiguration() override = default;

    int getSampleRate() const noexcept { return sampleRate; }
    int getNumInputChannels() const noexcept { return numInputChannels; }
    int getNumOutputChannels() const noexcept { return numOutputChannels; }
    int getMaximumBlockSize() const noexcept { return maximumBlockSize; }

    /** Host-side updates: a changed rate or channel count sends a change message; the block size never
        shrinks and sends none. */
    void updateSampleRate (int rate);
    void updateNumInputChannels (int count);
    void updateNumOutputChannels (int count);
    void growMaximumBlockSize (int blockSize);
    void setMaximumBlockSize (int blockSize) noexcept { maximumBlockSize = blockSize; }

    /** True when rate, output count and block size are all known (the input count may be 0). */
    bool isComplete() const noexcept;

    /** True when a chain initialised for `initialised` must be initialised again for this one. */
    bool needsReinitialisationFrom (const PlaybackConfiguration& initialised) const noexcept;

    bool operator== (const PlaybackConfiguration& other) const noexcept;

private:
    int sampleRate = 0;
    int numInputChannels = 0;
    int numOutputChannels = 0;
    int maximumBlockSize = 0;
};
