#pragma once

#include "framework/AudioProcessingComponent.h"

/** The first stage of every instance chain: a mono track reaches the rest of the chain as two equal
    channels. */
class StereoChannelConverter : public AudioProcessingComponent
{
public:
    /** Audio thread. With distinct buffers, copies the configured input channels and then, for one
        configured input, channel 0 over channel 1; in place only that last copy is made. */
    void process (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int numSamples) override;
};
