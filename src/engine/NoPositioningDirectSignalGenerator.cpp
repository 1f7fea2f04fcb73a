#include "engine/NoPositioningDirectSignalGenerator.h"

#include "dsp/BufferOperations.h"

void NoPositioningDirectSignalGenerator::initialize()
{
    gain.proportional = false;
    gain.rate = (float) juce::roundToInt (0.2 * configuration.getSampleRate());
}

void NoPositioningDirectSignalGenerator::releaseResources()
{
    gainTarget.applyTo (gain);
    gain.snapToTarget();
}

void NoPositioningDirectSignalGenerator::process (juce::AudioBuffer<float>& input, RoomSimulatorInputRouter&,
                                                  MicrophoneMixer&, juce::AudioBuffer<float>& output,
                                                  int numSamples)
{
    if (output.getNumChannels() < 2 || input.getNumChannels() < 2)
        return;

    gainTarget.applyTo (gain);
    // Copying a buffer onto itself is not defined for the copy routine; in place there is nothing to copy.
    if (&input != &output)
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, 0, input, ch, 0, numSamples);

    // Only the two stereo channels carry the signal; any further output channel is left silent.
    for (int ch = 2; ch < output.getNumChannels(); ++ch)
        juce::FloatVectorOperations::clear (output.getWritePointer (ch), numSamples);

    if (gain.isRunning())
    {
        float* l = output.getWritePointer (0);
        float* r = output.getWritePointer (1);
        for (int i = 0; i < numSamples; ++i)
        {
            const float g = gain.nextValue();
            l[i] *= g;
            r[i] *= g;
        }
        return;
    }
    BufferOperations::applyGain (output.getWritePointer (0), gain, numSamples);
    BufferOperations::applyGain (output.getWritePointer (1), gain, numSamples);
}
