#pragma once

#include "framework/AudioProcessingComponent.h"

/** The host's own bypass of an instance. The dry signal is delayed by the reported latency so that a
    bypassed track stays aligned with the others, and switching cross-fades over 200 ms. The chain keeps
    running while bypassed, so coming back is as seamless as leaving. */
class HostBypass
{
public:
    static constexpr double fadeSeconds = 0.2;

    /** Host thread, with the processor's callback lock held. */
    void prepare (int sampleRate, int maximumBlockSize, int latencySamples);
    void reset();

    /** Audio thread: runs the chain on the block and mixes in the delayed dry copy as the bypass state
        asks; mono input is copied to both channels first. */
    void process (juce::AudioBuffer<float>& buffer, int numInputChannels, bool bypassed,
                  AudioProcessingComponent* chain);

private:
    void makeDelayedDryCopy (const juce::AudioBuffer<float>& buffer, int numSamples);
    void writeDryIntoRing (const juce::AudioBuffer<float>& buffer, int numSamples);

    juce::AudioBuffer<float> delayLine, dry;
    int position = 0;
    float mix = 0.0f; // 0 processed, 1 dry
    float step = 1.0f;
};
