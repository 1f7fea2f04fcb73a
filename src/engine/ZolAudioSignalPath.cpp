#include "engine/ZolAudioSignalPath.h"

ZolAudioSignalPath::ZolAudioSignalPath (PluginParameters& instanceParameters) : parameters (instanceParameters)
{
    delayBuffer.clear();
}

void ZolAudioSignalPath::initialize()
{
    releaseResources();
}

void ZolAudioSignalPath::releaseResources()
{
    delayBuffer.clear();
    position = 0;
}

void ZolAudioSignalPath::process (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int numSamples)
{
    if (output.getNumChannels() < 2)
        return;
    if (&input != &output)
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, 0, input, juce::jmin (ch, input.getNumChannels() - 1), 0, numSamples);
    if (configuration.getNumInputChannels() == 1)
        output.copyFrom (1, 0, output, 0, 0, numSamples);

    for (int ch = 0; ch < 2; ++ch)
    {
        auto* samples = output.getWritePointer (ch);
        auto* delayed = delayBuffer.getWritePointer (ch);
        int pos = position;
        for (int i = 0; i < numSamples; ++i)
        {
            std::swap (samples[i], delayed[pos]);
            if (++pos == delaySamples)
                pos = 0;
        }
    }
    position = (position + numSamples) % delaySamples;
}
