/*
 * Generates one microphone's direct sound as a delayed, scaled copy of the source, taken from the
 * first path of a reflection render set. setParameters() turns the set into delay and base-gain
 * targets. takeTargets() moves them into the delay line at each block and on release.
 * processInto() delays the source and adds it to dest at the gain, which is the base gain times
 * the user gain.
 */
#include "engine/SingleChannelDirectSignalGenerator.h"

#include "dsp/BufferOperations.h"
#include "geometry/ReflectionRenderSet.h"

void SingleChannelDirectSignalGenerator::initialize()
{
    // The delay line reads these settings in its initialize(), so they are copied first.
    delayLine.maximumDelayMs = maximumDelayMs;
    delayLine.gainRampMs = gainRampMs;
    delayLine.glideMsPerSample = glideMsPerSample;
    delayLine.configuration = configuration;
    delayLine.initialize();
    delayed.setSize (1, juce::jmax (1, configuration.getMaximumBlockSize()));
}

void SingleChannelDirectSignalGenerator::releaseResources()
{
    takeTargets();
    delayLine.releaseResources();
}

void SingleChannelDirectSignalGenerator::takeTargets() noexcept
{
    delayTarget.applyTo (delayLine.delay);
    float newBaseGain;
    // Without a new base gain the last one stays, so a changed user gain still takes effect.
    if (baseGainTarget.take (newBaseGain))
        baseGainInForce = newBaseGain;
    delayLine.gain.setTarget (baseGainInForce * userGain.load (std::memory_order_relaxed));
}

float SingleChannelDirectSignalGenerator::baseGainFor (const ReflectionRenderSet& set)
{
    if (set.paths.empty())
        return 0.0f;

    const auto& p = set.paths.front();
    const float bm = set.microphone.directivity.value;
    const float bs = set.source.directivity.value;
    // Example: bm = 0.5 with micCos = 0 gives 0.5, bs = 0 gives 1, a distance of 2 gives 4 / 2 =
    // 2, so g = 1. Order 0 keeps it and order 1 divides it by 1.2, to about 0.833. Distances below
    // minimumDistance are raised to it.
    const float g = ((1.0f - bm) + bm * p.micCos) * ((1.0f - bs) + bs * p.sourceCos)
                    * (4.0f / juce::jmax (minimumDistance, p.distance));
    return (float) ((double) g * (1.0 / (1.0 + 0.2 * (double) p.order)));
}

int SingleChannelDirectSignalGenerator::delayFor (float distance, int sampleRate, int directOffset, int limit)
{
    limit = juce::jmax (0, limit);
    const float samples = distance * secondsPerMetre * (float) sampleRate;
    // A source or capsule far off the stage (a damaged project's array) is beyond any limit; rounding
    // it to an int would overflow.
    if (!(samples < 1.0e9f))
        return limit;

    const int d = juce::roundToInt (samples);
    // The offset is rounded from a double and d from a float, so the nearest pair can come out one
    // sample below zero: a negative delay would read a stale sample each block.
    return juce::jlimit (0, limit, d - directOffset);
}

void SingleChannelDirectSignalGenerator::setParameters (const ReflectionRenderSet& set, int directOffset)
{
    const float gain = baseGainFor (set);
    // An empty set gives gain 0 and delay 0.
    const int delay = set.paths.empty() ? 0
                                        : delayFor (set.paths.front().distance, configuration.getSampleRate(),
                                                    directOffset, delayLine.delayLimit);

    baseGain = gain;
    delayTarget.set ((float) delay);
    baseGainTarget.set (baseGain);
}

void SingleChannelDirectSignalGenerator::processInto (const float* source, float* dest,
                                                      int numSamples) noexcept
{
    takeTargets();

    numSamples = juce::jmin (numSamples, delayed.getNumSamples());
    float* d = delayed.getWritePointer (0);
    BufferOperations::applyDelay (d, source, delayLine.ring, delayLine.delay, numSamples);

    auto& gain = delayLine.gain;
    // While the gain ramps each sample gets its own value; a steady gain of 0 adds nothing, and 1
    // adds plainly.
    if (gain.isRunning())
    {
        for (int i = 0; i < numSamples; ++i)
            dest[i] += d[i] * gain.nextValue();
        return;
    }
    if (gain.target == 0.0f)
        return;
    if (gain.target == 1.0f)
        BufferOperations::add (dest, d, numSamples);
    else
        BufferOperations::addScaled (dest, d, gain.target, numSamples);
}
