#include "dsp/ConvolutionBlock.h"

#include "dsp/WideRegisters.h"

#include <cstring>

namespace
{
// The per-sample passes of every convolution block, built for wider registers too: JUCE's vector
// operations are compiled for the baseline target only. Each gives the floats its plain loop gives.

LUMARIS_WIDE_REGISTER_CLONES
void addSamples (float* dest, const float* source, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        dest[i] += source[i];
}

LUMARIS_WIDE_REGISTER_CLONES
juce::uint32 nonZeroBits (const float* samples, int numSamples) noexcept
{
    // The bits without the sign, OR-ed: any value but a zero of either sign leaves some set. An integer
    // reduction the compiler vectorises, where a float comparison loop stays scalar.
    juce::uint32 bits = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        juce::uint32 b;
        std::memcpy (&b, samples + i, sizeof (b));
        bits |= b << 1;
    }
    return bits;
}

/** next += first half * scale, other = second half * scale, in one pass. The scale is 1/N for a power of
    two N, so every product is exact and a fused multiply-add rounds as the separate steps do. */
LUMARIS_WIDE_REGISTER_CLONES
void overlapAdd (float* next, float* other, const float* inverse, float scale, int half) noexcept
{
    for (int i = 0; i < half; ++i)
    {
        next[i] += inverse[i] * scale;
        other[i] = inverse[half + i] * scale;
    }
}
} // namespace

void ConvolutionBlock::addInto (float* dest, const float* source, int numSamples) noexcept
{
    addSamples (dest, source, numSamples);
}

void ConvolutionBlock::prepare (int newFftSize, int newHostBlockSize)
{
    hostBlockSize = newHostBlockSize;
    fftSize = newFftSize;
    fft.init (fftSize);
    for (auto* b : {&inputBlock, &work, &overlapOut})
        b->setSize (fftSize);
    reset();
}

void ConvolutionBlock::reset() noexcept
{
    if (fftSize == 0)
        return;

    inputBlock.clear();
    const int half = fftSize / 2;
    position = 0;
    if (hostBlockSize > 0 && hostBlockSize < half)
    {
        juce::Random random; // freshly and randomly seeded
        position = hostBlockSize * random.nextInt (half / hostBlockSize);
    }
    outputHalf = 0;
    inputSounding = false;
    work.clear();
    overlapOut.clear();
}

bool ConvolutionBlock::isSilent (const float* samples, int numSamples) noexcept
{
    return nonZeroBits (samples, numSamples) == 0;
}

void ConvolutionBlock::transformBlock (const float* spectrum) noexcept
{
    const int half = fftSize / 2;
    float* const next = overlapOut.getData() + outputHalf * half;
    float* const other = overlapOut.getData() + (1 - outputHalf) * half;

    // The owner has already taken its spectrum for this block (its walk or morph moved on), so a
    // skipped block leaves it where a transformed one would.
    if (!inputSounding)
    {
        juce::FloatVectorOperations::clear (other, half);
        return;
    }
    inputSounding = false;

    // The inverse's 1/N is a power of two, exact in any pass: it rides on the overlap-add.
    float* const buffer = work.getData();
    fft.convolveUnscaled (inputBlock.getData(), spectrum, buffer);
    overlapAdd (next, other, buffer, fft.getInverseScale(), half);
}
