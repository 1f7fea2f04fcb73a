#pragma once

#include "framework/PlaybackConfiguration.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** One stage of signal processing. Its owner writes the configuration before calling initialize(). */
class AudioProcessingComponent
{
public:
    virtual ~AudioProcessingComponent() = default;

    /** Host or initialisation thread, with processing suspended: prepare for the configuration held. */
    virtual void initialize() {}

    /** Audio thread: renders numSamples (never more than the configured block size); input and output
        may be the same buffer. */
    virtual void process (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int numSamples)
    {
        juce::ignoreUnused (input, output, numSamples);
    }

    /** Returns to a clean running state without freeing anything. */
    virtual void releaseResources() {}

    /** Message thread, or a host thread holding it, after a preparation or a state restore: puts in force
        at once what the next block needs and would otherwise wait for a timer. A render faster than
        real time may start right after either. */
    virtual void bringUpToDate() {}

    PlaybackConfiguration configuration;
};
