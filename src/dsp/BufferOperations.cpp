/*
 * Block gain, delay and summing passes over float arrays, driven by SmoothValue ramps. A settled
 * ramp acts as a constant and a running one is stepped once per sample frame. applyDelay first
 * writes the block into the DelayBuffer ring, then reads it back at a fixed or gliding delay, and
 * leaves writePosition just past the block. The add passes are built as wide-register clones.
 */
#include "dsp/BufferOperations.h"

#include "dsp/WideRegisters.h"

namespace
{
// GCC would fuse the product into the sum where the wider target has fused multiply-adds, which rounds
// once instead of twice; clang fuses only within one expression.
#if defined(__GNUC__) && !defined(__clang__)
#define LUMARIS_NO_FUSED_MULTIPLY_ADD __attribute__ ((optimize ("fp-contract=off")))
#else
#define LUMARIS_NO_FUSED_MULTIPLY_ADD
#endif

// The product has its own variable and contraction is off, so each product is rounded before it is
// added.
LUMARIS_WIDE_REGISTER_CLONES LUMARIS_NO_FUSED_MULTIPLY_ADD void
addScaledSamples (float* dest, const float* source, float gain, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float product = source[i] * gain;
        dest[i] += product;
    }
}

LUMARIS_WIDE_REGISTER_CLONES
void scaleSamples (float* samples, float gain, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] *= gain;
}

LUMARIS_WIDE_REGISTER_CLONES
void addSamples (float* dest, const float* source, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        dest[i] += source[i];
}
} // namespace

namespace BufferOperations
{
void applyGain (juce::AudioBuffer<float>& buffer, SmoothValue& gain, int numSamples)
{
    const int numChannels = buffer.getNumChannels();

    // With the ramp settled, each channel goes through the single-channel overload, which scales
    // by the target as a constant.
    if (!gain.isRunning())
    {
        for (int ch = 0; ch < numChannels; ++ch)
            applyGain (buffer.getWritePointer (ch), gain, numSamples);
        return;
    }

    // Frame by frame, so every channel gets the same ramp value at a sample and the ramp advances
    // once per frame, even with no channels.
    float* const* channels = buffer.getArrayOfWritePointers();
    for (int i = 0; i < numSamples; ++i)
    {
        const float g = gain.nextValue();
        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][i] *= g;
    }
}

void applyGain (float* samples, SmoothValue& gain, int numSamples)
{
    if (numSamples < 1)
        return;

    if (gain.isRunning())
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] *= gain.nextValue();
        return;
    }

    // Gain 1 leaves the samples untouched. Gain 0 clears them, which also turns NaN or infinite
    // input into zeros, where multiplying by 0 would not.
    const float g = gain.target;
    if (g == 1.0f)
        return;
    if (g == 0.0f)
        juce::FloatVectorOperations::clear (samples, numSamples);
    else
        scaleSamples (samples, g, numSamples);
}

void applyDelay (float* out, const float* in, DelayBuffer& ring, SmoothValue& delay, int numSamples)
{
    const int length = ring.length;
    if (numSamples < 1 || length < 1)
        return;

    float* const data = ring.data;
    const int start = ring.writePosition;

    // Example: length 10, start 8, 5 samples: 2 go to slots 8 and 9, 3 to slots 0 to 2. A block
    // ending exactly at the ring's end takes the split path with an empty second copy.
    if (start + numSamples < length)
    {
        juce::FloatVectorOperations::copy (data + start, in, numSamples);
    }
    else
    {
        const int first = length - start;
        juce::FloatVectorOperations::copy (data + start, in, first);
        juce::FloatVectorOperations::copy (data, in + first, numSamples - first);
    }

    // The whole block is already in the ring, so out may alias in. Example: start 3, d 5, length
    // 10 gives read 8, so 2 samples come from the end and the rest from slot 0.
    if (!delay.isRunning())
    {
        const int d = juce::roundToInt (delay.target);
        if (d == 0)
        {
            if (out != in)
                juce::FloatVectorOperations::copy (out, in, numSamples);
        }
        else
        {
            int read = start - d;
            if (read < 0)
                read += length;

            const int first = juce::jmin (numSamples, length - read);
            juce::FloatVectorOperations::copy (out, data + read, first);
            if (first < numSamples)
                juce::FloatVectorOperations::copy (out + first, data, numSamples - first);
        }
        ring.writePosition = (start + numSamples) % length;
        return;
    }

    // Glide: x = 2.25 gives k 2 and f 0.25, so the output is 0.75 of the sample 2 behind p plus
    // 0.25 of the one 3 behind.
    int p = start;
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = delay.nextValue();
        const int k = (int) std::floor (x);
        const float f = x - (float) k;

        int ia = p - k;
        if (ia < 0)
            ia += length;
        int ib = ia - 1;
        if (ib < 0)
            ib += length;

        out[i] = (1.0f - f) * data[ia] + f * data[ib];
        if (++p == length)
            p = 0;
    }
    // Ends at (start + numSamples) mod length, as the fixed path does.
    ring.writePosition = p;
}

void addScaled (float* dest, const float* source, float gain, int numSamples) noexcept
{
    addScaledSamples (dest, source, gain, numSamples);
}

void add (float* dest, const float* source, int numSamples) noexcept
{
    addSamples (dest, source, numSamples);
}
} // namespace BufferOperations
