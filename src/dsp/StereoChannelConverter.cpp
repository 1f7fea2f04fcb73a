/*
 * Passes the input channels through, turning a one-channel configuration into two equal channels.
 */
#include "dsp/StereoChannelConverter.h"

void StereoChannelConverter::process (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                                      int numSamples)
{
    const int numInputs = configuration.getNumInputChannels();

    if (&input != &output)
    {
        // The smallest of the three counts keeps either buffer from being used past its channels.
        const int channels = juce::jmin (numInputs, input.getNumChannels(), output.getNumChannels());
        for (int ch = 0; ch < channels; ++ch)
            output.copyFrom (ch, 0, input, ch, 0, numSamples);
    }

    // This reads output channel 0, so it must follow the copy.
    if (numInputs == 1 && output.getNumChannels() >= 2)
        output.copyFrom (1, 0, output, 0, 0, numSamples);
}
