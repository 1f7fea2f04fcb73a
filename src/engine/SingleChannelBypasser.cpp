/*
 * Cross-fades one channel between its processed and dry signal with CrossFadeGains. inputSignal()
 * updates the state and saves a dry copy before the owner processes the channel. outputSignal()
 * then adds the faded dry copy to the faded channel.
 */
#include "engine/SingleChannelBypasser.h"

#include "dsp/BufferOperations.h"

SingleChannelBypasser::SingleChannelBypasser()
{
    dryCopy.clear();
    // The state is computed from the fade at rest, so it matches the gains from the start.
    state = fade.computeState();
}

void SingleChannelBypasser::initialize (const PlaybackConfiguration& configuration)
{
    dryCopy.setSize (1, juce::jmax (0, configuration.getMaximumBlockSize()), false, false, false);
    dryCopy.clear();
    fade.setFadeTime (fadeSeconds, configuration.getSampleRate());
}

void SingleChannelBypasser::reset()
{
    fade.settle();
    dryCopy.clear();
    state = fade.computeState();
}

void SingleChannelBypasser::takeRequest() noexcept
{
    fade.takeRequest();
}

int SingleChannelBypasser::inputSignal (const float* channel, int numSamples)
{
    // The listener hears only of a state that updateState() reports as changed.
    if (fade.updateState (state) && listener != nullptr)
        listener->bypassStateChanged();

    const int n = juce::jmin (numSamples, dryCopy.getNumSamples());
    // Active at rest needs no copy, since outputSignal() leaves the channel alone then.
    if (state != activeAtRest && n > 0)
        dryCopy.copyFrom (0, 0, channel, n);
    return state;
}

void SingleChannelBypasser::outputSignal (float* channel, int numSamples)
{
    const int n = juce::jmin (numSamples, dryCopy.getNumSamples());
    // n is 0 before initialize() sizes the dry copy, so nothing is mixed.
    if (state == activeAtRest || n < 1)
        return;

    float* dry = dryCopy.getWritePointer (0);
    // The dry gain scales the copy in place, so each copy serves one block only.
    BufferOperations::applyGain (dry, fade.dryGain, n);
    BufferOperations::applyGain (channel, fade.wetGain, n);
    juce::FloatVectorOperations::add (channel, dry, n);
}
