#include "dsp/ConvolutionBlock.h"

#include <cstring>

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
    // The bits without the sign, OR-ed: any value but a zero of either sign leaves some set. An integer
    // reduction the compiler vectorises, where a float comparison loop stays scalar.
    juce::uint32 bits = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        juce::uint32 b;
        std::memcpy (&b, samples + i, sizeof (b));
        bits |= b << 1;
    }
    return bits == 0;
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
    const float scale = fft.getInverseScale();
    juce::FloatVectorOperations::addWithMultiply (next, buffer, scale, half);
    juce::FloatVectorOperations::multiply (other, buffer + half, scale, half);
}
