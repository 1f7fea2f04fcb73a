/*
 * Holds the four playback numbers and announces rate or channel-count changes through the
 * ChangeBroadcaster base. Copies and comparisons deal only in the numbers.
 */
#include "framework/PlaybackConfiguration.h"

PlaybackConfiguration::PlaybackConfiguration (int rate, int inputs, int outputs, int blockSize)
    : sampleRate (rate), numInputChannels (inputs), numOutputChannels (outputs), maximumBlockSize (blockSize)
{
}

// The base is built fresh, so a copy starts with no change listeners of its own.
PlaybackConfiguration::PlaybackConfiguration (const PlaybackConfiguration& other) : juce::ChangeBroadcaster()
{
    *this = other;
}

PlaybackConfiguration& PlaybackConfiguration::operator= (const PlaybackConfiguration& other)
{
    sampleRate = other.sampleRate;
    numInputChannels = other.numInputChannels;
    numOutputChannels = other.numOutputChannels;
    maximumBlockSize = other.maximumBlockSize;
    return *this;
}

void PlaybackConfiguration::updateSampleRate (int rate)
{
    if (sampleRate != rate)
        sendChangeMessage();
    sampleRate = rate;
}

void PlaybackConfiguration::updateNumInputChannels (int count)
{
    if (numInputChannels != count)
        sendChangeMessage();
    numInputChannels = count;
}

void PlaybackConfiguration::updateNumOutputChannels (int count)
{
    if (numOutputChannels != count)
        sendChangeMessage();
    numOutputChannels = count;
}

void PlaybackConfiguration::growMaximumBlockSize (int blockSize)
{
    // Only grows: a current 512 fed 256 stays 512, and fed 1024 becomes 1024.
    maximumBlockSize = juce::jmax (maximumBlockSize, blockSize);
}

bool PlaybackConfiguration::isComplete() const noexcept
{
    return sampleRate != 0 && numOutputChannels != 0 && maximumBlockSize != 0;
}

bool PlaybackConfiguration::needsReinitialisationFrom (
    const PlaybackConfiguration& initialised) const noexcept
{
    // A block size smaller than the initialised one needs no new setup: initialised with 1024, a
    // current 512 gives false and a current 2048 gives true.
    return initialised.sampleRate != sampleRate || initialised.numInputChannels != numInputChannels
           || initialised.numOutputChannels != numOutputChannels
           || initialised.maximumBlockSize < maximumBlockSize;
}

bool PlaybackConfiguration::operator== (const PlaybackConfiguration& other) const noexcept
{
    // Unlike needsReinitialisationFrom, block sizes must match exactly.
    return sampleRate == other.sampleRate && numInputChannels == other.numInputChannels
           && numOutputChannels == other.numOutputChannels && maximumBlockSize == other.maximumBlockSize;
}
