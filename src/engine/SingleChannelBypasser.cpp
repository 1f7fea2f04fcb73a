#include "engine/SingleChannelBypasser.h"

#include "dsp/BufferOperations.h"

SingleChannelBypasser::SingleChannelBypasser()
{
    dryCopy.clear();
    wetGain.current = 1.0f;
    wetGain.target = 1.0f;
    state = computeState();
}

void SingleChannelBypasser::initialize (const PlaybackConfiguration& configuration)
{
    dryCopy.setSize (1, juce::jmax (0, configuration.getMaximumBlockSize()), false, false, false);
    dryCopy.clear();
    const float fadeLength = (float)juce::roundToInt (fadeSeconds * configuration.getSampleRate());
    dryGain.rate = fadeLength;
    wetGain.rate = fadeLength;
}

void SingleChannelBypasser::reset()
{
    takeRequest();
    dryGain.snapToTarget();
    wetGain.snapToTarget();
    dryCopy.clear();
    state = computeState();
}

void SingleChannelBypasser::takeRequest() noexcept
{
    float bypassed;
    if (request.take (bypassed))
    {
        wetGain.setTarget (1.0f - bypassed);
        dryGain.setTarget (bypassed);
    }
}

int SingleChannelBypasser::computeState() const noexcept
{
    if (!wetGain.isRunning())
        return dryGain.target == 1.0f ? bypassedAtRest : activeAtRest;
    return wetGain.target != 1.0f ? fadingToBypassed : fadingToActive;
}

int SingleChannelBypasser::inputSignal (const float* channel, int numSamples)
{
    takeRequest();

    const int newState = computeState();
    if (newState != state)
    {
        state = newState;
        if (listener != nullptr)
            listener->bypassStateChanged();
    }

    const int n = juce::jmin (numSamples, dryCopy.getNumSamples());
    if (state != activeAtRest && n > 0)
        dryCopy.copyFrom (0, 0, channel, n);
    return state;
}

void SingleChannelBypasser::outputSignal (float* channel, int numSamples)
{
    const int n = juce::jmin (numSamples, dryCopy.getNumSamples());
    if (state == activeAtRest || n < 1)
        return;

    float* dry = dryCopy.getWritePointer (0);
    BufferOperations::applyGain (dry, dryGain, n);
    BufferOperations::applyGain (channel, wetGain, n);
    juce::FloatVectorOperations::add (channel, dry, n);
}
