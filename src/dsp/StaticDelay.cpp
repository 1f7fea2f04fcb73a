/*
 * Delays a stream by a fixed whole number of samples through a ring. Each block is written in at
 * writePosition first and then read back from delay samples behind that position, so the output is
 * the input shifted by delay even when in and out are the same array.
 */
#include "dsp/StaticDelay.h"

#include <juce_audio_basics/juce_audio_basics.h>

void StaticDelay::setup (int delaySamples, int ringLength)
{
    delay = juce::jmax (0, delaySamples);
    // Keeping the ring longer than delay lets the read index stay inside it.
    ring.setSize (juce::jmax (ringLength, delay + 1));
    writePosition = 0;
}

void StaticDelay::reset() noexcept
{
    ring.clear();
    writePosition = 0;
}

void StaticDelay::process (const float* in, float* out, int numSamples) noexcept
{
    const int length = ring.getSize();
    if (numSamples < 1 || length < 1)
        return;

    float* const data = ring.getData();

    const int first = juce::jmin (numSamples, length - writePosition);
    juce::FloatVectorOperations::copy (data + writePosition, in, first);
    if (first < numSamples)
        juce::FloatVectorOperations::copy (data, in + first, numSamples - first);

    // For example, with writePosition 10, delay 100 and length 512, reading starts at 422.
    int read = writePosition - delay;
    if (read < 0)
        read += length;

    const int firstOut = juce::jmin (numSamples, length - read);
    juce::FloatVectorOperations::copy (out, data + read, firstOut);
    if (firstOut < numSamples)
        juce::FloatVectorOperations::copy (out + firstOut, data, numSamples - firstOut);

    // Both the write and the read wrap at length.
    writePosition = (writePosition + numSamples) % length;
}
